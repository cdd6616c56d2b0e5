#pragma once

#include "PlatformGlobal.h"

// Work that must run to its end even when the session ends: the book the program holds being
// written to a file of its own (a kill in the middle of it loses the book). While a hold lives,
// the watchdog that ends the process at the end of the session (CSessionEnd) waits for it
// instead. Any thread may hold; holds nest.
class TQBPLATFORM_EXPORT CExitHold {
public:
    CExitHold();
    ~CExitHold();
    CExitHold(const CExitHold&) = delete;
    CExitHold& operator=(const CExitHold&) = delete;

    // For the watchdog: ends the process at once with code, text written to standard error
    // first, unless a hold lives or the last one ended after releasedSinceNs (CLOCK_MONOTONIC
    // nanoseconds); then it returns at once. A hold being taken meanwhile either counts or
    // never begins.
    static void EndProcessUnlessHeld(int code, const char* text, long long releasedSinceNs = 0);
    // Waits until no hold lives, at most ms milliseconds; whether none does.
    static bool WaitUntilReleased(int ms);
    // When the last hold ended (CLOCK_MONOTONIC nanoseconds); 0 if none has yet.
    static long long ReleasedAtNs();
};
