/*
 * Checks CBaseBLL's flat BaseData rows and its AdvancedBaseData tree by running each business call
 * on a fresh OuterDb and reading the tables back with plain SQL. Names, Node and Id are the
 * read-back helpers. AddTree builds the five-node tree that most tree tests start from. Keys and
 * names full of quotes are passed to show they are matched as literal text. Dropped tables and
 * aborting triggers show that failures come back as return codes, error text, log lines or
 * exceptions, and that no transaction is left open.
 */
#include <gtest/gtest.h>

#include "CBaseBLL.h"
#include "OuterDb.h"

namespace {

// The query is taken by value and stepped to its end. The column defaults to BaseName;
// GetSystemProdType's rows are read with TypeName instead.
QStringList Names(CppSQLite3Query q, const char* column = "BaseName") {
    QStringList out;
    for (; !q.eof(); q.nextRow()) out << q.getStringField(QString::fromUtf8(column));
    return out;
}

// A node's fields as "parent/level/sort".
QString Node(OuterDb& o, const QString& name) {
    // ifnull shows a NULL Level as "null"; without it the whole concatenation would be NULL. The
    // name is pasted into the SQL as it is, so only names without a quote are passed here.
    return o.text(
        "select ParentID||'/'||ifnull(Level,'null')||'/'||SortID from AdvancedBaseData "
        "where BaseName='" +
        name + "'");
}

// A name with no row gives 0, which later tests use to check that a node is gone or was never
// written.
int Id(OuterDb& o, const QString& name) {
    return o.count("select ID from AdvancedBaseData where BaseName='" + name + "'");
}

// 食品 (top) with children 饮料 (older) and 零食 (newer); 零食 has 饼干; 服装 is another top node.
void AddTree(OuterDb& o) {
    // Insertion order fixes the sort positions: 饮料 gets SortID 0 and 零食 gets 1 under 食品, and 食品
    // gets 0 and 服装 gets 1 at the top. A parent of 0 makes a top node.
    CBaseBLL b;
    QString err;
    ASSERT_EQ(b.InsertADBaseData(o.db, "食品", 1, 0, err), 0);
    ASSERT_EQ(b.InsertADBaseData(o.db, "饮料", 1, Id(o, "食品"), err), 0);
    ASSERT_EQ(b.InsertADBaseData(o.db, "零食", 1, Id(o, "食品"), err), 0);
    ASSERT_EQ(b.InsertADBaseData(o.db, "饼干", 1, Id(o, "零食"), err), 0);
    ASSERT_EQ(b.InsertADBaseData(o.db, "服装", 1, 0, err), 0);
}

}  // namespace

// An empty name returns 0 but writes no row. Names are unique only within one BaseType, so 可口可乐 is
// accepted under both 5 and 6. A second insert of the same name and type returns 1 with the name
// plus 存在 in err.
TEST(BaseData, FlatDataByType) {
    OuterDb o;
    CBaseBLL b;
    QString err;
    EXPECT_EQ(b.InsertBaseData(o.db, "", 5, err), 0);
    EXPECT_EQ(o.count("select count(*) from BaseData"), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "可口可乐", 5, err), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "百事可乐", 5, err), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "可乐瓶", 5, err), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "可口可乐", 6, err), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "it's", 5, err), 0);
    EXPECT_EQ(b.InsertBaseData(o.db, "可口可乐", 5, err), 1);
    EXPECT_EQ(err, "可口可乐存在");
    // A new row gets search code KKKL, UserID 0, an empty UserName and Remark, and equal create
    // and update stamps 19 characters long, as in "yyyy-MM-dd hh:mm:ss".
    EXPECT_EQ(o.text("select SearchCode||'|'||UserID||'|'||UserName||'|'||Remark||'|'||"
                     "(CreateDate=LastUpdateDate)||'|'||length(CreateDate) from BaseData where "
                     "BaseName='可口可乐' and BaseType=5"),
              "KKKL|0|||1|19");

    // The key matches the end of a name or of a search code, never just its beginning.
    EXPECT_EQ(Names(b.GetBaseDataByType(o.db, "可乐", 5, err)),
              QStringList({"可口可乐", "百事可乐"}));
    // KL matches 可口可乐 and 百事可乐 by the end of their search codes.
    EXPECT_EQ(Names(b.GetBaseDataByType(o.db, "KL", 5, err)),
              QStringList({"可口可乐", "百事可乐"}));
    // A key shaped like SQL matches nothing, so it is compared as plain text.
    EXPECT_TRUE(Names(b.GetBaseDataByType(o.db, "' or 1=1 --", 5, err)).isEmpty());
    // An empty key lists every row of the given type, here the single type-6 row.
    EXPECT_EQ(Names(b.GetBaseDataByType(o.db, "", 6, err)), QStringList({"可口可乐"}));

    EXPECT_TRUE(b.IsExist(o.db, "it's", 5, err));
    EXPECT_FALSE(b.IsExist(o.db, "it's", 6, err));
    EXPECT_EQ(b.DeleteBaseDataByName(o.db, "it's", 5, err), 0);
    EXPECT_FALSE(b.IsExist(o.db, "it's", 5, err));
    // DeleteBaseData works by row ID, which is looked up here with the count helper.
    EXPECT_EQ(
        b.DeleteBaseData(o.db, o.count("select ID from BaseData where BaseName='可乐瓶'"), err), 0);
    // Five rows were inserted and two deleted, which leaves three.
    EXPECT_EQ(o.count("select count(*) from BaseData"), 3);
}

// UpdateBaseData renames a type in BaseData and in the TypeName column of Products, SaleBillItems,
// PurBillItems and Stocks.
TEST(BaseData, RenameCarriesTheNameAlong) {
    OuterDb o;
    CBaseBLL b;
    QString err;
    b.InsertBaseData(o.db, "饮料", 1, err);
    b.InsertBaseData(o.db, "零食", 1, err);
    o.db.execDML(
        "insert into Products(TypeName) values('饮料'),('零食');"
        "insert into SaleBillItems(TypeName) values('饮料'); insert into PurBillItems(TypeName) "
        "values('饮料'); insert into Stocks(TypeName) values('饮料');");
    // The new name 零食 already exists as a type-1 row, so the rename is refused with 2.
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "饮料", "零食", err), 2);
    // A new name containing a quote is stored as it is. Products held 饮料 and 零食, and only the 饮料
    // row is renamed, so each table counts one.
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "饮料", "酒水'", err), 0);
    for (const char* table : {"BaseData", "Products", "SaleBillItems", "PurBillItems", "Stocks"}) {
        const QString column = QString(table) == "BaseData" ? "BaseName" : "TypeName";
        // '酒水''' in SQL is the literal text 酒水'.
        EXPECT_EQ(o.count(QString("select count(*) from %1 where %2='酒水'''").arg(table, column)),
                  1)
            << table;
    }
    // No row of that name: nothing is renamed anywhere.
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "没有", "零食", err), 1);
    // 零食 becomes 饼干 because no 饼干 row exists yet.
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "零食", "饼干", err), 0);
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "不存在", "糖果", err), 1);
    // The name being tried is itself 不存在, so the expected text is that name together with the
    // not-found message.
    EXPECT_EQ(err, "不存在不存在");
    EXPECT_EQ(o.count("select count(*) from Products where TypeName='糖果'"), 0);

    // A failure half way leaves every table as it was.
    o.db.execDML("drop table Stocks;");
    // BaseData and Products can be renamed before the missing Stocks table fails. Return 1 with
    // SQLite's message, together with the unchanged rows below, shows that all the renames run in
    // one transaction that is undone.
    EXPECT_EQ(b.UpdateBaseData(o.db, 1, "饼干", "糕点", err), 1);
    EXPECT_EQ(err, "no such table: Stocks");
    EXPECT_EQ(o.count("select count(*) from BaseData where BaseName='饼干'"), 1);
    EXPECT_EQ(o.count("select count(*) from Products where TypeName='饼干'"), 1);
}

// Level is the parent's level plus one, and a top node gets 0. SortID is one more than the highest
// SortID among the siblings, not their count: raising 零食 to 4 gives the next child of 食品 the value
// 5.
TEST(BaseData, TreeInsertPositions) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    QString err;
    EXPECT_EQ(Node(o, "食品"), "0/0/0");
    EXPECT_EQ(Node(o, "服装"), "0/0/1");
    EXPECT_EQ(Node(o, "饮料"), QString("%1/1/0").arg(Id(o, "食品")));
    EXPECT_EQ(Node(o, "零食"), QString("%1/1/1").arg(Id(o, "食品")));
    EXPECT_EQ(Node(o, "饼干"), QString("%1/2/0").arg(Id(o, "零食")));
    o.db.execDML("update AdvancedBaseData set SortID=4 where BaseName='零食';");
    EXPECT_EQ(b.InsertADBaseData(o.db, "坚果", 1, Id(o, "食品"), err), 0);
    EXPECT_EQ(Node(o, "坚果"), QString("%1/1/5").arg(Id(o, "食品")));
    // A parent ID with no row is accepted. The node gets level 0, and sort 0 because it has no
    // siblings.
    EXPECT_EQ(b.InsertADBaseData(o.db, "孤儿", 1, 999, err), 0);
    EXPECT_EQ(Node(o, "孤儿"), "999/0/0");
    // Duplicates are refused within one BaseType with the message shown, while the same name under
    // type 2 is accepted.
    EXPECT_EQ(b.InsertADBaseData(o.db, "食品", 1, 0, err), 1);
    EXPECT_EQ(err, "类别[食品]已经存在,请确认!");
    EXPECT_EQ(b.InsertADBaseData(o.db, "食品", 2, 0, err), 0);
    EXPECT_EQ(o.text("select SearchCode from AdvancedBaseData where BaseName='饼干'"), "BG");
}

TEST(BaseData, TreeLookUps) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    QString err;
    EXPECT_EQ(Names(b.GetADBaseChildDataByName(o.db, "食品", 1, err)),
              QStringList({"零食", "饮料"}));
    // An unknown parent name gives the top-level nodes instead of an empty list.
    EXPECT_EQ(Names(b.GetADBaseChildDataByName(o.db, "没有", 1, err)),
              QStringList({"服装", "食品"}));
    // As with flat data, the key matches the end of a name, so 食 finds 零食 but not 食品. An empty key
    // returns all five nodes.
    EXPECT_EQ(Names(b.GetAdBaseDataByType(o.db, "食", 1, err)), QStringList({"零食"}));
    EXPECT_EQ(Names(b.GetAdBaseDataByType(o.db, "", 1, err)).size(), 5);
    // A name that exists only under another BaseType gives ID 0.
    EXPECT_EQ(b.GetADBaseDataID(o.db, "零食", 1, err), Id(o, "零食"));
    EXPECT_EQ(b.GetADBaseDataID(o.db, "零食", 2, err), 0);
    // The IDs come back as text. When nothing matches the result is empty, not an error.
    EXPECT_EQ(b.GetTypeIDsByName(o.db, "食", 1, err), QString::number(Id(o, "零食")));
    EXPECT_EQ(b.GetTypeIDsByName(o.db, "没有", 1, err), "");
    // IsExistSubType is true only for a node that has children: 零食 has 饼干, and 饼干 has none.
    EXPECT_TRUE(b.IsExistSubType(o.db, "零食"));
    EXPECT_FALSE(b.IsExistSubType(o.db, "饼干"));
    EXPECT_TRUE(b.IsTypeExist(o.db, "饼干", 1, err));
    EXPECT_FALSE(b.IsTypeExist(o.db, "饼干' or '1'='1", 1, err));

    // With no row whose Remark is 自定义类别, the fixed fallback 其他类别 comes back. Marking ID 2 (饮料, the
    // second node inserted) makes that row's name the default. After the table is dropped the
    // fallback returns again and nothing is thrown.
    EXPECT_EQ(b.GetDefaultTypeName(o.db), "其他类别");
    o.db.execDML("update AdvancedBaseData set Remark='自定义类别' where ID=2;");
    EXPECT_EQ(b.GetDefaultTypeName(o.db), "饮料");
    o.db.execDML("drop table AdvancedBaseData;");
    EXPECT_EQ(b.GetDefaultTypeName(o.db), "其他类别");
}

// GetBaseChildIDsByID returns every descendant's ID, comma-joined and depth first: each child is
// followed by its own subtree before the next sibling. The names are indented two spaces per level
// below the start node.
TEST(BaseData, DescendantsDepthFirst) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    QString names;
    const QString ids = b.GetBaseChildIDsByID(o.db, QString::number(Id(o, "食品")), 1, names);
    EXPECT_EQ(ids, QString("%1,%2,%3").arg(Id(o, "零食")).arg(Id(o, "饼干")).arg(Id(o, "饮料")));
    EXPECT_EQ(names, "  零食,    饼干,  饮料");
    names.clear();
    EXPECT_EQ(b.GetBaseChildIDsByID(o.db, QString::number(Id(o, "饼干")), 1, names), "");
    // A start ID carrying SQL text matches nothing.
    EXPECT_EQ(b.GetBaseChildIDsByID(o.db, "1) or (1=1", 1, names), "");
    // Parents that loop back on themselves still end, each node listed once.
    o.db.execDML(QString("update AdvancedBaseData set ParentID=%1 where BaseName='食品';")
                     .arg(Id(o, "饼干")));
    names.clear();
    EXPECT_EQ(b.GetBaseChildIDsByID(o.db, QString::number(Id(o, "零食")), 1, names),
              QString("%1,%2,%3").arg(Id(o, "饼干")).arg(Id(o, "食品")).arg(Id(o, "饮料")));
}

// In these calls UpdateADBaseData returns -3 for a move under the node itself or one of its
// descendants, -2 when another node of the type already has the new name, 0 on success and -1 on a
// database failure.
TEST(BaseData, MoveAndRenameNodes) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    QString err;
    const int snacks = Id(o, "零食");
    o.db.execDML(
        QString("insert into Products(TypeName,TypeID,IsLocal) values('零食',%1,1),"
                "('零食',%1,0); insert into SaleBillItems(TypeName,TypeID) values('零食',%1);"
                "insert into PurBillItems(TypeName,TypeID) values('零食',%1);"
                "insert into Stocks(TypeName,TypeID) values('零食',%1);"
                "insert into CompPrice values('零食',%1);")
            .arg(snacks));
    // Under its own descendant, or under itself: refused, nothing changes.
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, snacks, Id(o, "饼干"), "小吃", err), -3);
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, snacks, snacks, "小吃", err), -3);
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, snacks, Id(o, "服装"), "饮料", err), -2);
    EXPECT_EQ(Node(o, "零食"), QString("%1/1/1").arg(Id(o, "食品")));

    // On success err is not cleared: a comma and the indented descendant names are appended to
    // whatever text it already held. The search code is rebuilt for the new name (XC), and the
    // level follows the new parent 服装 (0 plus 1).
    err = "x";
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, snacks, Id(o, "服装"), "小吃", err), 0);
    EXPECT_EQ(err, "x,    饼干");
    EXPECT_EQ(o.text("select ParentID||'/'||Level||'/'||SearchCode from AdvancedBaseData where "
                     "BaseName='小吃'"),
              QString("%1/1/XC").arg(Id(o, "服装")));
    EXPECT_EQ(Node(o, "饼干"), QString("%1/2/0").arg(snacks));  // descendants keep their level
    // Only the Products row with IsLocal 1 takes the new name. The other four tables rename every
    // row of the type.
    EXPECT_EQ(o.text("select group_concat(TypeName||IsLocal) from Products"), "小吃1,零食0");
    for (const char* table : {"SaleBillItems", "PurBillItems", "Stocks", "CompPrice"})
        EXPECT_EQ(o.count(QString("select count(*) from %1 where TypeName='小吃'").arg(table)), 1)
            << table;

    // A leaf moves to the top; its level is that of a new top node.
    err.clear();
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, Id(o, "饼干"), 0, "饼干", err), 0);
    EXPECT_EQ(Node(o, "饼干"), "0/0/0");

    // Inside a caller's transaction the move takes part in it.
    o.db.execDML("begin transaction;");
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, Id(o, "饮料"), 0, "酒水", err), 0);
    o.db.execDML("rollback transaction;");
    EXPECT_EQ(Id(o, "酒水"), 0);

    o.db.execDML("drop table CompPrice;");
    // The missing CompPrice table fails the move with -1 and SQLite's message. Nothing is renamed,
    // and isAutoCommit shows the method's own transaction was ended.
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, Id(o, "饮料"), 0, "酒水", err), -1);
    EXPECT_EQ(err, "no such table: CompPrice");
    EXPECT_EQ(Id(o, "酒水"), 0);
    EXPECT_TRUE(o.db.isAutoCommit());
}

TEST(BaseData, DeleteNodes) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    QString err;
    // A node with children is refused with -1 and the message shown. Deleting the leaf 饼干 first
    // lets 零食 go.
    EXPECT_EQ(b.DeleteAdBaseData(o.db, "零食", 1, err), -1);
    EXPECT_EQ(err, "该类别存在子类别，不容许删除，请确认！");
    EXPECT_EQ(Id(o, "零食") > 0, true);
    EXPECT_EQ(b.DeleteAdBaseData(o.db, "饼干", 1, err), 0);
    EXPECT_EQ(b.DeleteAdBaseData(o.db, "零食", 1, err), 0);
    EXPECT_EQ(Id(o, "零食"), 0);
}

// An empty list saves nothing and returns 0. In each node the first value is the ID it is placed
// under and the last is its name. A name with no row yet (糖果) is inserted as BaseType 1 at the
// level below its parent, and 饼干 moves to the top.
TEST(BaseData, SaveTheArrangedTree) {
    OuterDb o;
    AddTree(o);
    CBaseBLL b;
    std::vector<TREENODE> none;
    EXPECT_EQ(b.SaveProdtypeOrder(o.db, none), 0);
    const int food = Id(o, "食品");
    std::vector<TREENODE> nodes = {
        {food, 0, "饮料"}, {food, 0, "零食"}, {food, 0, "糖果"}, {0, 0, "饼干"}};
    EXPECT_EQ(b.SaveProdtypeOrder(o.db, nodes), 0);
    QString err;
    EXPECT_EQ(Names(b.GetADBaseChildDataByName(o.db, "食品", 1, err)),
              QStringList({"糖果", "零食", "饮料"}));
    EXPECT_EQ(Node(o, "饼干"), "0/0/2");
    EXPECT_EQ(o.text("select BaseType||Level from AdvancedBaseData where BaseName='糖果'"), "11");

    // The trigger aborts any insert, so the save fails on 新类. It returns -1, the 饮料 move made
    // earlier in the same call is undone, and the log gets the method name and the trigger's text.
    o.db.execDML(
        "create trigger stop before insert on AdvancedBaseData begin select "
        "raise(abort,'full'); end;");
    std::vector<TREENODE> more = {{0, 0, "饮料"}, {0, 0, "新类"}};
    EXPECT_EQ(b.SaveProdtypeOrder(o.db, more), -1);
    EXPECT_EQ(Node(o, "饮料"), QString("%1/1/2").arg(food));  // all or nothing
    EXPECT_TRUE(LogText().contains("SaveProdtypeOrder:full"));
}

TEST(BaseData, SystemAndSelectedTypes) {
    OuterDb o;
    CBaseBLL b;
    o.db.execDML(
        "insert into SystemProdType(ID,ParentID,TypeName) values(3,1,'男装'),(2,1,'女装'),"
        "(4,0,'食品');"
        "insert into UserSelProdType(TypeName,IsImport) values('男装',1),('女装',0);");
    // Only the children of parent 1 are listed; 食品 under parent 0 is left out.
    EXPECT_EQ(Names(b.GetSystemProdType(o.db, 1), "TypeName"), QStringList({"女装", "男装"}));
    EXPECT_EQ(b.GetSystemProdTypeID(o.db, "男装"), 3);
    EXPECT_EQ(b.GetSystemProdTypeID(o.db, "男装' or '1'='1"), 0);
    EXPECT_FALSE(b.GetUserSelProdType(o.db, "女装").eof());
    // IsExistUserSelType is true only for a row whose IsImport is 1.
    EXPECT_TRUE(b.IsExistUserSelType(o.db, "男装"));
    EXPECT_FALSE(b.IsExistUserSelType(o.db, "女装"));
    // Deleting an unknown or quote-laden name returns 0 and removes nothing; only 女装 is then
    // removed.
    EXPECT_EQ(b.DeleteUserSelProdType(o.db, "童装"), 0);
    EXPECT_EQ(b.DeleteUserSelProdType(o.db, "' or '1'='1"), 0);
    EXPECT_EQ(o.count("select count(*) from UserSelProdType"), 2);
    EXPECT_EQ(b.DeleteUserSelProdType(o.db, "女装"), 0);
    EXPECT_EQ(o.count("select count(*) from UserSelProdType"), 1);
    o.db.execDML("drop table SystemProdType;");
    // With the table gone this lookup throws instead of returning 0.
    EXPECT_THROW(b.GetSystemProdTypeID(o.db, "男装"), CppSQLite3Exception);
}

// With both tables dropped, most calls catch the failure: an empty query or a return of 1 (flat
// data) or -1 (tree delete and update), with SQLite's message in err. GetADBaseDataID throws
// instead. isAutoCommit shows no transaction was left open.
TEST(BaseData, CaughtFailuresFillTheErrorText) {
    OuterDb o;
    o.db.execDML("drop table BaseData; drop table AdvancedBaseData;");
    CBaseBLL b;
    QString err;
    EXPECT_TRUE(b.GetBaseDataByType(o.db, "a", 1, err).eof());
    EXPECT_EQ(err, "no such table: BaseData");
    err.clear();
    EXPECT_EQ(b.InsertBaseData(o.db, "a", 1, err), 1);
    EXPECT_EQ(err, "no such table: BaseData");
    EXPECT_EQ(b.DeleteBaseData(o.db, 1, err), 1);
    EXPECT_EQ(b.DeleteBaseDataByName(o.db, "a", 1, err), 1);
    EXPECT_EQ(b.InsertADBaseData(o.db, "a", 1, 0, err), 1);
    EXPECT_EQ(err, "no such table: AdvancedBaseData");
    EXPECT_EQ(b.DeleteAdBaseData(o.db, "a", 1, err), -1);
    EXPECT_EQ(b.UpdateADBaseData(o.db, 1, 1, 0, "a", err), -1);
    EXPECT_TRUE(b.GetADBaseChildDataByName(o.db, "a", 1, err).eof());
    EXPECT_THROW(b.GetADBaseDataID(o.db, "a", 1, err), CppSQLite3Exception);
    EXPECT_TRUE(o.db.isAutoCommit());
}
