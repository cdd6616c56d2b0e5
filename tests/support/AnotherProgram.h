#pragma once

// Another program on the machine that opens the book through SQLite, runs some SQL on it and
// closes it again (a backup or sync tool, a SQLite shell): this test program started anew for
// the entry test below, never a fork, so that nothing of this process (its locks, a library's
// lock another thread held) goes with it. Include in one file of a test program only.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>
#include <sqlite3.h>

// Runs sql on the book at file in another program, with SQLite's own defaults (the automatic
// fold of the log at a commit among them, or a fold at every commit), and closes it; true when
// all went well.
inline bool AnotherProgramRuns(const QString& file, const char* sql, bool foldEveryCommit = false) {
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TQB_OTHER_PROGRAM_BOOK", file);
    env.insert("TQB_OTHER_PROGRAM_SQL", QString::fromUtf8(sql));
    env.insert("TQB_OTHER_PROGRAM_FOLDS", foldEveryCommit ? "1" : "0");
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=AnotherProgram.RunsTheSqlItIsGivenOnTheBook"});
    const bool ok = other.waitForFinished(120000) && other.exitStatus() == QProcess::NormalExit &&
                    other.exitCode() == 0;
    if (!ok) ADD_FAILURE() << "the other program:\n" << other.readAll().toStdString();
    return ok;
}

// What another program does with the book, when this test program is started as one (see
// AnotherProgramRuns); nothing in a run of the tests.
TEST(AnotherProgram, RunsTheSqlItIsGivenOnTheBook) {
    const QByteArray path = qgetenv("TQB_OTHER_PROGRAM_BOOK");
    if (path.isEmpty()) GTEST_SKIP() << "another program's part, run by the tests above only";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    if (qgetenv("TQB_OTHER_PROGRAM_FOLDS") == "1") sqlite3_wal_autocheckpoint(db, 1);
    EXPECT_EQ(
        sqlite3_exec(db, qgetenv("TQB_OTHER_PROGRAM_SQL").constData(), nullptr, nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}
