#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "BillDetailRow.h"
#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// Entries with their product rows, projects, customers, the stock ledger, lists, totals,
// statistics and clearing. Holds no state.
class ZELBLL_EXPORT CSaleBill {
public:
    CSaleBill() = default;
    virtual ~CSaleBill() = default;
    CSaleBill(const CSaleBill&) = default;
    CSaleBill& operator=(const CSaleBill&) = default;

    // ---- Income and expense entries
    // Records a whole entry in one call: project and customer (added or revived), then per
    // product row its product and unit, a detail row, and last one stock row per detail row
    // ("出货" for income, "进货" for expense). The project and customer are cleaned with
    // CSysBLL::GetSafeString, the row texts likewise. On success productFlag becomes 0 when a
    // row added or revived a product, projectResult receives addProject's result and, when a
    // customer is given, customerResult addCustomer's (2 existed, 0 added or revived); the
    // caller's values stay untouched otherwise. Returns 0. Every failure, also a failed
    // product, project or customer write, is thrown as CppSQLite3Exception after this call's
    // own writes were undone; the caller rolls its transaction back.
    int addIncome(CppSQLite3DB& db, QString project, QString money, QString date, int& productFlag,
                  int& projectResult, int& customerResult, QString customer,
                  const std::vector<BillDetailRow>& rows, QString billCode);
    int addPayout(CppSQLite3DB& db, QString project, QString money, QString date, int& productFlag,
                  int& projectResult, int& customerResult, QString customer,
                  const std::vector<BillDetailRow>& rows, QString billCode);
    // Replaces entry `id` by deleting it (stock given back) and recording it again under its
    // bill code; the entry gets a new id. Returns 0; failures are thrown as above.
    int updateIncome(CppSQLite3DB& db, QString project, QString money, QString date, int id,
                     QString customer, const std::vector<BillDetailRow>& rows);
    int updatePayout(CppSQLite3DB& db, QString project, QString money, QString date, int id,
                     QString customer, const std::vector<BillDetailRow>& rows);
    // One detail row of an entry, texts as given. Returns 0; errors reach the caller.
    int addIncomeDetail(CppSQLite3DB& db, int entryId, QString productName, QString productCode,
                        QString unit, double quantity, double price, double money, QString remark);
    int addPayoutDetail(CppSQLite3DB& db, int entryId, QString productName, QString productCode,
                        QString unit, double quantity, double price, double money, QString remark);
    // Deletes the listed entries (type 1 income, other expense) completely, as deleteIncome /
    // deletePayout do, all or none. 0; -1 for a list that is not digits and commas or after a
    // database error (nothing deleted then).
    int deleteInOutByIds(CppSQLite3DB& db, QString ids, int type);
    // Removes the detail rows of an entry (type not 0 income, 0 expense) and nothing else.
    // The statement's status (0); -1 after a database error, which is logged.
    int deleteDetailDatainto(CppSQLite3DB& db, int entryId, int type);
    // Replaces the product rows of an entry, each row "name~code~unit~quantity~price~amount~
    // remark", with the same effect on products, stock and stock rows as deleting and
    // re-recording the entry would have; the entry row itself is kept. 0 when done; -1 with
    // errText set when a row text does not have seven fields, the entry does not exist or the
    // old rows could not be removed (nothing changed then). Other errors are thrown.
    int UpdateDetailDataInfo(CppSQLite3DB& db, int entryId, const QStringList& rows,
                             QString& errText, int type);

private:
    int addEntry(CppSQLite3DB& db, bool income, QString project, QString money, QString date,
                 int& productFlag, int& projectResult, int& customerResult, QString customer,
                 const std::vector<BillDetailRow>& rows, QString billCode);
    int updateEntry(CppSQLite3DB& db, bool income, QString project, QString money, QString date,
                    int id, QString customer, const std::vector<BillDetailRow>& rows);
    // Products, units and detail rows of one entry's rows; the stock rows are written after.
    void addEntryRows(CppSQLite3DB& db, bool income, int entryId,
                      const std::vector<BillDetailRow>& rows, int& productFlag);
    int addDetailRow(CppSQLite3DB& db, bool income, int entryId, const QString& productName,
                     const QString& productCode, const QString& unit, double quantity,
                     double price, double money, const QString& remark);

public:

    // ---- Entry deletion, projects and customers
    // Delete an entry, its detail rows and their stock rows, giving the stock back. 0; errors
    // reach the caller (this call's own writes undone first).
    int deleteIncome(CppSQLite3DB& db, int id);
    int deletePayout(CppSQLite3DB& db, int id);
    // Marks a project deleted when an entry of its type names it, else removes it. 0; -1.
    int DelProject(CppSQLite3DB& db, QString name, int type);
    // 2 when an active project of that name and type exists; else revives or adds it: 0; -1.
    int addProject(CppSQLite3DB& db, QString name, int type);
    // Number of projects of that name and type, deleted ones included; -1 on failure.
    int projectIsExisted(CppSQLite3DB& db, QString name, int type);
    // Mode 0 (entries, pickers), 1 (customer page), 2 (import): 2 existed and nothing changed,
    // 1 an active customer's details overwritten (mode 2), 0 added or revived, -1 failure.
    int addCustomer(CppSQLite3DB& db, QString name, int mode, QString custPerson,
                    QString telephone, QString mobilephone, QString address, QString fax,
                    QString email, QString qq, QString remark, QString field1, QString field2,
                    QString field3, QString field4);
    // Marks the customer deleted when an entry names it, else removes the row. The status of
    // that statement (0); -1 on failure.
    int deleteCustomerByID(CppSQLite3DB& db, int id, QString name);
    // 1 when an income or expense entry names the customer, else 0; -1 when it cannot be
    // told (a database error, logged): never delete then.
    int IsCustomerUsed(CppSQLite3DB& db, QString name);
    // The row editor's "name~contact~telephone~mobile~(unused)~remark" for customer `id`; the
    // new name is carried into entries and stock rows. 0; 2 when another customer has the
    // name; -1 for a malformed text or a failure (nothing changed then).
    int UpdateCustomer(CppSQLite3DB& db, QString text, int id);
    // Number of customers of that name, deleted ones included; -1 on failure.
    int CustomerIsExisted(CppSQLite3DB& db, QString name);

private:
    void deleteEntry(CppSQLite3DB& db, bool income, int id);
    // Gives the stock of an entry's detail rows back and removes their stock rows; the detail
    // rows themselves stay. Errors reach the caller.
    void undoEntryRows(CppSQLite3DB& db, bool income, int entryId);
    // addProject and addCustomer with their failures thrown, for the entry path.
    int addProjectRow(CppSQLite3DB& db, const QString& name, int type);
    int addCustomerRow(CppSQLite3DB& db, const QString& name, int mode,
                       const QStringList& details);

public:

    // ---- Stock ledger, data presence and clearing
    // The ledger "Stocks" holds one opening row ("期初") per product and one movement row per
    // product row of an entry; a product's stock is its opening count plus purchases minus sales.
    // Adds a product's opening row. Errors reach the caller.
    int addStockVirtual(CppSQLite3DB& db, QString name, QString code, QString unit, double count,
                        double price);
    // Rewrites the opening row's code, unit, count and amount (count x price). Errors reach
    // the caller.
    int updateStockVirtual(CppSQLite3DB& db, QString name, QString code, QString unit, double count,
                           double price);
    // The first purchase price fills an opening row whose price is still 0. Errors reach the
    // caller.
    int updateStockLastPrice(CppSQLite3DB& db, QString name, double price);
    // One sale ("出货") or purchase ("进货") row per detail row of the entry. Errors reach the
    // caller.
    int AddStockOut(CppSQLite3DB& db, int incomeId);
    int AddStockIn(CppSQLite3DB& db, int payoutId);
    // Rewrites the movement rows of an entry from its detail rows. Errors reach the caller.
    int UpdateStockOut(CppSQLite3DB& db, int incomeId);
    int UpdateStockIn(CppSQLite3DB& db, int payoutId);
    // Removes the movement row of one detail row ("出货" or "进货"). Errors reach the caller.
    int DeleteStockIn(CppSQLite3DB& db, int detailId, QString billType);
    // 1 when an income (flag not 0) or expense (flag 0) entry exists, 0 when none, -1 on failure.
    int isDatabaseExistInfo(CppSQLite3DB& db, int flag);
    // Empties entries, products and the ledger, keeping the built-in customers, units and
    // projects, and marks the first-use tips as shown; all or nothing. 0, or -1 with the
    // database's message in errText.
    int ClearCustomDateInfo(CppSQLite3DB& db, QString& errText);

    // ---- Entry lists, totals and pick lists
    // Entries of a period (dates compared as text), filtered by project and customer when
    // those are not empty, newest date and then highest id first. Empty result on failure.
    CppSQLite3Query QueryIncomeList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                    QString project, QString customer);
    CppSQLite3Query QueryPayoutList(CppSQLite3DB& db, QString dateFrom, QString dateTo,
                                    QString project, QString customer);
    // Sum of money over the same entries (type 1 income, other expense) as the database gives
    // it; empty when nothing matches. On failure (logged) the text is empty too and ok, when
    // given, is false; a failure never shows as an amount.
    QString queryTotalMoney(CppSQLite3DB& db, QString dateFrom, QString dateTo, QString project,
                            QString customer, int type, bool* ok = nullptr);
    // One page of the same list (type 1 income, other expense): at most limit entries that
    // come after the entry of afterDate and afterId in the list's order, from the first when
    // afterDate is null; columns id, the date, project, money, customer. A long list is read a
    // page at a time, so that no statement stays open between two pages. Empty on failure.
    CppSQLite3Query QueryEntryListPage(CppSQLite3DB& db, int type, QString dateFrom, QString dateTo,
                                       QString project, QString customer, QString afterDate,
                                       qint64 afterId, int limit);
    // The number of entries of the list and the sum of their money (as the database gives it,
    // empty when nothing matches) in one pass; false (logged) on failure, with 0 and empty.
    bool queryListTotals(CppSQLite3DB& db, QString dateFrom, QString dateTo, QString project,
                         QString customer, int type, int& count, QString& total);
    // The listed entries with one row per detail row, plus one row with empty product columns
    // for each listed entry without detail rows. Empty result for a list that is not digits
    // and commas.
    CppSQLite3Query queryInOutByIds(CppSQLite3DB& db, QString ids, int type);
    // Projects of a type whose name or search code contains the key; flag 0 active only.
    CppSQLite3Query QueryProjectList(CppSQLite3DB& db, QString key, int type, int flag);
    // Active customers whose name or search code contains the key; kind 0 without both
    // built-in customers, 1 without "零散供应商", other without "零售客户".
    CppSQLite3Query QueryCustomerList(CppSQLite3DB& db, QString key, int kind);
    // The customer page: active customers other than the two built in, filtered by the key.
    CppSQLite3Query queryCustomerInfo(CppSQLite3DB& db, QString key);
    // The listed customers, deleted ones included, for the export.
    CppSQLite3Query queryCustomerByIds(CppSQLite3DB& db, QString ids);

    // ---- Statistics queries
    // Daily sums of the date's month (kind non-zero income, 0 expense), one row per date:
    // money, incomeDate. total and maxAbs receive the month's sum and its largest absolute
    // daily sum (fraction dropped). A database error gives an empty result and its message in
    // errText and the log; out values not reached keep what the caller gave.
    CppSQLite3Query QueryIncomForGrid(CppSQLite3DB& db, QString date, QString project,
                                      double& total, qint64& maxAbs, QString& errText, int kind);
    // Monthly sums of the date's year, one row per month: sMoney, Month ("01".."12").
    CppSQLite3Query QueryIncomMForGrid(CppSQLite3DB& db, QString date, QString project,
                                       double& total, qint64& maxAbs, QString& errText, int kind);
    // Distinct projects of the date's month (period 1) or year that stand in the project
    // table, by search code: project. kind 1 income, other expense.
    CppSQLite3Query QueryProjectForCom(CppSQLite3DB& db, QString date, QString& errText,
                                       int period, int kind);
    // Distinct projects used between two dates (both included): name.
    CppSQLite3Query QueryProjectForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                  int kind);
    // Distinct customers used between two dates, without the other side's built-in one: name.
    CppSQLite3Query QueryCustomeForIncomeOrPayout(CppSQLite3DB& db, QString from, QString to,
                                                  int kind);
    // Income beside expense per day of the month (grouping 1) or per month of the year:
    // Date, Imoney, Pmoney; the two period totals go to the out values.
    CppSQLite3Query QueryInfoForGrid(CppSQLite3DB& db, QString date, double& incomeTotal,
                                     double& payoutTotal, QString& errText, int grouping);
    // Entries of one day (a text longer than 7 characters) or one month, income first on a
    // date: project, money, customer, Date, Type (0 income, 1 expense).
    CppSQLite3Query QueryDetailData(CppSQLite3DB& db, QString date, QString& errText);
    // Product rows of one entry: kind 1 income, 2 expense.
    CppSQLite3Query QueryDetialDataInfo(CppSQLite3DB& db, int id, int kind, QString& errText);
};
