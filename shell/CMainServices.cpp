/*
 * Connects the main dialog to its background services. It builds a web reporter from the dialog's
 * databases, busy flag and user GUID, plus a timer set. Start starts the timers. Stop acts only
 * once: it stops the timers, sends the offline status and passes 3000 to the reporter's Stop,
 * while the destructor passes 0. Upgrade-check results arrive in OnUpGradeCheckDone, which does
 * nothing, asks to install a kept package, or shows a reminder whose startUpgrade signal leads to
 * OnStartUpgrade.
 */
#include "CMainServices.h"

#include <QApplication>

#include "CNotifyPopupDlg.h"
#include "CSkinMessageBox.h"
#include "CSysBLL.h"
#include "CUpgradeCheck.h"
#include "CWebReporter.h"
#include "CZazizIva.h"
#include "CZelMainDlg.h"
#include "IUsageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {
void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }
}  // namespace

CMainServices::CMainServices(CZelMainDlg& dlg)
    : QObject(&dlg),
      m_dlg(dlg),
      m_strFolder(dlg.Database().ProgramFolder()),
      m_pReporter(new CWebReporter(dlg.BusinessDatabase(), dlg.UsageDatabase(), dlg.BusyFlag(),
                                   dlg.UserGuid(), g_bDetailInfo != 0,
                                   CServiceClient::ReadAddresses(m_strFolder), this)),
      m_pTimers(new CMainTimers(this, this)) {
    m_pReporter->SetProgramVersion(CZelMainDlg::ProgramVersion());
    connect(m_pReporter, &CWebReporter::versionDescriptionReady, this,
            &CMainServices::OnUpGradeCheckDone);
}

CMainServices::~CMainServices() { m_pReporter->Stop(0); }

void CMainServices::Start() { m_pTimers->Start(); }

void CMainServices::Stop() {
    // Once set, m_bStopped also stops OnUpGradeCheckDone from acting.
    if (m_bStopped) return;
    m_bStopped = true;
    m_pTimers->Stop();
    m_pReporter->SendOfflineStatus();
    m_pReporter->Stop(3000);
}

std::atomic<int>& CMainServices::TimerBusyFlag() { return m_dlg.BusyFlag(); }

void CMainServices::AddUsedHours(double hours) {
    // When writes are not allowed, the hours are dropped without notice.
    if (!m_bWritesAllowed) return;
    try {
        CSysBLL().AddUsedHour(m_dlg.BusinessDatabase(), hours);
    } catch (const std::exception&) {
        logLine(QStringLiteral("CZelMainDlg::OnTimer AddUsedHour 异常."));
    }
}

bool CMainServices::RaiseUpgradeProgram() { return CUpgradeCheck::RaiseUpgradeProgram(); }

void CMainServices::StartUpgradeCheck() { m_pReporter->StartUpgradeCheck(); }
void CMainServices::PostWedServiceData() { m_pReporter->PostWedServiceData(); }
void CMainServices::SendOnlineStatus(bool upload) { m_pReporter->SendOnlineStatus(upload); }
void CMainServices::SendOfflineStatus() { m_pReporter->SendOfflineStatus(); }
void CMainServices::RecordOnlineMark() { RecordFuncUse(QStringLiteral("111")); }

bool CMainServices::questionOrReminderOpen() const {
    // Open prompts are recognised only by the titles of visible top-level windows: the product
    // title followed by 提示, or the reminder title.
    const QString box = ProductTitle() + QStringLiteral("提示");
    const QString reminder = CUpgradeCheck::ReminderTitle();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (w->windowTitle() == box || w->windowTitle() == reminder) return true;
    }
    return false;
}

void CMainServices::OnUpGradeCheckDone(const QString& description) {
    // Nothing is shown while such a prompt is open, so prompts never stack.
    if (m_bStopped || questionOrReminderOpen()) return;
    try {
        const CUpgradeCheck::VersionInfo info = CUpgradeCheck::Parse(description);
        QString package;
        switch (CUpgradeCheck::Decide(m_strFolder, CZelMainDlg::ProgramVersion(), info, &package)) {
            case CUpgradeCheck::kNothing:
                return;
            case CUpgradeCheck::kAskInstallKept: {
                const QString caption = QStringLiteral("更新软件提示");
                // When askQuestion is set, it replaces the skin box, and only answer 1 goes ahead.
                const int answer =
                    askQuestion ? askQuestion(caption, CUpgradeCheck::QuestionText())
                                : SkinMessageBox(caption, CUpgradeCheck::QuestionText(), 0x60, 4);
                if (answer != 1) return;
                // If the upgrade program is already running, it is raised and nothing more is
                // done.
                if (CUpgradeCheck::RaiseUpgradeProgram()) return;
                if (installKept) {
                    installKept(package);
                    return;
                }
                // The folder is copied to a local before the close, so the call after it uses no
                // member of this object.
                const QString folder = m_strFolder;
                m_dlg.close();  // the window's own close path
                CUpgradeCheck::OpenKeptPackage(folder, package);
                return;
            }
            case CUpgradeCheck::kShowReminder: {
                // The description URL is kept for OnStartUpgrade, which passes it to the upgrade
                // program.
                m_strUpgradeArg = CServiceClient(CServiceClient::ReadAddresses(m_strFolder))
                                      .VersionDescriptionUrl();
                const QStringList list{CUpgradeCheck::ReminderText(info.newVersion)};
                m_pReminder = CNotifyPopupDlg::ShowNotifyPopup(CUpgradeCheck::ReminderTitle(),
                                                               &list, nullptr, 0, 0);
                // The popup may be null, and then there is nothing to connect.
                if (m_pReminder)
                    connect(m_pReminder, &CNotifyPopupDlg::startUpgrade, this,
                            &CMainServices::OnStartUpgrade);
                return;
            }
        }
    } catch (...) {
        logLine(QStringLiteral("OnUpGradeCheckDone() 发生异常."));
    }
}

int CMainServices::OnStartUpgrade(const QString& text) {
    // Only the text 升级提示 starts the upgrade. The return is 1 only when the upgrade program was
    // started.
    if (text != QStringLiteral("升级提示")) return 0;
    if (CUpgradeCheck::RaiseUpgradeProgram()) return 0;
    return CUpgradeCheck::StartUpgradeProgram(m_strFolder, m_strUpgradeArg) ? 1 : 0;
}
