#include "CSumRows.h"

#include "CSafeQuery.h"

namespace {

// SQLite's kinds of values, as CppSQLite3Query::fieldDataType answers them.
constexpr int kInteger = 1, kFloat = 2, kNull = 5;

}  // namespace

int CSumRows::Column(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void CSumRows::Read(CppSQLite3Query& q) {
    if (q.isNull()) return;
    if (m_columns.isEmpty()) {
        m_nColumns = q.numFields();
        for (int i = 0; i < m_nColumns; ++i) m_columns << q.fieldName(i);
    }
    for (; !q.eof(); q.nextRow()) {
        for (int i = 0; i < m_nColumns; ++i) {
            // The number first: reading a number as text may leave only the text behind.
            const int type = q.fieldDataType(i);
            const bool number = type == kInteger || type == kFloat;
            m_numbers.push_back(number ? q.getFloatField(i) : 0.0);
            if (type != kNull) m_chars += q.fieldValue(i);
            m_starts.push_back(m_chars.size());
        }
    }
}

CSumRows ReadSumRows(CppSQLite3DB& db, const QString& sql, const QString& head,
                     const QString& tail) {
    CSumRows rows;
    CppSQLite3Query q = CSafeQuery::Run(db, sql, nullptr, head, tail);
    try {
        rows.Read(q);
    } catch (const CppSQLite3Exception&) {
        // A failure between rows leaves the rows read until then, as a list read row by row.
    }
    return rows;
}
