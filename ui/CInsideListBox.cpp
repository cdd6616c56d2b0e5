/*
 * Owner-drawn list whose delegate sends every row's painting to DrawRow and fixes the row height
 * at kItemHeight. Moving the pointer over a row makes it the current, selected row, and a press
 * does the same. A left release over a row emits RowChosen. Press and release never reach
 * QListWidget, so the view's own click handling is skipped.
 */
#include "CInsideListBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "CSkinDraw.h"
#include "CSkinImageCache.h"

namespace {

class InsideListDelegate : public QStyledItemDelegate {
public:
    explicit InsideListDelegate(CInsideListBox* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.isValid()) m_list->DrawRow(*p, option.rect, index.row(), index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width comes from the default hint, and the height is fixed, which
        // setUniformItemSizes relies on.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(),
                     CInsideListBox::kItemHeight);
    }

private:
    CInsideListBox* m_list;
};

}  // namespace

CInsideListBox::CInsideListBox(QWidget* parent) : QListWidget(parent) {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_background = cache->GetBitmap(QStringLiteral("\\picfile\\SourceFile\\bg.bmp"));
    m_selected = cache->GetBitmap(QStringLiteral("\\picfile\\SourceFile\\List_Sel.bmp"));
    setItemDelegate(new InsideListDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Needed so that moves arrive with no button held, for the hover selection.
    setMouseTracking(true);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(CSkinDraw::SkinFont(12));
}

CInsideListBox::~CInsideListBox() = default;

void CInsideListBox::DrawRow(QPainter& p, const QRect& r, int row, const QString& text) const {
    // A negative row draws nothing.
    if (row < 0) return;
    // The painter's state is restored at the end, because the same painter draws every row.
    p.save();
    if (!m_background.isNull())
        CSkinDraw::DrawAlphaBitmap(&p, m_background, r, CSkinDraw::KeyColor(), 255);
    else
        p.fillRect(r, Qt::white);
    const QListWidgetItem* it = item(row);
    const bool selected = it && it->isSelected();
    if (selected && !m_selected.isNull()) {
        // The selection picture, minus a 2-pixel border of the source, is stretched over the row 1
        // pixel in from each side.
        CSkinDraw::DrawBitmapPart(&p, r.adjusted(1, 0, -1, 0), m_selected,
                                  QRect(2, 2, m_selected.width() - 4, m_selected.height() - 4));
    }
    p.setPen(selected ? QColor(0x28, 0x28, 0x28) : QColor(0x64, 0x64, 0x64));
    p.setFont(font());
    p.drawText(r.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.restore();
}

void CInsideListBox::mouseMoveEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // With single selection this also selects the row. It is skipped when the row is already
    // current, so repeated moves over one row change nothing.
    if (index.isValid() && index.row() != currentRow()) setCurrentRow(index.row());
    QListWidget::mouseMoveEvent(event);
}

void CInsideListBox::mousePressEvent(QMouseEvent* event) {
    // Choosing happens on release; the press only moves the selection.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentRow(index.row());
    // Accepted without calling the base handler.
    event->accept();
}

void CInsideListBox::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    event->accept();
    // A release off every row, or with another button, emits nothing.
    if (event->button() == Qt::LeftButton && index.isValid()) emit RowChosen(index.row());
}
