#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// One request as the server received it.
struct HttpRequest {
    QByteArray method;
    QByteArray target;  // path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The value of the first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// What the server answers.
struct HttpReply {
    enum Framing { ContentLength, Chunked, CloseDelimited };
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Framing framing = ContentLength;
    QList<QByteArray> chunks;    // Chunked: sent one by one (the body when empty)
    qint64 declaredLength = -1;  // ContentLength: a length to declare other than the body's
    int delayMs = 0;             // wait before anything is sent
    int pieceDelayMs = 0;        // wait before the body and between chunks
    bool drop = false;           // close the connection without an answer
};

// An HTTP/1.1 server on 127.0.0.1 with a free port, running on a thread of its own so that
// blocking clients can talk to it. It records every request and answers each with the
// scripted reply. One request per connection; the connection closes after the answer.
class LocalHttpServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Starts listening; with a certificate and key (PEM files) the server speaks HTTPS.
    bool start(const QString& certificateFile = QString(), const QString& keyFile = QString());
    quint16 port() const;
    // "http://127.0.0.1:<port>" (https for a TLS server) followed by the path.
    QString url(const QString& path = QStringLiteral("/")) const;

    // Every request gets this reply (200 "ok" until set).
    void setReply(const HttpReply& reply);
    // Or a reply made from the request; runs on the server's thread.
    void setHandler(Handler handler);

    QList<HttpRequest> requests() const;
    // Connections accepted so far, with or without a request.
    int connections() const;

    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

    class Worker;

private:
    std::unique_ptr<class QThread> m_thread;
    Worker* m_worker = nullptr;
    bool m_tls = false;
};
