// Times the statistics page on the ten-year shop book: switching between the view by day and
// the view by month, between years, and between chart and table, each against the library
// queries that switch makes (timed alone, same filter). Runs offscreen.
//
//   bench_report [folder [scale]]
//
// The book is data.info in the folder (built with the book generator when missing, reused
// otherwise; bench_book builds the same book).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CFundStatDlg.h"
#include "CReportDlg.h"
#include "CSkinBtn.h"
#include "CSaleBill.h"
#include "IPageHost.h"

namespace {

// The main window as far as the page needs it: the two databases of the folder.
class BenchHost : public IPageHost {
public:
    explicit BenchHost(CAppDatabase& app) : m_app(app) { SetPageHost(this); }
    ~BenchHost() override { SetPageHost(nullptr); }
    CppSQLite3DB& BusinessDatabase() override { return m_app.m_db; }
    CppSQLite3DB& UsageDatabase() override { return m_app.m_dbWeb; }
    std::atomic<int>& BusyFlag() override { return m_busy; }
    int PriceDecimal() const override { return 2; }
    int CountDecimal() const override { return 2; }
    void LoadDecimalSettings() override {}
    QString DetailState(bool) const override { return QStringLiteral("收起"); }
    void SetDetailState(bool, const QString&) override {}
    QFont SharedFontOf(SharedFont which) const override { return DefaultFont(which); }
    QWidget* HostWindow() const override { return const_cast<QWidget*>(&m_window); }
    void ShowShade(bool) override {}
    void AddPopup(QWidget*) override {}
    void RemovePopup(QWidget*) override {}
    void ArrangePopups() override {}
    void GuideTip(int) override {}
    void SelectTab(PageTab) override {}
    void OpenTab(PageTab) override {}
    void CloseTab(PageTab) override {}
    QWidget* CurrentPage() const override { return nullptr; }
    void Restart() override {}
    bool CloseDatabases() override { return false; }
    bool ReopenDatabases() override { return false; }
    QWidget m_window;

private:
    CAppDatabase& m_app;
    std::atomic<int> m_busy{0};
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()>& work, int runs) {
    work();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Walks every row, as the page does.
void walk(CppSQLite3Query q) {
    for (; !q.eof(); q.nextRow()) q.fieldValue(0);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/' : temp.path() + u'/';
    QDir().mkpath(folder);
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());
    CAppDatabase book(folder);
    QString error;
    if (!book.OpenDatabase(&error) || !book.CreateTable(&error)) {
        std::fprintf(stderr, "cannot open the book: %s\n", qPrintable(error));
        return 1;
    }
    if (book.m_db.execScalar("select count(*) from Income;") == 0) {
        BookPlan plan;
        const double scale = argc > 2 ? QByteArray(argv[2]).toDouble() : 1.0;
        if (scale > 0 && scale != 1.0) {
            plan.entries = int(plan.entries * scale);
            plan.productRows = int(plan.productRows * scale);
            plan.products = std::max(50, int(plan.products * scale));
            plan.customers = std::max(50, int(plan.customers * scale));
        }
        std::printf("building the book in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        CBookGenerator(plan).Build(book.m_db);
    }
    std::printf("book: %s, %d incomes, %d expenses\n", qPrintable(book.DataFile()),
                book.m_db.execScalar("select count(*) from Income;"),
                book.m_db.execScalar("select count(*) from Payout;"));

    BenchHost host(book);
    host.m_window.resize(850, 600);
    auto* page = new CReportDlg(&host.m_window);
    page->setGeometry(6, 77, 838, 517);
    host.m_window.show();
    QCoreApplication::processEvents();

    CSaleBill bill;
    CppSQLite3DB& db = book.m_db;
    const int runs = 15;
    page->FilterButton(1585)->setText(QStringLiteral("6月"));
    // One switch changes one filter, the way a pick in its list does, and loads once.
    const auto query = [&](const QString& view, const QString& period, const QString& year) {
        page->OnListSelected(CReportDlg::ListView, view);
        page->OnListSelected(CReportDlg::ListPeriod, period);
        if (page->m_strYear != year) {
            page->FilterButton(1584)->setText(year + QStringLiteral("年"));
            page->OnYearMonthPicked();
        }
        QCoreApplication::processEvents();
    };
    const auto dayChart = [&](const QString& year) {
        double total = 0;
        qint64 top = 0;
        QString err;
        walk(bill.QueryIncomForGrid(db, year + "-06-05", QString(), total, top, err, 1));
    };
    const auto monthChart = [&](const QString& year) {
        double total = 0;
        qint64 top = 0;
        QString err;
        walk(bill.QueryIncomMForGrid(db, year + "-05-05", QString(), total, top, err, 1));
    };
    const auto table = [&](const QString& year, int byDay) {
        double in = 0, out = 0;
        QString err;
        walk(bill.QueryInfoForGrid(db, year + (byDay ? "-06-05" : "-05-05"), in, out, err, byDay));
    };
    // Each switch goes there and back (two loads), timed against the same two loads made by
    // the library alone: the page's share is filling the chart or grid and painting.
    struct Switch {
        const char* name;
        std::function<void(bool)> page;
        std::function<void(bool)> library;
    };
    std::vector<Switch> switches = {
        {"chart: by day <-> by month",
         [&](bool there) { query("图形", there ? "按月" : "按日", "2020"); },
         [&](bool there) { there ? monthChart("2020") : dayChart("2020"); }},
        {"chart by month: year 2019 <-> 2023",
         [&](bool there) { query("图形", "按月", there ? "2019" : "2023"); },
         [&](bool there) { monthChart(there ? "2019" : "2023"); }},
        {"table: by day <-> by month",
         [&](bool there) { query("表格", there ? "按月" : "按日", "2021"); },
         [&](bool there) { table("2021", there ? 0 : 1); }},
        {"table by month: year 2016 <-> 2024",
         [&](bool there) { query("表格", "按月", there ? "2016" : "2024"); },
         [&](bool there) { table(there ? "2016" : "2024", 0); }},
        {"chart <-> table by day",
         [&](bool there) { query(there ? "表格" : "图形", "按日", "2022"); },
         [&](bool there) { there ? table("2022", 1) : dayChart("2022"); }},
    };
    std::printf("\n%-38s %10s %10s %7s  %s\n", "switch there and back (median of 15)", "page ms",
                "queries ms", "ratio", "goal: <= 2x and < 150 ms each way");
    for (const Switch& s : switches) {
        double slowestWay = 0;
        const double pageMs = timeMs(
            [&] {
                QElapsedTimer t;
                t.start();
                s.page(true);
                const double there = t.nsecsElapsed() / 1e6;
                t.restart();
                s.page(false);
                slowestWay = std::max({slowestWay, there, t.nsecsElapsed() / 1e6});
            },
            runs);
        const double libraryMs = timeMs(
            [&] {
                s.library(true);
                s.library(false);
            },
            runs);
        const double ratio = libraryMs > 0 ? pageMs / libraryMs : 0;
        std::printf("%-38s %10.2f %10.2f %7.2f  %s (slowest way %.1f ms)\n", s.name, pageMs,
                    libraryMs, ratio, ratio <= 2.0 && slowestWay < 150 ? "met" : "NOT MET",
                    slowestWay);
    }

    // The library's statistics queries against the plain SQL they stand for.
    const auto plain = [&](const QString& sql) { walk(db.execQuery(sql)); };
    struct Pair {
        const char* name;
        std::function<void()> library, sql;
    };
    std::vector<Pair> pairs = {
        {"daily sums of a month", [&] { dayChart("2020"); },
         [&] {
             plain(
                 "select sum(money) as money,incomeDate from Income where incomeDate >= "
                 "'2020-06-01' and incomeDate <= '2020-06-31' group by incomeDate");
         }},
        {"monthly sums of a year", [&] { monthChart("2020"); },
         [&] {
             plain(
                 "select sum(money) as sMoney,strftime('%m',incomeDate) as Month from Income "
                 "where incomeDate >= '2020-01-01' and incomeDate <= '2020-12-31' group by "
                 "strftime('%m',incomeDate)");
         }},
        {"income beside expense by day", [&] { table("2020", 1); },
         [&] {
             plain(
                 "select T.Date,sum(T.I),sum(T.P) from (select incomeDate Date,sum(money) I,0 P "
                 "from Income where incomeDate >= '2020-06-01' and incomeDate <= '2020-06-31' "
                 "group by 1 union all select payoutDate,0,sum(money) from Payout where "
                 "payoutDate >= '2020-06-01' and payoutDate <= '2020-06-31' group by 1) T "
                 "group by T.Date");
         }},
        {"income beside expense by month", [&] { table("2020", 0); },
         [&] {
             plain(
                 "select T.Date,sum(T.I),sum(T.P) from (select strftime('%Y-%m',incomeDate) "
                 "Date,sum(money) I,0 P from Income where incomeDate >= '2020-01-01' and "
                 "incomeDate <= '2020-12-31' group by 1 union all select "
                 "strftime('%Y-%m',payoutDate),0,sum(money) from Payout where payoutDate >= "
                 "'2020-01-01' and payoutDate <= '2020-12-31' group by 1) T group by T.Date");
         }},
        {"entries of a month (details)",
         [&] {
             QString err;
             walk(bill.QueryDetailData(db, "2020-06", err));
         },
         [&] {
             plain(
                 "select project,money,customer,incomeDate,0 from Income where incomeDate <= "
                 "'2020-06-31' and incomeDate >= '2020-06-01' union all select project,money,"
                 "customer,payoutDate,1 from Payout where payoutDate <= '2020-06-31' and "
                 "payoutDate >= '2020-06-01'");
         }},
    };
    std::printf("\n%-38s %10s %10s %7s  %s\n", "library query (median of 15)", "library ms",
                "plain ms", "ratio", "goal: <= 1.5x");
    for (const Pair& p : pairs) {
        const double a = timeMs(p.library, runs), b = timeMs(p.sql, runs);
        std::printf("%-38s %10.3f %10.3f %7.2f  %s\n", p.name, a, b, b > 0 ? a / b : 0,
                    b > 0 && a / b <= 1.5 ? "met" : "NOT MET");
    }
    delete page;
    return 0;
}
