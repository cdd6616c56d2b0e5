/*
 * Holds the registered usage host in an atomic pointer, null until set.
 */
#include "IUsageHost.h"

int g_bDetailInfo = 0;

namespace {
std::atomic<IUsageHost*> g_pUsageHost{nullptr};
}  // namespace

void SetUsageHost(IUsageHost* host) { g_pUsageHost.store(host); }

IUsageHost* GetUsageHost() { return g_pUsageHost.load(); }
