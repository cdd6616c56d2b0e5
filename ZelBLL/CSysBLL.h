#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>

#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// System services of the library: text cleaning, dates and codes, search codes, users,
// settings, usage counters and account safety. Holds no state; every method works on the
// caller's open database.
class ZELBLL_EXPORT CSysBLL {
public:
    CSysBLL() = default;
    virtual ~CSysBLL() = default;
    CSysBLL(const CSysBLL&) = default;
    CSysBLL& operator=(const CSysBLL&) = default;

    // ---- Frame: cleaning text for SQL, existence tests, plain statements
    // Cleans user text in place before it is pasted into SQL.
    static void GetSafeString(QString& text);
    // True when the COUNT(*) statement yields more than 0; false (and a log line) on failure.
    static bool IsExisted(CppSQLite3DB& db, const QString& sql);
    // Runs one statement; 1 when it ran, 0 with the statement and message in errText.
    int ExecDML(CppSQLite3DB& db, const QString& sql, QString& errText);
    // True when every character is a digit or a comma: the only id lists pasted into SQL.
    static bool IsIdList(const QString& ids);
    // Creates the indexes that the lookups by name need (IF NOT EXISTS: no data changes);
    // a table not created yet is skipped. Errors reach the caller.
    static void EnsureIndexes(CppSQLite3DB& db);

    // ---- Time, date, code and money text
    // The program folder, with its trailing separator.
    void GetCurrentDirectoryW(QString& folder);
    // Now as "yyyy-mm-dd hh:mm:ss" and today as "yyyy-mm-dd", local time.
    QString GetTimeNowLong();
    QString GetTimeNowShort();
    // The date that stands for "from the beginning": "1970-01-01".
    QString GetSysStartDate();
    // The next bill number of a kind for the month of the date (not yet counted as used);
    // creates the month's row when it is missing. A database error is reported, not thrown.
    QString GetBillCode(CppSQLite3DB& db, QString billType, QString date);
    // Counts one number of the month as used. Errors reach the caller.
    int UpDateBillCode(CppSQLite3DB& db, QString billType, QString date);
    // "%d-%02d-%02d" of the local date; an invalid or pre-1970 time gives today.
    QString CTime2CString(const QDateTime& time);
    // A year-month-day text as local midnight; the year is kept within 1970..2038, and a
    // text of 7 characters or fewer gives 1970-01-01.
    QDateTime CString2CTime(QString text);
    // The same without the year clamp; an impossible date gives an invalid value.
    QDateTime CString2COleDateTime(QString text);
    // "%d-%02d-%02d" of the date; empty for an invalid value.
    QString COleDateTime2CString(const QDateTime& time);
    // The code after the sample (A009 -> A010), or empty when the sample ends in no digit.
    QString GetNewCode(QString sample);
    // Splits at every separator, keeping empty pieces; the number of pieces (at least 1).
    int splitString(const QString& text, char separator, QStringList& parts);
    // The amount as Chinese capital money text (壹拾元整).
    QString Double2RMB(double amount);
    // A new identifier from a fresh GUID: lower-case hexadecimal without separators.
    static QString GetNewSKUID();

    // ---- Pinyin search codes
    // The search code of a text: each Chinese character as the upper-case initial of its
    // pinyin, single-byte characters unchanged, a blank for a character found nowhere.
    // Always 1.
    int GetFirstPY(const QString& text, QString& code);
    // The same over 16-bit text; 1 when the text starts with a single-byte character.
    int GetFirstPY(const std::u16string& text, std::u16string& code);
    // The rule itself, over code-page-936 bytes; 1 when the first byte is below 128, 0 when
    // the text starts with a double-byte character or is empty.
    int GetFirstPY(const std::string& text, std::string& code);
    // A code from the initial tables alone: one letter or blank per character of the text.
    QString GetFirstLetter(QString text);

private:
    static void FirstLetter(int zoneCode, std::string& letter);
    static char FirstLetter(const QString& character);

public:
    // ---- Local users and login

    // ---- Settings, system information and versions
    // Version of the first SystemInfo row ("1.0.0.1" when there is none); errors reach the caller.
    QString GetAppVersion(CppSQLite3DB& db);
    // Stores the version in SystemInfo; the status of the statement. Errors reach the caller.
    int SaveNewAppVersion(CppSQLite3DB& db, QString version);

    // ---- Usage counting

    // ---- Account safety and password retrieval

    // ---- Industry and product-type selection

    // ---- User rights and user administration

    // ---- Function catalogue

    // ---- Print set-up, note templates and search history

    // ---- Delete-confirmation texts
};
