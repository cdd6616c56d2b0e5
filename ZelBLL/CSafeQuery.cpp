/*
 * Runs SQLite statements so that no CppSQLite3Exception reaches the caller. Each runner catches
 * the exception and hands it to Failed, which logs the message at level 1. The runner then returns
 * a default-constructed query, which is empty.
 */
#include "CSafeQuery.h"

#include "CZazizIva.h"

CppSQLite3Query CSafeQuery::Run(CppSQLite3DB& db, const QString& sql, QString* errText,
                                const QString& head, const QString& tail) {
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        Failed(e, errText, head, tail);
        return CppSQLite3Query();
    }
}

CppSQLite3Query CSafeQuery::RunShowingSql(CppSQLite3DB& db, const QString& sql,
                                          const QString& head) {
    return Run(db, sql, nullptr, head + QStringLiteral("\r\n"), QStringLiteral("\r\n") + sql);
}

CppSQLite3Query CSafeQuery::RunBound(CppSQLite3DB& db, const QString& sql, CBoundSql::Args args,
                                     const QString& head) {
    try {
        return CBoundSql::Query(db, sql, args);
    } catch (const CppSQLite3Exception& e) {
        // RunBound takes no errText, so the message reaches only the log.
        Failed(e, nullptr, head, QString());
        return CppSQLite3Query();
    }
}

void CSafeQuery::Failed(const CppSQLite3Exception& e, QString* errText, const QString& head,
                        const QString& tail) {
    const QString message = e.errorMessage();
    // errText is written only on failure; after a successful query the caller's value is left as
    // it was.
    if (errText) *errText = message;
    CZazizIva::WriteLog(head + message + tail, CZazizIva::enLogLevel1, true);
}
