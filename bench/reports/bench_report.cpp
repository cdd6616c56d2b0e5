// Times the statistics page on the ten-year shop book: switching between the view by day and
// the view by month, between years, and between chart and table, each against the library
// queries that switch makes (timed alone, same filter); then each statistics query of the
// library against plain SQL run straight through sqlite3 for the same rows. Runs offscreen.
//
//   bench_report [folder [scale]]
//
// TQB_BENCH_ONLY=text times only the switches and queries whose names hold that text, and
// TQB_BENCH_RUNS=n repeats each switch n times instead of 15 (for a profiler).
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
#include <cstring>
#include <functional>
#include <vector>

#include <sqlite3.h>

#include "CAppDatabase.h"
#include "BenchBook.h"
#include "BenchPageHost.h"
#include "CBookGenerator.h"
#include "CFundStatDlg.h"
#include "CReportDlg.h"
#include "CFundDetailDlg.h"
#include "CSkinBtn.h"
#include "CSaleBill.h"
#include "IPageHost.h"

namespace {

// What one way of reading gave: the rows, the fields in their order (to check that the two
// ways agree row for row) and the fields whatever their order.
struct Read {
    qint64 rows = 0;
    size_t ordered = 0;
    size_t unordered = 0;
    bool sameRows(const Read& o) const { return rows == o.rows && unordered == o.unordered; }
    bool sameOrder(const Read& o) const { return sameRows(o) && ordered == o.ordered; }
};

void mix(size_t& rowHash, const QString& field) { rowHash = rowHash * 31 + qHash(field); }
void endRow(Read& r, size_t rowHash) {
    ++r.rows;
    r.ordered = r.ordered * 1000003 + rowHash;
    r.unordered += rowHash;
}

// The library's result read as the views read it: the first `columns` fields of every row as
// text (the extra total columns of the sums stay unread, as the views take them once).
Read walk(CppSQLite3Query q, int columns) {
    Read r;
    for (; !q.eof(); q.nextRow()) {
        size_t h = 0;
        for (int c = 0; c < columns; ++c) mix(h, q.fieldValue(c));
        endRow(r, h);
    }
    return r;
}

// Plain SQL: prepared, stepped and read straight through sqlite3, every field made a QString
// as any caller of this program needs it; no wrapper between.
Read plainWalk(sqlite3* db, const QString& sql) {
    Read r;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        return r;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        size_t h = 0;
        for (int c = 0; c < columns; ++c) {
            const auto* field = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            mix(h, QString::fromUtf8(field, sqlite3_column_bytes(stmt, c)));
        }
        endRow(r, h);
    }
    sqlite3_finalize(stmt);
    return r;
}

// The query plan of a statement, one line.
QString planOf(sqlite3* db, const QString& sql) {
    QStringList steps;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = ("explain query plan " + sql).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("?");
    while (sqlite3_step(stmt) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    return steps.join(QStringLiteral("; "));
}

// The statements a call sends to the database, as SQLite sees them.
QStringList statementsOf(sqlite3* db, const std::function<void()>& call) {
    QStringList seen;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* x) -> int {
            const char* text = static_cast<const char*>(x);
            if (text && std::strncmp(text, "--", 2) != 0)
                static_cast<QStringList*>(context)->append(QString::fromUtf8(text));
            return 0;
        },
        &seen);
    call();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return seen;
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
    std::printf("book: %s, %d incomes, %d expenses\n", qPrintable(book.DataFile()),
                book.m_db.execScalar("select count(*) from Income;"),
                book.m_db.execScalar("select count(*) from Payout;"));

    bench::BenchHost host(book);
    QWidget window;
    host.SetHostWindow(&window);
    window.resize(850, 600);
    auto* page = new CReportDlg(&window);
    page->setGeometry(6, 77, 838, 517);
    window.show();
    QCoreApplication::processEvents();

    CSaleBill bill;
    CppSQLite3DB& db = book.m_db;
    const int runs = qEnvironmentVariableIntValue("TQB_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("TQB_BENCH_RUNS")
                         : 15;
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
        return walk(bill.QueryIncomForGrid(db, year + "-06-05", QString(), total, top, err, 1), 2);
    };
    const auto monthChart = [&](const QString& year) {
        double total = 0;
        qint64 top = 0;
        QString err;
        return walk(bill.QueryIncomMForGrid(db, year + "-05-05", QString(), total, top, err, 1), 2);
    };
    const auto table = [&](const QString& year, int byDay) {
        double in = 0, out = 0;
        QString err;
        return walk(
            bill.QueryInfoForGrid(db, year + (byDay ? "-06-05" : "-05-05"), in, out, err, byDay),
            3);
    };
    const auto details = [&](const QString& date) {
        QString err;
        return walk(bill.QueryDetailData(db, date, err), 5);
    };
    // Each switch goes there and back (two loads); the library alone makes the same loads.
    struct Switch {
        const char* name;
        std::function<void(bool)> page;
        std::function<void(bool)> library;
    };
    std::vector<Switch> switches = {
        {"chart: by day <-> by month",
         [&](bool there) { query("图形", there ? "按月" : "按日", "2020"); },
         [&](bool there) { there ? monthChart("2020") : dayChart("2020"); }},
        {"chart by day: year 2016 <-> 2024",
         [&](bool there) { query("图形", "按日", there ? "2016" : "2024"); },
         [&](bool there) { dayChart(there ? "2016" : "2024"); }},
        {"chart by month: year 2019 <-> 2023",
         [&](bool there) { query("图形", "按月", there ? "2019" : "2023"); },
         [&](bool there) { monthChart(there ? "2019" : "2023"); }},
        {"table: by day <-> by month",
         [&](bool there) { query("表格", there ? "按月" : "按日", "2021"); },
         [&](bool there) { table("2021", there ? 0 : 1); }},
        {"table by day: year 2017 <-> 2022",
         [&](bool there) { query("表格", "按日", there ? "2017" : "2022"); },
         [&](bool there) { table(there ? "2017" : "2022", 1); }},
        {"table by month: year 2016 <-> 2024",
         [&](bool there) { query("表格", "按月", there ? "2016" : "2024"); },
         [&](bool there) { table(there ? "2016" : "2024", 0); }},
        {"chart <-> table by day",
         [&](bool there) { query(there ? "表格" : "图形", "按日", "2022"); },
         [&](bool there) { there ? table("2022", 1) : dayChart("2022"); }},
        {"details: month 2020-06 <-> day 2020-06-15",
         [&](bool there) {
             page->FundDetailView()->LoadDetails(there ? "2020-06" : "2020-06-15");
             QCoreApplication::processEvents();
         },
         [&](bool there) { details(there ? "2020-06" : "2020-06-15"); }},
    };
    const QString only = qEnvironmentVariable("TQB_BENCH_ONLY");
    const auto chosen = [&](const char* name) {
        return only.isEmpty() || QString::fromUtf8(name).contains(only);
    };
    // Each way of a switch timed on its own; the slower way is graded, against the library's
    // queries of that way.
    for (const Switch& s : switches) {
        if (!chosen(s.name)) continue;
        s.page(false);
        std::vector<double> there, back;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            s.page(true);
            there.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            s.page(false);
            back.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const bench::Times a = bench::Percentiles(there), b = bench::Percentiles(back);
        const bool slowerThere = a.p95 >= b.p95;
        const bench::Times library = bench::Measure(runs, [&] { s.library(slowerThere); }, {});
        bench::RowWithin(QStringLiteral("view: statistics %1").arg(QString::fromUtf8(s.name)),
                         slowerThere ? a : b, &library, 150);
    }

    // The library's statistics queries against the plain SQL they stand for: the statement
    // that gives the same rows, run straight through sqlite3 (no totals, no wrapper). The
    // library's rows must come out the same and, where the order is part of the answer, in
    // the same order.
    sqlite3* handle = db.handle();
    struct Pair {
        const char* name;
        std::function<Read()> library;
        QString sql;
        bool ordered;  // the plain statement gives the order the library promises
    };
    const QString detailIncome = QStringLiteral(
        "select project,money,customer,incomeDate as Date ,0 as Type from Income where "
        "incomeDate <= '2020-06-31' and incomeDate >= '2020-06-01'");
    const QString detailPayout = QStringLiteral(
        "select project,money,customer,payoutDate as Date ,1 as Type from Payout where "
        "payoutDate <= '2020-06-31' and payoutDate >= '2020-06-01'");
    std::vector<Pair> pairs = {
        {"daily sums of a month", [&] { return dayChart("2020"); },
         "select sum(money) as money,incomeDate from Income where incomeDate >= '2020-06-01' "
         "and incomeDate <= '2020-06-31' group by incomeDate",
         true},
        {"monthly sums of a year", [&] { return monthChart("2020"); },
         "select sum(money) as sMoney,strftime('%m',incomeDate) as Month from Income where "
         "incomeDate >= '2020-01-01' and incomeDate <= '2020-12-31' group by "
         "strftime('%m',incomeDate)",
         true},
        {"income beside expense by day", [&] { return table("2020", 1); },
         "select T.Date,sum(T.I),sum(T.P) from (select incomeDate Date,sum(money) I,0 P from "
         "Income where incomeDate >= '2020-06-01' and incomeDate <= '2020-06-31' group by 1 "
         "union all select payoutDate,0,sum(money) from Payout where payoutDate >= '2020-06-01' "
         "and payoutDate <= '2020-06-31' group by 1) T group by T.Date",
         true},
        {"income beside expense by month", [&] { return table("2020", 0); },
         "select T.Date,sum(T.I),sum(T.P) from (select strftime('%Y-%m',incomeDate) Date,"
         "sum(money) I,0 P from Income where incomeDate >= '2020-01-01' and incomeDate <= "
         "'2020-12-31' group by 1 union all select strftime('%Y-%m',payoutDate),0,sum(money) "
         "from Payout where payoutDate >= '2020-01-01' and payoutDate <= '2020-12-31' group by "
         "1) T group by T.Date",
         true},
        // The entries of a month by date, a day's incomes first, written as the outer select
        // ordered by date and kind ...
        {"entries of a month, by date and kind", [&] { return details("2020-06"); },
         "select * from (" + detailIncome + " union all " + detailPayout + ") order by Date,Type",
         true},
        // ... and the same rows in no order at all: the least any statement can do.
        {"entries of a month, unordered", [&] { return details("2020-06"); },
         detailIncome + " union all " + detailPayout, false},
        {"entries of a day", [&] { return details("2020-06-15"); },
         "select * from (" +
             QString(detailIncome)
                 .replace("2020-06-31", "2020-06-15")
                 .replace("2020-06-01", "2020-06-15") +
             " union all " +
             QString(detailPayout)
                 .replace("2020-06-31", "2020-06-15")
                 .replace("2020-06-01", "2020-06-15") +
             ") order by Date,Type",
         true},
    };
    for (const Pair& p : pairs) {
        if (!chosen(p.name)) continue;
        const Read a = p.library(), b = plainWalk(handle, p.sql);
        const bool same = p.ordered ? a.sameOrder(b) : a.sameRows(b);
        const bench::TimesPair t = bench::MeasurePair(
            25, [&] { p.library(); }, [&] { plainWalk(handle, p.sql); });
        const bench::Times &la = t.ours, &pb = t.reference;
        if (p.ordered)
            bench::RowRatio(QStringLiteral("statistics query: %1").arg(QString::fromUtf8(p.name)),
                            la, pb, 1.5, same, QStringLiteral("plain SQL"));
        else
            // No goal: the least any statement can do, which leaves out the order.
            std::printf("%-42s library %s, plain %s, %.2fx%s, %lld rows\n", p.name,
                        qPrintable(bench::Ms(la)), qPrintable(bench::Ms(pb)),
                        pb.p50 > 0 ? la.p50 / pb.p50 : 0, same ? "" : " (RESULTS DIFFER)", a.rows);
    }
    // How SQLite runs each statement the library sends.
    std::printf("\nquery plans of the library's statements:\n");
    for (const Pair& p : pairs) {
        if (!p.ordered || !chosen(p.name)) continue;
        for (const QString& sql : statementsOf(handle, [&] { p.library(); }))
            std::printf("  %-40s %s\n", p.name, qPrintable(planOf(handle, sql)));
    }
    delete page;
    return 0;
}
