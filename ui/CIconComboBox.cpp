/*
 * Draws a combo box itself: paintEvent either lays out a skin of four bitmaps, or paints a frame,
 * a drop button (bitmaps or a drawn arrow) and the current entry's icon and text, while the
 * delegate paints the open list. Each entry carries a CIconComboItem under a private data role,
 * whose icon number indexes the list given to SetImageList; the icon size also sets the font size
 * and the row height. Hover over the widget and over the button strip is tracked from enter, leave
 * and move events and picks the frame colour, the button bitmap and the corner tints. When the box
 * is editable, PlaceEdit keeps the line edit clear of the icon and the button.
 */
#include "CIconComboBox.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CUiFonts.h"

namespace {

// A role past Qt::UserRole that holds the whole record next to the display text.
constexpr int kRecordRole = Qt::UserRole + 0x4C1;

// Draws the entries of the open list: icon, text, and the highlighted entry on a pale fill.
class IconComboDelegate : public QStyledItemDelegate {
public:
    explicit IconComboDelegate(CIconComboBox* box) : QStyledItemDelegate(box), m_box(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.isValid() || index.row() < 0) return;
        p->save();
        const QRect r = option.rect;
        // Selected or focused rows get the rounded pale fill and the selected text colour.
        const bool hot = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        p->fillRect(r, Qt::white);
        QColor textColour = m_box->TextColor();
        if (hot) {
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QColor(0xC6, 0xDD, 0xF6));
            p->setBrush(m_box->SelectedBack());
            // The 1.5-pixel insets put the antialiased one-pixel outline on pixel centres, one
            // pixel inside the row.
            p->drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
            textColour = m_box->SelectedText();
        }
        int x = r.left() + 3;
        // A row with no record under this role yields a default-constructed record.
        const CIconComboItem record = index.data(kRecordRole).value<CIconComboItem>();
        const QPixmap icon = m_box->IconAt(record.m_nIcon);
        if (!icon.isNull()) {
            const int s = m_box->GetIconSize();
            // The icon is centred vertically; with the row height of size + 6 from sizeHint, a
            // 16-pixel icon sits 3 pixels from the top.
            p->drawPixmap(QRect(x, r.top() + (r.height() - s) / 2, s, s), icon);
            x += s + 2;
        }
        p->setFont(m_box->font());
        p->setPen(textColour);
        p->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Width comes from the base delegate; height is the icon size plus 6, whatever the font.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     m_box->GetIconSize() + 6);
    }

private:
    CIconComboBox* m_box;
};

}  // namespace

CIconComboBox::CIconComboBox(QWidget* parent) : QComboBox(parent), m_font(CSkinDraw::SkinFont(14)) {
    setFont(m_font);
    setMouseTracking(true);
    setItemDelegate(new IconComboDelegate(this));
    view()->setMouseTracking(true);
    // The style sheet applies only to the list view, giving the popup list a grey border on white.
    view()->setStyleSheet(QStringLiteral(
        "QAbstractItemView { border: 1px solid #B2B2B2; background: white; outline: 0; }"));
}

CIconComboBox::~CIconComboBox() = default;

int CIconComboBox::AddItem(const QString& text, int icon) {
    return AddItemRecord(CIconComboItem(icon, text));
}

int CIconComboBox::AddItemRecord(const CIconComboItem& record) {
    addItem(record.m_strText);
    // addItem appends, so the new entry is at the last index.
    const int index = count() - 1;
    setItemData(index, QVariant::fromValue(record), kRecordRole);
    return index;
}

// Returns -1 for an index out of range, otherwise the count left after removal.
int CIconComboBox::DeleteItem(int index) {
    if (index < 0 || index >= count()) return -1;
    removeItem(index);
    update();
    return count();
}

bool CIconComboBox::FindItem(int index, CIconComboItem* record) const {
    if (!record || index < 0 || index >= count()) return false;
    const QVariant v = itemData(index, kRecordRole);
    *record = v.isValid() ? v.value<CIconComboItem>() : CIconComboItem(-1, itemText(index));
    return true;
}

void CIconComboBox::SetImageList(const QList<QPixmap>& icons, int iconSize) {
    m_icons = icons;
    // The size is at least 1; the font becomes six tenths of a point per pixel, e.g. 16 gives 96
    // tenths, 9.6 pt.
    m_nIconSize = qMax(1, iconSize);
    SetPointFont(m_nIconSize * 6);
    PlaceEdit();
    update();
}

QPixmap CIconComboBox::IconAt(int icon) const {
    return icon >= 0 && icon < m_icons.size() ? m_icons[icon] : QPixmap();
}

void CIconComboBox::SetPointFont(int tenths) {
    // Takes tenths of a point; zero or less leaves the font unchanged.
    if (tenths <= 0) return;
    QFont font(QStringLiteral("Arial"));
    font.setFamilies(CUiFonts::Families(QStringLiteral("Arial")));
    font.setPointSizeF(tenths / 10.0);
    m_font = font;
    setFont(m_font);
    // The line edit, when there is one, gets the same font.
    if (lineEdit()) lineEdit()->setFont(m_font);
}

void CIconComboBox::SetSkinMode(int flag) {
    m_nSkinMode = flag;
    PlaceEdit();
    update();
}

void CIconComboBox::SetButtonBitmaps(const QString& normal, const QString& hover,
                                     const QColor& border) {
    m_hButton[0] = CSkinDraw::LoadImageBitmap(normal);
    m_hButton[1] = CSkinDraw::LoadImageBitmap(hover);
    m_crBorder = border;
    update();
}

void CIconComboBox::SetBorderColor(const QColor& colour) {
    m_crBorder = colour;
    m_crHoverBorder = colour;
    update();
}

void CIconComboBox::SetTextColor(const QColor& colour) {
    m_crText = colour;
    update();
}

void CIconComboBox::SetSelectedColors(const QColor& text, const QColor& background) {
    m_crSelText = text;
    // No repaint: only the open list's delegate uses these colours, never the closed box.
    m_crSelBack = background;
}

// SetBorderColor sets both colours, so hover changes the frame only after SetButtonBitmaps has set
// the normal one alone.
QColor CIconComboBox::FrameColor() const { return m_bHovering ? m_crHoverBorder : m_crBorder; }

void CIconComboBox::PlaceEdit() {
    QLineEdit* edit = lineEdit();
    if (!edit) return;
    const QRect r = rect();
    // Skin mode leaves 5 pixels on the left and 25 on the right for the skin's arrow; otherwise
    // the edit is moved only once an icon list exists, clear of the icon and the button.
    if (m_nSkinMode)
        edit->setGeometry(r.adjusted(5, 4, -25, -2));
    else if (!m_icons.isEmpty())
        edit->setGeometry(r.adjusted(m_nIconSize + 5, 4, -(m_nButtonWidth + 2), -1));
}

void CIconComboBox::enterEvent(QEnterEvent* event) {
    m_bHovering = true;
    // The button strip is the rightmost m_nButtonWidth pixels.
    m_bOverButton = event->position().x() >= width() - m_nButtonWidth;
    update();
    QComboBox::enterEvent(event);
}

void CIconComboBox::leaveEvent(QEvent* event) {
    m_bHovering = false;
    m_bOverButton = false;
    update();
    QComboBox::leaveEvent(event);
}

void CIconComboBox::mouseMoveEvent(QMouseEvent* event) {
    const bool over = event->position().x() >= width() - m_nButtonWidth;
    // Repaints only when hover begins or the pointer crosses into or out of the button strip, not
    // on every move.
    if (!m_bHovering || over != m_bOverButton) {
        m_bHovering = true;
        m_bOverButton = over;
        update();
    }
    QComboBox::mouseMoveEvent(event);
}

void CIconComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (m_nSkinMode) {
        // PlaceEdit runs on each skin paint, so the edit follows the current size.
        PlaceEdit();
        DrawSkinFace(p);
        return;
    }
    DrawFrameAndButton(p);
    DrawCurrentItem(p);
}

void CIconComboBox::DrawFrameAndButton(QPainter& p) {
    QRect r = rect();
    p.setPen(FrameColor());
    p.setBrush(Qt::NoBrush);
    // The frame lies on the widget's outermost pixels.
    CSkinCanvas::HairRect(&p, r.adjusted(0, 0, -1, -1));
    // The button bitmap is aligned to the right of this rect, 2 pixels inside the frame, and
    // raised one pixel.
    r.adjust(2, 2, -2, -2);
    const QPixmap& button = m_hButton[m_bOverButton ? 1 : 0];
    // Bitmaps are used only when the normal one loaded; if only the hover bitmap is missing,
    // hovering over the button shows the drawn button instead.
    if (!m_hButton[0].isNull() && !button.isNull()) {
        CSkinDraw::DrawAlphaBitmap(
            &p, button,
            QRect(r.right() + 1 - button.width(), r.top() - 1, button.width(), button.height()),
            CSkinDraw::KeyColor(), 255);
        return;
    }
    // The drawn button area: the rightmost m_nButtonWidth columns inside the frame, top to bottom.
    const QRect b(QPoint(r.right() + 1 - m_nButtonWidth, r.top()), r.bottomRight());
    // Four tinted corner pixels soften the button area.
    const QColor corners[2][4] = {{QColor(0xE7, 0xEF, 0xFF), QColor(0xDE, 0xE7, 0xFF),
                                   QColor(0xDE, 0xE3, 0xFF), QColor(0xDE, 0xE3, 0xF7)},
                                  {QColor(0xCE, 0xDB, 0xEF), QColor(0xC6, 0xCF, 0xEF),
                                   QColor(0xC6, 0xCF, 0xE7), QColor(0xBD, 0xCB, 0xE7)}};
    const QColor* c = corners[m_bHovering ? 1 : 0];
    const QPoint points[4] = {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()};
    for (int i = 0; i < 4; ++i) {
        p.setPen(c[i]);
        p.drawPoint(points[i]);
    }
    p.setPen(QColor(0x4A, 0x61, 0x84));
    // Three slightly offset two-segment strokes make a thick downward chevron 12 pixels from the
    // right edge at mid-height.
    const int x = width() - 12, y = height() / 2;
    const QPoint strokes[3][3] = {{{x - 4, y - 2}, {x, y + 2}, {x + 5, y - 3}},
                                  {{x - 3, y - 2}, {x, y + 1}, {x + 4, y - 3}},
                                  {{x - 3, y - 3}, {x, y}, {x + 4, y - 4}}};
    for (const auto& s : strokes) {
        p.drawLine(s[0], s[1]);
        p.drawLine(s[1], s[2]);
    }
}

void CIconComboBox::DrawCurrentItem(QPainter& p) {
    const int current = currentIndex();
    CIconComboItem record;
    const bool hasRecord = current >= 0 && FindItem(current, &record);
    const QPixmap icon = hasRecord ? IconAt(record.m_nIcon) : QPixmap();
    if (lineEdit()) {
        // The edit shows the text; only the icon is ours to draw.
        if (!icon.isNull())
            p.drawPixmap(QRect(3, (height() - m_nIconSize) / 2, m_nIconSize, m_nIconSize), icon);
        return;
    }
    // The text area is inset 4 pixels on the left and 3 at the top and bottom, and stops short of
    // the button; an icon takes its width plus 3 from it.
    QRect r = rect().adjusted(4, 3, -(m_nButtonWidth + 2), -3);
    if (!icon.isNull()) {
        p.drawPixmap(QRect(r.left(), (height() - m_nIconSize) / 2, m_nIconSize, m_nIconSize), icon);
        r.setLeft(r.left() + m_nIconSize + 3);
    }
    p.setFont(font());
    // A disabled box draws its text grey, whatever SetTextColor chose.
    p.setPen(isEnabled() ? m_crText : QColor(0x99, 0x99, 0x99));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, currentText());
}

void CIconComboBox::DrawSkinFace(QPainter& p) {
    const int w = width(), h = height();
    const QColor key = CSkinDraw::KeyColor();
    // The skin bitmaps are read from disk on every paint.
    auto load = [](const char* name) {
        return CSkinDraw::LoadImageBitmap(
            CSkinDraw::ProgramPath(QStringLiteral("\\Skin2\\") + QLatin1String(name)));
    };
    const QPixmap left = load("scedleft.bmp");
    const QPixmap mid = load("scedmid.bmp");
    const QPixmap arrow = load("sc.bmp");
    const QPixmap right = load("scedright.bmp");
    // The left piece is stretched over the whole face first; the middle, arrow and right pieces
    // are painted over it.
    CSkinDraw::DrawAlphaBitmap(&p, left, QRect(0, 0, w, h), key, 255);
    const int lw = left.isNull() ? 0 : left.width();
    // QRect from two points includes both corners: the middle runs from the left piece's width to
    // w - 9, and the right piece covers the last 8 columns.
    CSkinDraw::DrawAlphaBitmap(&p, mid, QRect(QPoint(lw, 0), QPoint(w - 9, h - 1)), key, 255);
    CSkinDraw::DrawAlphaBitmap(&p, arrow, QRect(QPoint(w - 26, 3), QPoint(w - 11, h - 4)), key,
                               255);
    CSkinDraw::DrawAlphaBitmap(&p, right, QRect(QPoint(w - 8, 0), QPoint(w - 1, h - 1)), key, 255);
    // An editable box leaves its text to the edit placed by PlaceEdit.
    if (lineEdit()) return;
    p.setFont(font());
    p.setPen(Qt::black);
    // The text is inset 25 pixels on each side, clear of the skin's ends and arrow.
    p.drawText(rect().adjusted(25, 2, -25, -2), Qt::AlignLeft | Qt::AlignVCenter, currentText());
}
