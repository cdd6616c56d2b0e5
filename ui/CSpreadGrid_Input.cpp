/*
 * Turns mouse, keyboard, input-method and focus events on the viewport into moves of the active
 * cell, presses of button and check-box cells, row resizing, typing and the grid's signals. A left
 * press either starts a row resize, tracked in m_resizeRow until the release, or moves the active
 * cell and records a pressed cell that the release must land on again to count as a click. Mouse
 * moves track the hovered cell, repaint pressable cells under it and start m_tipTimer for a text
 * tip, which ShowTip shows only for text that the cell cuts short. Grid rows count from 1 and
 * model rows from 0, hence the row - 1 and + 1 conversions throughout.
 */
#include "CSpreadGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include "CSpreadGridHeader.h"

namespace {

// Return and Enter are included because MoveByKey treats them like Down.
bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The user's mouse and keys on the grid, the focus, scrolling, and the tips of cut texts.

// Mouse and keys

void CSpreadGrid::PressCell(int col, int row) {
    // mouseReleaseEvent later compares the release against this cell and resets both fields to -1.
    m_pressedCol = col;
    m_pressedRow = row;
    UpdateCell(col, row);
}

void CSpreadGrid::ReleaseCell(int col, int row) {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (type.kind == CSpreadGridCellType::CheckBox) {
        // A check box keeps its state as text: only "1" after trimming counts as checked, so empty
        // or any other text toggles to "1".
        const bool checked = m_model->Text(col, row).trimmed() == u"1";
        m_model->SetText(col, row, checked ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The page reads the pressed cell as the active cell, whatever its click handler did.
    if (col != m_activeCol || row != m_activeRow) MoveActive(col, row, false);
    UpdateCell(col, row);
    // Emitted for buttons and check boxes alike, after the toggle and the active-cell move, so
    // handlers see the new text and active cell.
    emit ButtonClicked(col, row);
}

void CSpreadGrid::mousePressEvent(QMouseEvent* event) {
    HideTip();
    const QPoint pos = event->position().toPoint();
    int col = 0, row = 0;
    if (event->button() == Qt::LeftButton) {
        // RowResizeHandleAt returns the 1-based row whose border is under the mouse, or 0, so any
        // non-zero value starts a resize.
        if (const int r = RowResizeHandleAt(pos)) {
            m_resizeRow = r;
            m_resizeStartY = pos.y();
            // The start height and y are kept so mouseMoveEvent sizes from the original height
            // plus the whole drag instead of adding up small steps.
            m_resizeStartHeight = rowHeight(r - 1);
            event->accept();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        // A press outside every cell only takes focus and closes an open editor.
        if (!CellAt(pos, &col, &row)) {
            if (m_editor) EndEdit(true);
            event->accept();
            return;
        }
        // The active cell moves first, which closes an editor on another cell, before Click is
        // emitted.
        MoveActive(col, row, true);
        emit Click(col, row);
        // Column 0 is the row header, so only columns from 1 can be pressed.
        if (col >= 1 && m_model->IsDataCell(col, row) && m_model->TypeAt(col, row).IsPressable())
            PressCell(col, row);
    } else if (event->button() == Qt::RightButton) {
        // A right click outside the cells reports cell (0, 0), together with the global screen
        // position.
        if (!CellAt(pos, &col, &row)) col = row = 0;
        emit RightClick(col, row, event->globalPosition().toPoint());
    }
    event->accept();
}

void CSpreadGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Ending a resize swallows the release, so it cannot also count as a cell click.
    if (m_resizeRow) {
        m_resizeRow = 0;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressedCol >= 1) {
        const int pc = m_pressedCol, pr = m_pressedRow;
        // The press is cleared and the cell repainted even when the release lands elsewhere, so
        // dragging off the cell cancels it: a press on (3, 5) released over (4, 5) toggles nothing
        // and emits no ButtonClicked.
        m_pressedCol = m_pressedRow = -1;
        UpdateCell(pc, pr);
        int col = 0, row = 0;
        if (CellAt(event->position().toPoint(), &col, &row) && col == pc && row == pr &&
            m_model->IsDataCell(pc, pr) && m_model->TypeAt(pc, pr).IsPressable())
            ReleaseCell(pc, pr);
    }
    event->accept();
}

void CSpreadGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    int col = 0, row = 0;
    const QPoint pos = event->position().toPoint();
    // Double-clicks on a row border or outside the cells do nothing.
    if (RowResizeHandleAt(pos) || !CellAt(pos, &col, &row)) {
        event->accept();
        return;
    }
    // A quick second press on a button or check box is one more press.
    if (col >= 1 && m_model->TypeAt(col, row).IsPressable()) {
        mousePressEvent(event);
        return;
    }
    emit DblClick(col, row);
    // The first press of the double-click has already made this cell active, so editing normally
    // starts here, with the cursor at the end and nothing selected.
    if (col == m_activeCol && row == m_activeRow && StartEdit(col, row)) {
        m_editor->deselect();
        m_editor->setCursorPosition(int(m_editor->text().size()));
    }
    event->accept();
}

void CSpreadGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_resizeRow) {
        // Section index is row - 1. Example: start height 20 at y = 100 and the mouse now at y =
        // 90 gives 10; dragging far above clamps to 0.
        verticalHeader()->resizeSection(m_resizeRow - 1,
                                        qMax(0, m_resizeStartHeight + pos.y() - m_resizeStartY));
        event->accept();
        return;
    }
    int col = -1, row = -1;
    // -1 marks a mouse outside every cell.
    if (!CellAt(pos, &col, &row)) col = row = -1;
    // The work below runs only when the hovered cell changes; moves inside one cell just update
    // m_tipMouse and the cursor.
    if (col != m_hoverCol || row != m_hoverRow) {
        const int oc = m_hoverCol, orow = m_hoverRow;
        m_hoverCol = col;
        m_hoverRow = row;
        // The previous and the new hovered pressable cells both repaint with the new hover state.
        if (oc >= 1 && m_model->IsDataCell(oc, orow) && m_model->TypeAt(oc, orow).IsPressable())
            UpdateCell(oc, orow);
        if (col >= 1 && m_model->TypeAt(col, row).IsPressable()) UpdateCell(col, row);
        HideTip();
        m_tipCol = col;
        m_tipRow = row;
        // The tip timer starts only with tips enabled, the mouse over a cell and no left button
        // held, so dragging never starts it.
        if (m_tipStatus != 0 && col >= 0 && !(event->buttons() & Qt::LeftButton))
            m_tipTimer->start(m_tipDelay);
    }
    // Kept on every move because ShowTip places mouse-relative tips at this point.
    m_tipMouse = pos;
    UpdateCursorAt(pos);
    event->accept();
}

void CSpreadGrid::UpdateCursorAt(const QPoint& pos) {
    if (RowResizeHandleAt(pos)) {
        viewport()->setCursor(Qt::SplitVCursor);
        return;
    }
    int col = 0, row = 0;
    const bool onButton =
        CellAt(pos, &col, &row) && col >= 1 && m_model->TypeAt(col, row).IsPressable();
    // Cursor kind 8 set through SetCursor applies over pressable cells and kind 1 elsewhere; with
    // neither set the viewport cursor is unset.
    if (onButton && m_cursors.contains(8))
        viewport()->setCursor(m_cursors.value(8));
    else if (m_cursors.contains(1))
        viewport()->setCursor(m_cursors.value(1));
    else
        viewport()->unsetCursor();
}

bool CSpreadGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
        // Hover and tip cells are reset to -1, so the next move into the viewport always counts as
        // a change of cell.
        case QEvent::Leave: {
            HideTip();
            const int oc = m_hoverCol, orow = m_hoverRow;
            m_hoverCol = m_hoverRow = m_tipCol = m_tipRow = -1;
            UpdateCell(oc, orow);
            break;
        }
        case QEvent::ToolTip:
            // Cell tips are the grid's own text tips.
            return true;
        default:
            break;
    }
    return QTableView::viewportEvent(event);
}

void CSpreadGrid::keyPressEvent(QKeyEvent* event) {
    HideTip();
    // The active cell at the press is remembered; keyReleaseEvent emits KeyTyped only if that same
    // cell is still active.
    m_keyCol = m_activeCol;
    m_keyRow = m_activeRow;
    bool handled = false;
    // A handler claims the key by setting handled, which skips all built-in handling below.
    emit KeyDown(event->key(), event->modifiers(), &handled);
    if (handled) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (IsNavigationKey(key)) {
        MoveByKey(key);
        event->accept();
        return;
    }
    if (key == Qt::Key_F2) {
        if (StartEdit(m_activeCol, m_activeRow)) {
            m_editor->deselect();
            m_editor->setCursorPosition(int(m_editor->text().size()));
        }
        event->accept();
        return;
    }
    // Copy puts only the active cell's text on the clipboard, taken from GetCellData.
    if (event->matches(QKeySequence::Copy)) {
        if (m_model->IsDataCell(m_activeCol, m_activeRow))
            QApplication::clipboard()->setText(GetCellData(m_activeCol, m_activeRow));
        event->accept();
        return;
    }
    const bool pressable = m_activeCol >= 1 && m_model->IsDataCell(m_activeCol, m_activeRow) &&
                           m_model->TypeAt(m_activeCol, m_activeRow).IsPressable();
    // Space presses a button or toggles a check box straight through ReleaseCell, with no press
    // state.
    if (key == Qt::Key_Space && pressable) {
        ReleaseCell(m_activeCol, m_activeRow);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
        m_model->IsEditable(m_activeCol, m_activeRow)) {
        // Typing over a cell replaces its text, as in a spreadsheet.
        if (StartEdit(m_activeCol, m_activeRow)) {
            // The typed text replaces the cell's whole text in the new editor.
            m_editor->clear();
            m_editor->insert(text);
        }
        event->accept();
        return;
    }
    // Unhandled keys are ignored so they propagate to the parent widget.
    event->ignore();
}

void CSpreadGrid::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat releases are skipped and the remembered cell resets to -1 after one emit, so one
    // press gives at most one KeyTyped, and none while no row is active.
    if (!event->isAutoRepeat() && m_keyCol == m_activeCol && m_keyRow == m_activeRow &&
        m_activeRow >= 1) {
        m_keyCol = m_keyRow = -1;
        emit KeyTyped(m_activeCol, m_activeRow, event->key());
    }
    // The release is always ignored so it still propagates.
    event->ignore();
}

void CSpreadGrid::inputMethodEvent(QInputMethodEvent* event) {
    // Composed input on a cell with no editor opens one and forwards the same event to it, so the
    // first composed text is not lost.
    if (!m_editor && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()) &&
        StartEdit(m_activeCol, m_activeRow)) {
        m_editor->clear();
        QCoreApplication::sendEvent(m_editor, event);
        return;
    }
    event->ignore();
}

void CSpreadGrid::focusInEvent(QFocusEvent* event) {
    // The active cell stays where the page put it; the item view would pick a cell of its own.
    QAbstractScrollArea::focusInEvent(event);
    UpdateCell(m_activeCol, m_activeRow);
}

void CSpreadGrid::focusOutEvent(QFocusEvent* event) {
    // Tips hide when the grid loses focus; statuses 3 and 4 need focus to show at all.
    HideTip();
    QTableView::focusOutEvent(event);
    UpdateCell(m_activeCol, m_activeRow);
}

void CSpreadGrid::scrollContentsBy(int dx, int dy) {
    // A tip placed at a cell or at the mouse would stay behind after a scroll, so it is hidden
    // first.
    HideTip();
    QTableView::scrollContentsBy(dx, dy);
}

void CSpreadGrid::NotifyTopLeft() {
    int col = columnAt(0);
    // When the row-header column sits at the left edge, the first data column is the one just past
    // its width, at least 1.
    if (col == 0 && m_model->MaxCols() >= 1) col = qMax(1, columnAt(columnWidth(0)));
    // rowAt returns -1 when no row is at y = 0, which makes the reported row 0.
    const int row = rowAt(0) + 1;
    // Emits only on a change, so repeated calls while scrolling send the signal once.
    if (col == m_lastTopCol && row == m_lastTopRow) return;
    m_lastTopCol = col;
    m_lastTopRow = row;
    emit TopLeftChanged(col, row);
}

// ---------------------------------------------------------------------------------------------
// Text tips

void CSpreadGrid::HideTip() {
    // Both are checked because the label is created only on the first ShowTip.
    if (m_tipTimer) m_tipTimer->stop();
    if (m_tip) m_tip->hide();
}

void CSpreadGrid::ShowTip() {
    // Statuses 1 to 4 enable tips; 3 and 4 also need keyboard focus, 1 and 3 place the tip under
    // the cell, 2 and 4 near the mouse.
    if (m_tipStatus <= 0 || m_tipStatus > 4) return;
    if ((m_tipStatus == 3 || m_tipStatus == 4) && !hasFocus()) return;
    if (!m_model->IsDataCell(m_tipCol, m_tipRow) || IsEditing(m_tipCol, m_tipRow)) return;
    const CSpreadGridCellType& type = m_model->TypeAt(m_tipCol, m_tipRow);
    // Pressable cells never get a tip.
    if (m_tipCol >= 1 && type.IsPressable()) return;
    const QString text = m_model->DisplayText(m_tipCol, m_tipRow);
    if (text.isEmpty()) return;
    // Width test example: in a 125 px cell the text must fit in 116 px, so a 120 px text gets a
    // tip.
    const QRect cell = visualRect(m_model->index(m_tipRow - 1, m_tipCol));
    // Only a text that the cell cuts short gets a tip.
    if (QFontMetrics(GetFont(m_tipCol, m_tipRow)).horizontalAdvance(text) <= cell.width() - 9)
        return;
    // The label is created once as a child of the grid and shows without taking the focus away.
    if (!m_tip) {
        m_tip = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_tip->setWordWrap(false);
    }
    m_tip->setFont(m_tipFont);
    // The style is rebuilt on each show so colours changed by SetTextTip and SetShadowColor take
    // effect; the border uses the header dark colour.
    m_tip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2;"
                                        " border: 1px solid %3; padding: 2px 5px; }")
                             .arg(m_tipBack.name(), m_tipFore.name(), m_headerDark.name()));
    m_tip->setText(text);
    m_tip->adjustSize();
    // Example: status 2 with the mouse at (40, 10) puts the tip at viewport point (52, 28), mapped
    // to the screen.
    const QPoint at = (m_tipStatus == 1 || m_tipStatus == 3)
                          ? viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 2))
                          : viewport()->mapToGlobal(m_tipMouse + QPoint(12, 18));
    m_tip->move(at);
    m_tip->show();
}
