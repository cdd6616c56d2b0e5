/*
 * Turns the version description the worker fetched into a decision for the running program, and
 * passes either an address or a kept package to the upgrade program. Decide stores the buy
 * address, compares versions, and then uses KeptPackageName, IsUpgradePackageReady and a checksum
 * test to choose between offering a package kept in the Upgrade folder and showing the reminder.
 * The start functions log a failed launch.
 */
#include "CUpgradeCheck.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include "CIniFile.h"
#include "CPlatform.h"
#include "CUpgradePackage.h"
#include "CVersionInfo.h"
#include "CZazizIva.h"
#include "ProductTitle.h"

CUpgradeCheck::VersionInfo CUpgradeCheck::Parse(const QString& xml) {
    CVersionInfo read;
    read.Parse(xml);
    return {read.m_strOld,         read.m_strNew,    read.m_strFileName, read.m_strLink,
            read.m_strDescription, read.m_strBuyUrl, read.m_strSha256};
}

QString CUpgradeCheck::KeptPackageName(const VersionInfo& info) {
    const QString name = CUpgradePackage::PackageName(info.fileName, info.link);
    if (name.isEmpty() || info.newVersion.isEmpty()) return QString();
    // The version becomes part of a file name: a plain dotted number only.
    for (const QChar ch : info.newVersion)
        if (!ch.isDigit() && ch != u'.') return QString();
    // Digits and dots alone would still allow "1..2". Refusing ".." keeps a parent-directory step
    // out of the file name.
    if (info.newVersion.contains(QStringLiteral(".."))) return QString();
    return CUpgradePackage::KeptName(name, info.newVersion);
}

int CUpgradeCheck::IsUpgradePackageReady(const QString& folder, const QString& packageName) {
    // The same guard applies to any caller's name: one holding "/" or ".." answers 0 before any
    // file is looked at.
    if (packageName.isEmpty() || packageName.contains(u'/') ||
        packageName.contains(QStringLiteral("..")))
        return 0;
    return CUpgradePackage::IsPackageReady(folder, packageName);
}

bool CUpgradeCheck::IsStorableUrl(const QString& text) {
    if (text.isEmpty() || text.size() > 512) return false;
    // Codes up to 0x20 (the control characters and the space) and DEL are refused, so the value
    // stays on one ini line with no blanks.
    for (const QChar ch : text)
        if (ch.unicode() < 0x21 || ch.unicode() == 0x7F) return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

CUpgradeCheck::Outcome CUpgradeCheck::Decide(const QString& folder, const QString& currentVersion,
                                             const VersionInfo& info, QString* packageName) {
    // The buy address is stored first, whatever the version comparison decides next.
    if (IsStorableUrl(info.buyUrl))
        CIniFile(QDir(folder).filePath(QStringLiteral("TQBMain.ini")))
            .WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("BUYURL"), info.buyUrl);
    if (info.newVersion.isEmpty()) return kNothing;
    // A running version equal to or newer than the published one needs nothing.
    if (CUpgradePackage::CompareVersion(currentVersion, info.newVersion) >= 0) return kNothing;
    const QString name = KeptPackageName(info);
    // The name is handed out even when the package then proves not ready.
    if (packageName) *packageName = name;
    if (name.isEmpty() || IsUpgradePackageReady(folder, name) != 1) return kShowReminder;
    const QString path = CUpgradePackage::FolderOf(folder) + name;
    if (CUpgradePackage::Sha256Matches(path, info.sha256, nullptr)) return kAskInstallKept;
    // A kept file whose checksum differs is deleted only when a well-formed checksum was
    // published. Without one the file stays and the reminder is shown.
    if (CUpgradePackage::IsSha256(info.sha256)) QFile::remove(path);
    return kShowReminder;
}

QString CUpgradeCheck::QuestionText() {
    return QStringLiteral("您的%1软件需要更新！执行更新过程会关闭%1。请确认是否立即更新？")
        .arg(ProductTitle());
}

QString CUpgradeCheck::ReminderText(const QString& newVersion) {
    return QStringLiteral(
               "%1最新版本:V%2  \r\n升级不会影响当前数据,并让您享受更优越性能.您是否现在升级？")
        .arg(ProductTitle(), newVersion);
}

QString CUpgradeCheck::ReminderTitle() { return ProductTitle() + QStringLiteral("升级提醒"); }

bool CUpgradeCheck::RaiseUpgradeProgram() {
    return CUpgradePackage::ShowRunningUpgradeProgram(CPlatform::ProgramFolder());
}

bool CUpgradeCheck::StartUpgradeProgram(const QString& folder, const QString& versionUrl) {
    QString error;
    if (CUpgradePackage::StartUpgradeProgram(folder, versionUrl, &error)) return true;
    CZazizIva::WriteLog(QStringLiteral("OnStartUpgrade %1").arg(error), CZazizIva::enLogLevel1,
                        true);
    return false;
}

bool CUpgradeCheck::OpenKeptPackage(const QString& folder, const QString& packageName) {
    // The kept package's full path goes where the description's address would go.
    return StartUpgradeProgram(folder, CUpgradePackage::FolderOf(folder) + packageName);
}
