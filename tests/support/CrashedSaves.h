#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CppSQLite3DB.h"

// Books as a day of work and a crash leave them.

// The statement that adds income entries "<label> 1" .. "<label> <entries>".
inline QString AddEntries(int entries, const QString& label) {
    return QString(
               "insert into Income(project, money) with recursive n(x) as (select 1 union all "
               "select x + 1 from n where x < %1) select '%2 ' || x, x from n;")
        .arg(entries)
        .arg(label);
}

// Commits entries the way a program that then crashed left them: in the write-ahead log (and
// its index) beside the file SQLite opened, never folded into the file.
inline void CommitAndCrash(const QString& file, int entries) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; begin;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray insert = (AddEntries(entries, "entry") + " commit;").toUtf8();
    ASSERT_EQ(sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A book of the program in the folder with `entries` entries ("day 1" ..), as a clean exit
// leaves it, and its daily copy of 2026-12-05 (`copy`, in Backup/Auto). Then `later` entries
// more ("later 1" ..), saved into the book after the copy.
inline void BookWithDailyCopy(const QString& folder, int entries, int later, QString* copy) {
    *copy = folder + "Backup/Auto/AT20261205.bak";
    ASSERT_TRUE(QDir().mkpath(folder + "Backup/Auto"));
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    app.m_db.execDML(AddEntries(entries, "day"));
    QString error;
    ASSERT_TRUE(CDataFileCopy::Backup(app.m_db, *copy, &error)) << error.toStdString();
    if (later > 0) app.m_db.execDML(AddEntries(later, "later"));
}

// Leaves the file as a crash in the middle of a transaction leaves a book of the rollback
// journal: pages of the unfinished transaction written into the file, their old contents in
// data.info-journal beside it (a hot journal, which the next open plays back).
inline void CrashMidTransaction(const QString& file) {
    const QString scratch = file + ".mid";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // A small page cache spills the transaction's pages into the file long before its end.
    const QByteArray work =
        ("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; begin; " +
         AddEntries(2000, "unfinished") + " update Income set money = money + 1;")
            .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, work.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_GT(QFileInfo(file + "-journal").size(), 0);
    // What the disk holds this moment is what the crash leaves.
    for (const char* suffix : {"", "-journal"}) {
        QFile::remove(scratch + suffix);
        ASSERT_TRUE(QFile::copy(file + suffix, scratch + suffix));
    }
    sqlite3_exec(db, "rollback;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const char* suffix : {"", "-journal"}) {
        QFile::remove(file + suffix);
        ASSERT_TRUE(QFile::rename(scratch + suffix, file + suffix));
    }
}

// Writes garbage over the root page of one of the book's tables that a day's entries leave
// alone: the file still opens, and the check of its pages finds it damaged.
inline void DamageUnitTable(const QString& file) {
    int page = 0, pageSize = 0;
    {
        CppSQLite3DB db;
        db.openReadOnly(file);
        page = db.execScalar("select rootpage from sqlite_master where name = 'Unit';");
        pageSize = db.execScalar("PRAGMA page_size;");
    }
    ASSERT_GT(page, 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * pageSize));
    ASSERT_EQ(f.write(QByteArray(pageSize, '\x5a')), pageSize);
}
