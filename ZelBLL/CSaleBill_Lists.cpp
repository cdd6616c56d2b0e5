#include "CSaleBill.h"

#include "CSafeQuery.h"
#include "CSqlText.h"
#include "CZazizIva.h"

namespace {

void logFailure(const QString& head, const CppSQLite3Exception& e, const QString& sql) {
    CZazizIva::WriteLog(head + QStringLiteral("\r\n%1\r\n%2").arg(e.errorMessage(), sql),
                        CZazizIva::enLogLevel1, true);
}

// The statement of an entry list or its total: the period, then project and customer only
// when they are given, then the ordering.
QString entryListSql(const QString& head, bool income, const QString& dateFrom,
                     const QString& dateTo, const QString& project, const QString& customer) {
    QString sql = CSqlText::Format(head, {CSqlText::Esc(dateFrom), CSqlText::Esc(dateTo)});
    if (!project.isEmpty())
        sql += CSqlText::Format(QStringLiteral("and  project='%s'"), {CSqlText::Esc(project)});
    if (!customer.isEmpty())
        sql += CSqlText::Format(QStringLiteral("  and customer='%s'"), {CSqlText::Esc(customer)});
    sql += income ? QStringLiteral("  order by incomeDate desc,id desc; ")
                  : QStringLiteral("  order by payoutDate desc,id desc; ");
    return sql;
}

}  // namespace

CppSQLite3Query CSaleBill::QueryIncomeList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                           QString project, QString customer) {
    const QString sql = entryListSql(
        QStringLiteral(" select * from  Income where incomeDate>= '%s' AND  incomeDate <='%s' "),
        true, dateFrom, dateTo, project, customer);
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryIncomeList执行查询错误。"));
}

CppSQLite3Query CSaleBill::QueryPayoutList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                           QString project, QString customer) {
    const QString sql = entryListSql(
        QStringLiteral(" select * from  Payout where payoutDate>= '%s'  AND  payoutDate <='%s' "),
        false, dateFrom, dateTo, project, customer);
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryPayoutList执行查询错误。"));
}

QString CSaleBill::queryTotalMoney(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                   QString project, QString customer, int type, bool* ok) {
    if (ok) *ok = true;
    const bool income = type == 1;
    const QString sql = entryListSql(
        income ? QStringLiteral(" select sum(money)  from  Income where incomeDate>= '%s' AND  "
                                "incomeDate <='%s' ")
               : QStringLiteral(" select sum(money) from  Payout where payoutDate>= '%s'  AND  "
                                "payoutDate <='%s'  "),
        income, dateFrom, dateTo, project, customer);
    try {
        return db.execScalarStr(sql);
    } catch (const CppSQLite3Exception& e) {
        logFailure(QString(), e, sql);
        if (ok) *ok = false;
        return QString();
    }
}

CppSQLite3Query CSaleBill::queryInOutByIds(CppSQLite3DB& db, QString ids, int type) {
    QString list;
    if (!CSqlText::IdList(ids, list)) {
        CZazizIva::WriteLog(QStringLiteral("\r\n编号列表不合法\r\n%1").arg(ids),
                            CZazizIva::enLogLevel1, true);
        return CppSQLite3Query();
    }
    const QString sql = CSqlText::Format(
        type == 1
            ? QStringLiteral(
                  " select a.id, a.incomeDate,a.project,a.customer,d.productName,d.productCode, "
                  "d.unit,d.quantity,d.price,d.money,d.remark from Income as a, IncomeDetail as d "
                  "where a.id=d.incomeId and a.id in(%s) union all select id, incomeDate,project,"
                  "customer, '' as productName,'' as productCode, '' as unit,'' as quantity,'' as "
                  "price,money,'' as remark from Income where  id in(%s) and id not in(select "
                  "incomeId from IncomeDetail);")
            : QStringLiteral(
                  " select a.id, a.payoutDate,a.project,a.customer,d.productName,d.productCode, "
                  "d.unit,d.quantity,d.price,d.money,d.remark from Payout as a, PayoutDetail as d "
                  "where a.id=d.payoutId and a.id in(%s) union all select id, payoutDate,project,"
                  "customer, '' as productName,'' as productCode, '' as unit,'' as quantity,'' as "
                  "price,money,'' as remark from Payout where id in(%s) and id not in(select "
                  "payoutId from PayoutDetail) ;"),
        {list, list});
    return CSafeQuery::RunShowingSql(db, sql, QString());
}

CppSQLite3Query CSaleBill::QueryProjectList(CppSQLite3DB& db, QString key, int type, int flag) {
    const QString k = CSqlText::Contains(key);
    const QString sql = CSqlText::Format(
        flag == 0
            ? QStringLiteral(
                  " select id,projectName as name,projectType,searchCode,createDate "
                  "from Project where projectType=%d  and (projectName LIKE "
                  "'%s' escape '\\' or searchCode LIKE '%s' escape '\\') and IsDelete = '0' order "
                  "by searchCode ;")
            : QStringLiteral(
                  " select id,projectName as name,projectType,searchCode,createDate "
                  "from Project where projectType=%d  and (projectName LIKE "
                  "'%s' escape '\\' or searchCode LIKE '%s' escape '\\') order by searchCode ;"),
        {CSqlText::Int(type), k, k});
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryProjectList执行查询错误。"));
}

CppSQLite3Query CSaleBill::QueryCustomerList(CppSQLite3DB& db, QString key, int kind) {
    // The built-in customers: the retail customer sells, the casual supplier supplies.
    QString builtIn;
    if (kind == 0)
        builtIn = QStringLiteral("customerName<>'零售客户' and customerName<>'零散供应商'");
    else if (kind == 1)
        builtIn = QStringLiteral("customerName<>'零散供应商'");
    else
        builtIn = QStringLiteral("customerName<>'零售客户'");
    const QString k = CSqlText::Contains(key);
    const QString sql = CSqlText::Format(
        QStringLiteral(
            " select id,customerName as name,searchCode,telephone,address,createDate,"
            "remark from Customer where isDelete <> 1 and %s and (customerName LIKE "
            "'%s' escape '\\' or searchCode LIKE '%s' escape '\\') order by searchCode ;"),
        {builtIn, k, k});
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryCustomerList执行查询错误。"));
}

CppSQLite3Query CSaleBill::queryCustomerInfo(CppSQLite3DB& db, QString key) {
    QString sql;
    if (key.isEmpty()) {
        sql = QStringLiteral(
            "select id,customerName,searchCode,custPerson,telephone,mobilephone,"
            "remark from Customer where id <> 2 and id <> 1 and isDelete <> 1 "
            "order by searchCode ,customerName;");
    } else {
        const QString k = CSqlText::Contains(key);
        sql = CSqlText::Format(
            QStringLiteral(
                "select id,customerName,searchCode,custPerson,telephone,mobilephone,"
                "remark from Customer where id <> 2 and id <> 1 and isDelete <> 1 and "
                "( customerName like '%s' escape '\\' or custPerson like '%s' escape '\\' or "
                "searchCode "
                "like '%s' escape '\\' or telephone like '%s' escape '\\' or mobilephone like "
                "'%s' escape '\\') order by searchCode ,customerName ;"),
            {k, k, k, k, k});
    }
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("queryCustomerInfo  "));
}

CppSQLite3Query CSaleBill::queryCustomerByIds(CppSQLite3DB& db, QString ids) {
    QString list;
    if (!CSqlText::IdList(ids, list)) {
        CZazizIva::WriteLog(QStringLiteral("queryCustomerByIds  \r\n编号列表不合法\r\n%1").arg(ids),
                            CZazizIva::enLogLevel1, true);
        return CppSQLite3Query();
    }
    const QString sql = CSqlText::Format(
        QStringLiteral("select customerName,custPerson,telephone,mobilephone,remark from Customer "
                       "where id in(%s);"),
        {list});
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("queryCustomerByIds  "));
}
