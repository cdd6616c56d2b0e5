#include <gtest/gtest.h>

#include <sqlite3.h>

#include "CppSQLite3DB.h"
#include "CppSQLite3Transaction.h"
#include "TestFolder.h"

namespace {
struct Db : ::testing::Test {
    TestFolder dir;
    CppSQLite3DB db;
    void SetUp() override {
        db.open(dir.file("t.db"));
        db.execDML(
            "create table T(id INTEGER PRIMARY KEY AUTOINCREMENT, name VARCHAR(20), v "
            "NUMERIC(10,2));");
    }
};
}  // namespace

TEST_F(Db, ExecDmlReturnsZeroAlsoWhenNothingChanged) {
    EXPECT_EQ(db.execDML("insert into T(name, v) values('a', 1.5);"), 0);
    EXPECT_EQ(db.execDML("update T set name='x' where id=999;"), 0);
    EXPECT_EQ(db.changes(), 0);
}

TEST_F(Db, ScalarReadsLeadingDigitsAndEmptyResults) {
    struct Case {
        const char* sql;
        int asInt;
        const char* asText;
    };
    const Case cases[] = {
        {"select '0.5';", 0, "0.5"},
        {"select 42;", 42, "42"},
        {"select '-7abc';", -7, "-7abc"},
        {"select NULL;", 0, ""},
        {"select name from T where id=1;", 0, ""},  // no row
        {"select sum(v) from T;", 0, ""},           // NULL sum
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db.execScalar(c.sql), c.asInt) << c.sql;
        EXPECT_EQ(db.execScalarStr(c.sql), QString::fromUtf8(c.asText)) << c.sql;
    }
}

TEST_F(Db, QueryReadsByNameWithDefaultsForNull) {
    db.execDML("insert into T(name, v) values('甲', NULL);");
    db.execDML("insert into T(name, v) values(NULL, 2.25);");
    CppSQLite3Query q = db.execQuery("select id, name, v from T order by id;");
    ASSERT_FALSE(q.eof());
    EXPECT_FALSE(q.isNull());
    EXPECT_EQ(q.fieldValue("name"), QString::fromUtf8("甲"));
    EXPECT_DOUBLE_EQ(q.getFloatField("v", -1.0), -1.0);
    EXPECT_EQ(q.getIntField("NAME", 9), 0);  // column names match without case; text reads 0
    q.nextRow();
    EXPECT_EQ(q.getStringField("name", "dflt"), QString("dflt"));
    EXPECT_TRUE(q.fieldValue("name").isEmpty());
    EXPECT_DOUBLE_EQ(q.getFloatField("v"), 2.25);
    q.nextRow();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.isNull());
}

TEST_F(Db, QueryCopiesShareTheStatementAndOutliveTheOriginal) {
    db.execDML("insert into T(name) values('a'); insert into T(name) values('b');");
    CppSQLite3Query copy;
    EXPECT_TRUE(copy.eof());
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(copy.numFields(), 0);
    {
        CppSQLite3Query q = db.execQuery("select name from T order by id;");
        copy = q;
    }
    EXPECT_EQ(copy.fieldValue("name"), QString("a"));
    CppSQLite3Query second = copy;
    second.nextRow();
    EXPECT_EQ(copy.fieldValue("name"), QString("b"));
    copy.finalize();
    EXPECT_TRUE(second.eof());
}

TEST_F(Db, ErrorsThrowWithCodeAndMessage) {
    try {
        db.execQuery("select * from Missing;");
        FAIL() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorCode(), SQLITE_ERROR);
        EXPECT_TRUE(e.errorMessage().contains("no such table")) << e.errorMessage().toStdString();
    }
    EXPECT_THROW(db.execDML("insert into Nope values(1);"), CppSQLite3Exception);
    EXPECT_THROW(db.execScalar("select from;"), CppSQLite3Exception);
    EXPECT_TRUE(db.tableExists("T"));
    EXPECT_FALSE(db.tableExists("t2"));
}

TEST_F(Db, CompiledStatementsBindByPosition) {
    CppSQLite3Statement st = db.compileStatement("insert into T(name, v) values(?, ?);");
    st.bind(1, QString("O'Neil; drop table T;"));
    st.bind(2, 3);
    EXPECT_EQ(st.execDML(), 0);
    st.reset();
    st.bind(1, QString("b"));
    st.bind(2, 4.5);
    st.execDML();
    st.finalize();
    EXPECT_EQ(db.execScalarStr("select name from T where id=1;"), QString("O'Neil; drop table T;"));
    EXPECT_EQ(db.execScalar("select count(*) from T;"), 2);
}

// The connection keeps statements that have run and runs them again for the same text: each
// run must be as if the statement were new.
TEST_F(Db, StatementsRunAgainAreAsNew) {
    const QString insert = QStringLiteral("insert into T(name, v) values(?1, ?2);");
    {
        CppSQLite3Statement st = db.compileStatement(insert);
        st.bind(1, QString("a"));
        st.bind(2, 1.5);
        st.execDML();
    }
    // No value of the last run is left: an unbound parameter is NULL.
    {
        CppSQLite3Statement st = db.compileStatement(insert);
        st.bind(1, QString("b"));
        st.execDML();
    }
    EXPECT_EQ(db.execScalarStr("select group_concat(name || '=' || ifnull(v, 'NULL'), ',') "
                               "from T;"),
              QString("a=1.5,b=NULL"));
    // A query read halfway and dropped starts from its first row when run again.
    const QString names = QStringLiteral("select name from T order by id;");
    {
        CppSQLite3Query q = db.execQuery(names);
        EXPECT_EQ(q.fieldValue(0), QString("a"));
    }
    EXPECT_EQ(db.execQuery(names).fieldValue(0), QString("a"));
    // Two runs of one text at the same time each read their own rows.
    CppSQLite3Query first = db.execQuery(names), second = db.execQuery(names);
    first.nextRow();
    EXPECT_EQ(first.fieldValue(0), QString("b"));
    EXPECT_EQ(second.fieldValue(0), QString("a"));
    first.finalize();
    second.finalize();
    // The rows as they are now, and the table as it is now.
    db.execDML("delete from T where name = 'a';");
    EXPECT_EQ(db.execQuery(names).fieldValue(0), QString("b"));
    db.execDML("drop table T; create table T(id INTEGER PRIMARY KEY, name, extra);");
    db.execDML("insert into T(name, extra) values('c', 'x');");
    EXPECT_EQ(db.execQuery(names).fieldValue(0), QString("c"));
    EXPECT_EQ(db.execQuery("select * from T;").numFields(), 3);
    // Statements and queries kept past the connection's end finish cleanly, and the file is
    // free for another connection.
    CppSQLite3Statement kept = db.compileStatement(insert);
    CppSQLite3Query open = db.execQuery(names);
    db.close();
    kept.finalize();
    open.finalize();
    CppSQLite3DB again;
    again.open(dir.file("t.db"));
    EXPECT_EQ(again.execScalar("select count(*) from T;"), 1);
}

TEST_F(Db, TransactionRollsBackUnlessCommitted) {
    {
        CppSQLite3Transaction t(db);
        db.execDML("insert into T(name) values('gone');");
    }
    EXPECT_EQ(db.execScalar("select count(*) from T;"), 0);
    EXPECT_TRUE(db.isAutoCommit());
    {
        CppSQLite3Transaction t(db);
        db.execDML("insert into T(name) values('kept');");
        t.commit();
    }
    EXPECT_EQ(db.execScalar("select count(*) from T;"), 1);
}

// Another connection of the program (the thread that keeps the sums) may write the same book:
// a unit that read first must not find, at its first write, that the book changed under it.
// It holds the write lock from its start, and the other connection waits for it instead.
TEST_F(Db, ATransactionHoldsTheWriteLockFromItsStart) {
    db.execDML("PRAGMA journal_mode = WAL;");
    CppSQLite3DB other;
    other.open(dir.file("t.db"));
    other.setBusyTimeout(0);
    {
        CppSQLite3Transaction t(db);
        EXPECT_EQ(db.execScalar("select count(*) from T;"), 0);
        EXPECT_THROW(other.execDML("insert into T(name) values('other');"), CppSQLite3Exception);
        db.execDML("insert into T(name) values('mine');");
        t.commit();
    }
    other.execDML("insert into T(name) values('other');");
    EXPECT_EQ(db.execScalar("select count(*) from T;"), 2);
}

// A REPLACE deletes the rows it replaces; triggers that keep something right see those too.
TEST_F(Db, ARowAReplaceDeletesFiresTheDeleteTriggers) {
    db.execDML("create table Gone(name TEXT);");
    db.execDML(
        "create trigger T_gone after delete on T begin insert into Gone values(old.name); "
        "end;");
    db.execDML("insert into T(id, name) values(1, 'a'), (2, 'b');");
    db.execDML("insert or replace into T(id, name) values(1, 'c');");
    db.execDML("update or replace T set id = 1 where id = 2;");
    EXPECT_EQ(db.execScalarStr("select group_concat(name, ',') from Gone;"), QString("a,c"));
}

TEST_F(Db, FullDiskThrowsAndTheTransactionLeavesNothing) {
    db.execDML("PRAGMA max_page_count = 8;");
    const QString big = QString(3000, QChar('x'));
    bool threw = false;
    try {
        CppSQLite3Transaction t(db);
        for (int i = 0; i < 100; ++i)
            db.execDML(QString("insert into T(name) values('%1');").arg(big));
        t.commit();
    } catch (const CppSQLite3Exception& e) {
        threw = true;
        EXPECT_EQ(e.errorCode(), SQLITE_FULL);
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(db.execScalar("select count(*) from T;"), 0);
}

TEST(CppSQLite3Open, ForeignOrDamagedFilesAreRefusedAndLeftAlone) {
    TestFolder dir;
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 131 + 7) % 251);
    dir.write("random.info", noise);
    // A database truncated in the middle of its header.
    {
        CppSQLite3DB db;
        db.open(dir.file("good.info"));
        db.execDML("create table A(x); insert into A values(1);");
    }
    dir.write("trunc.info", dir.read("good.info").left(60));
    for (const char* name : {"random.info", "trunc.info"}) {
        const QByteArray before = dir.read(name);
        CppSQLite3DB db;
        EXPECT_THROW(db.open(dir.file(name)), CppSQLite3Exception) << name;
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(dir.read(name), before) << name;
    }
}

TEST(CppSQLite3Open, BackupCopiesALiveDatabase) {
    TestFolder dir;
    CppSQLite3DB db;
    db.open(dir.file("live.info"));
    db.execDML("create table A(x); insert into A values(7);");
    db.backupTo(dir.file("copy.bak"));
    CppSQLite3DB copy;
    copy.open(dir.file("copy.bak"));
    EXPECT_EQ(copy.execScalar("select x from A;"), 7);
}
