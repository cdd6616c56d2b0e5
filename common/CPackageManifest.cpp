#include "CPackageManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CElfFile.h"
#include "CPlatform.h"
#include "CUpgradePackage.h"

namespace {

// The programs every package brings: the main program is the point at which an install
// takes effect, and the upgrade program must be able to install the next one.
QStringList RequiredPrograms() {
    return {QLatin1String(CUpgradePackage::MainProgramName),
            QLatin1String(CUpgradePackage::UpgradeProgramName)};
}

QString Missing(const QString& path) {
    return QString::fromUtf8("安装包不完整：缺少文件 %1").arg(path);
}

QString NotInstallable(const QString& path) {
    return QString::fromUtf8("安装包中含有不能安装的文件：%1").arg(path);
}

QString Damaged(const QString& path) {
    return QString::fromUtf8("安装包不完整：文件 %1 已损坏").arg(path);
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// A regular file (not a link to one), with its size and permission bits.
bool IsRegularFile(const QString& path, qint64* size, int* mode = nullptr) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = qint64(st.st_size);
    if (mode) *mode = int(st.st_mode & 07777);
    return true;
}

// Whether every folder on the way from the unpacked package to the file is a real folder: a
// link among them would lead the install to a file outside the package (and move it away).
bool InRealFolders(const QString& stagedDir, const QString& path) {
    QString at = QDir(stagedDir).absolutePath();
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts.at(i);
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

}  // namespace

const CPackageManifest::Entry* CPackageManifest::Find(const QString& path) const {
    for (const Entry& e : m_entries)
        if (e.path == path) return &e;
    return nullptr;
}

bool CPackageManifest::IsInstallablePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/') || path.contains(u'\\') ||
        path.contains(QStringLiteral("//")) || path == QLatin1String(FileName))
        return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    static const QRegularExpression logName(QStringLiteral("^log[0-9].*\\.txt$"));
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part == QStringLiteral(".") || part == QStringLiteral("..")) return false;
        // The owner's folders, and a file where one of them belongs (the file "upgrade" is the
        // upgrade program).
        const bool folder = i + 1 < parts.size();
        if (part.compare(QStringLiteral("Backup"), Qt::CaseInsensitive) == 0 ||
            (folder && part.compare(QStringLiteral("Upgrade"), Qt::CaseInsensitive) == 0) ||
            part == QStringLiteral("Upgrade"))
            return false;
        // An owner's name anywhere in the path: a folder made under the name of a book's
        // journal or of a settings file would keep the program from writing it.
        const QString name = part.toLower();
        if (name.startsWith(QStringLiteral("data.info")) ||
            name.startsWith(QStringLiteral("web.info")) ||
            name.startsWith(QStringLiteral(".tqb-")) || name.endsWith(QStringLiteral(".ini")) ||
            name.endsWith(QStringLiteral(".log")) || name.endsWith(QStringLiteral(".bak")) ||
            name.endsWith(QStringLiteral(".tmp")) || logName.match(name).hasMatch())
            return false;
    }
    return true;
}

QByteArray CPackageManifest::Sha256Of(const QString& path, bool sync) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return {};
    if (sync && ::fsync(file.handle()) != 0) return {};
    return hash.result().toHex();
}

bool CPackageManifest::Parse(const QByteArray& text, QString* error) {
    m_strVersion.clear();
    m_entries.clear();
    const QString bad = QString::fromUtf8("安装包的文件清单有误");
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "TQB-PACKAGE 1") return Fail(error, bad);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        if (line.trimmed().isEmpty()) continue;
        if (line.startsWith("version ")) {
            m_strVersion = QString::fromUtf8(line.mid(8)).trimmed();
            continue;
        }
        // file <sha256> <size> <mode> <path>: the path is the rest of the line.
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || f.at(0) != "file") return Fail(error, bad);
        Entry e;
        e.sha256 = f.at(1).toLower();
        bool sizeOk = false, modeOk = false;
        e.size = f.at(2).toLongLong(&sizeOk);
        e.mode = f.at(3).toInt(&modeOk, 8);
        e.path = QString::fromUtf8(
            line.mid(f.at(0).size() + f.at(1).size() + f.at(2).size() + f.at(3).size() + 4));
        if (e.sha256.size() != 64 || !sizeOk || e.size < 0 || !modeOk || e.mode < 0 ||
            e.mode > 07777)
            return Fail(error, bad);
        if (!IsInstallablePath(e.path) || Find(e.path)) return Fail(error, NotInstallable(e.path));
        m_entries << e;
    }
    return true;
}

bool CPackageManifest::ReadStaged(const QString& stagedDir, QString* error) {
    const QString listPath = QDir(stagedDir).filePath(QLatin1String(FileName));
    if (QFileInfo::exists(listPath)) {
        QFile file(listPath);
        if (!file.open(QIODevice::ReadOnly)) return Fail(error, Missing(QLatin1String(FileName)));
        if (!Parse(file.readAll(), error)) return false;
        if (!CheckListed(stagedDir, error)) return false;
    } else if (!DescribeFiles(stagedDir, error)) {
        return false;
    }
    for (const QString& name : RequiredPrograms())
        if (!Find(name)) return Fail(error, Missing(name));
    if (m_strVersion.isEmpty())
        m_strVersion =
            CPlatform::FileVersionOf(QDir(stagedDir).filePath(RequiredPrograms().first()));
    return true;
}

bool CPackageManifest::CheckListed(const QString& stagedDir, QString* error) {
    for (const Entry& e : m_entries) {
        const QString path = QDir(stagedDir).filePath(e.path);
        qint64 size = -1;
        if (!InRealFolders(stagedDir, e.path)) return Fail(error, NotInstallable(e.path));
        if (!IsRegularFile(path, &size)) return Fail(error, Missing(e.path));
        if (size != e.size || Sha256Of(path, true) != e.sha256) return Fail(error, Damaged(e.path));
        // The permission bits only: a package makes nothing set-user-ID.
        if (::chmod(QFile::encodeName(path).constData(), mode_t(e.mode & 0777)) != 0)
            return Fail(error, Damaged(e.path));
    }
    return true;
}

bool CPackageManifest::DescribeFiles(const QString& stagedDir, QString* error) {
    const QDir root(stagedDir);
    QDirIterator it(stagedDir,
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) continue;
        const QString rel = root.relativeFilePath(path);
        Entry e;
        e.path = rel;
        if (!IsRegularFile(path, &e.size, &e.mode) || !IsInstallablePath(rel))
            return Fail(error, NotInstallable(rel));
        // Without a list, a program cut short can only be told by its own structure.
        const bool program = RequiredPrograms().contains(rel);
        if (program || CElfFile::LooksLikeElf(path)) {
            CElfFile elf;
            if (!elf.Read(path) || !elf.IsWhole()) return Fail(error, Damaged(rel));
        }
        e.sha256 = Sha256Of(path, true);
        if (e.sha256.isEmpty()) return Fail(error, Damaged(rel));
        m_entries << e;
    }
    return true;
}
