// The upgrade program as the user meets it: the three results of the check, the download and
// what each way it ends leaves in the folder, installing a real package over a program folder
// (the main program asked to quit first), keeping the package for later, the installer mode,
// the link label and the about box.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

#include "CAboutDlg.h"
#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CMainProgramStopper.h"
#include "CPlatform.h"
#include "CSkinBtn.h"
#include "CSkinLink.h"
#include "CSkinMsgDlg.h"
#include "CSkinStatic.h"
#include "CSkinTextEdit.h"
#include "CUpgradeApp.h"
#include "CUpgradeDlg.h"
#include "CUpgradePackage.h"
#include "LocalHttpServer.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "StandIn.h"
#include "TestFolder.h"

namespace {

// Polls cond through QTest::qWaitFor, which keeps processing events while it waits. The dialog's
// network replies, its timers and the BoxAnswers poll all advance only during such waits. Returns
// false once ms pass without cond turning true; the default allows a full minute.
bool WaitFor(const std::function<bool()>& cond, int ms = 60000) {
    return QTest::qWaitFor(cond, ms);
}

// Answers every skinned message box as it comes, in order (true: the left-hand button), and
// records its text.
class BoxAnswers {
public:
    // shots: a screenshot name for each box in turn (an empty name: none).
    explicit BoxAnswers(QList<bool> answers, QStringList shots = {})
        : m_answers(std::move(answers)), m_shots(std::move(shots)) {
        // The timer fires from the event loop. Boxes are therefore answered while the test sits in
        // WaitFor or while a box's own modal loop runs, about every 10 ms.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { Tick(); });
        m_poll.start(10);
    }
    // Text of each box this watcher answered, in the order the boxes appeared. Tests wait for this
    // list to grow and then compare its entries by index.
    QStringList texts;
    // Leaves the boxes that come up from now on to others.
    void Stop() { m_poll.stop(); }
    // Run as each box comes up, before it is answered.
    std::function<void()> onBox;

private:
    // Checks on every tick whether the active modal widget is a CSkinMsgDlg. Any other modal
    // widget, or none, is ignored until a later tick.
    void Tick() {
        auto* d = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
        // The "answered" property marks a box that was already handled. A clicked box may still be
        // the active modal widget on the next tick 10 ms later, and without the mark it would be
        // answered twice, using up the next answer and screenshot.
        if (!d || !d->isVisible() || d->property("answered").toBool()) return;
        d->setProperty("answered", true);
        texts << d->Text();
        // Screenshots are taken in the same order as the answers, one per box. An empty name uses
        // up its slot without saving anything, so {"", "x"} saves only the second box.
        const QString shot = m_shots.isEmpty() ? QString() : m_shots.takeFirst();
        if (!shot.isEmpty()) d->grab().save(ScreenshotPath(shot + ".png"));
        // Runs before the click, so a screenshot taken here still shows the dialog with the box
        // open.
        if (onBox) onBox();
        // Once the list of answers is used up, every further box gets the left-hand button.
        const bool ok = m_answers.isEmpty() ? true : m_answers.takeFirst();
        auto* wanted = d->findChild<QWidget*>(ok ? "btnOK" : "btnCancel");
        auto* other = d->findChild<QWidget*>(ok ? "btnCancel" : "btnOK");
        // If the wanted button is missing or hidden, the other one is clicked instead. For
        // example, a failure box that shows only its OK button still gets closed when the answer
        // is false, which is what the {false, true} lists below rely on.
        QTest::mouseClick(wanted && wanted->isVisible() ? wanted : other, Qt::LeftButton);
    }
    QList<bool> m_answers;
    QStringList m_shots;
    QTimer m_poll;
};

// Gives the SHA-256 as 64 lowercase hexadecimal characters, the form toHex produces and the form
// the descriptions below carry.
QString Sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A checksum for descriptions whose package is never downloaded.
const QString kAnySha(64, u'a');

// The <sha256> element as given; a null sha leaves the element out.
QString Xml(const QString& version, const QString& link, const QString& sha = kAnySha,
            const QString& fileName = QString()) {
    // All four values go in through a single arg call, so a value containing %1 or similar is not
    // substituted again. A null sha leaves out the element, while an empty but non-null sha such
    // as QStringLiteral("") writes an empty <sha256></sha256>. The "sha256 missing" and "sha256
    // empty" cases test these two forms separately.
    return QString::fromUtf8(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><ver><old>1.0.0.0</old>"
               "<new>%1</new><filename>%2</filename><link>%3</link>"
               "<description>1. 收支记账更快捷\n2. 修正了统计报表的显示问题</description>"
               "%4</ver></root>")
        .arg(version, fileName, link,
             sha.isNull() ? QString() : QStringLiteral("<sha256>%1</sha256>").arg(sha));
}

// A reply carrying only a body; every other field of HttpReply stays at its default.
HttpReply Ok(const QByteArray& body) {
    HttpReply r;
    r.body = body;
    return r;
}

// Every test gets the same setup: a local HTTP server that answers by exact request target, a
// connection probe that always reports success, short HTTP limits, a link opener that only records
// addresses, and a program folder with an Upgrade directory and a TQBMain of version 1.0.2.0.
class UpgradeDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skin must be linked before any skinned widget is created; without it nothing in the
        // test can be built.
        ASSERT_TRUE(LinkGeneratedSkin());
        m_folder = TestProgramFolder();
        // The probe always answers true, so whether a network is present is never checked for
        // real. TearDown clears it again.
        CCommonUtil::SetConnectionProbe([](quint32* flags) {
            if (flags) *flags = 2;
            return true;
        });
        // These limits apply to the whole process, and TearDown puts back a default HttpLimits.
        // The stall case below waits 8 s between pieces, longer than the one-second low-speed
        // window set here.
        CCommonUtil::HttpLimits limits;
        limits.serviceTotalMs = 5000;
        limits.downloadLowSpeedBytes = 1000;
        limits.downloadLowSpeedSeconds = 1;
        limits.downloadTotalMs = 20000;
        CCommonUtil::SetHttpLimits(limits);
        // Clicking the link records its address in m_opened and reports success, and no browser is
        // started. LinkTitleAndAbout checks this list.
        CSkinLink::SetOpener([this](const QString& url) {
            m_opened << url;
            return true;
        });
        // Routes are looked up by the full request target, query string included, so
        // "/pkg/TQBSetup.sh?from=test" must be routed exactly like that. Route writes to m_routes
        // while this handler reads it, so both take m_mutex. Any target without a route gets a 404
        // with an HTML body.
        m_server.setHandler([this](const HttpRequest& request) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_routes.find(request.target);
            if (it != m_routes.end()) return it->second;
            HttpReply r;
            r.status = 404;
            r.reason = "Not Found";
            r.body = "<html>not found</html>";
            return r;
        });
        ASSERT_TRUE(m_server.start());
        // mkpath succeeds even when the directory is already there. Tests that first remove
        // Upgrade rely on the dialog making it again.
        ASSERT_TRUE(QDir().mkpath(m_folder + "Upgrade"));
        WriteMain("1.0.2.0");
    }
    void TearDown() override {
        // Clears the process-wide hooks and limits so that tests elsewhere in this binary start
        // from the defaults.
        CCommonUtil::SetConnectionProbe({});
        CCommonUtil::SetHttpLimits(CCommonUtil::HttpLimits());
        CSkinLink::SetOpener({});
        // The folder is shared by the tests of this program: each leaves it as it found it.
        QDir dir(m_folder);
        // Deletes everything in the folder except picfile and Skin2. A symlinked directory is
        // removed as a link, not emptied through it, so whatever it points to is left untouched.
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (name == "picfile" || name == "Skin2") continue;
            QFileInfo info(dir.filePath(name));
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
    }

    // Replaces any reply already routed to the same path. Tests change the description between
    // dialogs this way.
    void Route(const QByteArray& path, const HttpReply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_routes[path] = reply;
    }
    // The file begins with the ELF magic and carries its version between @@ markers. Later tests
    // read the version of such files with CPlatform::FileVersionOf and compare it with what was
    // written.
    void WriteMain(const QString& version) {
        QFile::remove(m_folder + "TQBMain");
        QFile f(m_folder + "TQBMain");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\x7f"
            "ELF stand-in @@TQB_FILE_VERSION=" +
            version.toLatin1() + "@@ end");
    }
    // The check starts once the dialog is shown; tests then wait for Settled. The stop waits of
    // 1500 and 2000 ms keep the stubborn case short. The unique_ptr ends the dialog at the close
    // of its scope, so the blocks in InstallerModeOffersOnlyANewerVersion never have two dialogs
    // open at once.
    std::unique_ptr<CUpgradeDlg> Open(const QString& installer = QString()) {
        auto dlg = std::make_unique<CUpgradeDlg>();
        dlg->SetVersionUrl(m_server.url("/version.xml"));
        if (!installer.isEmpty()) dlg->SetInstallerPath(installer);
        dlg->SetStopWaits(1500, 2000);
        dlg->show();
        return dlg;
    }
    // True once the dialog has left StateStarting, whether the check succeeded or failed.
    static bool Settled(CUpgradeDlg* d) { return d->GetState() != CUpgradeDlg::StateStarting; }
    static void Shot(CUpgradeDlg* d, const char* name) {
        d->RenderWindow().save(ScreenshotPath(QString::fromLatin1(name) + ".png"));
    }
    // Files under Upgrade/, relative.
    QStringList UpgradeFiles() const {
        // Hidden files are included, so a hidden leftover from a download would also make the
        // "nothing left" checks fail. The list is sorted so it can be compared with fixed lists.
        QStringList files;
        QDirIterator it(m_folder + "Upgrade", QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) files << QDir(m_folder + "Upgrade").relativeFilePath(it.next());
        files.sort();
        return files;
    }
    // Reads a key from the [Options] section of the settings file that
    // CUpgradePackage::SettingsFileOf names for this folder.
    QString Option(const char* key) const {
        return CIniFile(CUpgradePackage::SettingsFileOf(m_folder)).GetString("Options", key);
    }
    // A real package made by the project's script from a small staged program folder.
    QByteArray MakePackage(const QString& version, QString* sha) {
        // Both temporary directories are deleted when the function returns, so the package bytes
        // are read before that. The staged data.info, TQBMain.ini and Backup file hold the
        // packer's own contents. The install test checks that the user's versions of these files
        // survive.
        QTemporaryDir stage, out;
        auto put = [&](const QString& name, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(stage.filePath(name)).path());
            QFile f(stage.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        };
        put("TQBMain",
            "\x7f"
            "ELF new @@TQB_FILE_VERSION=" +
                version.toLatin1() + "@@");
        put("upgrade",
            "\x7f"
            "ELF new upgrade " +
                version.toLatin1());
        put("newfile.txt", "new in " + version.toLatin1());
        put("template/new.xlsx", "template");
        put("data.info", "the packer's own data");  // never packed
        put("TQBMain.ini", "[SYSCONFIG]\nPACKER=1\n");
        put("Backup/MT20260101000000.bak", "backup");
        // Runs the project's packaging script through sh and allows it two minutes. On failure or
        // a non-zero exit, its error output becomes a test failure and empty bytes come back,
        // which the callers' ASSERT_FALSE(isEmpty()) then stops on.
        QProcess p;
        p.start("sh", {TQB_PACKAGE_SCRIPT, "--stage", stage.path(), "--version", version, "--out",
                       out.path()});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            ADD_FAILURE() << p.readAllStandardError().toStdString();
            return {};
        }
        // The script prints the package's path on its first line and the checksum on its second.
        // With fewer than two lines the result is empty and *sha is left as it was.
        const QStringList lines =
            QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().split('\n');
        if (lines.size() < 2) return {};
        *sha = lines.at(1).trimmed();
        QFile f(lines.at(0).trimmed());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString m_folder;
    LocalHttpServer m_server;
    std::mutex m_mutex;
    std::map<QByteArray, HttpReply> m_routes;
    QStringList m_opened;
};

TEST(UpgradeCommandLine, AddressOrPackage) {
    struct Case {
        QStringList args;
        const char* url;
        QString installer;
    } cases[] = {
        {{"upgrade"}, "", ""},
        {{"upgrade", "  "}, "", ""},
        {{"upgrade", "http://h/qln/mini/version.xml\r\n"}, "http://h/qln/mini/version.xml", ""},
        {{"upgrade", "HTTPS://h/v.xml"}, "HTTPS://h/v.xml", ""},  // https is an address too
        {{"upgrade", "/opt/tqb/Upgrade/setup1.2.0.0.sh"}, "", "/opt/tqb/Upgrade/setup1.2.0.0.sh"},
        {{"upgrade", "setup.sh"}, "", QDir::current().absoluteFilePath("setup.sh")},
        {{"upgrade", "/tmp/http://x.sh"}, "", "/tmp/http://x.sh"},
    };
    for (const Case& c : cases) {
        const CUpgradeApp::Arguments a = CUpgradeApp::ParseArguments(c.args);
        EXPECT_EQ(a.versionUrl, QString::fromUtf8(c.url)) << c.args.join(' ').toStdString();
        EXPECT_EQ(a.installerPath, c.installer) << c.args.join(' ').toStdString();
    }
}

TEST_F(UpgradeDlgTest, CheckFailsWithoutAUsableDescription) {
    // In the first round nothing is routed, so the server answers 404. In the second, it returns a
    // page that is HTML, not a description. Both must end in StateCheckFailed with the same
    // message box.
    for (const char* body : {"", "<html>busy</html>"}) {
        if (*body) Route("/version.xml", Ok(body));  // a page that is no description
        BoxAnswers boxes({true}, {"upgrade_check_failed_box"});
        auto dlg = Open();
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
        EXPECT_EQ(dlg->GetState(), CUpgradeDlg::StateCheckFailed);
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
        EXPECT_EQ(boxes.texts.value(0),
                  QString::fromUtf8("连接升级服务器失败，请确认网络连接正常后重试!"));
        // After a failed check there is nothing to start, so the start button stays hidden.
        EXPECT_FALSE(dlg->m_btnStart->isVisible());
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("VeltraneBrivo升级程序"));
        EXPECT_EQ(dlg->m_lblCurVer->text(), QString::fromUtf8("您的当前版本是：V1.0.2.0"));
        Shot(dlg.get(), "upgrade_check_failed");
    }
    // A newer version without a link to its package is no usable answer either.
    Route("/version.xml", Ok(Xml("1.0.10.0", "").toUtf8()));
    // The box after this failed check gets OK and no screenshot.
    BoxAnswers boxes({true});
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    EXPECT_EQ(dlg->GetState(), CUpgradeDlg::StateCheckFailed);
    EXPECT_FALSE(dlg->m_btnStart->isVisible());
}

TEST_F(UpgradeDlgTest, UpToDateAndOffered) {
    struct Case {
        const char* newVersion;
        const char* web;
        CUpgradeDlg::State state;
        const char* result;
        const char* heading;
    } cases[] = {
        {"1.0.2.0", "", CUpgradeDlg::StateUpToDate, "您的VeltraneBrivo软件已经是最新版本，无需升级",
         "VeltraneBrivoV1.0新增功能说明："},
        {"1.0.1.9", "", CUpgradeDlg::StateUpToDate, "您的VeltraneBrivo软件已经是最新版本，无需升级",
         "VeltraneBrivoV1.0新增功能说明："},
        {"1.0.2.0", "小店记账", CUpgradeDlg::StateUpToDate, "您的软件已经是最新版本，无需升级",
         "VeltraneBrivoV1.0新增功能说明："},
        {"1.0.10.0", "", CUpgradeDlg::StateOffered, "您可以升级至：V1.0.10.0",
         "VeltraneBrivoV1.0.10.0最新升级功能说明："},
        {"1.0.10.0", "小店记账", CUpgradeDlg::StateOffered, "您可以升级至：V1.0.10.0",
         "最新版本V1.0.10.0最新升级功能说明："},
    };
    for (const Case& c : cases) {
        // Written before each Open so the new dialog reads this round's Web value. The last
        // round's value is cleared again below.
        CIniFile(CUpgradePackage::SettingsFileOf(m_folder))
            .WriteString("MainApp", "Web", QString::fromUtf8(c.web));
        Route("/version.xml", Ok(Xml(c.newVersion, m_server.url("/pkg/TQBSetup.sh")).toUtf8()));
        auto dlg = Open();
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
        EXPECT_EQ(dlg->GetState(), c.state) << c.newVersion;
        EXPECT_EQ(dlg->m_lblResult->text(), QString::fromUtf8(c.result));
        EXPECT_EQ(dlg->m_lblHeading->text(), QString::fromUtf8(c.heading));
        // The start button shows only when a newer version is offered.
        EXPECT_EQ(dlg->m_btnStart->isVisible(), c.state == CUpgradeDlg::StateOffered);
        EXPECT_TRUE(dlg->m_edtDesc->text().contains(QString::fromUtf8("收支记账更快捷")));
        if (c.state == CUpgradeDlg::StateOffered) {
            // An offered result is drawn in blue, and the package name is taken from the last path
            // segment of the link.
            EXPECT_EQ(dlg->m_lblResult->CurrentTextColor(), QColor(0, 0, 255));
            EXPECT_EQ(dlg->PackageName(), "TQBSetup.sh");
        }
        if (*c.web) {
            EXPECT_EQ(dlg->m_lnkWeb->text(), QString::fromUtf8(c.web));
        }
    }
    // Clears Web so the two screenshots below show the default wording.
    CIniFile(CUpgradePackage::SettingsFileOf(m_folder)).WriteString("MainApp", "Web", "");
    Route("/version.xml", Ok(Xml("1.0.10.0", m_server.url("/pkg/TQBSetup.sh")).toUtf8()));
    auto offered = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(offered.get()); }));
    Shot(offered.get(), "upgrade_offered");
    Route("/version.xml", Ok(Xml("1.0.2.0", m_server.url("/pkg/TQBSetup.sh")).toUtf8()));
    auto current = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(current.get()); }));
    Shot(current.get(), "upgrade_up_to_date");
}

TEST_F(UpgradeDlgTest, DownloadOutcomesLeaveTheFolderClean) {
    // The package is a shell script padded to about 200 KB, so it arrives in more than one piece
    // and the short-body and stall replies can cut it off partway.
    const QByteArray package = "#!/bin/sh\necho package\n" + QByteArray(200000, '#') + "\n";
    const QString good = Sha(package);
    struct Case {
        const char* name;
        HttpReply reply;
        QString sha;
        bool ok;
    };
    // Declares the full length but sends only 1000 bytes, so the transfer ends short.
    HttpReply shortBody = Ok(package.left(1000));
    shortBody.declaredLength = package.size();
    HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "gone";
    HttpReply stall = Ok(package);
    stall.pieceDelayMs = 8000;
    HttpReply empty = Ok(QByteArray());
    // In the empty case the checksum matches the empty body, yet the download must still fail. An
    // empty package is refused even when its checksum agrees.
    const Case cases[] = {
        {"complete", Ok(package), good, true},
        {"short body", shortBody, good, false},
        {"404", missing, good, false},
        {"stall", stall, good, false},
        {"bad sha256", Ok(package), QString(64, u'0'), false},
        {"empty", empty, Sha(QByteArray()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no Upgrade directory, so the final check that nothing is left sees
        // only what this download wrote.
        QDir(m_folder + "Upgrade").removeRecursively();
        Route("/version.xml",
              Ok(Xml("1.0.10.0", m_server.url("/pkg/TQBSetup.sh?from=test"), c.sha).toUtf8()));
        Route("/pkg/TQBSetup.sh?from=test", c.reply);
        // On success, the first box is the install question, and false means later. On failure,
        // the first box is the error, which has OK as its only visible choice.
        BoxAnswers boxes({false, true});  // later, please; OK to a failure
        auto dlg = Open();
        // Only the first two cases, the success and the short body, save a screenshot: one of the
        // ready state and one of the failed state.
        const bool first = &c == &cases[0] || &c == &cases[1];
        boxes.onBox = [&] {
            if (first) Shot(dlg.get(), c.ok ? "upgrade_ready" : "upgrade_download_failed");
        };
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
        ASSERT_EQ(dlg->GetState(), CUpgradeDlg::StateOffered);
        QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
        // The start button disappears as soon as it is clicked, before the download finishes, so
        // it cannot be clicked a second time.
        EXPECT_FALSE(dlg->m_btnStart->isVisible());
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
        if (c.ok) {
            EXPECT_EQ(boxes.texts.value(0),
                      QString::fromUtf8("升级程序下载完成！\r\n安装前需要关闭VeltraneBrivo软件。"
                                        "\r\n是否立即安装？"));
            ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
            EXPECT_EQ(UpgradeFiles(), QStringList({"TQBSetup1.0.10.0.sh", "upgrade.ini"}));
            EXPECT_EQ(Option("DownLoadOK"), "1");
            EXPECT_EQ(Option("install"), "0");
            EXPECT_EQ(Option("filePath"), m_folder + "Upgrade/TQBSetup1.0.10.0.sh");
            QFile kept(m_folder + "Upgrade/TQBSetup1.0.10.0.sh");
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), package);
            EXPECT_EQ(CUpgradePackage::IsPackageReady(m_folder, "TQBSetup1.0.10.0.sh"), 1);
        } else {
            EXPECT_TRUE(
                boxes.texts.value(0).startsWith(QString::fromUtf8("VeltraneBrivo软件升级失败!")))
                << boxes.texts.value(0).toStdString();
            EXPECT_EQ(dlg->GetState(), CUpgradeDlg::StateDownloadFailed);
            // After a failure, the progress bar is hidden again and the Upgrade directory has
            // nothing in it, not even a partial file or upgrade.ini.
            EXPECT_FALSE(dlg->m_barProgress->isVisible());
            EXPECT_TRUE(UpgradeFiles().isEmpty()) << UpgradeFiles().join(',').toStdString();
            EXPECT_TRUE(dlg->isVisible()) << "only closing is left";
        }
    }
}

// What the user is told for each description and package, and that nothing unchecked is
// kept: a good package is kept under its link's name and offered again at the next start; a
// description without a usable checksum, one that is not XML or too large is refused before
// any download; a package that differs from its checksum or is not on the server is not kept.
TEST_F(UpgradeDlgTest, OnlyACheckedPackageIsOfferedOrKept) {
    const QByteArray package = "#!/bin/sh\necho 1.1.0.1\n" + QByteArray(50000, '#') + "\n";
    const QString link = m_server.url("/pkg/TQBSetup1.1.0.1.sh");
    const QString failed = QString::fromUtf8("VeltraneBrivo软件升级失败!\r\n");
    const QString incomplete = QString::fromUtf8("升级服务器提供的升级信息不完整，请稍后重试!");
    const QString tooLarge = QString::fromUtf8("升级服务器返回的版本信息过大，请稍后重试!");
    HttpReply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    missing.body = "<html>not found</html>";
    // Puts 300 KiB of 'x' into the description. The "oversized" case expects this to be refused
    // under the default cap. The "beyond the client's cap" case lowers the cap to 100 KiB and
    // expects the same message.
    const QByteArray longDescription =
        Xml("1.1.0.1", link, Sha(package))
            .replace("<description>", "<description>" + QString(300 * 1024, u'x'))
            .toUtf8();
    struct Case {
        const char* name;
        QByteArray description;
        HttpReply package;
        qint64 replyCap;  // the client's cap on a reply (0: as it is)
        bool offered;
        QString message;  // the first box (a prefix for a failed download)
    };
    const Case cases[] = {
        {"good", Xml("1.1.0.1", link, Sha(package)).toUtf8(), Ok(package), 0, true,
         QString::fromUtf8("升级程序下载完成！\r\n安装前需要关闭VeltraneBrivo软件。\r\n"
                           "是否立即安装？")},
        {"sha256 missing", Xml("1.1.0.1", link, QString()).toUtf8(), Ok(package), 0, false,
         incomplete},
        {"sha256 empty", Xml("1.1.0.1", link, QStringLiteral("")).toUtf8(), Ok(package), 0, false,
         incomplete},
        {"sha256 not hexadecimal", Xml("1.1.0.1", link, "sha-of-the-package").toUtf8(), Ok(package),
         0, false, incomplete},
        {"sha256 different", Xml("1.1.0.1", link, Sha(package + "x")).toUtf8(), Ok(package), 0,
         true, failed + QString::fromUtf8("安装包校验失败")},
        {"malformed", "<?xml version=\"1.0\"?><root><ver><new>1.1.0.1</new><link>", Ok(package), 0,
         false, QString::fromUtf8("升级服务器返回的版本信息格式有误，请稍后重试!")},
        {"oversized", longDescription, Ok(package), 0, false, tooLarge},
        {"beyond the client's cap", longDescription, Ok(package), 100 * 1024, false, tooLarge},
        {"package not on the server", Xml("1.1.0.1", link, Sha(package)).toUtf8(), missing, 0, true,
         failed + QString::fromUtf8("升级服务器上没有找到安装包")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_folder + "Upgrade").removeRecursively();
        CCommonUtil::HttpLimits limits = CCommonUtil::GetHttpLimits();
        // A replyCap of 0 in a case means the default from a fresh HttpLimits. The other limits
        // keep the values set in SetUp.
        limits.replyCap = c.replyCap ? c.replyCap : CCommonUtil::HttpLimits().replyCap;
        CCommonUtil::SetHttpLimits(limits);
        Route("/version.xml", Ok(c.description));
        Route("/pkg/TQBSetup1.1.0.1.sh", c.package);
        // Counts the requests made so far. A description that is refused must add exactly one
        // request, the description itself, which shows the package was never fetched.
        const qsizetype asked = m_server.requests().size();
        BoxAnswers boxes({false, true});  // later, please; OK to a failure
        auto dlg = Open();
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
        EXPECT_EQ(dlg->GetState(),
                  c.offered ? CUpgradeDlg::StateOffered : CUpgradeDlg::StateCheckFailed);
        // Only offered cases get a click. Refused ones never show the start button, and their
        // first box is the check's error.
        if (c.offered) QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
        EXPECT_FALSE(dlg->m_btnStart->isVisible());
        ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
        EXPECT_TRUE(boxes.texts.value(0).startsWith(c.message))
            << boxes.texts.value(0).toStdString();
        // For every case but the good one, the Upgrade directory must end up empty.
        if (&c != &cases[0]) {
            EXPECT_TRUE(UpgradeFiles().isEmpty()) << UpgradeFiles().join(',').toStdString();
            if (!c.offered) {
                EXPECT_EQ(m_server.requests().size(), asked + 1) << "no package is fetched";
            }
            continue;
        }
        // Kept under the name the link gives it, and offered again at the next start.
        ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
        EXPECT_EQ(UpgradeFiles(), QStringList({"TQBSetup1.1.0.1.sh", "upgrade.ini"}));
        const QString name =
            CUpgradePackage::KeptName(CUpgradePackage::PackageName("", link), "1.1.0.1");
        EXPECT_EQ(name, "TQBSetup1.1.0.1.sh");
        EXPECT_EQ(Option("filePath"), m_folder + "Upgrade/" + name);
        EXPECT_EQ(CUpgradePackage::IsPackageReady(m_folder, name), 1);
        // Without this, the old watcher would still be polling and would answer the next dialog's
        // box with its leftover true.
        boxes.Stop();  // the next start's box is answered by its own watcher
        BoxAnswers next({false});
        // Opening with the kept file as the installer makes the dialog ask the install question at
        // once, with the same text as the first run. It is answered with later, and the kept file
        // stays.
        auto again = Open(m_folder + "Upgrade/" + name);
        ASSERT_TRUE(WaitFor([&] { return !next.texts.isEmpty(); }));
        EXPECT_EQ(next.texts.value(0), c.message);
        ASSERT_TRUE(WaitFor([&] { return !again->isVisible(); }));
        EXPECT_EQ(UpgradeFiles(), QStringList({"TQBSetup1.1.0.1.sh", "upgrade.ini"}));
    }
}

TEST_F(UpgradeDlgTest, AKeptPackageThatIsNotThePublishedOneIsNotInstalled) {
    QDir().mkpath(m_folder + "Upgrade");
    const QString kept = m_folder + "Upgrade/TQBSetup1.1.0.1.sh";
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch tampered\n");
    }
    // The description's checksum belongs to "#!/bin/sh\n", not to the kept bytes, and its link is
    // empty. The kept file can only be checked, never fetched again.
    Route("/version.xml", Ok(Xml("1.1.0.1", "", Sha("#!/bin/sh\n")).toUtf8()));
    BoxAnswers boxes({true, true});
    auto dlg = Open(kept);
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_TRUE(boxes.texts.value(0).startsWith(
        QString::fromUtf8("VeltraneBrivo软件升级失败!\r\n安装包校验失败")))
        << boxes.texts.value(0).toStdString();
    EXPECT_EQ(dlg->GetState(), CUpgradeDlg::StateDownloadFailed);
    // The file that failed the check is deleted, and its script never ran: running it would have
    // created the tampered file.
    EXPECT_FALSE(QFile::exists(kept)) << "not offered again at the next start";
    EXPECT_FALSE(QFile::exists(m_folder + "tampered"));
}

TEST_F(UpgradeDlgTest, AFailedMoveIsReported) {
    // Something of the kept name is in the way and cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(m_folder + "Upgrade/TQBSetup1.0.10.0.sh/inside"));
    Route("/version.xml",
          Ok(Xml("1.0.10.0", m_server.url("/pkg/TQBSetup.sh"), Sha("#!/bin/sh\n")).toUtf8()));
    Route("/pkg/TQBSetup.sh", Ok("#!/bin/sh\n"));
    BoxAnswers boxes({false, true});
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return dlg->GetState() == CUpgradeDlg::StateFinished; }));
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].startsWith(
        QString::fromUtf8("VeltraneBrivo软件升级失败!\r\n无法保存安装包")))
        << boxes.texts[1].toStdString();
    // When the move fails, filePath stays empty, so nothing points at a package that is not there.
    EXPECT_TRUE(Option("filePath").isEmpty()) << "nothing recorded for a package that is not there";
}

TEST_F(UpgradeDlgTest, CancelStopsTheDownloadAndLeavesNothing) {
    HttpReply slow = Ok(QByteArray(100000, 'x'));
    // Two minutes between pieces, so the download is still running when Cancel is clicked.
    slow.pieceDelayMs = 120000;
    Route("/version.xml", Ok(Xml("1.0.10.0", m_server.url("/pkg/TQBSetup.sh")).toUtf8()));
    Route("/pkg/TQBSetup.sh", slow);
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
    ASSERT_EQ(dlg->GetState(), CUpgradeDlg::StateDownloading);
    EXPECT_TRUE(dlg->m_barProgress->isVisible());
    // Waits for the second request, the package after the description, so that Cancel lands during
    // the transfer and not before it.
    ASSERT_TRUE(WaitFor([&] { return m_server.requests().size() >= 2; }));
    Shot(dlg.get(), "upgrade_downloading");
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(dlg->m_btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    // The elapsed time must be shorter than the piece delay. Cancel must not wait for the pending
    // piece to arrive.
    EXPECT_LT(timer.elapsed(), slow.pieceDelayMs) << "the transfer stops at once";
    EXPECT_TRUE(UpgradeFiles().isEmpty()) << UpgradeFiles().join(',').toStdString();
}

TEST_F(UpgradeDlgTest, InstallsARealPackageAfterTheMainProgramQuits) {
    QString sha;
    const QByteArray package = MakePackage("1.2.0.0", &sha);
    ASSERT_FALSE(package.isEmpty());
    // The user's own files in the program folder.
    TestFolder unused;
    auto put = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(m_folder + name).path());
        QFile f(m_folder + name);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    // These contents differ from the staged ones in MakePackage. After the install, the user's
    // versions must still be there.
    put("data.info", "the user's books");
    put("web.info", "the user's web data");
    put("TQBMain.ini", "[SYSCONFIG]\nUSER=1\n");
    put("Backup/MT20250101000000.bak", "the user's backup");
    // The running main program obeys the quit command, so stopping it should end with
    // QuitOnRequest.
    StandIn main(m_folder, "quit");
    ASSERT_TRUE(main.Ready());
    Route("/version.xml",
          Ok(Xml("1.2.0.0", m_server.url("/pkg/TQBSetup1.2.0.0.sh"), sha).toUtf8()));
    Route("/pkg/TQBSetup1.2.0.0.sh", Ok(package));

    // Install now; OK to the result.
    BoxAnswers boxes({true, true}, {"upgrade_ready_question", "upgrade_installed"});
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    EXPECT_EQ(dlg->CurrentVersion(), CPlatform::BuildVersion());
    ASSERT_EQ(dlg->GetState(), CUpgradeDlg::StateOffered);
    QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return dlg->GetState() == CUpgradeDlg::StateFinished; }, 60000));
    EXPECT_EQ(dlg->result(), QDialog::Accepted) << dlg->LastError().toStdString();
    EXPECT_EQ(boxes.texts.value(1), QString::fromUtf8("VeltraneBrivo软件升级成功！"));
    EXPECT_EQ(dlg->LastStopResult(), int(CMainProgramStopper::QuitOnRequest));
    EXPECT_TRUE(main.WaitEnded(5000)) << "the main program quit before the install";

    EXPECT_EQ(CPlatform::FileVersionOf(m_folder + "TQBMain"), "1.2.0.0");
    EXPECT_TRUE(QFile::exists(m_folder + "newfile.txt"));
    EXPECT_TRUE(QFile::exists(m_folder + "template/new.xlsx"));
    auto read = [&](const QString& name) {
        QFile f(m_folder + name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // The user's data, settings and backup are untouched, and the packer's backup file did not
    // arrive. The package is still kept after the install.
    EXPECT_EQ(read("data.info"), "the user's books");
    EXPECT_EQ(read("web.info"), "the user's web data");
    EXPECT_EQ(read("TQBMain.ini"), "[SYSCONFIG]\nUSER=1\n");
    EXPECT_EQ(read("Backup/MT20250101000000.bak"), "the user's backup");
    EXPECT_FALSE(QFile::exists(m_folder + "Backup/MT20260101000000.bak"));
    EXPECT_EQ(UpgradeFiles(), QStringList({"TQBSetup1.2.0.0.sh", "upgrade.ini"}));
    EXPECT_EQ(Option("DownLoadOK"), "1");
}

TEST_F(UpgradeDlgTest, AMainProgramThatWillNotStopIsNotInstalledOver) {
    QString sha;
    const QByteArray package = MakePackage("1.2.0.0", &sha);
    ASSERT_FALSE(package.isEmpty());
    // This main program ignores both the quit command and the signal, so the stop gives up after
    // the waits set in Open.
    StandIn main(m_folder, "stubborn");
    ASSERT_TRUE(main.Ready());
    Route("/version.xml", Ok(Xml("1.2.0.0", m_server.url("/pkg/TQBSetup.sh"), sha).toUtf8()));
    Route("/pkg/TQBSetup.sh", Ok(package));
    // No screenshot for the install question; the second box, saying it is still running, is
    // saved.
    BoxAnswers boxes({true, true}, {"", "upgrade_still_running"});
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return dlg->GetState() == CUpgradeDlg::StateFinished; }, 60000));
    EXPECT_TRUE(
        boxes.texts.value(1).startsWith(QString::fromUtf8("VeltraneBrivo软件仍在运行，无法安装。")))
        << boxes.texts.value(1).toStdString();
    EXPECT_TRUE(main.Running());
    EXPECT_FALSE(QFile::exists(m_folder + "newfile.txt"));
    // Nothing was unpacked: there is no new file and TQBMain keeps its version.
    EXPECT_EQ(CPlatform::FileVersionOf(m_folder + "TQBMain"), CPlatform::BuildVersion());
    // Kept for the main program to offer at its next start.
    EXPECT_EQ(Option("filePath"), m_folder + "Upgrade/TQBSetup1.2.0.0.sh");
    EXPECT_EQ(CUpgradePackage::IsPackageReady(m_folder, "TQBSetup1.2.0.0.sh"), 1);
}

TEST_F(UpgradeDlgTest, InstallerModeOffersOnlyANewerVersion) {
    QString sha;
    const QByteArray bytes = MakePackage("1.2.0.0", &sha);
    ASSERT_FALSE(bytes.isEmpty());
    QDir().mkpath(m_folder + "Upgrade");
    const QString given = m_folder + "Upgrade/TQBSetup1.2.0.0.sh";
    {
        QFile f(given);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    WriteMain("1.1.0.0");
    // The published version is older than the installed one: no downgrade.
    Route("/version.xml", Ok(Xml("1.0.0.0", "").toUtf8()));
    {
        BoxAnswers boxes({true});
        auto dlg = Open(given);
        ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
        EXPECT_EQ(dlg->GetState(), CUpgradeDlg::StateUpToDate);
        EXPECT_EQ(dlg->m_lblHeading->text(),
                  QString::fromUtf8("VeltraneBrivoV1.1.0.0新增功能说明："));
        // Over 100 ms the 10 ms watcher gets several ticks to catch any box. The list staying
        // empty shows that none appeared.
        QTest::qWait(100);
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    // Newer: the question comes at once. Later keeps the given file where it is.
    Route("/version.xml", Ok(Xml("1.2.0.0", "", Sha(bytes)).toUtf8()));
    {
        BoxAnswers boxes({false});
        auto dlg = Open(given);
        ASSERT_TRUE(WaitFor([&] { return !dlg->isVisible(); }));
        EXPECT_EQ(boxes.texts.size(), 1);
        // Later leaves the given file where it is, and records its path as the package to offer.
        EXPECT_EQ(Option("DownLoadOK"), "1");
        EXPECT_EQ(Option("install"), "0");
        EXPECT_EQ(Option("filePath"), given);
        EXPECT_FALSE(QFile::exists(m_folder + "newfile.txt"));
    }
    // Install now: nothing runs, so the package goes straight in.
    {
        BoxAnswers boxes({true, true});
        auto dlg = Open(given);
        ASSERT_TRUE(WaitFor([&] { return dlg->GetState() == CUpgradeDlg::StateFinished; }, 60000));
        EXPECT_EQ(dlg->result(), QDialog::Accepted) << dlg->LastError().toStdString();
        EXPECT_TRUE(QFile::exists(m_folder + "newfile.txt"));
        EXPECT_EQ(CPlatform::FileVersionOf(m_folder + "TQBMain"), "1.2.0.0");
    }
}

TEST_F(UpgradeDlgTest, FailedInstallIsReported) {
    // A package that fails half-way: the user hears of it; no success is shown.
    const QByteArray broken = "#!/bin/sh\necho 'cannot unpack' >&2\nexit 2\n";
    Route("/version.xml",
          Ok(Xml("1.2.0.0", m_server.url("/pkg/TQBSetup.sh"), Sha(broken)).toUtf8()));
    Route("/pkg/TQBSetup.sh", Ok(broken));
    BoxAnswers boxes({true, true});
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    QTest::mouseClick(dlg->m_btnStart, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return dlg->GetState() == CUpgradeDlg::StateFinished; }, 60000));
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    ASSERT_EQ(boxes.texts.size(), 2);
    EXPECT_TRUE(boxes.texts[1].startsWith(QString::fromUtf8("VeltraneBrivo软件升级失败!")));
    EXPECT_TRUE(boxes.texts[1].contains("cannot unpack")) << boxes.texts[1].toStdString();
}

TEST_F(UpgradeDlgTest, LinkTitleAndAbout) {
    CIniFile ini(CUpgradePackage::SettingsFileOf(m_folder));
    // A 70-character title is expected to appear cut down to its first 63 characters.
    ini.WriteString("MainApp", "Title", QString(70, u'长'));
    ini.WriteString("MainApp", "Link", "http://127.0.0.1:1/shop");
    Route("/version.xml", Ok(Xml("1.0.2.0", "").toUtf8()));
    auto dlg = Open();
    ASSERT_TRUE(WaitFor([&] { return Settled(dlg.get()); }));
    EXPECT_EQ(dlg->windowTitle(), QString(63, u'长'));
    Shot(dlg.get(), "upgrade_long_title");

    CSkinLink* link = dlg->m_lnkWeb;
    // The link is drawn in one color normally and in blue while the mouse is over it. Moving the
    // mouse away must end the hover.
    EXPECT_EQ(link->CurrentColor(), QColor(0x2A, 0x3C, 0x64));
    QTest::mouseMove(link, QPoint(5, 5));
    EXPECT_TRUE(WaitFor([&] { return link->IsHovering(); }, 3000));
    EXPECT_EQ(link->CurrentColor(), QColor(0, 0, 255));
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_opened, QStringList({"http://127.0.0.1:1/shop"}));
    QTest::mouseMove(dlg.get(), QPoint(300, 20));
    EXPECT_TRUE(WaitFor([&] { return !link->IsHovering(); }, 3000));
    // With the address cleared, a click must not reach the opener; the list keeps the single
    // earlier entry.
    link->SetURL(QString());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(m_opened.size(), 1) << "an empty address opens nothing";

    QString name;
    // Registered before ShowAbout. The check of name just after ShowAbout relies on the handler
    // having read the label and clicked OK by the time ShowAbout returns.
    const ModalWait wait = WhenModal<CAboutDlg>([&](CAboutDlg* about) {
        name = about->m_pName->text();
        about->grab().save(ScreenshotPath("upgrade_about.png"));
        QTest::mouseClick(about->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    dlg->ShowAbout();
    EXPECT_EQ(name, QString::fromUtf8("upgrade 1.0 版"));
}

}  // namespace
