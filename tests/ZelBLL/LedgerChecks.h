#pragma once

#include <QString>
#include <QStringList>

#include <cmath>

#include "CppSQLite3DB.h"
#include "TqbNumber.h"

// What must hold in any book, whatever stopped the program: the file is sound, every product's
// stock is what its ledger rows add up to, no detail row outlives its entry and no ledger row
// names a detail row that is gone. Each broken rule is one line of the answer.
inline QStringList LedgerViolations(CppSQLite3DB& db) {
    QStringList out;
    const QString check = db.execScalarStr(QStringLiteral("pragma integrity_check;"));
    if (check != QLatin1String("ok")) return {QStringLiteral("integrity_check: ") + check};
    CppSQLite3Query q = db.execQuery(QStringLiteral(
        "select p.productName, p.curStock, (select total(LastCount) + total(InCount) - "
        "total(OutCount) from Stocks s where s.ProductName = p.productName) from Product p"));
    for (; !q.eof(); q.nextRow()) {
        const double stock = TqbNumber::leadingDouble(q.getStringField(1));
        const double ledger = TqbNumber::leadingDouble(q.getStringField(2));
        if (std::fabs(stock - ledger) > 1e-6)
            out << QStringLiteral("stock of %1 is %2, its ledger %3")
                       .arg(q.getStringField(0), q.getStringField(1), q.getStringField(2));
    }
    q.finalize();
    static const char* const kOrphans[][2] = {
        {"income detail rows without their entry",
         "select count(*) from IncomeDetail where incomeId not in (select id from Income)"},
        {"expense detail rows without their entry",
         "select count(*) from PayoutDetail where payoutId not in (select id from Payout)"},
        {"sale ledger rows without their detail row",
         "select count(*) from Stocks where BillType='出货' and BillItemID not in (select id "
         "from IncomeDetail)"},
        {"purchase ledger rows without their detail row",
         "select count(*) from Stocks where BillType='进货' and BillItemID not in (select id "
         "from PayoutDetail)"},
        {"ledger rows of no product",
         "select count(*) from Stocks where ProductName not in (select productName from "
         "Product)"},
    };
    for (const auto& rule : kOrphans) {
        const int n = db.execScalar(QString::fromUtf8(rule[1]));
        if (n != 0) out << QStringLiteral("%1: %2").arg(QString::fromUtf8(rule[0])).arg(n);
    }
    return out;
}

// The same rules read through a connection of its own, as the next start would open the file
// (a journal left behind by a dead writer is rolled back then).
inline QStringList LedgerViolationsOfFile(const QString& file) {
    try {
        CppSQLite3DB db;
        db.open(file);
        return LedgerViolations(db);
    } catch (const CppSQLite3Exception& e) {
        return {QStringLiteral("cannot open: ") + e.errorMessage()};
    }
}
