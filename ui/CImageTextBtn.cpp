/*
 * Skinned push button that paints one of five cached skin images as a stretched frame, with a
 * centred caption, both chosen by CurrentState. The hover and pressed flags kept by the mouse
 * handlers, together with enabled and focus, decide that state. Each handler repaints only when a
 * flag changes and then passes the event on to QPushButton, so clicks and signals work as usual.
 * SetPrintImages swaps in one half of the print split button, and SetPrintDown can hold that half
 * in its down look, using the half stored by SetPrintImages.
 */
#include "CImageTextBtn.h"

#include <QMouseEvent>
#include <QPainter>

#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"

namespace {

// The cache hands back its shared image for the path, given here as Latin-1 text.
CSkinImage* Cached(const char* path) {
    return CSkinImageCache::GetInstance()->GetImage(QString::fromLatin1(path));
}

}  // namespace

CImageTextBtn::CImageTextBtn(QWidget* parent) : QPushButton(parent) { Init(); }

CImageTextBtn::CImageTextBtn(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    Init();
}

CImageTextBtn::~CImageTextBtn() = default;

void CImageTextBtn::Init() {
    // Default pictures; the focus state reuses the hover picture.
    m_pImages[StateNormal] = Cached("\\picfile\\SourceFile\\btn_login_normal.bmp");
    m_pImages[StateHover] = Cached("\\picfile\\SourceFile\\btn_login_on.bmp");
    m_pImages[StatePressed] = Cached("\\picfile\\SourceFile\\btn_login_press.bmp");
    m_pImages[StateDisabled] = Cached("\\picfile\\SourceFile\\btn_disable.bmp");
    m_pImages[StateFocus] = Cached("\\picfile\\SourceFile\\btn_login_on.bmp");
    const QColor text(0x3C, 0x3C, 0x3C);
    m_crText[StateNormal] = m_crText[StateHover] = m_crText[StatePressed] = text;
    m_crText[StateFocus] = text;
    // Every state but disabled uses the same dark text.
    m_crText[StateDisabled] = QColor(0xBE, 0xBE, 0xBE);
    m_font = CSkinDraw::SkinFont(12);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
}

void CImageTextBtn::SetPrintImages(int part) {
    // Stored for SetPrintDown, which picks the left or right pictures by it.
    m_nPrintPart = part;
    if (part == 0) {
        m_pImages[StateNormal] = Cached("\\picfile\\SourceFile\\btn_print_left_normal.bmp");
        m_pImages[StateHover] = Cached("\\picfile\\SourceFile\\btn_print_left_over.bmp");
        m_pImages[StatePressed] = Cached("\\picfile\\SourceFile\\btn_print_left_down.bmp");
        m_pImages[StateDisabled] = Cached("\\picfile\\SourceFile\\btn_print_left_disable.bmp");
    } else {
        m_pImages[StateNormal] = Cached("\\picfile\\SourceFile\\btn_print_right_normal.bmp");
        m_pImages[StateHover] = Cached("\\picfile\\SourceFile\\btn_print_right_over.bmp");
        m_pImages[StatePressed] = Cached("\\picfile\\SourceFile\\btn_print_right_down.bmp");
        m_pImages[StateDisabled] = Cached("\\picfile\\SourceFile\\btn_print_right_disable.bmp");
    }
    // Focus looks the same as normal for both print halves.
    m_pImages[StateFocus] = m_pImages[StateNormal];
    update();
}

void CImageTextBtn::SetPrintDown(int flag) {
    const bool left = m_nPrintPart == 0;
    // Flag 0 holds the down look on normal, hover and focus, while pressed and disabled keep their
    // pictures. Before any SetPrintImages call the part is 0, so the left pictures are used.
    if (flag == 0) {
        CSkinImage* down = left ? Cached("\\picfile\\SourceFile\\btn_print_left_down.bmp")
                                : Cached("\\picfile\\SourceFile\\btn_print_right_down.bmp");
        m_pImages[StateNormal] = m_pImages[StateHover] = m_pImages[StateFocus] = down;
    } else {
        m_pImages[StateNormal] = left ? Cached("\\picfile\\SourceFile\\btn_print_left_normal.bmp")
                                      : Cached("\\picfile\\SourceFile\\btn_print_right_normal.bmp");
        m_pImages[StateHover] = left ? Cached("\\picfile\\SourceFile\\btn_print_left_over.bmp")
                                     : Cached("\\picfile\\SourceFile\\btn_print_right_over.bmp");
        m_pImages[StateFocus] = m_pImages[StateNormal];
    }
    update();
}

int CImageTextBtn::CurrentState() const {
    // Disabled wins over everything. Pressed shows only while the pointer is over the button, so
    // dragging off while the button is held falls back to focus or normal.
    if (!isEnabled()) return StateDisabled;
    if (m_bHover) return m_bPressed ? StatePressed : StateHover;
    return hasFocus() ? StateFocus : StateNormal;
}

void CImageTextBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int state = CurrentState();
    const QRect rc = rect();
    // Right and bottom are passed as left + width and top + height. A state without an image draws
    // only the caption.
    if (CSkinImage* image = m_pImages[state])
        image->DrawFrameTransparent(&p, rc.left(), rc.top(), rc.left() + rc.width(),
                                    rc.top() + rc.height(), 10, 10, 10, 10);
    p.setFont(m_font);
    p.setPen(m_crText[state]);
    // TextShowMnemonic underlines the letter marked with an ampersand instead of printing the
    // ampersand.
    p.drawText(rc, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void CImageTextBtn::enterEvent(QEnterEvent* event) {
    // Repaints only when the flag actually changes.
    if (!m_bHover) {
        m_bHover = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CImageTextBtn::leaveEvent(QEvent* event) {
    // The pressed flag survives until the button is released; only the look changes.
    if (m_bHover) {
        m_bHover = false;
        update();
    }
    QPushButton::leaveEvent(event);
}

void CImageTextBtn::mouseMoveEvent(QMouseEvent* event) {
    // While the button is held the mouse stays with it; the look follows the pointer.
    const bool inside = rect().contains(event->position().toPoint());
    // Compared first, so that moves that stay inside or stay outside do not repaint.
    if (inside != m_bHover) {
        m_bHover = inside;
        update();
    }
    QPushButton::mouseMoveEvent(event);
}

void CImageTextBtn::mousePressEvent(QMouseEvent* event) {
    // Only the left button sets the pressed look; other buttons still reach the base handler.
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        update();
    }
    QPushButton::mousePressEvent(event);
}

void CImageTextBtn::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared before the base handler, which emits clicked on release, so a slot that reads
    // IsPressed sees false.
    if (event->button() == Qt::LeftButton && m_bPressed) {
        m_bPressed = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}
