/*
 * Sets up a frameless line edit with a white field, black text and a grey placeholder, then paints
 * a two-line frame over what QLineEdit draws. The border colour and the frame-only flag are stored
 * fields; each setter asks for a repaint, and paintEvent reads both on every paint.
 */
#include "CFlatEdit.h"

#include <QPainter>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"

CFlatEdit::CFlatEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(CSkinDraw::SkinFont(12));
    setTextMargins(3, 0, 3, 0);
    QPalette pal = palette();
    // All three groups get the same colours, so the field looks the same whether focused,
    // unfocused or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0xAC, 0xA8, 0x99));
    }
    setPalette(pal);
}

CFlatEdit::~CFlatEdit() = default;

int CFlatEdit::SetBorderColor(const QColor& colour) {
    if (!colour.isValid() || colour == QColor(Qt::black)) return 0;
    m_crBorder = colour;
    update();
    return 1;
}

void CFlatEdit::SetFrameOnly(int flag) {
    m_nFrameOnly = flag;
    update();
}

void CFlatEdit::SetCueText(const QString& cue) { setPlaceholderText(cue); }

void CFlatEdit::paintEvent(QPaintEvent* event) {
    // The base paint runs first so the frame lines land on top of the field's edge.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setBrush(Qt::NoBrush);
    p.setPen(m_nFrameOnly ? QColor(Qt::white) : m_crBorder);
    // Two nested one-pixel rectangles: the outer on the widget's edge, the inner one pixel in.
    CSkinCanvas::HairRect(&p, rect().adjusted(0, 0, -1, -1));
    CSkinCanvas::HairRect(&p, rect().adjusted(1, 1, -2, -2));
}
