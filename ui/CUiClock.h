#pragma once

#include <QDate>

// "Today" for the calendar controls. Tests pin it to a fixed day so that what the controls
// show does not depend on the day the tests run; the program never pins it.
class CUiClock {
public:
    // The pinned day, or the local date when none is pinned.
    static QDate Today();
    // Pins today to the day; an invalid date goes back to the local date.
    static void SetToday(const QDate& day);
};
