#pragma once

#include <QString>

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

    // ---- Entry deletion, projects and customers

    // ---- Stock ledger, data presence and clearing
    // The ledger "Stocks" holds one opening row ("期初") per product and one movement row per
    // product row of an entry; a product's stock is its opening count plus purchases minus sales.
    // Adds a product's opening row. Errors reach the caller.
    int addStockVirtual(CppSQLite3DB& db, QString name, QString code, QString unit, double count,
                        double price);
    // Rewrites the opening row's code, unit, count and amount (count x price); never fails.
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
