#pragma once

#include <QString>
#include <QStringList>

#include <functional>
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
    // Adds the rows of more, which has the same columns, after these.
    void Append(CSumRows&& more);

private:
    size_t Cell(int row, int col) const { return size_t(row) * size_t(m_nColumns) + size_t(col); }

    QStringList m_columns;
    int m_nColumns = 0;
    // The texts one after the other, and where each begins (one more for the end of the
    // last): the rows are read on one thread and dropped on another, and tens of thousands of
    // texts made on one thread cost several times as much to free on another.
    QString m_chars;
    std::vector<qsizetype> m_starts{0};
    std::vector<double> m_numbers;
};

// Runs a statement that sums the rows of each product name, on a book of many products
// several times as fast: the product list is cut by name into `parts` parts of about as many
// products each, and the parts are summed at the same time, each on a read connection of its
// own to the same file (a thread each); their results follow each other in name order.
// statement(test) gives the statement with test added to the conditions of its sums: "" for
// every name, else " AND <nameColumn> >= '...'" and/or " AND <nameColumn> < '...'" for a part.
// The parts hold every row the whole statement gives, each group once and summed alike; a
// statement that answers its groups in name order answers them in the same order, parts or
// not. parts 0 takes NamePartsForThisMachine().
//
// The whole statement runs on db instead when the caller says the work is too small to be
// worth more connections (opening them costs about what summing a month of a busy shop does),
// when the book is no file (in memory), when db has changes not yet committed (another
// connection would not see them), on a machine of one core, or when a part fails; its failure
// is logged as CSafeQuery::Run logs it with head and tail, and gives no rows.
ZELBLL_EXPORT CSumRows RunByNameHalves(CppSQLite3DB& db, bool worthHalves,
                                       const QString& nameColumn,
                                       const std::function<QString(const QString&)>& statement,
                                       const QString& head, const QString& tail, int parts = 0);

// One part per core, two at least (a user's machine of two cores sums in halves) and four at
// most (more connections cost more than the shorter parts gain).
ZELBLL_EXPORT int NamePartsForThisMachine();
