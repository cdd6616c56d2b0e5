#include "CSpreadGrid.h"

#include <QLineEdit>
#include <QScrollBar>

#include "CSpreadGridHeader.h"

namespace {

constexpr int kRowGrip = 3;  // pixels around a row border where dragging resizes

}  // namespace

// The grid's shape: its size, header rows and columns, spans, row heights, column widths
// and what is visible.

int CSpreadGrid::GetMaxCols() const { return m_model->MaxCols(); }

bool CSpreadGrid::SetMaxCols(int count) {
    if (count < 0) return false;
    if (m_editor && m_editCol > count) EndEdit(true);
    if (m_activeCol > count) MoveActive(count, m_activeRow, false);
    m_model->SetMaxCols(count);
    return true;
}

int CSpreadGrid::GetMaxRows() const { return m_model->MaxRows(); }

bool CSpreadGrid::SetMaxRows(int count) {
    if (count < 0) return false;
    if (m_editor && m_editRow > count) EndEdit(true);
    if (m_activeRow > count) MoveActive(count > 0 ? m_activeCol : 0, count, false);
    m_model->SetMaxRows(count);
    return true;
}

bool CSpreadGrid::SetColHeaderRows(int count) {
    if (count < 0) return false;
    m_model->SetHeaderRows(count);
    m_header->HeightsChanged();
    updateGeometries();
    return true;
}

int CSpreadGrid::GetColHeaderRows() const { return m_model->HeaderRows(); }

bool CSpreadGrid::SetRowHeaderCols(int count) {
    if (count < 0) return false;
    // One row-header column is all the grid draws; more count as one.
    m_rowHeaderCols = qMin(count, 1);
    setColumnHidden(0, m_rowHeaderCols == 0);
    if (m_rowHeaderCols) m_header->resizeSection(0, m_rowHeaderWidth);
    return true;
}

bool CSpreadGrid::AddCellSpan(int col, int row, int numCols, int numRows) {
    // Counts below one describe no block; such a call changes nothing.
    if (numCols < 1 || numRows < 1 || col < 0 || col > m_model->MaxCols()) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        CSpreadGridModel::Span s{col, header, qMin(numCols, m_model->MaxCols() + 1 - col), numRows};
        const bool ok = m_model->AddHeaderSpan(s);
        m_header->viewport()->update();
        return ok;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    numCols = qMin(numCols, m_model->MaxCols() + 1 - col);
    numRows = qMin(numRows, m_model->MaxRows() + 1 - row);
    if (numCols == 1 && numRows == 1) return true;
    // A block that overlaps another one is refused, as two blocks cannot share a cell.
    for (int r = row; r < row + numRows; ++r)
        for (int c = col; c < col + numCols; ++c) {
            if (r == row && c == col) continue;
            if (rowSpan(r - 1, c) > 1 || columnSpan(r - 1, c) > 1) return false;
        }
    setSpan(row - 1, col, numRows, numCols);
    return true;
}

bool CSpreadGrid::SetRowHeightInPixels(int row, int pixels) {
    pixels = qMax(0, pixels);
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        m_model->SetHeaderHeight(header, pixels);
        m_header->HeightsChanged();
        updateGeometries();
        return true;
    }
    if (row == -1) {
        verticalHeader()->setDefaultSectionSize(pixels);
        return true;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    verticalHeader()->resizeSection(row - 1, pixels);
    return true;
}

bool CSpreadGrid::GetRowHeightInPixels(int row, int* pixels) const {
    int h = 0;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0)
        h = m_model->HeaderHeight(header);
    else if (row == -1)
        h = verticalHeader()->defaultSectionSize();
    else if (row >= 1 && row <= m_model->MaxRows())
        h = rowHeight(row - 1);
    else
        return false;
    if (pixels) *pixels = h;
    return true;
}

bool CSpreadGrid::SetColWidthInPixels(int col, int pixels) {
    pixels = qMax(0, pixels);
    if (col < -1 || col > m_model->MaxCols()) return false;
    // The width set replaces the room the column took, and the room goes to the new last one.
    if (col == -1 || col == m_fillCol) {
        m_fillCol = -1;
        m_fillExtra = 0;
    }
    if (col == -1) {
        for (int c = 1; c <= m_model->MaxCols(); ++c) m_header->resizeSection(c, pixels);
    } else {
        if (col == 0) m_rowHeaderWidth = pixels;
        m_header->resizeSection(col, pixels);
    }
    FillViewWidth();
    return true;
}

void CSpreadGrid::updateGeometries() {
    QTableView::updateGeometries();
    FillViewWidth();
}

void CSpreadGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    FillViewWidth();
}

void CSpreadGrid::FillViewWidth() {
    // A grid out of sight has no view to fill: its columns keep the widths they were given.
    if (m_filling || !isVisible()) return;
    m_filling = true;
    const int count = m_header->count();
    if (m_fillCol >= count) {
        m_fillCol = -1;
        m_fillExtra = 0;
    }
    // The widths the columns were given, the room taken last time left out.
    int given = m_header->length() - m_fillExtra;
    int last = -1;
    for (int c = count - 1; c >= 1 && last < 0; --c) {
        const int own = m_header->sectionSize(c) - (c == m_fillCol ? m_fillExtra : 0);
        if (!m_header->isSectionHidden(c) && own > 0) last = c;
    }
    // A grid wider than its view scrolls across instead; one that fits leaves no strip. A grid
    // that never shows a scroll bar keeps the strip: its page puts its own controls there.
    const bool mayScroll = verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const int extra = last > 0 && mayScroll ? qMax(0, viewport()->width() - given) : 0;
    if (last != m_fillCol || extra != m_fillExtra) {
        if (m_fillCol > 0)
            m_header->resizeSection(m_fillCol, m_header->sectionSize(m_fillCol) - m_fillExtra);
        if (last > 0) m_header->resizeSection(last, m_header->sectionSize(last) + extra);
        m_fillCol = last;
        m_fillExtra = last > 0 ? extra : 0;
        m_filling = false;
        emit ViewFilled();
        return;
    }
    m_filling = false;
}

bool CSpreadGrid::GetColWidthInPixels(int col, int* pixels) const {
    if (col < 0 || col > m_model->MaxCols()) return false;
    if (pixels) *pixels = isColumnHidden(col) ? 0 : columnWidth(col);
    return true;
}

bool CSpreadGrid::SetColUserResize(int col, int option) {
    if (col == -1) {
        m_defaultColResize = option;
        m_colResize.clear();
        for (int c = 0; c <= m_model->MaxCols(); ++c) ApplyColumnResize(c);
        return true;
    }
    if (col < 0 || col > m_model->MaxCols()) return false;
    m_colResize.insert(col, option);
    ApplyColumnResize(col);
    return true;
}

void CSpreadGrid::ApplyColumnResize(int col) {
    if (col < 0 || col >= m_header->count()) return;
    const int option = m_colResize.value(col, m_defaultColResize);
    m_header->setSectionResizeMode(col,
                                   option == 2 ? QHeaderView::Fixed : QHeaderView::Interactive);
}

bool CSpreadGrid::SetRowUserResize(int row, int option) {
    if (row == -1) {
        m_defaultRowResize = option;
        m_rowResize.clear();
        return true;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    m_rowResize.insert(row, option);
    return true;
}

int CSpreadGrid::RowResizeHandleAt(const QPoint& pos) const {
    // Rows are resized at their border inside the row header, as in a spreadsheet.
    if (isColumnHidden(0) || columnWidth(0) <= 0) return 0;
    const int x0 = columnViewportPosition(0);
    if (pos.x() < x0 || pos.x() >= x0 + columnWidth(0)) return 0;
    for (int probe : {pos.y(), pos.y() - kRowGrip, pos.y() + kRowGrip}) {
        const int r = rowAt(probe);
        if (r < 0) continue;
        const int bottom = rowViewportPosition(r) + rowHeight(r);
        if (qAbs(pos.y() - bottom) <= kRowGrip) {
            const int row = r + 1;
            return m_rowResize.value(row, m_defaultRowResize) == 2 ? 0 : row;
        }
    }
    return 0;
}

bool CSpreadGrid::ShowCell(int col, int row, int position) {
    if (m_model->MaxRows() < 1) return false;
    const int r = qBound(1, row, m_model->MaxRows());
    const int c = qBound(0, col, m_model->MaxCols());
    QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible;
    if (position >= 0 && position <= 2)
        hint = QAbstractItemView::PositionAtTop;
    else if (position >= 3 && position <= 5)
        hint = QAbstractItemView::PositionAtCenter;
    else if (position >= 6 && position <= 8)
        hint = QAbstractItemView::PositionAtBottom;
    scrollTo(m_model->index(r - 1, c), hint);
    if (c <= 1 && (position == 0 || position == 3 || position == 6))
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    return true;
}

int CSpreadGrid::GetFirstVisibleRow() const {
    const int r = rowAt(0);
    return r < 0 ? (m_model->MaxRows() > 0 ? 1 : 0) : r + 1;
}

int CSpreadGrid::GetLastVisibleRow() const {
    const int r = rowAt(viewport()->height() - 1);
    return r < 0 ? m_model->MaxRows() : r + 1;
}
