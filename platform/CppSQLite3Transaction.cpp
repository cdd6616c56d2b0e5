#include "CppSQLite3Transaction.h"

CppSQLite3Transaction::CppSQLite3Transaction(CppSQLite3DB& db) : m_db(db) {
    m_db.execDML(QStringLiteral(" begin transaction; "));
    m_bActive = true;
    m_bEntered = true;
    m_db.enterUnit();
}

CppSQLite3Transaction::~CppSQLite3Transaction() {
    if (m_bActive) {
        try {
            rollback();
        } catch (const CppSQLite3Exception&) {
            // The connection already ended the transaction (SQLite rolls back by itself after
            // some errors); nothing is left to undo.
        }
    }
    leave();
}

void CppSQLite3Transaction::commit() {
    // When SQLite already ended the transaction (it rolls back by itself after some errors)
    // the commit throws, so lost work is never reported as saved.
    m_db.execDML(QStringLiteral(" Commit transaction; "));
    m_bActive = false;
    leave();
}

void CppSQLite3Transaction::rollback() {
    m_bActive = false;
    try {
        if (!m_db.isAutoCommit()) m_db.execDML(QStringLiteral(" rollback transaction; "));
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void CppSQLite3Transaction::leave() {
    if (!m_bEntered) return;
    m_bEntered = false;
    m_db.leaveUnit();
}
