#pragma once

#include <QString>
#include <QStringList>

#include "CppSQLite3DB.h"

struct sqlite3;

// The tables of the program's two databases with their seed rows, and what tells a book of
// this program from another file.
class CBookSchema {
public:
    // Creates every missing table with its seed rows, in one transaction per database; on any
    // failure both are rolled back (the next start tries again) and false is returned.
    static bool CreateTables(CppSQLite3DB& book, CppSQLite3DB& usage, const QString& programVersion,
                             QString* error = nullptr);
    // The program version a book stores; empty for one that has none yet (a new book, or one a
    // first start left without its profile).
    static QString StoredVersion(CppSQLite3DB& db);

    // The business tables this program creates, and the "Table.column" pairs of those that the
    // file holds whose columns it lacks (a file of another program, or one a script damaged).
    static QStringList ProgramTables();
    static QStringList MissingColumns(CppSQLite3DB& db);
    static QStringList MissingColumns(sqlite3* db);
    // Whether the file is a book of this program: one without any table yet (a first start
    // fills it), or one holding at least one table of ours with all its columns (an older
    // book that lacks newer tables or columns is still ours).
    static bool IsOwnBook(CppSQLite3DB& db);
    static bool IsOwnBook(sqlite3* db);
};
