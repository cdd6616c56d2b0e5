#include "CAppDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <array>
#include <utility>

#include <sqlite3.h>

#include "CAutoBackup.h"
#include "CBase64.h"
#include "CCodePage.h"
#include "CDataFileCopy.h"
#include "CPlatform.h"
#include "CProductBLL.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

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

// A check folder whose files changed this long ago is no running check's: a start cut short
// during its check left it (with a whole copy of the book), and the next check removes it.
constexpr int kLeftoverCheckQuietSecs = 60;

// Files up to this size are checked page by page at every start (well under a second).
constexpr qint64 kFullCheckBytes = 64LL * 1024 * 1024;

// The log and its index beside the file at real that are there, each quoted for a message.
QStringList LogNamesBeside(const QString& real) {
    QStringList names;
    for (const char* suffix : {"-wal", "-shm"})
        if (QFileInfo::exists(real + QLatin1String(suffix)))
            names << QStringLiteral("“%1”").arg(
                QDir::toNativeSeparators(real + QLatin1String(suffix)));
    return names;
}

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The program version a book stores; empty for one that has none yet (a new book, or one a
// first start left without its profile).
QString storedVersion(CppSQLite3DB& db) {
    if (db.execScalar(QStringLiteral("select count(*) from pragma_table_info('SystemInfo') "
                                     "where name = 'Version' collate nocase;")) == 0)
        return {};
    return db.execScalarStr(QStringLiteral("select Version from SystemInfo limit 1;"));
}

// Runs the statements of one table; the working text is kept for the error log.
void createTable(CppSQLite3DB& db, const TableDef& t, QString& working) {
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
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        sqlite3* mem = nullptr;
        if (sqlite3_open(":memory:", &mem) != SQLITE_OK) {
            sqlite3_close(mem);
            return out;
        }
        auto read = [&](const char* name, const char* create) {
            if (sqlite3_exec(mem, create, nullptr, nullptr, nullptr) != SQLITE_OK) return;
            sqlite3_stmt* st = nullptr;
            const QByteArray sql = QByteArray("pragma table_info([") + name + "]);";
            if (sqlite3_prepare_v2(mem, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    out[QString::fromLatin1(name)] << QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        };
        for (const TableDef& t : kBusinessTables) read(t.name, t.create);
        read("SystemInfo", kSystemInfoCreate);
        sqlite3_close(mem);
        return out;
    }();
    return columns;
}

// What an update script may not do: end the runner's transaction (its work stays all or
// nothing with the stored version), reach other files (ATTACH, DETACH, extensions) or change
// how the file is kept (pragmas that set something). Such a statement is refused when it is
// compiled and counts as a failing one. Everything else a script may do to the book, its
// tables dropped, renamed or rebuilt included, is undone with the script if it cannot finish.
struct ScriptGuard {
    QString refused;
    // The runner's own BEGIN when a script starts over.
    bool runnerOwnsTransaction = false;
};

int scriptAuthorizer(void* data, int action, const char* a1, const char* a2, const char*,
                     const char*) {
    auto* guard = static_cast<ScriptGuard*>(data);
    switch (action) {
        case SQLITE_TRANSACTION:
            if (guard->runnerOwnsTransaction) return SQLITE_OK;
            guard->refused = QString::fromUtf8(a1 ? a1 : "");
            return SQLITE_DENY;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            guard->refused = QStringLiteral("ATTACH/DETACH");
            return SQLITE_DENY;
        case SQLITE_PRAGMA: {
            // Reading a table's layout is harmless; no pragma may set anything.
            static const char* const kReading[] = {"table_info", "table_xinfo", "index_list",
                                                   "index_info", "foreign_key_list"};
            for (const char* name : kReading)
                if (a1 && qstricmp(a1, name) == 0) return SQLITE_OK;
            guard->refused = QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(a1 ? a1 : ""));
            return SQLITE_DENY;
        }
        case SQLITE_FUNCTION:
            if (a2 && qstricmp(a2, "load_extension") == 0) {
                guard->refused = QStringLiteral("load_extension");
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

// Failures of the file or the machine rather than of the statement: the script's work could
// not be kept whatever it says, so it is undone and waits for the next start.
bool isFileFailure(int code) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOTADB:
            return true;
        default:
            return false;
    }
}

}  // namespace

CAppDatabase::CAppDatabase(const QString& programFolder)
    : m_strFolder(programFolder), m_strProgramVersion(CPlatform::BuildVersion()) {
    if (!m_strFolder.endsWith(u'/')) m_strFolder += u'/';
    m_checkpointTimer.setSingleShot(true);
    m_checkpointTimer.setInterval(IdleCheckpointMs);
    QObject::connect(&m_checkpointTimer, &QTimer::timeout, [this] { idleCheckpoint(); });
}

int CAppDatabase::onCommit(void* self, sqlite3*, const char*, int pages) {
    // The log is folded into the book right after a save only when it has grown large without
    // a pause; otherwise when the user pauses.
    auto* app = static_cast<CAppDatabase*>(self);
    if (pages >= CheckpointPages)
        app->foldLog();
    else if (QThread::currentThread() == app->m_checkpointTimer.thread())
        app->m_checkpointTimer.start();
    return SQLITE_OK;
}

void CAppDatabase::idleCheckpoint() {
    if (!m_db.isOpen() || !m_db.isAutoCommit()) return;
    // A few product-years per save, summed again in a moment the user does not wait on; a
    // failure leaves them noted for the next view, and more than a few are the thread's.
    if (!CProductBLL::FreshYearSums(m_db) && m_bYearSumsStarted) StartYearSums();
    foldLog();
}

void CAppDatabase::foldLog() {
    std::lock_guard<std::mutex> lock(m_foldLock);
    if (m_bFolding) {
        m_bFoldAgain = true;
        return;
    }
    // A thread that has ended (m_bFolding is down) is only joined here.
    if (m_foldThread.joinable()) m_foldThread.join();
    m_bFolding = true;
    m_foldThread = std::thread([this, path = m_db.fileName(), id = m_db.fileId(),
                                log = m_db.logId(), opened = m_nOpened] {
        // A connection of its own: the log is the book's, whichever connection folds it. A
        // passive fold takes no lock a save waits for; pages a reader still needs stay in the
        // log for the next fold. It opens the book and its log by their names, so it folds
        // only while those names still name the files the book's own connection has open:
        // into a file put in the book's place since, the log would write the book's pages
        // over that file's own, and from a log put in its place, another book's pages over
        // the book's.
        const auto isTheBook = [&] { return CppSQLite3DB::StillNames(path, id, log); };
        const QByteArray file = QFile::encodeName(path);
        sqlite3* db = nullptr;
        bool replaced = !isTheBook();
        if (!replaced &&
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK) {
            // The book's own connection is the last to close and ends the log; this one never
            // does, whatever happens to the book meanwhile.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // The connection learns that the book keeps a log, and opens it, when it first
            // reads it.
            const bool read =
                sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK;
            replaced = !isTheBook();
            if (!replaced && read) {
                for (;;) {
                    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                              nullptr);
                    std::lock_guard<std::mutex> again(m_foldLock);
                    if (!std::exchange(m_bFoldAgain, false)) break;
                }
            }
        }
        sqlite3_close(db);
        if (replaced)
            QMetaObject::invokeMethod(
                &m_checkpointTimer, [this, opened] { bookReplaced(opened); }, Qt::QueuedConnection);
        std::lock_guard<std::mutex> done(m_foldLock);
        m_bFoldAgain = false;
        m_bFolding = false;
    });
}

bool CAppDatabase::BookInPlace() const {
    return m_db.isOpen() && CPlatform::FileIdOf(DataFile()) == m_db.fileId() &&
           CppSQLite3DB::StillNames(m_db.fileName(), m_db.fileId(), m_db.logId());
}

int CAppDatabase::onCommitCheck(void* self) {
    // The commit becomes a rollback: a save is never reported done that would end in a file
    // that is no longer the book.
    return static_cast<CAppDatabase*>(self)->CheckBookInPlace() ? 0 : 1;
}

bool CAppDatabase::CheckBookInPlace() {
    if (!m_bReplaced && BookInPlace()) return true;
    if (!m_bReplaced.exchange(true))
        QMetaObject::invokeMethod(
            &m_checkpointTimer, [this, opened = m_nOpened] { bookReplaced(opened); },
            Qt::QueuedConnection);
    return false;
}

void CAppDatabase::bookReplaced(quint64 opened) {
    // A report about a book closed since (and perhaps opened again) is no longer true.
    if (!m_db.isOpen() || opened != m_nOpened || m_bReplacedTold) return;
    m_bReplaced = true;
    m_bReplacedTold = true;
    logLine(QStringLiteral("CAppDatabase 数据文件 %1 在程序运行时被替换或移走，不再保存")
                .arg(DataFile()));
    if (m_fnReplaced) m_fnReplaced();
}

QString CAppDatabase::ReplacedText() const {
    // The book in its place beside a log put there since: the next start would read that log
    // into the book, so it has to go first.
    if (m_db.isOpen() && CPlatform::FileIdOf(DataFile()) == m_db.fileId()) {
        const QString wal = m_db.fileName() + QStringLiteral("-wal");
        // Deleted, it leaves nothing to move away: the book is whole once this program closes.
        if (!QFileInfo::exists(wal) && m_db.logId().IsValid())
            return QStringLiteral(
                       "数据文件“%1”旁边的日志文件“%2”在本程序运行时被删除了。"
                       "为了不丢失账目，本程序从现在起不再保存任何改动；"
                       "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                       "点击“确定”后本程序将关闭。请重新启动本程序，并查看最后录入的内容是否"
                       "已经保存，没有的请重新录入。")
                .arg(QDir::toNativeSeparators(DataFile()), QDir::toNativeSeparators(wal));
        const QStringList logs = LogNamesBeside(m_db.fileName());
        return QStringLiteral(
                   "数据文件“%1”旁边的日志文件“%2”在本程序运行时被换成了另一个文件，"
                   "它不是这个账本的。本程序没有改动它，从现在起也不再保存任何改动；"
                   "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                   "点击“确定”后本程序将关闭。请先把文件%3移到别的文件夹中保存（不要删除；"
                   "留在原处，它会被写进数据文件，损坏账本），然后重新启动本程序。")
            .arg(QDir::toNativeSeparators(DataFile()), QDir::toNativeSeparators(wal),
                 logs.join(u'、'));
    }
    return QStringLiteral(
               "数据文件“%1”在本程序运行时被换成了另一个文件，或者被移走、删除了。"
               "为了不把账目保存到别的文件里，本程序从现在起不再保存任何改动。\r\n"
               "点击“确定”后本程序将关闭。请重新启动本程序，它会打开现在位于该位置的数据文件。")
        .arg(QDir::toNativeSeparators(DataFile()));
}

void CAppDatabase::waitForFold() {
    std::thread fold;
    {
        std::lock_guard<std::mutex> lock(m_foldLock);
        m_bFoldAgain = false;
        fold = std::move(m_foldThread);
    }
    if (fold.joinable()) fold.join();
}

CAppDatabase::~CAppDatabase() { CloseDatabase(); }

void CAppDatabase::StartYearSums() {
    if (!m_db.isOpen()) return;
    m_bYearSumsStarted = true;
    m_yearSums.Start(m_db.fileName(), m_db.fileId(), m_db.logId());
}

void CAppDatabase::StopYearSums() {
    m_bYearSumsStarted = false;
    m_yearSums.Stop();
}

void CAppDatabase::CloseDatabase() {
    // The thread's connection goes before the book is closed (or replaced, by a restore).
    StopYearSums();
    m_checkpointTimer.stop();
    // The book's own connection is the last to close, so that it folds the log and removes it.
    waitForFold();
    if (m_db.isOpen() && (m_bReplaced || !BookInPlace())) {
        // The log goes into the file this connection has open, not the one now at its name,
        // and is emptied rather than deleted by a name that may be the other file's log now.
        sqlite3_wal_checkpoint_v2(m_db.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                  nullptr);
        m_db.setKeepLogOnClose(true);
    }
    m_db.close();
    m_dbWeb.close();
    m_bReplaced = false;
    m_bReplacedTold = false;
}

QString CAppDatabase::FileStamp(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

bool CAppDatabase::checkOne(CppSQLite3DB& db, const QString& file, QString* error) {
    return precheck(file, error) && inspect(db, CDataFileCopy::RealFile(file), file, error);
}

bool CAppDatabase::precheck(const QString& file, QString* error, bool* onCopy) {
    const QString shown = QDir::toNativeSeparators(file);
    // A book kept elsewhere through a link has its journals beside the real file, where
    // SQLite keeps them: resolved once, the checks and the connection see the same file.
    const QString real = CDataFileCopy::RealFile(file);
    const QFileInfo info(file);
    if (info.exists()) {
        // A file we could open only for reading would fail later, in the middle of work.
        if (!info.isReadable()) {
            if (error) *error = QStringLiteral("无法读取数据文件“%1”，请检查文件权限。").arg(shown);
            return false;
        }
        if (!info.isWritable()) {
            if (error)
                *error = QStringLiteral(
                             "数据文件“%1”是只读的，程序无法保存数据。请取消只读属性后再启动。")
                             .arg(shown);
            return false;
        }
    }
    // The first read plays a rollback journal that a crash left back into the file: were the
    // file then refused, it would not be as it was. Such a file is judged on a copy first.
    const bool hot =
        QFileInfo(real).size() > 0 && QFileInfo(real + QStringLiteral("-journal")).size() > 0;
    if (onCopy) *onCopy = hot;
    return !hot || inspectCopy(file, real, error);
}

bool CAppDatabase::acceptOne(CppSQLite3DB& db, const QString& file, QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    // From here on the file is the program's: its connection folds and ends the log as usual.
    db.setKeepLogOnClose(false);
    try {
        // The statistics and a busy product's details read a large share of a years-old book
        // (a ten-year book of half a gigabyte reads some 80 MiB for either): with room for
        // that in the page cache a repeated view reads no page from the system again, which
        // costs a third of its time. The cache takes its memory only as pages are read.
        db.execDML(QStringLiteral("PRAGMA cache_size = -262144;"));
        // A save appends to the write-ahead log and syncs that once, where a rollback journal
        // syncs the journal and the book several times; FULL keeps every committed save
        // through a power cut. The usage counters are a statistic: their commits are not
        // synced (a crash of the program loses none of them, a power cut may lose the last).
        // A file system without shared memory keeps the rollback journal.
        // The log and its index are made beside the book: a folder that does not let them be
        // made keeps the book on the rollback journal, as an older version left it.
        try {
            if (db.execScalarStr(QStringLiteral("PRAGMA journal_mode = WAL;")) ==
                QLatin1String("wal"))
                db.execScalar(QStringLiteral("select count(*) from sqlite_master;"));
        } catch (const CppSQLite3Exception& e) {
            logLine(QStringLiteral("CAppDatabase::OpenDatabase WAL %1 %2")
                        .arg(shown, e.errorMessage()));
            if (db.execScalarStr(QStringLiteral("PRAGMA journal_mode;")) == QLatin1String("wal"))
                db.execScalarStr(QStringLiteral("PRAGMA journal_mode = DELETE;"));
        }
        db.execDML(file == DataFile() ? QStringLiteral("PRAGMA synchronous = FULL;")
                                      : QStringLiteral("PRAGMA synchronous = NORMAL;"));
        db.noteLogId();
    } catch (const CppSQLite3Exception& e) {
        db.close();
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1 %2").arg(shown, e.errorMessage()));
        if (error) *error = QStringLiteral("无法打开数据文件“%1”：%2").arg(shown, e.errorMessage());
        return false;
    }
    return true;
}

void CAppDatabase::removeLeftoverChecks(const QString& bookName) const {
    static const QRegularExpression name(QStringLiteral("^\\.tqb-check-[A-Za-z0-9]{6}$"));
    const QDateTime quietSince = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverCheckQuietSecs);
    // A check leaves the copy of the book and its journals, nothing else: a folder that holds
    // anything more is not a check's (the owner's own, under a name like one) and keeps it all.
    QStringList copies;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        copies << bookName + QLatin1String(suffix);
    for (const QFileInfo& check :
         QDir(m_strFolder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (check.isSymLink() || !name.match(check.fileName()).hasMatch()) continue;
        bool quiet = check.lastModified().toUTC() <= quietSince;
        const QFileInfoList found = QDir(check.filePath())
                                        .entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& copy : found)
            quiet = quiet && copy.isFile() && !copy.isSymLink() &&
                    copies.contains(copy.fileName()) && copy.lastModified().toUTC() <= quietSince;
        if (!quiet) continue;
        for (const QFileInfo& copy : found) QFile::remove(copy.filePath());
        if (QDir(m_strFolder).rmdir(check.fileName()))
            logLine(QStringLiteral("CAppDatabase::OpenDatabase 删除中断的检查 %1")
                        .arg(check.fileName()));
    }
}

bool CAppDatabase::inspectCopy(const QString& file, const QString& real, QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    // Each one holds a whole copy of the book: left, they would fill the disk start by start.
    removeLeftoverChecks(QFileInfo(real).fileName());
    QTemporaryDir folder(m_strFolder + QStringLiteral(".tqb-check-XXXXXX"));
    const QString copy = folder.filePath(QFileInfo(real).fileName());
    QString failed;
    if (!folder.isValid()) failed = folder.errorString();
    for (const char* suffix : {"", "-journal", "-wal"}) {
        if (!failed.isEmpty()) break;
        const QString from = real + QLatin1String(suffix);
        if (*suffix && !QFileInfo::exists(from)) continue;
        QFile in(from);
        if (!in.copy(copy + QLatin1String(suffix))) failed = in.errorString();
    }
    if (!failed.isEmpty()) {
        logLine(
            QStringLiteral("CAppDatabase::OpenDatabase 无法复制 %1 检查：%2").arg(shown, failed));
        if (error)
            *error = QStringLiteral(
                         "数据文件“%1”旁边有上次中断时留下的日志文件“%2”。为了不在检查前改动它们，"
                         "本程序要先在程序目录中复制一份来检查，但复制失败（%3）。\r\n"
                         "请确认磁盘有足够的空间后重新启动本程序。")
                         .arg(shown, QDir::toNativeSeparators(real + QStringLiteral("-journal")),
                              failed);
        return false;
    }
    CppSQLite3DB probe;
    return inspect(probe, copy, file, error);
}

bool CAppDatabase::inspect(CppSQLite3DB& db, const QString& path, const QString& file,
                           QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    // Taken before the file is opened; a journal left beside it means it was not closed
    // cleanly whatever the stamp says.
    // Committed pages that a crash left in the write-ahead log are part of the book but not yet
    // of its file: the file may then be shorter than the book, and it is not as it was left.
    const qint64 walBytes = QFileInfo(path + QStringLiteral("-wal")).size();
    // SQLite makes an empty log and its index beside a file of the write-ahead log when it
    // opens it: a refused file that came without them is left without them again.
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    QStringList made;
    for (const QString& one : {path, wal, shm})
        if (!QFileInfo::exists(one)) made << one;
    const bool leftClean = file == DataFile() && !m_strCleanStamp.isEmpty() &&
                           FileStamp(file) == m_strCleanStamp &&
                           !QFileInfo::exists(path + QStringLiteral("-journal")) && walBytes == 0;
    QString newerBook;
    try {
        // Until the file is found usable, closing it changes nothing: SQLite would otherwise
        // fold a log it came with into it and delete that log, the saves it holds with it.
        db.open(path, true);
        if (db.isReadOnly()) {
            db.close();
            if (error)
                *error = QStringLiteral(
                             "数据文件“%1”是只读的，程序无法保存数据。请取消只读属性后再启动。")
                             .arg(shown);
            return false;
        }
        // Take the write lock once: a file that another program holds is reported now, not
        // in the middle of the user's work.
        db.execDML(QStringLiteral("begin immediate; rollback;"));
        // A file cut short (a copy that broke off, a full disk) still has its first page; its
        // header then promises more pages than the file holds.
        const qint64 pages = db.execScalarStr(QStringLiteral("PRAGMA page_count;")).toLongLong();
        const qint64 pageSize = db.execScalarStr(QStringLiteral("PRAGMA page_size;")).toLongLong();
        const qint64 onDisk = QFileInfo(path).size();
        if (walBytes == 0 && pages * pageSize > onDisk)
            throw CppSQLite3Exception(11, QStringLiteral("database disk image is malformed"));
        // Nothing is written into another program's file.
        if (file == DataFile() && !IsOwnBook(db))
            throw CppSQLite3Exception(SQLITE_NOTADB, QStringLiteral("not a book of this program"));
        // Nor into a book a newer program made: not even its journal mode.
        if (const QString stored = file == DataFile() ? storedVersion(db) : QString();
            IsNewerBook(stored, m_strProgramVersion)) {
            newerBook = stored;
            throw CppSQLite3Exception(SQLITE_PERM,
                                      QStringLiteral("made by version %1").arg(stored));
        }
        // A full check reads every page: done while that takes a moment only, and not on a
        // book the program itself closed cleanly and nothing has changed since; otherwise
        // damage is reported where it is met, with the statement that met it.
        if (onDisk <= kFullCheckBytes && !leftClean) {
            const QString check = db.execScalarStr(QStringLiteral("PRAGMA quick_check(1);"));
            if (check.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
                throw CppSQLite3Exception(11, check);
        }
    } catch (const CppSQLite3Exception& e) {
        db.close();
        removeMade(made);
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1 %2").arg(shown, e.errorMessage()));
        if (error) {
            if (!newerBook.isEmpty())
                *error = QStringLiteral(
                             "数据文件“%1”是较新版本的本程序（%2）保存的，当前版本 %3 "
                             "无法使用它。为了不损坏其中的账目，本程序没有打开或改动它。\r\n"
                             "请重新安装较新版本的本程序，然后再启动。")
                             .arg(shown, newerBook, m_strProgramVersion);
            else if (e.errorCode() == 5 || e.errorCode() == 6)  // SQLITE_BUSY, SQLITE_LOCKED
                *error =
                    QStringLiteral("数据文件“%1”正被其他程序占用，请关闭占用它的程序后再启动。")
                        .arg(shown);
            else if (e.errorCode() == 26 || e.errorCode() == 11)  // SQLITE_NOTADB, SQLITE_CORRUPT
                *error = DamagedBookText(file);
            else
                *error = QStringLiteral("无法打开数据文件“%1”：%2").arg(shown, e.errorMessage());
        }
        return false;
    }
    m_madeByCheck << made;
    return true;
}

void CAppDatabase::removeMade(const QStringList& made) {
    for (const QString& one : made) {
        // Only while still empty: a file with something in it is somebody's. The index of a
        // log is SQLite's scratch space, and goes with the log it was made for.
        const bool index = one.endsWith(QLatin1String("-shm"));
        if (index ? !QFileInfo::exists(one.chopped(4) + QStringLiteral("-wal"))
                  : QFileInfo::exists(one) && QFileInfo(one).size() == 0)
            QFile::remove(one);
    }
}

bool CAppDatabase::OpenDatabase(QString* error) {
    CloseDatabase();
    QString refused = LostBookBesideCopies();
    if (refused.isEmpty()) refused = LogOfAnotherBook();
    if (!refused.isEmpty()) {
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1").arg(refused));
        if (error) *error = refused;
        return false;
    }
    // Both files are checked before either is written: a start refused for the one leaves
    // the other as it was too. The first read of data.info plays back a rollback journal that
    // a crash left (once a copy has passed the checks): web.info is checked before that read.
    m_madeByCheck.clear();
    const QString real = CDataFileCopy::RealFile(DataFile());
    bool onCopy = false;
    bool checked = precheck(DataFile(), error, &onCopy);
    if (checked && onCopy)
        checked = checkOne(m_dbWeb, WebFile(), error) && inspect(m_db, real, DataFile(), error);
    else if (checked)
        checked = inspect(m_db, real, DataFile(), error) && checkOne(m_dbWeb, WebFile(), error);
    m_strCleanStamp.clear();
    if (!checked || !acceptOne(m_db, DataFile(), error) || !acceptOne(m_dbWeb, WebFile(), error)) {
        m_db.close();
        m_dbWeb.close();
        // What the checks of the file that passed made (its empty log, a new file) goes too.
        if (!checked) removeMade(std::exchange(m_madeByCheck, {}));
        return false;
    }
    m_madeByCheck.clear();
    sqlite3_wal_hook(m_db.handle(), &CAppDatabase::onCommit, this);
    sqlite3_commit_hook(m_db.handle(), &CAppDatabase::onCommitCheck, this);
    ++m_nOpened;
    // A new installation has no SystemInfo yet, and a profile table without its row lost
    // nothing a script could bring up to date: the tables about to be made are the current
    // ones, and the row comes back with the program's version.
    try {
        if (m_db.tableExists(QStringLiteral("SystemInfo")) &&
            m_db.execScalar(QStringLiteral("select count(*) from SystemInfo;")) > 0) {
            CSysBLL sys;
            const QString stored = sys.GetAppVersion(m_db);
            if (CompareVersion(m_strProgramVersion + QStringLiteral(".0"),
                               stored + QStringLiteral(".0")) > 0 &&
                !RunUpdateScripts(stored, error)) {
                CloseDatabase();
                return false;
            }
        }
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CAppDatabase::OpenDatabase UpdateError %1").arg(e.errorMessage()));
        if (error)
            *error = QStringLiteral("数据升级失败：%1\r\n数据保持原样，请稍后重新启动本程序。")
                         .arg(e.errorMessage());
        CloseDatabase();
        return false;
    }
    return true;
}

QString CAppDatabase::systemInfoSeed() const {
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QStringLiteral(
               "insert into [SystemInfo]  values('','','','广东','30-40','中等教育','男',1,0,'%1',"
               "'','','','','','','','','','','','','','%2','','%3');")
        .arg(m_strProgramVersion, now, now);
}

void CAppDatabase::ensureSystemInfoRow() {
    if (m_db.execScalar(QStringLiteral("select count(*) from SystemInfo;")) == 0)
        m_db.execDML(systemInfoSeed());
}

bool CAppDatabase::CreateTable(QString* error) {
    if (!m_db.isOpen() || !m_dbWeb.isOpen()) {
        if (error) *error = QStringLiteral("数据文件没有打开。");
        return false;
    }
    QString working;
    try {
        m_db.execDML(QStringLiteral(" begin transaction;"));
        try {
            m_dbWeb.execDML(QStringLiteral("begin transaction;"));
        } catch (...) {
            m_db.execDML(QStringLiteral(" rollback transaction;"));
            throw;
        }
        try {
            if (!m_db.tableExists(QStringLiteral("SystemInfo"))) {
                working = QString::fromUtf8(kSystemInfoCreate);
                m_db.execDML(working);
                working = systemInfoSeed();
                m_db.execDML(working);
            } else {
                // The stored version must never be lost with a missing row.
                working = QStringLiteral("SystemInfo row");
                ensureSystemInfoRow();
            }
            for (const TableDef& t : kBusinessTables) {
                if (!m_db.tableExists(QString::fromUtf8(t.name))) createTable(m_db, t, working);
            }
            for (const TableDef& t : kUsageTables) {
                if (!m_dbWeb.tableExists(QString::fromUtf8(t.name)))
                    createTable(m_dbWeb, t, working);
            }
            working = QStringLiteral(" Commit  transaction ;");
            m_db.execDML(working);
            m_dbWeb.execDML(working);
        } catch (const CppSQLite3Exception&) {
            if (!m_db.isAutoCommit()) m_db.execDML(QStringLiteral(" rollback transaction;"));
            if (!m_dbWeb.isAutoCommit()) m_dbWeb.execDML(QStringLiteral(" rollback transaction;"));
            throw;
        }
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CreateTable Err:\r\n%1,\r\n%2").arg(working, e.errorMessage()));
        if (error) *error = QStringLiteral("创建数据表失败：%1").arg(e.errorMessage());
        return false;
    }
    // The lookups by name need their indexes; without them the program still works, only
    // slower, so a failure here is logged and start-up goes on.
    try {
        CSysBLL::EnsureIndexes(m_db);
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CAppDatabase::CreateTable IndexError %1").arg(e.errorMessage()));
    }
    return true;
}

// ---- Versioned update scripts

bool CAppDatabase::IsNewerBook(const QString& bookVersion, const QString& programVersion) {
    return !bookVersion.isEmpty() && !programVersion.isEmpty() &&
           CompareVersion(bookVersion + QStringLiteral(".0"),
                          programVersion + QStringLiteral(".0")) > 0;
}

int CAppDatabase::CompareVersion(const QString& first, const QString& second) {
    if (first.size() < 3 || second.size() < 3) return -99;
    auto parts = [](const QString& v) {
        // Cut at the first three dots; a missing dot leaves its part empty.
        QString p[4];
        int from = 0;
        for (int i = 0; i < 3; ++i) {
            const int dot = int(v.indexOf(u'.', from));
            if (dot < 0) continue;
            p[i] = v.mid(from, dot - from);
            from = dot + 1;
        }
        p[3] = v.mid(from);
        std::array<int, 4> n{};
        for (int i = 0; i < 4; ++i) n[i] = TqbNumber::leadingInt(p[i]);
        return n;
    };
    const auto a = parts(first);
    const auto b = parts(second);
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

QString CAppDatabase::NormalizeScriptName(const QString& name) {
    if (name.isEmpty()) return {};
    const QStringList pieces = name.split(u'.');
    if (pieces.size() != 5) return name;
    return QStringLiteral("%1.%2.%3.%4.0.sql").arg(pieces[0], pieces[1], pieces[2], pieces[3]);
}

int CAppDatabase::CompareScriptVersion(const QString& x, const QString& y) {
    auto parts = [](const QString& v) {
        std::array<int, 5> n{};
        int from = 0;
        for (int i = 0; i < 4; ++i) {
            const int dot = int(v.indexOf(u'.', from));
            if (dot < 0) {
                n[i] = i == 0 ? TqbNumber::leadingInt(v.mid(from)) : 0;
                if (i == 0) from = int(v.size());
                continue;
            }
            n[i] = TqbNumber::leadingInt(v.mid(from, dot - from));
            from = dot + 1;
        }
        n[4] = TqbNumber::leadingInt(v.mid(from));
        return n;
    };
    const auto a = parts(x);
    const auto b = parts(y);
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return a[4] < b[4] ? -1 : 1;
}

namespace {
QString scriptKey(const QString& name) {
    return CAppDatabase::NormalizeScriptName(name).chopped(
        qMin<qsizetype>(4, CAppDatabase::NormalizeScriptName(name).size()));
}
}  // namespace

void CAppDatabase::InsertScriptSorted(QStringList& sorted, const QString& name) {
    const QString key = scriptKey(name);
    for (int i = 0; i < sorted.size(); ++i) {
        if (CompareScriptVersion(key, scriptKey(sorted[i])) < 0) {
            sorted.insert(i, name);
            return;
        }
    }
    sorted.append(name);
}

void CAppDatabase::SortScriptNames(const QStringList& found, QStringList& sorted) {
    sorted.clear();
    for (const QString& name : found) InsertScriptSorted(sorted, name);
}

bool CAppDatabase::RunUpdateScripts(const QString& storedVersion, QString* error) {
    const QString folder = m_strFolder + QStringLiteral("UpdateScripts/");
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::NoSort)) {
        if (name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) found << name;
    }
    QStringList sorted;
    SortScriptNames(found, sorted);
    CSysBLL sys;
    for (const QString& name : sorted) {
        const QString version = name.chopped(4);
        // Only scripts between the stored data and this program: a script for a newer
        // program would change the data under a program that does not know it, and run a
        // second time when that program comes (its version was never stored).
        if (CompareVersion(version, storedVersion) <= 0 ||
            CompareVersion(version, m_strProgramVersion) > 0)
            continue;
        m_db.execDML(QStringLiteral(" begin transaction;"));
        logLine(QStringLiteral("执行脚本：%1").arg(name));
        QString reason;
        bool done = ExecSrciptFile(folder + name, &reason);
        if (done) {
            // The script's version goes with its work: a stop between two scripts never runs
            // a finished one again.
            try {
                // What a script did to the ledger may have passed the triggers of the sums by
                // (a REPLACE, a table rebuilt): they are made anew after the start.
                CProductBLL::ForgetYearSums(m_db);
                sys.SaveNewAppVersion(m_db, version);
                if (!m_db.isAutoCommit()) m_db.execDML(QStringLiteral(" Commit  transaction ;"));
            } catch (const CppSQLite3Exception& e) {
                reason = e.errorMessage();
                done = false;
            }
        }
        if (!done) {
            if (!m_db.isAutoCommit()) m_db.execDML(QStringLiteral(" rollback transaction;"));
            logLine(QStringLiteral("CAppDatabase::RunUpdateScripts 脚本 %1 无法写入，已撤销：%2")
                        .arg(name, reason));
            if (error)
                *error = QStringLiteral(
                             "数据升级失败：升级脚本“%1”的结果无法写入数据文件（%2）。\r\n"
                             "本次升级已撤销，数据保持原样，请稍后重新启动本程序。")
                             .arg(name, reason);
            return false;
        }
    }
    sys.SaveNewAppVersion(m_db, m_strProgramVersion);
    return true;
}

QString CAppDatabase::DecodeScriptLine(const QString& line, bool* ok) {
    *ok = false;
    QByteArray clean;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == ' ' || (u >= 7 && u <= 13)) continue;
        const bool alpha = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=';
        if (!alpha) return {};
        clean += char(u);
    }
    if (clean.isEmpty()) {
        *ok = true;
        return {};
    }
    // Padding only at the end, and whole groups of four.
    const qsizetype pad = clean.indexOf('=');
    if (clean.size() % 4 != 0) return {};
    if (pad >= 0 && (pad < clean.size() - 2 || clean.mid(pad).count('=') != clean.size() - pad))
        return {};
    CBase64 codec;
    codec.Decode(clean.constData(), int(clean.size()));
    QByteArray bytes(reinterpret_cast<const char*>(codec.GetDecoded()));  // up to the first zero
    bool good = false;
    const QString text = CCodePage::FromCP936(bytes, &good);
    if (!good) return {};
    *ok = true;
    return text;
}

QStringList CAppDatabase::SplitStatements(const QString& text) {
    QStringList statements;
    QString current;
    for (const QChar c : text) {
        current += c;
        if (c != u';') continue;
        // A ";" inside quotes, brackets or a comment does not end the statement.
        if (!sqlite3_complete(current.toUtf8().constData())) continue;
        const QString statement = current.trimmed();
        if (statement != QLatin1String(";")) statements << statement;
        current.clear();
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty()) statements << rest + u';';
    return statements;
}

bool CAppDatabase::ExecSrciptFile(const QString& path, QString* reason) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile FileError %1").arg(path));
        return true;
    }
    QByteArray raw = f.readAll();
    f.close();
    int start = 0;
    if (raw.size() >= 2 && ((uchar(raw[0]) == 0xFF && uchar(raw[1]) == 0xFE) ||
                            (uchar(raw[0]) == 0xFE && uchar(raw[1]) == 0xFF)))
        start = 2;
    // 16-bit text always has an even length: an odd one was cut short somewhere, and its
    // last statement may be a harmful piece of the one meant (a delete without its where).
    if ((raw.size() - start) % 2 != 0) {
        logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile FileError %1").arg(path));
        return true;
    }
    // Always little-endian 16-bit units.
    QString text;
    text.reserve((raw.size() - start) / 2);
    for (qsizetype i = start; i + 1 < raw.size(); i += 2)
        text += QChar(char16_t(uchar(raw[i]) | (uchar(raw[i + 1]) << 8)));
    // A line that cannot be decoded is skipped.
    QStringList statements;
    for (const QString& line : text.split(u'\n')) {
        bool ok = false;
        const QString decoded = DecodeScriptLine(line, &ok);
        if (ok) statements << SplitStatements(decoded);
    }

    // The usual way to change a table (build it anew, copy the rows, drop the old one,
    // rename the new one into its place) fails at the rename while a view or trigger names
    // the table, unless the rename leaves their text alone, as it did in older versions.
    sqlite3_exec(m_db.handle(), "PRAGMA legacy_alter_table = ON;", nullptr, nullptr, nullptr);
    ScriptGuard guard;
    sqlite3_set_authorizer(m_db.handle(), scriptAuthorizer, &guard);
    struct Unguard {
        sqlite3* db;
        ~Unguard() {
            sqlite3_set_authorizer(db, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA legacy_alter_table = OFF;", nullptr, nullptr, nullptr);
        }
    } unguard{m_db.handle()};
    QSet<int> skipped;  // statements that took the script's transaction with them
    QSet<int> logged;
    for (int i = 0; i < statements.size(); ++i) {
        if (skipped.contains(i)) continue;
        guard.refused.clear();
        QString failure;
        try {
            m_db.execDML(statements[i]);
        } catch (const CppSQLite3Exception& e) {
            if (isFileFailure(e.errorCode())) {
                logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile SQLError %1\r")
                            .arg(e.errorMessage()));
                if (reason) *reason = e.errorMessage();
                return false;
            }
            failure =
                guard.refused.isEmpty()
                    ? e.errorMessage()
                    : QStringLiteral("%1（不允许的语句 %2）").arg(e.errorMessage(), guard.refused);
        }
        if (failure.isEmpty()) continue;
        if (!logged.contains(i)) {
            logged.insert(i);
            logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile SQLError %1\r").arg(failure));
        }
        if (m_db.isAutoCommit()) {
            // The statement's conflict rule or a trigger rolled the whole transaction back:
            // the script starts over without it, so its work stays all or nothing.
            skipped.insert(i);
            guard.runnerOwnsTransaction = true;
            try {
                m_db.execDML(QStringLiteral(" begin transaction;"));
            } catch (const CppSQLite3Exception& e) {
                if (reason) *reason = e.errorMessage();
                return false;
            }
            guard.runnerOwnsTransaction = false;
            i = -1;
        }
    }
    return true;
}

namespace {

[[noreturn]] void throwFrom(sqlite3* db) {
    throw CppSQLite3Exception(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// The first column of every row of a query, as text; a failure is thrown as the wrapper's.
QStringList firstColumn(sqlite3* db, const QString& sql, const QString& bound = QString()) {
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK) throwFrom(db);
    const QByteArray value = bound.toUtf8();
    if (!bound.isNull()) sqlite3_bind_text(st, 1, value.constData(), -1, SQLITE_TRANSIENT);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throwFrom(db);
    return rows;
}

}  // namespace

QStringList CAppDatabase::MissingColumns(CppSQLite3DB& db) { return MissingColumns(db.handle()); }

QStringList CAppDatabase::MissingColumns(sqlite3* db) {
    QStringList missing;
    const QHash<QString, QStringList>& program = ProgramColumns();
    for (auto it = program.cbegin(); it != program.cend(); ++it) {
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
    missing.sort();
    return missing;
}

bool CAppDatabase::IsOwnBook(CppSQLite3DB& db) { return IsOwnBook(db.handle()); }

bool CAppDatabase::IsOwnBook(sqlite3* db) {
    if (firstColumn(db, QStringLiteral("select count(*) from sqlite_master where name not like "
                                       "'sqlite\\_%' escape '\\';"))
            .value(0)
            .toInt() == 0)
        return true;
    const QStringList missing = MissingColumns(db);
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

QString CAppDatabase::NewestAutoBackup(const QString& programFolder) {
    const QDir folder(CAutoBackup(programFolder).BackupFolder());
    QString newest;
    QDate newestDate;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QDate date = CAutoBackup::DateOfName(name);
        if (!date.isValid() || QFileInfo(folder.filePath(name)).size() == 0) continue;
        if (!newestDate.isValid() || date > newestDate) {
            newestDate = date;
            newest = folder.filePath(name);
        }
    }
    return newest;
}

void CAppDatabase::LogsBeside(const QString& real, QStringList* beside, QStringList* kept) {
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const QFileInfo log(real + QLatin1String(suffix));
        if (!log.exists()) continue;
        const QString shown = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(log.filePath()));
        *beside << shown;
        if (log.size() == 0 || qstrcmp(suffix, "-shm") == 0) continue;
        *kept << (qstrcmp(suffix, "-wal") == 0
                      ? QStringLiteral("它旁边的日志文件%1已原样保留，其中存有最近保存的账目，"
                                       "请不要删除它。\r\n")
                      : QStringLiteral("它旁边的日志文件%1已原样保留，其中存有账本的部分数据，"
                                       "请不要删除它。\r\n"))
                     .arg(shown);
    }
}

QString CAppDatabase::DamagedBookText(const QString& file) const {
    const QString shown = QDir::toNativeSeparators(file);
    QStringList beside;
    QStringList kept;
    if (file == DataFile()) LogsBeside(CDataFileCopy::RealFile(file), &beside, &kept);
    if (kept.isEmpty())
        return QStringLiteral("数据文件“%1”已损坏或不是本软件的数据文件，无法打开。请从备份恢复。")
            .arg(shown);
    // The log may be sound and the file not its own (a copy put back by hand beside the log
    // of the book it replaced): the owner's latest saves are in that log.
    QString text = QStringLiteral(
                       "数据文件“%1”已损坏或不是本软件的数据文件，无法打开。"
                       "本程序没有改动它和它旁边的日志文件。\r\n")
                       .arg(shown) +
                   kept.join(QString()) +
                   QStringLiteral(
                       "如果数据文件是刚换上或放回的，这些日志属于原来的账本：把原来的数据文件"
                       "连同日志一起放回原处，就能找回最近保存的账目。\r\n"
                       "否则请关闭本程序，先把文件%1移到别的文件夹中保存（不要删除；留在原处，"
                       "它们会被写进放回的备份文件，损坏账本），然后重新启动本程序")
                       .arg(beside.join(u'、'));
    const QString newest = NewestAutoBackup(m_strFolder);
    if (newest.isEmpty()) return text + QStringLiteral("；如果仍然无法打开，请从备份恢复。");
    const QDate date = CAutoBackup::DateOfName(QFileInfo(newest).fileName());
    return text + QStringLiteral(
                      "；如果仍然无法打开，请把最新的自动备份（%1 的“%2”）复制到程序目录，"
                      "改名为 data.info 并替换损坏的文件。")
                      .arg(date.toString(Qt::ISODate), QDir::toNativeSeparators(newest));
}

QString CAppDatabase::LostBookBesideCopies() const {
    const QFileInfo data(DataFile());
    // A link whose target is gone (a disk not mounted) is as missing as a deleted file.
    const bool missing = !data.exists();
    if (!missing && data.size() > 0) return {};
    // SQLite takes a file without pages for a new book and deletes the logs beside it when it
    // opens it, the saves they hold with them.
    QStringList beside;
    QStringList kept;
    LogsBeside(CDataFileCopy::RealFile(DataFile()), &beside, &kept);
    const QString newest = NewestAutoBackup(m_strFolder);
    // No copy and no log: a first start (or one that was cut short), and a new book is what
    // it was making.
    if (newest.isEmpty() && kept.isEmpty()) return {};
    const QString shownData = QDir::toNativeSeparators(DataFile());
    QString text =
        missing ? QStringLiteral(
                      "数据文件“%1”已损坏：它不见了（被删除、移走或所在的磁盘没有连接），"
                      "%2说明这里原有账本，本程序不会新建一个空账本。\r\n")
                      .arg(shownData, newest.isEmpty() ? QStringLiteral("它的日志文件")
                                                       : QStringLiteral("程序目录中的自动备份"))
                : QStringLiteral(
                      "数据文件“%1”已损坏：它是空文件（0 字节），"
                      "其中的账目已经丢失，本程序不会把它当作新账本。\r\n")
                      .arg(shownData);
    text += kept.join(QString());
    // Left where they are, the logs would be played into a copy put back in the book's place.
    const QString moveLogs =
        beside.isEmpty()
            ? QString()
            : QStringLiteral("先把文件%1移到别的文件夹中保存（不要删除%2），再")
                  .arg(beside.join(u'、'),
                       newest.isEmpty()
                           ? QString()
                           : QStringLiteral("；留在原处，它们会被写进放回的备份文件，损坏账本"));
    if (newest.isEmpty())
        return text + QStringLiteral(
                          "程序目录中没有自动备份。如果确实要从新账本开始，请关闭本程序，"
                          "%1重新启动本程序。")
                          .arg(moveLogs);
    const QDate date = CAutoBackup::DateOfName(QFileInfo(newest).fileName());
    text += QStringLiteral(
                "最新的自动备份是 %1 的“%2”。请关闭本程序，%3把这个备份文件复制到"
                "程序目录，改名为 data.info%4，然后重新启动本程序。")
                .arg(date.toString(Qt::ISODate), QDir::toNativeSeparators(newest), moveLogs,
                     missing ? QString() : QStringLiteral(" 并替换空文件"));
    if (missing)
        text +=
            QStringLiteral("\r\n如果确实要从新账本开始，请先把文件夹“%1”中的自动备份%2移到别处。")
                .arg(QDir::toNativeSeparators(QFileInfo(newest).absolutePath()),
                     beside.isEmpty() ? QString() : QStringLiteral("和上面的日志文件"));
    return text;
}

QString CAppDatabase::LogOfAnotherBook() const {
    const QString real = CDataFileCopy::RealFile(DataFile());
    const QString wal = real + QStringLiteral("-wal");
    if (QFileInfo(wal).size() == 0) return {};
    QFile book(real);
    if (!book.open(QIODevice::ReadOnly)) return {};
    // Bytes 18 and 19 of the header: 2 while the file keeps a write-ahead log, 1 for a file of
    // the rollback journal, as every copy the program makes is. SQLite writes a log only on a
    // file marked 2, so the log beside a file marked 1 was written on another file.
    const QByteArray head = book.read(20);
    if (head.size() < 20 || !head.startsWith(QByteArray("SQLite format 3", 16)) || head[18] != 1 ||
        head[19] != 1)
        return {};
    const QStringList beside = LogNamesBeside(real);
    return QStringLiteral(
               "数据文件“%1”旁边的日志文件“%2”不是它的：数据文件是放回的备份或从别处复制来的，"
               "日志却是原来账本留下的。打开它会把日志中的内容写进数据文件，损坏账本，"
               "本程序没有打开或改动它们。\r\n"
               "请关闭本程序，把文件%3移到别的文件夹中保存（不要删除，其中可能有最近保存的账目），"
               "然后重新启动本程序。")
        .arg(QDir::toNativeSeparators(DataFile()), QDir::toNativeSeparators(wal),
             beside.join(u'、'));
}

QStringList CAppDatabase::ProgramTables() {
    QStringList names = ProgramColumns().keys();
    names.sort();
    return names;
}
