#pragma once

#include "CppSQLite3DB.h"
#include "PlatformGlobal.h"

// One unit of work: begins a transaction (holding the write lock from its start), and rolls it
// back when it goes out of scope unless commit() ran. Every page that writes several rows goes
// through it.
class TQBPLATFORM_EXPORT CppSQLite3Transaction {
public:
    explicit CppSQLite3Transaction(CppSQLite3DB& db);
    ~CppSQLite3Transaction();
    CppSQLite3Transaction(const CppSQLite3Transaction&) = delete;
    CppSQLite3Transaction& operator=(const CppSQLite3Transaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_bActive; }

private:
    void leave();
    CppSQLite3DB& m_db;
    bool m_bActive = false;
    bool m_bEntered = false;
};
