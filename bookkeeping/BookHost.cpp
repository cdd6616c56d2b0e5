#include "BookHost.h"

#include <QList>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

#include "CppSQLite3DB.h"
#include "IMainWindowHost.h"

namespace {

struct HostState {
    CppSQLite3DB* db = nullptr;
    int price = 2;
    int count = 2;
    QList<QPointer<QWidget>> pickers;
    QString detail[2] = {QStringLiteral("收起"), QStringLiteral("收起")};
    QString hint;
    QPointer<QWidget> hintField;
};

HostState& State() {
    static HostState s;
    return s;
}

}  // namespace

namespace BookHost {

CppSQLite3DB& Database() {
    // A page is never made before its database; a missing one is a programming error.
    Q_ASSERT(State().db);
    return *State().db;
}

void SetDatabase(CppSQLite3DB* db) { State().db = db; }

int PriceDecimal() { return State().price; }
int CountDecimal() { return State().count; }
int MoneyDecimal() { return 2; }

void SetDecimals(int price, int count) {
    State().price = price;
    State().count = count;
}

void AddPicker(QWidget* picker) { State().pickers.append(picker); }

void RemovePicker(QWidget* picker) {
    auto& list = State().pickers;
    for (int i = list.size() - 1; i >= 0; --i)
        if (list[i].isNull() || list[i].data() == picker) list.removeAt(i);
}

void HidePickers() {
    auto& list = State().pickers;
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list[i].isNull())
            list.removeAt(i);
        else
            list[i]->hide();
    }
}

int PickerCount() { return int(State().pickers.size()); }

void ShowShade(bool show) {
    if (IMainWindowHost* host = MainWindowHost()) host->ShowShade(show);
}

QString DetailState(bool income) { return State().detail[income ? 0 : 1]; }

void SetDetailState(bool income, const QString& state) { State().detail[income ? 0 : 1] = state; }

void ShowHint(QWidget* field, const QString& text) {
    State().hint = text;
    State().hintField = field;
    if (field)
        QToolTip::showText(field->mapToGlobal(QPoint(20, field->height() - 10)), text, field,
                           QRect(), 3000);
}

void HideHint() {
    State().hint.clear();
    QToolTip::hideText();
}

QString CurrentHintText() { return State().hint; }

}  // namespace BookHost
