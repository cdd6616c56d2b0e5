#include "CSavepoint.h"

CSavepoint::CSavepoint(CppSQLite3DB& db) : m_db(db) {
    m_db.execDML(QStringLiteral("SAVEPOINT zelbll_unit;"));
    m_bActive = true;
}

CSavepoint::~CSavepoint() {
    if (!m_bActive) return;
    try {
        // SQLite may already have ended the whole transaction after some errors; then there
        // is nothing left to undo.
        if (!m_db.isAutoCommit())
            m_db.execDML(QStringLiteral(
                "ROLLBACK TO SAVEPOINT zelbll_unit; RELEASE SAVEPOINT zelbll_unit;"));
    } catch (const CppSQLite3Exception&) {
    }
}

void CSavepoint::Commit() {
    m_db.execDML(QStringLiteral("RELEASE SAVEPOINT zelbll_unit;"));
    m_bActive = false;
}
