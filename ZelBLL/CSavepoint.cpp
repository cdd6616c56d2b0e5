#include "CSavepoint.h"

#include "CZazizIva.h"

namespace {
// Nested savepoints may share a name: ROLLBACK TO and RELEASE act on the innermost one.
const QString kName = QStringLiteral("zelbll_unit");
}  // namespace

CSavepoint::CSavepoint(CppSQLite3DB& db) : m_db(db) {
    // Outside a transaction the unit is a transaction of its own that holds the write lock from
    // its start: one that read first would fail at its first write whenever another connection
    // (the program's thread that keeps the sums) had written in between.
    m_bOwnTransaction = m_db.isAutoCommit();
    m_db.execDML(m_bOwnTransaction ? QStringLiteral("begin immediate;")
                                   : QStringLiteral("savepoint %1;").arg(kName));
    m_bActive = true;
    m_db.enterUnit();
}

CSavepoint::~CSavepoint() { rollback(); }

void CSavepoint::release() {
    if (!m_bActive) return;
    if (!m_bOwnTransaction) {
        m_db.execDML(QStringLiteral("release savepoint %1;").arg(kName));
    } else {
        try {
            m_db.execDML(QStringLiteral("commit;"));
        } catch (const CppSQLite3Exception&) {
            // A commit that could not be made (the disk, a lock) leaves nothing behind.
            rollback();
            throw;
        }
    }
    m_bActive = false;
    m_db.leaveUnit();
}

void CSavepoint::rollback() {
    if (!m_bActive) return;
    m_bActive = false;
    try {
        if (!m_bOwnTransaction)
            m_db.execDML(
                QStringLiteral("rollback to savepoint %1; release savepoint %1;").arg(kName));
        else if (!m_db.isAutoCommit())
            m_db.execDML(QStringLiteral("rollback;"));
    } catch (const CppSQLite3Exception& e) {
        // SQLite may already have rolled the whole transaction back (a full disk, an I/O
        // error); then there is nothing left to undo here, and the caller sees its own error.
        CZazizIva::WriteLog(QStringLiteral("回滚保存点失败\r\n%1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
    }
    m_db.leaveUnit();
}
