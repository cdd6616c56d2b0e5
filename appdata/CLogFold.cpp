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

bool CLogFold::headerIsTheBooks(sqlite3* db, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(100);
    if (head.size() < 100) return false;
    const auto field = [&head](int at) {
        return qint32(quint32(uchar(head[at])) << 24 | quint32(uchar(head[at + 1])) << 16 |
                      quint32(uchar(head[at + 2])) << 8 | uchar(head[at + 3]));
    };
    // What the book says of itself, from the connection that folded it: its schema's count of
    // changes, the program's mark and the mark before it.
    const struct {
        const char* pragma;
        int at;
    } fields[] = {{"PRAGMA schema_version;", 40},
                  {"PRAGMA user_version;", 60},
                  {"PRAGMA application_id;", 68}};
    for (const auto& f : fields) {
        sqlite3_stmt* st = nullptr;
        bool same = false;
        if (sqlite3_prepare_v2(db, f.pragma, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            same = sqlite3_column_int(st, 0) == field(f.at);
        sqlite3_finalize(st);
        if (!same) return false;
    }
    return true;
}

void CLogFold::Attach() {
    m_lastRound.clear();
    sqlite3_wal_hook(m_db.handle(), &CLogFold::onCommit, this);
}

QByteArray CLogFold::logRound() const {
    QFile log(m_db.fileName() + QStringLiteral("-wal"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    // The checkpoint count and the salts of the log's header change with every new round.
    return log.read(24).mid(12);
}

void CLogFold::markRound() {
    if (!m_db.isOpen()) return;
    // A save under way: the next commit asks again.
    if (!m_db.isAutoCommit()) {
        m_lastRound.clear();
        return;
    }
    m_bMarking = true;
    try {
        const qint64 mark = m_db.execScalarStr(QStringLiteral("PRAGMA user_version;")).toLongLong();
        qint32 next = 0;
        while (next == 0 || next == mark) next = qint32(QRandomGenerator::global()->generate());
        m_db.execDML(QStringLiteral("begin; PRAGMA application_id = %1; PRAGMA user_version = %2; "
                                    "commit;")
                         .arg(mark)
                         .arg(next));
    } catch (const CppSQLite3Exception&) {
        // Refused (the book is no longer in place) or the disk failed: the round stays
        // unmarked, and the start after a crash reads the book whole instead.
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
        const QByteArray round = fold->logRound();
        if (round != fold->m_lastRound) {
            fold->m_lastRound = round;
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
            // Nor into a file another program has written into since the program last did
            // (another book copied over it): the book's pages would land among its own.
            if (!replaced && read && !(replaced = !m_watch.BeginOwnWrite())) {
                int inLog = -1, folded = -2;
                for (;;) {
                    sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, &inLog,
                                              &folded);
                    std::lock_guard<std::mutex> again(m_foldLock);
                    if (!std::exchange(m_bFoldAgain, false)) break;
                }
                // Another program that wrote into the file while this fold did is not told
                // from the fold by the file's times: once the whole log is in the file, its
                // header must be the book's own.
                replaced = inLog > 0 && inLog == folded && !headerIsTheBooks(db, path);
                m_watch.EndOwnWrite(!replaced);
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
