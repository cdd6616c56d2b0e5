/*
 * Runs the settings centre inside the real main window on a new book. Tab position 3 opens the
 * centre, its first-use tip is closed from a modal handler, and the product and account pages are
 * driven until the business database and the page agree. Each test starts the window with
 * StartMainWindow, which passes the welcome screen and its own tip, and returns early if that
 * setup failed fatally. Every modal handler is installed before the click that raises its dialog,
 * because the dialog then runs its own event loop.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>

#include "CAccountSafeDlg.h"
#include "CCreateUserDlg.h"
#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CPageFactory.h"
#include "CProductInfoDlg.h"
#include "CSetCenterDlg.h"
#include "CShadeDlg.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CZelMainDlg.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "../shell/MainWindowKit.h"
#include "UiWait.h"

namespace {

TEST(SetCenterInMainWindow, SettingsTabOpensTheCentreWithItsTipAndProducts) {
    QuietMaskWarnings();
    ASSERT_TRUE(LinkSkinImages());
    RemoveTestBook();
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    // An ASSERT inside a helper only ends the helper, so the test checks for a fatal failure
    // itself before going on.
    if (::testing::Test::HasFatalFailure()) return;

    QString tipText;
    {
        auto tip = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
            // The screenshot is taken while the tip is still open, from inside its handler.
            SaveShapedShot(&dlg, "settings_main_tip.png");
            for (auto* b : d->findChildren<QPushButton*>())
                if (b->isVisible() && b->text().contains(QStringLiteral("我知道了")))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
        // The tip comes up because the book is new and holds no stored acknowledgement.
        ClickTab(dlg.TabCtrl(), 3);
        EXPECT_SOON(tip.Done());
    }
    auto* centre = qobject_cast<CSetCenterDlg*>(dlg.GetCurrentPage());
    ASSERT_NE(centre, nullptr);
    // While the tip is up, the centre sits on the clear-data task.
    EXPECT_EQ(centre->CurrentTask(), CSetCenterDlg::TaskClearData);
    EXPECT_SOON(!centre->TipPending());

    QTest::mouseClick(centre, Qt::LeftButton, {},
                      centre->TaskRect(CSetCenterDlg::TaskProducts).center());
    // ShownPage is used to check that the page made for the click is the one on screen.
    auto* products = qobject_cast<CProductInfoDlg*>(centre->ShownPage());
    ASSERT_NE(products, nullptr);
    QTest::mouseClick(products->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
    TypeInto(products->NameEdit(), QStringLiteral("矿泉水"));
    QTest::keyClick(products->NameEdit(), Qt::Key_Return);
    // The new product must be both stored and the grid's only row, since a new book starts with no
    // products.
    EXPECT_EQ(dlg.BusinessDatabase().execScalar(
                  "select count(*) from Product where productName = '矿泉水';"),
              1);
    EXPECT_EQ(products->RowCount(), 1);
    SaveShapedShot(&dlg, "settings_main_products.png");
    // Back to another tab and again: the page is kept and refreshed, the tip stays away.
    ClickTab(dlg.TabCtrl(), 0);
    ClickTab(dlg.TabCtrl(), 3);
    EXPECT_EQ(dlg.GetCurrentPage(), centre);
    EXPECT_EQ(centre->ShownPage(), products);
    // The add row opened by btnAdd only goes away once the refresh on reshowing has run, hence a
    // wait rather than an immediate check.
    EXPECT_SOON(!products->AddRowShown());
}

// The account page as the main window makes it: "立即设置" opens the shell's create-user form
// under the main window's shade, and what the form stores shows on the page at once.
TEST(SetCenterInMainWindow, TheAccountPageSetsTheFirstPasswordWithTheCreateUserForm) {
    QuietMaskWarnings();
    ASSERT_TRUE(LinkSkinImages());
    RemoveTestBook();
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (::testing::Test::HasFatalFailure()) return;
    {
        auto tip = WhenModal<CMsgLeadDlg>([](CMsgLeadDlg* d) {
            // The tip is closed with its last skin button, as PassWelcome does, rather than by the
            // button's text.
            QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
        });
        ClickTab(dlg.TabCtrl(), 3);
        EXPECT_SOON(tip.Done());
    }
    auto* centre = qobject_cast<CSetCenterDlg*>(dlg.GetCurrentPage());
    ASSERT_NE(centre, nullptr);
    QTest::mouseClick(centre, Qt::LeftButton, {},
                      centre->TaskRect(CSetCenterDlg::TaskAccount).center());
    auto* account = qobject_cast<CAccountSafeDlg*>(centre->ShownPage());
    ASSERT_NE(account, nullptr);
    // A flag of 0 means no password is set yet, which is why the set-password button must be
    // visible.
    EXPECT_EQ(account->PasswordFlag(), 0);
    ASSERT_TRUE(account->SetPasswordButton()->isVisible());

    bool formFailed = false, shaded = false;
    QString formUser, message;
    // The success box comes up after the form has closed, so both handlers are in place before the
    // click.
    auto box = AnswerMessageBox(true, &message);
    auto form = WhenModal<CCreateUserDlg>(
        [&](CCreateUserDlg* d) {
            // The shade is checked while the form is open; after the form has gone, it must be
            // missing or hidden.
            const auto shades = dlg.findChildren<CShadeDlg*>();
            shaded = !shades.isEmpty() && shades.first()->isVisible();
            // The name the form offers is recorded before being replaced, to check its default.
            formUser = d->UserNameEdit()->text();
            d->UserNameEdit()->selectAll();
            d->UserNameEdit()->insert("店主");
            QTest::keyClicks(d->PasswordEdit(), "secret");
            QTest::keyClicks(d->ConfirmEdit(), "secret");
            QTest::keyClicks(d->EmailEdit(), "owner@shop.cn");
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        },
        &formFailed);
    QTest::mouseClick(account->SetPasswordButton(), Qt::LeftButton);
    EXPECT_SOON(form.Done());
    EXPECT_FALSE(formFailed);
    EXPECT_EQ(formUser, QStringLiteral("老板"));
    EXPECT_TRUE(shaded);
    EXPECT_EQ(message, QStringLiteral("恭喜您！密码设置成功！"));
    const auto shades = dlg.findChildren<CShadeDlg*>();
    EXPECT_TRUE(shades.isEmpty() || !shades.first()->isVisible());

    // Both the user table and SystemInfo must hold what the form took, and the page must show it
    // without being reloaded: flag 1, the new name, and the change link and email in place of the
    // set button.
    CppSQLite3DB& db = dlg.BusinessDatabase();
    EXPECT_EQ(db.execScalarStr("select Password from [User] where UserName = '店主';"),
              QStringLiteral("secret"));
    EXPECT_EQ(db.execScalarStr("select Email from SystemInfo;"), QStringLiteral("owner@shop.cn"));
    EXPECT_EQ(account->PasswordFlag(), 1);
    EXPECT_EQ(account->UserName(), QStringLiteral("店主"));
    EXPECT_FALSE(account->SetPasswordButton()->isVisible());
    EXPECT_TRUE(account->ChangePasswordLink()->isVisible());
    EXPECT_TRUE(account->EmailLabel()->isVisible());
    EXPECT_EQ(account->EmailLabel()->text(), QStringLiteral("owner@shop.cn"));
    SaveShapedShot(&dlg, "settings_main_account.png");
}

}  // namespace
