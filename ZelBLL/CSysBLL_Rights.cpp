/*
 * Manages users and their access to a tree of resources: Resource rows form the tree through
 * ResCode and ParentResCode, and UserResource holds one row per user and granted ResCode. Reads
 * join the two tables so every resource comes back with an IsOK flag, while writes delete and
 * insert grant rows, inside a CSavepoint when several statements must land together. Values travel
 * as bound parameters through CBoundSql or a compiled statement. The write methods catch
 * exceptions and return codes: -1 after a caught exception, -2 when a user name is taken,
 * otherwise 1 or the result of CBoundSql::Exec.
 */
#include "CSysBLL.h"

#include <exception>

#include "CBoundSql.h"
#include "CClock.h"
#include "CSavepoint.h"
#include "CZazizIva.h"

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Shared start of the resource queries; it ends in a comma, so each caller must append at least
// one more column before FROM.
const char* const kRescColumns =
    " SELECT A.ID AS ID,A.ResCode AS ResCode,A.ResName AS ResName,A.ParentResCode AS "
    "ParentResCode,A.Level AS Level, A.OrderID AS OrderID,";

}  // namespace

// The LEFT JOIN keeps resources the user lacks, which come back with IsOK 0, while a granted one
// has IsOK 1.
CppSQLite3Query CSysBLL::GetUserResc(CppSQLite3DB& db, QString userName) {
    return CBoundSql::Query(
        db,
        QString::fromUtf8(kRescColumns) +
            QStringLiteral(
                "A.Remark AS Remark, ( CASE WHEN IFNULL(B.ResCode,'')<>'' THEN 1 ELSE 0 END ) AS "
                "IsOK FROM Resource AS A LEFT JOIN (SELECT  ResCode FROM UserResource WHERE "
                "UserName=?) AS B ON A.ResCode=B.ResCode ORDER BY A.ResCode ,A.Level,A.OrderID;"),
        {userName});
}

CppSQLite3Query CSysBLL::GetUserPriv(CppSQLite3DB& db, QString userName) {
    return CBoundSql::Query(db, QStringLiteral("SELECT * FROM UserResource WHERE UserName=?"),
                            {userName});
}

// parentId is turned into its ResCode first; when parentId <= 0 or no row has that ID the code is
// empty and the query matches children on that empty code. Unlike GetUserResc it also returns
// IsLeaf and orders only by OrderID.
CppSQLite3Query CSysBLL::GetUserRescByPID(CppSQLite3DB& db, QString userName, int parentId) {
    const QString parentCode = GetResCodeByID(db, parentId);
    return CBoundSql::Query(
        db,
        QString::fromUtf8(kRescColumns) +
            QStringLiteral(
                "A.IsLeaf AS IsLeaf, A.Remark AS Remark, ( CASE WHEN IFNULL(B.ResCode,'')<>'' "
                "THEN 1 ELSE 0 END ) AS IsOK FROM Resource AS A LEFT JOIN (SELECT  ResCode FROM "
                "UserResource WHERE UserName=?) AS B ON A.ResCode=B.ResCode WHERE "
                "A.ParentResCode = ? ORDER BY A.OrderID;"),
        {userName, parentCode});
}

int CSysBLL::SetUserResc(CppSQLite3DB& db, QString userName, QString resCode, int grant) {
    try {
        // release() is reached only after both statements succeed; an exception skips it.
        CSavepoint unit(db);
        // Removing first means a grant never doubles a row.
        CBoundSql::Exec(db,
                        QStringLiteral("DELETE FROM UserResource WHERE UserName=? AND ResCode=? "),
                        {userName, resCode});
        // grant 0 only revokes, and the call still returns 1 when the user never had the resource.
        if (grant != 0)
            CBoundSql::Exec(
                db, QStringLiteral(" INSERT INTO UserResource (UserName,ResCode)VALUES(?,?);"),
                {userName, resCode});
        unit.release();
        return 1;
    } catch (const std::exception&) {
        Log(QStringLiteral("SetUserRes error"));
        return -1;
    }
}

// Removes every grant of the user and returns 1 even when there were none.
int CSysBLL::DelUserAllResc(CppSQLite3DB& db, QString userName) {
    try {
        CBoundSql::Exec(db, QStringLiteral("DELETE FROM UserResource WHERE UserName=? "),
                        {userName});
        return 1;
    } catch (const std::exception&) {
        Log(QStringLiteral("DelUserAllResc() error"));
        return -1;
    }
}

int CSysBLL::SetUserAllResc(CppSQLite3DB& db, QString userName) {
    try {
        CSavepoint unit(db);
        // The old grants go first so the loop below leaves exactly one grant row per Resource row.
        DelUserAllResc(db, userName);
        CppSQLite3Query q = db.execQuery(QStringLiteral("SELECT ResCode FROM Resource"));
        // No column list: the statement relies on UserResource having exactly two columns, user
        // name then resource code.
        CppSQLite3Statement insert =
            db.compileStatement(QStringLiteral("INSERT INTO UserResource VALUES(?, ?) "));
        for (; !q.eof(); q.nextRow()) {
            insert.bind(1, userName);
            insert.bind(2, q.getStringField(QStringLiteral("ResCode"), QStringLiteral("")));
            insert.execDML();
            // reset() lets the one compiled statement be bound and run again for the next row.
            insert.reset();
        }
        q.finalize();
        insert.finalize();
        unit.release();
        return 1;
    } catch (const std::exception&) {
        Log(QStringLiteral("SetUserAllResc error"));
        return -1;
    }
}

// Counts the roots of the tree: resources whose parent code is NULL or empty.
int CSysBLL::GetRescTreeNum(CppSQLite3DB& db) {
    try {
        return db.execScalar(
            QStringLiteral("select count(*) from Resource where ifnull(ParentResCode,'') = ''"));
    } catch (const std::exception&) {
        return -1;
    }
}

// Both ID and name must match; a mismatch, no row or an error all give an empty string.
QString CSysBLL::GetResCode(CppSQLite3DB& db, QString resName, int resId) {
    try {
        CppSQLite3Query q = CBoundSql::Query(
            db, QStringLiteral("select * from Resource where ID = ? and ResName = ?"),
            {resId, resName});
        return q.eof() ? QString() : q.getStringField(QStringLiteral("ResCode"));
    } catch (const std::exception&) {
        return {};
    }
}

QString CSysBLL::GetResCodeByID(CppSQLite3DB& db, int resId) {
    if (resId <= 0) return {};
    try {
        CppSQLite3Query q =
            CBoundSql::Query(db, QStringLiteral("select * from Resource where ID = ? "), {resId});
        return q.eof() ? QString() : q.getStringField(QStringLiteral("ResCode"));
    } catch (const std::exception&) {
        return {};
    }
}

int CSysBLL::DisableUserByID(CppSQLite3DB& db, int userId, int disabled) {
    try {
        return CBoundSql::Exec(db, QStringLiteral("update User set IsDisable = ? where ID = ?;"),
                               {disabled, userId});
    } catch (const std::exception&) {
        return -1;
    }
}

// The count check comes before the insert and gives -2 when the name exists. Birthday, Emotion and
// HeadPic are written as empty text and CreateDate as today in year-month-day form.
int CSysBLL::AddUser(CppSQLite3DB& db, QString userName, QString password, QString sex, QString tel,
                     QString email) {
    try {
        if (CBoundSql::Scalar(db, QStringLiteral("select count(*) from User where UserName =?"),
                              {userName}) > 0)
            return -2;
        const QString today = CTime2CString(CClock::Now());
        const QString empty = QStringLiteral("");
        return CBoundSql::Exec(db,
                               QStringLiteral("insert into [User](UserName,Password,Sex, "
                                              "Birthday,Tel,Email, Emotion,HeadPic,CreateDate)"
                                              "values(?,?,?, ?,?,?, ?,?,?);"),
                               {userName, password, sex, empty, tel, email, empty, empty, today});
    } catch (const std::exception&) {
        return -1;
    }
}

int CSysBLL::DeleteUserByID(CppSQLite3DB& db, int userId) {
    try {
        return CBoundSql::Exec(db, QStringLiteral("delete from User where ID = ?;"), {userId});
    } catch (const std::exception&) {
        return -1;
    }
}

// Its own ID is excluded from the duplicate check, so saving a user under the name it already has
// passes and is not reported as -2.
int CSysBLL::UpdateUserByID(CppSQLite3DB& db, QString userName, int userId) {
    try {
        if (CBoundSql::Scalar(
                db, QStringLiteral("select count(*) from User where UserName =? and ID <> ?"),
                {userName, userId}) > 0)
            return -2;
        return CBoundSql::Exec(db, QStringLiteral("update User set UserName = ? where ID = ?;"),
                               {userName, userId});
    } catch (const std::exception&) {
        return -1;
    }
}

QString CSysBLL::GetUserNameByID(CppSQLite3DB& db, int userId) {
    try {
        CppSQLite3Query q =
            CBoundSql::Query(db, QStringLiteral("select * from User where ID = ?; "), {userId});
        return q.eof() ? QString() : q.getStringField(QStringLiteral("UserName"));
    } catch (const std::exception&) {
        return {};
    }
}

// Looks up the resource named resName whose parent is named parentResName; in SQLite the scalar
// subquery takes only the first matching parent, so duplicate parent names try just one. With a
// code found, the result is 1 when the user holds a grant row for it and 0 otherwise.
int CSysBLL::HasPrivilege(CppSQLite3DB& db, QString userName, QString resName,
                          QString parentResName) {
    try {
        const QString code = CBoundSql::ScalarStr(
            db,
            QStringLiteral("select ResCode from Resource where ResName = ? and ParentResCode = "
                           "(select ResCode from Resource where ResName = ?);"),
            {resName, parentResName});
        // A function that is not in the tree is open to every user.
        if (code.isEmpty()) return 1;
        return CBoundSql::Scalar(db,
                                 QStringLiteral("select count(*) from UserResource where "
                                                "UserName = ? and ResCode = ?;"),
                                 {userName, code}) > 0
                   ? 1
                   : 0;
    } catch (const std::exception&) {
        Log(QStringLiteral("HasPrivilege()执行语句异常！"));
        return 1;
    }
}
