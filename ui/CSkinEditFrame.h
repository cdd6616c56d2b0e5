#pragma once

#include <QColor>
#include <QObject>
#include <QRect>

class QPainter;
class QTimer;
class QWidget;

// The border of the skinned edits: a 1-pixel frame (square or rounded) whose colour fades in
// steps of 15 every 30 ms from the normal colour (grey 0xB2B2B2) to the hover colour (light
// blue 0x57C7FF) while the mouse is over the field, and back when it leaves; a fade that is
// running when the mouse crosses the edge turns around where it is.
class CSkinEditFrame : public QObject {
    Q_OBJECT
public:
    static constexpr int kStep = 15;
    static constexpr int kInterval = 30;

    explicit CSkinEditFrame(QWidget* field);

    void Enter();
    void Leave();
    // One tick of the fade.
    void Tick();

    void SetColors(const QColor& normal, const QColor& hover, bool rounded);
    QColor Color(bool enabled) const;
    int Step() const { return m_nStep; }
    bool IsFading() const;
    bool IsHovering() const { return m_bHovering; }
    bool IsRounded() const { return m_bRounded; }

    // The background inside the border, then the border itself, over the field's rectangle.
    void PaintBackground(QPainter& p, const QRect& rect, const QColor& back) const;
    void PaintBorder(QPainter& p, const QRect& rect, bool enabled) const;

private:
    void Start(int from);

    QWidget* m_pField;
    QTimer* m_pTimer;
    QColor m_crNormal{0xB2, 0xB2, 0xB2};
    QColor m_crHover{0x57, 0xC7, 0xFF};
    QColor m_crDisabled{0xB2, 0xB2, 0xB2};
    int m_nStep = 0;
    bool m_bHovering = false;
    bool m_bRounded = false;
};
