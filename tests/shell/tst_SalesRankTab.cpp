// The sales ranking inside the real main window: selecting 销售排行榜 on the 报表 tab makes
// the ranking of the current month, with its totals in the page's header, as chart and table.

#include <gtest/gtest.h>

#include <QDate>
#include <QTest>

#include "BillDetailRow.h"
#include "CGraphCtrl.h"
#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CReportDlg.h"
#include "CSaleBill.h"
#include "CSalesRankDlg.h"
#include "CSkinBtn.h"
#include "CSpreadGrid.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class SalesRankTab : public FreshBookTest {};

}  // namespace

TEST_F(SalesRankTab, RanksTheSalesOfTheMonthWithTotalsInTheHeader) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (HasFatalFailure()) return;

    // Today's sales, recorded as the income page records them.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    int p = -1, j = -1, c = -1;
    CSaleBill().addIncome(dlg.BusinessDatabase(), QStringLiteral("销售收入"), "86", today, p, j, c,
                          QStringLiteral("零售客户"),
                          {{"690001", "可口可乐 330ml", "瓶", "12", "3", "36", ""},
                           {"690002", "德芙巧克力", "块", "2", "25", "50", ""}},
                          QStringLiteral("SRD_1"));

    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickTab(strip, 2);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("报表"));
    TQB_TRY_VERIFY(dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()) != nullptr);
    auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
    TQB_TRY_COMPARE(report->PageState(), 2);
    QTest::mouseClick(report->TabButton(2), Qt::LeftButton);
    CSalesRankDlg* view = report->SalesRankView();
    ASSERT_TRUE(view);
    TQB_TRY_VERIFY(view->isVisible());
    QStringList values{"50.000000", "36.000000"};
    while (values.size() < 15) values << QStringLiteral("0");
    EXPECT_EQ(view->Chart()->Values(), values);
    EXPECT_EQ(view->m_strChartNames, QStringLiteral("德芙巧克力~可口可乐 330ml"));
    TQB_TRY_COMPARE(report->HeaderTexts(), QStringList({"销售额", "86.00", "销售量", "14.00"}));
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("SalesRankTab_chart.png")));

    // The table by quantity, chosen with the lists of the filter bar.
    report->OnListSelected(CReportDlg::ListSeries, QStringLiteral("销售量"));
    report->OnListSelected(CReportDlg::ListView, QStringLiteral("表格"));
    CSpreadGrid* grid = view->Grid();
    TQB_TRY_VERIFY(grid->isVisible());
    EXPECT_EQ(grid->GetCellData(CSalesRankDlg::ColName, 1), QStringLiteral("可口可乐 330ml"));
    EXPECT_EQ(grid->GetCellData(CSalesRankDlg::ColName, 2), QStringLiteral("德芙巧克力"));
    EXPECT_EQ(grid->GetCellData(CSalesRankDlg::ColName, 3), QString());
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("SalesRankTab_table.png")));
    dlg.ExitProgram();
}
