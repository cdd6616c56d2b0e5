/*
 * Checks a downloaded package's file name and starts it through /bin/sh as a detached process that
 * unpacks into the program folder.
 */
#include "CPackageRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool CPackageRunner::IsPackageFileName(const QString& name) {
    // A leading '-' would be read as an option. Any "..", even inside a name, is refused.
    if (name.isEmpty() || name.size() > 200 || name == u'.' || name.contains(u'/') ||
        name.contains(u'\\') || name.contains(QStringLiteral("..")) || name.startsWith(u'-'))
        return false;
    for (const QChar ch : name)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return false;
    const QString lower = name.toLower();
    return lower.endsWith(QStringLiteral(".sh")) || lower.endsWith(QStringLiteral(".run")) ||
           lower.endsWith(QStringLiteral(".exe"));
}

bool CPackageRunner::StartPackage(const QString& folder, const QString& name,
                                  const QString& programFolder) {
    if (!IsPackageFileName(name)) return false;
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo(path).isFile()) return false;
    // The package is run as /bin/sh's script argument, so it needs no execute permission. The
    // program folder is the working directory, and false is returned when the start fails.
    return QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {path, QStringLiteral("--prefix=") + programFolder, QStringLiteral("--skip-license"),
         QStringLiteral("--exclude-subdir")},
        programFolder);
}
