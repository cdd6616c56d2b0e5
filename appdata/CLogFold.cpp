#include "CLogFold.h"

#include <QFile>
#include <QThread>

#include <utility>

#include <sqlite3.h>

#include "CBookWatch.h"

CLogFold::CLogFold(CppSQLite3DB& book, CBookWatch& watch) : m_db(book), m_watch(watch) {
    m_checkpointTimer.setSingleShot(true);
    m_checkpointTimer.setInterval(IdleCheckpointMs);
    QObject::connect(&m_checkpointTimer, &QTimer::timeout, [this] { idleCheckpoint(); });
}

CLogFold::~CLogFold() { Stop(); }

void CLogFold::Attach() { sqlite3_wal_hook(m_db.handle(), &CLogFold::onCommit, this); }

int CLogFold::onCommit(void* self, sqlite3*, const char*, int pages) {
    // The log is folded into the book right after a save only when it has grown large without
    // a pause; otherwise when the user pauses.
    auto* fold = static_cast<CLogFold*>(self);
    if (pages >= CheckpointPages)
        fold->foldLog();
    else if (QThread::currentThread() == fold->m_checkpointTimer.thread())
        fold->m_checkpointTimer.start();
    return SQLITE_OK;
}

void CLogFold::idleCheckpoint() {
    if (!m_db.isOpen() || !m_db.isAutoCommit()) return;
    if (m_fnBeforeIdleFold) m_fnBeforeIdleFold();
    foldLog();
}

void CLogFold::foldLog() {
    std::lock_guard<std::mutex> lock(m_foldLock);
    if (m_bFolding) {
        m_bFoldAgain = true;
        return;
    }
    // A thread that has ended (m_bFolding is down) is only joined here.
    if (m_foldThread.joinable()) m_foldThread.join();
    m_bFolding = true;
    m_foldThread = std::thread([this, path = m_db.fileName(), id = m_db.fileId(),
                                log = m_db.logId(), opened = m_watch.Opens()] {
        // A connection of its own: the log is the book's, whichever connection folds it. A
        // passive fold takes no lock a save waits for; pages a reader still needs stay in the
        // log for the next fold. It opens the book and its log by their names, so it folds
        // only while those names still name the files the book's own connection has open:
        // into a file put in the book's place since, the log would write the book's pages
        // over that file's own, and from a log put in its place, another book's pages over
        // the book's.
        const auto isTheBook = [&] { return CppSQLite3DB::StillNames(path, id, log); };
        const QByteArray file = QFile::encodeName(path);
        sqlite3* db = nullptr;
        bool replaced = !isTheBook();
        if (!replaced &&
            sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK) {
            // The book's own connection is the last to close and ends the log; this one never
            // does, whatever happens to the book meanwhile.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            // The connection learns that the book keeps a log, and opens it, when it first
            // reads it.
            const bool read =
                sqlite3_exec(db, "PRAGMA schema_version;", nullptr, nullptr, nullptr) == SQLITE_OK;
            replaced = !isTheBook();
            // Nor into a file another program has written into since the program last did
            // (another book copied over it): the book's pages would land among its own.
            if (!replaced && read && !(replaced = !m_watch.BeginOwnWrite())) {
                for (;;) {
                    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                              nullptr);
                    std::lock_guard<std::mutex> again(m_foldLock);
                    if (!std::exchange(m_bFoldAgain, false)) break;
                }
                m_watch.EndOwnWrite();
            }
        }
        sqlite3_close(db);
        if (replaced) m_watch.ReportReplaced(opened);
        std::lock_guard<std::mutex> done(m_foldLock);
        m_bFoldAgain = false;
        m_bFolding = false;
    });
}

void CLogFold::Stop() {
    m_checkpointTimer.stop();
    std::thread fold;
    {
        std::lock_guard<std::mutex> lock(m_foldLock);
        m_bFoldAgain = false;
        fold = std::move(m_foldThread);
    }
    if (fold.joinable()) fold.join();
}
