#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Validation hints of the forms: one balloon at a time beside the field whose input is wrong
// ("金额不能为空！" beside the amount). The text is shown as given, never read as markup, in the
// balloon colours of every dialog; it goes after the auto-pop time unless the mouse rests on
// it, and at once on a click, a key or when the application loses the focus.

// Shows the hint beside the field (the anchor at the field's top, the balloon above it, or
// below when there is no room); replaces any hint on screen at once.
void ShowFieldHint(QWidget* field, const QString& text);
// Removes the hint on screen, if any.
void HideFieldHint();
// The text of the hint on screen; empty when none is shown.
QString CurrentFieldHintText();
// The balloon's rectangle in screen coordinates; empty when no hint is shown.
QRect CurrentFieldHintRect();
