// The fund statistics tab in the places where it used to go wrong: the header on screen after
// a table load and after a row's details, a row without a date, grids that grow and keep their
// filler rows, the colour of a negative difference, the page's own date popup, and the
// feature codes written for each use.

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "CDateRangeDlg.h"
#include "CImageTextBtn.h"
#include "CFundDetailDlg.h"
#include "CFundStatDlg.h"
#include "CReportDlg.h"
#include "CSkinBtn.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

class FundTab : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LinkGeneratedSkin());
        CSkinImageCache::ReleaseInstance();
    }
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        host.Window()->resize(850, 600);
    }
    void Entry(const char* table, const QString& date, double money,
               const QString& project = QStringLiteral("销售收入")) {
        const bool income = QByteArray(table) == "Income";
        host.BusinessDatabase().execDML(
            QStringLiteral("insert into %1(project,money,customer,%2) values('%3',%4,'%5','%6');")
                .arg(QString::fromLatin1(table),
                     income ? QStringLiteral("incomeDate") : QStringLiteral("payoutDate"), project,
                     QString::number(money, 'f', 2),
                     income ? QStringLiteral("零售客户") : QStringLiteral("零散供应商"), date));
    }
    // The page on the fund tab with the filter of May 2013 (set as the lists would).
    void MakePage(const QString& view, const QString& period = QStringLiteral("按日"),
                  const QString& month = QStringLiteral("5月")) {
        page = new CReportDlg(host.Window());
        page->setGeometry(6, 77, 838, 517);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        page->FilterButton(1584)->setText(QStringLiteral("2013年"));
        page->FilterButton(1585)->setText(month);
        page->OnYearMonthPicked();
        page->OnListSelected(CReportDlg::ListView, view);
        page->OnListSelected(CReportDlg::ListPeriod, period);
        page->OnPageShown(true, QString());
    }
    void ClickCell(CSpreadGrid* grid, int col, int row, bool twice = false) {
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(col, row, &cell));
        const QPoint at = cell.center() - grid->viewport()->geometry().topLeft();
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // The header band as it stands on the screen now, and as the page paints it afresh.
    QImage HeaderOnScreen() {
        QCoreApplication::processEvents();
        const QRect band = page->HeaderRect().translated(page->pos());
        return host.Window()
            ->screen()
            ->grabWindow(host.Window()->winId(), band.x(), band.y(), band.width(), band.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage HeaderPainted() {
        return page->grab(page->HeaderRect()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    static int PixelsNear(const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 24 &&
                    std::abs(c.green() - colour.green()) < 24 &&
                    std::abs(c.blue() - colour.blue()) < 24)
                    ++n;
            }
        return n;
    }
    // Uses of each feature code counted in the usage database.
    int Uses(const char* code) {
        return host.UsageDatabase().execScalar(
            QStringLiteral("select sum(UseTimes) from OperateInfo where FunNo='%1';")
                .arg(QLatin1String(code)));
    }
    TestPageHost host;
    CReportDlg* page = nullptr;
};

}  // namespace

TEST_F(FundTab, HeaderOnScreenFollowsTableLoadsAndRowDetails) {
    Entry("Income", "2013-05-03", 100);
    Entry("Payout", "2013-05-03", 30);
    Entry("Income", "2013-05-17", 7);
    MakePage(QStringLiteral("表格"));
    CFundStatDlg* list = page->FundStatView();
    EXPECT_SOON(HeaderOnScreen() == HeaderPainted());
    EXPECT_EQ(page->HeaderTexts().value(1), " 107.00元");

    // The row's details: the header shows that day's totals on the screen.
    ClickCell(list->Grid(), CFundStatDlg::ColButton, 2);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(page->HeaderTexts().value(1), " 7.00元");
    EXPECT_SOON(HeaderOnScreen() == HeaderPainted());

    // Back: the table is loaded again and the period's totals are on the screen.
    QTest::mouseClick(page->FundDetailView()->BackButton(), Qt::LeftButton);
    ASSERT_SOON(page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(page->HeaderTexts().value(1), " 107.00元");
    EXPECT_SOON(HeaderOnScreen() == HeaderPainted());

    // An entry recorded meanwhile, and another year chosen: the header follows each load.
    Entry("Payout", "2013-05-20", 500);
    page->OnPageShown(false, QString());
    EXPECT_EQ(page->HeaderTexts().value(5), " -423.00元");
    EXPECT_SOON(HeaderOnScreen() == HeaderPainted());
    page->FilterButton(1584)->setText(QStringLiteral("2014年"));
    page->OnYearMonthPicked();
    EXPECT_EQ(page->HeaderTexts().value(1), " 0.00元");
    EXPECT_SOON(HeaderOnScreen() == HeaderPainted());
}

TEST_F(FundTab, ARowWithoutADateOpensNothingAndKeepsTheTotals) {
    Entry("Income", "2013-05-03", 100);
    Entry("Payout", "2013-05-04", 40);
    MakePage(QStringLiteral("表格"));
    CFundStatDlg* list = page->FundStatView();
    ASSERT_EQ(list->Grid()->GetCellData(CFundStatDlg::ColDate, 3), "");
    // A double click opens a row whatever the column; on an empty row it does nothing.
    ClickCell(list->Grid(), CFundStatDlg::ColDate, 3, true);
    ClickCell(list->Grid(), CFundStatDlg::ColButton, 3);
    QTest::qWait(200);
    EXPECT_TRUE(page->FundListShown());
    EXPECT_FALSE(page->IsSliding());
    EXPECT_DOUBLE_EQ(list->m_dIncomeTotal, 100);
    EXPECT_DOUBLE_EQ(list->m_dPayoutTotal, 40);
    EXPECT_EQ(page->HeaderTexts().value(5), " 60.00元");
    EXPECT_EQ(Uses("2008"), 0);
    // A filled row by a double click on its date opens its details and counts the use.
    ClickCell(list->Grid(), CFundStatDlg::ColDate, 2, true);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(page->FundDetailView()->Title()->text(), QStringLiteral("2013年05月04日 的收支详情"));
    EXPECT_EQ(page->HeaderTexts().value(3), " 40.00元");
    EXPECT_EQ(Uses("2008"), 1);
}

TEST_F(FundTab, GridsGrowWithLongResultsAndKeepTheirFillerRows) {
    // Twenty days of June with entries; forty entries on 2013-06-10; one entry in May.
    for (int day = 1; day <= 20; ++day)
        Entry("Income", QStringLiteral("2013-06-%1").arg(day, 2, 10, QLatin1Char('0')), day);
    for (int i = 0; i < 39; ++i) Entry("Payout", "2013-06-10", i + 0.5);
    Entry("Income", "2013-05-09", 3);
    MakePage(QStringLiteral("表格"), QStringLiteral("按日"), QStringLiteral("6月"));
    CFundStatDlg* list = page->FundStatView();
    CSpreadGrid* table = list->Grid();
    EXPECT_EQ(table->GetCellData(CFundStatDlg::ColDate, 20), "2013-06-20");
    EXPECT_GE(table->GetMaxRows(), std::max(20, list->m_nVisibleRows));

    ClickCell(table, CFundStatDlg::ColButton, 10);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    CFundDetailDlg* details = page->FundDetailView();
    CSpreadGrid* grid = details->Grid();
    EXPECT_EQ(grid->GetMaxRows(), 40);
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColProject, 1), "销售收入");
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColDate, 40), "2013-06-10");
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColIncome, 40), "");

    // May: one row in each grid, the rest empty, and neither grid shrinks.
    QTest::mouseClick(details->BackButton(), Qt::LeftButton);
    ASSERT_SOON(page->FundListShown() && !page->IsSliding());
    page->FilterButton(1585)->setText(QStringLiteral("5月"));
    page->OnYearMonthPicked();
    EXPECT_EQ(table->GetCellData(CFundStatDlg::ColDate, 1), "2013-05-09");
    EXPECT_EQ(table->GetCellData(CFundStatDlg::ColDate, 2), "");
    EXPECT_EQ(table->GetCellData(CFundStatDlg::ColDate, 20), "");
    EXPECT_GE(table->GetMaxRows(), 20);
    ClickCell(table, CFundStatDlg::ColButton, 1);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(grid->GetMaxRows(), 40);
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColDate, 1), "2013-05-09");
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColDate, 2), "");
    EXPECT_EQ(grid->GetCellData(CFundDetailDlg::ColPayout, 40), "");

    // A taller page: the filler rows reach down to the new bottom.
    host.Window()->resize(850, 900);
    page->setGeometry(6, 77, 838, 817);
    EXPECT_GE(grid->GetMaxRows(), details->m_nVisibleRows);
    EXPECT_GT(details->m_nVisibleRows, 13);
}

TEST_F(FundTab, TheDifferenceIsRedOnlyWhenNegative) {
    const QColor red(203, 0, 0), green(102, 149, 5);
    Entry("Income", "2013-05-03", 10);
    Entry("Payout", "2013-05-03", 30);
    Entry("Income", "2013-06-03", 50);
    MakePage(QStringLiteral("表格"));
    ASSERT_EQ(page->HeaderTexts().value(5), " -20.00元");
    const QImage negative = HeaderPainted();
    EXPECT_GT(PixelsNear(negative, red), 20);
    page->FilterButton(1585)->setText(QStringLiteral("6月"));
    page->OnYearMonthPicked();
    ASSERT_EQ(page->HeaderTexts().value(5), " 50.00元");
    const QImage positive = HeaderPainted();
    EXPECT_EQ(PixelsNear(positive, red), 0);
    EXPECT_GT(PixelsNear(positive, green), PixelsNear(negative, green));
}

TEST_F(FundTab, APressInsideTheDatePopupKeepsIt) {
    Entry("Income", "2013-05-03", 10);
    MakePage(QStringLiteral("图形"));
    QTest::mouseClick(page->TabButton(1), Qt::LeftButton);
    QTest::mouseClick(page->FilterButton(1854), Qt::LeftButton);
    CDateRangeDlg* popup = page->RangePopup(2);
    ASSERT_TRUE(popup);
    ASSERT_SOON(popup->isVisible());
    QTest::mousePress(popup, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(popup, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(page->RangePopup(2), popup);
    EXPECT_TRUE(popup->isVisible());
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_EQ(page->RangePopup(2), nullptr);
}

TEST_F(FundTab, EachTabAndEachDetailsCountsItsFeatureCode) {
    Entry("Income", "2013-05-03", 10);
    MakePage(QStringLiteral("表格"));
    QTest::mouseClick(page->TabButton(1), Qt::LeftButton);
    QTest::mouseClick(page->TabButton(2), Qt::LeftButton);
    QTest::mouseClick(page->TabButton(0), Qt::LeftButton);
    QTest::mouseClick(page->TabButton(0), Qt::LeftButton);
    ClickCell(page->FundStatView()->Grid(), CFundStatDlg::ColButton, 1);
    ASSERT_SOON(!page->FundListShown() && !page->IsSliding());
    EXPECT_EQ(Uses("2001"), 2);
    EXPECT_EQ(Uses("2013"), 1);
    EXPECT_EQ(Uses("2023"), 1);
    EXPECT_EQ(Uses("2008"), 1);
}
