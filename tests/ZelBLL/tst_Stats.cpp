/*
 * Checks the income and expense statistics of CSaleBill on a book built by the program's schema.
 * These cover daily and monthly sums with their total and largest value, income beside expense,
 * the entries of a day or month, and the project, customer and product lists of a period. The
 * helpers write Income and Payout rows straight with SQL, and rows() turns a result into "a|b"
 * texts of named columns, so tests compare whole results as string lists. The query methods fill
 * total, largest, in, out and err through reference arguments. On a database error they answer an
 * empty result, set err and leave the sums untouched.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include "CAppDatabase.h"
#include "CSaleBill.h"
#include "SchemaTest.h"
#include "TestFolder.h"

namespace {

// A book made by the program's own schema; entries are put straight into its tables.
class StatsBook : public SchemaTest {
protected:
    // Money is written with two decimals through %.02f, and the default project and customer are
    // those of a sale. Texts go into the statement as they stand, so test values hold no
    // apostrophe.
    void income(const char* date, double money, const char* project = "卖货收款",
                const char* customer = "零售客户") {
        db.execDML(
            QString::asprintf("insert into Income(project,money,incomeDate,customer) "
                              "values('%s',%.02f,'%s','%s');",
                              project, money, date, customer));
    }
    // Works like income but writes to Payout, with the supplier defaults.
    void payout(const char* date, double money, const char* project = "进货付款",
                const char* customer = "零散供应商") {
        db.execDML(
            QString::asprintf("insert into Payout(project,money,payoutDate,customer) "
                              "values('%s',%.02f,'%s','%s');",
                              project, money, date, customer));
    }
    // The rows of a result as "key=value" texts of the named columns.
    static QStringList rows(CppSQLite3Query q, const QStringList& columns) {
        QStringList out;
        // Reads q to its end, so the query is spent afterwards. Rows keep the result's order, and
        // tests that must not rely on that order sort them.
        while (!q.eof()) {
            QStringList fields;
            for (const QString& c : columns) fields << q.fieldValue(c);
            out << fields.join(u'|');
            q.nextRow();
        }
        return out;
    }

    CSaleBill bill;
    QString err;
};

TEST_F(StatsBook, DailySumsCoverTheWholeMonthAndNothingElse) {
    income("2012-01-31", 1);
    income("2012-02-01", 10);
    income("2012-02-01", 5.5);
    income("2012-02-29", 100.25);
    income("2012-03-01", 1000);
    payout("2012-02-29", 7);
    double total = -1;
    qint64 largest = -1;
    // Any day of February selects the whole month. 2012-02-01 sums to 10 + 5.5 = 15.5 and
    // 2012-02-29 gives 100.25, while the January, March and expense rows stay out. That makes
    // total 115.75 and largest 100, with the fraction dropped.
    CppSQLite3Query q = bill.QueryIncomForGrid(db, "2012-02-15", "", total, largest, err, 1);
    QStringList got = rows(q, {"incomeDate", "money"});
    got.sort();
    EXPECT_EQ(got, QStringList({"2012-02-01|15.5", "2012-02-29|100.25"}));
    EXPECT_DOUBLE_EQ(total, 115.75);
    EXPECT_EQ(largest, 100);
    EXPECT_TRUE(err.isEmpty());

    // Expense: the date column still reads as incomeDate.
    q = bill.QueryIncomForGrid(db, "2012-02", "", total, largest, err, 0);
    EXPECT_EQ(rows(q, {"incomeDate", "money"}), QStringList({"2012-02-29|7"}));
    EXPECT_DOUBLE_EQ(total, 7);
}

TEST_F(StatsBook, EmptyPeriodsGiveZeroTotals) {
    double total = -1;
    qint64 largest = -1;
    // With no rows, each query still sets its sums to 0 rather than leaving the -1 put there.
    EXPECT_TRUE(bill.QueryIncomForGrid(db, "2012-02-01", "", total, largest, err, 1).eof());
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(largest, 0);
    total = -1;
    largest = -1;
    EXPECT_TRUE(bill.QueryIncomMForGrid(db, "2012-02-01", "", total, largest, err, 0).eof());
    EXPECT_EQ(total, 0.0);
    EXPECT_EQ(largest, 0);
    double in = -1, out = -1;
    EXPECT_TRUE(bill.QueryInfoForGrid(db, "2012-02-01", in, out, err, 1).eof());
    EXPECT_EQ(in, 0.0);
    EXPECT_EQ(out, 0.0);
}

TEST_F(StatsBook, LargestAbsoluteSumDropsTheFractionAndKeepsTheSignOfTheTotal) {
    income("2013-04-02", -1500.75);
    income("2013-04-03", -20);
    double total = 0;
    qint64 largest = 0;
    // The day sums are -1500.75 and -20. Largest reads 1500, the absolute value with its fraction
    // cut, while total stays negative at -1520.75.
    bill.QueryIncomForGrid(db, "2013-04-30", "", total, largest, err, 1);
    EXPECT_EQ(largest, 1500);
    EXPECT_DOUBLE_EQ(total, -1520.75);
}

TEST_F(StatsBook, ProjectFilterIsCleanedBeforeUse) {
    income("2012-02-03", 10, "工资");
    income("2012-02-03", 20, "a*b");
    income("2012-02-04", 40, "a*b");
    double total = 0;
    qint64 largest = 0;
    // The filter is trimmed and its apostrophe turned into *, so it matches the two a*b entries of
    // February: total 20 + 40 = 60, largest 40.
    bill.QueryIncomForGrid(db, "2012-02-03", " a'b ", total, largest, err, 1);
    EXPECT_DOUBLE_EQ(total, 60);
    EXPECT_EQ(largest, 40);
    // In the monthly query the filter keeps only the 10 of 工资 in 2012.
    bill.QueryIncomMForGrid(db, "2012", "工资", total, largest, err, 1);
    EXPECT_DOUBLE_EQ(total, 10);
}

TEST_F(StatsBook, MonthlySumsOfAYear) {
    income("2011-12-31", 1);
    income("2012-01-01", 10);
    income("2012-01-20", 30);
    income("2012-12-31", 5);
    income("2013-01-01", 1000);
    payout("2012-06-06", 250.5);
    double total = 0;
    qint64 largest = 0;
    // A date picks its whole year, grouped by two-digit month: 01 is 10 + 30 = 40 and 12 is 5. The
    // rows of 2011-12-31 and 2013-01-01 stay out, so total is 45.
    CppSQLite3Query q = bill.QueryIncomMForGrid(db, "2012-07-04", "", total, largest, err, 1);
    QStringList got = rows(q, {"Month", "sMoney"});
    got.sort();
    EXPECT_EQ(got, QStringList({"01|40", "12|5"}));
    EXPECT_DOUBLE_EQ(total, 45);
    EXPECT_EQ(largest, 40);
    // A bare year selects the same way. Type 0 reads the expense, whose 250.5 gives largest 250.
    q = bill.QueryIncomMForGrid(db, "2012", "", total, largest, err, 0);
    EXPECT_EQ(rows(q, {"Month", "sMoney"}), QStringList({"06|250.5"}));
    EXPECT_EQ(largest, 250);
}

TEST_F(StatsBook, IncomeBesideExpenseByDayAndByMonth) {
    income("2012-02-01", 10);
    income("2012-02-01", 5);
    payout("2012-02-01", 3);
    income("2012-02-10", 20);
    payout("2012-02-28", 4.5);
    payout("2012-03-02", 100);
    double in = 0, out = 0;
    // Mode 1 lists each day of the month that has money on either side, showing the missing side
    // as 0. The in and out values are the month's sums.
    CppSQLite3Query q = bill.QueryInfoForGrid(db, "2012-02-11", in, out, err, 1);
    EXPECT_EQ(rows(q, {"Date", "Imoney", "Pmoney"}),
              QStringList({"2012-02-01|15|3", "2012-02-10|20|0", "2012-02-28|0|4.5"}));
    EXPECT_DOUBLE_EQ(in, 35);
    EXPECT_DOUBLE_EQ(out, 7.5);

    // Mode 2 lists each month of the year, so out now counts March's 100 as well: 3 + 4.5 + 100 =
    // 107.5.
    q = bill.QueryInfoForGrid(db, "2012-02-11", in, out, err, 2);
    EXPECT_EQ(rows(q, {"Date", "Imoney", "Pmoney"}),
              QStringList({"2012-02|35|7.5", "2012-03|0|100"}));
    EXPECT_DOUBLE_EQ(in, 35);
    EXPECT_DOUBLE_EQ(out, 107.5);
}

TEST_F(StatsBook, EntriesOfADayOrAMonthIncomeFirst) {
    payout("2012-02-28", 3, "税费", "甲");
    income("2012-02-28", 10, "工资", "乙");
    income("2012-02-27", 1);
    income("2012-03-01", 2);
    QStringList columns{"Date", "Type", "project", "money", "customer"};
    // A full date lists that day only. The day's income, Type 0, comes before its expense, Type 1,
    // even though the expense was recorded first.
    EXPECT_EQ(rows(bill.QueryDetailData(db, "2012-02-28", err), columns),
              QStringList({"2012-02-28|0|工资|10|乙", "2012-02-28|1|税费|3|甲"}));
    // A month text lists the whole month, sorted by date.
    EXPECT_EQ(rows(bill.QueryDetailData(db, "2012-02", err), {"Date", "Type"}),
              QStringList({"2012-02-27|0", "2012-02-28|0", "2012-02-28|1"}));
    // Seven characters or fewer are a month and are not cut: 2012-2-01 .. 2012-2-31 as text.
    income("2012-2-15", 9);
    EXPECT_EQ(rows(bill.QueryDetailData(db, "2012-2", err), {"Date"}), QStringList({"2012-2-15"}));
}

// On each date the incomes come before the expenses, however the entries were recorded, and
// also in a book whose date indexes are missing (the rows are then sorted, not merged from
// the indexes).
TEST_F(StatsBook, EntriesOfAMonthComeByDateIncomesFirstWithOrWithoutDateIndexes) {
    for (const bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "date indexes" : "no date indexes");
        db.execDML("delete from Income; delete from Payout;");
        if (!indexed) db.execDML("drop index idxIncomeDateList; drop index idxPayoutDateList;");
        payout("2012-05-07", 1, "p1");
        income("2012-05-07", 2, "i1");
        payout("2012-05-03", 3, "p2");
        income("2012-05-31", 4, "i2");
        income("2012-05-07", 5, "i3");
        payout("2012-05-07", 6, "p3");
        income("2012-05-03", 7, "i4");
        payout("2012-04-30", 8, "p4");
        // Dates come in ascending order, and on each date every income (0) comes before every
        // expense (1); the April row stays out.
        const QStringList got = rows(bill.QueryDetailData(db, "2012-05", err), {"Date", "Type"});
        EXPECT_EQ(got, QStringList({"2012-05-03|0", "2012-05-03|1", "2012-05-07|0", "2012-05-07|0",
                                    "2012-05-07|1", "2012-05-07|1", "2012-05-31|0"}));
        QStringList projects = rows(bill.QueryDetailData(db, "2012-05-07", err), {"project"});
        // With the indexes, the day's rows come exactly as i1, i3, p1, p3. Without them, only
        // which rows come is checked, by sorting.
        if (indexed) {
            EXPECT_EQ(projects, QStringList({"i1", "i3", "p1", "p3"}));
        }
        projects.sort();
        EXPECT_EQ(projects, QStringList({"i1", "i3", "p1", "p3"}));
    }
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
}

TEST_F(StatsBook, ProjectsOfAPeriodStandInTheProjectTable) {
    db.execDML(
        "insert into Project(projectName,projectType,searchCode,IsDelete) "
        "values('租金','1','AZJ','0');");
    income("2012-02-03", 1, "工资");  // GZ
    income("2012-02-04", 1, "租金");  // AZJ
    income("2012-02-05", 1, "工资");
    income("2012-02-06", 1, "已删除的");  // not in the project table
    income("2012-05-06", 1, "奖金");
    payout("2012-02-07", 1, "税费");
    // The third argument picks the month (1) or the year (2); the fourth picks income (1) or
    // expense (2). Only projects the Project table holds are listed, so 已删除的 is missing, and 租金
    // with search code AZJ comes before 工资 with GZ.
    EXPECT_EQ(rows(bill.QueryProjectForCom(db, "2012-02-20", err, 1, 1), {"project"}),
              QStringList({"租金", "工资"}));
    EXPECT_EQ(rows(bill.QueryProjectForCom(db, "2012-02-20", err, 2, 1), {"project"}),
              QStringList({"租金", "工资", "奖金"}));
    EXPECT_EQ(rows(bill.QueryProjectForCom(db, "2012-02-20", err, 1, 2), {"project"}),
              QStringList({"税费"}));
    // The from-to form takes an explicit range and a type, 1 for income and 2 for expense, and
    // names its column name.
    EXPECT_EQ(rows(bill.QueryProjectForIncomeOrPayout(db, "2012-02-04", "2012-05-06", 1), {"name"}),
              QStringList({"租金", "工资", "奖金"}));
    EXPECT_EQ(rows(bill.QueryProjectForIncomeOrPayout(db, "2012-01-01", "2012-12-31", 2), {"name"}),
              QStringList({"税费"}));
}

TEST_F(StatsBook, CustomerListsLeaveOutTheOtherSidesBuiltInCustomer) {
    income("2012-02-03", 1, "工资", "零散供应商");
    income("2012-02-03", 1, "工资", "零售客户");
    payout("2012-02-03", 1, "税费", "零售客户");
    payout("2012-02-03", 1, "税费", "零散供应商");
    // Income customers leave out the built-in supplier and expense customers leave out the
    // built-in retail customer, although each side holds both here.
    EXPECT_EQ(rows(bill.QueryCustomeForIncomeOrPayout(db, "2012-02-01", "2012-02-29", 1), {"name"}),
              QStringList({"零售客户"}));
    EXPECT_EQ(rows(bill.QueryCustomeForIncomeOrPayout(db, "2012-02-01", "2012-02-29", 2), {"name"}),
              QStringList({"零散供应商"}));
    // A date text that is not a date stays one literal.
    EXPECT_TRUE(bill.QueryCustomeForIncomeOrPayout(db, "2099' or '1'='1", "2012-02-29", 1).eof());
}

TEST_F(StatsBook, ProductRowsOfOneEntry) {
    db.execDML(
        "insert into IncomeDetail(incomeId,productName,quantity) values(7,'笔',2);"
        "insert into IncomeDetail(incomeId,productName,quantity) values(8,'纸',1);"
        "insert into PayoutDetail(payoutId,productName,quantity) values(7,'墨',3);");
    // Type 1 reads IncomeDetail and type 2 reads PayoutDetail by entry id, so id 7 gives 笔 or 墨.
    // Type 3 gives an empty result without an error.
    EXPECT_EQ(rows(bill.QueryDetialDataInfo(db, 7, 1, err), {"productName", "quantity"}),
              QStringList({"笔|2"}));
    EXPECT_EQ(rows(bill.QueryDetialDataInfo(db, 7, 2, err), {"productName"}), QStringList({"墨"}));
    EXPECT_TRUE(bill.QueryDetialDataInfo(db, 7, 3, err).eof());
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(StatsBook, DatabaseErrorsGiveEmptyResultsAndTheMessage) {
    db.execDML("drop table Income;");
    double total = 3;
    qint64 largest = 4;
    // Once Income is dropped, the call answers an empty result with the SQLite message in err, and
    // total and largest stay at 3 and 4.
    EXPECT_TRUE(bill.QueryIncomForGrid(db, "2012-02", "", total, largest, err, 1).eof());
    EXPECT_EQ(err, "no such table: Income");
    EXPECT_EQ(total, 3);
    EXPECT_EQ(largest, 4);

    struct Case {
        const char* name;
        std::function<CppSQLite3Query(QString&)> call;
    };
    double in = 1, out = 2;
    // Each case starts err at kept, which shows that the method overwrites it with the message.
    const Case cases[] = {
        {"monthly",
         [&](QString& e) { return bill.QueryIncomMForGrid(db, "2012", "", total, largest, e, 1); }},
        {"side by side",
         [&](QString& e) { return bill.QueryInfoForGrid(db, "2012", in, out, e, 2); }},
        {"details", [&](QString& e) { return bill.QueryDetailData(db, "2012-02", e); }},
        {"projects", [&](QString& e) { return bill.QueryProjectForCom(db, "2012", e, 2, 1); }},
    };
    for (const Case& c : cases) {
        QString e = "kept";
        EXPECT_TRUE(c.call(e).eof()) << c.name;
        EXPECT_EQ(e, "no such table: Income") << c.name;
    }
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 2);
    // These two calls take no err argument and still answer an empty result.
    EXPECT_TRUE(bill.QueryProjectForIncomeOrPayout(db, "2012-01-01", "2012-12-31", 1).eof());
    EXPECT_TRUE(bill.QueryCustomeForIncomeOrPayout(db, "2012-01-01", "2012-12-31", 1).eof());
    db.execDML("drop table PayoutDetail;");
    EXPECT_TRUE(bill.QueryDetialDataInfo(db, 1, 2, err).eof());
    EXPECT_EQ(err, "no such table: PayoutDetail");
    // One daily call, four cases and two list calls make seven failed queries on Income, and each
    // one is logged.
    EXPECT_GE(TestLogText().count("no such table: Income"), 7);
}

}  // namespace

TEST_F(StatsBook, RowsComeByDateWhateverTheOrderOfRecording) {
    payout("2012-04-30", 9);
    income("2012-04-20", 2);
    payout("2012-04-02", 1);
    income("2012-04-11", 3);
    double in = 0, out = 0, total = 0;
    qint64 largest = 0;
    // Rows of both sides come sorted by date, although they were recorded out of order.
    CppSQLite3Query q = bill.QueryInfoForGrid(db, "2012-04-01", in, out, err, 1);
    EXPECT_EQ(rows(q, {"Date"}),
              QStringList({"2012-04-02", "2012-04-11", "2012-04-20", "2012-04-30"}));
    // For expense only, the two payouts give total 1 + 9 = 10 and largest 9.
    q = bill.QueryIncomForGrid(db, "2012-04-01", "", total, largest, err, 0);
    EXPECT_EQ(rows(q, {"incomeDate", "money"}), QStringList({"2012-04-02|1", "2012-04-30|9"}));
    EXPECT_DOUBLE_EQ(total, 10);
    EXPECT_EQ(largest, 9);
    // No rows: the totals are 0.
    q = bill.QueryInfoForGrid(db, "1999-01-01", in, out, err, 2);
    EXPECT_TRUE(q.eof());
    EXPECT_DOUBLE_EQ(in, 0);
    EXPECT_DOUBLE_EQ(out, 0);
}
