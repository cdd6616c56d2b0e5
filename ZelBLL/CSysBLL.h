#pragma once

#include <QString>
#include <QStringList>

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

    // ---- Time, date, code and money text

    // ---- Pinyin search codes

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
    // Users hold rights by name: a UserResource row pairs a user name with a resource code.
    // Every resource with IsOK 1 where the user holds it. Errors reach the caller.
    CppSQLite3Query GetUserResc(CppSQLite3DB& db, QString userName);
    CppSQLite3Query GetUserPriv(CppSQLite3DB& db, QString userName);
    // The children of a resource (by its ID) with IsOK; errors reach the caller.
    CppSQLite3Query GetUserRescByPID(CppSQLite3DB& db, QString userName, int parentId);
    // Grants (grant not 0) or revokes one right; 1 done, -1 error.
    int SetUserResc(CppSQLite3DB& db, QString userName, QString resCode, int grant);
    int DelUserAllResc(CppSQLite3DB& db, QString userName);
    // Grants every resource of the tree, all or none; 1 done, -1 error.
    int SetUserAllResc(CppSQLite3DB& db, QString userName);
    // Number of root resources; -1 on error.
    int GetRescTreeNum(CppSQLite3DB& db);
    // Resource codes; the empty text when not found or on error.
    QString GetResCode(CppSQLite3DB& db, QString resName, int resId);
    QString GetResCodeByID(CppSQLite3DB& db, int resId);
    // User rows: the statement's status, -2 for a name that is taken, -1 on error.
    int DisableUserByID(CppSQLite3DB& db, int userId, int disabled);
    int DeleteUserByID(CppSQLite3DB& db, int userId);
    int UpdateUserByID(CppSQLite3DB& db, QString userName, int userId);
    QString GetUserNameByID(CppSQLite3DB& db, int userId);
    // 1 when the user may use the function (also when it is not in the tree, or on error).
    int HasPrivilege(CppSQLite3DB& db, QString userName, QString resName, QString parentResName);

    // ---- Function catalogue

    // ---- Print set-up, note templates and search history

    // ---- Delete-confirmation texts
    // What to tell the user before a partner, product or item is deleted: 1 nothing refers to
    // it (ask to confirm), 2 it is used but may be disabled instead (offer that), 0 it is used
    // and cannot go. tips always receives the text to show. Database errors reach the caller.
    int GetTipsMsgByCompanies(CppSQLite3DB& db, int companyType, int companyId, QString& tips);
    int GetTipsByCust(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsBySuply(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsByOther(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsByProd(CppSQLite3DB& db, int productId, QString& tips);
    int GetTipsByProject(CppSQLite3DB& db, int projectId, QString& tips);
};
