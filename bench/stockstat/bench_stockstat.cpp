// Times the product purchase and sale statistics on the ten-year shop book: the view of a year
// and of ten years (the list and its totals filled and painted) and the details of the busiest
// product, each against plain SQL giving the same rows; and the library's queries against that
// plain SQL (the same rows checked first, untimed). One BENCHROW line per goal. Offscreen.
//
//   bench_stockstat [folder]
//
// TQB_BENCH_ONLY=text times only the rows whose names hold that text, and TQB_BENCH_RUNS=n
// repeats each n times instead of 11 (for a profiler).
//
// The book is data.info in the folder (built with the book generator when missing, reused
// otherwise; bench_book and bench_report build the same book).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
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

// Every field of every row read by its column, as the view reads them; with keep, the rows as
// texts (sums to six places: added in another order they may differ in the last bit), sorted.
// One field of a kept row: a sum to six places, anything else as it is.
void keepField(QString& row, const QString& text) {
    bool number = false;
    const double v = text.toDouble(&number);
    row += (number && text.contains(u'.') ? QString::number(v, 'f', 6) : text) + u'|';
}

QStringList walk(CppSQLite3Query q, bool keep = false) {
    QStringList rows;
    for (; !q.isNull() && !q.eof(); q.nextRow()) {
        QString row;
        for (int f = 0; f < q.numFields(); ++f) {
            const QString text = q.fieldValue(f);
            if (keep) keepField(row, text);
        }
        if (keep) rows << row;
    }
    rows.sort();
    return rows;
}

// The same for rows read whole: every field by its column, as the view reads them.
QStringList walk(const CSumRows& sums, bool keep = false) {
    QStringList rows;
    for (int r = 0; r < sums.RowCount(); ++r) {
        QString row;
        for (int f = 0; f < sums.ColumnCount(); ++f) {
            const QString text = sums.Text(r, f);
            if (keep) keepField(row, text);
        }
        if (keep) rows << row;
    }
    rows.sort();
    return rows;
}

// The first and the last day of the book's movements, so that the plain statement of a period
// that holds them all tests no date, as a careful engineer writing it for the whole book would.
QString g_firstDay, g_lastDay;

// Plain SQL for the product statistics of a period: every product with a purchase or a sale in
// it (opening rows are stock, no movement), its sums, and its search code; worded for the
// indexes of movements (their condition word for word). The ways a careful engineer would try:
// the period's movements by date, all movements in product order, or the planner's choice; a
// period that holds every movement of the book tests no date. The quickest is the reference.
QString plainStatistics(CppSQLite3DB& db, const QString& from, const QString& to) {
    static std::map<QString, QString> chosen;
    QString& sql = chosen[from + u'~' + to];
    if (!sql.isEmpty()) return sql;
    const bool all = from <= g_firstDay && to >= g_lastDay;
    const QString dates =
        all ? QString() : QStringLiteral("BillDate>='%1' and BillDate<='%2' and ").arg(from, to);
    QStringList ways;
    for (const char* index : {"indexed by idxStocksPeriod", "indexed by idxStocksMoves", ""})
        ways << QStringLiteral(
                    "select P.searchCode,B.* from (select ProductName,productCode,unitName,"
                    "sum(InAmount) as Inmoney,sum(InCount) as Innum,sum(OutCount) as Outnum,"
                    "sum(SaleAmount) as Outmoney from Stocks %1 where %2BillType<>'期初' group by "
                    "ProductName) B join Product P on P.productName=B.ProductName")
                    .arg(QLatin1String(index), dates);
    sql = bench::QuickestStatement(db, ways);
    return sql;
}

// Plain SQL for the movements of one product in a period.
QString plainDetails(const QString& name, const QString& from, const QString& to) {
    return QStringLiteral(
               "select BillDate,CompanyName,BillType,InCount,InPrice,InAmount,OutCount,SalePrice,"
               "SaleAmount,substr(BillCode,5,10) as d from Stocks where ProductName='%1' and "
               "BillDate>='%2' and BillDate<='%3' and BillType<>'期初' order by BillDate,d")
        .arg(QString(name).replace(u'\'', QStringLiteral("''")), from, to);
}

// Whether the row of that name is timed (TQB_BENCH_ONLY).
bool chosen(const QString& name) {
    static const QString only = qEnvironmentVariable("TQB_BENCH_ONLY");
    return only.isEmpty() || name.contains(only);
}

// The library's query against the plain one: the same rows (checked first, untimed), then
// both timed taking turns; one row graded on the ratio of the medians.
template <typename Library>
void compare(const QString& name, const Library& library,
             const std::function<CppSQLite3Query()>& plain, int runs) {
    if (!chosen(name)) return;
    const QStringList mine = walk(library(), true), theirs = walk(plain(), true);
    const bench::TimesPair t = bench::MeasurePair(
        runs, [&] { walk(library()); }, [&] { walk(plain()); });
    std::printf("  %s: %lld rows\n", qPrintable(name), qlonglong(mine.size()));
    bench::RowRatio(name, t.ours, t.reference, 1.5, mine == theirs, QStringLiteral("plain SQL"));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = bench::BookFolder(argc, argv, temp);
    const std::unique_ptr<CAppDatabase> opened =
        bench::OpenBook(folder, BookPlan().Scaled(bench::BookScale(argc, argv)));
    if (!opened) return 1;
    CAppDatabase& book = *opened;
    CppSQLite3DB& db = book.m_db;
    std::printf("book: %s, %d movement rows, %d products\n", qPrintable(book.DataFile()),
                db.execScalar("select count(*) from Stocks;"),
                db.execScalar("select count(*) from Product;"));
    g_firstDay = db.execScalarStr("select min(BillDate) from Stocks;");
    g_lastDay = db.execScalarStr("select max(BillDate) from Stocks;");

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
    const int runs = qEnvironmentVariableIsSet("TQB_BENCH_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("TQB_BENCH_RUNS"))
                         : 11;
    const struct {
        const char* name;
        QString from, to;
    } periods[] = {{"a month", "2024-06-01", "2024-06-30"},
                   {"a year", "2024-01-01", "2024-12-31"},
                   {"ten years", "1900-01-01", "2099-12-31"},
                   {"2015-03-05 .. 2024-12-12", "2015-03-05", "2024-12-12"}};

    // The view's queries against plain SQL giving the same rows.
    for (const auto& p : periods)
        compare(
            QStringLiteral("product statistics query of %1").arg(QLatin1String(p.name)),
            [&] { return products.StockSumsByName(db, QString(), p.from, p.to, 0); },
            [&] { return db.execQuery(plainStatistics(db, p.from, p.to)); }, runs);
    // The product with the most movements of all.
    const QString busiest = db.execScalarStr(QStringLiteral(
        "select ProductName from Stocks group by ProductName order by count(*) desc limit 1;"));
    compare(
        QStringLiteral("product details query, ten years"),
        [&]() -> CppSQLite3Query {
            return products.queryStockforDetail(db, busiest, periods[2].from, periods[2].to,
                                                QString(), QString());
        },
        [&] { return db.execQuery(plainDetails(busiest, periods[2].from, periods[2].to)); }, runs);

    // The views: the query, the rows built and sorted, the grid and totals filled and painted.
    for (const auto& p : {periods[1], periods[2], periods[3]}) {
        const QString name =
            QStringLiteral("view: product statistics of %1").arg(QLatin1String(p.name));
        if (!chosen(name)) continue;
        stat->SetPeriod(p.from, p.to);
        QCoreApplication::processEvents();
        const bench::TimesPair t = bench::MeasurePair(
            runs,
            [&] {
                stat->SetPeriod(p.from, p.to);
                QCoreApplication::processEvents();
                stat->repaint();
            },
            [&] { walk(db.execQuery(plainStatistics(db, p.from, p.to))); });
        bench::RowWithin(name, t.ours, &t.reference, 150);
    }
    for (const auto& p : {periods[1], periods[2]}) {
        const QString name = QStringLiteral("view: product details of the busiest product, %1")
                                 .arg(QLatin1String(p.name));
        if (!chosen(name)) continue;
        const QString request = QStringLiteral("1~%1~%2~%3").arg(busiest, p.from, p.to);
        detail->ShowProduct(request);
        QCoreApplication::processEvents();
        const bench::TimesPair t = bench::MeasurePair(
            runs,
            [&] {
                detail->ShowProduct(request);
                QCoreApplication::processEvents();
                detail->repaint();
            },
            [&] { walk(db.execQuery(plainDetails(busiest, p.from, p.to))); });
        bench::RowWithin(name, t.ours, &t.reference, 150);
    }
    delete stat;
    delete detail;
    return 0;
}
