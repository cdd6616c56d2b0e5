#include "CAutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <sqlite3.h>

#include "CClock.h"
#include "CDataFileCopy.h"
#include "CSteppedCopy.h"
#include "CZazizIva.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"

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

bool CAutoBackup::holdsTheBook(CppSQLite3DB& db, const QString& copy) {
    // A clean close moves every change into the file and removes the write-ahead log, and
    // the log stays empty until the next change: while it is empty, the file's time is the
    // time of its last change. Strictly later: a change in the same tick of the file system's
    // clock as the copy is not passed over.
    if (!db.isOpen()) return false;
    const char* file = sqlite3_db_filename(db.handle(), "main");
    if (!file || !*file || !db.isAutoCommit()) return false;
    const QString book = QFile::decodeName(file);
    if (QFileInfo::exists(book + QStringLiteral("-journal")) ||
        QFileInfo(book + QStringLiteral("-wal")).size() > 0)
        return false;
    const QFileInfo copyInfo(copy);
    const QFileInfo bookInfo(book);
    // The file's time can be set back (mv, cp -p, an unpacked archive put another book in its
    // place); the time its entry last changed cannot, and moving or writing it changes that.
    if (!copyInfo.isFile() || copyInfo.isSymLink() || !bookInfo.isFile() ||
        copyInfo.size() != bookInfo.size() || copyInfo.lastModified() <= bookInfo.lastModified() ||
        copyInfo.lastModified() <= bookInfo.metadataChangeTime())
        return false;
    // A copy of the book has its number of pages and is a database.
    QFile f(copy);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

bool CAutoBackup::AutoBackup(CppSQLite3DB& db, int cleanup, QDeadlineTimer deadline) {
    m_strError.clear();
    const QDate today = CClock::Today();
    const QString folder = BackupFolder();
    const QString target = folder + u'/' + FileNameOf(today);
    bool ok = false;
    // The log's pages into the file first: its time is then the time of the last change, and
    // the close after the exit copy has nothing left to write, so the next start of the day
    // finds the copy newer than the book.
    if (db.isOpen() && db.isAutoCommit()) db.checkpoint(SQLITE_CHECKPOINT_TRUNCATE);
    if (!QDir().mkpath(folder))
        m_strError = QStringLiteral("无法创建目录 %1").arg(folder);
    else if (holdsTheBook(db, target))
        ok = true;
    else
        ok = CDataFileCopy::Backup(db, target, &m_strError, deadline);
    if (!ok) {
        logLine(QStringLiteral("CZelMainDlg::AutoBackup %1\r").arg(m_strError));
        return false;
    }
    if (cleanup == 1) DeleteOldBackups(today);
    return true;
}

bool CAutoBackup::StartAutoBackup(CppSQLite3DB& db, CSteppedCopy& copy) {
    m_strError.clear();
    const QString folder = BackupFolder();
    const QString target = folder + u'/' + FileNameOf(CClock::Today());
    if (!QDir().mkpath(folder))
        m_strError = QStringLiteral("无法创建目录 %1").arg(folder);
    else if (holdsTheBook(db, target))
        return false;
    else if (copy.Start(db, target, &m_strError))
        return true;
    logLine(QStringLiteral("CZelMainDlg::AutoBackup %1\r").arg(m_strError));
    return false;
}

bool CAutoBackup::HoldsTheBook(CppSQLite3DB& db) const {
    return holdsTheBook(db, BackupFolder() + u'/' + FileNameOf(CClock::Today()));
}

QStringList CAutoBackup::DeleteOldBackups(const QDate& today) {
    const QDir dir(BackupFolder());
    if (!dir.exists() || !today.isValid()) return {};
    // Copies cut short (the process ended during one) leave their temporary files.
    QStringList removed = CDataFileCopy::RemoveLeftoverTemps(dir.path(), FileNameOf(today));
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
