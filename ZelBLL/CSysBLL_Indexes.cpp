#include "CSysBLL.h"

#include "CProductBLL.h"

// Every row of the business tables is found by a name or by its entry, never by a key the
// schema indexes; without these an entry row would scan every product, unit and stock row.
// Indexes change no stored value, so they are made on every open of the database.
void CSysBLL::EnsureIndexes(CppSQLite3DB& db) {
    // The product statistics: the movements without the opening rows by date, with every
    // column they sum (a short period is one range of it), and the same in product order (a
    // long period is summed in one pass, no sort). SQLite takes a partial index only for a
    // query that states its condition word for word.
    if (db.tableExists(QStringLiteral("Stocks"))) {
        db.execDML(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idxStocksPeriod ON Stocks(BillDate, ProductName, "
            "OutCount, SaleAmount, InAmount, InCount, ProductCode, UnitName, BillType) WHERE "
            "BillType <> '期初';"));
        db.execDML(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS idxStocksMoves ON Stocks(ProductName, BillDate, "
            "OutCount, SaleAmount, InAmount, InCount, ProductCode, UnitName, BillType) WHERE "
            "BillType <> '期初';"));
        // Those of an earlier version that idxStocksMoves took over: all movements in product
        // order, opening rows included, and the opening rows alone to leave those out again.
        db.execDML(QStringLiteral("DROP INDEX IF EXISTS idxStocksSums;"));
        db.execDML(QStringLiteral("DROP INDEX IF EXISTS idxStocksOpening;"));
    }
    struct Index {
        const char* table;
        const char* name;
        const char* columns;
    };
    static const Index kIndexes[] = {
        {"Product", "idxProductName", "productName"},
        {"Product", "idxProductCode", "productCode"},
        {"Unit", "idxUnitName", "unitName"},
        {"Stocks", "idxStocksProduct", "ProductName, BillType"},
        {"Stocks", "idxStocksItem", "BillItemID, BillType"},
        {"IncomeDetail", "idxIncomeDetailEntry", "incomeId"},
        {"PayoutDetail", "idxPayoutDetailEntry", "payoutId"},
        {"Project", "idxProjectName", "projectName, projectType"},
        {"Customer", "idxCustomerName", "customerName"},
        // The entry lists of a project, of a customer or of all entries, in the lists' order
        // (newest date, then highest id) with the money: a page of a list is one range of an
        // index, and the count and sum of a list never visit the table.
        {"Income", "idxIncomeProjectList", "project, incomeDate, id, money"},
        {"Income", "idxIncomeCustomerList", "customer, incomeDate, id, money"},
        {"Income", "idxIncomeDateList", "incomeDate, id, money"},
        {"Payout", "idxPayoutProjectList", "project, payoutDate, id, money"},
        {"Payout", "idxPayoutCustomerList", "customer, payoutDate, id, money"},
        {"Payout", "idxPayoutDateList", "payoutDate, id, money"},
        // Every entry row re-states its product's barcode and unit on the product's earlier
        // rows; with these the rows that already agree are passed over inside the index. They
        // also find a product's rows by name.
        {"IncomeDetail", "idxIncomeDetailProductUnit", "productName, productCode, unit"},
        {"PayoutDetail", "idxPayoutDetailProductUnit", "productName, productCode, unit"},
        {"Stocks", "idxStocksProductUnit", "ProductName, ProductCode, UnitName"},
        // The product statistics take each product's name and search code from here, then its
        // movements of the period (idxStocksPeriod or idxStocksMoves).
        {"Product", "idxProductNameSearch", "productName, searchCode"},
    };
    // Indexes an earlier version made that the ones above took over: each would only cost
    // every save its upkeep.
    for (const char* old :
         {"idxIncomeCustomer", "idxIncomeProject", "idxIncomeDate", "idxPayoutCustomer",
          "idxPayoutProject", "idxPayoutDate", "idxIncomeDetailProduct", "idxPayoutDetailProduct"})
        db.execDML(QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QString::fromLatin1(old)));
    for (const Index& i : kIndexes) {
        const QString table = QString::fromLatin1(i.table);
        // A table the schema has not made yet gets its index on a later open.
        if (!db.tableExists(table)) continue;
        db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3);")
                       .arg(QString::fromLatin1(i.name), table, QString::fromLatin1(i.columns)));
    }
    // The sales ranking reads sale rows only, through indexes of just those rows.
    CProductBLL::EnsureSalesIndexes(db);
    // The sums per product and year the long periods read, made from the movements the
    // indexes above read in product order: here only what takes a moment (their tables and
    // triggers, and what is left to do), the checking and building off the window's thread.
    CProductBLL::OpenYearSums(db);
}
