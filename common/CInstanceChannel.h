#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running copy of a program per name: the first process to claim the name holds a lock
// file and listens on a local socket of that name; later processes find the lock taken and can
// send the first one a one-line command ("show", "quit") instead of starting a second copy.
// The lock (not the socket file) decides who owns the name, so a socket left behind by a crashed
// process never blocks a new start, and two processes starting together never both win.
class CInstanceChannel : public QObject {
    Q_OBJECT
public:
    // Commands understood by the programs of this system.
    static constexpr const char* CommandShow = "show";
    static constexpr const char* CommandQuit = "quit";

    explicit CInstanceChannel(QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // The channel name of a program installed in programDir: the mutex text (a GUID in braces)
    // and the folder, so copies in different folders run side by side.
    static QString ServerName(const QString& guidText, const QString& programDir);

    // Claims the name for this process and starts listening. False when another live process
    // holds it (or the socket cannot be made); nothing is then changed.
    bool Claim(const QString& serverName);
    // Gives the name up (done by the destructor too).
    void Release();
    bool IsClaimed() const { return m_server != nullptr; }

    // Sends one command to the process holding the name and waits until it has read it.
    // False when nobody listens or the command could not be delivered in time.
    static bool Send(const QString& serverName, const QByteArray& command, int timeoutMs);
    // True when a live process holds the name.
    static bool IsHeld(const QString& serverName);
    // Waits until no live process holds the name; false on time-out.
    static bool WaitUntilFree(const QString& serverName, int timeoutMs);

signals:
    // A command arrived from another process (trimmed, without the line end).
    void CommandReceived(const QString& command);

private:
    static QString LockPathOf(const QString& serverName);
    void OnNewConnection();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
