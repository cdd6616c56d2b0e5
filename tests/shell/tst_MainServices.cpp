/*
 * These tests check the main window's background services against a local HTTP server. The server
 * answers the portal, version-description and log requests, the program's ini points at it, and
 * the connection probe is forced to report success. The first test moves the test clock to the
 * thirty-second upgrade check, then checks the reminder popup, the order of requests and the
 * offline report sent on stop. The second test replaces the question and install hooks to see that
 * a kept package is offered and is installed only when the answer is yes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "CClock.h"
#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CMainServices.h"
#include "CNotifyPopupDlg.h"
#include "CWebReporter.h"
#include "CZelMainDlg.h"
#include "LocalHttpServer.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

HttpReply text(const QByteArray& body) {
    HttpReply r;
    r.body = body;
    return r;
}

// A main window after its login, with the maker's services on a local server and the
// program's clock in the test's hand.
class MainServices : public ::testing::Test {
protected:
    LocalHttpServer server;
    // The version description served at /qln/mini/version.xml, read by the handler at request
    // time, so a test can edit it before the window starts.
    QByteArray description = "<v><ver><new>99.0.0.0</new><filename>setup.sh</filename></ver></v>";

    void SetUp() override {
        // The static initialiser runs QuietMaskWarnings once per process rather than once per
        // test.
        static const bool quiet = (QuietMaskWarnings(), true);
        (void)quiet;
        ASSERT_TRUE(LinkSkinImages());
        RemoveTestBook();
        QDir(TestProgramFolder() + "Upgrade").removeRecursively();
        // Requests are matched by path prefix, so query strings do not matter, and any other path
        // gets the body "0".
        server.setHandler([this](const HttpRequest& r) {
            if (r.target.startsWith("/api/portal.do"))
                return text("<r><returnCode>0</returnCode></r>");
            if (r.target.startsWith("/qln/mini/version.xml")) return text(description);
            if (r.target.startsWith("/log.do")) return text("#1#");
            return text("0");
        });
        ASSERT_TRUE(server.start());
        CIniFile ini(TestProgramFolder() + "TQBMain.ini");
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        // All three network keys and the upgrade server point at the same local base, so every
        // request the services make ends up in server.requests().
        for (const char* key : {"PortalServer", "LogServer", "StatusServer"})
            ini.WriteString("NETWORK", key, base);
        ini.WriteString("SYSCONFIG", "UpgradeServer", base);
        // The probe writes 2 into the flags and reports success. TearDown clears it so later tests
        // do not inherit it.
        CCommonUtil::SetConnectionProbe([](quint32* flags) {
            *flags = 2;
            return true;
        });
    }
    void TearDown() override { CCommonUtil::SetConnectionProbe(nullptr); }
    QStringList paths() const {
        QStringList out;
        for (const HttpRequest& r : server.requests())
            out << QString::fromLatin1(r.target).section('?', 0, 0);
        return out;
    }
};

}  // namespace

TEST_F(MainServices, CheckThirtySecondsAfterLoginShowsTheReminder) {
    CTestClock clock;
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    ASSERT_NE(dlg.Services(), nullptr);
    CMainServices& services = *dlg.Services();
    EXPECT_TRUE(services.Timers().IsActive(CMainTimers::kUsedHours));
    EXPECT_TRUE(services.Timers().IsActive(CMainTimers::kUpgrade));
    // At 29 s nothing has been requested yet, and one more second reaches the 30 s upgrade check.
    clock.Advance(29000);
    EXPECT_TRUE(server.requests().isEmpty());
    clock.Advance(1000);
    TQB_TRY_VERIFY(services.Reminder() != nullptr);
    CNotifyPopupDlg* reminder = services.Reminder();
    EXPECT_EQ(reminder->windowTitle(), "VeltraneBrivo升级提醒");
    EXPECT_TRUE(reminder->Message().startsWith("VeltraneBrivo最新版本:V99.0.0.0"));
    EXPECT_EQ(services.UpgradeArg(),
              QStringLiteral("http://127.0.0.1:%1/qln/mini/version.xml").arg(server.port()));
    // Waiting for the reporter to go idle makes sure its posts are recorded before the paths are
    // compared.
    EXPECT_TRUE(services.Reporter().WaitIdle(10000));
    EXPECT_EQ(paths(), QStringList({"/api/portal.do", "/qln/mini/version.xml", "/userInfoLog.do"}));
    // Another pass while the reminder is open shows no second one.
    services.OnUpGradeCheckDone(QString::fromUtf8(description));
    EXPECT_EQ(services.Reminder(), reminder);
    // Any other text than the upgrade's does nothing.
    EXPECT_EQ(services.OnStartUpgrade("别的"), 0);

    // Exit: the offline report goes out before the worker ends.
    dlg.StopServices();
    const QStringList sent = paths();
    EXPECT_TRUE(sent.contains("/newqln/cLoginOrout"));
    EXPECT_FALSE(services.Timers().IsActive(CMainTimers::kRunTime));
    reminder->close();
    dlg.ExitProgram();
}

TEST_F(MainServices, KeptPackageAsksAndInstallsOnYes) {
    QDir(TestProgramFolder()).mkpath("Upgrade");
    QFile f(TestProgramFolder() + "Upgrade/setup99.0.0.0.sh");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The kept package is offered only as the published one (the SHA-256 of an empty file).
    description.replace(
        "</filename>",
        "</filename><sha256>e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b"
        "7852b855</sha256>");
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    CMainServices& services = *dlg.Services();
    QStringList asked;
    QString installed;
    // An answer of 2 is treated as no, leaving nothing installed and no reminder. Setting it to 1
    // later makes the same description install the kept file.
    int answer = 2;
    services.askQuestion = [&](const QString& caption, const QString& question) {
        asked << caption << question;
        return answer;
    };
    services.installKept = [&](const QString& name) { installed = name; };
    services.OnUpGradeCheckDone(QString::fromUtf8(description));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "更新软件提示");
    EXPECT_EQ(asked[1],
              "您的VeltraneBrivo软件需要更新！执行更新过程会关闭VeltraneBrivo。"
              "请确认是否立即更新？");
    EXPECT_TRUE(installed.isEmpty());  // No leaves everything
    EXPECT_EQ(services.Reminder(), nullptr);
    answer = 1;
    services.OnUpGradeCheckDone(QString::fromUtf8(description));
    EXPECT_EQ(installed, "setup99.0.0.0.sh");
    dlg.ExitProgram();
}
