/*
 * Keeps one process-wide hook under a mutex. Report copies the hook under the lock and calls it
 * after releasing it, so a hook that calls SetHook cannot deadlock.
 */
#include "CErrorReporter.h"

#include <mutex>

#include "CZazizIva.h"

namespace {
std::mutex g_hookMutex;
CErrorReporter::Hook& hookRef() {
    static CErrorReporter::Hook hook;
    return hook;
}
}  // namespace

void CErrorReporter::SetHook(Hook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hookRef() = std::move(hook);
}

void CErrorReporter::Report(const QString& text) {
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = hookRef();
    }
    if (hook)
        hook(text);
    else
        CZazizIva::WriteLog(text, CZazizIva::enLogInfoLevel(2), true);
}
