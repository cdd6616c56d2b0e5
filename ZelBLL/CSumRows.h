#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// The rows of a statement read whole: every field as the text the database gives (as
// CppSQLite3Query::fieldValue reads it) and, when the database holds a number, as that number
// (0 for a text or NULL).
class ZELBLL_EXPORT CSumRows {
public:
    CSumRows() = default;
    CSumRows(const CSumRows&) = default;
    CSumRows(CSumRows&&) noexcept = default;
    CSumRows& operator=(const CSumRows&) = default;
    CSumRows& operator=(CSumRows&& other) noexcept;
    ~CSumRows();

    int RowCount() const { return m_nColumns == 0 ? 0 : int(m_cells.numbers.size()) / m_nColumns; }
    int ColumnCount() const { return m_nColumns; }
    // The column of the name, letters in either case; -1 when there is none.
    int Column(const QString& name) const;
    QString Text(int row, int col) const {
        const size_t cell = Cell(row, col);
        return QString::fromUtf8(m_cells.utf8.constData() + m_cells.starts[cell],
                                 m_cells.starts[cell + 1] - m_cells.starts[cell]);
    }
    double Number(int row, int col) const { return m_cells.numbers[Cell(row, col)]; }

    // Reads the rest of q's rows (a null query adds none). rowsAtMost, when known, is how many
    // rows the statement can give at most: the room for them is taken at once (see Reserve).
    void Read(CppSQLite3Query& q, qsizetype rowsAtMost = 0);

    // The texts one after the other as the database holds them (UTF-8), where each begins (one
    // more for the end of the last), and the numbers: tens of thousands of rows as one text
    // each cost more to make and to free.
    struct Cells {
        QByteArray utf8;
        std::vector<qsizetype> starts;
        std::vector<double> numbers;
    };

private:
    // Room for the rows taken once instead of growing row by row: every doubling of tens of
    // thousands of rows copies them into fresh memory the system must map and clear, which
    // cost more than reading them (twice the statement's own time for a month's statistics).
    // Room never written is never mapped, so a generous bound costs nothing.
    void Reserve(qsizetype rows, qsizetype textBytesPerRow);
    size_t Cell(int row, int col) const { return size_t(row) * size_t(m_nColumns) + size_t(col); }

    QStringList m_columns;
    int m_nColumns = 0;
    // Its memory is kept for the next rows read on the thread when these go (see CSumRows.cpp).
    Cells m_cells;
};

// Runs the statement on db and reads its rows whole; a failure is logged as CSafeQuery::Run
// logs it with head and tail, and gives the rows read until then (none when it could not start).
// rowsAtMost: as for CSumRows::Read.
ZELBLL_EXPORT CSumRows ReadSumRows(CppSQLite3DB& db, const QString& sql, const QString& head,
                                   const QString& tail, qsizetype rowsAtMost = 0);
