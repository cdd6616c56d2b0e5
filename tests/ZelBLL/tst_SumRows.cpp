// The statistics read whole: exactly the rows and the order of the statement read row by row,
// for periods long and short, empty and without movements, a product that moved only before
// the period, a name filter.

#include <gtest/gtest.h>

#include <QStringList>

#include "CSumRows.h"
#include "CProductBLL.h"
#include "CppSQLite3DB.h"
#include "EntryBook.h"

namespace {

class SumRows : public EntryBook {
protected:
    void FillBook() {
        // Seven products, "D 饼干" in the middle of the list by name.
        const struct {
            const char* code;
            const char* name;
        } products[] = {{"690001", "A 可乐"},  {"690002", "B 雪碧"}, {"690003", "C 芬达"},
                        {"690004", "D 饼干"},  {"690005", "E 茶"},   {"690006", "F 口香糖"},
                        {"690007", "G 早年货"}};
        for (const auto& p : products)
            m_products.addProduct(db(), QString::fromUtf8(p.name), QString::fromUtf8(p.code), 0, 2,
                                  3, QStringLiteral("瓶"), QString(), 3, 4, 0);
        payout(QStringLiteral("进货支出"), "120", "2013-02-01", QStringLiteral("供应商"),
               {row("690001", "A 可乐", "瓶", "40", "2", "80"),
                row("690004", "D 饼干", "瓶", "10", "4", "40")});
        income(QStringLiteral("销售收入"), "45.3", "2013-03-05", QStringLiteral("张三"),
               {row("690001", "A 可乐", "瓶", "5", "3.1", "15.5"),
                row("690002", "B 雪碧", "瓶", "2", "4.9", "9.8"),
                row("690004", "D 饼干", "瓶", "4", "5", "20")});
        income(QStringLiteral("销售收入"), "33.7", "2013-09-30", QString(),
               {row("690005", "E 茶", "瓶", "3", "6.1", "18.3"),
                row("690006", "F 口香糖", "瓶", "7", "2.2", "15.4")});
        // A sale and its return.
        income(QStringLiteral("销售收入"), "6", "2014-01-02", QString(),
               {row("690002", "B 雪碧", "瓶", "2", "3", "6")});
        income(QStringLiteral("销售收入"), "-6", "2014-01-03", QString(),
               {row("690002", "B 雪碧", "瓶", "-2", "3", "-6")});
        // A product that moved only long before every period below but the whole book.
        income(QStringLiteral("销售收入"), "8", "2001-06-01", QString(),
               {row("690007", "G 早年货", "瓶", "2", "4", "8")});
        income(QStringLiteral("销售收入"), "12.6", "2014-12-31", QString(),
               {row("690003", "C 芬达", "瓶", "4", "3.15", "12.6"),
                row("690001", "A 可乐", "瓶", "1", "3", "3")});
    }
    CProductBLL m_products;
};

}  // namespace

TEST_F(SumRows, ReadWholeAreTheRowsOfTheStatementInItsOrder) {
    FillBook();
    const struct {
        const char* from;
        const char* to;
        const char* key;
    } cases[] = {
        {"1900-01-01", "2100-12-31", ""},        // the whole book
        {"2013-01-01", "2014-12-31", ""},        // two years: the early product is not in it
        {"2012-06-01", "2030-12-31", ""},        // long, read product by product
        {"2013-03-01", "2013-09-30", ""},        // half a year, read by date
        {"2013-03-01", "2013-03-31", ""},        // a month: one statement
        {"2015-01-01", "2016-12-31", ""},        // long, nothing moved in it
        {"2014-01-01", "2013-12-31", ""},        // empty
        {"2013", "2014", ""},                    // no pair of days
        {"1900-01-01", "2100-12-31", "'饼'"},    // a filter with quotes
        {"2013-01-01", "2014-12-31", "可"},      // a filter
        {"2013-01-01", "2014-12-31", "无此名"},  // a filter that matches nothing
    };
    for (const auto& c : cases)
        for (int salesOnly : {0, 1}) {
            SCOPED_TRACE(std::string(c.from) + " .. " + c.to + " [" + c.key + "]" +
                         (salesOnly ? " sales" : ""));
            const QString key = QString::fromUtf8(c.key);
            const QStringList single =
                RowLines(m_products.queryStocksByName(db(), key, c.from, c.to, salesOnly));
            EXPECT_EQ(RowLines(m_products.StockSumsByName(db(), key, c.from, c.to, salesOnly)),
                      single);
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        EXPECT_EQ(RowLines(m_products.SalesSumsByName(db(), c.from, c.to)),
                  RowLines(m_products.querySalesSums(db(), c.from, c.to)));
    }
    // What the cases rest on: every product but the early one moved in the two years, and
    // nothing at all in the empty ones.
    EXPECT_EQ(m_products.StockSumsByName(db(), QString(), "2013-01-01", "2014-12-31", 0).RowCount(),
              6);
    EXPECT_EQ(m_products.StockSumsByName(db(), QString(), "1900-01-01", "2100-12-31", 0).RowCount(),
              7);
    EXPECT_EQ(m_products.StockSumsByName(db(), QString(), "2015-01-01", "2016-12-31", 0).RowCount(),
              0);
    // The figures as the database gives them, text and number.
    const CSumRows sums = m_products.SalesSumsByName(db(), "2013-01-01", "2013-12-31");
    ASSERT_EQ(sums.RowCount(), 5);
    const int name = sums.Column(QStringLiteral("productname"));
    const int money = sums.Column(QStringLiteral("OUTMONEY"));
    ASSERT_GE(name, 0);
    ASSERT_GE(money, 0);
    EXPECT_EQ(sums.Text(0, name), "A 可乐");
    EXPECT_EQ(sums.Text(0, money), "15.5");
    EXPECT_DOUBLE_EQ(sums.Number(0, money), 15.5);
    EXPECT_EQ(sums.Number(0, name), 0.0);
    EXPECT_EQ(sums.Column(QStringLiteral("Inmoney")), -1);
}

// A statement that fails gives no rows (logged), as a list that could not be read.
TEST_F(SumRows, AFailingStatementGivesNoRows) {
    FillBook();
    EXPECT_EQ(ReadSumRows(db(), QStringLiteral("SELECT * FROM NoSuchTable"), QString(), QString())
                  .RowCount(),
              0);
    const CSumRows rows = ReadSumRows(
        db(),
        QStringLiteral("SELECT ProductName, sum(OutCount) FROM Stocks WHERE BillType <> "
                       "'期初' GROUP BY ProductName"),
        QString(), QString());
    EXPECT_EQ(rows.RowCount(), 7);
    EXPECT_EQ(rows.ColumnCount(), 2);
}

// Rows read one list after another (the memory of a list gone is used again) are each exactly
// their statement's, whether the room taken for them was too small or too large; copies kept
// from before stay as they were.
TEST_F(SumRows, ListsReadOneAfterAnotherAreEachTheirOwn) {
    FillBook();
    const QString sql = QStringLiteral(
        "SELECT ProductName, NULL AS blank, sum(OutCount) AS Outnum, sum(SaleAmount) AS "
        "Outmoney FROM Stocks WHERE BillType <> '期初' AND BillDate >= '%1' AND BillDate <= "
        "'%2' GROUP BY ProductName");
    const QString all = sql.arg("1900-01-01", "2100-12-31");
    const QString year = sql.arg("2013-01-01", "2013-12-31");
    const QStringList allLines = RowLines(db().execQuery(all));
    const QStringList yearLines = RowLines(db().execQuery(year));
    ASSERT_EQ(allLines.size(), 7);
    ASSERT_EQ(yearLines.size(), 5);
    CSumRows kept;
    for (qsizetype rowsAtMost : {0, 1, 2, 7, 1000}) {
        SCOPED_TRACE(rowsAtMost);
        {
            const CSumRows first = ReadSumRows(db(), all, QString(), QString(), rowsAtMost);
            EXPECT_EQ(RowLines(first), allLines);
            kept = first;
        }
        CSumRows second = ReadSumRows(db(), year, QString(), QString(), rowsAtMost);
        EXPECT_EQ(RowLines(second), yearLines);
        EXPECT_EQ(second.Text(0, 1), QString());
        EXPECT_EQ(second.Number(0, 1), 0.0);
        EXPECT_EQ(second.Number(0, 0), 0.0);
        EXPECT_DOUBLE_EQ(second.Number(0, 3), 15.5);
        second = ReadSumRows(db(), all, QString(), QString(), rowsAtMost);
        EXPECT_EQ(RowLines(second), allLines);
        EXPECT_EQ(RowLines(kept), allLines);
        kept = std::move(second);
        EXPECT_EQ(RowLines(ReadSumRows(db(), year, QString(), QString(), rowsAtMost)), yearLines);
        EXPECT_EQ(RowLines(kept), allLines);
    }
}
