#pragma once

#include <atomic>

class CppSQLite3DB;

// What the recording of feature use needs of the main window: the open usage database
// (web.info) and the busy flag that keeps the main window's timer work away from the
// databases while a use is written. The main window implements it and registers itself
// with SetUsageHost(this) once its usage database is open, and SetUsageHost(nullptr) before
// it goes; the shell's uploads of the counters use the same flag (1 while busy, 0 when free).
class IUsageHost {
public:
    virtual ~IUsageHost() = default;
    virtual CppSQLite3DB& UsageDatabase() = 0;
    virtual std::atomic<int>& BusyFlag() = 0;
};

// Registers the host that RecordFuncUse writes through (null: none).
void SetUsageHost(IUsageHost* host);
IUsageHost* GetUsageHost();

// Detailed usage recording: 1 when the installation's DetailInfo value in [SYSCONFIG] of
// TQBMain.ini is "50" (set by the application at start-up, before any other thread runs),
// else 0. With it, each use is one detail row instead of a per-day counter.
extern int g_bDetailInfo;
