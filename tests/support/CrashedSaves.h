#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <sqlite3.h>

// Commits entries the way a program that then crashed left them: in the write-ahead log (and
// its index) beside the file SQLite opened, never folded into the file.
inline void CommitAndCrash(const QString& file, int entries) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; begin;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QByteArray insert =
        QString(
            "insert into Income(project, money) with recursive n(x) as (select 1 union all "
            "select x + 1 from n where x < %1) select 'entry ' || x, x from n; commit;")
            .arg(entries)
            .toUtf8();
    ASSERT_EQ(sqlite3_exec(db, insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
