#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <memory>

#include "CClock.h"

// Pins the program's "today" to a day, so that what dated controls show does not depend on the
// day the tests run; an invalid day gives the clock back.
inline void PinToday(const QDate& day) {
    static std::unique_ptr<CTestClock> clock;
    clock.reset();
    if (day.isValid()) clock = std::make_unique<CTestClock>(QDateTime(day, QTime(9, 0)));
}
