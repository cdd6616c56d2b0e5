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

// One descriptor per file, opened once and not closed while the file has a name: closing it
// would drop the POSIX locks that SQLite's connections of this process hold on the same file.
QHash<QPair<quint64, quint64>, int> g_opened;

// Closes the descriptors nobody holds a lock on whose files have lost their last name: the
// index the book's own close deleted (every close of the book does), a book a restore replaced.
// No program can open such a file any more, so no lock of the process on it keeps anything
// from anybody; kept, each would hold a descriptor and the file's space until the process
// ends. Called with g_guard held.
void forgetUnnamed() {
    for (auto it = g_opened.begin(); it != g_opened.end();) {
        struct stat st {};
        if (g_holders.value(*it) > 0 || ::fstat(*it, &st) != 0 || st.st_nlink > 0) {
            ++it;
            continue;
        }
        g_holders.remove(*it);
        ::close(*it);
        it = g_opened.erase(it);
    }
}

// The descriptor of file, opened when there is none yet. Called with g_guard held.
int descriptorOf(const QString& file, CFileId* id) {
    struct stat st {};
    const QByteArray name = QFile::encodeName(file);
    if (::stat(name.constData(), &st) == 0) {
        const auto known = g_opened.constFind({quint64(st.st_dev), quint64(st.st_ino)});
        if (known != g_opened.cend()) {
            *id = {quint64(st.st_dev), quint64(st.st_ino)};
            return *known;
        }
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    // Taken for the file it reached, which a rename in between may have made another one.
    g_opened.insert({quint64(st.st_dev), quint64(st.st_ino)}, fd);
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
    forgetUnnamed();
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
