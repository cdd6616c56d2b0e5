/*
 * Tests the notify popup's upgrade mode with its startUpgrade signal, its paged list mode with the
 * counter and listRequest signal, auto-close held off by the cursor, and the replacing and
 * stacking of popups. Popups open through ShowNotifyPopup or TestPopup::Open, and QPointer tracks
 * them so EXPECT_SOON(!p) can see each one destroyed. The shared flag g_inside stands for the
 * cursor position: SetUp clears it and TestPopup reports it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include "CClock.h"
#include "CImageTextBtn.h"
#include "CNotifyPopupDlg.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

const QString kUpgradeTitle = QStringLiteral("VeltraneBrivo升级提醒");

// Read by TestPopup::CursorInside; SetUp resets it so a test that sets it true does not carry it
// into the next test.
bool g_inside = false;

}  // namespace

// The tests place the cursor through this hook rather than moving a real pointer.
class TestPopup : public CNotifyPopupDlg {
public:
    using CNotifyPopupDlg::CNotifyPopupDlg;
    static TestPopup* Open(const QString& title, const QStringList& list, int autoClose = 0,
                           int ms = 0) {
        // Created on the heap and never deleted here; the tests see it go only through a QPointer
        // turning null.
        auto* p = new TestPopup(title, list, autoClose, ms);
        p->show();
        return p;
    }

protected:
    // Replaces the real cursor check, so auto-close decisions follow g_inside alone.
    bool CursorInside() const override { return g_inside; }
};

struct Popup : ::testing::Test {
    TestPageHost host;
    void SetUp() override {
        ASSERT_TRUE(host.Ready());
        ASSERT_TRUE(LinkGeneratedSkin());
        g_inside = false;
    }
};

TEST_F(Popup, UpgradeReminderButtons) {
    const QStringList list{QStringLiteral("VeltraneBrivo最新版本:V1.0.4.0  \r\n升级不会影响")};
    QPointer<CNotifyPopupDlg> p =
        CNotifyPopupDlg::ShowNotifyPopup(kUpgradeTitle, &list, nullptr, 0, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->ModeOf(), CNotifyPopupDlg::kUpgrade);
    EXPECT_EQ(host.Popups(), QList<QWidget*>({p.data()}));
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kLeft)->text(), "我要升级");
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kRight)->text(), "取消");
    EXPECT_TRUE(p->Button(CNotifyPopupDlg::kCounter)->isHidden());
    EXPECT_TRUE(p->Button(CNotifyPopupDlg::kNext)->isHidden());
    QTest::qWait(50);
    SaveShapedShot(p, "notify_popup_upgrade.png");
    // The spy is made after the screenshot and just before the click, so it counts only the
    // emission the click causes.
    QSignalSpy start(p.data(), &CNotifyPopupDlg::startUpgrade);
    QTest::mouseClick(p->Button(CNotifyPopupDlg::kLeft), Qt::LeftButton);
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0][0].toString(), "升级提示");
    EXPECT_SOON(!p);
    EXPECT_TRUE(host.Popups().isEmpty());

    // Cancel fades out over about a second, then the popup goes.
    p = CNotifyPopupDlg::ShowNotifyPopup(kUpgradeTitle, &list, nullptr, 0, 0);
    // The pointer is checked after the click, showing that cancel does not destroy the popup at
    // once as the upgrade button does.
    QTest::mouseClick(p->Button(CNotifyPopupDlg::kRight), Qt::LeftButton);
    ASSERT_TRUE(p);
    // The fade is found as a child animation: a one-second run whose end value is zero opacity.
    const auto* fade = p->findChild<QVariantAnimation*>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 1000);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    // Either the opacity has started falling or the popup has already gone.
    EXPECT_SOON(!p || p->windowOpacity() < 1.0);
    EXPECT_SOON(!p);
}

TEST_F(Popup, PagedList) {
    // Each entry has three fields split by '~'; the popup shows the middle one, as ShownText on
    // the third page confirms.
    const QStringList list{"7~第一条~a", "8~第二条~b", "9~第三条~c"};
    QPointer<CNotifyPopupDlg> p = CNotifyPopupDlg::ShowNotifyPopup("消息", &list, nullptr, 0, 0);
    auto* counter = p->Button(CNotifyPopupDlg::kCounter);
    auto* prev = p->Button(CNotifyPopupDlg::kPrev);
    auto* next = p->Button(CNotifyPopupDlg::kNext);
    EXPECT_EQ(p->ModeOf(), CNotifyPopupDlg::kList);
    EXPECT_EQ(counter->text(), "1/3");
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kLeft)->text(), "忽略全部");
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kRight)->text(), "查看全部");
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(counter->text(), "3/3");
    EXPECT_EQ(p->ShownText(), "第三条");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prev->isEnabled());
    QTest::qWait(50);
    SaveShapedShot(p, "notify_popup_list.png");
    QSignalSpy req(p.data(), &CNotifyPopupDlg::listRequest);
    QTest::mouseClick(p->Button(CNotifyPopupDlg::kRight), Qt::LeftButton);
    ASSERT_EQ(req.size(), 1);
    // On the third page, 查看全部 emits 4, that entry's leading 9 and its trailing c.
    EXPECT_EQ(req[0][0].toInt(), 4);
    EXPECT_EQ(req[0][1].toInt(), 9);
    EXPECT_EQ(req[0][2].toString(), "c");
    EXPECT_SOON(!p);

    const QStringList one{"5~只有一条~x"};
    p = CNotifyPopupDlg::ShowNotifyPopup("消息", &one, nullptr, 0, 0);
    // A single entry changes the button captions, and 忽略 emits 1 with that entry's leading 5.
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kLeft)->text(), "忽略");
    EXPECT_EQ(p->Button(CNotifyPopupDlg::kRight)->text(), "查看详情");
    QSignalSpy req1(p.data(), &CNotifyPopupDlg::listRequest);
    QTest::mouseClick(p->Button(CNotifyPopupDlg::kLeft), Qt::LeftButton);
    ASSERT_EQ(req1.size(), 1);
    EXPECT_EQ(req1[0][0].toInt(), 1);
    EXPECT_EQ(req1[0][1].toInt(), 5);
    // With no list, ShowNotifyPopup returns null and shows nothing.
    EXPECT_EQ(CNotifyPopupDlg::ShowNotifyPopup("消息", nullptr, nullptr, 0, 0), nullptr);
}

TEST_F(Popup, AutoCloseWaitsForTheCursorToLeave) {
    CTestClock clock;
    QPointer<CNotifyPopupDlg> away = TestPopup::Open("库存预警提醒", {"x"}, 1, 5000);
    // The fake clock is advanced by the same 5000 ms given to Open, reaching the auto-close time.
    clock.Advance(5000);
    EXPECT_SOON(!away);

    g_inside = true;
    QPointer<CNotifyPopupDlg> over = TestPopup::Open("库存预警提醒", {"x"}, 1, 5000);
    clock.Advance(5000);
    // Posted events are processed first so that a pending close would already have happened before
    // the popup is checked.
    SettlePostedEvents();
    ASSERT_TRUE(over);
    // The cursor goes without a single move over the popup: it still closes.
    g_inside = false;
    // 500 ms more with the cursor outside is enough for the popup to close.
    clock.Advance(500);
    EXPECT_SOON(!over);
}

TEST_F(Popup, PreviousPopupIsReplacedAndStackedPopupsCloseTheGap) {
    const QStringList list{"1~a~"};
    QPointer<CNotifyPopupDlg> first =
        CNotifyPopupDlg::ShowNotifyPopup("消息", &list, nullptr, 0, 0);
    // Passing the first popup as the previous one makes it close while the second stays.
    QPointer<CNotifyPopupDlg> second = CNotifyPopupDlg::ShowNotifyPopup("消息", &list, first, 0, 0);
    EXPECT_SOON(!first);
    ASSERT_TRUE(second);
    QPointer<CNotifyPopupDlg> third =
        CNotifyPopupDlg::ShowNotifyPopup("消息", &list, nullptr, 0, 0);
    // The first popup lands flush with the bottom right of the available area and each next one
    // 124 pixels higher.
    CNotifyPopupDlg::StackPopups({second.data(), third.data()});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(second->geometry().bottomRight(), area.bottomRight());
    EXPECT_EQ(third->y(), second->y() - 124);
    second->close();
    EXPECT_SOON(!second);
    EXPECT_EQ(host.Popups(), QList<QWidget*>({third.data()}));
    // Restacking after the second closes moves the third down into the gap it left.
    CNotifyPopupDlg::StackPopups(host.Popups());
    EXPECT_EQ(third->geometry().bottomRight(), area.bottomRight());
    third->close();
}
