/*
 * Checks the delete-confirmation answers of CSysBLL for partners, products and income/expense
 * items against rows inserted straight into an OuterDb book. Each check seeds the tables a lookup
 * reads, calls one GetTips method with the book and an id, and compares the returned code with the
 * exact text written into tips. Codes and texts always go together: 1 comes with the plain delete
 * confirmation, 2 with the offer to disable instead, and 0 with the refusal. Rows flagged as
 * system rows are seeded next to user rows to show that they never count as use.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// A partner with the documents and money rows a case asks for.
struct PartnerCase {
    int type;       // CompanyType stored
    int askedKind;  // kind passed to GetTipsMsgByCompanies
    // Row counts for AddPartner: sale bills, purchase bills, then income and expense rows with
    // ProjectType 3, then income and expense rows with ProjectType 2.
    int sales, purchases, fundIn, fundOut, receipts, payments;
    // Stored as CurAmount with two decimals, so -0.01 stays a nonzero balance.
    double balance;
    int disabled;
    int code;
    const char* text;
};

// Always uses CompanyID 7. Each case builds a fresh OuterDb, so no case sees another's rows.
void AddPartner(OuterDb& o, const PartnerCase& c) {
    o.db.execDML(QStringLiteral("insert into Companies(CompanyID,CompanyType,CurAmount,IsDisable) "
                                "values(7,%1,%2,%3);")
                     .arg(c.type)
                     .arg(QString::number(c.balance, 'f', 2))
                     .arg(c.disabled));
    for (int i = 0; i < c.sales; ++i) o.db.execDML("insert into SaleBills values(7,0,'S1');");
    for (int i = 0; i < c.purchases; ++i) o.db.execDML("insert into PurBills values(7,0,'P1');");
    auto account = [&](int n, int projectType, const char* kind) {
        for (int i = 0; i < n; ++i)
            o.db.execDML(QStringLiteral("insert into Account(CompanyID,ProjectType,AccountType) "
                                        "values(7,%1,'%2');")
                             .arg(projectType)
                             .arg(QString::fromUtf8(kind)));
    };
    account(c.fundIn, 3, "收入");
    account(c.fundOut, 3, "支出");
    account(c.receipts, 2, "收入");
    account(c.payments, 2, "支出");
    // Documents the system made itself never count.
    o.db.execDML(
        "insert into SaleBills values(7,1,'SYS'); insert into PurBills values(7,1,'SYS');");
}

}  // namespace

// Read across the table: a partner with no counted use gets 1 whatever its balance or disabled
// flag. With use, it gets 2 only when it is enabled with a zero balance, and 0 when it is disabled
// or its balance is nonzero.
TEST(DeleteConfirm, PartnersByKindUseAndBalance) {
    const PartnerCase cases[] = {
        // Customers.
        {1, 1, 0, 0, 0, 0, 0, 0, 12.5, 0, 1, "确认删除当前选中的客户吗？"},
        {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2,
         "该客户已经发生业务(销售单)，无法直接删除，但您可以直接停用该客户，确定立即停用吗？"},
        {1, 1, 2, 0, 0, 0, 0, 0, 0, 1, 0, "无法删除已经发生业务(销售单)的客户！"},
        {1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 2,
         "该客户已经发生业务(销售单，收款登记和资金流水)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？"},
        {1, 1, 1, 0, 0, 0, 1, 0, -0.01, 0, 0, "无法删除已经发生业务(销售单和收款登记)的客户！"},
        {1, 1, 0, 0, 1, 0, 1, 0, 3, 0, 0, "无法删除已经发生业务(收款登记和资金流水)的客户！"},
        {1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 2,
         "该客户已经发生业务(销售单，资金流水)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？"},
        // Expense fund flow and payments are not a customer's business.
        {1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, "确认删除当前选中的客户吗？"},
        // Suppliers.
        {2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 2,
         "该供应商已经发生业务(进货单)，无法直接删除，但您可以直接停用该供应商，确定立即停用吗？"},
        {2, 2, 0, 1, 0, 0, 0, 1, 5, 0, 0, "无法删除已经发生业务(进货单和付款登记)的供应商！"},
        {2, 2, 0, 0, 0, 1, 0, 1, 0, 0, 2,
         "该供应商已经发生业务(付款登记和资金流水)，无法直接删除，但您可以直接停用该供应商，"
         "确定立即停用吗？"},
        // Other partners: kind 0 and 3 alike; absent kinds leave their blanks.
        {3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2,
         "已经发生业务(销售单    )，无法直接删除，但您可以直接停用它，确定立即停用吗？"},
        {4, 3, 1, 1, 1, 0, 0, 1, 1, 0, 0,
         "无法删除已经发生业务(销售单 进货单  付款登记 资金流水)的项！"},
        {3, 3, 0, 0, 0, 0, 0, 0, 9, 1, 1, "确认删除当前选中的项吗？"},
        // A customer asked about as another partner is not found: it counts as free.
        {1, 3, 1, 0, 0, 0, 0, 0, 50, 1, 2,
         "已经发生业务(销售单    )，无法直接删除，但您可以直接停用它，确定立即停用吗？"},
    };
    for (const PartnerCase& c : cases) {
        OuterDb o;
        AddPartner(o, c);
        CSysBLL bll;
        // Starts non-empty, so a match proves the answer replaces tips instead of appending to it.
        QString tips = "old";
        EXPECT_EQ(bll.GetTipsMsgByCompanies(o.db, c.askedKind, 7, tips), c.code) << c.text;
        EXPECT_EQ(tips, QString::fromUtf8(c.text));
    }
}

TEST(DeleteConfirm, ProductsCountUserDocumentsOnly) {
    OuterDb o;
    o.db.execDML(
        "insert into Products(ProductID,CurStock,IsDisable) values(1,0,0),(2,4,0),(3,0,0);"
        "insert into SaleBills values(1,0,'S1'),(1,1,'S2');"
        "insert into PurBills values(1,0,'P1');"
        "insert into SaleBillItems(BillCode,ProductID) values('S1',1),('S1',2),('S2',3);"
        "insert into PurBillItems(BillCode,ProductID) values('P1',1);");
    CSysBLL bll;
    QString tips;
    // Product 1 has a user sale bill, a user purchase bill and zero stock, so it may be disabled
    // and both uses are listed.
    EXPECT_EQ(bll.GetTipsByProd(o.db, 1, tips), 2);
    EXPECT_EQ(tips, QString::fromUtf8("该货品已经发生业务(销售单，进货单)，无法直接删除，但您可以"
                                      "直接停用该货品，确定立即停用吗？"));
    // Product 2 has a user sale and stock 4, so deletion is refused outright.
    EXPECT_EQ(bll.GetTipsByProd(o.db, 2, tips), 0);
    EXPECT_EQ(tips, QString::fromUtf8("无法删除已经发生业务(销售单)的货品！"));
    // Product 3 appears only on bill S2, whose system flag is 1, so it counts as unused.
    EXPECT_EQ(bll.GetTipsByProd(o.db, 3, tips), 1);
    EXPECT_EQ(tips, QString::fromUtf8("确认删除当前选中的货品吗？"));
}

TEST(DeleteConfirm, ItemsHeldOnlyWhenDisabled) {
    OuterDb o;
    o.db.execDML(
        "insert into Project(ProjectID,ProjectType,IsSystem,IsDisable) values(1,3,0,0),(2,3,0,1),"
        "(3,3,1,1),(4,3,0,1);"
        "insert into Account(ProjectID,ProjectType) values(1,3),(2,3),(3,3),(4,2);");
    CSysBLL bll;
    QString tips;
    EXPECT_EQ(bll.GetTipsByProject(o.db, 1, tips), 2);
    EXPECT_EQ(tips,
              QString::fromUtf8("该项目已经发生业务(资金流水)，无法直接删除，但您可以直接停用该"
                                "项目，确定立即停用吗？"));
    // Item 2 has the same kind of use as item 1 but is already disabled, so it is refused.
    EXPECT_EQ(bll.GetTipsByProject(o.db, 2, tips), 0);
    EXPECT_EQ(tips, QString::fromUtf8("无法删除已经发生业务(资金流水)的收支项目！"));
    EXPECT_EQ(bll.GetTipsByProject(o.db, 3, tips), 2);  // a system item is not found
    // Item 4's only Account row has ProjectType 2 while the item is type 3, so it counts as unused
    // and gets 1 although it is disabled.
    EXPECT_EQ(bll.GetTipsByProject(o.db, 4, tips), 1);
    EXPECT_EQ(tips, QString::fromUtf8("确认删除当前选中的收支项目吗？"));
}

TEST(DeleteConfirm, ErrorsReachTheCallerAndKeepTheText) {
    OuterDb o;
    o.db.execDML("drop table Companies;");
    CSysBLL bll;
    QString tips = "before";
    // Dropping Companies makes the lookup's query fail: the exception reaches the test and tips
    // keeps its earlier text.
    EXPECT_THROW(bll.GetTipsByCust(o.db, 1, tips), CppSQLite3Exception);
    EXPECT_EQ(tips, "before");
}
