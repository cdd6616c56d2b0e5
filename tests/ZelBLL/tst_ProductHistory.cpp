#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "CSaleBill.h"
#include "TestFolder.h"

// An entry row re-states its product's barcode and unit on every earlier row of the product.
// Rows that already agree are skipped for speed; the outcome must stay the same, NULL
// barcodes and units of older rows included.
TEST(ProductHistory, EntryRowCarriesBarcodeAndUnitIntoEarlierRows) {
    TestFolder dir;
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase());
    ASSERT_TRUE(app.CreateTable());
    CppSQLite3DB& db = app.m_db;
    CSaleBill bill;
    int product = -1, project = -1, customer = -1;
    auto sale = [&](const char* code, const char* unit, const char* day) {
        bill.addIncome(db, "卖货收款", "6", day, product, project, customer, "零售客户",
                       {{code, "绿茶", unit, "2", "3", "6", ""}}, QString("SRD_%1").arg(day));
    };
    sale("111", "盒", "2024-01-01");
    sale("111", "盒", "2024-01-02");
    db.execDML(
        "update IncomeDetail set productCode=NULL where id=1;"
        "update Stocks set UnitName=NULL where BillItemID=2 and BillType='出货';");
    sale("111", "盒", "2024-01-03");
    auto texts = [&](const char* sql) { return db.execScalarStr(sql); };
    EXPECT_EQ(texts("select group_concat(productCode||unit,',') from IncomeDetail"),
              "111盒,111盒,111盒");
    EXPECT_EQ(texts("select group_concat(ProductCode||UnitName,',') from Stocks"),
              "111盒,111盒,111盒,111盒");

    sale("222", "罐", "2024-01-04");
    EXPECT_EQ(texts("select group_concat(productCode||unit,',') from IncomeDetail"),
              "222罐,222罐,222罐,222罐");
    EXPECT_EQ(texts("select group_concat(ProductCode||UnitName,',') from Stocks"),
              "222罐,222罐,222罐,222罐,222罐");
}
