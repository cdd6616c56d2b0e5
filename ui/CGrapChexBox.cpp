/*
 * Paints a 13-pixel picture and a caption for either a check box, whose state lives in CSkinBtn's
 * check state, or a radio box, whose state is m_nState. Mouse events keep the hover and pressed
 * flags and call Redraw on each change; PaintButton then picks the picture from those flags and
 * the check state through PictureIndex.
 */
#include "CGrapChexBox.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "CSkinDraw.h"

CGrapChexBox::CGrapChexBox(int radio, QWidget* parent)
    : CSkinBtn(parent), m_captionFont(CSkinDraw::SkinFont(12)), m_bRadio(radio != 0) {
    setMouseTracking(true);
    LoadImages();
}

CGrapChexBox::~CGrapChexBox() = default;

// Images load once, at construction; a missing file leaves a null image, and PaintButton then
// draws only the caption.
void CGrapChexBox::LoadImages() {
    if (!m_bRadio) {
        m_hStrip = CSkinDraw::LoadImageBitmap(
            CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\radio_png\\Graph_ChexBox.bmp")));
        return;
    }
    // Files 1..6 go to m_frames[0..5]; PaintButton subtracts one from PictureIndex to match.
    for (int i = 0; i < 6; ++i)
        m_frames[i] = QImage(CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\radio_png\\") +
                                                    QString::asprintf("%d.png", i + 1)));
}

void CGrapChexBox::SetCheck(int state) {
    if (m_bRadio) {
        m_nState = state;
        Redraw(1);
    } else {
        SetCheckState(state);
        Redraw(1);
    }
}

int CGrapChexBox::GetCheck() const { return m_bRadio ? m_nState : CSkinBtn::GetCheck(); }

void CGrapChexBox::SetChecked(int state) {
    if (m_bRadio) {
        m_nState = state;
        if (testAttribute(Qt::WA_WState_Created)) Redraw(1);
    } else {
        SetCheckState(state);
        Redraw(1);
    }
}

void CGrapChexBox::Redraw(int) {
    // A radio box repaints only its picture column; its caption does not change.
    if (m_bRadio)
        update(QRect(0, 0, 18, height()));
    else
        update();
}

int CGrapChexBox::PictureIndex() const {
    const bool checked = GetCheck() != 0;
    // Strip cells are 13 pixels wide: x 0 unchecked, 13 pressed, 39 checked, 52 checked and
    // pressed.
    if (!m_bRadio) return (checked ? 39 : 0) + (m_bPressed ? 13 : 0);
    // Radio frames: 1 hovered, 2 pressed, 3 neither, plus 3 when checked; checked and pressed
    // gives 3 + 1 + 1 = 5.
    const int index = (checked ? 3 : 0) + (m_bPressed ? 1 : (m_bHover ? 0 : 2));
    return index + 1;
}

QRect CGrapChexBox::TextRect() const {
    // Starts at x 17, clear of the 13-pixel picture, and one pixel down; clamped so a tiny widget
    // yields an empty rect.
    return QRect(17, 1, qMax(0, width() - 17), qMax(0, height() - 1));
}

int CGrapChexBox::FitHeight() const {
    // With a font 12 pixels high: max(13, 1 + 12) = 13.
    return qMax(13, TextRect().top() + QFontMetrics(m_captionFont).height());
}

void CGrapChexBox::PaintButton(QPainter& p) {
    if (!m_bRadio) {
        if (!m_hStrip.isNull())
            CSkinDraw::DrawBitmapPart(&p, QRect(0, 0, 13, 13), m_hStrip,
                                      QRect(PictureIndex(), 0, 13, 13));
    } else {
        const QImage& frame = m_frames[PictureIndex() - 1];
        if (!frame.isNull()) p.drawImage(QRect(0, 0, 13, 13), frame);
    }
    p.save();
    p.setFont(m_captionFont);
    p.setPen(Qt::black);
    p.drawText(TextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
               text());
    p.restore();
}

void CGrapChexBox::enterEvent(QEnterEvent* event) {
    if (!m_bHover) {
        m_bHover = true;
        Redraw();
    }
    CSkinBtn::enterEvent(event);
}

void CGrapChexBox::leaveEvent(QEvent* event) {
    // Leaving clears pressed as well, so a drag out of the box shows the unpressed picture.
    m_bPressed = false;
    m_bHover = false;
    Redraw();
    CSkinBtn::leaveEvent(event);
}

void CGrapChexBox::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking delivers moves with no button held; a move inside sets hover when enter did
    // not.
    if (!m_bHover && rect().contains(event->position().toPoint())) {
        m_bHover = true;
        Redraw();
    }
    CSkinBtn::mouseMoveEvent(event);
}

void CGrapChexBox::mousePressEvent(QMouseEvent* event) {
    // Pressed only counts while hovered; other buttons and unhovered presses still repaint but
    // keep the flag.
    if (event->button() == Qt::LeftButton && m_bHover) m_bPressed = true;
    Redraw();
    CSkinBtn::mousePressEvent(event);
}

void CGrapChexBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_bPressed = false;
    Redraw();
    CSkinBtn::mouseReleaseEvent(event);
}

void CGrapChexBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // A check box counts the second press of a double click as a further click; a radio
    // box takes it as nothing more than the first.
    if (m_bRadio) {
        event->accept();
        return;
    }
    CSkinBtn::mouseDoubleClickEvent(event);
}
