// The program `upgrade` itself: one running copy per program folder, found by its name whatever
// its window is called; a second start brings the first to the front and ends, or says that it
// runs where it cannot.
#include <QDeadlineTimer>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "CIniFile.h"
#include "CInstanceChannel.h"
#include "CSkinMsgDlg.h"
#include "CUpgradeApp.h"
#include "CUpgradePackage.h"
#include "InstallKit.h"
#include "PerUserFolders.h"
#include "TestFolder.h"

namespace {

QProcess* StartUpgrade(QObject* owner) {
    auto* p = new QProcess(owner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p->setProcessEnvironment(env);
    // Nothing listens there: the check fails fast and the window stays open.
    p->start(TQB_UPGRADE_BIN, {QStringLiteral("http://127.0.0.1:1/version.xml")});
    return p;
}

void ExpectOneCopyAtATime() {
    QObject owner;
    // Any title: the main program finds the upgrade program by its name.
    CIniFile(CUpgradePackage::SettingsFileOf(TestProgramFolder()))
        .WriteString("MainApp", "Title", "Another title");
    EXPECT_FALSE(CUpgradePackage::ShowRunningUpgradeProgram(TestProgramFolder()));
    QProcess* first = StartUpgrade(&owner);
    ASSERT_TRUE(first->waitForStarted(10000));
    const QString name = CUpgradePackage::UpgradeServerName(TestProgramFolder());
    // As long as a loaded machine takes to start it; a copy that ends instead stops the wait.
    // The wait is for the copy to take commands, not IsHeld asked over and over: that probe
    // takes the name's lock for a moment, and a copy claiming the name in that moment takes it
    // for held by another copy and ends.
    const QDeadlineTimer deadline(120000);
    while (!CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 5000) &&
           !deadline.hasExpired() && first->state() != QProcess::NotRunning)
        first->waitForFinished(50);
    const bool held = CInstanceChannel::IsHeld(name);
    ASSERT_TRUE(held) << first->readAllStandardError().toStdString() << " exit "
                      << first->exitCode();
    EXPECT_TRUE(CUpgradePackage::ShowRunningUpgradeProgram(TestProgramFolder()));
    // An installation in another folder is not held up by it.
    TestFolder other;
    EXPECT_FALSE(CUpgradePackage::ShowRunningUpgradeProgram(other.path()));

    QProcess* second = StartUpgrade(&owner);
    EXPECT_TRUE(second->waitForFinished(120000)) << "a second copy ends by itself";
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished(5000);
}

TEST(UpgradeProgram, OneCopyAtATime) { ExpectOneCopyAtATime(); }

// A per-user socket folder that anyone could have made first neither keeps the upgrade
// program from starting nor a second start from finding it.
TEST(UpgradeProgram, OneCopyAtATimeWhateverThePerUserFolder) {
    PerUserFolders places;
    ASSERT_TRUE(UnsafeTmpFolders().back().make(places));
    ExpectOneCopyAtATime();
}

// A running upgrade program that a second start cannot tell to show itself (another user's,
// or one that takes no commands) is named in a message that waits for the user, and the
// second start ends with 1 once it is answered; it opens no window of its own.
TEST(UpgradeProgram, ARunningCopyThatCannotBeToldIsNamedInAMessage) {
    const QString name = CUpgradePackage::UpgradeServerName(TestProgramFolder());
    QLockFile held(CInstanceChannel::LockPathOf(name));
    ASSERT_TRUE(held.tryLock(0));
    const QString text = CUpgradeApp::AlreadyRunningText(TestProgramFolder());
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(TestProgramFolder())));

    // The program itself.
    QObject owner;
    QProcess* second = StartUpgrade(&owner);
    QByteArray errors;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            errors += second->readAllStandardError();
            return QString::fromUtf8(errors).contains(text) ||
                   second->state() == QProcess::NotRunning;
        },
        60000))
        << errors.toStdString();
    EXPECT_EQ(second->state(), QProcess::Running) << "the message waits for the user";
    second->kill();
    second->waitForFinished(10000);

    // Its start as the user answers the message.
    bool seen = false, other = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* box = qobject_cast<CSkinMsgDlg*>(modal);
        if (modal && !box) other = true;
        if (!box || !box->isVisible() || seen) return;
        seen = true;
        EXPECT_EQ(box->Text(), text);
        QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    look.start(20);
    EXPECT_EQ(CUpgradeApp::Run({QStringLiteral("upgrade")}), 1);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(other) << "no window but the message";
}

// Its start finishes or undoes an install that was cut short before it looks at versions; the
// log says which.
TEST(UpgradeProgram, ItsStartMendsAnInstallCutShort) {
    const QString folder = TestProgramFolder();
    const QString work = folder + "Upgrade/installing";
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "cut after the commit" : "cut before the commit");
        ASSERT_TRUE(InstallKit::WriteCutInstall(folder, committed));
        QObject owner;
        QProcess* upgrade = StartUpgrade(&owner);
        ASSERT_TRUE(upgrade->waitForStarted(10000));
        // The log line follows the removal of the work folder: both are waited for.
        const QString said = committed ? QString::fromUtf8("上次被中断的安装已完成")
                                       : QString::fromUtf8("上次被中断的安装已撤销");
        const QDeadlineTimer deadline(120000);
        while ((QFileInfo::exists(work) || !TestLogText().contains(said)) &&
               !deadline.hasExpired() && upgrade->state() != QProcess::NotRunning)
            upgrade->waitForFinished(50);
        EXPECT_FALSE(QFileInfo::exists(work));
        EXPECT_EQ(InstallKit::ReadFile(folder + "TQBMain"), committed ? "new main" : "old main");
        EXPECT_EQ(InstallKit::ReadFile(folder + "upgrade"),
                  committed ? "new upgrade" : "old upgrade");
        EXPECT_TRUE(TestLogText().contains(said)) << TestLogText().toStdString();
        upgrade->kill();
        upgrade->waitForFinished(5000);
        InstallKit::RemoveCutInstall(folder);
    }
}

}  // namespace
