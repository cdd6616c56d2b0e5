/*
 * A list widget whose rows are all painted by DrawRow, through a delegate that also fixes every
 * row's height and shows the whole text as a tooltip when a row cuts it short. DrawRow picks the
 * background from the item's selection and the hot row, adds the delete mark, and writes the text
 * elided into TextRect. FittedText is shared by drawing, tooltips and ShownText, so all three
 * agree on what a row shows. Mouse moves and leaving keep the hot row, and SetHotRow repaints only
 * when it changes.
 */
#include "CSelectListCtrl.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "CSkinDraw.h"
#include "CSkinImageCache.h"

namespace {

const QColor kListBack(0xFA, 0xFA, 0xFA);
const QColor kRowText(0x50, 0x50, 0x50);

// Hands every row to the list's own drawing.
class SelectListDelegate : public QStyledItemDelegate {
public:
    explicit SelectListDelegate(CSelectListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!index.isValid()) return;
        m_list->DrawRow(*p, option.rect, index.row(), index.data(Qt::DisplayRole).toString());
    }
    // No width of its own: a row is as wide as the list, so a longer text is cut short where
    // the user sees it rather than running on past the list's edge.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(0, m_list->GetRowHeight());
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        // Only a row without a tooltip of its own gets the whole-text tooltip; anything else goes
        // to the default handling.
        if (event && view && event->type() == QEvent::ToolTip && index.isValid() &&
            index.data(Qt::ToolTipRole).toString().isEmpty()) {
            const QString whole = index.data(Qt::DisplayRole).toString();
            // The elided text differs from the whole only when the row cuts it short; a text that
            // fits falls through and shows no tooltip.
            if (m_list->FittedText(option.rect, whole) != whole) {
                // Passing the row rectangle keeps the tooltip up only while the cursor stays on
                // that row.
                QToolTip::showText(event->globalPos(), whole, view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    CSelectListCtrl* m_list;
};

}  // namespace

CSelectListCtrl::CSelectListCtrl(QWidget* parent) : QListWidget(parent) {
    LoadBitmaps();
    setItemDelegate(new SelectListDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Every size hint has the same height, so the view may take one row's size for all.
    setUniformItemSizes(true);
    // Rows are never wider than the list (size hints give no width), so a horizontal bar is never
    // needed.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(CSkinDraw::SkinFont(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Base, kListBack);
    setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

CSelectListCtrl::~CSelectListCtrl() = default;

void CSelectListCtrl::LoadBitmaps() {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_hBmpSelected = cache->GetBitmap(QStringLiteral("\\picfile\\Picture\\ComSelet_on.bmp"));
    m_hBmpHot = cache->GetBitmap(QStringLiteral("\\picfile\\Picture\\ComSelet_press.bmp"));
    m_deleteMark = cache->GetBitmap(QStringLiteral("\\picfile\\Picture\\Btn_close_ComSelect.png"));
}

void CSelectListCtrl::SetShowDelete(int flag) {
    m_nShowDelete = flag;
    viewport()->update();
}

void CSelectListCtrl::SetHotRow(int row) {
    // Anything below -1 or past the last row becomes -1, so SetHotRow(5) on a three-row list
    // clears the hover.
    if (row < -1 || row >= count()) row = -1;
    if (row == m_nHotRow) return;
    m_nHotRow = row;
    viewport()->update();
}

void CSelectListCtrl::SetRowHeight(int height) {
    m_nRowHeight = qMax(1, height);
    // Relaying out makes the view ask the delegate's size hint again with the new height.
    doItemsLayout();
}

QRect CSelectListCtrl::DeleteMarkRect(int row) const {
    if (!m_nShowDelete || m_deleteMark.isNull() || row < 0 || row >= count()) return QRect();
    const QRect r = visualItemRect(item(row));
    // The same spot DrawRow uses: for a 200-wide row at top 48 the mark sits at (180, 52).
    return QRect(QPoint(r.left() + r.width() - 20, r.top() + 4), m_deleteMark.size());
}

void CSelectListCtrl::DrawRow(QPainter& p, const QRect& r, int row, const QString& text) const {
    if (row < 0) return;
    p.save();
    const QListWidgetItem* it = item(row);
    // Selection comes from the item, hover from the hot row; a selected row is drawn as selected
    // even when it is also hot.
    const bool selected = it && it->isSelected();
    const bool hot = row == m_nHotRow;
    QColor textColour = kRowText;
    auto drawPicture = [&](const QPixmap& picture) {
        if (picture.isNull()) return;
        // A border is trimmed from the picture (2 pixels left and top, 4 right, 2 bottom) and the
        // rest is drawn into the row one pixel in from either side.
        CSkinDraw::DrawBitmapPart(&p, QRect(r.left() + 1, r.top(), r.width() - 2, r.height()),
                                  picture, QRect(2, 2, picture.width() - 6, picture.height() - 4));
    };
    if (selected) {
        textColour = Qt::white;
        drawPicture(m_hBmpSelected);
    } else if (hot) {
        drawPicture(m_hBmpHot);
    } else {
        p.fillRect(r, kListBack);
    }
    // The mark is drawn only on a highlighted row, 20 pixels in from the right edge.
    if (m_nShowDelete && (selected || hot) && !m_deleteMark.isNull())
        p.drawPixmap(r.left() + r.width() - 20, r.top() + 4, m_deleteMark);
    p.setPen(textColour);
    p.setFont(font());
    p.drawText(TextRect(r), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               FittedText(r, text));
    p.restore();
}

QRect CSelectListCtrl::TextRect(const QRect& r) const {
    // Three pixels of padding on the left; with marks on, 24 pixels are kept free on the right, so
    // a 200-wide row gives its text 173 pixels, or 197 without marks.
    return r.adjusted(3, 0, m_nShowDelete ? -24 : 0, 0);
}

QString CSelectListCtrl::FittedText(const QRect& r, const QString& text) const {
    // The width is held at zero or more so that a very narrow row never asks for a negative width.
    return fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, TextRect(r).width()));
}

QString CSelectListCtrl::ShownText(int row) const {
    const QListWidgetItem* it = item(row);
    // Uses the row's current rectangle, so the answer follows the list's present width.
    return it ? FittedText(visualItemRect(it), it->text()) : QString();
}

void CSelectListCtrl::mouseMoveEvent(QMouseEvent* event) {
    // The event comes in viewport coordinates and is mapped to the widget so it can be compared
    // with the widget's rectangle.
    const QPoint inList = viewport()->mapTo(this, event->position().toPoint());
    // The strip where a vertical scroll bar sits belongs to no row.
    const QRect tracked = rect().adjusted(0, 0, -20, 0);
    if (tracked.contains(inList)) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) SetHotRow(index.row());
    } else {
        // Outside the tracked area, or over the scroll bar strip, nothing is hot.
        SetHotRow(-1);
    }
    QListWidget::mouseMoveEvent(event);
}

void CSelectListCtrl::leaveEvent(QEvent* event) {
    SetHotRow(-1);
    QListWidget::leaveEvent(event);
}
