/*
 * Covers the account-safety calls of CSysBLL on a schema from SchemaTest: the text listing user
 * passwords, the safety address and QQ number with the check against them, the SMS signature, and
 * the account kept in SystemInfo.Field5. The expectations show which writers trim input and
 * replace apostrophes, and that database errors go to the test log instead of being thrown.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "CAppDatabase.h"
#include "CSysBLL.h"
#include "SchemaTest.h"
#include "TestFolder.h"

namespace {


class Safety : public SchemaTest {
protected:
    // Reads the first column of the first row as text.
    QString scalar(const QString& sql) { return db.execScalarStr(sql); }

    CSysBLL sys;
};

TEST_F(Safety, PasswordTextListsEnabledUsersNotDeleted) {
    // Each enabled, undeleted user gives one line with the name, fixed text and the quoted
    // password, ending in CRLF; the seeded 老板 has an empty password.
    EXPECT_EQ(sys.GetUserPsw(db), "老板 的密码是：\"\"\r\n");
    db.execDML(
        "insert into [User](UserName,Password) values('店员','a1');"
        "insert into [User](UserName,Password,IsDisable) values('停用','x',1);"
        "insert into [User](UserName,Password,IsDelete) values('删除','y',1);"
        "insert into [User](UserName,Password,IsDisable,IsDelete) "
        "values('旧账号','z',NULL,NULL);");
    // A user whose flags were never set is an ordinary user and must not be left out.
    EXPECT_EQ(sys.GetUserPsw(db),
              "老板 的密码是：\"\"\r\n店员 的密码是：\"a1\"\r\n旧账号 的密码是：\"z\"\r\n");
    db.execDML("delete from [User];");
    // With no users the text is empty.
    EXPECT_EQ(sys.GetUserPsw(db), "");
}

TEST_F(Safety, TypedAddressIsCheckedAgainstAddressAndQQ) {
    EXPECT_EQ(sys.IsHaveSafeEmailQQ(db), 0);
    EXPECT_EQ(sys.ValidateSafeEmail(db, ""), 0);
    // The stored address is trimmed but keeps its case.
    sys.UpdateSafeEmail(db, " Shop@Example.cn ");
    EXPECT_EQ(sys.GetEmail(db), "Shop@Example.cn");
    EXPECT_EQ(sys.IsHaveSafeEmailQQ(db), 1);
    struct Case {
        const char* typed;
        int result;
    };
    const Case cases[] = {
        {"Shop@Example.cn", 1},
        {"  Shop@Example.cn\t", 1},
        {"shop@example.cn", 0},
        {"", 0},
        {"   ", 0},
        {"12345", 0},
    };
    // The typed value is trimmed and compared exactly, so a case difference fails and blank input
    // never matches.
    for (const Case& c : cases) EXPECT_EQ(sys.ValidateSafeEmail(db, c.typed), c.result) << c.typed;
    sys.UpdateSafeQQ(db, "12345");
    EXPECT_EQ(sys.GetSafeQQ(db), "12345");
    // The check also accepts the QQ number.
    EXPECT_EQ(sys.ValidateSafeEmail(db, "12345"), 1);
    sys.UpdateSafeEmail(db, "");
    EXPECT_EQ(sys.IsHaveSafeEmailQQ(db), 1);  // the QQ number alone is enough
}

TEST_F(Safety, WritersCleanTheirTextExceptSaveQQ) {
    // UpdateSafeEmail, UpdateSafeQQ and SaveKuaipanAccount turn apostrophes into '*', and the last
    // also trims, while SaveQQ keeps the text as given.
    sys.UpdateSafeEmail(db, "o'neil@shop.cn");
    EXPECT_EQ(sys.GetEmail(db), "o*neil@shop.cn");
    EXPECT_EQ(sys.SaveQQ(db, "12'3,4"), 0);
    EXPECT_EQ(sys.GetSafeQQ(db), "12'3,4");
    sys.UpdateSafeQQ(db, "12'3");
    EXPECT_EQ(sys.GetSafeQQ(db), "12*3");
    sys.SaveKuaipanAccount(db, " a'b ");
    EXPECT_EQ(sys.GetKuaipanAccount(db), "a*b");
    EXPECT_EQ(scalar("select Field5 from SystemInfo"), "a*b");
}

TEST_F(Safety, SmsSignatureFallsBackToTheShopName) {
    db.execDML("update SystemInfo set CompanyName='小店';");
    // With no signature saved, the company name is returned.
    EXPECT_EQ(sys.GetSMSSign(db), "小店");
    sys.SaveSMSSign(db, "【小店】");
    EXPECT_EQ(sys.GetSMSSign(db), "【小店】");
    db.execDML("update SystemInfo set SafeEmail='b@c.d';");
    EXPECT_EQ(sys.GetSafeEmail(db), "b@c.d");
}

TEST_F(Safety, NoProfileRowGivesEmptyAnswers) {
    // Without a SystemInfo row, getters give empty text and both checks give 0.
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetEmail(db), "");
    EXPECT_EQ(sys.GetSafeQQ(db), "");
    EXPECT_EQ(sys.GetSMSSign(db), "");
    EXPECT_EQ(sys.GetKuaipanAccount(db), "");
    EXPECT_EQ(sys.IsHaveSafeEmailQQ(db), 0);
    EXPECT_EQ(sys.ValidateSafeEmail(db, "a@b.c"), 0);
}

TEST_F(Safety, DatabaseErrorsAreLoggedNotThrown) {
    // With both tables gone, getters return empty text or 0, SaveQQ returns -1, and each call logs
    // its own prefixed message.
    db.execDML("drop table SystemInfo; drop table [User];");
    EXPECT_EQ(sys.GetEmail(db), "");
    EXPECT_EQ(sys.GetSafeEmail(db), "");
    EXPECT_EQ(sys.GetSafeQQ(db), "");
    sys.UpdateSafeEmail(db, "a@b.c");
    sys.UpdateSafeQQ(db, "1");
    EXPECT_EQ(sys.SaveQQ(db, "1"), -1);
    EXPECT_EQ(sys.IsHaveSafeEmailQQ(db), 0);
    EXPECT_EQ(sys.ValidateSafeEmail(db, "a@b.c"), 0);
    EXPECT_EQ(sys.GetUserPsw(db), "");
    EXPECT_EQ(sys.GetSMSSign(db), "");
    EXPECT_EQ(sys.GetKuaipanAccount(db), "");
    sys.SaveSMSSign(db, "x");
    sys.SaveKuaipanAccount(db, "x");
    const QString log = TestLogText();
    for (const char* line :
         {"GetSafeEmail Error:no such table: SystemInfo", "GetSafeQQ Error:no such table",
          "UpdateSafeEmail Error:no such table", "UpdateSafeQQ Error:no such table",
          "SaveQQ:no such table", "IsHaveSafeEmailQQ Error:no such table",
          "ValidateSafeEmail Error:no such table", "GetUserPsw Error:no such table: User"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

}  // namespace
