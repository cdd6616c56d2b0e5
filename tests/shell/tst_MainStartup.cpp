/*
 * These tests run the built program as a separate process on a fresh folder under a German locale.
 * They check that start-up creates the data and web databases and that a second run keeps rows and
 * their decimal values. They also check that a corrupt data file makes the program exit with a
 * non-zero code, name the file on stderr and leave it unchanged byte for byte.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "CppSQLite3DB.h"
#include "TestFolder.h"

namespace {
// Runs the installed-style program with the given program folder and a decimal-comma locale.
int runMain(const TestFolder& dir, QString* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TQB_PROGRAM_DIR", dir.path());
    env.insert("LC_ALL", "de_DE.UTF-8");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TQB_BUILD_DIR "/app/TQBMain"), {});
    // After a 60 s timeout, or after a crash, the result is -1, which never equals the expected 0.
    if (!p.waitForFinished(60000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
}  // namespace

TEST(MainStartup, CreatesBothDatabasesAndIsIdempotent) {
    TestFolder dir;
    ASSERT_EQ(runMain(dir), 0);
    {
        CppSQLite3DB db;
        db.open(dir.file("data.info"));
        EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
        db.execDML("insert into Income(project, money) values('x', 1.5);");
    }
    ASSERT_EQ(runMain(dir), 0);
    CppSQLite3DB db;
    db.open(dir.file("data.info"));
    EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
    // Under de_DE the decimal separator is a comma, so reading back "1.5" shows that storing and
    // reading money does not follow the locale.
    EXPECT_EQ(db.execScalarStr("select money from Income;"), QString("1.5"));
    EXPECT_FALSE(dir.read("log1.txt").isEmpty());
    CppSQLite3DB web;
    web.open(dir.file("web.info"));
    EXPECT_TRUE(web.tableExists("funcUseDetail"));
}

TEST(MainStartup, ACorruptDataFileStopsTheProgramAndStaysAsItWas) {
    TestFolder dir;
    QByteArray junk(3000, 'J');
    // The SQLite header text followed by filler makes the file look like a database without being
    // a valid one.
    junk.prepend("SQLite format 3");
    ASSERT_TRUE(dir.write("data.info", junk));
    QString err;
    EXPECT_NE(runMain(dir, &err), 0);
    EXPECT_TRUE(err.contains("data.info")) << err.toStdString();
    EXPECT_EQ(dir.read("data.info"), junk);
}
