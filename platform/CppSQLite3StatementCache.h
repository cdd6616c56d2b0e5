#pragma once

#include <QByteArray>

#include <mutex>
#include <vector>

struct sqlite3_stmt;

// Private to the wrapper: the statements of one connection that have run and been put away,
// ready to run again. Preparing a statement costs about as much as running a small one, and
// saving an entry runs some seventy, the same texts each time; a statement whose text comes
// again is taken from here instead. Long texts (a long period's sums, with its days written
// in) seldom come again and are not kept. Shared by the connection and every statement and
// query it made, from any thread.
class CppSQLite3StatementCache {
public:
    CppSQLite3StatementCache() = default;
    ~CppSQLite3StatementCache() { Close(); }
    CppSQLite3StatementCache(const CppSQLite3StatementCache&) = delete;
    CppSQLite3StatementCache& operator=(const CppSQLite3StatementCache&) = delete;
    // A statement of that text, reset and without values, or nullptr.
    sqlite3_stmt* Take(const QByteArray& sql);
    // Puts a statement away, reset and without values; finalizes it instead once the
    // connection is closed, or when its text is long. The statement put away longest ago
    // makes room when the cache is full.
    void Give(sqlite3_stmt* stmt);
    // Finalizes every statement put away; those given later are finalized at once. Before
    // the connection closes.
    void Close();

private:
    struct Entry {
        QByteArray sql;
        sqlite3_stmt* stmt = nullptr;
        quint64 given = 0;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_idle;
    quint64 m_clock = 0;
    bool m_closed = false;
};
