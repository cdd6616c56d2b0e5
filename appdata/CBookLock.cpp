#include "CBookLock.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CZazizIva.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

QMutex g_guard;
// How many holders each descriptor's lock has: two connections of the process on one book (a
// test's, another window's) share the descriptor, and so the lock.
QHash<int, int> g_holders;

// One descriptor per file, opened once and never closed while the process runs: closing it
// would drop the POSIX locks that SQLite's connections of this process hold on the same file.
// A file is the book, its index, or one that took their place after a restore: a handful of
// descriptors a run. Called with g_guard held.
int descriptorOf(const QString& file, CFileId* id) {
    static QHash<QPair<quint64, quint64>, int> opened;
    struct stat st {};
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &st) == 0) {
        const auto known = opened.constFind({quint64(st.st_dev), quint64(st.st_ino)});
        if (known != opened.cend()) {
            *id = {quint64(st.st_dev), quint64(st.st_ino)};
            return *known;
        }
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    // Taken for the file it reached, which a rename in between may have made another one.
    opened.insert({quint64(st.st_dev), quint64(st.st_ino)}, fd);
    *id = {quint64(st.st_dev), quint64(st.st_ino)};
    return fd;
}

bool setLock(int fd, short type, qint64 start, qint64 length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

bool CBookLock::Take(const QString& dataFile, CFileId book) {
    Release();
    const bool ok = lock(dataFile, &book, SharedFirst, SharedSize);
    return lock(dataFile + QStringLiteral("-shm"), nullptr, IndexDeadManSwitch, 1) && ok;
}

bool CBookLock::lock(const QString& file, const CFileId* expected, qint64 start, qint64 length) {
    const QMutexLocker guard(&g_guard);
    CFileId id;
    const int fd = descriptorOf(file, &id);
    // The name may name another file by now than the one the connection has open.
    if (fd >= 0 && expected && id != *expected) {
        logLine(QStringLiteral("CBookLock %1 已不是打开的数据文件").arg(file));
        return false;
    }
    if (fd < 0 || !setLock(fd, F_RDLCK, start, length)) {
        logLine(QStringLiteral("CBookLock 无法锁定 %1：%2")
                    .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    ++g_holders[fd];
    m_locks[m_nHeld++] = {fd, start, length};
    return true;
}

void CBookLock::Release() {
    const QMutexLocker guard(&g_guard);
    while (m_nHeld > 0) {
        const Lock& l = m_locks[--m_nHeld];
        if (--g_holders[l.fd] == 0) setLock(l.fd, F_UNLCK, l.start, l.length);
    }
}
