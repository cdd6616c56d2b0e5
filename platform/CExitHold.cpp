#include "CExitHold.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace {
std::mutex g_lock;
std::condition_variable g_released;
int g_holds = 0;
}  // namespace

CExitHold::CExitHold() {
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_holds;
}

CExitHold::~CExitHold() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (--g_holds == 0) g_released.notify_all();
}

void CExitHold::EndProcessUnlessHeld(int code, const char* text) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_holds > 0) return;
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
