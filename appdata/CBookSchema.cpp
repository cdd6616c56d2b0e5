/*
 * Builds the tables of the program's two databases from fixed statement lists, and tells a book of
 * this program from another file by comparing the columns its own CREATE statements define with
 * those a file holds. CreateTables opens one transaction on each database, creates only the tables
 * that are missing (SystemInfo first, with a seed row carrying the program version), commits, then
 * asks CSysBLL for the indexes. ProgramColumns learns the expected columns once, by running the
 * business statements and SystemInfo's in an in-memory database and reading them back.
 * MissingColumns and IsOwnBook check a raw handle against that map through firstColumn, which
 * turns any SQLite failure into the wrapper's exception.
 */
#include "CBookSchema.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>

#include <sqlite3.h>

#include "CSysBLL.h"
#include "CZazizIva.h"

namespace {

struct TableDef {
    const char* name;
    const char* create;
    std::initializer_list<const char*> seeds;
};

// The business database, in creation order. Column types are kept as stored in existing
// files (VARCHAR[100], INT(1) and the like are part of the schema text).
const TableDef kBusinessTables[] = {
    {"User",
     "CREATE TABLE [User] ( ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, UserName VARCHAR(40) "
     "NOT NULL, Password VARCHAR(100) NULL, Sex VARCHAR(30) NULL, Birthday VARCHAR(30) NULL, "
     "Tel VARCHAR(100) NULL, Email VARCHAR(30) NULL, IsRemPwd INTEGER DEFAULT 0, [Emotion] "
     "VARCHAR(100) NULL, [HeadPic] VARCHAR(255) NULL, [IsDisable] INTEGER DEFAULT 0, [IsDelete] "
     "INTEGER DEFAULT 0, [IsAdmin] INTEGER DEFAULT 0, [IsFirstUse] INTEGER DEFAULT 1, "
     "[CreateDate] VARCHAR(30) NULL, [LastUpdateDate] VARCHAR(30) NULL );",
     {"insert into [User] (UserName, Password, Sex, Birthday, Tel, Email, IsRemPwd, Emotion, "
      "HeadPic, IsDisable, IsDelete, IsAdmin, CreateDate, LastUpdateDate) values('老板', '', "
      "'男', '', '', '', 0, '', '', 0, 0, 1, '2010-06-07', '2010-06-07');"}},
    {"Func",
     "CREATE TABLE [Func] ( [ID] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [FuncType] "
     "VARCHAR(100) NOT NULL, [FuncName] VARCHAR(100) NOT NULL, [Desc] VARCHAR(100) NULL, "
     "[SmallIcon] VARCHAR(100) NULL, [BigIcon] VARCHAR(100) NULL, [FuncStyle] VARCHAR(100) NULL, "
     "[FuncURL] VARCHAR(100) NULL, [Width] INTEGER DEFAULT 0 NULL, [Height] INTEGER DEFAULT 0 "
     "NULL, [FuncCode] VARCHAR(100) NULL, [ResCode] VARCHAR(100) NULL, [IsNormal] INTEGER "
     "DEFAULT 2 NULL, [IsNetStore] INTEGER DEFAULT 0 NULL, [IsApply] INTEGER DEFAULT 0 NULL, "
     "[IsUse] INTEGER DEFAULT 0 NULL, [OrderNo] INTEGER DEFAULT 0 NULL, [Price] NUMERIC(10,6) "
     "NULL, [ReleaseDate] VARCHAR(100) NULL, [StartDate] VARCHAR(100) NULL, [ExpireDate] "
     "VARCHAR(100) NULL, [LimitVersion] VARCHAR(100) NULL, [IsRecommend] INTEGER DEFAULT 0 NULL, "
     "[TotalUsers] INTEGER DEFAULT 0 NULL, [TotalComments] INTEGER DEFAULT 0 NULL, [Rating] "
     "NUMERIC(10,6), [Version] VARCHAR(30) NULL, [Remark] VARCHAR(30) NULL );",
     {"insert into [Func] ([FuncName], [FuncType], [Desc], [SmallIcon], [BigIcon], [FuncCode], "
      "[ResCode], [IsNormal], [IsNetStore], [IsApply], [IsUse], [OrderNo], [Price], "
      "[ReleaseDate], [StartDate], [ExpireDate], [LimitVersion], [Rating], [Version], "
      "[FuncURL], [FuncStyle], [IsRecommend], [Width], [Height], [TotalUsers], "
      "[TotalComments], [Remark]) values('登录', '1', '用户登录', 'F1030_S.bmp', "
      "'F1030_B.bmp', 'F1030', '0300', '1', '0', '1', '1', '1', '0', '2011-09-14', "
      "'2011-09-14', '', '2.0.0.0', '9', '2.0.0.0', '', '1', '', '', '', '107854', '1547', '');"}},
    {"OperateInfo",
     "CREATE TABLE [OperateInfo] ( [UseDate] VARCHAR(30) NOT NULL, [FunNo] VARCHAR(30) NOT "
     "NULL, [UseTimes] INTEGER DEFAULT 0 );",
     {}},
    {"Income",
     "CREATE TABLE Income ( id INTEGER PRIMARY KEY ASC AUTOINCREMENT NOT NULL, project "
     "VARCHAR(50), money NUMERIC(20,6), createDate VARCHAR(10), customer VARCHAR(50), billCode "
     "VARCHAR(30), incomeDate VARCHAR(20) );",
     {}},
    {"Payout",
     "CREATE TABLE Payout ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, project VARCHAR(50), "
     "money NUMERIC(20,6), payoutDate VARCHAR(10), customer VARCHAR(50), billCode VARCHAR(30), "
     "createDate VARCHAR(20) );",
     {}},
    {"IncomeDetail",
     "CREATE TABLE IncomeDetail ( id INTEGER PRIMARY KEY AUTOINCREMENT, incomeId INTEGER, "
     "productName VARCHAR(100), productCode VARCHAR(50), unit VARCHAR(50), quantity "
     "NUMERIC(10,6), price NUMERIC(10,6), money NUMERIC(20,6), createDate VARCHAR(20), remark "
     "VARCHAR(1000) );",
     {}},
    {"PayoutDetail",
     "CREATE TABLE PayoutDetail ( id INTEGER PRIMARY KEY AUTOINCREMENT, payoutId INTEGER NOT "
     "NULL, productName VARCHAR(100), productCode VARCHAR(50), unit VARCHAR(50), quantity "
     "NUMERIC(10,6), price NUMERIC(10,6), money NUMERIC(20,6), createDate VARCHAR(20), remark "
     "VARCHAR(1000) );",
     {}},
    {"Project",
     "CREATE TABLE Project ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, projectName "
     "VARCHAR(50), projectType INT(1), searchCode VARCHAR(50), createDate VARCHAR(20), IsDelete "
     "VARCHAR(2) );",
     {"insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('卖货收款', '1', 'MHSK', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('进货付款', '2', 'JHFK', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('工资', '1', 'GZ', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('奖金', '1', 'JZ', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('分红', '1', 'FH', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('其他收入', '1', 'QTSR', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('税费', '2', 'SF', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('水电煤气支出', '2', 'SDMQZC', dateTime('now','localtime'), '0');",
      "insert into Project (projectName, projectType, searchCode, createDate, IsDelete) "
      "values('其他支出', '2', 'QTZC', dateTime('now','localtime'), '0');"}},
    {"Unit",
     "CREATE TABLE Unit ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, unitName VARCHAR(50), "
     "searchCode VARCHAR(50), createDate VARCHAR(20) );",
     {"insert into Unit (unitName, searchCode, createDate) values('包', 'B', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('本', 'B', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('个', 'G', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('盒', 'H', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('袋', 'D', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('只', 'Z', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('瓶', 'P', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('件', 'J', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('条', 'T', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('套', 'T', "
      "dateTime('now','localtime'));",
      "insert into Unit (unitName, searchCode, createDate) values('把', 'B', "
      "dateTime('now','localtime'));"}},
    {"Customer",
     "CREATE TABLE Customer ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, customerName "
     "VARCHAR(50) NOT NULL, custPerson VARCHAR(20) NULL, searchCode VARCHAR(50) NOT NULL, "
     "telephone VARCHAR(30) NULL, mobilephone VARCHAR(30) NULL, FAX VARCHAR(30), QQ VARCHAR(30), "
     "Email VARCHAR(30), Filed1 VARCHAR(30), Filed2 VARCHAR(30), Filed3 VARCHAR(30), Filed4 "
     "VARCHAR(50), isDelete VARCHAR(2) DEFAULT 0, address VARCHAR(100), createDate VARCHAR(20), "
     "remark VARCHAR(1000) NULL );",
     {"insert into Customer (customerName, custPerson, searchCode, telephone, mobilephone, "
      "address, createDate, remark) values('零售客户', '', 'LSKH', '', '', '', "
      "dateTime('now','localtime'), '');",
      "insert into Customer (customerName, custPerson, searchCode, telephone, mobilephone, "
      "address, createDate, remark) values('零散供应商', '', 'LSGYS', '', '', '', "
      "dateTime('now','localtime'), '');"}},
    {"FuncStatus",
     "CREATE TABLE FuncStatus ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, funcName "
     "VARCHAR(50) NOT NULL, status VARCHAR(50) NOT NULL );",
     {"insert into FuncStatus (funcName, status) values('收入商品明细', '收起');",
      "insert into FuncStatus (funcName, status) values('支出商品明细', '收起');"}},
    {"Product",
     "create table Product( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, productName "
     "VARCHAR[100] NOT NULL, productCode VARCHAR[50], searchCode VARCHAR[100] NOT NULL, unit "
     "VARCHAR(50), curStock NUMERIC(10, 6) NOT NULL, inPrice NUMERIC(10,6) NOT NULL, outPrice "
     "NUMERIC(10,6) NOT NULL, isDelete SMALLINT DEFAULT 0, createDate VARCHAR[100] NOT NULL, "
     "remark VARCHAR[100] );",
     {}},
    {"BillCode",
     "CREATE TABLE [BillCode] ( [BillType] VARCHAR(30) NULL, [PreCode] VARCHAR(30) NULL, "
     "[YearMonth] VARCHAR(30) NULL, [LastNO] INTEGER DEFAULT 0 );",
     {"insert into BillCode values('SRD','SRD','201110',0)",
      "insert into BillCode values('ZCD','ZCD','201110',0)"}},
    {"Stocks",
     "CREATE TABLE [Stocks] ( id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, SortID INTEGER "
     "NULL, BillType VARCHAR(30) NULL, BillCode VARCHAR(30), BillDate VARCHAR(30) NULL, "
     "BillItemID INTEGER NULL, ProductName VARCHAR(100) NULL, ProductSearchCode VARCHAR(100) "
     "NULL, ProductCode VARCHAR(30) NULL, SearchCode VARCHAR(30) NULL, CompanyName VARCHAR(30) "
     "NULL, CompanySearchCode VARCHAR(30) NULL, UnitName VARCHAR(30) NULL, InCount "
     "NUMERIC(10,6) DEFAULT 0, InPrice NUMERIC(10,6) DEFAULT 0, InAmount NUMERIC(10,2) DEFAULT "
     "0, OutCount NUMERIC(10,6) DEFAULT 0, SalePrice NUMERIC(10,6) DEFAULT 0, SaleAmount "
     "NUMERIC(10,6) DEFAULT 0, OutPrice NUMERIC(10,6) DEFAULT 0, OutAmount NUMERIC(10,6) "
     "DEFAULT 0, LastCount NUMERIC(10,6) DEFAULT 0, LastPrice NUMERIC(10,6) DEFAULT 0, "
     "LastAmount NUMERIC(10,6) DEFAULT 0, IsSystem INTEGER DEFAULT 0, IsVirtual INTEGER DEFAULT "
     "0, IsCale INTEGER DEFAULT 0, IsCale2 INTEGER DEFAULT 0, CreateDate VARCHAR(30) NULL, "
     "LastUpdateDate VARCHAR(30) );",
     {}},
    {"SysSetting",
     "CREATE TABLE SysSetting ( SettingType VARCHAR(20) NOT NULL, SettingVal VARCHAR(20) NOT "
     "NULL );",
     {"INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('PriceDecimalDot','2');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('CountDecimalDot','2');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('MoneyDecimalDot','2');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testWelcome','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testFrist','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testIncome','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testIncProject','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testIncProduct','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testReport','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testPayout','0');",
      "INSERT INTO SysSetting (SettingType ,SettingVal)VALUES('testSetCenter','0');"}},
};

// Kept out of kBusinessTables because its seed is built at run time by systemInfoSeed with the
// version and the current time. ProgramColumns still reads it, so MissingColumns checks its
// columns and ProgramTables lists it.
const char* const kSystemInfoCreate =
    "CREATE TABLE [SystemInfo] ( Industry VARCHAR(30) NULL, CompanyName VARCHAR(100) NULL, "
    "OperMode VARCHAR(30) NULL, Area VARCHAR(100) NULL, Age VARCHAR(30) NULL, Degree "
    "VARCHAR(30) NULL, Sex VARCHAR(30) NULL, IsIncludeNet INTEGER DEFAULT 0, TotalHour "
    "NUMERIC(20,4) DEFAULT 0, Version VARCHAR(30) DEFAULT '1.0.0.1', StoreAddress VARCHAR(100), "
    "Contact VARCHAR(100), WebSite VARCHAR(100), Email VARCHAR(100), SafeEmail VARCHAR(100), "
    "Field1 VARCHAR(100) NULL, Field2 VARCHAR(100) NULL, Field3 VARCHAR(100) NULL, Field4 "
    "VARCHAR(100) NULL, Field5 VARCHAR(100) NULL, Field6 VARCHAR(100) NULL, Field7 VARCHAR(100) "
    "NULL, [SysGUID] VARCHAR(100) NULL, [CreateDate] VARCHAR(30) NULL, [freeHour] VARCHAR(30) "
    "NULL, [LastUpdateDate] VARCHAR(30) NULL );";

// Created in the second database only. ProgramColumns never reads these, so MissingColumns and
// IsOwnBook ignore them. OperateInfo has the same text as the business one, and each database gets
// its own copy.
const TableDef kUsageTables[] = {
    {"funcUse",
     "CREATE TABLE funcUse ( funcId VARCHAR(10) NOT NULL, dayDate VARCHAR(30) NULL, count "
     "INTEGER DEFAULT 0 );",
     {}},
    {"OperateInfo",
     "CREATE TABLE [OperateInfo] ( [UseDate] VARCHAR(30) NOT NULL, [FunNo] VARCHAR(30) NOT "
     "NULL, [UseTimes] INTEGER DEFAULT 0 );",
     {}},
    {"funcUseDetail",
     "CREATE TABLE [funcUseDetail] ( [UseDate] VARCHAR(30) NOT NULL, [FunNo] VARCHAR(30) NOT "
     "NULL );",
     {}},
};

// Runs the statements of one table; the working text is kept for the error log.
void createTable(CppSQLite3DB& db, const TableDef& t, QString& working) {
    // working is set before each execDML, so when one throws it still holds the failing statement
    // for CreateTables' log.
    working = QString::fromUtf8(t.create);
    db.execDML(working);
    for (const char* seed : t.seeds) {
        working = QString::fromUtf8(seed);
        db.execDML(working);
    }
}

// The columns of each business table as this program creates it, read once from the
// statements themselves.
const QHash<QString, QStringList>& ProgramColumns() {
    // A function-local static, so the lambda runs once per process. Whatever it returns, an empty
    // map included, is cached for the process's lifetime.
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        sqlite3* mem = nullptr;
        // sqlite3_open can hand back a handle even when it fails, so it is closed here. With the
        // empty map that follows, MissingColumns reports nothing and IsOwnBook accepts only files
        // with no tables.
        if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
            sqlite3_close(mem);
            return out;
        }
        auto read = [&](const char* name, const char* create) {
            // A statement that fails here leaves its table out of the map altogether, so that
            // table is neither checked nor listed by ProgramTables.
            if (sqlite3_exec(mem, create, nullptr, nullptr, nullptr) != SQLITE_OK) return;
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QByteArray("pragma table_info([") + name + "]);";
            if (sqlite3_prepare_v2(mem, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    out[QString::fromLatin1(name)] << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            // Also reached when prepare failed, in which case st is null and finalize does
            // nothing.
            sqlite3_finalize(st);
        };
        // All statements run in the same memory database, so the table names must be distinct: a
        // second create of the same name would fail and drop its columns from the map.
        for (const TableDef& t : kBusinessTables) read(t.name, t.create);
        read("SystemInfo", kSystemInfoCreate);
        sqlite3_close(mem);
        return out;
    }();
    return columns;
}

// Raises a raw handle's last error as the wrapper's exception type, so callers of the handle
// overloads catch the same type as users of CppSQLite3DB.
[[noreturn]] void throwFrom(sqlite3* db) {
    throw CppSQLite3Exception(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// The first column of every row of a query, as text; a failure is thrown as the wrapper's.
QStringList firstColumn(sqlite3* db, const QString& sql, const QString& bound = QString()) {
    // Prepare failure leaves st null, so throwing straight away leaks nothing.
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) throwFrom(db);
    const QByteArray value = bound.toUtf8();
    // A null bound means the query has no parameter. An empty but non-null string still binds ''
    // to parameter 1.
    if (!bound.isNull()) sqlite3_bind_text(st, 1, value.constData(), -1, SQLITE_TRANSIENT);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Finalized before the error check so the statement is released even when the loop stopped on
    // an error. throwFrom still reads the handle's error after that.
    sqlite3_finalize(st);
    // Anything but SQLITE_DONE means stepping stopped on an error, not at the end of the rows, so
    // partial rows are thrown away.
    if (rc != SQLITE_DONE) throwFrom(db);
    return rows;
}

// The insert names no columns, so its values fill the columns of kSystemInfoCreate by position: %1
// lands in Version, %2 in CreateDate and %3 in LastUpdateDate. Reordering or adding columns there
// moves them. The multi-argument arg fills all three in one pass, so a % in the version is not
// expanded again.
QString systemInfoSeed(const QString& programVersion) {
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral(
               "insert into [SystemInfo]  values('','','','广东','30-40','中等教育','男',1,0,'%1',"
               "'','','','','','','','','','','','','','%2','','%3');")
        .arg(programVersion, now, now);
}

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

}  // namespace

QString CBookSchema::StoredVersion(CppSQLite3DB& db) {
    if (db.execScalar(QStringLiteral("select count(*) from pragma_table_info('SystemInfo') "
                                     "where name = 'Version' collate nocase;")) == 0)
        return {};
    return db.execScalarStr(QStringLiteral("select Version from SystemInfo limit 1;"));
}

bool CBookSchema::CreateTables(CppSQLite3DB& book, CppSQLite3DB& usage,
                               const QString& programVersion, QString* error) {
    // Nothing has been started yet, so there is nothing to roll back.
    if (!book.isOpen() || !usage.isOpen()) {
        if (error) *error = QStringLiteral("数据文件没有打开。");
        return false;
    }
    QString working;
    try {
        // The book's transaction opens first. If the usage one then fails to begin, the outer
        // catch alone would leave the book's open, so it is rolled back here.
        book.execDML(QStringLiteral(" begin transaction;"));
        try {
            usage.execDML(QStringLiteral("begin transaction;"));
        } catch (...) {
            book.execDML(QStringLiteral(" rollback transaction;"));
            throw;
        }
        try {
            // SystemInfo is handled before the business tables and outside kBusinessTables,
            // because its seed needs programVersion.
            if (!book.tableExists(QStringLiteral("SystemInfo"))) {
                working = QString::fromUtf8(kSystemInfoCreate);
                book.execDML(working);
                working = systemInfoSeed(programVersion);
                book.execDML(working);
            } else {
                // The stored version must never be lost with a missing row.
                working = QStringLiteral("SystemInfo row");
                if (book.execScalar(QStringLiteral("select count(*) from SystemInfo;")) == 0)
                    book.execDML(systemInfoSeed(programVersion));
            }
            // Tables that exist are left untouched: no columns are added and their seeds are not
            // run again, so a table someone emptied stays empty.
            for (const TableDef& t : kBusinessTables) {
                if (!book.tableExists(QString::fromUtf8(t.name))) createTable(book, t, working);
            }
            for (const TableDef& t : kUsageTables) {
                if (!usage.tableExists(QString::fromUtf8(t.name))) createTable(usage, t, working);
            }
            // The same text is run on both handles, the book's first.
            working = QStringLiteral(" Commit  transaction ;");
            book.execDML(working);
            usage.execDML(working);
        } catch (const CppSQLite3Exception&) {
            // isAutoCommit tells whether a transaction is still open. Issuing a rollback without
            // one would throw a new error from inside this handler and replace the one being
            // rethrown.
            if (!book.isAutoCommit()) book.execDML(QStringLiteral(" rollback transaction;"));
            if (!usage.isAutoCommit()) usage.execDML(QStringLiteral(" rollback transaction;"));
            throw;
        }
    } catch (const CppSQLite3Exception& e) {
        // working names the statement that was running when the error came, or the SystemInfo
        // label.
        logLine(QStringLiteral("CreateTable Err:\r\n%1,\r\n%2").arg(working, e.errorMessage()));
        if (error) *error = QStringLiteral("创建数据表失败：%1").arg(e.errorMessage());
        return false;
    }
    // The lookups by name need their indexes; without them the program still works, only
    // slower, so a failure here is logged and start-up goes on.
    try {
        // Reached only after both commits succeeded, so the indexes are built on tables that
        // exist.
        CSysBLL::EnsureIndexes(book);
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CAppDatabase::CreateTable IndexError %1").arg(e.errorMessage()));
    }
    return true;
}

// Forwards the wrapper's handle to the raw-handle overload.
QStringList CBookSchema::MissingColumns(CppSQLite3DB& db) { return MissingColumns(db.handle()); }

// Only tables the file actually has are checked. An absent table is skipped rather than reported,
// so an older book lacking newer tables yields nothing for them. Columns are compared lowercased,
// as SQLite treats names. For example, a Unit table without searchCode adds "Unit.searchCode".
QStringList CBookSchema::MissingColumns(sqlite3* db) {
    QStringList missing;
    const QHash<QString, QStringList>& program = ProgramColumns();
    for (auto it = program.cbegin(); it != program.cend(); ++it) {
        // The table name is bound as a parameter rather than pasted into the text, so no name
        // needs quoting.
        if (firstColumn(db,
                        QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                       "name=?;"),
                        it.key())
                .value(0)
                .toInt() == 0)
            continue;
        QStringList present;
        for (const QString& column :
             firstColumn(db, QStringLiteral("select name from pragma_table_info(?);"), it.key()))
            present << column.toLower();
        for (const QString& column : it.value())
            if (!present.contains(column.toLower())) missing << it.key() + u'.' + column;
    }
    // QHash iterates in no fixed order, so the sort gives callers and logs a stable list.
    missing.sort();
    return missing;
}

// Forwards the wrapper's handle to the raw-handle overload.
bool CBookSchema::IsOwnBook(CppSQLite3DB& db) { return IsOwnBook(db.handle()); }

bool CBookSchema::IsOwnBook(sqlite3* db) {
    // Counts every schema object (tables, indexes, views, triggers) except SQLite's internal ones,
    // such as sqlite_sequence, which AUTOINCREMENT creates. The underscore is escaped because _ is
    // a LIKE wildcard. With no objects the file is taken as a new book.
    if (firstColumn(db, QStringLiteral("select count(*) from sqlite_master where name not like "
                                       "'sqlite\\_%' escape '\\';"))
            .value(0)
            .toInt() == 0)
        return true;
    // Computed once up front; each table below is judged by whether any entry carries its "Table."
    // prefix.
    const QStringList missing = MissingColumns(db);
    // One complete table is enough. A file whose User table has every column is ours even if
    // Product is missing, while a file holding only a foreign "Notes" table falls through to
    // false.
    for (const QString& table : ProgramTables()) {
        const QString prefix = table + u'.';
        if (firstColumn(db,
                        QStringLiteral("select count(*) from sqlite_master where type='table' and "
                                       "name=?;"),
                        table)
                    .value(0)
                    .toInt() > 0 &&
            std::none_of(missing.cbegin(), missing.cend(),
                         [&](const QString& c) { return c.startsWith(prefix); }))
            return true;
    }
    return false;
}

// Every key of ProgramColumns, SystemInfo included, sorted because QHash keys come in no fixed
// order.
QStringList CBookSchema::ProgramTables() {
    QStringList names = ProgramColumns().keys();
    names.sort();
    return names;
}
