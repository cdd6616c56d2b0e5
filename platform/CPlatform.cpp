#include "CPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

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
    // Read in blocks: a program file with its debugging data runs to tens of megabytes, which
    // the start-up should not hold at once. Each block keeps the tail of the one before, long
    // enough for a marker and its version that straddle the seam.
    constexpr qint64 kBlock = 1 << 20;
    const qsizetype keep = marker.size() + 34;
    QByteArray data;
    for (;;) {
        const QByteArray more = f.read(kBlock);
        const bool last = more.size() < kBlock;
        data += more;
        qsizetype at = 0;
        while ((at = data.indexOf(marker, at)) >= 0) {
            const qsizetype start = at + marker.size();
            const qsizetype end = data.indexOf("@@", start);
            // Not decidable yet: the rest of this one comes with the next block.
            if (end < 0 && !last && data.size() - start < 34) break;
            if (end > start && end - start < 32) {
                const QByteArray v = data.mid(start, end - start);
                if (v.count('.') == 3) return QString::fromLatin1(v);
            }
            at = start;
        }
        if (last) return {};
        // Keep from an undecided marker on, else only a tail that may start one.
        if (at >= 0)
            data.remove(0, at);
        else
            data.remove(0, std::max<qsizetype>(0, data.size() - keep));
    }
}

QString CPlatform::BuildVersion() { return QStringLiteral(TQB_BUILD_VERSION); }

QString CPlatform::ResolvePathNoCase(const QString& path) {
    QString p = QDir::cleanPath(QString(path).replace(u'\\', u'/'));
    if (p.isEmpty() || QFileInfo::exists(p)) return p;
    const bool absolute = p.startsWith(u'/');
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString built = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        QString name = part;
        if (!QFileInfo::exists(QDir(current).filePath(part))) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const auto hit = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
                return e.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (hit == entries.end()) return p;
            name = *hit;
        }
        current = QDir(current).filePath(name);
        built = built.isEmpty() || built.endsWith(u'/') ? built + name : built + u'/' + name;
    }
    return built;
}

CFileId CPlatform::FileIdOf(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}
