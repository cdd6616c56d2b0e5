#include "CSysBLL.h"

// Every row of the business tables is found by a name or by its entry, never by a key the
// schema indexes; without these an entry row would scan every product, unit and stock row.
// Indexes change no stored value, so they are made on every open of the database.
void CSysBLL::EnsureIndexes(CppSQLite3DB& db) {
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
        {"IncomeDetail", "idxIncomeDetailProduct", "productName"},
        {"PayoutDetail", "idxPayoutDetailEntry", "payoutId"},
        {"PayoutDetail", "idxPayoutDetailProduct", "productName"},
        {"Project", "idxProjectName", "projectName, projectType"},
        {"Customer", "idxCustomerName", "customerName"},
        {"Income", "idxIncomeCustomer", "customer"},
        {"Income", "idxIncomeProject", "project"},
        {"Payout", "idxPayoutCustomer", "customer"},
        {"Payout", "idxPayoutProject", "project"},
    };
    for (const Index& i : kIndexes) {
        const QString table = QString::fromLatin1(i.table);
        // A table the schema has not made yet gets its index on a later open.
        if (!db.tableExists(table)) continue;
        db.execDML(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3);")
                       .arg(QString::fromLatin1(i.name), table, QString::fromLatin1(i.columns)));
    }
}
