// The login dialog and the create-user / retrieve-password form, driven as a user would on a
// fresh pair of databases: one-click login, password login (wrong, right, remembered), a new
// name and password, the password mail through a portal on 127.0.0.1, and the tray.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "CCreateUserDlg.h"
#include "CFieldHint.h"
#include "CGrapChexBox.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CTrayIcon.h"
#include "CUserLoginDlg.h"
#include "LocalHttpServer.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include <QElapsedTimer>
#include <QUrl>

namespace {

// The focus leaving a field (the offscreen platform moves no focus between windows it does
// not activate).
void leave(QWidget* field) {
    // The tab reason makes this look like the user tabbing away. The form's field checks run on
    // focus-out, as the marks asserted after each leave() show. processEvents lets queued work
    // settle before the test reads state.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    QApplication::processEvents();
}

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static is initialised only the first time, so QuietMaskWarnings runs
        // once per process even though SetUp runs before every test.
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
        // Deleting the ini before each test starts every test with no LASTUSER key, so one test
        // cannot see what another wrote.
        QFile::remove(ini());
        host = std::make_unique<TestPageHost>();
        // On an ASSERT failure inside SetUp, gtest skips the test body, so no dialog ever runs
        // against a host that failed to start.
        ASSERT_TRUE(host->Ready()) << host->Error().toStdString();
    }
    void TearDown() override {
        // A hint left up by a failed expectation is hidden, and the tray override is cleared, so
        // the next test starts from the default state; the host goes last.
        HideFieldHint();
        CTrayIcon::SetTrayAvailable(std::nullopt);
        host.reset();
    }
    static QString ini() { return TestProgramFolder() + "TQBMain.ini"; }
    CppSQLite3DB& db() { return host->BusinessDatabase(); }
    // Reads one column of the lowest-ID user. Tests that add a second user still read the seeded
    // one, because it keeps the smaller ID.
    QString user(const char* column) {
        return db().execScalarStr(
            QString("select %1 from [User] order by ID limit 1;").arg(column));
    }
    int uses(const char* code) {
        // The ifnull turns the NULL that sum gives over zero rows into 0, so an unused function
        // code compares equal to 0.
        return host->UsageDatabase().execScalar(
            QString("select ifnull(sum(UseTimes),0) from OperateInfo where FunNo='%1';").arg(code));
    }
    void setPassword(const QString& pw, int remember) {
        // The remember flag is written as given, so a test can store values other than 0 and 1,
        // such as the 2 used below.
        db().execDML(
            QString("update [User] set Password='%1', IsRemPwd=%2;").arg(pw).arg(remember));
    }
    // Runs the login dialog; act drives it while it is up.
    int runLogin(const std::function<void(CUserLoginDlg*)>& act, const char* shot = nullptr) {
        // The dialog is built before the helper is armed. The callback then runs while DoModal's
        // loop is up, and failed is read only after that loop ends.
        CUserLoginDlg dlg(db());
        bool failed = false;
        auto wait = WhenModal<CUserLoginDlg>(
            [&](CUserLoginDlg* d) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
                if (shot) {
                    EXPECT_TRUE(SaveShapedShot(d, shot));
                }
                act(d);
            },
            &failed);
        // The result is Accepted when the login succeeds and Rejected when the dialog is closed by
        // its button or by Escape.
        const int result = dlg.DoModal();
        EXPECT_FALSE(failed);
        return result;
    }

    std::unique_ptr<TestPageHost> host;
};

// With no password set, the dialog shows only a greeting and the login button. Logging in writes
// LASTUSER, counts function 1001 once and clears IsFirstUse.
TEST_F(LoginTest, OneClickLoginWithoutPassword) {
    const int result = runLogin(
        [](CUserLoginDlg* d) {
            EXPECT_EQ(d->size(), QSize(380, 268));
            EXPECT_EQ(d->UserNameLabel()->text(),
                      QString("亲爱的用户,点击登录即可使用VeltraneBrivo!"));
            EXPECT_FALSE(d->PasswordEdit()->isVisible());
            EXPECT_FALSE(d->RetrieveButton()->isVisible());
            EXPECT_TRUE(d->CreateUserButton()->isVisible());
            EXPECT_TRUE(d->AdviceLabel()->isVisible());
            // QRect(topLeft, bottomRight) is inclusive, so this is a 100 by 30 button: 359-260+1
            // and 259-230+1.
            EXPECT_EQ(d->LoginButton()->geometry(), QRect(QPoint(260, 230), QPoint(359, 259)));
            QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
        },
        "login_one_click.png");
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(CIniFile(ini()).GetString("SYSCONFIG", "LASTUSER"), QString("1"));
    EXPECT_EQ(uses("1001"), 1);
    EXPECT_EQ(user("IsFirstUse"), QString("0"));
}

TEST_F(LoginTest, PasswordWrongThenRightThenRemembered) {
    // A password holding ";" and a blank is remembered whole.
    setPassword("a;b c", 0);
    db().execDML("update SystemInfo set Email='boss@example.com';");
    int result = runLogin(
        [](CUserLoginDlg* d) {
            EXPECT_EQ(d->UserNameLabel()->text(), QString("用户名：  老板"));
            EXPECT_TRUE(d->PasswordEdit()->isVisible());
            EXPECT_TRUE(d->RetrieveButton()->isVisible());
            EXPECT_TRUE(d->PasswordEdit()->text().isEmpty());
            QTest::keyClicks(d->PasswordEdit(), "wrong");
            QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
            // A wrong password leaves the dialog open and shows a balloon hint instead of closing.
            EXPECT_EQ(CurrentFieldHintText(), QString("密码错误！请确认用户身份和密码是否正确?"));
            // (left + 5, bottom - 10) of the password box, the balloon's own auto-pop time.
            EXPECT_EQ(CurrentFieldHintPoint(),
                      d->PasswordEdit()->mapToGlobal(QPoint(5, d->PasswordEdit()->height() - 10)));
            EXPECT_EQ(CurrentFieldHintAutoPop(), 5000u);
            EXPECT_TRUE(d->isVisible());
            // The wrong text is left selected, so the keyClicks that follow replace it without the
            // field being cleared first.
            EXPECT_EQ(d->PasswordEdit()->selectedText(), QString("wrong"));
            EXPECT_TRUE(SaveShapedShot(d, "login_wrong_password.png"));
            QTest::keyClicks(d->PasswordEdit(), "a;b c");
            QTest::mouseClick(d->RememberBox(), Qt::LeftButton);
            EXPECT_EQ(d->RememberBox()->GetCheck(), 1);
            // Pressing Return in the password box logs in just as the login button does.
            QTest::keyClick(d->PasswordEdit(), Qt::Key_Return);
        },
        "login_password.png");
    EXPECT_EQ(result, QDialog::Accepted);
    // The ticked box is stored as IsRemPwd 1, together with the whole password including ';' and
    // the blank.
    EXPECT_EQ(user("IsRemPwd"), QString("1"));
    EXPECT_EQ(uses("1001"), 1);

    // On the second run the remembered password and the ticked box are already filled in. Return
    // sent to the dialog itself logs in, which brings the 1001 count to 2.
    result = runLogin([](CUserLoginDlg* d) {
        EXPECT_EQ(d->PasswordEdit()->text(), QString("a;b c"));
        EXPECT_EQ(d->RememberBox()->GetCheck(), 1);
        QTest::keyClick(d, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(uses("1001"), 2);
}

// Only a flag of 1 counts as remembered, so with 2 the box starts empty and unticked. The edit
// keeps only the first 20 of the 24 typed characters.
TEST_F(LoginTest, RememberFlagOtherThanOneAndTwentyCharacters) {
    setPassword("secret", 2);
    const int result = runLogin([](CUserLoginDlg* d) {
        EXPECT_TRUE(d->PasswordEdit()->text().isEmpty());
        EXPECT_EQ(d->RememberBox()->GetCheck(), 0);
        // This test stores no Email in SystemInfo, unlike the previous test, so the retrieve
        // button stays hidden.
        EXPECT_FALSE(d->RetrieveButton()->isVisible());  // no safety address stored
        QTest::keyClicks(d->PasswordEdit(), "123456789012345678901234");
        EXPECT_EQ(d->PasswordEdit()->text(), QString("12345678901234567890"));
        QTest::mouseClick(d->CloseButton(), Qt::LeftButton);
    });
    // Closing instead of logging in writes no LASTUSER key and records no 1001 use.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(CIniFile(ini()).HasKey("SYSCONFIG", "LASTUSER"));
    EXPECT_EQ(uses("1001"), 0);
}

TEST_F(LoginTest, CreateUserFromTheLoginThenLogInWithIt) {
    bool formFailed = false;
    QString message;
    // The message box that reports success is answered automatically, and its text is captured
    // into message for the check after both dialogs have closed.
    auto msg = AnswerMessageBox(true, &message);
    // The form's handler is armed before the login runs, because the form is opened modally from
    // inside the login dialog's own modal loop.
    auto form = WhenModal<CCreateUserDlg>(
        [&](CCreateUserDlg* d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
            EXPECT_EQ(d->windowTitle(), QString("创建用户名及密码"));
            EXPECT_EQ(d->size(), QSize(380, 290));
            EXPECT_TRUE(d->EmailEdit()->isVisible());  // the user is an administrator
            d->UserNameEdit()->selectAll();
            // Inserted rather than typed, since key clicks cannot produce Chinese characters.
            d->UserNameEdit()->insert("小王");  // as an input method gives it
            QTest::keyClicks(d->PasswordEdit(), " p w1");
            QTest::keyClicks(d->ConfirmEdit(), " p w2");
            leave(d->ConfirmEdit());
            EXPECT_EQ(d->m_nPwdMark, 1);
            QTest::keyClicks(d->EmailEdit(), "bad@");
            leave(d->EmailEdit());
            EXPECT_EQ(d->m_nEmailMark, 1);
            EXPECT_TRUE(SaveShapedShot(d, "create_user_marks.png"));
            // The mismatched confirmation is reported first. Only after it is corrected does the
            // bad email get its own hint, so each click surfaces one problem at a time.
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            EXPECT_EQ(CurrentFieldHintText(), QString("两次密码输入不一样,请重新输入！"));
            d->ConfirmEdit()->clear();
            QTest::keyClicks(d->ConfirmEdit(), " p w1");
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            EXPECT_EQ(CurrentFieldHintText(), QString("Email邮箱格式不正确，请重新输入！"));
            d->EmailEdit()->clear();
            QTest::keyClicks(d->EmailEdit(), "xiaowang@example.com");
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        },
        &formFailed);
    const int result = runLogin([&](CUserLoginDlg* d) {
        QTest::mouseClick(d->CreateUserButton(), Qt::LeftButton);
        // Once the form closes, the login dialog switches to the new name and to password mode,
        // and the retrieve button appears because an address was saved.
        EXPECT_EQ(d->m_strUserName, QString("小王"));
        EXPECT_EQ(d->m_bNeedPassword, 1);
        EXPECT_EQ(d->UserNameLabel()->text(), QString("用户名：  小王"));
        EXPECT_TRUE(d->PasswordEdit()->isVisible());
        EXPECT_TRUE(d->RetrieveButton()->isVisible());
        // Typed without the leading blank, because the form stored the password trimmed, as the
        // check below confirms.
        QTest::keyClicks(d->PasswordEdit(), "p w1");
        QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
    });
    EXPECT_FALSE(formFailed);
    EXPECT_EQ(message, QString("恭喜您！密码设置成功！"));
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(user("UserName"), QString("小王"));
    EXPECT_EQ(user("Password"), QString("p w1"));  // the blank inside stays, the outer ones go
    EXPECT_EQ(db().execScalarStr("select Email from SystemInfo;"), QString("xiaowang@example.com"));
    // Function 3008 is counted once for the successful creation.
    EXPECT_EQ(uses("3008"), 1);
}

TEST_F(LoginTest, CreateRefusesAnotherUsersNameAndStoresNothing) {
    db().execDML(
        "insert into [User](UserName, Password, IsDisable, IsAdmin) values('店员', 'x', 0, 0);");
    CCreateUserDlg dlg(db(), CCreateUserDlg::ModeCreate, "老板");
    bool failed = false;
    auto wait = WhenModal<CCreateUserDlg>(
        [&](CCreateUserDlg* d) {
            d->UserNameEdit()->selectAll();
            d->UserNameEdit()->insert("店员");
            QTest::keyClicks(d->PasswordEdit(), "pw");
            QTest::keyClicks(d->ConfirmEdit(), "pw");
            // A name that belongs to another user is refused with a hint, and the form stays open.
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(CurrentFieldHintText(), QString("该用户名已被使用，请换一个！"));
            QTest::keyClick(d, Qt::Key_Escape);
        },
        &failed);
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_FALSE(failed);
    // No row has the new password, and the lowest-ID user still carries the original name, so the
    // refused attempt left both rows unchanged.
    EXPECT_EQ(db().execScalar("select count(*) from [User] where Password='pw';"), 0);
    EXPECT_EQ(user("UserName"), QString("老板"));
}

TEST_F(LoginTest, NonAdministratorHasNoEmailLine) {
    db().execDML("update [User] set IsAdmin=0;");
    CCreateUserDlg dlg(db(), CCreateUserDlg::ModeCreate, "老板");
    auto wait = WhenModal<CCreateUserDlg>([](CCreateUserDlg* d) {
        // For a user whose IsAdmin is 0, the form hides the email line but still asks for a
        // password.
        EXPECT_FALSE(d->EmailEdit()->isVisible());
        EXPECT_TRUE(d->PasswordEdit()->isVisible());
        d->reject();
    });
    dlg.DoModal();
}

class RetrieveTest : public LoginTest {
protected:
    void SetUp() override {
        // Every retrieve test points PortalServer at the local server and stores a password
        // containing <, & and >, so the escaping in the mail body can be checked.
        LoginTest::SetUp();
        ASSERT_TRUE(server.start());
        CIniFile(ini()).WriteString("NETWORK", "PortalServer", server.url().chopped(1));
        setPassword("p<&>w", 1);
    }
    void reply(const char* code) {
        HttpReply r;
        // The portal's answer is an XML returnCode. The tests expect "0" to mean sent and "1" to
        // mean failed.
        r.body = QByteArray("<?xml version='1.0' encoding='utf-8'?><result><returnCode>") + code +
                 "</returnCode></result>";
        server.setReply(r);
    }
    LocalHttpServer server;
};

// After a successful send, OK is disabled and the dialog closes by itself after about three
// seconds. The 2900 ms bound leaves room for timer slack.
TEST_F(RetrieveTest, MailGoesToTheStoredAddressAndTheDialogClosesItself) {
    db().execDML("update SystemInfo set Email='boss@example.com';");
    reply("0");
    CCreateUserDlg dlg(db(), CCreateUserDlg::ModeRetrieve, "老板");
    QElapsedTimer clock;
    auto wait = WhenModal<CCreateUserDlg>([&](CCreateUserDlg* d) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        EXPECT_EQ(d->size(), QSize(380, 220));
        EXPECT_FALSE(d->EmailEdit()->isEnabled());
        EXPECT_EQ(d->EmailEdit()->text(), QString("boss@example.com"));
        EXPECT_TRUE(d->SupportButton()->isVisible());
        EXPECT_FALSE(d->PasswordEdit()->isVisible());
        EXPECT_TRUE(SaveShapedShot(d, "retrieve_password.png"));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        clock.start();
        EXPECT_EQ(CurrentFieldHintText(), QString("密码已发送到您的邮箱，请及时查收！"));
        EXPECT_FALSE(d->OkButton()->isEnabled());
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_GE(clock.elapsed(), 2900);
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest req = server.requests()[0];
    EXPECT_EQ(req.target, QByteArray("/api/portal.do?"));
    // The body is form-encoded, with '@' sent as %40 and '.' as %2E.
    EXPECT_TRUE(req.body.startsWith("action=sendEmail&to=boss%40example%2Ecom&subject="))
        << req.body.toStdString();
    EXPECT_TRUE(req.body.endsWith("&cc=")) << req.body.toStdString();
    // Splitting on '&' gives five fields: action, to, subject, the mail text and an empty cc. This
    // works because any '&' inside a value arrives percent-encoded.
    const QList<QByteArray> fields = req.body.split('&');
    ASSERT_EQ(fields.size(), 5);
    // mid(8) drops "subject=", and mid(5) drops the next field's five-character name and '='. '+'
    // is turned back into a blank by hand, because fromPercentEncoding leaves it as it is.
    const QString subject = QUrl::fromPercentEncoding(fields[2].mid(8).replace('+', ' '));
    const QString text = QUrl::fromPercentEncoding(fields[3].mid(5).replace('+', ' '));
    EXPECT_EQ(subject, QString("VeltraneBrivo客服中心！"));
    EXPECT_TRUE(text.startsWith("<html><body lang=ZH-CN")) << text.toStdString();
    EXPECT_TRUE(text.contains("尊敬的VeltraneBrivo用户：")) << text.toStdString();
    // The password is HTML-escaped inside the mail, so its raw form must not appear.
    EXPECT_TRUE(text.contains("p&lt;&amp;&gt;w")) << text.toStdString();
    EXPECT_FALSE(text.contains("p<&>w"));
    EXPECT_TRUE(text.endsWith("</div></body></html>"));
    EXPECT_EQ(uses("3025"), 1);
}

TEST_F(RetrieveTest, QqNumberMailboxAndFailedSendAllowsAnotherTry) {
    // With Email empty, the number stored in Field3 is shown as the address, and the request is
    // sent to that number at the mail domain checked below.
    db().execDML("update SystemInfo set Email='', Field3='123456';");
    reply("1");
    CCreateUserDlg dlg(db(), CCreateUserDlg::ModeRetrieve, "老板");
    auto wait = WhenModal<CCreateUserDlg>([&](CCreateUserDlg* d) {
        EXPECT_EQ(d->EmailEdit()->text(), QString("123456"));
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        EXPECT_EQ(CurrentFieldHintText(), QString("找回密码失败，请联系客户服务中心解决问题！"));
        // A failed send leaves OK enabled, so the user can try again; this second attempt
        // succeeds.
        EXPECT_TRUE(d->OkButton()->isEnabled());
        reply("0");
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        EXPECT_EQ(CurrentFieldHintText(), QString("密码已发送到您的邮箱，请及时查收！"));
        QTest::mouseClick(d->CloseButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[1].body.startsWith("action=sendEmail&to=123456%40qq%2Ecom&"));
    // The failed attempt is written to the log as well as being shown to the user.
    EXPECT_TRUE(TestLogText().contains("failed to send mail"));
}

TEST_F(RetrieveTest, NoStoredAddressIsRefused) {
    CCreateUserDlg dlg(db(), CCreateUserDlg::ModeRetrieve, "老板");
    auto wait = WhenModal<CCreateUserDlg>([&](CCreateUserDlg* d) {
        // With neither Email nor Field3 stored, the form refuses before contacting the portal, so
        // the server sees no request.
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        EXPECT_EQ(CurrentFieldHintText(), QString("您输入的邮箱不正确"));
        EXPECT_TRUE(d->EmailEdit()->text().isEmpty());
        d->reject();
    });
    dlg.DoModal();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(LoginTest, TrayHidesAndBringsBackTheWaitingDialog) {
    CTrayIcon::SetTrayAvailable(true);
    const int result = runLogin([](CUserLoginDlg* d) {
        // When a tray is available, minimising hides the dialog into it. Each double-click on the
        // tray icon toggles the dialog's visibility.
        QTest::mouseClick(d->MinimizeButton(), Qt::LeftButton);
        EXPECT_TRUE(d->Tray()->IsAdded());
        EXPECT_FALSE(d->isVisible());
        d->Tray()->OnActivated(QSystemTrayIcon::DoubleClick);
        EXPECT_TRUE(d->isVisible());
        d->Tray()->OnActivated(QSystemTrayIcon::DoubleClick);
        EXPECT_FALSE(d->isVisible());
        d->Tray()->OnActivated(QSystemTrayIcon::DoubleClick);
        EXPECT_TRUE(d->isVisible());
        QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);

    // Without a tray the dialog is minimised instead, so it can still be found.
    CTrayIcon::SetTrayAvailable(false);
    const int closed = runLogin([](CUserLoginDlg* d) {
        // When no tray is available, no icon is added and the dialog stays visible, so Escape
        // still reaches it.
        QTest::mouseClick(d->MinimizeButton(), Qt::LeftButton);
        EXPECT_FALSE(d->Tray()->IsAdded());
        EXPECT_TRUE(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(closed, QDialog::Rejected);
}

}  // namespace
