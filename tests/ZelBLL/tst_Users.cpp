/*
 * Tests the account methods of CSysBLL on the SchemaTest business database: login checks,
 * renaming, passwords, the login list, the default user, the mood text and the head picture path.
 * SetUp sends every error report into m_reports so tests can check how many were reported and with
 * what text, and TearDown removes the hook. addUser inserts rows straight into [User], and the
 * rows it adds take IDs after the seeded user's 1. Later tests drop flag columns or the whole
 * table to show which calls report and return false and which throw.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "CAppDatabase.h"
#include "CErrorReporter.h"
#include "CPlatform.h"
#include "CSysBLL.h"
#include "SchemaTest.h"
#include "TestFolder.h"

namespace {

// The seeded book has one user: 老板, administrator, no password, first use pending.
class Users : public SchemaTest {
protected:
    void SetUp() override {
        SchemaTest::SetUp();
        CErrorReporter::SetHook([this](const QString& text) { m_reports << text; });
    }
    void TearDown() override { CErrorReporter::SetHook(nullptr); }
    void addUser(const char* name, const char* password, int disabled = 0, int admin = 0) {
        db.execDML(
            QString::asprintf("insert into [User](UserName,Password,IsDisable,IsAdmin) "
                              "values('%s','%s',%d,%d);",
                              name, password, disabled, admin));
    }
    QString column(const char* sql) { return db.execScalarStr(QString::fromUtf8(sql)); }

    CSysBLL sys;
    QStringList m_reports;
};

TEST_F(Users, LoginWithAnEmptyPasswordStoresTheRememberFlagAndEndsTheFirstUse) {
    int id = -1;
    bool admin = false, first = false;
    // Spaces around the name are ignored. On success id, admin and first come from the row, with
    // first holding its value from before this login. The call then stores the last argument as
    // IsRemPwd and sets IsFirstUse to 0.
    EXPECT_TRUE(sys.ValidateLogin(db, " 老板 ", "", id, admin, first, 1));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(admin);
    EXPECT_TRUE(first);
    EXPECT_EQ(column("select IsRemPwd||','||IsFirstUse from [User] where ID=1"), "1,0");

    EXPECT_TRUE(sys.ValidateLogin(db, "老板", "", id, admin, first, 0));
    EXPECT_FALSE(first);
    EXPECT_EQ(column("select IsRemPwd from [User] where ID=1"), "0");
    // A wrong password fails and leaves IsRemPwd as it was.
    EXPECT_FALSE(sys.ValidateLogin(db, "老板", "x", id, admin, first, 1));
    EXPECT_EQ(column("select IsRemPwd from [User] where ID=1"), "0");
}

TEST_F(Users, EmptyNameRunsNoStatement) {
    CppSQLite3DB closed;  // any statement on it would fail and be reported
    int id = 5;
    bool admin = false, first = false;
    EXPECT_FALSE(sys.ValidateLogin(closed, "", "x", id, admin, first, 1));
    // A name of only ASCII and ideographic spaces counts as empty too; id keeps its value because
    // nothing was read.
    EXPECT_FALSE(sys.ValidateLogin(closed, " \u3000 ", "x", id, admin, first, 1));
    EXPECT_FALSE(sys.ValidateLogin2(closed, "  ", "x"));
    EXPECT_TRUE(m_reports.isEmpty());
    EXPECT_EQ(id, 5);
}

TEST_F(Users, PasswordWithAnApostropheIsStoredCleaned) {
    EXPECT_TRUE(sys.ChangePassword(db, "老板", "it's"));
    EXPECT_EQ(column("select Password from [User] where ID=1"), "it*s");
    int id = 0;
    bool admin = false, first = false;
    // The stored form is it*s, and login accepts both the typed form and the stored form.
    EXPECT_TRUE(sys.ValidateLogin(db, "老板", "it's", id, admin, first, 0));
    EXPECT_TRUE(sys.ValidateLogin(db, "老板", "it*s", id, admin, first, 0));
    EXPECT_TRUE(sys.ValidateLogin2(db, "老板", "it's"));
    EXPECT_FALSE(sys.IsPwdEmpty(db, "老板"));
    // IsUserChgPwd becomes true once an enabled user has a non-empty password.
    EXPECT_TRUE(sys.IsUserChgPwd(db));
}

TEST_F(Users, DisabledUsersCannotLogIn) {
    addUser("店员", "123", 1);
    int id = 0;
    bool admin = false, first = false;
    EXPECT_FALSE(sys.ValidateLogin(db, "店员", "123", id, admin, first, 1));
    EXPECT_FALSE(sys.ValidateLogin2(db, "店员", "123"));
    EXPECT_FALSE(sys.IsPwdEmpty(db, "店员"));
    // A name with no row counts as having an empty password, and a name with a quote gives false
    // from IsAdminUser.
    EXPECT_TRUE(sys.IsPwdEmpty(db, "无此人"));
    EXPECT_FALSE(sys.IsUserChgPwd(db));  // only the disabled user has a password
    EXPECT_TRUE(sys.IsAdminUser(db, "老板"));
    EXPECT_FALSE(sys.IsAdminUser(db, "店员"));
    EXPECT_FALSE(sys.IsAdminUser(db, "o'brien"));
}

TEST_F(Users, SecondLoginCheckWantsExactlyOneUser) {
    addUser("店员", "1");
    EXPECT_TRUE(sys.ValidateLogin2(db, "店员", "1"));
    addUser("店员", "1");
    // Two rows with the same name and password make ValidateLogin2 fail. No row ends with
    // IsFirstUse 0, so this check leaves the first-use flag alone.
    EXPECT_FALSE(sys.ValidateLogin2(db, "店员", "1"));
    EXPECT_EQ(column("select count(*) from [User] where IsFirstUse=0"), "0");
}

TEST_F(Users, LoginListOfEnabledUsers) {
    addUser("店员", "p1");
    addUser("停用", "", 1);
    QStringList users{"old"};
    sys.GetLocalUsers(db, users);
    // The list is replaced and holds only enabled users, as name;password;third-field lines. The
    // query form with 1 returns all three users, the disabled one included.
    EXPECT_EQ(users, QStringList({"老板;;0", "店员;p1;0"}));
    int n = 0;
    for (CppSQLite3Query q = sys.GetLocalUsers(db, 1); !q.eof(); q.nextRow()) ++n;
    EXPECT_EQ(n, 3);
}

TEST_F(Users, RenameRefusesATakenNameAndAMissingUser) {
    addUser("店员", "");
    EXPECT_FALSE(sys.ChangeUsername(db, "店员", "老板"));
    EXPECT_EQ(column("select count(*) from [User] where UserName='老板'"), "1");
    EXPECT_FALSE(sys.ChangeUsername(db, "无此人", "新名字"));
    EXPECT_FALSE(sys.ChangeUsername(db, "店员", "  "));
    // An ASCII comma in the new name is stored as a full-width one. Renaming to the same name
    // succeeds, while a blank name or one taken by another user is refused.
    EXPECT_TRUE(sys.ChangeUsername(db, "店员", "店长,一号"));
    EXPECT_EQ(column("select UserName from [User] where ID=2"), "店长，一号");
    EXPECT_TRUE(sys.ChangeUsername(db, "老板", "老板"));
    EXPECT_FALSE(sys.ChangePassword(db, "无此人", "x"));
    EXPECT_FALSE(sys.ChangePassword(db, "", "x"));
    EXPECT_TRUE(sys.ChangePassword(db, "老板", ""));  // the empty password is a password
}

TEST_F(Users, DefaultUserIsTheFirstEnabledOne) {
    db.execDML("update [User] set IsDisable=1 where ID=1;");
    addUser("店员", "", 0, 1);
    QString name, id;
    bool admin = false, first = false;
    // The disabled user 1 is skipped. The first enabled user's name, ID as text and flags come
    // back, and reading them ends that user's first use.
    sys.GetDefaultUserInfo(db, name, id, admin, first);
    EXPECT_EQ(name, "店员");
    EXPECT_EQ(id, "2");
    EXPECT_TRUE(admin);
    EXPECT_TRUE(first);
    EXPECT_EQ(column("select IsFirstUse from [User] where ID=2"), "0");
}

TEST_F(Users, MoodText) {
    EXPECT_EQ(sys.GetUserEmotion(db, "老板"), "点击设置心情");
    EXPECT_EQ(sys.GetUserEmotion(db, "无此人"), "");
    sys.SaveUserEmotion(db, "老板", "开心");
    EXPECT_EQ(sys.GetUserEmotion(db, "老板"), "开心");
    // Saving the seeded prompt text is ignored, so it never replaces a mood already set.
    sys.SaveUserEmotion(db, "老板", "点击设置心情");
    EXPECT_EQ(sys.GetUserEmotion(db, "老板"), "开心");
    sys.SaveUserEmotion(db, "老板", "it's fine");
    EXPECT_EQ(sys.GetUserEmotion(db, "老板"), "it's fine");
}

TEST_F(Users, HeadPictureLivesInTheProgramFolder) {
    const QString folder = CPlatform::ProgramFolder();
    db.execDML("update [User] set HeadPic='D:\\old\\skin\\face\\1.bmp' where ID=1;");
    // An old Windows path keeps its part from skin on, joined to the program folder. SaveHeadPic
    // stores the path relative to the program folder and ignores an empty one.
    EXPECT_EQ(sys.GetHeadPic(db, "老板"), folder + "skin/face/1.bmp");
    sys.SaveHeadPic(db, "老板", folder + "face.bmp");
    EXPECT_EQ(column("select HeadPic from [User] where ID=1"), "face.bmp");
    EXPECT_EQ(sys.GetHeadPic(db, "老板"), folder + "face.bmp");
    sys.SaveHeadPic(db, "老板", "");
    EXPECT_EQ(column("select HeadPic from [User] where ID=1"), "face.bmp");
    EXPECT_EQ(sys.GetHeadPic(db, "无此人"), "");
}

TEST_F(Users, OlderUserTableWithoutFlagsStillLogsIn) {
    db.execDML(
        "alter table [User] drop column IsFirstUse; alter table [User] drop column IsAdmin;");
    int id = 0;
    bool admin = false, first = true;
    // Without the two flag columns the login still succeeds: it logs the exception, stores
    // IsRemPwd and returns admin true.
    EXPECT_TRUE(sys.ValidateLogin(db, "老板", "", id, admin, first, 1));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(admin);
    EXPECT_TRUE(first);  // keeps the caller's value
    EXPECT_EQ(column("select IsRemPwd from [User] where ID=1"), "1");
    EXPECT_TRUE(TestLogText().contains("ValidateLogin(): 异常. "));
}

TEST_F(Users, DatabaseErrorsOfTheChecksAreReported) {
    db.execDML("drop table [User];");
    int id = 0;
    bool admin = true, first = true;
    // The first three checks catch the missing table and report its message once each; the next
    // four return false, and the last three throw.
    EXPECT_FALSE(sys.ValidateLogin(db, "老板", "", id, admin, first, 1));
    EXPECT_FALSE(sys.ValidateLogin2(db, "老板", ""));
    QStringList users{"x"};
    sys.GetLocalUsers(db, users);
    EXPECT_TRUE(users.isEmpty());
    EXPECT_EQ(m_reports, QStringList(3, "no such table: User"));
    EXPECT_FALSE(sys.IsUserChgPwd(db));
    EXPECT_FALSE(sys.IsAdminUser(db, "老板"));
    EXPECT_FALSE(sys.ChangeUsername(db, "老板", "甲"));
    EXPECT_FALSE(sys.ChangePassword(db, "老板", "甲"));
    EXPECT_THROW(sys.IsPwdEmpty(db, "老板"), CppSQLite3Exception);
    EXPECT_THROW(sys.GetUserEmotion(db, "老板"), CppSQLite3Exception);
    QString name = "老板", sid;
    EXPECT_THROW(sys.GetDefaultUserInfo(db, name, sid, admin, first), CppSQLite3Exception);
}

}  // namespace

// Paths under the program folder resolve into it. Any path that climbs out with .., an absolute
// path without a skin part, or an empty value reads as empty.
TEST_F(Users, HeadPicturesOutsideTheProgramFolderAreRefused) {
    QString folder;
    sys.GetCurrentDirectoryW(folder);
    struct Case {
        const char* stored;
        QString path;
    };
    const Case cases[] = {
        {"face/2.bmp", folder + "face/2.bmp"},
        {"D:\\old\\skin\\face\\1.bmp", folder + "skin/face/1.bmp"},
        {"../../etc/passwd", ""},
        {"face/../../x.bmp", ""},
        {"skin/../../../x.bmp", ""},
        {"/etc/passwd", ""},
        {"C:\\pics\\me.bmp", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        db.execDML(QString("update [User] set HeadPic='%1' where ID=1;").arg(c.stored));
        EXPECT_EQ(sys.GetHeadPic(db, "老板"), c.path) << c.stored;
    }
}
