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
#include <vector>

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
    std::vector<double> l, p;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        library();
        l.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        plain();
        p.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return bench::RowRatio(name, bench::Percentiles(l), bench::Percentiles(p), limit, same,
                           QStringLiteral("plain SQL"));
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
        const bench::Times saveLib = bench::Measure(
            saves,
            [&] {
                int productFlag = -1, projectResult = -1, customerResult = -1;
                CppSQLite3Transaction tx(sdb);
                bill.addIncome(sdb, QStringLiteral("卖货收款"), money, date, productFlag,
                               projectResult, customerResult, QStringLiteral("零售客户"), rows,
                               QStringLiteral("SRD_%1").arg(++serial));
                tx.commit();
            },
            {});
        // Checked after the timing: the last entry has its five rows and their ledger rows.
        const qint64 lastRows = sdb.execScalar(QStringLiteral(
            "select count(*) from IncomeDetail where incomeId=(select max(id) from Income);"));
        const qint64 lastMoves = sdb.execScalar(
            QStringLiteral("select count(*) from Stocks where BillCode='SRD_%1';").arg(serial));
        CppSQLite3Statement addEntry = sdb.compileStatement(QStringLiteral(
            "insert into Income(project,money,incomeDate,customer,createDate,billCode) "
            "values('卖货收款',?,?,'零售客户',datetime('now','localtime'),?);"));
        CppSQLite3Statement takeStock = sdb.compileStatement(QStringLiteral(
            "update Product set curStock=curStock-? where productName=? and isDelete=0;"));
        CppSQLite3Statement addRow = sdb.compileStatement(
            QStringLiteral("insert into IncomeDetail(incomeId,productName,productCode,unit,"
                           "quantity,price,money,createDate,remark) "
                           "values(?,?,?,?,?,?,?,datetime('now','localtime'),'');"));
        CppSQLite3Statement addMove = sdb.compileStatement(QStringLiteral(
            "insert into Stocks(BillType,BillCode,BillDate,BillItemID,ProductName,ProductCode,"
            "SearchCode,CompanyName,CompanySearchCode,UnitName,OutCount,SalePrice,SaleAmount,"
            "IsSystem,IsVirtual,IsCale,CreateDate,LastUpdateDate) select '出货',?,?,?,"
            "productName,productCode,searchCode,'零售客户','LSKH',unit,?,?,?,0,0,0,"
            "date('now'),date('now') from Product where productName=? limit 1;"));
        const bench::Times savePlain =
            bench::Measure(saves,
                           [&] {
                               CppSQLite3Transaction tx(sdb);
                               const QString code = QStringLiteral("SRD_%1").arg(++serial);
                               addEntry.bind(1, money.toDouble());
                               addEntry.bind(2, date);
                               addEntry.bind(3, code);
                               addEntry.execDML();
                               const qint64 id = sdb.lastRowId();
                               for (const BillDetailRow& r : rows) {
                                   takeStock.bind(1, r.quantity.toDouble());
                                   takeStock.bind(2, r.productName);
                                   takeStock.execDML();
                                   addRow.bind(1, id);
                                   addRow.bind(2, r.productName);
                                   addRow.bind(3, r.productCode);
                                   addRow.bind(4, r.unit);
                                   addRow.bind(5, r.quantity.toDouble());
                                   addRow.bind(6, r.price.toDouble());
                                   addRow.bind(7, r.money.toDouble());
                                   addRow.execDML();
                                   addMove.bind(1, code);
                                   addMove.bind(2, date);
                                   addMove.bind(3, sdb.lastRowId());
                                   addMove.bind(4, r.quantity.toDouble());
                                   addMove.bind(5, r.price.toDouble());
                                   addMove.bind(6, r.money.toDouble());
                                   addMove.bind(7, r.productName);
                                   addMove.execDML();
                               }
                               tx.commit();
                           },
                           {});
        std::printf("  check: the last saved entry has %lld rows and %lld ledger rows\n", lastRows,
                    lastMoves);
        bench::Row(QStringLiteral("save an entry with 5 product rows (library, on disk)"),
                   bench::Ms(saveLib), bench::Ms(savePlain) + QStringLiteral(" prepared inserts"),
                   bench::Ratio(saveLib.p95, savePlain.p95), QStringLiteral("p95 <= 5 ms"),
                   saveLib.p95 <= 5.0 && lastRows == 5 && lastMoves == 5);
    }
    QDir(folder + QStringLiteral("scratch")).removeRecursively();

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
    auto plainRanking = [&](const QString& from, const QString& to) {
        return db.execQuery(
            QStringLiteral(
                "select P.searchCode,B.* from (select ProductName,ProductCode,UnitName,"
                "sum(InAmount),sum(InCount),sum(OutCount) as q,sum(SaleAmount) as a from Stocks "
                "where BillDate>='%1' and BillDate<='%2' and OutCount<>0 and BillType<>'期初' "
                "group by ProductName) B join Product P on P.productName=B.ProductName;")
                .arg(from, to));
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

    // ---- Product purchases and sales of a year, every product with movements in it.
    compare(
        QStringLiteral("product in/out statistics of a year"), runs,
        [&] { return walk(products.queryStocksByName(db, QString(), yearFrom, yearTo, 0), 7); },
        [&] {
            return walk(
                db.execQuery(
                    QStringLiteral(
                        "select P.searchCode,B.* from (select ProductName,productCode,unitName,"
                        "sum(InAmount),sum(InCount),sum(OutCount),sum(SaleAmount) from Stocks "
                        "where BillDate>='%1' and BillDate<='%2' and BillType<>'期初' group by "
                        "ProductName) B join Product P on P.productName=B.ProductName;")
                        .arg(yearFrom, yearTo)),
                7);
        });
    return 0;
}
