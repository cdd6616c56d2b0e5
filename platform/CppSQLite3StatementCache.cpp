/*
 * Keeps reset statements of one connection, keyed by their SQL text, behind one mutex. Take
 * removes a matching one, and Give stores one under a rising stamp, dropping the lowest stamp when
 * full. Close finalizes them all and makes later Gives finalize at once.
 */
#include "CppSQLite3StatementCache.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The statements kept, and the longest text kept: a save's statements are a few hundred
// bytes, and about seventy.
constexpr size_t kMostKept = 128;
constexpr qsizetype kLongestKept = 2048;

}  // namespace

sqlite3_stmt* CppSQLite3StatementCache::Take(const QByteArray& sql) {
    // Texts this long are never stored, so no scan is needed.
    if (sql.size() > kLongestKept) return nullptr;
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
        if (it->sql != sql) continue;
        // The last entry fills the gap, so order is lost; the stamp, not the position, tells an
        // entry's age.
        sqlite3_stmt* stmt = it->stmt;
        *it = std::move(m_idle.back());
        m_idle.pop_back();
        return stmt;
    }
    return nullptr;
}

void CppSQLite3StatementCache::Give(sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const char* text = sqlite3_sql(stmt);
    // Without SQL text the size is set past the limit, so the statement is finalized.
    const qsizetype size = text ? qsizetype(qstrlen(text)) : kLongestKept + 1;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || size > kLongestKept) {
        sqlite3_finalize(stmt);
        return;
    }
    if (m_idle.size() >= kMostKept) {
        const auto oldest =
            std::min_element(m_idle.begin(), m_idle.end(),
                             [](const Entry& a, const Entry& b) { return a.given < b.given; });
        sqlite3_finalize(oldest->stmt);
        *oldest = std::move(m_idle.back());
        m_idle.pop_back();
    }
    m_idle.push_back({QByteArray(text, size), stmt, ++m_clock});
}

void CppSQLite3StatementCache::Close() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const Entry& entry : m_idle) sqlite3_finalize(entry.stmt);
    m_idle.clear();
    m_closed = true;
}
