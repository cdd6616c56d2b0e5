#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

// One worksheet of a spreadsheet file, read whole into memory: .xls (through freexl) or
// .xlsx (its zip parts), the format told by the file's content, not its name. Cells are
// addressed as in the spreadsheet, from row 1 and column 1, and read as text: numbers with up
// to 15 significant digits ("12.5", "13800000000"), dates as "yyyy-MM-dd" (with
// " hh:mm:ss" when they hold a time), booleans as "TRUE" or "FALSE", error cells empty.
class CSheetReader {
public:
    // Opens the sheet (0 the first) of the file; false with ErrorText() when the file cannot
    // be read as a spreadsheet or has no such sheet.
    bool Open(const QString& path, int sheet = 0);
    QString ErrorText() const { return m_strError; }
    QStringList SheetNames() const { return m_sheetNames; }
    // The last row and column that hold a cell (0 for an empty sheet).
    int RowCount() const { return m_nRows; }
    int ColumnCount() const { return m_nColumns; }
    // The text of a cell; empty for an empty cell or one outside the sheet.
    QString CellText(int row, int column) const;

private:
    bool openXls(const QString& path, int sheet);
    bool openXlsx(const QString& path, int sheet);
    void put(int row, int column, const QString& text);

    QHash<QPair<int, int>, QString> m_cells;
    QStringList m_sheetNames;
    int m_nRows = 0;
    int m_nColumns = 0;
    QString m_strError;
};
