#pragma once

#include <functional>

// A file layer for SQLite, registered as the default over the system's own, that makes the
// Nth write, sync or read fail as a dying disk would, or refuses writes past a size as a full
// disk would. Everything else goes straight through. Tests arm it around one call only.
namespace FaultVfs {

enum class Op { Write, Sync, Read };

// Registers the layer as the default for connections opened from now on (idempotent).
void Install();
// Back to the system's layer as the default (connections already open keep this one).
void Uninstall();

// Counts operations of the kind from now on; the nth one (1-based) fails, and when `sticky`
// every later one of the kind fails too (the disk stays dead). n = 0 only counts.
void Arm(Op op, int n, bool sticky = false);
// Writes that would make a file larger than `bytes` fail with "disk full", and so does room
// asked for ahead of them (0: no limit).
void LimitSize(long long bytes);
// Only operations on files whose path ends with suffix (a string that lives until Disarm) are
// counted and made to fail; nullptr: every file's, as after Disarm.
void OnlyFilesEndingIn(const char* suffix);
// Stops failing; the counts stay readable.
void Disarm();
// Operations of the armed kind seen since Arm, and whether one was made to fail.
int Seen();
bool Failed();
// Calls watch with the file's path before each write, on the thread that makes it; an empty
// function stops watching. Set it while no connection of the layer writes.
void WatchWrites(std::function<void(const char* file)> watch);
// Calls watch with the file's path before each open of a file by SQLite, on the thread that
// opens it; as WatchWrites.
void WatchOpens(std::function<void(const char* file)> watch);

}  // namespace FaultVfs
