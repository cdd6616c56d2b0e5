#include "CPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tqb_build_version.h"

QString CPlatform::ExecutablePath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString CPlatform::ProgramFolder() {
    QString dir = qEnvironmentVariable("TQB_PROGRAM_DIR");
    if (dir.isEmpty()) dir = QFileInfo(ExecutablePath()).absolutePath();
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

QString CPlatform::FileVersionOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Built in two pieces so this function's own text never matches.
    const QByteArray marker = QByteArray("@@TQB_FILE_") + QByteArray("VERSION=");
    const QByteArray data = f.readAll();
    qsizetype at = 0;
    while ((at = data.indexOf(marker, at)) >= 0) {
        const qsizetype start = at + marker.size();
        const qsizetype end = data.indexOf("@@", start);
        if (end > start && end - start < 32) {
            const QByteArray v = data.mid(start, end - start);
            if (v.count('.') == 3) return QString::fromLatin1(v);
        }
        at = start;
    }
    return {};
}

QString CPlatform::BuildVersion() { return QStringLiteral(TQB_BUILD_VERSION); }
