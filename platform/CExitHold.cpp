/*
 * Counts live holds under one process-wide mutex and records, on the monotonic clock, when the
 * count last fell to zero. The watchdog reads that time and later passes it to
 * EndProcessUnlessHeld. The process ends only if no hold lives and none has ended since that
 * reading. WaitUntilReleased sleeps on the condition variable that the last release signals.
 */
#include "CExitHold.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>

#include <unistd.h>

namespace {
std::mutex g_lock;
std::condition_variable g_released;
int g_holds = 0;
long long g_releasedAtNs = 0;

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}
}  // namespace

CExitHold::CExitHold() {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_holds;
}

CExitHold::~CExitHold() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (--g_holds == 0) {
        g_releasedAtNs = monotonicNs();
        g_released.notify_all();
    }
}

void CExitHold::EndProcessUnlessHeld(int code, const char* text, long long releasedSinceNs) {
    std::lock_guard<std::mutex> lock(g_lock);
    // A release time later than the caller's reading means a hold came and went in between, so the
    // call returns instead of ending the process.
    if (g_holds > 0 || g_releasedAtNs > releasedSinceNs) return;
    // Still holding the lock: no hold begins between the look and the end.
    if (text) {
        const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
        (void)n;
    }
    ::_exit(code);
}

bool CExitHold::WaitUntilReleased(int ms) {
    std::unique_lock<std::mutex> lock(g_lock);
    return g_released.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_holds == 0; });
}

long long CExitHold::ReleasedAtNs() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_releasedAtNs;
}
