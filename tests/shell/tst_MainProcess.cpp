#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <functional>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "CAppDatabase.h"
#include "CIniFile.h"
#include "CInstanceChannel.h"
#include "CPlatform.h"
#include "CTrayIcon.h"
#include "CZelMainApp.h"
#include "CppSQLite3DB.h"
#include "LockHolder.h"
#include "MainWindowKit.h"
#include "ProcessLocks.h"
#include "TestFolder.h"
#include "UiWait.h"
#include "UpdateScriptFile.h"

namespace {

// Exit code of a child that should run without overriding file permissions and cannot.
constexpr int kCannotDropOverrides = 97;

// Run as root, the program would write into a folder whatever its permission bits say: the
// child gives up the capabilities that override them (they stay given up across exec).
void dropFileOverrides() {
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        if (::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && ::geteuid() == 0)
            ::_exit(kCannotDropOverrides);
}

// The program itself, run in a program folder of the test's own, on the offscreen platform and
// with a decimal-comma locale.
class Program {
public:
    struct Options {
        bool autoLogin = true;
        // The program may not write into folders whose permissions forbid it, even as root.
        bool keepPermissions = false;
        // The temporary folder the program is told to use; the inherited one when empty.
        QString tmpDir;
    };
    explicit Program(const TestFolder& dir) : Program(dir.path(), {}) {}
    Program(const QString& folder, Options options) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TQB_PROGRAM_DIR", folder);
        if (options.autoLogin)
            env.insert("TQB_AUTO_LOGIN", "1");
        else
            env.remove("TQB_AUTO_LOGIN");
        env.insert("LC_ALL", "de_DE.UTF-8");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!options.tmpDir.isEmpty()) env.insert("TMPDIR", options.tmpDir);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        if (options.keepPermissions) m_process.setChildProcessModifier(dropFileOverrides);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    void start() {
        m_process.start(QStringLiteral(TQB_BUILD_DIR "/app/TQBMain"), {});
        m_process.waitForStarted(30000);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // What it wrote to its standard error so far.
    QString errors() {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }
    void terminate() { m_process.terminate(); }
    // The exit code, or -1 when it did not end normally in time.
    int waitForExit(int ms = 60000) {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(ms)) return -1;
        errors();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QProcess m_process;
    QByteArray m_errors;
};

QString nameOf(const QString& folder) { return CZelMainApp::InstanceName(folder); }
QString nameOf(const TestFolder& dir) { return nameOf(dir.path()); }

QString logOf(const QString& folder) {
    QString all;
    for (const char* f : {"log1.txt", "log2.txt", "log3.txt"}) {
        QFile file(folder + QLatin1String(f));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        if (bytes.size() >= 2)
            all += QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                      (bytes.size() - 2) / 2);
    }
    return all;
}
QString logOf(const TestFolder& dir) { return logOf(dir.path()); }

// The program has shown its main window for the given time in this folder and takes commands
// from its event loop.
bool isUp(const QString& folder, int times = 1) {
    return logOf(folder).count("主窗口已显示") >= times && CInstanceChannel::IsHeld(nameOf(folder));
}
bool isUp(const TestFolder& dir, int times = 1) { return isUp(dir.path(), times); }

QString iniValue(const TestFolder& dir, const char* key) {
    return CIniFile(dir.file("TQBMain.ini")).GetString("SYSCONFIG", QLatin1String(key));
}

// Every file under the folder with its bytes; the log and the settings file only when asked.
void eachRow(sqlite3* db, const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
}

// Every row of every table of a book, as text: what the book holds, whether its latest
// commits still sit in its write-ahead log or were folded into the file.
QByteArray bookRows(const QString& path) {
    sqlite3* db = nullptr;
    QByteArray rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return "(unreadable)";
    }
    // Each table in the order of its key: the row number, or the declared key of a table
    // without one (which a plain read follows).
    QStringList tables, orders;
    eachRow(
        db,
        "select name, sql like '%WITHOUT ROWID%' from sqlite_master where type='table' order by "
        "name;",
        [&](sqlite3_stmt* st) {
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            orders << (sqlite3_column_int(st, 1) ? QString() : QStringLiteral(" order by rowid"));
        });
    for (int n = 0; n < tables.size(); ++n) {
        const QString& t = tables[n];
        rows += t.toUtf8() + ":\n";
        eachRow(
            db, QString("select * from [%1]%2;").arg(t, orders[n]).toUtf8(), [&](sqlite3_stmt* st) {
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    rows +=
                        QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + '|';
                rows += '\n';
            });
    }
    sqlite3_close(db);
    return rows;
}

// The folder's files with their bytes; with `rowsOnly` the books are taken by their rows and
// their write-ahead logs left out, for a program whose open books may fold their logs in.
QMap<QString, QByteArray> filesOf(const QString& folder, bool all, bool rowsOnly = false) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!all && (name.startsWith("log") || name == "TQBMain.ini")) continue;
        // The single-instance lock of a program that runs.
        if (name.startsWith(".TQB-") && name.endsWith(".lock")) continue;
        if (rowsOnly && (name.endsWith(".info-wal") || name.endsWith(".info-shm"))) continue;
        if (rowsOnly && name.endsWith(".info")) {
            files[name] = bookRows(path);
            continue;
        }
        QFile f(path);
        files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return files;
}

// A book of this program as an installation of the given version left it.
void makeBook(const QString& folder, const QString& version) {
    CAppDatabase book(folder);
    ASSERT_TRUE(book.OpenDatabase(nullptr) && book.CreateTable(nullptr));
    book.m_db.execDML(QString("update SystemInfo set Version='%1';").arg(version));
}

void makeForeignFile(const QString& folder) {
    CppSQLite3DB other;
    other.open(folder + "data.info");
    other.execDML(
        "create table notes(id integer primary key, body text);"
        "insert into notes(body) values('another program''s note');");
}

void makeUnwritable(const QString& folder) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
}

void makeWritable(const QString& folder) {
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteOwner);
}

// Two daily copies of an older book in the program folder's copy folder, the newer of
// 2026-12-05.
void writeDailyCopies(const QString& folder) {
    QDir().mkpath(folder + "Backup/Auto");
    for (const char* copy : {"AT20261130.bak", "AT20261205.bak"}) {
        QFile f(folder + "Backup/Auto/" + copy);
        f.open(QIODevice::WriteOnly);
        f.write("an older copy");
    }
}

QStringList unitsAdded(CppSQLite3DB& db) {
    QStringList added;
    CppSQLite3Query q = db.execQuery("select unitName from Unit where id > 11 order by id;");
    for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
    return added;
}

TEST(MainProcess, RunsUntilAskedToQuitAndKeepsItsDataAcrossStarts) {
    TestFolder dir;
    {
        Program first(dir);
        first.start();
        TQB_TRY_VERIFY_T(isUp(dir), 60000);
        EXPECT_TRUE(first.running());
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
        EXPECT_EQ(first.waitForExit(), 0);
    }
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(dir)));
    EXPECT_TRUE(logOf(dir).contains("CZelMainApp::OnCommand quit"));
    EXPECT_EQ(iniValue(dir, "RESTART"), "0");
    const QString detail = iniValue(dir, "DetailInfo");
    bool number = false;
    const int drawn = detail.toInt(&number);
    EXPECT_TRUE(number && drawn >= 0 && drawn <= 99) << detail.toStdString();
    {
        CppSQLite3DB db;
        db.open(dir.file("data.info"));
        EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
        db.execDML("insert into Income(project, money) values('x', 1.5);");
        CppSQLite3DB web;
        web.open(dir.file("web.info"));
        EXPECT_TRUE(web.tableExists("funcUseDetail"));
    }
    Program again(dir);
    again.start();
    TQB_TRY_VERIFY_T(isUp(dir, 2), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(again.waitForExit(), 0);
    CppSQLite3DB db;
    db.open(dir.file("data.info"));
    EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
    EXPECT_EQ(db.execScalarStr("select money from Income;"), QString("1.5"));
    // Drawn once for the installation.
    EXPECT_EQ(iniValue(dir, "DetailInfo"), detail);
}

// While the program runs it holds SQLite's lock on its book: another program that opens the
// book and closes it again (a backup or sync tool, a SQLite shell) is not its last user, and
// leaves the program's log and its index where they are; the program goes on and ends as usual.
TEST(MainProcess, AnotherProgramReadingTheBookLeavesTheProgramsLog) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    Program p(dir);
    p.start();
    TQB_TRY_VERIFY_T(isUp(dir), 60000);
    EXPECT_TRUE(HoldsLockOn(p.pid(), data));
    ASSERT_TRUE(QFileInfo::exists(data + "-wal"));
    for (int round = 0; round < 3; ++round) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(data).constData(), &db, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "select count(*) from Unit;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
        EXPECT_TRUE(QFileInfo::exists(data + "-wal")) << round;
        EXPECT_TRUE(QFileInfo::exists(data + "-shm")) << round;
        EXPECT_TRUE(HoldsLockOn(p.pid(), data)) << round;
    }
    EXPECT_TRUE(p.running());
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(p.waitForExit(), 0);
    EXPECT_FALSE(logOf(dir).contains("被删除了")) << logOf(dir).toStdString();
    EXPECT_FALSE(QFileInfo::exists(data + "-wal")) << "the program's close ends the log";
}

TEST(MainProcess, ASecondStartShowsTheFirstAndEnds) {
    TestFolder dir;
    Program first(dir);
    first.start();
    TQB_TRY_VERIFY_T(isUp(dir), 60000);
    Program second(dir);
    second.start();
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.running());
    TQB_TRY_VERIFY_T(logOf(dir).contains("CZelMainApp::OnCommand show"), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(first.waitForExit(), 0);
}

TEST(MainProcess, ARestartWaitsUntilItsPredecessorHasEnded) {
    TestFolder dir;
    Program first(dir);
    first.start();
    TQB_TRY_VERIFY_T(isUp(dir), 60000);
    // The first program has taken its own start's mark off before it asks for a restart.
    TQB_TRY_COMPARE_T(iniValue(dir, "RESTART"), QString("0"), 60000);
    ASSERT_TRUE(CIniFile(dir.file("TQBMain.ini")).WriteString("SYSCONFIG", "RESTART", "1"));
    Program successor(dir);
    successor.start();
    // It neither runs beside the first nor gives up while the first still runs.
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(first.waitForExit(), 0);
    TQB_TRY_COMPARE_T(iniValue(dir, "RESTART"), QString("0"), 60000);
    EXPECT_TRUE(successor.running());
    TQB_TRY_VERIFY_T(isUp(dir, 2), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(successor.waitForExit(), 0);
}

// One running copy per program folder whatever the environment of a start says (here: its
// temporary folder), also for a folder deeper than a local socket's path may be; copies in two
// program folders run side by side.
TEST(MainProcess, OneRunningCopyPerProgramFolderWhateverTheTemporaryFolder) {
    TestFolder dir;
    const QString deep = dir.file(QString(70, 'd') + "/" + QString(70, 'e') + "/");
    const QString other = dir.file("other/");
    ASSERT_TRUE(QDir().mkpath(deep) && QDir().mkpath(other));
    ASSERT_GT(deep.toUtf8().size(), 108);
    const QString tmpA = dir.file("tmpA"), tmpB = dir.file("tmpB");
    ASSERT_TRUE(QDir().mkpath(tmpA) && QDir().mkpath(tmpB));
    Program first(deep, {.tmpDir = tmpA});
    first.start();
    TQB_TRY_VERIFY_T(isUp(deep), 60000);
    Program second(deep, {.tmpDir = tmpB});
    second.start();
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.running());
    TQB_TRY_VERIFY_T(logOf(deep).contains("CZelMainApp::OnCommand show"), 10000);
    EXPECT_EQ(logOf(deep).count("主窗口已显示"), 1);
    Program beside(other, {.tmpDir = tmpB});
    beside.start();
    TQB_TRY_VERIFY_T(isUp(other), 60000);
    EXPECT_TRUE(first.running());
    for (const QString& folder : {deep, other})
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(folder), CInstanceChannel::CommandQuit, 5000));
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(beside.waitForExit(), 0);
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(deep)));
}

// A value written by hand is kept, and only the exact text "50" turns detailed counting on at
// the first start: each use is a row of its own (the exit's "1024" among them) instead of the
// day's counter.
TEST(MainProcess, OnlyADetailValueOf50CountsEachUseOnItsOwn) {
    struct Case {
        const char* value;
        bool detailed;
    };
    for (const Case& c : {Case{"50", true}, Case{"050", false}}) {
        SCOPED_TRACE(c.value);
        TestFolder dir;
        ASSERT_TRUE(
            CIniFile(dir.file("TQBMain.ini")).WriteString("SYSCONFIG", "DetailInfo", c.value));
        Program p(dir);
        p.start();
        TQB_TRY_VERIFY_T(isUp(dir), 60000);
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 30000));
        EXPECT_EQ(p.waitForExit(), 0);
        EXPECT_EQ(iniValue(dir, "DetailInfo"), c.value);
        CppSQLite3DB web;
        web.open(dir.file("web.info"));
        EXPECT_EQ(web.execScalar("select count(*) from funcUseDetail where FunNo = '1024';"),
                  c.detailed ? 1 : 0);
        EXPECT_EQ(web.execScalar("select count(*) from OperateInfo where FunNo = '1024';"),
                  c.detailed ? 0 : 1);
    }
}

// The start's own checks, each as the user meets it: a start that cannot go on names the file
// or folder in its message (on standard error too), waits for the user, ends with the
// start-failure code and leaves every file as it was; a start that can go on does, and the
// book shows what it did.
struct StartCase {
    const char* what;
    std::function<void(const QString& folder)> prepare;
    bool keepPermissions;
    int exitCode;
    // On standard error for a start that failed, in the log for one that went on; "%1"
    // stands for the program folder.
    QStringList message;
    std::function<void(CppSQLite3DB& book)> check;
};

const char* const kOverridesKept =
    "running as the superuser without the right to give up overriding file permissions: "
    "nothing can make a folder unwritable for the program";

void runStartCase(const StartCase& c) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    const QString folder = dir.file("program/");
    ASSERT_TRUE(QDir().mkpath(folder));
    c.prepare(folder);
    const QMap<QString, QByteArray> before = filesOf(folder, c.keepPermissions);
    Program p(folder, {.autoLogin = true, .keepPermissions = c.keepPermissions});
    p.start();
    QStringList message;
    for (const QString& part : c.message)
        message << QString(part).replace("%1", QDir::toNativeSeparators(folder));
    if (c.exitCode == CZelMainApp::StartFailedCode) {
        // The message waits for the user in its box; the test answers it as the upgrade
        // program would, by asking the program to quit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.errors().contains(message[0]) || !p.running(); },
                                    60000));
        if (!p.running() && p.waitForExit() == kCannotDropOverrides) {
            makeWritable(folder);
            GTEST_SKIP() << kOverridesKept;
        }
        EXPECT_TRUE(p.running()) << "the message waits for the user";
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(folder), CInstanceChannel::CommandQuit, 30000));
        EXPECT_EQ(p.waitForExit(), c.exitCode);
        for (const QString& part : message)
            EXPECT_TRUE(p.errors().contains(part)) << part.toStdString() << "\n"
                                                   << p.errors().toStdString();
        EXPECT_EQ(filesOf(folder, c.keepPermissions), before);
        makeWritable(folder);
        return;
    }
    TQB_TRY_VERIFY_T(isUp(folder), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(folder), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(p.waitForExit(), c.exitCode);
    const QString log = logOf(folder);
    for (const QString& part : message) EXPECT_TRUE(log.contains(part)) << part.toStdString();
    CppSQLite3DB book;
    book.open(folder + "data.info");
    EXPECT_EQ(book.execScalarStr("pragma integrity_check;"), QString("ok"));
    c.check(book);
}

TEST(MainProcess, StartCases) {
    const QString programVersion = CPlatform::FileVersionOf(TQB_BUILD_DIR "/app/TQBMain");
    const std::vector<StartCase> cases = {
        {"another program's database",
         makeForeignFile,
         false,
         CZelMainApp::StartFailedCode,
         {"data.info", "不是本软件的数据文件"},
         {}},
        {"an empty data file beside daily copies",
         [](const QString& folder) {
             QFile(folder + "data.info").open(QIODevice::WriteOnly);
             writeDailyCopies(folder);
         },
         false,
         CZelMainApp::StartFailedCode,
         {"data.info", "0 字节", "2026-12-05", "AT20261205.bak"},
         {}},
        {"a missing data file beside daily copies",
         [](const QString& folder) { writeDailyCopies(folder); },
         false,
         CZelMainApp::StartFailedCode,
         {"data.info", "不见了", "2026-12-05", "AT20261205.bak"},
         {}},
        {"an empty data file without copies",
         [](const QString& folder) { QFile(folder + "data.info").open(QIODevice::WriteOnly); },
         false,
         0,
         {"主窗口已显示"},
         [](CppSQLite3DB& book) { EXPECT_EQ(book.execScalar("select count(*) from Unit;"), 11); }},
        {"a failing statement",
         [](const QString& folder) {
             makeBook(folder, "0.0.0.1");
             QDir().mkpath(folder + "UpdateScripts");
             QFile f(folder + "UpdateScripts/0.0.0.2.sql");
             f.open(QIODevice::WriteOnly);
             f.write(ScriptFile({ScriptLine("insert into Unit(unitName) values('one');"),
                                 ScriptLine("alter table Customer add column remark VARCHAR(9);"),
                                 ScriptLine("insert into Unit(unitName) values('two');")}));
         },
         false,
         0,
         {"执行脚本：0.0.0.2.sql",
          "CZelMainDlg::ExecSrciptFile SQLError duplicate column name: remark", "主窗口已显示"},
         [&](CppSQLite3DB& book) {
             EXPECT_EQ(unitsAdded(book), QStringList({"one", "two"}));
             EXPECT_EQ(book.execScalarStr("select Version from SystemInfo;"), programVersion);
         }},
        {"a statement that is not run",
         [](const QString& folder) {
             makeBook(folder, "0.0.0.1");
             {
                 CppSQLite3DB book;
                 book.open(folder + "data.info");
                 book.execDML("insert into Income(project, money) values('kept', 7);");
             }
             QDir().mkpath(folder + "UpdateScripts");
             QFile f(folder + "UpdateScripts/0.0.0.2.sql");
             f.open(QIODevice::WriteOnly);
             f.write(ScriptFile({ScriptLine("insert into Unit(unitName) values('one');"),
                                 ScriptLine("attach database '" + folder + "x.db' as x;"),
                                 ScriptLine("insert into Unit(unitName) values('two');")}));
         },
         false,
         0,
         {"CZelMainDlg::ExecSrciptFile SQLError", "不允许的语句 ATTACH/DETACH", "主窗口已显示"},
         [&](CppSQLite3DB& book) {
             EXPECT_EQ(book.execScalarStr("select project from Income;"), QString("kept"));
             EXPECT_EQ(unitsAdded(book), QStringList({"one", "two"}));
             EXPECT_EQ(book.execScalarStr("select Version from SystemInfo;"), programVersion);
         }},
        {"a table rebuilt with a new column",
         [](const QString& folder) {
             makeBook(folder, "0.0.0.1");
             {
                 CppSQLite3DB book;
                 book.open(folder + "data.info");
                 book.execDML("insert into Income(project, money) values('kept', 7);");
                 book.execDML("insert into Income(project, money) values('also kept', 8);");
             }
             QDir().mkpath(folder + "UpdateScripts");
             QFile f(folder + "UpdateScripts/0.0.0.2.sql");
             f.open(QIODevice::WriteOnly);
             f.write(ScriptFile(
                 {ScriptLine("create table IncomeAside as select * from Income;"),
                  ScriptLine("drop table Income;"),
                  ScriptLine("CREATE TABLE Income ( id INTEGER PRIMARY KEY ASC AUTOINCREMENT NOT "
                             "NULL, project VARCHAR(50), money NUMERIC(20,6), createDate "
                             "VARCHAR(10), customer VARCHAR(50), billCode VARCHAR(30), "
                             "incomeDate VARCHAR(20), note VARCHAR(20) DEFAULT '-' );"),
                  ScriptLine("insert into Income(id, project, money, createDate, customer, "
                             "billCode, incomeDate) select * from IncomeAside;"),
                  ScriptLine("drop table IncomeAside;")}));
         },
         false,
         0,
         {"执行脚本：0.0.0.2.sql", "主窗口已显示"},
         [&](CppSQLite3DB& book) {
             QStringList rows;
             CppSQLite3Query q = book.execQuery("select project, note from Income order by id;");
             for (; !q.eof(); q.nextRow())
                 rows << q.fieldValue("project") + "/" + q.fieldValue("note");
             EXPECT_EQ(rows, QStringList({"kept/-", "also kept/-"}));
             EXPECT_FALSE(book.tableExists("IncomeAside"));
             EXPECT_EQ(book.execScalarStr("select Version from SystemInfo;"), programVersion);
         }},
    };
    for (const StartCase& c : cases) runStartCase(c);
}

// The end of the session (SIGTERM from a log-out or a shut-down) ends the program whatever is
// up: the start-failure box (with the start-failure code), the login dialog, the main window.
// The files stay as they were at that moment, but for the exit path's own writes once the main
// window was up.
struct SessionEndCase {
    const char* what;
    std::function<void(const QString& folder)> prepare;
    bool keepPermissions;
    bool autoLogin;
    const char* shown;  // on standard error or in the log once the moment has come
    int exitCode;
    bool filesKept;
};

void runSessionEndCase(const SessionEndCase& c) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    const QString folder = dir.file("program/");
    ASSERT_TRUE(QDir().mkpath(folder));
    if (c.prepare) c.prepare(folder);
    Program p(folder, {.autoLogin = c.autoLogin, .keepPermissions = c.keepPermissions});
    p.start();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return p.errors().contains(c.shown) || !p.running() ||
                   (logOf(folder).contains(c.shown) && CInstanceChannel::IsHeld(nameOf(folder)));
        },
        60000));
    if (!p.running() && p.waitForExit() == kCannotDropOverrides) {
        makeWritable(folder);
        GTEST_SKIP() << kOverridesKept;
    }
    // A program that got as far as its books keeps them in write-ahead mode.
    const bool rowsOnly = c.exitCode == 0;
    const QMap<QString, QByteArray> before = filesOf(folder, c.keepPermissions, rowsOnly);
    p.terminate();
    // It ends by itself, without anyone answering what it shows; how fast is no matter for a
    // test on a machine of unknown load.
    EXPECT_EQ(p.waitForExit(60000), c.exitCode);
    if (c.filesKept) {
        EXPECT_EQ(filesOf(folder, c.keepPermissions, rowsOnly), before);
    }
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(folder)));
    makeWritable(folder);
}

TEST(MainProcess, TheSessionsEndEndsEveryModalMoment) {
    const std::vector<SessionEndCase> cases = {
        {"the start-failure box", makeForeignFile, false, true, "不是本软件的数据文件",
         CZelMainApp::StartFailedCode, true},
        {"the login dialog", {}, false, false, "CZelMainDlg::DialogLogin 等待用户登录", 0, true},
        {"the main window", {}, false, true, "主窗口已显示", 0, false},
    };
    for (const SessionEndCase& c : cases) runSessionEndCase(c);
}

// The cases that need a program folder the program may not write into. Run as the superuser,
// the program is made to give up overriding file permissions; where it is not allowed to give
// that up, nothing can make the folder unwritable, and the tests are skipped (a CTest test of
// their own, so the skip shows).
TEST(MainProcessInAnUnwritableFolder, TheStartStopsAndNamesTheFolder) {
    runStartCase({"a program folder it cannot write",
                  makeUnwritable,
                  true,
                  CZelMainApp::StartFailedCode,
                  {"无法在程序目录", "%1"},
                  {}});
}

TEST(MainProcessInAnUnwritableFolder, TheSessionsEndEndsTheBoxThatNamesTheFolder) {
    runSessionEndCase({"the box of a folder it cannot write", makeUnwritable, true, true,
                       "无法在程序目录", CZelMainApp::StartFailedCode, true});
}

// A lock file in the program folder that no live process holds gives way to the next start,
// whatever it says and whoever left it: the program runs, and a second start still brings it to
// the front instead of running beside it.
struct LeftLockCase {
    const char* what;
    // Leaves the lock, given the program folder and the lock's path.
    std::function<void(const QString& folder, const QString& lock)> leave;
    bool keepPermissions;
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void runLeftLockCase(const LeftLockCase& c) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    const QString folder = dir.file("program/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lock = CInstanceChannel::LockPathOf(nameOf(folder));
    c.leave(folder, lock);
    ASSERT_TRUE(QFileInfo::exists(lock));
    const int shown = logOf(folder).count("主窗口已显示") + 1;
    Program first(folder, {.autoLogin = true, .keepPermissions = c.keepPermissions});
    first.start();
    const QString running = CZelMainApp::AlreadyRunningText(folder);
    TQB_TRY_VERIFY_T(isUp(folder, shown) || first.errors().contains(running) || !first.running(),
                     60000);
    if (!first.running() && first.waitForExit() == kCannotDropOverrides)
        GTEST_SKIP() << kOverridesKept;
    ASSERT_TRUE(isUp(folder, shown)) << first.errors().toStdString();
    Program second(folder, {});
    second.start();
    EXPECT_EQ(second.waitForExit(), 0);
    TQB_TRY_VERIFY_T(logOf(folder).contains("CZelMainApp::OnCommand show"), 60000);
    EXPECT_EQ(logOf(folder).count("主窗口已显示"), shown);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(folder), CInstanceChannel::CommandQuit, 30000));
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(folder)));
    EXPECT_FALSE(QFileInfo::exists(lock));
}

TEST(MainProcess, ALockThatNoLiveProcessHoldsGivesWay) {
    const std::vector<LeftLockCase> cases = {
        {"empty, as a power cut right after a start leaves it",
         [](const QString&, const QString& lock) { ASSERT_TRUE(writeFile(lock, {})); }, false},
        {"another computer's",
         [](const QString&, const QString& lock) {
             ASSERT_TRUE(writeFile(lock, "4242\nTQBMain\nanother-computer\n"));
         },
         false},
        {"a killed run's, its text lost",
         [](const QString& folder, const QString& lock) {
             {
                 Program killed(folder, {});
                 killed.start();
                 TQB_TRY_VERIFY_T(isUp(folder), 60000);
             }
             ASSERT_TRUE(writeFile(lock, {}));
         },
         false},
    };
    for (const LeftLockCase& c : cases) runLeftLockCase(c);
}

// Another user's lock (of mode 0644, as that user's start makes it), left by a run that is
// gone: this user may not write it, and the start takes it over all the same. The program is
// made to give up overriding file permissions, as in the cases above.
TEST(MainProcessWherePermissionsBind, AnotherUsersLockOfARunThatIsGoneGivesWay) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    runLeftLockCase({"another user's",
                     [](const QString&, const QString& lock) {
                         const QByteArray path = QFile::encodeName(lock);
                         ASSERT_TRUE(writeFile(lock, TextOfARunThatIsGone()));
                         ASSERT_EQ(::chmod(path.constData(), 0644), 0);
                         ASSERT_EQ(::chown(path.constData(), 4242, 4242), 0);
                     },
                     true});
}

// A log-out with a large book: the copy at exit could not be done before the watchdog ends
// the program, so it is not begun. The program ends by itself, the day's copy made at the
// start stays as it was, no temporary file is left, and the book keeps its rows.
TEST(MainProcess, TheSessionsEndWithALargeBookKeepsTheDaysCopy) {
    TestFolder dir;
    const QString folder = dir.file("program/");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        CAppDatabase book(folder);
        ASSERT_TRUE(book.OpenDatabase(nullptr) && book.CreateTable(nullptr));
        book.m_db.execDML("insert into Income(project, money) values('早班', 12.5);");
    }
    {
        // 200 MB of attachments, written once without a log.
        CppSQLite3DB db;
        db.open(folder + "data.info");
        db.execScalarStr("pragma journal_mode = delete;");
        db.execDML("pragma synchronous = off;");
        db.execDML(
            "create table Attachment(id integer primary key, body blob);"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 200) "
            "insert into Attachment(body) select zeroblob(1048576) from n;");
    }
    const QString autoDir = folder + "Backup/Auto/";
    const auto autoFiles = [&] {
        return QDir(autoDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    };
    static const QRegularExpression dayCopy("^AT\\d{8}\\.bak$");
    Program p(folder, {});
    p.start();
    TQB_TRY_VERIFY_T(isUp(folder), 60000);
    // The start-up copy has been made once the day's name is there (its last step) alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList files = autoFiles();
            return files.size() == 1 && dayCopy.match(files.first()).hasMatch();
        },
        120000))
        << autoFiles().join(' ').toStdString();
    const QString copy = autoDir + autoFiles().first();
    const auto digest = [](const QString& path) {
        QFile f(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
    };
    const QByteArray before = digest(copy);
    const QDateTime stamp = QFileInfo(copy).lastModified();
    ASSERT_FALSE(before.isEmpty());
    // A save since: the day's copy no longer holds the book, and the exit would copy it.
    {
        CppSQLite3DB book;
        book.open(folder + "data.info");
        book.execDML("insert into Income(project, money) values('晚班', 3);");
    }

    QElapsedTimer clock;
    clock.start();
    p.terminate();
    EXPECT_EQ(p.waitForExit(30000), 0);
    // A figure for the record, not a limit: the watchdog is what would end a slow exit.
    std::printf("[   INFO   ] the end of the session took %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_FALSE(p.errors().contains("exit forced")) << p.errors().toStdString();
    EXPECT_EQ(autoFiles(), QStringList{QFileInfo(copy).fileName()});
    EXPECT_EQ(QFileInfo(copy).lastModified(), stamp);
    EXPECT_EQ(digest(copy), before);
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(folder)));
    CppSQLite3DB book;
    book.open(folder + "data.info");
    EXPECT_EQ(book.execScalarStr("select group_concat(money, ' ') from Income;"),
              QString("12.5 3"));
    EXPECT_EQ(book.execScalar("select count(*) from Attachment;"), 200);
}

// A second start brings the running window back whatever hid it: hidden into the tray (its
// native window hidden directly), minimised, or behind another window. The first program here
// is the main window of this test process, answering on the program's own channel; the second
// start is the program itself.
TEST(MainProcess, ASecondStartBringsBackTheWindowWhateverHidIt) {
    ASSERT_TRUE(LinkSkinImages());
    CTrayIcon::SetTrayAvailable(true);
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    CInstanceChannel channel;
    ASSERT_TRUE(channel.Claim(CZelMainApp::InstanceName(TestProgramFolder())));
    QObject::connect(&channel, &CInstanceChannel::CommandReceived, &dlg, [&](const QString& c) {
        if (c == QLatin1String(CInstanceChannel::CommandShow)) CZelMainApp::ShowProgramWindow(&dlg);
    });
    QWidget other;
    other.resize(200, 100);
    struct Case {
        const char* what;
        std::function<void()> hide;
    } cases[] = {
        {"hidden into the tray",
         [&] {
             QTest::mouseClick(dlg.HideButton(), Qt::LeftButton);
             EXPECT_FALSE(dlg.windowHandle()->isVisible());
         }},
        {"minimised",
         [&] {
             dlg.showMinimized();
             EXPECT_TRUE(dlg.isMinimized());
         }},
        {"behind another window",
         [&] {
             other.show();
             other.activateWindow();
             EXPECT_SOON(QApplication::activeWindow() == &other);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.hide();
        Program second(TestProgramFolder(), {.autoLogin = true, .keepPermissions = false});
        second.start();
        // Waiting with the event loop running: the first program reads "show" meanwhile.
        TQB_TRY_VERIFY_T(!second.running(), 30000);
        EXPECT_EQ(second.waitForExit(), 0);
        EXPECT_SOON(dlg.isVisible() && dlg.windowHandle()->isVisible() && !dlg.isMinimized() &&
                    QApplication::activeWindow() == &dlg)
            << dlg.isVisible() << dlg.windowHandle()->isVisible() << dlg.isMinimized()
            << QApplication::activeWindow() << " focus " << QGuiApplication::focusWindow()
            << " handle " << dlg.windowHandle() << " popup " << QApplication::activePopupWidget()
            << " modal " << QApplication::activeModalWidget();
        other.hide();
    }
    dlg.ExitProgram();
    CTrayIcon::SetTrayAvailable(std::nullopt);
}

}  // namespace
