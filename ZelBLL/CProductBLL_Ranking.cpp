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
// year and from its product's totals; a year or total left without rows goes.
QString AddRow(const QString& row, const QString& sign) {
    QString sql;
    const struct {
        QString table, keys, values, match;
    } sums[] = {
        {QStringLiteral("StocksSaleYears"), QStringLiteral("ProductName, SaleYear"),
         QStringLiteral("%1ProductName, substr(%1BillDate, 1, 4)").arg(row),
         QStringLiteral("ProductName = %1ProductName AND SaleYear = substr(%1BillDate, 1, 4)")
             .arg(row)},
        {QStringLiteral("StocksSaleTotals"), QStringLiteral("ProductName"),
         QStringLiteral("%1ProductName").arg(row),
         QStringLiteral("ProductName = %1ProductName").arg(row)},
    };
    for (const auto& t : sums) {
        if (sign == QStringLiteral("+"))
            sql += QStringLiteral(
                       "INSERT OR IGNORE INTO %1(%2, ProductCode, UnitName) SELECT %3, "
                       "%4ProductCode, %4UnitName WHERE %5; ")
                       .arg(t.table, t.keys, t.values, row, InYears(row));
        sql += QStringLiteral(
                   "UPDATE %1 SET SaleRows = SaleRows %3 1, OutCount = OutCount %3 "
                   "ifnull(%2OutCount, 0), SaleAmount = SaleAmount %3 ifnull(%2SaleAmount, 0), "
                   "InAmount = InAmount %3 ifnull(%2InAmount, 0), InCount = InCount %3 "
                   "ifnull(%2InCount, 0)%4 WHERE %5 AND %6; ")
                   .arg(t.table, row, sign,
                        sign == QStringLiteral("+")
                            ? QStringLiteral(", ProductCode = %1ProductCode, UnitName = "
                                             "%1UnitName")
                                  .arg(row)
                            : QString(),
                        t.match, InYears(row));
        if (sign == QStringLiteral("-"))
            sql +=
                QStringLiteral("DELETE FROM %1 WHERE %2 AND SaleRows <= 0; ").arg(t.table, t.match);
    }
    return sql;
}

bool SummaryReady(CppSQLite3DB& db) {
    QStringList names;
    for (const char* t : kTriggers) names << QStringLiteral("'%1'").arg(QLatin1String(t));
    return db.execScalar(
               QStringLiteral(
                   "SELECT count(*) FROM sqlite_master WHERE (type = "
                   "'trigger' AND name IN (%1)) OR (type = 'table' AND "
                   "name IN ('StocksSaleYears', 'StocksSaleTotals')) OR (type = 'index' AND name "
                   "IN ('idxStocksSaleDates', 'idxStocksSaleOddDates'));")
                   .arg(names.join(QLatin1Char(',')))) == int(std::size(kTriggers)) + 4;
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
    db.execDML(QStringLiteral("DROP TABLE IF EXISTS StocksSaleTotals;"));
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
    // Each product's sums over all its years: a period that takes in every year reads these.
    db.execDML(QStringLiteral(
        "CREATE TABLE StocksSaleTotals (ProductName TEXT NOT NULL PRIMARY KEY, ProductCode TEXT, "
        "UnitName TEXT, SaleRows INTEGER NOT NULL DEFAULT 0, OutCount NUMERIC NOT NULL DEFAULT "
        "0, SaleAmount NUMERIC NOT NULL DEFAULT 0, InAmount NUMERIC NOT NULL DEFAULT 0, InCount "
        "NUMERIC NOT NULL DEFAULT 0) WITHOUT ROWID;"));
    db.execDML(QStringLiteral(
        "INSERT INTO StocksSaleTotals SELECT ProductName, ProductCode, UnitName, sum(SaleRows), "
        "sum(OutCount), sum(SaleAmount), sum(InAmount), sum(InCount) FROM StocksSaleYears GROUP "
        "BY ProductName;"));
    db.execDML(QStringLiteral("CREATE INDEX idxStocksSaleYearsYear ON StocksSaleYears(SaleYear);"));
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
                              "SaleYear = substr(new.BillDate, 1, 4) AND %2; UPDATE "
                              "StocksSaleTotals SET ProductCode = new.ProductCode, UnitName = "
                              "new.UnitName WHERE ProductName = new.ProductName AND %2; END;")
                   .arg(QLatin1String(kTriggers[3]), InYears(newRow)));
    unit.release();
}

CppSQLite3Query CProductBLL::querySalesRanking(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    const QString day = QStringLiteral("yyyy-MM-dd");
    const QDate from = QDate::fromString(dateFrom, day), to = QDate::fromString(dateTo, day);
    // The years read from the kept sums: every year the period covers whole, and a year it
    // covers in part when the days it leaves out are fewer than those it takes (they are then
    // taken away again).
    int firstYear = 0, lastYear = -1;
    if (from.isValid() && to.isValid() && from <= to && from.toString(day) == dateFrom &&
        to.toString(day) == dateTo && from.year() >= 1000 && to.year() <= 9999) {
        const auto yearEnd = [](int y) { return QDate(y, 12, 31); };
        firstYear = from.year();
        lastYear = to.year();
        if (from.year() == to.year()) {
            const qint64 left = from.dayOfYear() - 1 + to.daysTo(yearEnd(to.year()));
            if (left >= from.daysTo(to) + 1) lastYear = firstYear - 1;
        } else {
            if (from.dayOfYear() - 1 >= from.daysTo(yearEnd(from.year())) + 1) ++firstYear;
            if (to.daysTo(yearEnd(to.year())) >= to.dayOfYear()) --lastYear;
        }
    }
    bool ready = false;
    try {
        ready = firstYear <= lastYear && SummaryReady(db);
    } catch (const CppSQLite3Exception&) {
        ready = false;
    }
    const QString first = QStringLiteral("'%1'").arg(CSqlText::Esc(dateFrom));
    const QString last = QStringLiteral("'%1'").arg(CSqlText::Esc(dateTo));
    // A part of the sums: its rows are counted too (n), so that a product whose every sale
    // was taken away again is no longer listed.
    const QString ledger = QStringLiteral(
        "SELECT ProductName, ProductCode, UnitName, %1sum(InAmount), %1sum(InCount), "
        "%1sum(OutCount), %1sum(SaleAmount), %1count(*) FROM Stocks%2 WHERE %3 AND %4 GROUP BY "
        "ProductName");
    const QString sale = SaleRow(QString());
    // The years that hold sales: a period that takes them all in reads the totals. (The index
    // of years serves this alone; the sums of some years are read in product order.)
    bool allYears = false;
    if (ready) {
        allYears = true;
        try {
            CppSQLite3Query span = db.execQuery(
                QStringLiteral("SELECT min(SaleYear), max(SaleYear) FROM StocksSaleYears;"));
            if (!span.eof() && !span.fieldIsNull(0))
                allYears =
                    firstYear <= span.getIntField(0, 0) && lastYear >= span.getIntField(1, 0);
        } catch (const CppSQLite3Exception&) {
            allYears = false;
        }
        // The kept sums pay only when they spare more ledger days than they cost, in days of
        // a busy shop's ledger: the totals about 50, the years of all products about 190,
        // and joining them with days of the ledger about 100.
        const QDate start(firstYear, 1, 1), end(lastYear, 12, 31);
        const qint64 ledgerDays =
            (from < start ? from.daysTo(start) : 0) + (to > end ? end.daysTo(to) : 0) +
            (from > start ? start.daysTo(from) : 0) + (to < end ? to.daysTo(end) : 0);
        const qint64 keptCost = (allYears ? 50 : 190) + (ledgerDays > 0 ? 100 : 0) + ledgerDays;
        if (from.daysTo(to) + 1 <= keptCost) ready = false;
    }
    QString sums;
    if (!ready) {
        sums = QStringLiteral(
                   "SELECT %1 FROM Stocks WHERE BillDate >= %2 AND BillDate <= %3 AND "
                   "%4 GROUP BY ProductName")
                   .arg(kColumns, first, last, sale);
    } else {
        const QString kept =
            allYears
                ? QStringLiteral("StocksSaleTotals")
                : QStringLiteral("StocksSaleYears WHERE +SaleYear >= '%1' AND +SaleYear <= '%2'")
                      .arg(firstYear)
                      .arg(lastYear);
        const QString yearStart = QStringLiteral("'%1-01-01'").arg(firstYear);
        const QString yearEnd = QStringLiteral("'%1-12-31'").arg(lastYear);
        const QString wellFormed = WellFormedDate(QStringLiteral("BillDate"));
        QStringList parts{
            QStringLiteral("SELECT ProductName, ProductCode, UnitName, sum(InAmount), "
                           "sum(InCount), sum(OutCount), sum(SaleAmount), sum(SaleRows) FROM %1 "
                           "GROUP BY ProductName")
                .arg(kept)};
        // The days of the period outside the kept years, every sale row of them...
        if (dateFrom < yearStart.mid(1, 10))
            parts << ledger.arg(
                QString(), QString(),
                QStringLiteral("BillDate >= %1 AND BillDate < %2").arg(first, yearStart), sale);
        if (dateTo > yearEnd.mid(1, 10))
            parts << ledger.arg(
                QString(), QString(),
                QStringLiteral("BillDate > %1 AND BillDate <= %2").arg(yearEnd, last), sale);
        // ... the days of the kept years outside the period taken away again, as far as the
        // years hold them ...
        if (dateFrom > yearStart.mid(1, 10))
            parts << ledger.arg(
                QStringLiteral("-"), QString(),
                QStringLiteral("BillDate >= %1 AND BillDate < %2").arg(yearStart, first),
                QStringLiteral("%1 AND %2").arg(sale, wellFormed));
        if (dateTo < yearEnd.mid(1, 10))
            parts << ledger.arg(
                QStringLiteral("-"), QString(),
                QStringLiteral("BillDate > %1 AND BillDate <= %2").arg(last, yearEnd),
                QStringLiteral("%1 AND %2").arg(sale, wellFormed));
        // ... and the rows in both whose date has another form, which no year holds.
        const QString odd = QStringLiteral("%1 AND NOT (%2)").arg(sale, wellFormed);
        const QString middle = QStringLiteral("BillDate >= max(%1, %2) AND BillDate <= min(%3, %4)")
                                   .arg(first, yearStart, last, yearEnd);
        bool oddRows = true;
        try {
            // Named, as the planner would rather walk every sale row through the index of
            // dates than the few through the index of odd dates.
            oddRows = db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Stocks INDEXED BY "
                                                   "idxStocksSaleOddDates WHERE %1 AND %2);")
                                        .arg(middle, odd)) != 0;
        } catch (const CppSQLite3Exception&) {
            oddRows = true;
        }
        if (oddRows)
            parts << ledger.arg(QString(), QStringLiteral(" INDEXED BY idxStocksSaleOddDates"),
                                middle, odd);
        if (parts.size() == 1) {
            sums =
                allYears
                    ? QStringLiteral(
                          "SELECT ProductName, ProductCode AS productCode, UnitName AS "
                          "unitName, InAmount AS Inmoney, InCount AS Innum, OutCount AS "
                          "Outnum, SaleAmount AS Outmoney FROM StocksSaleTotals")
                    : QStringLiteral("SELECT %1 FROM %2 GROUP BY ProductName").arg(kColumns, kept);
        } else {
            QStringList quoted;
            for (const QString& part : parts)
                quoted << QStringLiteral("SELECT * FROM (%1)").arg(part);
            sums = QStringLiteral(
                       "SELECT c1 AS ProductName, c2 AS productCode, c3 AS unitName, sum(c4) AS "
                       "Inmoney, sum(c5) AS Innum, sum(c6) AS Outnum, sum(c7) AS Outmoney FROM "
                       "(SELECT NULL AS c1, NULL AS c2, NULL AS c3, NULL AS c4, NULL AS c5, NULL "
                       "AS c6, NULL AS c7, NULL AS c8 WHERE 0 UNION ALL %1) GROUP BY c1 HAVING "
                       "sum(c8) > 0")
                       .arg(quoted.join(QStringLiteral(" UNION ALL ")));
        }
    }
    const QString sql = QStringLiteral(
                            "SELECT P.searchCode, B.* FROM (%1) B JOIN Product P ON "
                            "P.ProductName = B.ProductName")
                            .arg(sums);
    return CSafeQuery::Run(db, sql, nullptr, QStringLiteral("获取stock信息错误\r\n"),
                           QStringLiteral("\r\n"));
}
