// The shell's smaller parts: the guidance bubbles and what follows them, the session end, and
// the tray menu's greying and look.
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

#include "CGuideTips.h"
#include "CSessionEnd.h"
#include "CSkinBtn.h"
#include "CSkinMenu.h"
#include "CTrayIcon.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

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
