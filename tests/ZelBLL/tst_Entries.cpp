/*
 * Drives the entry functions of the fixture's m_bll against the EntryBook book: adding, updating
 * and deleting income and expense entries, replacing detail rows and deleting by id lists. Each
 * test reads the tables back: the Income or Payout header, its detail rows, one Stocks row per
 * detail row tied by BillItemID, and a product's stock through stockOf and ledgerOf, which the
 * tests expect to agree. Through their out parameters, addIncome and addPayout report 0 for a
 * product, project or customer they added, 2 for a project or customer that was already there, and
 * leave -1 when nothing applies. The failure tests check that a thrown error leaves every table as
 * it was.
 */
#include <gtest/gtest.h>

#include "CProductBLL.h"
#include "CppSQLite3Transaction.h"
#include "EntryBook.h"

using Entries = EntryBook;

namespace {
// Project names used by most tests. The sale name already exists in the book, so entries under it
// report 2 for the project.
const QString kSale = QStringLiteral("卖货收款");
const QString kBuy = QStringLiteral("进货付款");
}  // namespace

TEST_F(Entries, IncomeWithTwoRowsOfANewProductThenUpdateThenDelete) {
    // Two rows of the same new product: the first creates it and the second only moves its stock,
    // so stock ends at -(3+2) = -5.
    const std::vector<BillDetailRow> items = {
        row("6901", "茶叶 250g", "盒", "3", "5.5", "16.5", "第一行"),
        row("6901", "茶叶 250g", "盒", "2", "5.5", "11"),
    };
    int productFlag = -1, projectResult = -1, customerResult = -1;
    ASSERT_EQ(m_bll.addIncome(db(), kSale, "27.5", "2012-02-10", productFlag, projectResult,
                              customerResult, "东方商行", items, "SRD_1328832000"),
              0);
    EXPECT_EQ(productFlag, 0);     // the first row added the product
    EXPECT_EQ(projectResult, 2);   // a seeded project
    EXPECT_EQ(customerResult, 0);  // a new customer
    const int id = count("select max(id) from Income;");
    EXPECT_EQ(rows("select project,money,incomeDate,customer,billCode from Income;"),
              QStringList{"卖货收款|27.5|2012-02-10|东方商行|SRD_1328832000"});
    EXPECT_EQ(count("select count(*) from Product;"), 1);
    EXPECT_EQ(stockOf("茶叶 250g"), -5.0);
    EXPECT_EQ(text("select productCode||'|'||unit||'|'||outPrice from Product;"), "6901|盒|5.5");
    // A new product gets one opening Stocks row with LastCount 0. Later calls add sale rows but
    // never a second opening row, as the count after deletion shows.
    EXPECT_EQ(rows("select LastCount from Stocks where BillType='期初';"), QStringList{"0"});
    EXPECT_EQ(rows(QString("select quantity,price,money,remark from IncomeDetail where incomeId=%1 "
                           "order by id;")
                       .arg(id)),
              (QStringList{"3|5.5|16.5|第一行", "2|5.5|11|"}));
    // One sale row per detail row, tied by the detail row's id.
    EXPECT_EQ(rows("select s.OutCount, s.BillCode, s.BillDate, s.CompanyName from Stocks s join "
                   "IncomeDetail d on d.id = s.BillItemID where s.BillType='出货' order by d.id;"),
              (QStringList{"3|SRD_1328832000|2012-02-10|东方商行",
                           "2|SRD_1328832000|2012-02-10|东方商行"}));
    EXPECT_EQ(ledgerOf("茶叶 250g"), -5.0);
    EXPECT_EQ(count("select count(*) from Customer where customerName='东方商行';"), 1);

    // Updating with the same rows rewrites the entry: the header gets a new id and the old detail
    // and sale rows go. Stock comes back to -5, not -10, so the old rows are given back before the
    // new ones apply.
    ASSERT_EQ(m_bll.updateIncome(db(), kSale, "27.5", "2012-02-10", id, "东方商行", items), 0);
    const int newId = count("select max(id) from Income;");
    EXPECT_NE(newId, id);
    EXPECT_EQ(rows("select project,money,incomeDate,customer,billCode from Income;"),
              QStringList{"卖货收款|27.5|2012-02-10|东方商行|SRD_1328832000"});
    EXPECT_EQ(stockOf("茶叶 250g"), -5.0);
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 2);
    EXPECT_EQ(count(QString("select count(*) from IncomeDetail where incomeId=%1;").arg(newId)), 2);
    EXPECT_EQ(count("select count(*) from Stocks s join IncomeDetail d on d.id=s.BillItemID "
                    "where s.BillType='出货';"),
              2);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货';"), 2);
    EXPECT_EQ(ledgerOf("茶叶 250g"), -5.0);
    EXPECT_EQ(count("select count(*) from Product;"), 1);

    // Uses the id produced by the update, because the old id no longer exists.
    ASSERT_EQ(m_bll.deleteIncome(db(), newId), 0);
    EXPECT_EQ(count("select count(*) from Income;"), 0);
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货';"), 0);
    EXPECT_EQ(stockOf("茶叶 250g"), 0.0);
    EXPECT_EQ(ledgerOf("茶叶 250g"), 0.0);
    // Master data stays: the product, its opening row, the customer and the project.
    EXPECT_EQ(count("select count(*) from Product;"), 1);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='期初';"), 1);
    EXPECT_EQ(count("select count(*) from Customer where customerName='东方商行';"), 1);
    EXPECT_EQ(count("select count(*) from Project where projectName='卖货收款';"), 1);
}

TEST_F(Entries, ExpenseThatCreatesAProductThenUpdateThenDelete) {
    int productFlag = -1, projectResult = -1, customerResult = -1;
    // The row's empty product code still lets the entry create the product.
    ASSERT_EQ(m_bll.addPayout(db(), "办公用品", "200", "2012-02-11", productFlag, projectResult,
                              customerResult, "纸业公司",
                              {row("", "打印纸 A4", "包", "10", "20", "200")}, "ZCD_1328918400"),
              0);
    EXPECT_EQ(productFlag, 0);
    EXPECT_EQ(projectResult, 0);  // a new expense project
    EXPECT_EQ(customerResult, 0);
    EXPECT_EQ(count("select count(*) from Project where projectName='办公用品' and projectType=2;"),
              1);
    const int id = count("select max(id) from Payout;");
    EXPECT_EQ(stockOf("打印纸 A4"), 10.0);
    // The purchase row sets the product's inPrice from the row's price.
    EXPECT_EQ(number("select inPrice from Product where productName='打印纸 A4';"), 20.0);
    EXPECT_EQ(rows("select InCount,InPrice,InAmount,BillCode,CompanyName from Stocks where "
                   "BillType='进货';"),
              QStringList{"10|20|200|ZCD_1328918400|纸业公司"});

    // Replacing quantity 10 with 4 leaves stock at 4, not 14: the old purchase is reversed first
    // and only one purchase Stocks row remains.
    ASSERT_EQ(m_bll.updatePayout(db(), "办公用品", "80", "2012-02-12", id, "纸业公司",
                                 {row("", "打印纸 A4", "包", "4", "20", "80")}),
              0);
    EXPECT_EQ(rows("select money,payoutDate,billCode from Payout;"),
              QStringList{"80|2012-02-12|ZCD_1328918400"});
    EXPECT_EQ(stockOf("打印纸 A4"), 4.0);
    EXPECT_EQ(ledgerOf("打印纸 A4"), 4.0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='进货';"), 1);

    // Reads the id again, because an update can give an entry a new id, as the income test shows.
    ASSERT_EQ(m_bll.deletePayout(db(), count("select max(id) from Payout;")), 0);
    EXPECT_EQ(stockOf("打印纸 A4"), 0.0);
    EXPECT_EQ(ledgerOf("打印纸 A4"), 0.0);
    EXPECT_EQ(count("select count(*) from PayoutDetail;"), 0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='进货';"), 0);
}

// Amount text is normalised before it is stored: surrounding spaces, thousands separators and both
// yen signs are dropped. Empty text stores 0, and the value is rounded to two decimals and written
// without trailing zeros.
TEST_F(Entries, MoneyAndQuantitiesAreStoredWithTheirDecimals) {
    struct Case {
        const char* amount;
        const char* stored;
    };
    const Case cases[] = {
        {"12.346", "12.35"},    {"10", "10"},     {" -3.5", "-3.5"},   {"", "0"},
        {"1,234.50", "1234.5"}, {"¥99.00", "99"}, {"￥1,000", "1000"}, {"2.675", "2.68"},
    };
    for (const Case& c : cases) {
        db().execDML("delete from Income;");
        income(kSale, c.amount, "2012-02-10", "", {});
        EXPECT_EQ(text("select money from Income;"), c.stored) << c.amount;
    }
    // Text that is not a number is refused: nothing is stored as some other amount.
    for (const char* bad : {"12元", "abc", "1,2", "$5"}) {
        db().execDML("delete from Income;");
        int p = -1, j = -1, k = -1;
        EXPECT_THROW(m_bll.addIncome(db(), kSale, QString::fromUtf8(bad), "2012-02-10", p, j, k, "",
                                     {}, "SRD_1"),
                     CppSQLite3Exception)
            << bad;
        EXPECT_THROW(
            m_bll.addIncome(db(), kSale, "1", "2012-02-10", p, j, k, "",
                            {row("", "糖", "", QString::fromUtf8(bad), "1", "1")}, "SRD_1"),
            CppSQLite3Exception)
            << bad;
        EXPECT_EQ(count("select count(*) from Income;"), 0) << bad;
        EXPECT_EQ(count("select count(*) from Product where productName='糖';"), 0) << bad;
    }
    // Quantities keep the book's decimal places (two here), prices and money theirs.
    income(kSale, "1", "2012-02-10", "", {row("", "糖", "", "1.1234567", "2.0000004", "3.456")});
    // 1.1234567 becomes 1.12, 2.0000004 becomes 2 and 3.456 becomes 3.46, each without trailing
    // zeros.
    EXPECT_EQ(text("select quantity||'|'||price||'|'||money from IncomeDetail;"), "1.12|2|3.46");
}

TEST_F(Entries, EntryWithoutRowsWritesTheEntryOnly) {
    int productFlag = -1, projectResult = -1, customerResult = -1;
    // 工资 is already a project, so projectResult is 2 although the name differs from kSale.
    ASSERT_EQ(m_bll.addIncome(db(), "工资", "3000", "2012-02-01", productFlag, projectResult,
                              customerResult, "", {}, "SRD_1"),
              0);
    EXPECT_EQ(productFlag, -1);
    EXPECT_EQ(projectResult, 2);
    EXPECT_EQ(customerResult, -1);  // no customer given: the caller's value stays
    EXPECT_EQ(rows("select customer from Income;"), QStringList{""});
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 0);
    EXPECT_EQ(count("select count(*) from Stocks;"), 0);
}

TEST_F(Entries, ExistingProjectAndCustomerAnswerTwoAndAddNothing) {
    int p = -1, j = -1, c = -1;
    // 零售客户 is already a customer, so both the project and the customer report 2.
    ASSERT_EQ(m_bll.addIncome(db(), kSale, "1", "2012-02-01", p, j, c, "零售客户", {}, "SRD_1"), 0);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(count("select count(*) from Project;"), 9);
    EXPECT_EQ(count("select count(*) from Customer;"), 2);
}

TEST_F(Entries, AnExistingProductAnswersTwoAndMovesItsStock) {
    // Stock moves to -2 after the first sale, to 18 after buying 20, then to 16 after selling 2.
    // The later sale leaves inPrice at 1.5, the value set by the purchase.
    income(kSale, "5", "2012-02-01", "", {row("", "可乐", "瓶", "2", "2.5", "5")});
    payout(kBuy, "30", "2012-02-02", "", {row("", "可乐", "瓶", "20", "1.5", "30")});
    int p = -1, j = -1, c = -1;
    ASSERT_EQ(m_bll.addIncome(db(), kSale, "5", "2012-02-03", p, j, c, "",
                              {row("", "可乐", "瓶", "2", "2.5", "5")}, "SRD_2"),
              0);
    EXPECT_EQ(p, -1);  // no row added a product
    EXPECT_EQ(stockOf("可乐"), 16.0);
    EXPECT_EQ(ledgerOf("可乐"), 16.0);
    EXPECT_EQ(number("select inPrice from Product where productName='可乐';"), 1.5);
}

TEST_F(Entries, ARowOfADeletedProductRevivesIt) {
    payout(kBuy, "30", "2012-02-01", "", {row("", "可乐", "瓶", "20", "1.5", "30")});
    CProductBLL product;
    // DeleteProduct marks the product deleted. The next entry row with its name sets isDelete back
    // to 0 instead of creating a second product.
    ASSERT_EQ(product.DeleteProduct(db(), count("select id from Product;"), "可乐", 1), 0);
    int p = -1, j = -1, c = -1;
    ASSERT_EQ(m_bll.addIncome(db(), kSale, "5", "2012-02-03", p, j, c, "",
                              {row("", "可乐", "瓶", "2", "2.5", "5")}, "SRD_2"),
              0);
    EXPECT_EQ(p, 0);  // a revived product counts as added
    EXPECT_EQ(rows("select isDelete from Product;"), QStringList{"0"});
    EXPECT_EQ(stockOf("可乐"), ledgerOf("可乐"));
}

TEST_F(Entries, QuotesInTextsAreCleanedOrKeptSafely) {
    int p = -1, j = -1, c = -1;
    // Single quotes in the project, customer and detail texts are stored as '*', while the bill
    // code keeps its quote.
    ASSERT_EQ(m_bll.addIncome(db(), "it's", "1", "2012-02-01", p, j, c, "O'Brien", {}, "SRD_1"), 0);
    // The expense cleans its project and customer the same way.
    ASSERT_EQ(m_bll.addPayout(db(), "it's", "1", "2012-02-01", p, j, c, "O'Brien",
                              {row("6'9", "A'B", "k'g", "1", "1", "1", "r'x")}, "ZCD_1'2"),
              0);
    EXPECT_EQ(rows("select project, customer from Income;"), QStringList{"it*s|O*Brien"});
    EXPECT_EQ(rows("select project, customer, billCode from Payout;"),
              QStringList{"it*s|O*Brien|ZCD_1'2"});
    // Income and expense projects are separate rows, so the same cleaned name gives two Project
    // rows.
    EXPECT_EQ(count("select count(*) from Project where projectName='it*s';"), 2);  // both types
    EXPECT_EQ(rows("select productName,productCode,unit,remark from PayoutDetail;"),
              QStringList{"A*B|6*9|k*g|r*x"});
}

TEST_F(Entries, AFailingRowLeavesNoPartOfTheEntry) {
    db().execDML(
        "create trigger failRow before insert on IncomeDetail when new.productName='坏' "
        "begin select raise(abort, '明细写入失败'); end;");
    // The first row is valid and brings a new unit, and the trigger aborts only the second row.
    // The snapshot check therefore also shows that the first row's product and unit are undone.
    const std::vector<BillDetailRow> items = {row("1", "好", "新单位", "1", "1", "1"),
                                              row("2", "坏", "", "1", "1", "1")};
    const auto snapshot = [&] {
        return QStringList{
            text("select count(*) from Income"),      text("select count(*) from Product"),
            text("select count(*) from Unit"),        text("select count(*) from Customer"),
            text("select count(*) from Project"),     text("select count(*) from Stocks"),
            text("select count(*) from IncomeDetail")};
    };
    const QStringList before = snapshot();
    // Runs once inside a transaction that the caller opens and drops without committing, and once
    // with no transaction. Either way addIncome must leave nothing behind and return the
    // connection to autocommit.
    for (const bool callerTransaction : {true, false}) {
        int p = -1, j = -1, c = -1;
        {
            std::unique_ptr<CppSQLite3Transaction> tx;
            if (callerTransaction) tx = std::make_unique<CppSQLite3Transaction>(db());
            try {
                m_bll.addIncome(db(), "新项目", "2", "2012-02-01", p, j, c, "新客户", items,
                                "SRD_9");
                ADD_FAILURE() << "the entry must fail";
            } catch (const CppSQLite3Exception& e) {
                EXPECT_EQ(e.errorMessage(), "明细写入失败");
            }
        }  // the caller rolls back
        EXPECT_EQ(snapshot(), before) << callerTransaction;
        EXPECT_TRUE(db().isAutoCommit());
        // The out parameters stay -1 on failure, even though the project and customer would have
        // been new.
        EXPECT_EQ(p, -1);
        EXPECT_EQ(j, -1);
        EXPECT_EQ(c, -1);
    }
}

TEST_F(Entries, FailedProjectOrCustomerWritesFailTheEntry) {
    struct Case {
        const char* trigger;
        const char* customer;
    };
    const Case cases[] = {
        {"create trigger t before insert on Project begin select raise(abort, 'p'); end;",
         "新客户"},
        {"create trigger t before insert on Customer begin select raise(abort, 'c'); end;",
         "新客户"},
        // reviving a deleted customer
        {"create trigger t before update on Customer begin select raise(abort, 'c'); end;",
         "旧客户"},
    };
    // A deleted customer for the third case: naming it on an entry revives it through an update on
    // Customer.
    db().execDML(
        "insert into Customer(customerName,searchCode,isDelete) values('旧客户','JKH','1');");
    for (const Case& c : cases) {
        db().execDML(c.trigger);
        int p = -1, j = -1, k = -1;
        // The payout has no rows, so only the project or customer write can fail. Each failure
        // throws, and no header is written.
        EXPECT_THROW(
            m_bll.addPayout(db(), "新项目", "2", "2012-02-01", p, j, k, c.customer, {}, "ZCD_9"),
            CppSQLite3Exception)
            << c.trigger;
        EXPECT_EQ(count("select count(*) from Payout;"), 0) << c.trigger;
        EXPECT_EQ(count("select count(*) from Project where projectName='新项目';"), 0);
        // isDelete still reading '1' shows that a refused revival leaves the customer deleted.
        EXPECT_EQ(text("select isDelete from Customer where customerName='旧客户';"), "1");
        db().execDML("drop trigger t;");
    }
    // Outside the entry path the same failures are answers, not exceptions.
    db().execDML(cases[0].trigger);
    // Called on its own, addProject turns the same trigger error into -1.
    EXPECT_EQ(m_bll.addProject(db(), "新项目", 2), -1);
}

TEST_F(Entries, DetailRowsAreReplacedWithTheirStockAndStockRows) {
    const int id = income(kSale, "10", "2012-03-01", "老王", {row("", "甲", "个", "3", "2", "6")});
    ASSERT_EQ(stockOf("甲"), -3.0);
    QString err;
    // Each string is name~code~unit~quantity~price~money~remark; the last argument is 1 for income
    // entries and 0 for expense entries. Replacing 甲 3 with 乙 2 and 甲 1 moves 甲 from -3 to -1 and
    // gives 乙 -2.
    ASSERT_EQ(
        m_bll.UpdateDetailDataInfo(db(), id, {"乙~690~个~2~5~10~备注", "甲~~个~1~2~2~"}, err, 1),
        0);
    EXPECT_EQ(stockOf("甲"), -1.0);
    EXPECT_EQ(stockOf("乙"), -2.0);
    EXPECT_EQ(ledgerOf("甲"), -1.0);
    EXPECT_EQ(ledgerOf("乙"), -2.0);
    // The header keeps its id and its money of 10 although the new rows sum to 12: only the detail
    // rows change.
    EXPECT_EQ(rows("select id, money from Income;"), QStringList{QString("%1|10").arg(id)});
    EXPECT_EQ(rows(QString("select productName,productCode,quantity,money,remark from IncomeDetail "
                           "where incomeId=%1 order by id;")
                       .arg(id)),
              (QStringList{"乙|690|2|10|备注", "甲||1|2|"}));
    // The new sale rows take the entry's customer 老王 as CompanyName.
    EXPECT_EQ(
        rows("select d.productName, s.OutCount, s.CompanyName from Stocks s join IncomeDetail "
             "d on d.id=s.BillItemID where s.BillType='出货' order by d.id;"),
        (QStringList{"乙|2|老王", "甲|1|老王"}));
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货';"), 2);

    // The expense side moves stock the other way.
    const int pid = payout(kBuy, "8", "2012-03-02", "", {row("", "甲", "个", "4", "2", "8")});
    ASSERT_EQ(stockOf("甲"), 3.0);
    // With 甲 at 3, replacing the purchase of 4 by 10 gives 3 - 4 + 10 = 9. An empty list then
    // removes the row and its stock, which brings 甲 back to -1.
    ASSERT_EQ(m_bll.UpdateDetailDataInfo(db(), pid, {"甲~~个~10~2~20~"}, err, 0), 0);
    EXPECT_EQ(stockOf("甲"), 9.0);
    EXPECT_EQ(ledgerOf("甲"), 9.0);
    ASSERT_EQ(m_bll.UpdateDetailDataInfo(db(), pid, {}, err, 0), 0);
    EXPECT_EQ(stockOf("甲"), -1.0);
    EXPECT_EQ(ledgerOf("甲"), -1.0);
}

TEST_F(Entries, DetailReplacementThatCannotRunChangesNothing) {
    const int id = income(kSale, "10", "2012-03-01", "", {row("", "甲", "个", "3", "2", "6")});
    const auto snapshot = [&] {
        return rows(
            "select 'D', id, productName, quantity from IncomeDetail union all select 'S', "
            "BillItemID, ProductName, OutCount from Stocks union all select 'P', id, "
            "productName, curStock from Product order by 1, 2;");
    };
    const QStringList before = snapshot();
    struct Case {
        int id;
        QStringList rows;
    };
    // In the first case the first row is well formed, yet the malformed second row stops the whole
    // call before anything changes.
    const Case cases[] = {
        {id, {"乙~1~个~1~1~1~", "丙~1~个~1~1"}},  // six fields
        {id, {"乙~1~个~1~1~1~x~y"}},              // eight fields
        {id + 100, {"乙~1~个~1~1~1~"}},           // no such entry
    };
    for (const Case& c : cases) {
        QString err;
        // Every refusal returns -1 and writes a message into err.
        EXPECT_EQ(m_bll.UpdateDetailDataInfo(db(), c.id, c.rows, err, 1), -1)
            << c.rows.join(u';').toStdString();
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(Entries, DeleteByIdsTakesWholeEntriesAndOnlyCleanLists) {
    const int a = income(kSale, "1", "2012-03-01", "", {row("", "甲", "个", "3", "1", "3")});
    const int b = income(kSale, "2", "2012-03-02", "", {row("", "甲", "个", "2", "1", "2")});
    const int c = income(kSale, "3", "2012-03-03", "", {});
    // Both lists are refused and nothing is deleted: the first carries SQL text after the id, the
    // second only a space after the comma.
    EXPECT_EQ(m_bll.deleteInOutByIds(db(), QString("%1) or (1=1").arg(a), 1), -1);
    EXPECT_EQ(m_bll.deleteInOutByIds(db(), QString("%1, %2").arg(a).arg(b), 1), -1);
    EXPECT_EQ(count("select count(*) from Income;"), 3);
    // Empty items between commas are skipped. Entries a and c go with their detail rows, and 甲
    // goes from -5 back to -2.
    EXPECT_EQ(m_bll.deleteInOutByIds(db(), QString(",%1,,%2,").arg(a).arg(c), 1), 0);
    EXPECT_EQ(rows("select id from Income;"), QStringList{QString::number(b)});
    EXPECT_EQ(stockOf("甲"), -2.0);
    EXPECT_EQ(ledgerOf("甲"), -2.0);
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 1);
}

TEST_F(Entries, DeletingDetailRowsTouchesNothingElse) {
    const int id = income(kSale, "1", "2012-03-01", "", {row("", "甲", "个", "3", "1", "3")});
    // Only the IncomeDetail rows go; the sale Stocks row stays.
    EXPECT_EQ(m_bll.deleteDetailDatainto(db(), id, 1), 0);
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货';"), 1);
    db().execDML("drop table PayoutDetail;");
    // With type 0 the call works on PayoutDetail. The dropped table makes it return -1 and log the
    // SQLite message, where the table name appears as the statement writes it.
    EXPECT_EQ(m_bll.deleteDetailDatainto(db(), id, 0), -1);
    EXPECT_TRUE(TestLogText().contains("no such table: payoutDetail"))
        << TestLogText().toStdString();
}
