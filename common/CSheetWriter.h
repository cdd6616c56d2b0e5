#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class CppSQLite3Query;

// One worksheet built in memory and saved as an .xlsx file. The file is written beside the
// target under a temporary name and renamed over it only once it is complete, so a failed save
// leaves a file that was there before as it was. Rows and columns count from 1.
class CSheetWriter {
public:
    // How the values of a column go into their cells.
    enum class ColumnKind { Text, Number, RowNumber };

    // The kind one entry of a kinds list stands for: a whole number above 1 ("2", "6") is a
    // numeric column, "1" the row number where row numbers are allowed (else text), anything
    // else ("0", "-1", empty) text, so barcodes and telephone numbers keep their leading zeros.
    static ColumnKind KindOf(const QString& entry, bool rowNumbers);
    // The kinds of the first count columns; entries missing from the list are text.
    static QList<ColumnKind> KindsOf(const QStringList& entries, qsizetype count, bool rowNumbers);

    // The name offered for a new export: title, "_", the time text and ".xlsx", with every "-",
    // ":" and blank removed, and the path separators a file name cannot hold.
    static QString DefaultFileName(const QString& title, const QString& timeText);

    void SetText(int row, int column, const QString& text);
    void SetNumber(int row, int column, double value);
    // A value of a column of that kind. In a numeric column ",", "$" and "￥" are removed to read
    // the number; a value that is no number then stays text as it was, an empty one no cell.
    void SetValue(int row, int column, const QString& value, ColumnKind kind);
    // One cell made of a block; the first cell's value stands for the block.
    void Merge(int row1, int column1, int row2, int column2);
    // A thin border around the cells written, every cell centred, every column 15 wide.
    void SetGridLook(bool on) { m_bGridLook = on; }

    // Writes the sheet to the path; false with ErrorText() when any step fails, and then no
    // file of that path is touched and no temporary file is left.
    bool Save(const QString& path);
    QString ErrorText() const { return m_strError; }

    // A grid as the statistics pages show it: the first header row ("header"); with layout 1
    // or 2 a second header row from column E and the merges of a two-row header (layout 1: A1:A2
    // to D1:D2, E1:F1, G1:H1; layout 2: A1:A2 to D1:D2, E1:G1, H1:J1); the data rows from the
    // row after firstRowOffset, rows[r][k] being grid column k of data row r; an optional
    // totals row under the data, "合计" in column A and, for layouts 1 and 2, the totals grid's
    // columns 4 onwards (totals[j + 4]) under the second-row captions.
    struct GridTable {
        QStringList header;
        QStringList header2;
        QStringList kinds;
        QList<QStringList> rows;
        int layout = 0;
        int firstRowOffset = 1;
        bool hasTotals = false;
        QStringList totals;
    };
    static bool WriteGridTable(const QString& path, const GridTable& table, QString* error);

    // A result set: captions in row 1, then one row per result row, column k reading the
    // field named fields[k] (a field the result lacks reads empty). The query is walked to its
    // end and finalized.
    static bool WriteQueryTable(const QString& path, CppSQLite3Query query,
                                const QStringList& header, const QStringList& fields,
                                const QStringList& kinds, QString* error);

    // Rows given as lists of fields under the captions; a row shorter than the captions leaves
    // the rest empty. A field that begins with "'" is marked as text by its caller: the mark is
    // not written.
    static bool WriteListTable(const QString& path, const QStringList& header,
                               const QList<QStringList>& rows, const QStringList& kinds,
                               QString* error);

private:
    struct Cell {
        bool isNumber = false;
        double number = 0.0;
        QString text;
    };
    struct Block {
        int row1, column1, row2, column2;
    };

    bool writeFile(const QString& file);

    QHash<QPair<int, int>, Cell> m_cells;
    QList<Block> m_merges;
    bool m_bGridLook = false;
    QString m_strError;
};
