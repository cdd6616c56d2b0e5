#pragma once

#include <QString>

#include "PlatformGlobal.h"

#include <exception>
#include <string>

// The error of the database wrapper: the SQLite result code and its message.
class TQBPLATFORM_EXPORT CppSQLite3Exception : public std::exception {
public:
    CppSQLite3Exception(int errorCode, const QString& errorMessage);

    int errorCode() const { return m_nErrCode; }
    QString errorMessage() const { return m_strErrMess; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    int m_nErrCode;
    QString m_strErrMess;
    std::string m_utf8;
};
