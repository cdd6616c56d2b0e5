#include "CProductBLL.h"

#include <QDate>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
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
// the writer's own transaction (every connection of the program has recursive triggers on, so
// that the rows a REPLACE deletes are noted too), and the next long view sums those years
// again from their movements before it reads, and those products' totals from their years. A
// year is always summed whole and in the same order, so its sums never depend on the history
// of the writes.
//
// What passes the triggers by (another program's REPLACE, a ledger rebuilt with the triggers
// put back, rows of the sums or notes removed by hand, an update script) is caught at the next
// open: the sums are compared with the ledger, product by product and year by year, in one
// read snapshot, and made anew where they disagree; after an update script they are made anew
// whatever they hold. A state kept in the book says whether they may be read: until a check
// or a build is done the views read the movements, on every connection and after a crash
// alike. The program does the checking and the building on a thread of its own, in short
// transactions, each a range of products.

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
// (after every year, as 'D' sorts after the digits). A day that is no text (a blob, which
// another writer may leave) lies in no period of days, as it sorts after every text: its key
// has the last character there is before its bytes, so that it lies in none either.
QString PeriodOf(const QString& column) {
    return QStringLiteral(
               "CASE WHEN typeof(%2) = 'blob' THEN 'D' || char(1114111) || hex(%2) WHEN %1 THEN "
               "substr(%2, 1, 4) ELSE 'D' || %2 END")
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
// One row: where the sums stand (CProductBLL::YearSumsState) and a generation that each new
// check or build takes, so that the work done for an earlier one is never applied to it.
const QString kState = QStringLiteral("StocksYearState");

using State = CProductBLL::YearSumsState;

QString StateSql() {
    return QStringLiteral("CREATE TABLE %1 (State TEXT NOT NULL, Generation INTEGER NOT NULL)")
        .arg(kState);
}

QString StateText(State state) {
    switch (state) {
        case State::Ready:
            return QStringLiteral("ready");
        case State::Checking:
            return QStringLiteral("checking");
        case State::Building:
            return QStringLiteral("building");
        case State::None:
            break;
    }
    return QString();
}

// SQLite's kinds of values, as CppSQLite3Query::fieldDataType answers them.
constexpr int kInteger = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5;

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

// The totals of the products the condition on the year rows (Y) names (none: of all), from
// their years (a table or query with the columns of the year tables), named as the totals
// tables name them.
QString TotalsSelect(const QString& years, const QString& where) {
    QStringList sums;
    for (const char* figure : kFigures)
        sums << QStringLiteral("sum(Y.%1) AS %1").arg(QLatin1String(figure));
    for (const char* figure : kFigures)
        sums << QStringLiteral("sum(Y.%1Scaled) AS %1Scaled, sum(Y.%1Kinds) AS %1Kinds")
                    .arg(QLatin1String(figure));
    return QStringLiteral(
               "SELECT Y.ProductName AS ProductName, Y.ProductCode AS ProductCode, Y.UnitName AS "
               "UnitName, sum(Y.Movements) AS Movements, sum(CASE WHEN Y.Period >= 'D' THEN "
               "Y.Movements ELSE 0 END) AS DayMovements, %2 FROM %1 Y%3 GROUP BY Y.ProductName")
        .arg(years, sums.join(QStringLiteral(", ")),
             where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
}

// The sums of one kind per product and key, of the ledger rows the join and condition give,
// named as the year tables name them (the product and the key name themselves).
QString SumsSelect(const Kind& kind, const QString& from, const QString& product,
                   const QString& period, const QString& where, const QString& groupBy) {
    QStringList plain, exact;
    for (const char* figure : kFigures) {
        const QString name = QLatin1String(figure);
        const QString column = QStringLiteral("S.") + name;
        plain << QStringLiteral("sum(%1) AS %2").arg(column, name);
        exact << QStringLiteral("sum(%1) AS %3Scaled, sum(%2) AS %3Kinds")
                     .arg(ScaledOf(column), KindsOf(column), name);
    }
    return QStringLiteral(
               "SELECT %2, %3, S.ProductCode AS ProductCode, S.UnitName AS UnitName, count(*) AS "
               "Movements, %7, %8 FROM %1 WHERE %4 AND %5 GROUP BY %6")
        .arg(from, product, period, kind.Rows(QStringLiteral("S.")), where, groupBy,
             plain.join(QStringLiteral(", ")), exact.join(QStringLiteral(", ")));
}

QString Indexed(CppSQLite3DB& db, const QString& index) {
    return CProductBLL::HasIndex(db, index) ? QStringLiteral(" INDEXED BY %1").arg(index)
                                            : QString();
}

// The sums of one kind per product and key of the ledger rows (Stocks S) the condition keeps,
// read through the index in product order.
QString LedgerSums(CppSQLite3DB& db, const Kind& kind, const QString& where) {
    return SumsSelect(kind, QStringLiteral("Stocks S%1").arg(Indexed(db, kind.byProduct)),
                      QStringLiteral("S.ProductName AS ProductName"),
                      PeriodOf(QStringLiteral("S.BillDate")) + QStringLiteral(" AS Period"), where,
                      QStringLiteral("S.ProductName, Period"));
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
    tests << QStringLiteral("(type = 'table' AND name = '%1')").arg(kDirty)
          << QStringLiteral("(type = 'table' AND name = '%1' AND sql = '%2')")
                 .arg(kState, CSqlText::Esc(StateSql()));
    return db.execScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE %1;")
                             .arg(tests.join(QStringLiteral(" OR ")))) == tests.size();
}

// The condition that a ledger row (S) lies in the period of a noted pair (D): its day, or
// a day of its year.
QString InNotedPeriod() {
    return QStringLiteral(
        "S.BillDate >= CASE WHEN D.Period GLOB 'D*' THEN substr(D.Period, 2) ELSE D.Period || "
        "'-01-01' END AND S.BillDate <= CASE WHEN D.Period GLOB 'D*' THEN substr(D.Period, 2) "
        "ELSE D.Period || '-12-31' END");
}

// Sums the years of the pairs in the table (the notes, or a batch of them) again from their
// movements, and those products' totals from their years, and forgets those notes.
void SumNotedYears(CppSQLite3DB& db, const QString& pairs) {
    for (const Kind* kind : {&Moves(), &Sales()}) {
        db.execDML(QStringLiteral("DELETE FROM %1 WHERE (ProductName, Period) IN (SELECT "
                                  "ProductName, Period FROM %2);")
                       .arg(kind->table, pairs));
        db.execDML(
            QStringLiteral("INSERT INTO %1 %2;")
                .arg(
                    kind->table,
                    SumsSelect(
                        *kind,
                        QStringLiteral("%1 D JOIN Stocks S%2 ON S.ProductName = "
                                       "D.ProductName AND %3")
                            .arg(pairs, Indexed(db, kind->byProduct), InNotedPeriod()),
                        QStringLiteral("D.ProductName"), QStringLiteral("D.Period"),
                        QStringLiteral("%1 = D.Period").arg(PeriodOf(QStringLiteral("S.BillDate"))),
                        QStringLiteral("D.ProductName, D.Period"))));
        // The totals of those products, from their years.
        const QString noted =
            QStringLiteral("ProductName IN (SELECT ProductName FROM %1)").arg(pairs);
        db.execDML(QStringLiteral("DELETE FROM %1 WHERE %2;").arg(kind->totals, noted));
        db.execDML(QStringLiteral("INSERT INTO %1 %2;")
                       .arg(kind->totals, TotalsSelect(kind->table, QStringLiteral("Y.") + noted)));
    }
    if (pairs == kDirty)
        db.execDML(QStringLiteral("DELETE FROM %1;").arg(kDirty));
    else
        db.execDML(QStringLiteral("DELETE FROM %1 WHERE (ProductName, Period) IN (SELECT "
                                  "ProductName, Period FROM %2);")
                       .arg(kDirty, pairs));
}

// ---- The state of the sums

State ReadState(CppSQLite3DB& db, qint64* generation = nullptr) {
    if (!YearSumsStand(db)) return State::None;
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT State, Generation FROM %1 LIMIT 1;").arg(kState));
    if (q.eof()) return State::None;
    const QString text = q.getStringField(0);
    if (generation) *generation = q.getInt64Field(1);
    for (State state : {State::Ready, State::Checking, State::Building})
        if (text == StateText(state)) return state;
    return State::None;
}

void SetState(CppSQLite3DB& db, State state, qint64 generation) {
    db.execDML(QStringLiteral("UPDATE %1 SET State = '%2', Generation = %3;")
                   .arg(kState, StateText(state), QString::number(generation)));
}

const QStringList& SumTables() {
    static const QStringList tables{Moves().table, Sales().table, Moves().totals, Sales().totals,
                                    kDirty};
    return tables;
}

// Sum tables of an earlier make are set aside under another name and emptied by the thread of
// the sums a batch at a time (ClearSetAside): dropping a few hundred thousand rows at once holds
// the book for a fifth of a second, on the window's thread at open, or holds the write lock as
// long against its saves on the thread.
QString AsideOf(const QString& table) { return table + QStringLiteral("Aside"); }

void SetAside(CppSQLite3DB& db, const QString& table) {
    if (!db.tableExists(table)) return;
    if (db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1);").arg(table)) != 0 &&
        !db.tableExists(AsideOf(table))) {
        try {
            db.execDML(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(table, AsideOf(table)));
            return;
        } catch (const CppSQLite3Exception& e) {
            // A schema SQLite will not rewrite (a view of another program's that names a
            // missing table): the table goes at once instead.
            Log(QStringLiteral("YearSums set aside %1  \r\n%2").arg(table, e.errorMessage()));
        }
    }
    db.execDML(QStringLiteral("DROP TABLE %1;").arg(table));
}

// Deletes a batch of the rows of a table set aside, and the table once it is empty; false
// when none is left.
bool ClearSetAside(CppSQLite3DB& db, int rows) {
    for (const Kind* kind : {&Moves(), &Sales()})
        for (const bool totals : {false, true}) {
            const QString aside = AsideOf(totals ? kind->totals : kind->table);
            if (!db.tableExists(aside)) continue;
            const QString key =
                totals ? QStringLiteral("ProductName") : QStringLiteral("ProductName, Period");
            CSavepoint unit(db);
            db.execDML(QStringLiteral("DELETE FROM %1 WHERE (%2) IN (SELECT %2 FROM %1 LIMIT %3);")
                           .arg(aside, key, QString::number(std::max(1, rows))));
            if (db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1);").arg(aside)) == 0)
                db.execDML(QStringLiteral("DROP TABLE %1;").arg(aside));
            unit.release();
            return true;
        }
    return false;
}

// The year and total tables of both kinds as made here and empty; those of an earlier make
// are set aside.
void MakeEmptySumTables(CppSQLite3DB& db) {
    for (const Kind* kind : {&Moves(), &Sales()}) {
        SetAside(db, kind->table);
        SetAside(db, kind->totals);
        db.execDML(TableSql(*kind) + u';');
        db.execDML(TotalsSql(*kind) + u';');
    }
}

// The tables as made here, empty, with the triggers that note every write from now on; those
// of an earlier make are set aside.
void MakeEmptyYearSums(CppSQLite3DB& db, State state) {
    for (const char* name : kTriggerNames)
        db.execDML(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(QLatin1String(name)));
    MakeEmptySumTables(db);
    for (const QString& table : {kDirty, kState})
        db.execDML(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
    db.execDML(QStringLiteral("CREATE TABLE %1 (ProductName TEXT NOT NULL, Period TEXT NOT NULL, "
                              "PRIMARY KEY (ProductName, Period)) WITHOUT ROWID;")
                   .arg(kDirty));
    db.execDML(StateSql() + u';');
    db.execDML(QStringLiteral("INSERT INTO %1 VALUES ('%2', 1);").arg(kState, StateText(state)));
    for (const QString& sql : TriggerSqls()) db.execDML(sql + u';');
}

// A read transaction of its own where the connection has none, so that every statement of the
// caller reads the same snapshot of the book.
class ReadSnapshot {
public:
    explicit ReadSnapshot(CppSQLite3DB& db) : m_db(db), m_bOwn(db.isAutoCommit()) {
        if (m_bOwn) m_db.execDML(QStringLiteral("BEGIN;"));
    }
    ~ReadSnapshot() {
        if (!m_bOwn || m_db.isAutoCommit()) return;
        try {
            m_db.execDML(QStringLiteral("ROLLBACK;"));
        } catch (const CppSQLite3Exception& e) {
            Log(QStringLiteral("YearSums snapshot  \r\n%1").arg(e.errorMessage()));
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    CppSQLite3DB& m_db;
    bool m_bOwn;
};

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

// Noted years a view sums again itself before it reads the sums: as many as take a moment
// (their movements as last summed, about ten milliseconds' worth). More are left to the
// program's thread, and the view reads the movements meanwhile.
constexpr int kFreshPairs = 100;
constexpr double kFreshRows = 20000;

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

// ---- The comparison of the sums with the ledger

// A product's name as SQLite orders it: its kind of value (a text before a blob), then its
// bytes.
int RankOf(int type) {
    switch (type) {
        case kNull:
            return 0;
        case kInteger:
        case kFloat:
            return 1;
        case kText:
            return 2;
        default:
            return 3;
    }
}

int CompareNames(int rankA, QByteArrayView a, int rankB, QByteArrayView b) {
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    const qsizetype common = std::min(a.size(), b.size());
    const int c = common > 0 ? std::memcmp(a.data(), b.data(), size_t(common)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

struct Name {
    int rank = 0;
    QByteArray bytes;
};

// A sum as a statement gave it: NULL, a whole number or a number with a point.
struct Value {
    int type = kNull;
    qint64 whole = 0;
    double real = 0;
};

Value ValueOf(const CppSQLite3Query& q, int col) {
    Value v;
    v.type = q.fieldDataType(col);
    if (v.type == kInteger) v.whole = q.getInt64Field(col);
    if (v.type == kFloat) v.real = q.getFloatField(col);
    return v;
}

// Sums that went through another order of additions than the ones they are compared with
// differ in the last bits only; a difference no view could show is no difference.
bool Near(double a, double b, qint64 terms) {
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= 1e-6 + 4e-16 * double(terms + 1) * scale;
}

bool SameValue(const Value& a, const Value& b, qint64 terms) {
    if (a.type != b.type) return false;
    if (a.type == kInteger) return a.whole == b.whole;
    if (a.type == kFloat) return Near(a.real, b.real, terms);
    return a.type == kNull;
}

// What sum() gives for numbers whose millionths and kinds these are, none of them odd: a whole
// number where all are whole, else one with a point.
bool PlainSumIs(const Value& sum, qint64 scaled, qint64 kinds, qint64 terms) {
    if (kinds == 0)
        return sum.type == kInteger && scaled % 1000000 == 0 && sum.whole == scaled / 1000000;
    return sum.type == kFloat && Near(sum.real, double(scaled) / 1e6, terms);
}

// What PeriodOf gives for a day (its text as the ledger keeps it, or its bytes): the year of a
// day written 'yyyy-MM-dd' that some year holds, else 'D' and the text.
void KeyOfDay(QByteArrayView day, bool blob, QByteArray& key) {
    if (blob) {
        key = QByteArrayLiteral("D\xF4\x8F\xBF\xBF") + day.toByteArray().toHex().toUpper();
        return;
    }
    const auto digit = [](char c, char high = '9') { return c >= '0' && c <= high; };
    const bool plain = day.size() == 10 && digit(day[0]) && digit(day[1]) && digit(day[2]) &&
                       digit(day[3]) && day[4] == '-' && digit(day[5], '1') && digit(day[6]) &&
                       day[7] == '-' && digit(day[8], '3') && digit(day[9]) &&
                       day.sliced(5) >= QByteArrayView("01-01") &&
                       day.sliced(5) <= QByteArrayView("12-31");
    key.clear();
    if (plain) {
        key.append(day.first(4));
    } else {
        key.append('D');
        key.append(day);
    }
}

// What ScaledOf and KindsOf give for one figure of a row (the column of the query), added to
// the millionths and kinds: SQLite's round() of a number with a point within a million is
// the nearest whole number, halves away from zero, taken in doubles as here.
void ClassifyFigure(const CppSQLite3Query& q, int col, qint64& scaled, qint64& kinds) {
    switch (q.fieldDataType(col)) {
        case kInteger: {
            const qint64 v = q.getInt64Field(col);
            if (v > -1000000 && v < 1000000) {
                scaled += v * 1000000;
                return;
            }
            break;
        }
        case kFloat: {
            const double x = q.getFloatField(col);
            if (x > -1000000 && x < 1000000) {
                const double r = x * 1000000.0;
                const double rounded = double(qint64(r + (r < 0 ? -0.5 : 0.5)));
                if (rounded / 1000000.0 == x) {
                    scaled += qint64(rounded);
                    kinds += 1;
                    return;
                }
            }
            break;
        }
        default:
            break;
    }
    kinds += kOdd;
}

// The sums of one product and key (or of all its keys): the movements, each figure's
// millionths and kinds, and the barcode and unit the rows agree on (mixed where they do not;
// the sums then keep any one of them).
struct Figures {
    qint64 movements = 0;
    qint64 dayMovements = 0;
    qint64 scaled[4] = {};
    qint64 kinds[4] = {};
    QByteArray label[2];
    bool labelNull[2] = {};
    bool mixed[2] = {};
    // Only in a row of the sums: each figure's sum as the row keeps it.
    Value plain[4];

    void Label(int i, const CppSQLite3Query& q, int col, bool first) {
        const bool isNull = q.fieldIsNull(col);
        const QByteArrayView text = isNull ? QByteArrayView() : q.fieldUtf8(col);
        if (first) {
            labelNull[i] = isNull;
            label[i] = text.toByteArray();
        } else if (!mixed[i] && (isNull != labelNull[i] || text != label[i])) {
            mixed[i] = true;
        }
    }
    void Add(const Figures& other) {
        movements += other.movements;
        dayMovements += other.dayMovements;
        for (int f = 0; f < 4; ++f) {
            scaled[f] += other.scaled[f];
            kinds[f] += other.kinds[f];
        }
    }
};

// A row of the sums against the figures of the rows it sums (whose barcode and unit it keeps
// where they agree).
bool SameFigures(const Figures& row, const Figures& rows) {
    if (row.movements != rows.movements || row.dayMovements != rows.dayMovements) return false;
    for (int f = 0; f < 4; ++f)
        if (row.scaled[f] != rows.scaled[f] || row.kinds[f] != rows.kinds[f]) return false;
    for (int i = 0; i < 2; ++i)
        if (!rows.mixed[i] &&
            (row.labelNull[i] != rows.labelNull[i] || row.label[i] != rows.label[i]))
            return false;
    return true;
}

// The notes of the book: the years legitimately behind their movements.
struct Notes {
    QSet<QPair<QByteArray, QByteArray>> pairs;
    QSet<QByteArray> products;
};

// One kind of sums against the ledger, product after product, all three read in name order
// (the ledger through its index in product order, one pass, no sort): every year (or day kept
// apart) not noted is its movements' sums, and every product none of whose years is noted has
// its years' totals. False at the first difference, which the log names.
class SumsCheck {
public:
    SumsCheck(CppSQLite3DB& db, const Kind& kind, const Notes& notes, const std::atomic<bool>* stop)
        : m_db(db), m_kind(kind), m_notes(notes), m_stop(stop) {}

    bool Run() {
        // The raw values: read by the program, each row costs a fraction of what the
        // expressions of the sums cost SQLite (ClassifyFigure, KeyOfDay).
        m_ledger = m_db.execQuery(
            QStringLiteral("SELECT S.ProductName, S.BillDate, S.ProductCode, S.UnitName, "
                           "S.InAmount, S.InCount, S.OutCount, S.SaleAmount FROM Stocks S%1 WHERE "
                           "%2 AND S.ProductName IS NOT NULL AND S.BillDate IS NOT NULL ORDER BY "
                           "S.ProductName;")
                .arg(Indexed(m_db, m_kind.byProduct), m_kind.Rows(QStringLiteral("S."))));
        const QString columns = QStringLiteral(
                                    "Movements, %1, InAmount, InCount, OutCount, "
                                    "SaleAmount")
                                    .arg(ExactColumns());
        m_years = m_db.execQuery(QStringLiteral("SELECT ProductName, Period, ProductCode, "
                                                "UnitName, %1 FROM %2 ORDER BY ProductName, "
                                                "Period;")
                                     .arg(columns, m_kind.table));
        m_totals = m_db.execQuery(
            QStringLiteral("SELECT ProductName, ProductCode, UnitName, DayMovements, %1 FROM %2 "
                           "ORDER BY ProductName;")
                .arg(columns, m_kind.totals));
        for (;;) {
            Name name;
            if (!Smallest(name)) return true;
            if (!Product(name)) return false;
        }
    }

private:
    using Keyed = std::map<QByteArray, Figures>;

    // The first of the three heads in name order; false when all three are done.
    bool Smallest(Name& name) {
        bool any = false;
        for (const CppSQLite3Query* q : {&m_ledger, &m_years, &m_totals}) {
            if (q->eof()) continue;
            const int rank = RankOf(q->fieldDataType(0));
            const QByteArrayView bytes = q->fieldUtf8(0);
            if (!any || CompareNames(rank, bytes, name.rank, name.bytes) < 0) {
                name.rank = rank;
                name.bytes = bytes.toByteArray();
            }
            any = true;
        }
        return any;
    }

    static bool IsAt(const CppSQLite3Query& q, const Name& name) {
        return !q.eof() &&
               CompareNames(RankOf(q.fieldDataType(0)), q.fieldUtf8(0), name.rank, name.bytes) == 0;
    }

    void Stopping(qint64 rows) {
        if (m_stop && rows % 1024 == 0 && m_stop->load())
            throw CppSQLite3Exception(9 /* SQLITE_INTERRUPT */, QStringLiteral("interrupted"));
    }

    // A row of the sums: its figures from column first on (Movements, then the millionths and
    // kinds, then the sums).
    static void ReadRow(const CppSQLite3Query& q, int first, Figures& row) {
        row.movements = q.getInt64Field(first);
        for (int f = 0; f < 4; ++f) {
            row.scaled[f] = q.getInt64Field(first + 1 + 2 * f);
            row.kinds[f] = q.getInt64Field(first + 2 + 2 * f);
            row.plain[f] = ValueOf(q, first + 9 + f);
        }
    }

    bool Product(const Name& name) {
        // The ledger's rows of the product, by key.
        Keyed moved;
        Figures* group = nullptr;
        QByteArray key;
        QByteArray period;
        while (IsAt(m_ledger, name)) {
            Stopping(++m_nRows);
            const bool blob = m_ledger.fieldDataType(1) == kBlob;
            KeyOfDay(m_ledger.fieldUtf8(1), blob, period);
            if (!group || period != key) {
                key = period;
                group = &moved[key];
            }
            const bool firstOfKey = group->movements == 0;
            ++group->movements;
            for (int f = 0; f < 4; ++f)
                ClassifyFigure(m_ledger, 4 + f, group->scaled[f], group->kinds[f]);
            group->Label(0, m_ledger, 2, firstOfKey);
            group->Label(1, m_ledger, 3, firstOfKey);
            m_ledger.nextRow();
        }
        for (auto& [period, figures] : moved)
            if (period.startsWith('D')) figures.dayMovements = figures.movements;
        // The product's rows of the sums, by key, and its totals.
        Keyed kept;
        while (IsAt(m_years, name)) {
            Figures& row = kept[m_years.fieldUtf8(1).toByteArray()];
            row.Label(0, m_years, 2, true);
            row.Label(1, m_years, 3, true);
            ReadRow(m_years, 4, row);
            if (m_years.fieldUtf8(1).startsWith('D')) row.dayMovements = row.movements;
            m_years.nextRow();
        }
        int totalRows = 0;
        Figures total;
        while (IsAt(m_totals, name)) {
            ++totalRows;
            total.Label(0, m_totals, 1, true);
            total.Label(1, m_totals, 2, true);
            total.dayMovements = m_totals.getInt64Field(3);
            ReadRow(m_totals, 4, total);
            m_totals.nextRow();
        }
        return Compare(name, moved, kept, totalRows, total);
    }

    bool Differs(const Name& name, const QByteArray& period, const char* what) {
        Log(QStringLiteral("年度汇总与流水不一致（%1 %2 %3 %4），重新生成")
                .arg(m_kind.table, QString::fromUtf8(name.bytes), QString::fromUtf8(period),
                     QString::fromUtf8(what)));
        return false;
    }

    bool Compare(const Name& name, const Keyed& moved, const Keyed& kept, int totalRows,
                 const Figures& total) {
        const bool noted = m_notes.products.contains(name.bytes);
        // The movements of all keys; their barcode and unit are compared with the years'.
        Figures all;
        all.mixed[0] = all.mixed[1] = true;
        // Of the years: the totals are the sums of their rows (the sums per year are checked
        // against the movements), and each sum with no odd number among its own is what
        // their millionths give.
        Figures years;
        bool yearsLabelSet = false;
        Value yearSums[4];
        bool yearSumsAny[4] = {};
        bool yearSumsWhole[4] = {true, true, true, true};
        qint64 yearWhole[4] = {};
        double yearReal[4] = {};
        for (const auto& [period, row] : kept) {
            const bool pairNoted = noted && m_notes.pairs.contains({name.bytes, period});
            const auto found = moved.find(period);
            if (!pairNoted) {
                if (found == moved.end()) return Differs(name, period, "多余的汇总");
                if (!SameFigures(row, found->second)) return Differs(name, period, "数量或金额");
                for (int f = 0; f < 4; ++f) {
                    const bool odd = row.kinds[f] >= kOdd;
                    if (odd ? !OddSumIs(name, period, f, row.plain[f], row.movements)
                            : !PlainSumIs(row.plain[f], row.scaled[f], row.kinds[f], row.movements))
                        return Differs(name, period, kFigures[f]);
                }
            }
            years.Add(row);
            for (int i = 0; i < 2; ++i) {
                if (!yearsLabelSet) {
                    years.label[i] = row.label[i];
                    years.labelNull[i] = row.labelNull[i];
                } else if (row.labelNull[i] != years.labelNull[i] || row.label[i] != years.label[i])
                    years.mixed[i] = true;
            }
            yearsLabelSet = true;
            for (int f = 0; f < 4; ++f) {
                const Value& v = row.plain[f];
                if (v.type == kNull) continue;
                yearSumsAny[f] = true;
                if (v.type == kInteger) {
                    yearWhole[f] += v.whole;
                    yearReal[f] += double(v.whole);
                } else {
                    yearSumsWhole[f] = false;
                    yearReal[f] += v.real;
                }
            }
        }
        for (const auto& [period, figures] : moved) {
            all.Add(figures);
            if (!kept.contains(period) && !(noted && m_notes.pairs.contains({name.bytes, period})))
                return Differs(name, period, "缺少汇总");
        }
        if (noted) return true;
        // A product without movements has no totals; one with movements has one row of them.
        if (moved.empty()) return totalRows == 0 || Differs(name, QByteArray(), "多余的合计");
        if (totalRows != 1) return Differs(name, QByteArray(), "合计");
        years.mixed[0] = years.mixed[0] || !yearsLabelSet;
        years.mixed[1] = years.mixed[1] || !yearsLabelSet;
        if (!SameFigures(total, all) || !SameFigures(total, years))
            return Differs(name, QByteArray(), "合计");
        for (int f = 0; f < 4; ++f) {
            yearSums[f].type = !yearSumsAny[f] ? kNull : (yearSumsWhole[f] ? kInteger : kFloat);
            yearSums[f].whole = yearWhole[f];
            yearSums[f].real = yearReal[f];
            if (!SameValue(total.plain[f], yearSums[f], all.movements))
                return Differs(name, QByteArray(), kFigures[f]);
        }
        return true;
    }

    // A sum with an odd number among its own (NULL, a text, a number too large or with more
    // places) against what sum() gives over its movements.
    bool OddSumIs(const Name& name, const QByteArray& period, int figure, const Value& kept,
                  qint64 terms) {
        // The name and the key as the book keeps them, byte for byte: a name that is a blob
        // stays one, and a text is not mended on its way through a QString.
        const auto bytes = [](const QByteArray& value) {
            return QStringLiteral("X'%1'").arg(QLatin1String(value.toHex()));
        };
        const auto text = [&](const QByteArray& value) {
            return QStringLiteral("CAST(%1 AS TEXT)").arg(bytes(value));
        };
        CppSQLite3Query q = m_db.execQuery(
            QStringLiteral("SELECT sum(S.%1) FROM (SELECT %6 AS ProductName, %7 AS Period) D "
                           "JOIN Stocks S%2 ON S.ProductName = D.ProductName AND %3 WHERE %4 "
                           "AND %5 = D.Period;")
                .arg(QLatin1String(kFigures[figure]), Indexed(m_db, m_kind.byProduct),
                     InNotedPeriod(), m_kind.Rows(QStringLiteral("S.")),
                     PeriodOf(QStringLiteral("S.BillDate")),
                     name.rank == RankOf(kBlob) ? bytes(name.bytes) : text(name.bytes),
                     text(period)));
        return !q.eof() && SameValue(kept, ValueOf(q, 0), terms);
    }

    CppSQLite3DB& m_db;
    const Kind& m_kind;
    const Notes& m_notes;
    const std::atomic<bool>* m_stop;
    CppSQLite3Query m_ledger, m_years, m_totals;
    qint64 m_nRows = 0;
};

// Whether the sums hold what the ledger's movements give, apart from the noted years (and
// their products' totals), all in the caller's snapshot.
bool SumsMatchLedger(CppSQLite3DB& db, const std::atomic<bool>* stop) {
    Notes notes;
    CppSQLite3Query q =
        db.execQuery(QStringLiteral("SELECT ProductName, Period FROM %1;").arg(kDirty));
    for (; !q.eof(); q.nextRow()) {
        const QByteArray name = q.fieldUtf8(0).toByteArray();
        notes.pairs.insert({name, q.fieldUtf8(1).toByteArray()});
        notes.products.insert(name);
    }
    q.finalize();
    for (const Kind* kind : {&Moves(), &Sales()})
        if (!SumsCheck(db, *kind, notes, stop).Run()) return false;
    return true;
}

// ---- Making the sums a piece at a time

// The condition that a product (its name in the column) lies in the range from ?1 (without
// one: from the first product) up to ?2 (not included; without one: to the last).
QString InRange(const QString& column, bool from, bool to) {
    QStringList parts{QStringLiteral("%1 IS NOT NULL").arg(column)};
    if (from) parts << QStringLiteral("%1 >= ?1").arg(column);
    if (to) parts << QStringLiteral("%1 < ?2").arg(column);
    return parts.join(QStringLiteral(" AND "));
}

// A text after every text that starts with the one given (short of texts that go on with the
// last character there is).
QString PastTextsOf(const QString& prefix) { return prefix + QChar(0xFFFF); }

// The next piece of a build, by the movements of the product index: a range of whole products
// holding about rows movements, ending at a text name (a name of another kind, a blob, sorts
// after every text and falls into the last range); or a product alone that has more.
struct Range {
    bool last = false;    // to the last product
    bool single = false;  // first alone, to be made a few years at a time
    QString first, to;
};

// Whether a text sorts after another as the book compares them.
bool TextAfter(CppSQLite3DB& db, const QString& text, const QString& other) {
    CppSQLite3Statement st = db.compileStatement(QStringLiteral("SELECT ?1 > ?2;"));
    st.bind(1, text);
    st.bind(2, other);
    return st.execQuery().getIntField(0) == 1;
}

Range NextRange(CppSQLite3DB& db, bool hasFrom, const QString& from, int rows) {
    const QString moves =
        QStringLiteral("FROM Stocks%1 WHERE %2 AND typeof(ProductName) = 'text' AND ")
            .arg(Indexed(db, Moves().byProduct), Moves().Rows());
    const auto name = [&](const QString& where, const QString& bound, int offset) {
        CppSQLite3Statement st = db.compileStatement(
            QStringLiteral("SELECT ProductName %1%2 ORDER BY ProductName LIMIT 1 OFFSET %3;")
                .arg(moves, where, QString::number(offset)));
        if (!bound.isNull()) st.bind(1, bound);
        CppSQLite3Query q = st.execQuery();
        return q.eof() ? std::optional<QString>() : std::optional<QString>(q.getStringField(0));
    };
    Range range;
    const QString start = InRange(QStringLiteral("ProductName"), hasFrom, false);
    const std::optional<QString> end = name(start, hasFrom ? from : QString(), rows);
    const std::optional<QString> first = name(start, hasFrom ? from : QString(), 0);
    range.last = !end || !first;
    if (range.last) return range;
    range.first = *first;
    range.single = *first == *end;
    if (range.single) {
        const std::optional<QString> next = name(QStringLiteral("ProductName > ?1"), *first, 0);
        range.last = !next;
        range.to = next.value_or(QString());
    } else {
        range.to = *end;
    }
    // Each range ends after the one before.
    if (!range.last && hasFrom) range.last = !TextAfter(db, range.to, from);
    return range;
}

// The end of the next few years of one product's days from ?2, holding about rows movements:
// the text of a year ('2021', before every day of it), or past every day of the year (or text)
// where one alone holds more; false when the days reach the product's last.
bool NextDays(CppSQLite3DB& db, const QString& product, bool hasFrom, const QString& from, int rows,
              QString& to) {
    const auto prefix = [&](int offset) {
        CppSQLite3Statement st = db.compileStatement(
            QStringLiteral("SELECT substr(BillDate, 1, 4) FROM Stocks%1 WHERE %2 AND ProductName "
                           "= ?1 AND BillDate IS NOT NULL%3 ORDER BY BillDate LIMIT 1 OFFSET %4;")
                .arg(Indexed(db, Moves().byProduct), Moves().Rows(),
                     hasFrom ? QStringLiteral(" AND BillDate >= ?2") : QString(),
                     QString::number(offset)));
        st.bind(1, product);
        if (hasFrom) st.bind(2, from);
        CppSQLite3Query q = st.execQuery();
        return q.eof() ? std::optional<QString>() : std::optional<QString>(q.getStringField(0));
    };
    const std::optional<QString> end = prefix(rows);
    if (!end) return false;
    to = *end == prefix(0).value_or(QString()) ? PastTextsOf(*end) : *end;
    return true;
}

// A piece of a build: which ledger rows, rows of the sums and of their totals and notes it
// makes anew, and the values of the parameters of those conditions.
struct Piece {
    QString ledger;  // of Stocks S
    QString years;   // of the sums per year and of the notes
    QString totals;  // of the sums per year (Y) whose products' totals are made anew
    QString totalsRows;
    std::vector<std::pair<int, QString>> values;
};

// Whole products, from ?1 (when from) to ?2 (when to).
Piece ProductsPiece(bool from, const QString& first, bool to, const QString& end) {
    Piece piece;
    piece.ledger = QStringLiteral("S.BillDate IS NOT NULL AND ") +
                   InRange(QStringLiteral("S.ProductName"), from, to);
    piece.years = InRange(QStringLiteral("ProductName"), from, to);
    piece.totals = InRange(QStringLiteral("Y.ProductName"), from, to);
    piece.totalsRows = piece.years;
    if (from) piece.values.push_back({1, first});
    if (to) piece.values.push_back({2, end});
    return piece;
}

// The products after one made alone (?1), up to the next range (?2, not included, when to):
// the ranges end at products with movements, and a product between two of them may have sales
// only (rows without a kind), or sums of its own left from before, as may names of another kind
// than a text after the last range.
Piece ProductsAfter(const QString& product, bool to, const QString& end) {
    Piece piece;
    const QString within = to ? QStringLiteral("ProductName > ?1 AND ProductName < ?2")
                              : QStringLiteral("ProductName > ?1");
    piece.ledger = QStringLiteral("S.BillDate IS NOT NULL AND S.") + within;
    piece.years = piece.totalsRows = within;
    piece.totals = QStringLiteral("Y.") + within;
    piece.values.push_back({1, product});
    if (to) piece.values.push_back({2, end});
    return piece;
}

// The days of one product (?1) from ?2 (when from) to ?3 (when to): whole years, and days kept
// apart whose texts lie there.
Piece DaysPiece(const QString& product, bool from, const QString& first, bool to,
                const QString& end) {
    Piece piece;
    const auto within = [&](const QString& text) {
        QString condition;
        if (from) condition += QStringLiteral(" AND %1 >= ?2").arg(text);
        if (to) condition += QStringLiteral(" AND %1 < ?3").arg(text);
        return condition;
    };
    piece.ledger = QStringLiteral("S.ProductName = ?1 AND S.BillDate IS NOT NULL") +
                   within(QStringLiteral("S.BillDate"));
    piece.years =
        QStringLiteral("ProductName = ?1 AND ((Period < 'D'%1) OR (Period >= 'D'%2))")
            .arg(within(QStringLiteral("Period")), within(QStringLiteral("substr(Period, 2)")));
    piece.totals = QStringLiteral("Y.ProductName = ?1");
    piece.totalsRows = QStringLiteral("ProductName = ?1");
    piece.values.push_back({1, product});
    if (from) piece.values.push_back({2, first});
    if (to) piece.values.push_back({3, end});
    return piece;
}

// Makes the sums of a piece from its movements, its products' totals from their years, and
// forgets its notes, in the caller's transaction.
void MakePiece(CppSQLite3DB& db, const Piece& piece) {
    const auto run = [&](const QString& sql) {
        CppSQLite3Statement st = db.compileStatement(sql);
        // Each statement takes the values of the parameters it has (one digit each).
        for (const auto& [index, value] : piece.values)
            if (sql.contains(QStringLiteral("?%1").arg(index))) st.bind(index, value);
        st.execDML();
    };
    for (const Kind* kind : {&Moves(), &Sales()}) {
        run(QStringLiteral("DELETE FROM %1 WHERE %2;").arg(kind->table, piece.years));
        run(QStringLiteral("INSERT INTO %1 %2;")
                .arg(kind->table, LedgerSums(db, *kind, piece.ledger)));
        run(QStringLiteral("DELETE FROM %1 WHERE %2;").arg(kind->totals, piece.totalsRows));
        run(QStringLiteral("INSERT INTO %1 %2;")
                .arg(kind->totals, TotalsSelect(kind->table, piece.totals)));
    }
    run(QStringLiteral("DELETE FROM %1 WHERE %2;").arg(kDirty, piece.years));
}

// Makes the next piece of the build: a range of products, or the next years of a product that
// has more movements than a range; the last leaves the sums Ready.
void BuildRange(CppSQLite3DB& db, CProductBLL::YearSumsWork& work, qint64 generation) {
    if (work.generation != generation) {
        work.generation = generation;
        work.started = false;
        work.next.clear();
        work.inProduct = false;
    }
    CSavepoint unit(db);
    qint64 now = 0;
    if (ReadState(db, &now) != State::Building || now != generation) return;
    const int rows = std::max(1, work.batchRows);
    bool productsDone = false, buildDone = false;
    if (!work.inProduct) {
        const Range range = NextRange(db, work.started, work.next, rows);
        if (range.single) {
            // One product alone holds more than a range: its years go a few at a time. The
            // products before it and after the last range (sales only, or a product whose
            // movements a save took away since that range was planned) get a piece of their own.
            MakePiece(db, ProductsPiece(work.started, work.next, true, range.first));
            work.inProduct = true;
            work.product = range.first;
            work.productLast = range.last;
            work.afterProduct = range.to;
            work.daysStarted = false;
            work.days.clear();
        } else {
            MakePiece(db, ProductsPiece(work.started, work.next, !range.last, range.to));
            buildDone = range.last;
            work.started = true;
            work.next = range.to;
        }
    }
    if (work.inProduct) {
        QString to;
        // Days that are no texts (blobs, after every text) give no end past the last one:
        // the rest of the product is then made in one piece.
        const bool more = NextDays(db, work.product, work.daysStarted, work.days, rows, to) &&
                          (!work.daysStarted || TextAfter(db, to, work.days));
        MakePiece(db, DaysPiece(work.product, work.daysStarted, work.days, more, to));
        work.daysStarted = true;
        work.days = to;
        productsDone = !more;
        buildDone = productsDone && work.productLast;
        if (productsDone) MakePiece(db, ProductsAfter(work.product, !buildDone, work.afterProduct));
    }
    if (buildDone) SetState(db, State::Ready, generation);
    unit.release();
    ++work.ranges;
    if (productsDone) {
        work.started = true;
        work.next = work.afterProduct;
        work.inProduct = false;
    }
}

// Compares the sums with the ledger in one snapshot: equal, they are Ready; else they are
// emptied to be built anew.
void CheckSums(CppSQLite3DB& db, CProductBLL::YearSumsWork& work, qint64 generation) {
    bool same = false;
    {
        ReadSnapshot snapshot(db);
        qint64 now = 0;
        if (ReadState(db, &now) != State::Checking || now != generation) return;
        same = SumsMatchLedger(db, work.stop);
    }
    CSavepoint unit(db);
    qint64 now = 0;
    if (ReadState(db, &now) != State::Checking || now != generation) return;
    if (same) {
        SetState(db, State::Ready, generation);
    } else {
        MakeEmptySumTables(db);
        db.execDML(QStringLiteral("DELETE FROM %1;").arg(kDirty));
        SetState(db, State::Building, generation + 1);
    }
    unit.release();
    ++work.checks;
    if (!same) ++work.mismatches;
}

// Sums again a batch of the noted years (as many as hold about rows movements, at least one),
// in name order, so that a product's totals are made last from all its years.
bool SumNotedBatch(CppSQLite3DB& db, CProductBLL::YearSumsWork& work) {
    if (db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1);").arg(kDirty)) == 0)
        return false;
    CSavepoint unit(db);
    if (ReadState(db) != State::Ready) return true;
    const QString batch = QStringLiteral("temp.YearSumsBatch");
    db.execDML(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS YearSumsBatch (ProductName TEXT NOT "
                              "NULL, Period TEXT NOT NULL, PRIMARY KEY (ProductName, Period)) "
                              "WITHOUT ROWID; DELETE FROM %1;")
                   .arg(batch));
    db.execDML(QStringLiteral(
                   "INSERT INTO %1 SELECT ProductName, Period FROM (SELECT D.ProductName, "
                   "D.Period, sum(coalesce(M.Movements, 0) + coalesce(A.Movements, 0)) OVER (ORDER "
                   "BY D.ProductName, D.Period ROWS UNBOUNDED PRECEDING) - coalesce(M.Movements, "
                   "0) - coalesce(A.Movements, 0) AS Before FROM (SELECT ProductName, Period "
                   "FROM %2 ORDER BY ProductName, Period LIMIT %5) D LEFT JOIN %3 M ON "
                   "M.ProductName = D.ProductName AND M.Period = D.Period LEFT JOIN %4 A ON "
                   "A.ProductName = D.ProductName AND A.Period = D.Period) WHERE Before < %5;")
                   .arg(batch, kDirty, Moves().table, Sales().table,
                        QString::number(std::max(1, work.batchRows))));
    SumNotedYears(db, batch);
    unit.release();
    ++work.notedBatches;
    return true;
}

}  // namespace

QString CProductBLL::SaleRowsOf() {
    // A sale row: an opening row ("期初") is stock, not a sale, whatever an old file put in it.
    // The indexes and the queries state it in the same words, as SQLite takes a partial index
    // only for a query that does.
    return QStringLiteral("%1OutCount <> 0 AND %1BillType IS NOT '期初'");
}

QString CProductBLL::LedgerYearSumsSql(CppSQLite3DB& db, bool sales) {
    return LedgerSums(db, sales ? Sales() : Moves(),
                      QStringLiteral("S.ProductName IS NOT NULL AND S.BillDate IS NOT NULL"));
}

QString CProductBLL::YearTotalsSql(const QString& years) { return TotalsSelect(years, QString()); }

CProductBLL::YearSumsState CProductBLL::YearSumsStateOf(CppSQLite3DB& db) {
    try {
        return ReadState(db);
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("YearSumsStateOf  \r\n%1").arg(e.errorMessage()));
        return YearSumsState::None;
    }
}

CProductBLL::YearSumsState CProductBLL::OpenYearSums(CppSQLite3DB& db) {
    if (!db.tableExists(QStringLiteral("Stocks"))) return YearSumsState::None;
    qint64 generation = 0;
    const State state = ReadState(db, &generation);
    if (state == State::Checking || state == State::Building) return state;
    CSavepoint unit(db);
    State next = State::Checking;
    if (state == State::None) {
        // Made again whole: sums whose triggers were missing for a while may miss writes.
        next = db.execScalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM Stocks);")) == 0
                   ? State::Ready
                   : State::Building;
        MakeEmptyYearSums(db, next);
    } else {
        SetState(db, State::Checking, generation + 1);
    }
    unit.release();
    return next;
}

void CProductBLL::ForgetYearSums(CppSQLite3DB& db) {
    // Without their state the sums no longer stand; the rest goes when they are made again.
    for (const char* name : kTriggerNames)
        db.execDML(QStringLiteral("DROP TRIGGER IF EXISTS %1;").arg(QLatin1String(name)));
    db.execDML(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(kState));
}

bool CProductBLL::StepYearSums(CppSQLite3DB& db, YearSumsWork& work) {
    if (!db.tableExists(QStringLiteral("Stocks"))) return false;
    if (ClearSetAside(db, work.batchRows)) return true;
    qint64 generation = 0;
    switch (ReadState(db, &generation)) {
        case State::None:
            OpenYearSums(db);
            return true;
        case State::Checking:
            CheckSums(db, work, generation);
            return true;
        case State::Building:
            BuildRange(db, work, generation);
            return true;
        case State::Ready:
            break;
    }
    return SumNotedBatch(db, work);
}

void CProductBLL::EnsureYearSums(CppSQLite3DB& db, YearSumsWork* work) {
    if (!db.tableExists(QStringLiteral("Stocks"))) return;
    YearSumsWork own;
    YearSumsWork& w = work ? *work : own;
    OpenYearSums(db);
    while (StepYearSums(db, w)) {
    }
}

void CProductBLL::EmptyLedger(CppSQLite3DB& db) {
    // With a trigger on it SQLite deletes a ledger row by row, each noted for summing again:
    // half a million rows and their eight indexes take many seconds, where without one it
    // drops their pages at once. Nothing is left to sum, so the sums go with the rows (Ready,
    // and a check or build under way has nothing more to do) and the triggers come back as
    // they were, all in the caller's transaction.
    qint64 generation = 0;
    const bool stand = ReadState(db, &generation) != State::None;
    if (stand)
        for (const char* name : kTriggerNames)
            db.execDML(QStringLiteral("DROP TRIGGER %1;").arg(QLatin1String(name)));
    db.execDML(QStringLiteral("DELETE FROM Stocks;"));
    // Sums of an earlier make still being cleared go too: an emptied book keeps no figures.
    for (const Kind* kind : {&Moves(), &Sales()})
        for (const QString& table : {kind->table, kind->totals})
            db.execDML(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(AsideOf(table)));
    if (!stand) return;
    for (const QString& table : SumTables())
        db.execDML(QStringLiteral("DELETE FROM %1;").arg(table));
    SetState(db, State::Ready, generation + 1);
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
        if (ReadState(db) != State::Ready) return false;
        // The noted years and the movements they hold as last summed (a year new to the sums
        // counts none): summed here only while that takes a moment, else the views read the
        // movements and the program's thread sums them in batches.
        CppSQLite3Query q = db.execQuery(
            QStringLiteral("SELECT count(*), total(coalesce(M.Movements, 0) + "
                           "coalesce(A.Movements, 0)) FROM (SELECT ProductName, Period FROM %1 "
                           "LIMIT %2) D LEFT JOIN %3 M ON M.ProductName = D.ProductName AND "
                           "M.Period = D.Period LEFT JOIN %4 A ON A.ProductName = D.ProductName "
                           "AND A.Period = D.Period;")
                .arg(kDirty, QString::number(kFreshPairs + 1), Moves().table, Sales().table));
        const qint64 pairs = q.getInt64Field(0);
        const double rows = q.getFloatField(1);
        q.finalize();
        if (pairs == 0) return true;
        if (pairs > kFreshPairs || rows > kFreshRows) return false;
        CSavepoint savepoint(db);
        SumNotedYears(db, kDirty);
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
