#pragma once

#include <QString>

#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "CppSQLite3DB.h"

// The pages a call reads from the book's file on a connection of its own, whose cache is empty
// as the program's is after a start; the schema is read beforehand, as any first statement
// would. A count of pages, not a time: it says whether a statement reads one row or a whole
// index, on any machine.
inline int ColdPageReads(const QString& file, const std::function<void(CppSQLite3DB&)>& call) {
    CppSQLite3DB db;
    db.open(file);
    db.execScalar(QStringLiteral("select count(*) from sqlite_master;"));
    int current = 0, highest = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
    call(db);
    EXPECT_EQ(sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 0),
              SQLITE_OK);
    return current;
}
