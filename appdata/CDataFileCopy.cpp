#include "CDataFileCopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CBookSchema.h"
#include "CPlatform.h"
#include "CUpdateScripts.h"
#include "CWorkFolder.h"
#include "CppSQLite3DB.h"

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// A temporary file untouched for this long is no copy's that is still running: a running copy
// writes its file at every step, and its check reads a file written a moment before.
constexpr int kLeftoverQuietSecs = 60;

// The names of the temporary files of the copies named after prefix, whatever date or time
// the prefix holds ("AT20130320.bak": AT<8 digits>.bak.XXXXXX.tmp), with the journal SQLite
// may leave beside one.
QRegularExpression leftoverPattern(const QString& prefix) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QString re;
    qsizetype at = 0;
    for (auto it = digits.globalMatch(prefix); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        re += QRegularExpression::escape(prefix.mid(at, m.capturedStart() - at));
        re += QStringLiteral("\\d{%1}").arg(m.capturedLength());
        at = m.capturedEnd();
    }
    re += QRegularExpression::escape(prefix.mid(at));
    return QRegularExpression(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}\\.tmp(-journal|-wal|-shm)?$").arg(re));
}

// A new empty file in folder that stays after the object goes; empty path on failure. The
// files that earlier copies of the same name left there go first.
QString makeTempFile(const QString& folder, const QString& prefix, QString* error) {
    CDataFileCopy::RemoveLeftoverTemps(folder, prefix);
    QTemporaryFile temp(QDir(folder).filePath(prefix + QStringLiteral(".XXXXXX.tmp")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        setError(error, temp.errorString());
        return QString();
    }
    temp.close();
    return temp.fileName();
}

// Errors of the disk or the system, not of the file's content.
bool isIoError(int rc) {
    switch (rc & 0xFF) {
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return true;
        default:
            return false;
    }
}

QString timeIsUpText() { return QStringLiteral("备份未能在限定时间内完成"); }

// Pages a copy that tells how far it has got copies between two tellings.
constexpr int kToldStepPages = 1024;

// Copies the open database into the empty file temp with SQLite's online backup; a source
// that another connection is writing is retried a few times, briefly. With a deadline, in
// pieces, each of which ends in time to give the copy up; told, in pieces after each of which
// it is told the pages copied and the pages in all.
bool onlineCopy(sqlite3* source, const QString& temp, QString* error,
                const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                const std::function<void(qint64, qint64)>& told = {}) {
    sqlite3* target = nullptr;
    const QByteArray path = QFile::encodeName(temp);
    if (sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        setError(error, target ? QString::fromUtf8(sqlite3_errmsg(target))
                               : QStringLiteral("无法创建文件"));
        sqlite3_close(target);
        return false;
    }
    bool ok = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main")) {
        int pages = !deadline.isForever() ? 256 : told ? kToldStepPages : -1;
        int rc;
        int retries = 50;
        bool late = false;
        int left = -1;
        do {
            rc = sqlite3_backup_step(backup, pages);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                sqlite3_sleep(20);
                --retries;
            }
            if (told) {
                const int all = sqlite3_backup_pagecount(backup);
                // Another connection's write between two pieces starts the copy over: the rest
                // is copied in one piece, which holds the source's read lock throughout.
                if (left >= 0 && sqlite3_backup_remaining(backup) > left) pages = -1;
                left = sqlite3_backup_remaining(backup);
                told(all - left, all);
            }
            late = deadline.hasExpired();
        } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && retries > 0 &&
                 !late);
        sqlite3_backup_finish(backup);
        ok = rc == SQLITE_DONE;
        if (!ok && late) {
            setError(error, timeIsUpText());
        } else if (!ok) {
            // The step's own error, or the one finish left on the target connection.
            const int code = sqlite3_errcode(target);
            setError(error, QString::fromUtf8(code != SQLITE_OK ? sqlite3_errmsg(target)
                                                                : sqlite3_errstr(rc)));
        }
    } else {
        setError(error, QString::fromUtf8(sqlite3_errmsg(target)));
    }
    if (sqlite3_close(target) != SQLITE_OK && ok) {
        setError(error, QString::fromUtf8(sqlite3_errmsg(target)));
        ok = false;
    }
    return ok;
}

// Whether a finished copy is a book the restore takes back (CheckBook); given up when the
// deadline comes. Told, from time to time, how many pages the check has read so far.
bool readsBackWhole(const QString& file, QString* error, const QDeadlineTimer& deadline,
                    const std::function<void(qint64)>& told = {}) {
    sqlite3* copy = nullptr;
    const QByteArray path = QFile::encodeName(file);
    bool ok = false;
    if (sqlite3_open_v2(path.constData(), &copy, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        struct Watch {
            sqlite3* db;
            const QDeadlineTimer& deadline;
            const std::function<void(qint64)>& told;
        } watch{copy, deadline, told};
        if (!deadline.isForever() || told)
            sqlite3_progress_handler(
                copy, 1000,
                [](void* w) {
                    const auto* watch = static_cast<const Watch*>(w);
                    if (watch->told) {
                        // Each page the check reads comes into the cache once.
                        int read = 0, most = 0;
                        sqlite3_db_status(watch->db, SQLITE_DBSTATUS_CACHE_MISS, &read, &most, 0);
                        watch->told(read);
                    }
                    return watch->deadline.hasExpired() ? 1 : 0;
                },
                &watch);
        ok = CDataFileCopy::CheckBook(copy, QString(), error) == CDataFileCopy::Valid;
    } else {
        setError(error, QStringLiteral("备份文件校验失败"));
    }
    sqlite3_close(copy);
    if (!ok && deadline.hasExpired()) setError(error, timeIsUpText());
    return ok;
}

// The first column of the first row of a query as text; a failure is thrown as the wrapper's.
QString scalarText(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw CppSQLite3Exception(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    const int rc = sqlite3_step(st);
    const QString text =
        rc == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
            : QString();
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw CppSQLite3Exception(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    return text;
}

}  // namespace

bool CDataFileCopy::Backup(CppSQLite3DB& db, const QString& target, QString* error,
                           QDeadlineTimer deadline) {
    if (!db.isOpen()) {
        setError(error, QStringLiteral("数据库未打开"));
        return false;
    }
    if (!deadline.isForever()) {
        // A copy cut off halfway is time lost and a file to clear away: one that cannot be
        // done in time is better left for later.
        qint64 bytes = 0;
        try {
            bytes = db.execScalar(QStringLiteral("PRAGMA page_count;")) *
                    qint64(db.execScalar(QStringLiteral("PRAGMA page_size;")));
        } catch (const CppSQLite3Exception& e) {
            setError(error, e.errorMessage());
            return false;
        }
        if (bytes / BytesPerMsAtLeast >= deadline.remainingTime()) {
            setError(error, timeIsUpText());
            return false;
        }
    }
    const QFileInfo info(target);
    const QString temp = makeTempFile(info.absolutePath(), info.fileName(), error);
    if (temp.isEmpty()) return false;
    sqlite3* reader = OpenReader(db);
    const bool copied = onlineCopy(reader ? reader : db.handle(), temp, error, deadline);
    if (reader) sqlite3_close(reader);
    // Judged by the rule the restore applies: a copy it would refuse is no backup.
    const bool ok = copied && MakeSelfContained(temp, error) &&
                    readsBackWhole(temp, error, deadline) && ReplaceFile(temp, target, error);
    if (!ok) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    }
    return ok;
}

CDataFileCopy::Verdict CDataFileCopy::VerifyBackupFile(const QString& path,
                                                       const QString& programVersion,
                                                       QString* error) {
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("文件不存在"));
        return NotBackup;
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, db ? QString::fromUtf8(sqlite3_errmsg(db))
                           : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(db);
        return isIoError(rc) ? Unreadable : NotBackup;
    }
    const Verdict verdict = CheckBook(db, programVersion, error);
    sqlite3_close(db);
    return verdict;
}

CDataFileCopy::Verdict CDataFileCopy::CheckBook(sqlite3* db, const QString& programVersion,
                                                QString* error) {
    QString guid;
    QString version;
    try {
        const QString check = scalarText(db, "PRAGMA quick_check;");
        if (check != QLatin1String("ok")) {
            setError(error, check);
            // A page the disk failed to give is reported in the text, not as an error.
            static const QRegularExpression pageError(QStringLiteral("error code=(\\d+)"));
            const QRegularExpressionMatch m = pageError.match(check);
            return m.hasMatch() && isIoError(m.captured(1).toInt()) ? Unreadable : NotBackup;
        }
        if (scalarText(db,
                       "select count(*) from sqlite_master where type='table' and "
                       "name='SystemInfo';")
                .toInt() == 0) {
            setError(error, QStringLiteral("缺少表 SystemInfo"));
            return NotBackup;
        }
        if (scalarText(db, "SELECT COUNT(*) FROM SystemInfo;").toInt() <= 0) {
            setError(error, QStringLiteral("SystemInfo 没有记录"));
            return NotBackup;
        }
        version = scalarText(db, " SELECT Version FROM SystemInfo LIMIT 1;");
        guid = scalarText(db, " SELECT SysGUID FROM SystemInfo LIMIT 1;");
        // The rule the start applies before it writes into a data file: what the program
        // opens and works on as its book, it also copies and takes back. Views and triggers
        // (an update script may add them) and an identifier without the marker (an older
        // installation's) are part of such a book.
        if (!CBookSchema::IsOwnBook(db)) {
            setError(error, QStringLiteral("不是本程序的账本"));
            // A file that claims to be ours by its identifier is a broken copy, not a
            // stranger's.
            return guid.contains(InstallationMarker()) ? NotBackup : ForeignFile;
        }
    } catch (const CppSQLite3Exception& e) {
        setError(error, e.errorMessage());
        return isIoError(e.errorCode()) ? Unreadable : NotBackup;
    }
    // The update scripts only run forward: a file from a newer program may hold a schema this
    // one does not know.
    if (CUpdateScripts::IsNewerBook(version, programVersion)) {
        setError(error, version);
        return NewerVersion;
    }
    return Valid;
}

QString CDataFileCopy::CopyToTemp(const QString& source, const QString& folder,
                                  const QString& prefix, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return QString();
    }
    const QString temp = makeTempFile(folder, prefix, error);
    if (temp.isEmpty()) return QString();
    QFile out(temp);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    ok = ok && in.error() == QFileDevice::NoError && out.flush();
    if (ok) ok = out.handle() >= 0 && ::fsync(out.handle()) == 0;
    if (!ok) {
        setError(error, out.error() != QFileDevice::NoError ? out.errorString() : in.errorString());
        out.close();
        QFile::remove(temp);
        return QString();
    }
    out.close();
    return temp;
}

bool CDataFileCopy::ReplaceFile(const QString& from, const QString& to, QString* error) {
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool CDataFileCopy::PublishNew(const QString& from, const QString& to, QString* error, int* code) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // A file system that cannot rename without replacing still links without replacing.
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::link(source.constData(), target.constData());
        if (rc == 0) ::unlink(source.constData());
    }
    if (rc != 0) {
        if (code) *code = errno;
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool CDataFileCopy::KeepBook(CppSQLite3DB& db, const QString& target, const QString& damagedTarget,
                             QString* error, int* code, QString* damage,
                             const std::function<void(qint64, qint64)>& progress) {
    if (damage) damage->clear();
    if (!db.isOpen()) {
        setError(error, QStringLiteral("数据库未打开"));
        return false;
    }
    // The copy and the check each count for half; the last telling says it is over.
    qint64 pages = 0;
    const auto over = qScopeGuard([&] {
        if (progress) progress(qMax<qint64>(1, 2 * pages), qMax<qint64>(1, 2 * pages));
    });
    const QFileInfo info(target);
    // Written where nobody takes it for a book: a copy cut short (a kill, a power cut) is left
    // in a work folder that the next start removes, never beside the book.
    const CWorkFolder work(info.absolutePath() + u'/');
    if (!work.IsValid()) {
        setError(error, work.ErrorString());
        return false;
    }
    const QString temp = makeTempFile(work.Path(), info.fileName(), error);
    if (temp.isEmpty()) return false;
    std::function<void(qint64, qint64)> copied;
    std::function<void(qint64)> checked;
    if (progress) {
        copied = [&](qint64 done, qint64 all) {
            pages = all;
            progress(done, 2 * all);
        };
        checked = [&](qint64 read) { progress(pages + qMin(pages, read), 2 * pages); };
    }
    bool ok =
        onlineCopy(db.handle(), temp, error, QDeadlineTimer(QDeadlineTimer::Forever), copied) &&
        MakeSelfContained(temp, error);
    if (ok) {
        // The copy is on the disk whole (MakeSelfContained synced it); the check only says
        // which name it goes under.
        QString found;
        const bool sound =
            readsBackWhole(temp, &found, QDeadlineTimer(QDeadlineTimer::Forever), checked);
        if (!sound && damage) *damage = found;
        ok = PublishNew(temp, sound ? target : damagedTarget, error, code);
    }
    return ok;
}

bool CDataFileCopy::KeepFile(const QString& source, const QString& target, QString* error,
                             int* code) {
    const QFileInfo info(target);
    // As KeepBook: a copy cut short is left where nobody takes it for the log.
    const CWorkFolder work(info.absolutePath() + u'/');
    if (!work.IsValid()) {
        setError(error, work.ErrorString());
        return false;
    }
    const QString temp = CopyToTemp(source, work.Path(), info.fileName(), error);
    return !temp.isEmpty() && PublishNew(temp, target, error, code);
}

sqlite3* CDataFileCopy::OpenReader(CppSQLite3DB& db) {
    // Read through the working connection, every page of the book would stay in that
    // connection's cache (kept large for the statistics) for the rest of the run.
    const char* file = db.isOpen() ? sqlite3_db_filename(db.handle(), "main") : nullptr;
    sqlite3_vfs* vfs = nullptr;
    if (!file || !*file || !db.isAutoCommit() ||
        sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK ||
        !vfs)
        return nullptr;
    // By its name: a file put in the book's place since is not the book (and reading it beside
    // the book's log would mix the two), nor is a log put in the place of the book's. The
    // book's own connection reads it then. The log is opened at the first read.
    const QString path = QFile::decodeName(file);
    if (!CppSQLite3DB::StillNames(path, db.fileId(), db.logId())) return nullptr;
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(file, &source, SQLITE_OPEN_READONLY, vfs->zName) != SQLITE_OK ||
        sqlite3_exec(source, "PRAGMA schema_version;", nullptr, nullptr, nullptr) != SQLITE_OK ||
        !CppSQLite3DB::StillNames(path, db.fileId(), db.logId())) {
        sqlite3_close(source);
        return nullptr;
    }
    return source;
}

QString CDataFileCopy::NewTempFile(const QString& folder, const QString& prefix, QString* error) {
    return makeTempFile(folder, prefix, error);
}

QStringList CDataFileCopy::RemoveLeftoverTemps(const QString& folder, const QString& prefix) {
    QStringList removed;
    const QDir dir(folder);
    if (prefix.isEmpty() || !dir.exists()) return removed;
    const QRegularExpression pattern = leftoverPattern(prefix);
    const QDateTime quietSince = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverQuietSecs);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (fi.isSymLink() || !pattern.match(fi.fileName()).hasMatch() ||
            fi.lastModified().toUTC() > quietSince)
            continue;
        if (QFile::remove(fi.absoluteFilePath())) removed << fi.fileName();
    }
    return removed;
}

bool CDataFileCopy::MakeSelfContained(const QString& file, QString* error) {
    // Bytes 18 and 19 of the header: the file format versions, 2 for the write-ahead log and
    // 1 for the rollback journal (what SQLite itself writes when it leaves WAL mode).
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) {
        setError(error, f.errorString());
        return false;
    }
    const QByteArray head = f.read(20);
    if (head.size() < 20 || !head.startsWith(QByteArray("SQLite format 3", 16))) return true;
    // Synced either way: a copy written without syncs is on the disk whole once this returns.
    bool ok = true;
    if (head[18] == 2 || head[19] == 2)
        ok = f.seek(18) && f.write(QByteArray("\x01\x01", 2)) == 2 && f.flush();
    ok = ok && ::fsync(f.handle()) == 0;
    if (!ok) setError(error, f.errorString());
    return ok;
}

bool CDataFileCopy::ReplaceBook(const QString& from, const QString& dataFile, QString* error) {
    const QString real = RealFile(dataFile);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = real + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !QFile::remove(side)) {
            setError(error, QStringLiteral("无法删除 %1").arg(QFileInfo(side).fileName()));
            return false;
        }
    }
    // The temporary file was made for the program alone; the book keeps the mode its owner
    // gave it (others on the machine may be meant to read it).
    struct stat old {};
    if (::stat(QFile::encodeName(real).constData(), &old) == 0 &&
        ::chmod(QFile::encodeName(from).constData(), old.st_mode & 07777) != 0) {
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return ReplaceFile(from, real, error);
}

QString CDataFileCopy::RealFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

bool CDataFileCopy::HasLogBeside(const QString& source) {
    return QFileInfo(RealFile(source) + QStringLiteral("-wal")).size() > 0;
}

QString CDataFileCopy::CopyBookToTemp(const QString& source, const QString& folder,
                                      const QString& prefix, QString* error) {
    // Read-only, the connection still reads the log (an immutable one would not), never folds
    // it into the file and, told so, does not try to at its close either.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(source).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, db ? QString::fromUtf8(sqlite3_errmsg(db))
                           : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(db);
        return QString();
    }
    const QString temp = makeTempFile(folder, prefix, error);
    const bool ok = !temp.isEmpty() && onlineCopy(db, temp, error);
    sqlite3_close(db);
    if (!ok) {
        if (!temp.isEmpty()) QFile::remove(temp);
        return QString();
    }
    return temp;
}

bool CDataFileCopy::SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && ca == cb) return true;
    // A second name of the same file (a hard link) is the same file too.
    const CFileId id = CPlatform::FileIdOf(a);
    return id.IsValid() && id == CPlatform::FileIdOf(b);
}

bool CDataFileCopy::IsFileOfBook(const QString& path, const QString& dataFile) {
    const QString real = RealFile(dataFile);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        if (SameFile(path, dataFile + QLatin1String(suffix)) ||
            SameFile(path, real + QLatin1String(suffix)))
            return true;
    return false;
}
