/*
 * Forwards what the bookkeeping pages need to the page host that PageHost() returns. Calls that
 * must give back a value (the database, the decimals, the detail state) go through Host(), which
 * asserts that a host exists. Calls that only act (pickers, guidance, shade) do nothing when there
 * is no host, and PickerCount then reports 0. The field hints go straight to the field-hint
 * functions without the host. RecordUses writes all its codes in one transaction on the usage
 * database.
 */
#include "BookHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include "CFieldHint.h"
#include "CZazizIva.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "RecordFuncUse.h"
#include "IPageHost.h"

namespace {

// Q_ASSERT is compiled out of release builds, so a caller reached with no host would dereference
// null there; callers of Host must run only after the main window exists.
IPageHost& Host() {
    // A page is never made before the main window that hosts it.
    IPageHost* host = PageHost();
    Q_ASSERT(host);
    return *host;
}

}  // namespace

namespace BookHost {

CppSQLite3DB& Database() { return Host().BusinessDatabase(); }

int PriceDecimal() { return Host().PriceDecimal(); }
int CountDecimal() { return Host().CountDecimal(); }
int MoneyDecimal() { return Host().MoneyDecimal(); }

void AddPicker(QWidget* picker) {
    if (IPageHost* host = PageHost()) host->AddPicker(picker);
}

void RemovePicker(QWidget* picker) {
    if (IPageHost* host = PageHost()) host->RemovePicker(picker);
}

void HidePickers() {
    if (IPageHost* host = PageHost()) host->HidePickers();
}

int PickerCount() { return PageHost() ? PageHost()->PickerCount() : 0; }

// An empty list returns before any transaction is opened.
void RecordUses(const QStringList& codes) {
    IPageHost* host = PageHost();
    if (!host || codes.isEmpty()) return;
    try {
        // All codes share one transaction, so the usage database is written once per call; an
        // exception thrown by any code skips the commit.
        CppSQLite3Transaction tx(host->UsageDatabase());
        for (const QString& code : codes) RecordFuncUse(code);
        tx.commit();
    } catch (const CppSQLite3Exception& e) {
        // The counters are a statistic: a failure is logged and the page goes on.
        CZazizIva::WriteLog(QStringLiteral("RecordUses %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
    }
}

void GuideTip(int step) {
    if (IPageHost* host = PageHost()) host->GuideTip(step);
}

void ShowShade(bool show) {
    if (IPageHost* host = PageHost()) host->ShowShade(show);
}

QString DetailState(bool income) { return Host().DetailState(income); }

void SetDetailState(bool income, const QString& state) { Host().SetDetailState(income, state); }

void ShowHint(QWidget* field, const QString& text, const FieldHintSpot& spot) {
    ShowFieldHint(field, text, spot);
}

void ShowHint(QWidget* field, const QRect& area, const QString& text, const FieldHintSpot& spot) {
    ShowFieldHint(field, area, text, spot);
}

void HideHint() { HideFieldHint(); }

QString CurrentHintText() { return CurrentFieldHintText(); }

}  // namespace BookHost
