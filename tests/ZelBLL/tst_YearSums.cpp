// The sums per product and year that the statistics and the ranking of long periods read:
// whatever writes the ledger (entries and their edits and deletes, a renamed product, plain
// statements, a ledger an update script rebuilt) and whatever the ledger holds (days written
// another way, rows without a kind, opening rows, whole and broken numbers, NULLs), a long
// period gives the rows its movements give.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <functional>

#include <sqlite3.h>

#include "CProductBLL.h"
#include "CSavepoint.h"
#include "CSumRows.h"
#include "CppSQLite3DB.h"
#include "EntryBook.h"
#include "UpdateScriptFile.h"

namespace {

// A number with a point to six places (added in another order sums may differ in the last
// bit), anything else as it stands: a whole sum must stay a whole number ("150", not
// "150.0"), as the views show the database's text.
QString Field(const QString& text) {
    bool number = false;
    const double v = text.toDouble(&number);
    return number && text.contains(u'.') ? QString::number(v, 'f', 6) : text;
}

QStringList Lines(const CSumRows& sums) { return RowLines(sums, Field); }
QStringList Lines(CppSQLite3Query q) { return RowLines(std::move(q), Field); }

// The rows one to a line, as a failure shows them.
std::string Text(const QStringList& lines) { return lines.join(u'\n').toStdString(); }

struct Period {
    const char* from;
    const char* to;
};

// Every period longer than the views read by date. The entries lie in 2019 .. 2024: periods
// that touch all those years take each product's totals, less the days they leave out of
// 2019 and 2024; the others add up years, with the days of a year held in part summed, or the
// year taken less its other days, whichever has fewer movements. Among them: the whole book,
// whole years alone, years held in part at either end or both, a period ending a day before a
// year's end, and one that holds no whole year at all.
const Period kPeriods[] = {{"1900-01-01", "2099-12-31"}, {"2019-01-01", "2024-12-31"},
                           {"2019-03-05", "2024-06-30"}, {"2019-01-02", "2024-12-30"},
                           {"2018-06-01", "2023-12-31"}, {"2020-01-01", "2023-12-30"},
                           {"2020-01-01", "2024-06-30"}, {"2019-01-02", "2023-12-31"},
                           {"2021-02-01", "2022-11-30"}, {"2021-03-04", "2024-03-04"}};

class YearSums : public EntryBook {
protected:
    void SetUp() override {
        EntryBook::SetUp();
        AddProducts({"可乐", "雪碧", "饼干", "茶叶", "口香糖"}, "瓶");
        // Entries over six years, whole and broken numbers.
        const char* days[] = {"2019-01-01", "2019-03-04", "2019-12-31", "2020-06-15",
                              "2021-01-01", "2021-07-07", "2022-02-28", "2023-12-31",
                              "2024-01-01", "2024-06-30", "2024-07-01"};
        int n = 0;
        for (const char* day : days) {
            ++n;
            income(QStringLiteral("销售收入"), "10", QString::fromLatin1(day),
                   QStringLiteral("张三"),
                   {row("", "可乐", "瓶", QString::number(n), "2.5", QString::number(n * 2.5)),
                    row("", "饼干", "瓶", "3", "4", "12")});
            payout(QStringLiteral("进货支出"), "10", QString::fromLatin1(day), QString(),
                   {row("", "雪碧", "瓶", "4", "1.1", QString::number(4.4 + n)),
                    row("", "茶叶", "瓶", QString::number(n % 3 + 0.25), "1", "7")});
        }
        // What older files and other writers leave: days written another way or no calendar
        // day, a row without a kind, sales of nothing, NULL figures, rows without a product
        // or a day.
        db().execDML(
            "insert into Stocks(BillType, BillDate, ProductName, ProductCode, UnitName, InCount, "
            "InAmount, OutCount, SaleAmount) values "
            "('出货', '2021/03/04', '可乐', '', '瓶', 0, 0, 2, 5), "
            "('出货', '2021-13-01', '可乐', '', '瓶', 0, 0, 1, 2.5), "
            "('出货', '2022-00-10', '饼干', '', '瓶', 0, 0, 1, 4), "
            "('出货', '2021-02-30', '饼干', '', '瓶', 0, 0, 1, 4), "
            "(NULL, '2020-05-05', '口香糖', '', '瓶', 0, 0, 3, 1.5), "
            "('出货', '2020-05-06', '口香糖', '', '瓶', 1, 0.5, 0, 0), "
            "('进货', '2022-08-08', '口香糖', '', '瓶', NULL, NULL, NULL, NULL), "
            "('出货', '2022-08-09', NULL, '', '瓶', 0, 0, 9, 9), "
            "('出货', NULL, '口香糖', '', '瓶', 0, 0, 9, 9);");
    }

    // Products as the product page adds them.
    void AddProducts(std::initializer_list<const char*> names, const char* unit) {
        for (const char* name : names)
            m_products.addProduct(db(), QString::fromUtf8(name), QString(), 10, 2, 3,
                                  QString::fromUtf8(unit), QString(), 3, 10, 0);
    }

    QStringList PlainStatistics(const Period& p) {
        return Lines(db().execQuery(
            QStringLiteral("select P.searchCode, B.* from (select ProductName, productCode, "
                           "unitName, sum(InAmount), sum(InCount), sum(OutCount), "
                           "sum(SaleAmount) from Stocks where BillDate >= '%1' and BillDate <= "
                           "'%2' and BillType <> '期初' group by ProductName) B join Product P "
                           "on P.productName = B.ProductName order by B.ProductName;")
                .arg(QLatin1String(p.from), QLatin1String(p.to))));
    }
    QStringList PlainSales(const Period& p, bool purchases) {
        return Lines(db().execQuery(
            QStringLiteral("select B.* from (select ProductName, ProductCode, UnitName, %3"
                           "sum(OutCount), sum(SaleAmount) from Stocks where BillDate >= '%1' "
                           "and BillDate <= '%2' and OutCount <> 0 and BillType is not '期初' "
                           "group by ProductName) B join Product P on P.productName = "
                           "B.ProductName order by B.ProductName;")
                .arg(QLatin1String(p.from), QLatin1String(p.to),
                     purchases ? QStringLiteral("sum(InAmount), sum(InCount), ") : QString())));
    }
    QStringList Statistics(const Period& p) {
        return Lines(m_products.StockSumsByName(db(), QString(), QLatin1String(p.from),
                                                QLatin1String(p.to), 0));
    }
    QStringList Sales(const Period& p) {
        return Lines(m_products.SalesSumsByName(db(), QLatin1String(p.from), QLatin1String(p.to)));
    }
    // The ranking with purchases and search codes, without the search code, in name order.
    QStringList Ranking(const Period& p) {
        QStringList lines =
            Lines(m_products.querySalesRanking(db(), QLatin1String(p.from), QLatin1String(p.to)));
        for (QString& line : lines) line = line.section(u'|', 1);
        lines.sort();
        return lines;
    }

    // Every view of a period against the movements.
    void ExpectThePeriodsMovements(const Period& p, const QString& period) {
        EXPECT_EQ(Text(Statistics(p)), Text(PlainStatistics(p))) << qPrintable(period);
        // The ranking's rows come in no particular order.
        QStringList sales = Sales(p), plainSales = PlainSales(p, false),
                    ranking = PlainSales(p, true);
        sales.sort();
        plainSales.sort();
        ranking.sort();
        EXPECT_EQ(Text(sales), Text(plainSales)) << qPrintable(period);
        EXPECT_EQ(Text(Ranking(p)), Text(ranking)) << qPrintable(period);
    }
    // The same for every period.
    void ExpectTheMovementsSums(const char* after) {
        for (const Period& p : kPeriods)
            ExpectThePeriodsMovements(
                p, QStringLiteral("%1 .. %2 after %3")
                       .arg(QLatin1String(p.from), QLatin1String(p.to), QLatin1String(after)));
    }

    // The next start of the program on the book (a program of that version, when given).
    void Reopen(const QString& version = QString()) {
        m_app.reset();
        m_app = std::make_unique<CAppDatabase>(m_dir.path());
        if (!version.isEmpty()) m_app->SetProgramVersion(version);
        QString err;
        ASSERT_TRUE(m_app->OpenDatabase(&err)) << err.toStdString();
        ASSERT_TRUE(m_app->CreateTable(&err)) << err.toStdString();
    }
    CProductBLL::YearSumsState State() { return CProductBLL::YearSumsStateOf(db()); }
    // What the program's thread does after a start, here on the test's own connection: the
    // sums checked (and made anew where they disagree) and ready, so that the long views read
    // them.
    CProductBLL::YearSumsWork Settle() {
        CProductBLL::YearSumsWork work;
        work.batchRows = 7;  // several ranges of products, and a product alone in one
        CProductBLL::EnsureYearSums(db(), &work);
        EXPECT_EQ(State(), CProductBLL::YearSumsState::Ready);
        EXPECT_TRUE(CProductBLL::FreshYearSums(db()));
        return work;
    }

    bool SumsStand() {
        return count(
                   "select count(*) from sqlite_master where type = 'trigger' and tbl_name = "
                   "'Stocks' and name like 'trgStocksYearSums%';") == 3;
    }

    CProductBLL m_products;
};

TEST_F(YearSums, LongPeriodsGiveWhatTheMovementsGive) {
    ASSERT_TRUE(SumsStand());
    ExpectTheMovementsSums("the entries");
    // The odd rows really are in it: a day written another way, a row without a kind.
    EXPECT_TRUE(Sales({"1900-01-01", "2099-12-31"}).join(u'\n').contains(QStringLiteral("口香糖")));
    // No year is left to sum again once a view has read.
    EXPECT_EQ(count("select count(*) from StocksYearDirty;"), 0);
}

TEST_F(YearSums, TheLongViewsReadTheYearSums) {
    ExpectTheMovementsSums("the entries");
    // Changed behind the triggers' back, the sums show through: they are what is read. A
    // period that touches every year of the book reads each product's totals...
    const Period whole{"1900-01-01", "2099-12-31"}, someYears{"2020-01-01", "2024-06-30"};
    db().execDML("update StocksYearTotalMoves set InAmount = 1000 where ProductName = '雪碧';");
    EXPECT_NE(Text(Statistics(whole)), Text(PlainStatistics(whole)));
    EXPECT_EQ(Text(Statistics(someYears)), Text(PlainStatistics(someYears)));
    // ...another adds up years.
    db().execDML(
        "update StocksYearMoves set InAmount = 1000 where ProductName = '雪碧' and "
        "Period = '2021';");
    EXPECT_NE(Text(Statistics(someYears)), Text(PlainStatistics(someYears)));
    // A period of a year or two reads the movements by date.
    EXPECT_EQ(Text(Statistics({"2020-01-01", "2020-12-31"})),
              Text(PlainStatistics({"2020-01-01", "2020-12-31"})));
}

// Sums less the days a period leaves out of them are taken in millionths: whatever those days
// held, what is left is what sum() gives over the period's own movements, whole where all its
// numbers are whole, and NULL where it has no number.
TEST_F(YearSums, SumsLessTheDaysLeftOutAreWhatThePeriodsMovementsGive) {
    AddProducts({"糖果", "瓜子", "只在年头年尾", "年中无价"}, "包");
    // 糖果: the only numbers with a point lie on days the periods leave out, and so does a
    // day with a time. 瓜子: what is left holds odd numbers (NULL, seven places, ten million,
    // a text). 只在年头年尾 moves only on days the periods leave out; 年中无价 has no amount
    // left.
    db().execDML(
        "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
        "OutCount, SaleAmount) values "
        "('出货', '2019-01-01', '糖果', '包', 0, 0.25, 1, 2.5), "
        "('出货', '2019-06-01', '糖果', '包', 0, 0, 2, 3), "
        "('出货', '2022-05-05', '糖果', '包', 0, 0, 2, 4), "
        "('出货', '2024-03-03', '糖果', '包', 0, 0, 1, 1), "
        "('出货', '2024-12-31', '糖果', '包', 0, 0, 1, 0.5), "
        "('出货', '2019-01-01 08:00', '糖果', '包', 0, 0, 1, 0.75), "
        "('进货', '2019-01-01', '瓜子', '包', 2, 1.5, 0, 0), "
        "('进货', '2019-07-07', '瓜子', '包', 10000000, NULL, 0, 0), "
        "('出货', '2020-02-02', '瓜子', '包', 0, 0, 0.1234567, 'abc'), "
        "('出货', '2024-12-31', '瓜子', '包', 0, 0, 1, 2), "
        "('出货', '2019-01-01', '只在年头年尾', '包', 0, 0, 1, 1), "
        "('出货', '2024-12-31', '只在年头年尾', '包', 0, 0, 1, 1), "
        "('出货', '2019-01-01', '年中无价', '包', 0, 0, 1, 1), "
        "('出货', '2022-06-06', '年中无价', '包', 0, 0, 1, NULL), "
        "('出货', '2024-12-31', '年中无价', '包', 0, 0, 1, 1);");
    const Period periods[] = {
        {"2019-01-02", "2024-12-30"}, {"2019-03-05", "2024-06-30"}, {"2019-01-01", "2024-12-30"}};
    const auto expectPlain = [&](const char* book) {
        for (const Period& p : periods) {
            const QString period =
                QStringLiteral("%1 .. %2, %3")
                    .arg(QLatin1String(p.from), QLatin1String(p.to), QLatin1String(book));
            ExpectThePeriodsMovements(p, period);
            // Listed only where the period holds one of its days.
            EXPECT_EQ(QString::fromStdString(Text(Statistics(p)))
                          .contains(QStringLiteral("只在年头年尾")),
                      &p == &periods[2])
                << qPrintable(period);
        }
        // The whole numbers stay whole: 3 + 4 + 1 sold, not 8.0.
        EXPECT_TRUE(QString::fromStdString(Text(Statistics(periods[0])))
                        .contains(QStringLiteral("|糖果||包|0|0|5|8")))
            << Text(Statistics(periods[0]));
    };
    // Every movement lies in the years the periods touch: the products' totals are read.
    expectPlain("totals");
    // A year before them: the years are added up, the ones at the ends less their days left
    // out.
    db().execDML(
        "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
        "OutCount, SaleAmount) values ('出货', '2017-05-05', '糖果', '包', 0, 0, 1, 1);");
    expectPlain("years");
}

TEST_F(YearSums, EveryWriteOfTheLedgerIsSummedAgain) {
    ExpectTheMovementsSums("the entries");
    struct Write {
        const char* what;
        const char* sql;
    } writes[] = {
        {"a changed amount",
         "update Stocks set SaleAmount = SaleAmount + 0.1 where "
         "ProductName = '可乐' and BillDate = '2021-07-07';"},
        {"a whole count made broken",
         "update Stocks set OutCount = 3.5 where ProductName = "
         "'饼干' and BillDate = '2020-06-15';"},
        {"and whole again",
         "update Stocks set OutCount = 3 where ProductName = '饼干' and "
         "BillDate = '2020-06-15';"},
        {"a row moved to another year",
         "update Stocks set BillDate = '2023-02-02' where "
         "ProductName = '雪碧' and BillDate = '2019-03-04';"},
        {"a sale made an opening row",
         "update Stocks set BillType = '期初' where ProductName = "
         "'饼干' and BillDate = '2022-02-28';"},
        {"a row's kind removed",
         "update Stocks set BillType = NULL where ProductName = '可乐' "
         "and BillDate = '2024-01-01';"},
        {"a product renamed in every row",
         "update Stocks set ProductName = '口香糖' where "
         "ProductName = '茶叶';"},
        {"a product's code and unit restated",
         "update Stocks set ProductCode = '690001', "
         "UnitName = '箱' where ProductName = '可乐';"},
        {"rows deleted",
         "delete from Stocks where ProductName = '雪碧' and BillDate < "
         "'2021-01-01';"},
        {"a year's last row deleted",
         "delete from Stocks where ProductName = '口香糖' and "
         "BillDate like '2020%';"},
        {"rows added by a statement",
         "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
         "OutCount, SaleAmount) values ('出货', '2019-05-05', '雪碧', '瓶', 0, 0, 2, 3.3), "
         "('进货', '2022/01/01', '饼干', '瓶', 5, 10, 0, 0);"},
    };
    for (const Write& w : writes) {
        db().execDML(QString::fromUtf8(w.sql));
        ExpectTheMovementsSums(w.what);
    }
    // An entry edited and deleted the way the pages do it.
    const int id = income(QStringLiteral("销售收入"), "10", QStringLiteral("2019-08-08"),
                          QStringLiteral("李四"), {row("", "饼干", "瓶", "2", "4", "8")});
    ExpectTheMovementsSums("a new entry");
    m_bll.updateIncome(db(), QStringLiteral("销售收入"), QStringLiteral("20"),
                       QStringLiteral("2023-08-08"), id, QStringLiteral("李四"),
                       {row("", "可乐", "瓶", "4", "5", "20")});
    ExpectTheMovementsSums("the entry edited");
    m_bll.deleteIncome(db(), count("select max(id) from Income;"));
    ExpectTheMovementsSums("the entry deleted");
    // A write undone leaves the sums as they were.
    db().execDML("begin;");
    db().execDML("delete from Stocks;");
    ExpectTheMovementsSums("the ledger emptied in a transaction");
    db().execDML("rollback;");
    ExpectTheMovementsSums("the emptying undone");
    db().execDML("delete from Stocks;");
    ExpectTheMovementsSums("the ledger emptied");
    EXPECT_EQ(count("select (select count(*) from StocksYearMoves) + (select count(*) from "
                    "StocksYearTotalMoves);"),
              0);
}

TEST_F(YearSums, ClearingTheBookTakesTheSumsAlongAndTheyGoOnAfterwards) {
    ExpectTheMovementsSums("the entries");
    QString err;
    ASSERT_EQ(m_bll.ClearCustomDateInfo(db(), err), 0) << err.toStdString();
    EXPECT_TRUE(SumsStand());
    EXPECT_EQ(count("select (select count(*) from StocksYearMoves) + (select count(*) from "
                    "StocksYearSales) + (select count(*) from StocksYearTotalMoves) + (select "
                    "count(*) from StocksYearTotalSales) + (select count(*) from "
                    "StocksYearDirty);"),
              0);
    ExpectTheMovementsSums("the book cleared");
    m_products.addProduct(db(), QStringLiteral("可乐"), QString(), 10, 2, 3, QStringLiteral("瓶"),
                          QString(), 3, 10, 0);
    for (const char* day : {"2019-02-02", "2022-02-02", "2024-08-08"})
        income(QStringLiteral("销售收入"), "5", QString::fromLatin1(day), QString(),
               {row("", "可乐", "瓶", "2", "2.5", "5")});
    ExpectTheMovementsSums("new entries");
    EXPECT_EQ(Text(Statistics({"1900-01-01", "2099-12-31"})).substr(0, 2), "KL");
}

TEST_F(YearSums, SumsMadeAgainLeaveTheOldRowsToTheThreadABatchAtATime) {
    // The old rows are renamed away at open, on the window's thread, and deleted a few at a time
    // by the steps of the thread: a drop of the whole tables holds the book for as long as they
    // are big.
    const auto aside = [&] {
        int rows = 0;
        for (const char* t : {"StocksYearMovesAside", "StocksYearSalesAside",
                              "StocksYearTotalMovesAside", "StocksYearTotalSalesAside"})
            if (db().tableExists(QLatin1String(t)))
                rows += count(QStringLiteral("select count(*) from %1;").arg(QLatin1String(t)));
        return rows;
    };
    const auto asideTables = [&] {
        return count(
            "select count(*) from sqlite_master where type = 'table' and name like "
            "'StocksYear%Aside';");
    };
    const auto sumRows = [&] {
        return count(
            "select (select count(*) from StocksYearMoves) + (select count(*) from "
            "StocksYearSales) + (select count(*) from StocksYearTotalMoves) + (select count(*) "
            "from StocksYearTotalSales);");
    };
    const struct {
        const char* way;
        std::function<void(CppSQLite3DB&, CProductBLL::YearSumsWork&)> unmake;
    } ways[] = {
        {"an update script forgot them",
         [](CppSQLite3DB& d, CProductBLL::YearSumsWork&) {
             CProductBLL::ForgetYearSums(d);
             EXPECT_EQ(CProductBLL::OpenYearSums(d), CProductBLL::YearSumsState::Building);
         }},
        {"the check found them wrong",
         [](CppSQLite3DB& d, CProductBLL::YearSumsWork& work) {
             d.execDML(
                 "update StocksYearMoves set InCount = InCount + 1 where ProductName = '茶叶' "
                 "and Period = (select min(Period) from StocksYearMoves where ProductName = "
                 "'茶叶');");
             EXPECT_EQ(CProductBLL::OpenYearSums(d), CProductBLL::YearSumsState::Checking);
             EXPECT_TRUE(CProductBLL::StepYearSums(d, work));
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        Settle();
        const int made = sumRows();
        ASSERT_GT(made, 20);
        CProductBLL::YearSumsWork work;
        work.batchRows = 3;
        w.unmake(db(), work);
        EXPECT_EQ(State(), CProductBLL::YearSumsState::Building);
        EXPECT_EQ(aside(), made);
        EXPECT_EQ(sumRows(), 0);
        ExpectTheMovementsSums(w.way);
        // Each step deletes at most a batch of them; the last one takes the tables away.
        int left = aside(), steps = 0;
        while (asideTables() > 0 && steps++ < 1000) {
            ASSERT_TRUE(CProductBLL::StepYearSums(db(), work));
            const int now = aside();
            EXPECT_LE(left - now, work.batchRows);
            left = now;
        }
        EXPECT_EQ(asideTables(), 0);
        EXPECT_EQ(State(), CProductBLL::YearSumsState::Building);
        while (CProductBLL::StepYearSums(db(), work)) {
        }
        EXPECT_EQ(State(), CProductBLL::YearSumsState::Ready);
        EXPECT_TRUE(CProductBLL::FreshYearSums(db()));
        ExpectTheMovementsSums(w.way);
    }
    // Emptying the book while old rows wait takes them along.
    CProductBLL::ForgetYearSums(db());
    CProductBLL::OpenYearSums(db());
    ASSERT_GT(asideTables(), 0);
    QString err;
    ASSERT_EQ(m_bll.ClearCustomDateInfo(db(), err), 0) << err.toStdString();
    EXPECT_EQ(asideTables(), 0);
}

TEST_F(YearSums, APauseAfterASaveSumsItsYearsAgain) {
    ExpectTheMovementsSums("the entries");
    income(QStringLiteral("销售收入"), "10", QStringLiteral("2021-05-05"), QStringLiteral("张三"),
           {row("", "可乐", "瓶", "2", "2.5", "5"), row("", "茶叶", "瓶", "1", "3", "3")});
    ASSERT_GT(count("select count(*) from StocksYearDirty;"), 0);
    // Nothing but the program's own event loop runs: its pause after the save does it.
    QElapsedTimer waited;
    waited.start();
    while (count("select count(*) from StocksYearDirty;") > 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(count("select count(*) from StocksYearDirty;"), 0);
    ExpectTheMovementsSums("the pause");
}

TEST_F(YearSums, ALedgerRebuiltWithoutTheTriggersIsSummedAfreshOnTheNextStart) {
    ExpectTheMovementsSums("the entries");
    // An update script rebuilds the ledger into a new table: the triggers go with the old one.
    db().execDML("create table StocksNew as select * from Stocks;");
    db().execDML("drop table Stocks;");
    db().execDML("alter table StocksNew rename to Stocks;");
    ASSERT_FALSE(SumsStand());
    db().execDML("update Stocks set SaleAmount = 99 where ProductName = '可乐';");
    db().execDML("delete from Stocks where ProductName = '雪碧' and BillDate < '2022-01-01';");
    // Without the triggers the views read the movements.
    ExpectTheMovementsSums("the rebuilt ledger changed");
    // The next start makes the sums again from the movements.
    m_app.reset();
    m_app = std::make_unique<CAppDatabase>(m_dir.path());
    QString err;
    ASSERT_TRUE(m_app->OpenDatabase(&err)) << err.toStdString();
    ASSERT_TRUE(m_app->CreateTable(&err)) << err.toStdString();
    EXPECT_TRUE(SumsStand());
    ExpectTheMovementsSums("the next start");
    db().execDML("update Stocks set SaleAmount = 1 where ProductName = '可乐';");
    ExpectTheMovementsSums("a write after the next start");
}

TEST_F(YearSums, SumsOfAnotherShapeAreMadeAgainOnTheNextStart) {
    // Another version's table of the sums, its triggers in place.
    db().execDML("drop table StocksYearMoves;");
    db().execDML(
        "create table StocksYearMoves (ProductName TEXT NOT NULL, Period TEXT NOT NULL, "
        "ProductCode, UnitName, Movements INTEGER NOT NULL, InAmount, InCount, "
        "OutCount, SaleAmount, Extra, PRIMARY KEY (ProductName, Period)) WITHOUT ROWID;");
    ASSERT_TRUE(SumsStand());
    m_app.reset();
    m_app = std::make_unique<CAppDatabase>(m_dir.path());
    QString err;
    ASSERT_TRUE(m_app->OpenDatabase(&err)) << err.toStdString();
    ASSERT_TRUE(m_app->CreateTable(&err)) << err.toStdString();
    EXPECT_EQ(count("select count(*) from pragma_table_info('StocksYearMoves') where name = "
                    "'Extra';"),
              0);
    ExpectTheMovementsSums("the next start");
}

TEST_F(YearSums, ABookThatCannotBeWrittenNowReadsTheMovements) {
    ExpectTheMovementsSums("the entries");
    db().execDML("update Stocks set SaleAmount = 7 where ProductName = '可乐';");
    // Another reader of the same file, which may not write it: the years noted as written
    // cannot be summed again there, and its long views read the movements.
    CppSQLite3DB reader;
    reader.openReadOnly(m_dir.file(QStringLiteral("data.info")));
    ASSERT_GT(reader.execScalar("select count(*) from StocksYearDirty;"), 0);
    const Period whole{"1900-01-01", "2099-12-31"};
    EXPECT_EQ(Text(Lines(m_products.StockSumsByName(reader, QString(), QLatin1String(whole.from),
                                                    QLatin1String(whole.to), 0))),
              Text(PlainStatistics(whole)));
    QStringList sales = Lines(m_products.SalesSumsByName(reader, QLatin1String(whole.from),
                                                         QLatin1String(whole.to))),
                plain = PlainSales(whole, false);
    sales.sort();
    plain.sort();
    EXPECT_EQ(Text(sales), Text(plain));
}

// The program's own sums pass its check: a start checks them, finds them right and leaves them
// as they are, whatever the ledger holds (odd numbers, days written another way, NULLs), and
// whether they were built in ranges or summed again year by year.
TEST_F(YearSums, SumsTheProgramMadePassItsCheck) {
    db().execDML(
        "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
        "OutCount, SaleAmount) values "
        "('进货', '2019-07-07', '瓜子', '包', 10000000, NULL, 0, 0), "
        "('出货', '2020-02-02', '瓜子', '包', 0, 0, 0.1234567, 'abc'), "
        "('出货', '2020-02-03', '瓜子', '包', 0, 0, 1, '12'), "
        "('出货', '2024-12-31', '瓜子', '包', 0, 0, 1, 2.25), "
        "('出货', '2021-05-05', X'E784A6', '包', 0, 0, 1, 2), "
        "('出货', '2021-06-06', X'E784A6', '包', 0, 0, 1, NULL), "
        "('出货', '2022-06-06', X'E784A6', '包', 0, 0, 1, 'abc'), "
        "('出货', '2021-06-06', CAST(X'E5FF' AS TEXT), '包', 0, 0, 1, NULL), "
        "('出货', '2022-06-06', CAST(X'E5FF' AS TEXT), '包', 0, 0, 1, 3);");
    // Numbers near the edges of millionths and of a million, and days near the edges of a
    // calendar day: the check reads each as the sums do.
    const char* numbers[] = {"0.1234565",
                             "2.675",
                             "1.0000005",
                             "-0.0000005",
                             "0.30000000000000004",
                             "999999.999999",
                             "999999.9999995",
                             "-999999.9999994",
                             "1e-7",
                             "123456.123456",
                             "-123456.1234565",
                             "1000000",
                             "-1000000",
                             "999999",
                             "-999999.5",
                             "1000000.0",
                             "0.5e-6",
                             "4503599627370497.0"};
    const char* days[] = {"2021-02-30",     "2021-13-01", "2021-12-32",  "2021-00-05",
                          "2021/03/04",     "2021-1-1",   " 2021-01-01", "2021-01-01 ",
                          "２０２１-01-01", "",           "2021-12-31",  "2022-01-01",
                          "abcd-ef-gh",     "2021-01-00"};
    int n = 0;
    for (const char* number : numbers)
        for (const char* day : {days[n++ % 14], days[(n * 5) % 14]})
            db().execDML(
                QStringLiteral("insert into Stocks(BillType, BillDate, ProductName, UnitName, "
                               "InCount, InAmount, OutCount, SaleAmount) values ('出货', '%1', "
                               "'瓜子', '包', %2, -(%2), %2, (%2) * 3);")
                    .arg(QString::fromUtf8(day), QLatin1String(number)));
    EXPECT_EQ(Settle().mismatches, 0);
    Reopen();
    EXPECT_EQ(State(), CProductBLL::YearSumsState::Checking);
    CProductBLL::YearSumsWork work = Settle();
    EXPECT_EQ(work.checks, 1);
    EXPECT_EQ(work.mismatches, 0);
    EXPECT_EQ(work.ranges, 0);
    // Built anew in ranges, then checked again.
    CProductBLL::ForgetYearSums(db());
    Reopen();
    work = Settle();
    EXPECT_GT(work.ranges, 3);
    Reopen();
    work = Settle();
    EXPECT_EQ(work.checks, 1);
    EXPECT_EQ(work.mismatches, 0);
    ExpectTheMovementsSums("the checks");
}

// Until a start's check has found them right, the long views read the movements, whatever
// the sums hold.
TEST_F(YearSums, UntilTheyAreCheckedTheViewsReadTheMovements) {
    Settle();
    Reopen();
    ASSERT_EQ(State(), CProductBLL::YearSumsState::Checking);
    db().execDML("update StocksYearTotalMoves set InAmount = 1000;");
    db().execDML("update StocksYearSales set SaleAmount = 1000;");
    EXPECT_FALSE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("the start, before the check");
    EXPECT_EQ(Settle().mismatches, 1);
    ExpectTheMovementsSums("the check");
}

// Noted years beyond what a moment sums are left to the program's thread, which sums them in
// batches; the views read the movements meanwhile.
TEST_F(YearSums, ManyNotedYearsAreSummedInBatchesAndTheViewsWaitForThem) {
    Settle();
    // One sale of each of 150 new products, every one a noted year.
    db().execDML(
        "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
        "OutCount, SaleAmount) with recursive n(i) as (select 1 union all select i + 1 from n "
        "where i < 150) select '出货', '2022-05-05', '新品' || i, '个', 0, 0, 1, i from n;");
    db().execDML(
        "insert into Product(productName, searchCode, unit, curStock, inPrice, outPrice, "
        "createDate) select ProductName, 'XP', '个', 0, 0, 0, '2022-05-05' from Stocks "
        "where ProductName like '新品%';");
    ASSERT_GT(count("select count(*) from StocksYearDirty;"), 100);
    EXPECT_FALSE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("many new products");
    CProductBLL::YearSumsWork work;
    work.batchRows = 40;
    while (CProductBLL::StepYearSums(db(), work)) {
    }
    EXPECT_GE(work.notedBatches, 3);
    EXPECT_EQ(count("select count(*) from StocksYearDirty;"), 0);
    ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("their sums");
}

// A build in ranges takes in the writes made between its steps, in ranges made already and in
// ranges still to come; a clear of the book ends it, and a new start builds on what is left.
TEST_F(YearSums, ABuildInStepsTakesInTheWritesBetweenThem) {
    CProductBLL::ForgetYearSums(db());
    Reopen();
    ASSERT_EQ(State(), CProductBLL::YearSumsState::Building);
    CProductBLL::YearSumsWork work;
    work.batchRows = 9;
    // The ranges, one product each: 口香糖, 可乐, 茶叶, 雪碧, 饼干 (in the order of their bytes).
    const char* writes[] = {
        "update Stocks set SaleAmount = SaleAmount + 1 where ProductName = '可乐'; insert into "
        "Stocks(BillType, BillDate, ProductName, UnitName, OutCount, SaleAmount) values ('出货', "
        "'2023-03-03', '口香糖', '瓶', 1, 1);",
        "update Stocks set SaleAmount = SaleAmount + 1 where ProductName = '雪碧'; delete from "
        "Stocks where ProductName in ('饼干', '可乐') and BillDate < '2021-01-01';",
        "update Stocks set ProductName = '茶叶' where ProductName = '可乐' and BillDate > "
        "'2023-01-01';"};
    for (const char* write : writes) {
        ASSERT_TRUE(CProductBLL::StepYearSums(db(), work));
        db().execDML(write);
        ExpectTheMovementsSums(write);
    }
    ASSERT_EQ(State(), CProductBLL::YearSumsState::Building);
    while (CProductBLL::StepYearSums(db(), work)) {
    }
    ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("the build");
    // A clear in the middle of a build leaves nothing to build.
    CProductBLL::ForgetYearSums(db());
    Reopen();
    ASSERT_TRUE(CProductBLL::StepYearSums(db(), work));
    QString err;
    ASSERT_EQ(m_bll.ClearCustomDateInfo(db(), err), 0) << err.toStdString();
    EXPECT_EQ(State(), CProductBLL::YearSumsState::Ready);
    EXPECT_FALSE(CProductBLL::StepYearSums(db(), work));
    ExpectTheMovementsSums("the clear");
}

// A product with more movements than a step takes is made a few years at a time, also when it
// has no name and when days of it are no texts (blobs, which sort after every text): the build
// ends, and what it made is what the ledger holds.
TEST_F(YearSums, AProductMadeAFewYearsAtATimeEndsWhateverItsNameAndDays) {
    for (int n = 0; n < 12; ++n)
        db().execDML(QStringLiteral("insert into Stocks(BillType, BillDate, ProductName, UnitName, "
                                    "OutCount, SaleAmount) values ('出货', '%1-0%2-1%2', '', "
                                    "'瓶', 1, %3), ('出货', X'323032312D30312D30%4', '饼干', "
                                    "'瓶', 2, %3);")
                         .arg(2019 + n % 6)
                         .arg(n % 9 + 1)
                         .arg(n + 0.5)
                         .arg(30 + n % 10));
    CProductBLL::ForgetYearSums(db());
    Reopen();
    ASSERT_EQ(State(), CProductBLL::YearSumsState::Building);
    CProductBLL::YearSumsWork work;
    work.batchRows = 3;
    int steps = 0;
    while (steps < 500 && CProductBLL::StepYearSums(db(), work)) ++steps;
    ASSERT_LT(steps, 500);
    EXPECT_EQ(State(), CProductBLL::YearSumsState::Ready);
    ExpectTheMovementsSums("the build");
    EXPECT_EQ(Settle().mismatches, 0);
}

// A product built alone (it has more movements than a step takes) is followed by the next
// product that has movements; a product whose name lies between the two and that has sales
// but no movement (rows without a kind, which only the sales hold) is built all the same.
TEST_F(YearSums, ABuildInStepsLeavesNoProductOutBetweenTheRanges) {
    AddProducts({"可口", "乐乐"}, "瓶");
    // 可口 lies between 可乐 and 茶叶, 乐乐 before 口香糖 (in the order of their bytes).
    db().execDML(
        "insert into Stocks(BillType, BillDate, ProductName, UnitName, InCount, InAmount, "
        "OutCount, SaleAmount) values "
        "(NULL, '2020-05-05', '可口', '瓶', 0, 0, 2, 7), "
        "(NULL, '2023-06-06', '可口', '瓶', 0, 0, 1, 3.5), "
        "(NULL, '2021-06-06', '乐乐', '瓶', 0, 0, 4, 8);");
    for (int batchRows : {2, 7, 9, 40, 4000}) {
        CProductBLL::ForgetYearSums(db());
        Reopen();
        ASSERT_EQ(State(), CProductBLL::YearSumsState::Building);
        CProductBLL::YearSumsWork work;
        work.batchRows = batchRows;
        CProductBLL::EnsureYearSums(db(), &work);
        ASSERT_EQ(State(), CProductBLL::YearSumsState::Ready);
        ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
        const QString label = QStringLiteral("a build of %1 rows a step").arg(batchRows);
        ExpectTheMovementsSums(qPrintable(label));
        // What the build made passes the next start's check.
        Reopen();
        EXPECT_EQ(Settle().mismatches, 0) << qPrintable(label);
    }
}

TEST_F(YearSums, ABuildWhoseNextProductsLostTheirMovementsLeavesNoProductOut) {
    const auto buildTo = [&](const std::function<void(CProductBLL::YearSumsWork&)>& beforeStep) {
        CProductBLL::ForgetYearSums(db());
        CProductBLL::OpenYearSums(db());
        CProductBLL::YearSumsWork work;
        work.batchRows = 7;
        int steps = 0;
        do {
            beforeStep(work);
        } while (CProductBLL::StepYearSums(db(), work) && ++steps < 1000);
    };
    // A dry build: a product a range starts at, and the next one after it made a few years at
    // a time.
    QString from, alone, next;
    buildTo([&](CProductBLL::YearSumsWork& work) {
        if (!alone.isEmpty()) return;
        if (work.inProduct && !from.isEmpty() && from != work.product) alone = work.product;
        if (work.started && !work.inProduct) {
            if (!next.isEmpty() && next != work.next) from = next;
            next = work.next;
        }
    });
    ASSERT_FALSE(from.isEmpty());
    ASSERT_FALSE(alone.isEmpty());
    // A product of sales only between them, written where no trigger notes it.
    const QString between = from + QStringLiteral("乙");
    ASSERT_LT(between.toUtf8(), alone.toUtf8());
    CProductBLL::ForgetYearSums(db());
    db().execDML(QStringLiteral("insert into Stocks(BillType, BillDate, ProductName, UnitName, "
                                "InCount, InAmount, OutCount, SaleAmount) values (NULL, "
                                "'2021-06-06', '%1', '瓶', 0, 0, 4, 8);")
                     .arg(between));
    const QByteArray name = between.toUtf8();
    AddProducts({name.constData()}, "瓶");
    // The build again; just before the step that starts at the first of them, a save takes the
    // movements of the products up to the one made alone away (their sales stay).
    bool saved = false;
    buildTo([&](CProductBLL::YearSumsWork& work) {
        if (saved || work.inProduct || !work.started || work.next != from) return;
        db().execDML(QStringLiteral("update Stocks set BillType = NULL where ProductName >= '%1' "
                                    "and ProductName < '%2' and BillType <> '期初';")
                         .arg(from, alone));
        saved = true;
    });
    ASSERT_TRUE(saved);
    ASSERT_EQ(State(), CProductBLL::YearSumsState::Ready);
    ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("a save between two steps");
}

// A build cut short after any of its steps (each a transaction of its own: a kill leaves the
// book as the last finished one did), then another program's REPLACE that passes the triggers
// by before the next start: that start's build ends in what the ledger holds.
TEST_F(YearSums, ABuildCutShortAtAnyStepEndsRightOnTheNextStart) {
    const auto outside = [&](const QString& sql) {
        m_app.reset();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_dir.file("data.info")).constData(), &other,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, &error),
                  SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(other);
        Reopen();
    };
    for (int cut = 0; cut < 12; ++cut) {
        const QString label = QStringLiteral("a build cut after %1 steps").arg(cut);
        CProductBLL::ForgetYearSums(db());
        Reopen();
        CProductBLL::YearSumsWork work;
        work.batchRows = 7;
        int steps = 0;
        while (steps < cut && CProductBLL::StepYearSums(db(), work)) ++steps;
        // A movement of one product goes to another (the other way at every cut), its old
        // row deleted by the REPLACE unnoted.
        const char* from = cut % 2 ? "可乐" : "饼干";
        const char* to = cut % 2 ? "饼干" : "可乐";
        outside(QStringLiteral("insert or replace into Stocks(id, BillType, BillDate, ProductName, "
                               "UnitName, InCount, InAmount, OutCount, SaleAmount) select id, "
                               "BillType, '2018-0%3-0%3', '%2', UnitName, InCount, InAmount, "
                               "OutCount, SaleAmount from Stocks where id = (select min(id) from "
                               "Stocks where ProductName = '%1');")
                    .arg(QString::fromUtf8(from), QString::fromUtf8(to))
                    .arg(cut % 9 + 1));
        if (HasFatalFailure()) return;
        Settle();
        ExpectTheMovementsSums(qPrintable(label));
        Reopen();
        EXPECT_EQ(Settle().mismatches, 0) << qPrintable(label);
    }
}

// The thread that keeps the sums writes the book through a connection of its own: a save holds
// the write lock from its start, so the thread waits for it instead of making the save fail at
// its first write.
TEST_F(YearSums, ASaveHoldsTheBookAgainstTheSumsThread) {
    CppSQLite3DB thread;
    thread.open(m_dir.file(QStringLiteral("data.info")));
    thread.setBusyTimeout(0);
    ASSERT_GT(count("select count(*) from StocksYearDirty;"), 0);
    {
        CSavepoint save(db());
        EXPECT_GT(count("select count(*) from Product;"), 0);
        CProductBLL::YearSumsWork work;
        EXPECT_THROW(CProductBLL::StepYearSums(thread, work), CppSQLite3Exception);
        db().execDML("insert into Unit(unitName) values('箱');");
        save.release();
    }
    EXPECT_EQ(count("select count(*) from Unit where unitName = '箱';"), 1);
    CProductBLL::YearSumsWork work;
    EXPECT_TRUE(CProductBLL::StepYearSums(thread, work));
}

// ---- Writes that pass the triggers by

// How a write reaches the book: an update script that the program's runner runs at a start,
// another program's connection (without recursive triggers, as SQLite's own shell opens one)
// before a start, or the program's own connection while it runs.
enum class Way { Script, Outside, Program };

const char* NameOf(Way way) {
    switch (way) {
        case Way::Script:
            return "by an update script";
        case Way::Outside:
            return "by another program";
        case Way::Program:
            return "by the program's own connection";
    }
    return "";
}

struct Bypass {
    const char* what;
    // The statements, made from the book as it stands before them (some name its rows, or
    // put back its schema as SQLite keeps it).
    std::function<QStringList(CppSQLite3DB&)> statements;
    std::vector<Way> ways;
};

std::function<QStringList(CppSQLite3DB&)> Statements(std::initializer_list<const char*> sqls) {
    QStringList list;
    for (const char* sql : sqls) list << QString::fromUtf8(sql);
    return [list](CppSQLite3DB&) { return list; };
}

// The ledger rebuilt in SQLite's documented twelve steps, amounts changed in the copy, and its
// indexes and triggers put back with the text SQLite keeps of them.
QStringList RebuiltLedger(CppSQLite3DB& db) {
    QStringList sqls{db.execScalarStr("select sql from sqlite_master where type = 'table' and "
                                      "name = 'Stocks';")
                         .replace(QStringLiteral("[Stocks]"), QStringLiteral("Stocks_new")),
                     QStringLiteral("insert into Stocks_new select * from Stocks;"),
                     QStringLiteral("update Stocks_new set SaleAmount = SaleAmount + 2, OutCount "
                                    "= OutCount + 1 where ProductName = '可乐';"),
                     QStringLiteral("update Stocks_new set InAmount = InAmount + 1 where "
                                    "ProductName = '雪碧' and BillDate >= '2021-01-01';"),
                     QStringLiteral("drop table Stocks;"),
                     QStringLiteral("alter table Stocks_new rename to Stocks;")};
    for (const char* type : {"index", "trigger"}) {
        CppSQLite3Query q = db.execQuery(QStringLiteral("select sql from sqlite_master where type "
                                                        "= '%1' and tbl_name = 'Stocks' and sql "
                                                        "is not null order by name;")
                                             .arg(QLatin1String(type)));
        for (; !q.eof(); q.nextRow()) sqls << q.getStringField(0) + u';';
    }
    return sqls;
}

// Statements run with the triggers of the sums dropped, the triggers then put back with the
// text SQLite keeps of them: as a tool that sets them aside for a bulk change would.
std::function<QStringList(CppSQLite3DB&)> PastDroppedTriggers(
    std::initializer_list<const char*> sqls) {
    QStringList middle;
    for (const char* sql : sqls) middle << QString::fromUtf8(sql);
    return [middle](CppSQLite3DB& db) {
        QStringList drops, puts;
        CppSQLite3Query q = db.execQuery(
            "select name, sql from sqlite_master where type = 'trigger' and tbl_name = 'Stocks' "
            "order by name;");
        for (; !q.eof(); q.nextRow()) {
            drops << QStringLiteral("drop trigger %1;").arg(q.getStringField(0));
            puts << q.getStringField(1) + u';';
        }
        return drops + middle + puts;
    };
}

const Bypass kBypasses[] = {
    {"INSERT OR REPLACE moves a sale of 可乐 to 雪碧",
     Statements({"insert or replace into Stocks(id, BillType, BillDate, ProductName, ProductCode, "
                 "UnitName, InCount, InAmount, OutCount, SaleAmount) select id, BillType, "
                 "BillDate, '雪碧', ProductCode, UnitName, InCount, InAmount, OutCount, SaleAmount "
                 "from Stocks where id = (select min(id) from Stocks where ProductName = '可乐' "
                 "and BillType = '出货' and BillDate = '2021-07-07');"}),
     {Way::Script, Way::Outside, Way::Program}},
    {"UPDATE OR REPLACE takes the id of 口香糖's only sale",
     Statements({"update or replace Stocks set id = (select id from Stocks where ProductName = "
                 "'口香糖' and BillDate = '2020-05-05') where id = (select max(id) from Stocks "
                 "where ProductName = '饼干');"}),
     {Way::Script, Way::Outside, Way::Program}},
    {"the ledger rebuilt with amounts changed, its triggers put back",
     RebuiltLedger,
     {Way::Script, Way::Outside}},
    {"the rows of the sums emptied",
     Statements({"delete from StocksYearMoves;", "delete from StocksYearSales;",
                 "delete from StocksYearTotalMoves;", "delete from StocksYearTotalSales;"}),
     {Way::Script, Way::Outside}},
    {"the notes emptied after amounts changed",
     Statements({"update Stocks set SaleAmount = SaleAmount * 2 where ProductName = '饼干';",
                 "delete from StocksYearDirty;"}),
     {Way::Script, Way::Outside}},
    // What the sums of all products together cannot show: the notes emptied after a sale went
    // to another product, or a movement to another year of its product.
    {"the notes emptied after a sale of 可乐 went to 雪碧",
     Statements({"update Stocks set ProductName = '雪碧' where id = (select min(id) from Stocks "
                 "where ProductName = '可乐' and BillType = '出货');",
                 "delete from StocksYearDirty;"}),
     {Way::Script, Way::Outside}},
    {"the notes emptied after a movement of 可乐 went from 2019 to 2022",
     Statements({"update Stocks set BillDate = '2022-03-03' where ProductName = '可乐' and "
                 "BillDate = '2019-03-04';",
                 "delete from StocksYearDirty;"}),
     {Way::Script, Way::Outside}},
    {"the ledger rebuilt without the triggers and changed",
     Statements({"create table StocksNew as select * from Stocks;", "drop table Stocks;",
                 "alter table StocksNew rename to Stocks;",
                 "update Stocks set SaleAmount = 99 where ProductName = '可乐';"}),
     {Way::Script, Way::Outside, Way::Program}},
    {"the triggers set aside while a product was deleted and a sale moved to another "
     "product and year",
     PastDroppedTriggers({"delete from Stocks where ProductName = '饼干';",
                          "update Stocks set ProductName = '雪碧', BillDate = '2023-04-04' where "
                          "id = (select min(id) from Stocks where ProductName = '可乐' and "
                          "BillType = '出货');"}),
     {Way::Script, Way::Outside}},
    {"the triggers set aside while amounts were made NULL, a text, a real and a blob",
     PastDroppedTriggers({"update Stocks set SaleAmount = NULL where ProductName = '可乐' and "
                          "BillDate = '2019-03-04';",
                          "update Stocks set InAmount = 'abc' where ProductName = '雪碧' and "
                          "BillDate = '2020-06-15';",
                          "update Stocks set OutCount = 2.125 where ProductName = '饼干' and "
                          "BillDate = '2022-02-28';",
                          "update Stocks set SaleAmount = X'3132' where ProductName = '饼干' and "
                          "BillDate = '2024-01-01';",
                          "update Stocks set BillDate = X'323032312D30312D3031' where "
                          "ProductName = '茶叶' and BillDate = '2021-07-07';"}),
     {Way::Script, Way::Outside}},
    {"a product's sums removed and the state made ready by hand",
     Statements({"delete from StocksYearMoves where ProductName = '可乐';",
                 "delete from StocksYearTotalSales where ProductName = '可乐';",
                 "update StocksYearState set State = 'ready';"}),
     {Way::Script, Way::Outside}},
    {"sums of a product the ledger does not hold, and a year's sums doubled",
     Statements({"insert into StocksYearMoves select '幽灵', Period, ProductCode, UnitName, "
                 "Movements, InAmount, InCount, OutCount, SaleAmount, InAmountScaled, "
                 "InAmountKinds, InCountScaled, InCountKinds, OutCountScaled, OutCountKinds, "
                 "SaleAmountScaled, SaleAmountKinds from StocksYearMoves where ProductName = "
                 "'可乐';",
                 "update StocksYearSales set Movements = Movements * 2, OutCount = OutCount * 2, "
                 "SaleAmount = SaleAmount * 2, OutCountScaled = OutCountScaled * 2, "
                 "SaleAmountScaled = SaleAmountScaled * 2 where ProductName = '雪碧' or "
                 "ProductName = '可乐';"}),
     {Way::Script, Way::Outside}},
    {"REPLACE INTO a row of 饼干 with a sale of 口香糖 in another year",
     Statements({"replace into Stocks(id, BillType, BillDate, ProductName, UnitName, InCount, "
                 "InAmount, OutCount, SaleAmount) select id, '出货', '2022-09-09', '口香糖', '瓶', "
                 "0, 0, 5, 12.5 from Stocks where id = (select max(id) from Stocks where "
                 "ProductName = '饼干');"}),
     {Way::Script, Way::Outside, Way::Program}},
};

struct BypassCase {
    const Bypass* bypass;
    Way way;
};

std::vector<BypassCase> BypassCases() {
    std::vector<BypassCase> cases;
    for (const Bypass& bypass : kBypasses)
        for (Way way : bypass.ways) cases.push_back({&bypass, way});
    return cases;
}

class PastTheTriggers : public YearSums, public ::testing::WithParamInterface<BypassCase> {};

// Whatever wrote the ledger, and however it passed the triggers by, every long view shows what
// the period's own movements sum to, read from the sums (which are ready). An update script's
// work is made anew after it whatever it did; another program's is caught by the check at the
// next start; the program's own REPLACE is noted as it happens.
TEST_P(PastTheTriggers, TheLongViewsGiveWhatTheMovementsGive) {
    const Bypass& bypass = *GetParam().bypass;
    const Way way = GetParam().way;
    const QString label =
        QStringLiteral("%1, %2").arg(QString::fromUtf8(bypass.what), QLatin1String(NameOf(way)));
    SCOPED_TRACE(label.toStdString());
    Settle();
    ExpectTheMovementsSums("the entries");
    const QStringList statements = bypass.statements(db());
    switch (way) {
        case Way::Script: {
            db().execDML("update SystemInfo set Version = '9.0.0.1';");
            QStringList lines;
            for (const QString& sql : statements) lines << ScriptLine(sql);
            ASSERT_TRUE(
                m_dir.write(QStringLiteral("UpdateScripts/9.0.0.2.sql"), ScriptFile(lines)));
            const qsizetype logBefore = TestLogText().size();
            Reopen(QStringLiteral("9.0.0.2"));
            if (HasFatalFailure()) return;
            CZazizIva::Flush();
            const QString log = TestLogText().mid(logBefore);
            ASSERT_FALSE(log.contains(QStringLiteral("ExecSrciptFile"))) << log.toStdString();
            ASSERT_EQ(text("select Version from SystemInfo;"), QStringLiteral("9.0.0.2"));
            // Made anew whatever the script did, not only where a check would see it.
            EXPECT_EQ(State(), CProductBLL::YearSumsState::Building);
            break;
        }
        case Way::Outside: {
            m_app.reset();
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_dir.file("data.info")).constData(),
                                      &other, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            for (const QString& sql : statements) {
                char* error = nullptr;
                EXPECT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, &error),
                          SQLITE_OK)
                    << (error ? error : "") << " in " << sql.toStdString();
                sqlite3_free(error);
            }
            sqlite3_close(other);
            Reopen();
            if (HasFatalFailure()) return;
            break;
        }
        case Way::Program:
            for (const QString& sql : statements) db().execDML(sql);
            ExpectTheMovementsSums(qPrintable(label));
            break;
    }
    Settle();
    ExpectTheMovementsSums(qPrintable(label));
    // Writes after it are summed again as ever.
    db().execDML("update Stocks set SaleAmount = SaleAmount + 1 where ProductName = '茶叶';");
    ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
    ExpectTheMovementsSums("a write afterwards");
}

// Named by the write's place in kBypasses and its way: Write0ByScript, Write0ByOutside, ...
std::string CaseName(const ::testing::TestParamInfo<BypassCase>& info) {
    static const char* const kWays[] = {"Script", "Outside", "Program"};
    return "Write" + std::to_string(info.param.bypass - kBypasses) + "By" +
           kWays[int(info.param.way)];
}

INSTANTIATE_TEST_SUITE_P(Writes, PastTheTriggers, ::testing::ValuesIn(BypassCases()), CaseName);

}  // namespace
