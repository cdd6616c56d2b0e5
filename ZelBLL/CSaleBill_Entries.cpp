/*
 * Writes sales (Income) and purchase (Payout) entries with their product detail rows, stock
 * changes and stock records in SQLite. addIncome, addPayout, updateIncome and updatePayout funnel
 * into addEntry or updateEntry with a direction flag. addEntry creates or revives the project and
 * customer, inserts the entry, then addEntryRows writes products and details before AddStockOut or
 * AddStockIn writes stock records. The methods that write several tables hold one CSavepoint and
 * release it at the end, and bad numbers or failed product writes throw before that release.
 */
#include "CSaleBill.h"

#include <cmath>

#include "CProductBLL.h"
#include "CSavepoint.h"
#include "CSqlText.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

namespace {

// SQLite's generic error code, for the failures that the entry path raises itself.
constexpr int kEntryFailed = 1;

// Money and quantities typed by the user; an empty field is 0. Text that is not a number
// fails the entry: "1,234.50" stored as 1 would be a different amount than the one typed.
double numberOf(const QString& text) {
    // Example: "  " gives 0.0, "12.5" gives 12.5, and "abc" throws with the trimmed text in the
    // message, leaving the caller before its savepoint is released.
    if (text.trimmed().isEmpty()) return 0.0;
    double v = 0;
    if (!TqbNumber::parseAmount(text, v))
        throw CppSQLite3Exception(kEntryFailed,
                                  QStringLiteral("“%1”不是有效的数字").arg(text.trimmed()));
    return v;
}

QString cleaned(QString text) {
    CSysBLL::GetSafeString(text);
    return text;
}

}  // namespace

// Forwards to addEntry as an income; the three int references are set only if the whole entry
// succeeded.
int CSaleBill::addIncome(CppSQLite3DB& db, QString project, QString money, QString date,
                         int& productFlag, int& projectResult, int& customerResult,
                         QString customer, const std::vector<BillDetailRow>& rows,
                         QString billCode) {
    return addEntry(db, true, project, money, date, productFlag, projectResult, customerResult,
                    customer, rows, billCode);
}

int CSaleBill::addPayout(CppSQLite3DB& db, QString project, QString money, QString date,
                         int& productFlag, int& projectResult, int& customerResult,
                         QString customer, const std::vector<BillDetailRow>& rows,
                         QString billCode) {
    return addEntry(db, false, project, money, date, productFlag, projectResult, customerResult,
                    customer, rows, billCode);
}

// Out parameters: projectResult gets addProjectRow's code (0 or 2). customerResult gets
// addCustomerRow's code, or keeps its input when there is no customer. productFlag is set to 0
// when any product write returns something other than 2, and otherwise keeps its input. All three
// are assigned after release, so a throw leaves the caller's values unchanged.
int CSaleBill::addEntry(CppSQLite3DB& db, bool income, QString project, QString money, QString date,
                        int& productFlag, int& projectResult, int& customerResult, QString customer,
                        const std::vector<BillDetailRow>& rows, QString billCode) {
    // Expenses are cleaned like incomes: a quote in a project or customer name must neither
    // break the statements nor reach them unescaped.
    CSysBLL::GetSafeString(project);
    CSysBLL::GetSafeString(customer);

    // Parsed before the savepoint opens, so a bad amount throws before any table is touched.
    const double amount = numberOf(money);
    CSavepoint whole(db);
    // Incomes use project type 1 and payouts type 2, which matches the type test in DelProject.
    const int projectDone = addProjectRow(db, project, income ? 1 : 2);
    int customerDone = customerResult;
    // Mode 0: an active customer yields 2 and is left as is, and a deleted one is revived without
    // changing its details.
    if (!customer.isEmpty()) customerDone = addCustomerRow(db, customer, 0, QStringList());

    const QString insert =
        income ? QStringLiteral(
                     " insert into Income(project,money,incomeDate,customer,createDate,"
                     "billCode) values('%s',%s,'%s','%s',dateTime('now','localtime'),"
                     "'%s');")
               : QStringLiteral(
                     " insert into Payout(project,money,payoutDate,customer,createDate,"
                     "billCode) values('%s',%s,'%s','%s',dateTime('now','localtime'),"
                     "'%s');");
    // The amount is written with two decimals, e.g. 12.5 as 12.50.
    db.execDML(CSqlText::Format(
        insert, {CSqlText::Esc(project), CSqlText::Fixed(amount, 2), CSqlText::Esc(date),
                 CSqlText::Esc(customer), CSqlText::Esc(billCode)}));

    int productDone = productFlag;
    if (!rows.empty()) {
        // The new entry's id is taken as the largest id in its table, read right after the insert
        // and inside the same savepoint.
        const int entryId =
            db.execScalar(income ? QStringLiteral(" SELECT  MAX(id) FROM  Income ;")
                                 : QStringLiteral(" SELECT  MAX(id) FROM  Payout ;"));
        addEntryRows(db, income, entryId, rows, productDone);
        // Stock records are written after the details exist, since these calls receive only the
        // entry id.
        if (income)
            AddStockOut(db, entryId);
        else
            AddStockIn(db, entryId);
    }
    whole.release();

    productFlag = productDone;
    projectResult = projectDone;
    customerResult = customerDone;
    return 0;
}

// For each row, the quantity is rounded to the product count decimals and the product is added
// with the price in a different argument position and a type of 1 or 2 for incomes and payouts.
// The unit is registered when given, and a detail row is written.
void CSaleBill::addEntryRows(CppSQLite3DB& db, bool income, int entryId,
                             const std::vector<BillDetailRow>& rows, int& productFlag) {
    for (const BillDetailRow& row : rows) {
        const QString code = cleaned(row.productCode);
        const QString name = cleaned(row.productName);
        const QString unit = cleaned(row.unit);
        const QString remark = cleaned(row.remark);
        const double quantity =
            TqbNumber::rounded(numberOf(row.quantity), CProductBLL::CountDecimals(db));
        const double price = numberOf(row.price);
        const double amount = numberOf(row.money);

        CProductBLL product;
        const int added = income ? product.addProduct(db, name, code, quantity, 0.0, price, unit,
                                                      QString(), 1, 0.0, 1)
                                 : product.addProduct(db, name, code, quantity, price, 0.0, unit,
                                                      QString(), 2, 0.0, 1);
        // A product write that failed quietly would leave a detail and a stock row without
        // their stock change: the entry must fail as a whole.
        if (added == -1)
            throw CppSQLite3Exception(kEntryFailed, QStringLiteral("保存商品“%1”失败").arg(name));
        // Any result other than 2 or -1 clears the flag; when every row returns 2, the caller's
        // value is kept.
        if (added != 2) productFlag = 0;
        if (!unit.isEmpty()) product.addUnit(db, unit);
        addDetailRow(db, income, entryId, name, code, unit, quantity, price, amount, remark);
    }
}

int CSaleBill::updateIncome(CppSQLite3DB& db, QString project, QString money, QString date, int id,
                            QString customer, const std::vector<BillDetailRow>& rows) {
    return updateEntry(db, true, project, money, date, id, customer, rows);
}

int CSaleBill::updatePayout(CppSQLite3DB& db, QString project, QString money, QString date, int id,
                            QString customer, const std::vector<BillDetailRow>& rows) {
    return updateEntry(db, false, project, money, date, id, customer, rows);
}

int CSaleBill::updateEntry(CppSQLite3DB& db, bool income, QString project, QString money,
                           QString date, int id, QString customer,
                           const std::vector<BillDetailRow>& rows) {
    CSavepoint whole(db);
    // The bill code is read before deleteEntry removes the row, so the re-added entry keeps it.
    const QString billCode = db.execScalarStr(
        CSqlText::Format(income ? QStringLiteral("select billCode from Income where id=%d ;")
                                : QStringLiteral("select billCode from Payout where id=%d ;"),
                         {CSqlText::Int(id)}));
    // Deleting first reverses the old stock changes, and addEntry then applies the new ones. Both
    // run under one savepoint, released only when both halves completed.
    deleteEntry(db, income, id);
    // addEntry's results are not passed back to the caller; these start values exist only to fill
    // its reference parameters.
    int productFlag = -1, projectResult = -1, customerResult = -1;
    addEntry(db, income, project, money, date, productFlag, projectResult, customerResult, customer,
             rows, billCode);
    whole.release();
    return 0;
}

int CSaleBill::addIncomeDetail(CppSQLite3DB& db, int entryId, QString productName,
                               QString productCode, QString unit, double quantity, double price,
                               double money, QString remark) {
    return addDetailRow(db, true, entryId, productName, productCode, unit, quantity, price, money,
                        remark);
}

int CSaleBill::addPayoutDetail(CppSQLite3DB& db, int entryId, QString productName,
                               QString productCode, QString unit, double quantity, double price,
                               double money, QString remark) {
    return addDetailRow(db, false, entryId, productName, productCode, unit, quantity, price, money,
                        remark);
}

// Quantity is rounded to the product count decimals here as well, since addIncomeDetail and
// addPayoutDetail take it straight from callers. Quantity and price are written with six decimals,
// money with two.
int CSaleBill::addDetailRow(CppSQLite3DB& db, bool income, int entryId, const QString& productName,
                            const QString& productCode, const QString& unit, double quantity,
                            double price, double money, const QString& remark) {
    const QString into = income ? QStringLiteral(" insert into IncomeDetail(incomeId,")
                                : QStringLiteral(" insert into PayoutDetail(payoutId,");
    db.execDML(CSqlText::Format(
        into +
            QStringLiteral("productName,productCode,unit,quantity,"
                           "price,money,remark,createDate) values(%d,'%s','%s','%s',%s,%s,%s,'%s',"
                           "dateTime('now','localtime'));"),
        {CSqlText::Int(entryId), CSqlText::Esc(productName), CSqlText::Esc(productCode),
         CSqlText::Esc(unit),
         CSqlText::Fixed(TqbNumber::rounded(quantity, CProductBLL::CountDecimals(db)), 6),
         CSqlText::Fixed(price, 6), CSqlText::Fixed(money, 2), CSqlText::Esc(remark)}));
    return 0;
}

// ids must pass CSqlText::IdList, and pieces that do not parse as integers are skipped. type 1
// deletes incomes; any other type deletes payouts.
int CSaleBill::deleteInOutByIds(CppSQLite3DB& db, QString ids, int type) {
    QString list;
    if (!CSqlText::IdList(ids, list)) return -1;
    // Entries go with their detail and stock rows, as on the record list; deleting the entry
    // rows alone would leave product rows and stock movements of entries that are gone.
    try {
        CSavepoint whole(db);
        for (const QString& id : list.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int n = id.toInt(&ok);
            if (ok) deleteEntry(db, type == 1, n);
        }
        whole.release();
        return 0;
    } catch (const CppSQLite3Exception&) {
        return -1;
    }
}

// Any nonzero type selects IncomeDetail, and 0 selects PayoutDetail. Returns the execDML status,
// or -1 after logging a SQLite error.
int CSaleBill::deleteDetailDatainto(CppSQLite3DB& db, int entryId, int type) {
    const QString sql = CSqlText::Format(
        type != 0 ? QStringLiteral(" delete from IncomeDetail where incomeID = %d ;")
                  : QStringLiteral(" delete from payoutDetail where payoutID = %d ;"),
        {CSqlText::Int(entryId)});
    try {
        return db.execDML(sql);
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(e.errorMessage(), CZazizIva::enLogLevel1, true);
        return -1;
    }
}

// Each row text must split on '~' into seven fields, and fields 3 to 5 must be blank or numbers.
// For example, a row whose fourth field is "2x" fails with that text in errText and nothing
// written. Returns 0, or -1 with errText set.
int CSaleBill::UpdateDetailDataInfo(CppSQLite3DB& db, int entryId, const QStringList& rows,
                                    QString& errText, int type) {
    const bool income = type != 0;
    // Every row is checked before anything is written, so a bad row changes nothing.
    std::vector<BillDetailRow> parsed;
    parsed.reserve(rows.size());
    CSysBLL sys;
    for (const QString& text : rows) {
        QStringList f;
        sys.splitString(text, '~', f);
        if (f.size() != 7) {
            errText = QStringLiteral("商品明细格式错误：%1").arg(text);
            CZazizIva::WriteLog(text + QStringLiteral("商品明细错误"), CZazizIva::enLogLevel1,
                                true);
            return -1;
        }
        for (int i = 3; i <= 5; ++i) {
            double v = 0;
            if (!f[i].trimmed().isEmpty() && !TqbNumber::parseAmount(f[i], v)) {
                errText = QStringLiteral("“%1”不是有效的数字").arg(f[i].trimmed());
                return -1;
            }
        }
        parsed.push_back({f[1], f[0], f[2], f[3], f[4], f[5], f[6]});
    }
    // Stock rows are written from the entry's own row (date, customer, bill code): without it
    // the products would move and the ledger would not.
    const int found = db.execScalar(
        CSqlText::Format(income ? QStringLiteral("select count(*) from Income where id=%d;")
                                : QStringLiteral("select count(*) from Payout where id=%d;"),
                         {CSqlText::Int(entryId)}));
    // The entry must exist before anything changes, since AddStockOut and AddStockIn build the
    // stock rows from it.
    if (found == 0) {
        errText = QStringLiteral("记录不存在");
        return -1;
    }

    // The old stock changes are reversed before the old details are deleted, because undoEntryRows
    // reads those details. The new rows, stock changes and stock records are then written under
    // the same savepoint.
    CSavepoint whole(db);
    undoEntryRows(db, income, entryId);
    // A nonzero delete status throws nothing, so the savepoint is rolled back explicitly here.
    if (deleteDetailDatainto(db, entryId, type) != 0) {
        whole.rollback();
        errText = QStringLiteral("删除原商品明细失败");
        return -1;
    }
    int productFlag = -1;
    addEntryRows(db, income, entryId, parsed, productFlag);
    if (income)
        AddStockOut(db, entryId);
    else
        AddStockIn(db, entryId);
    whole.release();
    return 0;
}
