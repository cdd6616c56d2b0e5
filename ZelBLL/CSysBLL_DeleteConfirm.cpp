/*
 * Decides whether a customer, supplier, other partner, product or income and expense project may
 * be deleted, returning a code and a prompt in tips. The code is 1 with a delete confirmation when
 * no business is found, 2 with an offer to disable when business exists but nothing holds the
 * entity, and 0 with a refusal when a balance, stock or disabled flag holds it. Count queries
 * collect the kinds of business as bit flags, and PickTip takes the text from a table ordered from
 * the most kinds to the fewest. Partner checks share PartnerBusiness, parameterised by a
 * PartnerSide.
 */
#include "CSysBLL.h"

#include <cmath>

#include "CBoundSql.h"

namespace {

bool Used(CppSQLite3DB& db, const QString& sql, int id) {
    // Any count above zero means that kind of record uses the entity; the id is the only bound
    // value.
    return CBoundSql::Scalar(db, sql, {id}) > 0;
}
bool Used(CppSQLite3DB& db, const char* sql, int id) {
    return Used(db, QString::fromUtf8(sql), id);
}

// A partner or product that still carries a balance or stock, or is disabled already, can be
// neither deleted nor offered for disabling; one that is not found counts as free.
bool Held(CppSQLite3DB& db, const QString& sql, int id, const char* amountColumn) {
    CppSQLite3Query q = CBoundSql::Query(db, sql, {id});
    // An entity with no row is not held.
    if (q.eof()) return false;
    const double amount = q.getFloatField(QString::fromUtf8(amountColumn), 0.0);
    // fabs makes a negative amount hold as well as a positive one, for example a CurAmount of
    // -5.0; an IsDisable of 1 holds even at zero.
    return std::fabs(amount) > 0 || q.getIntField(QStringLiteral("IsDisable"), 0) == 1;
}

// One row of a text table: the kinds it stands for and its two texts.
struct TipRow {
    // Bit set, from the enum below, of the kinds this row requires.
    unsigned kinds;
    const char* offer;   // code 2
    const char* refuse;  // code 0
};

// The first row whose kinds are all present decides; no kind present asks to confirm.
int PickTip(unsigned present, bool held, const TipRow* rows, int count, const char* confirm,
            QString& tips) {
    // With no kinds present the held state is not consulted: a disabled or balance-carrying entity
    // without business still gets the confirm text and 1.
    if (present != 0) {
        for (int i = 0; i < count; ++i) {
            // A row matches when all its kinds are present; present = kSale|kReceipt (9) fails the
            // rows needing 13 and 12 and matches the third row, 9, so larger sets must come before
            // their subsets.
            if ((rows[i].kinds & present) == rows[i].kinds) {
                tips = QString::fromUtf8(held ? rows[i].refuse : rows[i].offer);
                return held ? 0 : 2;
            }
        }
    }
    // Present kinds that no row covers also fall back to the confirm text.
    tips = QString::fromUtf8(confirm);
    return 1;
}

// Each kind is its own bit, so a set of kinds fits one unsigned and is tested by mask.
enum : unsigned { kSale = 1, kPurchase = 2, kFund = 4, kReceipt = 8, kPayment = 16 };

// A customer's side (sales, money in) or a supplier's (purchases, money out).
struct PartnerSide {
    // Bill table name, pasted into the SQL.
    const char* bills;
    // Account type text that marks this side's fund and flow rows.
    const char* accountType;
    // The CompanyType value of this side in Companies.
    int companyType;
    // Bit set when the partner has non-system bills.
    unsigned billKind;
    // Bit set when ProjectType 2 account rows of this side's type exist.
    unsigned flowKind;
};
const PartnerSide kCustomerSide{"SaleBills", "收入", 1, kSale, kReceipt};
const PartnerSide kSupplierSide{"PurBills", "支出", 2, kPurchase, kPayment};

// The business a customer or supplier has had (its bills, fund entries and receipts or
// payments), and whether its balance or disabled flag holds it.
unsigned PartnerBusiness(CppSQLite3DB& db, const PartnerSide& side, int companyId, bool& held) {
    const QString accountType = QString::fromUtf8(side.accountType);
    unsigned present = 0;
    // Bills with IsSystem other than 0 do not count as business.
    if (Used(db,
             QStringLiteral("select count(*) from %1 where CompanyID =? and IsSystem = 0")
                 .arg(QString::fromUtf8(side.bills)),
             companyId))
        present |= side.billKind;
    // ProjectType 3 rows of this side's account type count as fund entries.
    if (Used(db,
             QStringLiteral("select count(*) from Account where ProjectType = 3 and AccountType "
                            "= '%1' and CompanyID =?")
                 .arg(accountType),
             companyId))
        present |= kFund;
    // ProjectType 2 rows count as receipts or payments, depending on the side.
    if (Used(db,
             QStringLiteral("select count(*) from Account where ProjectType = 2 and AccountType "
                            "= '%1' and CompanyID =?")
                 .arg(accountType),
             companyId))
        present |= side.flowKind;
    // The company row must also carry this side's type; a partner stored under another type is not
    // found and counts as free.
    held = Held(db,
                QStringLiteral("select CurAmount,IsDisable from Companies where CompanyType = %1 "
                               "and CompanyID =?")
                    .arg(side.companyType),
                companyId, "CurAmount");
    return present;
}

}  // namespace

int CSysBLL::GetTipsMsgByCompanies(CppSQLite3DB& db, int companyType, int companyId,
                                   QString& tips) {
    // Types 1 and 2 use the tables; any other value, including 0 or negative, goes to
    // GetTipsByOther.
    if (companyType == 1) return GetTipsByCust(db, companyId, tips);
    if (companyType == 2) return GetTipsBySuply(db, companyId, tips);
    return GetTipsByOther(db, companyId, tips);
}

int CSysBLL::GetTipsByCust(CppSQLite3DB& db, int companyId, QString& tips) {
    bool held = false;
    const unsigned present = PartnerBusiness(db, kCustomerSide, companyId, held);
    // Rows run from three kinds down to one, with larger sets before their subsets, since PickTip
    // takes the first full match.
    static const TipRow rows[] = {
        {kSale | kFund | kReceipt,
         "该客户已经发生业务(销售单，收款登记和资金流水)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？",
         "无法删除已经发生业务(销售单，收款登记和资金流水)的客户！"},
        {kFund | kReceipt,
         "该客户已经发生业务(收款登记和资金流水)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？",
         "无法删除已经发生业务(收款登记和资金流水)的客户！"},
        {kSale | kReceipt,
         "该客户已经发生业务(销售单，收款登记)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？",
         "无法删除已经发生业务(销售单和收款登记)的客户！"},
        {kSale | kFund,
         "该客户已经发生业务(销售单，资金流水)，无法直接删除，但您可以直接停用该客户，"
         "确定立即停用吗？",
         "无法删除已经发生业务(销售单和资金流水)的客户！"},
        {kFund,
         "该客户已经发生业务(资金流水)，无法直接删除，但您可以直接停用该客户，确定立即停用吗？",
         "无法删除已经发生业务(资金流水)的客户！"},
        {kSale,
         "该客户已经发生业务(销售单)，无法直接删除，但您可以直接停用该客户，确定立即停用吗？",
         "无法删除已经发生业务(销售单)的客户！"},
        {kReceipt,
         "该客户已经发生业务(收款登记)，无法直接删除，但您可以直接停用该客户，确定立即停用吗？",
         "无法删除已经发生业务(收款登记)的客户！"},
    };
    return PickTip(present, held, rows, int(std::size(rows)), "确认删除当前选中的客户吗？", tips);
}

int CSysBLL::GetTipsBySuply(CppSQLite3DB& db, int companyId, QString& tips) {
    bool held = false;
    const unsigned present = PartnerBusiness(db, kSupplierSide, companyId, held);
    // Same order as the customer table, with purchases and payments in place of sales and
    // receipts.
    static const TipRow rows[] = {
        {kPurchase | kFund | kPayment,
         "该供应商已经发生业务(进货单，付款登记和资金流水)"
         "，无法直接删除，但您可以直接停用该供应商，"
         "确定立即停用吗？",
         "无法删除已经发生业务(进货单，付款登记和资金流水)的供应商！"},
        {kFund | kPayment,
         "该供应商已经发生业务(付款登记和资金流水)，无法直接删除，但您可以直接停用该供应商，"
         "确定立即停用吗？",
         "无法删除已经发生业务(付款登记和资金流水)的供应商！"},
        {kPurchase | kPayment,
         "该供应商已经发生业务(进货单，付款登记)，无法直接删除，但您可以直接停用该供应商，"
         "确定立即停用吗？",
         "无法删除已经发生业务(进货单和付款登记)的供应商！"},
        {kPurchase | kFund,
         "该供应商已经发生业务(进货单，资金流水)，无法直接删除，但您可以直接停用该供应商，"
         "确定立即停用吗？",
         "无法删除已经发生业务(进货单和资金流水)的供应商！"},
        {kFund,
         "该供应商已经发生业务(资金流水)，无法直接删除，但您可以直接停用该供应商，确定立即停用吗？",
         "无法删除已经发生业务(资金流水)的供应商！"},
        {kPurchase,
         "该供应商已经发生业务(进货单)，无法直接删除，但您可以直接停用该供应商，确定立即停用吗？",
         "无法删除已经发生业务(进货单)的供应商！"},
        {kPayment,
         "该供应商已经发生业务(付款登记)，无法直接删除，但您可以直接停用该供应商，确定立即停用吗？",
         "无法删除已经发生业务(付款登记)的供应商！"},
    };
    return PickTip(present, held, rows, int(std::size(rows)), "确认删除当前选中的供应商吗？", tips);
}

int CSysBLL::GetTipsByOther(CppSQLite3DB& db, int companyId, QString& tips) {
    unsigned present = 0;
    // Other partners are checked on both sides, since they are not tied to one.
    if (Used(db, "select count(*) from PurBills where CompanyID =? and IsSystem = 0", companyId))
        present |= kPurchase;
    if (Used(db, "select count(*) from SaleBills where CompanyID =? and IsSystem = 0", companyId))
        present |= kSale;
    // Fund entries count here whatever their AccountType.
    if (Used(db, "select count(*) from Account where ProjectType = 3 and CompanyID =?", companyId))
        present |= kFund;
    if (Used(db,
             "select count(*) from Account where ProjectType = 2 and AccountType = '支出' and "
             "CompanyID =?",
             companyId))
        present |= kPayment;
    if (Used(db,
             "select count(*) from Account where ProjectType = 2 and AccountType = '收入' and "
             "CompanyID =?",
             companyId))
        present |= kReceipt;
    // Only companies with a type above 2 are looked up for balance and disabled flag.
    const bool held =
        Held(db, "select CurAmount,IsDisable from Companies where CompanyType > 2 and CompanyID =?",
             companyId, "CurAmount");
    // As in PickTip, no business means a confirmation, whatever held is.
    if (present == 0) {
        tips = QStringLiteral("确认删除当前选中的项吗？");
        return 1;
    }
    // Absent kinds give empty strings and their separating spaces remain; with only sales and fund
    // entries, four spaces stand between the two names.
    auto name = [present](unsigned kind, const char* text) {
        return (present & kind) ? QString::fromUtf8(text) : QString();
    };
    // The kinds always appear in this order: sales, purchases, receipts, payments, fund entries.
    const QString kinds =
        QStringLiteral("%1 %2 %3 %4 %5")
            .arg(name(kSale, "销售单"), name(kPurchase, "进货单"), name(kReceipt, "收款登记"),
                 name(kPayment, "付款登记"), name(kFund, "资金流水"));
    // Held refuses with 0; otherwise 2 offers to disable.
    if (held) {
        tips = QStringLiteral("无法删除已经发生业务(%1)的项！").arg(kinds);
        return 0;
    }
    tips = QStringLiteral("已经发生业务(%1)，无法直接删除，但您可以直接停用它，确定立即停用吗？")
               .arg(kinds);
    return 2;
}

int CSysBLL::GetTipsByProd(CppSQLite3DB& db, int productId, QString& tips) {
    unsigned present = 0;
    // Items whose bill row is missing drop out: the left join leaves b.IsSystem null, so the
    // condition fails.
    if (Used(db,
             "select count(*) from SaleBillItems a left join SaleBills b on a.BillCode = "
             "b.BillCode where a.ProductID =? and b.IsSystem = 0",
             productId))
        present |= kSale;
    if (Used(db,
             "select count(*) from PurBillItems a left join PurBills b on a.BillCode = "
             "b.BillCode where a.ProductID =? and b.IsSystem = 0",
             productId))
        present |= kPurchase;
    // A product is held by non-zero stock or by its disabled flag.
    const bool held = Held(db, "select CurStock,IsDisable from Products where ProductID =?",
                           productId, "CurStock");
    // Both kinds first, then each alone, so that a product with both matches the first row.
    static const TipRow rows[] = {
        {kSale | kPurchase,
         "该货品已经发生业务(销售单，进货单)，无法直接删除，但您可以直接停用该货品，"
         "确定立即停用吗？",
         "无法删除已经发生业务(销售单，进货单)的货品！"},
        {kSale,
         "该货品已经发生业务(销售单)，无法直接删除，但您可以直接停用该货品，确定立即停用吗？",
         "无法删除已经发生业务(销售单)的货品！"},
        {kPurchase,
         "该货品已经发生业务(进货单)，无法直接删除，但您可以直接停用该货品，确定立即停用吗？",
         "无法删除已经发生业务(进货单)的货品！"},
    };
    return PickTip(present, held, rows, int(std::size(rows)), "确认删除当前选中的货品吗？", tips);
}

int CSysBLL::GetTipsByProject(CppSQLite3DB& db, int projectId, QString& tips) {
    // Only fund entries (ProjectType 3) count as business for a project.
    if (!Used(db, "select count(*) from Account where ProjectType = 3 and ProjectID =?",
              projectId)) {
        tips = QStringLiteral("确认删除当前选中的收支项目吗？");
        return 1;
    }
    // An item has no balance: only its disabled flag holds it.
    CppSQLite3Query q = CBoundSql::Query(
        db,
        QStringLiteral("select IsDisable from Project where ProjectID =? and ProjectType = 3 and "
                       "IsSystem = 0"),
        {projectId});
    // A project that is not found, or is a system one, is not held and gets the offer to disable.
    const bool held = !q.eof() && q.getIntField(QStringLiteral("IsDisable"), 0) == 1;
    if (held) {
        tips = QStringLiteral("无法删除已经发生业务(资金流水)的收支项目！");
        return 0;
    }
    tips = QStringLiteral(
        "该项目已经发生业务(资金流水)，无法直接删除，但您可以直接停用该项目，确定立即停用吗？");
    return 2;
}
