#include "CBookWatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "CBookAdmission.h"
#include "CClock.h"
#include "CDataFileCopy.h"
#include "CExitHold.h"
#include "CPlatform.h"
#include "CZazizIva.h"

namespace {
void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }
}  // namespace

CBookWatch::CBookWatch(CppSQLite3DB& book, const QString& dataFile)
    : m_db(book), m_strDataFile(dataFile) {
    QObject::connect(&m_idleCheck, &CClockTimer::timeout, &m_context, [this] { idleCheck(); });
}

void CBookWatch::Opened() {
    sqlite3_commit_hook(m_db.handle(), &CBookWatch::onCommitCheck, this);
    m_idleCheck.start(IdleCheckMs);
    // The connection's own folds (before the day's copy) are the program's writes too.
    m_db.setCheckpointGuard([this](sqlite3* writer) { return BeginOwnWrite(writer); },
                            [this](sqlite3* writer) { EndOwnWrite(writer); });
    ++m_nOpened;
    m_bWroteIntoOther = false;
    // The marks the file may carry now: its own, and those of the copies of the first page in
    // a log a crash left (a fold puts one of them into the file).
    QList<quint32> marks = CBookAdmission::LogMarks(m_db.handle());
    const QByteArray head = CppSQLite3DB::ReadFileHead(m_db.handle(), 100);
    if (head.size() == 100) marks << qFromBigEndian<quint32>(head.constData() + 60);
    std::lock_guard<std::mutex> lock(m_markLock);
    m_marks = {};
    m_marks.before = marks;
}

void CBookWatch::Closed() {
    m_idleCheck.stop();
    m_db.setCheckpointGuard(nullptr, nullptr);
    m_bReplaced = false;
    m_bReplacedTold = false;
    m_bKeepDone = false;
    m_bJudged = false;
    m_fate = Fate::InPlace;
    m_strKept.clear();
    m_strKeptDamage.clear();
    m_strKeepError.clear();
    m_strMovedTo.clear();
    std::lock_guard<std::mutex> lock(m_markLock);
    m_marks = {};
}

void CBookWatch::NoteMark(quint32 mark) {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_marksBeforeNote = m_marks;
    // The round before this one went into the file whole before this round could start: the
    // file carries that round's mark, or the new one once a fold has taken it.
    if (m_marks.given) m_marks.before = {m_marks.newest};
    m_marks.given = true;
    m_marks.newest = mark;
    m_marks.shown = false;
}

void CBookWatch::UndoMark() {
    std::lock_guard<std::mutex> lock(m_markLock);
    m_marks = m_marksBeforeNote;
}

bool CBookWatch::headerIsTheBooks(sqlite3* via) const {
    // Read while another connection may be writing the first page (a fold, the program's or
    // another program's): a header read half before and half after that write is read again.
    for (int attempt = 0;; ++attempt) {
        const QByteArray head = CppSQLite3DB::ReadFileHead(via, 100);
        if (head.size() == 100 && head.startsWith(QByteArray("SQLite format 3", 16))) {
            const quint32 mark = qFromBigEndian<quint32>(head.constData() + 60);
            std::lock_guard<std::mutex> lock(m_markLock);
            if (m_marks.given && mark == m_marks.newest) {
                m_marks.shown = true;
                return true;
            }
            // Once the file has shown the newest mark, the ones before it are those of copies
            // taken before (today's copy among them), never the file's again.
            if (!m_marks.shown && m_marks.before.contains(mark)) return true;
        }
        if (attempt == 2) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool CBookWatch::contentIsTheBooks() const {
    // A book kept on the rollback journal has every save written into the file itself.
    if (!m_db.isOpen() || !m_db.logId().IsValid()) return true;
    // Also while a fold of the program's own writes into the file: the first page it writes
    // carries the mark the file carried or the newest one.
    return !m_bWroteIntoOther && headerIsTheBooks(m_db.handle());
}

bool CBookWatch::BeginOwnWrite(sqlite3* writer) {
    return !m_bWroteIntoOther && headerIsTheBooks(writer);
}

bool CBookWatch::EndOwnWrite(sqlite3* writer) {
    const bool theBooks = headerIsTheBooks(writer);
    if (!theBooks) m_bWroteIntoOther = true;
    if (!theBooks && !m_bReplaced.exchange(true)) ReportReplaced(m_nOpened);
    return theBooks;
}

bool CBookWatch::BookInPlace() const {
    return m_db.isOpen() && CPlatform::FileIdOf(m_strDataFile) == m_db.fileId() &&
           CppSQLite3DB::StillNames(m_db.fileName(), m_db.fileId(), m_db.logId()) &&
           contentIsTheBooks();
}

int CBookWatch::onCommitCheck(void* self) {
    // The commit becomes a rollback: a save is never reported done that would end in a file
    // that is no longer the book.
    return static_cast<CBookWatch*>(self)->CheckBookInPlace() ? 0 : 1;
}

void CBookWatch::idleCheck() {
    // A save under way is checked at its commit; a book found gone needs no more looks.
    if (m_bReplaced || !m_db.isOpen() || !m_db.isAutoCommit()) return;
    CheckBookInPlace();
}

bool CBookWatch::CheckBookInPlace() {
    if (!m_bReplaced && BookInPlace()) return true;
    if (!m_bReplaced.exchange(true)) ReportReplaced(m_nOpened);
    return false;
}

void CBookWatch::ReportReplaced(quint64 opened) {
    QMetaObject::invokeMethod(
        &m_context, [this, opened] { bookReplaced(opened); }, Qt::QueuedConnection);
}

void CBookWatch::bookReplaced(quint64 opened) {
    // A report about a book closed since (and perhaps opened again) is no longer true.
    if (!m_db.isOpen() || opened != m_nOpened || m_bReplacedTold) return;
    m_bReplaced = true;
    m_bReplacedTold = true;
    logLine(QStringLiteral("CAppDatabase 数据文件 %1 在程序运行时被替换或移走，不再保存")
                .arg(m_strDataFile));
    if (m_fnReplaced) m_fnReplaced();
}

CBookWatch::Fate CBookWatch::Judge() const {
    if (m_bJudged) return m_fate;
    if (!m_db.isOpen()) return Fate::InPlace;
    if (CPlatform::FileIdOf(m_strDataFile) != m_db.fileId()) return Fate::Elsewhere;
    if (!contentIsTheBooks()) return Fate::Overwritten;
    if (!CppSQLite3DB::StillNames(m_db.fileName(), m_db.fileId(), m_db.logId()))
        return Fate::LogGone;
    return Fate::InPlace;
}

QString CBookWatch::heldPath(CFileId file) const {
    if (!file.IsValid()) return {};
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = fds.filePath(fd);
        if (CPlatform::FileIdOf(path) == file) return path;
    }
    return {};
}

QString CBookWatch::keptName(const QDateTime& at, const QString& suffix, int attempt) const {
    QString name =
        QStringLiteral("data-保存于%1").arg(at.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    if (attempt > 1) name += QStringLiteral("-%1").arg(attempt);
    return QFileInfo(m_strDataFile).absolutePath() + u'/' + name + suffix;
}

bool CBookWatch::KeepHeldBook() {
    if (m_bKeepDone) return true;
    if (m_bKeeping) return false;
    // A save under way reads what it has not committed: the book is written once it has ended.
    if (!m_db.isOpen() || !m_db.isAutoCommit()) return false;
    // Judged once: a try again (the disk has room now) writes what was found then.
    m_fate = Judge();
    m_bJudged = true;
    // The file, or its log, that holds what the program holds, and which kind of file to make.
    const bool wholeBook = m_fate == Fate::Elsewhere;
    if (!wholeBook && m_fate != Fate::Overwritten) return m_bKeepDone = true;
    const QString log = heldPath(m_db.logId());
    // What a fold already put into the file written over is gone with it; the log holds the
    // saves since, unless it is empty.
    if (!wholeBook && (log.isEmpty() || QFileInfo(log).size() == 0)) return m_bKeepDone = true;
    // Cut short, the book the program holds is lost with the process: the end of the session
    // waits until it is written.
    const CExitHold hold;
    m_bKeeping = true;
    const auto kept = qScopeGuard([this] { m_bKeeping = false; });
    for (int attempt = 1; attempt <= 50; ++attempt) {
        // Both names of one attempt carry the same time: a keep that runs into the next second
        // names the file it wrote, not one of a time after it.
        const QDateTime now = CClock::Now();
        const QString target = keptName(
            now, wholeBook ? QStringLiteral(".info") : QStringLiteral(".info-wal"), attempt);
        const QString damagedTarget = keptName(now, QStringLiteral("-未通过检查.info"), attempt);
        if (QFileInfo::exists(target)) continue;
        int code = 0;
        m_strKeepError.clear();
        const bool kept =
            wholeBook ? CDataFileCopy::KeepBook(m_db, target, damagedTarget, &m_strKeepError, &code,
                                                &m_strKeptDamage, m_fnKeepProgress)
                      : CDataFileCopy::KeepFile(log, target, &m_strKeepError, &code);
        if (kept) {
            m_strKept = m_strKeptDamage.isEmpty() ? target : damagedTarget;
            break;
        }
        if (code != EEXIST) break;
    }
    if (m_strKept.isEmpty() && m_strKeepError.isEmpty())
        m_strKeepError = QStringLiteral("没有可用的文件名");
    if (!m_strKept.isEmpty()) {
        logLine(
            QStringLiteral("CAppDatabase 程序持有的账本已写进 %1%2")
                .arg(m_strKept, m_strKeptDamage.isEmpty()
                                    ? QString()
                                    : QStringLiteral("，检查发现它有损坏：") + m_strKeptDamage));
        m_strKeepError.clear();
        return m_bKeepDone = true;
    }
    logLine(QStringLiteral("CAppDatabase 无法写出程序持有的账本：%1").arg(m_strKeepError));
    // The book's own file moved elsewhere still holds the book, and the close folds the
    // latest saves into it: where it is now is the owner's way back.
    const QString held = wholeBook ? heldPath(m_db.fileId()) : QString();
    struct stat st {};
    if (!held.isEmpty() && ::stat(QFile::encodeName(held).constData(), &st) == 0 &&
        st.st_nlink > 0) {
        const QString target = QFile::symLinkTarget(held);
        if (!target.isEmpty() && QFileInfo::exists(target)) m_strMovedTo = target;
    }
    // The book's own file moved elsewhere is where the saves are: nothing more to keep.
    if (!m_strMovedTo.isEmpty()) m_bKeepDone = true;
    return false;
}

bool CBookWatch::SavesAtRisk() const {
    return m_bJudged && m_fate == Fate::Elsewhere && m_strKept.isEmpty() &&
           m_strMovedTo.isEmpty() && !m_strKeepError.isEmpty();
}

void CBookWatch::BeforeClose() {
    if (!m_db.isOpen()) return;
    KeepHeldBook();
    const Fate fate = Judge();
    if (fate == Fate::InPlace) return;
    // The log goes into the file this connection has open when that file is the book or where
    // the saves are, not into the one now at its name, and is emptied rather than deleted by
    // a name that may be the other file's log now. Into a file another program wrote, nothing.
    if (fate == Fate::LogGone || (fate == Fate::Elsewhere && !SavesAtRisk())) {
        // No log by the book's name plays this fold again once the process is gone: cut short,
        // it leaves the file half written. The end of the session waits for it, as for a keep.
        const CExitHold hold;
        // Nor can a fold that stops for want of room, at the pages it adds at the file's end:
        // the room is taken first, and without it the file stays as the last fold left it.
        if (roomForTheFold())
            sqlite3_wal_checkpoint_v2(m_db.handle(), "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                      nullptr);
        else
            logLine(QStringLiteral("CAppDatabase 磁盘空间不足，日志中的账目无法写进数据文件 %1")
                        .arg(m_strDataFile));
    }
    m_db.setKeepLogOnClose(true);
}

bool CBookWatch::roomForTheFold() {
    // Asked of SQLite itself: at the close a transaction given up may have left the wrapper
    // refusing statements.
    sqlite3* db = m_db.handle();
    const auto pragma = [db](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_int64 value = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    int pageSize = int(pragma("PRAGMA page_size;"));
    sqlite3_int64 bytes = pragma("PRAGMA page_count;") * pageSize;
    // A book whose size cannot be read is folded as it always was.
    if (bytes <= 0) return true;
    // SQLite takes room ahead of the writes only for a file it grows in chunks: a page each,
    // so that the file ends where the book does.
    sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &pageSize);
    return sqlite3_file_control(db, "main", SQLITE_FCNTL_SIZE_HINT, &bytes) == SQLITE_OK;
}

QString CBookWatch::ReplacedText() const {
    const QString data = QDir::toNativeSeparators(m_strDataFile);
    const QString kept = QDir::toNativeSeparators(m_strKept);
    const QString stopped = QStringLiteral(
        "为了不把账目保存到别的文件里，本程序从现在起不再保存任何改动，也没有改动现在位于该位置的"
        "文件。\r\n");
    switch (Judge()) {
        case Fate::InPlace:
        case Fate::LogGone: {
            // The book in its place beside a log put there since: the next start would read
            // that log into the book, so it has to go first.
            const QString wal = m_db.fileName() + QStringLiteral("-wal");
            // Deleted, it leaves nothing to move away: the book is whole once this program
            // closes.
            if (!QFileInfo::exists(wal) && m_db.logId().IsValid())
                return QStringLiteral(
                           "数据文件“%1”旁边的日志文件“%2”在本程序运行时被删除了。"
                           "为了不丢失账目，本程序从现在起不再保存任何改动；"
                           "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                           "点击“确定”后本程序将关闭。请重新启动本程序，并查看最后录入的内容是否"
                           "已经保存，没有的请重新录入。")
                    .arg(data, QDir::toNativeSeparators(wal));
            const QStringList logs = CBookAdmission::QuotedLogsBeside(m_db.fileName());
            return QStringLiteral(
                       "数据文件“%1”旁边的日志文件“%2”在本程序运行时被换成了另一个文件，"
                       "它不是这个账本的。本程序没有改动它，从现在起也不再保存任何改动；"
                       "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                       "点击“确定”后本程序将关闭。请先把文件%3移到别的文件夹中保存（不要删除；"
                       "留在原处，它会被写进数据文件，损坏账本），然后重新启动本程序。")
                .arg(data, QDir::toNativeSeparators(wal), logs.join(u'、'));
        }
        case Fate::Elsewhere: {
            const QString head =
                QStringLiteral("数据文件“%1”在本程序运行时被换成了另一个文件，或者被移走、删除了。")
                    .arg(data) +
                stopped;
            if (!m_strKept.isEmpty() && !m_strKeptDamage.isEmpty())
                return head +
                       QStringLiteral(
                           "本程序已把这个账本连同已保存的全部账目写进了新文件“%1”。但检查发现"
                           "账本本身已有损坏（%3），这是它在磁盘上原有的损坏，不是写出时造成的；"
                           "文件名中的“未通过检查”就是说这一点。这个文件是账本留下的全部内容，"
                           "请不要删除它。\r\n"
                           "点击“确定”后本程序将关闭。如果要继续使用这个账本，请先把现在位于"
                           "“%2”的文件（如果有）移到别的文件夹中保存，再把“%1”复制一份改名为 "
                           "data.info，然后重新启动本程序，它会检查账本并告诉您能否打开；"
                           "打不开时请从备份恢复，并保留“%1”以便找回其中的账目。")
                           .arg(kept, data, m_strKeptDamage);
            if (!m_strKept.isEmpty())
                return head +
                       QStringLiteral(
                           "本程序已把这个账本连同已保存的全部账目写进了新文件“%1”。\r\n"
                           "点击“确定”后本程序将关闭。如果要继续使用这个账本，请先把现在位于"
                           "“%2”的文件（如果有）移到别的文件夹中保存，再把“%1”改名为 data.info，"
                           "然后重新启动本程序；否则重新启动本程序，它会打开现在位于该位置的"
                           "数据文件。")
                           .arg(kept, data);
            if (!m_strMovedTo.isEmpty())
                return head +
                       QStringLiteral(
                           "本程序无法把这个账本写进新文件（%1）。账本在被移走的数据文件“%2”中，"
                           "已保存的账目在本程序关闭时全部写进该文件。\r\n"
                           "点击“确定”后本程序将关闭。如果要继续使用这个账本，请先把现在位于"
                           "“%3”的文件（如果有）移到别的文件夹中保存，再把“%2”放回原处，"
                           "然后重新启动本程序。")
                           .arg(m_strKeepError, QDir::toNativeSeparators(m_strMovedTo), data);
            if (!m_strKeepError.isEmpty())
                return head +
                       QStringLiteral(
                           "本程序无法把这个账本写进程序目录中的新文件（%1）。已保存的账目现在只在"
                           "运行中的本程序里，关闭本程序就会丢失它们。\r\n"
                           "请先腾出磁盘空间（或解决上面的问题），再点击“重试”。")
                           .arg(m_strKeepError);
            return head + QStringLiteral(
                              "本程序关闭时会把这个账本连同已保存的全部账目写进程序目录中的"
                              "新文件，文件名以“data-保存于”开头。\r\n"
                              "点击“确定”后本程序将关闭。");
        }
        case Fate::Overwritten: {
            const QString head =
                QStringLiteral(
                    "数据文件“%1”在本程序运行时被别的程序改写了（例如把另一个账本复制到了它上面），"
                    "它已经不是本程序正在使用的账本。")
                    .arg(data) +
                stopped + QStringLiteral("账本原来写在该文件中的内容已被覆盖，本程序无法取回。") +
                (m_bWroteIntoOther
                     ? QStringLiteral("本程序发现之前正在把账目写进该文件，现在位于该位置的文件中"
                                      "可能已经混入了这个账本的部分内容，使用它之前请先检查。")
                     : QString());
            // The book's log stays beside the file put there, for whoever needs the saves
            // in it: the next start would play it into that file.
            const QStringList logs = CBookAdmission::QuotedLogsBeside(m_db.fileName());
            const QString moveLogs = logs.isEmpty()
                                         ? QString()
                                         : QStringLiteral(
                                               "请先把文件%1移到别的文件夹中保存（不要删除；留在"
                                               "原处，它们会被写进现在的数据文件，损坏它），然后")
                                               .arg(logs.join(u'、'));
            const QString told =
                m_strKept.isEmpty()
                    ? (logs.isEmpty() ? QString()
                                      : QStringLiteral("本程序最近保存、还没有写进该"
                                                       "文件的账目在它旁边的日志文件中"
                                                       "（无法另存：%1），但没有被覆盖的"
                                                       "账本内容，单靠日志无法读出它们。")
                                            .arg(m_strKeepError))
                    : QStringLiteral(
                          "文件“%1”是这个账本的日志的副本，其中存有本程序最近保存、还没有写进"
                          "数据文件的账目；但它只记录改动的部分，没有被覆盖的账本内容就无法读出，"
                          "单靠它找不回这些账目，也不能用它恢复账本。")
                          .arg(kept);
            return head + told +
                   QStringLiteral(
                       "\r\n点击“确定”后本程序将关闭。%1重新启动本程序，它会打开现在"
                       "位于该位置的数据文件。")
                       .arg(moveLogs);
        }
    }
    return {};
}
