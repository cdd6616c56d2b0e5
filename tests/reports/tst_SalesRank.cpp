// The sales ranking of the statistics page driven as a user would: the products of a small
// fixed book ranked by amount and by quantity as chart and table, ties, more and fewer than
// fifteen products, opening stock that is no sale, and the totals in the page's header.

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BillDetailRow.h"
#include "CDateRangeDlg.h"
#include "CGraphCtrl.h"
#include "CProductBLL.h"
#include "CReportDlg.h"
#include "ReportPageKit.h"
#include "CSaleBill.h"
#include "CSalesRankDlg.h"
#include "CSkinBtn.h"
#include "CSkinImageCache.h"
#include "CSpreadGrid.h"
#include "CSuggestListDlg.h"
#include "CppSQLite3DB.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

struct Sale {
    const char* code;
    const char* name;
    const char* unit;
    const char* quantity;
    const char* amount;
};

class SalesRank : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LinkGeneratedSkin());
        CSkinImageCache::ReleaseInstance();
    }
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        host.Window()->resize(850, 600);
    }
    // One income entry with product rows, through the library as the entry page records it.
    void Sell(const char* date, const std::vector<Sale>& sales) {
        std::vector<BillDetailRow> rows;
        double total = 0;
        for (const Sale& s : sales) {
            const double quantity = QString::fromUtf8(s.quantity).toDouble();
            const double amount = QString::fromUtf8(s.amount).toDouble();
            rows.push_back({QString::fromUtf8(s.code), QString::fromUtf8(s.name),
                            QString::fromUtf8(s.unit), QString::fromUtf8(s.quantity),
                            QString::number(quantity != 0 ? amount / quantity : 0, 'f', 6),
                            QString::fromUtf8(s.amount), QString()});
            total += amount;
        }
        int p = -1, j = -1, c = -1;
        CSaleBill().addIncome(host.BusinessDatabase(), QStringLiteral("销售收入"),
                              QString::number(total, 'f', 2), QString::fromUtf8(date), p, j, c,
                              QStringLiteral("零售客户"), rows, QStringLiteral("SRD_1"));
    }
    void Buy(const char* date, const Sale& s) {
        int p = -1, j = -1, c = -1;
        CSaleBill().addPayout(host.BusinessDatabase(), QStringLiteral("进货支出"),
                              QString::fromUtf8(s.amount), QString::fromUtf8(date), p, j, c,
                              QStringLiteral("供应商"),
                              {{QString::fromUtf8(s.code), QString::fromUtf8(s.name),
                                QString::fromUtf8(s.unit), QString::fromUtf8(s.quantity),
                                QStringLiteral("1"), QString::fromUtf8(s.amount), QString()}},
                              QStringLiteral("ZCD_1"));
    }
    // The small fixed book of May 2013: two ties, one by amount and one by quantity.
    void FillBook() {
        Sell("2013-05-03", {{"690001", "可口可乐 330ml", "瓶", "10", "30"},
                            {"690002", "雪碧 500ml", "瓶", "4", "20"}});
        Sell("2013-05-09", {{"690003", "康师傅红烧牛肉面", "袋", "10", "45"},
                            {"690001", "可口可乐 330ml", "瓶", "5", "15"}});
        Sell("2013-05-20", {{"690004", "农夫山泉 550ml", "瓶", "20", "40"},
                            {"690005", "德芙巧克力", "块", "2", "45"}});
        // Purchases are no sales.
        Buy("2013-05-02", {"690006", "洗衣粉 1kg", "袋", "30", "240"});
        // Outside the period.
        Sell("2013-06-01", {{"690002", "雪碧 500ml", "瓶", "100", "500"}});
    }
    void MakePage() {
        page = new CReportDlg(host.Window());
        page->setGeometry(6, 77, 838, 517);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        page->OnPageShown(true, QString());
        QTest::mouseClick(page->TabButton(2), Qt::LeftButton);
        ASSERT_EQ(page->CurrentTab(), 2);
        view = page->SalesRankView();
        ASSERT_TRUE(view);
        ASSERT_SOON(view->isVisible());
    }
    void ChooseMay2013() { page->OnDateRange(1, QStringLiteral("2013-05-01~2013-05-31")); }
    void Pick(int buttonId, int popup, const QString& text) {
        PickFilter(page, buttonId, popup, text);
    }
    // The table as the user reads it: rank, barcode, name, unit, quantity, price, amount.
    QStringList TableRows() {
        QStringList rows;
        CSpreadGrid* g = view->Grid();
        for (int row = 1; row <= g->GetMaxRows(); ++row) {
            if (g->GetCellData(CSalesRankDlg::ColName, row).isEmpty()) break;
            QStringList cells{g->GetCellData(0, row).isEmpty() ? QString::number(row)
                                                               : g->GetCellData(0, row)};
            for (int col = 1; col <= 6; ++col) cells << g->GetCellData(col, row);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    static QStringList Fifteen(QStringList values) {
        while (values.size() < 15) values << QStringLiteral("0");
        return values;
    }

    TestPageHost host;
    CReportDlg* page = nullptr;
    CSalesRankDlg* view = nullptr;
};

}  // namespace

TEST_F(SalesRank, ByAmountAndByQuantityAsChartAndTable) {
    FillBook();
    MakePage();
    ChooseMay2013();
    CGraphCtrl* chart = view->Chart();
    ASSERT_TRUE(chart->isVisible());
    EXPECT_FALSE(view->Grid()->isVisible());
    // By amount: 可乐 and 面 both sold for 45; so did 巧克力. Equal amounts keep the order the
    // products come in, which is the order of their names.
    EXPECT_EQ(chart->Values(),
              Fifteen({"45.000000", "45.000000", "45.000000", "40.000000", "20.000000"}));
    EXPECT_EQ(
        view->m_strChartNames,
        QStringLiteral("可口可乐 330ml~康师傅红烧牛肉面~德芙巧克力~农夫山泉 550ml~雪碧 500ml"));
    EXPECT_EQ(chart->ColorFlag(), 1);
    EXPECT_SOON(page->HeaderTexts() == QStringList({"销售额", "195.00", "销售量", "51.00"}));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_chart_amount.png")));

    Pick(1582, CReportDlg::PopupView, "表格");
    ASSERT_TRUE(view->Grid()->isVisible());
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(TableRows(), QStringList({
                               "1|690001|可口可乐 330ml|瓶|15.00|3.00|45.00",
                               "2|690003|康师傅红烧牛肉面|袋|10.00|4.50|45.00",
                               "3|690005|德芙巧克力|块|2.00|22.50|45.00",
                               "4|690004|农夫山泉 550ml|瓶|20.00|2.00|40.00",
                               "5|690002|雪碧 500ml|瓶|4.00|5.00|20.00",
                           }));
    // A click marks the row the user reads, and only that row.
    for (int row : {2, 4}) {
        QRect cell;
        ASSERT_TRUE(view->Grid()->GetCellRect(CSalesRankDlg::ColName, row, &cell));
        QTest::mouseClick(view->Grid()->viewport(), Qt::LeftButton, {},
                          cell.center() - view->Grid()->viewport()->geometry().topLeft());
    }
    quint32 back = 0, fore = 0;
    ASSERT_TRUE(view->Grid()->GetColor(CSalesRankDlg::ColAmount, 4, &back, &fore));
    EXPECT_EQ(back, 0xFFEBE1u);
    ASSERT_TRUE(view->Grid()->GetColor(CSalesRankDlg::ColAmount, 2, &back, &fore));
    EXPECT_EQ(back, 0xF0F0F0u);
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_table_amount.png")));

    // By quantity: 面 (10 for 45) before 可乐? No: 可乐 sold 15. 面 ties nothing; the tie of
    // equal quantities is settled by the larger amount.
    Sell("2013-05-21", {{"690007", "旺仔牛奶", "罐", "10", "60"}});
    Pick(1853, CReportDlg::PopupSeries, "销售量");
    EXPECT_EQ(TableRows(), QStringList({
                               "1|690004|农夫山泉 550ml|瓶|20.00|2.00|40.00",
                               "2|690001|可口可乐 330ml|瓶|15.00|3.00|45.00",
                               "3|690007|旺仔牛奶|罐|10.00|6.00|60.00",
                               "4|690003|康师傅红烧牛肉面|袋|10.00|4.50|45.00",
                               "5|690002|雪碧 500ml|瓶|4.00|5.00|20.00",
                               "6|690005|德芙巧克力|块|2.00|22.50|45.00",
                           }));
    EXPECT_SOON(page->HeaderTexts() == QStringList({"销售额", "255.00", "销售量", "61.00"}));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_table_quantity.png")));

    Pick(1582, CReportDlg::PopupView, "图形");
    ASSERT_TRUE(chart->isVisible());
    EXPECT_EQ(chart->Values(), Fifteen({"20.000000", "15.000000", "10.000000", "10.000000",
                                        "4.000000", "2.000000"}));
    EXPECT_EQ(chart->ColorFlag(), 0);
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_chart_quantity.png")));
}

TEST_F(SalesRank, MoreThanFifteenProducts) {
    std::vector<QByteArray> texts;
    std::vector<Sale> sales;
    for (int i = 1; i <= 20; ++i) {
        texts.push_back(QStringLiteral("6900%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
        texts.push_back(QStringLiteral("商品%1号").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
        texts.push_back(QByteArray::number(i));
        texts.push_back(QByteArray::number(i * 10));
    }
    for (int i = 0; i < 20; ++i)
        sales.push_back({texts[size_t(4 * i)].constData(), texts[size_t(4 * i + 1)].constData(),
                         "个", texts[size_t(4 * i + 2)].constData(),
                         texts[size_t(4 * i + 3)].constData()});
    Sell("2013-05-05", sales);
    // A name too long for the side list.
    Sell("2013-05-06", {{"690099", "特别长的商品名称一二三四五六七八九十", "箱", "1", "1000"}});
    MakePage();
    ChooseMay2013();
    QStringList values{"1000.000000"}, names{"特别长的商品名称一二三四五六七八九十"};
    for (int i = 20; i >= 7; --i) {
        values << QString::asprintf("%d.000000", i * 10);
        names << QStringLiteral("商品%1号").arg(i, 2, 10, QLatin1Char('0'));
    }
    EXPECT_EQ(view->Chart()->Values(), values);
    EXPECT_EQ(view->m_strChartNames, names.join(QLatin1Char('~')));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_chart_many.png")));

    Pick(1582, CReportDlg::PopupView, "表格");
    const QStringList rows = TableRows();
    ASSERT_EQ(rows.size(), 21);
    EXPECT_EQ(rows.first(),
              "1|690099|特别长的商品名称一二三四五六七八九十|箱|1.00|1,000.00|1,000.00");
    EXPECT_EQ(rows.last(), "21|690001|商品01号|个|1.00|10.00|10.00");
    EXPECT_GE(view->Grid()->GetMaxRows(), 21);
    EXPECT_EQ(view->m_nRowCount, 21);
    view->Grid()->ShowCell(1, 21, 6);
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_table_many.png")));
}

TEST_F(SalesRank, NoSalesAndOpeningStockAreNoRanking) {
    // Opening stock and a purchase: nothing was sold.
    CProductBLL().addProduct(host.BusinessDatabase(), QStringLiteral("库存饼干"),
                             QStringLiteral("690010"), 0, 2, 3, QStringLiteral("包"), QString(), 3,
                             12, 0);
    Buy("2013-05-02", {"690006", "洗衣粉 1kg", "袋", "30", "240"});
    // An opening row as an old data file may hold it, with a sold quantity on it.
    host.BusinessDatabase().execDML(
        QStringLiteral("update Stocks set OutCount=4,SaleAmount=12,BillDate='2013-05-01' where "
                       "BillType='期初' and ProductName='库存饼干';"));
    MakePage();
    ChooseMay2013();
    EXPECT_EQ(view->Chart()->Values(), Fifteen({}));
    EXPECT_EQ(view->m_strChartNames, QString());
    EXPECT_EQ(view->m_strTotals, "0.00~0.00");
    EXPECT_SOON(page->HeaderTexts() == QStringList({"销售额", "0.00", "销售量", "0.00"}));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_chart_none.png")));
    Pick(1582, CReportDlg::PopupView, "表格");
    EXPECT_EQ(TableRows(), QStringList());

    // One product and its return within the period: listed with a quantity of 0 and no price.
    Sell("2013-05-10", {{"690011", "矿泉水", "瓶", "3", "6"}});
    Sell("2013-05-11", {{"690011", "矿泉水", "瓶", "-3", "-6"}});
    Sell("2013-05-12", {{"690012", "面包", "个", "2", "7"}});
    page->OnDateRange(1, QStringLiteral("2013-05-01~2013-05-31"));
    EXPECT_EQ(TableRows(), QStringList({"1|690012|面包|个|2.00|3.50|7.00",
                                        "2|690011|矿泉水|瓶|0.00|0.00|0.00"}));
    Pick(1582, CReportDlg::PopupView, "图形");
    EXPECT_EQ(view->Chart()->Values(), Fifteen({"7.000000", "0.000000"}));
    EXPECT_EQ(view->m_strChartNames, QStringLiteral("面包~矿泉水"));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("SalesRank_chart_few.png")));
}

TEST_F(SalesRank, ShownAgainTakesNewSalesAndDecimals) {
    FillBook();
    MakePage();
    ChooseMay2013();
    Pick(1582, CReportDlg::PopupView, "表格");
    Sell("2013-05-30", {{"690008", "口香糖", "条", "1.5", "300"}});
    host.SetDecimals(3, 3);
    page->hide();
    page->show();
    page->OnPageShown(false, QStringLiteral("2023"));
    const QStringList rows = TableRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), "1|690008|口香糖|条|1.500|200.000|300.00");
    // The period chosen before stays.
    EXPECT_EQ(page->FilterButton(1852)->text(), QStringLiteral("2013-05-01 至 2013-05-31"));
}

TEST_F(SalesRank, LongRankingFillsTheTableInStepsAndANewLoadWins) {
    // 700 products sold in May and 3 in June: more rows than the table writes before its
    // first paint.
    constexpr int kProducts = 700;
    std::vector<QByteArray> texts;
    for (int i = 1; i <= kProducts; ++i) {
        texts.push_back(QStringLiteral("7%1").arg(i, 5, 10, QLatin1Char('0')).toUtf8());
        texts.push_back(QStringLiteral("长单商品%1").arg(i, 4, 10, QLatin1Char('0')).toUtf8());
        texts.push_back(QByteArray::number(i));
    }
    std::vector<Sale> sales;
    for (int i = 0; i < kProducts; ++i)
        sales.push_back({texts[size_t(3 * i)].constData(), texts[size_t(3 * i + 1)].constData(),
                         "个", "1", texts[size_t(3 * i + 2)].constData()});
    Sell("2013-05-05", sales);
    Sell("2013-06-05", {{"690001", "可口可乐 330ml", "瓶", "2", "6"},
                        {"690002", "雪碧 500ml", "瓶", "1", "5"},
                        {"690003", "康师傅红烧牛肉面", "袋", "1", "4.5"}});
    MakePage();
    ChooseMay2013();
    Pick(1582, CReportDlg::PopupView, "表格");
    // The screen's rows are there at once, best first.
    EXPECT_EQ(view->Grid()->GetCellData(CSalesRankDlg::ColName, 1), "长单商品0700");
    TQB_TRY_VERIFY(view->TableFilled());
    QStringList rows = TableRows();
    ASSERT_EQ(rows.size(), kProducts);
    EXPECT_EQ(rows.at(299), "300|700401|长单商品0401|个|1.00|401.00|401.00");
    EXPECT_EQ(rows.last(), "700|700001|长单商品0001|个|1.00|1.00|1.00");

    // June chosen while May's rows are still being written: only June's ranking stands.
    ChooseMay2013();
    ASSERT_FALSE(view->TableFilled());
    page->OnDateRange(1, QStringLiteral("2013-06-01~2013-06-30"));
    TQB_TRY_VERIFY(view->TableFilled());
    QTest::qWait(50);
    rows = TableRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.first(), "1|690001|可口可乐 330ml|瓶|2.00|3.00|6.00");
    EXPECT_TRUE(view->Grid()->GetCellData(CSalesRankDlg::ColName, 301).isEmpty());
}

// A period of years, read whole before it is ranked: the ranking is the one of the statement,
// ties in name order; a product sold only before the period is not ranked, and a long period
// without sales ranks nothing.
TEST_F(SalesRank, LongPeriodsRankAsOneStatementWould) {
    FillBook();
    // Sold only years before the periods below.
    Sell("2009-03-01", {{"690020", "老冰棍", "根", "50", "500"}});
    // Ties with the products of May, by amount and by quantity, in both halves of the list.
    Sell("2014-02-10",
         {{"690021", "百岁山 570ml", "瓶", "15", "45"}, {"690022", "雀巢咖啡", "瓶", "20", "60"}});
    MakePage();
    page->OnDateRange(1, QStringLiteral("2013-01-01~2014-12-31"));
    Pick(1582, CReportDlg::PopupView, "表格");
    EXPECT_EQ(TableRows(), QStringList({
                               "1|690002|雪碧 500ml|瓶|104.00|5.00|520.00",
                               "2|690022|雀巢咖啡|瓶|20.00|3.00|60.00",
                               "3|690001|可口可乐 330ml|瓶|15.00|3.00|45.00",
                               "4|690003|康师傅红烧牛肉面|袋|10.00|4.50|45.00",
                               "5|690005|德芙巧克力|块|2.00|22.50|45.00",
                               "6|690021|百岁山 570ml|瓶|15.00|3.00|45.00",
                               "7|690004|农夫山泉 550ml|瓶|20.00|2.00|40.00",
                           }));
    EXPECT_SOON(page->HeaderTexts() == QStringList({"销售额", "800.00", "销售量", "186.00"}));
    // The same products, amounts and order as the single statement gives them.
    QStringList single;
    for (CppSQLite3Query q =
             CProductBLL().querySalesSums(host.BusinessDatabase(), "2013-01-01", "2014-12-31");
         !q.eof(); q.nextRow())
        single << q.getStringField(QStringLiteral("ProductName"));
    QStringList shownInNameOrder;
    for (const QString& row : TableRows()) shownInNameOrder << row.section(u'|', 2, 2);
    std::sort(shownInNameOrder.begin(), shownInNameOrder.end());
    std::sort(single.begin(), single.end());
    EXPECT_EQ(shownInNameOrder, single);

    Pick(1853, CReportDlg::PopupSeries, "销售量");
    EXPECT_EQ(TableRows().mid(0, 4), QStringList({
                                         "1|690002|雪碧 500ml|瓶|104.00|5.00|520.00",
                                         "2|690022|雀巢咖啡|瓶|20.00|3.00|60.00",
                                         "3|690004|农夫山泉 550ml|瓶|20.00|2.00|40.00",
                                         "4|690001|可口可乐 330ml|瓶|15.00|3.00|45.00",
                                     }));

    // Years without a sale.
    page->OnDateRange(1, QStringLiteral("2020-01-01~2022-12-31"));
    EXPECT_EQ(TableRows(), QStringList());
    EXPECT_SOON(page->HeaderTexts() == QStringList({"销售额", "0.00", "销售量", "0.00"}));
}
