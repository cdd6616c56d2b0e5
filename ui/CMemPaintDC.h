#pragma once

#include <memory>

#include <QPixmap>
#include <QRect>

class QPainter;

// Buffers one paint off-screen: drawing through it goes into a pixmap of the target's clip
// box, in the target's own coordinates, and the result is copied to the target in one block
// when the object goes out of scope. A printing target is drawn on directly.
//
//     QPainter target(this);
//     { CMemPaintDC dc(&target); dc->fillRect(...); dc->drawText(...); }
class CMemPaintDC {
public:
    explicit CMemPaintDC(QPainter* target);
    ~CMemPaintDC();
    CMemPaintDC(const CMemPaintDC&) = delete;
    CMemPaintDC& operator=(const CMemPaintDC&) = delete;

    QPainter* painter() const;
    QPainter* operator->() const { return painter(); }
    QPainter& operator*() const { return *painter(); }
    // The covered rectangle, in the target's coordinates.
    const QRect& rect() const { return m_rc; }
    bool IsBuffered() const { return m_bMemDC; }

private:
    QPainter* m_pTarget;
    QPixmap m_buffer;
    std::unique_ptr<QPainter> m_pMem;
    QRect m_rc;
    bool m_bMemDC = false;
};
