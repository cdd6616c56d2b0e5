/*
 * Serves scripted HTTP/1.1 answers from a worker object that lives on a thread of its own. Its
 * listening server hands each accepted socket to the worker; with TLS on, the socket is a
 * QSslSocket already encrypting. Each socket buffers bytes until the header and the Content-Length
 * body are in, records the request, then sends the scripted reply or the handler's reply, with
 * optional delays, and closes. Public methods reach the server objects through blocking calls
 * queued onto that thread, and reach the recorded requests, counters and reply through the
 * worker's mutex.
 */
#include "LocalHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// Linear scan that returns the first match; an absent header gives an empty array, so a missing
// Content-Length reads as 0.
QByteArray HttpRequest::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {

class TlsCapableServer : public QTcpServer {
public:
    explicit TlsCapableServer(QObject* parent) : QTcpServer(parent) {}
    QSslCertificate certificate;
    QSslKey key;
    bool tls = false;

protected:
    // Without TLS the base class makes a plain socket. With TLS, encryption starts before the
    // socket is queued, so the worker sees it as a QTcpSocket that delivers decrypted bytes.
    void incomingConnection(qintptr descriptor) override {
        if (!tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that rejects the certificate just goes away.
        QObject::connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
        socket->startServerEncryption();
        addPendingConnection(socket);
    }
};

}  // namespace

class LocalHttpServer::Worker : public QObject {
public:
    // Parented to the worker, so moveToThread on the worker also moves the server, and deleting
    // the worker deletes the server.
    TlsCapableServer& server = *new TlsCapableServer(this);  // moves to the thread with us
    mutable QMutex mutex;
    QList<HttpRequest> requests;
    // Counted at accept time, so connections that never send a complete request are included.
    int connections = 0;
    HttpReply reply;
    Handler handler;

    Worker() {
        reply.body = "ok";
        // One newConnection signal may stand for several queued sockets, hence the drain loop.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) accept(s);
        });
    }

    void accept(QTcpSocket* socket) {
        {
            QMutexLocker lock(&mutex);
            ++connections;
        }
        // Shared so that the per-socket buffer and flag live on across readyRead calls of the
        // copied lambda. Once done is set, later bytes on the same connection are buffered but
        // never parsed.
        auto buffer = std::make_shared<QByteArray>();
        auto done = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, done] {
            *buffer += socket->readAll();
            if (*done) return;
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            HttpRequest request;
            // Lines are split on '\n' only; trimming strips each line's '\r'.
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // Lines without a colon, or starting with one, are not headers and are dropped.
                if (colon > 0)
                    request.headers.append(
                        {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            }
            const qsizetype length = request.header("Content-Length").toLongLong();
            // Example: "POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc" puts the blank line at
            // end=34, so the body needs 34+4+3=41 bytes, which is the full size.
            if (buffer->size() < end + 4 + length) return;  // the body is still coming
            request.body = buffer->mid(end + 4, length);
            *done = true;
            HttpReply answer;
            Handler make;
            {
                QMutexLocker lock(&mutex);
                requests.append(request);
                answer = reply;
                make = handler;
            }
            if (make) answer = make(request);
            respond(socket, answer);
        });
    }

    static QByteArray chunk(const QByteArray& data) {
        // The size is written in hex, so 26 bytes give "1a\r\n…\r\n".
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

    void respond(QTcpSocket* socket, const HttpReply& r) {
        QPointer<QTcpSocket> guard(socket);
        // With no delay the action runs at once. Otherwise the timer uses the socket as its
        // context and is dropped if the socket is destroyed; the guard also catches a socket
        // already removed by deleteLater after a disconnect.
        auto later = [](int ms, QObject* context, std::function<void()> f) {
            if (ms > 0)
                QTimer::singleShot(ms, context, std::move(f));
            else
                f();
        };
        later(r.delayMs, socket, [this, guard, r, later] {
            if (!guard) return;
            if (r.drop) {
                guard->abort();
                return;
            }
            QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
            for (const auto& h : r.headers) head += h.first + ": " + h.second + "\r\n";
            if (r.framing == HttpReply::ContentLength) {
                // A declared length different from the body lets a test send a false frame. For
                // example, declaredLength 10 with body "ok" sends 2 bytes and then closes.
                const qint64 declared = r.declaredLength >= 0 ? r.declaredLength : r.body.size();
                head += "Content-Length: " + QByteArray::number(declared) + "\r\n";
            } else if (r.framing == HttpReply::Chunked) {
                head += "Transfer-Encoding: chunked\r\n";
            }
            // Every answer closes the connection; for CloseDelimited this close is the only end of
            // the body.
            head += "Connection: close\r\n\r\n";
            guard->write(head);
            QList<QByteArray> pieces;
            if (r.framing == HttpReply::Chunked) {
                // Empty chunks are skipped because a zero-size chunk would end the chunked body
                // early; {"ab",""} sends "2\r\nab\r\n" and then the terminator.
                for (const QByteArray& c :
                     (r.chunks.isEmpty() ? QList<QByteArray>{r.body} : r.chunks))
                    if (!c.isEmpty()) pieces.append(chunk(c));
                pieces.append("0\r\n\r\n");
            } else if (!r.body.isEmpty()) {
                pieces.append(r.body);
            }
            sendPieces(guard, pieces, 0, r.pieceDelayMs);
        });
    }

    // Writes and flushes one piece per step, waiting delayMs before each, including the first.
    // After the last piece, disconnectFromHost lets pending writes finish before closing.
    void sendPieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int index, int delayMs) {
        if (!socket) return;
        if (index >= pieces.size()) {
            socket->disconnectFromHost();
            return;
        }
        auto send = [this, socket, pieces, index, delayMs] {
            if (!socket) return;
            socket->write(pieces[index]);
            socket->flush();
            sendPieces(socket, pieces, index + 1, delayMs);
        };
        if (delayMs > 0)
            QTimer::singleShot(delayMs, socket, send);
        else
            send();
    }
};

// The worker gets no parent so that it can be moved; the thread starts only after the move.
LocalHttpServer::LocalHttpServer() : m_thread(std::make_unique<QThread>()) {
    m_worker = new Worker;
    m_worker->moveToThread(m_thread.get());
    m_thread->start();
}

LocalHttpServer::~LocalHttpServer() {
    // The server and worker belong to the worker thread, so they are closed and deleted there; the
    // thread is stopped only after that call has returned.
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            m_worker->server.close();
            delete m_worker;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

// The PEM files are parsed on the caller's thread, and the key is read as RSA. Any failure returns
// false before TLS is switched on.
bool LocalHttpServer::start(const QString& certificateFile, const QString& keyFile) {
    bool ok = false;
    if (!certificateFile.isEmpty()) {
        QFile cert(certificateFile), key(keyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly)) return false;
        const QSslCertificate certificate(cert.readAll(), QSsl::Pem);
        const QSslKey privateKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
        if (certificate.isNull() || privateKey.isNull()) return false;
        m_tls = true;
        QMetaObject::invokeMethod(
            m_worker,
            [&] {
                m_worker->server.tls = true;
                m_worker->server.certificate = certificate;
                m_worker->server.key = privateKey;
            },
            Qt::BlockingQueuedConnection);
    }
    QMetaObject::invokeMethod(
        m_worker, [&] { ok = m_worker->server.listen(QHostAddress::LocalHost, 0); },
        Qt::BlockingQueuedConnection);
    return ok;
}

quint16 LocalHttpServer::port() const {
    // Stays 0 until listen has succeeded.
    quint16 p = 0;
    QMetaObject::invokeMethod(
        m_worker, [&] { p = m_worker->server.serverPort(); }, Qt::BlockingQueuedConnection);
    return p;
}

QString LocalHttpServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port())
        .arg(path);
}

void LocalHttpServer::setReply(const HttpReply& reply) {
    QMutexLocker lock(&m_worker->mutex);
    m_worker->reply = reply;
    // Clearing the handler makes this reply take effect; setHandler leaves the reply in place, but
    // it is unused while a handler is set.
    m_worker->handler = nullptr;
}

void LocalHttpServer::setHandler(Handler handler) {
    QMutexLocker lock(&m_worker->mutex);
    m_worker->handler = std::move(handler);
}

QList<HttpRequest> LocalHttpServer::requests() const {
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->requests;
}

int LocalHttpServer::connections() const {
    QMutexLocker lock(&m_worker->mutex);
    return m_worker->connections;
}

quint16 LocalHttpServer::closedPort() {
    // Takes a port the system chose, then releases it; if listening fails, port 1 is returned.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 1;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
