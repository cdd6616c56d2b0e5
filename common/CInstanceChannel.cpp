#include "CInstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

namespace {

QString Stripped(const QString& guidText) {
    QString s = guidText;
    s.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return s;
}

}  // namespace

CInstanceChannel::CInstanceChannel(QObject* parent) : QObject(parent) {}

CInstanceChannel::~CInstanceChannel() { Release(); }

QString CInstanceChannel::ServerName(const QString& guidText, const QString& programDir) {
    QString dir = QFileInfo(programDir).canonicalFilePath();
    if (dir.isEmpty()) dir = QDir::cleanPath(QDir(programDir).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("TQB-%1-%2").arg(Stripped(guidText), QString::fromLatin1(hash));
}

QString CInstanceChannel::LockPathOf(const QString& serverName) {
    return QDir(QDir::tempPath()).filePath(serverName + QStringLiteral(".lock"));
}

bool CInstanceChannel::Claim(const QString& serverName) {
    if (m_server) return true;
    auto lock = std::make_unique<QLockFile>(LockPathOf(serverName));
    lock->setStaleLockTime(0);  // a lock of a dead process is stale at once
    if (!lock->tryLock(0)) return false;
    // The lock is ours, so any socket file of that name was left by a process that is gone.
    QLocalServer::removeServer(serverName);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
    m_lock = std::move(lock);
    m_server = server;
    return true;
}

void CInstanceChannel::Release() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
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
    QLocalSocket socket;
    socket.connectToServer(serverName);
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
    QLockFile probe(LockPathOf(serverName));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        return false;
    }
    return true;
}

bool CInstanceChannel::WaitUntilFree(const QString& serverName, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (IsHeld(serverName)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}
