#pragma once

#include <sqlite3.h>

#include "CppSQLite3Query.h"

// Private to the wrapper: what copies of one query share.
struct CppSQLite3Query::State {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    bool eof = true;
    // A statement owned by a CppSQLite3Statement is only reset, never finalized, by the query.
    bool ownsStatement = true;

    ~State() { release(); }
    void release() {
        if (stmt) {
            if (ownsStatement)
                sqlite3_finalize(stmt);
            else
                sqlite3_reset(stmt);
        }
        stmt = nullptr;
        eof = true;
    }
};
