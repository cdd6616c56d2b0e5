/*
 * Buffers one paint off-screen. The constructor sets up a pixmap over the target's clip box, and
 * the destructor copies it back. painter() hands out the buffer's painter only when that setup
 * finished, and otherwise the target itself, so callers draw the same way in both cases.
 */
#include "CMemPaintDC.h"

#include <QPaintDevice>
#include <QPainter>

CMemPaintDC::CMemPaintDC(QPainter* target) : m_pTarget(target) {
    QPaintDevice* device = target ? target->device() : nullptr;
    // A printer or a painter with no device leaves m_bMemDC false, so all drawing goes straight to
    // the target.
    if (!device || device->devType() == QInternal::Printer) return;
    // The clip box, or the whole device, in the target's logical coordinates.
    const QRect whole = target->deviceTransform().inverted().mapRect(
        QRect(0, 0, device->width(), device->height()));
    m_rc = target->hasClipping() ? target->clipBoundingRect().toAlignedRect().intersected(whole)
                                 : whole;
    if (m_rc.isEmpty()) return;
    const qreal dpr = device->devicePixelRatioF();
    // The pixmap is sized in device pixels. For example, a 100x40 clip at ratio 2 gives 200x80, so
    // buffered drawing stays sharp.
    m_buffer = QPixmap(m_rc.size() * dpr);
    m_buffer.setDevicePixelRatio(dpr);
    m_buffer.fill(target->background().color());
    m_pMem = std::make_unique<QPainter>(&m_buffer);
    // Shifting by the clip's top-left lets callers keep drawing in the target's own coordinates.
    m_pMem->translate(-m_rc.topLeft());
    m_pMem->setFont(target->font());
    m_pMem->setPen(target->pen());
    m_pMem->setBrush(target->brush());
    m_pMem->setBackground(target->background());
    m_pMem->setRenderHints(target->renderHints());
    m_bMemDC = true;
}

CMemPaintDC::~CMemPaintDC() {
    if (!m_bMemDC) return;
    m_pMem->end();
    m_pTarget->drawPixmap(m_rc.topLeft(), m_buffer);
}

QPainter* CMemPaintDC::painter() const { return m_bMemDC ? m_pMem.get() : m_pTarget; }
