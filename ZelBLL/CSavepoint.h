#pragma once

#include <QString>

#include "CppSQLite3DB.h"

// Makes a group of writes all-or-nothing, whether or not the caller has a transaction open:
// a savepoint nests inside the caller's transaction; outside one it is a transaction of its
// own that takes the write lock when it begins.
// Unless release() ran, the destructor undoes every write made since construction.
class CSavepoint {
public:
    explicit CSavepoint(CppSQLite3DB& db);  // throws CppSQLite3Exception when it cannot start
    ~CSavepoint();
    CSavepoint(const CSavepoint&) = delete;
    CSavepoint& operator=(const CSavepoint&) = delete;

    void release();   // keeps the writes; throws when the database refuses
    void rollback();  // undoes the writes now; never throws

private:
    CppSQLite3DB& m_db;
    bool m_bActive = false;
    bool m_bOwnTransaction = false;
};
