#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running copy of a program per name: the first process to claim the name holds a lock
// file in the program folder and one in the user's runtime folder, and listens on a local
// socket there; later processes find a lock taken and can send the first one a one-line
// command ("show", "quit") instead of starting a second copy. The locks (not the socket file)
// decide who owns the name, so a socket left behind by a crashed process never blocks a new
// start, and two processes starting together never both win. Nothing depends on the
// environment (TMPDIR and the like), and a program folder of any depth works.
class CInstanceChannel : public QObject {
    Q_OBJECT
public:
    // Commands understood by the programs of this system.
    static constexpr const char* CommandShow = "show";
    static constexpr const char* CommandQuit = "quit";

    explicit CInstanceChannel(QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // The channel name of a program installed in programDir: the mutex text (a GUID in braces)
    // and the folder, so copies in different folders run side by side. It is the path of the
    // lock in the program folder without ".lock".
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
    // The socket of the name in the user's runtime folder; empty when the user has none.
    static QString SocketPathOf(const QString& serverName);
    // The lock file of the name in its program folder.
    static QString LockPathOf(const QString& serverName);

signals:
    // A command arrived from another process (trimmed, without the line end).
    void CommandReceived(const QString& command);

private:
    void OnNewConnection();

    std::unique_ptr<QLockFile> m_lock;  // the user's
    std::unique_ptr<QLockFile> m_folderLock;
    QLocalServer* m_server = nullptr;
};
