#include "CUpgradeCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "CAppDatabase.h"
#include "CIniFile.h"
#include "CPackageRunner.h"
#include "CXmlDoc.h"
#include "ProductTitle.h"

namespace {

// The text of root / group / name, walking from the document start each time (there the
// search runs over the root's children).
QString elementText(CXmlDoc& doc, const char16_t* group, const char16_t* name) {
    doc.Rewind();
    if (!doc.FindNextElement(group) || !doc.EnterElement()) return QString();
    if (!doc.FindNextElement(name)) return QString();
    return doc.GetElementText();
}

QString upgradeFolder(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Upgrade"));
}

}  // namespace

CUpgradeCheck::VersionInfo CUpgradeCheck::Parse(const QString& xml) {
    VersionInfo info;
    CXmlDoc doc;
    doc.LoadFromText(xml);
    info.oldVersion = elementText(doc, u"ver", u"old").trimmed();
    info.newVersion = elementText(doc, u"ver", u"new").trimmed();
    info.fileName = elementText(doc, u"ver", u"filename").trimmed();
    info.link = elementText(doc, u"ver", u"link").trimmed();
    info.description = elementText(doc, u"ver", u"description");
    info.buyUrl = elementText(doc, u"msg", u"buyurl").trimmed();
    return info;
}

QString CUpgradeCheck::KeptPackageName(const VersionInfo& info) {
    QString name = info.fileName;
    if (name.isEmpty()) name = info.link.mid(info.link.lastIndexOf(u'/') + 1);
    if (!CPackageRunner::IsPackageFileName(name)) return QString();
    // The version goes in front of the extension; it must be a plain dotted version.
    for (const QChar ch : info.newVersion)
        if (!ch.isDigit() && ch != u'.') return QString();
    const int dot = name.lastIndexOf(u'.');
    return name.left(dot) + info.newVersion + name.mid(dot);
}

int CUpgradeCheck::IsUpgradePackageReady(const QString& folder, const QString& packageName) {
    if (!CPackageRunner::IsPackageFileName(packageName)) return 0;
    const QString path = QDir(upgradeFolder(folder)).filePath(packageName);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return 0;
    file.close();
    const int installed = CIniFile(QDir(folder).filePath(QStringLiteral("upgrade/upgrade.ini")))
                              .GetInt(QStringLiteral("Options"), QStringLiteral("install"), 0);
    if (installed == 1) {
        QFile::remove(path);
        return 0;
    }
    return 1;
}

bool CUpgradeCheck::IsStorableUrl(const QString& text) {
    if (text.isEmpty() || text.size() > 512) return false;
    for (const QChar ch : text)
        if (ch.unicode() < 0x21 || ch.unicode() == 0x7F) return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

CUpgradeCheck::Outcome CUpgradeCheck::Decide(const QString& folder, const QString& currentVersion,
                                             const VersionInfo& info, QString* packageName) {
    if (IsStorableUrl(info.buyUrl))
        CIniFile(QDir(folder).filePath(QStringLiteral("TQBMain.ini")))
            .WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("BUYURL"), info.buyUrl);
    if (info.newVersion.isEmpty()) return kNothing;
    if (CAppDatabase::CompareVersion(currentVersion, info.newVersion) >= 0) return kNothing;
    const QString name = KeptPackageName(info);
    if (packageName) *packageName = name;
    if (!name.isEmpty() && IsUpgradePackageReady(folder, name) == 1) return kAskInstallKept;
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

QString CUpgradeCheck::UpgradeProgramPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("upgrade"));
}

bool CUpgradeCheck::IsUpgradeProgramRunning(const QString& folder) {
    const QString program = QFileInfo(UpgradeProgramPath(folder)).canonicalFilePath();
    if (program.isEmpty()) return false;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool ok = false;
        pid.toLongLong(&ok);
        if (!ok) continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe == program) return true;
    }
    return false;
}

bool CUpgradeCheck::StartUpgradeProgram(const QString& folder, const QString& versionUrl) {
    const QString program = UpgradeProgramPath(folder);
    if (!QFileInfo(program).isExecutable()) return false;
    return QProcess::startDetached(program, {versionUrl}, folder);
}

bool CUpgradeCheck::OpenKeptPackage(const QString& folder, const QString& packageName) {
    return CPackageRunner::StartPackage(upgradeFolder(folder), packageName, folder);
}
