// The sums per product and year of the ten-year shop book as the program's thread keeps them,
// on a connection like the thread's (a page cache of 2 MiB):
//
//  1. The check at every start: the sums against the ledger product by product and year by
//     year, in one read snapshot (ours), against the same comparison in plain SQL (the
//     reference): the ledger's sums per product and year, grouped by SQLite, joined to the
//     year tables by their keys, and the totals of those years to the totals tables, every
//     column and a row missing on either side. Both read the ledger through its index in
//     product order; they take turns. Before the timing, both must find the sums agree with
//     the book, and differ once a sale is moved to another product or to another year of its
//     product, a year is added or a product's totals are written by hand (each in a
//     transaction rolled back).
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
#include "CSqlText.h"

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

// The reference: the best plain SQL for the comparison the check makes, in one snapshot (the
// caller's transaction, else one of its own). For each kind, the ledger's sums per product and
// key (the program's own SQL of them, read through the index in product order) joined to the
// year table by its key: a key missing there, or any column that differs (IS NOT, so that
// NULL sums compare right), is a difference, and so is a year table that holds more rows than
// the ledger's keys. Then the totals of the year rows, so found equal to the ledger's, against
// the totals table the same way. The barcode and unit and the years noted since are left out.
// Of the forms tried (EXCEPT both ways or a LEFT or FULL JOIN of the ledger's sums and their
// totals, both MATERIALIZED) this one, which streams the ledger's sums into the join, is the
// quickest.
bool SumsAgree(CppSQLite3DB& db) {
    const auto differs = [](const QStringList& columns) {
        QStringList tests{QStringLiteral("Y.ProductName IS NULL")};
        for (const QString& c : columns) tests << QStringLiteral("Y.%1 IS NOT L.%1").arg(c);
        return QStringLiteral("coalesce(max(%1), 0)").arg(tests.join(QStringLiteral(" OR ")));
    };
    QStringList years{QStringLiteral("Movements")};
    for (const char* figure : {"InAmount", "InCount", "OutCount", "SaleAmount"}) {
        const QString f = QLatin1String(figure);
        years << f << f + QStringLiteral("Scaled") << f + QStringLiteral("Kinds");
    }
    const QStringList totals = QStringList(years) << QStringLiteral("DayMovements");
    struct Kind {
        bool sales;
        const char* years;
        const char* totals;
    } kinds[] = {{false, "StocksYearMoves", "StocksYearTotalMoves"},
                 {true, "StocksYearSales", "StocksYearTotalSales"}};
    const bool own = db.isAutoCommit();
    if (own) db.execDML(QStringLiteral("BEGIN;"));
    bool same = true;
    for (const Kind& k : kinds) {
        const QString table = QLatin1String(k.years), totalsTable = QLatin1String(k.totals);
        same = same &&
               db.execScalar(
                   QStringLiteral(
                       "SELECT (SELECT count(*) <> (SELECT count(*) FROM %2) OR %3 FROM (%1) L "
                       "LEFT JOIN %2 Y ON Y.ProductName = L.ProductName AND Y.Period = L.Period) "
                       "OR (SELECT count(*) <> (SELECT count(*) FROM %5) OR %6 FROM (%4) L LEFT "
                       "JOIN %5 Y ON Y.ProductName = L.ProductName);")
                       .arg(CProductBLL::LedgerYearSumsSql(db, k.sales), table, differs(years),
                            CProductBLL::YearTotalsSql(table), totalsTable, differs(totals))) == 0;
    }
    if (own) db.execDML(QStringLiteral("ROLLBACK;"));
    return same;
}

// Whether the reference and the check see the sums differ from the ledger after the change
// (a write whose notes are then removed, as by a writer that passes the triggers by), in a
// transaction rolled back: the book stays as it was.
struct Verdicts {
    bool referenceDiffers = false;
    bool checkDiffers = false;
};

Verdicts AfterChange(const QString& file, const QString& change) {
    CppSQLite3DB db;
    OpenLikeTheThread(db, file);
    db.execDML(QStringLiteral("BEGIN;"));
    Verdicts v;
    try {
        db.execDML(change);
        if (db.changes() != 1)
            throw CppSQLite3Exception(1, QStringLiteral("the change wrote no row"));
        db.execDML(QStringLiteral("DELETE FROM StocksYearDirty;"));
        v.referenceDiffers = !SumsAgree(db);
        CProductBLL::OpenYearSums(db);
        CProductBLL::YearSumsWork work;
        while (work.checks == 0 && CProductBLL::StepYearSums(db, work)) {
        }
        v.checkDiffers = work.mismatches == 1;
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "  %s: %s\n", qPrintable(change), qPrintable(e.errorMessage()));
        v = {};
    }
    db.execDML(QStringLiteral("ROLLBACK;"));
    return v;
}

// Both say "differ" when one sale moves to another product, and when it moves to another year
// of its product (a change the ledger's totals, or a product's, do not show), when a year
// that adds nothing to its product's totals is added, and when a product's totals are written
// by hand while its years stay right.
bool BothSeeChanges(const QString& file) {
    CppSQLite3DB db;
    OpenLikeTheThread(db, file);
    // A sale on a day of a year, of a product that has sales in another year too, and another
    // product with sales.
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("SELECT S.id, S.ProductName, (SELECT min(Y.Period) FROM StocksYearSales Y "
                       "WHERE Y.ProductName = S.ProductName AND Y.Period < 'D' AND Y.Period <> "
                       "substr(S.BillDate, 1, 4)) AS Other, (SELECT min(T.ProductName) FROM "
                       "StocksYearTotalSales T WHERE T.ProductName <> S.ProductName) AS Another "
                       "FROM Stocks S WHERE %1 AND S.BillDate GLOB '[0-9][0-9][0-9][0-9]-*' AND "
                       "Other IS NOT NULL AND Another IS NOT NULL LIMIT 1;")
            .arg(CProductBLL::SaleRowsOf().arg(QStringLiteral("S."))));
    if (q.eof()) {
        std::printf("  no sale to move\n");
        return false;
    }
    const QString id = q.fieldValue(0), other = q.fieldValue(2), another = q.fieldValue(3);
    q.finalize();
    db.close();
    const struct {
        const char* what;
        QString change;
    } changes[] = {
        {"a sale moved to another product",
         QStringLiteral("UPDATE Stocks SET ProductName = '%1' WHERE id = %2;")
             .arg(CSqlText::Esc(another), id)},
        {"a sale moved to another year of its product",
         QStringLiteral("UPDATE Stocks SET BillDate = '%1' || substr(BillDate, 5) WHERE id = %2;")
             .arg(other, id)},
        {"a year of sales without movements added by hand",
         QStringLiteral("INSERT INTO StocksYearSales SELECT ProductName, '1900', ProductCode, "
                        "UnitName, 0, NULL, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0 FROM "
                        "StocksYearTotalSales WHERE ProductName = '%1';")
             .arg(CSqlText::Esc(another))},
        {"a product's totals of sales written by hand",
         QStringLiteral("UPDATE StocksYearTotalSales SET Movements = Movements + 1 WHERE "
                        "ProductName = '%1';")
             .arg(CSqlText::Esc(another))},
    };
    bool both = true;
    for (const auto& c : changes) {
        const Verdicts v = AfterChange(file, c.change);
        const auto word = [](bool differs) { return differs ? "differ" : "agree"; };
        std::printf("  %s: the reference says %s, the check says %s\n", c.what,
                    word(v.referenceDiffers), word(v.checkDiffers));
        std::fflush(stdout);
        both = both && v.referenceDiffers && v.checkDiffers;
    }
    return both;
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
    const bool bothSee = BothSeeChanges(file);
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
            sameReference = sameReference && SumsAgree(db);
        });
    bench::RowRatio(QStringLiteral("the check of the sums at a start, per product and year"),
                    t.ours, t.reference, 2.0, sameOurs && sameReference && bothSee,
                    QStringLiteral("the ledger's sums per product and year against the tables"));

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
