/*
 * Reads and writes the current industry and the product types chosen for it, using three tables:
 * the SystemInfo settings row, the user's chosen types in UserSelProdType, and the SystemProdType
 * catalogue. Most reads of UserSelProdType filter on "Industry in (select Industry from
 * SystemInfo)", so whatever industry SystemInfo holds decides which chosen types are visible.
 * SaveIndustryInfo relabels the chosen types before it changes SystemInfo, which keeps them linked
 * to the new industry. Multi-statement writes open a CSavepoint and call release() after their
 * statements have run. Only some methods catch CppSQLite3Exception and log it; the others let it
 * reach the caller.
 */
#include "CSysBLL.h"

#include <QUrl>

#include "CBoundSql.h"
#include "CClock.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSafeQuery.h"
#include "CSavepoint.h"
#include "CZazizIva.h"

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Used only when TQBMain.ini has no ProdPackServer entry under SYSCONFIG.
const char* const kDefaultPackServer = "http://download.veltranebrivo.example";

}  // namespace

// Looks only at the first SystemInfo row, and is true only when its Industry is non-empty and also
// names at least one catalogue type.
bool CSysBLL::IsSelectIndustry(CppSQLite3DB& db) {
    CppSQLite3Query q = db.execQuery(QStringLiteral("select * from SystemInfo"));
    if (q.eof()) return false;
    const QString industry = q.getStringField(QStringLiteral("Industry"), QString());
    q.finalize();
    if (industry.isEmpty()) return false;
    CppSQLite3Query n = CBoundSql::Query(
        db, QStringLiteral("select count(*) as cnt from SystemProdType where TypeName = ?"),
        {industry});
    return !n.eof() && n.getIntField(QStringLiteral("cnt"), 0) > 0;
}

// Without a SystemInfo row, inserts one with a fixed Version and today as both dates. Otherwise it
// updates the existing row and keeps both dates. The download flag is stored in Field1, and the
// second parameter is never read. Returns the status of the insert or of the SystemInfo update.
int CSysBLL::SaveIndustryInfo(CppSQLite3DB& db, QString industry, QString /*unused*/,
                              QString operMode, QString companyName, QString downloadFlag,
                              QString storeAddress, QString contact) {
    const bool hasRow = !db.execQuery(QStringLiteral("select * from SystemInfo")).eof();
    if (!hasRow) {
        const QString today = CTime2CString(CClock::Now());
        return CBoundSql::Exec(
            db,
            QStringLiteral("insert into [SystemInfo](Industry,CompanyName,OperMode,Version,Field1,"
                           "StoreAddress,Contact,CreateDate,LastUpdateDate) values(?,?,?,"
                           "'1.0.0.1',?,?,?,?,?)"),
            {industry, companyName, operMode, downloadFlag, storeAddress, contact, today, today});
    }
    CSavepoint unit(db);
    // Must run before the SystemInfo update, because the subquery still reads the old industry
    // here; run afterwards, it would match the new name and leave the old industry's chosen types
    // unreachable.
    CBoundSql::Exec(db,
                    QStringLiteral("Update UserSelProdType set Industry=? where Industry in "
                                   "(select Industry from SystemInfo)"),
                    {industry});
    // Has no WHERE clause, so every SystemInfo row takes the new values.
    const int status = CBoundSql::Exec(
        db,
        QStringLiteral("update SystemInfo set Industry=?,CompanyName =?, OperMode=?,Field1 =?,"
                       "StoreAddress =?,Contact =?"),
        {industry, companyName, operMode, downloadFlag, storeAddress, contact});
    unit.release();
    return status;
}

// Returns 0 without writing when this type is already chosen for this industry. A new row gets
// today as CreateDate and a fixed early LastUpdateDate instead of today.
int CSysBLL::SaveSysProdInfo(CppSQLite3DB& db, QString industry, QString typeName) {
    if (CBoundSql::Scalar(db,
                          QStringLiteral("select count(*) from UserSelProdType where TypeName =? "
                                         "and Industry=?"),
                          {typeName, industry}) > 0)
        return 0;
    return CBoundSql::Exec(db,
                           QStringLiteral("insert into UserSelProdType (TypeName,Industry,"
                                          "CreateDate,LastUpdateDate) values (?,?,?,'2000-01-01')"),
                           {typeName, industry, CTime2CString(CClock::Now())});
}

// Only touches a type already chosen for this industry; for an unchosen pair it returns 0 and
// inserts nothing.
int CSysBLL::UpdateSysProdNetPriceDate(CppSQLite3DB& db, QString industry, QString typeName,
                                       QString date) {
    if (CBoundSql::Scalar(db,
                          QStringLiteral("select count(1) from UserSelProdType where TypeName =? "
                                         "and Industry=?"),
                          {typeName, industry}) <= 0)
        return 0;
    return CBoundSql::Exec(db,
                           QStringLiteral("update UserSelProdType set LastUpdateDate=? where "
                                          "TypeName =? and Industry=?"),
                           {date, typeName, industry});
}

// Lists the names of the current industry's chosen types that are still unimported (IsImport = 0);
// the list is emptied first, so it ends up empty when there are none.
void CSysBLL::GetIndustryInfo(CppSQLite3DB& db, QStringList& typeNames) {
    typeNames.clear();
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("select * from UserSelProdType where IsImport = 0 and Industry in (select "
                       "Industry from SystemInfo)"));
    for (; !q.eof(); q.nextRow())
        typeNames << q.getStringField(QStringLiteral("TypeName"), QStringLiteral(""));
    q.finalize();
}

QString CSysBLL::GetIndustryURL(CppSQLite3DB& db, QString typeName) {
    QString server = CIniFile::GetPrivateProfileString(
        QStringLiteral("SYSCONFIG"), QStringLiteral("ProdPackServer"),
        QString::fromUtf8(kDefaultPackServer), CPlatform::ProgramFolder() + "TQBMain.ini");
    while (server.endsWith(u'/')) server.chop(1);
    // A name that the catalogue lacks may hold any character: it goes into the path encoded.
    const QString code =
        QString::fromUtf8(QUrl::toPercentEncoding(GetSearchCodeByName(db, typeName)));
    return server + QStringLiteral("/qln/") + code + QStringLiteral(".rar");
}

// With an empty date it marks the type imported; otherwise it only sets LastUpdateDate. Either way
// it matches the type name in every industry, not just the current one.
int CSysBLL::UpDateSysProdTypeFlag(CppSQLite3DB& db, QString typeName, QString date) {
    if (date.isEmpty())
        return CBoundSql::Exec(
            db, QStringLiteral("Update UserSelProdType set IsImport = 1 where TypeName = ?"),
            {typeName});
    return CBoundSql::Exec(
        db, QStringLiteral("Update UserSelProdType set LastUpdateDate=? where TypeName = ?"),
        {date, typeName});
}

// Hands the open cursor to the caller, who steps and finalizes it.
CppSQLite3Query CSysBLL::GetSysProdTypeInfo(CppSQLite3DB& db) {
    return db.execQuery(QStringLiteral(
        "select * from UserSelProdType where Industry in (select Industry from SystemInfo)"));
}

// Builds each item as "Industry;TypeName;SearchCode;LastUpdateDate" and returns how many there
// are. The inner join drops chosen types that have no catalogue row.
int CSysBLL::GetUserSelProdTypeInfo(CppSQLite3DB& db, QStringList& items) {
    items.clear();
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("select u.*, s.SearchCode as SearchCode from UserSelProdType u, "
                       "SystemProdType s where u.Industry in (select Industry from SystemInfo) "
                       "and u.TypeName=s.TypeName"));
    for (; !q.eof(); q.nextRow()) {
        items << QStringList(
                     {q.getStringField(QStringLiteral("Industry"), QStringLiteral("")),
                      q.getStringField(QStringLiteral("TypeName"), QStringLiteral("")),
                      q.getStringField(QStringLiteral("SearchCode"), QStringLiteral("")),
                      q.getStringField(QStringLiteral("LastUpdateDate"), QStringLiteral(""))})
                     .join(u';');
    }
    q.finalize();
    return int(items.size());
}

CppSQLite3Query CSysBLL::GetSysIndustry(CppSQLite3DB& db) {
    return db.execQuery(QStringLiteral("select * from SystemInfo"));
}

// Falls back to the name itself when the catalogue has no such type. When there are several
// matches, the first row's SearchCode wins, even if it is empty.
QString CSysBLL::GetSearchCodeByName(CppSQLite3DB& db, QString typeName) {
    CppSQLite3Query q = CBoundSql::Query(
        db, QStringLiteral("select * from SystemProdType where TypeName = ?"), {typeName});
    if (q.eof()) return typeName;
    return q.getStringField(QStringLiteral("SearchCode"), QStringLiteral(""));
}

// Gives 0 both when SystemInfo is empty and when the first row's IsIncludeNet is 0.
int CSysBLL::GetIsIncludeNetProd(CppSQLite3DB& db) {
    CppSQLite3Query q =
        db.execQuery(QStringLiteral(" SELECT IsIncludeNet FROM SystemInfo LIMIT 1;"));
    return q.eof() ? 0 : q.getIntField(QStringLiteral("IsIncludeNet"), 0);
}

int CSysBLL::UpdateIsIncludeNetProd(CppSQLite3DB& db, int value) {
    // Like the Field1 update below, this carries no WHERE clause and sets every SystemInfo row.
    return CBoundSql::Exec(db, QStringLiteral(" UPDATE SystemInfo SET  IsIncludeNet=? ;"), {value});
}

int CSysBLL::UpdateSysDownLaodFlag(CppSQLite3DB& db, QString flag) {
    return CBoundSql::Exec(db, QStringLiteral(" UPDATE SystemInfo SET  Field1=? ;"), {flag});
}

// For each unimported chosen type of the given industry, deletes that type's non-local products.
// It stops at the first negative status and returns the status of the last delete, or 0 when the
// industry has no such types.
int CSysBLL::DeleteImportData(CppSQLite3DB& db, QString industry) {
    CSavepoint unit(db);
    CppSQLite3Query q = CBoundSql::Query(
        db, QStringLiteral("select * from UserSelProdType where Industry =? and IsImport = 0"),
        {industry});
    int status = 0;
    for (; !q.eof(); q.nextRow()) {
        status = CBoundSql::Exec(
            db, QStringLiteral("delete from Products where TypeName =? and IsLocal =0 "),
            {q.getStringField(QStringLiteral("TypeName"), QStringLiteral(""))});
        if (status < 0) break;
    }
    q.finalize();
    unit.release();
    return status;
}

// Clears the industry, every non-local product and every chosen type in one savepoint. Returns 1
// when all three ran, and -1 after logging when one of them threw.
int CSysBLL::DeleteIndustryType(CppSQLite3DB& db) {
    try {
        CSavepoint unit(db);
        db.execDML(QStringLiteral("UPDATE SystemInfo SET Industry='';"));
        db.execDML(QStringLiteral("DELETE FROM Products WHERE IsLocal=0"));
        db.execDML(QStringLiteral("DELETE FROM UserSelProdType;"));
        unit.release();
        return 1;
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("DeleteIndustryType Err:%1").arg(e.errorMessage()));
        return -1;
    }
}

CppSQLite3Query CSysBLL::GetSystemProdType(CppSQLite3DB& db, QString typeName, int parentId) {
    return CSafeQuery::RunBound(
        db, QStringLiteral("select *from SystemProdType where TypeName =? and ParentID = ?"),
        {typeName, parentId}, QStringLiteral("GetSystemProdType:"));
}

// Pairs the settings row with the catalogue type named by its Industry. Returns 0 when nothing
// matches, leaving both outputs unchanged; otherwise it takes the first pair and returns 1.
int CSysBLL::GetUserGuidAndSelType(CppSQLite3DB& db, QString& guid, QString& typeCode) {
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("SELECT A.SysGUID AS GUID,B.Code AS TypeID FROM SystemInfo AS A "
                       ",SystemProdType AS B WHERE A.Industry = B.TypeName"));
    if (q.eof()) return 0;
    guid = q.getStringField(QStringLiteral("GUID"), QStringLiteral(""));
    typeCode = q.getStringField(QStringLiteral("TypeID"), QStringLiteral(""));
    q.finalize();
    return 1;
}

// Returns 1 when the catalogue table does not exist yet, otherwise how many catalogue rows carry
// this fixed type name, and -1 on a database error.
int CSysBLL::IsExistNewColthing(CppSQLite3DB& db) {
    try {
        if (!db.tableExists(QStringLiteral("SystemProdType"))) return 1;
        return db.execScalar(
            QStringLiteral("Select count(*) from SystemProdType where TypeName = '服装鞋帽';"));
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("IsExistNewColthing:%1").arg(e.errorMessage()));
        return -1;
    }
}
