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

    // ---- Entry lists, totals and pick lists

    // ---- Statistics queries
};
