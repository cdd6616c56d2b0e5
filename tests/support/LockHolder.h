#pragma once

// A lock file held by another process, as a running copy of a program holds the lock of its
// program folder: a child of the test opens the file (made when missing, its text left as it
// is), takes an exclusive kernel lock (flock) on it and waits. Or a read lock (fcntl) on bytes
// of a file, as SQLite holds its locks on a database while another program reads it. Kill()
// ends it at once, as a crash or a power cut ends a copy: nothing of its own runs then. Ended
// so when the object goes.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QSysInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

class LockHolder {
public:
    explicit LockHolder(const QString& path) : LockHolder(path, 0, 0) {}
    // A read lock on length bytes from start of the file at path (length 0: flock, as above).
    LockHolder(const QString& path, qint64 start, qint64 length) {
        const QByteArray file = QFile::encodeName(path);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only system calls here: the test's other threads are not in the child. The
            // descriptors inherited from the test go first, so that the child holds no lock of
            // the test's own.
            if (::dup2(ready[1], 3) != 3) ::_exit(1);
            ::close_range(4, ~0U, 0);
            struct flock range {};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            range.l_start = start;
            range.l_len = length;
            const int fd = length > 0
                               ? ::open(file.constData(), O_RDONLY | O_CLOEXEC)
                               : ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            const bool locked = length > 0 ? ::fcntl(fd, F_SETLK, &range) == 0
                                           : ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const char held = fd >= 0 && locked ? 1 : 0;
            if (::write(3, &held, 1) != 1 || !held) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 0;
        m_bHolds = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { Kill(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // Whether the child took the lock.
    bool Holds() const { return m_bHolds; }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_bHolds = false;
    }

private:
    pid_t m_pid = -1;
    bool m_bHolds = false;
};

// The text a run of this computer that is gone left in its lock: its process, its program and
// its host, as a lock's text gives them.
inline QByteArray TextOfARunThatIsGone() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return QByteArray::number(child) + "\nTQBMain\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}
