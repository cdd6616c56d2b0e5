#include "CNameHalves.h"

#include <exception>
#include <system_error>
#include <thread>

#include "CSafeQuery.h"
#include "CSqlText.h"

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

void CSumRows::Append(CSumRows&& more) {
    if (more.m_nColumns == 0) return;
    if (m_nColumns == 0) {
        *this = std::move(more);
        return;
    }
    const qsizetype offset = m_chars.size();
    m_chars += more.m_chars;
    for (size_t i = 1; i < more.m_starts.size(); ++i) m_starts.push_back(offset + more.m_starts[i]);
    m_numbers.insert(m_numbers.end(), more.m_numbers.begin(), more.m_numbers.end());
}

namespace {

// Runs the statement on a connection of its own to the file; false when it could not.
bool RunOnOwnConnection(const QString& file, const QString& sql, CSumRows* rows) {
    try {
        CppSQLite3DB reader;
        reader.openReadOnly(file, true);
        // A pass over the ledger reads most pages of an index: mapped, they are not copied
        // into the connection's cache first, and a fresh connection starts with an empty one.
        reader.execScalarStr(QStringLiteral("PRAGMA mmap_size = 1073741824;"));
        CppSQLite3Query q = reader.execQuery(sql);
        rows->Read(q);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The name in the middle of the product list in name order; empty when there is none.
QString MiddleName(CppSQLite3DB& db) {
    try {
        return db.execScalarStr(
            QStringLiteral("SELECT productName FROM Product ORDER BY productName LIMIT 1 OFFSET "
                           "(SELECT count(*) FROM Product) / 2;"));
    } catch (const std::exception&) {
        return QString();
    }
}

}  // namespace

CSumRows RunByNameHalves(CppSQLite3DB& db, bool worthHalves, const QString& nameColumn,
                         const std::function<QString(const QString&)>& statement,
                         const QString& head, const QString& tail) {
    const QString file = db.fileName();
    const bool split = worthHalves && db.isOpen() && !file.isEmpty() &&
                       file != QLatin1String(":memory:") && db.isAutoCommit() &&
                       std::thread::hardware_concurrency() >= 2;
    const QString middle = split ? MiddleName(db) : QString();
    if (!middle.isEmpty()) {
        const QString bound = CSqlText::Esc(middle);
        const QString lowSql = statement(QStringLiteral(" AND %1 < '%2'").arg(nameColumn, bound));
        const QString highSql = statement(QStringLiteral(" AND %1 >= '%2'").arg(nameColumn, bound));
        CSumRows low, high;
        bool lowRan = false, highRan = false;
        try {
            std::thread upper([&] { highRan = RunOnOwnConnection(file, highSql, &high); });
            lowRan = RunOnOwnConnection(file, lowSql, &low);
            upper.join();
        } catch (const std::system_error&) {
            // No second thread to be had: the whole statement below.
        }
        if (lowRan && highRan) {
            low.Append(std::move(high));
            return low;
        }
    }
    CSumRows rows;
    CppSQLite3Query q = CSafeQuery::Run(db, statement(QString()), nullptr, head, tail);
    try {
        rows.Read(q);
    } catch (const CppSQLite3Exception&) {
        // A failure between rows leaves the rows read until then, as a list read row by row.
    }
    return rows;
}
