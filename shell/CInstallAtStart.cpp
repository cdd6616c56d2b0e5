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
    // A new version whose install could not be finished may lack a data file it needs (an
    // update script among them): it opens nothing until a start finishes the install.
    return recovery.outcome != CUpgradeInstaller::Busy &&
           !(recovery.outcome == CUpgradeInstaller::Failed && recovery.committed);
}
