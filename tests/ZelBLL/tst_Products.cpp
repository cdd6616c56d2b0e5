/*
 * Drives the product layer against a fresh BusinessDatabase in every test and reads the results
 * straight from its tables. Covers adding, reviving and updating a product with its opening ledger
 * row, the unit list, the row editor's tilde record, deletion that keeps or removes rows, and the
 * product, unit and stock queries. The local helpers read one Product row, count the rows of a
 * name, or list one column of a query. LogText rebuilds the log so tests can check that failures
 * were written to it. A final test checks that the statements on the entry path use indexes
 * instead of full scans.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "BusinessDatabase.h"
#include "CZazizIva.h"

namespace {

// Defaults of 0 and empty text are what a missing product reads as, so id 0 stands for "no such
// row".
struct ProductRow {
    int id = 0;
    QString code;
    QString unit;
    QString searchCode;
    double stock = 0;
    double inPrice = 0;
    double outPrice = 0;
    int isDelete = 0;
};

// Reads the first Product row of the name without filtering on isDelete, so tests can see a
// deleted product and its isDelete flag. The name is pasted into the SQL, and the names used here
// contain no quote.
ProductRow Product(BusinessDatabase& b, const QString& name) {
    ProductRow p;
    CppSQLite3Query q =
        b.db().execQuery(QString("select * from Product where productName='%1'").arg(name));
    if (q.eof()) return p;
    p.id = q.getIntField("id");
    p.code = q.fieldValue("productCode");
    p.unit = q.fieldValue("unit");
    p.searchCode = q.fieldValue("searchCode");
    p.stock = q.getFloatField("curStock");
    p.inPrice = q.getFloatField("inPrice");
    p.outPrice = q.getFloatField("outPrice");
    p.isDelete = q.getIntField("isDelete");
    return p;
}

// Counts deleted and live rows alike. Tests use it to show that reviving or updating never adds a
// second row with the same name.
int Rows(BusinessDatabase& b, const QString& name) {
    return b.count(QString("select count(*) from Product where productName='%1'").arg(name));
}

// Reads log1.txt from the test program folder as UTF-16 code units after skipping its first two
// bytes. For example, 10 bytes give (10 − 2) / 2 = 4 units. It then appends the text that is still
// buffered. If the file cannot be opened, only the buffered text is returned.
QString LogText() {
    QFile log(TestProgramFolder() + "log1.txt");
    if (!log.open(QIODevice::ReadOnly)) return CZazizIva::GetBufferedText();
    const QByteArray bytes = log.readAll();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2) +
           CZazizIva::GetBufferedText();
}

// Keeps the query's own row order, unlike a sorted listing, so tests here check order too.
QStringList Column(CppSQLite3Query q, const char* column) {
    QStringList values;
    for (; !q.eof(); q.nextRow()) values << q.fieldValue(column);
    return values;
}

}  // namespace

TEST(AddProduct, NewProductStartsWithItsOpeningRow) {
    struct Case {
        int kind;
        double quantity;
        double opening;
        double stock;
    };
    // kind 1 subtracts the quantity as a sale (0 − 3 = −3) unless an opening stock is stated, in
    // which case the opening is the stock (5). kind 2 adds the quantity. In every case the opening
    // row records the stated opening.
    const Case cases[] = {
        {1, 3, 0, -3},  // a sale of a product not known yet
        {1, 3, 5, 5},   // a stated opening stock is the stock
        {2, 3, 0, 3},    {2, 7, 7, 7},    {3, 4, 4, 4},
        {2, -2, -2, -2}, {1, -2, -2, -2},  // quick add while selling, with a negative stock
    };
    for (const Case& c : cases) {
        BusinessDatabase b;
        CProductBLL product;
        EXPECT_EQ(product.addProduct(b.db(), "可口可乐 330ml", "6901", c.quantity, 1.5, 2.5, "瓶",
                                     "冷藏", c.kind, c.opening, 1),
                  0);
        const ProductRow p = Product(b, "可口可乐 330ml");
        EXPECT_DOUBLE_EQ(p.stock, c.stock) << c.kind << " " << c.quantity << " " << c.opening;
        EXPECT_DOUBLE_EQ(b.opening("可口可乐 330ml"), c.opening);
        // The search code keeps the typed " 330ml" part unchanged after the letters.
        EXPECT_EQ(p.searchCode, "KKKL 330ml");
        EXPECT_EQ(p.code, "6901");
        EXPECT_DOUBLE_EQ(p.inPrice, 1.5);
        EXPECT_DOUBLE_EQ(p.outPrice, 2.5);
        EXPECT_EQ(b.text("select remark from Product"), "冷藏");
        // The opening ledger row takes the purchase price 1.5.
        EXPECT_DOUBLE_EQ(b.number("select LastPrice from Stocks"), 1.5);
        // The new unit joined the unit list.
        EXPECT_EQ(b.count("select count(*) from Unit where unitName='瓶'"), 1);
    }
}

TEST(AddProduct, ActiveProductIsUpdatedOnlyWithTheFlag) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "茶", "1", 10, 3, 5, "盒", "", 2, 10, 0);

    // With the last argument 0, an active product of the same name is left as it is and the answer
    // is 2.
    EXPECT_EQ(product.addProduct(b.db(), "茶", "2", 4, 0, 9, "罐", "x", 1, 0, 0), 2);
    ProductRow p = Product(b, "茶");
    EXPECT_DOUBLE_EQ(p.stock, 10);
    EXPECT_EQ(p.code, "1");

    // With the flag set, the kind-1 call sells 4 (10 − 4 = 6), replaces the barcode and unit, and
    // keeps the product's own sale price 5 rather than 9.
    EXPECT_EQ(product.addProduct(b.db(), "茶", "2", 4, 0, 9, "罐", "x", 1, 0, 1), 2);
    p = Product(b, "茶");
    EXPECT_DOUBLE_EQ(p.stock, 6);
    EXPECT_EQ(p.code, "2");
    EXPECT_EQ(p.unit, "罐");
    EXPECT_DOUBLE_EQ(p.outPrice, 5);  // the product has its own sale price
    EXPECT_EQ(Rows(b, "茶"), 1);
    // The barcode and unit follow into the ledger.
    EXPECT_EQ(b.text("select ProductCode || UnitName from Stocks where ProductName='茶'"), "2罐");

    // A purchase raises the stock and records the purchase price.
    EXPECT_EQ(product.addProduct(b.db(), "茶", "2", 1.5, 3.2, 0, "罐", "", 2, 0, 1), 2);
    p = Product(b, "茶");
    EXPECT_DOUBLE_EQ(p.stock, 7.5);
    EXPECT_DOUBLE_EQ(p.inPrice, 3.2);
    EXPECT_DOUBLE_EQ(p.outPrice, 5);
}

// The barcode and unit reach every ledger row of the product, whatever its kind: the opening
// row, sales and purchases, and a row of an old book that names no kind.
TEST(AddProduct, BarcodeAndUnitReachEveryLedgerRow) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "茶", "1", 10, 3, 5, "盒", "", 2, 10, 0);
    // Raw ledger rows of each kind, including a NULL BillType as an old book may hold, all
    // carrying the old barcode 1 and unit 盒.
    for (const char* kind : {"'出货'", "'进货'", "null"})
        b.db().execDML(QString("insert into Stocks(BillType,ProductName,ProductCode,UnitName) "
                               "values(%1,'茶','1','盒');")
                           .arg(kind));
    // Another product's rows stay as they are.
    b.db().execDML(
        "insert into Stocks(BillType,ProductName,ProductCode,UnitName) "
        "values('出货','咖啡','1','盒');");

    EXPECT_EQ(product.addProduct(b.db(), "茶", "2", 1, 0, 9, "罐", "", 1, 0, 1), 2);
    EXPECT_EQ(Column(b.db().execQuery("select ifnull(BillType,'-') || ProductCode || UnitName "
                                      "as k from Stocks where ProductName='茶' order by id"),
                     "k"),
              QStringList({"期初2罐", "出货2罐", "进货2罐", "-2罐"}));
    EXPECT_EQ(b.text("select ProductCode || UnitName from Stocks where ProductName='咖啡'"), "1盒");
}

TEST(AddProduct, SalePricesOfASale) {
    struct Case {
        double storedOut;
        double storedIn;
        double expectOut;
        double expectIn;
    };
    // A stored sale price of 0 is replaced by the sale's price 8. Any nonzero price, even 0.5, is
    // kept. The purchase price is never taken from a sale.
    const Case cases[] = {
        {0, 3, 8, 3},      // no sale price yet: the sale's price; the purchase price stays
        {0.5, 3, 0.5, 3},  // half a yuan is a price of its own
        {1.5, 3, 1.5, 3},
    };
    for (const Case& c : cases) {
        BusinessDatabase b;
        CProductBLL product;
        product.addProduct(b.db(), "糖", "", 0, c.storedIn, c.storedOut, "", "", 2, 0, 0);
        b.recordEntry(true, {{"糖", 2, 8}});
        const ProductRow p = Product(b, "糖");
        EXPECT_DOUBLE_EQ(p.outPrice, c.expectOut) << c.storedOut;
        EXPECT_DOUBLE_EQ(p.inPrice, c.expectIn) << c.storedOut;
        EXPECT_DOUBLE_EQ(p.stock, -2);
    }
    // The quick add while selling may state a purchase price; it is kept.
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "糖", "", 0, 0, 0, "", "", 2, 0, 0);
    // A kind-1 update on a product whose prices are both 0 keeps the stated purchase price 2.2 and
    // takes 4 as the sale price.
    product.updateProduct(b.db(), "糖", "", 1, 2.2, 4, "", "", 1, 0);
    EXPECT_DOUBLE_EQ(Product(b, "糖").inPrice, 2.2);
    EXPECT_DOUBLE_EQ(Product(b, "糖").outPrice, 4);
}

TEST(AddProduct, ImportSetsTheStockAndMovesTheOpeningCount) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "纸巾", "", 4, 1, 2, "包", "", 2, 4, 0);
    b.recordEntry(true, {{"纸巾", 1, 2}});
    b.recordEntry(false, {{"纸巾", 7, 1}});
    // 4 opening − 1 sold + 7 bought = 10.
    ASSERT_DOUBLE_EQ(Product(b, "纸巾").stock, 10);
    // Import (kind 3) with the flag sets the stock to 25 directly, instead of adding to it.
    EXPECT_EQ(product.addProduct(b.db(), "纸巾", "69", 25, 1.1, 2.2, "提", "", 3, 25, 1), 2);
    const ProductRow p = Product(b, "纸巾");
    EXPECT_DOUBLE_EQ(p.stock, 25);
    EXPECT_DOUBLE_EQ(p.inPrice, 1.1);
    EXPECT_DOUBLE_EQ(p.outPrice, 2.2);
    // The opening count moves to 25 − 7 + 1 = 19, so the ledger still adds up: 19 + 7 − 1 = 25.
    EXPECT_DOUBLE_EQ(b.opening("纸巾"), 19);
    EXPECT_DOUBLE_EQ(b.ledger("纸巾"), 25);
}

TEST(AddProduct, RevivingADeletedProduct) {
    struct Case {
        const char* path;
        bool entry;
        bool income;
        int kind;
        double quantity;
        double expectStock;
    };
    const Case cases[] = {
        {"sale", true, true, 1, 3, -3},
        {"purchase", true, false, 2, 3, 3},
        {"product page", false, false, 2, 6, 6},
        {"import", false, false, 3, 6, 6},
    };
    for (const Case& c : cases) {
        BusinessDatabase b;
        CProductBLL product;
        product.addProduct(b.db(), "茶", "", 4, 1, 2, "盒", "", 2, 4, 0);
        b.recordEntry(true, {{"茶", 1, 2}});
        const int id = Product(b, "茶").id;
        ASSERT_EQ(product.DeleteProduct(b.db(), id, "茶", 1), 0);
        ASSERT_EQ(Product(b, "茶").isDelete, 1);
        const double openingAfterDelete = b.opening("茶");
        // Deleting with the rows kept sets the opening count so the ledger reaches 0: 1 − 1 sold =
        // 0.
        EXPECT_DOUBLE_EQ(openingAfterDelete, 1);  // 4 - 3 that left with the product

        if (c.entry) {
            b.recordEntry(c.income, {{"茶", c.quantity, 2}});
            // The movement row records the quantity; the opening count does not again.
            EXPECT_DOUBLE_EQ(b.opening("茶"), openingAfterDelete) << c.path;
        } else {
            // Only the import path passes the flag. The page path revives the deleted product
            // without it, and the answer is 0, as for a new product.
            EXPECT_EQ(product.addProduct(b.db(), "茶", "", c.quantity, 1, 2, "盒", "", c.kind,
                                         c.quantity, c.kind == 3 ? 1 : 0),
                      0)
                << c.path;
        }
        const ProductRow p = Product(b, "茶");
        // Revival reuses the deleted row and its id instead of adding a new one.
        EXPECT_EQ(p.id, id) << c.path;
        EXPECT_EQ(p.isDelete, 0) << c.path;
        EXPECT_EQ(Rows(b, "茶"), 1) << c.path;
        // Traces: a sale of 3 gives 1 − 1 − 3 = −3 in the ledger and −3 in stock. A purchase of 3
        // gives 3. The page and the import both end at the stated 6.
        EXPECT_DOUBLE_EQ(p.stock, c.expectStock) << c.path;
        EXPECT_DOUBLE_EQ(b.ledger("茶"), c.expectStock) << c.path;
    }
}

TEST(AddProduct, DatabaseErrorsReachTheCaller) {
    BusinessDatabase b;
    CProductBLL product;
    b.db().execDML(
        "create trigger NoProduct before insert on Product begin "
        "select raise(abort, 'full'); end;");
    // The refused insert surfaces as an exception, not as a return code.
    EXPECT_THROW(product.addProduct(b.db(), "茶", "", 1, 0, 0, "", "", 2, 0, 1),
                 CppSQLite3Exception);
    b.db().execDML(
        "create trigger NoUnit before insert on Unit begin "
        "select raise(abort, 'full'); end;");
    EXPECT_THROW(product.addUnit(b.db(), "吨"), CppSQLite3Exception);
}

TEST(AddProduct, FailedUpdateOfAnEntryRowIsNotSwallowed) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "茶", "", 5, 0, 0, "", "", 2, 5, 0);
    b.db().execDML(
        "create trigger Frozen before update on Product begin "
        "select raise(abort, 'frozen'); end;");
    // updateProduct itself logs and answers -1 ...
    EXPECT_EQ(product.updateProduct(b.db(), "茶", "", 1, 0, 0, "", "", 1, 0), -1);
    // The log holds the message followed by two CRLF pairs.
    EXPECT_TRUE(LogText().contains("更新商品信息失败 \r\n\r\n"));
    // ... but the entry that relies on it must not commit a movement over an unchanged stock.
    EXPECT_THROW(product.addProduct(b.db(), "茶", "", 1, 0, 0, "", "", 1, 0, 1),
                 CppSQLite3Exception);
}

TEST(AddUnit, AddsOnce) {
    BusinessDatabase b;
    CProductBLL product;
    // 个 is already in the starting list, so the answer is 2. A new unit gives 0.
    EXPECT_EQ(product.addUnit(b.db(), "个"), 2);
    EXPECT_EQ(product.addUnit(b.db(), "箱子"), 0);
    EXPECT_EQ(product.addUnit(b.db(), "箱子"), 2);
    // The new unit gets a search code of its own, and adding it twice leaves one row.
    EXPECT_EQ(b.count("select count(*) from Unit where unitName='箱子' and searchCode='XZ'"), 1);
    // The starting list plus 箱子, added once.
    EXPECT_EQ(b.count("select count(*) from Unit"), 12);
}

TEST(UpdateProductInfo, EditsAndRenamesEverywhere) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "红茶", "1", 4, 2, 3, "盒", "", 2, 4, 0);
    b.recordEntry(false, {{"红茶", 9, 2, "盒", "1"}});
    b.recordEntry(true, {{"红茶", 3, 3, "盒", "1"}});
    // 4 opening + 9 bought − 3 sold = 10.
    ASSERT_DOUBLE_EQ(Product(b, "红茶").stock, 10);
    const int id = Product(b, "红茶").id;

    QString err = "untouched";
    // Fields are code~name~unit~stock~inPrice~outPrice. Setting the stock to 12 moves the opening
    // count to 6, so that 6 + 9 − 3 = 12. The rename reaches the ledger and the sale and purchase
    // detail rows.
    EXPECT_EQ(product.UpdateProductInfo(b.db(), id, "6901~绿茶 250g~box~12~3.5~5", err), 0);
    const ProductRow p = Product(b, "绿茶 250g");
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(p.code, "6901");
    EXPECT_EQ(p.unit, "box");
    EXPECT_EQ(p.searchCode, "LC 250g");
    EXPECT_DOUBLE_EQ(p.stock, 12);
    EXPECT_DOUBLE_EQ(p.inPrice, 3.5);
    EXPECT_DOUBLE_EQ(p.outPrice, 5);
    EXPECT_DOUBLE_EQ(b.opening("绿茶 250g"), 6);
    EXPECT_DOUBLE_EQ(b.ledger("绿茶 250g"), 12);
    EXPECT_EQ(b.count("select count(*) from Stocks where ProductName='红茶'"), 0);
    EXPECT_EQ(b.count("select count(*) from Stocks where ProductName='绿茶 250g' and "
                      "SearchCode='LC 250g' and ProductCode='6901' and UnitName='box'"),
              3);
    for (const char* detail : {"IncomeDetail", "PayoutDetail"})
        EXPECT_EQ(b.text(QString("select productName || productCode || unit from %1").arg(detail)),
                  "绿茶 250g6901box");
    // On success the error text is left exactly as the caller set it.
    EXPECT_EQ(err, "untouched");
}

TEST(UpdateProductInfo, RefusesWhatItCannotApply) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "红茶", "1", 4, 2, 3, "盒", "", 2, 4, 0);
    product.addProduct(b.db(), "绿茶", "2", 1, 2, 3, "盒", "", 2, 1, 0);
    const int id = Product(b, "红茶").id;
    QString err;
    struct Case {
        int id;
        const char* record;
        int result;
    };
    // Wrong field counts and an unknown id answer −1. A name that another product already uses
    // answers 2. None of these cases touches 红茶.
    const Case cases[] = {
        {id, "6901~红茶~box~12~3.5", -1},          // five fields
        {id, "6901~红茶~box~12~3.5~5~x", -1},      // seven
        {id, "6901~绿茶~box~12~3.5~5", 2},         // the name of another product
        {id + 100, "6901~白茶~box~12~3.5~5", -1},  // no product with the id
    };
    for (const Case& c : cases) {
        EXPECT_EQ(product.UpdateProductInfo(b.db(), c.id, c.record, err), c.result) << c.record;
        EXPECT_DOUBLE_EQ(Product(b, "红茶").stock, 4) << c.record;
        EXPECT_EQ(Product(b, "红茶").code, "1") << c.record;
    }
    // The bad record is logged together with the error text.
    EXPECT_TRUE(LogText().contains("6901~红茶~box~12~3.5商品项目错误"));
}

TEST(CheckProduct, UseBeforeDelete) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "未用", "", 5, 0, 0, "", "", 2, 5, 0);
    product.addProduct(b.db(), "售罄", "", 2, 0, 0, "", "", 2, 2, 0);
    b.recordEntry(true, {{"售罄", 2, 1}});
    product.addProduct(b.db(), "有货", "", 5, 0, 0, "", "", 2, 5, 0);
    b.recordEntry(false, {{"有货", 1, 1}});
    // −1 means not found, 0 means never used, 1 means used with stock 0, and 2 means used with
    // stock left. 未用 has stock 5 but no movement, so it answers 0.
    EXPECT_EQ(product.checkProduct(b.db(), "没有"), -1);
    EXPECT_EQ(product.checkProduct(b.db(), "未用"), 0);
    EXPECT_EQ(product.checkProduct(b.db(), "售罄"), 1);
    EXPECT_EQ(product.checkProduct(b.db(), "有货"), 2);
    b.db().execDML("drop table PayoutDetail;");
    // When the check cannot run, the answer is −1, not "unused" (0).
    EXPECT_EQ(product.checkProduct(b.db(), "有货"), -1);
}

TEST(DeleteProduct, KeepsOrRemoves) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "茶", "", 4, 2, 3, "", "", 2, 4, 0);
    // A sale row sorts before the opening row ("出货" < "期初") in the ledger's index.
    b.recordEntry(true, {{"茶", 1, 3}});
    const int id = Product(b, "茶").id;
    // The id and name must belong to the same product. With a wrong id, nothing changes and the
    // answer is still 0.
    EXPECT_EQ(product.DeleteProduct(b.db(), id + 1, "茶", 1), 0);  // a stale id changes nothing
    EXPECT_DOUBLE_EQ(b.opening("茶"), 4);
    EXPECT_EQ(product.DeleteProduct(b.db(), id, "茶", 1), 0);
    EXPECT_EQ(Product(b, "茶").isDelete, 1);
    EXPECT_DOUBLE_EQ(Product(b, "茶").stock, 0);
    // With the rows kept, stock is set to 0 and the opening count becomes 4 − 3 = 1, so the ledger
    // adds up to 1 − 1 = 0.
    EXPECT_DOUBLE_EQ(b.opening("茶"), 1);
    EXPECT_DOUBLE_EQ(b.ledger("茶"), 0);
    // Any third argument other than 0 or 1 answers −1.
    EXPECT_EQ(product.DeleteProduct(b.db(), id, "茶", 7), -1);

    product.addProduct(b.db(), "咖啡", "", 4, 2, 3, "", "", 2, 4, 0);
    // 0 removes the Product row and all of its ledger rows.
    EXPECT_EQ(product.DeleteProduct(b.db(), Product(b, "咖啡").id, "咖啡", 0), 0);
    EXPECT_EQ(Rows(b, "咖啡"), 0);
    EXPECT_EQ(b.count("select count(*) from Stocks where ProductName='咖啡'"), 0);
    // A deleted opening count of 0 also clears the opening price.
    product.addProduct(b.db(), "可可", "", 4, 2, 3, "", "", 2, 4, 0);
    EXPECT_EQ(product.DeleteProduct(b.db(), Product(b, "可可").id, "可可", 1), 0);
    // 可可 never moved, so its opening count becomes 4 − 4 = 0, and the opening price is cleared to
    // 0 as well.
    EXPECT_DOUBLE_EQ(b.number("select LastPrice from Stocks where ProductName='可可'"), 0);
}

TEST(UpdateProductStock, AddsTheDelta) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "茶", "", 4, 0, 0, "", "", 2, 4, 0);
    EXPECT_EQ(product.updateProductStock(b.db(), "茶", 2.5), 0);
    EXPECT_EQ(product.updateProductStock(b.db(), "茶", -0.25), 0);
    // The deltas are added to the stored stock: 4 + 2.5 − 0.25 = 6.25.
    EXPECT_DOUBLE_EQ(Product(b, "茶").stock, 6.25);
}

// Three live products, two of which share barcode 6901, plus a deleted 旧货 with the same barcode.
// Queries that list live products must leave 旧货 out.
class ProductQueries : public ::testing::Test {
protected:
    void SetUp() override {
        CProductBLL p;
        p.addProduct(b.db(), "可口可乐", "6901", 5, 2, 3, "瓶", "", 2, 5, 0);
        p.addProduct(b.db(), "百事可乐", "6902", 5, 2, 3, "瓶", "", 2, 5, 0);
        p.addProduct(b.db(), "雪碧", "6901", 5, 2, 3, "听", "", 2, 5, 0);
        p.addProduct(b.db(), "旧货", "6901", 5, 2, 3, "", "", 2, 5, 0);
        p.DeleteProduct(b.db(), Product(b, "旧货").id, "旧货", 1);
    }
    BusinessDatabase b;
    CProductBLL product;
};

TEST_F(ProductQueries, ByKeyNameAndCode) {
    QString err;
    EXPECT_EQ(Column(product.QueryProductInfo(b.db(), "可乐", err), "productName"),
              QStringList({"百事可乐", "可口可乐"}));  // by search code: BSKL before KKKL
    EXPECT_EQ(Column(product.QueryProductInfo(b.db(), "KL", err), "productName").size(), 2);
    EXPECT_EQ(Column(product.QueryProductInfo(b.db(), "6901", err), "productName"),
              QStringList({"可口可乐", "雪碧"}));
    // The key is trimmed before matching.
    EXPECT_EQ(Column(product.QueryProductName(b.db(), "  可乐 ", err), "productName").size(), 2);
    EXPECT_EQ(Column(product.QueryProductNameByCode(b.db(), " 6901 "), "productName"),
              QStringList({"可口可乐", "雪碧"}));
    EXPECT_EQ(Column(product.QueryProductByName(b.db(), "雪碧"), "unit"), QStringList({"听"}));
    EXPECT_TRUE(product.QueryProductByName(b.db(), "旧货").eof());
    int count = -1;
    // count is set to the number of live products with the barcode, so 旧货 is not counted.
    EXPECT_EQ(Column(product.QueryProductByCode(b.db(), "6901", count), "productName").size(), 2);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(product.QueryProductByCode(b.db(), "0000", count).eof());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(product.QueryProductCountByCode(b.db(), "6901"), 2);
    // A name is not a clash when it belongs to the product with that id (answer 0). With any other
    // id, 0 here, it clashes (answer 1).
    EXPECT_EQ(product.IsExsitProductName(b.db(), "雪碧", Product(b, "雪碧").id), 0);
    EXPECT_EQ(product.IsExsitProductName(b.db(), "雪碧", 0), 1);
    // A quote in a key is only a character to look for.
    EXPECT_TRUE(product.QueryProductInfo(b.db(), "x' or '1'='1", err).eof());
    EXPECT_TRUE(err.isEmpty());
}

TEST_F(ProductQueries, ByIdsAndUnits) {
    const QString ids = QString("%1,%2").arg(Product(b, "雪碧").id).arg(Product(b, "可口可乐").id);
    CppSQLite3Query q = product.queryProductByIds(b.db(), ids);
    EXPECT_EQ(Column(q, "productName").size(), 2);
    // A text that is not a plain list of ids gives a null query and is logged, instead of being
    // run.
    EXPECT_TRUE(product.queryProductByIds(b.db(), "1) or (1=1").isNull());
    EXPECT_TRUE(LogText().contains("queryProductByIds  \r\n"));
    EXPECT_EQ(Column(product.queryUnit(b.db(), "瓶"), "name"), QStringList({"瓶"}));
    // Matches the units whose search code contains T. Sorting makes the check independent of row
    // order.
    QStringList t = Column(product.queryUnit(b.db(), "T"), "name");
    t.sort();
    EXPECT_EQ(t, QStringList({"听", "套", "条"}));
    EXPECT_EQ(Column(product.queryUnit(b.db(), ""), "name").size(), 12);
}

// The list in parts: its order and ids first, as the whole query lists them, then the rows of
// some ids, without those deleted since.
TEST_F(ProductQueries, ListOrderThenRowsByIds) {
    QString err;
    // For each key, the order query must list the same ids and names in the same order as the full
    // list query, including for the empty key and for a quoted key.
    for (const char* key : {"", "可乐", "KL", "6901", "x' or '1'='1"}) {
        EXPECT_EQ(Column(product.QueryProductOrder(b.db(), key, err), "id"),
                  Column(product.QueryProductInfo(b.db(), key, err), "id"))
            << key;
        EXPECT_EQ(Column(product.QueryProductOrder(b.db(), key, err), "productName"),
                  Column(product.QueryProductInfo(b.db(), key, err), "productName"))
            << key;
    }
    EXPECT_TRUE(err.isEmpty());
    const int cola = Product(b, "可口可乐").id, sprite = Product(b, "雪碧").id;
    // Read with execScalar because the deleted product's id is needed here.
    const int old = b.db().execScalar("select id from Product where productName = '旧货';");
    CppSQLite3Query q =
        product.QueryProductRows(b.db(), QString("%1,%2,%3").arg(sprite).arg(old).arg(cola));
    QStringList rows;
    for (; !q.eof(); q.nextRow())
        rows << QStringList({q.fieldValue("productCode"), q.fieldValue("productName"),
                             q.fieldValue("unit"), q.fieldValue("isDelete")})
                    .join(u'|');
    rows.sort();
    EXPECT_EQ(rows, QStringList({"6901|可口可乐|瓶|0", "6901|雪碧|听|0"}));
    // Input that is not an id list gives a null query and a log entry.
    EXPECT_TRUE(product.QueryProductRows(b.db(), "1) or (1=1").isNull());
    EXPECT_TRUE(LogText().contains("QueryProductRows  \r\n"));
}

TEST_F(ProductQueries, FailuresGiveEmptyResults) {
    b.db().execDML("drop table Product; drop table Unit; drop table Income;");
    QString err;
    CppSQLite3Query q = product.QueryProductInfo(b.db(), "可乐", err);
    EXPECT_TRUE(q.isNull());
    // err receives SQLite's message for the failed query.
    EXPECT_EQ(err, "no such table: Product");
    err.clear();
    EXPECT_TRUE(product.QueryProductName(b.db(), "", err).isNull());
    EXPECT_FALSE(err.isEmpty());
    err.clear();
    EXPECT_TRUE(product.QueryProutByMaxID(b.db(), err).isNull());
    EXPECT_EQ(err, "no such table: Income");
    int count = 5;
    EXPECT_TRUE(product.QueryProductByCode(b.db(), "6901", count).isNull());
    // A failed lookup resets count to 0 rather than leaving the caller's 5.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(product.QueryProductCountByCode(b.db(), "6901"), 0);
    EXPECT_TRUE(product.queryUnit(b.db(), "").isNull());
    EXPECT_TRUE(LogText().contains("\r\nno such table: Unit\r\n select id,unitName as name"));
    // When the check fails, it answers 1 (the name exists), so a failing check does not let a
    // duplicate name through.
    EXPECT_EQ(product.IsExsitProductName(b.db(), "雪碧", 1), 1);
}

TEST(StockQueries, SumsAndDetailsOfAPeriod) {
    BusinessDatabase b;
    CProductBLL product;
    product.addProduct(b.db(), "可乐", "", 0, 0, 0, "瓶", "", 2, 0, 0);
    product.addProduct(b.db(), "雪碧", "", 0, 0, 0, "瓶", "", 2, 0, 0);
    product.addProduct(b.db(), "芬达", "", 0, 0, 0, "瓶", "", 2, 0, 0);
    // Traces for 可乐 in March: bought 10 at 1 gives Inmoney 10; sold 3 at 2 and 2 at 2.5 gives
    // Outnum 5 and Outmoney 6 + 5 = 11.
    b.recordEntry(false, {{"可乐", 10, 1}, {"雪碧", 5, 1}}, "批发部", "2024-03-01");
    b.recordEntry(true, {{"可乐", 3, 2}}, "张三", "2024-03-02");
    b.recordEntry(true, {{"可乐", 2, 2.5}}, "李四", "2024-03-02");
    b.recordEntry(true, {{"芬达", 1, 3}}, "张三", "2024-04-01");

    CppSQLite3Query q = product.queryStocksByName(b.db(), "", "2024-03-01", "2024-03-31", 0);
    QStringList seen;
    for (; !q.eof(); q.nextRow()) {
        seen << q.fieldValue("ProductName");
        if (q.fieldValue("ProductName") == "可乐") {
            EXPECT_EQ(q.fieldValue("searchCode"), "KL");
            EXPECT_DOUBLE_EQ(q.getFloatField("Innum"), 10);
            EXPECT_DOUBLE_EQ(q.getFloatField("Inmoney"), 10);
            EXPECT_DOUBLE_EQ(q.getFloatField("Outnum"), 5);
            EXPECT_DOUBLE_EQ(q.getFloatField("Outmoney"), 11);
        }
    }
    seen.sort();
    // 雪碧 was only bought, and 芬达 moved only in April, so March lists 可乐 and 雪碧.
    EXPECT_EQ(seen, QStringList({"可乐", "雪碧"}));
    // Only what was sold in the period.
    EXPECT_EQ(
        Column(product.queryStocksByName(b.db(), "", "2024-03-01", "2024-03-31", 1), "ProductName"),
        QStringList({"可乐"}));
    // The name key 芬 narrows the listing to 芬达 in a period that includes its April sale.
    EXPECT_EQ(Column(product.queryStocksByName(b.db(), "芬", "2024-01-01", "2024-12-31", 1),
                     "ProductName"),
              QStringList({"芬达"}));
    // Opening rows are neither purchases nor sales: a period that holds nothing else lists no
    // product, and one that also holds movements sums only those.
    EXPECT_TRUE(
        Column(product.queryStocksByName(b.db(), "", "1970-01-01", "1970-01-01", 0), "ProductName")
            .isEmpty());
    // The period ends in March, so 可乐 and 雪碧 are listed and 芬达 is not.
    EXPECT_EQ(
        Column(product.queryStocksByName(b.db(), "", "1970-01-01", "2024-03-31", 0), "ProductName")
            .size(),
        2);
    // A short period is read by date, a long one product by product: the same rows either way.
    const auto table = [&](const char* from, const char* to, int salesOnly) {
        QStringList rows;
        for (CppSQLite3Query r = product.queryStocksByName(b.db(), "", from, to, salesOnly);
             !r.eof(); r.nextRow()) {
            QStringList fields;
            for (const char* f : {"searchCode", "ProductName", "productCode", "unitName", "Inmoney",
                                  "Innum", "Outnum", "Outmoney"})
                fields << r.fieldValue(f);
            rows << fields.join('|');
        }
        return rows;
    };
    for (int salesOnly : {0, 1}) {
        EXPECT_EQ(table("2024-01-01", "2024-12-31", salesOnly),
                  table("2015-01-01", "2024-12-31", salesOnly));
        EXPECT_FALSE(table("2024-01-01", "2024-12-31", salesOnly).isEmpty());
    }
    // Over the whole of 2024, all three products moved.
    EXPECT_EQ(table("2024-01-01", "2024-12-31", 0).size(), 3);
    // The detail lists only movement rows, in entry order, with no opening row.
    EXPECT_EQ(
        Column(product.queryStockforDetail(b.db(), "可乐", "1970-01-01", "2024-03-31", "", ""),
               "BillType"),
        QStringList({"进货", "出货", "出货"}));

    EXPECT_EQ(
        Column(product.queryStockforDetail(b.db(), "可乐", "2024-03-01", "2024-03-31", "", ""),
               "CompanyName"),
        QStringList({"批发部", "张三", "李四"}));
    // The company filter keeps only 张三's sale.
    EXPECT_EQ(
        Column(product.queryStockforDetail(b.db(), "可乐", "2024-03-01", "2024-03-31", "张三", ""),
               "BillType"),
        QStringList({"出货"}));
    EXPECT_EQ(
        Column(product.queryStockforDetail(b.db(), "可乐", "2024-03-01", "2024-03-31", "", "进货"),
               "InCount")
            .size(),
        1);
    // No movement of 可乐 falls after 2024-03-02.
    EXPECT_TRUE(
        product.queryStockforDetail(b.db(), "可乐", "2024-03-03", "2024-03-31", "", "").eof());

    b.db().execDML("drop table Stocks;");
    EXPECT_TRUE(product.queryStocksByName(b.db(), "", "", "", 0).isNull());
    EXPECT_TRUE(product.queryStockforDetail(b.db(), "", "", "", "", "").isNull());
    // Each query logs its own message followed by SQLite's error.
    EXPECT_TRUE(LogText().contains("获取stock信息错误\r\nno such table: Stocks\r\n"));
    EXPECT_TRUE(LogText().contains("获取商品详细信息错误\r\nno such table: Stocks\r\n"));
}

TEST(QueryProutByMaxID, TheNewestIncome) {
    BusinessDatabase b;
    CProductBLL product;
    b.recordEntry(true, {}, "甲");
    b.recordEntry(true, {}, "乙");
    QString err;
    // Both entries have no detail rows, and the newest income is the one for 乙.
    EXPECT_EQ(Column(product.QueryProutByMaxID(b.db(), err), "customer"), QStringList({"乙"}));
}

// Adding an entry row must stay a handful of index lookups however many products there are:
// every statement on the path names its rows by an indexed column.
TEST(LookupIndexes, EntryPathSearchesInsteadOfScanning) {
    BusinessDatabase b;
    const char* const statements[] = {
        " SELECT COUNT(*) FROM Product WHERE productName='x' AND isDelete=0;",
        "select outPrice from Product where productName='x' ;",
        " update Product set curStock=curStock-(1) where productName='x';",
        "update IncomeDetail set productCode='',unit='' where productName='x';",
        "update PayoutDetail set productCode='' ,unit='' where productName='x';",
        "update Stocks set productCode='' ,UnitName='' where productName='x';",
        "update  Stocks set LastPrice=1 where ProductName='x' and BillType='期初' and LastPrice=0;",
        " SELECT LastCount FROM Stocks WHERE productName='x' and BillType='期初';",
        " SELECT COUNT(*) FROM Unit WHERE unitName='x';",
        " select IncomeDetail.*, incomeDate, customer,billCode from Income, IncomeDetail where "
        "Income.id = IncomeDetail.incomeId and Income.id = 1",
        " select PayoutDetail.*, payoutDate, customer,billCode from Payout, PayoutDetail where "
        "Payout.id = PayoutDetail.payoutId and Payout.id = 1",
        "delete from Stocks where BillItemID=1 and BillType='出货' ;",
        "select * from IncomeDetail where incomeId=1 ;",
        "select * from Product  where  productCode='6901' and isDelete <> 1 ",
        " SELECT COUNT(*) FROM Customer WHERE customerName='x' and isDelete = 0;",
        " SELECT COUNT(*) FROM Project WHERE projectName='x' AND projectType=1 and IsDelete = '0';",
    };
    for (const char* sql : statements) {
        // Each plan row's detail text starts with SEARCH when an index is used and with SCAN for a
        // full table walk, so no step may start with SCAN.
        CppSQLite3Query plan = b.db().execQuery(QString("EXPLAIN QUERY PLAN ") + sql);
        QStringList steps;
        for (; !plan.eof(); plan.nextRow()) steps << plan.fieldValue("detail");
        for (const QString& step : steps)
            EXPECT_FALSE(step.startsWith("SCAN")) << sql << "\n" << steps.join('\n').toStdString();
    }
}
