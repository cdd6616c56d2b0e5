/*
 * Drives the settings centre on its own inside a test host window. It covers the first-use tip and
 * the stored testSetCenter flag that silences it, task clicks that make pages only when first
 * needed, the title and status band, page geometry after a resize, and keys that must not close
 * the centre. Each test makes its own CSetCenterDlg parented to the host window. ClickTask presses
 * and releases at one point, as a user's click does.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include "CMsgLeadDlg.h"
#include "CProductInfoDlg.h"
#include "CSetCenterDlg.h"
#include "CSkinEdit.h"
#include "CSysBLL.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

// Both press and release land in the middle of the same task's rectangle; the second test shows
// that a press on one task and a release on another selects nothing.
void ClickTask(CSetCenterDlg* c, int task) {
    QTest::mouseClick(c, Qt::LeftButton, {}, c->TaskRect(task).center());
}

class SetCenter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        ASSERT_TRUE(LinkGeneratedSkin());
        host.Window()->resize(900, 620);
    }
    // Reads the flag that acknowledging the tip stores as "1"; any other value means the tip is
    // still owed.
    QString Seen() {
        return CSysBLL().GetSysSetting(host.BusinessDatabase(), QStringLiteral("testSetCenter"));
    }
    TestPageHost host;
};

TEST_F(SetCenter, FirstUseTipUntilAcknowledged) {
    auto* centre = new CSetCenterDlg(host.Window());
    centre->setGeometry(0, 0, 900, 620);
    // Closed another way: the tip comes back at the next showing.
    {
        // The handler is set before the window shows because the tip is modal and only comes up
        // after the centre is shown; EXPECT_SOON keeps events running until it has been handled.
        auto tip = WhenModal<CMsgLeadDlg>([](CMsgLeadDlg* d) { d->done(QDialog::Rejected); });
        host.Window()->show();
        EXPECT_SOON(tip.Done());
    }
    // While the tip is owed, the centre sits on the clear-data task rather than on task 0.
    EXPECT_EQ(centre->CurrentTask(), CSetCenterDlg::TaskClearData);
    EXPECT_TRUE(centre->TipPending());
    EXPECT_NE(Seen(), QStringLiteral("1"));
    {
        auto tip = WhenModal<CMsgLeadDlg>([](CMsgLeadDlg* d) {
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().contains(QStringLiteral("我知道了")))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        // Hiding and showing again counts as a new showing, which is what brings the tip back.
        centre->hide();
        centre->show();
        EXPECT_SOON(tip.Done());
    }
    EXPECT_SOON(!centre->TipPending());
    EXPECT_EQ(Seen(), QStringLiteral("1"));
}

TEST_F(SetCenter, TasksMakePagesOnDemandAndStatusShowsTwoTicks) {
    // Storing the flag first keeps the tip away, so this test needs no modal handler.
    CSysBLL().UpdateSysSetting(host.BusinessDatabase(), QStringLiteral("testSetCenter"),
                               QStringLiteral("1"));
    auto* centre = new CSetCenterDlg(host.Window());
    centre->setGeometry(0, 0, 900, 620);
    host.Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    EXPECT_EQ(centre->TitleText(), QStringLiteral("设置-修改用户名及密码"));
    // No page exists for a task until that task is first clicked.
    EXPECT_EQ(centre->Page(CSetCenterDlg::TaskProducts), nullptr);
    // Pressing on one task and releasing on another selects nothing.
    QTest::mousePress(centre, Qt::LeftButton, {}, centre->TaskRect(4).center());
    QTest::mouseRelease(centre, Qt::LeftButton, {}, centre->TaskRect(5).center());
    EXPECT_EQ(centre->CurrentTask(), 0);
    ClickTask(centre, CSetCenterDlg::TaskProducts);
    auto* products = qobject_cast<CProductInfoDlg*>(centre->Page(CSetCenterDlg::TaskProducts));
    ASSERT_NE(products, nullptr);
    EXPECT_TRUE(products->isVisible());
    EXPECT_EQ(products->geometry(), centre->PageRect());
    EXPECT_EQ(centre->TitleText(), QStringLiteral("设置-商品资料"));
    // A product added on the page reports "保存成功" in the title band.
    QTest::mouseClick(products->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
    TypeInto(products->NameEdit(), QStringLiteral("可乐"));
    QTest::keyClick(products->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(centre->StatusText(), QStringLiteral("保存成功"));
    Shot(centre, QStringLiteral("settings_centre_products.png"));
    EXPECT_SOON(centre->StatusText().isEmpty());
    ClickTask(centre, CSetCenterDlg::TaskCustomers);
    EXPECT_FALSE(products->isVisible());
    ASSERT_NE(centre->Page(CSetCenterDlg::TaskCustomers), nullptr);
    // Resizing moves every page made, hidden ones too.
    centre->resize(800, 560);
    // The products page is hidden at this point, yet its geometry must still follow the new page
    // rectangle.
    EXPECT_EQ(products->geometry(), centre->PageRect());
    // Enter and Esc never end the page.
    QTest::keyClick(centre, Qt::Key_Escape);
    EXPECT_TRUE(centre->isVisible());
    Shot(centre, QStringLiteral("settings_centre_customers.png"));
}

}  // namespace
