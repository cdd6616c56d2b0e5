#pragma once

#include <QByteArrayView>
#include <QString>

#include "PlatformGlobal.h"

#include <memory>

struct sqlite3_stmt;

// A result set positioned on its current row. Copies share the statement and its position;
// the last copy releases it. A default-constructed query holds nothing: eof() and isNull()
// are true and every field reads as its default.
class TQBPLATFORM_EXPORT CppSQLite3Query {
public:
    CppSQLite3Query();
    ~CppSQLite3Query();
    CppSQLite3Query(const CppSQLite3Query&);
    CppSQLite3Query& operator=(const CppSQLite3Query&);

    bool eof() const;
    void nextRow();
    // True when there is nothing to read: no statement or no current row.
    bool isNull() const;
    void finalize();

    int numFields() const;
    int fieldIndex(const QString& name) const;  // -1 when the column is unknown
    QString fieldName(int col) const;
    int fieldDataType(int col) const;  // SQLITE_INTEGER ... SQLITE_NULL

    bool fieldIsNull(int col) const;
    bool fieldIsNull(const QString& name) const;
    QString fieldValue(int col) const;
    QString fieldValue(const QString& name) const;
    // The field's text as the database holds it (UTF-8, as fieldValue reads it), without a
    // copy: valid until the next row or the next read of the field as another kind.
    QByteArrayView fieldUtf8(int col) const;
    QString getStringField(int col, const QString& def = QString()) const;
    QString getStringField(const QString& name, const QString& def = QString()) const;
    int getIntField(int col, int def = 0) const;
    int getIntField(const QString& name, int def = 0) const;
    qint64 getInt64Field(int col, qint64 def = 0) const;
    qint64 getInt64Field(const QString& name, qint64 def = 0) const;
    double getFloatField(int col, double def = 0.0) const;
    double getFloatField(const QString& name, double def = 0.0) const;

private:
    friend class CppSQLite3DB;
    friend class CppSQLite3Statement;
    struct State;
    explicit CppSQLite3Query(std::shared_ptr<State> state);
    bool hasRow(int col) const;
    std::shared_ptr<State> m_state;
};
