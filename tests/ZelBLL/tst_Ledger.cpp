/*
 * Tests the stock ledger that CSaleBill keeps in the Stocks table, and two of its other services,
 * on a fresh BusinessDatabase in each test. The ledger holds one opening row (期初) per product and
 * one movement row per detail row of an entry: 出货 for income and 进货 for payout. Entries come from
 * recordEntry and deleteEntry, or from raw inserts followed by CSaleBill's AddStockOut, AddStockIn
 * and UpdateStock calls, and the rows are then read back. Further tests cover isDatabaseExistInfo,
 * ClearCustomDateInfo's all-or-nothing clearing, and a seeded random run that checks each
 * product's curStock against BusinessDatabase::ledger after every step.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <clocale>
#include <cmath>
#include <random>

#include "BusinessDatabase.h"
#include "ColdPageReads.h"
#include "CppSQLite3Transaction.h"

namespace {

// One movement row as the tests compare it: its texts, BillItemID as item, and the in and out
// counts as doubles.
struct Movement {
    QString type;
    QString billCode;
    QString date;
    int item;
    QString product;
    QString searchCode;
    QString company;
    QString companyCode;
    double in;
    double out;
};

// Reads the movement rows, meaning all rows except the opening ones, that match the given SQL
// fragment, in id order.
QList<Movement> Movements(BusinessDatabase& b, const QString& where) {
    QList<Movement> rows;
    // where is pasted in as SQL, so callers pass a whole condition such as "BillType='出货'" or
    // "1=1".
    CppSQLite3Query q = b.db().execQuery("select * from Stocks where BillType <> '期初' and " +
                                         where + " order by id");
    for (; !q.eof(); q.nextRow())
        rows.append({q.fieldValue("BillType"), q.fieldValue("BillCode"), q.fieldValue("BillDate"),
                     q.getIntField("BillItemID"), q.fieldValue("ProductName"),
                     q.fieldValue("SearchCode"), q.fieldValue("CompanyName"),
                     q.fieldValue("CompanySearchCode"), q.getFloatField("InCount"),
                     q.getFloatField("OutCount")});
    return rows;
}

}  // namespace

TEST(StockLedger, OpeningRowOfANewProduct) {
    BusinessDatabase b;
    CSaleBill bill;
    // The opening row stores count 4 and price 2.5, and its LastAmount is 4 × 2.5 = 10. The
    // SearchCode KKKL is made from the product name.
    EXPECT_EQ(bill.addStockVirtual(b.db(), "可口可乐", "6901", "瓶", 4, 2.5), 0);
    CppSQLite3Query q = b.db().execQuery("select * from Stocks");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.fieldValue("BillType"), "期初");
    EXPECT_EQ(q.getIntField("SortID"), 1);
    EXPECT_EQ(q.fieldValue("BillDate"), "1970-01-01");
    EXPECT_EQ(q.fieldValue("CreateDate"), "1970-01-01");
    EXPECT_EQ(q.fieldValue("SearchCode"), "KKKL");
    EXPECT_EQ(q.fieldValue("ProductCode"), "6901");
    EXPECT_EQ(q.fieldValue("UnitName"), "瓶");
    EXPECT_DOUBLE_EQ(q.getFloatField("LastCount"), 4);
    EXPECT_DOUBLE_EQ(q.getFloatField("LastPrice"), 2.5);
    EXPECT_DOUBLE_EQ(q.getFloatField("LastAmount"), 10);
    EXPECT_EQ(q.getIntField("IsSystem"), 1);
    EXPECT_EQ(q.getIntField("IsCale"), 1);
    // A 19-character stamp, while the two dates above are fixed at 1970-01-01.
    EXPECT_EQ(q.fieldValue("LastUpdateDate").size(), 19);
    // Finalized so that no read statement stays open while the row is rewritten.
    q.finalize();

    // The opening row is rewritten in place; its price stays.
    EXPECT_EQ(bill.updateStockVirtual(b.db(), "可口可乐", "6902", "箱", 6, 3), 0);
    EXPECT_DOUBLE_EQ(b.opening("可口可乐"), 6);
    EXPECT_DOUBLE_EQ(b.number("select LastAmount from Stocks"), 18);
    EXPECT_DOUBLE_EQ(b.number("select LastPrice from Stocks"), 2.5);
    // The code and unit are replaced by the new ones.
    EXPECT_EQ(b.text("select ProductCode || UnitName from Stocks"), "6902箱");
}

TEST(StockLedger, FirstPurchasePriceFillsTheOpeningRowOnce) {
    BusinessDatabase b;
    CSaleBill bill;
    bill.addStockVirtual(b.db(), "茶", "", "盒", 0, 0);
    // The opening row starts at price 0, so the first price 3.5 fills it. The second call still
    // returns 0 but leaves 3.5.
    EXPECT_EQ(bill.updateStockLastPrice(b.db(), "茶", 3.5), 0);
    EXPECT_EQ(bill.updateStockLastPrice(b.db(), "茶", 9), 0);
    EXPECT_DOUBLE_EQ(b.number("select LastPrice from Stocks where ProductName='茶'"), 3.5);
}

TEST(StockLedger, MovementRowsFollowTheDetailRows) {
    BusinessDatabase b;
    // Two detail rows give two sale rows, one for each detail row.
    const int income = b.recordEntry(true, {{"可乐", 3, 2.5}, {"雪碧", 2, 3}}, "东方商店");
    const QList<Movement> sales = Movements(b, "BillType='出货'");
    ASSERT_EQ(sales.size(), 2);
    CppSQLite3Query details = b.db().execQuery(
        QString("select id from IncomeDetail where incomeId=%1 order by id").arg(income));
    for (const Movement& m : sales) {
        ASSERT_FALSE(details.eof());
        // Each sale row's BillItemID is the id of its detail row, taken in the same order.
        EXPECT_EQ(m.item, details.getIntField("id"));
        details.nextRow();
        EXPECT_EQ(m.billCode,
                  b.text(QString("select billCode from Income where id=%1").arg(income)));
        // recordEntry dates its entries 2024-03-05, and each movement row takes its entry's date,
        // bill code and customer.
        EXPECT_EQ(m.date, "2024-03-05");
        EXPECT_EQ(m.company, "东方商店");
        EXPECT_EQ(m.companyCode, "DFSD");
        EXPECT_EQ(m.in, 0);
    }
    details.finalize();
    EXPECT_EQ(sales[0].product, "可乐");
    EXPECT_EQ(sales[0].searchCode, "KL");
    EXPECT_DOUBLE_EQ(sales[0].out, 3);
    EXPECT_DOUBLE_EQ(sales[1].out, 2);
    // Quoted in the statement, stored as numbers.
    EXPECT_EQ(b.count("select count(*) from Stocks where typeof(OutCount) = 'text'"), 0);
    // 雪碧 is 2 at 3, so the stored SaleAmount is 6.
    EXPECT_DOUBLE_EQ(b.number("select SaleAmount from Stocks where ProductName='雪碧' and "
                              "BillType='出货'"),
                     6);

    // An expense whose detail row has the same id as a sale's detail row.
    const int payout = b.recordEntry(false, {{"可乐", 10, 1.2}});
    // IncomeDetail and PayoutDetail number their rows apart, so this payout's detail id equals the
    // first sale's BillItemID.
    const int sharedId =
        b.count(QString("select id from PayoutDetail where payoutId=%1").arg(payout));
    ASSERT_EQ(sharedId, sales[0].item);
    // Deleting the income removes only the 出货 rows. The 进货 row with the same BillItemID stays, so
    // deletion tells the two apart by bill type.
    b.deleteEntry(true, income);
    EXPECT_EQ(Movements(b, "BillType='出货'").size(), 0);
    const QList<Movement> purchases = Movements(b, "1=1");
    ASSERT_EQ(purchases.size(), 1);
    EXPECT_EQ(purchases[0].type, "进货");
    EXPECT_EQ(purchases[0].item, sharedId);
    EXPECT_DOUBLE_EQ(purchases[0].in, 10);
}

// An older book may hold names with a quote (they are cleaned only as they are typed): the
// movement rows hold every text as its entry does, and the figures as numbers of the same
// kinds a quoted statement gave them (1.5 a real, 2 an integer, by the columns' types).
TEST(StockLedger, MovementRowsHoldTheEntrysTextsAndNumbers) {
    // Each pass writes the header and two detail rows directly, quotes and a NULL productCode
    // included, then runs the matching writer on the header id.
    BusinessDatabase b;
    CSaleBill bill;
    for (bool income : {true, false}) {
        SCOPED_TRACE(income ? "sale" : "purchase");
        const QString table = income ? "Income" : "Payout";
        b.db().execDML(
            QString("insert into %1(project,money,%2,customer,createDate,billCode) values("
                    "'卖货收款',3,'2024-05-06','O''Brien 店','2024-05-06','B''C_1');")
                .arg(table, income ? "incomeDate" : "payoutDate"));
        const int id = b.count(QString("select max(id) from %1").arg(table));
        b.db().execDML(QString("insert into %1Detail(%2,productName,productCode,unit,quantity,"
                               "price,money,remark,createDate) values(%3,'A''B 可乐','69''01',"
                               "'瓶''装',1.5,2,3,'','2024-05-06'),(%3,'茶',NULL,'',2,0.125,0.25,"
                               "'','2024-05-06');")
                           .arg(table, income ? "incomeId" : "payoutId", QString::number(id)));
        // A conditional expression used as a statement: the sale pass calls AddStockOut and the
        // purchase pass AddStockIn.
        income ? bill.AddStockOut(b.db(), id) : bill.AddStockIn(b.db(), id);
        const QString count = income ? "OutCount" : "InCount";
        const QString price = income ? "SalePrice" : "InPrice";
        const QString amount = income ? "SaleAmount" : "InAmount";
        const QString type = income ? "出货" : "进货";
        const QString rows =
            QString(
                "select %1 from Stocks where BillType='%2' and BillDate='2024-05-06' order by id")
                .arg(
                    "ProductName||'|'||ProductCode||'|'||UnitName||'|'||CompanyName||'|'||"
                    "BillCode||'|'||typeof(BillItemID)||'|'||" +
                        count + "||'|'||typeof(" + count + ")||'|'||" + price + "||'|'||typeof(" +
                        price + ")||'|'||" + amount + "||'|'||(CreateDate=LastUpdateDate)",
                    type);
        QStringList got;
        for (CppSQLite3Query q = b.db().execQuery(rows); !q.eof(); q.nextRow())
            got << q.getStringField(0);
        // The 茶 line shows ProductCode and UnitName as empty text: a NULL anywhere in the || chain
        // would have emptied the whole line. The counts 1.5 and 2 keep the types real and integer,
        // and likewise the prices 2 and 0.125.
        EXPECT_EQ(got.join(u'\n').toStdString(),
                  "A'B 可乐|69'01|瓶'装|O'Brien 店|B'C_1|integer|1.5|real|2|integer|3|1\n"
                  "茶|||O'Brien 店|B'C_1|integer|2|integer|0.125|real|0.25|1");
        // In the SearchCode, Latin letters and the quote are kept as they are and 可乐 becomes KL,
        // giving A'B KL.
        EXPECT_EQ(b.text("select SearchCode from Stocks where ProductName='A''B 可乐' and "
                         "BillType='" +
                         type + "'"),
                  "A'B KL");
    }
}

TEST(StockLedger, UpdateRewritesTheMovementsOfAnEntry) {
    BusinessDatabase b;
    const int income = b.recordEntry(true, {{"可乐", 3, 2.5}});
    const int payout = b.recordEntry(false, {{"可乐", 5, 1}});
    // The income's date, customer and detail row are changed behind the ledger's back, so only
    // UpdateStockOut can bring the sale row in line.
    b.db().execDML(
        QString("update Income set incomeDate='2024-04-01', customer='李''四' where id=%1;"
                "update IncomeDetail set quantity=7, price=2, money=14 where incomeId=%1;")
            .arg(income));
    CSaleBill bill;
    EXPECT_EQ(bill.UpdateStockOut(b.db(), income), 0);
    const QList<Movement> sale = Movements(b, "BillType='出货'");
    ASSERT_EQ(sale.size(), 1);
    EXPECT_EQ(sale[0].date, "2024-04-01");
    EXPECT_EQ(sale[0].company, "李'四");  // an expense keeps its customer as typed
    EXPECT_EQ(sale[0].companyCode, "L'S");
    // The amount follows the new row: 7 × 2 = 14.
    EXPECT_DOUBLE_EQ(sale[0].out, 7);
    EXPECT_DOUBLE_EQ(b.number("select SaleAmount from Stocks where BillType='出货'"), 14);

    b.db().execDML(QString("update PayoutDetail set quantity=6 where payoutId=%1;").arg(payout));
    // UpdateStockIn rewrites only the 进货 rows, so the sale row keeps 7.
    EXPECT_EQ(bill.UpdateStockIn(b.db(), payout), 0);
    EXPECT_DOUBLE_EQ(b.number("select InCount from Stocks where BillType='进货'"), 6);
    // The sale row kept its values.
    EXPECT_DOUBLE_EQ(b.number("select OutCount from Stocks where BillType='出货'"), 7);
}

TEST(StockLedger, WritersLetErrorsReachTheCaller) {
    BusinessDatabase b;
    CSaleBill bill;
    bill.addStockVirtual(b.db(), "茶", "", "", 1, 0);
    // Both triggers abort, so any insert or update of Stocks fails from here on.
    b.db().execDML(
        "create trigger NoStock before insert on Stocks begin "
        "select raise(abort, 'ledger locked'); end;"
        "create trigger NoStockUpdate before update on Stocks begin "
        "select raise(abort, 'ledger locked'); end;");
    // 茶 already has an opening row. Whether the call inserts or updates, it is blocked, and the
    // error reaches the caller as a CppSQLite3Exception, not as a return code.
    EXPECT_THROW(bill.addStockVirtual(b.db(), "茶", "", "", 1, 1), CppSQLite3Exception);
    EXPECT_THROW(bill.updateStockLastPrice(b.db(), "茶", 1), CppSQLite3Exception);
    // A correction that failed is an error too, never a quiet 0.
    EXPECT_THROW(bill.updateStockVirtual(b.db(), "茶", "", "", 1, 1), CppSQLite3Exception);
}

TEST(DataPresence, AnswersWhetherEntriesExist) {
    struct Case {
        const char* name;
        int incomes, expenses;
        int incomeAnswer, expenseAnswer;
    };
    const Case cases[] = {
        {"empty book", 0, 0, 0, 0},
        {"one income", 1, 0, 1, 0},
        {"one expense", 0, 1, 0, 1},
        {"three incomes, two expenses", 3, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusinessDatabase b;
        CSaleBill bill;
        // recordEntry with no rows still writes the entry's header row.
        for (int i = 0; i < c.incomes; ++i) b.recordEntry(true, {});
        for (int i = 0; i < c.expenses; ++i) b.recordEntry(false, {});
        // Flag 1 asks about incomes and 0 about expenses. The answer is 1 for any number of rows
        // above zero, so three incomes still give 1.
        EXPECT_EQ(bill.isDatabaseExistInfo(b.db(), 1), c.incomeAnswer);
        EXPECT_EQ(bill.isDatabaseExistInfo(b.db(), 0), c.expenseAnswer);
    }
    BusinessDatabase b;
    // With the Payout table dropped, the answer is -1.
    b.db().execDML("drop table Payout;");
    EXPECT_EQ(CSaleBill().isDatabaseExistInfo(b.db(), 0), -1);
}

// The window asks this on its own thread: on a book of years it reads the first row found,
// not every page of an index, even on a connection whose cache is still empty.
TEST(DataPresence, ReadsOnlyTheFirstRowOnAColdCache) {
    BusinessDatabase b;
    // 20000 rows per table, dated eight to a day from 2015-01-01: row 7 falls on 2015-01-01, row 8
    // on 2015-01-02, and row 20000 on day 2500.
    for (const char* table : {"Income", "Payout"})
        b.db().execDML(QString("with recursive n(i) as (select 1 union all select i + 1 from n "
                               "where i < 20000) insert into %1(project, money, %2, customer, "
                               "createDate, billCode) select '卖货收款', i, date('2015-01-01', "
                               "'+' || (i / 8) || ' days'), '零售客户', '', 'B' || i from n;")
                           .arg(table, QString(table) == "Income" ? "incomeDate" : "payoutDate"));
    // Flag 1 reads Income and flag 0 reads Payout, as in the test above.
    for (const int flag : {1, 0}) {
        SCOPED_TRACE(flag);
        const QString table = flag ? "Income" : "Payout";
        // The book is big enough that a count would read many pages.
        EXPECT_GT(ColdPageReads(b.file(),
                                [&](CppSQLite3DB& db) {
                                    db.execScalar(QString("select count(*) from %1;").arg(table));
                                }),
                  50);
        // -2 is neither a valid answer nor the -1 of a failure, so a callback that never ran shows
        // up.
        int answer = -2;
        const int reads = ColdPageReads(b.file(), [&](CppSQLite3DB& db) {
            answer = CSaleBill().isDatabaseExistInfo(db, flag);
        });
        EXPECT_EQ(answer, 1);
        // Each measurement starts from a cold cache, so a bound of 6 page reads against a count
        // above 50 shows that the answer stops at the first row it finds.
        EXPECT_LE(reads, 6);
    }
}

// Every test starts from a book holding one income with a 听 unit, one expense, a product 茶 added
// by hand, a customer 东方商店 and a project 房租, so clearing has rows to remove in each table.
class Clearing : public ::testing::Test {
protected:
    void SetUp() override {
        CProductBLL product;
        CSaleBill bill;
        b.recordEntry(true, {{"可乐", 3, 2.5, "听"}}, "东方商店");
        b.recordEntry(false, {{"雪碧", 2, 3}});
        product.addProduct(b.db(), "茶", "", 5, 1, 2, "罐", "", 2, 5, 0);
        b.db().execDML(
            "insert into Customer(customerName,searchCode,createDate) values('东方商店','DFSD','');"
            "insert into Project(projectName,projectType,searchCode,createDate,IsDelete) "
            "values('房租',2,'FZ','','0');");
    }
    // The table name is pasted into the statement, so only literal table names are passed.
    int rows(const char* table) { return b.count(QString("select count(*) from %1").arg(table)); }
    BusinessDatabase b;
};

TEST_F(Clearing, KeepsTheSeededRowsOnly) {
    CSaleBill bill;
    QString err = "stale";
    // 0 means success; the tables below then show what was kept.
    EXPECT_EQ(bill.ClearCustomDateInfo(b.db(), err), 0);
    for (const char* t : {"Income", "Payout", "IncomeDetail", "PayoutDetail", "Product", "Stocks"})
        EXPECT_EQ(rows(t), 0) << t;
    // Only the customers with ids 1 and 2 remain, the added 东方商店 being gone.
    EXPECT_EQ(b.text("select group_concat(id) from Customer"), "1,2");
    // The Unit table holds exactly 11 rows numbered up to 11, so the units are back to their
    // seeded state.
    EXPECT_EQ(b.text("select max(id) || '/' || count(*) from Unit"), "11/11");
    // All nine seeded projects stay, the last one (其他支出) included.
    EXPECT_EQ(rows("Project"), 9);
    // The added 房租 is gone while the nine seeded projects remain; the ninth is 其他支出.
    EXPECT_EQ(b.text("select projectName from Project where id=9"), "其他支出");
    // Settings whose type starts with test are all back to 1, and PriceDecimalDot is 2.
    EXPECT_EQ(b.count("select count(*) from SysSetting where SettingType like 'test%' and "
                      "SettingVal <> '1'"),
              0);
    EXPECT_EQ(b.text("select SettingVal from SysSetting where SettingType='PriceDecimalDot'"), "2");
}

TEST_F(Clearing, ClearsNothingWhenAStatementFails) {
    // The trigger makes the Stocks delete fail partway through the clearing.
    b.db().execDML(
        "create trigger KeepStocks before delete on Stocks begin "
        "select raise(abort, 'stocks are locked'); end;");
    CSaleBill bill;
    QString err;
    // The clearing returns -1 with the trigger's message, and every table still holds its rows.
    EXPECT_EQ(bill.ClearCustomDateInfo(b.db(), err), -1);
    EXPECT_EQ(err, "stocks are locked");
    for (const char* t : {"Income", "Payout", "IncomeDetail", "PayoutDetail", "Product"})
        EXPECT_GT(rows(t), 0) << t;
    EXPECT_EQ(rows("Customer"), 3);
    // No transaction is left open after the failure.
    EXPECT_TRUE(b.db().isAutoCommit());

    // Inside a caller's transaction: the clearing undoes only its own statements.
    CppSQLite3Transaction tx(b.db());
    // This row is written before the clearing, inside the caller's transaction.
    b.db().execDML("insert into Unit(unitName,searchCode,createDate) values('吨','D','');");
    EXPECT_EQ(bill.ClearCustomDateInfo(b.db(), err), -1);
    // The entry is still there, so the clearing's own deletes were undone, while the earlier 吨 row
    // stays.
    EXPECT_EQ(rows("Income"), 1);
    EXPECT_EQ(b.count("select count(*) from Unit where unitName='吨'"), 1);
    // The caller can still commit its own work after the failed clearing.
    tx.commit();
    EXPECT_EQ(b.count("select count(*) from Unit where unitName='吨'"), 1);
}

// The ledger invariant: whatever the library does to a product, its stock equals its opening
// count plus the purchases minus the sales that the ledger records.
class LedgerInvariant : public ::testing::TestWithParam<unsigned> {};

// Runs 250 random library operations on one product book, each in its own committed transaction.
// After every step it checks each product's curStock against the ledger, one opening row per
// product, no duplicate names, and no ledger rows for removed products.
TEST_P(LedgerInvariant, HoldsAfterEveryOperation) {
    // Numbers must reach SQL with a decimal point whatever the user's locale says.
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    // The de_DE locale writes numbers with a decimal comma, so a number formatted by the locale
    // would break the SQL the library builds.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";

    BusinessDatabase b;
    CProductBLL product;
    // The seed fixes the whole sequence, so a failure with a given seed can be replayed.
    std::mt19937 rng(GetParam());
    const QStringList names = {"可口可乐", "雪碧 330ml", "A4纸", "茶", "盌", "Tea 250g"};
    auto pick = [&](const QStringList& from) {
        return from[std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rng)];
    };
    auto amount = [&] {
        // Up to three decimals, sometimes negative (a correction), sometimes zero.
        const int v = std::uniform_int_distribution<int>(-2000, 20000)(rng);
        // An integer from -2000 to 20000 divided by 1000, so values run from -2 to 20 in steps of
        // 0.001.
        return v / 1000.0;
    };
    struct Entry {
        bool income;
        int id;
    };
    QList<Entry> entries;
    QStringList log;

    // Each step writes one line to log, and the full log is printed with any failure.
    for (int step = 0; step < 250; ++step) {
        const int op = std::uniform_int_distribution<int>(0, 8)(rng);
        const QString name = pick(names);
        // Each operation runs in its own transaction and is committed before the checks read the
        // book.
        CppSQLite3Transaction tx(b.db());
        switch (op) {
            // addProduct on a name that already exists must leave that product as it was.
            case 0: {  // product page: add with a stock (an existing one stays unchanged)
                const double s = amount();
                product.addProduct(b.db(), name, "69", s, 1.5, 2.5, "个", "", 2, s, 0);
                log << QString("page add %1 %2").arg(name).arg(s);
                break;
            }
            case 1: {  // quick add while recording a sale
                const double s = amount();
                product.addProduct(b.db(), name, "", s, 1, 2, "", "", 1, s, 0);
                log << QString("quick add %1 %2").arg(name).arg(s);
                break;
            }
            case 2: {  // spreadsheet import
                const double s = amount();
                product.addProduct(b.db(), name, "88", s, 1, 3, "箱", "", 3, s, 1);
                log << QString("import %1 %2").arg(name).arg(s);
                break;
            }
            case 3:
            case 4: {  // an entry of one or two rows
                const bool income = op == 3;
                // Row fields are name, quantity and price; a second row for a random product is
                // added half the time.
                QList<BusinessDatabase::Row> rows{{name, amount(), 2}};
                if (rng() % 2) rows.append({pick(names), amount(), 3});
                entries.append({income, b.recordEntry(income, rows)});
                log << QString("%1 %2 %3")
                           .arg(income ? "sale" : "purchase", name)
                           .arg(rows[0].quantity);
                break;
            }
            case 5: {  // delete an entry
                if (entries.isEmpty()) break;
                // Picks a random entry still in the book. It is removed from entries below, so it
                // is never deleted twice.
                const int at = int(rng() % entries.size());
                b.deleteEntry(entries[at].income, entries[at].id);
                log << QString("delete entry %1").arg(entries[at].id);
                entries.removeAt(at);
                break;
            }
            case 6: {  // row editor: new name, barcode, unit, stock and prices
                const int id =
                    b.count(QString("select id from Product where productName='%1'").arg(name));
                if (id == 0) break;
                // Two times in three the name stays the same; otherwise it may become another
                // product's name.
                const QString to = rng() % 3 ? name : pick(names);
                const double s = amount();
                QString err;
                // The fields go in joined by ~ as code 77, the new name, unit 包, the stock, and
                // the prices 1 and 2. The result code r is only logged.
                const int r = product.UpdateProductInfo(
                    b.db(), id, QString("77~%1~包~%2~1~2").arg(to, TqbNumber::fixed(s, 3)), err);
                log << QString("edit %1 -> %2 %3 = %4").arg(name, to).arg(s).arg(r);
                break;
            }
            case 7: {  // product page: delete as the page decides
                const int id =
                    b.count(QString("select id from Product where productName='%1'").arg(name));
                if (id == 0) break;
                const int use = product.checkProduct(b.db(), name);
                // A negative answer from checkProduct would mean the check failed. Flag 0 is
                // passed for an unused product and 1 otherwise.
                ASSERT_GE(use, 0) << name.toStdString();
                product.DeleteProduct(b.db(), id, name, use == 0 ? 0 : 1);
                log << QString("delete %1 flag %2").arg(name).arg(use == 0 ? 0 : 1);
                break;
            }
            case 8: {  // an entry of a product that is new or deleted
                const bool income = rng() % 2;
                // Names 新品0 to 新品6 repeat every seven steps, so they can be new, existing or
                // already deleted when an entry uses them.
                const QString fresh = QString("新品%1").arg(step % 7);
                entries.append({income, b.recordEntry(income, {{fresh, amount(), 1}})});
                log << QString("%1 of %2").arg(income ? "sale" : "purchase", fresh);
                break;
            }
        }
        tx.commit();

        CppSQLite3Query q = b.db().execQuery("select productName, curStock from Product");
        for (; !q.eof(); q.nextRow()) {
            const QString p = q.fieldValue("productName");
            // 1e-6 allows for the rounding of sums of three-decimal amounts.
            ASSERT_NEAR(q.getFloatField("curStock"), b.ledger(p), 1e-6)
                << "seed " << GetParam() << ", product " << p.toStdString() << " after:\n"
                << log.join('\n').toStdString();
            ASSERT_EQ(b.count(QString("select count(*) from Stocks where ProductName='%1' and "
                                      "BillType='期初'")
                                  .arg(p)),
                      1)
                << p.toStdString();
        }
        q.finalize();
        // No product has two rows, and a removed product leaves no ledger behind.
        ASSERT_EQ(b.count("select count(*) from (select productName from Product group by "
                          "productName having count(*) > 1)"),
                  0);
        // Every Stocks row must belong to a product still in Product.
        ASSERT_EQ(b.count("select count(*) from Stocks where ProductName not in (select "
                          "productName from Product)"),
                  0)
            << log.join('\n').toStdString();
    }
    // The locale is set back so later tests run under the one they started with.
    std::setlocale(LC_ALL, savedLocale.c_str());
}

// Six independent runs of the invariant test, seeded 1 to 6.
INSTANTIATE_TEST_SUITE_P(Seeds, LedgerInvariant, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));
