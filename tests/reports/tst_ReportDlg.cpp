// The statistics page driven as a user would: the empty hint, the fund statistics of a small
// fixed book by day and by month as chart and table, the details of a day with the slide,
// reloading when shown again, the popups, and the filter bar of every screen of the three tabs.

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "BillDetailRow.h"
#include "CDateRangeDlg.h"
#include "CFundDetailDlg.h"
#include "CFundStatDlg.h"
#include "CGraphCtrl.h"
#include "CImageTextBtn.h"
#include "CSaleBill.h"
#include "CSalesRankDlg.h"
#include "CReportDlg.h"
#include "ReportPageKit.h"
#include "CSkinBtn.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CSuggestListDlg.h"
#include "CppSQLite3DB.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

class ReportPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LinkGeneratedSkin());
        CSkinImageCache::ReleaseInstance();
    }
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        host.Window()->resize(850, 600);
    }
    void Income(const char* date, const char* money, const char* project = "销售收入",
                const char* customer = "零售客户") {
        host.BusinessDatabase().execDML(
            QStringLiteral("insert into Income(project,money,customer,incomeDate) "
                           "values('%1',%2,'%3','%4');")
                .arg(QString::fromUtf8(project), money, QString::fromUtf8(customer), date));
    }
    void Payout(const char* date, const char* money, const char* project = "进货支出",
                const char* customer = "零散供应商") {
        host.BusinessDatabase().execDML(
            QStringLiteral("insert into Payout(project,money,customer,payoutDate) "
                           "values('%1',%2,'%3','%4');")
                .arg(QString::fromUtf8(project), money, QString::fromUtf8(customer), date));
    }
    // The small fixed book: May and June 2013.
    void FillBook() {
        CSaleBill bill;
        bill.addProject(host.BusinessDatabase(), QStringLiteral("服务收入"), 1);
        Payout("2013-05-03", "30");  // recorded first, still listed after the day's incomes
        Income("2013-05-03", "100");
        Income("2013-05-03", "50.5", "服务收入", "张三");
        Payout("2013-05-17", "80");
        Income("2013-06-02", "200");
        Payout("2013-06-02", "320");
    }
    void MakePage() {
        page = new CReportDlg(host.Window());
        page->setGeometry(6, 77, 838, 517);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        page->OnPageShown(true, QString());
    }
    // The main window hides the page for another tab and shows it again.
    void ShowAgain() {
        page->hide();
        page->show();
        page->OnPageShown(false, QStringLiteral("2001"));
    }
    void Pick(int buttonId, int popup, const QString& text) {
        PickFilter(page, buttonId, popup, text);
    }
    void ChooseMay2013() {
        Pick(1584, CReportDlg::PopupYear, "2013年");
        Pick(1585, CReportDlg::PopupMonth, "5月");
        EXPECT_EQ(page->m_strYear, "2013");
        EXPECT_EQ(page->m_strMonth, "05");
    }
    // A sale of one product, recorded with its stock movement as the entry page saves it.
    void Sell(const char* date, const char* product, const char* quantity, const char* money) {
        int p = -1, j = -1, c = -1;
        CSaleBill().addIncome(host.BusinessDatabase(), QStringLiteral("销售收入"),
                              QString::fromUtf8(money), QString::fromUtf8(date), p, j, c,
                              QStringLiteral("零售客户"),
                              {{QStringLiteral("690001"), QString::fromUtf8(product),
                                QStringLiteral("瓶"), QString::fromUtf8(quantity),
                                QStringLiteral("3"), QString::fromUtf8(money), QString()}},
                              QStringLiteral("SRD_1"));
    }
    QString Cell(CSpreadGrid* grid, int col, int row) { return grid->GetCellData(col, row); }
    void ClickCell(CSpreadGrid* grid, int col, int row) {
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(col, row, &cell));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          cell.center() - grid->viewport()->geometry().topLeft());
    }

    TestPageHost host;
    CReportDlg* page = nullptr;
};

}  // namespace

TEST_F(ReportPage, EmptyBookShowsTheHintAndLeadsToTheIncomePage) {
    MakePage();
    EXPECT_EQ(page->PageState(), 1);
    EXPECT_TRUE(page->EmptyText()->isVisible());
    EXPECT_EQ(page->EmptyText()->text(), QStringLiteral("报表还是空的，马上记一笔再来看看～"));
    EXPECT_TRUE(page->RecordButton()->isVisible());
    EXPECT_FALSE(page->TabButton(0)->isVisible());
    EXPECT_FALSE(page->FilterButton(1582)->isVisible());
    EXPECT_FALSE(page->FundStatView()->isVisible());
    EXPECT_TRUE(page->grab().save(ScreenshotPath("ReportDlg_empty.png")));
    QTest::mouseClick(page->RecordButton(), Qt::LeftButton);
    EXPECT_EQ(host.GuideSteps(), QList<int>{3});

    // An entry recorded while the page was away shows when it comes back.
    Income("2020-01-01", "5");
    ShowAgain();
    EXPECT_EQ(page->PageState(), 2);
    EXPECT_TRUE(page->TabButton(0)->isVisible());
    EXPECT_FALSE(page->EmptyText()->isVisible());
}

TEST_F(ReportPage, ChartValuesByDayAndByMonth) {
    FillBook();
    MakePage();
    ChooseMay2013();
    CGraphCtrl* chart = page->FundStatView()->Chart();
    ASSERT_TRUE(chart->isVisible());
    QStringList expected(31, QStringLiteral("0.00"));
    expected[2] = "150.50";
    EXPECT_EQ(chart->Values(), expected);
    EXPECT_EQ(chart->Kind(), 0);
    EXPECT_EQ(chart->ColorFlag(), 1);
    EXPECT_SOON(page->HeaderTexts() == QStringList({"收入总计", " 150.50元"}));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("ReportDlg_chart_days.png")));

    Pick(1586, CReportDlg::PopupInOut, "支出");
    EXPECT_EQ(page->m_strProject, "全部支出");
    expected = QStringList(31, QStringLiteral("0.00"));
    expected[2] = "30.00";
    expected[16] = "80.00";
    EXPECT_EQ(chart->Values(), expected);
    EXPECT_EQ(chart->ColorFlag(), 0);
    EXPECT_EQ(page->HeaderTexts(), QStringList({"支出总计", " 110.00元"}));

    // One project only.
    Pick(1586, CReportDlg::PopupInOut, "收入");
    Pick(1588, CReportDlg::PopupProject, "服务收入");
    expected = QStringList(31, QStringLiteral("0.00"));
    expected[2] = "50.50";
    EXPECT_EQ(chart->Values(), expected);

    Pick(1588, CReportDlg::PopupProject, "全部收入");
    Pick(1583, CReportDlg::PopupPeriod, "按月");
    EXPECT_FALSE(page->FilterButton(1585)->isEnabled());
    EXPECT_EQ(chart->Kind(), 1);
    EXPECT_EQ(chart->PointCount(), 6);
    QStringList months(12, QStringLiteral("0.00"));
    months[4] = "150.50";
    months[5] = "200.00";
    EXPECT_EQ(chart->Values(), months);
    EXPECT_SOON(page->HeaderTexts() == QStringList({"收入总计", " 350.50元"}));
    EXPECT_TRUE(page->grab().save(ScreenshotPath("ReportDlg_chart_months.png")));
}

TEST_F(ReportPage, TableRowsAndTotalsByDayAndByMonth) {
    FillBook();
    MakePage();
    ChooseMay2013();
    Pick(1582, CReportDlg::PopupView, "表格");
    EXPECT_FALSE(page->FilterButton(1586)->isEnabled());
    CSpreadGrid* grid = page->FundStatView()->Grid();
    ASSERT_TRUE(grid->isVisible());
    EXPECT_FALSE(page->FundStatView()->Chart()->isVisible());
    EXPECT_EQ(Cell(grid, 2, 1), "2013-05-03");
    EXPECT_DOUBLE_EQ(Cell(grid, 3, 1).toDouble(), 150.5);
    EXPECT_DOUBLE_EQ(Cell(grid, 4, 1).toDouble(), 30);
    EXPECT_EQ(Cell(grid, 2, 2), "2013-05-17");
    EXPECT_DOUBLE_EQ(Cell(grid, 4, 2).toDouble(), 80);
    EXPECT_EQ(Cell(grid, 2, 3), "");
    EXPECT_GE(grid->GetMaxRows(), page->FundStatView()->m_nVisibleRows);
    EXPECT_SOON(page->HeaderTexts() == QStringList({"收入总计", " 150.50元", "支出总计",
                                                    " 110.00元", "收支差额", " 40.50元"}));

    Pick(1583, CReportDlg::PopupPeriod, "按月");
    EXPECT_EQ(Cell(grid, 2, 1), "2013-05");
    EXPECT_EQ(Cell(grid, 2, 2), "2013-06");
    EXPECT_DOUBLE_EQ(Cell(grid, 3, 2).toDouble(), 200);
    EXPECT_DOUBLE_EQ(Cell(grid, 4, 2).toDouble(), 320);
    EXPECT_EQ(Cell(grid, 2, 3), "");
    EXPECT_SOON(page->HeaderTexts().value(5) == " -79.50元");
    EXPECT_TRUE(page->grab().save(ScreenshotPath("ReportDlg_table.png")));
}

TEST_F(ReportPage, DetailsOfADaySlideInAndBack) {
    FillBook();
    MakePage();
    ChooseMay2013();
    Pick(1582, CReportDlg::PopupView, "表格");
    CFundStatDlg* list = page->FundStatView();
    CFundDetailDlg* details = page->FundDetailView();
    ClickCell(list->Grid(), 5, 1);
    ASSERT_SOON(page->IsSliding() || !page->FundListShown());
    ASSERT_SOON(!page->IsSliding());
    EXPECT_FALSE(page->FundListShown());
    // The details stand where the list stood; the list lies a whole width to the left.
    EXPECT_EQ(details->geometry().left(), 1);
    EXPECT_EQ(details->geometry().top(), 105);
    EXPECT_EQ(list->geometry().right(), details->geometry().left() - 3);
    EXPECT_EQ(details->Title()->text(), QStringLiteral("2013年05月03日 的收支详情"));
    CSpreadGrid* grid = details->Grid();
    EXPECT_EQ(Cell(grid, 2, 1), "销售收入");
    EXPECT_EQ(Cell(grid, 2, 2), "服务收入");
    EXPECT_EQ(Cell(grid, 3, 2), "张三");
    EXPECT_DOUBLE_EQ(Cell(grid, 4, 2).toDouble(), 50.5);
    EXPECT_EQ(Cell(grid, 5, 2), "");
    EXPECT_EQ(Cell(grid, 2, 3), "进货支出");
    EXPECT_EQ(Cell(grid, 4, 3), "");
    EXPECT_DOUBLE_EQ(Cell(grid, 5, 3).toDouble(), 30);
    EXPECT_EQ(Cell(grid, 1, 4), "");
    EXPECT_SOON(page->HeaderTexts().value(5) == " 120.50元");
    EXPECT_TRUE(page->grab().save(ScreenshotPath("ReportDlg_details.png")));

    // Shown again: an entry of that day recorded meanwhile appears in the details.
    Income("2013-05-03", "9.5");
    ShowAgain();
    EXPECT_FALSE(page->FundListShown());
    EXPECT_DOUBLE_EQ(Cell(grid, 4, 3).toDouble(), 9.5);
    EXPECT_SOON(page->HeaderTexts().value(1) == " 160.00元");

    QTest::mouseClick(details->BackButton(), Qt::LeftButton);
    ASSERT_SOON(page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(list->geometry().left(), 1);
    EXPECT_SOON(page->HeaderTexts().value(3) == " 110.00元");

    // A new query while the details are out puts the list back at once.
    ClickCell(list->Grid(), 5, 2);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(details->Title()->text(), QStringLiteral("2013年05月17日 的收支详情"));
    page->OnListSelected(CReportDlg::ListPeriod, "按月");
    EXPECT_TRUE(page->FundListShown());
    EXPECT_EQ(list->geometry().left(), 1);
    // A month's details.
    ClickCell(list->Grid(), 5, 1);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(details->Title()->text(), QStringLiteral("2013年05月 的收支详情"));
    EXPECT_EQ(Cell(grid, 1, 5), "2013-05-17");
    // An empty row's button opens nothing and leaves the totals alone.
}

TEST_F(ReportPage, PopupsPeriodsAndKeys) {
    FillBook();
    MakePage();
    CSkinBtn* year = page->FilterButton(1584);
    QTest::mouseClick(year, Qt::LeftButton);
    CSuggestListDlg* list = page->List(CReportDlg::PopupYear);
    ASSERT_SOON(list->isVisible());
    EXPECT_EQ(list->GetItemCount(), 151);
    // A press inside the list is the list's own; a press on the page closes it.
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(list->isVisible());
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_FALSE(list->isVisible());
    // Enter on a focused filter button opens its list; Esc does not close the page.
    page->FilterButton(1582)->setFocus();
    QTest::keyClick(page->FilterButton(1582), Qt::Key_Return);
    EXPECT_SOON(page->List(CReportDlg::PopupView)->isVisible());
    QTest::keyClick(page->FilterButton(1582), Qt::Key_Escape);
    EXPECT_TRUE(page->isVisible());

    // A period whose first date is after its second is swapped.
    QTest::mouseClick(page->TabButton(1), Qt::LeftButton);
    EXPECT_EQ(page->CurrentTab(), 1);
    EXPECT_TRUE(page->FilterButton(1854)->isVisible());
    EXPECT_FALSE(page->FilterButton(1582)->isVisible());
    QTest::mouseClick(page->FilterButton(1854), Qt::LeftButton);
    ASSERT_TRUE(page->RangePopup(2));
    EXPECT_SOON(page->RangePopup(2)->isVisible());
    page->OnDateRange(2, "2013-06-30~2013-05-01");
    EXPECT_EQ(page->m_strStockFrom, "2013-05-01");
    EXPECT_EQ(page->m_strStockTo, "2013-06-30");
    EXPECT_EQ(page->FilterButton(1854)->text(), QStringLiteral("2013-05-01 至 2013-06-30"));
    QTest::mouseClick(page->TabButton(2), Qt::LeftButton);
    EXPECT_EQ(page->RangePopup(2), nullptr);
    EXPECT_TRUE(page->FilterButton(1853)->isVisible());
    QTest::mouseClick(page->TabButton(0), Qt::LeftButton);
    EXPECT_EQ(page->CurrentTab(), 0);
    EXPECT_TRUE(page->FilterButton(1588)->isVisible());
}

namespace {

// The label and the filter buttons of the bar, by their control numbers.
const int kFilterBar[] = {1580, 1582, 1583, 1584, 1585, 1586, 1588, 1852, 1853, 1854};

// The fonts and the scale of this run, for the names of its screenshots.
QString RunVariant() {
    QString variant;
    if (const QString hinting = qEnvironmentVariable("TQB_TEST_FONT_HINTING"); !hinting.isEmpty())
        variant += QStringLiteral("_%1hinting").arg(hinting);
    if (const QString scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR"); !scale.isEmpty())
        variant += QLatin1Char('_') + scale;
    return variant;
}

// The filter bar as the user sees it on the current screen: every caption whole in the font it
// is painted in, the label first, the controls side by side within the page and the bar, no
// caption running into the next one.
void ExpectWholeFilterBar(CReportDlg* page, const QString& screen) {
    SCOPED_TRACE(screen.toStdString());
    // Painted once: a caption cut short gets its whole text as a tooltip.
    const QImage shot = page->grab().toImage();
    EXPECT_TRUE(shot.save(
        ScreenshotPath(QStringLiteral("ReportDlg_filterbar_%1%2.png").arg(screen, RunVariant()))));
    std::vector<CSkinBtn*> bar;
    for (int id : kFilterBar)
        if (CSkinBtn* b = page->FilterButton(id); b->isVisible()) bar.push_back(b);
    std::sort(bar.begin(), bar.end(), [](CSkinBtn* a, CSkinBtn* b) { return a->x() < b->x(); });
    ASSERT_GE(bar.size(), 2u);
    EXPECT_EQ(bar.front(), page->FilterButton(1580));
    for (size_t i = 0; i < bar.size(); ++i) {
        const CSkinBtn* b = bar[i];
        SCOPED_TRACE(b->text().toStdString());
        const int width = QFontMetrics(b->TextFont()).horizontalAdvance(b->text());
        EXPECT_LE(width, b->TextRect().width());
        EXPECT_TRUE(b->toolTip().isEmpty()) << "painted cut short";
        EXPECT_GE(b->geometry().left(), 1);
        EXPECT_LE(b->geometry().right(), page->width() - 2);
        EXPECT_EQ(b->geometry().top(), 45);
        EXPECT_EQ(b->geometry().bottom(), 68);
        if (i == 0) continue;
        const CSkinBtn* before = bar[i - 1];
        // Neighbouring buttons may share their edge column, never more.
        EXPECT_GE(b->geometry().left(), before->geometry().right());
        EXPECT_LT(before->TextRect().translated(before->pos()).right(),
                  b->TextRect().translated(b->pos()).left());
    }
}

}  // namespace

// Every screen of the three tabs, in the order a user meets them, shows its filter bar whole:
// with fonts wider than the tests' own (fully hinted bold, see the CTest entries) the label and
// the buttons make room for their captions instead of ending them in "…".
TEST_F(ReportPage, FilterBarShowsWholeOnEveryScreen) {
    FillBook();
    Sell("2013-05-20", "可口可乐 330ml", "2", "6");
    MakePage();
    CStockStatDlg* stat = nullptr;
    CStockDetailDlg* stockDetail = nullptr;
    const struct {
        const char* screen;
        std::function<void()> go;
    } screens[] = {
        {"funds_chart_days", [&] { ChooseMay2013(); }},
        {"funds_chart_payout", [&] { Pick(1586, CReportDlg::PopupInOut, "支出"); }},
        {"funds_chart_months", [&] { Pick(1583, CReportDlg::PopupPeriod, "按月"); }},
        {"funds_table", [&] { Pick(1582, CReportDlg::PopupView, "表格"); }},
        {"funds_details",
         [&] {
             ClickCell(page->FundStatView()->Grid(), 5, 1);
             ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
         }},
        {"stock_list",
         [&] {
             QTest::mouseClick(page->TabButton(1), Qt::LeftButton);
             page->OnDateRange(2, QStringLiteral("2013-05-01~2013-06-30"));
             stat = page->findChild<CStockStatDlg*>();
             stockDetail = page->findChild<CStockDetailDlg*>();
             ASSERT_TRUE(stat && stockDetail);
             ASSERT_SOON(stat->isVisible() && stat->RowCount() == 1);
         }},
        {"stock_details",
         [&] {
             ClickCell(stat->Grid(), CStockStatDlg::ColDetails, 1);
             ASSERT_SOON(stockDetail->isVisible() && !page->IsSliding() &&
                         stockDetail->geometry().left() < 10);
         }},
        {"ranking_table",
         [&] {
             QTest::mouseClick(page->TabButton(2), Qt::LeftButton);
             page->OnDateRange(1, QStringLiteral("2013-05-01~2013-05-31"));
             ASSERT_TRUE(page->SalesRankView());
             ASSERT_SOON(page->SalesRankView()->isVisible());
         }},
        {"ranking_chart_quantity",
         [&] {
             Pick(1582, CReportDlg::PopupView, "图形");
             Pick(1853, CReportDlg::PopupSeries, "销售量");
         }},
    };
    for (const auto& s : screens) {
        s.go();
        if (HasFatalFailure()) return;
        ExpectWholeFilterBar(page, QString::fromLatin1(s.screen));
    }
}
