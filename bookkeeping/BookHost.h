#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include "CFieldHint.h"

class CppSQLite3DB;
class QWidget;

// What the bookkeeping pages take from the page host (the main window, or a test host), in one
// place: the business database, the decimal places, the picker registry, the shade, the detail
// states and the field hints.
namespace BookHost {

// The business database every page query and transaction runs on.
CppSQLite3DB& Database();

int PriceDecimal();
int CountDecimal();
int MoneyDecimal();

// The live pickers, hidden together on a change of tab.
void AddPicker(QWidget* picker);
void RemovePicker(QWidget* picker);
void HidePickers();
int PickerCount();

void ShowShade(bool show);

// The main window's next first-use guidance step (0 after the first income, 1 expense).
void GuideTip(int step);

// Records feature uses (RecordFuncUse) together, in one write of the usage database.
void RecordUses(const QStringList& codes);

// "展开" or "收起" of the product detail of the income (true) or expense page.
QString DetailState(bool income);
void SetDetailState(bool income, const QString& state);

// One validation hint at a time beside the field, at the form's own spot.
void ShowHint(QWidget* field, const QString& text, const FieldHintSpot& spot);
void ShowHint(QWidget* field, const QRect& area, const QString& text, const FieldHintSpot& spot);
void HideHint();
QString CurrentHintText();

}  // namespace BookHost
