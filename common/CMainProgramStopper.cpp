/*
 * Finds the program folder's main program in two ways: through /proc, by owner and by executable
 * path, and through whether its instance channel is held. Stop first asks the program to quit over
 * the channel, then sends SIGTERM. After each step it polls IsRunning until the program is gone or
 * the wait for that step runs out.
 */
#include "CMainProgramStopper.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "CInstanceChannel.h"
#include "CUpgradePackage.h"

namespace {

// The file a process runs, as the kernel names it; a binary replaced on disk since it started
// is named with " (deleted)" after its path.
QString ExeOf(const QString& procDir) {
    // An unreadable link gives an empty name, which matches no program path.
    QString target = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted)) target.chop(deleted.size());
    return target;
}

bool OwnedByMe(const QString& procDir) {
    struct stat st {};
    // The owner of /proc/<pid> is the process's user. A process that has already ended fails the
    // stat and is skipped.
    if (::stat(QFile::encodeName(procDir).constData(), &st) != 0) return false;
    return st.st_uid == ::getuid();
}

}  // namespace

CMainProgramStopper::CMainProgramStopper(const QString& programDir, const QString& exeName)
    : m_strDir(programDir) {
    // A name with a slash, or "." or "..", would point outside the folder or at the folder itself,
    // so the default program name is used instead.
    QString name = exeName.trimmed();
    if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral(".") ||
        name == QStringLiteral(".."))
        name = QLatin1String(CUpgradePackage::MainProgramName);
    const QString path = QDir(programDir).absoluteFilePath(name);
    // The kernel reports the resolved path of the executable, so the resolved path is compared. If
    // the file does not exist, the cleaned path is used.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    m_strExe = canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    m_strServer = CUpgradePackage::MainServerName(programDir);
}

QList<qint64> CMainProgramStopper::FindProcesses() const {
    QList<qint64> pids;
    const qint64 self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // The calling process is never a candidate, even if it runs the same executable.
        if (!isPid || pid == self) continue;
        const QString procDir = QStringLiteral("/proc/") + entry;
        if (!OwnedByMe(procDir)) continue;
        if (ExeOf(procDir) == m_strExe) pids << pid;
    }
    return pids;
}

bool CMainProgramStopper::IsRunning() const {
    // Either sign is enough: a live holder of the channel counts as running even when no process
    // matches the executable path.
    return !FindProcesses().isEmpty() || CInstanceChannel::IsHeld(m_strServer);
}

bool CMainProgramStopper::WaitStopped(int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (IsRunning()) {
        if (deadline.hasExpired()) return false;
        if (m_idle) m_idle();
        // A pollMs of zero or less still sleeps 1 ms, so the loop never spins.
        QThread::msleep(ulong(qMax(1, m_timing.pollMs)));
    }
    return true;
}

CMainProgramStopper::Result CMainProgramStopper::Stop() {
    if (!IsRunning()) return NotRunning;
    if (CInstanceChannel::IsHeld(m_strServer))
        CInstanceChannel::Send(m_strServer, CInstanceChannel::CommandQuit, 3000);
    if (WaitStopped(m_timing.quitWaitMs)) return QuitOnRequest;
    // Only this user's processes running this folder's program, each checked again right before
    // the signal so that a number reused by another process in between is left alone.
    for (const qint64 pid : FindProcesses()) {
        const QString procDir = QStringLiteral("/proc/%1").arg(pid);
        if (OwnedByMe(procDir) && ExeOf(procDir) == m_strExe) ::kill(pid_t(pid), SIGTERM);
    }
    if (WaitStopped(m_timing.termWaitMs)) return StoppedBySignal;
    return StillRunning;
}
