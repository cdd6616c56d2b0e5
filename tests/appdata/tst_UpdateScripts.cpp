/*
 * Checks how a start brings a book up to the program's version. The first tests cover the helpers
 * alone: version compare, script-name order, decoding of each base64 script line, and the split of
 * its text into statements. The rest are whole starts, in which CAppDatabase's OpenDatabase and
 * CreateTable run the scripts found in the UpdateScripts folder. Each start test builds an older
 * book in a TestFolder, writes UTF-16 script files named by version, sets the program version and
 * opens. It then reads back the stored Version, the added Unit rows and the log written since the
 * start. The new book holds 11 Unit rows, so Unit rows with an id above 11 are the ones scripts
 * added, in the order they ran.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include <sqlite3.h>

#include "CAppDatabase.h"
#include "CBookSchema.h"
#include "CUpdateScripts.h"
#include "CCodePage.h"
#include "CDataFileCopy.h"
#include "CSysBLL.h"
#include "TestFolder.h"
#include "UpdateScriptFile.h"

namespace {

// Thin wrappers so the cases read as lines of a script: line() gives the encoded form that
// DecodeScriptLine turns back into the statement, and utf16File joins such lines into a file's
// bytes, with a byte order mark unless bom is false.
QString line(const QString& sql) { return ScriptLine(sql); }
QByteArray utf16File(const QStringList& lines, bool bom = true) { return ScriptFile(lines, bom); }

// Fixture for starts on one folder: script() fails the test when a script file cannot be written,
// and oldInstallation leaves a book whose SystemInfo row claims an older version.
struct Scripts : ::testing::Test {
    TestFolder dir;
    void script(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(dir.write("UpdateScripts/" + name, bytes));
    }
    // A database made by an older program that stored the given version.
    void oldInstallation(const QString& version) {
        CAppDatabase a(dir.path());
        ASSERT_TRUE(a.OpenDatabase(nullptr) && a.CreateTable(nullptr));
        // The stored Version is what the next start compares with the program version to pick the
        // due scripts.
        a.m_db.execDML(QString("update SystemInfo set Version='%1';").arg(version));
    }
    // Opens and creates as the program does at start, with any error text in the failure message;
    // the returned Version is what the start stored, e.g. the program version when every due
    // script ran.
    QString startWith(const QString& programVersion, CAppDatabase& app) {
        app.SetProgramVersion(programVersion);
        QString err;
        EXPECT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        return app.m_db.execScalarStr("select Version from SystemInfo;");
    }
};

// A book the program made in the folder, at version 1.0.0.1, with the rows the statements
// add.
bool OlderBook(const TestFolder& folder, const QStringList& statements = {}) {
    CAppDatabase a(folder.path());
    // Returns false rather than asserting, so callers wrap it in ASSERT_TRUE and the failing case
    // shows under SCOPED_TRACE.
    if (!a.OpenDatabase(nullptr) || !a.CreateTable(nullptr)) return false;
    a.m_db.execDML("update SystemInfo set Version='1.0.0.1';");
    for (const QString& statement : statements) a.m_db.execDML(statement);
    return true;
}

}  // namespace

TEST(CompareVersion, PartsAreNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"1.0.9.0", "1.0.10.0", -1}, {"1.0.10.0", "1.0.9.0", 1}, {"1.0.3.5.0", "1.0.3.5", 0},
        {"1.", "1.0.0.0", -99},      {"1.0.0.0", "1.", -99},     {"1.2", "0.0.0.2", 1},
        {"2.0.0.1", "2.0.0.1", 0},   {".5.6", "0.0.0.5", 1},     {"1.0.0.1.0", "1.1.0.0.0", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpdateScripts::CompareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(ScriptOrder, SortsByNumericVersionKeepingFoundOrderForTies) {
    EXPECT_EQ(CUpdateScripts::NormalizeScriptName("1.0.3.12.sql"), QString("1.0.3.12.0.sql"));
    EXPECT_EQ(CUpdateScripts::NormalizeScriptName("odd.sql"), QString("odd.sql"));
    EXPECT_EQ(CUpdateScripts::NormalizeScriptName(""), QString());
    QStringList sorted;
    CUpdateScripts::SortScriptNames({"1.0.1.0.sql", "1.0.0.10.sql", "1.0.0.9.sql", "0.9.9.99.sql"},
                                    sorted);
    EXPECT_EQ(sorted, QStringList({"0.9.9.99.sql", "1.0.0.9.sql", "1.0.0.10.sql", "1.0.1.0.sql"}));
    // Equal script versions give 1 here, not the 0 that CompareVersion gives for equal versions.
    EXPECT_EQ(CUpdateScripts::CompareScriptVersion("1.0.0.9.0", "1.0.0.9.0"), 1);
    EXPECT_EQ(CUpdateScripts::CompareScriptVersion("1.0.0.9.0", "1.0.0.10.0"), -1);
}

TEST(ScriptLine, OnlyCleanBase64OfValidTextIsAccepted) {
    struct Case {
        QString line;
        bool ok;
        QString text;
    };
    // Two bytes that do not form a character in the code page the lines are read in:
    // base64-encoded they pass the base64 check and must fail the text check.
    const QByteArray notGbk("\x81\x20 bad", 6);
    // A trailing carriage return and inner blanks are ignored, and a blank line decodes to empty
    // text with ok set; a stray character, a length that is not a multiple of four, padding before
    // the end and non-ASCII text are each refused with empty text.
    const Case cases[] = {
        {line(QString::fromUtf8("update Unit set unitName='箱';")), true,
         QString::fromUtf8("update Unit set unitName='箱';")},
        {"YWJj\r", true, "abc"},
        {"YW Jj", true, "abc"},
        {"   ", true, ""},
        {"YWJj!", false, ""},
        {"YWJ", false, ""},
        {"YQ=a", false, ""},
        {QString::fromLatin1(notGbk.toBase64()), false, ""},
        {QString::fromUtf8("中文"), false, ""},
    };
    for (const Case& c : cases) {
        // Starts ok at the opposite of the expected value, so each check proves DecodeScriptLine
        // set it.
        bool ok = !c.ok;
        const QString text = CUpdateScripts::DecodeScriptLine(c.line, &ok);
        EXPECT_EQ(ok, c.ok) << c.line.toStdString();
        EXPECT_EQ(text, c.text) << c.line.toStdString();
    }
}

TEST_F(Scripts, DueScriptsRunInVersionOrderAndTheVersionIsStored) {
    oldInstallation("1.0.0.9");
    script("1.0.0.9.sql", utf16File({line("insert into Unit(unitName) values('old');")}));
    script("1.0.1.0.sql", utf16File({line("insert into Unit(unitName) values('second');")}));
    script("1.0.0.10.sql", utf16File({line("insert into Unit(unitName) values('first');")}));
    script("1.0.2.0.sql", utf16File({line("insert into Unit(unitName) values('too new');")}));
    CAppDatabase app(dir.path());
    EXPECT_EQ(startWith("1.0.1.0", app), QString("1.0.1.0"));
    QStringList added;
    // id > 11 skips the rows the new book already holds, leaving only script rows in the order
    // inserted.
    CppSQLite3Query q = app.m_db.execQuery("select unitName from Unit where id > 11 order by id;");
    for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
    EXPECT_EQ(added, QStringList({"first", "second"}));
    // The log names each script as it runs, by file name.
    EXPECT_TRUE(TestLogText().contains(QString::fromUtf8("执行脚本：1.0.0.10.sql")));
}

TEST(ScriptStatements, SplitWhereSQLiteSeesAStatementEnd) {
    struct Case {
        const char* text;
        QStringList want;
    } cases[] = {
        {"insert into T values('a'); insert into T values('b')",
         {"insert into T values('a');", "insert into T values('b');"}},
        {"insert into T values('a;b');", {"insert into T values('a;b');"}},
        {"insert into [x;y] values(\"c;\"); ;", {"insert into [x;y] values(\"c;\");"}},
        {"update T set v='it''s; fine' where k=1; -- note; more\n",
         {"update T set v='it''s; fine' where k=1;", "-- note; more;"}},
        {"create trigger t after insert on T begin update T set v=1; end;",
         {"create trigger t after insert on T begin update T set v=1; end;"}},
        {"   ", {}},
        {";", {}},
    };
    // A missing last semicolon is added; semicolons inside quotes, brackets or a trigger body do
    // not split; empty statements are dropped; a trailing comment becomes an entry of its own with
    // a semicolon added.
    for (const Case& c : cases)
        EXPECT_EQ(CUpdateScripts::SplitStatements(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST_F(Scripts, StatementsRunAsSQLiteSplitsThemAndLinesWithoutAMarkAreRead) {
    oldInstallation("1.0.0.1");
    // No byte order mark, a blank line between two encoded lines, and a first line with two
    // statements, one with a semicolon inside its quotes: three rows come in.
    script("1.0.0.2.sql",
           utf16File({line("insert into Unit(unitName) values('a;1'); insert into Unit(unitName) "
                           "values('b')"),
                      "   ", line(QString::fromUtf8("insert into Unit(unitName) values('箱');"))},
                     /*bom=*/false));
    CAppDatabase app(dir.path());
    EXPECT_EQ(startWith("1.0.0.2", app), QString("1.0.0.2"));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit where unitName in ('a;1','b','箱');"),
              3);
}

// A statement that fails (a column that exists already, say, when a script runs again) or a
// line that cannot be decoded never locks the user out: it is skipped, the rest of the script
// runs and is committed, later scripts run and the program's version is stored.
TEST_F(Scripts, AFailingStatementOrLineIsSkippedAndTheRestRuns) {
    // Bytes that base64 carries but that do not form text, like notGbk above.
    const QByteArray gbkJunk("\x81\x20\x81", 3);
    struct Case {
        const char* name;
        QString badLine;
        const char* logged;  // empty: the line goes without a log line
    } cases[] = {
        {"no such table", line("insert into Nowhere values(1);"),
         "CZelMainDlg::ExecSrciptFile SQLError no such table: Nowhere\r"},
        {"a column that exists", line("alter table Customer add column remark VARCHAR(10);"),
         "CZelMainDlg::ExecSrciptFile SQLError duplicate column name: remark\r"},
        {"a constraint", line("insert into Func(FuncName) values('x');"),
         "CZelMainDlg::ExecSrciptFile SQLError NOT NULL constraint failed: Func.FuncType\r"},
        {"base64", "!!not base64!!", ""},
        {"code page", QString::fromLatin1(gbkJunk.toBase64()), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no case's rows or scripts reach the next.
        TestFolder folder;
        ASSERT_TRUE(OlderBook(folder));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.2.sql",
                                 utf16File({line("insert into Unit(unitName) values('one');")})));
        ASSERT_TRUE(
            folder.write("UpdateScripts/1.0.0.3.sql",
                         utf16File({line("insert into Unit(unitName) values('two');"), c.badLine,
                                    line("insert into Unit(unitName) values('three');")})));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.4.sql",
                                 utf16File({line("insert into Unit(unitName) values('four');")})));
        // Only the log written after this point is searched, cut off with mid below.
        const qsizetype logBefore = TestLogText().size();
        CAppDatabase app(folder.path());
        app.SetProgramVersion("1.0.0.4");
        QString err;
        ASSERT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        const QString log = TestLogText().mid(logBefore);
        // Statements SQLite refuses are logged with its message; lines that do not decode are
        // dropped without an ExecSrciptFile line.
        if (*c.logged)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        else
            EXPECT_FALSE(log.contains("ExecSrciptFile")) << log.toStdString();
        QStringList added;
        CppSQLite3Query q =
            app.m_db.execQuery("select unitName from Unit where id > 11 order by id;");
        for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
        // two and three both arrive although the bad line stands between them, so the script is
        // committed without it, and four shows the later script ran.
        EXPECT_EQ(added, QStringList({"one", "two", "three", "four"}));
        EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.4"));
        // No transaction is left open after the skipped statement.
        EXPECT_TRUE(app.m_db.isAutoCommit());
    }
}

// A file that will not take the script's work (here: full) is not a failing statement: the
// script is undone, the version stays and the start reports it; the next start runs it.
TEST_F(Scripts, AScriptTheFileCannotTakeIsUndoneAndWaits) {
    oldInstallation("1.0.0.1");
    script("1.0.0.2.sql", utf16File({line("insert into Unit(unitName) values('small');")}));
    script("1.0.0.3.sql",
           utf16File({line("insert into Unit(unitName) values('first');"),
                      line("insert into Unit(unitName) select hex(randomblob(3000)) from (with "
                           "recursive n(x) as (select 1 union all select x + 1 from n where x < "
                           "400) select x from n);")}));
    CAppDatabase app(dir.path());
    // Opened at the stored version, so this open runs no script and the file can be limited first.
    app.SetProgramVersion("1.0.0.1");
    QString err;
    ASSERT_TRUE(app.OpenDatabase(&err)) << err.toStdString();
    app.SetProgramVersion("1.0.0.3");
    // The file may grow by 5 pages only; 400 rows of 6000 hex characters are about 2.4 MB, beyond
    // 5 pages even at SQLite's largest page size of 64 KB (320 KB).
    const qint64 pages = app.m_db.execScalarStr("pragma page_count;").toLongLong();
    sqlite3_exec(app.m_db.handle(),
                 QString("pragma max_page_count = %1;").arg(pages + 5).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
    EXPECT_FALSE(app.RunUpdateScripts("1.0.0.1", &err));
    EXPECT_TRUE(err.contains("数据升级失败")) << err.toStdString();
    EXPECT_TRUE(err.contains("1.0.0.3.sql")) << err.toStdString();
    EXPECT_TRUE(app.m_db.isAutoCommit());
    EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.2"));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit where unitName='small';"), 1);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit where unitName='first';"), 0);
}

TEST_F(Scripts, AProfileTableWithoutItsRowCountsAsCurrent) {
    oldInstallation("1.0.0.1");
    {
        CppSQLite3DB db;
        db.open(dir.file("data.info"));
        db.execDML("delete from SystemInfo;");
    }
    script("1.0.0.2.sql", utf16File({line("insert into Unit(unitName) values('x');")}));
    CAppDatabase app(dir.path());
    EXPECT_EQ(startWith("1.0.0.5", app), QString("1.0.0.5"));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from SystemInfo;"), 1);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
}

TEST_F(Scripts, AScriptThatCommitsByItselfDoesNotStopTheRun) {
    oldInstallation("1.0.0.1");
    // The script's own commit does not end the run: both scripts' rows arrive and no transaction
    // stays open.
    script("1.0.0.2.sql", utf16File({line("insert into Unit(unitName) values('x'); commit;")}));
    script("1.0.0.3.sql", utf16File({line("insert into Unit(unitName) values('y');")}));
    CAppDatabase app(dir.path());
    EXPECT_EQ(startWith("1.0.0.3", app), QString("1.0.0.3"));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit where unitName in ('x','y');"), 2);
    EXPECT_TRUE(app.m_db.isAutoCommit());
}

TEST_F(Scripts, NoScriptsStillStoreTheVersionAndNewInstallationsRunNone) {
    oldInstallation("1.0.0.1");
    {
        CAppDatabase app(dir.path());
        // A book with nothing due still has its version raised to the program's.
        EXPECT_EQ(startWith("1.0.0.5", app), QString("1.0.0.5"));
    }
    // A folder with no book: the start creates one at the program version, so the script beside it
    // is not due and Unit keeps 11 rows.
    TestFolder fresh;
    ASSERT_TRUE(fresh.write("UpdateScripts/1.0.0.2.sql",
                            utf16File({line("insert into Unit(unitName) values('x');")})));
    CAppDatabase app(fresh.path());
    app.SetProgramVersion("1.0.0.5");
    ASSERT_TRUE(app.OpenDatabase(nullptr) && app.CreateTable(nullptr));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
    EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.5"));
}

// An older program does not open a book that a newer one stored: no script runs and the
// stored version stays.
TEST_F(Scripts, AnOlderProgramRunsNothing) {
    oldInstallation("2.0.0.0");
    script("2.0.0.1.sql", utf16File({line("insert into Unit(unitName) values('x');")}));
    {
        CAppDatabase app(dir.path());
        app.SetProgramVersion("1.0.0.5");
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains("较新版本")) << err.toStdString();
    }
    // Read through a plain connection, as CAppDatabase refuses this book.
    CppSQLite3DB book;
    book.open(dir.file("data.info"));
    EXPECT_EQ(book.execScalarStr("select Version from SystemInfo;"), QString("2.0.0.0"));
    EXPECT_EQ(book.execScalar("select count(*) from Unit;"), 11);
}

// Statements that would end the runner's transaction, reach other files or change how the
// book is kept are not run: each is logged like a failing statement and skipped, the
// statements around it run, the script is committed and the version stored. The book keeps
// its data and its layout, and no other file is made.
TEST_F(Scripts, StatementsThatMayNotRunAreSkippedAndTheStartGoesOn) {
    struct Case {
        const char* what;
        QString statement;
        const char* logged;  // a part of the log line
    } cases[] = {
        {"attach another file", "attach database '" + dir.file("evil.db") + "' as evil;",
         "不允许的语句 ATTACH/DETACH"},
        {"detach", "detach database main;", "不允许的语句 ATTACH/DETACH"},
        {"turn the foreign keys on", "pragma foreign_keys = on;",
         "不允许的语句 PRAGMA foreign_keys"},
        {"write the schema", "pragma writable_schema = 1;", "不允许的语句 PRAGMA writable_schema"},
        {"change the journal", "pragma journal_mode = off;", "不允许的语句 PRAGMA journal_mode"},
        {"load an extension", "select load_extension('/tmp/x.so');", "load_extension"},
        {"commit", "commit;", "不允许的语句 COMMIT"},
        {"roll back", "rollback;", "不允许的语句 ROLLBACK"},
        {"begin", "begin;", "不允许的语句 BEGIN"},
        // The conflict rule rolls the whole transaction back: the script starts over
        // without the statement, so nothing before it runs twice.
        {"a conflict that rolls back", "insert or rollback into Unit(id, unitName) values(1, 'x');",
         "UNIQUE constraint failed: Unit.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        // The Income row shows the book's data survives each refused statement.
        ASSERT_TRUE(OlderBook(folder, {"insert into Income(project, money) values('kept', 5);"}));
        ASSERT_TRUE(folder.write(
            "UpdateScripts/1.0.0.2.sql",
            utf16File({line("insert into Unit(unitName) values('before');"), line(c.statement),
                       line("insert into Unit(unitName) values('after');")})));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.3.sql",
                                 utf16File({line("insert into Unit(unitName) values('next');")})));
        const qsizetype logBefore = TestLogText().size();
        CAppDatabase app(folder.path());
        app.SetProgramVersion("1.0.0.3");
        QString err;
        ASSERT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        const QString log = TestLogText().mid(logBefore);
        // Each refused statement leaves a SQLError log line carrying the runner's reason or
        // SQLite's own message.
        EXPECT_TRUE(log.contains("CZelMainDlg::ExecSrciptFile SQLError")) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << log.toStdString();
        // Closed first so the checks read the file through a fresh connection.
        app.CloseDatabase();

        CppSQLite3DB db;
        db.open(folder.file("data.info"));
        EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
        // The program's own journal mode, not the script's.
        EXPECT_EQ(db.execScalarStr("pragma journal_mode;"), QString("wal"));
        EXPECT_EQ(db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.3"));
        EXPECT_EQ(db.execScalarStr("select project from Income;"), QString("kept"));
        // Row 1 of Unit still holds the name a new book gives it, so the rolled-back conflict left
        // the first rows as they were.
        EXPECT_EQ(db.execScalarStr("select unitName from Unit where id = 1;"), QString("包"));
        QStringList added;
        CppSQLite3Query q = db.execQuery("select unitName from Unit where id > 11 order by id;");
        for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
        // before and after arrive once each; in the rollback case this shows the script ran again
        // from its start without the statement.
        EXPECT_EQ(added, QStringList({"before", "after", "next"}));
        // No column the program expects went missing.
        EXPECT_TRUE(CBookSchema::MissingColumns(db).isEmpty());
        EXPECT_FALSE(db.tableExists("Kept"));
        EXPECT_FALSE(QFile::exists(folder.file("evil.db")));
    }
}

// A script file cut short runs nothing of it (its last statement may be a harmful piece of the
// one meant); lines of noise or with a broken character are skipped. The start goes on.
TEST_F(Scripts, BrokenScriptFilesRunNothingBroken) {
    // Dropping its last byte leaves an odd byte count, which cannot be whole UTF-16.
    const QByteArray good = utf16File({line("insert into Unit(unitName) values('ok');")});
    QByteArray surrogate = utf16File({line("insert into Unit(unitName) values('s');"),
                                      line("insert into Unit(unitName) values('t');")});
    surrogate.insert(10, QByteArray("\x00\xD8", 2));  // a lone high surrogate in the first line
    // 3001 bytes of repeatable noise: byte i is (i*7919+13) mod 251, so 13, 151, 38 for i = 0, 1,
    // 2. The odd length gives a file error; cut to 3000 it reads as UTF-16 whose lines are not
    // base64 and are skipped without one.
    QByteArray noise(3001, 0);
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* what;
        QByteArray script;
        QStringList ran;
        bool fileError;
    } cases[] = {
        {"cut in the middle of a character", good.left(good.size() - 1), {}, true},
        {"noise", noise, {}, true},
        {"noise of even length", noise.left(3000), {}, false},
        {"a lone surrogate", surrogate, {"t"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        ASSERT_TRUE(OlderBook(folder));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.2.sql", c.script));
        const qsizetype logBefore = TestLogText().size();
        CAppDatabase app(folder.path());
        app.SetProgramVersion("1.0.0.2");
        QString err;
        ASSERT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        // A file error is logged only for files whose bytes cannot be read as UTF-16.
        EXPECT_EQ(TestLogText().mid(logBefore).contains("CZelMainDlg::ExecSrciptFile FileError"),
                  c.fileError);
        QStringList added;
        CppSQLite3Query q =
            app.m_db.execQuery("select unitName from Unit where id > 11 order by id;");
        for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
        // Only 't' runs from the surrogate file: the broken first line is dropped and the line
        // after it still runs.
        EXPECT_EQ(added, c.ran);
        // The version is stored in each case, so a broken file never stops the start.
        EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.2"));
    }
}

namespace {

// The columns the inserts below copy with select *, in that order, plus a last column level
// defaulting to 'A'; %1 names the table, so the same text serves a rebuild in place and a new
// table renamed into place.
const char* const kCustomerWithLevel =
    "CREATE TABLE %1 ( id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, customerName VARCHAR(50) "
    "NOT NULL, custPerson VARCHAR(20) NULL, searchCode VARCHAR(50) NOT NULL, telephone "
    "VARCHAR(30) NULL, mobilephone VARCHAR(30) NULL, FAX VARCHAR(30), QQ VARCHAR(30), Email "
    "VARCHAR(30), Filed1 VARCHAR(30), Filed2 VARCHAR(30), Filed3 VARCHAR(30), Filed4 "
    "VARCHAR(50), isDelete VARCHAR(2) DEFAULT 0, address VARCHAR(100), createDate VARCHAR(20), "
    "remark VARCHAR(1000) NULL, level VARCHAR(10) DEFAULT 'A' );";

// Each row becomes one string of its fields joined by '|', e.g. 1|name|B, so whole result sets
// compare as lists.
QStringList rowsOf(CppSQLite3DB& db, const QString& sql) {
    QStringList rows;
    CppSQLite3Query q = db.execQuery(sql);
    for (; !q.eof(); q.nextRow()) {
        QStringList fields;
        for (int i = 0; i < q.numFields(); ++i) fields << q.getStringField(i);
        rows << fields.join(u'|');
    }
    return rows;
}

}  // namespace

// Scripts may drop, rename and rebuild the book's tables: every statement runs inside the
// script's one transaction, so the usual rebuild (rows aside, drop, create with a new column,
// copy back) leaves every row once, with the new column, and the version is stored. The book
// the scripts leave (views and triggers included) is backed up and taken back by the restore's
// own rule, and the restored book opens as it was at the backup.
TEST_F(Scripts, ScriptsThatRebuildTheBookRunWholeAndTheBookBacksUpAndRestores) {
    struct Case {
        const char* what;
        QStringList statements;
        std::function<void(CppSQLite3DB&)> check;
    };
    const QString customers = "select id, customerName, level from Customer order by id;";
    // ids 1 and 2 are customers the book already holds and 3 the one OlderBook adds; each ends in
    // B because the copy back fills level with 'B', not the default.
    const QStringList rebuilt = {"1|零售客户|B", "2|零散供应商|B", "3|老王|B"};
    const std::vector<Case> cases = {
        {"aside, drop, create with a new column, copy back",
         {"create table CustomerAside as select * from Customer;", "drop table Customer;",
          QString::fromLatin1(kCustomerWithLevel).arg("Customer"),
          "insert into Customer select *, 'B' from CustomerAside;", "drop table CustomerAside;"},
         [&](CppSQLite3DB& db) {
             EXPECT_EQ(rowsOf(db, customers), rebuilt);
             EXPECT_FALSE(db.tableExists("CustomerAside"));
         }},
        {"a new table renamed into place while a view reads the old one",
         {"create view CustomerNames as select customerName from Customer;",
          QString::fromLatin1(kCustomerWithLevel).arg("CustomerNew"),
          "insert into CustomerNew select *, 'B' from Customer;", "drop table Customer;",
          "alter table CustomerNew rename to Customer;"},
         [&](CppSQLite3DB& db) {
             EXPECT_EQ(rowsOf(db, customers), rebuilt);
             EXPECT_EQ(db.execScalar("select count(*) from CustomerNames;"), 3);
             EXPECT_FALSE(db.tableExists("CustomerNew"));
         }},
        {"a table of the book renamed",
         {"alter table Income rename to IncomeBefore;"},
         [&](CppSQLite3DB& db) {
             EXPECT_EQ(rowsOf(db, "select project from IncomeBefore;"), QStringList{"kept"});
             // Income is there again, empty, after the restored book's open and CreateTable,
             // beside the renamed table holding the old row.
             EXPECT_EQ(db.execScalar("select count(*) from Income;"), 0);
         }},
        {"a view and a trigger added",
         {"create view IncomeTotal as select sum(money) as total from Income;",
          "create trigger IncomeStamp after insert on Income begin update SystemInfo set "
          "LastUpdateDate = 'by trigger'; end;"},
         [&](CppSQLite3DB& db) {
             // 5 is the money of the one kept row.
             EXPECT_EQ(db.execScalarStr("select total from IncomeTotal;"), QString("5"));
             // The insert fires the restored trigger, showing it came through backup and restore.
             db.execDML("insert into Income(project, money) values('new', 1);");
             EXPECT_EQ(db.execScalarStr("select LastUpdateDate from SystemInfo;"),
                       QString("by trigger"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        ASSERT_TRUE(OlderBook(
            folder, {"insert into Income(project, money) values('kept', 5);",
                     "insert into Customer(customerName, searchCode) values('老王', 'LW');"}));
        QStringList lines;
        for (const QString& statement : c.statements) lines << line(statement);
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.2.sql", utf16File(lines)));
        const qsizetype logBefore = TestLogText().size();
        QString backup = folder.file("copy.bak");
        {
            CAppDatabase app(folder.path());
            app.SetProgramVersion("1.0.0.2");
            QString err;
            ASSERT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
            const QString log = TestLogText().mid(logBefore);
            EXPECT_FALSE(log.contains("ExecSrciptFile")) << log.toStdString();
            EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"),
                      QString("1.0.0.2"));
            EXPECT_EQ(app.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
            EXPECT_TRUE(app.m_db.isAutoCommit());
            // Backed up with the book open; the Unit row added after it must not appear in the
            // restored book.
            ASSERT_TRUE(CDataFileCopy::Backup(app.m_db, backup, &err)) << err.toStdString();
            app.m_db.execDML("insert into Unit(unitName) values('after the backup');");
        }
        // The restore as the page runs it: a checked copy put in the book's place.
        QString err;
        const QString temp = CDataFileCopy::CopyToTemp(backup, folder.path(), "restore", &err);
        ASSERT_FALSE(temp.isEmpty()) << err.toStdString();
        ASSERT_TRUE(CDataFileCopy::MakeSelfContained(temp, &err));
        ASSERT_EQ(CDataFileCopy::VerifyBackupFile(temp, "1.0.0.2", &err), CDataFileCopy::Valid)
            << err.toStdString();
        ASSERT_TRUE(CDataFileCopy::ReplaceBook(temp, folder.file("data.info"), &err));
        CAppDatabase restored(folder.path());
        restored.SetProgramVersion("1.0.0.2");
        // Opening the restored book runs CreateTable again over the layout the scripts left.
        ASSERT_TRUE(restored.OpenDatabase(&err) && restored.CreateTable(&err)) << err.toStdString();
        EXPECT_EQ(restored.m_db.execScalar("select count(*) from Unit where unitName = 'after "
                                           "the backup';"),
                  0);
        c.check(restored.m_db);
    }
}
