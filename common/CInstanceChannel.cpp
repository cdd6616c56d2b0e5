#include "CInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Stripped(const QString& guidText) {
    QString s = guidText;
    s.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return s;
}

// A folder that only this user can enter: made by this user, no link, no one else's rights.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The user's folder for the channels' sockets. Taken from neither TMPDIR nor XDG_RUNTIME_DIR:
// two starts of one program folder must meet whatever their environment says.
QString UserRuntimeFolder() {
    const QByteArray uid = QByteArray::number(qulonglong(::getuid()));
    const QByteArray run = "/run/user/" + uid;
    if (IsPrivateFolder(run)) return QString::fromLocal8Bit(run);
    const QByteArray tmp = "/tmp/tqb-" + uid;
    ::mkdir(tmp.constData(), 0700);
    if (IsPrivateFolder(tmp)) return QString::fromLocal8Bit(tmp);
    return {};
}

std::unique_ptr<QLockFile> NewLock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);  // a lock of a dead process is stale at once
    return lock;
}

// IsHeld looks by taking a lock for a moment; a claim made in that moment waits this long
// rather than take the looker for a running copy.
constexpr int kProbeGraceMs = 300;

// Whether a live process holds the lock file; a folder that cannot take the file holds none.
bool HeldAt(const QString& path) {
    if (path.isEmpty()) return false;
    auto probe = NewLock(path);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

}  // namespace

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

QString CInstanceChannel::SocketPathOf(const QString& serverName) {
    const QString folder = UserRuntimeFolder();
    if (folder.isEmpty()) return {};
    // A socket's path has room for about a hundred bytes: a deep program folder is named by
    // its hash.
    const QByteArray hash =
        QCryptographicHash::hash(serverName.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return folder + QStringLiteral("/TQB-") + QString::fromLatin1(hash);
}

bool CInstanceChannel::Claim(const QString& serverName) {
    if (m_server) return true;
    const QString socket = SocketPathOf(serverName);
    if (socket.isEmpty()) return false;
    // The user's lock is always there to take; the program folder's lock keeps one copy per
    // folder also for starts of other users or on other machines. A folder that takes no file
    // at all keeps the user's lock alone (the start then reports the folder).
    auto userLock = NewLock(socket + QStringLiteral(".lock"));
    if (!userLock->tryLock(kProbeGraceMs)) return false;
    auto folderLock = NewLock(LockPathOf(serverName));
    if (!folderLock->tryLock(kProbeGraceMs)) {
        if (folderLock->error() == QLockFile::LockFailedError) return false;
        folderLock.reset();
    }
    // The locks are ours, so any socket file of that name was left by a process that is gone.
    QLocalServer::removeServer(socket);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socket)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
    m_lock = std::move(userLock);
    m_folderLock = std::move(folderLock);
    m_server = server;
    return true;
}

void CInstanceChannel::Release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    for (std::unique_ptr<QLockFile>* lock : {&m_folderLock, &m_lock}) {
        if (!*lock) continue;
        (*lock)->unlock();
        lock->reset();
    }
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
    QDeadlineTimer deadline(timeoutMs);
    const QString path = SocketPathOf(serverName);
    if (path.isEmpty()) return false;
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

bool CInstanceChannel::IsHeld(const QString& serverName) {
    const QString socket = SocketPathOf(serverName);
    return HeldAt(LockPathOf(serverName)) ||
           (!socket.isEmpty() && HeldAt(socket + QStringLiteral(".lock")));
}

bool CInstanceChannel::WaitUntilFree(const QString& serverName, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (IsHeld(serverName)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}
