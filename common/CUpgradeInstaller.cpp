#include "CUpgradeInstaller.h"

#include <QCryptographicHash>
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

bool PutsFileInPlace(const Step& step) { return step.kind != CInstallJournal::Drop; }

// A file of the package whose folder lies on another file system than the work folder (a
// folder of the program that is a link to another disk) cannot go in by one rename from the
// work folder. Before the commit point it is copied beside the files of that folder, under a
// name no package file can have, so that putting it in place is a rename there.
QString BesideName(const QString& path) {
    return QStringLiteral(".tqb-new-") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(16));
}

// The folders on the way to a package file inside the program folder, the nearest first.
QStringList FoldersOnTheWay(const Folders& f, const QString& path) {
    QStringList dirs;
    for (QString rel = ParentOf(path); rel != QStringLiteral("."); rel = ParentOf(rel))
        dirs << f.program + rel;
    return dirs;
}

// The nearest folder on the way to the file that is there: its own, or the one its missing
// folders will be made in.
QString NearestFolder(const Folders& f, const QString& path) {
    for (const QString& dir : FoldersOnTheWay(f, path))
        if (Exists(dir)) return dir;
    return QDir::cleanPath(f.program);
}

// The copies of the file waiting beside its folder's files (a whole one, or a part that a cut
// left), wherever on its way they were made.
QStringList BesideFiles(const Folders& f, const QString& path) {
    const QString name = BesideName(path);
    QStringList found;
    for (const QString& dir : FoldersOnTheWay(f, path))
        for (const QString& file : {dir + u'/' + name, dir + u'/' + name + QStringLiteral(".part")})
            if (Exists(file)) found << file;
    return found;
}

bool DeviceOf(const QString& path, dev_t* device) {
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0) return false;
    *device = st.st_dev;
    return true;
}

// What the owner can do about a file that could not be put in place, back or away; `where`
// is the folder concerned, or what stands in the way.
QString AdviceFor(int error, const QString& place) {
    const QString where = QDir::toNativeSeparators(QDir::cleanPath(place));
    if (error == ENOSPC || error == EDQUOT)
        return QString::fromUtf8("请在文件夹“%1”所在的磁盘上腾出空间后重新启动本程序。").arg(where);
    if (error == EACCES || error == EPERM || error == EROFS)
        return QString::fromUtf8("请确认文件夹“%1”可以写入后重新启动本程序。").arg(where);
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST)
        return QString::fromUtf8("请把妨碍安装的“%1”移走后重新启动本程序。").arg(where);
    return QString::fromUtf8("请排除上述问题后重新启动本程序。");
}

QString ReinstallAdvice(const QString& version) {
    return version.isEmpty()
               ? QString::fromUtf8("请用新版本的安装包重新安装本程序。")
               : QString::fromUtf8("请用版本 %1 的安装包重新安装本程序。").arg(version);
}

const QString kSyncFailed = QString::fromUtf8("无法把 %1 写入磁盘（%2）");

// The steps of a journal carried out forward (finish) or back (undo), each one safe to repeat
// after a cut: a step looks at the folder to see whether it was done.
class Changes {
public:
    explicit Changes(const Folders& f, const CInstallJournal& journal)
        : m_f(f), m_journal(journal) {}

    bool Forward(const Step& step) {
        const QString dest = m_f.program + step.path;
        if (step.kind == CInstallJournal::Drop) {
            // Whatever the record says, a library the programs in the folder load stays: a
            // record whose unpacked files are gone looks committed when it may not be.
            if (!Exists(dest) || LoadedLibraries(m_f, nullptr).contains(step.path)) return true;
            m_touched << ParentOf(dest);
            Cut();
            if (::unlink(Native(dest).constData()) != 0 && errno != ENOENT)
                // A library left behind takes room and nothing else: the new version is whole.
                logLine(QStringLiteral("升级安装：无法删除旧文件 %1（%2）")
                            .arg(step.path, LastSystemError()));
            return true;
        }
        QString from = WaitingFile(step);
        if (!Exists(from)) {
            if (IsInPlace(step)) return true;
            m_lost << step.path;
            return Failed(QString::fromUtf8("文件 %1 已不在 %2 中，无法放入")
                              .arg(step.path, QDir::toNativeSeparators(m_f.staged)),
                          ReinstallAdvice(m_journal.m_strTo), false);
        }
        if (step.kind == CInstallJournal::Swap && Exists(dest) && !Exists(m_f.kept + step.path) &&
            !Keep(step.path))
            return false;
        if (!QDir().mkpath(ParentOf(dest)))
            return FailedSys(QString::fromUtf8("无法创建文件夹 %1（%2）"), ParentOf(dest),
                             NearestFolder(m_f, step.path));
        m_touched << ParentOf(dest);
        Cut();
        const QString placeFailed = QString::fromUtf8("无法放入文件 %1（%2）");
        if (::rename(Native(from).constData(), Native(dest).constData()) != 0) {
            // A folder under the file's name is what has to go.
            if (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST)
                return FailedSys(placeFailed, step.path, dest);
            if (errno != EXDEV) return FailedSys(placeFailed, step.path, ParentOf(dest));
            // The unpacked copy of a file that went in from beside its folder stays until the
            // end; a record written before files waited there gets its copy now.
            if (!step.sha256.isEmpty() && IsInPlace(step)) return true;
            if (!StageBeside(step, from)) return false;
            from = WaitingFile(step);
            Cut();
            if (::rename(Native(from).constData(), Native(dest).constData()) != 0)
                return FailedSys(placeFailed, step.path, ParentOf(dest));
        }
        // Up to the commit point each change is on the disk before the next one.
        if (step.kind != CInstallJournal::Move && !SyncPath(ParentOf(dest)))
            return FailedSys(kSyncFailed, step.path, ParentOf(dest));
        return true;
    }

    bool Back(const Step& step) {
        const QString dest = m_f.program + step.path;
        if (step.kind == CInstallJournal::Swap) {
            const QString kept = m_f.kept + step.path;
            if (!Exists(kept)) return true;
            Cut();
            if (::rename(Native(kept).constData(), Native(dest).constData()) != 0)
                return FailedSys(QString::fromUtf8("无法恢复文件 %1（%2）"), step.path,
                                 ParentOf(dest));
        } else if (step.kind == CInstallJournal::Add) {
            if (Exists(m_f.staged + step.path) || !Exists(dest)) return true;
            // A file under that name that is not the one the install brought is not its own.
            if (!step.sha256.isEmpty() && CPackageManifest::Sha256Of(dest) != step.sha256)
                return true;
            Cut();
            if (::unlink(Native(dest).constData()) != 0 && errno != ENOENT)
                return FailedSys(QString::fromUtf8("无法删除文件 %1（%2）"), step.path,
                                 ParentOf(dest));
        } else {
            return true;
        }
        if (!SyncPath(ParentOf(dest))) return FailedSys(kSyncFailed, step.path, ParentOf(dest));
        return true;
    }

    // Copies every file whose folder lies on another file system beside that folder's files,
    // before anything of the install takes effect.
    bool StageAll(const QSet<QString>& beside) {
        for (const Step& step : m_journal.m_steps)
            if (beside.contains(step.path) && !StageBeside(step, m_f.staged + step.path))
                return false;
        return true;
    }

    // Every folder a step changed is on the disk and no copy waits beside a folder's files any
    // more; then the journal goes, and the work folder.
    bool Complete() {
        for (const Step& step : m_journal.m_steps) {
            if (!PutsFileInPlace(step)) continue;
            for (const QString& file : BesideFiles(m_f, step.path)) {
                m_touched << ParentOf(file);
                Cut();
                if (::unlink(Native(file).constData()) != 0 && errno != ENOENT)
                    return FailedSys(QString::fromUtf8("无法删除文件 %1（%2）"), file,
                                     ParentOf(file));
            }
        }
        for (const QString& dir : std::as_const(m_touched))
            if (!SyncPath(dir)) return FailedSys(kSyncFailed, dir, dir);
        Cut();
        if (::unlink(Native(m_f.journal).constData()) != 0 && errno != ENOENT)
            return FailedSys(QString::fromUtf8("无法删除安装记录 %1（%2）"), m_f.journal, m_f.work);
        SyncPath(m_f.work);
        Cut();
        if (!QDir(m_f.work).removeRecursively())
            logLine(QStringLiteral("升级安装：无法清除 %1").arg(m_f.work));
        return true;
    }

    // Whether a later start may still put in what failed: false when every failure was a file
    // whose unpacked copy is gone, which no start can bring back.
    bool CanRetry() const { return m_bRetry; }
    QStringList Lost() const { return m_lost; }
    QString Error() const { return m_strError; }
    QString Advice() const { return m_strAdvice; }

private:
    // Where the file the step puts in place waits: beside its folder's files, else unpacked.
    QString WaitingFile(const Step& step) const {
        for (const QString& file : BesideFiles(m_f, step.path))
            if (!file.endsWith(QStringLiteral(".part"))) return file;
        return m_f.staged + step.path;
    }
    // A step whose file waits nowhere went in already, unless the file in its place is not the
    // one the record names; without a checksum only the unpacked folder itself tells: an
    // install never removes it before its end.
    bool IsInPlace(const Step& step) const {
        if (step.sha256.isEmpty()) return IsRealDir(m_f.staged);
        return CPackageManifest::Sha256Of(m_f.program + step.path) == step.sha256;
    }
    bool StageBeside(const Step& step, const QString& from) {
        const QString dir = NearestFolder(m_f, step.path);
        const QString beside = dir + u'/' + BesideName(step.path);
        const QString part = beside + QStringLiteral(".part");
        m_touched << dir;
        Cut();
        QFile::remove(part);
        QFile copy(from);
        if (!copy.copy(part) || !SyncPath(part)) {
            const int error = errno;
            const QString why = copy.errorString();
            QFile::remove(part);
            return Failed(QString::fromUtf8("无法把文件 %1 复制到文件夹 %2（%3）")
                              .arg(step.path, QDir::toNativeSeparators(dir), why),
                          AdviceFor(error, dir));
        }
        if (::rename(Native(part).constData(), Native(beside).constData()) != 0 || !SyncPath(dir))
            return FailedSys(QString::fromUtf8("无法放入文件 %1（%2）"), step.path, dir);
        return true;
    }
    // The file about to be replaced stays reachable under the work folder until the end, so
    // an undo can put it back. A second name for the same file: nothing is copied.
    bool Keep(const QString& path) {
        const QString from = m_f.program + path;
        const QString kept = m_f.kept + path;
        if (!QDir().mkpath(ParentOf(kept)))
            return FailedSys(QString::fromUtf8("无法创建文件夹 %1（%2）"), ParentOf(kept),
                             m_f.work);
        Cut();
        if (::link(Native(from).constData(), Native(kept).constData()) != 0) {
            // A file system without second names: a copy, whole before it takes the name.
            const QString part = kept + QStringLiteral(".part");
            QFile::remove(part);
            if (!QFile::copy(from, part) || !SyncPath(part) ||
                ::rename(Native(part).constData(), Native(kept).constData()) != 0)
                return FailedSys(QString::fromUtf8("无法保留原来的文件 %1（%2）"), path, m_f.work);
        }
        if (!SyncPath(ParentOf(kept))) return FailedSys(kSyncFailed, path, m_f.work);
        return true;
    }
    // The first failure is the one the owner hears of; any failure but a lost file may go
    // away by itself.
    bool Failed(const QString& text, const QString& advice, bool retry = true) {
        if (m_strError.isEmpty()) {
            m_strError = text;
            m_strAdvice = advice;
        }
        m_bRetry = m_bRetry || retry;
        return false;
    }
    // A failure of the system: `text` takes the file and the system's reason; the advice is
    // for the folder named.
    bool FailedSys(const QString& text, const QString& file, const QString& folder) {
        const int error = errno;
        return Failed(text.arg(file, QString::fromLocal8Bit(std::strerror(error))),
                      AdviceFor(error, folder));
    }

    const Folders& m_f;
    const CInstallJournal& m_journal;
    QSet<QString> m_touched;
    QStringList m_lost;
    QString m_strError;
    QString m_strAdvice;
    bool m_bRetry = false;
};

bool IsCommitted(const Folders& f, const CInstallJournal& journal) {
    for (const Step& s : journal.m_steps) {
        if (s.kind != CInstallJournal::Commit) continue;
        if (Exists(f.staged + s.path)) return false;
        // Without its unpacked copy the main program went in only if it is the one recorded.
        return s.sha256.isEmpty() || CPackageManifest::Sha256Of(f.program + s.path) == s.sha256;
    }
    return false;
}

// Whether the main program can run as the record left it: every file that went in up to the
// commit point (the main program, its libraries, the upgrade program) is there, whole.
bool MainProgramWhole(const Folders& f, const CInstallJournal& journal) {
    for (const Step& s : journal.m_steps) {
        // The update scripts count as the main program's own: one that is missing would be
        // passed over, and the book would then store the new version without its changes.
        if (s.kind != CInstallJournal::Add && s.kind != CInstallJournal::Swap &&
            s.kind != CInstallJournal::Commit &&
            !s.path.startsWith(QLatin1String("UpdateScripts/")))
            continue;
        const QString path = f.program + s.path;
        if (!Exists(path)) return false;
        if (!s.sha256.isEmpty() && CPackageManifest::Sha256Of(path) != s.sha256) return false;
    }
    return true;
}

// Undoes the steps before the commit point, the last first: the old upgrade goes back before
// the libraries it does not need are removed.
bool Undo(Changes& changes, const CInstallJournal& journal) {
    for (qsizetype i = journal.m_steps.size() - 1; i >= 0; --i)
        if (!changes.Back(journal.m_steps.at(i))) return false;
    return true;
}

// Up to the commit point the first failure ends it (the caller undoes what was done); after it
// every step is tried, so that as much of the new version is in as can be.
bool Finish(Changes& changes, const CInstallJournal& journal, bool committed) {
    bool ok = true;
    for (const Step& step : journal.m_steps) {
        if (!changes.Forward(step)) {
            if (!committed) return false;
            ok = false;
        }
        if (step.kind == CInstallJournal::Commit) committed = true;
    }
    return ok;
}

// The files a folder of the install holds, relative to it (the package's list left out, and
// copies that a cut left unfinished where `parts` is false).
QSet<QString> FilesUnder(const QString& root, bool parts = true) {
    QSet<QString> files;
    if (!IsRealDir(root)) return files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(root).relativeFilePath(it.next());
        if (!CPackageManifest::IsInstallablePath(rel)) continue;
        if (parts || !rel.endsWith(QStringLiteral(".part"))) files << rel;
    }
    return files;
}

// A record that cannot be read is made again from the work folder: a file kept in old/ was
// replaced before the commit point, one still in new/ is not in place yet, and the package's
// list (where it has one) gives each file's checksum, also of those that went in. The old
// libraries to remove are not known: they stay.
bool Rebuild(const Folders& f, CInstallJournal* journal) {
    if (!IsRealDir(f.staged)) return false;
    CPackageManifest manifest;
    QFile list(f.staged + QLatin1String(CPackageManifest::FileName));
    const bool listed = list.open(QIODevice::ReadOnly) && manifest.Parse(list.readAll(), nullptr);
    const QSet<QString> kept = FilesUnder(f.kept, false);
    QSet<QString> paths = FilesUnder(f.staged) + kept;
    if (listed)
        for (const CPackageManifest::Entry& e : manifest.Entries()) paths << e.path;
    if (!paths.contains(kMain)) return false;
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    auto shaOf = [&](const QString& path) {
        const CPackageManifest::Entry* e = listed ? manifest.Find(path) : nullptr;
        return e ? e->sha256 : QByteArray();
    };
    QList<Step> before, programs, after;
    for (const QString& path : std::as_const(sorted)) {
        const CInstallJournal::Kind early =
            kept.contains(path) ? CInstallJournal::Swap : CInstallJournal::Add;
        if (path == kMain) continue;
        if (IsLibrary(path))
            before << Step{early, path, shaOf(path)};
        else if (path == kUpgrade)
            programs << Step{early, path, shaOf(path)};
        else
            after << Step{CInstallJournal::Move, path, shaOf(path)};
    }
    journal->m_steps = before + programs;
    journal->m_steps << Step{CInstallJournal::Commit, kMain, shaOf(kMain)};
    journal->m_steps << after;
    journal->m_strFrom.clear();
    journal->m_strTo = listed ? manifest.Version() : CPlatform::FileVersionOf(f.staged + kMain);
    return true;
}

// Whether the record contradicts the package's list where the files bear the list out: a step
// checksum that is not the list's while the file (unpacked, else in place) is the list's, a
// step for a file the package does not have, or a listed file waiting unpacked that no step
// puts in place. Such a record would undo a main program that went in, or leave files out.
// Without a list there is nothing to compare; where the files bear neither out, the record
// stands.
bool ContradictsList(const Folders& f, const CInstallJournal& journal) {
    CPackageManifest manifest;
    QFile list(f.staged + QLatin1String(CPackageManifest::FileName));
    if (!list.open(QIODevice::ReadOnly) || !manifest.Parse(list.readAll(), nullptr)) return false;
    auto fileOf = [&](const QString& path) {
        return Exists(f.staged + path) ? f.staged + path : f.program + path;
    };
    QSet<QString> recorded;
    for (const Step& s : journal.m_steps) {
        if (!PutsFileInPlace(s)) continue;
        recorded << s.path;
        const CPackageManifest::Entry* e = manifest.Find(s.path);
        if (!e) return true;
        if (!s.sha256.isEmpty() && s.sha256 != e->sha256 &&
            CPackageManifest::Sha256Of(fileOf(s.path)) == e->sha256)
            return true;
    }
    for (const CPackageManifest::Entry& e : manifest.Entries())
        if (!recorded.contains(e.path) && Exists(f.staged + e.path) &&
            CPackageManifest::Sha256Of(f.program + e.path) != e.sha256)
            return true;
    return false;
}

// An install left so that nothing can be finished or undone: it is given up, so that it
// stands in the way of no start and no next install, and the owner is told.
CUpgradeInstaller::Recovery GiveUp(const Folders& f, const CInstallJournal* journal,
                                   const QString& error) {
    CUpgradeInstaller::Recovery r;
    r.outcome = CUpgradeInstaller::Failed;
    r.committed = !Exists(f.staged + kMain);
    r.error = error;
    r.advice = QString::fromUtf8(
        "程序文件可能新旧混杂。如本程序仍是原来的版本，请重新升级；"
        "否则请用新版本的安装包重新安装本程序。");
    if (journal) {
        r.from = journal->m_strFrom;
        r.to = journal->m_strTo;
        // The copies beside the program's folders go with the record.
        Changes changes(f, *journal);
        if (changes.Complete()) {
            logLine(QStringLiteral("升级安装：%1，已放弃这次安装").arg(error));
            return r;
        }
    }
    if (QDir(f.work).removeRecursively())
        logLine(QStringLiteral("升级安装：%1，已放弃这次安装").arg(error));
    else
        logLine(QStringLiteral("升级安装：%1，且无法清除 %2").arg(error, f.work));
    return r;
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
            const int error = errno;
            r.outcome = CUpgradeInstaller::Failed;
            r.error = QString::fromUtf8("无法清除 %1（%2）")
                          .arg(work, QString::fromLocal8Bit(std::strerror(error)));
            r.advice = AdviceFor(error, f.upgrade);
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
            r.advice = AdviceFor(EACCES, f.work);
        }
        return r;
    }
    QFile file(f.journal);
    CInstallJournal journal;
    if (!file.open(QIODevice::ReadOnly) || !journal.Parse(file.readAll()) ||
        ContradictsList(f, journal)) {
        const QString damaged =
            QString::fromUtf8("安装记录 %1 已损坏").arg(QDir::toNativeSeparators(f.journal));
        if (!Rebuild(f, &journal))
            return GiveUp(f, nullptr, damaged + QString::fromUtf8("，安装包的文件也已不全"));
        logLine(QStringLiteral("升级安装：%1，按 %2 中的文件完成或撤销上次的安装")
                    .arg(damaged, f.work));
    }
    file.close();
    // Without its unpacked files, a record without checksums cannot tell what went in.
    if (!IsRealDir(f.staged) &&
        std::any_of(journal.m_steps.begin(), journal.m_steps.end(), [](const Step& s) {
            return s.kind == CInstallJournal::Commit && s.sha256.isEmpty();
        }))
        return GiveUp(
            f, &journal,
            QString::fromUtf8("安装文件夹 %1 已不在").arg(QDir::toNativeSeparators(f.staged)));
    r.from = journal.m_strFrom;
    r.to = journal.m_strTo;
    Changes changes(f, journal);
    const bool committed = IsCommitted(f, journal);
    const bool done =
        (committed ? Finish(changes, journal, true) : Undo(changes, journal)) && changes.Complete();
    const bool whole = done || !committed || MainProgramWhole(f, journal);
    // What no start can put in ends the install here, waiting would only stop the next one;
    // unless the main program itself lacks a file: it waits for the file to come back.
    const bool ended = !done && committed && !changes.CanRetry() && whole && changes.Complete();
    if (!done) {
        r.outcome = CUpgradeInstaller::Failed;
        r.committed = committed;
        r.error = changes.Error();
        r.advice = changes.Advice();
        r.mainProgramWhole = whole;
        r.lost = committed && !changes.CanRetry();
        logLine(QStringLiteral("升级安装：上次从 %1 到 %2 的安装被中断，未能%3：%4%5")
                    .arg(r.from, r.to, committed ? QStringLiteral("完成") : QStringLiteral("撤销"),
                         r.error,
                         ended ? QStringLiteral("；缺少的文件：%1，已放弃这次安装")
                                     .arg(changes.Lost().join(QStringLiteral("、")))
                               : QString()));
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

// What keeps a package file from taking its place (relative to the program folder; empty when
// nothing does): something other than a folder where its path needs one (a file, a link that
// leads nowhere), or a folder where the file itself goes.
QString InTheWay(const Folders& f, const QString& path) {
    const QStringList parts = path.split(u'/');
    QString at;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += parts.at(i);
        if (Exists(f.program + at) && !QFileInfo(f.program + at).isDir()) return at;
        at += u'/';
    }
    return IsRealDir(f.program + path) ? path : QString();
}

// What keeps a file from going in by one rename is found before anything changes: a folder
// on its way that may not be written, or one on another file system than the work folder
// (the file then waits beside that folder's files; the files the install replaces before its
// commit point lie beside the work folder and must not). `beside` gets the files that wait
// beside their folders.
bool CheckPlaces(const Folders& f, const CInstallJournal& journal, QSet<QString>* beside,
                 QString* error) {
    dev_t work = 0;
    if (!DeviceOf(f.staged, &work)) {
        *error = QString::fromUtf8("无法使用文件夹：%1（%2）").arg(f.staged, LastSystemError());
        return false;
    }
    for (const Step& step : journal.m_steps) {
        if (!PutsFileInPlace(step)) continue;
        const QString folder = NearestFolder(f, step.path);
        const QString shown = QDir::toNativeSeparators(folder);
        dev_t there = 0;
        if (::faccessat(AT_FDCWD, Native(folder).constData(), W_OK | X_OK, AT_EACCESS) != 0 ||
            !DeviceOf(folder, &there)) {
            *error = QString::fromUtf8(
                         "无法安装文件 %1：文件夹“%2”不能写入（%3）。"
                         "程序保持原来的版本，请确认该文件夹可以写入后重新升级")
                         .arg(step.path, shown, LastSystemError());
            return false;
        }
        if (there == work) continue;
        if (!step.path.contains(u'/')) {
            *error = QString::fromUtf8(
                         "无法安装文件 %1：文件夹 Upgrade 与程序目录不在同一个"
                         "文件系统上。程序保持原来的版本，请让 Upgrade 成为程序目录"
                         "中的普通文件夹后重新升级")
                         .arg(step.path);
            return false;
        }
        *beside << step.path;
    }
    return true;
}

bool Plan(const Folders& f, const CPackageManifest& manifest, CInstallJournal* journal,
          QString* error) {
    journal->m_strFrom = CPlatform::FileVersionOf(f.program + kMain);
    journal->m_strTo = manifest.Version();
    QList<Step> before, programs, after;
    for (const CPackageManifest::Entry& e : manifest.Entries()) {
        const QString blocking = InTheWay(f, e.path);
        if (!blocking.isEmpty()) {
            *error = QString::fromUtf8("程序目录中的“%1”妨碍安装文件 %2，请移走或改正后重新升级")
                         .arg(blocking, e.path);
            return false;
        }
        if (e.path == kMain) continue;
        const QString dest = f.program + e.path;
        const bool there = Exists(dest);
        // A file that is this version's already stays as it is.
        if (there && CPackageManifest::Sha256Of(dest) == e.sha256) continue;
        const CInstallJournal::Kind early = there ? CInstallJournal::Swap : CInstallJournal::Add;
        if (IsLibrary(e.path))
            before << Step{early, e.path, e.sha256};
        else if (e.path == kUpgrade)
            programs << Step{early, e.path, e.sha256};
        else
            after << Step{CInstallJournal::Move, e.path, e.sha256};
    }
    journal->m_steps = before + programs;
    journal->m_steps << Step{CInstallJournal::Commit, kMain, manifest.Find(kMain)->sha256};
    journal->m_steps << after;
    const QSet<QString> kept = LoadedLibraries(f, &manifest);
    QStringList dropped;
    for (const QString& name : LoadedLibraries(f, nullptr))
        if (IsLibrary(name) && !kept.contains(name) && !manifest.Find(name) &&
            Exists(f.program + name))
            dropped << name;
    dropped.sort();
    for (const QString& name : std::as_const(dropped))
        journal->m_steps << Step{CInstallJournal::Drop, name, {}};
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
    // An install given up for good no longer stands in the way; one a later start may still
    // finish or undo does, unless all it waits for is files that are gone: the package brings
    // them all again.
    if (left.outcome == Failed && Exists(f.work) && !left.lost)
        return fail(left.error + QStringLiteral("。") + left.advice);
    if (left.outcome == Failed && left.lost)
        logLine(QStringLiteral("升级安装：重新安装，代替上次缺少文件的安装"));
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
    QSet<QString> beside;
    const bool ready = Unpack(packagePath, f, timeoutMs, &text, &timedOut) &&
                       manifest.ReadStaged(f.staged, &text) && Plan(f, manifest, &journal, &text) &&
                       CheckPlaces(f, journal, &beside, &text);
    if (!ready || !SyncFolders(f.staged) || !WriteJournal(f, journal, &text)) {
        // Nothing in the program folder has changed. After a time-out the package's processes
        // may still write here; the next start clears what they leave.
        if (!timedOut) QDir(f.work).removeRecursively();
        return fail(text.isEmpty() ? QString::fromUtf8("无法写入安装包文件") : text);
    }
    logLine(QStringLiteral("升级安装：开始从版本 %1 安装版本 %2，%3 项更改")
                .arg(journal.m_strFrom, journal.m_strTo)
                .arg(journal.m_steps.size()));

    Changes changes(f, journal);
    if (!changes.StageAll(beside) || !Finish(changes, journal, false)) {
        const QString why = changes.Error();
        if (IsCommitted(f, journal)) {
            // What no start could put in ends the install here; the rest waits for the next.
            if (!changes.CanRetry() && MainProgramWhole(f, journal)) changes.Complete();
            return fail(QString::fromUtf8("新版本已经安装，但有些文件未能放入（%1）。%2")
                            .arg(why, changes.Advice()));
        }
        // Before the commit point nothing has taken effect: all of it goes back.
        Changes back(f, journal);
        if (!Undo(back, journal) || !back.Complete())
            return fail(QString::fromUtf8("安装失败（%1），也未能恢复原来的文件（%2）。%3")
                            .arg(why, back.Error(), back.Advice()));
        return fail(QString::fromUtf8("安装失败（%1），程序保持原来的版本").arg(why));
    }
    if (!changes.Complete()) return fail(changes.Error() + QStringLiteral("。") + changes.Advice());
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
            return QString::fromUtf8("上次升级时安装被中断，未能完成或撤销：%1。\r\n%2")
                .arg(recovery.error,
                     recovery.advice.isEmpty()
                         ? QString::fromUtf8("请确认程序目录可以写入后重新启动本程序。")
                         : recovery.advice);
        case Nothing:
        case Finished:
            break;
    }
    return {};
}
