#pragma once

#include "CppSQLite3DB.h"

// One unit of work of a library method that writes several rows: all of its statements or
// none. A savepoint rather than a transaction, so that it nests inside a transaction the
// caller may hold (the caller's own rollback still undoes it). Rolls back in its destructor
// unless Commit() ran. Internal to the library.
class CSavepoint {
public:
    explicit CSavepoint(CppSQLite3DB& db);
    ~CSavepoint();
    CSavepoint(const CSavepoint&) = delete;
    CSavepoint& operator=(const CSavepoint&) = delete;

    void Commit();

private:
    CppSQLite3DB& m_db;
    bool m_bActive = false;
};
