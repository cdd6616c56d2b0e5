#include "CDataFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CAppDatabase.h"
#include "CppSQLite3DB.h"

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// A new empty file in folder that stays after the object goes; empty path on failure.
QString makeTempFile(const QString& folder, const QString& prefix, QString* error) {
    QTemporaryFile temp(QDir(folder).filePath(prefix + QStringLiteral(".XXXXXX.tmp")));
    temp.setAutoRemove(false);
    if (!temp.open()) {
        setError(error, temp.errorString());
        return QString();
    }
    temp.close();
    return temp.fileName();
}

}  // namespace

bool CDataFileCopy::Backup(CppSQLite3DB& db, const QString& target, QString* error) {
    const QFileInfo info(target);
    const QString temp = makeTempFile(info.absolutePath(), info.fileName(), error);
    if (temp.isEmpty()) return false;
    try {
        db.backupTo(temp);
    } catch (const CppSQLite3Exception& e) {
        QFile::remove(temp);
        setError(error, e.errorMessage());
        return false;
    }
    if (!ReplaceFile(temp, target, error)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

CDataFileCopy::Verdict CDataFileCopy::VerifyBackupFile(const QString& path,
                                                       const QString& programVersion,
                                                       QString* error) {
    if (!QFileInfo(path).isFile()) {
        setError(error, QStringLiteral("文件不存在"));
        return NotBackup;
    }
    QString guid;
    QString version;
    try {
        CppSQLite3DB db;
        db.openReadOnly(path);
        const QString check = db.execScalarStr(QStringLiteral("PRAGMA quick_check;"));
        if (check != QLatin1String("ok")) {
            setError(error, check);
            return NotBackup;
        }
        static const char* const kTables[] = {"SystemInfo",   "User",     "SysSetting",
                                              "Income",       "Payout",   "IncomeDetail",
                                              "PayoutDetail", "Customer", "Unit"};
        for (const char* table : kTables) {
            if (!db.tableExists(QString::fromLatin1(table))) {
                setError(error, QStringLiteral("缺少表 %1").arg(QLatin1String(table)));
                return NotBackup;
            }
        }
        if (db.execScalar(QStringLiteral("SELECT COUNT(*) FROM SystemInfo;")) <= 0) {
            setError(error, QStringLiteral("SystemInfo 没有记录"));
            return NotBackup;
        }
        version = db.execScalarStr(QStringLiteral(" SELECT Version FROM SystemInfo LIMIT 1;"));
        guid = db.execScalarStr(QStringLiteral(" SELECT SysGUID FROM SystemInfo LIMIT 1;"));
        db.close();
    } catch (const CppSQLite3Exception& e) {
        setError(error, e.errorMessage());
        return NotBackup;
    }
    if (!guid.contains(InstallationMarker())) {
        setError(error, QStringLiteral("标识不含安装标记"));
        return ForeignFile;
    }
    // The update scripts only run forward: a file from a newer program may hold a schema this
    // one does not know.
    if (!programVersion.isEmpty() && !version.isEmpty() &&
        CAppDatabase::CompareVersion(version + QStringLiteral(".0"),
                                     programVersion + QStringLiteral(".0")) > 0) {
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

bool CDataFileCopy::SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}
