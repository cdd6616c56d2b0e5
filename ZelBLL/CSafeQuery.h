#pragma once

#include <QString>

#include "CBoundSql.h"
#include "CppSQLite3DB.h"

// Queries whose callers see a failure only as an empty result. Internal to the library.
class CSafeQuery {
public:
    // Runs the statement. On failure the database's message goes to errText (when given) and
    // into the log as head + message + tail, and the result is empty.
    static CppSQLite3Query Run(CppSQLite3DB& db, const QString& sql, QString* errText = nullptr,
                               const QString& head = QString(), const QString& tail = QString());
    // As Run; the log line is head, then the message and the statement on lines of their own.
    static CppSQLite3Query RunShowingSql(CppSQLite3DB& db, const QString& sql, const QString& head);
    // As Run, with the values bound to the statement's placeholders; the log line is head +
    // message.
    static CppSQLite3Query RunBound(CppSQLite3DB& db, const QString& sql, CBoundSql::Args args,
                                    const QString& head);

private:
    static void Failed(const CppSQLite3Exception& e, QString* errText, const QString& head,
                       const QString& tail);
};
