/*
 * Checks CSysBLL's function catalogue in the Func table. It covers writing 35-text records by name
 * or by code, setting the apply, use and hot flags, counting uses, and listing functions filtered
 * by the AccountMode setting, a kind and a keyword. Record builds a record and Row renders the
 * checked columns. AddFunctions replaces the table with five functions that cover the filter
 * combinations. Quote-laden and SQL-shaped inputs show that keys are matched as text. A dropped
 * Func table shows which calls log, return codes or throw.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// A record of 35 texts in the catalogue's column order.
QStringList Record(const QString& code, const QString& name, const QString& release) {
    QStringList r;
    // Each untouched text is v plus its index, so an expectation shows where a column came from:
    // Desc reads v3 from index 3, and PriceLabel reads v34 from index 34.
    for (int i = 0; i < 35; ++i) r << QStringLiteral("v%1").arg(i);
    r[0] = code;
    r[1] = name;
    r[2] = "2";
    // Index 8 becomes Width, stored as an integer (checked with typeof below). Index 14 becomes
    // IsUse and index 17 ReleaseDate.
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
    // A name with no row is inserted and the call returns 1. The quote in the description is
    // stored as it is.
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|it's new|300|1|2012-01-01|v34");
    EXPECT_EQ(o.count("select typeof(Width) = 'integer' from Func where FuncName='盘点'"), 1);

    // Same release: nothing changes, still done.
    rec[3] = "changed";
    // An equal release date leaves the row as it was but still returns 1.
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|it's new|300|1|2012-01-01|v34");

    // A newer release updates all but the code and the in-use flag.
    rec[0] = "F0000";
    rec[14] = "0";
    rec[17] = "2013-05-05";
    // The new code F0000 and the in-use value 0 are ignored, while Desc and ReleaseDate are
    // overwritten. No second row is added.
    EXPECT_EQ(bll.UpdateFuncByName(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncName='盘点'"), "F9001|盘点|changed|300|1|2013-05-05|v34");
    EXPECT_EQ(o.count("select count(*) from Func where FuncName='盘点'"), 1);
}

TEST(Catalogue, WriteByCodeAlwaysOverwrites) {
    OuterDb o;
    CSysBLL bll;
    QStringList rec = Record("F1030", "登录'", "2000-01-01");
    // UpdateFunc keys on the code and writes whatever the release date. A new code adds a second
    // row.
    EXPECT_EQ(bll.UpdateFunc(o.db, rec), 1);
    EXPECT_EQ(Row(o, "FuncCode='F1030'"), "F1030|登录'|v3|300|1|2000-01-01|v34");
    EXPECT_EQ(o.count("select count(*) from Func"), 1);
    rec[0] = "F2000";
    EXPECT_EQ(bll.UpdateFunc(o.db, rec), 1);
    EXPECT_EQ(o.count("select count(*) from Func"), 2);

    QStringList shortRecord = rec.mid(0, 20);
    // A record of 20 texts is refused with 0 by both write methods.
    EXPECT_EQ(bll.UpdateFunc(o.db, shortRecord), 0);
    EXPECT_EQ(bll.UpdateFuncByName(o.db, shortRecord), 0);
}

TEST(Catalogue, FlagsAndUseCounts) {
    OuterDb o;
    CSysBLL bll;
    // The outer schema already holds F1030 (named 登录, as GetFuncByName shows below), so setting
    // its flags returns 0. An unknown or SQL-shaped code returns -1 and leaves every flag at 0.
    EXPECT_EQ(bll.UpdateAppApply(o.db, "F1030", 0), 0);
    EXPECT_EQ(o.count("select IsApply from Func where FuncCode='F1030'"), 0);
    EXPECT_EQ(bll.UpdateAppUse(o.db, "F1030", 0), 0);
    EXPECT_EQ(o.count("select IsUse from Func where FuncCode='F1030'"), 0);
    EXPECT_EQ(bll.UpdateAppApply(o.db, "' or 1=1 --", 1), -1);
    EXPECT_EQ(bll.UpdateAppUse(o.db, "F404", 1), -1);
    EXPECT_EQ(o.count("select count(*) from Func where IsApply=1 or IsUse=1"), 0);

    bll.SetHotFlag(o.db, "登录", 1);
    // Hot stays set through a use count of 10, and the eleventh AddUseCount clears IsHot. A name
    // with no row counts 0.
    for (int use = 1; use <= 10; ++use) bll.AddUseCount(o.db, "登录");
    EXPECT_EQ(bll.GetUseCount(o.db, "登录"), 10);
    EXPECT_EQ(o.count("select IsHot from Func where FuncName='登录'"), 1);
    bll.AddUseCount(o.db, "登录");
    EXPECT_EQ(o.count("select IsHot from Func where FuncName='登录'"), 0);
    EXPECT_EQ(bll.GetUseCount(o.db, "没有"), 0);

    CppSQLite3Query byName = bll.GetFuncByName(o.db, "登录");
    ASSERT_FALSE(byName.eof());
    EXPECT_EQ(byName.getStringField("FuncCode"), "F1030");
    // A code carrying SQL finds no row.
    EXPECT_TRUE(bll.GetFuncByCode(o.db, "F1030' or '1'='1").eof());
}

TEST(Catalogue, FailuresAreLogged) {
    OuterDb o;
    o.db.execDML("drop table Func;");
    CSysBLL bll;
    QStringList rec = Record("F1", "x", "2012-01-01");
    // With Func gone, the flag setters return -1, GetUseCount returns 0, the writers return 0 and
    // GetFuncByName throws. Each failure leaves a log line of the exact form checked below,
    // UpdateFunc's ending in a semicolon and CRLF.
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

namespace {

// Functions of two kinds with every combination of the flags that filter the list.
void AddFunctions(OuterDb& o) {
    // The seeded catalogue rows are cleared first, so each listing shows only these five. 统计50%
    // puts a literal % into a description for the wildcard case.
    o.db.execDML("delete from Func;");
    struct F {
        const char* code;
        const char* name;
        const char* type;
        const char* desc;
        int normal, apply, use, order;
    };
    const F fs[] = {
        {"A1", "记账", "1", "记一笔", 2, 0, 1, 2},   {"A2", "报表", "1", "统计50%", 1, 1, 1, 1},
        {"A3", "备份", "2", "数据备份", 0, 1, 0, 1}, {"A4", "商城", "4", "网店", 2, 0, 1, 1},
        {"A5", "打印", "2", "打印单据", 2, 1, 0, 2},
    };
    for (const F& f : fs)
        o.db.execDML(QString("insert into Func(FuncCode,FuncName,FuncType,[Desc],IsNormal,IsApply,"
                             "IsUse,OrderNo) values('%1','%2','%3','%4',%5,%6,%7,%8);")
                         .arg(f.code, QString::fromUtf8(f.name), f.type, QString::fromUtf8(f.desc))
                         .arg(f.normal)
                         .arg(f.apply)
                         .arg(f.use)
                         .arg(f.order));
}

QStringList Codes(CppSQLite3Query q) {
    QStringList out;
    for (; !q.eof(); q.nextRow()) out << q.getStringField("FuncCode");
    return out;
}

}  // namespace

// Each case resets AccountMode: the row is deleted, then inserted only when the mode is not null.
// With no row or mode 1, IsNormal 0 is hidden; mode 0 hides IsNormal 1. all false drops IsUse 0.
// Kind 4 with all true lists IsApply 1 rows of any kind, while without all it is a plain kind
// filter. The keyword also matches descriptions and is not tied to the end of a text: 记 finds 记账.
// Every expected list follows FuncType, then OrderNo.
TEST(Catalogue, ListByModeKindAndKeyword) {
    OuterDb o;
    AddFunctions(o);
    CSysBLL bll;
    struct Case {
        const char* mode;
        const char* kind;
        const char* keyword;
        bool all;
        QStringList codes;
    };
    const Case cases[] = {
        // No setting: mode "1" hides IsNormal 0.
        {nullptr, "", "", true, {"A2", "A1", "A5", "A4"}},
        {nullptr, "", "", false, {"A2", "A1", "A4"}},
        {"0", "", "", true, {"A1", "A3", "A5", "A4"}},
        {"7", "", "", false, {"A1", "A4"}},
        // Kind 4 with all: applied-for functions of every kind, also with a keyword.
        {"0", "4", "", true, {"A3", "A5"}},
        {"1", "4", "打印", true, {"A5"}},
        {"1", "4", "", false, {"A4"}},
        {"1", "2", "", true, {"A5"}},
        {"1", "", "数据", true, {}},
        {"0", "", "数据", true, {"A3"}},
        {"1", "1", "记", false, {"A1"}},
        // Wildcards and quotes in the keyword are plain characters.
        {"1", "", "%", true, {"A2"}},
        {"1", "", "_", true, {}},
        {"1", "", "'", true, {}},
        {"1", "1' or '1'='1", "", true, {}},
    };
    for (const Case& c : cases) {
        o.db.execDML("delete from SysSetting where SettingType='AccountMode';");
        if (c.mode)
            o.db.execDML(QString("insert into SysSetting values('AccountMode','%1');").arg(c.mode));
        EXPECT_EQ(Codes(bll.GetFuncList(o.db, QString::fromUtf8(c.kind),
                                        QString::fromUtf8(c.keyword), c.all)),
                  c.codes)
            << (c.mode ? c.mode : "-") << " " << c.kind << " " << c.keyword << " " << c.all;
    }
}
