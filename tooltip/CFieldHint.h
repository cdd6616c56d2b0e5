#pragma once

#include <QRect>
#include <QString>

class QWidget;

// Validation hints of the forms: one balloon at a time beside the field whose input is wrong
// ("金额不能为空！" beside the amount). The text is shown as given, never read as markup, in the
// balloon colours of every dialog; it goes after the auto-pop time unless the mouse rests on
// it, and at once on a click, a key or when the application loses the focus.

// Where a form points its hint and how long the hint stays: a point on the field's rectangle
// (a fraction of its width and height plus a pixel offset), the side of that point the balloon
// hangs on, and the auto-pop time. Each form keeps its own.
struct FieldHintSpot {
    double fx = 0;
    int dx = 20;
    double fy = 1;
    int dy = -10;
    unsigned autoPopMs = 2000;
    bool below = false;

    // (left + dx, top + dy) of the field.
    static FieldHintSpot TopLeft(int dx, int dy, unsigned autoPopMs, bool below = false) {
        return {0, dx, 0, dy, autoPopMs, below};
    }
    // (left + dx, bottom - up) of the field.
    static FieldHintSpot BottomLeft(int dx, int up, unsigned autoPopMs, bool below = false) {
        return {0, dx, 1, -up, autoPopMs, below};
    }
    // The top-right corner of the field.
    static FieldHintSpot TopRight(unsigned autoPopMs) { return {1, 0, 0, 0, autoPopMs, false}; }
    // A point the given share along the width, `up` pixels above the top (grid cells).
    static FieldHintSpot AboveAt(double along, int up, unsigned autoPopMs) {
        return {along, 0, 0, -up, autoPopMs, false};
    }
};

// Shows the hint at the spot of the field; replaces any hint on screen at once. Without room
// on the spot's side the balloon takes the other side of the point.
void ShowFieldHint(QWidget* field, const QString& text, const FieldHintSpot& spot);
// The same at a rectangle in the field's coordinates (a cell of a grid) instead of the whole
// field.
void ShowFieldHint(QWidget* field, const QRect& area, const QString& text,
                   const FieldHintSpot& spot);
// Removes the hint on screen, if any.
void HideFieldHint();
// The text of the hint on screen; empty when none is shown.
QString CurrentFieldHintText();
// The balloon's rectangle in screen coordinates; empty when no hint is shown.
QRect CurrentFieldHintRect();
// The point the hint on screen points at (screen coordinates) and its auto-pop time; only
// meaningful while a hint is shown.
QPoint CurrentFieldHintPoint();
unsigned CurrentFieldHintAutoPop();
