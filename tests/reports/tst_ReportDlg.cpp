// The statistics page driven as a user would: the empty hint, the fund statistics of a small
// fixed book by day and by month as chart and table, the details of a day with the slide,
// reloading when shown again, and the popups.

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "CDateRangeDlg.h"
#include "CFundDetailDlg.h"
#include "CFundStatDlg.h"
#include "CGraphCtrl.h"
#include "CImageTextBtn.h"
#include "CSaleBill.h"
#include "CReportDlg.h"
#include "ReportPageKit.h"
#include "CSkinBtn.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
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
