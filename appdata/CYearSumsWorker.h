#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

#include "CPlatform.h"
#include "CProductBLL.h"

class QThread;
struct sqlite3;

// The work on the book's sums per product and year (CProductBLL::StepYearSums) on a thread of
// its own, through a connection of its own with a small page cache: neither the check at every
// start nor the build of a ten-year book holds the window. Each step is a read snapshot or a
// short write transaction, between which the window's saves take their turn. A stop is
// cooperative (the running statement gives up at once); a stop or a crash leaves the book in
// the state its last finished step left, and the next run goes on from there.
class CYearSumsWorker : public QObject {
    Q_OBJECT
public:
    explicit CYearSumsWorker(QObject* parent = nullptr);
    ~CYearSumsWorker() override;
    CYearSumsWorker(const CYearSumsWorker&) = delete;
    CYearSumsWorker& operator=(const CYearSumsWorker&) = delete;

    // Starts on the book file, unless a run is under way. With the identity of the book's
    // file (and of its log), a run ends at once when the name no longer names that file (or
    // the log beside it is another).
    void Start(const QString& file, CFileId book = {}, CFileId log = {});
    // Stops a run and waits for its thread to end; Finished is not emitted for it.
    void Stop();
    bool IsRunning() const { return m_pThread != nullptr; }

    // Ledger rows per step (a range of products made, noted years summed again).
    void SetBatchRows(int rows) { m_nBatchRows = rows; }
    // Called on the thread before each step with the flag a stop sets (tests hold the work
    // there); it must return once the flag is set, for the stop to end the run.
    using StepHook = std::function<void(const std::atomic<bool>& stopping)>;
    void SetBeforeStep(StepHook hook) { m_fnBeforeStep = std::move(hook); }
    // Asked, on the thread, before the run folds what it wrote into the book's file, and told
    // after (CppSQLite3DB::setCheckpointGuard): the book's owner tells its own writes there
    // from another program's.
    void SetWriteGuard(std::function<bool(sqlite3*)> mayWrite,
                       std::function<void(sqlite3*)> wrote) {
        m_fnMayWrite = std::move(mayWrite);
        m_fnWrote = std::move(wrote);
    }
    // What the last run did (its steps' counts), once it has ended.
    CProductBLL::YearSumsWork LastWork() const;

signals:
    // Once per run that was not stopped: ok when it went to the end (the sums Ready with no
    // year noted), false when a step failed (logged; the next run goes on).
    void Finished(bool ok);

private:
    void run(const QString& file, CFileId book, CFileId log);
    void threadDone();

    QThread* m_pThread = nullptr;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bOk{false};
    int m_nBatchRows = CProductBLL::YearSumsWork().batchRows;
    StepHook m_fnBeforeStep;
    std::function<bool(sqlite3*)> m_fnMayWrite;
    std::function<void(sqlite3*)> m_fnWrote;
    mutable std::mutex m_lock;
    CProductBLL::YearSumsWork m_lastWork;
};
