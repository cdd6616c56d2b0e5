// The first open of a book without its sums per product and year (a book of the previous
// version, or one an update script rebuilt), in the real main window: the window shows and
// answers while the sums are built on their own thread; the statistics of a long period,
// opened meanwhile, show what the movements sum to; a save made during the build is in the
// sums; once they are ready the same view reads them and shows the same figures.

#include <gtest/gtest.h>

#include <QFile>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>

#include "BillDetailRow.h"
#include "CAppDatabase.h"
#include "CAutoBackup.h"
#include "CDateRangeDlg.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CProductBLL.h"
#include "CReportDlg.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSpreadGrid.h"
#include "CStockStatDlg.h"
#include "CSysBLL.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

using State = CProductBLL::YearSumsState;

const QString kFrom = QStringLiteral("2019-01-01"), kTo = QStringLiteral("2024-12-31");

// An entry as the entry pages save it, with a row of each product.
void Sale(CppSQLite3DB& db, bool income, const QString& date, const QStringList& products, int n) {
    std::vector<BillDetailRow> rows;
    for (const QString& product : products)
        rows.push_back({QString(), product, QStringLiteral("盒"), QString::number(n % 4 + 1),
                        QStringLiteral("2.5"), QString::number((n % 4 + 1) * 2.5), QString()});
    int p = -1, j = -1, c = -1;
    if (income)
        CSaleBill().addIncome(db, QStringLiteral("卖货收款"), QStringLiteral("10"), date, p, j, c,
                              QStringLiteral("零售客户"), rows,
                              QStringLiteral("SRD_%1").arg(n + 5000));
    else
        CSaleBill().addPayout(db, QStringLiteral("进货付款"), QStringLiteral("10"), date, p, j, c,
                              QString(), rows, QStringLiteral("ZCD_%1").arg(n + 5000));
}

// A book of six years, as the previous version left it: with no sums the program would trust.
void BookWithoutSums() {
    RemoveTestBook();
    CAppDatabase book(TestProgramFolder());
    QString err;
    ASSERT_TRUE(book.OpenDatabase(&err) && book.CreateTable(&err)) << err.toStdString();
    const QStringList products{"红茶", "绿茶", "花茶", "乌龙", "普洱", "白茶", "黑茶"};
    for (int n = 0; n < 60; ++n) {
        const QString date = QDate(2019, 1, 3).addDays(n * 36).toString(Qt::ISODate);
        Sale(book.m_db, n % 3 != 0, date, {products[n % 7], products[(n * 3 + 1) % 7]}, n);
    }
    CSysBLL sys;
    for (const char* key : {"testWelcome", "testFrist", "testIncome", "testIncProject",
                            "testIncProduct", "testReport", "testPayout", "testSetCenter"})
        sys.UpdateSysSetting(book.m_db, QLatin1String(key), QStringLiteral("1"));
    CProductBLL::ForgetYearSums(book.m_db);
}

// The statistics of the period as the movements give them, and as the grid shows them: per
// product, its amounts bought and sold.
std::map<QString, QString> FromMovements(CppSQLite3DB& db) {
    std::map<QString, QString> out;
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("select ProductName, sum(InAmount), sum(SaleAmount) from Stocks where "
                       "BillDate >= '%1' and BillDate <= '%2' and BillType <> '期初' group by "
                       "ProductName;")
            .arg(kFrom, kTo));
    for (; !q.eof(); q.nextRow())
        out[q.getStringField(0)] =
            QStringLiteral("%1|%2").arg(QString::number(q.getFloatField(1), 'f', 2),
                                        QString::number(q.getFloatField(2), 'f', 2));
    return out;
}

std::map<QString, QString> Shown(CStockStatDlg* stat) {
    std::map<QString, QString> out;
    CSpreadGrid* grid = stat->Grid();
    for (int r = 1; r <= stat->RowCount(); ++r)
        out[grid->GetCellData(CStockStatDlg::ColName, r)] =
            QStringLiteral("%1|%2").arg(grid->GetCellData(CStockStatDlg::ColInMoney, r),
                                        grid->GetCellData(CStockStatDlg::ColOutMoney, r));
    return out;
}

std::string Text(const std::map<QString, QString>& rows) {
    QStringList lines;
    for (const auto& [name, figures] : rows) lines << name + u'|' + figures;
    return lines.join(u'\n').toStdString();
}

class SumsInMainWindow : public FreshBookTest {};

TEST_F(SumsInMainWindow, TheWindowAnswersWhileTheSumsAreBuiltAndTheViewsStayRight) {
    BookWithoutSums();
    if (HasFatalFailure()) return;
    // What the held thread reads outlives the window, whose close is what lets the thread go
    // when a failed assertion ends the test early.
    QSemaphore reached, go;
    std::atomic<bool> offTheWindowsThread{true};
    QThread* windowThread = QThread::currentThread();
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    // The build is held before each of its steps until the test lets it go, so that what the
    // test does falls inside it however the threads are scheduled.
    CYearSumsWorker& worker = dlg.Databases().YearSumsWorker();
    worker.SetBatchRows(6);
    worker.SetBeforeStep([&](const std::atomic<bool>& stopping) {
        offTheWindowsThread = offTheWindowsThread && QThread::currentThread() != windowThread;
        reached.release();
        while (!stopping && !go.tryAcquire(1, 5)) {
        }
    });
    ASSERT_TRUE(dlg.OnInitDialog());
    CppSQLite3DB& db = dlg.BusinessDatabase();
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db), State::Building);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The window has painted; the build starts on its own thread.
    TQB_TRY_VERIFY(reached.tryAcquire(1, 0));
    go.release();
    TQB_TRY_VERIFY(reached.tryAcquire(1, 0));
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("SumsInMainWindow_building.png")));
    // The day's copy waits for the build, whose every step would send it back to its start.
    EXPECT_FALSE(dlg.AutoCopy().IsRunning());

    // The statistics of six years, opened while the sums are built.
    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickTab(strip, 2);
    TQB_TRY_VERIFY(dynamic_cast<CReportDlg*>(dlg.GetCurrentPage()) != nullptr);
    auto* report = dynamic_cast<CReportDlg*>(dlg.GetCurrentPage());
    TQB_TRY_VERIFY(report->TabButton(1)->isVisible());
    QTest::mouseClick(report->TabButton(1), Qt::LeftButton);
    auto* stat = report->findChild<CStockStatDlg*>();
    ASSERT_TRUE(stat);
    TQB_TRY_VERIFY(stat->isVisible());
    QTest::mouseClick(report->FilterButton(1854), Qt::LeftButton);
    TQB_TRY_VERIFY(report->RangePopup(2) && report->RangePopup(2)->isVisible());
    report->OnDateRange(2, kFrom + u'~' + kTo);
    ASSERT_EQ(CProductBLL::YearSumsStateOf(db), State::Building);
    EXPECT_EQ(Text(Shown(stat)), Text(FromMovements(db)));
    EXPECT_EQ(stat->RowCount(), 7);
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("SumsInMainWindow_movements.png")));

    // Sales saved in the middle of the build: in a year of a product that is made already,
    // and of a product still to come.
    QString made, madeYear, toCome;
    {
        CppSQLite3Query q = db.execQuery(
            "select ProductName, Period from StocksYearMoves where Period < 'D' order by "
            "ProductName, Period limit 1;");
        if (!q.eof()) {
            made = q.getStringField(0);
            madeYear = q.getStringField(1);
        }
        CppSQLite3Query rest = db.execQuery(
            "select max(ProductName) from Stocks where ProductName not in (select ProductName "
            "from StocksYearMoves);");
        toCome = rest.getStringField(0);
    }
    ASSERT_FALSE(made.isEmpty());
    ASSERT_FALSE(toCome.isEmpty());
    Sale(db, true, madeYear + QStringLiteral("-06-06"), {made}, 100);
    Sale(db, true, QStringLiteral("2021-06-06"), {toCome}, 101);
    // The rest of the build, step by step, the window answering between.
    int steps = 0;
    while (worker.IsRunning()) {
        go.release();
        if (reached.tryAcquire(1, 0)) ++steps;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_GT(steps, 2);
    EXPECT_TRUE(offTheWindowsThread);
    ASSERT_EQ(CProductBLL::YearSumsStateOf(db), State::Ready);
    ASSERT_TRUE(CProductBLL::FreshYearSums(db));
    // Every year of every product, compared with the ledger as a start compares them, holds
    // the sales saved during the build.
    CProductBLL::YearSumsWork check;
    CProductBLL::EnsureYearSums(db, &check);
    EXPECT_EQ(check.checks, 1);
    EXPECT_EQ(check.mismatches, 0);
    const QString copy = TestProgramFolder() + QStringLiteral("Backup/Auto/") +
                         CAutoBackup::FileNameOf(QDate::currentDate());
    TQB_TRY_VERIFY(QFile::exists(copy) && !dlg.AutoCopy().IsRunning());

    // The same view, read from the sums now, shows the same figures, the sale included.
    report->OnDateRange(2, kFrom + u'~' + kTo);
    EXPECT_EQ(Text(Shown(stat)), Text(FromMovements(db)));
    EXPECT_TRUE(dlg.grab().save(ScreenshotPath("SumsInMainWindow_sums.png")));
    // What it shows is read from the sums: a change behind their back shows through.
    db.execDML(
        "update StocksYearTotalMoves set SaleAmount = SaleAmount + 1000 where "
        "ProductName = '红茶';");
    report->OnDateRange(2, kFrom + u'~' + kTo);
    EXPECT_NE(Text(Shown(stat)), Text(FromMovements(db)));
    dlg.ExitProgram();
}

// The book closed and opened again while the program runs (a restore that could not replace
// the file gives the user the old book back): the sums of the book opened again are checked
// on their thread as at a start, and the long views read them again once they are right.
TEST_F(SumsInMainWindow, ABookOpenedAgainIsCheckedAndItsSumsReadAgain) {
    BookWithoutSums();
    if (HasFatalFailure()) return;
    QSemaphore reached;
    std::atomic<bool> held{true};
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    CYearSumsWorker& worker = dlg.Databases().YearSumsWorker();
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    TQB_TRY_VERIFY(CProductBLL::YearSumsStateOf(dlg.BusinessDatabase()) == State::Ready &&
                   !worker.IsRunning());
    ASSERT_TRUE(dlg.CloseDatabases());
    // The check of the book opened again is a few quick steps: held before the first, it
    // cannot have made the sums Ready before the test reads their state, however the threads
    // are scheduled. Set while no run is under way (the close stopped it).
    worker.SetBeforeStep([&](const std::atomic<bool>& stopping) {
        reached.release();
        while (held && !stopping) QThread::msleep(1);
    });
    ASSERT_TRUE(dlg.ReopenDatabases());
    CppSQLite3DB& db = dlg.BusinessDatabase();
    TQB_TRY_VERIFY(reached.tryAcquire(1, 0));
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db), State::Checking);
    held = false;
    TQB_TRY_VERIFY(CProductBLL::YearSumsStateOf(db) == State::Ready && !worker.IsRunning());
    EXPECT_TRUE(CProductBLL::FreshYearSums(db));
    dlg.ExitProgram();
}

}  // namespace
