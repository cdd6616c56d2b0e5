#include "CProductBLL.h"

#include "CSafeQuery.h"

// Only sale rows are read, through the index of sale rows (idxStocksSales), which holds every
// column the sums need in product order: no sort and no visit to the table. Its condition is
// repeated here word for word, as SQLite takes a partial index only for a query that states it.
CppSQLite3Query CProductBLL::querySalesRanking(CppSQLite3DB& db, QString dateFrom, QString dateTo) {
    const QString sql = QStringLiteral(
        "select P.searchCode ,B.* from ( select ProductName,productCode,unitName,"
        "sum(InAmount) as Inmoney , sum(Incount) as Innum , sum(OutCount) as Outnum ,"
        "sum(SaleAmount) as Outmoney from Stocks where BillDate >= ?1 and BillDate <= ?2 and "
        "OutCount <> 0 and BillType <> '期初' group by ProductName) B join Product P on "
        "P.ProductName = B.ProductName");
    return CSafeQuery::RunBound(db, sql, {dateFrom, dateTo},
                                QStringLiteral("获取stock信息错误\r\n"));
}
