/*
 * Frame helpers over the caller's database: text cleaning, existence tests, single statements and
 * id-list checks. Each database failure is caught and turned into false, 0 with a message, or a
 * log line instead of being thrown.
 */
#include "CSysBLL.h"

#include "CZazizIva.h"

// Trims, then removes every ideographic space and maps quotes, "~" and "^" to "*" and "|", "%" and
// "," to their full-width forms. Example: "a'b,c" becomes "a*b，c".
void CSysBLL::GetSafeString(QString& text) {
    text = text.trimmed();
    text.remove(QChar(0x3000));
    text.replace(u'\'', u'*');
    text.replace(QChar(0x2018), u'*');
    text.replace(u'|', QChar(0xFF5C));
    text.replace(u'~', u'*');
    text.replace(u'%', QChar(0xFF05));
    text.replace(u'^', u'*');
    text.replace(QStringLiteral("\u2026\u2026"), QStringLiteral("*"));
    text.replace(QStringLiteral("\u2014\u2014"), QStringLiteral("*"));
    text.replace(u',', QChar(0xFF0C));
}

bool CSysBLL::IsExisted(CppSQLite3DB& db, const QString& sql) {
    try {
        return db.execScalar(sql) > 0;
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("1:%1\r\n2:%2\r\n3:sql=%3")
                                .arg(QStringLiteral("SQL执行失败!"), e.errorMessage(), sql),
                            CZazizIva::enLogLevel1, true);
        return false;
    }
}

int CSysBLL::ExecDML(CppSQLite3DB& db, const QString& sql, QString& errText) {
    errText.clear();
    try {
        db.execDML(sql);
        return 1;
    } catch (const CppSQLite3Exception& e) {
        errText =
            QStringLiteral("执行SQL时出错,sql:\r\n%1\r\nerr:\r\b%2").arg(sql, e.errorMessage());
        return 0;
    }
}

// An empty text passes, as does one made only of commas.
bool CSysBLL::IsIdList(const QString& ids) {
    for (const QChar c : ids) {
        if (!(c == u',' || (c >= u'0' && c <= u'9'))) return false;
    }
    return true;
}
