#include "CAutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

#include "CClock.h"
#include "CZazizIva.h"
#include "CppSQLite3DB.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

}  // namespace

CAutoBackup::CAutoBackup(const QString& programFolder) : m_strFolder(programFolder) {
    while (m_strFolder.endsWith(u'/') || m_strFolder.endsWith(u'\\')) m_strFolder.chop(1);
}

QString CAutoBackup::BackupFolder() const { return m_strFolder + QStringLiteral("/Backup/Auto"); }

QString CAutoBackup::FileNameOf(const QDate& date) {
    return QString::asprintf("AT%04d%02d%02d.bak", date.year(), date.month(), date.day());
}

QDate CAutoBackup::DateOfName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^AT(\\d{4})(\\d{2})(\\d{2})\\.bak$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return QDate();
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool CAutoBackup::copyTo(CppSQLite3DB& db, const QString& temp) {
    sqlite3* target = nullptr;
    const QByteArray path = QFile::encodeName(temp);
    if (sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        m_strError = QString::fromUtf8(sqlite3_errmsg(target));
        sqlite3_close(target);
        return false;
    }
    // The copy reads every page of the book. It reads them through a connection of its own,
    // on the same file and file system layer: through the working connection they would stay
    // in its page cache (kept large for the statistics) for the rest of the run. With no
    // transaction open both connections see the same data; with one open (never at start-up
    // or exit) the working connection copies what it sees, as before.
    sqlite3* source = nullptr;
    const char* file = db.isOpen() ? sqlite3_db_filename(db.handle(), "main") : nullptr;
    sqlite3_vfs* vfs = nullptr;
    if (file && *file && db.isAutoCommit() &&
        sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK &&
        vfs && sqlite3_open_v2(file, &source, SQLITE_OPEN_READONLY, vfs->zName) != SQLITE_OK) {
        sqlite3_close(source);
        source = nullptr;
    }
    bool ok = false;
    if (sqlite3_backup* backup =
            sqlite3_backup_init(target, "main", source ? source : db.handle(), "main")) {
        int rc;
        // A busy source (another connection writing) is retried a few times, briefly.
        int retries = 50;
        do {
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && --retries > 0);
        sqlite3_backup_finish(backup);
        ok = (rc == SQLITE_DONE);
        if (!ok) m_strError = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        m_strError = QString::fromUtf8(sqlite3_errmsg(target));
    }
    if (sqlite3_close(target) != SQLITE_OK) ok = false;
    if (source) sqlite3_close(source);
    return ok;
}

bool CAutoBackup::holdsTheBook(CppSQLite3DB& db, const QString& copy) {
    // Every change of the book is written into its file (no write-ahead log), so the file's
    // time is the time of its last change. Strictly later: a change in the same tick of the
    // file system's clock as the copy is not passed over.
    const char* file = sqlite3_db_filename(db.handle(), "main");
    if (!file || !*file || !db.isAutoCommit()) return false;
    const QString book = QFile::decodeName(file);
    if (QFileInfo::exists(book + QStringLiteral("-journal")) ||
        QFileInfo::exists(book + QStringLiteral("-wal")))
        return false;
    const QFileInfo copyInfo(copy);
    const QFileInfo bookInfo(book);
    if (!copyInfo.isFile() || copyInfo.isSymLink() || !bookInfo.isFile() ||
        copyInfo.size() != bookInfo.size() || copyInfo.lastModified() <= bookInfo.lastModified())
        return false;
    // A copy of the book has its number of pages and is a database.
    QFile f(copy);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

bool CAutoBackup::check(const QString& file) {
    sqlite3* copy = nullptr;
    const QByteArray path = QFile::encodeName(file);
    bool ok = false;
    if (sqlite3_open_v2(path.constData(), &copy, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(copy, "PRAGMA quick_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            ok = text && qstrcmp(text, "ok") == 0;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(copy);
    if (!ok) m_strError = QStringLiteral("备份文件校验失败");
    return ok;
}

bool CAutoBackup::AutoBackup(CppSQLite3DB& db, int cleanup) {
    m_strError.clear();
    const QDate today = CClock::Today();
    const QString folder = BackupFolder();
    const QString target = folder + u'/' + FileNameOf(today);
    const QString temp = target + QStringLiteral(".tmp");
    bool ok = false;
    if (!db.isOpen()) {
        m_strError = QStringLiteral("数据库未打开");
    } else if (!QDir().mkpath(folder)) {
        m_strError = QStringLiteral("无法创建目录 %1").arg(folder);
    } else if (holdsTheBook(db, target)) {
        ok = true;
    } else {
        QFile::remove(temp);
        ok = copyTo(db, temp) && check(temp);
        // rename(2) replaces the day's earlier copy in one step.
        if (ok && std::rename(QFile::encodeName(temp).constData(),
                              QFile::encodeName(target).constData()) != 0) {
            m_strError = QStringLiteral("无法替换 %1").arg(target);
            ok = false;
        }
        if (!ok) QFile::remove(temp);
    }
    if (!ok) {
        logLine(QStringLiteral("CZelMainDlg::AutoBackup %1\r").arg(m_strError));
        return false;
    }
    if (cleanup == 1) DeleteOldBackups(today);
    return true;
}

QStringList CAutoBackup::DeleteOldBackups(const QDate& today) {
    QStringList removed;
    const QDir dir(BackupFolder());
    if (!dir.exists() || !today.isValid()) return removed;
    struct Copy {
        QString name;
        QDate date;
    };
    QList<Copy> copies;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (fi.isSymLink()) continue;
        const QDate date = DateOfName(fi.fileName());
        if (date.isValid()) copies.append({fi.fileName(), date});
    }
    std::sort(copies.begin(), copies.end(),
              [](const Copy& a, const Copy& b) { return a.date > b.date; });
    for (int i = KeepNewest; i < copies.size(); ++i) {
        if (copies[i].date.daysTo(today) <= KeepDays) continue;
        if (QFile::remove(dir.filePath(copies[i].name)))
            removed.append(copies[i].name);
        else
            logLine(QStringLiteral("CZelMainDlg::DeleteOldBackups %1\r").arg(copies[i].name));
    }
    return removed;
}
