/*
 * Wraps one prepared SQLite statement and its connection. Values are bound by position, then
 * execDML runs the statement to the end, or execQuery and execQueryDetached step it once and hand
 * it to a query. When the statement is done with, finalize gives it back to the shared statement
 * cache if one was passed in, or finalizes it; the destructor and move assignment both go through
 * finalize. Every running or binding call checks first, so a default-made, moved-from, finalized
 * or detached object throws instead of using a null statement.
 */
#include "CppSQLite3Statement.h"

#include "CppSQLite3Exception.h"
#include "CppSQLite3QueryState.h"
#include "CppSQLite3StatementCache.h"

CppSQLite3Statement::CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt,
                                         std::shared_ptr<CppSQLite3StatementCache> cache)
    : m_pDB(db), m_pVM(stmt), m_cache(std::move(cache)) {}

CppSQLite3Statement::~CppSQLite3Statement() { finalize(); }

// The source is left with null pointers and an empty cache pointer, so its own finalize does
// nothing.
CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : m_pDB(other.m_pDB), m_pVM(other.m_pVM), m_cache(std::move(other.m_cache)) {
    other.m_pDB = nullptr;
    other.m_pVM = nullptr;
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) noexcept {
    if (this != &other) {
        // The statement held now goes back to the cache or is finalized before being overwritten;
        // the self check keeps an object from disposing of its own statement.
        finalize();
        m_pDB = other.m_pDB;
        m_pVM = other.m_pVM;
        m_cache = std::move(other.m_cache);
        other.m_pDB = nullptr;
        other.m_pVM = nullptr;
    }
    return *this;
}

void CppSQLite3Statement::check() const {
    if (!m_pVM)
        throw CppSQLite3Exception(SQLITE_MISUSE, QStringLiteral("Null Virtual Machine pointer"));
}

void CppSQLite3Statement::checkBind(int rc) const {
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QStringLiteral("Error binding parameter: %1")
                                          .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

void CppSQLite3Statement::bind(int param, const QString& value) {
    check();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because this UTF-8 buffer is
    // destroyed when the method returns.
    const QByteArray utf8 = value.toUtf8();
    checkBind(
        sqlite3_bind_text(m_pVM, param, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void CppSQLite3Statement::bind(int param, int value) {
    check();
    checkBind(sqlite3_bind_int(m_pVM, param, value));
}

void CppSQLite3Statement::bind(int param, qint64 value) {
    check();
    checkBind(sqlite3_bind_int64(m_pVM, param, value));
}

void CppSQLite3Statement::bind(int param, double value) {
    check();
    checkBind(sqlite3_bind_double(m_pVM, param, value));
}

void CppSQLite3Statement::bindNull(int param) {
    check();
    checkBind(sqlite3_bind_null(m_pVM, param));
}

int CppSQLite3Statement::execDML() {
    check();
    const int rc = CppSQLite3Step(m_pVM);
    // A statement that returns a row counts as run too. The reset lets it run again, and its bound
    // values stay.
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_pVM);
        return 0;
    }
    // The message is read before the reset so that it belongs to the failed step.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_pDB));
    sqlite3_reset(m_pVM);
    throw CppSQLite3Exception(rc, msg);
}

CppSQLite3Query CppSQLite3Statement::execQuery() {
    check();
    auto state = std::make_shared<CppSQLite3Query::State>();
    state->db = m_pDB;
    state->ownsStatement = false;
    const int rc = CppSQLite3Step(m_pVM);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        // The query gets the same pointer while this object keeps it and its cache, so finalize
        // here still disposes of the statement.
        state->stmt = m_pVM;
        state->eof = (rc == SQLITE_DONE);
        return CppSQLite3Query(state);
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_pDB));
    sqlite3_reset(m_pVM);
    throw CppSQLite3Exception(rc, msg);
}

CppSQLite3Query CppSQLite3Statement::execQueryDetached() {
    check();
    auto state = std::make_shared<CppSQLite3Query::State>();
    state->db = m_pDB;
    state->stmt = m_pVM;
    state->ownsStatement = true;
    // The pointers and the cache move into the query's state before stepping, which leaves this
    // object empty; on a failed step the state's release() deals with the statement.
    state->cache = std::move(m_cache);
    m_pVM = nullptr;
    m_pDB = nullptr;
    const int rc = CppSQLite3Step(state->stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        state->eof = (rc == SQLITE_DONE);
        return CppSQLite3Query(state);
    }
    const QString msg = QString::fromUtf8(sqlite3_errmsg(state->db));
    state->release();
    throw CppSQLite3Exception(rc, msg);
}

void CppSQLite3Statement::reset() {
    if (m_pVM) {
        sqlite3_reset(m_pVM);
        sqlite3_clear_bindings(m_pVM);
    }
}

void CppSQLite3Statement::finalize() {
    if (m_pVM && m_cache)
        m_cache->Give(m_pVM);
    else if (m_pVM)
        sqlite3_finalize(m_pVM);
    m_pVM = nullptr;
    m_pDB = nullptr;
    m_cache.reset();
}
