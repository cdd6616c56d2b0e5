#include "CUpgradeInstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CElfFile.h"
#include "CInstallJournal.h"
#include "CMainProgramStopper.h"
#include "CPackageManifest.h"
#include "CPlatform.h"
#include "CUpgradePackage.h"
#include "CZazizIva.h"

namespace {

using Step = CInstallJournal::Step;

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

QString LastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Before each change of the program folder: the test-only cut (TQB_INSTALL_CUT_AT), with
// TQB_INSTALL_CUT_KILL=1 a SIGKILL of the whole process group, as a log-out deals it.
void Cut() {
    static int changes = 0;
    ++changes;
    const int at = qEnvironmentVariableIntValue("TQB_INSTALL_CUT_AT");
    if (at <= 0 || changes != at) return;
    if (qEnvironmentVariableIntValue("TQB_INSTALL_CUT_KILL") == 1) ::kill(0, SIGKILL);
    ::_exit(CUpgradeInstaller::CutExitCode);
}

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0;
}

bool IsRealDir(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString ParentOf(const QString& path) { return QFileInfo(path).path(); }

// Asks the system to keep a file's or folder's data (a folder's: its names) on the disk.
bool SyncPath(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFolders(const QString& root) {
    bool ok = SyncPath(root);
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) ok = SyncPath(it.next()) && ok;
    return ok;
}

bool IsLibrary(const QString& path) {
    return !path.contains(u'/') && path.startsWith(QStringLiteral("lib")) &&
           path.contains(QStringLiteral(".so"));
}

const QString kMain = QLatin1String(CUpgradePackage::MainProgramName);
const QString kUpgrade = QLatin1String(CUpgradePackage::UpgradeProgramName);

// Where an install keeps its work, all inside the program folder's file system.
struct Folders {
    explicit Folders(const QString& programDir) {
        program = QDir(programDir).absolutePath() + u'/';
        upgrade = CUpgradePackage::FolderOf(program);
        work = CUpgradeInstaller::WorkFolderOf(program);
        staged = work + QStringLiteral("new/");
        kept = work + QStringLiteral("old/");
        journal = work + QStringLiteral("journal");
    }
    QString program, upgrade, work, staged, kept, journal;
};

// One install or recovery per program folder at a time. The descriptor is left open across
// exec on purpose: the processes that unpack a package hold the lock for as long as they run,
// so nobody clears their folder under them, even when the upgrade program is gone.
class FolderLock {
public:
    enum Result { Locked, Held, Unusable };
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Result Take(const QString& dir) {
        m_fd = ::open(Native(dir).constData(), O_RDONLY | O_DIRECTORY);
        if (m_fd < 0) return Unusable;
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return Locked;
        const bool held = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        return held ? Held : Unusable;
    }

private:
    int m_fd = -1;
};

// The libraries the main program and the upgrade program load, found the way the loader
// finds them beside the program ($ORIGIN): in the package first when `staged` is given.
QSet<QString> LoadedLibraries(const Folders& f, const CPackageManifest* staged) {
    QSet<QString> names;
    QStringList queue = {kMain, kUpgrade};
    while (!queue.isEmpty()) {
        const QString name = queue.takeFirst();
        QString path;
        if (staged && staged->Find(name))
            path = f.staged + name;
        else if (Exists(f.program + name))
            path = f.program + name;
        CElfFile elf;
        if (path.isEmpty() || !elf.Read(path)) continue;
        for (const QString& needed : elf.Needed()) {
            if (needed.contains(u'/') || names.contains(needed)) continue;
            names << needed;
            queue << needed;
        }
    }
    return names;
}

// The steps of a journal carried out forward (finish) or back (undo), each one safe to repeat
// after a cut: a step looks at the folder to see whether it was done.
class Changes {
public:
    explicit Changes(const Folders& f) : m_f(f) {}

    bool Forward(const Step& step) {
        const QString dest = m_f.program + step.path;
        if (step.kind == CInstallJournal::Drop) {
            // Whatever the record says, a library the programs in the folder load stays: a
            // record whose unpacked files are gone looks committed when it may not be.
            if (!Exists(dest) || LoadedLibraries(m_f, nullptr).contains(step.path)) return true;
            m_touched << ParentOf(dest);
            Cut();
            if (::unlink(Native(dest).constData()) == 0 || errno == ENOENT) return true;
            return Failed(
                QString::fromUtf8("无法删除旧文件 %1（%2）").arg(step.path, LastSystemError()));
        }
        const QString from = m_f.staged + step.path;
        if (!Exists(from)) return true;
        if (step.kind == CInstallJournal::Swap && Exists(dest) && !Exists(m_f.kept + step.path) &&
            !Keep(step.path))
            return false;
        if (!QDir().mkpath(ParentOf(dest)))
            return Failed(QString::fromUtf8("无法创建文件夹 %1").arg(ParentOf(dest)));
        m_touched << ParentOf(dest);
        Cut();
        if (::rename(Native(from).constData(), Native(dest).constData()) != 0)
            return Failed(
                QString::fromUtf8("无法放入文件 %1（%2）").arg(step.path, LastSystemError()));
        // Up to the commit point each change is on the disk before the next one.
        if (step.kind != CInstallJournal::Move && !SyncPath(ParentOf(dest)))
            return Failed(QString::fromUtf8("无法写入程序目录（%1）").arg(LastSystemError()));
        return true;
    }

    bool Back(const Step& step) {
        const QString dest = m_f.program + step.path;
        if (step.kind == CInstallJournal::Swap) {
            const QString kept = m_f.kept + step.path;
            if (!Exists(kept)) return true;
            Cut();
            if (::rename(Native(kept).constData(), Native(dest).constData()) != 0)
                return Failed(
                    QString::fromUtf8("无法恢复文件 %1（%2）").arg(step.path, LastSystemError()));
        } else if (step.kind == CInstallJournal::Add) {
            if (Exists(m_f.staged + step.path) || !Exists(dest)) return true;
            Cut();
            if (::unlink(Native(dest).constData()) != 0 && errno != ENOENT)
                return Failed(
                    QString::fromUtf8("无法删除文件 %1（%2）").arg(step.path, LastSystemError()));
        } else {
            return true;
        }
        if (!SyncPath(ParentOf(dest)))
            return Failed(QString::fromUtf8("无法写入程序目录（%1）").arg(LastSystemError()));
        return true;
    }

    // Every folder a step changed is on the disk; then the journal goes, and the work folder.
    bool Complete() {
        for (const QString& dir : std::as_const(m_touched))
            if (!SyncPath(dir))
                return Failed(QString::fromUtf8("无法写入程序目录（%1）").arg(LastSystemError()));
        Cut();
        if (::unlink(Native(m_f.journal).constData()) != 0 && errno != ENOENT)
            return Failed(QString::fromUtf8("无法删除安装记录（%1）").arg(LastSystemError()));
        SyncPath(m_f.work);
        Cut();
        if (!QDir(m_f.work).removeRecursively())
            logLine(QStringLiteral("升级安装：无法清除 %1").arg(m_f.work));
        return true;
    }

    QString Error() const { return m_strError; }

private:
    // The file about to be replaced stays reachable under the work folder until the end, so
    // an undo can put it back. A second name for the same file: nothing is copied.
    bool Keep(const QString& path) {
        const QString from = m_f.program + path;
        const QString kept = m_f.kept + path;
        if (!QDir().mkpath(ParentOf(kept)))
            return Failed(QString::fromUtf8("无法创建文件夹 %1").arg(ParentOf(kept)));
        Cut();
        if (::link(Native(from).constData(), Native(kept).constData()) != 0) {
            // A file system without second names: a copy, whole before it takes the name.
            const QString part = kept + QStringLiteral(".part");
            QFile::remove(part);
            if (!QFile::copy(from, part) || !SyncPath(part) ||
                ::rename(Native(part).constData(), Native(kept).constData()) != 0)
                return Failed(QString::fromUtf8("无法保留原来的文件 %1").arg(path));
        }
        if (!SyncPath(ParentOf(kept)))
            return Failed(QString::fromUtf8("无法写入程序目录（%1）").arg(LastSystemError()));
        return true;
    }
    bool Failed(const QString& text) {
        m_strError = text;
        return false;
    }

    const Folders& m_f;
    QSet<QString> m_touched;
    QString m_strError;
};

bool IsCommitted(const Folders& f, const CInstallJournal& journal) {
    const QString commit = journal.CommitPath();
    return !commit.isEmpty() && !Exists(f.staged + commit);
}

// Undoes the steps before the commit point, the last first: the old upgrade goes back before
// the libraries it does not need are removed.
bool Undo(Changes& changes, const CInstallJournal& journal) {
    for (qsizetype i = journal.m_steps.size() - 1; i >= 0; --i)
        if (!changes.Back(journal.m_steps.at(i))) return false;
    return true;
}

bool Finish(Changes& changes, const CInstallJournal& journal) {
    for (const Step& step : journal.m_steps)
        if (!changes.Forward(step)) return false;
    return true;
}

CUpgradeInstaller::Recovery RecoverLocked(const Folders& f) {
    CUpgradeInstaller::Recovery r;
    QString work = f.work;
    work.chop(1);
    if (!Exists(work)) return r;
    // An install only ever makes a real folder here. Anything else under its name (a link, to
    // the owner's backups say) goes as a name: what it leads to is never cleared.
    if (!IsRealDir(work)) {
        if (::unlink(Native(work).constData()) == 0) {
            logLine(QStringLiteral("升级安装：清除了不是文件夹的 %1").arg(work));
        } else {
            r.outcome = CUpgradeInstaller::Failed;
            r.error = QString::fromUtf8("无法清除 %1（%2）").arg(work, LastSystemError());
        }
        return r;
    }
    if (!Exists(f.journal)) {
        // An unpacking cut short: the program files were never touched.
        if (QDir(f.work).removeRecursively()) {
            logLine(QStringLiteral("升级安装：清除了上次未完成的安装包解压文件"));
        } else {
            r.outcome = CUpgradeInstaller::Failed;
            r.error = QString::fromUtf8("无法清除 %1").arg(f.work);
        }
        return r;
    }
    QFile file(f.journal);
    CInstallJournal journal;
    if (!file.open(QIODevice::ReadOnly) || !journal.Parse(file.readAll())) {
        r.outcome = CUpgradeInstaller::Failed;
        r.error = QString::fromUtf8("安装记录 %1 无法读取").arg(f.journal);
        // Every install stages the main program and its commit takes it away: without the
        // record a new main program that went in may still lack its data files.
        r.committed = !Exists(f.staged + kMain);
        logLine(QStringLiteral("升级安装：%1").arg(r.error));
        return r;
    }
    file.close();
    r.from = journal.m_strFrom;
    r.to = journal.m_strTo;
    Changes changes(f);
    const bool committed = IsCommitted(f, journal);
    const bool done =
        (committed ? Finish(changes, journal) : Undo(changes, journal)) && changes.Complete();
    if (!done) {
        r.outcome = CUpgradeInstaller::Failed;
        r.committed = committed;
        r.error = changes.Error();
        logLine(QStringLiteral("升级安装：上次从 %1 到 %2 的安装被中断，未能%3：%4")
                    .arg(r.from, r.to, committed ? QStringLiteral("完成") : QStringLiteral("撤销"),
                         r.error));
        return r;
    }
    r.outcome = committed ? CUpgradeInstaller::Finished : CUpgradeInstaller::Undone;
    logLine(
        committed
            ? QStringLiteral("升级安装：上次被中断的安装已完成，版本 %1 -> %2").arg(r.from, r.to)
            : QStringLiteral("升级安装：上次被中断的安装已撤销，仍为版本 %1（未升级到 %2）")
                  .arg(r.from, r.to));
    return r;
}

// Whether a package file can take its place: folders where its path needs them, and no
// folder where the file itself goes.
bool PlaceIsFree(const Folders& f, const QString& path) {
    const QStringList parts = path.split(u'/');
    QString at = f.program;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += parts.at(i);
        if (Exists(at) && !QFileInfo(at).isDir()) return false;
        at += u'/';
    }
    return !IsRealDir(f.program + path);
}

bool Plan(const Folders& f, const CPackageManifest& manifest, CInstallJournal* journal,
          QString* error) {
    journal->m_strFrom = CPlatform::FileVersionOf(f.program + kMain);
    journal->m_strTo = manifest.Version();
    QList<Step> before, programs, after;
    for (const CPackageManifest::Entry& e : manifest.Entries()) {
        if (!PlaceIsFree(f, e.path)) {
            *error = QString::fromUtf8("程序目录中的“%1”妨碍安装，请移走后重新升级").arg(e.path);
            return false;
        }
        if (e.path == kMain) continue;
        const QString dest = f.program + e.path;
        const bool there = Exists(dest);
        // A file that is this version's already stays as it is.
        if (there && CPackageManifest::Sha256Of(dest) == e.sha256) continue;
        if (IsLibrary(e.path))
            before << Step{there ? CInstallJournal::Swap : CInstallJournal::Add, e.path};
        else if (e.path == kUpgrade)
            programs << Step{there ? CInstallJournal::Swap : CInstallJournal::Add, e.path};
        else
            after << Step{CInstallJournal::Move, e.path};
    }
    journal->m_steps = before + programs;
    journal->m_steps << Step{CInstallJournal::Commit, kMain};
    journal->m_steps << after;
    const QSet<QString> kept = LoadedLibraries(f, &manifest);
    QStringList dropped;
    for (const QString& name : LoadedLibraries(f, nullptr))
        if (IsLibrary(name) && !kept.contains(name) && !manifest.Find(name) &&
            Exists(f.program + name))
            dropped << name;
    dropped.sort();
    for (const QString& name : std::as_const(dropped))
        journal->m_steps << Step{CInstallJournal::Drop, name};
    return true;
}

bool WriteJournal(const Folders& f, const CInstallJournal& journal, QString* error) {
    const QByteArray text = journal.ToText();
    const QString part = f.journal + QStringLiteral(".new");
    Cut();
    const int fd = ::open(Native(part).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size() &&
              ::fsync(fd) == 0;
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (ok) {
        Cut();
        ok = ::rename(Native(part).constData(), Native(f.journal).constData()) == 0 &&
             SyncPath(f.work);
    }
    if (!ok) *error = QString::fromUtf8("无法写入安装记录（%1）").arg(LastSystemError());
    return ok;
}

// Runs the package into the staging folder. timedOut: the package was stopped after the
// time allowed (processes it started may still be writing there).
bool Unpack(const QString& packagePath, const Folders& f, int timeoutMs, QString* error,
            bool* timedOut) {
    QProcess process;
    process.setWorkingDirectory(f.staged);
    process.setProcessChannelMode(QProcess::MergedChannels);
    QString prefix = f.staged;
    prefix.chop(1);
    process.start(QStringLiteral("sh"),
                  {QFileInfo(packagePath).absoluteFilePath(), QStringLiteral("--prefix=") + prefix,
                   QStringLiteral("--skip-license"), QStringLiteral("--exclude-subdir")});
    if (!process.waitForStarted(10000)) {
        *error = QString::fromUtf8("无法运行安装包：%1").arg(process.errorString());
        return false;
    }
    // The package never asks anything with these options; a closed input makes sure of it.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        *timedOut = true;
        *error = QString::fromUtf8("安装超时，未能完成安装");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        *error = QString::fromUtf8("安装包运行失败（退出码 %1）%2")
                     .arg(process.exitCode())
                     .arg(output.isEmpty() ? QString() : QStringLiteral("：") + output.right(200));
        return false;
    }
    return true;
}

}  // namespace

QString CUpgradeInstaller::WorkFolderOf(const QString& programDir) {
    return CUpgradePackage::FolderOf(programDir) + QStringLiteral("installing/");
}

bool CUpgradeInstaller::Install(const QString& packagePath, const QString& programDir,
                                int timeoutMs, QString* error, QString* version) {
    QString text;
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        logLine(QStringLiteral("升级安装失败：%1").arg(why));
        return false;
    };
    if (!QFileInfo(packagePath).isFile())
        return fail(QString::fromUtf8("找不到安装包：%1").arg(packagePath));
    if (!QFileInfo(programDir).isDir())
        return fail(QString::fromUtf8("找不到程序目录：%1").arg(QDir(programDir).absolutePath()));
    const Folders f(programDir);
    if (!QDir().mkpath(f.upgrade))
        return fail(QString::fromUtf8("无法创建文件夹：%1").arg(f.upgrade));
    FolderLock lock;
    switch (lock.Take(f.upgrade)) {
        case FolderLock::Locked:
            break;
        case FolderLock::Held:
            return fail(QString::fromUtf8("另一个升级正在安装，请稍后再试"));
        case FolderLock::Unusable:
            return fail(
                QString::fromUtf8("无法使用文件夹：%1（%2）").arg(f.upgrade, LastSystemError()));
    }
    const Recovery left = RecoverLocked(f);
    if (left.outcome == Failed) return fail(left.error);
    // A main program started after it was asked to quit would run while its files change; one
    // that starts from now on finds the folder locked and waits for the next start.
    if (CMainProgramStopper(f.program, QString()).IsRunning())
        return fail(QString::fromUtf8("主程序仍在运行，无法安装。请退出主程序后重新升级"));
    if (Exists(f.work) && !QDir(f.work).removeRecursively())
        return fail(QString::fromUtf8("无法清除 %1").arg(f.work));
    if (!QDir().mkpath(f.staged) || !QDir().mkpath(f.kept))
        return fail(QString::fromUtf8("无法创建文件夹：%1").arg(f.work));

    bool timedOut = false;
    CPackageManifest manifest;
    CInstallJournal journal;
    const bool ready = Unpack(packagePath, f, timeoutMs, &text, &timedOut) &&
                       manifest.ReadStaged(f.staged, &text) && Plan(f, manifest, &journal, &text);
    if (!ready || !SyncFolders(f.staged) || !WriteJournal(f, journal, &text)) {
        // Nothing in the program folder has changed. After a time-out the package's processes
        // may still write here; the next start clears what they leave.
        if (!timedOut) QDir(f.work).removeRecursively();
        return fail(text.isEmpty() ? QString::fromUtf8("无法写入安装包文件") : text);
    }
    logLine(QStringLiteral("升级安装：开始从版本 %1 安装版本 %2，%3 项更改")
                .arg(journal.m_strFrom, journal.m_strTo)
                .arg(journal.m_steps.size()));

    Changes changes(f);
    if (!Finish(changes, journal)) {
        const QString why = changes.Error();
        if (IsCommitted(f, journal))
            return fail(QString::fromUtf8("新版本已经安装，但有些文件未能放入（%1）。"
                                          "请确认程序目录可以写入后重新启动本程序，"
                                          "将继续完成安装。")
                            .arg(why));
        // Before the commit point nothing has taken effect: all of it goes back.
        Changes back(f);
        if (!Undo(back, journal) || !back.Complete())
            return fail(QString::fromUtf8("安装失败（%1），也未能恢复原来的文件（%2）。"
                                          "请重新启动本程序。")
                            .arg(why, back.Error()));
        return fail(QString::fromUtf8("安装失败（%1），程序保持原来的版本").arg(why));
    }
    if (!changes.Complete()) return fail(changes.Error());
    logLine(QStringLiteral("升级安装：已安装版本 %1").arg(journal.m_strTo));
    if (version) *version = journal.m_strTo;
    return true;
}

CUpgradeInstaller::Recovery CUpgradeInstaller::Recover(const QString& programDir) {
    const Folders f(programDir);
    // Nothing was ever downloaded or installed here.
    if (!QFileInfo(f.upgrade).isDir()) return {};
    FolderLock lock;
    const FolderLock::Result taken = lock.Take(f.upgrade);
    if (taken == FolderLock::Locked) return RecoverLocked(f);
    // Held: an install may have begun and not yet made its work folder.
    if (taken == FolderLock::Unusable && !Exists(f.work)) return {};
    Recovery r;
    r.outcome = taken == FolderLock::Held ? Busy : Failed;
    if (taken == FolderLock::Unusable)
        r.error = QString::fromUtf8("无法使用文件夹：%1（%2）").arg(f.upgrade, LastSystemError());
    logLine(taken == FolderLock::Held ? QStringLiteral("升级安装：另一个进程正在安装升级")
                                      : QStringLiteral("升级安装：%1").arg(r.error));
    return r;
}

QString CUpgradeInstaller::RecoveryText(const Recovery& recovery) {
    auto named = [](const QString& version) {
        return version.isEmpty() ? QString() : QStringLiteral("V") + version;
    };
    switch (recovery.outcome) {
        case Undone:
            return QString::fromUtf8(
                       "上次升级到新版本%1时安装被中断，程序已恢复为原来的版本%2，"
                       "账目和设置没有改动。\r\n如需升级，请重新升级。")
                .arg(named(recovery.to), named(recovery.from));
        case Busy:
            return QString::fromUtf8("升级程序正在安装新版本，请在安装完成后再打开本程序。");
        case Failed:
            return QString::fromUtf8(
                       "上次升级时安装被中断，未能完成或撤销（%1）。\r\n"
                       "请确认程序目录可以写入后重新启动本程序。")
                .arg(recovery.error);
        case Nothing:
        case Finished:
            break;
    }
    return {};
}
