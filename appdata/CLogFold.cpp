#include "CLogFold.h"

#include <QFile>
#include <QRandomGenerator>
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

void CLogFold::Attach() {
    m_lastRound.clear();
    m_markedRound.clear();
    m_bMarkedRoundUnread = false;
    sqlite3_wal_hook(m_db.handle(), &CLogFold::onCommit, this);
}

std::optional<QByteArray> CLogFold::logRound() const {
    // The checkpoint count and the salts of the log's header change with every new round. Read
    // through SQLite's own handle: the log is not opened again by its name.
    return CppSQLite3DB::ReadLogAt(m_db.handle(), 12, 12);
}

void CLogFold::markRound() {
    if (!m_db.isOpen()) return;
    // A save under way: the next commit asks again.
    if (!m_db.isAutoCommit()) {
        m_lastRound.clear();
        return;
    }
    // One mark a round: the open's own mark and the one its first save asked for go into the
    // same round, and the file that round grew from carries the mark the first one replaced.
    // A log that cannot be read leaves the round unmarked: marked twice, a round would name
    // none of the marks the file still carries. The next commit asks again.
    const std::optional<QByteArray> round = logRound();
    if (!round) {
        m_lastRound.clear();
        return;
    }
    // The round the last mark went into was not read after it: this one may be it, and is
    // taken for it rather than marked again.
    if (std::exchange(m_bMarkedRoundUnread, false)) {
        m_markedRound = *round;
        return;
    }
    if (!round->isEmpty() && *round == m_markedRound) return;
    m_bMarking = true;
    bool noted = false;
    try {
        const qint64 mark = m_db.execScalarStr(QStringLiteral("PRAGMA user_version;")).toLongLong();
        qint32 next = 0;
        while (next == 0 || next == mark) next = qint32(QRandomGenerator::global()->generate());
        m_watch.NoteMark(quint32(next));
        noted = true;
        // The mark's own commit reads the round it went into (onCommit).
        m_lastRound.clear();
        m_db.execDML(QStringLiteral("begin; PRAGMA application_id = %1; PRAGMA user_version = %2; "
                                    "commit;")
                         .arg(mark)
                         .arg(next));
        const std::optional<QByteArray> marked = logRound();
        m_markedRound = marked.value_or(m_lastRound);
        // Left unmarked, a round only has the start after a crash read the book whole.
        m_bMarkedRoundUnread = !marked && m_lastRound.isEmpty();
    } catch (const CppSQLite3Exception&) {
        // Refused (the book is no longer in place) or the disk failed: the round stays
        // unmarked, and the start after a crash reads the book whole instead.
        if (noted) m_watch.UndoMark();
        if (!m_db.isAutoCommit())
            sqlite3_exec(m_db.handle(), "rollback;", nullptr, nullptr, nullptr);
    }
    m_bMarking = false;
}

int CLogFold::onCommit(void* self, sqlite3*, const char*, int pages) {
    // The log is folded into the book right after a save only when it has grown large without
    // a pause; otherwise when the user pauses.
    auto* fold = static_cast<CLogFold*>(self);
    const bool windowThread = QThread::currentThread() == fold->m_checkpointTimer.thread();
    if (windowThread) {
        // A log that cannot be read now is taken for the round it was: a new one is found by
        // the next commit that reads it.
        const std::optional<QByteArray> round = fold->logRound();
        if (round && *round != fold->m_lastRound) {
            fold->m_lastRound = *round;
            if (!fold->m_bMarking)
                QMetaObject::invokeMethod(
                    &fold->m_checkpointTimer, [fold] { fold->markRound(); }, Qt::QueuedConnection);
        }
    }
    if (pages >= CheckpointPages)
        fold->foldLog();
    else if (windowThread)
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
            // Nor into a file whose content is no longer the book's (another book copied over
            // it): the book's pages would land among its own. One copied over it while this
            // fold wrote is found by the check after it.
            if (!replaced && read && !(replaced = !m_watch.BeginOwnWrite(db))) {
                for (;;) {
                    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                              nullptr);
                    std::lock_guard<std::mutex> again(m_foldLock);
                    if (!std::exchange(m_bFoldAgain, false)) break;
                }
                replaced = !m_watch.EndOwnWrite(db);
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
