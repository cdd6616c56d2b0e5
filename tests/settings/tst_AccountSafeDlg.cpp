/*
 * Tests of the account safety page and the dialog that changes the user's password or name, driven
 * over a host window that holds the business database. Each test builds the page or dialog after
 * setting the stored state through CSysBLL, then checks the visible widgets, the field hint text,
 * the StatusText signal and the database. A static hook on CAccountSafeDlg stands in for the
 * set-password dialog. BoxAnswerer answers the skinned message boxes and WhenModal drives the
 * modal modify dialog, and both must exist before the click that opens the box or dialog.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "BoxAnswerer.h"
#include "CAccountSafeDlg.h"
#include "CFieldHint.h"
#include "CImageTextBtn.h"
#include "CModifyUserDlg.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

class AccountPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The static local runs the comma expression only on the first SetUp, so warnings are
        // quieted and the skin is linked once per process; the result of LinkGeneratedSkin is not
        // checked.
        static const bool prepared = (QuietMaskWarnings(), LinkGeneratedSkin(), true);
        (void)prepared;
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        // Cleared so the real dialog is used unless a test installs its own hook. TearDown clears
        // it again because a test's hook captures that test's locals by reference.
        CAccountSafeDlg::SetSetPasswordDialog({});
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    }
    void TearDown() override {
        HideFieldHint();
        // The page is destroyed here, while the host and its window are still alive.
        page.reset();
        CAccountSafeDlg::SetSetPasswordDialog({});
    }
    void makePage() {
        page = std::make_unique<CAccountSafeDlg>(host.Window());
        page->show();
    }
    CppSQLite3DB& db() { return host.BusinessDatabase(); }
    // Gives the default user "老板" a password before makePage, so the page opens in its password
    // state.
    void setPassword(const QString& pwd) {
        ASSERT_TRUE(CSysBLL().ChangePassword(db(), "老板", pwd));
    }

    TestPageHost host;
    std::unique_ptr<CAccountSafeDlg> page;
};

TEST_F(AccountPage, WithoutAPasswordEnterOpensTheSetPasswordDialogBehindTheShade) {
    int calls = 0;
    bool shadedDuring = false;
    // The hook does the work the dialog would do: it renames the user, sets a password and stores
    // an email. It hands the new name and email back through the out parameters, and it records
    // whether the host's shade was up while it ran.
    CAccountSafeDlg::SetSetPasswordDialog(
        [&](QWidget*, const QString& user, QString* name, QString* email) {
            ++calls;
            shadedDuring = host.ShadeShown();
            EXPECT_EQ(user, "老板");
            CSysBLL sys;
            sys.ChangeUsername(db(), user, "店主");
            sys.ChangePassword(db(), "店主", "secret");
            sys.SaveSystemInfo(db(), "Email", "owner@shop.cn");
            *name = "店主";
            *email = "owner@shop.cn";
            return true;
        });
    makePage();
    // No password has been stored yet, so the flag is 0 and the page offers to set one.
    EXPECT_EQ(page->PasswordFlag(), 0);
    EXPECT_TRUE(page->SetPasswordButton()->isVisible());
    EXPECT_FALSE(page->ChangeNameLink()->isVisible());
    EXPECT_TRUE(page->EmailEdit()->isVisible());
    EXPECT_FALSE(page->EmailLabel()->isVisible());
    page->grab().save(ScreenshotPath("settings_account_nopassword.png"));

    page->EmailEdit()->setFocus();
    // Without a password, Enter in the email field calls the hook rather than saving the address.
    QTest::keyClick(page->EmailEdit(), Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shadedDuring);
    EXPECT_FALSE(host.ShadeShown());
    EXPECT_EQ(page->PasswordFlag(), 1);
    EXPECT_EQ(page->UserName(), "店主");
    EXPECT_TRUE(page->ChangePasswordLink()->isVisible());
    EXPECT_FALSE(page->SetPasswordButton()->isVisible());
    EXPECT_TRUE(page->EmailLabel()->isVisible());
    EXPECT_EQ(page->EmailLabel()->text(), "owner@shop.cn");
    page->grab().save(ScreenshotPath("settings_account_password.png"));

    // With a password Enter asks for nothing.
    QTest::keyClick(page.get(), Qt::Key_Return);
    EXPECT_EQ(calls, 1);
}

TEST_F(AccountPage, TheSafetyEmailIsCheckedStoredAndChanged) {
    makePage();
    QSignalSpy status(page.get(), &CAccountSafeDlg::StatusText);
    // An invalid address only shows a field hint: nothing is stored and no status is emitted.
    QTest::keyClicks(page->EmailEdit(), "not an address");
    QTest::mouseClick(page->SaveEmailButton(), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), "请输入您的有效邮箱地址！");
    EXPECT_EQ(CSysBLL().GetEmail(db()), "");
    EXPECT_EQ(status.count(), 0);

    page->EmailEdit()->setText("boss@shop.cn");
    QTest::mouseClick(page->SaveEmailButton(), Qt::LeftButton);
    EXPECT_EQ(CSysBLL().GetEmail(db()), "boss@shop.cn");
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), "邮箱设置成功");
    EXPECT_TRUE(page->EmailLabel()->isVisible());
    EXPECT_FALSE(page->EmailEdit()->isVisible());

    QTest::mouseClick(page->ChangeEmailLink(), Qt::LeftButton);
    EXPECT_TRUE(page->EmailEdit()->isVisible());
    EXPECT_EQ(page->EmailEdit()->text(), "boss@shop.cn");
    page->EmailEdit()->setText("left@unsaved.cn");
    page->Refresh();  // the page shown again: the stored address
    EXPECT_EQ(page->EmailLabel()->text(), "boss@shop.cn");
    EXPECT_TRUE(page->EmailLabel()->isVisible());
}

TEST_F(AccountPage, AnEmailTheDatabaseRefusesIsReported) {
    makePage();
    // The trigger aborts every update of SystemInfo, so saving the email fails inside the
    // database. BoxAnswerer's timer answers the failure box during the click's modal loop.
    db().execDML(
        "create trigger refuse before update on SystemInfo begin "
        "select raise(abort, 'refused'); end;");
    QSignalSpy status(page.get(), &CAccountSafeDlg::StatusText);
    page->EmailEdit()->setText("boss@shop.cn");
    BoxAnswerer boxes(true);
    QTest::mouseClick(page->SaveEmailButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], "邮箱保存失败，请稍后再试！");
    EXPECT_EQ(status.count(), 0);
    EXPECT_TRUE(page->EmailEdit()->isVisible());
}

TEST_F(AccountPage, ChangingThePasswordThroughTheDialog) {
    setPassword("old1");
    makePage();
    ASSERT_TRUE(page->ChangePasswordLink()->isVisible());
    BoxAnswerer boxes(true);
    QString firstHint;
    bool failed = false;
    // The first OK uses a wrong old password and keeps the dialog open with a hint. The second OK,
    // with "old1", succeeds, and the success box is answered by the BoxAnswerer.
    auto wait = WhenModal<CModifyUserDlg>(
        [&](CModifyUserDlg* d) {
            EXPECT_EQ(d->windowTitle(), "修改密码");
            QTest::keyClicks(d->OldEdit(), "wrong");
            QTest::keyClicks(d->NewEdit(), "new2");
            QTest::keyClicks(d->ConfirmEdit(), "new2");
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            firstHint = CurrentFieldHintText();
            SaveShapedShot(d, "settings_modify_password.png");
            d->OldEdit()->setText("old1");
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        },
        &failed);
    QTest::mouseClick(page->ChangePasswordLink(), Qt::LeftButton);
    EXPECT_FALSE(failed);
    EXPECT_EQ(firstHint, "原始密码错误！");
    EXPECT_EQ(boxes.Texts(), QStringList{"恭喜您！密码设置成功！"});
    EXPECT_TRUE(CSysBLL().ValidateLogin2(db(), "老板", "new2"));
    // The shade has been shown at least once for the dialog and is down again afterwards.
    EXPECT_GE(host.ShadeShows(), 1);
    EXPECT_FALSE(host.ShadeShown());
}

TEST_F(AccountPage, PasswordMarksAndRefusals) {
    setPassword("old1");
    CModifyUserDlg dlg(CModifyUserDlg::ModePassword, "老板", host.Window());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // Both new boxes left empty: no marks, and OK stops at the empty password.
    dlg.NewEdit()->setFocus();
    dlg.ConfirmEdit()->setFocus();
    dlg.OldEdit()->setFocus();
    EXPECT_EQ(dlg.Mark(2), -1);
    dlg.OldEdit()->setText("old1");
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), "密码不能为空！");
    // The confirmation typed first is marked again when the new password is left.
    dlg.ConfirmEdit()->setFocus();
    QTest::keyClicks(dlg.ConfirmEdit(), "abc");
    dlg.OldEdit()->setFocus();
    EXPECT_EQ(dlg.Mark(2), 0);
    EXPECT_EQ(dlg.Mark(0), 1);
    dlg.NewEdit()->setFocus();
    QTest::keyClicks(dlg.NewEdit(), "abc");
    dlg.OldEdit()->setFocus();
    EXPECT_EQ(dlg.Mark(1), 1);
    EXPECT_EQ(dlg.Mark(2), 1);
    // setText sends no focus events, so focus is moved into the new box and out again for the
    // marks to be checked again.
    dlg.NewEdit()->setText("abd");
    dlg.NewEdit()->setFocus();
    dlg.OldEdit()->setFocus();
    EXPECT_EQ(dlg.Mark(2), 0);
    SaveShapedShot(&dlg, "settings_modify_marks.png");
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), "两次密码输入不一样,请重新输入！");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(CSysBLL().ValidateLogin2(db(), "老板", "old1"));
    // Enter does not end the dialog.
    QTest::keyClick(dlg.NewEdit(), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(AccountPage, RenamingTheUser) {
    setPassword("pw");
    db().execDML("insert into [User](UserName, Password) values('收银员', 'x');");
    // Each case gives the name typed, whether OK accepts it, the hint expected, and the user name
    // that must exist exactly once afterwards.
    struct Case {
        QString name;
        bool accepted;
        QString hint;
        QString userAfter;
    };
    const Case cases[] = {
        {"", false, "用户名不能为空！", "老板"},
        {"收银员", false, "该用户名已被其他用户使用！", "老板"},
        {"老板", true, "", "老板"},
        {"店长", true, "", "店长"},
    };
    // Carries the accepted name forward, so each dialog opens on the name the previous case left.
    // After "店长", the final login check shows that the rename kept the password "pw".
    QString current = "老板";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Clears the hint from the previous case, because accepted cases expect an empty hint
        // text.
        HideFieldHint();
        CModifyUserDlg dlg(CModifyUserDlg::ModeName, current, host.Window());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), "修改用户名");
        EXPECT_EQ(dlg.NameEdit()->text(), current);
        if (c.name == "店长") SaveShapedShot(&dlg, "settings_modify_name.png");
        dlg.NameEdit()->setText(c.name);
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(CurrentFieldHintText(), c.hint);
        EXPECT_EQ(db().execScalar(QStringLiteral("select count(*) from [User] where UserName='%1';")
                                      .arg(c.userAfter)),
                  1);
        current = c.userAfter;
    }
    EXPECT_TRUE(CSysBLL().ValidateLogin2(db(), "店长", "pw"));
}

}  // namespace
