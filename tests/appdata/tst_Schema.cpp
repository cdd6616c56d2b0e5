/*
 * Tests that the two SQLite files under a book folder, data.info for business tables and web.info
 * for usage tables, get exactly the expected columns and seed rows on first start, and that later
 * starts create only tables that are missing. Most tests build a CAppDatabase on a fresh
 * TestFolder and call OpenDatabase then CreateTable in that order, then check the result through
 * the public m_db and m_dbWeb handles. Other tests damage, lock, empty or replace data.info before
 * the start, and check that the start is refused with a message naming the file and that the
 * file's bytes are left as they were. The clean-close stamp tests show that a file left exactly as
 * the program closed it is opened once without a full page check.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileDevice>

#include "CAppDatabase.h"
#include "CBookSchema.h"
#include "PermissionsBind.h"
#include "TestFolder.h"

namespace {

// "name type notnull default pk" per column, as PRAGMA table_info reports them.
QStringList columnsOf(CppSQLite3DB& db, const QString& table) {
    QStringList cols;
    CppSQLite3Query q = db.execQuery(QString("PRAGMA table_info([%1]);").arg(table));
    // Each table_info row becomes one string. For example, User's key column gives "ID INTEGER 1 -
    // 1": it is NOT NULL, has no default (shown as "-"), and is the primary key.
    for (; !q.eof(); q.nextRow())
        cols << QString("%1 %2 %3 %4 %5")
                    .arg(q.fieldValue("name"), q.fieldValue("type"), q.fieldValue("notnull"),
                         q.getStringField("dflt_value", "-"), q.fieldValue("pk"));
    return cols;
}

// One table's expected shape: its name and its columns, in table_info order and in the format that
// columnsOf produces.
struct Expected {
    const char* table;
    QStringList columns;
};

// The 16 tables expected in data.info. The count check in the first test relies on there being 16
// entries here. OperateInfo appears in both this list and kUsage, so both files are expected to
// have it.
const Expected kBusiness[] = {
    {"SystemInfo", {"Industry VARCHAR(30) 0 - 0",      "CompanyName VARCHAR(100) 0 - 0",
                    "OperMode VARCHAR(30) 0 - 0",      "Area VARCHAR(100) 0 - 0",
                    "Age VARCHAR(30) 0 - 0",           "Degree VARCHAR(30) 0 - 0",
                    "Sex VARCHAR(30) 0 - 0",           "IsIncludeNet INTEGER 0 0 0",
                    "TotalHour NUMERIC(20,4) 0 0 0",   "Version VARCHAR(30) 0 '1.0.0.1' 0",
                    "StoreAddress VARCHAR(100) 0 - 0", "Contact VARCHAR(100) 0 - 0",
                    "WebSite VARCHAR(100) 0 - 0",      "Email VARCHAR(100) 0 - 0",
                    "SafeEmail VARCHAR(100) 0 - 0",    "Field1 VARCHAR(100) 0 - 0",
                    "Field2 VARCHAR(100) 0 - 0",       "Field3 VARCHAR(100) 0 - 0",
                    "Field4 VARCHAR(100) 0 - 0",       "Field5 VARCHAR(100) 0 - 0",
                    "Field6 VARCHAR(100) 0 - 0",       "Field7 VARCHAR(100) 0 - 0",
                    "SysGUID VARCHAR(100) 0 - 0",      "CreateDate VARCHAR(30) 0 - 0",
                    "freeHour VARCHAR(30) 0 - 0",      "LastUpdateDate VARCHAR(30) 0 - 0"}},
    {"User",
     {"ID INTEGER 1 - 1", "UserName VARCHAR(40) 1 - 0", "Password VARCHAR(100) 0 - 0",
      "Sex VARCHAR(30) 0 - 0", "Birthday VARCHAR(30) 0 - 0", "Tel VARCHAR(100) 0 - 0",
      "Email VARCHAR(30) 0 - 0", "IsRemPwd INTEGER 0 0 0", "Emotion VARCHAR(100) 0 - 0",
      "HeadPic VARCHAR(255) 0 - 0", "IsDisable INTEGER 0 0 0", "IsDelete INTEGER 0 0 0",
      "IsAdmin INTEGER 0 0 0", "IsFirstUse INTEGER 0 1 0", "CreateDate VARCHAR(30) 0 - 0",
      "LastUpdateDate VARCHAR(30) 0 - 0"}},
    {"Func",
     {"ID INTEGER 1 - 1",
      "FuncType VARCHAR(100) 1 - 0",
      "FuncName VARCHAR(100) 1 - 0",
      "Desc VARCHAR(100) 0 - 0",
      "SmallIcon VARCHAR(100) 0 - 0",
      "BigIcon VARCHAR(100) 0 - 0",
      "FuncStyle VARCHAR(100) 0 - 0",
      "FuncURL VARCHAR(100) 0 - 0",
      "Width INTEGER 0 0 0",
      "Height INTEGER 0 0 0",
      "FuncCode VARCHAR(100) 0 - 0",
      "ResCode VARCHAR(100) 0 - 0",
      "IsNormal INTEGER 0 2 0",
      "IsNetStore INTEGER 0 0 0",
      "IsApply INTEGER 0 0 0",
      "IsUse INTEGER 0 0 0",
      "OrderNo INTEGER 0 0 0",
      "Price NUMERIC(10,6) 0 - 0",
      "ReleaseDate VARCHAR(100) 0 - 0",
      "StartDate VARCHAR(100) 0 - 0",
      "ExpireDate VARCHAR(100) 0 - 0",
      "LimitVersion VARCHAR(100) 0 - 0",
      "IsRecommend INTEGER 0 0 0",
      "TotalUsers INTEGER 0 0 0",
      "TotalComments INTEGER 0 0 0",
      "Rating NUMERIC(10,6) 0 - 0",
      "Version VARCHAR(30) 0 - 0",
      "Remark VARCHAR(30) 0 - 0"}},
    {"OperateInfo",
     {"UseDate VARCHAR(30) 1 - 0", "FunNo VARCHAR(30) 1 - 0", "UseTimes INTEGER 0 0 0"}},
    {"Income",
     {"id INTEGER 1 - 1", "project VARCHAR(50) 0 - 0", "money NUMERIC(20,6) 0 - 0",
      "createDate VARCHAR(10) 0 - 0", "customer VARCHAR(50) 0 - 0", "billCode VARCHAR(30) 0 - 0",
      "incomeDate VARCHAR(20) 0 - 0"}},
    {"Payout",
     {"id INTEGER 1 - 1", "project VARCHAR(50) 0 - 0", "money NUMERIC(20,6) 0 - 0",
      "payoutDate VARCHAR(10) 0 - 0", "customer VARCHAR(50) 0 - 0", "billCode VARCHAR(30) 0 - 0",
      "createDate VARCHAR(20) 0 - 0"}},
    {"IncomeDetail",
     {"id INTEGER 0 - 1", "incomeId INTEGER 0 - 0", "productName VARCHAR(100) 0 - 0",
      "productCode VARCHAR(50) 0 - 0", "unit VARCHAR(50) 0 - 0", "quantity NUMERIC(10,6) 0 - 0",
      "price NUMERIC(10,6) 0 - 0", "money NUMERIC(20,6) 0 - 0", "createDate VARCHAR(20) 0 - 0",
      "remark VARCHAR(1000) 0 - 0"}},
    {"PayoutDetail",
     {"id INTEGER 0 - 1", "payoutId INTEGER 1 - 0", "productName VARCHAR(100) 0 - 0",
      "productCode VARCHAR(50) 0 - 0", "unit VARCHAR(50) 0 - 0", "quantity NUMERIC(10,6) 0 - 0",
      "price NUMERIC(10,6) 0 - 0", "money NUMERIC(20,6) 0 - 0", "createDate VARCHAR(20) 0 - 0",
      "remark VARCHAR(1000) 0 - 0"}},
    {"Project",
     {"id INTEGER 1 - 1", "projectName VARCHAR(50) 0 - 0", "projectType INT(1) 0 - 0",
      "searchCode VARCHAR(50) 0 - 0", "createDate VARCHAR(20) 0 - 0", "IsDelete VARCHAR(2) 0 - 0"}},
    {"Unit",
     {"id INTEGER 1 - 1", "unitName VARCHAR(50) 0 - 0", "searchCode VARCHAR(50) 0 - 0",
      "createDate VARCHAR(20) 0 - 0"}},
    {"Customer",
     {"id INTEGER 1 - 1", "customerName VARCHAR(50) 1 - 0", "custPerson VARCHAR(20) 0 - 0",
      "searchCode VARCHAR(50) 1 - 0", "telephone VARCHAR(30) 0 - 0",
      "mobilephone VARCHAR(30) 0 - 0", "FAX VARCHAR(30) 0 - 0", "QQ VARCHAR(30) 0 - 0",
      "Email VARCHAR(30) 0 - 0", "Filed1 VARCHAR(30) 0 - 0", "Filed2 VARCHAR(30) 0 - 0",
      "Filed3 VARCHAR(30) 0 - 0", "Filed4 VARCHAR(50) 0 - 0", "isDelete VARCHAR(2) 0 0 0",
      "address VARCHAR(100) 0 - 0", "createDate VARCHAR(20) 0 - 0", "remark VARCHAR(1000) 0 - 0"}},
    {"FuncStatus", {"id INTEGER 1 - 1", "funcName VARCHAR(50) 1 - 0", "status VARCHAR(50) 1 - 0"}},
    {"Product",
     {"id INTEGER 1 - 1", "productName VARCHAR[100] 1 - 0", "productCode VARCHAR[50] 0 - 0",
      "searchCode VARCHAR[100] 1 - 0", "unit VARCHAR(50) 0 - 0", "curStock NUMERIC(10, 6) 1 - 0",
      "inPrice NUMERIC(10,6) 1 - 0", "outPrice NUMERIC(10,6) 1 - 0", "isDelete SMALLINT 0 0 0",
      "createDate VARCHAR[100] 1 - 0", "remark VARCHAR[100] 0 - 0"}},
    {"BillCode",
     {"BillType VARCHAR(30) 0 - 0", "PreCode VARCHAR(30) 0 - 0", "YearMonth VARCHAR(30) 0 - 0",
      "LastNO INTEGER 0 0 0"}},
    {"Stocks",
     {"id INTEGER 1 - 1",
      "SortID INTEGER 0 - 0",
      "BillType VARCHAR(30) 0 - 0",
      "BillCode VARCHAR(30) 0 - 0",
      "BillDate VARCHAR(30) 0 - 0",
      "BillItemID INTEGER 0 - 0",
      "ProductName VARCHAR(100) 0 - 0",
      "ProductSearchCode VARCHAR(100) 0 - 0",
      "ProductCode VARCHAR(30) 0 - 0",
      "SearchCode VARCHAR(30) 0 - 0",
      "CompanyName VARCHAR(30) 0 - 0",
      "CompanySearchCode VARCHAR(30) 0 - 0",
      "UnitName VARCHAR(30) 0 - 0",
      "InCount NUMERIC(10,6) 0 0 0",
      "InPrice NUMERIC(10,6) 0 0 0",
      "InAmount NUMERIC(10,2) 0 0 0",
      "OutCount NUMERIC(10,6) 0 0 0",
      "SalePrice NUMERIC(10,6) 0 0 0",
      "SaleAmount NUMERIC(10,6) 0 0 0",
      "OutPrice NUMERIC(10,6) 0 0 0",
      "OutAmount NUMERIC(10,6) 0 0 0",
      "LastCount NUMERIC(10,6) 0 0 0",
      "LastPrice NUMERIC(10,6) 0 0 0",
      "LastAmount NUMERIC(10,6) 0 0 0",
      "IsSystem INTEGER 0 0 0",
      "IsVirtual INTEGER 0 0 0",
      "IsCale INTEGER 0 0 0",
      "IsCale2 INTEGER 0 0 0",
      "CreateDate VARCHAR(30) 0 - 0",
      "LastUpdateDate VARCHAR(30) 0 - 0"}},
    {"SysSetting", {"SettingType VARCHAR(20) 1 - 0", "SettingVal VARCHAR(20) 1 - 0"}},
};

// The tables expected in web.info. The first test also expects each of them to start with no rows.
const Expected kUsage[] = {
    {"funcUse", {"funcId VARCHAR(10) 1 - 0", "dayDate VARCHAR(30) 0 - 0", "count INTEGER 0 0 0"}},
    {"OperateInfo",
     {"UseDate VARCHAR(30) 1 - 0", "FunNo VARCHAR(30) 1 - 0", "UseTimes INTEGER 0 0 0"}},
    {"funcUseDetail", {"UseDate VARCHAR(30) 1 - 0", "FunNo VARCHAR(30) 1 - 0"}},
};

// Runs any query and returns one string per row, with the fields joined by '|' and SQL NULL
// written as "NULL". A row with the values 1, NULL and 'a' becomes "1|NULL|a".
QStringList rows(CppSQLite3DB& db, const QString& sql) {
    QStringList out;
    CppSQLite3Query q = db.execQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        QStringList f;
        for (int i = 0; i < q.numFields(); ++i) f << q.getStringField(i, "NULL");
        out << f.join('|');
    }
    return out;
}

// The && means that CreateTable runs only after OpenDatabase has succeeded. Both calls can write
// their message into err.
bool startUp(CAppDatabase& app, QString* err) {
    return app.OpenDatabase(err) && app.CreateTable(err);
}

}  // namespace

TEST(Schema, FirstStartCreatesEveryTableAndSeedRow) {
    TestFolder dir;
    CAppDatabase app(dir.path());
    QString err;
    ASSERT_TRUE(startUp(app, &err)) << err.toStdString();
    // The table name is streamed into each failure, so a mismatch shows which table is wrong.
    for (const Expected& e : kBusiness)
        EXPECT_EQ(columnsOf(app.m_db, e.table), e.columns) << e.table;
    for (const Expected& e : kUsage) {
        EXPECT_EQ(columnsOf(app.m_dbWeb, e.table), e.columns) << e.table;
        // Every usage table must exist with the right columns and must also start empty.
        EXPECT_EQ(app.m_dbWeb.execScalar(QString("select count(*) from %1;").arg(e.table)), 0);
    }
    // The business tables, and the sums per product and year and per product the long views
    // read (with the list of years to sum again and whether they may be read), which the book
    // keeps up to date itself.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from sqlite_master where type='table' "
                                  "and name<>'sqlite_sequence' and name not like 'StocksYear%';"),
              16);
    // Names are sorted so that the comparison does not depend on the order in sqlite_master. The
    // pattern matches the six StocksYear objects of any type, not only tables.
    EXPECT_EQ(rows(app.m_db,
                   "select name from sqlite_master where name like 'StocksYear%' "
                   "order by name;"),
              QStringList({"StocksYearDirty", "StocksYearMoves", "StocksYearSales",
                           "StocksYearState", "StocksYearTotalMoves", "StocksYearTotalSales"}));

    // SystemInfo must hold exactly one seed row. Its 26 fields line up with the 26 columns in
    // kBusiness.
    const QStringList sys = rows(app.m_db, "select * from SystemInfo;");
    ASSERT_EQ(sys.size(), 1);
    const QStringList f = sys[0].split('|');
    ASSERT_EQ(f.size(), 26);
    EXPECT_EQ(f.mid(0, 10).join('|'),
              QString::fromUtf8("|||广东|30-40|中等教育|男|1|0|") + app.ProgramVersion());
    // Fields 10 to 22 run from StoreAddress to SysGUID. Joining them with no separator gives an
    // empty string only if all 13 fields are empty.
    EXPECT_EQ(f.mid(10, 13).join(""), QString());
    // CreateDate (field 23) must be 19 characters long. freeHour (24) must be empty, and
    // LastUpdateDate (25) must be identical to CreateDate.
    EXPECT_EQ(f[23].size(), 19);
    EXPECT_EQ(f[24], QString());
    EXPECT_EQ(f[25], f[23]);

    EXPECT_EQ(rows(app.m_db,
                   "select UserName, Password, Sex, IsRemPwd, IsDisable, IsDelete, "
                   "IsAdmin, IsFirstUse, CreateDate, LastUpdateDate from [User];"),
              QStringList({QString::fromUtf8("老板||男|0|0|0|1|1|2010-06-07|2010-06-07")}));
    EXPECT_EQ(rows(app.m_db,
                   "select FuncName, FuncType, Desc, FuncCode, ResCode, LimitVersion, "
                   "TotalUsers, TotalComments, Width from Func;"),
              QStringList({QString::fromUtf8("登录|1|用户登录|F1030|0300|2.0.0.0|107854|1547|")}));
    EXPECT_EQ(
        rows(app.m_db,
             "select projectName, projectType, searchCode, IsDelete from Project order by id;"),
        QString::fromUtf8("卖货收款|1|MHSK|0,进货付款|2|JHFK|0,工资|1|GZ|0,奖金|1|JZ|0,分红|1|FH|0,"
                          "其他收入|1|QTSR|0,税费|2|SF|0,水电煤气支出|2|SDMQZC|0,其他支出|2|QTZC|0")
            .split(','));
    // Each unit's name is joined directly to its search code, so the 11 seed units can be compared
    // as one space-separated string.
    EXPECT_EQ(rows(app.m_db, "select unitName || searchCode from Unit order by id;").join(' '),
              QString::fromUtf8("包B 本B 个G 盒H 袋D 只Z 瓶P 件J 条T 套T 把B"));
    EXPECT_EQ(
        rows(app.m_db, "select customerName, searchCode, isDelete from Customer order by id;"),
        QString::fromUtf8("零售客户|LSKH|0,零散供应商|LSGYS|0").split(','));
    EXPECT_EQ(rows(app.m_db, "select funcName, status from FuncStatus order by id;"),
              QString::fromUtf8("收入商品明细|收起,支出商品明细|收起").split(','));
    // BillCode is compared with every column, including LastNO, which starts at 0.
    EXPECT_EQ(rows(app.m_db, "select * from BillCode;"),
              QStringList({"SRD|SRD|201110|0", "ZCD|ZCD|201110|0"}));
    // The eleven settings in insertion order. Row order here comes from a select with no ORDER BY.
    EXPECT_EQ(rows(app.m_db, "select SettingType || '=' || SettingVal from SysSetting;").join(' '),
              QString("PriceDecimalDot=2 CountDecimalDot=2 MoneyDecimalDot=2 testWelcome=0 "
                      "testFrist=0 testIncome=0 testIncProject=0 testIncProduct=0 testReport=0 "
                      "testPayout=0 testSetCenter=0"));
    // The lookups by name have their indexes from the first start on.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from sqlite_master where type='index' "
                                  "and name='idxProductName';"),
              1);
    // Every seeded Project row must carry a 19-character createDate.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Project where createDate is null "
                                  "or length(createDate) <> 19;"),
              0);
}

// On a second start, a table that exists is never reseeded, even when it is empty. A table that is
// missing is created and gets its seed rows.
TEST(Schema, OnlyMissingTablesAreCreatedAndEmptyTablesStayEmpty) {
    TestFolder dir;
    {
        // The inner scope ends this CAppDatabase's lifetime before the second one opens the same
        // folder.
        CAppDatabase app(dir.path());
        ASSERT_TRUE(startUp(app, nullptr));
        // Unit is dropped, SysSetting is emptied, and Income gets one user row. The second start
        // must tell these three cases apart.
        app.m_db.execDML(
            "drop table Unit; delete from SysSetting; insert into Income(project) values('x');");
    }
    CAppDatabase app(dir.path());
    ASSERT_TRUE(startUp(app, nullptr));
    // Unit was dropped, so it is recreated with its 11 seed units.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
    // SysSetting still exists, so it is not reseeded and stays empty.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from SysSetting;"), 0);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 1);
    // Project was untouched, so it keeps its 9 seed rows and is not doubled.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Project;"), 9);
}

// A SystemInfo table that still exists but has no row is treated differently from other empty
// tables: the start restores its single row.
TEST(Schema, MissingSystemInfoRowIsRestored) {
    TestFolder dir;
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(startUp(app, nullptr));
        app.m_db.execDML("delete from SystemInfo;");
    }
    CAppDatabase app(dir.path());
    ASSERT_TRUE(startUp(app, nullptr));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from SystemInfo;"), 1);
    // The restored row takes its version from the running program.
    EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), app.ProgramVersion());
}

// A failure partway through CreateTable must undo the work in both files, leave no transaction
// open, and write the error to the log.
TEST(Schema, AFailureMidwayRollsBackBothDatabases) {
    TestFolder dir;
    {
        // A view where the last usage table belongs makes its CREATE fail.
        CppSQLite3DB web;
        // The view is written into web.info before the program first opens the folder. Only that
        // creation step can then fail.
        web.open(dir.file("web.info"));
        web.execDML("create view funcUseDetail as select 1;");
    }
    {
        CAppDatabase app(dir.path());
        QString err;
        ASSERT_TRUE(app.OpenDatabase(&err));
        EXPECT_FALSE(app.CreateTable(&err));
        EXPECT_FALSE(err.isEmpty());
        // None of the tables that came before the failing one are left behind, in either file.
        EXPECT_FALSE(app.m_db.tableExists("SystemInfo"));
        EXPECT_FALSE(app.m_db.tableExists("Stocks"));
        EXPECT_FALSE(app.m_dbWeb.tableExists("funcUse"));
        // Autocommit mode shows that no transaction was left open after the rollback.
        EXPECT_TRUE(app.m_db.isAutoCommit());
        // The obstacle is removed so that the next start can create everything.
        app.m_dbWeb.execDML("drop view funcUseDetail;");
    }
    // The next start tries again and succeeds.
    CAppDatabase app(dir.path());
    ASSERT_TRUE(startUp(app, nullptr));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
    // The log is read as UTF-16 after skipping its first two bytes, and (b.size() - 2) / 2 is the
    // number of 16-bit units left. It must contain the error header followed by the failing CREATE
    // statement.
    QFile log(TestProgramFolder() + "log1.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray b = log.readAll();
    EXPECT_TRUE(
        QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2), (b.size() - 2) / 2)
            .contains("CreateTable Err:\r\nCREATE TABLE [funcUseDetail]"));
}

// With a page cap set on data.info, CreateTable runs out of room partway through. Neither file may
// then keep any schema object.
TEST(Schema, AFullDiskLeavesNothingHalfCreated) {
    TestFolder dir;
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase(nullptr));
    app.m_db.execDML("PRAGMA max_page_count = 6;");
    QString err;
    EXPECT_FALSE(app.CreateTable(&err));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from sqlite_master;"), 0);
    EXPECT_EQ(app.m_dbWeb.execScalar("select count(*) from sqlite_master;"), 0);
}

// Each case prepares a data.info the program must not use. The start must fail, the message must
// name the file and the expected phrase, and neither file may be changed or created.
TEST(Schema, UnusableDataFilesAreRefusedAndLeftUntouched) {
    struct Case {
        const char* what;
        std::function<void(TestFolder&)> prepare;
        const char* message;
    };
    QByteArray noise(8192, '\0');
    // The bytes come from a fixed formula, so every run writes the same bytes. For example, i = 0
    // gives 13 and i = 1 gives (7919 + 13) % 256 = 252.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 256);
    const std::vector<Case> cases = {
        {"random bytes", [&](TestFolder& d) { d.write("data.info", noise); }, "已损坏"},
        {"truncated",
         [](TestFolder& d) {
             {
                 // A real book is built first, so that cutting it off leaves a file with a valid
                 // start.
                 CAppDatabase a(d.path());
                 a.OpenDatabase(nullptr);
                 a.CreateTable(nullptr);
             }
             QByteArray whole = d.read("data.info");
             // Half the file plus 100 bytes is kept. The header is intact, but later pages are
             // missing.
             d.write("data.info", whole.left(whole.size() / 2 + 100));
         },
         "已损坏"},
        {"text file", [](TestFolder& d) { d.write("data.info", "just some text\n"); }, "已损坏"},
        {"another program's database",
         [](TestFolder& d) {
             // A valid SQLite file whose tables do not match ours must get the "not our file"
             // message rather than the damaged-file message.
             CppSQLite3DB other;
             other.open(d.file("data.info"));
             other.execDML(
                 "create table notes(id integer primary key, body text);"
                 "insert into notes(body) values('keep me');");
         },
         "不是本软件的数据文件"},
        {"a table of our name with other columns",
         [](TestFolder& d) {
             CppSQLite3DB other;
             other.open(d.file("data.info"));
             // A table that has one of our names but different columns must not be taken as one of
             // our books.
             other.execDML("create table Customer(id integer primary key, name text);");
         },
         "不是本软件的数据文件"},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        c.prepare(dir);
        // Both snapshots are taken before the program opens the folder, so that any write or any
        // creation of web.info shows up afterwards.
        const QByteArray before = dir.read("data.info");
        const bool webBefore = QFile::exists(dir.file("web.info"));
        CAppDatabase app(dir.path());
        QString err;
        const bool ok = app.OpenDatabase(&err) && app.CreateTable(&err);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(err.contains("data.info")) << c.what << " " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message)))
            << c.what << " " << err.toStdString();
        // The database is closed before data.info is read back for the byte comparison.
        app.CloseDatabase();
        EXPECT_EQ(dir.read("data.info"), before) << c.what;
        EXPECT_EQ(QFile::exists(dir.file("web.info")), webBefore) << c.what;
    }
}

// A read-only book is refused as such. The superuser's check runs where file permissions bind
// it as they bind the user; where they cannot be made to, the test is skipped.
TEST(SchemaWherePermissionsBind, AReadOnlyDataFileIsRefusedAndLeftUntouched) {
    // The book is built while the file is still writable. Only after that is it made read-only.
    TestFolder dir;
    {
        CAppDatabase a(dir.path());
        ASSERT_TRUE(a.OpenDatabase(nullptr));
        ASSERT_TRUE(a.CreateTable(nullptr));
    }
    // Only read bits are set, so no one has write permission on data.info.
    ASSERT_TRUE(QFile::setPermissions(dir.file("data.info"),
                                      QFileDevice::ReadOwner | QFileDevice::ReadUser));
    const QByteArray before = dir.read("data.info");
    const bool webBefore = QFile::exists(dir.file("web.info"));
    // Judging by the skip that follows, ran is false when the body could not be run under binding
    // permissions.
    const bool ran = RunWherePermissionsBind([&] {
        CAppDatabase app(dir.path());
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err) && app.CreateTable(&err));
        EXPECT_TRUE(err.contains("data.info")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8("只读"))) << err.toStdString();
        app.CloseDatabase();
    });
    if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    // These checks run after the skip check, so they run only when the body did.
    EXPECT_EQ(dir.read("data.info"), before);
    EXPECT_EQ(QFile::exists(dir.file("web.info")), webBefore);
}

// A book missing tables and a column that newer schemas have must still be taken as ours. The
// missing tables are then added, and existing data is kept.
TEST(Schema, AnOlderBookWithoutNewerTablesIsStillOurs) {
    TestFolder dir;
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(startUp(app, nullptr));
        // Stocks, SysSetting and Product are dropped, and Customer loses its remark column. The
        // Income row shows whether user data survives.
        app.m_db.execDML(
            "drop table Stocks; drop table SysSetting; drop table Product;"
            "alter table Customer drop column remark;"
            "insert into Income(project) values('x');");
        EXPECT_TRUE(CBookSchema::IsOwnBook(app.m_db));
    }
    CAppDatabase app(dir.path());
    QString err;
    ASSERT_TRUE(startUp(app, &err)) << err.toStdString();
    EXPECT_TRUE(app.m_db.tableExists("Stocks"));
    // SysSetting is created again, so this time it gets its 11 seed settings.
    EXPECT_EQ(app.m_db.execScalar("select count(*) from SysSetting;"), 11);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 1);
}

// A zero-byte data.info beside daily copies lost its content: it is named with the newest copy
// and how to bring it back, and nothing is made. Without copies it is a first start that was
// cut short, and the new book is made.
TEST(Schema, AnEmptyDataFileBesideDailyCopiesIsNotANewBook) {
    // Each case writes an empty data.info and the listed files into Backup/Auto, and says whether
    // the start should succeed.
    struct Case {
        const char* what;
        QStringList copies;  // names in Backup/Auto, each with some bytes
        bool opens;
    } cases[] = {
        {"two daily copies", {"AT20261130.bak", "AT20261205.bak", "MT20261209.bak"}, false},
        {"no copies", {}, true},
        {"only copies of other kinds", {"MT20261209.bak", "notes.txt"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        ASSERT_TRUE(dir.write("data.info", QByteArray()));
        // mkpath is called for each copy. That does no harm, since it also succeeds when the
        // folder already exists.
        for (const QString& name : c.copies)
            ASSERT_TRUE(QDir().mkpath(dir.file("Backup/Auto")) &&
                        dir.write("Backup/Auto/" + name, "copy"));
        CAppDatabase app(dir.path());
        QString err;
        EXPECT_EQ(startUp(app, &err), c.opens) << err.toStdString();
        if (c.opens) {
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
            continue;
        }
        // The message must name the file, say it is 0 bytes, and name the later of the two AT
        // copies with its date. The failing case also has an earlier AT copy and an MT copy, so it
        // checks which one is chosen.
        for (const char* part :
             {"data.info", "已损坏", "0 字节", "2026-12-05", "AT20261205.bak", "改名为"})
            EXPECT_TRUE(err.contains(QString::fromUtf8(part))) << part << err.toStdString();
        // The refused start writes nothing: data.info stays at 0 bytes, web.info is not made, and
        // the copy keeps its bytes.
        EXPECT_EQ(QFileInfo(dir.file("data.info")).size(), 0);
        EXPECT_FALSE(QFile::exists(dir.file("web.info")));
        EXPECT_EQ(dir.read("Backup/Auto/AT20261205.bak"), QByteArray("copy"));
    }
}

// Another connection holds an exclusive transaction on data.info, so OpenDatabase cannot get
// access and must report that the file is in use.
TEST(Schema, AFileLockedByAnotherProgramIsReported) {
    TestFolder dir;
    {
        CAppDatabase a(dir.path());
        ASSERT_TRUE(startUp(a, nullptr));
    }
    CppSQLite3DB other;
    other.open(dir.file("data.info"));
    other.execDML("begin exclusive;");
    CAppDatabase app(dir.path());
    // With a 50 ms busy timeout, the locked open fails quickly instead of waiting.
    app.m_db.setBusyTimeout(50);
    QString err;
    EXPECT_FALSE(app.OpenDatabase(&err));
    EXPECT_TRUE(err.contains(QString::fromUtf8("占用"))) << err.toStdString();
    // The exclusive lock is released so that the folder can be cleaned up.
    other.execDML("rollback;");
}

TEST(Schema, ABookAsTheProgramLeftItIsNotReadPageByPageAgain) {
    // A page in the middle of the book is overwritten (the file keeps its size); whether the
    // start reads every page decides whether that is found before the user works.
    struct Case {
        const char* what;
        // Each case says whether a stamp is handed in, and which one, plus whether a journal file
        // is present. Only a stamp that matches the damaged file, with no journal, lets the open
        // skip the full check.
        bool stampBeforeDamage;  // the stamp of the clean close was taken before the damage
        bool stampAfterDamage;   // the damaged file is exactly as the program closed it
        bool journal;            // a journal file lies beside the book
        bool opens;
    };
    const Case cases[] = {
        {"no clean close remembered", false, false, false, false},
        {"changed since the clean close", true, false, false, false},
        {"as the program closed it", false, true, false, true},
        {"a journal beside it", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        {
            CAppDatabase a(dir.path());
            ASSERT_TRUE(startUp(a, nullptr));
        }
        const QString file = dir.file("data.info");
        const QString before = CAppDatabase::FileStamp(file);
        QByteArray bytes = dir.read("data.info");
        // The file must have more than four 4096-byte pages, so that the third page lies inside it
        // and is not at its end.
        ASSERT_GT(bytes.size(), 4 * 4096);
        // The third page, at byte offset 8192, is overwritten with 0xFF bytes. The file's size
        // does not change.
        bytes.replace(2 * 4096, 4096, QByteArray(4096, '\xFF'));
        ASSERT_TRUE(dir.write("data.info", bytes));
        // Another program's change, at a later moment than the close.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The modification time is moved 5 seconds ahead. The file then differs from the stamp in
        // "before" by time, not by size.
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                  QFileDevice::FileModificationTime));
        f.close();
        if (c.journal) {
            ASSERT_TRUE(dir.write("data.info-journal", QByteArray()));
        }
        CAppDatabase app(dir.path());
        // The stamp taken before the damage no longer matches, so this case must read every page
        // and find the damage.
        if (c.stampBeforeDamage) app.SetCleanCloseStamp(before);
        // The stamp is taken from the damaged file itself, so this case opens without a full read
        // unless a journal is present.
        if (c.stampAfterDamage) app.SetCleanCloseStamp(CAppDatabase::FileStamp(file));
        QString err;
        EXPECT_EQ(app.OpenDatabase(&err), c.opens) << err.toStdString();
        if (!c.opens) {
            EXPECT_TRUE(err.contains(QString::fromUtf8("已损坏"))) << err.toStdString();
            continue;
        }
        // The stamp serves one opening: a reopen in the same run reads every page.
        app.CloseDatabase();
        // The stamp was used by the first open, so this second open does the full check and finds
        // the damaged page.
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains(QString::fromUtf8("已损坏"))) << err.toStdString();
    }
}

// FileStamp returns an empty string for a missing file. It gives the same value for an unchanged
// file and a different value once the modification time moves back 60 seconds with the size
// unchanged.
TEST(Schema, FileStampFollowsSizeAndTime) {
    TestFolder dir;
    EXPECT_EQ(CAppDatabase::FileStamp(dir.file("none")), QString());
    ASSERT_TRUE(dir.write("f", "abc"));
    const QString first = CAppDatabase::FileStamp(dir.file("f"));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(CAppDatabase::FileStamp(dir.file("f")), first);
    QFile f(dir.file("f"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
    f.close();
    EXPECT_NE(CAppDatabase::FileStamp(dir.file("f")), first);
}
