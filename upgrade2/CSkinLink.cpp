/*
 * Draws a label as a hyperlink and opens its address when a left click is released inside it.
 * Enter, leave and move events keep a hover flag that picks one of two colours for painting. A
 * process-wide opener, replaceable through SetOpener, decides how the address is opened, and
 * LinkOpened is emitted afterwards.
 */
#include "CSkinLink.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "CCommonUtil.h"

namespace {

// A function-local static holds the one opener shared by all links. It starts empty, which sends
// clicks to CCommonUtil::OpenUrl.
CSkinLink::Opener& OpenerSlot() {
    static CSkinLink::Opener opener;
    return opener;
}

}  // namespace

CSkinLink::CSkinLink(QWidget* parent) : QLabel(parent) { Init(); }

CSkinLink::CSkinLink(const QString& text, QWidget* parent) : QLabel(text, parent) { Init(); }

CSkinLink::~CSkinLink() = default;

void CSkinLink::Init() {
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSize(9);
    setCursor(Qt::PointingHandCursor);
    // Mouse tracking delivers moves without a pressed button, so mouseMoveEvent can keep the hover
    // state current.
    setMouseTracking(true);
    // Drawn over the parent: nothing of its own under the text.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void CSkinLink::SetOpener(Opener opener) { OpenerSlot() = std::move(opener); }

void CSkinLink::SetLinkColor(const QColor& colour) {
    m_crLink = colour;
    update();
}

void CSkinLink::SetHoverColor(const QColor& colour) {
    m_crHover = colour;
    update();
}

void CSkinLink::SetToolTipText(const QString& text) {
    if (!text.isEmpty()) setToolTip(text);
}

void CSkinLink::SetFontSize(int pointSize, bool bold) {
    m_nPointSize = pointSize;
    m_bBold = bold;
    update();
}

QFont CSkinLink::DrawingFont() const {
    QFont font = m_font;
    font.setUnderline(false);
    // With no size set, the base Arial 9-point font is used with its own weight. The underline is
    // off in every case.
    if (m_nPointSize != 0) {
        font.setPointSize(m_nPointSize);
        font.setWeight(m_bBold ? QFont::ExtraBold : QFont::Normal);
    }
    return font;
}

void CSkinLink::SetHover(bool hover) {
    // Repaints only when the state actually changes, so repeated moves inside the label queue no
    // updates.
    if (hover == m_bHover) return;
    m_bHover = hover;
    update();
}

void CSkinLink::enterEvent(QEnterEvent* event) {
    SetHover(true);
    QLabel::enterEvent(event);
}

void CSkinLink::leaveEvent(QEvent* event) {
    SetHover(false);
    QLabel::leaveEvent(event);
}

void CSkinLink::mouseMoveEvent(QMouseEvent* event) {
    SetHover(rect().contains(event->position().toPoint()));
    QLabel::mouseMoveEvent(event);
}

void CSkinLink::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the label, so a press dragged off the link and released
    // elsewhere opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !m_strURL.isEmpty()) {
        const Opener& opener = OpenerSlot();
        if (opener)
            opener(m_strURL);
        else
            CCommonUtil().OpenUrl(m_strURL);
        emit LinkOpened(m_strURL);
    }
    QLabel::mouseReleaseEvent(event);
}

void CSkinLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont font = DrawingFont();
    p.setFont(font);
    p.setPen(CurrentColor());
    const QRect r = rect();
    // The text is cut with an ellipsis to the label's width and drawn on one line from the top
    // left, without wrapping.
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, r.width()));
}
