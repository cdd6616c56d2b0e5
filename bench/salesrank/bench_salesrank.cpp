// Times the sales ranking on the ten-year shop book: the view's load of several periods, as
// chart and as table, and the library's ranking query, each against plain SQL giving the same
// rows (checked first, untimed). One BENCHROW line per goal. Runs offscreen.
//
//   bench_salesrank [folder [scale]]
//
// The book is data.info in the folder (built with the book generator when missing, reused
// otherwise; bench_book builds the same book).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>

#include "BenchPageHost.h"
#include "CAppDatabase.h"
#include "BenchBook.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CSalesRankDlg.h"

namespace {

// Reads every row and column, as the view does; with keep, the rows as texts, the sums (from
// column firstSum on) to six places.
QStringList walk(CppSQLite3Query q, bool keep, int firstSum = 4) {
    QStringList rows;
    for (; !q.eof(); q.nextRow()) {
        QString row;
        for (int i = 0; i < q.numFields(); ++i) {
            const QString text = q.fieldValue(i);
            // The sums to six places: added up in another order they may differ in the last bit.
            row += (keep && i >= firstSum ? QString::number(text.toDouble(), 'f', 6) : text) + u'|';
        }
        if (keep) rows << row;
    }
    return rows;
}

// The same for rows read whole.
QStringList walk(const CSumRows& sums, bool keep, int firstSum) {
    QStringList rows;
    for (int r = 0; r < sums.RowCount(); ++r) {
        QString row;
        for (int i = 0; i < sums.ColumnCount(); ++i) {
            const QString& text = sums.Text(r, i);
            row += (keep && i >= firstSum ? QString::number(text.toDouble(), 'f', 6) : text) + u'|';
        }
        if (keep) rows << row;
    }
    return rows;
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
    std::printf("book: %s, %d stock rows, %d of them sales, %d products\n",
                qPrintable(book.DataFile()), db.execScalar("select count(*) from Stocks;"),
                db.execScalar("select count(*) from Stocks where OutCount <> 0;"),
                db.execScalar("select count(*) from Product;"));

    // The book's indexes stay as the program made them: other benchmarks read the same book.
    const QString firstDay = db.execScalarStr("select min(BillDate) from Stocks;");
    const QString lastDay = db.execScalarStr("select max(BillDate) from Stocks;");

    CProductBLL products;
    const int runs = 15;
    struct Period {
        const char* name;
        QString from, to;
    } periods[] = {{"all time", "1900-01-01", "2100-12-31"},
                   {"2015-03-05 .. 2024-12-12", "2015-03-05", "2024-12-12"},
                   {"the year 2020", "2020-01-01", "2020-12-31"},
                   {"2020-07-01 .. 2021-06-30", "2020-07-01", "2021-06-30"},
                   {"June 2024", "2024-06-01", "2024-06-30"}};
    // Plain SQL for the ranking: the sales of each product in the period summed, with its
    // search code; opening rows are stock, no sales. Worded for the indexes of sale rows (their
    // condition word for word); the ways a careful engineer would try: the period's sales by
    // date, all sales in product order, or the planner's choice; a period that holds every
    // movement of the book tests no date. The quickest of them is the reference.
    std::map<QString, QString> chosen;
    const auto sql = [&](const Period& p, const QString& sums, const QString& columns) {
        QString& best = chosen[p.from + u'~' + p.to + u'~' + sums + u'~' + columns];
        if (!best.isEmpty()) return best;
        best = bench::QuickestStatement(
            db, bench::SalesWays(p.from, p.to, firstDay, lastDay, sums, columns));
        return best;
    };
    const auto plain = [&](const Period& p) {
        return db.execQuery(sql(p,
                                QStringLiteral("sum(InAmount),sum(InCount),sum(OutCount),"
                                               "sum(SaleAmount)"),
                                QStringLiteral("P.searchCode,B.*")));
    };
    // The view's statement: the same sales sums without the purchases and the search code.
    const auto plainSums = [&](const Period& p) {
        return db.execQuery(
            sql(p, QStringLiteral("sum(OutCount),sum(SaleAmount)"), QStringLiteral("B.*")));
    };

    for (const Period& p : periods) {
        QStringList mine = walk(products.SalesSumsByName(db, p.from, p.to), true, 3);
        QStringList theirs = walk(plainSums(p), true, 3);
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        const bench::TimesPair t = bench::MeasurePair(
            runs, [&] { walk(products.SalesSumsByName(db, p.from, p.to), false, 3); },
            [&] { walk(plainSums(p), false); });
        std::printf("  ranking view's query of %s: %lld rows\n", p.name, qlonglong(mine.size()));
        bench::RowRatio(QStringLiteral("sales ranking view's query, %1").arg(QLatin1String(p.name)),
                        t.ours, t.reference, 1.5, mine == theirs, QStringLiteral("plain SQL"));
    }

    for (const Period& p : periods) {
        QStringList mine = walk(products.querySalesRanking(db, p.from, p.to), true);
        QStringList theirs = walk(plain(p), true);
        std::sort(mine.begin(), mine.end());
        std::sort(theirs.begin(), theirs.end());
        const bench::TimesPair t = bench::MeasurePair(
            runs, [&] { walk(products.querySalesRanking(db, p.from, p.to), false); },
            [&] { walk(plain(p), false); });
        std::printf("  ranking query of %s: %lld rows\n", p.name, qlonglong(mine.size()));
        bench::RowRatio(QStringLiteral("sales ranking query, %1").arg(QLatin1String(p.name)),
                        t.ours, t.reference, 1.5, mine == theirs, QStringLiteral("plain SQL"));
    }

    bench::BenchHost host(book);
    QWidget window;
    window.resize(850, 600);
    auto* view = new CSalesRankDlg(&window);
    view->setGeometry(7, 182, 836, 411);
    window.show();
    QCoreApplication::processEvents();

    // The view's fill (Query, then painted) as chart and as table, by amount and by count; the
    // slowest of the four is graded.
    const struct {
        const char* view;
        const char* series;
    } modes[] = {{"图形", "销售额"}, {"图形", "销售量"}, {"表格", "销售额"}, {"表格", "销售量"}};
    for (const Period& p : periods) {
        bench::Times slowest, query;
        for (const auto& m : modes) {
            const QString viewText = QString::fromUtf8(m.view);
            const QString series = QString::fromUtf8(m.series);
            view->Query(viewText, p.from, p.to, series);
            const bench::TimesPair pair = bench::MeasurePair(
                runs,
                [&] {
                    view->Query(viewText, p.from, p.to, series);
                    view->repaint();
                },
                [&] { walk(plainSums(p), false); });
            const bench::Times& t = pair.ours;
            std::printf("  view %s %s %s: p50 %.1f p95 %.1f ms\n", p.name, m.view, m.series, t.p50,
                        t.p95);
            if (t.p95 > slowest.p95) {
                slowest = t;
                query = pair.reference;
            }
        }
        bench::RowWithin(QStringLiteral("view: sales ranking, %1").arg(QLatin1String(p.name)),
                         slowest, &query, 150);
    }
    delete view;
    return 0;
}
