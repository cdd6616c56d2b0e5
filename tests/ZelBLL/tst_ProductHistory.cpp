#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "CSaleBill.h"
#include "TestFolder.h"

namespace {

// A new book in a folder of its own.
class ProductHistory : public ::testing::Test {
protected:
    bool Open() { return m_app.OpenDatabase() && m_app.CreateTable(); }

    TestFolder m_dir;
    CAppDatabase m_app{m_dir.path()};
};

}  // namespace

// An entry row re-states its product's barcode and unit on every earlier row of the product.
// Rows that already agree are skipped for speed; the outcome must stay the same, NULL
// barcodes and units of older rows included.
TEST_F(ProductHistory, EntryRowCarriesBarcodeAndUnitIntoEarlierRows) {
    ASSERT_TRUE(Open());
    CppSQLite3DB& db = m_app.m_db;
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

// The rows that disagree are found as ranges around the product's new barcode and unit: a
// barcode or unit that sorts before or after the new one, or none at all, is re-stated on
// every table; other products' rows are left as they are.
TEST_F(ProductHistory, EveryDisagreeingBarcodeAndUnitIsRestatedWhereverItSorts) {
    ASSERT_TRUE(Open());
    CppSQLite3DB& db = m_app.m_db;
    CSaleBill bill;
    int product = -1, project = -1, customer = -1;
    int day = 0;
    auto entry = [&](bool income, const char* name, const char* code, const char* unit) {
        const QString date = QString("2024-02-%1").arg(++day, 2, 10, QChar('0'));
        const std::vector<BillDetailRow> rows{{code, name, unit, "1", "3", "3", ""}};
        if (income)
            bill.addIncome(db, "卖货收款", "3", date, product, project, customer, "零售客户", rows,
                           QString("SRD_%1").arg(day));
        else
            bill.addPayout(db, "进货付款", "3", date, product, project, customer, "批发商", rows,
                           QString("JHD_%1").arg(day));
    };
    entry(false, "绿茶", "111", "盒");
    entry(true, "绿茶", "111", "盒");
    entry(true, "红茶", "777", "罐");
    // Older rows as an earlier version or an import may have left them.
    struct Stored {
        const char* code;  // nullptr: NULL
        const char* unit;
    };
    const Stored stored[] = {{"000", "盒"}, {"999", "盒"},    {nullptr, "盒"}, {"555", "A"},
                             {"555", "龘"}, {"555", nullptr}, {"555", "盒"}};
    for (const Stored& s : stored) {
        const QString code = s.code ? QString("'%1'").arg(s.code) : QString("NULL");
        const QString unit = s.unit ? QString("'%1'").arg(s.unit) : QString("NULL");
        for (const char* table : {"IncomeDetail", "PayoutDetail"})
            db.execDML(QString("update %1 set productCode=%2, unit=%3 where productName='绿茶';")
                           .arg(table, code, unit));
        db.execDML(QString("update Stocks set ProductCode=%1, UnitName=%2 where "
                           "ProductName='绿茶';")
                       .arg(code, unit));
        entry(true, "绿茶", "555", "盒");
        SCOPED_TRACE(QString("stored %1 %2").arg(code, unit).toStdString());
        for (const char* sql : {"select count(*) from IncomeDetail where productName='绿茶' and "
                                "(productCode is not '555' or unit is not '盒')",
                                "select count(*) from PayoutDetail where productName='绿茶' and "
                                "(productCode is not '555' or unit is not '盒')",
                                "select count(*) from Stocks where ProductName='绿茶' and "
                                "(ProductCode is not '555' or UnitName is not '盒')"})
            EXPECT_EQ(db.execScalar(sql), 0) << sql;
    }
    EXPECT_EQ(db.execScalar("select count(*) from IncomeDetail where productName='红茶' and "
                            "(productCode is not '777' or unit is not '罐')"),
              0);
    EXPECT_EQ(db.execScalar("select count(*) from Stocks where ProductName='红茶' and "
                            "(ProductCode is not '777' or UnitName is not '罐')"),
              0);
    EXPECT_GT(db.execScalar("select count(*) from Stocks where ProductName='红茶'"), 0);
}
