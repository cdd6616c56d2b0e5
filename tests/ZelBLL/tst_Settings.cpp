/*
 * Checks the settings, function states, stored version, installation identifier, used hours and
 * store profile that CSysBLL keeps in a fresh schema book, opened by the SchemaTest fixture as db.
 * Each test calls CSysBLL, then checks the stored rows with plain SQL through scalar or reads the
 * log through TestLogText. GetSysSetting, UpdateSysSetting, GetFunState, GetAppVersion and
 * GetUserGUID let a database error through as CppSQLite3Exception. GetSystemInfo, SaveSystemInfo
 * and the hour methods instead log the error and answer a default.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <clocale>

#include "CAppDatabase.h"
#include "CSysBLL.h"
#include "SchemaTest.h"
#include "TestFolder.h"

namespace {

class Settings : public SchemaTest {
protected:
    // Gives the first column of the first row as text, so a test can check what a call left in the
    // tables.
    QString scalar(const QString& sql) { return db.execScalarStr(sql); }

    CSysBLL sys;
};

TEST_F(Settings, MissingKeyReadsAsTwoUntilItIsStored) {
    // A key never stored answers "2". After UpdateSysSetting the stored value wins, and a second
    // update still leaves a single row, as the count below shows.
    EXPECT_EQ(sys.GetSysSetting(db, "testNew"), "2");
    EXPECT_EQ(sys.GetSysSetting(db, "testWelcome"), "0");
    EXPECT_EQ(sys.UpdateSysSetting(db, "testNew", "1"), 0);
    EXPECT_EQ(sys.GetSysSetting(db, "testNew"), "1");
    EXPECT_EQ(sys.UpdateSysSetting(db, "testNew", "0"), 0);
    EXPECT_EQ(sys.GetSysSetting(db, "testNew"), "0");
    EXPECT_EQ(scalar("select count(*) from SysSetting where SettingType='testNew'"), "1");
    // A key or value with an apostrophe is kept exactly, not lost in an SQL error.
    sys.UpdateSysSetting(db, "it's", "a'b");
    EXPECT_EQ(sys.GetSysSetting(db, "it's"), "a'b");
}

TEST_F(Settings, TypedReadersFallBackToTheirDefaults) {
    // The fresh book holds 2 under PriceDecimalDot, so both readers return it over their default.
    // A key that is missing gives each reader its default.
    EXPECT_EQ(sys.GetSysSettingForint(db, "PriceDecimalDot", 9), 2);
    EXPECT_EQ(sys.GetSysSettingForint(db, "nothing", 9), 9);
    EXPECT_EQ(sys.GetSysSettingForCString(db, "PriceDecimalDot", "x"), "2");
    EXPECT_EQ(sys.GetSysSettingForCString(db, "nothing", "x"), "x");
    sys.UpdateSysSetting(db, "BillType", "2");
    EXPECT_EQ(sys.GetSysSetting_SaleBillType(db), 2);
    // Without a stored kind the sale bills decide, and this book has none.
    db.execDML("delete from SysSetting where SettingType='BillType';");
    EXPECT_THROW(sys.GetSysSetting_SaleBillType(db), CppSQLite3Exception);
}

TEST_F(Settings, FunctionStatesAreCreatedOnFirstRead) {
    // Reading a missing state stores it as 0, so the row exists afterwards.
    EXPECT_EQ(sys.GetFunState(db, "快捷"), 0);
    EXPECT_EQ(scalar("select SettingVal from SysSetting where SettingType='快捷'"), "0");
    // SetFunState returns 1. A group_concat of just "1" shows that exactly one row holds the key.
    EXPECT_EQ(sys.SetFunState(db, "新功能", 1), 1);
    EXPECT_EQ(scalar("select group_concat(SettingVal) from SysSetting where SettingType='新功能'"),
              "1");
    EXPECT_EQ(sys.GetFunState(db, "新功能"), 1);
    // A stored -999 counts as missing and is reset in place.
    db.execDML("insert into SysSetting values('旧','-999');");
    EXPECT_EQ(sys.GetFunState(db, "旧"), 0);
    EXPECT_EQ(scalar("select group_concat(SettingVal) from SysSetting where SettingType='旧'"),
              "0");
}

TEST_F(Settings, StoredVersion) {
    // A fresh book stores the program's own version.
    EXPECT_EQ(sys.GetAppVersion(db), m_app.ProgramVersion());
    EXPECT_EQ(sys.SaveNewAppVersion(db, "1.2.3.4"), 0);
    EXPECT_EQ(sys.GetAppVersion(db), "1.2.3.4");
    db.execDML("update SystemInfo set Version='';");
    // An empty Version is returned as it is; only a missing row gives the fallback 1.0.0.1.
    EXPECT_EQ(sys.GetAppVersion(db), "");
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetAppVersion(db), "1.0.0.1");
}

TEST_F(Settings, InstallationIdentifierIsMadeOnce) {
    QString first, second;
    sys.GetUserGUID(db, first, "TQB");
    // The first call makes five dash-separated hex groups followed by the suffix and stores them
    // in SysGUID. Later calls return the stored value whatever suffix they pass.
    static const QRegularExpression form(
        "^[0-9a-f]{1,8}-[0-9a-f]{1,4}-[0-9a-f]{1,4}-[0-9a-f]{4}-[0-9a-f]{12}-TQB$");
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(scalar("select SysGUID from SystemInfo"), first);
    sys.GetUserGUID(db, second, "OTHER");
    EXPECT_EQ(second, first);

    // An empty SysGUID counts as none, so a new identifier is made. A twelve-character suffix
    // keeps only its first ten, ABCDEFGHIJ.
    db.execDML("update SystemInfo set SysGUID='';");
    sys.GetUserGUID(db, second, "ABCDEFGHIJKL");
    EXPECT_TRUE(second.endsWith("-ABCDEFGHIJ")) << second.toStdString();
    db.execDML("update SystemInfo set SysGUID='';");
    // An empty suffix leaves no trailing dash.
    sys.GetUserGUID(db, second, "");
    static const QRegularExpression bare(
        "^[0-9a-f]{1,8}-[0-9a-f]{1,4}-[0-9a-f]{1,4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    EXPECT_TRUE(bare.match(second).hasMatch()) << second.toStdString();
}

TEST_F(Settings, UsedHoursIgnoreTheDecimalCommaOfTheLocale) {
    db.execDML("update SystemInfo set TotalHour=10;");
    // AddUsedHour runs under a locale whose decimal separator is a comma, yet 10 + 0.25 still
    // reads back as 10.25.
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)  // a decimal comma
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    sys.AddUsedHour(db, 0.25);
    setlocale(LC_NUMERIC, "C");
    EXPECT_DOUBLE_EQ(sys.GetUsedHour(db), 10.25);
    sys.AddUsedHour(db, 1.0 / 3);
    // 10.25 + 0.3333… reads back as 10.583, so the stored hours keep three decimal places.
    EXPECT_DOUBLE_EQ(sys.GetUsedHour(db), 10.583);
    // With no row the hours read as 0. With no table, both calls log their error and the read
    // still gives 0.
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetUsedHour(db), 0.0);
    db.execDML("drop table SystemInfo;");
    sys.AddUsedHour(db, 1);
    EXPECT_EQ(sys.GetUsedHour(db), 0.0);
    const QString log = TestLogText();
    EXPECT_TRUE(log.contains("CSysBLL::AddUsedHour() 异常.")) << log.toStdString();
    EXPECT_TRUE(log.contains("CSysBLL::GetUsedHour() 异常.")) << log.toStdString();
}

TEST_F(Settings, ProfileShare) {
    QString unused;
    EXPECT_EQ(sys.GetSystemInfoPercent(db, unused), 0);
    // Filling one of the six columns set in this test gives 17, about a sixth of 100. All six give
    // 100, and no row gives 0.
    db.execDML("update SystemInfo set Field3='12345';");
    EXPECT_EQ(sys.GetSystemInfoPercent(db, unused), 17);
    db.execDML(
        "update SystemInfo set Industry='a',CompanyName='b',OperMode='c',"
        "StoreAddress='d',Contact='e';");
    EXPECT_EQ(sys.GetSystemInfoPercent(db, unused), 100);
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetSystemInfoPercent(db, unused), 0);
}

TEST_F(Settings, StoreInfo) {
    db.execDML("update SystemInfo set Industry='零售',Email='a@b.c',TotalHour=2.5,freeHour='3';");
    QString industry, email, text = "x";
    // With a row, GetStoreInfo returns 1 and overwrites text with the program version, TotalHour
    // and freeHour joined by ~. With no row it returns 0.
    EXPECT_EQ(sys.GetStoreInfo(db, industry, email, text), 1);
    EXPECT_EQ(industry, "零售");
    EXPECT_EQ(email, "a@b.c");
    EXPECT_EQ(text, m_app.ProgramVersion() + "~2.5~3");
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetStoreInfo(db, industry, email, text), 0);
    // This book has no purchase or sale bills: the question is logged and answered no.
    EXPECT_EQ(sys.IsUseDiscountRate(db), 0);
    EXPECT_TRUE(TestLogText().contains("IsUseDiscountRate Err:no such table: PurBills"));
}

TEST_F(Settings, ProfileColumnsByName) {
    // An empty column name is refused with 0.
    EXPECT_EQ(sys.SaveSystemInfo(db, "", "x"), 0);
    // The trimmed name still finds Email, and an apostrophe in the value is stored as *.
    EXPECT_EQ(sys.SaveSystemInfo(db, " email ", "o'neil@shop.cn"), 1);
    EXPECT_EQ(sys.GetSystemInfo(db, "Email"), "o*neil@shop.cn");
    // The fresh book's row already holds 广东 in Area.
    EXPECT_EQ(sys.GetSystemInfo(db, "Area"), "广东");

    // Only a column that the table has reaches the statement.
    struct Case {
        const char* column;
    };
    for (const Case c : {Case{"Email = 'x', Version"}, Case{"Nothing"},
                         Case{"Email='1' where 1=1; drop table [User]; --"}}) {
        // Each text that is not a single column name gives -1: a list of assignments, an unknown
        // name, or a name followed by more SQL. The checks after the loop show that Email, Version
        // and the User table are left as they were.
        EXPECT_EQ(sys.SaveSystemInfo(db, c.column, "1"), -1) << c.column;
    }
    EXPECT_EQ(sys.GetSystemInfo(db, "Email"), "o*neil@shop.cn");
    EXPECT_EQ(sys.GetAppVersion(db), m_app.ProgramVersion());
    EXPECT_TRUE(db.tableExists("User"));
    EXPECT_TRUE(TestLogText().contains("SaveSystemInfo Error:no such column: Nothing"));

    // An unknown column, a missing row and a missing table each read as an empty text; the first
    // and last also log their error.
    EXPECT_EQ(sys.GetSystemInfo(db, "Nothing"), "");
    EXPECT_TRUE(TestLogText().contains("GetSystemInfo Error:no such column: Nothing"));
    db.execDML("delete from SystemInfo;");
    EXPECT_EQ(sys.GetSystemInfo(db, "Email"), "");
    db.execDML("drop table SystemInfo;");
    EXPECT_EQ(sys.SaveSystemInfo(db, "Email", "x"), -1);
    EXPECT_EQ(sys.GetSystemInfo(db, "Email"), "");
    EXPECT_TRUE(TestLogText().contains("GetSystemInfo Error:no such table: SystemInfo"));
}

TEST_F(Settings, ErrorsOfTheKeyValueMethodsReachTheCaller) {
    db.execDML("drop table SysSetting;");
    EXPECT_THROW(sys.GetSysSetting(db, "a"), CppSQLite3Exception);
    EXPECT_THROW(sys.UpdateSysSetting(db, "a", "1"), CppSQLite3Exception);
    EXPECT_THROW(sys.GetFunState(db, "a"), CppSQLite3Exception);
    // Unlike GetUsedHour, these two SystemInfo readers throw rather than answer a default.
    db.execDML("drop table SystemInfo;");
    EXPECT_THROW(sys.GetAppVersion(db), CppSQLite3Exception);
    QString guid;
    EXPECT_THROW(sys.GetUserGUID(db, guid, "TQB"), CppSQLite3Exception);
}

}  // namespace
