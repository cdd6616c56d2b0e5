/*
 * Builds and runs the SQLite queries behind the income and payout lists, their totals and paged
 * reads, and the project and customer pickers. entrySelectSql gives the columns, the inclusive
 * date period and the optional project and customer filters. entryListSql adds extra conditions
 * and the newest-first order, so full lists, pages and totals share one filter. Free text passes
 * through CSqlText::Esc or Contains before formatting, and id lists through CSqlText::IdList. List
 * reads hand failures to CSafeQuery::RunShowingSql, while the scalar and totals reads catch the
 * exception, log it with the SQL and report it through ok or a bool.
 */
#include "CSaleBill.h"

#include "CSafeQuery.h"
#include "CSqlText.h"
#include "CZazizIva.h"

namespace {

// Writes one log entry: the head, then the error message and the failing SQL, each after a CRLF;
// both callers here pass an empty head.
void logFailure(const QString& head, const CppSQLite3Exception& e, const QString& sql) {
    CZazizIva::WriteLog(head + QStringLiteral("\r\n%1\r\n%2").arg(e.errorMessage(), sql),
                        CZazizIva::enLogLevel1, true);
}

// The entries of a list or its totals: the columns, the period, then project and customer
// only when they are given.
QString entrySelectSql(bool income, const QString& columns, const QString& dateFrom,
                       const QString& dateTo, const QString& project, const QString& customer) {
    // QString::arg replaces only %1 here and leaves the '%s' markers, which CSqlText::Format then
    // fills in order with the escaped dates; both bounds are inclusive text comparisons on the
    // date column.
    const QString head = income ? QStringLiteral(
                                      " select %1 from  Income where incomeDate>= "
                                      "'%s' AND  incomeDate <='%s' ")
                                : QStringLiteral(
                                      " select %1 from  Payout where payoutDate>= "
                                      "'%s'  AND  payoutDate <='%s' ");
    QString sql =
        CSqlText::Format(head.arg(columns), {CSqlText::Esc(dateFrom), CSqlText::Esc(dateTo)});
    // An empty or null project or customer adds no condition at all, so it means "any", not
    // "blank".
    if (!project.isEmpty())
        sql += CSqlText::Format(QStringLiteral("and  project='%s'"), {CSqlText::Esc(project)});
    if (!customer.isEmpty())
        sql += CSqlText::Format(QStringLiteral("  and customer='%s'"), {CSqlText::Esc(customer)});
    return sql;
}

// The same in the list's order, newest date and then highest id first, with more conditions.
QString entryListSql(bool income, const QString& columns, const QString& dateFrom,
                     const QString& dateTo, const QString& project, const QString& customer,
                     const QString& more = QString()) {
    // `more` lands between the filters and the order clause, so it must begin with its own " and",
    // as the page condition does.
    return entrySelectSql(income, columns, dateFrom, dateTo, project, customer) + more +
           (income ? QStringLiteral("  order by incomeDate desc,id desc")
                   : QStringLiteral("  order by payoutDate desc,id desc"));
}

}  // namespace

// Every column of Income in list order with no limit; the payout twin below differs only in table
// and message.
CppSQLite3Query CSaleBill::QueryIncomeList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                           QString project, QString customer) {
    const QString sql =
        entryListSql(true, QStringLiteral("*"), dateFrom, dateTo, project, customer) +
        QStringLiteral("; ");
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryIncomeList执行查询错误。"));
}

CppSQLite3Query CSaleBill::QueryPayoutList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                           QString project, QString customer) {
    const QString sql =
        entryListSql(false, QStringLiteral("*"), dateFrom, dateTo, project, customer) +
        QStringLiteral("; ");
    return CSafeQuery::RunShowingSql(db, sql, QStringLiteral("QueryPayoutList执行查询错误。"));
}

// Type 1 reads Income and any other value reads Payout. ok is set true first, so a query that
// finds no rows still counts as a success; only an exception turns it false and returns an empty
// string.
QString CSaleBill::queryTotalMoney(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                   QString project, QString customer, int type, bool* ok) {
    if (ok) *ok = true;
    const bool income = type == 1;
    const QString sql =
        entrySelectSql(income, QStringLiteral("sum(money)"), dateFrom, dateTo, project, customer) +
        QStringLiteral("; ");
    try {
        return db.execScalarStr(sql);
    } catch (const CppSQLite3Exception& e) {
        logFailure(QString(), e, sql);
        if (ok) *ok = false;
        return QString();
    }
}

// Pages by keyset rather than offset: a page with a null afterDate is the first page, and afterId
// is read only when afterDate is given.
CppSQLite3Query CSaleBill::QueryEntryListPage(CppSQLite3DB& db, int type, QString dateFrom,
                                              QString dateTo, QString project, QString customer,
                                              QString afterDate, qint64 afterId, int limit) {
    const bool income = type == 1;
    const QString date = income ? QStringLiteral("incomeDate") : QStringLiteral("payoutDate");
    // The next page starts after the last row of the one before in the list's order. That
    // row's date is the page's last day: as the one upper bound of the date it makes the page
    // one short range of an index (with two, SQLite may take the period's and pass over every
    // row before the page again); only the rows of that one day are then told apart by id.
    const QString lastDay = afterDate.isNull() || dateTo < afterDate ? dateTo : afterDate;
    // Example: the last row of the page before had day D and id 42; with the upper bound now D,
    // the page keeps earlier days plus rows of day D below id 42, and no later day can slip in
    // through "id < 42". The date column name comes from the two fixed literals, so it needs no
    // escaping.
    const QString after =
        afterDate.isNull()
            ? QString()
            : CSqlText::Format(QStringLiteral(" and (%s < '%s' or id < %s)"),
                               {date, CSqlText::Esc(afterDate), QString::number(afterId)});
    // Only the five columns the list shows are read, and qMax makes a zero or negative limit ask
    // for one row.
    const QString sql =
        entryListSql(income, QStringLiteral("id,%1,project,money,customer").arg(date), dateFrom,
                     lastDay, project, customer, after) +
        QStringLiteral(" limit %1;").arg(qMax(1, limit));
    return CSafeQuery::RunShowingSql(db, sql,
                                     income ? QStringLiteral("QueryIncomeList执行查询错误。")
                                            : QStringLiteral("QueryPayoutList执行查询错误。"));
}

// count and total are reset before the query, so on failure the caller sees 0 and empty. sum over
// no rows is SQL NULL, which leaves total empty while count is 0. false means only that the
// statement threw.
bool CSaleBill::queryListTotals(CppSQLite3DB& db, QString dateFrom, QString dateTo, QString project,
                                QString customer, int type, int& count, QString& total) {
    const bool income = type == 1;
    const QString sql = entrySelectSql(income, QStringLiteral("count(*),sum(money)"), dateFrom,
                                       dateTo, project, customer) +
                        QStringLiteral("; ");
    count = 0;
    total.clear();
    try {
        CppSQLite3Query q = db.execQuery(sql);
        if (!q.eof()) {
            count = q.getIntField(0);
            total = q.fieldIsNull(1) ? QString() : q.getStringField(1);
        }
        return true;
    } catch (const CppSQLite3Exception& e) {
        logFailure(QString(), e, sql);
        return false;
    }
}

// The first half of the union gives one row per detail line; the second gives entries with no
// details one row each, with blank product columns and the entry's own money. The checked list
// fills both %s markers. Type 1 means income, anything else payout.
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

// Contains turns the key into a LIKE pattern with backslash as the escape character, matched
// against the name or the search code. flag 0 keeps only rows with IsDelete '0', while any other
// flag also lists deleted projects.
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
    // kind 0 hides both built-in customers, kind 1 keeps the retail customer, and any other kind
    // keeps the casual supplier.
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

// Customers 1 and 2 and deleted rows are always left out. An empty key lists all the rest,
// otherwise the key may match any of five columns, and the order is search code and then name.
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

// No isDelete condition and no order clause, so deleted customers in the list are returned and
// rows need not follow the list's order.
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
