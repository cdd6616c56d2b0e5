#pragma once

// Opening the ten-year benchmark book the page benchmarks share: the folder named on the
// command line (or a temporary one) becomes the program folder, and a book that holds no
// entries yet is built there first, so later runs reuse it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CppSQLite3Transaction.h"

namespace bench {

// The folder of the book: the first argument, else the temporary folder; with a final '/'.
inline QString BookFolder(int argc, char** argv, const QTemporaryDir& temp) {
    const QString folder =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/' : temp.path() + u'/';
    QDir().mkpath(folder);
    return folder;
}

// The scale of the book: the second argument, else 1.
inline double BookScale(int argc, char** argv) {
    return argc > 2 ? QByteArray(argv[2]).toDouble() : 1.0;
}

// The book with its sums per product and year checked and ready, as the program's thread
// leaves them once the window shows (the long views read them then); nullptr, after saying why,
// when that fails.
inline std::unique_ptr<CAppDatabase> ReadySums(std::unique_ptr<CAppDatabase> book) {
    try {
        CProductBLL::EnsureYearSums(book->m_db);
    } catch (const CppSQLite3Exception& e) {
        std::fprintf(stderr, "the sums of %s: %s\n", qPrintable(book->DataFile()),
                     qPrintable(e.errorMessage()));
        return nullptr;
    }
    return book;
}

// Opens the book in folder (the program folder from now on), building it with plan when it has
// no entries; nullptr, after saying why, when it cannot be opened.
inline std::unique_ptr<CAppDatabase> OpenBook(const QString& folder, const BookPlan& plan) {
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());
    auto book = std::make_unique<CAppDatabase>(folder);
    QString error;
    if (!book->OpenDatabase(&error) || !book->CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(book->DataFile()),
                     qPrintable(error));
        return nullptr;
    }
    if (book->m_db.execScalar("select count(*) from Income;") == 0) {
        std::printf("building the book in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        int shown = -1;
        CBookGenerator(plan).Build(book->m_db, [&t, &shown](double share) {
            if (int(share * 10) == shown) return;
            shown = int(share * 10);
            std::printf("  %3d%%  %6.1f s\n", shown * 10, t.elapsed() / 1000.0);
            std::fflush(stdout);
        });
    }
    return ReadySums(std::move(book));
}

// A copy of the book in folder, in its subfolder "scratch/" on the same disk, opened: the
// benchmarks that save entries write there, so the book stays as built for the others.
// nullptr, after saying why, when it cannot be made.
inline std::unique_ptr<CAppDatabase> OpenScratchCopy(const QString& folder) {
    const QString scratch = folder + QStringLiteral("scratch/");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    for (const char* name : {"data.info", "web.info"}) {
        const QString from = folder + QLatin1String(name);
        if (QFile::exists(from) && !QFile::copy(from, scratch + QLatin1String(name))) {
            std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(from), qPrintable(scratch));
            return nullptr;
        }
    }
    auto book = std::make_unique<CAppDatabase>(scratch);
    QString error;
    if (!book->OpenDatabase(&error) || !book->CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(book->DataFile()),
                     qPrintable(error));
        return nullptr;
    }
    return ReadySums(std::move(book));
}

// The reference of a save: an income entry with its product rows, the products' stock taken
// and the rows' ledger rows, written with plain statements prepared once, in one transaction.
class PlainSave {
public:
    explicit PlainSave(CppSQLite3DB& db)
        : m_db(db),
          m_entry(db.compileStatement(QStringLiteral(
              "insert into Income(project,money,incomeDate,customer,createDate,billCode) "
              "values('卖货收款',?,?,'零售客户',datetime('now','localtime'),?);"))),
          m_stock(db.compileStatement(QStringLiteral(
              "update Product set curStock=curStock-? where productName=? and isDelete=0;"))),
          m_row(db.compileStatement(
              QStringLiteral("insert into IncomeDetail(incomeId,productName,productCode,unit,"
                             "quantity,price,money,createDate,remark) "
                             "values(?,?,?,?,?,?,?,datetime('now','localtime'),'');"))),
          m_move(db.compileStatement(QStringLiteral(
              "insert into Stocks(BillType,BillCode,BillDate,BillItemID,ProductName,ProductCode,"
              "SearchCode,CompanyName,CompanySearchCode,UnitName,OutCount,SalePrice,SaleAmount,"
              "IsSystem,IsVirtual,IsCale,CreateDate,LastUpdateDate) select '出货',?,?,?,"
              "productName,productCode,searchCode,'零售客户','LSKH',unit,?,?,?,0,0,0,"
              "date('now'),date('now') from Product where productName=? limit 1;"))) {}

    void Save(const QString& code, const QString& date, double money,
              const std::vector<BillDetailRow>& rows) {
        CppSQLite3Transaction tx(m_db);
        m_entry.bind(1, money);
        m_entry.bind(2, date);
        m_entry.bind(3, code);
        m_entry.execDML();
        const qint64 id = m_db.lastRowId();
        for (const BillDetailRow& r : rows) {
            m_stock.bind(1, r.quantity.toDouble());
            m_stock.bind(2, r.productName);
            m_stock.execDML();
            m_row.bind(1, id);
            m_row.bind(2, r.productName);
            m_row.bind(3, r.productCode);
            m_row.bind(4, r.unit);
            m_row.bind(5, r.quantity.toDouble());
            m_row.bind(6, r.price.toDouble());
            m_row.bind(7, r.money.toDouble());
            m_row.execDML();
            m_move.bind(1, code);
            m_move.bind(2, date);
            m_move.bind(3, m_db.lastRowId());
            m_move.bind(4, r.quantity.toDouble());
            m_move.bind(5, r.price.toDouble());
            m_move.bind(6, r.money.toDouble());
            m_move.bind(7, r.productName);
            m_move.execDML();
        }
        tx.commit();
    }

private:
    CppSQLite3DB& m_db;
    CppSQLite3Statement m_entry, m_stock, m_row, m_move;
};

// The plain statements a careful engineer would try for the sales of each product in a period
// (sums: the sums of each product; columns: of B, its sums, and P, its product row), worded for
// the indexes of sale rows (their condition word for word): the period's sales by date, all
// sales in product order, or the planner's choice; a period that holds every movement of the
// book (firstDay to lastDay) tests no date. Opening rows are stock, no sales.
inline QStringList SalesWays(const QString& from, const QString& to, const QString& firstDay,
                             const QString& lastDay, const QString& sums, const QString& columns) {
    const bool all = from <= firstDay && to >= lastDay;
    QStringList ways;
    for (const char* index :
         {"indexed by idxStocksSalesByDate", "indexed by idxStocksSalesByProduct", ""})
        ways << QStringLiteral(
                    "select %1 from (select ProductName,ProductCode,UnitName,%2 from Stocks %3 "
                    "where %4OutCount<>0 and BillType is not '期初' group by ProductName) B join "
                    "Product P on P.productName=B.ProductName")
                    .arg(columns, sums, QLatin1String(index),
                         all ? QString()
                             : QStringLiteral("BillDate>='%1' and BillDate<='%2' and ")
                                   .arg(from, to));
    return ways;
}

// Of plain statements that give the same rows, the quickest on this book: each is read to its
// end five times, taking turns, and the lowest median wins. A careful engineer would try the
// ways the indexes allow and keep the best; the reference does the same. Says which it took.
inline QString QuickestStatement(CppSQLite3DB& db, const QStringList& candidates) {
    if (candidates.size() < 2) return candidates.value(0);
    std::vector<std::vector<double>> ms(size_t(candidates.size()));
    for (int run = 0; run < 5; ++run)
        for (qsizetype k = 0; k < candidates.size(); ++k) {
            QElapsedTimer t;
            t.start();
            CppSQLite3Query q = db.execQuery(candidates[k]);
            for (; !q.eof(); q.nextRow())
                for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
            ms[size_t(k)].push_back(double(t.nsecsElapsed()) / 1e6);
        }
    qsizetype best = 0;
    double bestMs = 0;
    for (qsizetype k = 0; k < candidates.size(); ++k) {
        std::vector<double>& m = ms[size_t(k)];
        std::sort(m.begin(), m.end());
        if (k == 0 || m[m.size() / 2] < bestMs) {
            best = k;
            bestMs = m[m.size() / 2];
        }
    }
    std::printf("  reference (quickest of %lld ways, p50 %.1f ms): %s\n",
                qlonglong(candidates.size()), bestMs, qPrintable(candidates[best].left(400)));
    return candidates[best];
}

}  // namespace bench
