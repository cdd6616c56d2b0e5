#include "CWorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral(".tqb-check-");

// A lock on a work folder that lasts as long as the process working in it: the kernel lets go
// of it when that process ends, however it ends. -1 when the folder cannot be locked now
// (another process holds it) or opened.
int lockFolder(const QString& folder, bool wait) {
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CWorkFolder::CWorkFolder(const QString& folder)
    : m_dir(folder + kPrefix + QStringLiteral("XXXXXX")) {
    // Held until the folder is gone: a later start takes a folder it can lock for one that a
    // process cut short left behind.
    if (m_dir.isValid()) m_nLock = lockFolder(m_dir.path(), true);
}

CWorkFolder::~CWorkFolder() {
    m_dir.remove();
    if (m_nLock >= 0) ::close(m_nLock);
}

QStringList CWorkFolder::RemoveLeftovers(const QString& folder,
                                         const std::function<bool(const QString&)>& isWorkFile) {
    static const QRegularExpression name(
        QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(kPrefix)));
    QStringList removed;
    for (const QFileInfo& work :
         QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (work.isSymLink() || !name.match(work.fileName()).hasMatch()) continue;
        const int lock = lockFolder(work.filePath(), false);
        if (lock < 0) continue;
        const QFileInfoList found = QDir(work.filePath())
                                        .entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot);
        const bool onlyWork = std::all_of(found.cbegin(), found.cend(), [&](const QFileInfo& f) {
            return f.isFile() && !f.isSymLink() && isWorkFile(f.fileName());
        });
        if (onlyWork) {
            for (const QFileInfo& file : found) QFile::remove(file.filePath());
            if (QDir(folder).rmdir(work.fileName())) removed << work.fileName();
        }
        ::close(lock);
    }
    return removed;
}
