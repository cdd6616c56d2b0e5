/*
 * Checks the access-right calls of CSysBLL: granting and revoking one resource for a user,
 * granting or removing all at once, reading the resource tree with a user's flags, privilege
 * checks by resource and parent name, user rows, and behaviour when tables are missing. AddTree
 * seeds five resources under two roots. The expectations show that user and resource names are
 * matched as plain values even when they contain quotes.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// Two roots (one stored with a missing parent code), children of the first, one leaf below.
void AddTree(OuterDb& o) {
    // Root 02 has a NULL parent code while root 01 has an empty one, and the listing at parent 0
    // tells them apart; under 01, OrderID puts 0102 before 0101.
    o.db.execDML(
        "insert into Resource(ID,ResCode,ResName,ParentResCode,Level,OrderID,IsLeaf) values"
        "(1,'01','收支','',1,1,0),"
        "(2,'0101','记收入','01',2,2,1),"
        "(3,'0102','记支出','01',2,1,1),"
        "(4,'02','设置',NULL,1,2,0),"
        "(5,'0201','清空数据','02',2,1,1);");
}

// Collects one column over all rows of the query, consuming it.
QStringList Column(CppSQLite3Query q, const char* name) {
    QStringList out;
    for (; !q.eof(); q.nextRow()) out << q.getStringField(QString::fromUtf8(name));
    return out;
}

}  // namespace

TEST(Rights, GrantRevokeAndReadTheTree) {
    OuterDb o;
    AddTree(o);
    CSysBLL bll;
    // Returns 1 on success, and granting twice keeps a single row.
    EXPECT_EQ(bll.SetUserResc(o.db, "老板", "0101", 1), 1);
    EXPECT_EQ(bll.SetUserResc(o.db, "老板", "0101", 1), 1);
    EXPECT_EQ(o.count("select count(*) from UserResource"), 1);
    // Revoking a right that is not held still returns 1 and changes nothing.
    EXPECT_EQ(bll.SetUserResc(o.db, "老板", "0102", 0), 1);  // revoking what is not held
    EXPECT_EQ(o.count("select count(*) from UserResource"), 1);

    // Every resource is listed in code order, with IsOK 1 only where the user holds it.
    CppSQLite3Query all = bll.GetUserResc(o.db, "老板");
    QStringList held;
    for (; !all.eof(); all.nextRow())
        held << all.getStringField("ResCode") + "=" + all.getStringField("IsOK");
    EXPECT_EQ(held, QStringList({"01=0", "0101=1", "0102=0", "02=0", "0201=0"}));

    // Children of ID 1 in sibling order; parent 0 lists roots stored with an empty code only.
    EXPECT_EQ(Column(bll.GetUserRescByPID(o.db, "老板", 1), "ResName"),
              QStringList({"记支出", "记收入"}));
    // Only root 01 has an empty parent code, so 02 with NULL is not returned.
    EXPECT_EQ(Column(bll.GetUserRescByPID(o.db, "老板", 0), "ResCode"), QStringList({"01"}));
    EXPECT_EQ(bll.GetRescTreeNum(o.db), 2);

    // Grants every resource in the tree, five here; removing them all deletes only this user's
    // rows.
    EXPECT_EQ(bll.SetUserAllResc(o.db, "店员"), 1);
    EXPECT_EQ(Column(bll.GetUserPriv(o.db, "店员"), "ResCode").size(), 5);
    EXPECT_EQ(bll.DelUserAllResc(o.db, "店员"), 1);
    EXPECT_EQ(o.count("select count(*) from UserResource where UserName='店员'"), 0);
    EXPECT_EQ(o.count("select count(*) from UserResource where UserName='老板'"), 1);
}

TEST(Rights, EmptyTreeGrantsNothing) {
    OuterDb o;
    CSysBLL bll;
    o.db.execDML("insert into UserResource values('店员','99');");
    // Granting all replaces the user's existing rows, so with no resources the old grant of 99
    // disappears.
    EXPECT_EQ(bll.SetUserAllResc(o.db, "店员"), 1);
    EXPECT_EQ(o.count("select count(*) from UserResource"), 0);
    EXPECT_EQ(bll.GetRescTreeNum(o.db), 0);
}

TEST(Rights, HasPrivilege) {
    OuterDb o;
    AddTree(o);
    CSysBLL bll;
    bll.SetUserResc(o.db, "店员", "0101", 1);
    struct Case {
        const char* res;
        const char* parent;
        int expected;
    };
    // A held resource gives 1 and one not held gives 0, while a resource and parent pair not found
    // in the tree gives 1.
    const Case cases[] = {
        {"记收入", "收支", 1},   {"记支出", "收支", 0},
        {"不存在", "收支", 1},  // not in the tree: open to everyone
        {"记收入", "不存在", 1}, {"清空数据", "设置", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            bll.HasPrivilege(o.db, "店员", QString::fromUtf8(c.res), QString::fromUtf8(c.parent)),
            c.expected)
            << c.res;
}

TEST(Rights, ArgumentsCannotChangeTheStatements) {
    OuterDb o;
    AddTree(o);
    CSysBLL bll;
    const QString evil = "x' or '1'='1";
    // The quoted name is stored as given and matches no other row.
    EXPECT_EQ(bll.SetUserResc(o.db, evil, "0101", 1), 1);
    // The comment marker inside the name deletes nothing, so the single grant remains.
    EXPECT_EQ(bll.DelUserAllResc(o.db, "' or 1=1 --"), 1);
    EXPECT_EQ(o.count("select count(*) from UserResource"), 1);
    EXPECT_EQ(o.text("select UserName from UserResource"), evil);
    EXPECT_EQ(bll.HasPrivilege(o.db, evil, "记支出", "收支"), 0);
    // GetResCode looks a code up by name and level, giving 01 for the level-1 root, and an unknown
    // name or ID 0 gives empty text.
    EXPECT_EQ(bll.GetResCode(o.db, "x' or '1'='1", 1), "");
    EXPECT_EQ(bll.GetResCode(o.db, "收支", 1), "01");
    EXPECT_EQ(bll.GetResCodeByID(o.db, 5), "0201");
    EXPECT_EQ(bll.GetResCodeByID(o.db, 0), "");
    EXPECT_FALSE(bll.GetUserResc(o.db, evil).eof());
}

TEST(Rights, UserRows) {
    OuterDb o;
    CSysBLL bll;
    // -2 means the name already exists, as 老板 does in a fresh database.
    EXPECT_EQ(bll.AddUser(o.db, "老板", "x", "男", "", ""), -2);
    // Text is stored verbatim, Birthday stays empty and CreateDate is today's date.
    EXPECT_EQ(bll.AddUser(o.db, "店员", "it's 1", "女", "139", "a@b.c"), 0);
    EXPECT_EQ(o.text("select Password||'|'||Sex||'|'||Tel||'|'||Email||'|'||Birthday||'|'||"
                     "CreateDate from [User] where UserName='店员'"),
              "it's 1|女|139|a@b.c||" + QDate::currentDate().toString("yyyy-MM-dd"));
    const int clerk = o.count("select ID from [User] where UserName='店员'");
    const int boss = o.count("select ID from [User] where UserName='老板'");
    // Renaming to a name another user holds gives -2, while keeping one's own name is allowed.
    EXPECT_EQ(bll.UpdateUserByID(o.db, "老板", clerk), -2);
    EXPECT_EQ(bll.UpdateUserByID(o.db, "店员", clerk), 0);  // its own name is free
    EXPECT_EQ(bll.UpdateUserByID(o.db, "收银' --", clerk), 0);
    EXPECT_EQ(bll.GetUserNameByID(o.db, clerk), "收银' --");
    EXPECT_EQ(bll.GetUserNameByID(o.db, 999), "");
    // The given disable value is stored as is.
    EXPECT_EQ(bll.DisableUserByID(o.db, clerk, 3), 0);
    EXPECT_EQ(o.count(QString("select IsDisable from [User] where ID=%1").arg(clerk)), 3);
    EXPECT_EQ(bll.DeleteUserByID(o.db, clerk), 0);
    EXPECT_EQ(o.count("select count(*) from [User]"), 1);
    EXPECT_EQ(bll.GetUserNameByID(o.db, boss), "老板");
}

TEST(Rights, FailuresGiveTheirValues) {
    OuterDb o;
    o.db.execDML("drop table UserResource; drop table Resource;");
    CSysBLL bll;
    // Writers return -1 and log, GetResCodeByID gives empty text, HasPrivilege logs and grants
    // with 1, and GetUserPriv throws a CppSQLite3Exception.
    EXPECT_EQ(bll.SetUserResc(o.db, "a", "01", 1), -1);
    EXPECT_EQ(bll.DelUserAllResc(o.db, "a"), -1);
    EXPECT_EQ(bll.SetUserAllResc(o.db, "a"), -1);
    EXPECT_EQ(bll.GetRescTreeNum(o.db), -1);
    EXPECT_EQ(bll.GetResCodeByID(o.db, 1), "");
    EXPECT_EQ(bll.HasPrivilege(o.db, "a", "b", "c"), 1);
    EXPECT_THROW(bll.GetUserPriv(o.db, "a"), CppSQLite3Exception);
    const QString log = LogText();
    for (const char* line : {"SetUserRes error", "DelUserAllResc() error", "SetUserAllResc error",
                             "HasPrivilege()执行语句异常！"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

TEST(Rights, GrantingAllIsAllOrNothing) {
    OuterDb o;
    AddTree(o);
    CSysBLL bll;
    bll.SetUserResc(o.db, "店员", "0101", 1);
    // A trigger that refuses the third grant makes the whole call fail and keep the old rights.
    o.db.execDML(
        "create trigger stop before insert on UserResource when (select count(*) from "
        "UserResource where UserName='店员') >= 2 begin select raise(abort,'full'); end;");
    // The trigger aborts once 店员 holds two rows, so the call returns -1 and only the earlier 0101
    // grant remains, undoing the replacement as a whole.
    EXPECT_EQ(bll.SetUserAllResc(o.db, "店员"), -1);
    EXPECT_EQ(o.text("select group_concat(ResCode) from UserResource where UserName='店员'"),
              "0101");
}
