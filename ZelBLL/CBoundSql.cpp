/*
 * Binds caller values to "?" placeholders and runs the statement. Compile is the common path: it
 * prepares the SQL and binds each Arg by position. Exec, Query, Scalar and ScalarStr all build on
 * it. Exec finalizes its statement before returning, while Query hands back a detached result.
 * Scalar and ScalarStr read only the first column of the first row.
 */
#include "CBoundSql.h"

#include "TqbNumber.h"

void CBoundSql::Arg::BindTo(CppSQLite3Statement& stmt, int position) const {
    switch (m_kind) {
        case Text:
            // A null QString would bind as SQL NULL; the library's texts are never NULL.
            stmt.bind(position, m_strText.isNull() ? QStringLiteral("") : m_strText);
            break;
        case Int:
            stmt.bind(position, m_iValue);
            break;
        case Int64:
            stmt.bind(position, m_i64Value);
            break;
        case Real:
            stmt.bind(position, m_dValue);
            break;
    }
}

CppSQLite3Statement CBoundSql::Compile(CppSQLite3DB& db, const QString& sql, Args args) {
    CppSQLite3Statement stmt = db.compileStatement(sql);
    // SQLite numbers parameters from 1, so the first Arg fills the first "?".
    int position = 1;
    for (const Arg& arg : args) arg.BindTo(stmt, position++);
    return stmt;
}

int CBoundSql::Exec(CppSQLite3DB& db, const QString& sql, Args args) {
    CppSQLite3Statement stmt = Compile(db, sql, args);
    const int status = stmt.execDML();
    stmt.finalize();
    return status;
}

CppSQLite3Query CBoundSql::Query(CppSQLite3DB& db, const QString& sql, Args args) {
    CppSQLite3Statement stmt = Compile(db, sql, args);
    return stmt.execQueryDetached();
}

int CBoundSql::Scalar(CppSQLite3DB& db, const QString& sql, Args args) {
    CppSQLite3Query q = Query(db, sql, args);
    // Without a row or column, 0 is returned instead of reading past the result.
    if (q.eof() || q.numFields() < 1) return 0;
    return TqbNumber::leadingInt(q.getStringField(0));
}

QString CBoundSql::ScalarStr(CppSQLite3DB& db, const QString& sql, Args args) {
    CppSQLite3Query q = Query(db, sql, args);
    if (q.eof() || q.numFields() < 1) return {};
    return q.getStringField(0);
}
