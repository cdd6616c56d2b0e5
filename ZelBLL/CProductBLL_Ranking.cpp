#include "CProductBLL.h"

#include <QDate>

#include "CSumRows.h"
#include "CSafeQuery.h"
#include "CSqlText.h"

// The sales ranking sums every sale of a period per product: over ten years of a busy shop
// that is half a million ledger rows. Two indexes hold just the sale rows with every column
// the sums read, one in product order (a long period is summed in one pass, no sort) and one
// in date order (a short period reads only its own days).

namespace {

const QString kSaleRow = CProductBLL::SaleRowsOf().arg(QString());

// BillType is held too, though the condition settles it: SQLite would read the table for it.
const QString kColumns =
    QStringLiteral("OutCount, SaleAmount, InAmount, InCount, ProductCode, UnitName, BillType");

// Periods longer than this many days are summed from the sums per product and year, or else
// in product order. On the ten-year book a year read in date order and grouped takes four
// fifths of a pass over all sales; from about a year and a half on the pass is quicker.
constexpr qint64 kLongPeriodDays = 400;

}  // namespace

void CProductBLL::EnsureSalesIndexes(CppSQLite3DB& db) {
    if (!db.tableExists(QStringLiteral("Stocks"))) return;
    db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS idxStocksSalesByProduct ON "
                              "Stocks(ProductName, BillDate, %1) WHERE %2;")
                   .arg(kColumns, kSaleRow));
    db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS idxStocksSalesByDate ON "
                              "Stocks(BillDate, ProductName, %1) WHERE %2;")
                   .arg(kColumns, kSaleRow));
}

CppSQLite3Query CProductBLL::querySalesRanking(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    return QuerySales(db, dateFrom, dateTo, QStringLiteral("P.searchCode, B.*"), true);
}

CppSQLite3Query CProductBLL::querySalesSums(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    // Each sum is a pass's worth of work over half a million rows on a big book: the ranking
    // view shows no purchases and no search code.
    return QuerySales(db, dateFrom, dateTo, QStringLiteral("B.*"), false);
}

CSumRows CProductBLL::SalesSumsByName(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    return ReadSumRows(db, SalesSql(db, dateFrom, dateTo, QStringLiteral("B.*"), false),
                       QStringLiteral("获取stock信息错误\r\n"), QStringLiteral("\r\n"),
                       ProductRows(db));
}

CppSQLite3Query CProductBLL::QuerySales(CppSQLite3DB& db, const QString& dateFrom,
                                        const QString& dateTo, const QString& columns,
                                        bool purchases) {
    return CSafeQuery::Run(db, SalesSql(db, dateFrom, dateTo, columns, purchases), nullptr,
                           QStringLiteral("获取stock信息错误\r\n"), QStringLiteral("\r\n"));
}

QString CProductBLL::SalesSql(CppSQLite3DB& db, const QString& dateFrom, const QString& dateTo,
                              const QString& columns, bool purchases) {
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QDate from = QDate::fromString(dateFrom, day), to = QDate::fromString(dateTo, day);
    // Without statistics the planner takes a range of dates for a small one, so the index is
    // named: a short period reads its days in date order, a long one (or one that is no pair
    // of days) walks all sales in product order.
    const bool shortPeriod =
        from.isValid() && to.isValid() && from.daysTo(to) >= 0 && from.daysTo(to) < kLongPeriodDays;
    const QString index = shortPeriod ? QStringLiteral("idxStocksSalesByDate")
                                      : QStringLiteral("idxStocksSalesByProduct");
    // Each sum as "column AS name".
    QStringList sums;
    if (purchases)
        sums << QStringLiteral("InAmount AS Inmoney") << QStringLiteral("InCount AS Innum");
    sums << QStringLiteral("OutCount AS Outnum") << QStringLiteral("SaleAmount AS Outmoney");
    // A long period reads the book's sums per product and year.
    if (!shortPeriod) {
        const QString years = YearSumsSql(db, true, dateFrom, dateTo, sums);
        if (!years.isEmpty())
            return QStringLiteral(
                       "SELECT %1 FROM (%2) B JOIN Product P ON P.ProductName = "
                       "B.ProductName")
                .arg(columns, years);
    }
    const bool indexed = HasIndex(db, index);
    const QString dates = QStringLiteral("BillDate >= '%1' AND BillDate <= '%2' AND ")
                              .arg(CSqlText::Esc(dateFrom), CSqlText::Esc(dateTo));
    const bool wholeBook =
        indexed && !shortPeriod &&
        PeriodHoldsAll(db, QStringLiteral("idxStocksSalesByDate"), kSaleRow, dateFrom, dateTo);
    return QStringLiteral(
               "SELECT %1 FROM (SELECT ProductName, ProductCode AS productCode, "
               "UnitName AS unitName, %2 FROM Stocks%3 WHERE %4%5 GROUP BY ProductName) B JOIN "
               "Product P ON P.ProductName = B.ProductName")
        .arg(columns, Summed(sums),
             indexed ? QStringLiteral(" INDEXED BY %1").arg(index) : QString(),
             wholeBook ? QString() : dates, kSaleRow);
}

qsizetype CProductBLL::ProductRows(CppSQLite3DB& db) {
    try {
        return db.execScalar(QStringLiteral("SELECT count(*) FROM Product;"));
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
}

bool CProductBLL::HasIndex(CppSQLite3DB& db, const QString& name) {
    try {
        return db.execScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'index' AND name = '%1';")
                                 .arg(CSqlText::Esc(name))) == 1;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

bool CProductBLL::PeriodHoldsAll(CppSQLite3DB& db, const QString& dateIndex,
                                 const QString& condition, const QString& dateFrom,
                                 const QString& dateTo) {
    // In the order of the very comparisons below, NULL first: a row without a date is in no
    // period, and neither is the whole index then.
    try {
        return db.execScalar(
                   QStringLiteral(
                       "SELECT (SELECT BillDate >= '%1' FROM Stocks INDEXED BY %3 WHERE %4 "
                       "ORDER BY BillDate LIMIT 1) AND (SELECT BillDate <= '%2' FROM Stocks "
                       "INDEXED BY %3 WHERE %4 ORDER BY BillDate DESC LIMIT 1);")
                       .arg(CSqlText::Esc(dateFrom), CSqlText::Esc(dateTo), dateIndex,
                            condition)) == 1;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}
