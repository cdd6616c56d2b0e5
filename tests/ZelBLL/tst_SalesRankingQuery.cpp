// The sales ranking's query: the same rows as the product statistics' sales-only statement
// it stands in for, on a small book with sales over three years, purchases, returns, opening
// rows and a date of another form, for short and long periods; opening rows are no sales even
// when an old file gave them a sold quantity; a book without the indexes of sale rows gets
// them at its next open, and the ranking answers the same without them. The sums the ranking
// view reads are the rows of plain SQL over the ledger.

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "CProductBLL.h"
#include "CSysBLL.h"
#include "EntryBook.h"

namespace {

class SalesRankingQuery : public EntryBook {
protected:
    void FillBook() {
        // A product with only its opening stock has sold nothing.
        m_products.addProduct(db(), QStringLiteral("库存饼干"), QStringLiteral("690001"), 0, 2, 3,
                              QStringLiteral("包"), QString(), 3, 12, 0);
        income(QStringLiteral("销售收入"), "30", "2012-12-31", QStringLiteral("张三"),
               {row("690002", "可乐", "瓶", "10", "3", "30")});
        income(QStringLiteral("销售收入"), "55.5", "2013-01-01", QStringLiteral("李四"),
               {row("690002", "可乐", "瓶", "5", "3.1", "15.5"),
                row("690003", "雪碧 500ml", "瓶", "8", "5", "40")});
        income(QStringLiteral("销售收入"), "9", "2013-06-01", QStringLiteral("张三"),
               {row("690004", "口香糖", "条", "3", "3", "9")});
        // A sale and its return cancel: the product still had sales rows.
        income(QStringLiteral("销售收入"), "6", "2013-06-02", QString(),
               {row("690004", "口香糖", "条", "2", "3", "6")});
        income(QStringLiteral("销售收入"), "-6", "2013-06-03", QString(),
               {row("690004", "口香糖", "条", "-2", "3", "-6")});
        income(QStringLiteral("销售收入"), "0.3", "2013-12-31", QString(),
               {row("690003", "雪碧 500ml", "瓶", "0.1", "3", "0.3")});
        income(QStringLiteral("销售收入"), "12.7", "2014-06-30", QString(),
               {row("690002", "可乐", "瓶", "4", "3.175", "12.7")});
        payout(QStringLiteral("进货支出"), "100", "2013-05-02", QStringLiteral("供应商"),
               {row("690002", "可乐", "瓶", "50", "2", "100")});
        // A sale row of an old file whose date has another form; it sorts after 2013-12-31.
        db().execDML(QStringLiteral(
            "insert into Stocks(BillType,BillDate,ProductName,ProductCode,UnitName,OutCount,"
            "SaleAmount) values('出货','2013-5-3','口香糖','690004','条',1,3);"));
    }
    // The rows, numbers to six places, sorted: two statements compared whatever order they
    // answer in and however their sums were added up.
    QStringList sorted(CppSQLite3Query q, int firstNumber = 4) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) {
            QStringList cols;
            for (int i = 0; i < q.numFields(); ++i) {
                const QString text = q.getStringField(i);
                bool number = false;
                const double value = text.toDouble(&number);
                cols << (number && i >= firstNumber ? QString::number(value, 'f', 6) : text);
            }
            out << cols.join(u'|');
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void ExpectSameAsStatement(int rowsAllTime) {
        const struct {
            const char* from;
            const char* to;
        } periods[] = {
            {"1900-01-01", "2100-12-31"},  // every year whole
            {"2013-01-01", "2013-12-31"},  // one whole year, with the odd date in it
            {"2012-12-31", "2014-06-30"},  // one whole year and a day on either side
            {"2013-01-02", "2014-12-30"},  // no whole year
            {"2013-05-01", "2013-05-31"},
            {"2013-06-02", "2013-06-30"},  // a sale and its return: sold nothing in sum
            {"2016-01-01", "2016-12-31"},  // nothing sold
            {"2014-01-01", "2013-12-31"},  // empty period
            {"2013", "2014"},              // not days: summed from the ledger as they stand
            {"2012-02-01", "2014-12-30"},  // the first year's few days out, the last's one
            {"2013-01-01", "2013-11-30"},  // one year less its last month
            {"2013-02-01", "2013-12-31"},  // one year less its first month
            {"2013-01-02", "2013-12-30"},  // one year less a day at either end
            {"2013-06-02", "2013-12-31"},  // half a year
            {"2013-5-3", "2013-12-31"},    // a first day of another form
        };
        for (const auto& p : periods) {
            SCOPED_TRACE(std::string(p.from) + " .. " + p.to);
            EXPECT_EQ(sorted(m_products.querySalesRanking(db(), p.from, p.to)),
                      sorted(m_products.queryStocksByName(db(), QString(), p.from, p.to, 1)));
            // The ranking view's sums: plain SQL over the ledger, no index named.
            EXPECT_EQ(sorted(m_products.querySalesSums(db(), p.from, p.to), 3),
                      sorted(db().execQuery(
                                 QStringLiteral(
                                     "select B.* from (select ProductName, ProductCode, UnitName, "
                                     "sum(OutCount), sum(SaleAmount) from Stocks where "
                                     "BillDate >= '%1' and BillDate <= '%2' and OutCount <> 0 "
                                     "and BillType <> '期初' group by ProductName) B join "
                                     "Product P on P.productName = B.ProductName")
                                     .arg(QLatin1String(p.from), QLatin1String(p.to))),
                             3));
        }
        EXPECT_EQ(sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31")).size(),
                  rowsAllTime);
    }
    CProductBLL m_products;
};

}  // namespace

TEST_F(SalesRankingQuery, AnswersWhatTheSalesOnlyStatementAnswers) {
    FillBook();
    ExpectSameAsStatement(3);
    const QStringList all = sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31"));
    // searchCode|ProductName|productCode|unitName|Inmoney|Innum|Outnum|Outmoney
    EXPECT_EQ(all.filter(QStringLiteral("|可乐|")),
              QStringList{"KL|可乐|690002|瓶|0.000000|0.000000|19.000000|58.200000"});
    EXPECT_EQ(all.filter(QStringLiteral("|口香糖|")),
              QStringList{"KXT|口香糖|690004|条|0.000000|0.000000|4.000000|12.000000"});
}

TEST_F(SalesRankingQuery, OpeningRowsAreNoSales) {
    FillBook();
    // Opening rows as an old data file may hold them, with a sold quantity on them.
    db().execDML(QStringLiteral(
        "insert into Stocks(BillType,BillDate,ProductName,ProductCode,UnitName,OutCount,"
        "SaleAmount,LastCount) values('期初','2013-05-01','库存饼干','690001','包',4,12,12);"));
    db().execDML(QStringLiteral(
        "update Stocks set OutCount=1,SaleAmount=3 where BillType='期初' and ProductName='可乐';"));
    for (const char* to : {"2013-12-31", "2013-12-30"}) {
        const QStringList all = sorted(m_products.querySalesRanking(db(), "1900-01-01", to));
        EXPECT_EQ(all.filter(QStringLiteral("库存饼干")), QStringList()) << to;
        EXPECT_EQ(all.filter(QStringLiteral("|可乐|")).value(0).section(u'|', 6),
                  "15.000000|45.500000")
            << to;
    }
}

TEST_F(SalesRankingQuery, ChangedEntriesAndRenamedProductsAreRankedAsTheyStand) {
    FillBook();
    // A new sale, an entry changed to another day and product, one deleted, a product renamed.
    income(QStringLiteral("销售收入"), "8", "2013-07-07", QString(),
           {row("690005", "面包", "个", "4", "2", "8")});
    const int changed = income(QStringLiteral("销售收入"), "9", "2013-08-08", QString(),
                               {row("690004", "口香糖", "条", "3", "3", "9")});
    m_bll.updateIncome(db(), QStringLiteral("销售收入"), "10", "2014-02-02", changed, QString(),
                       {row("690005", "面包", "个", "5", "2", "10")});
    m_bll.deleteIncome(db(), count("select min(id) from Income;"));
    const int cola = count("select id from Product where productName='可乐';");
    QString error;
    ASSERT_EQ(m_products.UpdateProductInfo(db(), cola, "690009~百事可乐~罐~0~2~3", error), 0)
        << error.toStdString();
    ExpectSameAsStatement(4);
    const QStringList all = sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31"));
    EXPECT_EQ(all.filter(QStringLiteral("|百事可乐|690009|罐|")).size(), 1);
    EXPECT_EQ(all.filter(QStringLiteral("|可乐|")), QStringList());
}

TEST_F(SalesRankingQuery, ABookWithoutTheIndexesOfSaleRowsGetsThemAtItsNextOpen) {
    FillBook();
    // A file of an earlier version.
    db().execDML("drop index idxStocksSalesByProduct;");
    db().execDML("drop index idxStocksSalesByDate;");
    // Without them the ranking still answers.
    ExpectSameAsStatement(3);
    CSysBLL::EnsureIndexes(db());
    ExpectSameAsStatement(3);

    // Each period is read through the index that suits it, without visiting the table.
    const auto plan = [&](const char* from, const char* to) {
        // The plan of the ranking's sums through the index it names for the period.
        QStringList lines;
        const bool shortPeriod =
            QDate::fromString(from, "yyyy-MM-dd").daysTo(QDate::fromString(to, "yyyy-MM-dd")) < 180;
        CppSQLite3Query q = db().execQuery(
            QStringLiteral("explain query plan select ProductName,sum(OutCount) from Stocks "
                           "indexed by %1 where BillDate >= '%2' and BillDate <= '%3' and "
                           "OutCount <> 0 AND BillType IS NOT '期初' group by ProductName")
                .arg(shortPeriod ? "idxStocksSalesByDate" : "idxStocksSalesByProduct", from, to));
        for (; !q.eof(); q.nextRow()) lines << q.getStringField(3);
        return lines.join('\n');
    };
    EXPECT_TRUE(plan("2013-05-01", "2013-05-31").contains("COVERING INDEX idxStocksSalesByDate"))
        << qPrintable(plan("2013-05-01", "2013-05-31"));
    EXPECT_TRUE(plan("1900-01-01", "2100-12-31").contains("COVERING INDEX idxStocksSalesByProduct"))
        << qPrintable(plan("1900-01-01", "2100-12-31"));
}

TEST_F(SalesRankingQuery, APeriodHoldingEverySaleIsSummedWholeAndOnlyThen) {
    FillBook();
    // Every sale lies in 2012-12-31 .. 2014-06-30: a period that holds them all, exactly or
    // with room, sums them all; one a day short at either end does not.
    ExpectSameAsStatement(3);
    for (const auto& [from, to, sold] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"2012-12-31", "2014-06-30", "19.000000|58.200000"},
             {"1900-01-01", "2100-12-31", "19.000000|58.200000"},
             {"2013-01-01", "2100-12-31", "9.000000|28.200000"},
             {"1900-01-01", "2014-06-29", "15.000000|45.500000"}}) {
        const QStringList all = sorted(m_products.querySalesRanking(db(), from, to));
        EXPECT_EQ(all.filter(QStringLiteral("|可乐|")).value(0).section(u'|', 6), sold)
            << from << " .. " << to;
    }
    // Sale rows of an old file with no date, or an empty one, lie in no period, however long.
    db().execDML(QStringLiteral(
        "insert into Stocks(BillType,BillDate,ProductName,ProductCode,UnitName,OutCount,"
        "SaleAmount) values('出货',NULL,'可乐','690002','瓶',100,300);"));
    ExpectSameAsStatement(3);
    db().execDML(QStringLiteral("update Stocks set BillDate='' where BillDate is null;"));
    ExpectSameAsStatement(3);
    // Nor does one dated past every period.
    db().execDML(QStringLiteral("update Stocks set BillDate='2999-01-01' where BillDate='';"));
    ExpectSameAsStatement(3);
    EXPECT_EQ(sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31"))
                  .filter(QStringLiteral("|可乐|"))
                  .value(0)
                  .section(u'|', 6),
              "19.000000|58.200000");
}

// The product statistics read a short period by date and a long one product by product, the
// whole book without testing the dates: every way gives the rows of a plain statement over the
// ledger that uses no index, for periods short and long, holding the first or the last
// movement or both or neither, and with a date of another form.
TEST_F(SalesRankingQuery, ProductStatisticsOfEveryPeriodAreThoseOfPlainSql) {
    FillBook();
    payout(QStringLiteral("进货支出"), "36", "2014-07-01", QStringLiteral("供应商"),
           {row("690003", "雪碧 500ml", "瓶", "12", "3", "36")});
    const auto plain = [&](const char* from, const char* to, int salesOnly) {
        return sorted(db().execQuery(
            QStringLiteral(
                "select P.searchCode, B.* from (select ProductName, ProductCode as productCode, "
                "UnitName as unitName, sum(InAmount) as Inmoney, sum(InCount) as Innum, "
                "sum(OutCount) as Outnum, sum(SaleAmount) as Outmoney from Stocks NOT INDEXED "
                "where BillDate >= '%1' and BillDate <= '%2' and BillType <> '期初' %3 group by "
                "ProductName) B join Product P on P.productName = B.ProductName")
                .arg(from, to, salesOnly ? "and OutCount <> 0" : "")));
    };
    const struct {
        const char* from;
        const char* to;
    } periods[] = {
        {"1900-01-01", "2100-12-31"},  // long, holds every movement
        {"2012-12-31", "2099-12-31"},  // long, from the first movement's very day
        {"2013-01-01", "2099-12-31"},  // long, without the first movement
        {"1990-01-01", "2014-06-30"},  // long, without the last movement
        {"1990-01-01", "2013-12-31"},  // long, without the odd date that sorts after it
        {"2013-01-02", "2014-06-29"},  // short, neither end
        {"2012-12-31", "2014-07-01"},  // short, both ends on a movement's day
        {"2016-01-01", "2030-12-31"},  // long, nothing in it
        {"2014-01-01", "2013-12-31"},  // empty
        {"2013-5-3", "2099-12-31"},    // a first day of another form
    };
    for (const auto& p : periods)
        for (int salesOnly : {0, 1}) {
            SCOPED_TRACE(std::string(p.from) + " .. " + p.to + (salesOnly ? " sales" : ""));
            const QStringList expected = plain(p.from, p.to, salesOnly);
            EXPECT_EQ(
                sorted(m_products.queryStocksByName(db(), QString(), p.from, p.to, salesOnly)),
                expected);
        }
    // The whole book lists the products that moved, not the one with only its opening stock.
    EXPECT_EQ(plain("1900-01-01", "2100-12-31", 0).size(), 3);
    // Without the index of movements in product order the answer stays the same.
    db().execDML("drop index idxStocksMoves;");
    EXPECT_EQ(sorted(m_products.queryStocksByName(db(), QString(), "1900-01-01", "2100-12-31", 0)),
              plain("1900-01-01", "2100-12-31", 0));
}
