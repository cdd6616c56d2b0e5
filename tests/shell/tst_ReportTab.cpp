// The statistics page inside the real main window: made at the first selection of 报表, empty
// hint on a new book, and the fund statistics reloaded at every later showing.

#include <gtest/gtest.h>

#include <QDate>
#include <QTest>

#include "CFundStatDlg.h"
#include "CGraphCtrl.h"
#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CReportDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class ReportTab : public FreshBookTest {};

}  // namespace

TEST_F(ReportTab, MadeOnFirstSelectionAndReloadedWhenShownAgain) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (HasFatalFailure()) return;
    CMainTabCtrl* strip = dlg.TabCtrl();

    ClickTab(strip, 2);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("报表"));
    TQB_TRY_VERIFY(dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()) != nullptr);
    auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
    TQB_TRY_VERIFY(report->isVisible());
    // A new book: the hint, whose button leads to the income tab.
    TQB_TRY_COMPARE(report->PageState(), 1);
    EXPECT_TRUE(report->RecordButton()->isVisible());
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("ReportTab_empty.png")));
    QTest::mouseClick(report->RecordButton(), Qt::LeftButton);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("收入"));

    // An entry of today recorded meanwhile shows at the next showing of 报表.
    const QDate today = QDate::currentDate();
    dlg.BusinessDatabase().execDML(
        QStringLiteral("insert into Income(project,money,customer,incomeDate) values("
                       "'销售收入',88.8,'零售客户','%1');")
            .arg(today.toString(QStringLiteral("yyyy-MM-dd"))));
    ClickTab(strip, 2);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("报表"));
    TQB_TRY_VERIFY(dlg.GetCurrentPage() == report);
    TQB_TRY_COMPARE(report->PageState(), 2);
    CGraphCtrl* chart = report->FundStatView()->Chart();
    TQB_TRY_VERIFY(chart->isVisible());
    EXPECT_EQ(chart->Values().value(today.day() - 1), QStringLiteral("88.80"));
    TQB_TRY_COMPARE(report->HeaderTexts().value(1), QStringLiteral(" 88.80元"));
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("ReportTab_chart.png")));
    dlg.ExitProgram();
}
