/*
 * Tests the main tab strip in two ways. Pure geometry is checked through static functions: how
 * many tabs fit a width, and where each slot, click area, close spot and close mark lies.
 * Behaviour is checked in a shown strip: selection is signalled by name through a posted event and
 * only the chosen page is visible, and leaving clears hover and press. Tabs that don't fit are
 * offered from an arrow menu and move to the front when chosen, and closing a tab deletes its page
 * and clears every predecessor link to it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "CMainTabCtrl.h"
#include "MainWindowKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class TabCtrl : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no strip is built without its skin images.
    void SetUp() override { ASSERT_TRUE(LinkSkinImages()); }
    // A strip of the given width with the named tabs; the last one closable when asked.
    void build(int width, const QStringList& names, bool lastClosable = false) {
        // Height 37 matches the client rect that the geometry test computes against.
        strip.resize(width, 37);
        for (int i = 0; i < names.size(); ++i)
            strip.AddItem(names[i], QString(), lastClosable && i == names.size() - 1, nullptr,
                          nullptr);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }
    CMainTabCtrl strip;
};

TEST(TabGeometry, HowManyTabsFitAndWhereEachOneLies) {
    struct Case {
        int width;
        int visible;
    } cases[] = {{839, 4}, {104, 0}, {260, 0}, {261, 1}, {1000, 5}, {1360, 8}};
    for (const Case& c : cases) EXPECT_EQ(CMainTabCtrl::VisibleFor(c.width), c.visible) << c.width;

    const QRect client(0, 0, 839, 37);
    struct Slot {
        int i;
        QRect slot;
        QRect click;
    } places[] = {{0, {0, 0, 157, 37}, {36, 0, 85, 37}},
                  {1, {121, 0, 157, 37}, {157, 0, 85, 37}},
                  {3, {363, 0, 157, 37}, {399, 0, 85, 37}}};
    for (const Slot& s : places) {
        EXPECT_EQ(CMainTabCtrl::SlotRect(client, s.i), s.slot) << s.i;
        EXPECT_EQ(CMainTabCtrl::ClickRect(client, s.i), s.click) << s.i;
    }
    // The close spot lies 25 to 40 pixels left of the clickable end; the mark 11 to 20 right.
    const QRect rc = CMainTabCtrl::ClickRect(client, 3);
    // 399 + 85 = 484 is the clickable end of slot 3; 484 - 40 gives the close spot's left edge.
    EXPECT_EQ(CMainTabCtrl::CloseSpot(rc), QRect(484 - 40, 11, 15, 15));
    EXPECT_EQ(CMainTabCtrl::CloseMarkRect(CMainTabCtrl::SlotRect(client, 3)),
              QRect(484 + 11, 14, 9, 9));
}

TEST_F(TabCtrl, SelectingTellsTheOwnerByNameAndShowsOnlyThatPage) {
    build(839, {"收入", "支出", "报表", "设置"}, true);
    QSignalSpy selected(&strip, &CMainTabCtrl::SelectPage);
    QWidget pageA(&strip), pageB(&strip);
    strip.FindItem("收入")->pPage = &pageA;
    strip.FindItem("支出")->pPage = &pageB;
    strip.SelectItem("收入");
    // Posted: the owner hears of it after the caller's handler.
    EXPECT_EQ(selected.count(), 0);
    TQB_TRY_COMPARE(selected.count(), 1);
    EXPECT_EQ(selected.takeFirst().at(0).toString(), QStringLiteral("收入"));
    EXPECT_TRUE(pageA.isVisible());
    ClickTab(&strip, 1);
    TQB_TRY_COMPARE(selected.count(), 1);
    EXPECT_EQ(strip.CurrentItem()->strName, QStringLiteral("支出"));
    // pPrev records the tab that was current before this one was selected.
    EXPECT_EQ(strip.CurrentItem()->pPrev, strip.FindItem("收入"));
    EXPECT_FALSE(pageA.isVisible());
    EXPECT_TRUE(pageB.isVisible());
    strip.FindItem("收入")->pPage = nullptr;
    strip.FindItem("支出")->pPage = nullptr;
    // Unknown names and positions do nothing.
    strip.SelectItem("未知");
    strip.SelectIndex(9);
    // A name already present is not added again, and the existing item keeps its non-closable
    // state.
    strip.AddItem("收入", "again", 1, nullptr, nullptr);
    EXPECT_EQ(strip.ItemCount(), 4);
    EXPECT_FALSE(strip.FindItem("收入")->bClosable);
    // After all posted events are delivered, the count is still 1, so neither the unknown name nor
    // the bad index was selected.
    SettlePostedEvents();
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(TabCtrl, TheMouseHighlightsATabAndLeavingClearsIt) {
    build(839, {"收入", "支出", "报表", "设置"}, true);
    strip.SelectItem("收入");
    QTest::mouseMove(&strip, CMainTabCtrl::ClickRect(strip.rect(), 2).center());
    TQB_TRY_COMPARE(strip.HotItem(), strip.FindItem("报表"));
    QTest::mousePress(&strip, Qt::LeftButton, {},
                      CMainTabCtrl::ClickRect(strip.rect(), 2).center());
    EXPECT_TRUE(strip.IsPressed());
    // Sent straight to the strip, a Leave must clear the hot tab, the press and the arrow hover
    // together.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&strip, &leave);
    EXPECT_EQ(strip.HotItem(), nullptr);
    EXPECT_FALSE(strip.IsPressed());
    EXPECT_FALSE(strip.IsArrowHot());
}

TEST_F(TabCtrl, TabsThatDoNotFitAreCountedAndOfferedFromTheArrow) {
    build(500, {"收入", "支出", "报表", "设置", "备用"});
    // At 500 pixels only two of the five tabs are laid out; the rest go behind the arrow.
    EXPECT_EQ(strip.VisibleCount(), 2);
    strip.SelectItem("收入");
    strip.repaint();
    EXPECT_EQ(strip.ArrowRect(), QRect(475, 7, 22, 23));
    strip.grab().save(ScreenshotPath("tabstrip_overflow.png"));

    QStringList offered;
    // The menu opens inside the mouse click, so it can only be read and driven from a timer that
    // polls for the active popup.
    auto* poll = new QTimer(&strip);
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        for (QAction* a : menu->actions()) offered << a->text();
        // The last entry, 备用: down three times, then Enter.
        for (int i = 0; i < 3; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start(5);
    const QPoint arrow = strip.ArrowRect().center();
    QTest::mouseMove(&strip, arrow);
    TQB_TRY_VERIFY(strip.IsArrowHot());
    QTest::mouseClick(&strip, Qt::LeftButton, {}, arrow);
    // Only the hidden tabs are offered, in strip order.
    EXPECT_EQ(offered, QStringList({"报表", "设置", "备用"}));
    // Chosen from beyond the visible ones: moved to the front and selected.
    EXPECT_EQ(strip.ItemNames(), QStringList({"备用", "收入", "支出", "报表", "设置"}));
    EXPECT_EQ(strip.CurrentItem()->strName, QStringLiteral("备用"));

    // Selecting a hidden tab by name brings it to the front too.
    strip.SelectItem("设置");
    EXPECT_EQ(strip.ItemAt(0)->strName, QStringLiteral("设置"));
    EXPECT_EQ(strip.CurrentItem()->strName, QStringLiteral("设置"));
    // A visible one stays where it is.
    strip.SelectItem("备用");
    // 备用 was pushed to index 1 when 设置 moved to the front, and being visible it is not moved
    // again.
    EXPECT_EQ(strip.ItemAt(1)->strName, QStringLiteral("备用"));
}

TEST_F(TabCtrl, ClosingATabClearsEveryReferenceToIt) {
    build(839, {"收入", "支出", "设置"}, true);
    QSignalSpy flyBack(&strip, &CMainTabCtrl::TabFlyBack);
    QSignalSpy selected(&strip, &CMainTabCtrl::SelectPage);
    strip.SelectItem("设置");
    strip.SelectItem("收入");  // pPrev = 设置
    strip.SelectItem("支出");  // pPrev = 收入
    strip.SelectItem("设置");  // pPrev = 支出
    strip.SelectItem("收入");  // pPrev = 设置 again
    TQB_TRY_COMPARE(selected.count(), 5);
    selected.clear();
    // The QPointer turns null when the strip deletes the page along with its tab.
    QPointer<QWidget> page = new QWidget(&strip);
    strip.FindItem("设置")->pPage = page;
    EXPECT_FALSE(strip.CloseItem("收入"));  // not closable
    EXPECT_TRUE(strip.CloseItem("设置"));
    EXPECT_EQ(flyBack.count(), 1);
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(strip.ItemNames(), QStringList({"收入", "支出"}));
    for (int i = 0; i < strip.ItemCount(); ++i)
        EXPECT_TRUE(strip.ItemAt(i)->pPrev == nullptr ||
                    strip.PositionOf(strip.ItemAt(i)->pPrev) >= 0)
            << i;
    // 收入's predecessor was the closed 设置, so the link is cleared rather than left dangling.
    EXPECT_EQ(strip.FindItem("收入")->pPrev, nullptr);
    EXPECT_EQ(strip.CurrentItem()->strName, QStringLiteral("收入"));
    TQB_TRY_COMPARE(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("收入"));

    // The current tab closed with nothing before it: the first tab is selected.
    strip.AddItem("设置", QString(), 1, nullptr, nullptr);
    selected.clear();
    strip.SelectItem("设置");
    // Selecting the current tab again makes it its own predecessor, so closing it leaves no
    // earlier tab to return to.
    strip.SelectItem("设置");  // its own predecessor now
    TQB_TRY_COMPARE(selected.count(), 2);
    selected.clear();
    EXPECT_TRUE(strip.CloseItem("设置"));
    EXPECT_EQ(strip.CurrentItem()->strName, QStringLiteral("收入"));
    TQB_TRY_COMPARE(selected.count(), 1);
}

}  // namespace
