// The program itself meeting a per-user socket folder it cannot use, and a running copy it
// cannot reach: a start always ends in a window or a message, and only the program folder's
// lock makes a start give way to a running copy.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include "CInstanceChannel.h"
#include "CSkinMessageBox.h"
#include "CSkinMsgDlg.h"
#include "CZelMainApp.h"
#include "LockHolder.h"
#include "ProgramStart.h"
#include "MainWindowKit.h"
#include "PerUserFolders.h"
#include "ProductTitle.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

QString NameOf(const QString& folder) { return CZelMainApp::InstanceName(folder); }

// The program has shown its main window the given number of times in the folder and holds
// the folder's name.
bool IsUp(const QString& folder, int times = 1) {
    return LogTextOf(folder).count(QStringLiteral("主窗口已显示")) >= times &&
           CInstanceChannel::IsHeld(NameOf(folder));
}

// A folder of the test for the program, with a trailing '/'.
QString ProgramFolderIn(const TestFolder& dir) {
    const QString folder = dir.file(QStringLiteral("program/"));
    QDir().mkpath(folder);
    return folder;
}

// A per-user folder that anyone could have made before the owner starts neither keeps the
// window from showing nor a second start from bringing it back; the folder is left as it was,
// and the program's own fresh folder goes with it.
TEST(StartChannel, AnUnsafePerUserFolderKeepsTheStartAndTheSecondStartWorking) {
    for (const UnsafeFolderCase& c : UnsafeTmpFolders()) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString folder = ProgramFolderIn(dir);
        PerUserFolders places;
        ASSERT_TRUE(c.make(places));
        const QString before = StateOf(places.Tmp());
        ProgramStart first(folder);
        TQB_TRY_VERIFY_T(IsUp(folder) || !first.IsRunning(), 60000);
        ASSERT_TRUE(first.IsRunning()) << first.Errors().toStdString();
        EXPECT_TRUE(QFileInfo::exists(CInstanceChannel::RecordPathOf(NameOf(folder))));
        EXPECT_EQ(places.PrivateFolders().size(), 1);
        {
            ProgramStart second(folder);
            EXPECT_EQ(second.Ended(), 0);
            EXPECT_FALSE(second.Errors().contains(CZelMainApp::AlreadyRunningText(folder)));
        }
        TQB_TRY_VERIFY_T(LogTextOf(folder).contains("CZelMainApp::OnCommand show"), 60000);
        EXPECT_EQ(LogTextOf(folder).count(QStringLiteral("主窗口已显示")), 1);
        // As the upgrade program stops it.
        EXPECT_TRUE(CInstanceChannel::Send(NameOf(folder), CInstanceChannel::CommandQuit, 30000));
        EXPECT_EQ(first.Ended(), 0);
        EXPECT_EQ(StateOf(places.Tmp()), before);
        EXPECT_TRUE(places.PrivateFolders().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(CInstanceChannel::RecordPathOf(NameOf(folder))));
    }
}

// A running copy that a second start cannot tell to show itself (one that takes no calls, or
// another user's) is named in a message that waits for the user; the start opens nothing.
TEST(StartChannel, ARunningCopyThatCannotBeToldIsNamedInAMessage) {
    struct Case {
        const char* what;
        // Starts the running copy; false when it could not.
        std::function<bool(const QString& folder, std::unique_ptr<ProgramStart>& copy,
                           std::unique_ptr<LockHolder>& lock)>
            run;
    } cases[] = {
        {"a copy without a place for its calls",
         [](const QString& folder, std::unique_ptr<ProgramStart>& copy,
            std::unique_ptr<LockHolder>&) {
             copy = std::make_unique<ProgramStart>(folder);
             if (!QTest::qWaitFor([&] { return IsUp(folder) || !copy->IsRunning(); }, 60000))
                 return false;
             return copy->IsRunning() && LogTextOf(folder).contains(QStringLiteral("没有命令通道"));
         }},
        {"the folder's lock held by another process, its text saying nothing",
         [](const QString& folder, std::unique_ptr<ProgramStart>&,
            std::unique_ptr<LockHolder>& lock) {
             lock = std::make_unique<LockHolder>(CInstanceChannel::LockPathOf(NameOf(folder)));
             return lock->Holds();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString folder = ProgramFolderIn(dir);
        PerUserFolders places;
        ASSERT_TRUE(places.RemoveTmp());
        std::unique_ptr<ProgramStart> copy;
        std::unique_ptr<LockHolder> lock;
        ASSERT_TRUE(c.run(folder, copy, lock));
        const QStringList files = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
        ProgramStart second(folder);
        const QString text = CZelMainApp::AlreadyRunningText(folder);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return second.Errors().contains(text) || !second.IsRunning(); }, 60000));
        EXPECT_TRUE(second.IsRunning()) << "the message waits for the user";
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder)));
        second.terminate();
        EXPECT_EQ(second.Ended(), 1);
        EXPECT_FALSE(LogTextOf(folder).contains("CZelMainApp::OnCommand show"));
        if (!copy) {
            // Nothing was opened, made or taken, but for the lines of the log.
            QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
            after.removeAll("log1.txt");
            EXPECT_EQ(after.join(' ').toStdString(), files.join(' ').toStdString());
            continue;
        }
        EXPECT_TRUE(copy->IsRunning());
        copy->terminate();
        EXPECT_EQ(copy->Ended(), 0);
    }
}

// The message as the user meets it, for a look at the screenshot: the program folder of an
// installation as deep as a user's may be.
TEST(StartChannel, TheMessageOfACopyThatCannotBeTold) {
    ASSERT_TRUE(LinkSkinImages());
    const QString text = CZelMainApp::AlreadyRunningText(QStringLiteral("/home/店主/应用/记账本/"));
    bool seen = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen) return;
        seen = true;
        EXPECT_EQ(box->Text(), text);
        EXPECT_TRUE(SaveShapedShot(box, QStringLiteral("start_already_running.png")));
        QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    look.start(20);
    SkinMessageBox(ProductTitle(), text, 0x30, 0);
    EXPECT_TRUE(seen);
}

}  // namespace
