#pragma once

#include <sqlite3.h>

#include <memory>

#include "CppSQLite3Query.h"
#include "CppSQLite3StatementCache.h"

// Private to the wrapper: sqlite3_step (and sqlite3_exec), run with the processor's wide vector
// registers clean. Code elsewhere in the program (the GUI library's start-up among it) can leave
// their upper halves in use; every SSE instruction in SQLite then waits on them, and a long
// statement runs up to half again slower than in a program that never touched them.
int CppSQLite3Step(sqlite3_stmt* stmt);
void CppSQLite3CleanVectorState();

// Private to the wrapper: what copies of one query share.
struct CppSQLite3Query::State {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool eof = true;
    // A statement owned by a CppSQLite3Statement is only reset, never finalized, by the query.
    bool ownsStatement = true;
    // Where an owned statement goes when the query is done (finalized without one).
    std::shared_ptr<CppSQLite3StatementCache> cache;

    ~State() { release(); }
    void release() {
        if (stmt) {
            if (ownsStatement && cache)
                cache->Give(stmt);
            else if (ownsStatement)
                sqlite3_finalize(stmt);
            else
                sqlite3_reset(stmt);
        }
        stmt = nullptr;
        eof = true;
    }
};
