// Product, customer and list paths: failures that say so and leave nothing half-written, one
// name for one product or customer, stock in the book's decimal places, literal searches.
#include <gtest/gtest.h>

#include <functional>

#include "BusinessDatabase.h"
#include "CBaseBLL.h"
#include "OuterDb.h"

namespace {

// Collects the named column from every row and sorts the list, so a check does not depend on the
// order in which the query returns rows. A query with no rows gives an empty list.
QStringList Column(CppSQLite3Query q, const char* column) {
    QStringList values;
    for (; !q.eof(); q.nextRow()) values << q.fieldValue(column);
    values.sort();
    return values;
}

// Everything the book holds about products, as one text to compare before and after.
QString Snapshot(BusinessDatabase& b) {
    // Each query folds a whole table into one text, with rows taken in id order. On Stocks, ifnull
    // matters: in SQLite, || with a NULL operand yields NULL, and group_concat skips NULLs.
    // Without it, a ledger row that has no BillType would drop out of the text instead of showing
    // as a change.
    QStringList out;
    for (const char* sql :
         {"select group_concat(productName||'/'||productCode||'/'||unit||'/'||curStock||'/'||"
          "inPrice||'/'||outPrice||'/'||isDelete, ';') from (select * from Product order by id)",
          "select group_concat(ProductName||'/'||ifnull(BillType,'')||'/'||ifnull(LastCount,'')||"
          "'/'||ifnull(ProductCode,'')||'/'||ifnull(UnitName,''), ';') from (select * from "
          "Stocks order by id)",
          "select group_concat(productName||'/'||productCode||'/'||unit, ';') from "
          "(select * from IncomeDetail order by id)",
          "select group_concat(unitName, ';') from (select * from Unit order by id)"})
        out << b.text(sql);
    // The four table texts are joined one per line. Two snapshots are equal only if products,
    // ledger rows, sale detail rows and units all match field by field.
    return out.join('\n');
}

// Creates a trigger named refuse_<table>_<event> that aborts every statement of that event on that
// table for which `when` holds. The default "1" is always true. Each case creates the trigger in a
// fresh book, so the name is never used twice.
void Refuse(BusinessDatabase& b, const char* table, const char* event, const char* when = "1") {
    b.db().execDML(QString("create trigger refuse_%1_%2 before %2 on %1 when %3 begin select "
                           "raise(abort, '拒绝'); end;")
                       .arg(table, event, when));
}

}  // namespace

// Each case builds the same book: 红茶 sold once, and 旧茶 added and then deleted while its rows are
// kept. It snapshots the book, refuses one table/event that the call's path writes, and then runs
// the call. The call must report the failure, and the book must be unchanged, so any step the call
// ran before the refused one is undone too.
TEST(ProductWrites, AFailingStepLeavesNothingAndSaysSo) {
    struct Case {
        const char* what;
        const char* table;
        const char* event;
        // The call under test: true when it reported its failure (an exception counts).
        std::function<bool(BusinessDatabase&)> fails;
    };
    CProductBLL p;
    // Only CppSQLite3Exception counts as a reported failure. Any other exception leaves the lambda
    // and fails the test.
    auto threw = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const CppSQLite3Exception&) {
            return true;
        }
        return false;
    };
    const Case cases[] = {
        {"new product, opening row refused", "Stocks", "insert",
         [&](BusinessDatabase& b) {
             return threw([&] { p.addProduct(b.db(), "新茶", "1", 2, 1, 2, "罐", "", 2, 5, 1); });
         }},
        {"revived product, opening row refused", "Stocks", "update",
         [&](BusinessDatabase& b) {
             // 旧茶 was deleted in the setup, so this add goes down the revival path instead of
             // inserting a new product.
             return threw([&] { p.addProduct(b.db(), "旧茶", "2", 3, 1, 2, "盒", "", 2, 0, 1); });
         }},
        {"update, barcode copy refused", "IncomeDetail", "update",
         [&](BusinessDatabase& b) {
             return p.updateProduct(b.db(), "红茶", "新码", 1, 1, 2, "盒", "", 2, 0) == -1;
         }},
        {"import, product row refused", "Product", "update",
         [&](BusinessDatabase& b) {
             return p.updateProduct(b.db(), "红茶", "9", 7, 1, 2, "盒", "", 3, 0) == -1;
         }},
        {"row editor, product row refused after the renames", "Product", "update",
         [&](BusinessDatabase& b) {
             QString err;
             // b.count reads the single integer the query returns, which here is the product id
             // rather than a count.
             const int id = b.count("select id from Product where productName='红茶'");
             // A six-field record in the order code~name~unit~stock~inPrice~outPrice. It renames
             // 红茶 to 绿茶 before the Product row is written. Because that write is refused, the
             // renames in other tables must be undone as well.
             return threw([&] { p.UpdateProductInfo(b.db(), id, "8~绿茶~瓶~9~1~2", err); });
         }},
        {"delete, ledger step refused", "Stocks", "update",
         [&](BusinessDatabase& b) {
             const int id = b.count("select id from Product where productName='红茶'");
             // The last argument 1 keeps the product marked as deleted, which changes its ledger
             // rows, so refusing Stocks updates stops the call.
             return p.DeleteProduct(b.db(), id, "红茶", 1) == -1;
         }},
        {"delete, ledger rows refused", "Stocks", "delete",
         [&](BusinessDatabase& b) {
             const int id = b.count("select id from Product where productName='红茶'");
             // The last argument 0 removes the product's rows instead, so here the refused step is
             // the delete on Stocks.
             return p.DeleteProduct(b.db(), id, "红茶", 0) == -1;
         }},
    };
    for (const Case& c : cases) {
        BusinessDatabase b;
        p.addProduct(b.db(), "红茶", "1", 4, 1, 2, "盒", "", 2, 4, 0);
        b.recordEntry(true, {{"红茶", 1, 2, "盒", "1"}});
        p.addProduct(b.db(), "旧茶", "2", 1, 1, 2, "盒", "", 2, 1, 0);
        p.DeleteProduct(b.db(), b.count("select id from Product where productName='旧茶'"), "旧茶",
                        1);
        // Taken after the setup and before the trigger exists, so only the call under test can
        // make a difference.
        const QString before = Snapshot(b);
        Refuse(b, c.table, c.event);
        EXPECT_TRUE(c.fails(b)) << c.what;
        EXPECT_EQ(Snapshot(b), before) << c.what;
    }
}

TEST(ProductWrites, FailedChecksAreErrorsNotAnswers) {
    BusinessDatabase b;
    CSaleBill bill;
    // Records a sale to 用过的, which makes that customer count as used (answer 1).
    b.recordEntry(true, {{"茶", 1, 2}}, "用过的");
    EXPECT_EQ(bill.IsCustomerUsed(b.db(), "用过的"), 1);
    // With Income renamed, every later query that reads Income fails inside the call.
    b.db().execDML("alter table Income rename to IncomeGone;");
    // A used customer must not read as unused because the check failed.
    EXPECT_EQ(bill.IsCustomerUsed(b.db(), "没用过"), -1);
    bool ok = true;
    // A failed sum gives an empty text and sets ok to false, so the caller can tell a failure from
    // a real total.
    EXPECT_EQ(bill.queryTotalMoney(b.db(), "2024-01-01", "2024-12-31", "", "", 1, &ok), "");
    EXPECT_FALSE(ok);
    // A failing existence test never adds a second product of the name.
    b.db().execDML("alter table Product rename to ProductGone;");
    CProductBLL p;
    EXPECT_THROW(p.addProduct(b.db(), "茶", "", 1, 0, 0, "", "", 2, 0, 1), CppSQLite3Exception);
}

TEST(OneNameRule, CleanedNamesMeetWhicheverPathStoredThem) {
    BusinessDatabase b;
    CProductBLL p;
    CSaleBill bill;
    // The products page stores the raw name; the sale cleans it.
    ASSERT_EQ(p.addProduct(b.db(), "50%果汁", "", 10, 1, 2, "瓶", "", 2, 10, 0), 0);
    int pf = -1, pr = -1, cr = -1;
    bill.addIncome(b.db(), "销售收入", "2", "2024-03-05", pf, pr, cr, "A,B商店",
                   {BillDetailRow{"", "50%果汁", "瓶", "1", "2", "2", ""}}, "SRD_1");
    EXPECT_EQ(pf, -1);  // no product added: the one of the page was found
    EXPECT_EQ(b.count("select count(*) from Product"), 1);
    // The stock is read under the cleaned name 50％果汁, which uses a full-width percent sign. It is
    // 10 − 1 = 9, so the sale found the page's product instead of adding another.
    EXPECT_DOUBLE_EQ(b.stock("50％果汁"), 9);
    EXPECT_EQ(p.QueryProductByName(b.db(), "50%果汁").eof(), false);
    // 2 is checkProduct's answer for a used product that still has stock.
    EXPECT_EQ(p.checkProduct(b.db(), "50%果汁"), 2);

    // The customer page and the entry meet on one customer too.
    EXPECT_EQ(
        bill.addCustomer(b.db(), "A,B商店", 0, "", "", "", "", "", "", "", "", "", "", "", ""), 2);
    // LIKE with % matches both the half-width and the full-width comma, so a count of 1 shows
    // there is only one customer.
    EXPECT_EQ(b.count("select count(*) from Customer where customerName like 'A%B商店'"), 1);
    EXPECT_EQ(bill.IsCustomerUsed(b.db(), "A,B商店"), 1);
    EXPECT_EQ(bill.CustomerIsExisted(b.db(), "A,B商店"), 1);
    const int id = b.count("select id from Customer where customerName='A，B商店'");
    // The record's first field is the name. It is trimmed, the | becomes ｜ and the quote becomes
    // *. The rename reaches the Income rows as C｜D*店.
    EXPECT_EQ(bill.UpdateCustomer(b.db(), " C|D'店 ~张~1~2~~", id), 0);
    EXPECT_EQ(b.text("select customer from Income"), "C｜D*店");
    EXPECT_EQ(bill.UpdateCustomer(b.db(), "  ~张~1~2~~", id), -1);  // nothing left of the name

    // The row editor renames to the cleaned name as well.
    QString err;
    const int pid = b.count("select id from Product where productName='50％果汁'");
    EXPECT_EQ(p.UpdateProductInfo(b.db(), pid, "1~橙汁,大~瓶~9~1~2", err), 0);
    EXPECT_EQ(b.text("select productName from IncomeDetail"), "橙汁，大");
    // Surrounding spaces are trimmed, so " 瓶 " meets the existing 瓶 and the answer is 2 (already
    // listed).
    EXPECT_EQ(p.addUnit(b.db(), " 瓶 "), 2);
}

// Each case starts from a fresh book with opening stock `opening`, then sells each quantity in
// `sales`. Quantities and stock are kept to the book's decimal places.
TEST(StockFigures, QuantitiesAndStockKeepTheBooksPlaces) {
    struct Case {
        const char* places;  // CountDecimalDot; null: no setting
        double opening;
        QList<double> sales;
        double stock;
        int check;  // checkProduct after the sales
    };
    // Traces: with 2 places, each 0.333 is kept as 0.33, and 1 − 3 × 0.33 = 0.01. With 3 places,
    // each 0.3333 is kept as 0.333, and 1 − 0.999 = 0.001. With 0 places, 1.5 counts as 2, and 5 −
    // 2 = 3. Raw doubles give 0.3 − 0.1 − 0.2 ≈ −2.8e-17, but the expected stock is exactly 0.
    const Case cases[] = {
        {"2", 0.3, {0.1, 0.2}, 0, 1},
        {nullptr, 0.3, {0.1, 0.2}, 0, 1},
        {"2", 1, {0.333, 0.333, 0.333}, 0.01, 2},
        {"3", 1, {0.3333, 0.3333, 0.3333}, 0.001, 2},
        {"0", 5, {1.5}, 3, 2},  // 1.5 pieces count as 2
        {"2", 0.07, {0.01, 0.06}, 0, 1},
    };
    for (const Case& c : cases) {
        BusinessDatabase b;
        // Removes any stored CountDecimalDot setting, so the null case really runs with no setting
        // and the other cases with exactly one.
        b.db().execDML("delete from SysSetting where SettingType='CountDecimalDot';");
        if (c.places)
            b.db().execDML(
                QString("insert into SysSetting(SettingType,SettingVal) values('CountDecimalDot',"
                        "'%1');")
                    .arg(c.places));
        CProductBLL p;
        p.addProduct(b.db(), "糖", "", 0, 1, 2, "", "", 2, c.opening, 0);
        CSaleBill bill;
        for (double q : c.sales) {
            int pf = -1, pr = -1, cr = -1;
            bill.addIncome(b.db(), "销售收入", "1", "2024-03-05", pf, pr, cr, "",
                           {BillDetailRow{"", "糖", "", TqbNumber::fixed(q, 6), "1", "1", ""}},
                           "SRD_1");
        }
        // Compares the stored text with QString::number of the expected figure. A stock that is
        // off by a rounding remainder would print as something like 5.55112e-17 instead of 0 and
        // fail.
        EXPECT_EQ(b.text("select curStock from Product"), QString::number(c.stock))
            << c.places << " " << c.opening;
        EXPECT_NEAR(b.ledger("糖"), c.stock, 1e-9) << c.places;
        // 1 is the answer for a used product whose stock is exactly 0, and 2 for one that still
        // has stock. A rounding remainder would flip this answer.
        EXPECT_EQ(p.checkProduct(b.db(), "糖"), c.check) << c.places << " " << c.opening;
    }
}

TEST(LiteralSearch, PercentAndUnderscoreMatchOnlyThemselves) {
    BusinessDatabase b;
    CProductBLL p;
    CSaleBill bill;
    // Under LIKE, A1 and AB would match the pattern A_ as wildcards. A\B checks that a backslash
    // in the key does not act as an escape character.
    for (const char* name : {"A1", "AB", "A_", "A\\B"})
        p.addProduct(b.db(), name, "", 1, 0, 0, "", "", 2, 1, 0);
    for (const char* unit : {"k_g", "kxg"}) p.addUnit(b.db(), unit);
    for (const char* c : {"甲_乙", "甲丙乙"})
        bill.addCustomer(b.db(), c, 0, "", "", "", "", "", "", "", "", "", "", "", "");
    // Gives A1 a ledger row, so a wildcard "_1" in the stock query would have something to match.
    b.recordEntry(true, {{"A1", 1, 1}});
    QString err;
    EXPECT_EQ(Column(p.QueryProductInfo(b.db(), "A_", err), "productName"), QStringList{"A_"});
    EXPECT_EQ(Column(p.QueryProductName(b.db(), "A_", err), "productName"), QStringList{"A_"});
    // The C++ literal "A\\" is the key A\, and it must find A\B literally.
    EXPECT_EQ(Column(p.QueryProductName(b.db(), "A\\", err), "productName"), QStringList{"A\\B"});
    EXPECT_EQ(Column(p.QueryProductInfo(b.db(), "A", err), "productName"),
              (QStringList{"A1", "AB", "A\\B", "A_"}));
    EXPECT_EQ(Column(p.queryUnit(b.db(), "k_"), "name"), QStringList{"k_g"});
    // A `_` taken as a wildcard would match A1. No rows shows the underscore is matched only as
    // itself.
    EXPECT_EQ(
        Column(p.queryStocksByName(b.db(), "_1", "2000-01-01", "2099-12-31", 0), "ProductName"),
        QStringList{});
    EXPECT_EQ(Column(bill.QueryCustomerList(b.db(), "甲_", 0), "name"), QStringList{"甲_乙"});
    EXPECT_EQ(Column(bill.queryCustomerInfo(b.db(), "_"), "customerName"), QStringList{"甲_乙"});
    bill.addProject(b.db(), "房_租", 2);
    bill.addProject(b.db(), "房屋租", 2);
    EXPECT_EQ(Column(bill.QueryProjectList(b.db(), "房_", 2, 0), "name"), QStringList{"房_租"});
}

TEST(LiteralSearch, OuterFamiliesTakeTheKeyLiterally) {
    OuterDb o;
    CBaseBLL base;
    QString err;
    ASSERT_EQ(base.InsertADBaseData(o.db, "_A", 1, 0, err), 0);
    ASSERT_EQ(base.InsertADBaseData(o.db, "BA", 1, 0, err), 0);
    ASSERT_EQ(base.InsertADBaseData(o.db, "5%A", 1, 0, err), 0);
    const QString only = o.text("select ID from AdvancedBaseData where BaseName='_A'");
    EXPECT_EQ(base.GetTypeIDsByName(o.db, "_A", 1, err), only);
    // %A is found inside 5%A, and neither _A nor BA matches, so the key is a literal substring
    // rather than a LIKE pattern.
    EXPECT_EQ(base.GetTypeIDsByName(o.db, "%A", 1, err),
              o.text("select ID from AdvancedBaseData where BaseName='5%A'"));
    EXPECT_EQ(Column(base.GetAdBaseDataByType(o.db, "_A", 1, err), "BaseName"), QStringList{"_A"});
    ASSERT_EQ(base.InsertBaseData(o.db, "可_乐", 5, err), 0);
    ASSERT_EQ(base.InsertBaseData(o.db, "可口乐", 5, err), 0);
    EXPECT_EQ(Column(base.GetBaseDataByType(o.db, "_乐", 5, err), "BaseName"),
              QStringList{"可_乐"});
    CSysBLL sys;
    // The two keywords differ only where a `_` wildcard would let a_ match both.
    sys.SaveSearchHistory(o.db, "a_b");
    sys.SaveSearchHistory(o.db, "axb");
    int n = 0;
    EXPECT_EQ(Column(sys.GetTop10SearchHistory(o.db, "a_", n), "Keyword"), QStringList{"a_b"});
    // n is set to the number of rows returned.
    EXPECT_EQ(n, 1);
}
