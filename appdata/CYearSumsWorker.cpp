#include "CYearSumsWorker.h"

#include <QThread>

#include <sqlite3.h>

#include "CZazizIva.h"

namespace {

// The page cache of the worker's connection: it reads the whole ledger once, so a large cache
// would only keep pages it never reads again.
const QString kCacheSize = QStringLiteral("PRAGMA cache_size = -2048;");
// How long a step waits for the window's own write to end before it gives up (the next run
// goes on from there).
constexpr int kBusyWaitMs = 30000;
// Steps between two folds of what the steps wrote into the book's file: the log stays short
// while a ten-year book's sums are built.
constexpr int kStepsPerFold = 64;

}  // namespace

CYearSumsWorker::CYearSumsWorker(QObject* parent) : QObject(parent) {}

CYearSumsWorker::~CYearSumsWorker() { Stop(); }

void CYearSumsWorker::Start(const QString& file, CFileId book, CFileId log) {
    if (m_pThread) return;
    m_bStop = false;
    m_bOk = false;
    m_pThread = QThread::create([this, file, book, log] { run(file, book, log); });
    connect(m_pThread, &QThread::finished, this, &CYearSumsWorker::threadDone,
            Qt::QueuedConnection);
    m_pThread->start();
}

void CYearSumsWorker::Stop() {
    if (!m_pThread) return;
    m_bStop = true;
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
}

CProductBLL::YearSumsWork CYearSumsWorker::LastWork() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastWork;
}

void CYearSumsWorker::threadDone() {
    if (!m_pThread || !m_pThread->isFinished()) return;
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    emit Finished(m_bOk);
}

void CYearSumsWorker::run(const QString& file, CFileId book, CFileId log) {
    CProductBLL::YearSumsWork work;
    work.batchRows = m_nBatchRows;
    work.stop = &m_bStop;
    bool ok = false;
    try {
        // Opened by its name: a file put in the book's place since is not the book, and the
        // log the steps write is the book's (a log put in its place is another book's). Nor
        // does this connection ever end that log. The open reads the file: the log is open
        // by then.
        const auto isTheBook = [&] {
            return !book.IsValid() || CppSQLite3DB::StillNames(file, book, log);
        };
        if (!isTheBook())
            throw CppSQLite3Exception(SQLITE_CANTOPEN, QStringLiteral("数据文件已被替换"));
        CppSQLite3DB db;
        db.open(file, book.IsValid());
        if (!isTheBook())
            throw CppSQLite3Exception(SQLITE_CANTOPEN, QStringLiteral("数据文件已被替换"));
        // A stop ends the running statement at once, and a wait for the window's write.
        sqlite3_progress_handler(
            db.handle(), 1000,
            [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; },
            &m_bStop);
        sqlite3_busy_handler(
            db.handle(),
            [](void* stop, int tries) {
                if (static_cast<std::atomic<bool>*>(stop)->load() || tries * 2 > kBusyWaitMs)
                    return 0;
                sqlite3_sleep(2);
                return 1;
            },
            &m_bStop);
        db.execDML(kCacheSize);
        // The sums are made again from the ledger whenever they are lost: their commits need
        // not wait for the disk, as a save's do.
        db.execDML(QStringLiteral("PRAGMA synchronous = NORMAL;"));
        // What the steps write goes into the book's file only by the folds below, which the
        // book's owner is asked for and told of: a write there by another program is then
        // told from the program's own.
        sqlite3_wal_autocheckpoint(db.handle(), 0);
        db.setCheckpointGuard(m_fnMayWrite, m_fnWrote);
        int steps = 0;
        while (!m_bStop) {
            if (m_fnBeforeStep) m_fnBeforeStep(m_bStop);
            if (m_bStop || !CProductBLL::StepYearSums(db, work)) break;
            if (++steps % kStepsPerFold == 0) db.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        }
        ok = !m_bStop;
        // What the steps wrote goes into the book's file while nobody waits for it.
        if (ok) db.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    } catch (const CppSQLite3Exception& e) {
        if (!m_bStop)
            CZazizIva::WriteLog(QStringLiteral("CYearSumsWorker %1").arg(e.errorMessage()),
                                CZazizIva::enLogLevel1, true);
    }
    m_bOk = ok;
    std::lock_guard<std::mutex> lock(m_lock);
    work.stop = nullptr;
    m_lastWork = work;
}
