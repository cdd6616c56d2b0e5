// The program `upgrade` itself: one running copy per program folder, found by its name whatever
// its window is called; a second start brings the first to the front and ends.
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "CIniFile.h"
#include "CInstanceChannel.h"
#include "CUpgradePackage.h"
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

}  // namespace
