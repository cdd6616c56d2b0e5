#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <functional>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

// What the files under a folder hold and when each last changed, to show that a run left them
// exactly as they were. Every file is first given a change time long past, so a write shows
// in the snapshot however soon after the setup it comes.
namespace FileSnapshot {

// A name relative to the folder that the comparison passes over (the program's own log).
using Skip = std::function<bool(const QString& name)>;

inline void forEachFile(const QString& folder, const std::function<void(const QString&)>& visit) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) visit(it.next());
}

// Sets every file's last change to one moment in 2001.
inline void AgeFiles(const QString& folder) {
    forEachFile(folder, [](const QString& path) {
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
    });
}

// name → "<size> <sha-256> <last change in ns>" of every file under folder.
inline std::map<std::string, std::string> Take(const QString& folder, const Skip& skip = {}) {
    std::map<std::string, std::string> files;
    forEachFile(folder, [&](const QString& path) {
        const QString name = QDir(folder).relativeFilePath(path);
        if (skip && skip(name)) return;
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : "(unreadable)";
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        files[name.toStdString()] =
            std::to_string(bytes.size()) + ' ' +
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString() +
            ' ' + std::to_string(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
    });
    return files;
}

}  // namespace FileSnapshot
