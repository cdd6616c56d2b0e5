// The sums per product and year of the ten-year shop book as the program's thread keeps them,
// on a connection like the thread's (a page cache of 2 MiB):
//
//  1. The check at every start: the sums against the ledger product by product and year by
//     year, in one read snapshot (ours), against the check of the ledger's count and totals of
//     each kind against the totals tables (the reference), which an amount moved between two
//     products or two years of a product passes. Both read the ledger through its index in
//     product order; they take turns.
//  2. The build of the sums anew in ranges of products, in a child process: its whole time,
//     its longest step (the longest a save of the window can wait for the write lock) and the
//     peak resident memory it adds to the process.
//  3. The most a view (or the pause after a save) sums again itself before it reads the sums:
//     the busiest product-years noted, as many as FreshYearSums takes on, summed on a
//     connection like the window's (its large page cache, warm).
//
//   bench_yearsums [folder]
//
// The book is data.info in the folder (built with the book generator when missing); part 2
// works on a copy in the folder's scratch/.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchBook.h"
#include "BenchRow.h"
#include "CProductBLL.h"

namespace {

long PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.simplified().split(' ').value(1).toLong();
    return 0;
}

// A connection as the program's thread opens it.
void OpenLikeTheThread(CppSQLite3DB& db, const QString& file) {
    db.open(file);
    db.execDML(QStringLiteral("PRAGMA cache_size = -2048;"));
    db.execDML(QStringLiteral("PRAGMA synchronous = NORMAL;"));
}

// The reference: the ledger's count and the millionths and kinds of each figure, per kind,
// against the totals tables, in one snapshot.
bool TotalsAgree(CppSQLite3DB& db) {
    QStringList exact, kept;
    const auto scaled = [](const QString& c) {
        return QStringLiteral(
                   "CASE typeof(%1) WHEN 'integer' THEN CASE WHEN %1 > -1000000 AND %1 < 1000000 "
                   "THEN %1 * 1000000 ELSE 0 END WHEN 'real' THEN CASE WHEN %1 > -1000000 AND %1 "
                   "< 1000000 AND round(%1 * 1000000) / 1000000 = %1 THEN CAST(round(%1 * "
                   "1000000) AS INTEGER) ELSE 0 END ELSE 0 END")
            .arg(c);
    };
    for (const char* figure : {"InAmount", "InCount", "OutCount", "SaleAmount"}) {
        exact << QStringLiteral("sum(%1)").arg(scaled(QLatin1String(figure)));
        kept << QStringLiteral("sum(%1Scaled)").arg(QLatin1String(figure));
    }
    struct Kind {
        const char* index;
        const char* rows;
        const char* totals;
    } kinds[] = {{"idxStocksMoves", "BillType <> '期初'", "StocksYearTotalMoves"},
                 {"idxStocksSalesByProduct", "OutCount <> 0 AND BillType IS NOT '期初'",
                  "StocksYearTotalSales"}};
    const auto row = [&db](const QString& sql) {
        CppSQLite3Query q = db.execQuery(sql);
        QStringList fields;
        for (int i = 0; i < q.numFields(); ++i) fields << q.fieldValue(i);
        return fields.join(u'|');
    };
    db.execDML(QStringLiteral("BEGIN;"));
    bool same = true;
    for (const Kind& k : kinds) {
        const QString ledger = row(QStringLiteral("SELECT count(*), %1 FROM Stocks INDEXED BY %2 "
                                                  "WHERE %3 AND ProductName IS NOT NULL AND "
                                                  "BillDate IS NOT NULL;")
                                       .arg(exact.join(QStringLiteral(", ")),
                                            QLatin1String(k.index), QString::fromUtf8(k.rows)));
        const QString totals =
            row(QStringLiteral("SELECT sum(Movements), %1 FROM %2;")
                    .arg(kept.join(QStringLiteral(", ")), QLatin1String(k.totals)));
        same = same && ledger == totals;
    }
    db.execDML(QStringLiteral("ROLLBACK;"));
    return same;
}

// Part 2, in a child: builds the sums of the copy anew and prints
// "BUILD <ms> <steps> <longest step ms> <peak before kB> <peak after kB> <ready>".
int BuildChild(const QString& file) {
    const long before = PeakKb();
    CppSQLite3DB db;
    OpenLikeTheThread(db, file);
    CProductBLL::ForgetYearSums(db);
    QElapsedTimer whole;
    whole.start();
    CProductBLL::OpenYearSums(db);
    CProductBLL::YearSumsWork work;
    double longest = 0;
    int steps = 0;
    for (;;) {
        QElapsedTimer t;
        t.start();
        const QString at = work.next;
        const bool more = CProductBLL::StepYearSums(db, work);
        longest = std::max(longest, t.nsecsElapsed() / 1e6);
        if (qEnvironmentVariableIsSet("TQB_BENCH_STEPS"))
            std::fprintf(stderr, "STEP %.1f %s\n", t.nsecsElapsed() / 1e6, qPrintable(at));
        ++steps;
        if (!more) break;
    }
    const double ms = whole.nsecsElapsed() / 1e6;
    std::printf("BUILD %.1f %d %.2f %ld %ld %d\n", ms, steps, longest, before, PeakKb(),
                CProductBLL::YearSumsStateOf(db) == CProductBLL::YearSumsState::Ready ? 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--build-child") == 0)
        return BuildChild(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = bench::BookFolder(argc, argv, temp);
    {
        // The book, with its sums ready.
        if (!bench::OpenBook(folder, BookPlan())) return 1;
    }
    const QString file = folder + QStringLiteral("data.info");

    // ---- 1. The check
    std::printf("the check of the sums at a start (a connection like the thread's)\n");
    std::fflush(stdout);
    bool sameOurs = true, sameReference = true;
    const bench::TimesPair t = bench::MeasurePair(
        bench::kRuns,
        [&] {
            CppSQLite3DB db;
            OpenLikeTheThread(db, file);
            CProductBLL::OpenYearSums(db);
            CProductBLL::YearSumsWork work;
            CProductBLL::StepYearSums(db, work);
            sameOurs = sameOurs && work.checks == 1 && work.mismatches == 0;
        },
        [&] {
            CppSQLite3DB db;
            OpenLikeTheThread(db, file);
            sameReference = sameReference && TotalsAgree(db);
        });
    bench::RowRatio(QStringLiteral("the check of the sums at a start, per product and year"),
                    t.ours, t.reference, 2.0, sameOurs && sameReference,
                    QStringLiteral("the ledger's totals against the totals tables"));

    // ---- 2. The build, in a child on a copy
    const QString scratch = folder + QStringLiteral("scratch/");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    if (!QFile::copy(file, scratch + QStringLiteral("data.info"))) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(file));
        return 1;
    }
    std::vector<double> whole, longest, added;
    bool ready = true;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--build-child"), scratch + QStringLiteral("data.info")});
        p.waitForFinished(-1);
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        if (f.size() < 7 || f[0] != "BUILD") {
            std::fprintf(stderr, "build child: exit %d\n%s\n", p.exitCode(),
                         p.readAllStandardError().constData());
            return 1;
        }
        std::printf("  build: %s ms in %s steps, longest step %s ms, peak %s -> %s kB\n",
                    f[1].constData(), f[2].constData(), f[3].constData(), f[4].constData(),
                    f[5].constData());
        std::fflush(stdout);
        whole.push_back(f[1].toDouble());
        longest.push_back(f[3].toDouble());
        added.push_back((f[5].toDouble() - f[4].toDouble()) / 1024.0);
        ready = ready && f[6] == "1";
    }

    // ---- 3. Noted years summed by a view
    {
        CppSQLite3DB db;
        db.open(scratch + QStringLiteral("data.info"));
        db.execDML(QStringLiteral("PRAGMA cache_size = -262144;"));
        // The busiest years first, as many as a view takes on (fewer would be quicker).
        const auto note = [&db](int pairs, int rows) {
            // A view counts the movements of both kinds of sums of a noted year.
            db.execDML(QStringLiteral(
                           "INSERT OR IGNORE INTO StocksYearDirty SELECT ProductName, Period FROM "
                           "(SELECT M.ProductName, M.Period, sum(M.Movements + "
                           "coalesce(A.Movements, 0)) OVER (ORDER BY M.Movements DESC ROWS "
                           "UNBOUNDED PRECEDING) AS Running FROM StocksYearMoves M LEFT JOIN "
                           "StocksYearSales A USING (ProductName, Period)) WHERE Running <= %1 "
                           "LIMIT %2;")
                           .arg(rows)
                           .arg(pairs));
        };
        // The largest batch FreshYearSums still sums itself.
        bool allSummed = true;
        const bench::Times fresh = bench::Measure(
            bench::kRuns, [&] { allSummed = CProductBLL::FreshYearSums(db) && allSummed; },
            [&] { note(100, 20000); });
        const int noted = db.execScalar(QStringLiteral("SELECT count(*) FROM StocksYearDirty;"));
        bench::RowWithin(QStringLiteral("a view summing the noted years it takes on"), fresh,
                         nullptr, 50, allSummed && noted == 0);
    }
    QDir(scratch).removeRecursively();
    const double worstStep = *std::max_element(longest.begin(), longest.end());
    bench::Row(QStringLiteral("the sums built anew in ranges, longest step"),
               QString::asprintf("max %.2f ms (whole build p50 %.0f ms)", worstStep,
                                 bench::Percentiles(whole).p50),
               QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= 100 ms"),
               ready && worstStep <= 100);
    const double worstAdded = *std::max_element(added.begin(), added.end());
    bench::Row(QStringLiteral("the sums built anew in ranges, memory added"),
               QString::asprintf("max %.1f MB", worstAdded), QStringLiteral("-"),
               QStringLiteral("-"), QStringLiteral("<= 50 MB"), ready && worstAdded <= 50);
    return 0;
}
