#include "BookHost.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include "CFieldHint.h"
#include "CppSQLite3DB.h"
#include "IPageHost.h"

namespace {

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

void ShowShade(bool show) {
    if (IPageHost* host = PageHost()) host->ShowShade(show);
}

QString DetailState(bool income) { return Host().DetailState(income); }

void SetDetailState(bool income, const QString& state) { Host().SetDetailState(income, state); }

void ShowHint(QWidget* field, const QString& text) { ShowFieldHint(field, text); }

void HideHint() { HideFieldHint(); }

QString CurrentHintText() { return CurrentFieldHintText(); }

}  // namespace BookHost
