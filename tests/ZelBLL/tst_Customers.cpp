/*
 * Checks the entry book's business calls on customers, projects and the deletion of entries, using
 * the EntryBook fixture to post incomes and expenses and read stock and rows back. It shows how
 * deleting an income returns its stock through the ledger. Projects and customers still named by
 * entries are marked deleted instead of removed, and adding or naming them again revives them.
 * addCustomer's modes decide between refusing, reviving and overwriting. Renaming a customer
 * reaches its entries and ledger rows inside one transaction.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "EntryBook.h"

using Customers = EntryBook;

namespace {
// Project names passed to income and payout for sales and purchases.
const QString kSale = QStringLiteral("卖货收款");
const QString kBuy = QStringLiteral("进货付款");
}  // namespace

// Two purchases of 10 and a sale of 3 and 2 leave stock of 7 and 8. Posting the expenses first
// makes the income's detail IDs equal the expense detail IDs (checked by the join), so the
// deletion must remove only 出货 ledger rows: both 进货 rows survive and stock returns to 10.
TEST_F(Customers, DeletingAnIncomeGivesItsStockBackAndKeepsMasterData) {
    // An expense first, so that its detail row has the same id as the income's first one.
    payout(kBuy, "40", "2012-02-01", "", {row("", "甲", "个", "10", "2", "20")});
    payout(kBuy, "40", "2012-02-01", "", {row("", "乙", "个", "10", "2", "20")});
    const int id = income(kSale, "9", "2012-02-02", "东方商行",
                          {row("", "甲", "个", "3", "1", "3"), row("", "乙", "个", "2", "3", "6")});
    ASSERT_EQ(stockOf("甲"), 7.0);
    ASSERT_EQ(stockOf("乙"), 8.0);
    ASSERT_EQ(count("select count(*) from IncomeDetail i join PayoutDetail p on p.id = i.id;"), 2);

    ASSERT_EQ(m_bll.deleteIncome(db(), id), 0);
    EXPECT_EQ(stockOf("甲"), 10.0);
    EXPECT_EQ(stockOf("乙"), 10.0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货';"), 0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='进货';"), 2);
    EXPECT_EQ(count("select count(*) from IncomeDetail;"), 0);
    EXPECT_EQ(count("select count(*) from Product;"), 2);
    EXPECT_EQ(count("select count(*) from Customer where customerName='东方商行';"), 1);
    // Deleting what is not there is no error.
    EXPECT_EQ(m_bll.deleteIncome(db(), id), 0);
    EXPECT_EQ(m_bll.deletePayout(db(), 999), 0);
}

TEST_F(Customers, ProjectsAreMarkedWhenUsedAndRevivedByAddingThemAgain) {
    // A duplicate name within one project type returns 2.
    EXPECT_EQ(m_bll.addProject(db(), "房租", 2), 0);
    EXPECT_EQ(m_bll.addProject(db(), "房租", 2), 2);
    EXPECT_EQ(m_bll.addProject(db(), "房租", 1), 0);  // names are unique per type only
    EXPECT_EQ(m_bll.projectIsExisted(db(), "房租", 2), 1);
    const int rentId = count("select id from Project where projectName='房租' and projectType=2;");
    payout("房租", "1500", "2012-02-01", "", {});

    // DelProject marks a project (IsDelete 1) while an entry names it and removes it otherwise.
    // projectIsExisted still counts a marked row.
    EXPECT_EQ(m_bll.DelProject(db(), "房租", 2), 0);  // named by an expense: marked
    EXPECT_EQ(text(QString("select IsDelete from Project where id=%1;").arg(rentId)), "1");
    EXPECT_EQ(m_bll.DelProject(db(), "房租", 1), 0);  // no income names it: removed
    EXPECT_EQ(count("select count(*) from Project where projectName='房租' and projectType=1;"), 0);
    EXPECT_EQ(m_bll.projectIsExisted(db(), "房租", 2), 1);  // deleted ones count

    // Adding the marked name again reuses the same row with IsDelete 0, so one row of that ID
    // remains. Its search code is the one GetFirstPY gives for the name.
    EXPECT_EQ(m_bll.addProject(db(), "房租", 2), 0);
    EXPECT_EQ(rows("select id, IsDelete from Project where projectName='房租';"),
              QStringList{QString("%1|0").arg(rentId)});
    CSysBLL sys;
    QString name = "房租", code;
    sys.GetFirstPY(name, code);
    EXPECT_EQ(text("select searchCode from Project where projectName='房租';"), code);

    db().execDML("drop table Project;");
    // With the Project table dropped, all three calls return -1.
    EXPECT_EQ(m_bll.addProject(db(), "房租", 2), -1);
    EXPECT_EQ(m_bll.DelProject(db(), "房租", 2), -1);
    EXPECT_EQ(m_bll.projectIsExisted(db(), "房租", 2), -1);
}

TEST_F(Customers, AddCustomerFollowsItsMode) {
    enum State { Active, Deleted, Missing };
    struct Case {
        State state;
        int mode;
        int result;
        bool detailsWritten;
    };
    // An active customer is refused with 2 in modes 0 and 1, while mode 2 overwrites its details
    // and returns 1. A deleted customer is revived with 0 in every mode, keeping its old details
    // only in mode 0. A missing one is inserted with the details in every mode.
    const Case cases[] = {
        {Active, 0, 2, false},  {Active, 1, 2, false}, {Active, 2, 1, true},
        {Deleted, 0, 0, false}, {Deleted, 1, 0, true}, {Deleted, 2, 0, true},
        {Missing, 0, 0, true},  {Missing, 1, 0, true}, {Missing, 2, 0, true},
    };
    const QString columns =
        "select custPerson,telephone,mobilephone,address,FAX,Email,QQ,remark,Filed1,Filed2,"
        "Filed3,Filed4,isDelete from Customer where customerName='甲商行';";
    for (const Case& c : cases) {
        // Every customer past ID 2 is removed, so each case starts from the same rows.
        db().execDML("delete from Customer where id > 2;");
        if (c.state != Missing)
            db().execDML(
                QString("insert into Customer(customerName,searchCode,custPerson,telephone,"
                        "mobilephone,FAX,QQ,Email,Filed1,Filed2,Filed3,Filed4,address,"
                        "remark,isDelete) values('甲商行','JSH','旧','旧','旧','旧','旧',"
                        "'旧','旧','旧','旧','旧','旧','旧','%1');")
                    .arg(c.state == Active ? 0 : 1));
        EXPECT_EQ(m_bll.addCustomer(db(), "甲商行", c.mode, "人", "电话", "手机", "地址", "传真",
                                    "邮件", "QQ号", "备注", "一", "二", "三", "四"),
                  c.result)
            << c.state << " mode " << c.mode;
        // Whatever the case, exactly one 甲商行 row remains and its isDelete is 0.
        EXPECT_EQ(count("select count(*) from Customer where customerName='甲商行';"), 1);
        const QString expected = c.detailsWritten
                                     ? "人|电话|手机|地址|传真|邮件|QQ号|备注|一|二|三|四|0"
                                     : "旧|旧|旧|旧|旧|旧|旧|旧|旧|旧|旧|旧|0";
        EXPECT_EQ(rows(columns), QStringList{expected}) << c.state << " mode " << c.mode;
    }
    db().execDML("drop table Customer;");
    // With the table gone the call returns -1 and writes the log line checked below.
    EXPECT_EQ(m_bll.addCustomer(db(), "乙", 1, "", "", "", "", "", "", "", "", "", "", "", ""), -1);
    EXPECT_TRUE(TestLogText().contains("addCustomer(): 1 失败\r\n\r\n"));
}

TEST_F(Customers, DeletingACustomerMarksItWhileEntriesNameIt) {
    m_bll.addCustomer(db(), "用过的", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    m_bll.addCustomer(db(), "没用过", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    m_bll.addCustomer(db(), "也用过", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    payout(kBuy, "1", "2012-02-01", "用过的", {});
    income(kSale, "1", "2012-02-01", "也用过", {});
    const auto idOf = [&](const char* name) {
        return count(QString("select id from Customer where customerName='%1';").arg(name));
    };
    // IsCustomerUsed gives 1 when an entry names the customer.
    EXPECT_EQ(m_bll.IsCustomerUsed(db(), "用过的"), 1);
    EXPECT_EQ(m_bll.IsCustomerUsed(db(), "没用过"), 0);

    const int used = idOf("用过的");
    // A used customer is marked deleted and an unused one is removed.
    EXPECT_EQ(m_bll.deleteCustomerByID(db(), used, "用过的"), 0);
    EXPECT_EQ(text(QString("select isDelete from Customer where id=%1;").arg(used)), "1");
    EXPECT_EQ(m_bll.deleteCustomerByID(db(), idOf("没用过"), "没用过"), 0);
    EXPECT_EQ(count("select count(*) from Customer where customerName='没用过';"), 0);
    // A stale name from the page does not get a used customer removed.
    const int other = idOf("也用过");
    EXPECT_EQ(m_bll.deleteCustomerByID(db(), other, "没用过"), 0);
    EXPECT_EQ(text(QString("select isDelete from Customer where id=%1;").arg(other)), "1");

    // CustomerIsExisted still counts a marked customer.
    EXPECT_EQ(m_bll.CustomerIsExisted(db(), "用过的"), 1);  // deleted ones count
    EXPECT_EQ(m_bll.CustomerIsExisted(db(), "没用过"), 0);
    // A deleted customer named again by an entry comes back.
    int p = -1, j = -1, c = -1;
    // An income naming the marked customer revives it, and the last output value comes back 0.
    m_bll.addIncome(db(), kSale, "1", "2012-02-02", p, j, c, "用过的", {}, "SRD_2");
    EXPECT_EQ(c, 0);
    EXPECT_EQ(text(QString("select isDelete from Customer where id=%1;").arg(used)), "0");

    db().execDML("drop table Customer;");
    // With the Customer table gone, both calls return -1.
    EXPECT_EQ(m_bll.deleteCustomerByID(db(), used, "用过的"), -1);
    EXPECT_EQ(m_bll.CustomerIsExisted(db(), "用过的"), -1);
}

TEST_F(Customers, UpdateCustomerRenamesItInEntriesAndStockRows) {
    m_bll.addCustomer(db(), "东方", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    m_bll.addCustomer(db(), "西方", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    income(kSale, "5", "2012-02-01", "东方", {row("", "甲", "个", "1", "5", "5")});
    payout(kBuy, "3", "2012-02-01", "东方", {row("", "甲", "个", "1", "3", "3")});
    income(kSale, "7", "2012-02-01", "西方", {row("", "甲", "个", "1", "7", "7")});
    income(kSale, "9", "2012-02-01", "", {});
    const int id = count("select id from Customer where customerName='东方';");

    // The text is split on ~ into name, contact person, telephone, mobile, a fifth part not read
    // back here, and remark. The search code is rebuilt for the new name.
    ASSERT_EQ(m_bll.UpdateCustomer(db(), "东方商行~前台~123~456~x~VIP", id), 0);
    EXPECT_EQ(rows(QString("select customerName,custPerson,telephone,mobilephone,remark from "
                           "Customer where id=%1;")
                       .arg(id)),
              QStringList{"东方商行|前台|123|456|VIP"});
    CSysBLL sys;
    QString name = "东方商行", code;
    sys.GetFirstPY(name, code);
    EXPECT_EQ(text(QString("select searchCode from Customer where id=%1;").arg(id)), code);
    // Only the customer's own entries take the new name: the 西方 income and the income without a
    // customer keep theirs.
    EXPECT_EQ(rows("select customer from Income order by id;"),
              (QStringList{"东方商行", "西方", ""}));
    EXPECT_EQ(rows("select customer from Payout;"), QStringList{"东方商行"});
    // Ledger rows other than 期初 belong to the three entries with item rows, in ID order. Only 东方's
    // two rows get the new name and search code.
    EXPECT_EQ(rows("select CompanyName, CompanySearchCode from Stocks where BillType<>'期初' "
                   "order by id;"),
              (QStringList{
                  "东方商行|" + code, "东方商行|" + code,
                  "西方|" + text("select searchCode from Customer where customerName='西方';")}));

    const auto snapshot = [&] {
        return rows(
            "select customerName, telephone from Customer union all select customer, money "
            "from Income union all select CompanyName, BillType from Stocks;");
    };
    const QStringList before = snapshot();
    // A name held by another customer returns 2. A text of five parts instead of six returns -1
    // and is logged with 客户资料更新错误.
    EXPECT_EQ(m_bll.UpdateCustomer(db(), "西方~~~~x~", id), 2);  // another customer's name
    EXPECT_EQ(m_bll.UpdateCustomer(db(), "新名~前台~123~456~VIP", id), -1);
    EXPECT_TRUE(TestLogText().contains("新名~前台~123~456~VIP客户资料更新错误"));
    // A customer id that does not exist renames nothing, entries without a customer included.
    EXPECT_EQ(m_bll.UpdateCustomer(db(), "无名~~~~~", 999), 0);
    EXPECT_EQ(snapshot(), before);
    // A failure half-way leaves the customer and its entries as they were.
    db().execDML("create trigger t before update on Payout begin select raise(abort, 'x'); end;");
    // The trigger makes the Payout rename abort. The -1 and the unchanged snapshot show that the
    // customer, income and ledger renames made before it are undone together.
    EXPECT_EQ(m_bll.UpdateCustomer(db(), "北方~~~~~", id), -1);
    EXPECT_EQ(snapshot(), before);
}
