#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// One worksheet of a spreadsheet file, read whole into memory: .xls (its workbook stream) or
// .xlsx (its zip parts), the format told by the file's content, not its name. Cells are
// addressed as in the spreadsheet, from row 1 and column 1, and read as text: numbers with up
// to 15 significant digits ("12.5", "13800000000"), dates as "yyyy-MM-dd" (with
// " hh:mm:ss" when they hold a time), booleans as "TRUE" or "FALSE", error cells empty;
// a formula cell reads as the result the file holds for it (one that holds none reads empty
// and is told by IsUnsolvedFormula). Cells beyond the format's limits
// (65536 rows and 256 columns in .xls, 1048576 and 16384 in .xlsx) are not read.
class CSheetReader {
public:
    static constexpr int kActiveSheet = -1;

    // Opens a sheet (0 the first) of the file, by default the one that was active when the
    // file was saved; false with ErrorText() when the file cannot be read as a spreadsheet or
    // has no such sheet.
    bool Open(const QString& path, int sheet = kActiveSheet);
    QString ErrorText() const { return m_strError; }
    QStringList SheetNames() const { return m_sheetNames; }
    // The index in SheetNames() of the sheet that was opened.
    int SheetIndex() const { return m_nSheet; }
    // The used range: from the first row and column that hold a cell to the last ones (all 0
    // for an empty sheet). RowCount() and ColumnCount() are the last row and column.
    int FirstRow() const { return m_nFirstRow; }
    int FirstColumn() const { return m_nFirstColumn; }
    int RowCount() const { return m_nRows; }
    int ColumnCount() const { return m_nColumns; }
    // The text of a cell; empty for an empty cell or one outside the sheet.
    QString CellText(int row, int column) const;
    // True for a formula cell the file keeps no result for (written by a program that does not
    // calculate): its text is empty, though the formula may stand for any value.
    bool IsUnsolvedFormula(int row, int column) const;

private:
    bool openXls(const QString& path, int sheet);
    bool openXlsx(const QString& path, int sheet);
    // Sets or, with an empty text, removes a cell.
    void put(int row, int column, const QString& text);
    void measure();

    QHash<QPair<int, int>, QString> m_cells;
    QSet<QPair<int, int>> m_unsolved;
    QStringList m_sheetNames;
    int m_nSheet = 0;
    int m_nMaxRow = 0;
    int m_nMaxColumn = 0;
    int m_nFirstRow = 0;
    int m_nFirstColumn = 0;
    int m_nRows = 0;
    int m_nColumns = 0;
    QString m_strError;
};
