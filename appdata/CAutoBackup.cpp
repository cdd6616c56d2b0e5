#include "CAutoBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "CClock.h"
#include "CDataFileCopy.h"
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

bool CAutoBackup::AutoBackup(CppSQLite3DB& db, int cleanup) {
    m_strError.clear();
    const QDate today = CClock::Today();
    const QString folder = BackupFolder();
    const QString target = folder + u'/' + FileNameOf(today);
    bool ok = false;
    if (!QDir().mkpath(folder))
        m_strError = QStringLiteral("无法创建目录 %1").arg(folder);
    else
        ok = CDataFileCopy::Backup(db, target, &m_strError);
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
