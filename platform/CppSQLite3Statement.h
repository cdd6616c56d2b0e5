#pragma once

#include <QString>

#include <memory>

#include "PlatformGlobal.h"

#include "CppSQLite3Query.h"

struct sqlite3;
struct sqlite3_stmt;
class CppSQLite3StatementCache;

// A compiled statement with values bound by position (from 1). Movable, not copyable.
class TQBPLATFORM_EXPORT CppSQLite3Statement {
public:
    CppSQLite3Statement();
    ~CppSQLite3Statement();
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;

    void bind(int param, const QString& value);
    void bind(int param, int value);
    void bind(int param, qint64 value);
    void bind(int param, double value);
    void bindNull(int param);

    // Runs the statement; returns 0 when it ran (also when it changed no row). Throws on error.
    int execDML();
    // Runs the statement as a query; the statement can be run again after reset(). The
    // query reads the statement itself, so it must not outlive it.
    CppSQLite3Query execQuery();
    // Runs the statement as a query that takes the statement over: the query may be returned
    // and outlive this object, which is left empty (bind values first).
    CppSQLite3Query execQueryDetached();
    void reset();
    void finalize();

private:
    friend class CppSQLite3DB;
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt,
                        std::shared_ptr<CppSQLite3StatementCache> cache);
    void check() const;
    void checkBind(int rc) const;
    sqlite3* m_pDB = nullptr;
    sqlite3_stmt* m_pVM = nullptr;
    // Where the statement goes when done with (finalized without one).
    std::shared_ptr<CppSQLite3StatementCache> m_cache;
};
