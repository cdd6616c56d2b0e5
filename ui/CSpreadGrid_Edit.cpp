/*
 * Runs the in-place cell editor. StartEdit makes the cell active and asks the view to open an
 * editor; EditorCreated records the QLineEdit and its starting text. EditorEvent then sees the
 * editor's events through the delegate's filter and handles navigation keys, input-method text and
 * focus loss. EndEdit closes the editor and stores its text only when it differs from the start.
 * m_editor being null means nothing is being edited.
 */
#include "CSpreadGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "CSpreadGridDelegate.h"

// Editing: the cell editor, its opening and closing, and what it passes on to the page.

bool CSpreadGrid::IsEditing(int col, int row) const {
    return m_editor && m_editCol == col && m_editRow == row;
}

bool CSpreadGrid::StartEdit(int col, int row) {
    if (!m_model->IsEditable(col, row)) return false;
    if (IsEditing(col, row)) return true;
    if (m_editor) EndEdit(true);
    // The cell is made active first, so the editor opens on the current cell.
    if (col != m_activeCol || row != m_activeRow) MoveActive(col, row, false);
    // Model row is grid row minus one.
    const QModelIndex idx = m_model->index(row - 1, col);
    SyncCurrentIndex();
    if (isVisible()) scrollTo(idx, QAbstractItemView::EnsureVisible);
    m_editCol = col;
    m_editRow = row;
    if (!edit(idx, QAbstractItemView::AllEditTriggers, nullptr)) return false;
    // Success also requires that an editor has actually been recorded.
    return !m_editor.isNull();
}

void CSpreadGrid::EditorCreated(QLineEdit* editor, int col, int row) {
    m_editor = editor;
    m_editCol = col;
    m_editRow = row;
    // m_editStart is what the editor shows at first; EndEdit compares against it to decide whether
    // the user changed anything.
    m_editStart = EditorText(col, row, m_model->Text(col, row));
    HideTip();
}

QString CSpreadGrid::EditorText(int col, int row, const QString& stored) const {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (type.kind != CSpreadGridCellType::Currency) return stored;
    double v = 0;
    if (!CSpreadGridCellType::ParseNumber(stored, &v)) return stored;
    // With decimals 2 and point ',', the stored "1234.5" opens as "1234,50"; text that does not
    // parse opens unchanged.
    QString t = QString::number(v, 'f', qBound(0, type.decimals, 15));
    if (!type.decimalPoint.isNull() && type.decimalPoint != u'.')
        t.replace(u'.', type.decimalPoint);
    return t;
}

void CSpreadGrid::EndEdit(bool commit) {
    if (!m_editor) return;
    QLineEdit* editor = m_editor;
    const int col = m_editCol;
    const int row = m_editRow;
    const QString typed = editor->text();
    m_editor = nullptr;  // handlers of the notifications below may edit again
    closeEditor(editor, QAbstractItemDelegate::NoHint);

    bool changed = false;
    if (commit && typed != m_editStart) {
        const CSpreadGridCellType& type = m_model->TypeAt(col, row);
        QString value = typed;
        bool ok = true;
        // NormaliseCurrency turns the typed text back into stored form and reports whether it is a
        // finished number.
        if (type.kind == CSpreadGridCellType::Currency) value = type.NormaliseCurrency(typed, &ok);
        // A number left unfinished ("-", ".") keeps the cell's old value.
        if (ok && value != m_model->Text(col, row)) {
            m_model->SetText(col, row, value);
            changed = true;
        }
    }
    UpdateCell(col, row);
    // ValueChanged fires only when the stored text really changed; EditEnded fires every time,
    // even on cancel.
    if (changed) emit ValueChanged(col, row);
    emit EditEnded(col, row);
}

bool CSpreadGrid::EditorEvent(QLineEdit* editor, QEvent* event) {
    if (m_destroying || editor != m_editor) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            HideTip();
            // The key's cell is remembered, so the matching release reports KeyTyped only for a
            // key pressed in this same editor cell.
            m_keyCol = m_editCol;
            m_keyRow = m_editRow;
            bool handled = false;
            // A KeyDown handler may set handled to swallow the key before any navigation happens.
            emit KeyDown(k->key(), k->modifiers(), &handled);
            if (handled) return true;
            switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                    // Navigation keys commit first and then move the active cell.
                    if (m_editor) EndEdit(true);
                    MoveByKey(k->key());
                    return true;
                case Qt::Key_Tab:
                case Qt::Key_Backtab: {
                    if (m_editor) EndEdit(true);
                    const bool next =
                        k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
                    focusNextPrevChild(next);
                    return true;
                }
                case Qt::Key_Escape:
                    if (m_editor) EndEdit(false);
                    return true;
                default:
                    return false;
            }
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (!k->isAutoRepeat() && m_keyCol == m_editCol && m_keyRow == m_editRow) {
                // The key cell is cleared, so a press gives at most one KeyTyped; auto-repeat
                // releases are skipped.
                m_keyCol = m_keyRow = -1;
                emit KeyTyped(m_editCol, m_editRow, k->key());
            }
            return false;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            if (im->commitString().isEmpty()) return false;
            const int col = m_editCol;
            const int row = m_editRow;
            // Let the editor take the text first, so the notification sees it in the cell.
            editor->removeEventFilter(m_delegate);
            QCoreApplication::sendEvent(editor, event);
            if (m_editor == editor) editor->installEventFilter(m_delegate);
            // Input-method text reports key 0, and returning true stops the event from reaching
            // the editor a second time.
            emit KeyTyped(col, row, 0);
            return true;
        }
        case QEvent::FocusOut: {
            auto* f = static_cast<QFocusEvent*>(event);
            // Focus lost to a popup, or moved to the editor or a child of it, keeps the edit open;
            // any other loss commits.
            if (f->reason() == Qt::PopupFocusReason) return false;
            const QWidget* now = QApplication::focusWidget();
            if (now && (now == editor || editor->isAncestorOf(now))) return false;
            EndEdit(true);
            return false;
        }
        default:
            return false;
    }
}

bool CSpreadGrid::SetEditSel(int start, int end) {
    if (!m_model->IsEditable(m_activeCol, m_activeRow)) return false;
    if (!StartEdit(m_activeCol, m_activeRow)) return false;
    QLineEdit* e = m_editor;
    const int len = int(e->text().size());
    // A negative start clears the selection and puts the caret at the end.
    if (start < 0) {
        e->deselect();
        e->setCursorPosition(len);
        return true;
    }
    start = qMin(start, len);
    // A negative end selects to the end. With a text length of 5, start 2 and end 10 select 3
    // characters, and start 7 leaves an empty selection at position 5.
    const int stop = end < 0 ? len : qBound(start, end, len);
    e->setSelection(start, stop - start);
    return true;
}
