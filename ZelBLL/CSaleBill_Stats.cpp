#include "CSaleBill.h"

#include <cmath>

#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"
#include "CSafeQuery.h"
#include "CSqlText.h"

namespace {

void logError(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The first day and the last day (as text, "-31" for every month) of the month or the year
// that the date text begins with.
void monthBounds(const QString& month, QString& from, QString& to) {
    from = month + QStringLiteral("-01");
    to = month + QStringLiteral("-31");
}
void yearBounds(const QString& year, QString& from, QString& to) {
    from = year + QStringLiteral("-01-01");
    to = year + QStringLiteral("-12-31");
}

// The summary columns come back as text; no rows give SQL NULL, read as "0".
QString summaryText(const CppSQLite3Query& q, const QString& column) {
    const QString text = q.eof() ? QString() : q.fieldValue(column);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// The largest absolute sum with its fraction dropped (1500.75 gives 1500). Read as a number
// first, so that a value SQLite writes with an exponent is not cut at its decimal point.
qint64 wholePart(const QString& text) {
    const double value = TqbNumber::leadingDouble(text);
    if (!std::isfinite(value)) return 0;
    return static_cast<qint64>(std::trunc(value));
}

// Runs one statement whose rows carry the totals of the whole result in extra columns
// (window aggregates over the grouped rows); `read` takes them from the first row, which the
// query stands on, and the caller then walks the rows. Summing in the same statement reads the
// entries once: a second summary statement over the same rows doubled the work. A failure
// leaves the caller's out values alone and puts the message in errText and the log.
template <class Read>
CppSQLite3Query rowsWithTotals(CppSQLite3DB& db, const QString& sql, QString& errText, Read read) {
    CppSQLite3Query result;
    try {
        result = db.execQuery(sql);
        read(result);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
        result = CppSQLite3Query();
    }
    return result;
}

// Shared by the daily and the monthly sums: the total and the largest absolute sum, read from
// the columns "sumTotal" and "absLargest" of the first row (no rows: 0 and 0).
CppSQLite3Query sumsWithTotals(CppSQLite3DB& db, const QString& sql, double& total, qint64& maxAbs,
                               QString& errText) {
    return rowsWithTotals(db, sql, errText, [&](const CppSQLite3Query& q) {
        const QString largest = summaryText(q, QStringLiteral("absLargest"));
        const QString whole = summaryText(q, QStringLiteral("sumTotal"));
        maxAbs = wholePart(largest);
        total = TqbNumber::leadingDouble(whole);
    });
}

QString entryTable(bool income) {
    return income ? QStringLiteral("Income") : QStringLiteral("Payout");
}
QString entryDateColumn(bool income) {
    return income ? QStringLiteral("incomeDate") : QStringLiteral("payoutDate");
}

// Distinct projects of the entries between two dates that stand in the project table.
QString projectsUsedSql(bool income, const QString& column, const QString& from,
                        const QString& to) {
    return QStringLiteral(
               "select %1 from %2 as a,project as p where "
               "a.project=p.projectName and a.%3 >= '%4' and a.%3 "
               "<= '%5' order by searchCode asc ;")
        .arg(column, entryTable(income), entryDateColumn(income), from, to);
}

QString projectCondition(const QString& project) {
    if (project.isEmpty()) return {};
    return QStringLiteral("and project = '%1'").arg(project);
}

}  // namespace

CppSQLite3Query CSaleBill::QueryIncomForGrid(CppSQLite3DB& db, QString date, QString project,
                                             double& total, qint64& maxAbs, QString& errText,
                                             int kind) {
    CSysBLL::GetSafeString(date);
    CSysBLL::GetSafeString(project);
    QString from, to;
    monthBounds(date.left(7), from, to);
    const QString condition = projectCondition(project);
    const bool income = kind != 0;
    const QString dateColumn = entryDateColumn(income);
    // Both sides name their date column "incomeDate" for the grid.
    const QString data =
        QStringLiteral(
            "select sum(money) as money,%1,sum(sum(money)) over () as sumTotal,"
            "max(abs(sum(money))) over () as absLargest from %2 where %3 >= '%4' and %3 <= '%5' %6 "
            "group by %3 order by %3")
            .arg(income ? dateColumn : dateColumn + QStringLiteral(" as incomeDate"),
                 entryTable(income), dateColumn, from, to, condition);
    return sumsWithTotals(db, data, total, maxAbs, errText);
}

CppSQLite3Query CSaleBill::QueryIncomMForGrid(CppSQLite3DB& db, QString date, QString project,
                                              double& total, qint64& maxAbs, QString& errText,
                                              int kind) {
    CSysBLL::GetSafeString(date);
    CSysBLL::GetSafeString(project);
    QString from, to;
    yearBounds(date.left(4), from, to);
    const QString condition = projectCondition(project);
    const bool income = kind != 0;
    const QString data =
        QStringLiteral(
            "select sum(money) as sMoney,strftime('%m',%1) as Month,sum(sum(money)) over () as "
            "sumTotal,max(abs(sum(money))) over () as absLargest from %2 where %1 >= '%3' and %1 "
            "<= "
            "'%4' %5 group by strftime('%m',%1) order by Month")
            .arg(entryDateColumn(income), entryTable(income), from, to, condition);
    return sumsWithTotals(db, data, total, maxAbs, errText);
}

CppSQLite3Query CSaleBill::QueryProjectForCom(CppSQLite3DB& db, QString date, QString& errText,
                                              int period, int kind) {
    CSysBLL::GetSafeString(date);
    QString from, to;
    if (period == 1)
        monthBounds(date.left(7), from, to);
    else
        yearBounds(date.left(4), from, to);
    return CSafeQuery::Run(
        db, projectsUsedSql(kind == 1, QStringLiteral("distinct(project)"), from, to), &errText);
}

CppSQLite3Query CSaleBill::QueryProjectForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                         int kind) {
    return CSafeQuery::Run(db,
                           projectsUsedSql(kind == 1, QStringLiteral("distinct(project) as name"),
                                           CSqlText::Esc(from), CSqlText::Esc(to)));
}

CppSQLite3Query CSaleBill::QueryCustomeForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                         int kind) {
    const bool income = kind == 1;
    // Each side leaves out the other side's built-in customer.
    const QString sql = QStringLiteral(
                            "select distinct(customer) as name from %1 as a,customer as p "
                            "where a.customer=p.customerName and p.customerName<>'%2' "
                            "and a.%3 >= '%4' and a.%3 <= '%5' order by "
                            "searchCode asc ;")
                            .arg(entryTable(income),
                                 income ? QStringLiteral("零散供应商") : QStringLiteral("零售客户"),
                                 entryDateColumn(income), CSqlText::Esc(from), CSqlText::Esc(to));
    return CSafeQuery::Run(db, sql);
}

CppSQLite3Query CSaleBill::QueryInfoForGrid(CppSQLite3DB& db, QString date, double& incomeTotal,
                                            double& payoutTotal, QString& errText, int grouping) {
    CSysBLL::GetSafeString(date);
    QString from, to, incomeKey, payoutKey;
    if (grouping == 1) {
        monthBounds(date.left(7), from, to);
        incomeKey = QStringLiteral("incomeDate");
        payoutKey = QStringLiteral("payoutDate");
    } else {
        yearBounds(date.left(4), from, to);
        incomeKey = QStringLiteral("strftime('%Y-%m',incomeDate)");
        payoutKey = QStringLiteral("strftime('%Y-%m',payoutDate)");
    }
    const QString sql =
        QStringLiteral(
            "select T.Date as Date,sum(T.Inmoney) as Imoney , sum(T.Pamoney) as Pmoney,"
            "sum(sum(T.Inmoney)) over () as sumImony,sum(sum(T.Pamoney)) over () as sumPayout "
            "from ( "
            "select %1 Date,sum(money) as Inmoney ,0 as Pamoney from Income where incomeDate >= "
            "'%3' and incomeDate <= '%4' group by %1 union all select %2 Date,0 as Inmoney, "
            "sum(money) as Pamoney from Payout where payoutDate >= '%3' and payoutDate <= '%4' "
            "group by %2 ) T group by T.Date order by T.Date")
            .arg(incomeKey, payoutKey, from, to);
    return rowsWithTotals(db, sql, errText, [&](const CppSQLite3Query& sum) {
        const QString income = summaryText(sum, QStringLiteral("sumImony"));
        const QString payout = summaryText(sum, QStringLiteral("sumPayout"));
        incomeTotal = TqbNumber::leadingDouble(income);
        payoutTotal = TqbNumber::leadingDouble(payout);
    });
}

CppSQLite3Query CSaleBill::QueryDetailData(CppSQLite3DB& db, QString date, QString& errText) {
    CSysBLL::GetSafeString(date);
    QString from = date, to = date;
    if (date.size() <= 7) monthBounds(date, from, to);
    // Each side reads its dates in order from its date index, and a compound ordered by Date
    // merges the two sides, taking the left (income) row first where the dates are equal: a
    // day's incomes come before its expenses without naming Type. Ordering by "Date,Type" gave
    // the same rows but made SQLite sort every date's rows again by a constant.
    const QString sql =
        QStringLiteral(
            "select project,money,customer,incomeDate as Date ,0 as "
            "Type from Income where incomeDate <= '%1' and incomeDate >= '%2' union "
            "all select project,money,customer,payoutDate as Date ,1 as Type from "
            "Payout where payoutDate <= '%1' and payoutDate >= '%2' order by Date")
            .arg(to, from);
    return CSafeQuery::Run(db, sql, &errText);
}

CppSQLite3Query CSaleBill::QueryDetialDataInfo(CppSQLite3DB& db, int id, int kind,
                                               QString& errText) {
    QString sql;
    if (kind == 1)
        sql = QStringLiteral("select * from IncomeDetail where incomeID = %1;").arg(id);
    else if (kind == 2)
        sql = QStringLiteral("select * from PayoutDetail where payoutID = %1;").arg(id);
    else
        return {};
    return CSafeQuery::Run(db, sql, &errText);
}
