#include "CProductBLL.h"

#include <QDate>

#include <vector>

#include "CSavepoint.h"
#include "CSqlText.h"
#include "CZazizIva.h"

// The statistics and the ranking of a long period sum every movement of it: ten years of a
// busy shop are more than half a million ledger rows, and one pass over them takes longer than
// a view may. The book therefore keeps the sums of each product and calendar year, and of
// each product over all years, for all movements and for sales. A long period that touches
// every year of the book takes each product's totals less the few days it leaves out of its
// first and last year; any other adds up the years it touches, each year held in part either
// less the days it leaves out or by the movements of its days in the period.
//
// The sums are kept right by the book itself, whatever writes to it: three triggers on the
// ledger note each (product, year) a written row belonged to before and after the write, in
// the writer's own transaction, and the next long view sums those years again from their
// movements before it reads, and those products' totals from their years. A year is always
// summed whole and in the same order, so its sums never depend on the history of the writes. A book
// without the triggers (an older one, or one whose ledger an update script rebuilt) gets the tables
// made again from its movements when it is opened; until then, and wherever they cannot be brought
// up to date, the views read the movements as before.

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
    QString totals;  // the sums of all years per product
    QString rowsOf;  // the condition, %1 standing before each column (an alias and a dot)
    QString byProduct;
    QString byDate;
    QString Rows(const QString& prefix = QString()) const { return rowsOf.arg(prefix); }
};

const Kind& Moves() {
    static const Kind kind{QStringLiteral("StocksYearMoves"),
                           QStringLiteral("StocksYearTotalMoves"),
                           QStringLiteral("%1BillType <> '期初'"), QStringLiteral("idxStocksMoves"),
                           QStringLiteral("idxStocksPeriod")};
    return kind;
}

const Kind& Sales() {
    static const Kind kind{QStringLiteral("StocksYearSales"),
                           QStringLiteral("StocksYearTotalSales"), CProductBLL::SaleRowsOf(),
                           QStringLiteral("idxStocksSalesByProduct"),
                           QStringLiteral("idxStocksSalesByDate")};
    return kind;
}

const QString kDirty = QStringLiteral("StocksYearDirty");

// The figures summed per product and year.
const char* const kFigures[] = {"InAmount", "InCount", "OutCount", "SaleAmount"};

// Beside each sum, what lets a year be taken less a few of its days exactly, whatever the
// order of the additions: the sum of its numbers in millionths, a whole number (FigureScaled),
// and how many of them have a point, plus 2^32 for each that is no such number (NULL, a text,
// more than six places, a million or more: FigureKinds). A year less days whose kinds leave
// no odd number is then the difference of the millionths, whole or with a point as sum()
// would give it; anything else is summed from its movements.
constexpr qint64 kOdd = Q_INT64_C(4294967296);

QString CleanReal(const QString& column) {
    // A number with a point that is the one nearest to a number of millionths: the millionths
    // divided back give it again.
    return QStringLiteral("%1 > -1000000 AND %1 < 1000000 AND round(%1 * 1000000) / 1000000 = %1")
        .arg(column);
}

QString ScaledOf(const QString& column) {
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN CASE WHEN %1 > -1000000 AND %1 < 1000000 "
               "THEN %1 * 1000000 ELSE 0 END WHEN 'real' THEN CASE WHEN %2 THEN CAST(round(%1 * "
               "1000000) AS INTEGER) ELSE 0 END ELSE 0 END)")
        .arg(column, CleanReal(column));
}

QString KindsOf(const QString& column) {
    return QStringLiteral(
               "(CASE typeof(%1) WHEN 'integer' THEN CASE WHEN %1 > -1000000 AND %1 < 1000000 "
               "THEN 0 ELSE %3 END WHEN 'real' THEN CASE WHEN %2 THEN 1 ELSE %3 END ELSE %3 END)")
        .arg(column, CleanReal(column), QString::number(kOdd));
}

// The columns of each figure's millionths and kinds.
QString ExactColumns() {
    QStringList exact;
    for (const char* figure : kFigures)
        exact << QStringLiteral("%1Scaled, %1Kinds").arg(QLatin1String(figure));
    return exact.join(QStringLiteral(", "));
}

QString TableSql(const Kind& kind) {
    // No declared type for the sums: each keeps what sum() gave, a whole number for whole
    // numbers, so that the views show them as they would the sum of the movements.
    return QStringLiteral(
               "CREATE TABLE %1 (ProductName TEXT NOT NULL, Period TEXT NOT NULL, ProductCode, "
               "UnitName, Movements INTEGER NOT NULL, InAmount, InCount, OutCount, SaleAmount, "
               "%2, PRIMARY KEY (ProductName, Period)) WITHOUT ROWID")
        .arg(kind.table, ExactColumns());
}

// The sums of all years of each product: a period that holds every year of the book but a few
// days is its product's sums less those days. DayMovements counts the movements of days kept
// apart ('D' keys), which only the movements tell whether a period holds.
QString TotalsSql(const Kind& kind) {
    return QStringLiteral(
               "CREATE TABLE %1 (ProductName TEXT NOT NULL PRIMARY KEY, ProductCode, UnitName, "
               "Movements INTEGER NOT NULL, DayMovements INTEGER NOT NULL, InAmount, InCount, "
               "OutCount, SaleAmount, %2) WITHOUT ROWID")
        .arg(kind.totals, ExactColumns());
}

// The totals of the products the condition on the year rows (Y) names, from their years.
QString TotalsSelect(const Kind& kind, const QString& where) {
    QStringList sums;
    for (const char* figure : kFigures)
        sums << QStringLiteral("sum(Y.%1)").arg(QLatin1String(figure));
    for (const char* figure : kFigures)
        sums << QStringLiteral("sum(Y.%1Scaled), sum(Y.%1Kinds)").arg(QLatin1String(figure));
    return QStringLiteral(
               "SELECT Y.ProductName, Y.ProductCode, Y.UnitName, sum(Y.Movements), sum(CASE "
               "WHEN Y.Period >= 'D' THEN Y.Movements ELSE 0 END), %2 FROM %1 Y WHERE %3 GROUP "
               "BY Y.ProductName")
        .arg(kind.table, sums.join(QStringLiteral(", ")), where);
}

// The sums of one kind per product and key, of the ledger rows the join and condition give.
QString SumsSelect(const Kind& kind, const QString& from, const QString& product,
                   const QString& period, const QString& where, const QString& groupBy) {
    QStringList exact;
    for (const char* figure : kFigures) {
        const QString column = QStringLiteral("S.%1").arg(QLatin1String(figure));
        exact << QStringLiteral("sum(%1), sum(%2)").arg(ScaledOf(column), KindsOf(column));
    }
    return QStringLiteral(
               "SELECT %2, %3, S.ProductCode, S.UnitName, count(*), sum(S.InAmount), "
               "sum(S.InCount), sum(S.OutCount), sum(S.SaleAmount), %7 FROM %1 WHERE %4 AND %5 "
               "GROUP BY %6")
        .arg(from, product, period, kind.Rows(QStringLiteral("S.")), where, groupBy,
             exact.join(QStringLiteral(", ")));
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
                     .arg(kind->table, CSqlText::Esc(TableSql(*kind)))
              << QStringLiteral("(type = 'table' AND name = '%1' AND sql = '%2')")
                     .arg(kind->totals, CSqlText::Esc(TotalsSql(*kind)));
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
        // The totals of those products, from their years.
        const QString noted =
            QStringLiteral("ProductName IN (SELECT ProductName FROM %1)").arg(kDirty);
        db.execDML(QStringLiteral("DELETE FROM %1 WHERE %2;").arg(kind->totals, noted));
        db.execDML(QStringLiteral("INSERT INTO %1 %2;")
                       .arg(kind->totals, TotalsSelect(*kind, QStringLiteral("Y.") + noted)));
    }
    db.execDML(QStringLiteral("DELETE FROM %1;").arg(kDirty));
}

// A year the period holds in part: its days in the period, and its other days, as ranges
// of BillDate.
struct PartYear {
    int year = 0;
    QString inside;
    QStringList outside;
};

QString YearText(int year) { return QString::asprintf("%04d", year); }

// The calendar years a period touches, and those of them it holds in part; false when its
// ends are no days or it ends before it starts.
bool YearsOf(const QString& dateFrom, const QString& dateTo, int& first, int& last,
             std::vector<PartYear>& parts) {
    const QDate from = QDate::fromString(dateFrom, Qt::ISODate);
    const QDate to = QDate::fromString(dateTo, Qt::ISODate);
    if (!from.isValid() || !to.isValid() || dateFrom.size() != 10 || dateTo.size() != 10 ||
        from > to || from.year() < 1 || to.year() > 9999)
        return false;
    first = from.year();
    last = to.year();
    const QString a = CSqlText::Esc(dateFrom), b = CSqlText::Esc(dateTo);
    const auto janFirst = [](int year) { return YearText(year) + QStringLiteral("-01-01"); };
    const auto decLast = [](int year) { return YearText(year) + QStringLiteral("-12-31"); };
    const bool fromJanFirst = from.month() == 1 && from.day() == 1;
    const bool toDecLast = to.month() == 12 && to.day() == 31;
    const auto range = [](const QString& low, const QString& lowOp, const QString& high,
                          const QString& highOp) {
        return QStringLiteral("BillDate %2 '%1' AND BillDate %4 '%3'")
            .arg(low, lowOp, high, highOp);
    };
    const QString ge = QStringLiteral(">="), gt = QStringLiteral(">"), le = QStringLiteral("<="),
                  lt = QStringLiteral("<");
    if (first == last) {
        if (fromJanFirst && toDecLast) return true;
        PartYear part{first, range(a, ge, b, le), {}};
        if (!fromJanFirst) part.outside << range(janFirst(first), ge, a, lt);
        if (!toDecLast) part.outside << range(b, gt, decLast(first), le);
        parts.push_back(part);
        return true;
    }
    if (!fromJanFirst)
        parts.push_back(
            {first, range(a, ge, decLast(first), le), {range(janFirst(first), ge, a, lt)}});
    if (!toDecLast)
        parts.push_back(
            {last, range(janFirst(last), ge, b, le), {range(b, gt, decLast(last), le)}});
    return true;
}

// More movements than this to read beside the year sums (the days of a year held in part, or
// the days left out of one), and summing them by product (a sort) costs more than walking the
// whole period in product order.
constexpr int kMostEdgeRows = 20000;

// The days left out of sums (C), per key: how many movements, and each figure's millionths
// and kinds, from the selects of their movements.
QString LeftOut(const QStringList& selects, const QStringList& sums, const QString& key,
                const QString& groupBy) {
    QStringList exact;
    for (const QString& sum : sums) {
        const QString column = sum.section(u' ', 0, 0);
        exact << QStringLiteral("sum(%2) AS %1Scaled, sum(%3) AS %1Kinds")
                     .arg(column, ScaledOf(column), KindsOf(column));
    }
    return QStringLiteral(
               "C AS MATERIALIZED (SELECT %1, count(*) AS Movements, %2 FROM (%3) GROUP BY %4)")
        .arg(key, exact.join(QStringLiteral(", ")), selects.join(QStringLiteral(" UNION ALL ")),
             groupBy);
}

// A figure of sums (alias W) less the days left out of them (C): the difference of the
// millionths, whole where every number left is whole; NULL where no movement is left; where
// an odd number is left, direct (its movements summed).
QString Less(const QString& column, const QString& direct) {
    return QStringLiteral(
               "CASE WHEN W.%1Kinds - C.%1Kinds >= %2 THEN %3 WHEN W.Movements = C.Movements "
               "THEN NULL WHEN W.%1Kinds = C.%1Kinds THEN (W.%1Scaled - C.%1Scaled) / 1000000 "
               "ELSE (W.%1Scaled - C.%1Scaled) / 1000000.0 END")
        .arg(column, QString::number(kOdd), direct);
}

// A period that touches every year of the book: each product's totals less the days the
// period leaves out of them (the movements of those days by the selects). A product with
// days written another way is summed from its movements, as only they tell which of those
// days the period holds.
QString TotalsLessSql(CppSQLite3DB& db, const Kind& kind, const QString& a, const QString& b,
                      const QStringList& selects, const QStringList& sums) {
    const QString movements =
        QStringLiteral(
            "FROM Stocks S%1 WHERE S.ProductName = W.ProductName AND S.BillDate >= "
            "'%2' AND S.BillDate <= '%3' AND %4")
            .arg(Indexed(db, kind.byProduct), a, b, kind.Rows(QStringLiteral("S.")));
    const bool less = !selects.isEmpty();
    QStringList figures;
    for (const QString& sum : sums) {
        const QString column = sum.section(u' ', 0, 0), name = sum.section(u' ', -1);
        const QString direct = QStringLiteral("(SELECT sum(S.%1) %2)").arg(column, movements);
        figures << QStringLiteral("CASE WHEN W.DayMovements > 0 THEN %1 %2 END AS %3")
                       .arg(direct,
                            less ? QStringLiteral("WHEN C.ProductName IS NULL THEN W.%1 ELSE %2")
                                       .arg(column, Less(column, direct))
                                 : QStringLiteral("ELSE W.%1").arg(column),
                            name);
    }
    const QString listed =
        QStringLiteral("CASE WHEN W.DayMovements > 0 THEN EXISTS (SELECT 1 %1) ELSE %2 END")
            .arg(movements, less ? QStringLiteral("W.Movements - coalesce(C.Movements, 0) > 0")
                                 : QStringLiteral("1"));
    const QString select =
        QStringLiteral(
            "SELECT W.ProductName AS ProductName, W.ProductCode AS productCode, W.UnitName AS "
            "unitName, %1 FROM %2 W%3 WHERE %4")
            .arg(figures.join(QStringLiteral(", ")), kind.totals,
                 less ? QStringLiteral(" LEFT JOIN C ON C.ProductName = W.ProductName") : QString(),
                 listed);
    if (!less) return select;
    return QStringLiteral("WITH %1 %2")
        .arg(LeftOut(selects, sums, QStringLiteral("ProductName"), QStringLiteral("ProductName")),
             select);
}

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
    for (const QString& table :
         {Moves().table, Sales().table, Moves().totals, Sales().totals, kDirty})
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
        db.execDML(TotalsSql(*kind) + u';');
        db.execDML(QStringLiteral("INSERT INTO %1 %2;")
                       .arg(kind->totals, TotalsSelect(*kind, QStringLiteral("1"))));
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
    for (const QString& table :
         {Moves().table, Sales().table, Moves().totals, Sales().totals, kDirty})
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
    int first = 0, last = 0;
    std::vector<PartYear> parts;
    if (!YearsOf(dateFrom, dateTo, first, last, parts)) return {};
    if (!HasIndex(db, kind.byDate)) return {};
    const QString a = CSqlText::Esc(dateFrom), b = CSqlText::Esc(dateTo);
    const QString plainDay = PlainDay(QStringLiteral("BillDate"));
    // Each year held in part is either summed from its days in the period (an edge), or taken
    // whole less its other days, whichever reads fewer movements.
    const auto movements = [&](const QString& range) {
        return db.execScalar(
            QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Stocks INDEXED BY %1 WHERE %2 "
                           "AND %3 LIMIT %4);")
                .arg(kind.byDate, range, kind.Rows(), QString::number(kMostEdgeRows + 1)));
    };
    // A count that cannot be read: the views walk the movements.
    const auto failed = [](const CppSQLite3Exception& e) {
        Log(QStringLiteral("YearSumsSql  \r\n%1").arg(e.errorMessage()));
        return QString();
    };
    const auto outsideSelect = [&](const QString& range) {
        return QStringLiteral(
                   "SELECT ProductName, BillDate, InAmount, InCount, OutCount, SaleAmount FROM "
                   "Stocks INDEXED BY %1 WHERE %2 AND %3 AND %4")
            .arg(kind.byDate, range, kind.Rows(), plainDay);
    };
    // The movements of each year held in part outside the period (and, further down, in it).
    std::vector<int> inside, outsideRows;
    std::vector<QStringList> outside;
    int allOutside = 0;
    bool bookWithin = false;
    try {
        for (const PartYear& part : parts) {
            QStringList ranges;
            int rows = 0;
            for (const QString& range : part.outside) {
                const int n = movements(range);
                rows += n;
                if (n > 0) ranges << range;
            }
            outside.push_back(ranges);
            outsideRows.push_back(rows);
            allOutside += rows;
        }
        // Whether every movement of the book lies in the years the period touches (its first
        // and last day as texts; a day written another way may lie anywhere).
        bookWithin =
            allOutside <= kMostEdgeRows &&
            db.execScalar(
                QStringLiteral(
                    "SELECT (SELECT BillDate FROM Stocks INDEXED BY %1 WHERE BillDate IS NOT "
                    "NULL AND %2 ORDER BY BillDate LIMIT 1) >= '%3-01-01' AND (SELECT BillDate "
                    "FROM Stocks INDEXED BY %1 WHERE BillDate IS NOT NULL AND %2 ORDER BY "
                    "BillDate DESC LIMIT 1) <= '%4-12-31';")
                    .arg(kind.byDate, kind.Rows(), YearText(first), YearText(last))) == 1;
    } catch (const CppSQLite3Exception& e) {
        return failed(e);
    }
    // Then each product's totals less the days of those years outside the period.
    if (bookWithin) {
        if (!FreshYearSums(db)) return {};
        QStringList selects;
        for (const QStringList& ranges : outside)
            for (const QString& range : ranges) selects << outsideSelect(range);
        return TotalsLessSql(db, kind, a, b, selects, sums);
    }
    try {
        for (const PartYear& part : parts) inside.push_back(movements(part.inside));
    } catch (const CppSQLite3Exception& e) {
        return failed(e);
    }
    int work = 0;
    int low = first, high = last;
    QStringList edgeSelects, outsideSelects, lessYears;
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartYear& part = parts[i];
        if (outsideRows[i] < inside[i]) {
            work += outsideRows[i];
            lessYears << QStringLiteral("'%1'").arg(YearText(part.year));
            for (const QString& range : outside[i]) outsideSelects << outsideSelect(range);
            continue;
        }
        work += inside[i];
        if (part.year == low) ++low;
        if (part.year == high) --high;
        if (inside[i] > 0)
            edgeSelects << QStringLiteral(
                               "SELECT ProductName, ProductCode, UnitName, InAmount, InCount, "
                               "OutCount, SaleAmount FROM Stocks INDEXED BY %1 WHERE %2 AND %3 "
                               "AND %4")
                               .arg(kind.byDate, part.inside, kind.Rows(), plainDay);
    }
    if (work > kMostEdgeRows || !FreshYearSums(db)) return {};
    // The year rows read: the years from low to high, and any day kept apart that lies in the
    // period.
    const auto held = [&](const QString& prefix) {
        QString years = QStringLiteral(
                            "(%1Period >= 'D' AND substr(%1Period, 2) >= '%2' AND "
                            "substr(%1Period, 2) <= '%3')")
                            .arg(prefix, a, b);
        if (low <= high)
            years = QStringLiteral("(%1Period >= '%2' AND %1Period <= '%3') OR %4")
                        .arg(prefix, YearText(low), YearText(high), years);
        return QStringLiteral("(%1)").arg(years);
    };
    const bool less = !outsideSelects.isEmpty();
    QStringList names, figures;
    for (const QString& sum : sums) {
        const QString column = sum.section(u' ', 0, 0), name = sum.section(u' ', -1);
        names << name;
        if (!less) {
            figures << QStringLiteral("sum(W.%1) AS %2").arg(column, name);
            continue;
        }
        // A year taken less its other days; where an odd number is left, its days in the
        // period summed from the movements.
        const QString direct =
            QStringLiteral(
                "(SELECT sum(S.%1) FROM Stocks S%2 WHERE S.ProductName = W.ProductName AND "
                "S.BillDate >= max(W.Period || '-01-01', '%3') AND S.BillDate <= "
                "min(W.Period || '-12-31', '%4') AND %5 AND %6)")
                .arg(column, Indexed(db, kind.byProduct), a, b, kind.Rows(QStringLiteral("S.")),
                     PlainDay(QStringLiteral("S.BillDate")));
        figures << QStringLiteral("sum(CASE WHEN C.Period IS NULL THEN W.%1 ELSE %2 END) AS %3")
                       .arg(column, Less(column, direct), name);
    }
    QString with, join;
    if (less) {
        // The days left out of the years taken less, per product and year.
        with = LeftOut(outsideSelects, sums,
                       QStringLiteral("ProductName, substr(BillDate, 1, 4) AS Period"),
                       QStringLiteral("ProductName, Period"));
        // Only the rows of those years look for theirs.
        join = QStringLiteral(
                   " LEFT JOIN C ON C.ProductName = W.ProductName AND C.Period = CASE WHEN "
                   "W.Period IN (%1) THEN W.Period END")
                   .arg(lessYears.join(QStringLiteral(", ")));
    }
    const QString moved = less ? QStringLiteral("sum(W.Movements - coalesce(C.Movements, 0))")
                               : QStringLiteral("sum(W.Movements)");
    const QString years =
        QStringLiteral(
            "SELECT W.ProductName AS ProductName, W.ProductCode AS productCode, W.UnitName AS "
            "unitName, %1%5 FROM %2 W%3 WHERE %4 GROUP BY W.ProductName")
            .arg(
                figures.join(QStringLiteral(", ")), kind.table, join, held(QStringLiteral("W.")),
                edgeSelects.isEmpty() ? QString() : QStringLiteral(", %1 AS Movements").arg(moved));
    if (edgeSelects.isEmpty()) {
        // A product none of whose movements are left is not listed.
        const QString listed = less ? QStringLiteral(" HAVING %1 > 0").arg(moved) : QString();
        return with.isEmpty() ? years + listed
                              : QStringLiteral("WITH %1 %2%3").arg(with, years, listed);
    }
    // The movements of the edges summed per product, added to the years of a product that has
    // them, and listed alone for one that has none; a sum of no value stays NULL, as sum()
    // gives it.
    QStringList added, alone;
    for (const QString& name : names) {
        added << QStringLiteral("coalesce(Y.%1 + E.%1, Y.%1, E.%1) AS %1").arg(name);
        alone << QStringLiteral("E.%1").arg(name);
    }
    if (!with.isEmpty()) with += QStringLiteral(", ");
    return QStringLiteral(
               "WITH %8E AS MATERIALIZED (SELECT ProductName, ProductCode AS productCode, "
               "UnitName AS unitName, %1 FROM (%2) GROUP BY ProductName), Y AS (%3) SELECT "
               "Y.ProductName AS ProductName, coalesce(Y.productCode, E.productCode) AS "
               "productCode, coalesce(Y.unitName, E.unitName) AS unitName, %4 FROM Y LEFT JOIN E "
               "ON E.ProductName = Y.ProductName WHERE Y.Movements > 0 OR E.ProductName IS NOT "
               "NULL UNION ALL SELECT E.ProductName, E.productCode, E.unitName, %5 FROM E WHERE "
               "NOT EXISTS (SELECT 1 FROM %6 WHERE ProductName = E.ProductName AND %7) ORDER BY 1")
        .arg(Summed(sums), edgeSelects.join(QStringLiteral(" UNION ALL ")), years,
             added.join(QStringLiteral(", ")), alone.join(QStringLiteral(", ")), kind.table,
             held(QString()), with);
}
