#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The per-user folders in which the single-instance channel puts its sockets (run/user/<uid>,
// tmp/tqb-<uid>), moved below a folder of the test's own for the life of the object through
// the channel's test variables, so that a test can put them in any state without touching the
// machine's /run/user or /tmp. Processes started meanwhile inherit the place.
class PerUserFolders {
public:
    PerUserFolders() : m_root(QDir::tempPath() + QStringLiteral("/c-XXXXXX")) {
        // Short: a socket's path below it has room for about a hundred bytes.
        QDir().mkpath(m_root.path() + QStringLiteral("/run/user"));
        QDir().mkpath(TmpRoot());
        ::chmod(QFile::encodeName(TmpRoot()).constData(), 01777);
        qputenv("TQB_TEST_CHANNEL_ROOT", QFile::encodeName(m_root.path()));
        qunsetenv("TQB_TEST_CHANNEL_UID");
    }
    ~PerUserFolders() {
        qunsetenv("TQB_TEST_CHANNEL_ROOT");
        qunsetenv("TQB_TEST_CHANNEL_UID");
    }
    PerUserFolders(const PerUserFolders&) = delete;
    PerUserFolders& operator=(const PerUserFolders&) = delete;

    // The user the folders are named for and must belong to.
    uid_t Uid() const { return m_uid; }
    // Tells the channel that its user is another one than the one that runs the test: every
    // folder the test makes then belongs, to the channel's eyes, to someone else.
    void TakeAnotherUid() {
        m_uid = ::getuid() + 1;
        qputenv("TQB_TEST_CHANNEL_UID", QByteArray::number(qulonglong(m_uid)));
    }
    QString Root() const { return m_root.path(); }
    QString TmpRoot() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString Runtime() const {
        return m_root.path() + QStringLiteral("/run/user/") + QString::number(m_uid);
    }
    QString Tmp() const { return TmpRoot() + QStringLiteral("/tqb-") + QString::number(m_uid); }
    // The fresh folders of holders that could not use the per-user folders.
    QStringList PrivateFolders() const {
        return QDir(TmpRoot()).entryList({QStringLiteral("tqb-%1-*").arg(m_uid)},
                                         QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // Takes tmp away: not even a fresh folder can be made.
    bool RemoveTmp() { return QDir(TmpRoot()).removeRecursively(); }

private:
    QTemporaryDir m_root;
    uid_t m_uid = ::getuid();
};

// What a path is: its kind, rights, owner and, for a link, its target; "" when it is not there.
inline QString StateOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QStringLiteral("%1 %2 %3 %4")
        .arg(st.st_mode, 0, 8)
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(S_ISLNK(st.st_mode) ? QFile::symLinkTarget(path) : QString());
}

// The ways a per-user folder in /tmp cannot be used safely. Each makes the state before the
// program starts; false when it could not.
struct UnsafeFolderCase {
    const char* what;
    std::function<bool(PerUserFolders& places)> make;
};

inline bool MakeFolder(const QString& path, mode_t mode) {
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

inline std::vector<UnsafeFolderCase> UnsafeTmpFolders() {
    return {
        {"another user's",
         [](PerUserFolders& places) {
             // Given away for real where the test may; otherwise the channel is told it runs
             // for another user than the folder's owner.
             if (::geteuid() != 0) places.TakeAnotherUid();
             if (!MakeFolder(places.Tmp(), 0700)) return false;
             return ::geteuid() != 0 ||
                    ::chown(QFile::encodeName(places.Tmp()).constData(), 4242, 4242) == 0;
         }},
        {"a symbolic link to a folder of the user's own",
         [](PerUserFolders& places) {
             const QString target = places.Root() + QStringLiteral("/elsewhere");
             return MakeFolder(target, 0700) && QFile::link(target, places.Tmp());
         }},
        {"open to everybody",
         [](PerUserFolders& places) { return MakeFolder(places.Tmp(), 0777); }},
        {"writable by the group",
         [](PerUserFolders& places) { return MakeFolder(places.Tmp(), 0770); }},
        {"a plain file",
         [](PerUserFolders& places) {
             // With only the owner's rights, as a folder of the user's own would have.
             QFile file(places.Tmp());
             return file.open(QIODevice::WriteOnly) && file.write("x") == 1 &&
                    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
         }},
    };
}
