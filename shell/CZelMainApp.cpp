#include "CZelMainApp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTextStream>
#include <QTimer>

#include <clocale>
#include <exception>
#include <cstdio>

#include "CIniFile.h"
#include "CInstallAtStart.h"
#include "CPlatform.h"
#include "CppSQLite3Exception.h"
#include "CSessionEnd.h"
#include "CSkinImageCache.h"
#include "CSkinMenu.h"
#include "CSkinMessageBox.h"
#include "CTrayIcon.h"
#include "CUserLoginDlg.h"
#include "CZazizIva.h"
#include "CZelMainDlg.h"
#include "IUsageHost.h"
#include "ProductTitle.h"

namespace {
void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

QString iniPath(const QString& folder) { return folder + QStringLiteral("TQBMain.ini"); }

// TQB_STARTUP_PROBE=1, for the start-up benchmark (bench/startup): once the login dialog has
// been painted for the first time, "TQB_STARTUP login-shown" goes to standard output and the
// login is cancelled, so the run ends the way a cancelled login ends it. Off by default.
class CStartupProbe : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_bDone || event->type() != QEvent::Paint) return false;
        if (auto* login = qobject_cast<CUserLoginDlg*>(watched)) {
            m_bDone = true;
            // After the paint: the whole dialog, children included, is on the screen then.
            QTimer::singleShot(0, login, [login] {
                std::fputs("TQB_STARTUP login-shown\n", stdout);
                std::fflush(stdout);
                login->reject();
            });
        }
        return false;
    }

private:
    bool m_bDone = false;
};
}  // namespace

CZelMainApp::CZelMainApp(int& argc, char** argv) : QApplication(argc, argv) {
    // Numbers in SQL and files keep the '.' whatever the user's locale says.
    std::setlocale(LC_NUMERIC, "C");
    // Hiding the main window (or minimising it) never ends the run; the window ends it.
    setQuitOnLastWindowClosed(false);
}

CZelMainApp::~CZelMainApp() = default;

QString CZelMainApp::GetModuleDir() { return CPlatform::ProgramFolder(); }

QString CZelMainApp::InstanceName(const QString& programDir) {
    return CInstanceChannel::ServerName(QLatin1String(kInstanceGuid), programDir);
}

void CZelMainApp::InitDetailInfo() {
    CIniFile ini(iniPath(g_strAppDir));
    QString value = ini.GetString(QStringLiteral("SYSCONFIG"), QStringLiteral("DetailInfo"));
    if (value.isEmpty()) {
        value = QString::number(QRandomGenerator::global()->bounded(100));
        ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("DetailInfo"), value);
    }
    g_bDetailInfo = value == QLatin1String("50") ? 1 : 0;
}

QString CZelMainApp::ProgramFolderProblem(const QString& programDir) {
    // Asked of the file system itself: permission bits do not tell about a folder on a
    // read-only medium, nor about a process that may ignore them.
    QTemporaryFile probe(programDir + QStringLiteral(".tqb-write-check-XXXXXX"));
    if (probe.open()) return {};
    return QStringLiteral(
               "本程序无法在程序目录“%1”中创建文件（%2），无法保存账目和设置。\r\n"
               "请把本程序安装到可以写入的目录，或让当前用户可以写入该目录后再启动。")
        .arg(QDir::toNativeSeparators(programDir), probe.errorString());
}

QString CZelMainApp::AlreadyRunningText(const QString& programDir) {
    return QStringLiteral(
               "程序目录“%1”中的本程序已经在运行，但无法通知它显示窗口。\r\n"
               "请在任务栏或系统托盘中找到正在运行的程序；如果它是由其他用户打开的，"
               "请等该用户退出本程序后再启动。")
        .arg(QDir::toNativeSeparators(programDir));
}

QString CZelMainApp::LockBlockedText(const QString& lockPath) {
    return QStringLiteral(
               "“%1”占用了本程序锁文件的名称，而且无法替换，所以无法确定本程序是否已在运行，"
               "本程序没有启动。\r\n请把它移走或删除后再启动本程序。")
        .arg(QDir::toNativeSeparators(lockPath));
}

bool CZelMainApp::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const CppSQLite3Exception& e) {
        TellUnhandled(e.errorMessage());
    } catch (const std::exception& e) {
        TellUnhandled(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void CZelMainApp::TellUnhandled(const QString& what) {
    logLine(QStringLiteral("CZelMainApp 未处理的错误：%1").arg(what));
    // A message that is up already (the book found replaced, which refuses every save from
    // then on) says what becomes of the changes; a second one on it would only hide it.
    static bool telling = false;
    if (telling || activeModalWidget()) return;
    telling = true;
    QTimer::singleShot(0, this, [this, what] {
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       QStringLiteral("本程序在处理刚才的操作时出错（%1），这一操作的改动没有"
                                      "保存。\r\n请查看刚才录入或修改的内容是否还在，没有的请"
                                      "重新录入；如果一再出现，请重新启动本程序。")
                           .arg(what),
                       0x30, 0, QString(), QString(), m_pMainDlg);
        telling = false;
    });
}

int CZelMainApp::InitInstance(IPageFactory* pages) {
    g_strAppDir = GetModuleDir();
    // From here on every modal moment gives way to the end of the session.
    CSessionEnd sessionEnd;
    CSessionEnd::SetForcedExitCode(0);
    connect(&sessionEnd, &CSessionEnd::EndRequested, this, &CZelMainApp::OnSessionEnd);
    logLine(QStringLiteral("TQBMain %1 启动，程序目录 %2")
                .arg(CZelMainDlg::ProgramVersion(), g_strAppDir));
    if (!CInstallAtStart::Run(g_strAppDir)) return ExitInstance(0);
    CIniFile ini(iniPath(g_strAppDir));
    const QString name = InstanceName(g_strAppDir);
    const int restart = ini.GetInt(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"), 0);
    if (restart == 1) {
        QDeadlineTimer waited(kRestartWaitMs);
        while (!CInstanceChannel::WaitUntilFree(name, 100)) {
            processEvents();
            if (m_bEndRequested) return ExitInstance(0);
            if (!waited.hasExpired()) continue;
            logLine(QStringLiteral("CZelMainApp::InitInstance 重新启动时上一个程序仍在运行"));
            CSessionEnd::SetForcedExitCode(1);
            SkinMessageBox(ProductTitle(),
                           QStringLiteral("程序正在重新启动，但上一次运行还没有结束。\r\n"
                                          "请稍后再打开本程序。"),
                           0x30, 0);
            return ExitInstance(1);
        }
    }
    if (!m_channel.Claim(name) && !m_channel.Blocking().isEmpty()) {
        const QString text = LockBlockedText(m_channel.Blocking());
        logLine(QStringLiteral("TQBMain 启动失败：%1").arg(text));
        QTextStream(stderr) << text << Qt::endl;
        CSessionEnd::SetForcedExitCode(StartFailedCode);
        if (!m_bEndRequested) SkinMessageBox(ProductTitle(), text, 0x30, 0);
        return ExitInstance(StartFailedCode);
    }
    if (!m_channel.IsClaimed()) {
        // Another copy runs from this folder: it shows whatever window it has up.
        if (CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 3000))
            return ExitInstance(0);
        // It cannot be told (another user's copy, or one that takes no commands): the user
        // learns that it runs rather than see nothing happen.
        logLine(QStringLiteral("CZelMainApp::InitInstance 无法通知正在运行的程序"));
        const QString text = AlreadyRunningText(g_strAppDir);
        QTextStream(stderr) << text << Qt::endl;
        CSessionEnd::SetForcedExitCode(1);
        if (!m_bEndRequested) SkinMessageBox(ProductTitle(), text, 0x30, 0);
        return ExitInstance(1);
    }
    logLine(
        m_channel.Listens()
            ? QStringLiteral("CZelMainApp::InitInstance 命令通道 %1").arg(m_channel.ListenPath())
            : QStringLiteral("CZelMainApp::InitInstance 没有命令通道，再次启动时无法显示本窗口"));
    connect(&m_channel, &CInstanceChannel::CommandReceived, this, &CZelMainApp::OnCommand);
    // Before the first file is written: a folder that takes none is named now, not at the
    // first save.
    if (const QString problem = ProgramFolderProblem(g_strAppDir); !problem.isEmpty()) {
        QTextStream(stderr) << problem << Qt::endl;
        logLine(QStringLiteral("TQBMain 启动失败：%1").arg(problem));
        CSessionEnd::SetForcedExitCode(StartFailedCode);
        if (!m_bEndRequested) SkinMessageBox(ProductTitle(), problem, 0x30, 0);
        disconnect(&m_channel, nullptr, this, nullptr);
        return ExitInstance(StartFailedCode);
    }
    if (qEnvironmentVariableIntValue("TQB_STARTUP_PROBE") == 1)
        installEventFilter(new CStartupProbe(this));
    ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"), QStringLiteral("0"));
    InitDetailInfo();
    CSkinMenu::GetInstance()->SetDefaultBitmaps();

    CZelMainDlg dlg(pages);
    // TQB_AUTO_LOGIN=1: unattended starts skip the one-click greeting of a user without a
    // password (a user with a password is always asked for it).
    const bool autoLogin = qEnvironmentVariableIntValue("TQB_AUTO_LOGIN") == 1;
    dlg.SetLoginHandler(
        [autoLogin](CZelMainDlg& d) { return CZelMainDlg::DialogLogin(d, autoLogin); });
    m_pMainDlg = &dlg;
    connect(&dlg, &CZelMainDlg::ProgramEnded, this, [] { QCoreApplication::exit(0); });
    int code = 0;
    if (m_bEndRequested) {
        // Ended before the main window began: nothing was opened yet.
    } else if (!dlg.OnInitDialog()) {
        code = dlg.StartFailed() ? StartFailedCode : 0;
    } else if (m_bEndRequested) {
        dlg.ExitProgram();
    } else if (!dlg.HasShutDown()) {
        dlg.show();
        dlg.raise();
        dlg.activateWindow();
        logLine(QStringLiteral("CZelMainApp::InitInstance 主窗口已显示"));
        code = exec();
    }
    m_pMainDlg = nullptr;
    disconnect(&m_channel, nullptr, this, nullptr);
    return ExitInstance(code);
}

void CZelMainApp::OnSessionEnd() {
    logLine(QStringLiteral("CZelMainApp::OnSessionEnd"));
    EndProgram();
}

void CZelMainApp::EndProgram() {
    m_bEndRequested = true;
    if (m_pMainDlg) {
        m_pMainDlg->OnSessionEnd();
        return;
    }
    // Before the main window exists only a message box can be up: it answers "cancel".
    for (int i = 0; i < 16 && activeModalWidget(); ++i) activeModalWidget()->close();
}

int CZelMainApp::ExitInstance(int code) {
    m_channel.Release();
    CSkinMenu::ReleaseInstance();
    CSkinImageCache::ReleaseInstance();
    CZazizIva::Flush();
    return code;
}

void CZelMainApp::ShowProgramWindow(CZelMainDlg* mainDlg) {
    QWidget* login = activeModalWidget();
    // Before the main window is up (the login, the start-failure box) the open dialog is what
    // the user has; afterwards the main window with any dialog hidden with it into the tray.
    if (mainDlg && (!login || mainDlg->Tray())) {
        mainDlg->BringToFront();
        return;
    }
    if (login) CTrayIcon::BringBack(login);
}

void CZelMainApp::OnCommand(const QString& command) {
    logLine(QStringLiteral("CZelMainApp::OnCommand %1").arg(command));
    if (command == QLatin1String(CInstanceChannel::CommandShow)) {
        ShowProgramWindow(m_pMainDlg);
        return;
    }
    if (command == QLatin1String(CInstanceChannel::CommandQuit)) {
        EndProgram();
        return;
    }
}
