// Times the product purchase and sale statistics on the ten-year shop book: the view of one year
// (the list and its totals filled) against the library query it makes, the details of one product
// against theirs, and the library's query against the statement it replaced. Runs offscreen.
//
//   bench_stockstat [folder]
//
// The book is data.info in the folder (built with the book generator when missing, reused
// otherwise; bench_book and bench_report build the same book).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchPageHost.h"
#include "CAppDatabase.h"
#include "BenchBook.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CSysBLL.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The median wall time of the runs; the median processor time of this thread goes to cpuMs
// (other programs running at the same time stretch the first, hardly the second).
double timeMs(const std::function<void()>& work, int runs, double* cpuMs = nullptr) {
    work();
    std::vector<double> times, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = threadCpuMs();
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    if (cpuMs) *cpuMs = median(cpu);
    return median(times);
}

// Walks every row and field, as the view does; the number of rows.
int walk(CppSQLite3Query q) {
    int rows = 0;
    for (; !q.isNull() && !q.eof(); q.nextRow(), ++rows)
        for (int f = 0; f < q.numFields(); ++f) q.fieldValue(f);
    return rows;
}

// The statement of the product statistics before this change: every movement of the product
// index walked for the period, the opening rows included.
QString oldStatement(const QString& from, const QString& to) {
    return QStringLiteral(
               "select P.searchCode ,B.* from Product P left join ( select "
               "ProductName,productCode,unitName,sum(InAmount) as Inmoney , sum(Incount) as Innum "
               ", sum(OutCount) as Outnum ,sum(SaleAmount) as Outmoney from Stocks where "
               "BillDate >= '%1' and BillDate <= '%2'  group by ProductName) B on "
               "P.ProductName = B.ProductName where B.ProductName like '%%' escape '\\'")
        .arg(from, to);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = bench::BookFolder(argc, argv, temp);
    const std::unique_ptr<CAppDatabase> opened = bench::OpenBook(folder, BookPlan());
    if (!opened) return 1;
    CAppDatabase& book = *opened;
    CppSQLite3DB& db = book.m_db;
    CSysBLL::EnsureIndexes(db);
    std::printf("book: %s, %d movement rows, %d products\n", qPrintable(book.DataFile()),
                db.execScalar("select count(*) from Stocks;"),
                db.execScalar("select count(*) from Product;"));

    bench::BenchHost host(book);
    QWidget window;
    window.resize(850, 600);
    auto* stat = new CStockStatDlg(&window);
    auto* detail = new CStockDetailDlg(&window);
    stat->setGeometry(7, 147, 836, 447);
    detail->setGeometry(7, 147, 836, 447);
    window.show();
    QCoreApplication::processEvents();

    CProductBLL products;
    const int runs = 9;
    const QString from = QStringLiteral("2024-01-01"), to = QStringLiteral("2024-12-31");

    // The library's query of a year, before and after.
    int listed = 0, listedBefore = 0;
    double libraryCpu = 0, viewCpu = 0;
    const double libraryMs =
        timeMs([&] { listed = walk(products.queryStocksByName(db, QString(), from, to, 0)); }, runs,
               &libraryCpu);
    const double beforeMs =
        timeMs([&] { listedBefore = walk(db.execQuery(oldStatement(from, to))); }, runs);
    // The same for a month and for all ten years.
    const QString monthFrom = QStringLiteral("2024-06-01"), monthTo = QStringLiteral("2024-06-30");
    const QString allFrom = QStringLiteral("1900-01-01"), allTo = QStringLiteral("2099-12-31");
    const double monthMs = timeMs(
        [&] { walk(products.queryStocksByName(db, QString(), monthFrom, monthTo, 0)); }, runs);
    const double monthBeforeMs =
        timeMs([&] { walk(db.execQuery(oldStatement(monthFrom, monthTo))); }, runs);
    const double allMs =
        timeMs([&] { walk(products.queryStocksByName(db, QString(), allFrom, allTo, 0)); }, runs);
    const double allBeforeMs =
        timeMs([&] { walk(db.execQuery(oldStatement(allFrom, allTo))); }, runs);
    // The view of a year: the query, the rows built and sorted, the grid and totals filled.
    stat->SetPeriod(from, to);
    const double viewMs = timeMs(
        [&] {
            stat->SetPeriod(from, to);
            QCoreApplication::processEvents();
        },
        runs, &viewCpu);

    // The details of the product with the most movements in the year.
    const QString busiest = db.execScalarStr(
        QStringLiteral("select ProductName from Stocks where BillDate between '%1' and '%2' "
                       "group by ProductName order by count(*) desc limit 1;")
            .arg(from, to));
    int movements = 0;
    const double detailQueryMs = timeMs(
        [&] {
            movements =
                walk(products.queryStockforDetail(db, busiest, from, to, QString(), QString()));
        },
        runs);
    const QString request = QStringLiteral("1~%1~%2~%3").arg(busiest, from, to);
    const double detailViewMs = timeMs(
        [&] {
            detail->ShowProduct(request);
            QCoreApplication::processEvents();
        },
        runs);

    std::printf(
        "\nproducts listed for %s..%s: %d (before: %d, the opening rows' products "
        "no longer among them)\n",
        qPrintable(from), qPrintable(to), listed, listedBefore);
    std::printf("%-44s %10s %10s\n", "library query (median of 9)", "before ms", "now ms");
    std::printf("%-44s %10.2f %10.2f\n", "product statistics of a month", monthBeforeMs, monthMs);
    std::printf("%-44s %10.2f %10.2f  (processor %.2f ms)\n", "product statistics of a year",
                beforeMs, libraryMs, libraryCpu);
    std::printf("%-44s %10.2f %10.2f\n\n", "product statistics of ten years", allBeforeMs, allMs);
    std::printf("%-44s %10s\n", "view (median of 9)", "ms");
    std::printf("%-44s %10.2f  ratio %.2fx  %s  (processor %.2f ms, ratio %.2fx)\n",
                "view: product statistics of a year", viewMs,
                libraryMs > 0 ? viewMs / libraryMs : 0,
                viewMs <= 2 * libraryMs && viewMs < 150 ? "met (<= 2x, < 150 ms)" : "NOT MET",
                viewCpu, libraryCpu > 0 ? viewCpu / libraryCpu : 0);
    std::printf("%-44s %10.2f  (%d movements)\n", "library: details of the busiest product",
                detailQueryMs, movements);
    std::printf("%-44s %10.2f  ratio %.2fx  %s\n", "view: details of the busiest product",
                detailViewMs, detailQueryMs > 0 ? detailViewMs / detailQueryMs : 0,
                detailViewMs < 150 ? "under 150 ms" : "over 150 ms");
    delete stat;
    delete detail;
    return 0;
}
