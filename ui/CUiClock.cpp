/*
 * A date pinned in a file-level variable overrides the local date.
 */
#include "CUiClock.h"

namespace {
QDate g_pinnedToday;
}

QDate CUiClock::Today() { return g_pinnedToday.isValid() ? g_pinnedToday : QDate::currentDate(); }

void CUiClock::SetToday(const QDate& day) { g_pinnedToday = day; }
