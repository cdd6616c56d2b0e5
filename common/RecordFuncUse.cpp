/*
 * Writes one feature use through the registered host; with no host registered it only logs.
 * Otherwise a guard raises the host's busy flag for the whole write, and a database error from
 * either write path is caught and logged.
 */
#include "RecordFuncUse.h"

#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3Exception.h"
#include "IUsageHost.h"

namespace {

// Clears the busy flag on every way out, an exception included.
class BusyGuard {
public:
    explicit BusyGuard(std::atomic<int>& flag) : m_flag(flag) { m_flag.store(1); }
    ~BusyGuard() { m_flag.store(0); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::atomic<int>& m_flag;
};

}  // namespace

void RecordFuncUse(const QString& code) {
    IUsageHost* host = GetUsageHost();
    if (!host) {
        CZazizIva::WriteLog(QStringLiteral("RecordFuncUse %1: no main window").arg(code),
                            CZazizIva::enLogLevel1, true);
        return;
    }
    // The guard is made before the writer, so the flag is 1 before any database work starts and
    // drops back to 0 even when the write throws.
    BusyGuard busy(host->BusyFlag());
    CSysBLL bll;
    try {
        if (g_bDetailInfo)
            bll.AddUserDetaiInfo(host->UsageDatabase(), code);
        else
            bll.AddOperateInfo(host->UsageDatabase(), code, false);
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(
            QStringLiteral("RecordFuncUse %1 SQLError %2").arg(code, e.errorMessage()),
            CZazizIva::enLogLevel1, true);
    }
}
