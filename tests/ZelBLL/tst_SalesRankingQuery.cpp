// The sales ranking's query: the same rows as the product statistics' sales-only statement
// it stands in for, on a small book with sales, purchases, returns and opening rows, for the
// whole time and for a period; opening rows are no sales even when an old file gave them a
// sold quantity.

#include <gtest/gtest.h>

#include <algorithm>

#include "CProductBLL.h"
#include "CSysBLL.h"
#include "EntryBook.h"

namespace {

class SalesRankingQuery : public EntryBook {
protected:
    void FillBook() {
        CProductBLL products;
        // A product with only its opening stock has sold nothing.
        products.addProduct(db(), QStringLiteral("库存饼干"), QStringLiteral("690001"), 0, 2, 3,
                            QStringLiteral("包"), QString(), 3, 12, 0);
        income(QStringLiteral("销售收入"), "30", "2013-05-03", QStringLiteral("张三"),
               {row("690002", "可乐", "瓶", "10", "3", "30")});
        income(QStringLiteral("销售收入"), "55", "2013-05-20", QStringLiteral("李四"),
               {row("690002", "可乐", "瓶", "5", "3", "15"),
                row("690003", "雪碧 500ml", "瓶", "8", "5", "40")});
        income(QStringLiteral("销售收入"), "9", "2013-06-01", QStringLiteral("张三"),
               {row("690004", "口香糖", "条", "3", "3", "9")});
        // A sale and its return cancel: the product still had sales rows.
        income(QStringLiteral("销售收入"), "6", "2013-06-02", QString(),
               {row("690004", "口香糖", "条", "2", "3", "6")});
        income(QStringLiteral("销售收入"), "-6", "2013-06-03", QString(),
               {row("690004", "口香糖", "条", "-2", "3", "-6")});
        payout(QStringLiteral("进货支出"), "100", "2013-05-02", QStringLiteral("供应商"),
               {row("690002", "可乐", "瓶", "50", "2", "100")});
    }
    // The rows sorted, so that two statements are compared whatever order they answer in.
    QStringList sorted(CppSQLite3Query q) {
        QStringList out = rows(std::move(q));
        std::sort(out.begin(), out.end());
        return out;
    }
    CProductBLL m_products;
};

}  // namespace

TEST_F(SalesRankingQuery, AnswersWhatTheSalesOnlyStatementAnswers) {
    FillBook();
    const struct {
        const char* from;
        const char* to;
        int rows;
    } periods[] = {
        {"1900-01-01", "2100-12-31", 3},
        {"2013-05-01", "2013-05-31", 2},
        {"2013-06-02", "2013-06-30", 1},
        {"2014-01-01", "2014-12-31", 0},
    };
    for (const auto& p : periods) {
        SCOPED_TRACE(p.from);
        const QStringList expected =
            sorted(m_products.queryStocksByName(db(), QString(), p.from, p.to, 1));
        const QStringList answered = sorted(m_products.querySalesRanking(db(), p.from, p.to));
        EXPECT_EQ(answered, expected);
        EXPECT_EQ(answered.size(), p.rows);
    }
    const QStringList all = sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31"));
    ASSERT_EQ(all.size(), 3);
    // searchCode|ProductName|productCode|unitName|Inmoney|Innum|Outnum|Outmoney
    const QStringList cola = all.filter(QStringLiteral("|可乐|"));
    ASSERT_EQ(cola.size(), 1);
    EXPECT_TRUE(cola.first().endsWith(QStringLiteral("|可乐|690002|瓶|0|0|15|45")))
        << qPrintable(cola.first());
}

TEST_F(SalesRankingQuery, OpeningRowsAreNoSales) {
    FillBook();
    // An opening row as an old data file may hold it, with a sold quantity on it.
    db().execDML(QStringLiteral(
        "insert into Stocks(BillType,BillDate,ProductName,ProductCode,UnitName,OutCount,"
        "SaleAmount,LastCount) values('期初','2013-05-01','库存饼干','690001','包',4,12,12);"));
    db().execDML(QStringLiteral(
        "update Stocks set OutCount=1,SaleAmount=3 where BillType='期初' and ProductName='可乐';"));
    const QStringList all = sorted(m_products.querySalesRanking(db(), "1900-01-01", "2100-12-31"));
    EXPECT_EQ(all.filter(QStringLiteral("库存饼干")), QStringList());
    const QStringList cola = all.filter(QStringLiteral("|可乐|"));
    ASSERT_EQ(cola.size(), 1);
    EXPECT_TRUE(cola.first().endsWith(QStringLiteral("|15|45"))) << qPrintable(cola.first());
}

TEST_F(SalesRankingQuery, UsesTheIndexOfSaleRowsAlsoOnAnOldFile) {
    // A file from before the index: opening the book makes it.
    db().execDML(QStringLiteral("drop index if exists idxStocksSales;"));
    CSysBLL::EnsureIndexes(db());
    EXPECT_EQ(count(QStringLiteral("select count(*) from sqlite_master where type='index' and "
                                   "name='idxStocksSales';")),
              1);
    QStringList plan;
    CppSQLite3Query q = db().execQuery(
        QStringLiteral("explain query plan select ProductName,sum(OutCount),sum(SaleAmount) from "
                       "Stocks where BillDate >= '2013-01-01' and BillDate <= '2013-12-31' and "
                       "OutCount <> 0 and BillType <> '期初' group by ProductName"));
    for (; !q.eof(); q.nextRow()) plan << q.getStringField(3);
    EXPECT_TRUE(plan.join('\n').contains(QStringLiteral("idxStocksSales")))
        << qPrintable(plan.join('\n'));
}
