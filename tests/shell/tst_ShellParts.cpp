// The shell's smaller parts: the guidance bubbles and what follows them, the session end and
// the work it waits for (the book's saves folded into its file once its log is gone among
// it), and the tray menu's greying and look.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

#include "CAppDatabase.h"
#include "CExitHold.h"
#include "CGuideTips.h"
#include "CSessionEnd.h"
#include "CSkinBtn.h"
#include "CSkinMenu.h"
#include "CTrayIcon.h"
#include "CrashedSaves.h"
#include "FaultVfs.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

class ShellParts : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
    }
};

TEST_F(ShellParts, GuidanceStepsWithoutBubbles) {
    const QRect strip(100, 200, 600, 30);
    EXPECT_EQ(CGuideTips::BubbleRect(strip, 180), QRect(280, 190, 220, 80));
    struct Case {
        int step;
        QString selected;
        int restarts;
    };
    const Case cases[] = {{2, "", 0}, {3, "收入", 0}, {5, "", 1}, {9, "", 0}};
    for (const Case& c : cases) {
        QString selected;
        int restarts = 0;
        const QRect last = CGuideTips::Run(
            c.step, strip, [&](const QString& t) { selected = t; }, [&] { ++restarts; });
        EXPECT_EQ(selected, c.selected) << c.step;
        EXPECT_EQ(restarts, c.restarts) << c.step;
        EXPECT_TRUE(last.isEmpty()) << c.step;
    }
}

TEST_F(ShellParts, SigtermBecomesOneEndRequest) {
    CSessionEnd end;
    QSignalSpy spy(&end, &CSessionEnd::EndRequested);
    ::raise(SIGTERM);
    EXPECT_TRUE(spy.wait(30000));
    ::raise(SIGTERM);
    QTest::qWait(50);
    EXPECT_EQ(spy.count(), 1);
}

// Starts this test program as another program that runs only the test named, the variable
// set that lets that test run.
void startAsPart(QProcess& child, const char* variable, const QString& value, const char* test) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
}

// What a program does in SessionEndWaitsForAHold (below) when this test program is started as
// one: it holds work that must end, its session ends, and it keeps the hold until it reads a
// line; then it never ends by itself.
TEST(SessionEndChild, HoldsUntilToldThenHangs) {
    if (qEnvironmentVariableIsEmpty("TQB_SESSION_END_CHILD"))
        GTEST_SKIP() << "another program's part, run by the test below only";
    CSessionEnd end;
    CSessionEnd::SetForcedExitCode(7);
    {
        const CExitHold hold;
        ::raise(SIGTERM);
        std::string line;
        std::getline(std::cin, line);
        std::fputs("released\n", stdout);
        std::fflush(stdout);
    }
    for (;;) ::pause();
}

// The end of the session does not end a program in the middle of work that must end (the book
// being written to a file of its own), however long that takes beyond the deadline; once the
// work is done the program has the deadline again, and one that still does not end is ended
// then, with the exit code it set.
TEST(SessionEnd, WaitsForAHold) {
    QProcess child;
    startAsPart(child, "TQB_SESSION_END_CHILD", "1", "SessionEndChild.HoldsUntilToldThenHangs");
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray errors;
    const char* const waits = "the exit waits for work that must end";
    // Past the deadline, the work still held.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            errors += child.readAllStandardError();
            return errors.contains(waits) || child.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_TRUE(errors.contains(waits)) << errors.toStdString();
    EXPECT_FALSE(errors.contains("exit forced")) << errors.toStdString();
    child.write("go\n");
    EXPECT_TRUE(child.waitForFinished(60000));
    errors += child.readAllStandardError();
    EXPECT_TRUE(child.readAllStandardOutput().contains("released"));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 7);
    EXPECT_GT(errors.indexOf("exit forced after the deadline"), errors.indexOf(waits))
        << errors.toStdString();
}

// What a program does in SessionEndGivesTheDeadlineAgainAfterAHoldThatEndsBeforeIt (below) when
// this test program is started as one: its session ends, it holds work that must end until
// 300 ms of the deadline are left, then it lives on another 600 ms and never ends by itself.
TEST(SessionEndChild, HoldsUntilJustBeforeTheDeadlineThenHangs) {
    if (qEnvironmentVariableIsEmpty("TQB_SESSION_END_CHILD_SHORT"))
        GTEST_SKIP() << "another program's part, run by the test below only";
    CSessionEnd end;
    CSessionEnd::SetForcedExitCode(7);
    ::raise(SIGTERM);
    {
        const CExitHold hold;
        while (CSessionEnd::RemainingMs() > 300) ::usleep(10000);
    }
    std::fputs("released\n", stdout);
    std::fflush(stdout);
    ::usleep(600 * 1000);
    std::fputs("alive\n", stdout);
    std::fflush(stdout);
    for (;;) ::pause();
}

// Work that must end and ends just before the deadline (a book kept within the first seconds)
// leaves the program the whole deadline from its end, as work that runs past it does: what the
// exit does after it is not cut off at the deadline counted from the request.
TEST(SessionEnd, GivesTheDeadlineAgainAfterAHoldThatEndsBeforeIt) {
    QProcess child;
    startAsPart(child, "TQB_SESSION_END_CHILD_SHORT", "1",
                "SessionEndChild.HoldsUntilJustBeforeTheDeadlineThenHangs");
    ASSERT_TRUE(child.waitForStarted(30000));
    EXPECT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray errors = child.readAllStandardError();
    EXPECT_TRUE(out.contains("released") && out.contains("alive"))
        << out.toStdString() << errors.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 7);
    EXPECT_TRUE(errors.contains("exit forced after the deadline")) << errors.toStdString();
}

// What a program does in SessionEndWaitsForTheFoldOfABookWhoseLogIsGone (below) when this test
// program is started as one: its book's log is deleted while saves are in it alone, its session
// ends, and it closes the book, its fold into the book's file held at the tenth page until it
// reads a line.
TEST(SessionEndChild, ClosesABookWhoseLogIsGone) {
    const QString folder = qEnvironmentVariable("TQB_SESSION_END_BOOK");
    if (folder.isEmpty()) GTEST_SKIP() << "another program's part, run by the test below only";
    FaultVfs::Install();
    CSessionEnd end;
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    // No pause comes: none of the saves is folded into the file before the log goes.
    for (int i = 0; i < 20; ++i) app.m_db.execDML(AddEntries(50, QString("save %1").arg(i)));
    ASSERT_TRUE(QFile::remove(folder + "data.info-wal"));
    ::raise(SIGTERM);
    int pages = 0;
    FaultVfs::WatchWrites([&](const char* file) {
        if (!QByteArray(file).endsWith("/data.info") || ++pages != 10) return;
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        std::string line;
        std::getline(std::cin, line);
    });
    app.CloseDatabase();
    FaultVfs::WatchWrites({});
    std::fputs("closed\n", stdout);
    std::fflush(stdout);
}

// The book's log deleted while the program runs leaves the saves since the last fold in the
// program alone, and its close folds them into the book's file: cut short, the file would be
// left half written with no log to make it whole again. The end of the session waits for that
// fold as it waits for a keep, and the book the next start opens holds every save.
TEST(SessionEnd, WaitsForTheFoldOfABookWhoseLogIsGone) {
    TestFolder dir;
    QProcess child;
    startAsPart(child, "TQB_SESSION_END_BOOK", dir.path(),
                "SessionEndChild.ClosesABookWhoseLogIsGone");
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out, errors;
    const auto read = [&] {
        out += child.readAllStandardOutput();
        errors += child.readAllStandardError();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            read();
            return out.contains("held") || child.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_TRUE(out.contains("held")) << out.toStdString() << errors.toStdString();
    // Past the deadline, the fold held.
    const char* const waits = "the exit waits for work that must end";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            read();
            return errors.contains(waits) || child.state() == QProcess::NotRunning;
        },
        60000));
    EXPECT_FALSE(errors.contains("exit forced")) << errors.toStdString();
    child.write("go\n");
    EXPECT_TRUE(child.waitForFinished(60000));
    read();
    EXPECT_TRUE(out.contains("closed")) << out.toStdString() << errors.toStdString();

    CAppDatabase book(dir.path());
    QString error;
    ASSERT_TRUE(book.OpenDatabase(&error)) << error.toStdString();
    EXPECT_EQ(book.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
    EXPECT_EQ(book.m_db.execScalar("select count(*) from Income where project like 'save %';"),
              1000);
}

TEST_F(ShellParts, TrayMenuGreying) {
    CTrayIcon::SetTrayAvailable(true);
    QWidget window;
    CTrayIcon tray(&window, true);
    EXPECT_EQ(tray.ShowAction()->text(), QString("显示主界面"));
    EXPECT_EQ(tray.ExitAction()->text(), QString("退    出"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    tray.UpdateMenu();
    EXPECT_FALSE(tray.ShowAction()->isEnabled());
    EXPECT_TRUE(tray.ExitAction()->isEnabled());

    // A modal dialog of the window: exit greyed; the double click hides both, the next brings
    // both back.
    QDialog dlg(&window);
    bool checked = false;
    QTimer::singleShot(0, &dlg, [&] {
        tray.UpdateMenu();
        EXPECT_FALSE(tray.ExitAction()->isEnabled());
        tray.ToggleWindow();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(dlg.isVisible());
        tray.UpdateMenu();
        EXPECT_TRUE(tray.ShowAction()->isEnabled());
        tray.ToggleWindow();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(dlg.isVisible());
        checked = true;
        dlg.accept();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);  // hiding did not end its modal loop
    EXPECT_TRUE(checked);

    // "显示主界面" brings a minimised window back.
    window.showMinimized();
    tray.UpdateMenu();
    EXPECT_TRUE(tray.ShowAction()->isEnabled());
    QSignalSpy spy(&tray, &CTrayIcon::MenuCommand);
    tray.ShowAction()->trigger();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), int(CTrayIcon::CmdShowMain));
    tray.ShowWindow();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    CTrayIcon::SetTrayAvailable(std::nullopt);
}

// The tray's menu is opened again and again during a run; each time it has its rounded shape
// and none of its frame's key colour shows in the corners.
TEST_F(ShellParts, TrayMenuKeepsItsShapeAtEveryOpening) {
    CSkinMenu::GetInstance()->SetDefaultBitmaps();
    CTrayIcon::SetTrayAvailable(true);
    QWidget window;
    CTrayIcon tray(&window, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* menu = tray.Menu();
    for (int opening = 1; opening <= 3; ++opening) {
        // Where the tray puts it after a right-click on the icon.
        menu->popup(QPoint(600, 400));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_TRUE(CSkinMenu::GetInstance()->IsSkinned(menu));
        EXPECT_FALSE(menu->mask().isEmpty()) << "opening " << opening;
        EXPECT_EQ(KeyPixelsShown(menu), 0) << "opening " << opening;
        EXPECT_TRUE(SaveShapedShot(menu, QStringLiteral("tray_menu_%1.png").arg(opening), 12));
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
        EXPECT_FALSE(CSkinMenu::GetInstance()->IsEnabled());
    }
    CTrayIcon::SetTrayAvailable(std::nullopt);
}

}  // namespace
