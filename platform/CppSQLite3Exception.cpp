/*
 * Keeps the result code, the message, and the UTF-8 copy that what() returns.
 */
#include "CppSQLite3Exception.h"

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const QString& errorMessage)
    : m_nErrCode(errorCode), m_strErrMess(errorMessage), m_utf8(errorMessage.toStdString()) {}
