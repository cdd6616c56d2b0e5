#pragma once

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
    int RowCount() const { return m_nColumns == 0 ? 0 : int(m_numbers.size()) / m_nColumns; }
    int ColumnCount() const { return m_nColumns; }
    // The column of the name, letters in either case; -1 when there is none.
    int Column(const QString& name) const;
    QString Text(int row, int col) const {
        const size_t cell = Cell(row, col);
        return m_chars.mid(m_starts[cell], m_starts[cell + 1] - m_starts[cell]);
    }
    double Number(int row, int col) const { return m_numbers[Cell(row, col)]; }

    // Reads the rest of q's rows (a null query adds none).
    void Read(CppSQLite3Query& q);

private:
    size_t Cell(int row, int col) const { return size_t(row) * size_t(m_nColumns) + size_t(col); }

    QStringList m_columns;
    int m_nColumns = 0;
    // The texts one after the other, and where each begins (one more for the end of the
    // last): tens of thousands of rows as one text each cost more to make and to free.
    QString m_chars;
    std::vector<qsizetype> m_starts{0};
    std::vector<double> m_numbers;
};

// Runs the statement on db and reads its rows whole; a failure is logged as CSafeQuery::Run
// logs it with head and tail, and gives the rows read until then (none when it could not start).
ZELBLL_EXPORT CSumRows ReadSumRows(CppSQLite3DB& db, const QString& sql, const QString& head,
                                   const QString& tail);
