#pragma once

#include <QSet>
#include <QString>

#include <atomic>

#include "CSumRows.h"
#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// Products, units and stock queries. Holds no state.
class ZELBLL_EXPORT CProductBLL {
public:
    CProductBLL() = default;
    virtual ~CProductBLL() = default;
    CProductBLL(const CProductBLL&) = default;
    CProductBLL& operator=(const CProductBLL&) = default;

    // ---- Products and units
    // A product is known by its name everywhere: entries, detail rows and ledger rows keep its
    // name, barcode and unit as texts. The queries answer an empty result after a database
    // error (logged); the writes say in their comment whether errors reach the caller.

    // Products not deleted whose name, barcode or search code contains the key.
    CppSQLite3Query QueryProductInfo(CppSQLite3DB& db, QString key, QString& errText);
    // The same list as id, productName and searchCode only, in the same order: what a long
    // list is ordered and counted by before its rows are read a part at a time.
    CppSQLite3Query QueryProductOrder(CppSQLite3DB& db, QString key, QString& errText);
    // The fields the product list shows (id, productCode, productName, unit, curStock,
    // inPrice, outPrice, isDelete, searchCode) of the products of a comma-separated id list
    // that are not deleted, in no particular order.
    CppSQLite3Query QueryProductRows(CppSQLite3DB& db, const QString& ids);
    CppSQLite3Query QueryProductByName(CppSQLite3DB& db, QString name);
    // Products not deleted with the barcode; their number goes to count.
    CppSQLite3Query QueryProductByCode(CppSQLite3DB& db, QString code, int& count);
    int QueryProductCountByCode(CppSQLite3DB& db, QString code);
    // productName and id of the products matching the key (cleaned here).
    CppSQLite3Query QueryProductName(CppSQLite3DB& db, QString key, QString& errText);
    CppSQLite3Query QueryProductNameByCode(CppSQLite3DB& db, QString code);
    // The products of a comma-separated id list (digits and commas only).
    CppSQLite3Query queryProductByIds(CppSQLite3DB& db, QString ids);
    // The newest income entry.
    CppSQLite3Query QueryProutByMaxID(CppSQLite3DB& db, QString& errText);
    // id and unitName (as name) of the units matching the key.
    CppSQLite3Query queryUnit(CppSQLite3DB& db, QString key);
    // Sums of purchases and sales per product in the period; with salesOnly only the products
    // sold in it.
    CppSQLite3Query queryStocksByName(CppSQLite3DB& db, QString key, QString dateFrom,
                                      QString dateTo, int salesOnly);
    // The same rows in the same order, read whole.
    CSumRows StockSumsByName(CppSQLite3DB& db, QString key, QString dateFrom, QString dateTo,
                             int salesOnly);
    // The ledger rows of one product in the period, optionally of one company and bill type.
    CppSQLite3Query queryStockforDetail(CppSQLite3DB& db, QString name, QString dateFrom,
                                        QString dateTo, QString company, QString billType);
    // 1 when a product with another id has the name (also on failure), else 0.
    int IsExsitProductName(CppSQLite3DB& db, QString name, int id);
    // Before a delete: -1 no such product, 0 not used by any entry, 1 used with stock 0,
    // 2 used with stock.
    int checkProduct(CppSQLite3DB& db, QString name);
    // Adds a product, revives a deleted one of the name (0), or answers 2 for an active one,
    // updating it first when updateFlag is set. kind: 1 sale, 2 purchase, 3 import.
    // openingStock is the count the product starts with when no entry row follows (0 from the
    // entry path). Errors reach the caller.
    int addProduct(CppSQLite3DB& db, QString name, QString code, double quantity, double inPrice,
                   double outPrice, QString unit, QString remark, int kind, double openingStock,
                   int updateFlag);
    // Changes an existing product as kind says; 0, or -1 after a database error (logged,
    // nothing changed).
    int updateProduct(CppSQLite3DB& db, QString name, QString code, double quantity, double inPrice,
                      double outPrice, QString unit, QString remark, int kind, int deleted);
    // The row editor's record "barcode~name~unit~stock~purchase price~sale price": 0 done,
    // 2 the name is taken, -1 a malformed record, a figure that is not a number (errText
    // says so) or no such product. Database errors reach the caller, nothing changed.
    int UpdateProductInfo(CppSQLite3DB& db, int id, QString record, QString& errText);
    // flag 1 keeps the row as deleted with stock 0, flag 0 removes it with its ledger rows.
    // The status of the delete (0), -1 on failure (nothing changed).
    int DeleteProduct(CppSQLite3DB& db, int id, QString name, int flag);
    // Takes a removed stock out of the ledger (flag 1) or drops the product's ledger (flag 0).
    int doControlStockBll(CppSQLite3DB& db, double stock, QString name, int flag);
    // Adds delta to the product's stock. Errors reach the caller.
    int updateProductStock(CppSQLite3DB& db, QString name, double delta);
    // 2 when the unit exists, else adds it (0). Errors reach the caller.
    int addUnit(CppSQLite3DB& db, QString unitName);
    // The decimal places of quantities and stock (the CountDecimalDot setting, 6 without it).
    // Stored quantities and stock are rounded to them, so sums compare exactly.
    static int CountDecimals(CppSQLite3DB& db);

    // ---- Sales ranking
    // The sales of each product in the period, with the columns of queryStocksByName: one row
    // per product sold in it, in no particular order. Opening rows ("期初") are no sales.
    CppSQLite3Query querySalesRanking(CppSQLite3DB& db, QString dateFrom, QString dateTo);
    // The same rows with only what a ranking shows: ProductName, productCode, unitName,
    // Outnum and Outmoney.
    CppSQLite3Query querySalesSums(CppSQLite3DB& db, QString dateFrom, QString dateTo);
    // The same rows in the same order, read whole.
    CSumRows SalesSumsByName(CppSQLite3DB& db, QString dateFrom, QString dateTo);
    // Makes the indexes of sale rows the ranking reads; a book without them (new, or older)
    // gets them here. Errors reach the caller; the ranking then reads the ledger without them.
    static void EnsureSalesIndexes(CppSQLite3DB& db);
    // The condition of a sale row, %1 standing before each column (an alias and a dot, or
    // nothing).
    static QString SaleRowsOf();

    // ---- Sums per product and year (the long periods of the statistics and the ranking)
    // Where a book's sums stand, kept in the book itself so that every connection, a later
    // start and a start after a crash agree: None (not made, or made by another version),
    // Ready (the long views read them, once the years noted since are summed again), Checking
    // (to be compared with the ledger before they are read again) or Building (being made
    // anew, a range of products at a time). Until they are Ready the views read the movements.
    enum class YearSumsState { None, Ready, Checking, Building };
    // Of the book; None also when that cannot be read.
    static YearSumsState YearSumsStateOf(CppSQLite3DB& db);
    // At every open, quick whatever the size of the book: sums that stand are to be checked
    // again (whatever wrote the book since may have passed the triggers by); missing ones are
    // made empty with their triggers, so that every write from now on is noted, and are to be
    // built (a book without movements has them ready at once). A check or a build left by an
    // earlier run goes on. The state it leaves. Errors reach the caller.
    static YearSumsState OpenYearSums(CppSQLite3DB& db);
    // The book counts as without sums from now on (made anew at the next open), in the
    // caller's transaction: what an update script did may have passed the triggers by.
    static void ForgetYearSums(CppSQLite3DB& db);
    // What the work on a book's sums has got to, from one step to the next.
    struct YearSumsWork {
        // Ledger rows per step: a range of products made, or noted years summed again.
        int batchRows = 4000;
        // Set from another thread, it ends a comparison between two rows (the thread also
        // interrupts the connection's statement, which throws).
        const std::atomic<bool>* stop = nullptr;
        // The build under way: the state's generation it serves and the first product of
        // the next range (none yet before the first); a product that holds more movements
        // than a range is made a few years at a time: whether one is, that product, whether it
        // is the last one, the product after it, and the first day of its next years (none
        // yet before).
        qint64 generation = -1;
        bool started = false;
        QString next;
        bool inProduct = false;
        QString product;
        bool productLast = false;
        QString afterProduct;
        bool daysStarted = false;
        QString days;
        // What the steps did.
        int checks = 0;
        int mismatches = 0;
        int ranges = 0;
        int notedBatches = 0;
    };
    // Does the next short piece of the work the state leaves, each in a short transaction of
    // its own (or a savepoint in the caller's): compares the sums with the ledger (in one read
    // snapshot; equal: Ready, else emptied and Building), makes the sums of the next range of
    // products (the last one leaves them Ready), or sums again a batch of the years noted
    // since. False when nothing is left: the sums are Ready and no year is noted. Errors reach
    // the caller (the work goes on from the state the book keeps).
    static bool StepYearSums(CppSQLite3DB& db, YearSumsWork& work);
    // OpenYearSums and every step to the end, on the caller's connection: the sums are
    // checked (made anew where they disagree with the ledger) and Ready. For tests, benchmarks
    // and tools; the program does the steps on a thread of its own. Errors reach the caller.
    static void EnsureYearSums(CppSQLite3DB& db, YearSumsWork* work = nullptr);
    // Brings Ready sums up to date with the ledger when that takes a moment only (a few
    // noted years); true when the long views may read them now. Never throws.
    static bool FreshYearSums(CppSQLite3DB& db);
    // Deletes every ledger row, and with them the sums (left Ready and empty). Errors reach
    // the caller, whose transaction must then be rolled back.
    static void EmptyLedger(CppSQLite3DB& db);
    // Whether the book has the index (false when that cannot be read).
    static bool HasIndex(CppSQLite3DB& db, const QString& name);
    // The SQL of the sums per product and year that the ledger's movements give (of sales, else
    // of all movements), with the columns of the year tables by name; and of each product's
    // totals from rows with those columns (a table, or a name WITH gives), with the columns of
    // the totals tables. For comparisons of the sums outside the program (benchmarks, tools).
    static QString LedgerYearSumsSql(CppSQLite3DB& db, bool sales);
    static QString YearTotalsSql(const QString& years);

private:
    // Sums per product of a period read from the year sums (sales, or all movements but the
    // opening rows): ProductName, productCode, unitName and each of sums ("column AS name",
    // the column one of InAmount, InCount, OutCount, SaleAmount), in name order. Empty when
    // the year sums cannot serve the period: its ends are no days, the movements to read
    // beside the sums (of the days it leaves out of its first and last year, or holds of them)
    // are many, or the sums are missing.
    static QString YearSumsSql(CppSQLite3DB& db, bool sales, const QString& dateFrom,
                               const QString& dateTo, const QStringList& sums);
    // The ranking's statement: the columns of B (the sums of one product) and P (its product
    // row) to answer, with the purchase sums of the sales or without.
    static CppSQLite3Query QuerySales(CppSQLite3DB& db, const QString& dateFrom,
                                      const QString& dateTo, const QString& columns,
                                      bool purchases);
    // Its text.
    static QString SalesSql(CppSQLite3DB& db, const QString& dateFrom, const QString& dateTo,
                            const QString& columns, bool purchases);
    // Each of sums ("column AS name") as "sum(column) AS name", joined by commas.
    static QString Summed(const QStringList& sums);
    // The statement of queryStocksByName.
    static QString StocksByNameSql(CppSQLite3DB& db, QString key, const QString& dateFrom,
                                   const QString& dateTo, int salesOnly);
    // How many product rows the book has (0 when that cannot be read): the sums per product
    // joined to them give no more rows than that.
    static qsizetype ProductRows(CppSQLite3DB& db);
    // Whether the period holds the first and the last row of a partial index in date order
    // (its condition given word for word, as SQLite takes it only then), so that it holds every
    // row of it and a statement need not test the dates. Testing them is a fifth of the work
    // of a pass over ten years of movements.
    static bool PeriodHoldsAll(CppSQLite3DB& db, const QString& dateIndex, const QString& condition,
                               const QString& dateFrom, const QString& dateTo);
};

// Adds or updates the products of one import, row after row, with what addProduct would do
// for (name, code, quantity, inPrice, outPrice, unit, remark, 3, quantity, 1). An import of
// thousands of rows reads the settings, the product names and the units once and reuses its
// compiled statements, where addProduct asks the database for each of them on every row. The
// book must not change beside it while it lives; it runs inside the caller's transaction,
// which a database error (thrown to the caller) must roll back whole.
class ZELBLL_EXPORT CProductImport {
public:
    explicit CProductImport(CppSQLite3DB& db);  // throws CppSQLite3Exception
    ~CProductImport();
    CProductImport(const CProductImport&) = delete;
    CProductImport& operator=(const CProductImport&) = delete;

    // 0 added (or a deleted product of the name revived), 2 updated; throws on a database error.
    int Add(QString name, QString code, double quantity, double inPrice, double outPrice,
            QString unit, QString remark);

private:
    CppSQLite3DB& m_db;
    int m_nDecimals;
    QSet<QString> m_active;   // names of products not deleted
    QSet<QString> m_deleted;  // names of deleted products
    QSet<QString> m_units;
    CppSQLite3Statement m_addProduct;
    CppSQLite3Statement m_addOpening;
    CppSQLite3Statement m_addUnit;
};
