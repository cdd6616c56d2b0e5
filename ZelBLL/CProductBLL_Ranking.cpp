#include "CProductBLL.h"

#include <QDate>

#include <iterator>

#include "CSafeQuery.h"
#include "CSavepoint.h"
#include "CSqlText.h"

// The sales ranking sums every sale of a period per product; over ten years of a busy shop
// that is half a million ledger rows. The sums of whole years are therefore kept per product
// and year in StocksSaleYears, which triggers on the ledger keep up to date with every write,
// so a period reads the stored years it covers whole and only the days at its two ends from
// the ledger.
//
// A year holds the sale rows whose date is a well-formed "yyyy-MM-dd" of that year; only such
// a date is sure to sort inside its year. Rows with any other date stay out of the years and
// are read from the ledger wherever they fall.

namespace {

// A sale row: an opening row ("期初") is stock, not a sale, whatever an old file put in it.
QString SaleRow(const QString& row) {
    return QStringLiteral("%1OutCount <> 0 AND %1BillType IS NOT '期初'").arg(row);
}

QString WellFormedDate(const QString& date) {
    return QStringLiteral(
               "length(%1) = 10 AND %1 GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' AND "
               "substr(%1, 6, 2) BETWEEN '01' AND '12' AND substr(%1, 9, 2) BETWEEN '01' AND '31'")
        .arg(date);
}

// A row that belongs to a stored year.
QString InYears(const QString& row) {
    return QStringLiteral("%1 AND %2ProductName IS NOT NULL AND %3")
        .arg(SaleRow(row), row, WellFormedDate(row + QStringLiteral("BillDate")));
}

const char* const kTriggers[] = {"trgStocksSaleYearsInsert", "trgStocksSaleYearsDelete",
                                 "trgStocksSaleYearsUpdate", "trgStocksSaleYearsNames"};

// Adds (sign "+") or takes away (sign "-") one ledger row (prefix "new." or "old.") from its
// year; a year left without rows goes.
QString AddRow(const QString& row, const QString& sign) {
    QString sql;
    if (sign == QStringLiteral("+"))
        sql += QStringLiteral(
                   "INSERT OR IGNORE INTO StocksSaleYears(ProductName, SaleYear, ProductCode, "
                   "UnitName) SELECT %1ProductName, substr(%1BillDate, 1, 4), %1ProductCode, "
                   "%1UnitName WHERE %2; ")
                   .arg(row, InYears(row));
    sql += QStringLiteral(
               "UPDATE StocksSaleYears SET SaleRows = SaleRows %2 1, OutCount = OutCount %2 "
               "ifnull(%1OutCount, 0), SaleAmount = SaleAmount %2 ifnull(%1SaleAmount, 0), "
               "InAmount = InAmount %2 ifnull(%1InAmount, 0), InCount = InCount %2 "
               "ifnull(%1InCount, 0)%3 WHERE ProductName = %1ProductName AND SaleYear = "
               "substr(%1BillDate, 1, 4) AND %4; ")
               .arg(row, sign,
                    sign == QStringLiteral("+")
                        ? QStringLiteral(", ProductCode = %1ProductCode, UnitName = %1UnitName")
                              .arg(row)
                        : QString(),
                    InYears(row));
    if (sign == QStringLiteral("-"))
        sql += QStringLiteral(
                   "DELETE FROM StocksSaleYears WHERE ProductName = %1ProductName AND SaleYear = "
                   "substr(%1BillDate, 1, 4) AND SaleRows <= 0; ")
                   .arg(row);
    return sql;
}

bool SummaryReady(CppSQLite3DB& db) {
    QStringList names;
    for (const char* t : kTriggers) names << QStringLiteral("'%1'").arg(QLatin1String(t));
    return db.execScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE (type = "
                                        "'trigger' AND name IN (%1)) OR (type = 'table' AND "
                                        "name = 'StocksSaleYears');")
                             .arg(names.join(QLatin1Char(',')))) == int(std::size(kTriggers)) + 1;
}

const QString kColumns = QStringLiteral(
    "ProductName, ProductCode AS productCode, UnitName AS unitName, sum(InAmount) AS Inmoney, "
    "sum(InCount) AS Innum, sum(OutCount) AS Outnum, sum(SaleAmount) AS Outmoney");

}  // namespace

void CProductBLL::EnsureSalesSummary(CppSQLite3DB& db) {
    if (!db.tableExists(QStringLiteral("Stocks"))) return;
    // The days at the ends of a period, in date order, with every column the sums read (and
    // BillType, which the condition settles, as SQLite would read it from the table); and the
    // few rows with a date of another form, which no year holds.
    db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS idxStocksSaleDates ON Stocks(BillDate, "
                              "ProductName, OutCount, SaleAmount, InAmount, InCount, "
                              "ProductCode, UnitName, BillType) WHERE %1;")
                   .arg(SaleRow(QString())));
    db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS idxStocksSaleOddDates ON "
                              "Stocks(BillDate) WHERE %1 AND NOT (%2);")
                   .arg(SaleRow(QString()), WellFormedDate(QStringLiteral("BillDate"))));
    if (SummaryReady(db)) return;
    // New, or a ledger that was written without the triggers: the years are made again.
    CSavepoint unit(db);
    for (const char* t : kTriggers)
        db.execDML(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(QLatin1String(t)));
    db.execDML(QStringLiteral("DROP TABLE IF EXISTS StocksSaleYears;"));
    db.execDML(QStringLiteral(
        "CREATE TABLE StocksSaleYears (ProductName TEXT NOT NULL, SaleYear TEXT NOT NULL, "
        "ProductCode TEXT, UnitName TEXT, SaleRows INTEGER NOT NULL DEFAULT 0, OutCount NUMERIC "
        "NOT NULL DEFAULT 0, SaleAmount NUMERIC NOT NULL DEFAULT 0, InAmount NUMERIC NOT NULL "
        "DEFAULT 0, InCount NUMERIC NOT NULL DEFAULT 0, PRIMARY KEY (ProductName, SaleYear)) "
        "WITHOUT ROWID;"));
    db.execDML(QStringLiteral(
                   "INSERT INTO StocksSaleYears SELECT ProductName, substr(BillDate, 1, 4), "
                   "ProductCode, UnitName, count(*), ifnull(sum(OutCount), 0), "
                   "ifnull(sum(SaleAmount), 0), ifnull(sum(InAmount), 0), ifnull(sum(InCount), 0) "
                   "FROM Stocks WHERE %1 GROUP BY ProductName, "
                   "substr(BillDate, 1, 4);")
                   .arg(InYears(QString())));
    const QString newRow = QStringLiteral("new."), oldRow = QStringLiteral("old.");
    db.execDML(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON Stocks BEGIN %2END;")
                   .arg(QLatin1String(kTriggers[0]), AddRow(newRow, QStringLiteral("+"))));
    db.execDML(QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON Stocks BEGIN %2END;")
                   .arg(QLatin1String(kTriggers[1]), AddRow(oldRow, QStringLiteral("-"))));
    db.execDML(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF ProductName, BillDate, BillType, "
                              "OutCount, SaleAmount, InAmount, InCount ON Stocks BEGIN %2%3END;")
                   .arg(QLatin1String(kTriggers[2]), AddRow(oldRow, QStringLiteral("-")),
                        AddRow(newRow, QStringLiteral("+"))));
    // A barcode or unit stated again on a product's earlier rows changes no sum.
    db.execDML(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF ProductCode, UnitName ON Stocks "
                              "BEGIN UPDATE StocksSaleYears SET ProductCode = new.ProductCode, "
                              "UnitName = new.UnitName WHERE ProductName = new.ProductName AND "
                              "SaleYear = substr(new.BillDate, 1, 4) AND %2; END;")
                   .arg(QLatin1String(kTriggers[3]), InYears(newRow)));
    unit.release();
}

CppSQLite3Query CProductBLL::querySalesRanking(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QDate from = QDate::fromString(dateFrom, day), to = QDate::fromString(dateTo, day);
    // The whole years inside the period: from the first that begins in it to the last that
    // ends in it.
    int firstYear = 0, lastYear = -1;
    if (from.isValid() && to.isValid() && from.year() >= 1000 && to.year() <= 9999) {
        firstYear = from.dayOfYear() == 1 ? from.year() : from.year() + 1;
        lastYear = to.month() == 12 && to.day() == 31 ? to.year() : to.year() - 1;
    }
    QString sums;
    bool ready = false;
    try {
        ready = firstYear <= lastYear && SummaryReady(db);
    } catch (const CppSQLite3Exception&) {
        ready = false;
    }
    const QString first = QStringLiteral("'%1'").arg(CSqlText::Esc(dateFrom));
    const QString last = QStringLiteral("'%1'").arg(CSqlText::Esc(dateTo));
    const QString ledger =
        QStringLiteral("SELECT %1 FROM Stocks WHERE %2 AND %3 GROUP BY ProductName");
    if (!ready) {
        sums = ledger.arg(kColumns,
                          QStringLiteral("BillDate >= %1 AND BillDate <= %2").arg(first, last),
                          SaleRow(QString()));
    } else {
        const QString yearStart = QStringLiteral("'%1-01-01'").arg(firstYear);
        const QString yearEnd = QStringLiteral("'%1-12-31'").arg(lastYear);
        const QString odd =
            QStringLiteral("%1 AND NOT (%2)")
                .arg(SaleRow(QString()), WellFormedDate(QStringLiteral("BillDate")));
        const QString middle =
            QStringLiteral("BillDate >= %1 AND BillDate <= %2").arg(yearStart, yearEnd);
        QStringList parts{
            QStringLiteral("SELECT %1 FROM StocksSaleYears WHERE SaleYear >= '%2' AND "
                           "SaleYear <= '%3' GROUP BY ProductName")
                .arg(kColumns)
                .arg(firstYear)
                .arg(lastYear)};
        // Only the parts that can hold rows are read: a period of whole years reads the kept
        // sums alone, already in product order.
        if (from.dayOfYear() != 1)
            parts << ledger.arg(
                kColumns, QStringLiteral("BillDate >= %1 AND BillDate < %2").arg(first, yearStart),
                SaleRow(QString()));
        if (!(to.month() == 12 && to.day() == 31))
            parts << ledger.arg(
                kColumns, QStringLiteral("BillDate > %1 AND BillDate <= %2").arg(yearEnd, last),
                SaleRow(QString()));
        bool oddRows = true;
        try {
            oddRows = db.execScalar(
                          QStringLiteral("SELECT EXISTS (SELECT 1 FROM Stocks WHERE %1 AND %2);")
                              .arg(middle, odd)) != 0;
        } catch (const CppSQLite3Exception&) {
            oddRows = true;
        }
        if (oddRows) parts << ledger.arg(kColumns, middle, odd);
        if (parts.size() == 1) {
            sums = parts.first();
        } else {
            QStringList quoted;
            for (const QString& part : parts)
                quoted << QStringLiteral("SELECT * FROM (%1)").arg(part);
            sums = QStringLiteral(
                       "SELECT ProductName, productCode, unitName, sum(Inmoney) AS Inmoney, "
                       "sum(Innum) AS Innum, sum(Outnum) AS Outnum, sum(Outmoney) AS Outmoney FROM "
                       "(%1) GROUP BY ProductName")
                       .arg(quoted.join(QStringLiteral(" UNION ALL ")));
        }
    }
    const QString sql =
        QStringLiteral(
            "SELECT P.searchCode, B.* FROM (%1) B JOIN Product P ON P.ProductName = "
            "B.ProductName")
            .arg(sums);
    return CSafeQuery::Run(db, sql, nullptr, QStringLiteral("获取stock信息错误\r\n"),
                           QStringLiteral("\r\n"));
}
