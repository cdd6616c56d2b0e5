#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "CAppDatabase.h"
#include "CCodePage.h"
#include "CSysBLL.h"
#include "TestFolder.h"

namespace {

// One script line: code-page-936 text as Base64.
QString line(const QString& sql) { return QString::fromLatin1(CCodePage::ToCP936(sql).toBase64()); }

QByteArray utf16File(const QStringList& lines, bool bom = true) {
    QByteArray out;
    if (bom) out += "\xFF\xFE";
    const QString text = lines.join("\r\n");
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

struct Scripts : ::testing::Test {
    TestFolder dir;
    void script(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(dir.write("UpdateScripts/" + name, bytes));
    }
    // A database made by an older program that stored the given version.
    void oldInstallation(const QString& version) {
        CAppDatabase a(dir.path());
        ASSERT_TRUE(a.OpenDatabase(nullptr) && a.CreateTable(nullptr));
        a.m_db.execDML(QString("update SystemInfo set Version='%1';").arg(version));
    }
    QString startWith(const QString& programVersion, CAppDatabase& app) {
        app.SetProgramVersion(programVersion);
        QString err;
        EXPECT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        return app.m_db.execScalarStr("select Version from SystemInfo;");
    }
};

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
        EXPECT_EQ(CAppDatabase::CompareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(ScriptOrder, SortsByNumericVersionKeepingFoundOrderForTies) {
    EXPECT_EQ(CAppDatabase::NormalizeScriptName("1.0.3.12.sql"), QString("1.0.3.12.0.sql"));
    EXPECT_EQ(CAppDatabase::NormalizeScriptName("odd.sql"), QString("odd.sql"));
    EXPECT_EQ(CAppDatabase::NormalizeScriptName(""), QString());
    QStringList sorted;
    CAppDatabase::SortScriptNames({"1.0.1.0.sql", "1.0.0.10.sql", "1.0.0.9.sql", "0.9.9.99.sql"},
                                  sorted);
    EXPECT_EQ(sorted, QStringList({"0.9.9.99.sql", "1.0.0.9.sql", "1.0.0.10.sql", "1.0.1.0.sql"}));
    EXPECT_EQ(CAppDatabase::CompareScriptVersion("1.0.0.9.0", "1.0.0.9.0"), 1);
    EXPECT_EQ(CAppDatabase::CompareScriptVersion("1.0.0.9.0", "1.0.0.10.0"), -1);
}

TEST(ScriptLine, OnlyCleanBase64OfValidTextIsAccepted) {
    struct Case {
        QString line;
        bool ok;
        QString text;
    };
    const QByteArray notGbk("\x81\x20 bad", 6);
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
        bool ok = !c.ok;
        const QString text = CAppDatabase::DecodeScriptLine(c.line, &ok);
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
    CppSQLite3Query q = app.m_db.execQuery("select unitName from Unit where id > 11 order by id;");
    for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
    EXPECT_EQ(added, QStringList({"first", "second"}));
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
    for (const Case& c : cases)
        EXPECT_EQ(CAppDatabase::SplitStatements(QString::fromUtf8(c.text)), c.want) << c.text;
}

TEST_F(Scripts, StatementsRunAsSQLiteSplitsThemAndLinesWithoutAMarkAreRead) {
    oldInstallation("1.0.0.1");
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

TEST_F(Scripts, AFailingScriptIsUndoneStopsTheRunAndKeepsTheLastGoodVersion) {
    const QByteArray gbkJunk("\x81\x20\x81", 3);
    struct Case {
        const char* name;
        QString badLine;
        const char* logged;
    } cases[] = {
        {"statement", line("insert into Nowhere values(1);"),
         "CZelMainDlg::ExecSrciptFile SQLError no such table: Nowhere\r"},
        {"base64", "!!not base64!!", "CZelMainDlg::ExecSrciptFile BadLine"},
        {"code page", QString::fromLatin1(gbkJunk.toBase64()),
         "CZelMainDlg::ExecSrciptFile BadLine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        {
            CAppDatabase a(folder.path());
            ASSERT_TRUE(a.OpenDatabase(nullptr) && a.CreateTable(nullptr));
            a.m_db.execDML("update SystemInfo set Version='1.0.0.1';");
        }
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.2.sql",
                                 utf16File({line("insert into Unit(unitName) values('one');")})));
        ASSERT_TRUE(
            folder.write("UpdateScripts/1.0.0.3.sql",
                         utf16File({line("insert into Unit(unitName) values('two');"), c.badLine,
                                    line("insert into Unit(unitName) values('three');")})));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.4.sql",
                                 utf16File({line("insert into Unit(unitName) values('four');")})));
        CAppDatabase app(folder.path());
        app.SetProgramVersion("1.0.0.4");
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains("1.0.0.3.sql")) << err.toStdString();
        EXPECT_TRUE(err.contains("数据升级失败")) << err.toStdString();
        EXPECT_FALSE(app.m_db.isOpen());
        EXPECT_TRUE(TestLogText().contains(QLatin1String(c.logged)));

        CppSQLite3DB db;
        db.open(folder.file("data.info"));
        QStringList added;
        CppSQLite3Query q = db.execQuery("select unitName from Unit where id > 11 order by id;");
        for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
        EXPECT_EQ(added, QStringList({"one"}));
        EXPECT_EQ(db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.2"));
        db.close();

        // Mended, the next start runs only what has not run yet.
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.3.sql",
                                 utf16File({line("insert into Unit(unitName) values('two');")})));
        CAppDatabase again(folder.path());
        again.SetProgramVersion("1.0.0.4");
        ASSERT_TRUE(again.OpenDatabase(&err)) << err.toStdString();
        added.clear();
        q = again.m_db.execQuery("select unitName from Unit where id > 11 order by id;");
        for (; !q.eof(); q.nextRow()) added << q.fieldValue("unitName");
        EXPECT_EQ(added, QStringList({"one", "two", "four"}));
        EXPECT_EQ(again.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.4"));
    }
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
        EXPECT_EQ(startWith("1.0.0.5", app), QString("1.0.0.5"));
    }
    TestFolder fresh;
    ASSERT_TRUE(fresh.write("UpdateScripts/1.0.0.2.sql",
                            utf16File({line("insert into Unit(unitName) values('x');")})));
    CAppDatabase app(fresh.path());
    app.SetProgramVersion("1.0.0.5");
    ASSERT_TRUE(app.OpenDatabase(nullptr) && app.CreateTable(nullptr));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
    EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.5"));
}

TEST_F(Scripts, AnOlderProgramRunsNothing) {
    oldInstallation("2.0.0.0");
    script("2.0.0.1.sql", utf16File({line("insert into Unit(unitName) values('x');")}));
    CAppDatabase app(dir.path());
    EXPECT_EQ(startWith("1.0.0.5", app), QString("2.0.0.0"));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11);
}

// Scripts that are cut short, noise, or that try to leave their transaction, reach other files,
// change how the book is kept or remove the book's tables: each is refused whole with the
// script's name and the reason, the book keeps its data and its version, and no other file is
// made. Scripts before it stay done.
TEST_F(Scripts, HostileAndBrokenScriptsAreRefusedWhole) {
    const QByteArray good = utf16File({line("insert into Unit(unitName) values('ok');")});
    QByteArray surrogate = utf16File({line("insert into Unit(unitName) values('s');")});
    surrogate.insert(10, QByteArray("\x00\xD8", 2));  // a lone high surrogate
    QByteArray noise(3001, 0);
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* what;
        QByteArray script;
        const char* reason;  // a part of the message
    } cases[] = {
        {"cut in the middle of a character", good.left(good.size() - 1), "文件不完整"},
        {"noise", noise, "文件不完整"},
        {"noise of even length", noise.left(3000), "无法解码"},
        {"a lone surrogate", surrogate, "无法解码"},
        {"attach another file",
         utf16File({line("attach database '" + dir.file("evil.db") + "' as evil;")}),
         "不允许的语句 ATTACH"},
        {"drop a table of the book", utf16File({line("drop table Income;")}), "Income"},
        {"drop a column of the book", utf16File({line("alter table Customer drop column remark;")}),
         "Customer.remark"},
        {"write the schema", utf16File({line("pragma writable_schema = 1;")}),
         "不允许的语句 PRAGMA writable_schema"},
        {"change the journal", utf16File({line("pragma journal_mode = off;")}),
         "不允许的语句 PRAGMA journal_mode"},
        {"load an extension", utf16File({line("select load_extension('/tmp/x.so');")}),
         "load_extension"},
        {"roll back then write", utf16File({line("rollback; delete from Unit;"), "!!"}),
         "无法解码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        {
            CAppDatabase a(folder.path());
            ASSERT_TRUE(a.OpenDatabase(nullptr) && a.CreateTable(nullptr));
            a.m_db.execDML("update SystemInfo set Version='1.0.0.1';");
            a.m_db.execDML("insert into Income(project, money) values('kept', 5);");
        }
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.2.sql", good));
        ASSERT_TRUE(folder.write("UpdateScripts/1.0.0.3.sql", c.script));
        CAppDatabase app(folder.path());
        app.SetProgramVersion("1.0.0.3");
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains("1.0.0.3.sql")) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.reason))) << err.toStdString();

        CppSQLite3DB db;
        db.open(folder.file("data.info"));
        EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(db.execScalarStr("select Version from SystemInfo;"), QString("1.0.0.2"));
        EXPECT_EQ(db.execScalar("select count(*) from Income;"), 1);
        EXPECT_EQ(db.execScalar("select count(*) from Unit where unitName = 'ok';"), 1);
        EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 12);
        EXPECT_TRUE(CAppDatabase::MissingColumns(db).isEmpty());
        EXPECT_FALSE(QFile::exists(folder.file("evil.db")));
    }
}
