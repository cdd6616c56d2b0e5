#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <memory>

// One running copy of a program per name: the first process to claim the name holds a kernel
// lock on a lock file in the program folder, and listens on a local socket in a folder only its
// user can enter; later processes find the lock taken and can send the first one a one-line
// command ("show", "quit") instead of starting a second copy. Only the program folder's lock
// decides who owns the name, and the kernel ends it with its process however that ends: a lock
// file that no live process holds gives way to the next claim, whatever its text says and
// whichever user left it, a socket left behind by a crashed process never blocks a new start,
// two processes starting together never both win, and no other user can block a start by
// making the socket's folder before it. Nothing depends on the environment (TMPDIR and the
// like), and a program folder of any depth works.
//
// The socket lies in the user's runtime folder (/run/user/<uid>, else /tmp/tqb-<uid>). Where
// that folder cannot be used safely (another user's, a symbolic link, open to others, not a
// folder), the holder listens in a fresh folder of its own (/tmp/tqb-<uid>-XXXXXX) and records
// the socket's path beside the lock; a sender follows that record only to a folder of its own
// user that nobody else may enter. Where even that cannot be made, the holder runs without
// taking commands.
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

    // Claims the name for this process and listens for commands where it safely can. False
    // when another live process holds the program folder's lock, that is another copy runs
    // from that folder, and when the lock file found there is one this user cannot even open
    // while a lock on it is listed, or where whether one is cannot be told (a claim inside a
    // process namespace of its own); nothing is then changed. A folder that takes no lock file at
    // all leaves the claim to the start, which reports the folder. Listens() tells whether
    // commands can reach this process.
    bool Claim(const QString& serverName);
    // After a failed claim: the path of the lock when something under its name that no claim
    // can lock (a folder with files in it) could not be replaced, so that whether another copy
    // runs cannot be told; empty when another copy runs.
    QString Blocking() const { return m_strBlocking; }
    // Gives the name up (done by the destructor too).
    void Release();
    bool IsClaimed() const { return m_bClaimed; }
    bool Listens() const { return m_server != nullptr; }
    // Where commands arrive; empty while none can.
    QString ListenPath() const;

    // Sends one command to the process holding the name and waits until it has read it.
    // False when nobody listens or the command could not be delivered in time.
    static bool Send(const QString& serverName, const QByteArray& command, int timeoutMs);
    // True when a live process holds the name.
    static bool IsHeld(const QString& serverName);
    // Waits until no live process holds the name; false on time-out.
    static bool WaitUntilFree(const QString& serverName, int timeoutMs);
    // The socket of the name in the user's runtime folder; empty when the user has none that
    // can be used safely.
    static QString SocketPathOf(const QString& serverName);
    // The lock file of the name in its program folder.
    static QString LockPathOf(const QString& serverName);
    // The file beside the lock that names the socket of a holder that could not use the
    // runtime folder.
    static QString RecordPathOf(const QString& serverName);

signals:
    // A command arrived from another process (trimmed, without the line end).
    void CommandReceived(const QString& command);

private:
    void OnNewConnection();
    void Listen(const QString& serverName);
    bool ListenAt(const QString& socketPath);
    void StopListening();

    class LockFile;

    std::unique_ptr<LockFile> m_folderLock;
    std::unique_ptr<LockFile> m_lock;  // beside the socket: no two listeners on one path
    QLocalServer* m_server = nullptr;
    QByteArray m_privateFolder;  // made for this claim when the runtime folder was unsafe
    QString m_strRecord;         // the record written for it
    QString m_strBlocking;
    bool m_bClaimed = false;
};
