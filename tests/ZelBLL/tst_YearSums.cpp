// The sums per product and year that the statistics and the ranking of long periods read:
// whatever writes the ledger (entries and their edits and deletes, a renamed product, plain
// statements, a ledger an update script rebuilt) and whatever the ledger holds (days written
// another way, rows without a kind, opening rows, whole and broken numbers, NULLs), a long
// period gives the rows its movements give.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "CProductBLL.h"
#include "CSumRows.h"
#include "CppSQLite3DB.h"
#include "EntryBook.h"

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
        for (const char* name : {"可乐", "雪碧", "饼干", "茶叶", "口香糖"})
            m_products.addProduct(db(), QString::fromUtf8(name), QString(), 10, 2, 3,
                                  QStringLiteral("瓶"), QString(), 3, 10, 0);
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
    for (const char* name : {"糖果", "瓜子", "只在年头年尾", "年中无价"})
        m_products.addProduct(db(), QString::fromUtf8(name), QString(), 10, 2, 3,
                              QStringLiteral("包"), QString(), 3, 10, 0);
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

}  // namespace
