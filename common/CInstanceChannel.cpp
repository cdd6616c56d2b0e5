#include "CInstanceChannel.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString Stripped(const QString& guidText) {
    QString s = guidText;
    s.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return s;
}

// Where the per-user folders are looked for: under the file system's root, for this user.
// Only tests change them, to put a per-user folder in a given state (another user's, a link,
// open to others) without touching the machine's own: TQB_TEST_CHANNEL_ROOT names a folder
// that stands for the root and, only together with it, TQB_TEST_CHANNEL_UID the user whose
// folders they are.
struct PerUserPlaces {
    QByteArray root;
    uid_t uid;
};

PerUserPlaces Places() {
    PerUserPlaces places{qgetenv("TQB_TEST_CHANNEL_ROOT"), ::getuid()};
    if (places.root.isEmpty()) return places;
    bool number = false;
    const uint uid = qEnvironmentVariable("TQB_TEST_CHANNEL_UID").toUInt(&number);
    if (number) places.uid = uid;
    return places;
}

// A folder that only the given user can enter: theirs, no link, no one else's rights.
bool IsPrivateFolder(const QByteArray& path, uid_t uid) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid &&
           (st.st_mode & 077) == 0;
}

// The user's folder for the channels' sockets. Taken from neither TMPDIR nor XDG_RUNTIME_DIR:
// two starts of one program folder must meet whatever their environment says.
QString UserRuntimeFolder() {
    const PerUserPlaces places = Places();
    const QByteArray uid = QByteArray::number(qulonglong(places.uid));
    const QByteArray run = places.root + "/run/user/" + uid;
    if (IsPrivateFolder(run, places.uid)) return QFile::decodeName(run);
    const QByteArray tmp = places.root + "/tmp/tqb-" + uid;
    ::mkdir(tmp.constData(), 0700);
    if (IsPrivateFolder(tmp, places.uid)) return QFile::decodeName(tmp);
    return {};
}

// A fresh folder for one holder whose runtime folder cannot be used: made in one step with
// only the owner's rights, so nobody else can have made it or have a way in.
QByteArray NewPrivateFolder() {
    const PerUserPlaces places = Places();
    QByteArray path =
        places.root + "/tmp/tqb-" + QByteArray::number(qulonglong(places.uid)) + "-XXXXXX";
    return ::mkdtemp(path.data()) ? path : QByteArray();
}

// A socket's path has room for about a hundred bytes: a deep program folder is named by its
// hash.
QString SocketFileName(const QString& serverName) {
    const QByteArray hash =
        QCryptographicHash::hash(serverName.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("TQB-") + QString::fromLatin1(hash);
}

// The socket a holder recorded beside its lock: followed only when the record is this user's
// own file and names this name's socket in a folder made as NewPrivateFolder makes them that
// still belongs to this user alone. Empty otherwise.
QString RecordedSocket(const QString& serverName) {
    const QByteArray record = QFile::encodeName(CInstanceChannel::RecordPathOf(serverName));
    const int fd = ::open(record.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    QByteArray text(512, '\0');
    ssize_t size = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        size = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (size <= 0) return {};
    text.truncate(int(size));
    const QByteArray socket = text.trimmed();
    const QString path = QFile::decodeName(socket);
    const QFileInfo info(path);
    static const QRegularExpression folderName(QStringLiteral("^tqb-[0-9]+-[A-Za-z0-9]{6}$"));
    if (size_t(socket.size()) >= sizeof(sockaddr_un{}.sun_path) || !info.isAbsolute() ||
        QDir::cleanPath(path) != path || info.fileName() != SocketFileName(serverName) ||
        !folderName.match(QFileInfo(info.path()).fileName()).hasMatch() ||
        !IsPrivateFolder(QFile::encodeName(info.path()), ::getuid()))
        return {};
    return path;
}

// A record whose holder is gone goes, and with it the folder it names.
void ClearRecord(const QString& serverName) {
    if (const QString socket = RecordedSocket(serverName); !socket.isEmpty()) {
        QFile::remove(socket);
        QFile::remove(socket + QStringLiteral(".lock"));
        QDir().rmdir(QFileInfo(socket).path());
    }
    QFile::remove(CInstanceChannel::RecordPathOf(serverName));
}

bool WriteRecord(const QString& recordPath, const QString& socket) {
    const QByteArray path = QFile::encodeName(recordPath);
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray text = QFile::encodeName(socket) + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        return false;
    }
    return true;
}

// The sockets a sender tries, the holder's record first.
QStringList SocketPaths(const QString& serverName) {
    QStringList paths;
    if (const QString recorded = RecordedSocket(serverName); !recorded.isEmpty()) paths << recorded;
    const QString usual = CInstanceChannel::SocketPathOf(serverName);
    if (!usual.isEmpty() && !paths.contains(usual)) paths << usual;
    return paths;
}

// IsHeld looks by taking a lock for a moment; a claim made in that moment waits this long
// rather than take the looker for a running copy.
constexpr int kProbeGraceMs = 300;

// Whether the path still names the file open at fd.
bool StillNames(const QByteArray& path, int fd) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whether /proc is that of the machine's first process namespace. Only there does /proc/locks
// list the locks of every process: one mounted for another namespace (a sandbox, a container)
// leaves out the locks of the processes outside it, a copy running there among them.
bool ProcListsEveryLock() {
    // The number the kernel gives the first process namespace, for good.
    constexpr ino_t kInitialPidNamespace = 0xEFFFFFFCU;
    struct stat st {};
    return ::stat("/proc/self/ns/pid", &st) == 0 && st.st_ino == kInitialPidNamespace;
}

// Whether any process holds a lock on the file with this inode number: for a file this user
// cannot open, /proc/locks lists the locks of every user. Only the inode number is compared, so
// that a file system naming another device for a lock than for its file errs towards "held";
// so does a list that cannot be read or that leaves out other namespaces' locks.
bool AnyLockOn(ino_t inode) {
    if (!ProcListsEveryLock()) return true;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return true;
    // Each lock names its file as <major>:<minor>:<inode>.
    const QByteArray suffix = ':' + QByteArray::number(qulonglong(inode));
    for (const QByteArray& line : locks.readAll().split('\n'))
        for (const QByteArray& word : line.simplified().split(' '))
            if (word.count(':') == 2 && word.endsWith(suffix)) return true;
    return false;
}

// Whether a live process holds the lock file; a folder without the file holds none, and
// neither does anything under its name that is not a file (no claim can lock one).
bool HeldAt(const QString& path) {
    if (path.isEmpty()) return false;
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(file.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT && AnyLockOn(st.st_ino);
    const bool held =
        ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Held by a claim that clears the name of a lock of what no claim can lock: it looks, then
// acts by the name, and no other claim may clear it in between (and remove the lock file a
// third claim made in the name meanwhile). A kernel lock on the folder of the lock, taken for a
// moment; where it cannot be had in time, the guard is not held.
class NameGuard {
public:
    explicit NameGuard(const QByteArray& file) {
        const qsizetype slash = file.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? file.left(slash) : QByteArray(slash == 0 ? "/" : ".");
        m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0) return;
        const QDeadlineTimer deadline(2000);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            QThread::msleep(1);
        }
    }
    ~NameGuard() {
        if (m_fd >= 0) ::close(m_fd);
    }
    NameGuard(const NameGuard&) = delete;
    NameGuard& operator=(const NameGuard&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// What a claim killed while it cleared the name left beside the lock: the file it put aside
// (another user's that it took the name from, or its own not yet swapped in). No claim clears
// the name while the guard is held, so every such file then is a leftover; the files are
// listed first, so that a start finding none takes no guard.
void RemoveLeftAside(const QByteArray& file) {
    const QFileInfo lock(QFile::decodeName(file));
    const QString prefix = lock.fileName() + QStringLiteral(".tqb-");
    QStringList left =
        QDir(lock.path())
            .entryList({prefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
    static const QRegularExpression aside(QStringLiteral("^[0-9]+-[0-9a-f]+$"));
    left.removeIf([&](const QString& n) { return !aside.match(n.mid(prefix.size())).hasMatch(); });
    if (left.isEmpty()) return;
    const NameGuard guard(file);
    if (!guard.Held()) return;
    for (const QString& name : left)
        ::unlink(QFile::encodeName(lock.path() + QLatin1Char('/') + name).constData());
}

bool SendTo(const QString& path, const QByteArray& command, const QDeadlineTimer& deadline) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return false;
    socket.write(command.trimmed() + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    // The holder answers once it has taken the command.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

}  // namespace

// A lock file held through the kernel (flock): the lock goes with its process however that
// ends, and programs the process starts do not inherit it. The file's text only tells a reader
// who holds it; what decides is whether a live process holds the lock.
class CInstanceChannel::LockFile {
public:
    enum Outcome { Taken, Held, NoFile, Blocked };

    // Takes the lock of the file at path, made when missing; waits up to graceMs while another
    // process holds it. NoFile when the file is missing and cannot be made; Blocked when
    // something under its name can be neither locked nor replaced (a folder with files in it).
    static Outcome Take(const QString& path, int graceMs, std::unique_ptr<LockFile>* taken);
    ~LockFile();

private:
    LockFile(int fd, const QByteArray& path) : m_fd(fd), m_path(path) {}
    enum Cleared { TryAgain, Replaced, StillHeld, NotCleared };
    // Clears the name of something no claim can lock: TryAgain once it is free (or holds a file
    // that can be locked after all), Replaced with a fresh lock file of this claim, locked at fd,
    // in place of another user's file that nobody holds, StillHeld when a live process holds
    // that file, NotCleared when it cannot go.
    static Cleared Clear(const QByteArray& file, int* fd);
    // The holder's process, program and computer, in the layout that earlier versions of the
    // programs read, so that one of them meeting the file judges its holder alike.
    void WriteHolder() const;

    int m_fd;
    QByteArray m_path;
};

CInstanceChannel::LockFile::Outcome CInstanceChannel::LockFile::Take(
    const QString& path, int graceMs, std::unique_ptr<LockFile>* taken) {
    const QByteArray file = QFile::encodeName(path);
    const QDeadlineTimer grace(graceMs);
    for (;;) {
        // Open to everybody when made, so that whoever may start the program from this folder
        // can lock it for writing, also on a network share where only a file opened for
        // writing takes an exclusive lock.
        int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        bool locked = false;
        if (fd >= 0) {
            ::fchmod(fd, 0666);
        } else if (errno != EEXIST) {
            return NoFile;
        } else {
            fd = ::open(file.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // Another user's file: locally a lock needs no more than reading it.
            if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
                fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) {
                if (grace.hasExpired()) return Held;
                continue;
            }
            struct stat st {};
            if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd);
                fd = -1;
            }
            // A folder, a link or a pipe under the lock's name, or another user's file that this
            // user cannot open: no claim can lock it, and only a live process's lock may keep the
            // name.
            if (fd < 0) {
                switch (Clear(file, &fd)) {
                    case Replaced:
                        locked = true;
                        break;
                    case TryAgain:
                        if (grace.hasExpired()) return Held;
                        continue;
                    case StillHeld:
                        if (grace.hasExpired()) return Held;
                        QThread::msleep(10);
                        continue;
                    case NotCleared:
                        return Blocked;
                }
            }
        }
        if (!locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            ::close(fd);
            if (!busy || grace.hasExpired()) return Held;
            QThread::msleep(10);
            continue;
        }
        // A holder gives its file up by removing it while it still holds the lock: a lock
        // taken on a file that the path no longer names decides nothing.
        if (!StillNames(file, fd)) {
            ::close(fd);
            if (grace.hasExpired()) return Held;
            continue;
        }
        RemoveLeftAside(file);
        taken->reset(new LockFile(fd, file));
        (*taken)->WriteHolder();
        return Taken;
    }
}

CInstanceChannel::LockFile::Cleared CInstanceChannel::LockFile::Clear(const QByteArray& file,
                                                                      int* fd) {
    const NameGuard guard(file);
    if (!guard.Held()) return NotCleared;
    struct stat st {};
    if (::lstat(file.constData(), &st) != 0) return errno == ENOENT ? TryAgain : NotCleared;
    // Nothing a claim makes or locks: it goes by its name, and the name is free again.
    if (S_ISDIR(st.st_mode)) return ::rmdir(file.constData()) == 0 ? TryAgain : NotCleared;
    if (!S_ISREG(st.st_mode)) return ::unlink(file.constData()) == 0 ? TryAgain : NotCleared;
    // A file this user can open meanwhile is locked the usual way, and one that went meanwhile
    // (its holder ended) leaves the name free.
    if (const int probe = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        probe >= 0 || (errno != EACCES && errno != EPERM)) {
        if (probe >= 0) ::close(probe);
        return TryAgain;
    }
    if (AnyLockOn(st.st_ino)) return StillHeld;
    // Another user's file that nobody holds. Its owner's start may lock it at any moment without
    // this guard, so it is swapped in one step for a fresh file of this claim, already locked:
    // from then on the owner's start finds its file no longer under the name. A lock the owner
    // took before that keeps the name.
    const QByteArray aside = file + ".tqb-" + QByteArray::number(qlonglong(::getpid())) + '-' +
                             QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const int own =
        ::open(aside.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (own < 0) return NotCleared;
    ::fchmod(own, 0666);
    ::flock(own, LOCK_EX | LOCK_NB);
    if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, file.constData(), RENAME_EXCHANGE) !=
        0) {
        const bool gone = errno == ENOENT;
        ::unlink(aside.constData());
        ::close(own);
        return gone ? TryAgain : NotCleared;
    }
    // Only the file judged above may go: its holder may have ended meanwhile and the owner's
    // next start, which takes no guard, put a fresh file of its own under the name, locked.
    struct stat out {};
    const bool judged =
        ::lstat(aside.constData(), &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
    const bool held = judged && AnyLockOn(st.st_ino);
    if (!judged || held || ::unlink(aside.constData()) != 0) {
        if (::renameat2(AT_FDCWD, aside.constData(), AT_FDCWD, file.constData(), RENAME_EXCHANGE) ==
            0)
            ::unlink(aside.constData());
        ::close(own);
        return !judged ? TryAgain : held ? StillHeld : NotCleared;
    }
    *fd = own;
    return Replaced;
}

void CInstanceChannel::LockFile::WriteHolder() const {
    struct stat st {};
    // Never through a second name of the file, nor into a file this user may not write.
    if ((::fcntl(m_fd, F_GETFL) & O_ACCMODE) != O_RDWR || ::fstat(m_fd, &st) != 0 ||
        st.st_nlink != 1)
        return;
    const QByteArray text = QByteArray::number(qlonglong(::getpid())) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(m_fd, 0) == 0) (void)!::pwrite(m_fd, text.constData(), size_t(text.size()), 0);
}

CInstanceChannel::LockFile::~LockFile() {
    // Removed while still held, so that a claim that opened it meanwhile finds it gone.
    if (StillNames(m_path, m_fd)) ::unlink(m_path.constData());
    ::close(m_fd);
}

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent) {}

CInstanceChannel::~CInstanceChannel() { Release(); }

QString CInstanceChannel::ServerName(const QString& guidText, const QString& programDir) {
    QString dir = QFileInfo(programDir).canonicalFilePath();
    if (dir.isEmpty()) dir = QDir::cleanPath(QDir(programDir).absolutePath());
    return QDir(dir).filePath(QStringLiteral(".TQB-%1").arg(Stripped(guidText)));
}

QString CInstanceChannel::LockPathOf(const QString& serverName) {
    return serverName + QStringLiteral(".lock");
}

QString CInstanceChannel::RecordPathOf(const QString& serverName) {
    return serverName + QStringLiteral(".socket");
}

QString CInstanceChannel::SocketPathOf(const QString& serverName) {
    const QString folder = UserRuntimeFolder();
    if (folder.isEmpty()) return {};
    return folder + QLatin1Char('/') + SocketFileName(serverName);
}

QString CInstanceChannel::ListenPath() const {
    return m_server ? m_server->fullServerName() : QString();
}

bool CInstanceChannel::Claim(const QString& serverName) {
    if (m_bClaimed) return true;
    m_strBlocking.clear();
    std::unique_ptr<LockFile> folderLock;
    switch (LockFile::Take(LockPathOf(serverName), kProbeGraceMs, &folderLock)) {
        case LockFile::Held:
            return false;
        case LockFile::Blocked:
            m_strBlocking = LockPathOf(serverName);
            return false;
        case LockFile::Taken:
        case LockFile::NoFile:
            break;
    }
    m_folderLock = std::move(folderLock);
    m_bClaimed = true;
    if (m_folderLock) ClearRecord(serverName);
    Listen(serverName);
    return true;
}

void CInstanceChannel::Listen(const QString& serverName) {
    if (const QString usual = SocketPathOf(serverName); !usual.isEmpty() && ListenAt(usual)) return;
    // Only the holder of the program folder's lock may write the record that later starts
    // follow.
    if (!m_folderLock) return;
    m_privateFolder = NewPrivateFolder();
    if (m_privateFolder.isEmpty()) return;
    const QString socket =
        QFile::decodeName(m_privateFolder) + QLatin1Char('/') + SocketFileName(serverName);
    if (ListenAt(socket) && WriteRecord(RecordPathOf(serverName), socket)) {
        m_strRecord = RecordPathOf(serverName);
        return;
    }
    StopListening();
}

bool CInstanceChannel::ListenAt(const QString& socketPath) {
    std::unique_ptr<LockFile> lock;
    if (LockFile::Take(socketPath + QStringLiteral(".lock"), kProbeGraceMs, &lock) !=
        LockFile::Taken)
        return false;
    // The lock is ours, so any socket file of that name was left by a process that is gone.
    QLocalServer::removeServer(socketPath);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
    m_lock = std::move(lock);
    m_server = server;
    return true;
}

void CInstanceChannel::StopListening() {
    // The record first, so that no later start follows it into a folder that is going.
    if (!m_strRecord.isEmpty()) QFile::remove(m_strRecord);
    m_strRecord.clear();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    m_lock.reset();
    if (!m_privateFolder.isEmpty()) ::rmdir(m_privateFolder.constData());
    m_privateFolder.clear();
}

void CInstanceChannel::Release() {
    StopListening();
    m_folderLock.reset();
    m_bClaimed = false;
}

void CInstanceChannel::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QString command = QString::fromUtf8(socket->readLine()).trimmed();
                socket->write("ok\n");
                socket->flush();
                if (!command.isEmpty()) emit CommandReceived(command);
            }
        });
    }
}

bool CInstanceChannel::Send(const QString& serverName, const QByteArray& command, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (const QString& path : SocketPaths(serverName))
        if (SendTo(path, command, deadline)) return true;
    return false;
}

bool CInstanceChannel::IsHeld(const QString& serverName) {
    if (HeldAt(LockPathOf(serverName))) return true;
    for (const QString& path : SocketPaths(serverName))
        if (HeldAt(path + QStringLiteral(".lock"))) return true;
    return false;
}

bool CInstanceChannel::WaitUntilFree(const QString& serverName, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (IsHeld(serverName)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}
