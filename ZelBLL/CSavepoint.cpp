#include "CSavepoint.h"

#include "CZazizIva.h"

namespace {
// Nested savepoints may share a name: ROLLBACK TO and RELEASE act on the innermost one.
const QString kName = QStringLiteral("zelbll_unit");
}  // namespace

CSavepoint::CSavepoint(CppSQLite3DB& db) : m_db(db) {
    m_db.execDML(QStringLiteral("savepoint %1;").arg(kName));
    m_bActive = true;
    m_db.enterUnit();
}

CSavepoint::~CSavepoint() { rollback(); }

void CSavepoint::release() {
    if (!m_bActive) return;
    m_db.execDML(QStringLiteral("release savepoint %1;").arg(kName));
    m_bActive = false;
    m_db.leaveUnit();
}

void CSavepoint::rollback() {
    if (!m_bActive) return;
    m_bActive = false;
    try {
        m_db.execDML(QStringLiteral("rollback to savepoint %1; release savepoint %1;").arg(kName));
    } catch (const CppSQLite3Exception& e) {
        // SQLite may already have rolled the whole transaction back (a full disk, an I/O
        // error); then there is nothing left to undo here, and the caller sees its own error.
        CZazizIva::WriteLog(QStringLiteral("回滚保存点失败\r\n%1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
    }
    m_db.leaveUnit();
}
