// Times the library's everyday operations on a ten-year shop book against plain SQL that does
// the same work and gives the same rows, in one process on one database. Only the work itself
// is timed: every check of the answers runs outside. One BENCHROW line per goal (BenchRow.h).
//
//   bench_book [folder [scale]]
//
// scale (default 1) shrinks or grows the book, for a quick look (0.05) or a bigger shop.
// The book is data.info in the folder (a temporary one by default). A folder that already
// holds a generated book is reused, so the timings can be repeated without building again.
// Saves go to a copy of the book (folder/scratch/), so the book stays as it was built.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include <QRegularExpression>
#include <sqlite3.h>

#include "BenchBook.h"
#include "BenchRow.h"
#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CppSQLite3Transaction.h"

namespace {

// What one way of answering produced, so that the two ways can be checked against each other.
struct Answer {
    qint64 rows = 0;
    double sum = 0;
    QString key;  // an ordered list where the order matters (the ranking)
    bool operator==(const Answer& o) const {
        return rows == o.rows && std::fabs(sum - o.sum) < 0.005 * std::max(1.0, std::fabs(sum)) &&
               key == o.key;
    }
};

// Runs both ways once and checks that they agree, then times them taking turns (so that a
// burst of load elsewhere falls on both alike); one row graded on the ratio of the medians.
bool compare(const QString& name, int runs, const std::function<Answer()>& library,
             const std::function<Answer()>& plain, double limit = 1.5) {
    const Answer a = library();
    const Answer b = plain();
    const bool same = a == b;
    if (!same)
        std::printf("  ! %s: library %lld rows %.2f [%s], plain %lld rows %.2f [%s]\n",
                    qPrintable(name), a.rows, a.sum, qPrintable(a.key.left(80)), b.rows, b.sum,
                    qPrintable(b.key.left(80)));
    const bench::TimesPair t = bench::MeasurePair(runs, library, plain);
    return bench::RowRatio(name, t.ours, t.reference, limit, same, QStringLiteral("plain SQL"));
}

// Every field of every row read by its column, as the pages read them; the sum of one column.
Answer walk(CppSQLite3Query q, int sumColumn) {
    Answer a;
    for (; !q.eof(); q.nextRow()) {
        ++a.rows;
        for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
        a.sum += q.getFloatField(sumColumn, 0.0);
    }
    return a;
}

qint64 count(CppSQLite3DB& db, const char* table) {
    return db.execScalar(QStringLiteral("select count(*) from %1;").arg(QLatin1String(table)));
}

// With TQB_BENCH_PROFILE set, the time SQLite spends in each statement of the library's saves,
// the statements told apart by their text with the values taken out: where a save's time goes.
struct StatementCosts {
    struct Cost {
        double ms = 0;
        qint64 runs = 0;
    };
    std::map<QString, Cost> byText;
    static int Trace(unsigned kind, void* self, void* stmt, void* ns) {
        if (kind != SQLITE_TRACE_PROFILE) return 0;
        char* text = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        QString key =
            QString::fromUtf8(text ? text : sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        sqlite3_free(text);
        static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'"));
        static const QRegularExpression number(QStringLiteral("\\b-?\\d+(?:\\.\\d+)?\\b"));
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        key.replace(quoted, QStringLiteral("?")).replace(number, QStringLiteral("?"));
        key = key.replace(blanks, QStringLiteral(" ")).trimmed();
        Cost& c = static_cast<StatementCosts*>(self)->byText[key];
        c.ms += double(*static_cast<sqlite3_int64*>(ns)) / 1e6;
        ++c.runs;
        return 0;
    }
    void Print(int saves) const {
        std::vector<std::pair<QString, Cost>> rows(byText.begin(), byText.end());
        std::sort(rows.begin(), rows.end(),
                  [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
        double total = 0;
        for (const auto& r : rows) total += r.second.ms;
        std::printf("  statements of one save (mean of %d saves; %.3f ms in SQLite in all):\n",
                    saves, total / saves);
        for (const auto& r : rows)
            std::printf("  %8.3f ms %5.1f runs  %s\n", r.second.ms / saves,
                        double(r.second.runs) / saves, qPrintable(r.first.left(150)));
    }
};

struct RankRow {
    QString name;
    double quantity;
    double amount;
};

Answer topFifteen(std::vector<RankRow>& rows) {
    // Largest amount first; equal amounts by name, so that both ways list the same.
    std::sort(rows.begin(), rows.end(), [](const RankRow& x, const RankRow& y) {
        return x.amount != y.amount ? x.amount > y.amount : x.name < y.name;
    });
    Answer a;
    for (size_t i = 0; i < rows.size() && i < 15; ++i) {
        ++a.rows;
        a.sum += rows[i].amount;
        a.key += rows[i].name + u'~';
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = bench::BookFolder(argc, argv, temp);
    const BookPlan plan = BookPlan().Scaled(bench::BookScale(argc, argv));
    const std::unique_ptr<CAppDatabase> opened = bench::OpenBook(folder, plan);
    if (!opened) return 1;
    CAppDatabase& book = *opened;
    CppSQLite3DB& db = book.m_db;
    std::printf(
        "book %s: Income %lld, Payout %lld, IncomeDetail %lld, PayoutDetail %lld, "
        "Product %lld, Customer %lld, Stocks %lld; file %.1f MB\n",
        qPrintable(book.DataFile()), count(db, "Income"), count(db, "Payout"),
        count(db, "IncomeDetail"), count(db, "PayoutDetail"), count(db, "Product"),
        count(db, "Customer"), count(db, "Stocks"), QFileInfo(book.DataFile()).size() / 1048576.0);

    const int runs = 15;
    CSaleBill bill;
    CProductBLL products;
    const QString year = QStringLiteral("2024");
    const QString yearFrom = QStringLiteral("2024-01-01"), yearTo = QStringLiteral("2024-12-31");
    const QString monthFrom = QStringLiteral("2024-06-01"), monthTo = QStringLiteral("2024-06-30");
    const QString allFrom = QStringLiteral("1970-01-01"), allTo = QStringLiteral("2024-12-31");

    // ---- Saving one entry with five product rows, committed as the entry page does, on a copy
    // of the book on the same disk. The reference writes the same rows into the same tables
    // with statements prepared once.
    {
        const std::unique_ptr<CAppDatabase> copy = bench::OpenScratchCopy(folder);
        if (!copy) return 1;
        CppSQLite3DB& sdb = copy->m_db;
        CBookGenerator catalogue(plan);
        std::vector<BillDetailRow> rows;
        double amount = 0;
        for (int i = 0; i < 5; ++i) {
            const CBookGenerator::Product& p = catalogue.Catalogue()[size_t(i * 7)];
            rows.push_back({p.code, p.name, p.unit, QStringLiteral("2"),
                            QString::asprintf("%.2f", p.outPrice),
                            QString::asprintf("%.2f", 2 * p.outPrice), QString()});
            amount += 2 * p.outPrice;
        }
        const QString money = QString::asprintf("%.2f", amount);
        const QString date = QStringLiteral("2024-12-31");
        qint64 serial = 1900000000;
        const int saves = 40;
        bench::PlainSave plainSave(sdb);
        const auto savePlain = [&] {
            plainSave.Save(QStringLiteral("SRD_%1").arg(++serial), date, money.toDouble(), rows);
        };
        qint64 libSerial = 0;
        const auto saveLib = [&] {
            int productFlag = -1, projectResult = -1, customerResult = -1;
            CppSQLite3Transaction tx(sdb);
            bill.addIncome(sdb, QStringLiteral("卖货收款"), money, date, productFlag, projectResult,
                           customerResult, QStringLiteral("零售客户"), rows,
                           QStringLiteral("SRD_%1").arg(++serial));
            tx.commit();
            libSerial = serial;
        };
        const bench::TimesPair save = bench::MeasurePair(saves, saveLib, savePlain);
        if (qEnvironmentVariableIsSet("TQB_BENCH_PROFILE")) {
            StatementCosts costs;
            sqlite3_trace_v2(sdb.handle(), SQLITE_TRACE_PROFILE, &StatementCosts::Trace, &costs);
            for (int i = 0; i < saves; ++i) saveLib();
            sqlite3_trace_v2(sdb.handle(), 0, nullptr, nullptr);
            costs.Print(saves);
        }
        // Checked after the timing: the last entry the library saved has its five rows and
        // their ledger rows.
        const qint64 lastRows = sdb.execScalar(
            QStringLiteral("select count(*) from IncomeDetail where incomeId=(select id from "
                           "Income where billCode='SRD_%1');")
                .arg(libSerial));
        const qint64 lastMoves = sdb.execScalar(
            QStringLiteral("select count(*) from Stocks where BillCode='SRD_%1';").arg(libSerial));
        std::printf("  check: the last saved entry has %lld rows and %lld ledger rows\n", lastRows,
                    lastMoves);
        bench::Row(QStringLiteral("save an entry with 5 product rows (library, on disk)"),
                   bench::Ms(save.ours),
                   bench::Ms(save.reference) + QStringLiteral(" prepared inserts"),
                   bench::Ratio(save.ours.p50, save.reference.p50), QStringLiteral("p95 <= 5 ms"),
                   save.ours.p95 <= 5.0 && lastRows == 5 && lastMoves == 5);
    }
    QDir(folder + QStringLiteral("scratch")).removeRecursively();
    // TQB_BENCH_ONLY=save stops after the save, as when it is profiled.
    if (qEnvironmentVariable("TQB_BENCH_ONLY") == QLatin1String("save")) return 0;

    // ---- The month's entry list with its total, as the record list loads it.
    compare(
        QStringLiteral("month's entry list and total"), runs,
        [&] {
            // The list reads the five columns it shows, found once.
            CppSQLite3Query q = bill.QueryIncomeList(db, monthFrom, monthTo, QString(), QString());
            int columns[5];
            for (int k = 0; k < 5; ++k)
                columns[k] = q.fieldIndex(QString::fromLatin1(
                    std::array{"id", "incomeDate", "project", "money", "customer"}[size_t(k)]));
            Answer a;
            for (; !q.eof(); q.nextRow()) {
                ++a.rows;
                for (int c : columns) q.fieldValue(c);
                a.sum += q.getFloatField(columns[3], 0.0);
            }
            a.key = bill.queryTotalMoney(db, monthFrom, monthTo, QString(), QString(), 1);
            a.key = QString::number(a.key.toDouble(), 'f', 2);
            return a;
        },
        [&] {
            Answer a = walk(
                db.execQuery(
                    QStringLiteral("select id,incomeDate,project,money,customer from Income where "
                                   "incomeDate>='%1' and incomeDate<='%2' order by incomeDate "
                                   "desc,id desc;")
                        .arg(monthFrom, monthTo)),
                3);
            a.key = QString::number(
                db.execScalarStr(QStringLiteral("select sum(money) from Income where "
                                                "incomeDate>='%1' and incomeDate<='%2';")
                                     .arg(monthFrom, monthTo))
                    .toDouble(),
                'f', 2);
            return a;
        });

    // ---- Fund statistics: daily sums of a month, monthly sums of a year, and income beside
    // expense by day and by month. The library also gives the total and the largest sum, which
    // the plain way works out from its rows.
    auto sums = [&](const QString& sql, int column) {
        Answer a;
        double largest = 0;
        for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
            ++a.rows;
            for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
            const double v = q.getFloatField(column, 0.0);
            a.sum += v;
            largest = std::max(largest, std::fabs(v));
        }
        a.key = QString::number(qint64(largest));
        return a;
    };
    compare(
        QStringLiteral("daily statistics of a month"), runs,
        [&] {
            double total = 0;
            qint64 largest = 0;
            QString err;
            CppSQLite3Query q = bill.QueryIncomForGrid(db, QStringLiteral("2024-06-15"), QString(),
                                                       total, largest, err, 1);
            Answer a = walk(q, 0);
            a.sum = total;
            a.key = QString::number(largest);
            return a;
        },
        [&] {
            return sums(QStringLiteral("select sum(money) as money,incomeDate from Income where "
                                       "incomeDate>='%1' and incomeDate<='%2' group by "
                                       "incomeDate;")
                            .arg(monthFrom, QStringLiteral("2024-06-31")),
                        0);
        });
    compare(
        QStringLiteral("monthly statistics of a year"), runs,
        [&] {
            double total = 0;
            qint64 largest = 0;
            QString err;
            Answer a =
                walk(bill.QueryIncomMForGrid(db, year, QString(), total, largest, err, 1), 0);
            a.sum = total;
            a.key = QString::number(largest);
            return a;
        },
        [&] {
            return sums(QStringLiteral("select sum(money) as sMoney,strftime('%m',incomeDate) "
                                       "as Month from Income where incomeDate>='%1' and "
                                       "incomeDate<='%2' group by strftime('%m',incomeDate);")
                            .arg(yearFrom, yearTo),
                        0);
        });
    // Income and expense per day (key length 10) or per month (7) in one statement.
    auto sideBySide = [&](const QString& from, const QString& to, int keyLength) {
        Answer a;
        const QString key =
            keyLength == 10 ? QStringLiteral("%1Date") : QStringLiteral("strftime('%Y-%m',%1Date)");
        const QString sql =
            QStringLiteral(
                "select D,sum(I) as I,sum(P) as P from (select %3 as D,sum(money) as "
                "I,0 as P from Income where incomeDate>='%1' and incomeDate<='%2' "
                "group by D union all select %4,0,sum(money) from Payout where "
                "payoutDate>='%1' and payoutDate<='%2' group by 1) group by D;")
                .arg(from, to, key.arg(QStringLiteral("income")),
                     key.arg(QStringLiteral("payout")));
        for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
            ++a.rows;
            for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
            a.sum += q.getFloatField(1, 0.0) + q.getFloatField(2, 0.0);
        }
        return a;
    };
    compare(
        QStringLiteral("income beside expense by day"), runs,
        [&] {
            double in = 0, out = 0;
            QString err;
            Answer a =
                walk(bill.QueryInfoForGrid(db, QStringLiteral("2024-06-15"), in, out, err, 1), 1);
            a.sum = in + out;
            return a;
        },
        [&] { return sideBySide(monthFrom, QStringLiteral("2024-06-31"), 10); });
    compare(
        QStringLiteral("income beside expense by month"), runs,
        [&] {
            double in = 0, out = 0;
            QString err;
            Answer a = walk(bill.QueryInfoForGrid(db, year, in, out, err, 2), 1);
            a.sum = in + out;
            return a;
        },
        [&] { return sideBySide(yearFrom, yearTo, 7); });

    // ---- Sales ranking: the fifteen best sellers by amount, of a year and of all time, from
    // the query the ranking view makes; the reference sums the same sales of every product
    // and joins the product's search code as that query does.
    auto ranking = [&](CppSQLite3Query q) {
        std::vector<RankRow> rows;
        for (; !q.eof(); q.nextRow()) {
            for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
            rows.push_back({q.fieldValue(1), q.getFloatField(6, 0.0), q.getFloatField(7, 0.0)});
        }
        return topFifteen(rows);
    };
    // Worded for the indexes of sale rows (their condition word for word), the quickest of the
    // ways they allow; a period that holds every movement of the book tests no date.
    const QString firstDay = db.execScalarStr("select min(BillDate) from Stocks;");
    const QString lastDay = db.execScalarStr("select max(BillDate) from Stocks;");
    std::map<QString, QString> chosen;
    auto plainRanking = [&](const QString& from, const QString& to) {
        QString& best = chosen[from + u'~' + to];
        if (best.isEmpty())
            best = bench::QuickestStatement(
                db, bench::SalesWays(from, to, firstDay, lastDay,
                                     QStringLiteral("sum(InAmount),sum(InCount),sum(OutCount) as "
                                                    "q,sum(SaleAmount) as a"),
                                     QStringLiteral("P.searchCode,B.*")));
        return db.execQuery(best);
    };
    const struct {
        const char* name;
        QString from, to;
    } periods[] = {{"top-15 ranking of a year", yearFrom, yearTo},
                   {"top-15 ranking of all time", allFrom, allTo}};
    for (const auto& p : periods)
        compare(
            QString::fromUtf8(p.name), runs,
            [&] { return ranking(products.querySalesRanking(db, p.from, p.to)); },
            [&] { return ranking(plainRanking(p.from, p.to)); });

    // ---- Product purchases and sales of a year, every product with movements in it; the
    // reference is the quickest of the ways the indexes of movements allow.
    QStringList ways;
    for (const char* index : {"indexed by idxStocksPeriod", "indexed by idxStocksMoves", ""})
        ways << QStringLiteral(
                    "select P.searchCode,B.* from (select ProductName,productCode,unitName,"
                    "sum(InAmount),sum(InCount),sum(OutCount),sum(SaleAmount) from Stocks %1 "
                    "where BillDate>='%2' and BillDate<='%3' and BillType<>'期初' group by "
                    "ProductName) B join Product P on P.productName=B.ProductName;")
                    .arg(QLatin1String(index), yearFrom, yearTo);
    const QString yearInOut = bench::QuickestStatement(db, ways);
    compare(
        QStringLiteral("product in/out statistics of a year"), runs,
        [&] { return walk(products.queryStocksByName(db, QString(), yearFrom, yearTo, 0), 7); },
        [&] { return walk(db.execQuery(yearInOut), 7); });
    return 0;
}
