/*
 * Reads and changes rows of the [User] table: the user lists for the login, password and admin
 * checks, login validation, renames and password changes, and each user's mood text and head
 * picture. Disabled users (IsDisable not 0) are left out of the login checks and of the default
 * list. Query failures are reported through CErrorReporter or logged through CZazizIva, depending
 * on the method, and turn into a false or empty result. Login and account methods pass names and
 * passwords through GetSafeString; the others use CSqlText::Esc.
 */
#include "CSysBLL.h"

#include <QDir>

#include "CErrorReporter.h"
#include "CZazizIva.h"
#include "CSqlText.h"

namespace {

// Shown when no mood has been stored. SaveUserEmotion refuses to store this exact text, so the
// placeholder never reaches the table.
const char16_t kMoodPlaceholder[] = u"点击设置心情";

// Failures that only show as a false result still leave a line in the log.
void logFailure(const char16_t* method, const CppSQLite3Exception& e) {
    CZazizIva::WriteLog(QString::fromUtf16(method) + QStringLiteral(" Error:") + e.errorMessage(),
                        CZazizIva::enLogLevel1, true);
}

}  // namespace

// A non-zero all lists every user, while 0 lists only enabled ones; both are ordered by ID. On
// error the message is reported and a default-constructed query is returned.
CppSQLite3Query CSysBLL::GetLocalUsers(CppSQLite3DB& db, int all) {
    const QString sql = all != 0
                            ? QStringLiteral("Select * from [User] ORDER BY ID")
                            : QStringLiteral("Select * from [User] Where IsDisable=0 ORDER BY ID");
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
        return {};
    }
}

void CSysBLL::GetLocalUsers(CppSQLite3DB& db, QStringList& users) {
    users.clear();
    CppSQLite3Query q = GetLocalUsers(db, 0);
    while (!q.eof()) {
        // Each entry belongs to an enabled user and reads UserName;Password;IsRemPwd. For example,
        // user ann with password x and remember flag 1 gives ann;x;1.
        users.append(q.fieldValue(QStringLiteral("UserName")) + u';' +
                     q.fieldValue(QStringLiteral("Password")) + u';' +
                     q.fieldValue(QStringLiteral("IsRemPwd")));
        q.nextRow();
    }
}

// True as soon as one enabled user has a non-empty password. An error also counts as false.
bool CSysBLL::IsUserChgPwd(CppSQLite3DB& db) {
    try {
        return db.execScalar(QStringLiteral(
                   "Select count(1) from [User] Where Password <> '' and IsDisable=0")) > 0;
    } catch (const CppSQLite3Exception& e) {
        logFailure(u"IsUserChgPwd", e);
        return false;
    }
}

bool CSysBLL::IsAdminUser(CppSQLite3DB& db, QString name) {
    try {
        CppSQLite3Query q =
            db.execQuery(QStringLiteral("Select * from [User] Where IsDisable=0 and UserName='%1' ")
                             .arg(CSqlText::Esc(name)));
        // Only an enabled user whose IsAdmin is exactly 1 counts. An unknown name, a disabled user
        // or any other flag value gives false.
        return !q.eof() && q.getIntField(QStringLiteral("IsAdmin"), 0) == 1;
    } catch (const CppSQLite3Exception& e) {
        logFailure(u"IsAdminUser", e);
        return false;
    }
}

void CSysBLL::GetDefaultUserInfo(CppSQLite3DB& db, QString& name, QString& id, bool& isAdmin,
                                 bool& isFirstUse) {
    try {
        CppSQLite3Query q = db.execQuery(
            QStringLiteral("Select * from [User] Where IsDisable=0 order by [ID] limit 1 "));
        // The outputs come from the enabled user with the lowest ID. With no such user, every
        // output keeps the caller's value.
        if (!q.eof()) {
            name = q.fieldValue(QStringLiteral("UserName"));
            id = q.fieldValue(QStringLiteral("ID"));
            isAdmin = q.getIntField(QStringLiteral("IsAdmin"), 0) == 1;
            isFirstUse = q.getIntField(QStringLiteral("IsFirstUse"), 0) == 1;
        }
    } catch (const CppSQLite3Exception& e) {
        logFailure(u"GetDefaultUserInfo", e);
        // The default user stays as the caller gave it; the first use still ends below.
    }
    // Clears IsFirstUse for the name now held, so the first-use flag is reported only once. This
    // statement sits outside the try, so a database failure here reaches the caller as an
    // exception.
    db.execDML(QStringLiteral("update [User] set IsFirstUse=0 Where UserName = '%1'")
                   .arg(CSqlText::Esc(name)));
}

bool CSysBLL::ValidateLogin(CppSQLite3DB& db, QString name, QString password, int& id,
                            bool& isAdmin, bool& isFirstUse, int remember) {
    GetSafeString(name);
    GetSafeString(password);
    // An empty name fails before any query. id, isAdmin and isFirstUse are written only when a
    // matching enabled user is found.
    if (name.isEmpty()) return false;

    bool valid = false;
    bool hasFirstUse = true;
    try {
        CppSQLite3Query q = db.execQuery(
            QStringLiteral("Select * from [User] Where UserName = '%1' and Password = '%2' and "
                           "IsDisable=0")
                .arg(name, password));
        if (!q.eof()) {
            valid = true;
            id = q.getIntField(QStringLiteral("ID"), 0);
            const int adminCol = q.fieldIndex(QStringLiteral("IsAdmin"));
            const int firstCol = q.fieldIndex(QStringLiteral("IsFirstUse"));
            // fieldIndex gives a negative index for a column the table lacks. A missing IsFirstUse
            // column leaves isFirstUse untouched and also picks the UPDATE below.
            hasFirstUse = firstCol >= 0;
            if (adminCol < 0 || firstCol < 0) {
                // An older user table without the flags: its users log in as administrators.
                CZazizIva::WriteLog(QStringLiteral("ValidateLogin(): 异常. "),
                                    CZazizIva::enLogLevel1, true);
                isAdmin = true;
            } else {
                isAdmin = q.getIntField(adminCol, 0) == 1;
                isFirstUse = q.getIntField(firstCol, 0) == 1;
            }
        }
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
        return false;
    }
    if (valid) {
        // Such an older table cannot take IsFirstUse either; the remember flag is still kept.
        const QString sql = hasFirstUse
                                ? QStringLiteral(
                                      "update [User] set IsRemPwd=%1,IsFirstUse=0 Where UserName = "
                                      "'%2' and Password = '%3' and IsDisable=0")
                                : QStringLiteral(
                                      "update [User] set IsRemPwd=%1 Where UserName = '%2' and "
                                      "Password = '%3' and IsDisable=0");
        // remember is written as a number into IsRemPwd. The same three conditions as the SELECT
        // choose the row.
        db.execDML(sql.arg(QString::number(remember), name, password));
    }
    return valid;
}

bool CSysBLL::ValidateLogin2(CppSQLite3DB& db, QString name, QString password) {
    GetSafeString(name);
    GetSafeString(password);
    if (name.isEmpty()) return false;
    try {
        // Succeeds only when exactly one enabled row matches; zero or several matches give false.
        return db.execScalar(QStringLiteral("Select count(1) from [User] Where UserName = '%1' "
                                            "and Password = '%2' and IsDisable=0")
                                 .arg(name, password)) == 1;
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
        return false;
    }
}

bool CSysBLL::ChangeUsername(CppSQLite3DB& db, QString oldName, QString newName) {
    GetSafeString(oldName);
    GetSafeString(newName);
    if (oldName.isEmpty() || newName.isEmpty()) return false;
    try {
        // Two users of one name could no longer be told apart at the login.
        if (oldName != newName &&
            db.execScalar(
                QStringLiteral("Select count(1) from [User] Where UserName = '%1'").arg(newName)) >
                0)
            return false;
        // When both names are equal, the duplicate check is skipped and the UPDATE still runs.
        // changes() > 0 then only means that a user named oldName existed.
        db.execDML(QStringLiteral("Update [User] Set UserName='%1' Where UserName = '%2' ")
                       .arg(newName, oldName));
        return db.changes() > 0;
    } catch (const CppSQLite3Exception& e) {
        logFailure(u"ChangeUsername", e);
        return false;
    }
}

bool CSysBLL::ChangePassword(CppSQLite3DB& db, QString name, QString password) {
    GetSafeString(name);
    GetSafeString(password);
    if (name.isEmpty()) return false;
    try {
        db.execDML(QStringLiteral("Update [User] Set Password='%1' Where UserName = '%2' ")
                       .arg(password, name));
        // false when no user has that name, since changes() is then 0. An empty password is
        // accepted and stored.
        return db.changes() > 0;
    } catch (const CppSQLite3Exception& e) {
        logFailure(u"ChangePassword", e);
        return false;
    }
}

bool CSysBLL::IsPwdEmpty(CppSQLite3DB& db, QString name) {
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("Select * from [User] Where UserName = '%1' ").arg(CSqlText::Esc(name)));
    // An unknown user also counts as having an empty password.
    return q.eof() || q.fieldValue(QStringLiteral("Password")).isEmpty();
}

QString CSysBLL::GetUserEmotion(CppSQLite3DB& db, QString name) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("Select Emotion from [User] Where UserName = '%1' ")
                         .arg(CSqlText::Esc(name)));
    // An unknown user gives an empty string; an empty stored mood gives the placeholder text.
    if (q.eof()) return {};
    const QString mood = q.fieldValue(QStringLiteral("Emotion"));
    return mood.isEmpty() ? QString::fromUtf16(kMoodPlaceholder) : mood;
}

void CSysBLL::SaveUserEmotion(CppSQLite3DB& db, QString name, QString text) {
    // Saving the placeholder is ignored, so an earlier mood stays in place.
    if (text == QString::fromUtf16(kMoodPlaceholder)) return;
    db.execDML(QStringLiteral("Update [User] Set Emotion='%1' Where UserName = '%2' ")
                   .arg(CSqlText::Esc(text), CSqlText::Esc(name)));
}

QString CSysBLL::GetHeadPic(CppSQLite3DB& db, QString name) {
    QString folder;
    GetCurrentDirectoryW(folder);
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("Select HeadPic from [User] Where UserName = '%1' ")
                         .arg(CSqlText::Esc(name)));
    if (q.eof()) return {};
    QString path = q.fieldValue(QStringLiteral("HeadPic"));
    // Pictures of the skin stay with the program wherever it was installed before.
    const qsizetype skin = path.indexOf(QStringLiteral("skin"));
    // Example: a stored D:\old\skin\head\1.png becomes skin\head\1.png here, then skin/head/1.png
    // below. It is then joined to the folder from GetCurrentDirectoryW.
    if (skin >= 0) path = path.mid(skin);
    path.replace(u'\\', u'/');
    // The stored text comes from the database, which anyone can edit: it names a picture in
    // the program folder or none at all, never a file elsewhere on the machine.
    const bool absolute = path.startsWith(u'/') || (path.size() >= 2 && path[1] == u':');
    const QString full = QDir::cleanPath(folder + path);
    // Empty, rooted, holding a .. part, or leaving the folder after cleanPath: any of these yields
    // an empty string rather than a path.
    if (path.isEmpty() || absolute || path.split(u'/').contains(QStringLiteral("..")) ||
        !full.startsWith(folder))
        return {};
    return full;
}

void CSysBLL::SaveHeadPic(CppSQLite3DB& db, QString name, QString path) {
    // An empty path leaves the stored picture unchanged.
    if (path.isEmpty()) return;
    QString folder;
    GetCurrentDirectoryW(folder);
    // Every occurrence of the folder text is removed, so a picture inside the folder is stored
    // relative to it. GetHeadPic joins the folder back on.
    path.remove(folder);
    db.execDML(QStringLiteral("Update [User] Set HeadPic='%1' Where UserName = '%2' ")
                   .arg(CSqlText::Esc(path), CSqlText::Esc(name)));
}
