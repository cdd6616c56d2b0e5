#include "CBookAdmission.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <cstring>
#include <utility>

#include <sqlite3.h>

#include "CAutoBackup.h"
#include "CBookSchema.h"
#include "CDataFileCopy.h"
#include "CUpdateScripts.h"
#include "CWorkFolder.h"
#include "CZazizIva.h"

namespace {

// Files up to this size are checked page by page at every start (well under a second); a
// larger one only after a crash, or when it came with a log or a journal.
constexpr qint64 kFullCheckBytes = 64LL * 1024 * 1024;

// How often a long check tells how far it has got.
constexpr int kProgressMs = 50;

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// The date and time a kept book's name gives (yyyyMMdd-HHmmss, as CBookWatch names it), in that
// form; empty for a name that gives none.
QString keptStamp(const QString& fileName) {
    static const QRegularExpression stamp(
        QStringLiteral("^data-保存于(\\d{8}-\\d{6})(?:-|\\.info$)"));
    return stamp.match(fileName).captured(1);
}

quint32 bigEndian32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

// SQLite's checksum over a log's header and frames, carried on from one frame to the next.
void logChecksum(bool bigEndian, const uchar* data, qsizetype bytes, quint32& s1, quint32& s2) {
    for (qsizetype i = 0; i + 8 <= bytes; i += 8) {
        const quint32 x0 = bigEndian ? bigEndian32(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 x1 =
            bigEndian ? bigEndian32(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s1 += x0 + s2;
        s2 += x1 + s1;
    }
}

// What SQLite would read from a write-ahead log: the frames up to its last commit whose
// checksums hold (the rest it leaves aside), the log's page size, and the change counter that
// each copy of the book's first page among them carries.
struct LogFrames {
    quint32 pageSize = 0;
    qint64 frames = 0;
    QList<quint32> firstPageCounters;
    // The marks the copies of the first page carry (CLogFold::markRound), each pair once in
    // the order met: the mark before (application id) and the page's own (user version).
    QList<QPair<quint32, quint32>> firstPageMarks;
};

// readAt gives the bytes at an offset of the log, or fewer where the log ends.
LogFrames readLogFrames(const std::function<QByteArray(qint64 offset, qint64 bytes)>& readAt) {
    LogFrames log;
    const QByteArray head = readAt(0, 32);
    if (head.size() < 32) return log;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 magic = bigEndian32(h);
    const quint32 pageSize = bigEndian32(h + 8);
    if ((magic & ~1u) != 0x377f0682u || bigEndian32(h + 4) != 3007000u || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return log;
    const bool bigEndian = magic & 1;
    quint32 s1 = 0, s2 = 0;
    logChecksum(bigEndian, h, 24, s1, s2);
    if (s1 != bigEndian32(h + 24) || s2 != bigEndian32(h + 28)) return log;
    log.pageSize = pageSize;
    QList<quint32> counters;
    QList<QPair<quint32, quint32>> marks;
    for (qint64 frame = 1;; ++frame) {
        const QByteArray bytes = readAt(32 + (frame - 1) * (24 + pageSize), 24 + pageSize);
        if (bytes.size() < qsizetype(24 + pageSize)) break;
        const auto* fh = reinterpret_cast<const uchar*>(bytes.constData());
        // A frame of an earlier round of the log, or one a crash cut short, ends what is read.
        if (memcmp(fh + 8, h + 16, 8) != 0) break;
        logChecksum(bigEndian, fh, 8, s1, s2);
        logChecksum(bigEndian, fh + 24, pageSize, s1, s2);
        if (s1 != bigEndian32(fh + 16) || s2 != bigEndian32(fh + 20)) break;
        if (bigEndian32(fh) == 1) {
            counters << bigEndian32(fh + 24 + 24);
            const QPair<quint32, quint32> pair(bigEndian32(fh + 24 + 68),
                                               bigEndian32(fh + 24 + 60));
            if (!marks.contains(pair)) marks << pair;
        }
        // A commit: what came so far is the book's.
        if (bigEndian32(fh + 4) != 0) {
            log.frames = frame;
            log.firstPageCounters = counters;
            log.firstPageMarks = marks;
        }
    }
    return log;
}

// The log at the path, read by its name: only while no connection of the process has the book
// open (closing a descriptor of its files would let go of SQLite's locks on them).
LogFrames readLogFrames(const QString& wal) {
    QFile f(wal);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return readLogFrames([&f](qint64 offset, qint64 bytes) {
        return f.seek(offset) ? f.read(bytes) : QByteArray();
    });
}

// What a fold or a new start of the log changes: the log's size and header, and the header of
// the file it lies beside.
QByteArray logAndHead(const QString& real) {
    QByteArray state = QByteArray::number(QFileInfo(real + QStringLiteral("-wal")).size());
    for (const QString& file : {real + QStringLiteral("-wal"), real}) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) state += f.read(100);
    }
    return state;
}

// What a save on the rollback journal changes: the file's header (its change counter among
// it) and size, and the journal's header (a new one for each save) and size.
QByteArray fileAndJournal(const QString& real) {
    QByteArray state;
    for (const QString& file : {real, real + QStringLiteral("-journal")}) {
        QFile f(file);
        state += QByteArray::number(f.size()) + ':';
        if (f.open(QIODevice::ReadOnly)) state += f.read(100);
    }
    return state;
}

// The page size and the change counter of a database file's header; false when it has none.
bool readBookHeader(const QString& file, quint32* pageSize, quint32* counter, quint32* mark) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3", 16))) return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const quint32 size = quint32(h[16]) << 8 | h[17];
    *pageSize = size == 1 ? 65536 : size;
    *counter = bigEndian32(h + 24);
    *mark = bigEndian32(h + 60);
    return true;
}

}  // namespace

bool CBookAdmission::LogFitsBook(const QString& real) {
    const LogFrames log = readLogFrames(real + QStringLiteral("-wal"));
    // A log SQLite would read nothing from adds nothing to any file.
    if (log.frames == 0) return true;
    quint32 pageSize = 0, counter = 0, mark = 0;
    if (!readBookHeader(real, &pageSize, &counter, &mark)) return true;
    if (pageSize != log.pageSize) return false;
    // Each copy of the first page a save writes into the log carries the counter of the copy
    // the saving connection read, plus one; a fold copies the log's pages into the file. So
    // the file's first page is the one the log began from, or one of the log's own: a file
    // put back from an earlier day carries an older counter.
    const QList<quint32>& copies = log.firstPageCounters;
    if (!copies.isEmpty() && counter + 1 != copies.first() && !copies.contains(counter))
        return false;
    // The program marks the first page anew in each round of the log, keeping the mark before
    // it (CLogFold::markRound). The file the round grew from carries the mark of the round's
    // first copy of that page when saves came before the new mark, else the mark the round's
    // first new one replaced (however many marks follow it in the round); a fold leaves it one
    // of the round's own. A file of an earlier round (a copy taken before saves that changed
    // pages in place only) carries none of these.
    const auto& marks = log.firstPageMarks;
    if (marks.isEmpty() || marks.first().first == mark) return true;
    return std::any_of(marks.cbegin(), marks.cend(),
                       [mark](const QPair<quint32, quint32>& m) { return m.second == mark; });
}

QList<quint32> CBookAdmission::LogMarks(sqlite3* db) {
    QList<quint32> marks;
    const auto readAt = [db](qint64 offset, qint64 bytes) {
        // A log that cannot be read gives no marks, as one that ends there.
        return CppSQLite3DB::ReadLogAt(db, offset, int(bytes)).value_or(QByteArray());
    };
    for (const auto& m : readLogFrames(readAt).firstPageMarks) marks << m.second;
    return marks;
}

CBookAdmission::CBookAdmission(const QString& programFolder, const QString& programVersion)
    : m_strFolder(programFolder), m_strProgramVersion(programVersion) {}

QStringList CBookAdmission::QuotedLogsBeside(const QString& real) {
    QStringList names;
    for (const char* suffix : {"-wal", "-shm"})
        if (QFileInfo::exists(real + QLatin1String(suffix)))
            names << QStringLiteral("“%1”").arg(
                QDir::toNativeSeparators(real + QLatin1String(suffix)));
    return names;
}

QString CBookAdmission::FileStamp(const QString& file) {
    const QFileInfo info(file);
    if (!info.exists()) return {};
    return QStringLiteral("%1:%2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
}

bool CBookAdmission::checkOne(CppSQLite3DB& db, const QString& file, QString* error) {
    return precheck(file, error) && inspect(db, CDataFileCopy::RealFile(file), file, error);
}

bool CBookAdmission::precheck(const QString& file, QString* error, bool* onCopy) {
    const QString shown = QDir::toNativeSeparators(file);
    // A book kept elsewhere through a link has its journals beside the real file, where
    // SQLite keeps them: resolved once, the checks and the connection see the same file.
    const QString real = CDataFileCopy::RealFile(file);
    const QFileInfo info(file);
    if (info.exists()) {
        // A file we could open only for reading would fail later, in the middle of work.
        if (!info.isReadable()) {
            if (error) *error = QStringLiteral("无法读取数据文件“%1”，请检查文件权限。").arg(shown);
            return false;
        }
        if (!info.isWritable()) {
            if (error)
                *error = QStringLiteral(
                             "数据文件“%1”是只读的，程序无法保存数据。请取消只读属性后再启动。")
                             .arg(shown);
            return false;
        }
    }
    // The first read plays a rollback journal that a crash left back into the file: were the
    // file then refused, it would not be as it was. Such a file is judged on a copy first.
    // Another program saving into a book on the rollback journal has a journal beside it for
    // as long as its save lasts, and may change the file and end the journal while they are
    // copied: a copy that failed while either changed is not the book, and the book is judged
    // again as it is then.
    for (int attempt = 0;; ++attempt) {
        const QByteArray before = fileAndJournal(real);
        const bool hot =
            QFileInfo(real).size() > 0 && QFileInfo(real + QStringLiteral("-journal")).size() > 0;
        if (onCopy) *onCopy = hot;
        if (!hot || inspectCopy(file, real, error)) return true;
        if (attempt == 20 || fileAndJournal(real) == before) return false;
    }
}

bool CBookAdmission::acceptOne(CppSQLite3DB& db, const QString& file, QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    // From here on the file is the program's: its connection folds and ends the log as usual.
    db.setKeepLogOnClose(false);
    try {
        // The statistics and a busy product's details read a large share of a years-old book
        // (a ten-year book of half a gigabyte reads some 80 MiB for either): with room for
        // that in the page cache a repeated view reads no page from the system again, which
        // costs a third of its time. The cache takes its memory only as pages are read.
        db.execDML(QStringLiteral("PRAGMA cache_size = -262144;"));
        // A save appends to the write-ahead log and syncs that once, where a rollback journal
        // syncs the journal and the book several times; FULL keeps every committed save
        // through a power cut. The usage counters are a statistic: their commits are not
        // synced (a crash of the program loses none of them, a power cut may lose the last).
        // A file system without shared memory keeps the rollback journal.
        // The log and its index are made beside the book: a folder that does not let them be
        // made keeps the book on the rollback journal, as an older version left it.
        try {
            if (db.execScalarStr(QStringLiteral("PRAGMA journal_mode = WAL;")) ==
                QLatin1String("wal"))
                db.execScalar(QStringLiteral("select count(*) from sqlite_master;"));
        } catch (const CppSQLite3Exception& e) {
            logLine(QStringLiteral("CAppDatabase::OpenDatabase WAL %1 %2")
                        .arg(shown, e.errorMessage()));
            if (db.execScalarStr(QStringLiteral("PRAGMA journal_mode;")) == QLatin1String("wal"))
                db.execScalarStr(QStringLiteral("PRAGMA journal_mode = DELETE;"));
        }
        db.execDML(file == DataFile() ? QStringLiteral("PRAGMA synchronous = FULL;")
                                      : QStringLiteral("PRAGMA synchronous = NORMAL;"));
        db.noteLogId();
    } catch (const CppSQLite3Exception& e) {
        db.close();
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1 %2").arg(shown, e.errorMessage()));
        if (error) *error = QStringLiteral("无法打开数据文件“%1”：%2").arg(shown, e.errorMessage());
        return false;
    }
    return true;
}

void CBookAdmission::removeLeftoverChecks(const QString& bookName) const {
    // A check leaves the copy of the book and its journals, a keep the temporary files named
    // after the kept book it was writing: nothing else.
    QStringList copies;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        copies << bookName + QLatin1String(suffix);
    const auto isWorkFile = [&copies](const QString& name) {
        return copies.contains(name) || name.startsWith(QStringLiteral("data-保存于"));
    };
    for (const QString& removed : CWorkFolder::RemoveLeftovers(m_strFolder, isWorkFile))
        logLine(QStringLiteral("CAppDatabase::OpenDatabase 删除中断的检查 %1").arg(removed));
    // Earlier versions wrote a kept book beside it under a temporary name: never a book. A
    // second attempt in the same second has its number after the time.
    for (const char* attempt : {"", "-0", "-00"})
        for (const char* suffix : {".info", ".info-wal"})
            CDataFileCopy::RemoveLeftoverTemps(
                m_strFolder, QStringLiteral("data-保存于00000000-000000") + QLatin1String(attempt) +
                                 QLatin1String(suffix));
}

bool CBookAdmission::inspectCopy(const QString& file, const QString& real, QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    const CWorkFolder folder(m_strFolder);
    const QString copy = folder.FilePath(QFileInfo(real).fileName());
    QString failed;
    if (!folder.IsValid()) failed = folder.ErrorString();
    for (const char* suffix : {"", "-journal", "-wal"}) {
        if (!failed.isEmpty()) break;
        const QString from = real + QLatin1String(suffix);
        if (*suffix && !QFileInfo::exists(from)) continue;
        QFile in(from);
        if (!in.copy(copy + QLatin1String(suffix))) failed = in.errorString();
    }
    if (!failed.isEmpty()) {
        logLine(
            QStringLiteral("CAppDatabase::OpenDatabase 无法复制 %1 检查：%2").arg(shown, failed));
        if (error)
            *error = QStringLiteral(
                         "数据文件“%1”旁边有上次中断时留下的日志文件“%2”。为了不在检查前改动它们，"
                         "本程序要先在程序目录中复制一份来检查，但复制失败（%3）。\r\n"
                         "请确认磁盘有足够的空间后重新启动本程序。")
                         .arg(shown, QDir::toNativeSeparators(real + QStringLiteral("-journal")),
                              failed);
        return false;
    }
    CppSQLite3DB probe;
    m_bCopyPassed = inspect(probe, copy, file, error);
    probe.close();
    return m_bCopyPassed;
}

bool CBookAdmission::inspect(CppSQLite3DB& db, const QString& path, const QString& file,
                             QString* error) {
    const QString shown = QDir::toNativeSeparators(file);
    // Taken before the file is opened; a journal left beside it means it was not closed
    // cleanly whatever the stamp says.
    // Committed pages that a crash left in the write-ahead log are part of the book but not yet
    // of its file: it is not as it was left.
    const qint64 walBytes = QFileInfo(path + QStringLiteral("-wal")).size();
    // SQLite makes an empty log and its index beside a file of the write-ahead log when it
    // opens it: a refused file that came without them is left without them again.
    const QString wal = path + QStringLiteral("-wal");
    const QString shm = path + QStringLiteral("-shm");
    QStringList made;
    for (const QString& one : {path, wal, shm})
        if (!QFileInfo::exists(one)) made << one;
    const bool leftClean = file == DataFile() && !m_strCleanStamp.isEmpty() &&
                           FileStamp(file) == m_strCleanStamp &&
                           !QFileInfo::exists(path + QStringLiteral("-journal")) && walBytes == 0;
    // A log or a journal with something in it was left by a crash, or came with a file put
    // back by hand: whether the file and what lies beside it make one book is known only
    // once every page has been read together with them, whatever the book's size.
    const bool leftBeside = walBytes > 0 || QFileInfo(path + QStringLiteral("-journal")).size() > 0;
    QString newerBook;
    try {
        // Until the file is found usable, closing it changes nothing: SQLite would otherwise
        // fold a log it came with into it and delete that log, the saves it holds with it.
        db.open(path, true);
        if (db.isReadOnly()) {
            db.close();
            if (error)
                *error = QStringLiteral(
                             "数据文件“%1”是只读的，程序无法保存数据。请取消只读属性后再启动。")
                             .arg(shown);
            return false;
        }
        // Take the write lock once: a file that another program holds is reported now, not
        // in the middle of the user's work.
        db.execDML(QStringLiteral("begin immediate; rollback;"));
        // A file cut short (a copy that broke off, a full disk) still has its first page; its
        // header then promises more pages than the file holds. Another program may commit
        // into the log and fold it into the file at any moment, so the book's size, its log's
        // and its file's are taken within one read of the book. A read whose pages come from
        // the log keeps the log from being started over, cut or deleted until it ends: an
        // empty log seen during the read means that every page comes from the file, and no
        // fold writes into the file while such a read lasts (on a book without a log, no save
        // either). The file then holds every page the book has, unless it was cut short.
        db.execDML(QStringLiteral("begin;"));
        const qint64 pages = db.execScalarStr(QStringLiteral("PRAGMA page_count;")).toLongLong();
        const qint64 pageSize = db.execScalarStr(QStringLiteral("PRAGMA page_size;")).toLongLong();
        const qint64 logBytes = QFileInfo(wal).size();
        const qint64 onDisk = QFileInfo(path).size();
        db.execDML(QStringLiteral("rollback;"));
        if (logBytes == 0 && pages * pageSize > onDisk)
            throw CppSQLite3Exception(11, QStringLiteral("database disk image is malformed"));
        // Nothing is written into another program's file.
        if (file == DataFile() && !CBookSchema::IsOwnBook(db))
            throw CppSQLite3Exception(SQLITE_NOTADB, QStringLiteral("not a book of this program"));
        // Nor into a book a newer program made: not even its journal mode.
        if (const QString stored = file == DataFile() ? CBookSchema::StoredVersion(db) : QString();
            CUpdateScripts::IsNewerBook(stored, m_strProgramVersion)) {
            newerBook = stored;
            throw CppSQLite3Exception(SQLITE_PERM,
                                      QStringLiteral("made by version %1").arg(stored));
        }
        // A full check reads every page: done while that takes a moment only, and not on a
        // book the program itself closed cleanly and nothing has changed since, nor again on a
        // file whose copy has just passed it; otherwise damage is reported where it is met,
        // with the statement that met it. After a crash it is done whatever it takes.
        if (!leftClean && !(m_bCopyPassed && file == DataFile()) &&
            (onDisk <= kFullCheckBytes || leftBeside))
            fullCheck(db, pages, file == DataFile());
    } catch (const CppSQLite3Exception& e) {
        db.close();
        removeMade(made);
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1 %2").arg(shown, e.errorMessage()));
        if (error) {
            if (!newerBook.isEmpty())
                *error = QStringLiteral(
                             "数据文件“%1”是较新版本的本程序（%2）保存的，当前版本 %3 "
                             "无法使用它。为了不损坏其中的账目，本程序没有打开或改动它。\r\n"
                             "%4请重新安装较新版本的本程序，然后再启动。")
                             .arg(shown, newerBook, m_strProgramVersion, KeptBookFirst());
            else if (e.errorCode() == 5 || e.errorCode() == 6)  // SQLITE_BUSY, SQLITE_LOCKED
                *error =
                    QStringLiteral("数据文件“%1”正被其他程序占用，请关闭占用它的程序后再启动。")
                        .arg(shown);
            else if (e.errorCode() == 26 || e.errorCode() == 11)  // SQLITE_NOTADB, SQLITE_CORRUPT
                *error = DamagedBookText(file);
            else
                *error = QStringLiteral("无法打开数据文件“%1”：%2").arg(shown, e.errorMessage());
        }
        return false;
    }
    m_madeByCheck << made;
    return true;
}

void CBookAdmission::fullCheck(CppSQLite3DB& db, qint64 pages, bool told) {
    const auto check = [&db] {
        const QString found = db.execScalarStr(QStringLiteral("PRAGMA quick_check(1);"));
        if (found.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            throw CppSQLite3Exception(11, found);
    };
    if (!told || !m_fnProgress) return check();
    // SQLite checks the whole file in one step: it runs on a thread of its own while this one
    // tells how much of the file the process has read meanwhile (each page is read once).
    const qint64 pageSize = qMax<qint64>(1, db.execScalar(QStringLiteral("PRAGMA page_size;")));
    const qint64 readBefore = ProcessBytesRead();
    std::exception_ptr failed;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        try {
            check();
        } catch (...) {
            failed = std::current_exception();
        }
        done = true;
    });
    while (!done) {
        m_fnProgress(qMin(pages, (ProcessBytesRead() - readBefore) / pageSize), pages);
        std::this_thread::sleep_for(std::chrono::milliseconds(kProgressMs));
    }
    reader.join();
    m_fnProgress(pages, pages);
    if (failed) std::rethrow_exception(failed);
}

qint64 CBookAdmission::ProcessBytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:")) return line.mid(6).trimmed().toLongLong();
    return 0;
}

void CBookAdmission::removeMade(const QStringList& made) {
    for (const QString& one : made) {
        // Only while still empty: a file with something in it is somebody's. The index of a
        // log is SQLite's scratch space, and goes with the log it was made for.
        const bool index = one.endsWith(QLatin1String("-shm"));
        if (index ? !QFileInfo::exists(one.chopped(4) + QStringLiteral("-wal"))
                  : QFileInfo::exists(one) && QFileInfo(one).size() == 0)
            QFile::remove(one);
    }
}

bool CBookAdmission::Admit(CppSQLite3DB& book, CppSQLite3DB& usage, QString* error) {
    // Each one holds a whole copy of the book: left, they would fill the disk start by start,
    // also while the book is refused.
    removeLeftoverChecks(QFileInfo(CDataFileCopy::RealFile(DataFile())).fileName());
    QString refused = LostBookBesideCopies();
    if (refused.isEmpty()) refused = LogOfAnotherBook();
    if (!refused.isEmpty()) {
        logLine(QStringLiteral("CAppDatabase::OpenDatabase %1").arg(refused));
        if (error) *error = refused;
        return false;
    }
    // Both files are checked before either is written: a start refused for the one leaves
    // the other as it was too. The first read of data.info plays back a rollback journal that
    // a crash left (once a copy has passed the checks): web.info is checked before that read.
    m_madeByCheck.clear();
    m_bCopyPassed = false;
    const QString real = CDataFileCopy::RealFile(DataFile());
    bool onCopy = false;
    bool checked = precheck(DataFile(), error, &onCopy);
    if (checked && onCopy)
        checked = checkOne(usage, WebFile(), error) && inspect(book, real, DataFile(), error);
    else if (checked)
        checked = inspect(book, real, DataFile(), error) && checkOne(usage, WebFile(), error);
    m_strCleanStamp.clear();
    if (!checked || !acceptOne(book, DataFile(), error) || !acceptOne(usage, WebFile(), error)) {
        book.close();
        usage.close();
        // What the checks of the file that passed made (its empty log, a new file) goes too.
        if (!checked) removeMade(std::exchange(m_madeByCheck, {}));
        return false;
    }
    m_madeByCheck.clear();
    return true;
}

QString CBookAdmission::NewestAutoBackup(const QString& programFolder) {
    const QDir folder(CAutoBackup(programFolder).BackupFolder());
    QString newest;
    QDate newestDate;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QDate date = CAutoBackup::DateOfName(name);
        if (!date.isValid() || QFileInfo(folder.filePath(name)).size() == 0) continue;
        if (!newestDate.isValid() || date > newestDate) {
            newestDate = date;
            newest = folder.filePath(name);
        }
    }
    return newest;
}

QString CBookAdmission::NewestKeptBook(const QString& programFolder) {
    QString newest;
    QString newestStamp;
    QDateTime newestTime;
    // A file the program kept a log in (….info-wal) is not a book.
    for (const QFileInfo& file :
         QDir(programFolder).entryInfoList({QStringLiteral("data-保存于*.info")}, QDir::Files)) {
        if (file.size() == 0) continue;
        const QString stamp = keptStamp(file.fileName());
        const QDateTime time = file.lastModified();
        if (newest.isEmpty() || stamp > newestStamp ||
            (stamp == newestStamp && time > newestTime)) {
            newest = file.filePath();
            newestStamp = stamp;
            newestTime = time;
        }
    }
    return newest;
}

QString CBookAdmission::KeptBookText(const QString& keptBook, const QString& book,
                                     const QStringList& logs) {
    const QFileInfo kept(keptBook);
    const QString stamp = keptStamp(kept.fileName());
    // The name tells when the book was written; one renamed by hand has its file's time.
    const QString when =
        stamp.isEmpty()
            ? kept.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : QStringLiteral("%1 %2").arg(
                  QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd"))
                      .toString(Qt::ISODate),
                  QTime::fromString(stamp.mid(9), QStringLiteral("HHmmss")).toString(Qt::ISODate));
    const QString shown = QDir::toNativeSeparators(keptBook);
    QString text = QStringLiteral(
                       "程序目录中有本程序另存的账本“%1”：数据文件在本程序运行时被删除、移走或"
                       "替换后，本程序于 %2 把它持有的账本写进了这个文件，其中存有到那时为止"
                       "已保存的全部账目。")
                       .arg(shown, when);
    if (kept.fileName().contains(QStringLiteral("未通过检查")))
        text += QStringLiteral("它的文件名表明它没有通过完整性检查，改名前请先另外复制一份。");
    QStringList toMove = logs;
    if (!book.isEmpty()) toMove.prepend(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(book)));
    // Left beside it, a log would be played into the book once it bears the name.
    const QString moveFirst =
        toMove.isEmpty()
            ? QString()
            : QStringLiteral("先把文件%1移到别的文件夹中保存（不要删除%2），再")
                  .arg(toMove.join(u'、'),
                       logs.isEmpty()
                           ? QString()
                           : QStringLiteral("；日志文件留在原处，会被写进改名后的文件，损坏账本"));
    return text + QStringLiteral(
                      "要继续使用这个账本，请关闭本程序，%1把“%2”改名为 data.info，然后重新启动"
                      "本程序。\r\n")
                      .arg(moveFirst, shown);
}

QString CBookAdmission::KeptBookFirst() const {
    const QString kept = NewestKeptBook(m_strFolder);
    if (kept.isEmpty()) return {};
    const QFileInfo data(DataFile());
    QStringList logs;
    QStringList withSaves;
    LogsBeside(CDataFileCopy::RealFile(DataFile()), &logs, &withSaves);
    // What follows is the other ways back.
    return KeptBookText(kept, data.exists() || data.isSymLink() ? DataFile() : QString(), logs) +
           QStringLiteral("如果不用这个账本：");
}

void CBookAdmission::LogsBeside(const QString& real, QStringList* beside, QStringList* kept) {
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const QFileInfo log(real + QLatin1String(suffix));
        if (!log.exists()) continue;
        const QString shown = QStringLiteral("“%1”").arg(QDir::toNativeSeparators(log.filePath()));
        *beside << shown;
        if (log.size() == 0 || qstrcmp(suffix, "-shm") == 0) continue;
        *kept << (qstrcmp(suffix, "-wal") == 0
                      ? QStringLiteral("它旁边的日志文件%1已原样保留，其中存有最近保存的账目，"
                                       "请不要删除它。\r\n")
                      : QStringLiteral("它旁边的日志文件%1已原样保留，其中存有账本的部分数据，"
                                       "请不要删除它。\r\n"))
                     .arg(shown);
    }
}

QString CBookAdmission::DamagedBookText(const QString& file) const {
    const QString shown = QDir::toNativeSeparators(file);
    QStringList beside;
    QStringList kept;
    QString keptFirst;
    if (file == DataFile()) {
        LogsBeside(CDataFileCopy::RealFile(file), &beside, &kept);
        keptFirst = KeptBookFirst();
    }
    if (kept.isEmpty() && keptFirst.isEmpty())
        return QStringLiteral("数据文件“%1”已损坏或不是本软件的数据文件，无法打开。请从备份恢复。")
            .arg(shown);
    if (kept.isEmpty())
        return QStringLiteral(
                   "数据文件“%1”已损坏或不是本软件的数据文件，无法打开。本程序没有改动它。\r\n")
                   .arg(shown) +
               keptFirst + QStringLiteral("请从备份恢复。");
    // The log may be sound and the file not its own (a copy put back by hand beside the log
    // of the book it replaced): the owner's latest saves are in that log.
    QString text = QStringLiteral(
                       "数据文件“%1”已损坏或不是本软件的数据文件，无法打开。"
                       "本程序没有改动它和它旁边的日志文件。\r\n")
                       .arg(shown) +
                   kept.join(QString()) + keptFirst +
                   QStringLiteral(
                       "如果数据文件是刚换上或放回的，这些日志属于原来的账本：把原来的数据文件"
                       "连同日志一起放回原处，就能找回最近保存的账目。\r\n"
                       "否则请关闭本程序，先把文件%1移到别的文件夹中保存（不要删除；留在原处，"
                       "它们会被写进放回的备份文件，损坏账本），然后重新启动本程序")
                       .arg(beside.join(u'、'));
    const QString newest = NewestAutoBackup(m_strFolder);
    if (newest.isEmpty()) return text + QStringLiteral("；如果仍然无法打开，请从备份恢复。");
    const QDate date = CAutoBackup::DateOfName(QFileInfo(newest).fileName());
    return text + QStringLiteral(
                      "；如果仍然无法打开，请把最新的自动备份（%1 的“%2”）复制到程序目录，"
                      "改名为 data.info 并替换损坏的文件。")
                      .arg(date.toString(Qt::ISODate), QDir::toNativeSeparators(newest));
}

QString CBookAdmission::LostBookBesideCopies() const {
    const QFileInfo data(DataFile());
    // A link whose target is gone (a disk not mounted) is as missing as a deleted file.
    const bool missing = !data.exists();
    if (!missing && data.size() > 0) return {};
    // SQLite takes a file without pages for a new book and deletes the logs beside it when it
    // opens it, the saves they hold with them.
    QStringList beside;
    QStringList kept;
    LogsBeside(CDataFileCopy::RealFile(DataFile()), &beside, &kept);
    const QString newest = NewestAutoBackup(m_strFolder);
    // The book the program kept when data.info went while it ran holds every save up to then:
    // it comes first, and a new book made beside it would have the owner go on without them.
    const QString keptFirst = KeptBookFirst();
    // No copy, no log and no kept book: a first start (or one that was cut short), and a new
    // book is what it was making.
    if (newest.isEmpty() && kept.isEmpty() && keptFirst.isEmpty()) return {};
    const QString shownData = QDir::toNativeSeparators(DataFile());
    QString text =
        missing ? QStringLiteral(
                      "数据文件“%1”已损坏：它不见了（被删除、移走或所在的磁盘没有连接），"
                      "%2说明这里原有账本，本程序不会新建一个空账本。\r\n")
                      .arg(shownData, !keptFirst.isEmpty() ? QStringLiteral("程序目录中另存的账本")
                                      : newest.isEmpty() ? QStringLiteral("它的日志文件")
                                                         : QStringLiteral("程序目录中的自动备份"))
                : QStringLiteral(
                      "数据文件“%1”已损坏：它是空文件（0 字节），"
                      "其中的账目已经丢失，本程序不会把它当作新账本。\r\n")
                      .arg(shownData);
    text += kept.join(QString()) + keptFirst;
    const QString keptBooks = QStringLiteral("程序目录中文件名以“data-保存于”开头的账本");
    // Left where they are, the logs would be played into a copy put back in the book's place.
    const QString moveLogs =
        beside.isEmpty()
            ? QString()
            : QStringLiteral("先把文件%1移到别的文件夹中保存（不要删除%2），再")
                  .arg(beside.join(u'、'),
                       newest.isEmpty()
                           ? QString()
                           : QStringLiteral("；留在原处，它们会被写进放回的备份文件，损坏账本"));
    if (newest.isEmpty()) {
        // A new book is made only once no kept book lies there either.
        const QString startNew =
            keptFirst.isEmpty()
                ? moveLogs
                : QStringLiteral("先把%1%2移到别的文件夹中保存（不要删除），再")
                      .arg(beside.isEmpty() ? QString()
                                            : QStringLiteral("文件%1和").arg(beside.join(u'、')),
                           keptBooks);
        return text + QStringLiteral(
                          "程序目录中没有自动备份。如果确实要从新账本开始，请关闭本程序，"
                          "%1重新启动本程序。")
                          .arg(startNew);
    }
    const QDate date = CAutoBackup::DateOfName(QFileInfo(newest).fileName());
    text += QStringLiteral(
                "最新的自动备份是 %1 的“%2”。请关闭本程序，%3把这个备份文件复制到"
                "程序目录，改名为 data.info%4，然后重新启动本程序。")
                .arg(date.toString(Qt::ISODate), QDir::toNativeSeparators(newest), moveLogs,
                     missing ? QString() : QStringLiteral(" 并替换空文件"));
    if (missing) {
        QStringList also;
        if (!beside.isEmpty()) also << QStringLiteral("上面的日志文件");
        if (!keptFirst.isEmpty()) also << keptBooks;
        const QString others =
            also.isEmpty() ? QString()
                           : (also.size() == 1 ? QStringLiteral("和") : QStringLiteral("、")) +
                                 also.join(QStringLiteral("和"));
        text +=
            QStringLiteral("\r\n如果确实要从新账本开始，请先把文件夹“%1”中的自动备份%2移到别处。")
                .arg(QDir::toNativeSeparators(QFileInfo(newest).absolutePath()), others);
    }
    return text;
}

QString CBookAdmission::LogOfAnotherBook() const {
    const QString real = CDataFileCopy::RealFile(DataFile());
    const QString wal = real + QStringLiteral("-wal");
    if (QFileInfo(wal).size() == 0) return {};
    QFile book(real);
    if (!book.open(QIODevice::ReadOnly)) return {};
    // Bytes 18 and 19 of the header: 2 while the file keeps a write-ahead log, 1 for a file of
    // the rollback journal, as every copy the program makes is. SQLite writes a log only on a
    // file marked 2, so the log beside a file marked 1 was written on another file. Beside a
    // file marked 2 (a copy taken by hand) the log's own pages tell.
    const QByteArray head = book.read(20);
    if (head.size() < 20 || !head.startsWith(QByteArray("SQLite format 3", 16))) return {};
    if (head[18] != 1 || head[19] != 1) {
        // Another program using the book meanwhile may fold the log into the file, or start
        // the log over, between the reads of the two: a log that did not fit is judged again
        // until both stayed as they were while it was judged.
        for (int attempt = 0;; ++attempt) {
            const QByteArray before = logAndHead(real);
            if (LogFitsBook(real)) return {};
            if (attempt == 20 || logAndHead(real) == before) break;
        }
        if (QFileInfo(wal).size() == 0) return {};
    }
    const QStringList beside = QuotedLogsBeside(real);
    return QStringLiteral(
               "数据文件“%1”旁边的日志文件“%2”不是它的：数据文件是放回的备份或从别处复制来的，"
               "日志却是原来账本留下的。打开它会把日志中的内容写进数据文件，损坏账本，"
               "本程序没有打开或改动它们。\r\n"
               "%4日志文件“%2”已原样保留，其中存有最近保存的账目，请不要删除它。"
               "如果原来的数据文件还在，把它连同日志一起放回原处，就能找回这些账目。\r\n"
               "否则请关闭本程序，先把文件%3移到别的文件夹中保存（不要删除；留在原处，"
               "它们会被写进放回的文件，损坏账本），然后重新启动本程序。")
        .arg(QDir::toNativeSeparators(DataFile()), QDir::toNativeSeparators(wal),
             beside.join(u'、'), KeptBookFirst());
}
