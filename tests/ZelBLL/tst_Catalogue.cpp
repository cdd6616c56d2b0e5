#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// A record of 35 texts in the catalogue's column order.
QStringList Record(const QString& code, const QString& name, const QString& release) {
    QStringList r;
    for (int i = 0; i < 35; ++i) r << QStringLiteral("v%1").arg(i);
    r[0] = code;
    r[1] = name;
    r[2] = "2";
    r[8] = "300";
    r[9] = "200";
    r[11] = "2";
    r[13] = "1";
    r[14] = "1";
    r[15] = "7";
    r[16] = "9.5";
    r[17] = release;
    return r;
}

QString Row(OuterDb& o, const QString& where) {
    return o.text(
        "select FuncCode||'|'||FuncName||'|'||[Desc]||'|'||Width||'|'||IsUse||'|'||"
        "ReleaseDate||'|'||PriceLabel from Func where " +
        where);
}

}  // namespace

TEST(Catalogue, WriteByNameOnlyNewerReleases) {
    OuterDb o;
    CSysBLL bll;
    QStringList rec = Record("F9001", "盘点", "2012-01-01");
    rec[3] = "it's new";
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|it's new|300|1|2012-01-01|v34");
    EXPECT_EQ(o.count("select typeof(Width) = 'integer' from Func where FuncName='盘点'"), 1);

    // Same release: nothing changes, still done.
    rec[3] = "changed";
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|it's new|300|1|2012-01-01|v34");

    // A newer release updates all but the code and the in-use flag.
    rec[0] = "F0000";
    rec[14] = "0";
    rec[17] = "2013-05-05";
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|changed|300|1|2013-05-05|v34");
    EXPECT_EQ(o.count("select count(*) from Func where FuncName='盘点'"), 1);
}

TEST(Catalogue, WriteByCodeAlwaysOverwrites) {
    OuterDb o;
    CSysBLL bll;
    QStringList rec = Record("F1030", "登录'", "2000-01-01");
    EXPECT_EQ(bll.UpdateFunc(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncCode='F1030'"), "F1030|登录'|v3|300|1|2000-01-01|v34");
    EXPECT_EQ(o.count("select count(*) from Func"), 1);
    rec[0] = "F2000";
    EXPECT_EQ(bll.UpdateFunc(o.db, rec), 1);
    EXPECT_EQ(o.count("select count(*) from Func"), 2);

    QStringList shortRecord = rec.mid(0, 20);
    EXPECT_EQ(bll.UpdateFunc(o.db, shortRecord), 0);
    EXPECT_EQ(bll.UpdateFuncByName(o.db, shortRecord), 0);
}

TEST(Catalogue, FlagsAndUseCounts) {
    OuterDb o;
    CSysBLL bll;
    EXPECT_EQ(bll.UpdateAppApply(o.db, "F1030", 0), 0);
    EXPECT_EQ(o.count("select IsApply from Func where FuncCode='F1030'"), 0);
    EXPECT_EQ(bll.UpdateAppUse(o.db, "F1030", 0), 0);
    EXPECT_EQ(o.count("select IsUse from Func where FuncCode='F1030'"), 0);
    EXPECT_EQ(bll.UpdateAppApply(o.db, "' or 1=1 --", 1), -1);
    EXPECT_EQ(bll.UpdateAppUse(o.db, "F404", 1), -1);
    EXPECT_EQ(o.count("select count(*) from Func where IsApply=1 or IsUse=1"), 0);

    bll.SetHotFlag(o.db, "登录", 1);
    for (int use = 1; use <= 10; ++use) bll.AddUseCount(o.db, "登录");
    EXPECT_EQ(bll.GetUseCount(o.db, "登录"), 10);
    EXPECT_EQ(o.count("select IsHot from Func where FuncName='登录'"), 1);
    bll.AddUseCount(o.db, "登录");
    EXPECT_EQ(o.count("select IsHot from Func where FuncName='登录'"), 0);
    EXPECT_EQ(bll.GetUseCount(o.db, "没有"), 0);

    CppSQLite3Query byName = bll.GetFuncByName(o.db, "登录");
    ASSERT_FALSE(byName.eof());
    EXPECT_EQ(byName.getStringField("FuncCode"), "F1030");
    EXPECT_TRUE(bll.GetFuncByCode(o.db, "F1030' or '1'='1").eof());
}

TEST(Catalogue, FailuresAreLogged) {
    OuterDb o;
    o.db.execDML("drop table Func;");
    CSysBLL bll;
    QStringList rec = Record("F1", "x", "2012-01-01");
    EXPECT_EQ(bll.UpdateAppApply(o.db, "F1", 1), -1);
    EXPECT_EQ(bll.UpdateAppUse(o.db, "F1", 1), -1);
    EXPECT_EQ(bll.GetUseCount(o.db, "x"), 0);
    bll.AddUseCount(o.db, "x");
    bll.SetHotFlag(o.db, "x", 1);
    EXPECT_EQ(bll.UpdateFunc(o.db, rec), 0);
    EXPECT_THROW(bll.GetFuncByName(o.db, "x"), CppSQLite3Exception);
    const QString log = LogText();
    for (const char* line :
         {"UpdateAppApply Err:no such table: Func", "UpdateAppUse Err:no such table: Func",
          "GetUseCount Err:", "AddUseCount Err:", "SetHotFlag Err:",
          " UpdateFun() Errno such table: Func;\r\n"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}
