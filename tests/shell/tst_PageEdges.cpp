// What the user sees at the edges of the pages in the real main window, at the scale the test's
// entry asks for: the report's detail views stay inside the page's frame, a grid whose rows fit
// shows no scroll bar and no empty strip beside its columns, and the points of the month chart
// show whole where they sit on its axes.

#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "CFundDetailDlg.h"
#include "CFundStatDlg.h"
#include "CGraphCtrl.h"
#include "CListFilterDlg.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CReportDlg.h"
#include "CSetCenterDlg.h"
#include "CSpreadGrid.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "ReportPageKit.h"
#include "TestFolder.h"
#include "UiWait.h"

// Readable failure messages.
void PrintTo(const QColor& c, std::ostream* os) { *os << c.name().toStdString(); }

namespace {

const QColor kFrameLine(178, 178, 178);

// A widget as the screen shows it, read in the widget's own coordinates whatever the scale.
class Shot {
public:
    explicit Shot(QWidget* w) : m_image(w->grab().toImage()), m_ratio(w->devicePixelRatioF()) {}
    // The device pixel that lies wholly inside the widget's pixel (x, y).
    QColor At(int x, int y) const {
        return m_image.pixelColor(int(std::floor((x + 0.5) * m_ratio)),
                                  int(std::floor((y + 0.5) * m_ratio)));
    }
    // Whether a device pixel inside the widget's rectangle r is near the colour c.
    bool Holds(const QRect& r, const QColor& c) const {
        const QRect device(
            QPoint(int(std::ceil(r.left() * m_ratio)), int(std::ceil(r.top() * m_ratio))),
            QPoint(int(std::floor((r.right() + 1) * m_ratio)) - 1,
                   int(std::floor((r.bottom() + 1) * m_ratio)) - 1));
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x) {
                const QColor p = m_image.pixelColor(x, y);
                if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                        std::abs(p.blue() - c.blue()) <=
                    24)
                    return true;
            }
        return false;
    }
    bool Save(const QString& name) const { return m_image.save(ScreenshotPath(name)); }

private:
    QImage m_image;
    qreal m_ratio;
};

QString Scaled(const char* name) {
    const QString scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR");
    return QStringLiteral("PageEdges_%1%2.png")
        .arg(QLatin1String(name), scale.isEmpty() ? QString() : QLatin1Char('_') + scale);
}

class PageEdges : public FreshBookTest {
protected:
    void SetUp() override {
        FreshBookTest::SetUp();
        PinToday(QDate(2011, 5, 20));
    }
    void TearDown() override {
        if (m_dlg) m_dlg->ExitProgram();
        m_dlg.reset();
        PinToday(QDate());
    }

    // The window on a book the test filled before the first page loads.
    void Start(const std::function<void(CppSQLite3DB&)>& fill) {
        m_dlg = std::make_unique<CZelMainDlg>(&m_pages);
        ASSERT_TRUE(m_dlg->OnInitDialog());
        fill(m_dlg->BusinessDatabase());
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        PassWelcome(*m_dlg);
    }

    static void Income(CppSQLite3DB& db, const char* date, double money) {
        db.execDML(QStringLiteral("insert into Income(project,money,customer,incomeDate) "
                                  "values('销售收入',%1,'零售客户','%2');")
                       .arg(money)
                       .arg(QLatin1String(date)));
    }

    static CReportDlg* OpenReport(CZelMainDlg& dlg) {
        ClickTab(dlg.TabCtrl(), 2);
        if (!QTest::qWaitFor([&] { return dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()); },
                             kTqbWaitMs))
            return nullptr;
        auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
        return QTest::qWaitFor([&] { return report->PageState() == 2; }, kTqbWaitMs) ? report
                                                                                     : nullptr;
    }

    static void ClickCell(CSpreadGrid* grid, int col, int row) {
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(col, row, &cell));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          cell.center() - grid->viewport()->geometry().topLeft());
    }

    // The page's frame line runs down its right edge beside the view, which stays inside it.
    static void ExpectFrameBeside(CReportDlg* page, QWidget* view, const char* shot) {
        EXPECT_LE(view->geometry().right(), page->width() - 2);
        const Shot s(page);
        EXPECT_TRUE(s.Save(Scaled(shot)));
        const int x = page->width() - 1;
        int covered = 0, firstCovered = -1;
        for (int y = view->y(); y <= view->geometry().bottom(); ++y)
            if (s.At(x, y) != kFrameLine && covered++ == 0) firstCovered = y;
        EXPECT_EQ(covered, 0) << "the frame line is covered from y " << firstCovered;
    }

    static int LastShownColumn(CSpreadGrid* grid) {
        for (int col = grid->GetMaxCols(); col > 0; --col) {
            int width = 0;
            if (grid->GetColWidthInPixels(col, &width) && width > 0) return col;
        }
        return 0;
    }

    // The last column shown ends at the right edge of the view, which no scroll bar narrows.
    static void ExpectFilledWithoutScrollBar(CSpreadGrid* grid) {
        EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
        EXPECT_EQ(grid->viewport()->geometry().right(), grid->width() - 1);
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(LastShownColumn(grid), 1, &cell));
        EXPECT_EQ(cell.right(), grid->viewport()->geometry().right());
    }

    static CSetCenterDlg* OpenSettings(CZelMainDlg& dlg) {
        auto tip = WhenModal<CMsgLeadDlg>([](CMsgLeadDlg* d) {
            QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
        });
        ClickTab(dlg.TabCtrl(), 3);
        if (!QTest::qWaitFor([&] { return tip.Done(); }, kTqbWaitMs)) return nullptr;
        auto* centre = qobject_cast<CSetCenterDlg*>(dlg.GetCurrentPage());
        if (!centre || !QTest::qWaitFor([&] { return !centre->TipPending(); }, kTqbWaitMs))
            return nullptr;
        return centre;
    }

    CPageFactory m_pages;
    std::unique_ptr<CZelMainDlg> m_dlg;
};

}  // namespace

TEST_F(PageEdges, ReportDetailsStayInsideThePageFrame) {
    Start([](CppSQLite3DB& db) {
        ProductEntry(db, false, "2011-05-20", "零售客户", "绿茶", 12, 1.5);
        ProductEntry(db, true, "2011-05-20", "零售客户", "绿茶", 5, 3);
    });
    if (HasFatalFailure()) return;
    CZelMainDlg& dlg = *m_dlg;
    CReportDlg* report = OpenReport(dlg);
    ASSERT_TRUE(report);

    // A day's entries, opened from the table's button.
    PickFilter(report, 1582, CReportDlg::PopupView, QStringLiteral("表格"));
    CFundStatDlg* funds = report->FundStatView();
    TQB_TRY_VERIFY(funds->Grid()->isVisible());
    TQB_TRY_COMPARE(funds->Grid()->GetCellData(CFundStatDlg::ColDate, 1),
                    QStringLiteral("2011-05-20"));
    ClickCell(funds->Grid(), CFundStatDlg::ColButton, 1);
    TQB_TRY_VERIFY(!report->IsSliding() && !report->FundListShown());
    ExpectFrameBeside(report, report->FundDetailView(), "fund_details");

    // A product's movements, opened from the product list.
    QTest::mouseClick(report->TabButton(1), Qt::LeftButton);
    auto* stat = report->findChild<CStockStatDlg*>();
    auto* detail = report->findChild<CStockDetailDlg*>();
    ASSERT_TRUE(stat && detail);
    TQB_TRY_VERIFY(stat->isVisible() && stat->RowCount() == 1);
    ClickCell(stat->Grid(), CStockStatDlg::ColDetails, 1);
    TQB_TRY_VERIFY(!report->IsSliding() && detail->isVisible() && detail->x() < 10);
    TQB_TRY_COMPARE(detail->RowCount(), 2);
    ExpectFrameBeside(report, detail, "stock_details");
}

TEST_F(PageEdges, GridsWhoseRowsFitShowNoScrollBarAndNoStrip) {
    Start([](CppSQLite3DB& db) {
        Income(db, "2011-05-20", 20);
        db.execDML(
            QStringLiteral("insert into Customer(customerName,searchCode,createDate) "
                           "values('城南便利店','cnbld','2011-05-20');"));
        db.execDML(
            QStringLiteral("insert into Product(productName,productCode,searchCode,unit,"
                           "curStock,inPrice,outPrice,createDate) values('绿茶','0088',"
                           "'lc','盒',12,1.5,3,'2011-05-20');"));
    });
    if (HasFatalFailure()) return;
    CZelMainDlg& dlg = *m_dlg;

    // The entries under the income page.
    auto* entry = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(entry);
    auto* list = entry->findChild<CRecordListDlg*>();
    ASSERT_TRUE(list);
    TQB_TRY_COMPARE(list->RowCount(), 1);
    CSpreadGrid* grid = list->Grid();
    TQB_TRY_VERIFY(grid->isVisible());
    ExpectFilledWithoutScrollBar(grid);
    {
        // Under the grey filter bar the row's own cell runs to the view's edge, not the white
        // of the empty area beside it.
        EXPECT_TRUE(Shot(&dlg).Save(Scaled("record_list")));
        const Shot s(grid);
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(LastShownColumn(grid), 1, &cell));
        EXPECT_EQ(s.At(grid->width() - 2, cell.top() + 2), s.At(cell.left() + 2, cell.top() + 2));
        // The bar's 操作 stands over the middle of the two 操作 columns, the room the missing
        // scroll bar left them included.
        QRect first, second;
        ASSERT_TRUE(grid->GetCellRect(7, 1, &first) && grid->GetCellRect(8, 1, &second));
        const int columns =
            grid->viewport()->mapTo(list, QPoint((first.left() + second.right()) / 2, 0)).x();
        QWidget* ops = list->FilterBar()->Header(7);
        const int header = ops->mapTo(list, ops->rect().center()).x();
        EXPECT_LE(std::abs(header - columns), 3) << header << " " << columns;
    }

    // The product and customer pages with one row each.
    CSetCenterDlg* centre = OpenSettings(dlg);
    ASSERT_TRUE(centre);
    const struct {
        int task;
        const char* shot;
    } tasks[] = {{CSetCenterDlg::TaskProducts, "products"},
                 {CSetCenterDlg::TaskCustomers, "customers"}};
    for (const auto& t : tasks) {
        SCOPED_TRACE(t.shot);
        QTest::mouseClick(centre, Qt::LeftButton, {}, centre->TaskRect(t.task).center());
        QWidget* page = centre->ShownPage();
        ASSERT_TRUE(page);
        CSpreadGrid* g = page->findChild<CSpreadGrid*>();
        ASSERT_TRUE(g);
        TQB_TRY_VERIFY(g->isVisible() && !g->GetCellData(2, 1).isEmpty());
        ExpectFilledWithoutScrollBar(g);
        EXPECT_TRUE(Shot(&dlg).Save(Scaled(t.shot)));
    }
}

TEST_F(PageEdges, MonthChartPointsShowWholeOnTheAxes) {
    // January on the value axis, nothing in February and April: two points on the month axis.
    Start([](CppSQLite3DB& db) {
        Income(db, "2011-01-10", 45);
        Income(db, "2011-03-05", 100);
        Income(db, "2011-05-02", 60);
    });
    if (HasFatalFailure()) return;
    CZelMainDlg& dlg = *m_dlg;
    CReportDlg* report = OpenReport(dlg);
    ASSERT_TRUE(report);
    PickFilter(report, 1583, CReportDlg::PopupPeriod, QStringLiteral("按月"));
    CGraphCtrl* chart = report->FundStatView()->Chart();
    TQB_TRY_VERIFY(chart->isVisible() && chart->Kind() == 1 && chart->PointCount() == 5);
    TQB_TRY_VERIFY(chart->HitZones().size() == 5u);
    const Shot s(chart);
    EXPECT_TRUE(s.Save(Scaled("month_chart")));
    const QColor marker(130, 180, 10);
    // A point's centre; its marker's ring runs 4 to 6 pixels round it.
    const auto centre = [&](int month) {
        return chart->HitZones()[size_t(month - 1)].rect.topLeft() + QPoint(5, 5);
    };
    const QPoint january = centre(1);
    // The ring left of the value axis, above and below the point.
    EXPECT_TRUE(s.Holds(QRect(january + QPoint(-6, -6), QSize(3, 5)), marker));
    EXPECT_TRUE(s.Holds(QRect(january + QPoint(-6, 2), QSize(3, 5)), marker));
    for (int month : {2, 4}) {
        SCOPED_TRACE(month);
        const QPoint zero = centre(month);
        // The ring under the month axis, left and right of the point.
        EXPECT_TRUE(s.Holds(QRect(zero + QPoint(-6, 3), QSize(5, 3)), marker));
        EXPECT_TRUE(s.Holds(QRect(zero + QPoint(2, 3), QSize(5, 3)), marker));
    }
}
