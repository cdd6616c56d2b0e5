#pragma once

#include <QTimer>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "CppSQLite3DB.h"

class CBookWatch;
struct sqlite3;

// Folds data.info's write-ahead log into the file: right after a save once the log has grown
// large, otherwise when the user pauses. Folding writes and syncs the book, on a thread of its
// own: with other writes under way (the day's copy) a sync can wait on the disk for a good
// part of a second.
class CLogFold {
public:
    // Pages in the log after which a commit has them folded into the file at once; below it
    // they are folded in when the program has been idle for IdleCheckpointMs.
    enum { CheckpointPages = 20000, IdleCheckpointMs = 1500 };

    CLogFold(CppSQLite3DB& book, CBookWatch& watch);
    ~CLogFold();
    CLogFold(const CLogFold&) = delete;
    CLogFold& operator=(const CLogFold&) = delete;

    // The book's connection has just been opened: its commits start the folds.
    void Attach();
    // What the pause does before it folds (the sums of the saves before it).
    void SetBeforeIdleFold(std::function<void()> work) { m_fnBeforeIdleFold = std::move(work); }
    // No more folds: the pause is forgotten and a fold under way ends before this returns.
    void Stop();

private:
    static int onCommit(void* self, struct sqlite3* db, const char* name, int pages);
    // The first bytes of the book's log that say which round of it is being written: SQLite
    // starts the log over once a fold has put all of it into the file.
    // Empty while the log is; nothing when it could not be read.
    std::optional<QByteArray> logRound() const;
    // Marks the book's first page once in each round of the log (the open's round included):
    // the mark the page had moves to the application id, a new random one takes its place. A
    // log then tells which file it grew from (CBookAdmission::LogFitsBook): the file still
    // carries one of the marks the log's pages name.
    void markRound();

public:
    // The mark of the book's open: its first round of the log starts with it.
    void MarkOpen() { markRound(); }
    void idleCheckpoint();
    // Starts folding the log into the book on the folding thread (again after the fold under
    // way, when one is).
    void foldLog();

    CppSQLite3DB& m_db;
    CBookWatch& m_watch;
    std::function<void()> m_fnBeforeIdleFold;
    QTimer m_checkpointTimer;
    std::mutex m_foldLock;
    bool m_bFolding = false;    // the folding thread runs
    bool m_bFoldAgain = false;  // and folds once more before it ends
    std::thread m_foldThread;
    QByteArray m_lastRound;
    QByteArray m_markedRound;           // the round of the log the last mark went into
    bool m_bMarkedRoundUnread = false;  // which round that was could not be read
    bool m_bMarking = false;
};
