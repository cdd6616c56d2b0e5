#include "CSaleBill.h"

#include <cmath>

#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"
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

// Shared by the daily and the monthly sums: runs the data statement, then the summary over
// it, and fills the out values.
CppSQLite3Query sumsWithSummary(CppSQLite3DB& db, const QString& data, const QString& summary,
                                const QString& totalColumn, double& total, qint64& maxAbs,
                                QString& errText) {
    CppSQLite3Query result;
    try {
        result = db.execQuery(data);
        CppSQLite3Query sum = db.execQuery(summary);
        const QString largest = summaryText(sum, QStringLiteral("amoney"));
        const QString whole = summaryText(sum, totalColumn);
        sum.finalize();
        maxAbs = wholePart(largest);
        total = TqbNumber::leadingDouble(whole);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
    }
    return result;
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
    const QString data =
        kind != 0 ? QStringLiteral(
                        "select sum(money) as money,incomeDate from Income where incomeDate "
                        ">= '%1' and incomeDate <= '%2' %3 group by incomeDate")
                        .arg(from, to, condition)
                  : QStringLiteral(
                        "select sum(money) as money,payoutDate as incomeDate from Payout "
                        "where payoutDate >= '%1' and payoutDate <= '%2' %3 group by "
                        "payoutDate")
                        .arg(from, to, condition);
    const QString summary =
        QStringLiteral("select max(ABS(money)) as amoney,sum(money) as smoney from (%1);")
            .arg(data);
    return sumsWithSummary(db, data, summary, QStringLiteral("smoney"), total, maxAbs, errText);
}

CppSQLite3Query CSaleBill::QueryIncomMForGrid(CppSQLite3DB& db, QString date, QString project,
                                              double& total, qint64& maxAbs, QString& errText,
                                              int kind) {
    CSysBLL::GetSafeString(date);
    CSysBLL::GetSafeString(project);
    QString from, to;
    yearBounds(date.left(4), from, to);
    const QString condition = projectCondition(project);
    const QString data =
        kind != 0 ? QStringLiteral(
                        "select sum(money) as sMoney,strftime('%m',incomeDate) as Month from "
                        "Income where incomeDate >= '%1' and incomeDate <= '%2' %3 group by "
                        "strftime('%m',incomeDate)")
                        .arg(from, to, condition)
                  : QStringLiteral(
                        "select sum(money) as sMoney,strftime('%m',payoutDate) as Month from "
                        "Payout where payoutDate >= '%1' and payoutDate <= '%2' %3 group by "
                        "strftime('%m',payoutDate)")
                        .arg(from, to, condition);
    const QString summary =
        QStringLiteral("select Max(ABS(sMoney)) as amoney,sum(sMoney) as SumMoney from (%1);")
            .arg(data);
    return sumsWithSummary(db, data, summary, QStringLiteral("SumMoney"), total, maxAbs, errText);
}

CppSQLite3Query CSaleBill::QueryProjectForCom(CppSQLite3DB& db, QString date, QString& errText,
                                              int period, int kind) {
    CSysBLL::GetSafeString(date);
    QString from, to;
    if (period == 1)
        monthBounds(date.left(7), from, to);
    else
        yearBounds(date.left(4), from, to);
    const QString sql =
        kind == 1 ? QStringLiteral(
                        "select distinct(project) from Income as a,project as p where "
                        "a.project=p.projectName and a.incomeDate >= '%1' and a.incomeDate "
                        "<= '%2' order by searchCode asc ;")
                        .arg(from, to)
                  : QStringLiteral(
                        "select distinct(project) from Payout as a,project as p where "
                        "a.project=p.projectName and a.payoutDate >= '%1' and a.payoutDate "
                        "<= '%2' order by searchCode asc ;")
                        .arg(from, to);
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
        return {};
    }
}

CppSQLite3Query CSaleBill::QueryProjectForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                         int kind) {
    const QString sql = kind == 1
                            ? QStringLiteral(
                                  "select distinct(project) as name from Income as a,project as p "
                                  "where a.project=p.projectName and a.incomeDate >= '%1' and "
                                  "a.incomeDate <= '%2' order by searchCode asc ;")
                                  .arg(CSqlText::Esc(from), CSqlText::Esc(to))
                            : QStringLiteral(
                                  "select distinct(project) as name from Payout as a,project as p "
                                  "where a.project=p.projectName and a.payoutDate >= '%1' and "
                                  "a.payoutDate <= '%2' order by searchCode asc ;")
                                  .arg(CSqlText::Esc(from), CSqlText::Esc(to));
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        logError(e.errorMessage());
        return {};
    }
}

CppSQLite3Query CSaleBill::QueryCustomeForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                         int kind) {
    const QString sql =
        kind == 1 ? QStringLiteral(
                        "select distinct(customer) as name from Income as a,customer as p "
                        "where a.customer=p.customerName and p.customerName<>'零散供应商' "
                        "and a.incomeDate >= '%1' and a.incomeDate <= '%2' order by "
                        "searchCode asc ;")
                        .arg(CSqlText::Esc(from), CSqlText::Esc(to))
                  : QStringLiteral(
                        "select distinct(customer) as name from Payout as a,customer as p "
                        "where a.customer=p.customerName and p.customerName<>'零售客户' "
                        "and a.payoutDate >= '%1' and a.payoutDate <= '%2' order by "
                        "searchCode asc ;")
                        .arg(CSqlText::Esc(from), CSqlText::Esc(to));
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        logError(e.errorMessage());
        return {};
    }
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
            "select T.Date as Date,sum(T.Inmoney) as Imoney , sum(T.Pamoney) as Pmoney from ( "
            "select %1 Date,sum(money) as Inmoney ,0 as Pamoney from Income where incomeDate >= "
            "'%3' and incomeDate <= '%4' group by %1 union all select %2 Date,0 as Inmoney, "
            "sum(money) as Pamoney from Payout where payoutDate >= '%3' and payoutDate <= '%4' "
            "group by %2 ) T group by T.Date")
            .arg(incomeKey, payoutKey, from, to);
    const QString summary =
        QStringLiteral("select sum(Imoney) as sumImony, sum(Pmoney) as sumPayout from (%1);")
            .arg(sql);
    CppSQLite3Query result;
    try {
        result = db.execQuery(sql);
        CppSQLite3Query sum = db.execQuery(summary);
        const QString income = summaryText(sum, QStringLiteral("sumImony"));
        const QString payout = summaryText(sum, QStringLiteral("sumPayout"));
        sum.finalize();
        incomeTotal = TqbNumber::leadingDouble(income);
        payoutTotal = TqbNumber::leadingDouble(payout);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
    }
    return result;
}

CppSQLite3Query CSaleBill::QueryDetailData(CppSQLite3DB& db, QString date, QString& errText) {
    CSysBLL::GetSafeString(date);
    QString from = date, to = date;
    if (date.size() <= 7) monthBounds(date, from, to);
    const QString sql =
        QStringLiteral(
            "select * from (select project,money,customer,incomeDate as Date ,0 as "
            "Type from Income where incomeDate <= '%1' and incomeDate >= '%2' union "
            "all select project,money,customer,payoutDate as Date ,1 as Type from "
            "Payout where payoutDate <= '%1' and payoutDate >= '%2') order by "
            "Date,Type;")
            .arg(to, from);
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
        return {};
    }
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
    try {
        return db.execQuery(sql);
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        logError(errText);
        return {};
    }
}
