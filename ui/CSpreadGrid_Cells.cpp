/*
 * Reads and writes cell texts and numbers and builds cell types. Text calls go to a header row
 * when HeaderIndex recognises the row number, and to the data cells otherwise. A column or row of
 * -1 stands for all of them. An open editor on a changed cell is kept in step with the new text.
 * The SetType helpers reset a caller-owned type to defaults, fill in one kind and return the same
 * pointer, or null when given null.
 */
#include "CSpreadGrid.h"

#include <QLineEdit>

// The grid's cells: their texts and values, and the cell types that shape them.

// Texts

bool CSpreadGrid::SetCellText(int col, int row, const QString& text) {
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    if (col < -1 || col > maxCols) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        if (col == -1) {
            // In a header row, -1 covers every column, the row-header column 0 included.
            for (int c = 0; c <= maxCols; ++c) m_model->SetHeaderText(c, header, text);
            return true;
        }
        return m_model->SetHeaderText(col, header, text);
    }
    // A row of 0 gets here only when HeaderIndex did not take it as a header row.
    if (row < -1 || row == 0 || row > maxRows) return false;
    // For data rows, -1 spans columns 1..MaxCols and leaves the row-header column 0 alone.
    const int c1 = col == -1 ? 1 : col, c2 = col == -1 ? maxCols : col;
    const int r1 = row == -1 ? 1 : row, r2 = row == -1 ? maxRows : row;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            m_model->SetText(c, r, text);
            if (IsEditing(c, r)) {
                // Resetting m_editStart as well means EndEdit does not treat the new text as
                // something the user typed.
                m_editStart = EditorText(c, r, text);
                if (m_editor->text() != m_editStart) m_editor->setText(m_editStart);
            }
        }
    }
    return true;
}

QString CSpreadGrid::GetCellData(int col, int row) const {
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) return m_model->HeaderText(col, header);
    if (!m_model->IsDataCell(col, row)) return QString();
    // While a cell is being edited, its live editor text is returned instead of the stored text.
    if (IsEditing(col, row)) return m_editor->text();
    const QString text = m_model->Text(col, row);
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    // Column 0 is never formatted as currency.
    if (col >= 1 && type.kind == CSpreadGridCellType::Currency) return type.FormatCurrency(text);
    return text;
}

bool CSpreadGrid::GetFloat(int col, int row, double* value) const {
    if (!m_model->IsDataCell(col, row)) return false;
    QString text = IsEditing(col, row) ? m_editor->text() : m_model->Text(col, row);
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    // Stored or typed text may use the cell's own point; it becomes '.' before parsing, so "3,5"
    // with point ',' reads as 3.5.
    if (type.kind == CSpreadGridCellType::Currency && !type.decimalPoint.isNull() &&
        type.decimalPoint != u'.')
        text.replace(type.decimalPoint, u'.');
    double v = 0;
    const bool ok = CSpreadGridCellType::ParseNumber(text, &v);
    // A null value is allowed; on failure *value is 0.
    if (value) *value = ok ? v : 0.0;
    return ok;
}

bool CSpreadGrid::SetFloat(int col, int row, double value) {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    // With decimals 2, 3.14159 is stored as "3.14"; other kinds keep 15 significant digits, so
    // 0.1+0.2 becomes "0.3". The point is always '.', whatever the cell's point.
    const QString text = type.kind == CSpreadGridCellType::Currency
                             ? QString::number(value, 'f', qBound(0, type.decimals, 15))
                             : QString::number(value, 'g', 15);
    return SetCellText(col, row, text);
}

bool CSpreadGrid::ClearRange(int col1, int row1, int col2, int row2) {
    const int maxCols = m_model->MaxCols();
    // A -1 in either column selects data columns 1..MaxCols.
    if (col1 == -1 || col2 == -1) col1 = 1, col2 = maxCols;
    // Parts of a header row.
    const int h1 = m_model->HeaderIndex(row1);
    const int h2 = m_model->HeaderIndex(row2);
    if (h1 >= 0 || h2 >= 0) {
        // If both rows are header rows, the lower index is used, otherwise the one that is. E.g.
        // row1 -32767 (index 0) and row2 5 (index -1) give a = b = 0, so only the first header row
        // is cleared and the data rows are ignored.
        const int a = qMax(0, qMin(h1, h2) >= 0 ? qMin(h1, h2) : qMax(h1, h2));
        const int b = qMax(h1, h2);
        for (int h = a; h <= b; ++h)
            for (int c = qMax(0, col1); c <= qMin(col2, maxCols); ++c)
                m_model->SetHeaderText(c, h, QString());
        return true;
    }
    if (row1 == -1 || row2 == -1) row1 = 1, row2 = m_model->MaxRows();
    // An editor inside the range is closed without committing, so its text is not written back
    // over the cleared cell.
    if (m_editor && m_editCol >= col1 && m_editCol <= col2 && m_editRow >= row1 &&
        m_editRow <= row2)
        EndEdit(false);
    m_model->ClearRange(col1, row1, col2, row2);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cell types

bool CSpreadGrid::SetCellType(int col, int row, const CSpreadGridCellType& type) {
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row == 0 || row > m_model->MaxRows())
        return false;
    // The open editor commits under its current type before the type changes, because EndEdit
    // normalises currency according to that type.
    if (m_editor && (col == -1 || col == m_editCol) && (row == -1 || row == m_editRow))
        EndEdit(true);
    m_model->Types().Set(col, row, type);
    // The range passed on may hold -1 for a whole row or column.
    m_model->NotifyChanged(col, row, col, row);
    viewport()->update();
    return true;
}

CSpreadGridCellType* CSpreadGrid::SetTypeButton(CSpreadGridCellType* type, long style,
                                                const QString& caption, const QPixmap& picture,
                                                const QPixmap& pictureDown, int buttonType,
                                                int shadowSize,
                                                const CSpreadGridCellType::ButtonColors* colors) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Button;
    type->style = style;
    type->text = caption;
    type->picture = picture;
    type->pictureDown = pictureDown;
    type->buttonType = buttonType;
    type->shadowSize = shadowSize;
    if (colors) type->colors = *colors;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeCurrencyEx(CSpreadGridCellType* type, long style,
                                                    int decimals, double minValue, double maxValue,
                                                    bool showSeparator, QChar decimalPoint,
                                                    QChar thousandsSeparator,
                                                    const QString& currencySymbol) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Currency;
    type->style = style;
    type->decimals = qBound(0, decimals, 15);
    // Reversed bounds are swapped: (100, -5) gives min -5, max 100. Decimals are clamped to 0..15.
    type->minValue = qMin(minValue, maxValue);
    type->maxValue = qMax(minValue, maxValue);
    type->showSeparator = showSeparator;
    type->decimalPoint = decimalPoint.isNull() ? QChar(u'.') : decimalPoint;
    type->thousandsSeparator = thousandsSeparator;
    type->currencySymbol = currencySymbol;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeEdit(CSpreadGridCellType* type, long style, int maxLength,
                                              int charSet, int charCase) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Edit;
    type->style = style;
    // A negative maxLength is stored as 0.
    type->maxLength = qMax(0, maxLength);
    type->charSet = charSet;
    type->charCase = charCase;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeStaticText(CSpreadGridCellType* type, int textStyle) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::StaticText;
    type->textStyle = textStyle;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeCheckBox(CSpreadGridCellType* type, long style,
                                                  const QString& text, const QPixmap& picture,
                                                  const QPixmap& pictureDown) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::CheckBox;
    type->style = style;
    type->text = text;
    type->picture = picture;
    type->pictureDown = pictureDown;
    return type;
}
