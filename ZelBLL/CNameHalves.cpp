#include "CNameHalves.h"

#include <algorithm>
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

// The names that cut the product list, in name order, into `parts` parts of about as many
// products each; fewer where the list is too short to give them all (none for an empty list).
QStringList CutNames(CppSQLite3DB& db, int parts) {
    QStringList cuts;
    try {
        const qint64 products = db.execScalar(QStringLiteral("SELECT count(*) FROM Product;"));
        for (int k = 1; k < parts; ++k) {
            const QString name = db.execScalarStr(
                QStringLiteral("SELECT productName FROM Product ORDER BY productName LIMIT 1 "
                               "OFFSET %1;")
                    .arg(products * k / parts));
            if (!name.isEmpty() && (cuts.isEmpty() || cuts.last() != name)) cuts << name;
        }
    } catch (const std::exception&) {
        cuts.clear();
    }
    return cuts;
}

}  // namespace

int NamePartsForThisMachine() {
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u));
}

CSumRows RunByNameHalves(CppSQLite3DB& db, bool worthHalves, const QString& nameColumn,
                         const std::function<QString(const QString&)>& statement,
                         const QString& head, const QString& tail, int parts) {
    if (parts == 0) parts = NamePartsForThisMachine();
    const QString file = db.fileName();
    const bool split = worthHalves && parts >= 2 && db.isOpen() && !file.isEmpty() &&
                       file != QLatin1String(":memory:") && db.isAutoCommit() &&
                       std::thread::hardware_concurrency() >= 2;
    const QStringList cuts = split ? CutNames(db, parts) : QStringList();
    if (!cuts.isEmpty()) {
        // Each part's statement, in name order: below the first cut, between two cuts, from
        // the last cut on.
        std::vector<QString> sqls;
        for (qsizetype k = 0; k <= cuts.size(); ++k) {
            QString test;
            if (k > 0)
                test +=
                    QStringLiteral(" AND %1 >= '%2'").arg(nameColumn, CSqlText::Esc(cuts[k - 1]));
            if (k < cuts.size())
                test += QStringLiteral(" AND %1 < '%2'").arg(nameColumn, CSqlText::Esc(cuts[k]));
            sqls.push_back(statement(test));
        }
        std::vector<CSumRows> rows(sqls.size());
        // Not a vector<bool>: each flag is written by its own thread.
        std::vector<char> ran(sqls.size(), 0);
        std::vector<std::thread> others;
        try {
            for (size_t k = 1; k < sqls.size(); ++k)
                others.emplace_back(
                    [&, k] { ran[k] = RunOnOwnConnection(file, sqls[k], &rows[k]); });
            ran[0] = RunOnOwnConnection(file, sqls[0], &rows[0]);
        } catch (const std::system_error&) {
            // No more threads to be had: the parts that started are waited for, then the whole
            // statement runs below.
            ran[0] = 0;
        }
        for (std::thread& t : others) t.join();
        if (std::all_of(ran.begin(), ran.end(), [](char r) { return r != 0; }) &&
            others.size() + 1 == sqls.size()) {
            for (size_t k = 1; k < rows.size(); ++k) rows[0].Append(std::move(rows[k]));
            return std::move(rows[0]);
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
