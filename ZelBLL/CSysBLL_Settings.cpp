#include "CSysBLL.h"

QString CSysBLL::GetAppVersion(CppSQLite3DB& db) {
    CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo limit 1 "));
    if (q.eof()) return QStringLiteral("1.0.0.1");
    return q.fieldValue(QStringLiteral("Version"));
}

int CSysBLL::SaveNewAppVersion(CppSQLite3DB& db, QString version) {
    return db.execDML(QStringLiteral("update SystemInfo set Version='%1' ").arg(version));
}
