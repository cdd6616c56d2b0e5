// Times the library's everyday operations on a ten-year shop book against the plain SQL that
// computes the same result, in one process on one database.
//
//   bench_book [folder [scale]]
//
// scale (default 1) shrinks or grows the book, for a quick look (0.05) or a bigger shop.
// The book is data.info in the folder (a temporary one by default). A folder that already
// holds a generated book is reused, so the timings can be repeated without building again.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSysBLL.h"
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

struct Figure {
    QString name;
    double libraryMs = 0;
    double plainMs = 0;
    bool same = true;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs both ways in turn (after one warm-up each) and keeps the median of each.
Figure measure(const QString& name, int runs, const std::function<Answer()>& library,
               const std::function<Answer()>& plain) {
    Figure f;
    f.name = name;
    const Answer a = library();
    const Answer b = plain();
    f.same = a == b;
    if (!f.same)
        std::printf("  ! %s: library %lld rows %.2f [%s], plain %lld rows %.2f [%s]\n",
                    qPrintable(name), a.rows, a.sum, qPrintable(a.key.left(80)), b.rows, b.sum,
                    qPrintable(b.key.left(80)));
    std::vector<double> tl, tp;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        library();
        tl.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        plain();
        tp.push_back(t.nsecsElapsed() / 1e6);
    }
    f.libraryMs = median(tl);
    f.plainMs = median(tp);
    return f;
}

Answer walk(CppSQLite3Query q, const QStringList& columns, const QString& sumColumn) {
    Answer a;
    for (; !q.eof(); q.nextRow()) {
        ++a.rows;
        for (const QString& c : columns) q.fieldValue(c);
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
    // Largest amount first; equal amounts keep their order (as the ranking view sorts).
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RankRow& x, const RankRow& y) { return x.amount > y.amount; });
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
    const QString folder =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/' : temp.path() + u'/';
    QDir().mkpath(folder);
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());

    CAppDatabase book(folder);
    const bool existed = QFileInfo::exists(book.DataFile());
    QString error;
    if (!book.OpenDatabase(&error) || !book.CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(book.DataFile()),
                     qPrintable(error));
        return 1;
    }
    CppSQLite3DB& db = book.m_db;

    const BookPlan plan = BookPlan().Scaled(argc > 2 ? QByteArray(argv[2]).toDouble() : 1.0);
    std::printf("book: %s\n", qPrintable(book.DataFile()));
    if (!existed || count(db, "Income") == 0) {
        CBookGenerator generator(plan);
        QElapsedTimer t;
        t.start();
        int lastShown = -1;
        const BookCounts made = generator.Build(db, [&](double share) {
            const int percent = int(share * 100);
            if (percent / 10 != lastShown) {
                lastShown = percent / 10;
                std::printf("  building ... %3d%%  %6.1f s\n", percent, t.elapsed() / 1000.0);
                std::fflush(stdout);
            }
        });
        std::printf(
            "built through the entry methods in %.1f s: %d incomes, %d expenses, "
            "%d product rows, %d products, %d customers, %s .. %s\n",
            t.elapsed() / 1000.0, made.incomes, made.payouts, made.productRows, made.productsUsed,
            made.customersUsed, qPrintable(plan.firstDay.toString(Qt::ISODate)),
            qPrintable(made.lastDay.toString(Qt::ISODate)));
    } else {
        std::printf("reusing the book in that folder\n");
    }
    std::printf(
        "rows: Income %lld, Payout %lld, IncomeDetail %lld, PayoutDetail %lld, "
        "Product %lld, Customer %lld, Stocks %lld; file %.1f MB\n",
        count(db, "Income"), count(db, "Payout"), count(db, "IncomeDetail"),
        count(db, "PayoutDetail"), count(db, "Product"), count(db, "Customer"), count(db, "Stocks"),
        QFileInfo(book.DataFile()).size() / 1048576.0);

    const int runs = 9;
    CSaleBill bill;
    CProductBLL products;
    const QString year = QStringLiteral("2024");
    const QString yearFrom = QStringLiteral("2024-01-01"), yearTo = QStringLiteral("2024-12-31");
    const QString monthFrom = QStringLiteral("2024-06-01"), monthTo = QStringLiteral("2024-06-30");
    const QString allFrom = QStringLiteral("1970-01-01"), allTo = QStringLiteral("2024-12-31");
    std::vector<Figure> figures;

    // ---- Saving one entry with five product rows, committed as the entry page does.
    {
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
        auto entryAnswer = [&] {
            Answer a;
            a.rows =
                db.execScalar(QStringLiteral("select count(*) from IncomeDetail where "
                                             "incomeId=(select max(id) from Income);"));
            a.sum = db.execScalarStr(QStringLiteral("select sum(SaleAmount) from Stocks where "
                                                    "BillCode=(select billCode from Income "
                                                    "where id=(select max(id) from Income));"))
                        .toDouble();
            return a;
        };
        figures.push_back(measure(
            QStringLiteral("save one entry with 5 product rows"), runs,
            [&] {
                int productFlag = -1, projectResult = -1, customerResult = -1;
                CppSQLite3Transaction tx(db);
                bill.addIncome(db, QStringLiteral("卖货收款"), money, date, productFlag,
                               projectResult, customerResult, QStringLiteral("零售客户"), rows,
                               QStringLiteral("SRD_%1").arg(++serial));
                tx.commit();
                return entryAnswer();
            },
            [&] {
                CppSQLite3Transaction tx(db);
                const QString code = QStringLiteral("SRD_%1").arg(++serial);
                db.execDML(QStringLiteral("insert into Income(project,money,incomeDate,customer,"
                                          "createDate,billCode) values('卖货收款',%1,'%2',"
                                          "'零售客户',dateTime('now','localtime'),'%3');")
                               .arg(money, date, code));
                const qint64 id = db.lastRowId();
                for (const BillDetailRow& r : rows) {
                    db.execDML(QStringLiteral("update Product set curStock=curStock-%1 where "
                                              "productName='%2' and isDelete=0;")
                                   .arg(r.quantity, r.productName));
                    db.execDML(QStringLiteral("insert into IncomeDetail(incomeId,productName,"
                                              "productCode,unit,quantity,price,money,createDate,"
                                              "remark) values(%1,'%2','%3','%4',%5,%6,%7,"
                                              "dateTime('now','localtime'),'');")
                                   .arg(QString::number(id), r.productName, r.productCode, r.unit,
                                        r.quantity, r.price, r.money));
                    db.execDML(QStringLiteral(
                                   "insert into Stocks(BillType,BillCode,BillDate,BillItemID,"
                                   "ProductName,ProductCode,SearchCode,CompanyName,"
                                   "CompanySearchCode,UnitName,OutCount,SalePrice,SaleAmount,"
                                   "IsSystem,IsVirtual,IsCale,CreateDate,LastUpdateDate) select "
                                   "'出货','%1','%2',%3,productName,productCode,searchCode,"
                                   "'零售客户','LSKH',unit,%4,%5,%6,0,0,0,date('now'),"
                                   "date('now') from Product where productName='%7' limit 1;")
                                   .arg(code, date, QString::number(db.lastRowId()), r.quantity,
                                        r.price, r.money, r.productName));
                }
                tx.commit();
                return entryAnswer();
            }));
    }

    // ---- The month's entry list with its total, as the record list loads it.
    figures.push_back(measure(
        QStringLiteral("month's entry list and total"), runs,
        [&] {
            Answer a =
                walk(bill.QueryIncomeList(db, monthFrom, monthTo, QString(), QString()),
                     {"id", "incomeDate", "project", "money", "customer"}, QStringLiteral("money"));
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
                {"id", "incomeDate", "project", "money", "customer"}, QStringLiteral("money"));
            a.key = QString::number(
                db.execScalarStr(QStringLiteral("select sum(money) from Income where "
                                                "incomeDate>='%1' and incomeDate<='%2';")
                                     .arg(monthFrom, monthTo))
                    .toDouble(),
                'f', 2);
            return a;
        }));

    // ---- Fund statistics: daily sums of a month, monthly sums of a year, and income
    // beside expense by day and by month.
    auto sums = [&](const QString& sql, const QString& column) {
        Answer a;
        double largest = 0;
        for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
            ++a.rows;
            const double v = q.getFloatField(column, 0.0);
            a.sum += v;
            largest = std::max(largest, std::fabs(v));
        }
        a.key = QString::number(qint64(largest));
        return a;
    };
    figures.push_back(measure(
        QStringLiteral("daily statistics of a month"), runs,
        [&] {
            double total = 0;
            qint64 largest = 0;
            QString err;
            Answer a = walk(bill.QueryIncomForGrid(db, QStringLiteral("2024-06-15"), QString(),
                                                   total, largest, err, 1),
                            {"incomeDate"}, QStringLiteral("money"));
            a.key = QString::number(largest);
            return a;
        },
        [&] {
            return sums(QStringLiteral("select incomeDate,sum(money) as money from Income where "
                                       "incomeDate>='%1' and incomeDate<='%2' group by "
                                       "incomeDate;")
                            .arg(monthFrom, QStringLiteral("2024-06-31")),
                        QStringLiteral("money"));
        }));
    figures.push_back(measure(
        QStringLiteral("monthly statistics of a year"), runs,
        [&] {
            double total = 0;
            qint64 largest = 0;
            QString err;
            Answer a = walk(bill.QueryIncomMForGrid(db, year, QString(), total, largest, err, 1),
                            {"Month"}, QStringLiteral("sMoney"));
            a.key = QString::number(largest);
            return a;
        },
        [&] {
            return sums(QStringLiteral("select sum(money) as sMoney,strftime('%m',incomeDate) "
                                       "as Month from Income where incomeDate>='%1' and "
                                       "incomeDate<='%2' group by strftime('%m',incomeDate);")
                            .arg(yearFrom, yearTo),
                        QStringLiteral("sMoney"));
        }));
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
            a.sum += q.getFloatField(1, 0.0) + q.getFloatField(2, 0.0);
        }
        return a;
    };
    figures.push_back(measure(
        QStringLiteral("income beside expense by day"), runs,
        [&] {
            double in = 0, out = 0;
            QString err;
            Answer a =
                walk(bill.QueryInfoForGrid(db, QStringLiteral("2024-06-15"), in, out, err, 1),
                     {"Date"}, QStringLiteral("Imoney"));
            a.sum = in + out;
            return a;
        },
        [&] { return sideBySide(monthFrom, QStringLiteral("2024-06-31"), 10); }));
    figures.push_back(measure(
        QStringLiteral("yearly statistics (by month)"), runs,
        [&] {
            double in = 0, out = 0;
            QString err;
            Answer a = walk(bill.QueryInfoForGrid(db, year, in, out, err, 2), {"Date"},
                            QStringLiteral("Imoney"));
            a.sum = in + out;
            return a;
        },
        [&] { return sideBySide(yearFrom, yearTo, 7); }));

    // ---- Sales ranking: the fifteen best sellers by amount, of a year and of all time.
    auto rankingByLibrary = [&](const QString& from, const QString& to) {
        std::vector<RankRow> rows;
        for (CppSQLite3Query q = products.queryStocksByName(db, QString(), from, to, 1); !q.eof();
             q.nextRow())
            rows.push_back({q.fieldValue("ProductName"), q.getFloatField("Outnum", 0.0),
                            q.getFloatField("Outmoney", 0.0)});
        return topFifteen(rows);
    };
    auto rankingByPlain = [&](const QString& from, const QString& to) {
        std::vector<RankRow> rows;
        for (CppSQLite3Query q = db.execQuery(
                 QStringLiteral("select ProductName,sum(OutCount) as q,sum(SaleAmount) as a from "
                                "Stocks where BillDate>='%1' and BillDate<='%2' and "
                                "OutCount<>0 group by ProductName order by a desc limit 15;")
                     .arg(from, to));
             !q.eof(); q.nextRow())
            rows.push_back({q.fieldValue(0), q.getFloatField(1, 0.0), q.getFloatField(2, 0.0)});
        return topFifteen(rows);
    };
    figures.push_back(measure(
        QStringLiteral("top-15 ranking of a year"), runs,
        [&] { return rankingByLibrary(yearFrom, yearTo); },
        [&] { return rankingByPlain(yearFrom, yearTo); }));
    figures.push_back(measure(
        QStringLiteral("top-15 ranking of all time"), runs,
        [&] { return rankingByLibrary(allFrom, allTo); },
        [&] { return rankingByPlain(allFrom, allTo); }));

    // ---- Product purchases and sales of a year, every product with movements.
    const QStringList stockColumns{"searchCode", "ProductName", "productCode", "unitName",
                                   "Inmoney",    "Innum",       "Outnum",      "Outmoney"};
    figures.push_back(measure(
        QStringLiteral("product in/out statistics of a year"), runs,
        [&] {
            Answer a = walk(products.queryStocksByName(db, QString(), yearFrom, yearTo, 0),
                            stockColumns, QStringLiteral("Outmoney"));
            return a;
        },
        [&] {
            return walk(
                db.execQuery(QStringLiteral("select ProductName,productCode,unitName,"
                                            "sum(InAmount) as Inmoney,sum(InCount) as Innum,"
                                            "sum(OutCount) as Outnum,sum(SaleAmount) as Outmoney "
                                            "from Stocks where BillDate>='%1' and BillDate<='%2' "
                                            "group by ProductName;")
                                 .arg(yearFrom, yearTo)),
                {"ProductName", "productCode", "unitName", "Inmoney", "Innum", "Outnum"},
                QStringLiteral("Outmoney"));
        }));

    std::printf("\n%-40s %12s %12s %8s  %s\n", "operation (median of 9)", "library ms",
                "plain SQL ms", "ratio", "goal: <= 3x and <= 300 ms");
    bool allMet = true;
    for (const Figure& f : figures) {
        const double ratio = f.plainMs > 0 ? f.libraryMs / f.plainMs : 0;
        const bool met = ratio <= 3.0 && f.libraryMs <= 300.0 && f.same;
        allMet = allMet && met;
        std::printf("%-40s %12.2f %12.2f %7.2fx  %s%s\n", qPrintable(f.name), f.libraryMs,
                    f.plainMs, ratio, met ? "met" : "NOT MET", f.same ? "" : " (results differ)");
    }
    std::printf("\n%s\n", allMet ? "every goal met" : "some goals not met");
    return allMet ? 0 : 2;
}
