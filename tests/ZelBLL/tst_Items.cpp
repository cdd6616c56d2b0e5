/*
 * Tests CBaseBLL's item functions against a fresh OuterDb, whose Project table each test fills
 * through AddItems. Each test calls one group of methods, then checks the rows returned, the
 * outcome codes and error texts, and the table read back through OuterDb's count and text helpers.
 * Listing is checked by kind, key, disabled and type filters and with quoted input. Inserts and
 * updates are checked for name clashes, for kind changes and for the Account rows they rename. The
 * last test drops both tables to see how each method reports a failed statement.
 */
#include <gtest/gtest.h>

#include "CBaseBLL.h"
#include "OuterDb.h"

namespace {

// Drains the query into its ProjectName values in row order, so one EXPECT_EQ can compare a whole
// result, order included.
QStringList Names(CppSQLite3Query q) {
    QStringList out;
    for (; !q.eof(); q.nextRow()) out << q.getStringField("ProjectName");
    return out;
}

// Items of both kinds; 工资 is disabled, 房租 a system item, 卖货 is of another item type.
void AddItems(OuterDb& o) {
    // Row 5 has type 2 and row 6 has type 4; the tests below list 卖货 but never 内部, so these two
    // ids mark which types count as items.
    o.db.execDML(
        "insert into Project(ProjectID,ProjectName,ProjectType,AccountType,SearchCode,IsDisable,"
        "IsSystem) values"
        "(1,'工资',3,'收入','GZ',1,0),"
        "(2,'奖金',3,'收入','JJ',0,0),"
        "(3,'房租',3,'支出','FZ',0,1),"
        "(4,'水电',3,'支出','SD',0,0),"
        "(5,'卖货',2,'收入','MH',0,0),"
        "(6,'内部',4,'收入','NB',0,0);");
}

// The name is pasted into the statement unescaped, so only names without a quote can be passed;
// the delete test expects 0 once the row is gone.
int Id(OuterDb& o, const QString& name) {
    return o.count("select ProjectID from Project where ProjectName='" + name + "'");
}

}  // namespace

TEST(Items, ListsByKindAndKey) {
    OuterDb o;
    AddItems(o);
    CBaseBLL b;
    QString err;
    // With all 0 the disabled 工资 is left out, and with 1 it comes back. The string 收 selects the
    // rows whose AccountType is 收入, and the type 2 row 卖货 is among them.
    EXPECT_EQ(Names(b.GetProject(o.db, "收", 0, err)), QStringList({"奖金", "卖货"}));
    EXPECT_EQ(Names(b.GetProject(o.db, "收", 1, err)), QStringList({"工资", "奖金", "卖货"}));
    // The quote is taken as text, so this always-true fragment matches nothing instead of every
    // row.
    EXPECT_TRUE(Names(b.GetProject(o.db, "' or '1'='1", 1, err)).isEmpty());

    // One call of GetProjectByKey: the search key, the AccountType, the type (0 for any), the all
    // flag, and the names expected in the order returned.
    struct Case {
        const char* key;
        const char* kind;
        int type;
        int all;
        QStringList names;
    };
    // Key J matches the SearchCode JJ, 资 matches the name 工资, and a lone % matches nothing, so it
    // is not a wildcard. Each expected list with 房租 puts that system item first.
    const Case cases[] = {
        {"", "", 0, 0, {"房租", "卖货", "奖金", "水电"}},
        {"", "", 0, 1, {"房租", "卖货", "奖金", "工资", "水电"}},
        {"", "收入", 3, 1, {"奖金", "工资"}},
        {"J", "收入", 0, 0, {"奖金"}},
        {"资", "", 0, 1, {"工资"}},
        {"", "支出", 0, 0, {"房租", "水电"}},
        {"%", "", 0, 1, {}},
        {"' or '1'='1", "", 0, 1, {}},
    };
    // The key and kind go into the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(Names(b.GetProjectByKey(o.db, QString::fromUtf8(c.key), QString::fromUtf8(c.kind),
                                          c.type, c.all, err)),
                  c.names)
            << c.key << "/" << c.kind;
    // err was never cleared, so this checks that no call since the first listing reported an
    // error.
    EXPECT_TRUE(err.isEmpty());

    CppSQLite3Query one = b.GetProjectById(o.db, 4);
    ASSERT_FALSE(one.eof());
    EXPECT_EQ(one.getStringField("ProjectName"), "水电");
    // Row 6 has type 4, so a lookup by its id finds nothing, as in the listings.
    EXPECT_TRUE(b.GetProjectById(o.db, 6).eof());
}

TEST(Items, InsertRefusesTakenNames) {
    OuterDb o;
    AddItems(o);
    CBaseBLL b;
    QString err;
    int outcome = -1;
    // 工资 is taken, disabled and of the same kind, so the outcome is 2 with the re-enable question,
    // and the returned query still lists the five items of type 2 and 3.
    EXPECT_EQ(Names(b.InsertProject(o.db, "工资", "收入", outcome, err)).size(), 5);
    EXPECT_EQ(outcome, 2);
    EXPECT_EQ(err, "名称在收支项目中已经存在，但已经停用，是否立即启用？");
    outcome = -1;
    // The same name with the other kind gives the plain duplicate answer 1, not 2.
    b.InsertProject(o.db, "工资", "支出", outcome, err);
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(err, "请输入不重复的项目名称！");
    b.InsertProject(o.db, "奖金", "收入", outcome, err);
    EXPECT_EQ(outcome, 1);
    // None of the refused inserts added a row.
    EXPECT_EQ(o.count("select count(*) from Project"), 6);

    outcome = -1;
    err.clear();
    // On success outcome keeps the caller's -1 and err stays empty; the new name, quote included,
    // comes last in the list.
    const QStringList all = Names(b.InsertProject(o.db, "利息'", "收入", outcome, err));
    EXPECT_EQ(outcome, -1);
    EXPECT_EQ(all, QStringList({"工资", "奖金", "房租", "水电", "卖货", "利息'"}));
    // The new row has type 3, the kind given, a SearchCode that keeps the quote (LX'), all four
    // flags 0, UserID 0, and equal create and update stamps.
    EXPECT_EQ(o.text("select ProjectType||'|'||AccountType||'|'||SearchCode||'|'||IsDisable||"
                     "IsDelete||IsSystem||SyncState||'|'||UserID||'|'||(CreateDate="
                     "LastUpdateDate) from Project where ProjectName='利息'''"),
              "3|收入|LX'|0000|0|1");
}

TEST(Items, UpdateKeepsAccountsInStep) {
    OuterDb o;
    AddItems(o);
    CBaseBLL b;
    QString err;
    o.db.execDML(
        "insert into Account(ProjectID,ProjectName,AccountType,InAmount,OutAmount) values"
        "(4,'水电','支出',0,30),(4,'水电','支出',0,20);");
    // 房租 belongs to item 3, so renaming item 4 to it is refused with 1.
    EXPECT_EQ(b.UpdateProject(o.db, 4, "房租", "支出", err), 1);
    EXPECT_EQ(err, "请输入不重复的项目名称！");
    // Item 4 has Account rows, so a change of kind gives 2 and the name stays 水电.
    EXPECT_EQ(b.UpdateProject(o.db, 4, "水电费", "收入", err), 2);
    EXPECT_EQ(err, "该收支项目已经使用，不能修改项目类别！");
    EXPECT_EQ(Id(o, "水电"), 4);

    o.db.execDML("update Project set IsDisable=1 where ProjectID=4;");
    // The rename re-enables the item and recomputes its SearchCode, so the row reads 水电费, SDF and
    // IsDisable 0.
    EXPECT_EQ(b.UpdateProject(o.db, 4, "水电费", "支出", err), 0);
    EXPECT_EQ(o.text("select ProjectName||SearchCode||IsDisable from Project where ProjectID=4"),
              "水电费SDF0");
    // Both Account rows take the new name, and their amounts are untouched.
    EXPECT_EQ(o.text("select group_concat(ProjectName||AccountType||OutAmount) from Account"),
              "水电费支出30,水电费支出20");

    // Without accounts the kind may change; no account row is touched.
    EXPECT_EQ(b.UpdateProject(o.db, 2, "奖金", "支出", err), 0);
    EXPECT_EQ(o.text("select AccountType from Project where ProjectID=2"), "支出");
    EXPECT_EQ(o.count("select count(*) from Account"), 2);
}

TEST(Items, UpdateIsAllOrNothing) {
    OuterDb o;
    AddItems(o);
    CBaseBLL b;
    QString err;
    // The trigger aborts any update of Account, so the rename must fail after the Project row
    // would already have been changed.
    o.db.execDML(
        "insert into Account(ProjectID,ProjectName,AccountType) values(4,'水电','支出');"
        "create trigger stop before update on Account begin select raise(abort,'locked'); "
        "end;");
    // The trigger's message comes back in err with 1, and the Project row still has its old name,
    // so the Project change was undone too.
    EXPECT_EQ(b.UpdateProject(o.db, 4, "水电费", "支出", err), 1);
    EXPECT_EQ(err, "locked");
    EXPECT_EQ(Id(o, "水电"), 4);
}

TEST(Items, DisableEnableDeleteAndUse) {
    OuterDb o;
    AddItems(o);
    CBaseBLL b;
    QString err;
    // By id, true sets IsDisable and false clears it.
    EXPECT_EQ(b.DisableProject(o.db, 2, true, err), 0);
    EXPECT_EQ(o.count("select IsDisable from Project where ProjectID=2"), 1);
    EXPECT_EQ(b.DisableProject(o.db, 2, false, err), 0);
    EXPECT_EQ(o.count("select IsDisable from Project where ProjectID=2"), 0);
    // By name only disabled items are touched: it serves to enable them.
    EXPECT_EQ(b.DisableProject(o.db, "奖金", true, err), 0);
    EXPECT_EQ(o.count("select IsDisable from Project where ProjectID=2"), 0);
    // 工资 starts disabled; passing false by name clears it.
    EXPECT_EQ(b.DisableProject(o.db, "工资", false, err), 0);
    EXPECT_EQ(o.count("select IsDisable from Project where ProjectID=1"), 0);

    // A single Account row with ProjectID 3 is enough to make item 3 count as used.
    o.db.execDML("insert into Account(ProjectID) values(3);");
    EXPECT_TRUE(b.IsUsed(o.db, 3, err));
    EXPECT_FALSE(b.IsUsed(o.db, 4, err));
    EXPECT_TRUE(b.IsExist(o.db, 0, "房租", err));
    // The id passed is left out of the check, so an item never clashes with its own name.
    EXPECT_FALSE(b.IsExist(o.db, 3, "房租", err));
    EXPECT_FALSE(b.IsExist(o.db, 0, "内部", err));  // type 4 is not an item
    // DeleteProject removes the row itself, so Id no longer finds it.
    EXPECT_EQ(b.DeleteProject(o.db, 4, err), 0);
    EXPECT_EQ(Id(o, "水电"), 0);
}

TEST(Items, CaughtFailures) {
    OuterDb o;
    // With both tables gone, every statement fails with SQLite's "no such table" message.
    o.db.execDML("drop table Project; drop table Account;");
    CBaseBLL b;
    QString err;
    // 7 is a marker: a failed insert must leave outcome untouched.
    int outcome = 7;
    EXPECT_TRUE(b.GetProject(o.db, "", 0, err).eof());
    EXPECT_EQ(err, "no such table: Project");
    EXPECT_TRUE(b.GetProjectByKey(o.db, "", "", 0, 0, err).eof());
    // A failed insert returns an empty query and leaves outcome at 7.
    EXPECT_TRUE(b.InsertProject(o.db, "a", "收入", outcome, err).eof());
    EXPECT_EQ(outcome, 7);
    // The writers report a failure as 1.
    EXPECT_EQ(b.UpdateProject(o.db, 1, "a", "收入", err), 1);
    EXPECT_EQ(b.DeleteProject(o.db, 1, err), 1);
    EXPECT_EQ(b.DisableProject(o.db, 1, true, err), 1);
    EXPECT_EQ(b.DisableProject(o.db, "a", true, err), 1);
    // IsUsed and IsExist answer false on failure and leave the message in err.
    EXPECT_FALSE(b.IsUsed(o.db, 1, err));
    EXPECT_EQ(err, "no such table: Account");
    EXPECT_FALSE(b.IsExist(o.db, 1, "a", err));
    // GetProjectById does not catch the failure; it throws the library's exception.
    EXPECT_THROW(b.GetProjectById(o.db, 1), CppSQLite3Exception);
}
