#include "CProductBLL.h"

#include <QDate>

#include "CSavepoint.h"
#include "CSqlText.h"
#include "CZazizIva.h"

// The statistics and the ranking of a long period sum every movement of it: ten years of a
// busy shop are more than half a million ledger rows, and one pass over them takes longer than
// a view may. The book therefore keeps the sums of each product and calendar year, one table
// for all movements and one for sales, and a long period adds up the years it holds whole and
// the movements of its few days before and after them.
//
// The sums are kept right by the book itself, whatever writes to it: three triggers on the
// ledger note each (product, year) a written row belonged to before and after the write, in
// the writer's own transaction, and the next long view sums those years again from their
// movements before it reads. A year is always summed whole and in the same order, so its sums
// never depend on the history of the writes. A book without the triggers (an older one, or
// one whose ledger an update script rebuilt) gets the tables made again from its movements
// when it is opened; until then, and wherever they cannot be brought up to date, the views
// read the movements as before.

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Whether a day is held by its year: a text 'yyyy-MM-dd' that lies, as texts compare, between
// that year's first and last day. Any other text (a date written another way, a day no
// calendar has) is kept apart under itself, so that it counts in exactly the periods whose
// range of texts holds it.
QString PlainDay(const QString& column) {
    return QStringLiteral(
               "(%1 GLOB '[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]' AND substr(%1, 6) BETWEEN "
               "'01-01' AND '12-31')")
        .arg(column);
}

// The key a day is summed under: its year ('2024'), or 'D' and the text for any other text
// (after every year, as 'D' sorts after the digits).
QString PeriodOf(const QString& column) {
    return QStringLiteral("CASE WHEN %1 THEN substr(%2, 1, 4) ELSE 'D' || %2 END")
        .arg(PlainDay(column), column);
}

// The two kinds of sums: which ledger rows each holds (in the words of the index that reads
// them in product order, and the one that reads them by date).
struct Kind {
    QString table;
    QString rowsOf;  // the condition, %1 standing before each column (an alias and a dot)
    QString byProduct;
    QString byDate;
    QString Rows(const QString& prefix = QString()) const { return rowsOf.arg(prefix); }
};

const Kind& Moves() {
    static const Kind kind{QStringLiteral("StocksYearMoves"),
                           QStringLiteral("%1BillType <> '期初'"), QStringLiteral("idxStocksMoves"),
                           QStringLiteral("idxStocksPeriod")};
    return kind;
}

const Kind& Sales() {
    static const Kind kind{QStringLiteral("StocksYearSales"), CProductBLL::SaleRowsOf(),
                           QStringLiteral("idxStocksSalesByProduct"),
                           QStringLiteral("idxStocksSalesByDate")};
    return kind;
}

const QString kDirty = QStringLiteral("StocksYearDirty");

QString TableSql(const Kind& kind) {
    // No declared type for the sums: each keeps what sum() gave, a whole number for whole
    // numbers, so that the views show them as they would the sum of the movements.
    return QStringLiteral(
               "CREATE TABLE %1 (ProductName TEXT NOT NULL, Period TEXT NOT NULL, ProductCode, "
               "UnitName, Movements INTEGER NOT NULL, InAmount, InCount, OutCount, SaleAmount, "
               "PRIMARY KEY (ProductName, Period)) WITHOUT ROWID")
        .arg(kind.table);
}

// The sums of one kind per product and key, of the ledger rows the join and condition give.
QString SumsSelect(const Kind& kind, const QString& from, const QString& product,
                   const QString& period, const QString& where, const QString& groupBy) {
    return QStringLiteral(
               "SELECT %2, %3, S.ProductCode, S.UnitName, count(*), sum(S.InAmount), "
               "sum(S.InCount), sum(S.OutCount), sum(S.SaleAmount) FROM %1 WHERE %4 AND %5 "
               "GROUP BY %6")
        .arg(from, product, period, kind.Rows(QStringLiteral("S.")), where, groupBy);
}

QString Indexed(CppSQLite3DB& db, const QString& index) {
    return CProductBLL::HasIndex(db, index) ? QStringLiteral(" INDEXED BY %1").arg(index)
                                            : QString();
}

const char* const kTriggerNames[] = {"trgStocksYearSumsInsert", "trgStocksYearSumsDelete",
                                     "trgStocksYearSumsUpdate"};

// The triggers as SQLite keeps their text: the tables are trusted only while all three stand
// on the ledger as made here.
QStringList TriggerSqls() {
    const auto mark = [](const QString& row) {
        return QStringLiteral(
                   "INSERT OR IGNORE INTO %1 (ProductName, Period) SELECT %2.ProductName, %3 "
                   "WHERE %2.ProductName IS NOT NULL AND %2.BillDate IS NOT NULL;")
            .arg(kDirty, row, PeriodOf(row + QStringLiteral(".BillDate")));
    };
    QStringList changed;
    for (const char* column : {"ProductName", "BillDate", "BillType", "InAmount", "InCount",
                               "OutCount", "SaleAmount", "ProductCode", "UnitName"})
        changed << QStringLiteral("old.%1 IS NOT new.%1").arg(QLatin1String(column));
    return {QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON Stocks BEGIN %2 END")
                .arg(QLatin1String(kTriggerNames[0]), mark(QStringLiteral("new"))),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON Stocks BEGIN %2 END")
                .arg(QLatin1String(kTriggerNames[1]), mark(QStringLiteral("old"))),
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF ProductName, BillDate, BillType, "
                           "InAmount, InCount, OutCount, SaleAmount, ProductCode, UnitName ON "
                           "Stocks WHEN %2 BEGIN %3 %4 END")
                .arg(QLatin1String(kTriggerNames[2]), changed.join(QStringLiteral(" OR ")),
                     mark(QStringLiteral("old")), mark(QStringLiteral("new")))};
}

// Whether the tables and the triggers stand as made here.
bool YearSumsStand(CppSQLite3DB& db) {
    const QStringList sqls = TriggerSqls();
    QStringList tests;
    for (int i = 0; i < sqls.size(); ++i)
        tests << QStringLiteral(
                     "(type = 'trigger' AND name = '%1' AND tbl_name = 'Stocks' AND "
                     "sql = '%2')")
                     .arg(QLatin1String(kTriggerNames[i]), CSqlText::Esc(sqls[i]));
    // The tables as made here too: one of another shape (of another version) is made again.
    for (const Kind* kind : {&Moves(), &Sales()})
        tests << QStringLiteral("(type = 'table' AND name = '%1' AND sql = '%2')")
                     .arg(kind->table, CSqlText::Esc(TableSql(*kind)));
    tests << QStringLiteral("(type = 'table' AND name = '%1')").arg(kDirty);
    return db.execScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE %1;")
                             .arg(tests.join(QStringLiteral(" OR ")))) == tests.size();
}

// Sums the noted years again from their movements and forgets the notes.
void SumNotedYears(CppSQLite3DB& db) {
    const QString first = QStringLiteral(
        "S.BillDate >= CASE WHEN D.Period GLOB 'D*' THEN substr(D.Period, 2) ELSE D.Period || "
        "'-01-01' END AND S.BillDate <= CASE WHEN D.Period GLOB 'D*' THEN substr(D.Period, 2) "
        "ELSE D.Period || '-12-31' END");
    for (const Kind* kind : {&Moves(), &Sales()}) {
        db.execDML(QStringLiteral("DELETE FROM %1 WHERE (ProductName, Period) IN (SELECT "
                                  "ProductName, Period FROM %2);")
                       .arg(kind->table, kDirty));
        db.execDML(QStringLiteral("INSERT INTO %1 %2;")
                       .arg(kind->table,
                            SumsSelect(*kind,
                                       QStringLiteral("%1 D JOIN Stocks S%2 ON S.ProductName = "
                                                      "D.ProductName AND %3")
                                           .arg(kDirty, Indexed(db, kind->byProduct), first),
                                       QStringLiteral("D.ProductName"), QStringLiteral("D.Period"),
                                       QStringLiteral("%1 = D.Period")
                                           .arg(PeriodOf(QStringLiteral("S.BillDate"))),
                                       QStringLiteral("D.ProductName, D.Period"))));
    }
    db.execDML(QStringLiteral("DELETE FROM %1;").arg(kDirty));
}

// The years a period holds whole, as texts ('2016', '2023'); false when it holds none or its
// ends are no days.
bool WholeYears(const QString& dateFrom, const QString& dateTo, QString& first, QString& last) {
    const QDate from = QDate::fromString(dateFrom, Qt::ISODate);
    const QDate to = QDate::fromString(dateTo, Qt::ISODate);
    if (!from.isValid() || !to.isValid() || dateFrom.size() != 10 || dateTo.size() != 10)
        return false;
    const int y1 = from.month() == 1 && from.day() == 1 ? from.year() : from.year() + 1;
    const int y2 = to.month() == 12 && to.day() == 31 ? to.year() : to.year() - 1;
    if (y1 < 1 || y2 > 9999 || y1 > y2) return false;
    first = QString::asprintf("%04d", y1);
    last = QString::asprintf("%04d", y2);
    return true;
}

// More movements than this before and after the whole years, and summing them by product
// (a sort) costs more than walking the whole period in product order.
constexpr int kMostEdgeRows = 20000;

}  // namespace

QString CProductBLL::SaleRowsOf() {
    // A sale row: an opening row ("期初") is stock, not a sale, whatever an old file put in it.
    // The indexes and the queries state it in the same words, as SQLite takes a partial index
    // only for a query that does.
    return QStringLiteral("%1OutCount <> 0 AND %1BillType IS NOT '期初'");
}

void CProductBLL::EnsureYearSums(CppSQLite3DB& db) {
    if (!db.tableExists(QStringLiteral("Stocks")) || YearSumsStand(db)) return;
    // Made again whole: sums whose triggers were missing for a while may miss writes.
    CSavepoint savepoint(db);
    for (const char* name : kTriggerNames)
        db.execDML(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(QLatin1String(name)));
    for (const QString& table : {Moves().table, Sales().table, kDirty})
        db.execDML(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
    db.execDML(QStringLiteral("CREATE TABLE %1 (ProductName TEXT NOT NULL, Period TEXT NOT NULL, "
                              "PRIMARY KEY (ProductName, Period)) WITHOUT ROWID;")
                   .arg(kDirty));
    for (const Kind* kind : {&Moves(), &Sales()}) {
        db.execDML(TableSql(*kind) + u';');
        db.execDML(
            QStringLiteral("INSERT INTO %1 %2;")
                .arg(kind->table,
                     SumsSelect(
                         *kind, QStringLiteral("Stocks S"), QStringLiteral("S.ProductName"),
                         PeriodOf(QStringLiteral("S.BillDate")) + QStringLiteral(" AS Period"),
                         QStringLiteral("S.ProductName IS NOT NULL AND S.BillDate "
                                        "IS NOT NULL"),
                         QStringLiteral("S.ProductName, Period"))));
    }
    for (const QString& sql : TriggerSqls()) db.execDML(sql + u';');
    savepoint.release();
}

void CProductBLL::EmptyLedger(CppSQLite3DB& db) {
    // With a trigger on it SQLite deletes a ledger row by row, each noted for summing again:
    // half a million rows and their eight indexes take many seconds, where without one it
    // drops their pages at once. Nothing is left to sum, so the sums go with the rows and the
    // triggers come back as they were, all in the caller's transaction.
    const bool stand = YearSumsStand(db);
    if (stand)
        for (const char* name : kTriggerNames)
            db.execDML(QStringLiteral("DROP TRIGGER %1;").arg(QLatin1String(name)));
    db.execDML(QStringLiteral("DELETE FROM Stocks;"));
    if (!stand) return;
    for (const QString& table : {Moves().table, Sales().table, kDirty})
        db.execDML(QStringLiteral("DELETE FROM %1;").arg(table));
    for (const QString& sql : TriggerSqls()) db.execDML(sql + u';');
}

QString CProductBLL::Summed(const QStringList& sums) {
    QStringList summed;
    for (const QString& sum : sums)
        summed
            << QStringLiteral("sum(%1) AS %2").arg(sum.section(u' ', 0, 0), sum.section(u' ', -1));
    return summed.join(QStringLiteral(", "));
}

bool CProductBLL::FreshYearSums(CppSQLite3DB& db) {
    try {
        if (!YearSumsStand(db)) return false;
        if (db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1);").arg(kDirty)) == 0)
            return true;
        CSavepoint savepoint(db);
        SumNotedYears(db);
        savepoint.release();
        return true;
    } catch (const CppSQLite3Exception& e) {
        // A book that cannot be written now (read-only, or busy) is summed from its movements.
        Log(QStringLiteral("FreshYearSums  \r\n%1").arg(e.errorMessage()));
        return false;
    }
}

QString CProductBLL::YearSumsSql(CppSQLite3DB& db, bool sales, const QString& dateFrom,
                                 const QString& dateTo, const QStringList& sums) {
    const Kind& kind = sales ? Sales() : Moves();
    QString y1, y2;
    if (!WholeYears(dateFrom, dateTo, y1, y2)) return {};
    if (!HasIndex(db, kind.byDate)) return {};
    const QString a = CSqlText::Esc(dateFrom), b = CSqlText::Esc(dateTo);
    // The days before and after the whole years, as ranges of the date index.
    const QString edges[] = {
        QStringLiteral("BillDate >= '%1' AND BillDate < '%2-01-01'").arg(a, y1),
        QStringLiteral("BillDate > '%1-12-31' AND BillDate <= '%2'").arg(y2, b)};
    int edgeRows = 0;
    QStringList edgeSelects;
    try {
        for (const QString& edge : edges) {
            const int rows = db.execScalar(
                QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Stocks INDEXED BY %1 WHERE "
                               "%2 AND %3 LIMIT %4);")
                    .arg(kind.byDate, edge, kind.Rows(), QString::number(kMostEdgeRows + 1)));
            edgeRows += rows;
            if (rows > 0)
                edgeSelects << QStringLiteral(
                                   "SELECT ProductName, ProductCode, UnitName, InAmount, "
                                   "InCount, OutCount, SaleAmount FROM Stocks INDEXED BY %1 "
                                   "WHERE %2 AND %3 AND %4")
                                   .arg(kind.byDate, edge, kind.Rows(),
                                        PlainDay(QStringLiteral("BillDate")));
        }
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("YearSumsSql  \r\n%1").arg(e.errorMessage()));
        return {};
    }
    if (edgeRows > kMostEdgeRows || !FreshYearSums(db)) return {};
    // Each sum as "column AS name"; summed per product over the whole years' rows.
    const QString summed = Summed(sums);
    QStringList names;
    for (const QString& sum : sums) names << sum.section(u' ', -1);
    // The whole years, and any day kept apart that lies in the period.
    const QString held = QStringLiteral(
                             "((Period >= '%1' AND Period <= '%2') OR (Period >= 'D' AND "
                             "substr(Period, 2) >= '%3' AND substr(Period, 2) <= '%4'))")
                             .arg(y1, y2, a, b);
    const QString years =
        QStringLiteral(
            "SELECT ProductName, ProductCode AS productCode, UnitName AS unitName, %1 FROM %2 "
            "WHERE %3 GROUP BY ProductName")
            .arg(summed, kind.table, held);
    if (edgeSelects.isEmpty()) return years;
    // The few edge movements summed per product, added to the years of a product that has
    // them, and listed alone for one that has none; a sum of no value stays NULL, as sum()
    // gives it.
    QStringList added, alone;
    for (const QString& name : names) {
        added << QStringLiteral("coalesce(Y.%1 + E.%1, Y.%1, E.%1) AS %1").arg(name);
        alone << QStringLiteral("E.%1").arg(name);
    }
    return QStringLiteral(
               "WITH E AS MATERIALIZED (SELECT ProductName, ProductCode AS productCode, UnitName "
               "AS unitName, %1 FROM (%2) GROUP BY ProductName), Y AS (%3) SELECT Y.ProductName "
               "AS ProductName, coalesce(Y.productCode, E.productCode) AS productCode, "
               "coalesce(Y.unitName, E.unitName) AS unitName, %4 FROM Y LEFT JOIN E ON "
               "E.ProductName = Y.ProductName UNION ALL SELECT E.ProductName, E.productCode, "
               "E.unitName, %5 FROM E WHERE NOT EXISTS (SELECT 1 FROM %6 WHERE ProductName = "
               "E.ProductName AND %7) ORDER BY 1")
        .arg(summed, edgeSelects.join(QStringLiteral(" UNION ALL ")), years,
             added.join(QStringLiteral(", ")), alone.join(QStringLiteral(", ")), kind.table, held);
}
