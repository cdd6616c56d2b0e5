#include "CInstallAtStart.h"

#include <cstdio>

#include "CSkinMessageBox.h"
#include "CUpgradeInstaller.h"
#include "ProductTitle.h"

bool CInstallAtStart::Run(const QString& programDir) {
    const CUpgradeInstaller::Recovery recovery = CUpgradeInstaller::Recover(programDir);
    const QString text = CUpgradeInstaller::RecoveryText(recovery);
    if (!text.isEmpty()) {
        // The start-up probe's runs are unattended: the text goes to its output instead.
        if (qEnvironmentVariableIntValue("TQB_STARTUP_PROBE") == 1) {
            std::fprintf(stdout, "TQB_STARTUP message %s\n",
                         text.simplified().toUtf8().constData());
            std::fflush(stdout);
        } else {
            SkinMessageBox(ProductTitle(), text,
                           recovery.outcome == CUpgradeInstaller::Undone ? 0x60 : 0x30, 0);
        }
    }
    // A new version whose own files are whole runs, though some data file of it may be
    // missing (the message names it); one without them waits for a start that mends them.
    return recovery.outcome != CUpgradeInstaller::Busy &&
           !(recovery.outcome == CUpgradeInstaller::Failed && recovery.committed &&
             !recovery.mainProgramWhole);
}
