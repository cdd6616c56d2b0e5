// The product purchase and sale statistics inside the real main window: a product bought and
// sold this month is listed under 报表 > 商品进出统计 with its counts and amounts, its details
// slide in and back, and a sale recorded meanwhile shows at the next showing of the tab.

#include <gtest/gtest.h>

#include <QDate>
#include <QTest>

#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CProductBLL.h"
#include "CReportDlg.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSpreadGrid.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class StockTab : public FreshBookTest {
protected:
    // One entry of today with one product row.
    static void Entry(CppSQLite3DB& db, bool income, const QString& customer,
                      const QString& product, double quantity, double price) {
        ProductEntry(db, income, QDate::currentDate().toString("yyyy-MM-dd"), customer, product,
                     quantity, price);
    }
};

}  // namespace

TEST_F(StockTab, BoughtAndSoldThisMonthWithDetails) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (HasFatalFailure()) return;
    CppSQLite3DB& db = dlg.BusinessDatabase();
    Entry(db, false, "批发部", "绿茶", 12, 1.5);
    Entry(db, true, "张三", "绿茶", 5, 3);

    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickTab(strip, 2);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("报表"));
    TQB_TRY_VERIFY(dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()) != nullptr);
    auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
    TQB_TRY_VERIFY(report->TabButton(1)->isVisible());
    QTest::mouseClick(report->TabButton(1), Qt::LeftButton);
    auto* stat = report->findChild<CStockStatDlg*>();
    auto* detail = report->findChild<CStockDetailDlg*>();
    ASSERT_TRUE(stat && detail);
    TQB_TRY_VERIFY(stat->isVisible());
    EXPECT_TRUE(report->FilterButton(1854)->isVisible());
    ASSERT_EQ(stat->RowCount(), 1);
    CSpreadGrid* grid = stat->Grid();
    const int q = dlg.CountDecimal();
    const auto quantity = [q](double v) { return QString::number(v, 'f', q); };
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColName, 1), "绿茶");
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColCode, 1), "0088");
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColUnit, 1), "盒");
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColInCount, 1), quantity(12));
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColOutCount, 1), quantity(5));
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColInMoney, 1), "18.00");
    EXPECT_EQ(grid->GetCellData(CStockStatDlg::ColOutMoney, 1), "15.00");
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("StockTab_list.png")));

    // The details slide in over the list, and back.
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(CStockStatDlg::ColDetails, 1, &cell));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      cell.center() - grid->viewport()->geometry().topLeft());
    TQB_TRY_VERIFY(!report->IsSliding() && detail->isVisible() && detail->x() < 10);
    EXPECT_EQ(detail->ProductName(), "绿茶");
    ASSERT_EQ(detail->RowCount(), 2);
    EXPECT_EQ(detail->Grid()->GetCellData(CStockDetailDlg::ColCustomer, 1), "批发部");
    EXPECT_EQ(detail->Grid()->GetCellData(CStockDetailDlg::ColCustomer, 2), "张三");
    EXPECT_FALSE(detail->PreviousButton()->isEnabled());
    EXPECT_FALSE(detail->NextButton()->isEnabled());
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("StockTab_details.png")));
    QTest::mouseClick(detail->BackButton(), Qt::LeftButton);
    TQB_TRY_VERIFY(!report->IsSliding() && stat->x() < 10);

    // A sale recorded meanwhile shows when the tab is shown again.
    ClickTab(strip, 0);
    TQB_TRY_VERIFY(dlg.GetCurrentPage() != report);
    Entry(db, true, "李四", "绿茶", 1, 3);
    ClickTab(strip, 2);
    TQB_TRY_VERIFY(dlg.GetCurrentPage() == report);
    TQB_TRY_COMPARE(grid->GetCellData(CStockStatDlg::ColOutCount, 1), quantity(6));
    EXPECT_EQ(stat->TotalsGrid()->GetCellData(CStockStatDlg::ColOutMoney, 1), "18.00");
    dlg.ExitProgram();
}
