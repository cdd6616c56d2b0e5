/*
 * Helpers for the upgrade packages kept in the program folder's Upgrade/ subfolder. They compare
 * dotted versions, build paths and safe package names from a download's file name or link, and
 * check a package's SHA-256 against expected hex text. They also start or reach the upgrade
 * program through instance channels named from a fixed guid and the program folder. Running a
 * package is handed wholly to CUpgradeInstaller::Install. IsPackageReady reads the settings file
 * that SettingsFileOf names.
 */
#include "CUpgradePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "CIniFile.h"
#include "CInstanceChannel.h"
#include "CPackageManifest.h"
#include "CServiceAddresses.h"
#include "CUpgradeInstaller.h"

namespace {

// Adds a trailing '/' so names can be appended; empty text stays empty, so FolderOf("") gives the
// relative path "Upgrade/".
QString WithSlash(const QString& dir) {
    if (dir.isEmpty() || dir.endsWith(u'/')) return dir;
    return dir + u'/';
}

// Reads the ASCII digits at the start of the trimmed part and stops at any other character:
// "12rc3" gives 12, "beta" gives 0.
int LeadingNumber(const QString& part) {
    int value = 0;
    for (const QChar c : part.trimmed()) {
        if (!c.isDigit() || c.unicode() > 127) break;
        // A part too long for an int counts as the largest one rather than wrapping around.
        if (value > (0x7FFFFFFF - 9) / 10) return 0x7FFFFFFF;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

}  // namespace

// Returns 1, -1 or 0 by comparing parts as numbers, with a missing part counting as 0: "1.2"
// equals "1.2.0", and "1.10" is greater than "1.9".
int CUpgradePackage::CompareVersion(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.');
    const QStringList pb = b.split(u'.');
    const qsizetype n = qMax(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = i < pa.size() ? LeadingNumber(pa[i]) : 0;
        const int y = i < pb.size() ? LeadingNumber(pb[i]) : 0;
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}

// Keeps the text before the second dot: "3.4.5" gives "3.4". A version with fewer than two dots
// comes back unchanged.
QString CUpgradePackage::MajorMinor(const QString& version) {
    const qsizetype first = version.indexOf(u'.');
    if (first < 0) return version;
    const qsizetype second = version.indexOf(u'.', first + 1);
    return second < 0 ? version : version.left(second);
}

QString CUpgradePackage::FolderOf(const QString& programDir) {
    return WithSlash(programDir) + QStringLiteral("Upgrade/");
}

QString CUpgradePackage::SettingsFileOf(const QString& programDir) {
    return FolderOf(programDir) + QStringLiteral("upgrade.ini");
}

// Uses the given file name, or else the last path segment of the link. Returns empty text when the
// result is refused.
QString CUpgradePackage::PackageName(const QString& fileName, const QString& link) {
    QString name = fileName.trimmed();
    if (name.isEmpty()) {
        const QUrl url(link.trimmed());
        // FullyDecoded turns percent escapes into characters, so the checks below see the decoded
        // name.
        QString path = url.isValid() ? url.path(QUrl::FullyDecoded) : QString();
        if (path.isEmpty()) {
            // Not an address: the text after its last '/', without a query or fragment.
            path = link.trimmed();
            // Example: "dl/pkg.run?x=1#y" is cut at '?' to "dl/pkg.run", and the '/' search below
            // then leaves "pkg.run".
            path = path.left(path.indexOf(u'?') < 0 ? path.size() : path.indexOf(u'?'));
            path = path.left(path.indexOf(u'#') < 0 ? path.size() : path.indexOf(u'#'));
        }
        name = path.mid(path.lastIndexOf(u'/') + 1);
    }
    // Refuses anything that could leave the Upgrade folder: any "..", either slash, and control
    // characters.
    if (name.isEmpty() || name == QStringLiteral(".") || name.contains(QStringLiteral("..")) ||
        name.contains(u'/') || name.contains(u'\\'))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return QString();
    const QString ext = QString::fromLatin1(PackageExtension);
    // The name must end in PackageExtension, in any case, with at least one character before it.
    if (!name.endsWith(ext, Qt::CaseInsensitive) || name.size() <= ext.size()) return QString();
    return name;
}

// Puts the version before the last extension unless the name already holds it: "tqb.run" with
// "2.1" gives "tqb2.1.run". A name with no dot, or only a leading one, gets the version appended.
QString CUpgradePackage::KeptName(const QString& packageName, const QString& version) {
    if (!version.isEmpty() && packageName.contains(version)) return packageName;
    const qsizetype dot = packageName.lastIndexOf(u'.');
    if (dot <= 0) return packageName + version;
    return packageName.left(dot) + version + packageName.mid(dot);
}

// Returns 1 only when the kept package exists and can be opened for appending. ExistingOnly makes
// the open a test that never creates the file. When upgrade.ini sets Options/install to 1, the
// package is deleted and 0 is returned.
int CUpgradePackage::IsPackageReady(const QString& programDir, const QString& keptName) {
    if (keptName.isEmpty()) return 0;
    const QString path = FolderOf(programDir) + keptName;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
            return 0;
    }
    if (CIniFile(SettingsFileOf(programDir))
            .GetInt(QStringLiteral("Options"), QStringLiteral("install"), 0) == 1) {
        QFile::remove(path);
        return 0;
    }
    return 1;
}

// Accepts exactly 64 hex digits after trimming, in either case.
bool CUpgradePackage::IsSha256(const QString& text) {
    const QString hex = text.trimmed();
    if (hex.size() != 64) return false;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

bool CUpgradePackage::Sha256Matches(const QString& path, const QString& expectedHex,
                                    QString* error) {
    if (!IsSha256(expectedHex)) {
        if (error) *error = QString::fromUtf8("升级信息中没有安装包的校验值，无法确认安装包完好");
        return false;
    }
    const QByteArray actual = CPackageManifest::Sha256Of(path);
    // An empty checksum is taken to mean the file could not be read. Otherwise the checksum is
    // compared with the trimmed, lowercased expected text.
    if (actual.isEmpty()) {
        if (error) *error = QString::fromUtf8("无法读取安装包");
        return false;
    }
    if (QString::fromLatin1(actual) != expectedHex.trimmed().toLower()) {
        if (error)
            *error = QString::fromUtf8("安装包校验失败，文件可能已损坏或不是这个版本的安装包");
        return false;
    }
    return true;
}

bool CUpgradePackage::RunPackage(const QString& packagePath, const QString& programDir,
                                 int timeoutMs, QString* error) {
    return CUpgradeInstaller::Install(packagePath, programDir, timeoutMs, error);
}

bool CUpgradePackage::StartUpgradeProgram(const QString& programDir, const QString& argument,
                                          QString* error) {
    // Starts the upgrade program detached, in the program folder, so it outlives this process. The
    // argument is passed only when it is not empty.
    const QString program = WithSlash(programDir) + QLatin1String(UpgradeProgramName);
    QStringList args;
    if (!argument.isEmpty()) args << argument;
    if (QProcess::startDetached(program, args, programDir)) return true;
    if (error) *error = QString::fromUtf8("无法启动升级程序：%1").arg(program);
    return false;
}

QString CUpgradePackage::VersionUrl(const QString& programDir) {
    return CServiceAddresses::Read(programDir).VersionUrl();
}

// Returns false when no instance holds the upgrade program's channel. Otherwise it asks that
// instance to show itself, allowing 2000 ms, and returns true whatever the send did.
bool CUpgradePackage::ShowRunningUpgradeProgram(const QString& programDir) {
    const QString name = UpgradeServerName(programDir);
    if (!CInstanceChannel::IsHeld(name)) return false;
    CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 2000);
    return true;
}

// Each name combines a program guid with the program folder, so each installed copy gets its own
// channel.
QString CUpgradePackage::UpgradeServerName(const QString& programDir) {
    return CInstanceChannel::ServerName(QLatin1String(UpgradeProgramGuid), programDir);
}

QString CUpgradePackage::MainServerName(const QString& programDir) {
    return CInstanceChannel::ServerName(QLatin1String(MainProgramGuid), programDir);
}
