#pragma once

#include <QString>

#include <initializer_list>

#include "CppSQLite3DB.h"

// Statements of the library whose values are bound to "?" placeholders in order, so that no
// value from a caller can change what a statement does. Internal to the library.
class CBoundSql {
public:
    // One value to bind: text, or an integer, or a number.
    class Arg {
    public:
        Arg(const QString& text) : m_kind(Text), m_strText(text) {}  // NOLINT: implicit on purpose
        Arg(int value) : m_kind(Int), m_iValue(value) {}             // NOLINT
        Arg(qint64 value) : m_kind(Int64), m_i64Value(value) {}      // NOLINT
        Arg(double value) : m_kind(Real), m_dValue(value) {}         // NOLINT
        void BindTo(CppSQLite3Statement& stmt, int position) const;

    private:
        enum Kind { Text, Int, Int64, Real };
        Kind m_kind;
        QString m_strText;
        int m_iValue = 0;
        qint64 m_i64Value = 0;
        double m_dValue = 0.0;
    };
    using Args = std::initializer_list<Arg>;

    // Compiles the statement and binds the values by position.
    static CppSQLite3Statement Compile(CppSQLite3DB& db, const QString& sql, Args args);
    // Runs a statement that returns no rows; the status of CppSQLite3Statement::execDML.
    static int Exec(CppSQLite3DB& db, const QString& sql, Args args);
    // Runs a query; the result owns its statement and may be returned to the caller.
    static CppSQLite3Query Query(CppSQLite3DB& db, const QString& sql, Args args);
    // First column of the first row read as CppSQLite3DB::execScalar reads it (0 without a row).
    static int Scalar(CppSQLite3DB& db, const QString& sql, Args args);
    // First column of the first row as text (empty without a row).
    static QString ScalarStr(CppSQLite3DB& db, const QString& sql, Args args);
};
