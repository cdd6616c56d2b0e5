/*
 * Implements the skinned push button: its setters store pictures, colours and flags and ask for a
 * repaint, and PaintButton draws everything from that stored state. Layers are painted in a fixed
 * order: hover frame, state bitmap, icon, foreground picture, report arrow, caption and border, so
 * each later layer lies over the earlier ones. The state index from CurrentState picks both the
 * state bitmap and the caption colour. SetHovering keeps the hover flag in step with enter, leave
 * and move events and emits MouseEntered and MouseLeft, and changeEvent clears the flag when the
 * button is disabled. Check mode swaps two picture pairs into the foreground slots according to
 * m_nCheck.
 */
#include "CSkinBtn.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "CSkinDraw.h"

CSkinBtn::CSkinBtn(QWidget* parent) : QPushButton(parent) { Init(); }

CSkinBtn::CSkinBtn(const QString& text, QWidget* parent) : QPushButton(text, parent) { Init(); }

CSkinBtn::~CSkinBtn() = default;

// Shared by both constructors: the normal and hover caption colours start as the same dark grey
// and the disabled one as light grey, with the skin's key colour, a 13 skin font and a hand
// cursor.
void CSkinBtn::Init() {
    m_crText[0] = QColor(0x32, 0x32, 0x32);
    m_crText[1] = QColor(0x32, 0x32, 0x32);
    m_crText[2] = QColor(0xBE, 0xBE, 0xBE);
    m_crKey = CSkinDraw::KeyColor();
    m_font = CSkinDraw::SkinFont(13);
    m_cursor = QCursor(Qt::PointingHandCursor);
    setCursor(m_cursor);
    setFlat(true);
}

// The normal picture doubles as the disabled one.
void CSkinBtn::SetCloseBitmaps() {
    const QString normal =
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\open_close_normal.bmp"));
    SetBitmaps(
        normal, CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\open_close_on.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\open_close_press.bmp")), normal);
}

void CSkinBtn::SetBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                          const QString& disabled) {
    // All four slots are cleared first, so earlier pictures never survive a call; the pressed and
    // disabled paths are loaded even when they are empty.
    for (QPixmap& bitmap : m_hBitmaps) bitmap = QPixmap();
    if (!normal.isEmpty() && !hover.isEmpty()) {
        m_hBitmaps[StateNormal] = CSkinDraw::LoadImageBitmap(normal);
        m_hBitmaps[StateHover] = CSkinDraw::LoadImageBitmap(hover);
        m_hBitmaps[StatePressed] = CSkinDraw::LoadImageBitmap(pressed);
        m_hBitmaps[StateDisabled] = CSkinDraw::LoadImageBitmap(disabled);
    }
    update();
}

void CSkinBtn::SetBitmapHandles(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                                const QPixmap& disabled) {
    m_hBitmaps[StateNormal] = normal;
    m_hBitmaps[StateHover] = hover;
    m_hBitmaps[StatePressed] = pressed;
    m_hBitmaps[StateDisabled] = disabled;
    update();
}

// The disabled colour m_crText[2] is left unchanged, and the button is repainted at once rather
// than on the next update.
void CSkinBtn::SetTextColors(const QColor& normal, const QColor& hover) {
    m_crText[0] = normal;
    m_crText[1] = hover;
    repaint();
}

void CSkinBtn::SetTextOffset(int dx, int dy) {
    m_ptTextOffset = QPoint(dx, dy);
    repaint();
}

bool CSkinBtn::SetCursor(const QCursor& cursor) {
    m_cursor = cursor;
    m_bHasCursor = true;
    setCursor(cursor);
    return true;
}

// Leaves the button with the parent's cursor and answers false.
bool CSkinBtn::SetCursor(std::nullptr_t) {
    m_bHasCursor = false;
    unsetCursor();
    return false;
}

void CSkinBtn::SetFontStyle(int weight, int underline) {
    m_nWeight = weight;
    m_bUnderline = underline != 0;
    update();
}

void CSkinBtn::SetFontHeight(int height) {
    m_nFontHeight = height;
    update();
}

// Each call reloads both arrow pictures and forces left alignment with a text offset of (7, 0),
// replacing any offset set before.
void CSkinBtn::SetReportStyle(int weight, int arrow) {
    m_nWeight = weight;
    m_bReportArrow = arrow != 0;
    m_hReportArrow[0] = CSkinDraw::LoadImageBitmap(
        CSkinDraw::ProgramPath("\\picfile\\Picture\\Report_btn_normal.bmp"));
    m_hReportArrow[1] = CSkinDraw::LoadImageBitmap(
        CSkinDraw::ProgramPath("\\picfile\\Picture\\Report_btn_down.bmp"));
    m_bAlignLeft = true;
    m_ptTextOffset = QPoint(7, 0);
    update();
}

void CSkinBtn::SetTextAlignLeft(int flag) {
    m_bAlignLeft = flag != 0;
    update();
}

void CSkinBtn::SetRightAlign(int flag) {
    m_bAlignRight = flag != 0;
    update();
}

void CSkinBtn::SetToolTipText(const QString& text) {
    m_strToolTip = text;
    setToolTip(text);
}

void CSkinBtn::LoadCheckPair(bool checked) {
    // Checked uses paths 0 and 1, unchecked uses 2 and 3; the foreground is then centred
    // vertically instead of bottom-aligned.
    const int first = checked ? 0 : 2;
    m_hForeground[0] = CSkinDraw::LoadImageBitmap(m_strCheckPaths[first]);
    m_hForeground[1] = CSkinDraw::LoadImageBitmap(m_strCheckPaths[first + 1]);
    m_bForeBottom = false;
}

void CSkinBtn::SetCheckBitmaps(const QString& checkedNormal, const QString& checkedHover,
                               const QString& uncheckedNormal, const QString& uncheckedHover,
                               int initial) {
    m_strCheckPaths[0] = checkedNormal;
    m_strCheckPaths[1] = checkedHover;
    m_strCheckPaths[2] = uncheckedNormal;
    m_strCheckPaths[3] = uncheckedHover;
    m_bCheckMode = true;
    m_nCheck = initial;
    // Check pictures are drawn 1 pixel from the left edge.
    m_nForeLeft = 1;
    LoadCheckPair(initial != 0);
    update();
}

// Any nonzero state counts as checked, so toggling always stores 0 or 1.
void CSkinBtn::ToggleCheck() { SetCheckState(m_nCheck ? 0 : 1); }

void CSkinBtn::SetCheckState(int state) {
    // Any nonzero state shows the checked pictures, but the value itself is stored as given and
    // returned by GetCheck.
    LoadCheckPair(state != 0);
    m_nCheck = state;
    repaint();
}

int CSkinBtn::GetCheck() const { return m_nCheck; }

void CSkinBtn::SetHoverFrame(const QString& path, int flag) {
    m_hHoverFrame = CSkinDraw::LoadImageBitmap(path);
    m_bHoverFrame = flag != 0;
    update();
}

void CSkinBtn::SetForegroundBitmaps(const QPixmap& normal, const QPixmap& hover, int left, int top,
                                    int bottom) {
    m_hForeground[0] = normal;
    m_hForeground[1] = hover;
    m_nForeLeft = left;
    m_bForeBottom = bottom != 0;
    update();
}

void CSkinBtn::SetForegroundImages(const QString& normal, const QString& hover, int left, int top,
                                   int bottom) {
    m_bForeBottom = bottom != 0;
    m_hForeground[0] = CSkinDraw::LoadImageBitmap(normal);
    m_hForeground[1] = CSkinDraw::LoadImageBitmap(hover);
    // The bottom flag always changes, but the left position changes only when both left and top
    // are positive.
    if (left > 0 && top > 0) m_nForeLeft = left;
    update();
}

void CSkinBtn::SetIconFiles(const QString& icon, const QString& hoverIcon, int size) {
    m_hIcon = CSkinDraw::LoadImageBitmap(icon);
    m_hHoverIcon = CSkinDraw::LoadImageBitmap(hoverIcon);
    m_nIconSize = size;
    update();
}

void CSkinBtn::SetIconHandles(const QPixmap& icon, const QPixmap& hoverIcon, int size) {
    m_hIcon = icon;
    m_hHoverIcon = hoverIcon;
    m_nIconSize = size;
    update();
}

void CSkinBtn::SetIconPos(int left, int top) {
    m_ptIcon = QPoint(left, top);
    update();
}

void CSkinBtn::SetTransparentColor(const QColor& key) {
    m_crKey = key;
    update();
}

// A normal bitmap of 20 by 10 with corner 3 samples (19, 9); qBound keeps tiny bitmaps in range,
// so a 1 by 1 bitmap samples (0, 0) for every corner. With no normal bitmap the key becomes white
// and no repaint is asked for.
void CSkinBtn::SetTransparentColorFromCorner(int corner) {
    const QPixmap& normal = m_hBitmaps[StateNormal];
    if (normal.isNull()) {
        m_crKey = QColor(Qt::white);
        return;
    }
    const QImage img = normal.toImage();
    const int w = img.width(), h = img.height();
    QPoint at(w / 2, h / 2);
    switch (corner) {
        case 0:
            at = QPoint(1, 1);
            break;
        case 1:
            at = QPoint(w - 1, 1);
            break;
        case 2:
            at = QPoint(1, h - 1);
            break;
        case 3:
            at = QPoint(w - 1, h - 1);
            break;
        default:
            break;
    }
    at.setX(qBound(0, at.x(), w - 1));
    at.setY(qBound(0, at.y(), h - 1));
    m_crKey = QColor(img.pixel(at));
    update();
}

void CSkinBtn::SetBorder(bool on) {
    m_bBorder = on;
    update();
}

void CSkinBtn::ResetBackground() { update(); }

QRect CSkinBtn::GetRectInParent() const { return geometry(); }

int CSkinBtn::CurrentState() const {
    // Disabled wins over pressed, and pressed wins over hover.
    if (!isEnabled()) return StateDisabled;
    if (isDown()) return StatePressed;
    // A focused button shows its hover look.
    if (m_bHovering || hasFocus()) return StateHover;
    return StateNormal;
}

QColor CSkinBtn::TextColor(int state) const {
    switch (state) {
        // The pressed state shares the hover colour.
        case StateHover:
        case StatePressed:
            return m_crText[1];
        case StateDisabled:
            return m_crText[2];
        default:
            return m_crText[0];
    }
}

QFont CSkinBtn::CaptionFont() const {
    QFont f = m_font;
    f.setUnderline(m_bUnderline);
    // A weight of 0 or less means 400, and other weights are clamped to 100..900, so 1000 draws as
    // 900.
    f.setWeight(QFont::Weight(m_nWeight <= 0 ? 400 : qBound(100, m_nWeight, 900)));
    if (m_nFontHeight > 0) f.setPixelSize(m_nFontHeight);
    return f;
}

void CSkinBtn::DrawCaption(QPainter& p, const QRect& rect, const QString& text,
                           const QColor& colour, int alignment) const {
    p.save();
    p.setFont(CaptionFont());
    p.setPen(colour);
    // The caption is elided to the box width and the mnemonic flag keeps '&' from counting as a
    // glyph; when text is cut, the tooltip shows the full caption without its '&'.
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, rect.width()),
                                                     Qt::TextShowMnemonic);
    CSkinDraw::TipWhenElided(const_cast<CSkinBtn*>(this), shown != text,
                             QString(text).remove(u'&'));
    p.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
               shown);
    p.restore();
}

void CSkinBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintButton(p);
}

QRect CSkinBtn::TextRect() const {
    QRect textRect = rect().translated(m_ptTextOffset);
    // Check mode moves the caption 18 pixels right, past the check picture.
    if (m_bCheckMode) textRect.setLeft(textRect.left() + 18);
    // The caption stops short of the report style's arrow.
    if (m_bReportArrow) textRect.setRight(qMin(textRect.right(), rect().right() - 17));
    return textRect;
}

void CSkinBtn::PaintButton(QPainter& p) {
    const QRect rc = rect();
    const int state = CurrentState();

    // In the hover state the hover frame is drawn beneath the state bitmap, with a white rounded
    // outline 1.5 pixels inside the edge.
    if (state == StateHover && m_bHoverFrame) {
        CSkinDraw::DrawThreePartBitmap(&p, m_hHoverFrame, rc, m_crKey, 255, m_nCapWidth);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rc).adjusted(1.5, 1.5, -1.5, -1.5), 2.5, 2.5);
        p.restore();
    }

    // The state index 0..3 selects the bitmap directly, so m_hBitmaps must stay in the enum's
    // order.
    CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[state], rc, m_crKey, 255, m_nCapWidth);

    // The hover icon sits one pixel up and left, as if lifted.
    const QPixmap& icon = (state == StateHover && !m_hHoverIcon.isNull()) ? m_hHoverIcon : m_hIcon;
    if (!icon.isNull()) {
        const QPoint at = state == StateHover ? m_ptIcon - QPoint(1, 1) : m_ptIcon;
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(at, QSize(m_nIconSize, m_nIconSize)), icon);
        p.restore();
    }

    const QPixmap& fore =
        (state == StateHover && !m_hForeground[1].isNull()) ? m_hForeground[1] : m_hForeground[0];
    if (!fore.isNull()) {
        // A left position not less than the width falls back to 2. For a button 24 high with a
        // centred picture 16 high, the offset is 12 - 8 = 4, or 3 in check mode; an offset of 0 or
        // less becomes 2.
        const int left = m_nForeLeft < rc.width() ? m_nForeLeft : 2;
        int offset =
            m_bForeBottom ? rc.height() - fore.height() : rc.height() / 2 - fore.height() / 2;
        if (offset <= 0) offset = 2;
        if (m_bCheckMode && state != StateDisabled) offset -= 1;
        CSkinDraw::DrawThreePartBitmap(&p, fore,
                                       QRect(left, rc.top() + offset, fore.width(), fore.height()),
                                       CSkinDraw::KeyColor(), 255, m_nCapWidth);
    }

    if (m_bReportArrow && state != StateDisabled) {
        // rc.right() + 1 is the width, so a 100 by 24 button puts the 10 by 7 arrow at x 83, y 8;
        // picture 0 is used in the normal state and picture 1 in hover and pressed.
        const QRect arrow(rc.right() + 1 - 17, rc.top() + (rc.height() - 7) / 2, 10, 7);
        CSkinDraw::DrawAlphaBitmap(&p, m_hReportArrow[state == StateNormal ? 0 : 1], arrow,
                                   CSkinDraw::KeyColor(), 255);
    }

    const QRect textRect = TextRect();
    // Check mode always aligns left; otherwise left alignment wins over right, and with neither
    // the caption is centred.
    int align = Qt::AlignHCenter;
    if (m_bCheckMode) {
        align = Qt::AlignLeft;
    } else if (m_bAlignLeft) {
        align = Qt::AlignLeft;
    } else if (m_bAlignRight) {
        align = Qt::AlignRight;
    }
    DrawCaption(p, textRect, text(), TextColor(state), align);

    // The border is drawn last, over the caption and every picture.
    if (m_bBorder) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(CSkinDraw::FromColorRef(0xA05032), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rc).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        p.restore();
    }
}

void CSkinBtn::SetHovering(bool hovering) {
    // Calls that change nothing return early, so each signal fires once per change; entering is
    // refused while the button is disabled, but leaving is still recorded.
    if (hovering == m_bHovering || (hovering && !isEnabled())) return;
    m_bHovering = hovering;
    update();
    if (hovering)
        emit MouseEntered();
    else
        emit MouseLeft();
}

void CSkinBtn::enterEvent(QEnterEvent* event) {
    SetHovering(true);
    QPushButton::enterEvent(event);
}

void CSkinBtn::leaveEvent(QEvent* event) {
    SetHovering(false);
    QPushButton::leaveEvent(event);
}

void CSkinBtn::mouseMoveEvent(QMouseEvent* event) {
    // While the left button is held the mouse stays with the button; leaving it must still
    // end the hover look at once.
    SetHovering(rect().contains(event->position().toPoint()));
    QPushButton::mouseMoveEvent(event);
}

void CSkinBtn::changeEvent(QEvent* event) {
    // Disabling a hovered button clears the flag and emits MouseLeft, so the next enter after it
    // is enabled again emits MouseEntered.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_bHovering) {
        m_bHovering = false;
        emit MouseLeft();
    }
    QPushButton::changeEvent(event);
}
