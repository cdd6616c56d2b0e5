/*
 * Keeps program-wide settings in two stores: the single-row SystemInfo table, read from its first
 * row and updated without a WHERE clause, and the SysSetting table of key-value rows keyed by
 * SettingType. The SysSetting helpers fill in a default or create a row on first use, so a missing
 * key is not reported as an error. SysSetting keys and values are escaped with CSqlText::Esc
 * before being placed into the statement text. Several methods have no try block and let
 * CppSQLite3 exceptions reach the caller.
 */
#include "CSysBLL.h"

#include <QUuid>

#include "CZazizIva.h"
#include "TqbNumber.h"
#include "CSqlText.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// A stored -999 means the same as no row at all.
constexpr int kMissingState = -999;

// The columns of SystemInfo as the database declares them (empty when the table is missing).
QStringList systemInfoColumns(CppSQLite3DB& db) {
    QStringList columns;
    CppSQLite3Query q = db.execQuery(QStringLiteral("PRAGMA table_info(SystemInfo);"));
    while (!q.eof()) {
        columns.append(q.fieldValue(QStringLiteral("name")));
        q.nextRow();
    }
    return columns;
}

}  // namespace

// No try: a query error throws to the caller, while an empty table gives 1.0.0.1.
QString CSysBLL::GetAppVersion(CppSQLite3DB& db) {
    CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo limit 1 "));
    if (q.eof()) return QStringLiteral("1.0.0.1");
    return q.fieldValue(QStringLiteral("Version"));
}

int CSysBLL::SaveNewAppVersion(CppSQLite3DB& db, QString version) {
    return db.execDML(
        QStringLiteral("update SystemInfo set Version='%1' ").arg(CSqlText::Esc(version)));
}

void CSysBLL::GetUserGUID(CppSQLite3DB& db, QString& guid, QString marker) {
    // marker is cut to 10 characters, e.g. "ABCDEFGHIJKL" becomes "ABCDEFGHIJ", and is appended
    // after a '-' only to a newly made GUID, never to a stored one.
    if (marker.size() > 10) marker.truncate(10);
    guid.clear();
    CppSQLite3Query q = db.execQuery(QStringLiteral("SELECT SysGUID  FROM SystemInfo LIMIT 1;"));
    if (!q.eof()) guid = q.fieldValue(QStringLiteral("SysGUID"));
    // The read is finalized before SetUserGUID may write to the same table.
    q.finalize();
    if (!guid.isEmpty()) return;

    const QUuid id = QUuid::createUuid();
    // Lower-case hex without braces; data1, data2 and data3 carry no zero padding, so the text can
    // be shorter than 36 characters.
    guid = QString::asprintf("%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x", unsigned(id.data1),
                             unsigned(id.data2), unsigned(id.data3), unsigned(id.data4[0]),
                             unsigned(id.data4[1]), unsigned(id.data4[2]), unsigned(id.data4[3]),
                             unsigned(id.data4[4]), unsigned(id.data4[5]), unsigned(id.data4[6]),
                             unsigned(id.data4[7]));
    if (!marker.isEmpty()) guid += u'-' + marker;
    SetUserGUID(db, guid);
}

void CSysBLL::SetUserGUID(CppSQLite3DB& db, QString& guid) {
    db.execDML(QStringLiteral("UPDATE  SystemInfo SET SysGUID='%1' ").arg(CSqlText::Esc(guid)));
}

QString CSysBLL::GetSysSetting(CppSQLite3DB& db, QString key) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT SettingVal FROM  SysSetting  WHERE SettingType='%1' ")
                         .arg(CSqlText::Esc(key)));
    // A missing key reads as "2", not as empty.
    if (q.eof()) return QStringLiteral("2");
    return q.fieldValue(QStringLiteral("SettingVal"));
}

// Counts first, then runs an INSERT for a new key or an UPDATE for an existing one; the result is
// the row count execDML reports.
int CSysBLL::UpdateSysSetting(CppSQLite3DB& db, QString key, QString value) {
    const int count =
        db.execScalar(QStringLiteral("SELECT COUNT(*)  FROM  SysSetting  WHERE SettingType='%1' ")
                          .arg(CSqlText::Esc(key)));
    if (count < 1)
        return db.execDML(
            QStringLiteral("INSERT INTO  SysSetting (SettingType,SettingVal) VALUES('%1' ,'%2' )")
                .arg(CSqlText::Esc(key), CSqlText::Esc(value)));
    return db.execDML(
        QStringLiteral("UPDATE SysSetting SET SettingVal='%1' WHERE SettingType='%2' ")
            .arg(CSqlText::Esc(value), CSqlText::Esc(key)));
}

int CSysBLL::GetSysSettingForint(CppSQLite3DB& db, QString key, int defaultValue) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT SettingVal FROM  SysSetting  WHERE SettingType='%1' ")
                         .arg(CSqlText::Esc(key)));
    if (q.eof()) return defaultValue;
    // getIntField also falls back to defaultValue when the stored value is NULL.
    return q.getIntField(QStringLiteral("SettingVal"), defaultValue);
}

QString CSysBLL::GetSysSettingForCString(CppSQLite3DB& db, QString key, QString defaultValue) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT SettingVal FROM  SysSetting  WHERE SettingType='%1' ")
                         .arg(CSqlText::Esc(key)));
    if (q.eof()) return defaultValue;
    return q.fieldValue(QStringLiteral("SettingVal"));
}

// -1 means unset: the kind is then taken from the sale bills, 2 only when type-2 bills outnumber
// type-1 bills, and saved so later calls read it directly. Example: 3 of type 1 and 5 of type 2
// store and return 2, while a tie such as 0 and 0 gives 1.
int CSysBLL::GetSysSetting_SaleBillType(CppSQLite3DB& db) {
    const int stored = GetSysSettingForint(db, QStringLiteral("BillType"), -1);
    if (stored != -1) return stored;
    const int first =
        db.execScalar(QStringLiteral("SELECT COUNT(*) AS S  FROM SaleBills WHERE BillType=1;"));
    const int second =
        db.execScalar(QStringLiteral("SELECT COUNT(*) AS S  FROM SaleBills WHERE BillType=2;"));
    const int kind = second > first ? 2 : 1;
    UpdateSysSetting(db, QStringLiteral("BillType"), QString::number(kind));
    return kind;
}

int CSysBLL::GetFunState(CppSQLite3DB& db, QString name) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT * FROM SysSetting WHERE SettingType='%1' ")
                         .arg(CSqlText::Esc(name)));
    const bool found = !q.eof();
    const int state =
        found ? TqbNumber::leadingInt(q.fieldValue(QStringLiteral("SettingVal"))) : kMissingState;
    q.finalize();
    // Any other value is returned as read; otherwise the key is set to 0 and 0 is returned.
    if (state != kMissingState) return state;
    // A stored -999 is reset in place rather than joined by a second row of the same key.
    if (found)
        db.execDML(QStringLiteral("UPDATE  SysSetting Set SettingVal='0' WHERE  SettingType='%1' ")
                       .arg(CSqlText::Esc(name)));
    else
        db.execDML(QStringLiteral("INSERT INTO SysSetting(SettingType,SettingVal)VALUES('%1',0);")
                       .arg(CSqlText::Esc(name)));
    return 0;
}

int CSysBLL::SetFunState(CppSQLite3DB& db, QString name, int state) {
    // Called first so the key is sure to exist, since the UPDATE below would otherwise change no
    // row. The method always returns 1.
    GetFunState(db, name);
    db.execDML(QStringLiteral("UPDATE  SysSetting Set SettingVal='%1' WHERE  SettingType='%2' ")
                   .arg(QString::number(state), CSqlText::Esc(name)));
    return 1;
}

void CSysBLL::AddUsedHour(CppSQLite3DB& db, double hours) {
    try {
        // The hours are written with three decimals, e.g. 1.5 adds 1.500; exceptions of any type
        // are only logged.
        db.execDML(QStringLiteral("UPDATE SystemInfo SET TotalHour=TotalHour+") +
                   QString::asprintf("%.03f", hours));
    } catch (...) {
        logLine(QStringLiteral("CSysBLL::AddUsedHour() 异常."));
    }
}

double CSysBLL::GetUsedHour(CppSQLite3DB& db) {
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("SELECT TotalHour FROM SystemInfo"));
        if (q.eof()) return 0.0;
        return q.getFloatField(QStringLiteral("TotalHour"), 0.0);
    } catch (...) {
        logLine(QStringLiteral("CSysBLL::GetUsedHour() 异常."));
        return 0.0;
    }
}

void CSysBLL::UpdateSysFreeTime(CppSQLite3DB& db, QString value) {}

// text joins Version, TotalHour and FreeHour with '~', e.g. "2.1~12.5~30"; the result is 1 when a
// row was read and 0 otherwise.
int CSysBLL::GetStoreInfo(CppSQLite3DB& db, QString& industry, QString& email, QString& text) {
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral(
            "select Industry,OperMode,Email,Version,TotalHour,FreeHour from SystemInfo "));
        if (q.eof()) return 0;
        industry = q.fieldValue(QStringLiteral("Industry"));
        email = q.fieldValue(QStringLiteral("Email"));
        text = q.fieldValue(QStringLiteral("Version")) + u'~' +
               q.fieldValue(QStringLiteral("TotalHour")) + u'~' +
               q.fieldValue(QStringLiteral("FreeHour"));
        return 1;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetStoreInfo Err:%1").arg(e.errorMessage()));
        return 0;
    }
}

int CSysBLL::IsUseDiscountRate(CppSQLite3DB& db) {
    try {
        // NULL rates count as 1, that is no discount; one bill below 1 in purchases or sales
        // returns 1, with purchases checked first.
        if (!db.execQuery(QStringLiteral("select * from PurBills where ifnull(DisCountRate,1)<1;"))
                 .eof())
            return 1;
        if (!db.execQuery(QStringLiteral("select * from SaleBills where ifnull(DisCountRate,1)<1;"))
                 .eof())
            return 1;
        return 0;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("IsUseDiscountRate Err:%1").arg(e.errorMessage()));
        return 0;
    }
}

int CSysBLL::GetSystemInfoPercent(CppSQLite3DB& db, QString& unused) {
    // Each filled field adds 17: five profile fields plus one for SafeEmail or Field3, up to 102,
    // which is capped. Example: four filled profile fields and no contact give 68, while all six
    // give 102, returned as 100.
    int percent = 0;
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo "));
        if (q.eof()) return 0;
        for (const char16_t* column :
             {u"Industry", u"CompanyName", u"OperMode", u"StoreAddress", u"Contact"}) {
            if (!q.fieldValue(QString::fromUtf16(column)).isEmpty()) percent += 17;
        }
        if (!q.fieldValue(QStringLiteral("SafeEmail")).isEmpty() ||
            !q.fieldValue(QStringLiteral("Field3")).isEmpty())
            percent += 17;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSystemInfoPercent Error:%1").arg(e.errorMessage()));
    }
    return qMin(percent, 100);
}

QString CSysBLL::GetSystemInfo(CppSQLite3DB& db, QString column) {
    try {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo "));
        if (q.eof()) return {};
        // Checked first so an unknown column is logged with its name and gives an empty string; no
        // row gives empty as well.
        if (q.fieldIndex(column) < 0) {
            logLine(QStringLiteral("GetSystemInfo Error:%1")
                        .arg(QStringLiteral("no such column: %1").arg(column)));
            return {};
        }
        return q.fieldValue(column);
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("GetSystemInfo Error:%1").arg(e.errorMessage()));
        return {};
    }
}

int CSysBLL::SaveSystemInfo(CppSQLite3DB& db, QString column, QString value) {
    GetSafeString(column);
    GetSafeString(value);
    // 0 for an empty column name, -1 for a missing table, unknown column or SQL error, and 1 once
    // the update ran.
    if (column.isEmpty()) return 0;
    try {
        // The column name cannot be bound; only a name the table really has reaches SQL.
        const QStringList columns = systemInfoColumns(db);
        if (columns.isEmpty()) {
            logLine(QStringLiteral("SaveSystemInfo Error:no such table: SystemInfo"));
            return -1;
        }
        // Compared without case, as SQLite itself treats column names.
        if (!columns.contains(column, Qt::CaseInsensitive)) {
            logLine(QStringLiteral("SaveSystemInfo Error:no such column: %1").arg(column));
            return -1;
        }
        db.execDML(QStringLiteral("update SystemInfo set %1 = '%2' ").arg(column, value));
        return 1;
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("SaveSystemInfo Error:%1").arg(e.errorMessage()));
        return -1;
    }
}
