/*
 * Runs the hover fade of one edit field's border and paints that border. Enter and Leave set the
 * direction and start a 30 ms timer from step 1 or 254 unless it is already running; each Tick
 * moves the step 15 towards 255 or 0, repaints the field and stops at either end. Color turns the
 * step into the normal colour, the hover colour or a blend of the two. The frame is a child object
 * of the field, so it is deleted with it.
 */
#include "CSkinEditFrame.h"

#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"

CSkinEditFrame::CSkinEditFrame(QWidget* field)
    : QObject(field), m_pField(field), m_pTimer(new QTimer(this)) {
    m_pTimer->setInterval(kInterval);
    connect(m_pTimer, &QTimer::timeout, this, &CSkinEditFrame::Tick);
}

void CSkinEditFrame::Start(int from) {
    if (m_pTimer->isActive()) return;  // a running fade just turns around
    m_nStep = from;
    m_pTimer->start();
}

void CSkinEditFrame::Enter() {
    if (m_bHovering) return;
    m_bHovering = true;
    Start(1);
}

void CSkinEditFrame::Leave() {
    m_bHovering = false;
    Start(254);
}

void CSkinEditFrame::Tick() {
    // From 1 upwards the steps run 16, 31, …, 241, then 256 is clamped to 255 on the 17th tick,
    // about half a second after Enter.
    m_nStep = m_bHovering ? qMin(255, m_nStep + kStep) : qMax(0, m_nStep - kStep);
    m_pField->update();
    if (m_nStep == 0 || m_nStep == 255) m_pTimer->stop();
}

bool CSkinEditFrame::IsFading() const { return m_pTimer->isActive(); }

void CSkinEditFrame::SetColors(const QColor& normal, const QColor& hover, bool rounded) {
    m_crNormal = normal;
    m_crHover = hover;
    m_bRounded = rounded;
    m_pField->update();
}

QColor CSkinEditFrame::Color(bool enabled) const {
    if (!enabled) return m_crDisabled;
    if (m_nStep == 0 || m_nStep == 255) return m_bHovering ? m_crHover : m_crNormal;
    return CSkinDraw::BlendColor(m_crNormal, m_crHover, m_nStep);
}

void CSkinEditFrame::PaintBackground(QPainter& p, const QRect& rect, const QColor& back) const {
    if (m_bRounded) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(back);
        p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2.5, 2.5);
        p.restore();
    } else {
        p.fillRect(rect.adjusted(1, 1, -1, -1), back);
    }
}

void CSkinEditFrame::PaintBorder(QPainter& p, const QRect& rect, bool enabled) const {
    p.save();
    p.setPen(QPen(Color(enabled), 1));
    p.setBrush(Qt::NoBrush);
    if (m_bRounded) {
        CSkinCanvas::HairRoundedRect(&p, rect, 2.5);
    } else {
        CSkinCanvas::HairRect(&p, rect.adjusted(0, 0, -1, -1));
    }
    p.restore();
}
