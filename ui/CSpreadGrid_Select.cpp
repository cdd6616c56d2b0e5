/*
 * Keeps the active cell in m_activeCol and m_activeRow and moves it for page calls, mouse presses
 * and navigation keys through MoveActive. MoveActive closes an editor on another cell, stores the
 * cell, mirrors it into the view's current index with m_syncing set so currentChanged does not
 * close the editor again, repaints the old and new cells (whole rows in modes 2 and 3), scrolls
 * the row into view and emits ActiveCellChanged only for user moves. UpdateCell, UpdateRow and
 * CellAt convert between grid rows counted from 1 and model rows counted from 0.
 */
#include "CSpreadGrid.h"

#include <QLineEdit>

// The active cell: where it is, how it moves (by the page, the mouse, the keys) and repaints.

bool CSpreadGrid::GetActiveCell(int* col, int* row) const {
    // Either pointer may be null; the call always succeeds.
    if (col) *col = m_activeCol;
    if (row) *row = m_activeRow;
    return true;
}

bool CSpreadGrid::SetActiveCell(int col, int row) {
    // Both bounds are inclusive and 0 passes, so column 0 and row 0 can be made active.
    if (col < 0 || row < 0 || col > m_model->MaxCols() || row > m_model->MaxRows()) return false;
    // Moves made by the page pass byUser false, so no ActiveCellChanged follows.
    MoveActive(col, row, false);
    return true;
}

void CSpreadGrid::MoveActive(int col, int row, bool byUser) {
    // The editor closes while its cell is still the active one, so that the notifications of
    // the edit concern that cell.
    if (m_editor && !IsEditing(col, row)) EndEdit(true);
    const int oldCol = m_activeCol;
    const int oldRow = m_activeRow;
    // Setting the same cell again still syncs and scrolls, but repaints nothing and emits nothing.
    const bool changed = col != oldCol || row != oldRow;
    m_activeCol = col;
    m_activeRow = row;
    SyncCurrentIndex();
    if (changed) {
        if (m_mode == 2 || m_mode == 3) {
            // Whole rows repaint because the selection colours of modes 2 and 3 cover the active
            // row.
            UpdateRow(oldRow);
            UpdateRow(row);
        } else {
            UpdateCell(oldCol, oldRow);
            UpdateCell(col, row);
        }
    }
    // A grid not laid out yet has no height to scroll in; it starts at the top.
    const bool canScroll = isVisible() && viewport()->height() > 0;
    if (canScroll && row >= 1 && row <= m_model->MaxRows()) {
        if (col >= 1) {
            scrollTo(m_model->index(row - 1, col), QAbstractItemView::EnsureVisible);
        } else {
            // With column 0 active, scrolling uses the leftmost visible column, so only the
            // vertical position changes.
            const int left = qMax(0, columnAt(0));
            scrollTo(m_model->index(row - 1, left), QAbstractItemView::EnsureVisible);
        }
    }
    if (byUser && changed) emit ActiveCellChanged(col, row);
}

void CSpreadGrid::SyncCurrentIndex() {
    if (!selectionModel()) return;
    // m_syncing marks the change as the grid's own so currentChanged keeps the editor; NoUpdate
    // leaves the selection itself untouched.
    m_syncing = true;
    const QModelIndex idx = m_model->IsDataCell(m_activeCol, m_activeRow)
                                ? m_model->index(m_activeRow - 1, m_activeCol)
                                : QModelIndex();
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void CSpreadGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Current-index changes the view makes by itself close an open editor.
    if (!m_syncing && m_editor) EndEdit(true);
    QTableView::currentChanged(current, previous);
}

void CSpreadGrid::UpdateCell(int col, int row) {
    if (!m_model->IsDataCell(col, row)) return;
    viewport()->update(visualRect(m_model->index(row - 1, col)));
}

void CSpreadGrid::UpdateRow(int row) {
    if (row < 1 || row > m_model->MaxRows()) return;
    // The whole viewport width of the row repaints.
    const int y = rowViewportPosition(row - 1);
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(row - 1)));
}

bool CSpreadGrid::CellAt(const QPoint& pos, int* col, int* row) const {
    const QModelIndex idx = indexAt(pos);
    // The outputs are written only on success, so callers preset col and row.
    if (!idx.isValid()) return false;
    *col = idx.column();
    *row = idx.row() + 1;
    return true;
}

void CSpreadGrid::MoveByKey(int key) {
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    // An empty grid has nowhere to move.
    if (maxCols < 1 || maxRows < 1) return;
    // Hidden or zero-size rows and columns are skipped: Down from row 4 with row 5 at height 0
    // lands on row 6.
    auto visibleCol = [this](int c) { return !isColumnHidden(c) && columnWidth(c) > 0; };
    auto visibleRow = [this](int r) { return !isRowHidden(r - 1) && rowHeight(r - 1) > 0; };
    auto firstCol = [&]() {
        for (int c = 1; c <= maxCols; ++c)
            if (visibleCol(c)) return c;
        // With every column hidden, firstCol falls back to 1 and lastCol to maxCols.
        return 1;
    };
    auto lastCol = [&]() {
        for (int c = maxCols; c >= 1; --c)
            if (visibleCol(c)) return c;
        return maxCols;
    };
    int col = m_activeCol;
    int row = m_activeRow;
    if (row < 1) {
        // Nothing active yet: the first key lands on the first cell.
        MoveActive(col >= 1 ? col : firstCol(), 1, true);
        return;
    }
    // A page is the distance between the first and last visible rows, at least 1: with rows 10 to
    // 30 visible, PageDown from 12 goes to 32, capped at maxRows.
    const int page = qMax(1, GetLastVisibleRow() - GetFirstVisibleRow());
    switch (key) {
        case Qt::Key_Up:
            for (int r = row - 1; r >= 1; --r)
                if (visibleRow(r)) {
                    row = r;
                    break;
                }
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            for (int r = row + 1; r <= maxRows; ++r)
                if (visibleRow(r)) {
                    row = r;
                    break;
                }
            break;
        case Qt::Key_Left:
            for (int c = col - 1; c >= 1; --c)
                if (visibleCol(c)) {
                    col = c;
                    break;
                }
            // From column 0, Left goes to the first visible data column.
            if (col < 1) col = firstCol();
            break;
        case Qt::Key_Right:
            if (col < 1) {
                col = firstCol();
                break;
            }
            for (int c = col + 1; c <= maxCols; ++c)
                if (visibleCol(c)) {
                    col = c;
                    break;
                }
            break;
        case Qt::Key_Home:
            col = firstCol();
            break;
        case Qt::Key_End:
            col = lastCol();
            break;
        case Qt::Key_PageUp:
            row = qMax(1, row - page);
            break;
        case Qt::Key_PageDown:
            row = qMin(maxRows, row + page);
            break;
        default:
            return;
    }
    MoveActive(col, row, true);
}
