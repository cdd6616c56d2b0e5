#include "CppSQLite3Transaction.h"

CppSQLite3Transaction::CppSQLite3Transaction(CppSQLite3DB& db) : m_db(db) {
    // The write lock from the start: a unit that read first would fail at its first write
    // whenever another connection of the program had written in between.
    m_db.execDML(QStringLiteral(" begin immediate transaction; "));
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
