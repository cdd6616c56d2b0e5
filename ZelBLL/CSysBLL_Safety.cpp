/*
 * Reads and writes single fields of the SystemInfo table, such as the contact email, the Field3,
 * Field4 and Field5 values, and builds a listing of user names with their passwords. Every UPDATE
 * here has no WHERE clause, so SystemInfo is treated as one row and each write sets that column on
 * all rows, while reads look only at the first row. Each public method catches
 * CppSQLite3Exception, logs it and returns an empty value, 0 or -1, so for the readers an error
 * looks the same as an unset value.
 */
#include "CSysBLL.h"

#include "CSqlText.h"

#include "CZazizIva.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The one profile column that a reader asks for; empty when there is no row.
QString firstRowColumn(CppSQLite3DB& db, const QString& sql, const QString& column) {
    // No catch here: a failing query throws to the calling method, which logs it.
    CppSQLite3Query q = db.execQuery(sql);
    return q.eof() ? QString() : q.fieldValue(column);
}

}  // namespace

QString CSysBLL::GetEmail(CppSQLite3DB& db) {
    try {
        return firstRowColumn(db, QStringLiteral("select Email from SystemInfo "),
                              QStringLiteral("Email"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSafeEmail Error:%1").arg(e.errorMessage()));
        return {};
    }
}

QString CSysBLL::GetSafeEmail(CppSQLite3DB& db) {
    try {
        return firstRowColumn(db, QStringLiteral("select SafeEmail from SystemInfo "),
                              QStringLiteral("SafeEmail"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSafeEmail Error:%1").arg(e.errorMessage()));
        return {};
    }
}

QString CSysBLL::GetSafeQQ(CppSQLite3DB& db) {
    try {
        return firstRowColumn(db, QStringLiteral("select Field3 from SystemInfo "),
                              QStringLiteral("Field3"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSafeQQ Error:%1").arg(e.errorMessage()));
        return {};
    }
}

void CSysBLL::UpdateSafeEmail(CppSQLite3DB& db, QString address) {
    GetSafeString(address);
    try {
        db.execDML(QStringLiteral("update SystemInfo set Email = '%1' ").arg(address));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("UpdateSafeEmail Error:%1").arg(e.errorMessage()));
    }
}

void CSysBLL::UpdateSafeQQ(CppSQLite3DB& db, QString qq) {
    GetSafeString(qq);
    try {
        db.execDML(QStringLiteral("update SystemInfo set Field3 = '%1' ").arg(qq));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("UpdateSafeQQ Error:%1").arg(e.errorMessage()));
    }
}

int CSysBLL::SaveQQ(CppSQLite3DB& db, QString qq) {
    // Stored exactly as given; quoting only keeps an apostrophe inside the literal.
    try {
        // Returns the number of rows changed as execDML reports it, or -1 after logging.
        return db.execDML(
            QStringLiteral("UPDATE SystemInfo set Field3 = '%1';").arg(CSqlText::Esc(qq)));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("SaveQQ:%1").arg(e.errorMessage()));
        return -1;
    }
}

// 1 when the first SystemInfo row has a non-empty Email or Field3; no row, both empty or an error
// give 0.
int CSysBLL::IsHaveSafeEmailQQ(CppSQLite3DB& db) {
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo "));
        if (q.eof()) return 0;
        return (!q.fieldValue(QStringLiteral("Email")).isEmpty() ||
                !q.fieldValue(QStringLiteral("Field3")).isEmpty())
                   ? 1
                   : 0;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("IsHaveSafeEmailQQ Error:%1").arg(e.errorMessage()));
        return 0;
    }
}

int CSysBLL::ValidateSafeEmail(CppSQLite3DB& db, QString text) {
    GetSafeString(text);
    // An empty input is rejected before the query, so it can never match a column that is itself
    // empty.
    if (text.isEmpty()) return 0;
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo "));
        if (q.eof()) return 0;
        // Exact, case-sensitive comparison of the whole text as GetSafeString leaves it; either
        // column matching is enough.
        return (text == q.fieldValue(QStringLiteral("Email")) ||
                text == q.fieldValue(QStringLiteral("Field3")))
                   ? 1
                   : 0;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("ValidateSafeEmail Error:%1").arg(e.errorMessage()));
        return 0;
    }
}

// One line per user whose IsDisable and IsDelete are not 1, each holding the name and the quoted
// password and ending in CRLF.
QString CSysBLL::GetUserPsw(CppSQLite3DB& db) {
    QString text;
    try {
        // A user whose flags were never set (NULL) is an ordinary enabled user and is listed.
        CppSQLite3Query q = db.execQuery(QStringLiteral(
            "select * from User where ifnull(IsDisable,0) != 1 AND ifnull(IsDelete,0) != 1 "));
        while (!q.eof()) {
            text += q.fieldValue(QStringLiteral("UserName")) + QStringLiteral(" 的密码是：\"") +
                    q.fieldValue(QStringLiteral("Password")) + QStringLiteral("\"\r\n");
            q.nextRow();
        }
    } catch (const CppSQLite3Exception& e) {
        // Lines gathered before an error are kept, so the returned text may be partial.
        logLine(QStringLiteral("GetUserPsw Error:%1").arg(e.errorMessage()));
    }
    return text;
}

// Reads Field5 of the first row only, through LIMIT 1.
QString CSysBLL::GetKuaipanAccount(CppSQLite3DB& db) {
    try {
        return firstRowColumn(db, QStringLiteral("select * from SystemInfo limit 1 "),
                              QStringLiteral("Field5"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetKuaipanAccount Error:%1").arg(e.errorMessage()));
        return {};
    }
}

void CSysBLL::SaveKuaipanAccount(CppSQLite3DB& db, QString account) {
    GetSafeString(account);
    try {
        db.execDML(QStringLiteral("update SystemInfo set Field5='%1' ").arg(account));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("SaveKuaipanAccount Error:%1").arg(e.errorMessage()));
    }
}

// Field4 wins; when it is empty the company name stands in, and with no row the result is empty.
QString CSysBLL::GetSMSSign(CppSQLite3DB& db) {
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo limit 1 "));
        if (q.eof()) return {};
        const QString sign = q.fieldValue(QStringLiteral("Field4"));
        return sign.isEmpty() ? q.fieldValue(QStringLiteral("CompanyName")) : sign;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSMSSign Error:%1").arg(e.errorMessage()));
        return {};
    }
}

void CSysBLL::SaveSMSSign(CppSQLite3DB& db, QString sign) {
    GetSafeString(sign);
    try {
        db.execDML(QStringLiteral("update SystemInfo set Field4='%1' ").arg(sign));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("SaveSMSSign Error:%1").arg(e.errorMessage()));
    }
}
