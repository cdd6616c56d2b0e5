/*
 * Wraps SQLite's default file layer in one whose per-file methods mostly pass straight through to
 * the system layer's file, which sits in the same block right after a small header. Read, Write
 * and Sync first ask Strike whether this operation is the armed one to fail. Write and the size
 * hint also enforce the byte limit, and every injected failure sets the shared failed flag. Arm,
 * LimitSize, OnlyFilesEndingIn and Disarm change the one global State that every open file of the
 * layer reads. Install must run before a connection opens for that connection's files to pass
 * through here.
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace FaultVfs {
namespace {

// One set of settings shared by every file of the layer; only the suffix beside it is atomic, and
// these fields are read on whichever thread does the I/O.
struct State {
    bool armed = false;
    Op op = Op::Write;
    // 1-based index of the counted operation to fail; 0 or less means only counting.
    int n = 0;
    bool sticky = false;
    // Operations of the armed kind on matching files since Arm; only Arm resets it.
    int seen = 0;
    bool failed = false;
    // Size in bytes past which writes and size hints fail with SQLITE_FULL; 0 or less means no
    // limit.
    long long limit = 0;
};
State g;
// The files whose operations count (OnlyFilesEndingIn): set while a fold's thread may read it.
std::atomic<const char*> g_suffix{nullptr};

// The system default layer found by Install; every call here is forwarded to it.
sqlite3_vfs* g_real = nullptr;
// Filled once and kept for good, since SQLite holds on to the pointer while it is registered.
sqlite3_vfs g_vfs;
bool g_installed = false;

std::function<void(const char*)> g_watchWrites;
std::function<void(const char*)> g_watchOpens;

// Our file: the system layer's file follows it in the same block.
struct File {
    sqlite3_file base;
    const char* name;  // SQLite keeps it until the file is closed
    // The system layer's file starts right after this header, which is why Install sets szOsFile
    // to sizeof(File) plus the system layer's own size.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

// True when this operation, on the file at name, is the one to fail.
bool Strike(Op op, const char* name) {
    // When unarmed or of another kind, the operation is not counted, so seen grows only for the
    // armed kind.
    if (!g.armed || g.op != op) return false;
    // An empty suffix means no filter. Example: suffix "-wal" and name "/t/db-wal" give length 9
    // and wanted 4, the last four characters match, and the operation counts. A null name gives
    // length 0 and is skipped.
    if (const char* suffix = g_suffix.load(); suffix && *suffix) {
        const size_t length = name ? std::strlen(name) : 0;
        const size_t wanted = std::strlen(suffix);
        if (length < wanted || std::strcmp(name + length - wanted, suffix) != 0) return false;
    }
    ++g.seen;
    // With n = 3 the third counted operation fails; with sticky set, the fourth and later fail
    // too, since seen > n then holds.
    if (g.n > 0 && (g.seen == g.n || (g.sticky && g.seen > g.n))) {
        g.failed = true;
        return true;
    }
    return false;
}

int Close(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    // Guards a system file whose open left no methods, as Open zeroes it beforehand.
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
    if (Strike(Op::Read, Of(f)->name)) return SQLITE_IOERR_READ;
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xRead(r, buf, amt, off);
}
int Write(sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
    // The watcher runs before the fault check, so it also sees writes that then fail, and a
    // blocking watcher holds the write here. An unnamed file is reported as "".
    if (g_watchWrites) g_watchWrites(Of(f)->name ? Of(f)->name : "");
    if (Strike(Op::Write, Of(f)->name)) return SQLITE_IOERR_WRITE;
    // Example: with limit 8192, a 4096-byte write at offset 4096 ends exactly at 8192 and passes;
    // at offset 4097 it fails and nothing is written.
    if (g.limit > 0 && off + amt > g.limit) {
        g.failed = true;
        return SQLITE_FULL;
    }
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xWrite(r, buf, amt, off);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xTruncate(r, size);
}
int Sync(sqlite3_file* f, int flags) {
    if (Strike(Op::Sync, Of(f)->name)) return SQLITE_IOERR_FSYNC;
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xSync(r, flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xFileSize(r, size);
}
int Lock(sqlite3_file* f, int level) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xLock(r, level);
}
int Unlock(sqlite3_file* f, int level) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xUnlock(r, level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xCheckReservedLock(r, out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    // Room asked for ahead of the writes is refused past the size as the writes would be.
    if (op == SQLITE_FCNTL_SIZE_HINT && g.limit > 0 &&
        *static_cast<sqlite3_int64*>(arg) > g.limit) {
        g.failed = true;
        return SQLITE_FULL;
    }
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xFileControl(r, op, arg);
}
int SectorSize(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xSectorSize(r);
}
int DeviceCharacteristics(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xDeviceCharacteristics(r);
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmMap(r, region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmLock(r, offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    sqlite3_file* r = Of(f)->real();
    r->pMethods->xShmBarrier(r);
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    sqlite3_file* r = Of(f)->real();
    return r->pMethods->xShmUnmap(r, deleteFlag);
}

// Memory-mapped reads would bypass xRead, so this layer offers none (version 2).
const sqlite3_io_methods kMethods = {2,
                                     Close,
                                     Read,
                                     Write,
                                     Truncate,
                                     Sync,
                                     FileSize,
                                     Lock,
                                     Unlock,
                                     CheckReservedLock,
                                     FileControl,
                                     SectorSize,
                                     DeviceCharacteristics,
                                     ShmMap,
                                     ShmLock,
                                     ShmBarrier,
                                     ShmUnmap,
                                     nullptr,
                                     nullptr};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = Of(f);
    // The system file is zeroed and our methods cleared before the system open, so a failed open
    // leaves pMethods null and SQLite will not call Close on it.
    std::memset(file->real(), 0, size_t(g_real->szOsFile));
    file->base.pMethods = nullptr;
    file->name = name;
    if (g_watchOpens) g_watchOpens(name ? name : "");
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    // Our methods are set whenever the system open produced a file, even if rc reports an error.
    if (file->real()->pMethods) file->base.pMethods = &kMethods;
    return rc;
}

// The rest of the layer is the system's, called with the system's own object.
int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, name, syncDir);
}
int Access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_real->xDlOpen(g_real, name); }
void DlError(sqlite3_vfs*, int n, char* out) { g_real->xDlError(g_real, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return g_real->xDlSym(g_real, h, sym);
}
void DlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int Sleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
    // The system layer may lack xGetLastError; 0 then reports nothing.
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

}  // namespace

void Install() {
    // The descriptor is filled only once; later calls just register it again as the default.
    if (!g_installed) {
        sqlite3_initialize();
        // Read before ours is registered, so this is the system layer and not this one.
        g_real = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 needs no system-call hooks, which stay null from the memset.
        g_vfs.iVersion = 2;
        g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "tqb-fault";
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        g_installed = true;
    }
    // Runs every time, so a later Install makes this layer the default again after an Uninstall.
    sqlite3_vfs_register(&g_vfs, 1);
}

void Uninstall() {
    // Registering the system layer with makeDflt 1 makes it the default again; ours stays
    // registered under its name.
    if (g_installed) sqlite3_vfs_register(g_real, 1);
}

void Arm(Op op, int n, bool sticky) {
    // Resets the count and the failed flag but keeps the limit and the suffix.
    g.armed = true;
    g.op = op;
    g.n = n;
    g.sticky = sticky;
    g.seen = 0;
    g.failed = false;
}

void WatchWrites(std::function<void(const char*)> watch) { g_watchWrites = std::move(watch); }

void WatchOpens(std::function<void(const char*)> watch) { g_watchOpens = std::move(watch); }

void LimitSize(long long bytes) {
    g.limit = bytes;
    // Also clears a failure left from an earlier Arm.
    g.failed = false;
}

void OnlyFilesEndingIn(const char* suffix) { g_suffix = suffix; }

void Disarm() {
    // Leaves seen and failed so that Seen and Failed can still be read, and leaves the watchers
    // set.
    g.armed = false;
    g.limit = 0;
    g_suffix = nullptr;
}

int Seen() { return g.seen; }
bool Failed() { return g.failed; }

}  // namespace FaultVfs
