#include "CInstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

#include "InstallKit.h"
#include "LockHolder.h"
#include "PerUserFolders.h"
#include "PermissionsBind.h"

namespace {

QString FreshName() {
    return CInstanceChannel::ServerName(QUuid::createUuid().toString(), QDir::tempPath());
}

// Runs the event loop until the flag is set or the time is up.
bool SpinUntil(const std::atomic<bool>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

// A command sent as another start sends it, while this process's event loop runs so that a
// holder in it can answer.
bool SendFromAnotherStart(const QString& name, const char* command, int timeoutMs) {
    std::atomic<bool> done{false};
    std::atomic<bool> delivered{false};
    std::thread sender([&] {
        delivered = CInstanceChannel::Send(name, command, timeoutMs);
        done = true;
    });
    SpinUntil(done, 2 * timeoutMs);
    sender.join();
    QCoreApplication::processEvents();
    return delivered;
}

// Whether /proc lists the locks of every process, as it does in the machine's first process
// namespace; elsewhere (a container) a file this user cannot open is taken for held.
bool ProcListsEveryLock() {
    struct stat st {};
    return ::stat("/proc/self/ns/pid", &st) == 0 && st.st_ino == 0xEFFFFFFCU;
}

}  // namespace

TEST(InstanceChannel, NamesDependOnFolderAndGuid) {
    QTemporaryDir a, b;
    const QString guid = "{4A7C19E2_6B30_4F85_A1D4_2E9C70B3F516}";
    EXPECT_EQ(CInstanceChannel::ServerName(guid, a.path()),
              CInstanceChannel::ServerName(guid, a.path() + "/"));
    EXPECT_NE(CInstanceChannel::ServerName(guid, a.path()),
              CInstanceChannel::ServerName(guid, b.path()));
    EXPECT_FALSE(CInstanceChannel::ServerName(guid, a.path()).contains('{'));
    EXPECT_NE(CInstanceChannel::ServerName(guid, a.path()),
              CInstanceChannel::ServerName("{00000000_0000_0000_0000_000000000000}", a.path()));
}

TEST(InstanceChannel, OnlyOneHolderAndTheNameIsFreedOnRelease) {
    const QString name = FreshName();
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    {
        // Made open to every user whatever the umask says: another user's start may have to
        // open it for writing to lock it, as a network share asks.
        const mode_t umask = ::umask(077);
        CInstanceChannel first;
        const bool claimed = first.Claim(name);
        ::umask(umask);
        ASSERT_TRUE(claimed);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(CInstanceChannel::LockPathOf(name)).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 0777, 0666u);
        EXPECT_TRUE(CInstanceChannel::IsHeld(name));
        CInstanceChannel second;
        EXPECT_FALSE(second.Claim(name));
        EXPECT_FALSE(second.IsClaimed());
        EXPECT_FALSE(CInstanceChannel::WaitUntilFree(name, 100));
    }
    EXPECT_TRUE(CInstanceChannel::WaitUntilFree(name, 30000));
    CInstanceChannel again;
    EXPECT_TRUE(again.Claim(name));
}

// IsHeld looks by taking each lock for a moment: a copy that claims the name in that moment
// must still get it, not take the looker for a running copy and quit.
TEST(InstanceChannel, AClaimWhileSomeoneLooksStillSucceeds) {
    const QString name = FreshName();
    for (const QString& lockPath :
         {CInstanceChannel::LockPathOf(name),
          CInstanceChannel::SocketPathOf(name) + QStringLiteral(".lock")}) {
        SCOPED_TRACE(lockPath.toStdString());
        std::atomic<bool> taken{false};
        std::atomic<bool> claiming{false};
        // A look as IsHeld takes it: a shared lock on the file, if there is one.
        QFile(lockPath).open(QIODevice::WriteOnly);
        std::thread looker([&] {
            QFile look(lockPath);
            if (!look.open(QIODevice::ReadOnly) || ::flock(look.handle(), LOCK_SH | LOCK_NB) != 0)
                return;
            taken = true;
            while (!claiming) std::this_thread::yield();
        });
        while (!taken) std::this_thread::yield();
        claiming = true;
        CInstanceChannel channel;
        EXPECT_TRUE(channel.Claim(name));
        EXPECT_EQ(channel.ListenPath(), CInstanceChannel::SocketPathOf(name));
        looker.join();
    }
}

TEST(InstanceChannel, CommandsReachTheHolder) {
    const QString name = FreshName();
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
    EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandQuit, 30000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "quit");
}

TEST(InstanceChannel, SendingToNobodyFailsFast) {
    QElapsedTimer timer;
    timer.start();
    // Nobody to wait for: it fails without waiting out its time-out.
    EXPECT_FALSE(CInstanceChannel::Send(FreshName(), "show", 60000));
    EXPECT_LT(timer.elapsed(), 60000);
}

// The name belongs to the program folder: a start told of another temporary folder finds the
// holder all the same, and a folder deeper than a socket's path may be still has its channel.
// The lock lies in the program folder itself, so a start of another user meets it too.
TEST(InstanceChannel, TheFolderDecidesWhateverTheTemporaryFolderAndHoweverDeep) {
    QTemporaryDir root;
    const QString deep = root.filePath(QString(80, 'a') + "/" + QString(80, 'b'));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString guid = QUuid::createUuid().toString();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    QTemporaryDir tmpA, tmpB;
    qputenv("TMPDIR", tmpA.path().toLocal8Bit());
    const QString name = CInstanceChannel::ServerName(guid, deep);
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    EXPECT_TRUE(QDir(deep).entryList(QDir::Files | QDir::Hidden).join(' ').contains(".lock"));
    qputenv("TMPDIR", tmpB.path().toLocal8Bit());
    EXPECT_EQ(CInstanceChannel::ServerName(guid, deep), name);
    EXPECT_TRUE(CInstanceChannel::IsHeld(name));
    CInstanceChannel second;
    EXPECT_FALSE(second.Claim(name));
    QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
    EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 5000));
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    holder.Release();
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    EXPECT_TRUE(QDir(deep).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

namespace {

// Where a holder listens, as the tests name it.
enum class Place { Runtime, Tmp, Private };

// The holder's state after its claim: where it listens, and the record that leads later starts
// to a fresh folder of its own.
void ExpectListensAt(const CInstanceChannel& holder, const QString& name,
                     const PerUserFolders& places, Place place) {
    const QString folder = QFileInfo(holder.ListenPath()).path();
    const QString record = CInstanceChannel::RecordPathOf(name);
    switch (place) {
        case Place::Runtime:
            EXPECT_EQ(folder, places.Runtime());
            EXPECT_FALSE(QFileInfo::exists(record));
            break;
        case Place::Tmp:
            EXPECT_EQ(folder, places.Tmp());
            EXPECT_FALSE(QFileInfo::exists(record));
            break;
        case Place::Private: {
            EXPECT_EQ(places.PrivateFolders(), QStringList{QFileInfo(folder).fileName()});
            EXPECT_EQ(QFileInfo(folder).path(), places.TmpRoot());
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(st.st_uid, ::getuid());
            QFile file(record);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QFile::encodeName(holder.ListenPath()) + "\n");
            break;
        }
    }
}

}  // namespace

// Wherever its per-user folder stands, the first claim of a program folder takes the name and
// a second start reaches it; an unsafe per-user folder is left as it is and never used.
TEST(InstanceChannel, EveryPerUserFolderLeavesTheNameToTheProgramFolder) {
    struct Case {
        const char* what;
        std::function<bool(PerUserFolders& places)> make;
        Place place;
    };
    std::vector<Case> cases = {
        {"none yet", [](PerUserFolders&) { return true; }, Place::Tmp},
        {"a runtime folder of the user's own",
         [](PerUserFolders& places) { return MakeFolder(places.Runtime(), 0700); }, Place::Runtime},
        {"a runtime folder open to others",
         [](PerUserFolders& places) { return MakeFolder(places.Runtime(), 0755); }, Place::Tmp},
    };
    for (const UnsafeFolderCase& unsafe : UnsafeTmpFolders())
        cases.push_back({unsafe.what, unsafe.make, Place::Private});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        PerUserFolders places;
        ASSERT_TRUE(c.make(places));
        const QString unsafe = places.Tmp();
        const QString before = StateOf(unsafe);
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        {
            CInstanceChannel holder;
            ASSERT_TRUE(holder.Claim(name));
            ASSERT_TRUE(holder.Listens());
            ExpectListensAt(holder, name, places, c.place);
            if (c.place == Place::Private) EXPECT_EQ(StateOf(unsafe), before);
            CInstanceChannel second;
            EXPECT_FALSE(second.Claim(name));
            EXPECT_TRUE(CInstanceChannel::IsHeld(name));
            QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
            EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 30000));
            EXPECT_EQ(spy.count(), 1);
        }
        EXPECT_FALSE(CInstanceChannel::IsHeld(name));
        EXPECT_TRUE(places.PrivateFolders().isEmpty());
        EXPECT_TRUE(QDir(program.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
        if (c.place == Place::Private) EXPECT_EQ(StateOf(unsafe), before);
    }
}

// Where no folder for a socket can be made at all, the claim still belongs to the program
// folder's lock: the holder runs without taking commands, a second start finds it held.
TEST(InstanceChannel, WithoutAnyPlaceForASocketTheFolderStillDecides) {
    QTemporaryDir program;
    PerUserFolders places;
    ASSERT_TRUE(places.RemoveTmp());
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    EXPECT_TRUE(holder.IsClaimed());
    EXPECT_FALSE(holder.Listens());
    EXPECT_TRUE(holder.ListenPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CInstanceChannel::RecordPathOf(name)));
    CInstanceChannel second;
    EXPECT_FALSE(second.Claim(name));
    EXPECT_TRUE(CInstanceChannel::IsHeld(name));
    EXPECT_FALSE(CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 2000));
    holder.Release();
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    EXPECT_TRUE(second.Claim(name));
}

// The lock beside a socket only keeps two listeners off one path: held by someone else, it
// makes the holder listen elsewhere, never take itself for a second copy.
TEST(InstanceChannel, ASocketsLockHeldElsewhereIsNoSecondCopy) {
    QTemporaryDir program;
    PerUserFolders places;
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    QLockFile other(CInstanceChannel::SocketPathOf(name) + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    ASSERT_TRUE(holder.Listens());
    ExpectListensAt(holder, name, places, Place::Private);
    EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 30000));
}

bool Rewrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// A later start follows the record only to a socket of this name in a fresh folder that
// belongs to its own user alone; any other record leads nowhere, even to a holder that would
// answer there.
TEST(InstanceChannel, ARecordIsFollowedOnlyIntoAFolderOfTheUsersOwn) {
    struct Case {
        const char* what;
        bool needsRoot;
        // Changes what the holder made; given the record and the socket's path.
        std::function<bool(const QString& record, const QString& socket)> change;
        bool followed;
    } cases[] = {
        {"as the holder made it", false, [](const QString&, const QString&) { return true; }, true},
        {"the folder open to others", false,
         [](const QString&, const QString& socket) {
             return ::chmod(QFile::encodeName(QFileInfo(socket).path()).constData(), 0707) == 0;
         },
         false},
        {"the folder a link to the holder's", false,
         [](const QString&, const QString& socket) {
             const QString folder = QFileInfo(socket).path();
             const QString moved = folder + QStringLiteral("-moved");
             return QFile::rename(folder, moved) && QFile::link(moved, folder);
         },
         false},
        {"the record a link to a copy of it", false,
         [](const QString& record, const QString&) {
             const QString copy = record + QStringLiteral("-copy");
             return QFile::copy(record, copy) && QFile::remove(record) && QFile::link(copy, record);
         },
         false},
        {"the path with a step back", false,
         [](const QString& record, const QString& socket) {
             const QFileInfo info(socket);
             const QString folder = QFileInfo(info.path()).fileName();
             return Rewrite(
                 record,
                 QFile::encodeName(info.path() + "/../" + folder + "/" + info.fileName()) + "\n");
         },
         false},
        {"a folder of another name", false,
         [](const QString& record, const QString& socket) {
             const QFileInfo info(socket);
             const QString other = QFileInfo(info.path()).path() + QStringLiteral("/other");
             return QFile::rename(info.path(), other) &&
                    Rewrite(record, QFile::encodeName(other + "/" + info.fileName()) + "\n");
         },
         false},
        {"a socket of another name", false,
         [](const QString& record, const QString& socket) {
             const QString other = QFileInfo(socket).path() + "/TQB-" + QString(32, '0');
             return QFile::rename(socket, other) &&
                    Rewrite(record, QFile::encodeName(other) + "\n");
         },
         false},
        {"the folder another user's", true,
         [](const QString&, const QString& socket) {
             return ::chown(QFile::encodeName(QFileInfo(socket).path()).constData(), 4242, 4242) ==
                    0;
         },
         false},
        {"the record another user's", true,
         [](const QString& record, const QString&) {
             return ::chown(QFile::encodeName(record).constData(), 4242, 4242) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files can be given away only by the superuser.
        if (c.needsRoot && ::geteuid() != 0) continue;
        QTemporaryDir program;
        PerUserFolders places;
        ASSERT_TRUE(UnsafeTmpFolders().back().make(places));
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        CInstanceChannel holder;
        ASSERT_TRUE(holder.Claim(name));
        ASSERT_TRUE(holder.Listens());
        ASSERT_TRUE(c.change(CInstanceChannel::RecordPathOf(name), holder.ListenPath()));
        QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
        EXPECT_EQ(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 5000), c.followed);
        EXPECT_EQ(spy.count(), c.followed ? 1 : 0);
    }
}

// A fresh folder left behind by a holder that ended without giving its name up goes with its
// record at the next claim, wherever that claim listens.
TEST(InstanceChannel, APlaceLeftByAHolderThatIsGoneIsCleared) {
    for (const bool usableNow : {false, true}) {
        SCOPED_TRACE(usableNow ? "the per-user folder usable now" : "the per-user folder unsafe");
        QTemporaryDir program;
        PerUserFolders places;
        ASSERT_TRUE(UnsafeTmpFolders().back().make(places));
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        const QString record = CInstanceChannel::RecordPathOf(name);
        QString socket;
        {
            CInstanceChannel gone;
            ASSERT_TRUE(gone.Claim(name));
            socket = gone.ListenPath();
        }
        // What a holder that was killed leaves: its folder, a dead socket, its lock, the record.
        const QString left = QFileInfo(socket).path();
        ASSERT_TRUE(MakeFolder(left, 0700));
        for (const QString& file : {socket, socket + ".lock"}) ASSERT_TRUE(Rewrite(file, "x"));
        ASSERT_TRUE(Rewrite(record, QFile::encodeName(socket) + "\n"));
        if (usableNow) ASSERT_TRUE(QFile::remove(places.Tmp()));
        CInstanceChannel holder;
        ASSERT_TRUE(holder.Claim(name));
        ASSERT_TRUE(holder.Listens());
        EXPECT_EQ(StateOf(left), QString());
        ExpectListensAt(holder, name, places, usableNow ? Place::Tmp : Place::Private);
        EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 30000));
    }
}

namespace {

// A start in a folder whose lock file no live process holds: it takes the name, holds it
// against a second claim, and leaves the folder as clean as it found it.
void ExpectTakenOver(const QString& name) {
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    EXPECT_TRUE(CInstanceChannel::IsHeld(name));
    CInstanceChannel second;
    EXPECT_FALSE(second.Claim(name));
    holder.Release();
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    EXPECT_FALSE(QFileInfo::exists(CInstanceChannel::LockPathOf(name)));
}

}  // namespace

// Only a live process keeps the name, whatever the lock file it leaves says: a file without
// text (a power cut right after a start), one of another computer's process, or one that is
// not text at all gives way to the next start, which a later start then reaches.
TEST(InstanceChannel, ALockFileThatNoLiveProcessHoldsGivesWay) {
    const struct {
        const char* what;
        QByteArray text;
    } cases[] = {
        {"empty", {}},
        {"another computer's", "4242\nTQBMain\nanother-computer\n"},
        {"not text", QByteArray("\0\xff\xfe\n\n", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        PerUserFolders places;
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        ASSERT_TRUE(Rewrite(CInstanceChannel::LockPathOf(name), c.text));
        {
            CInstanceChannel holder;
            ASSERT_TRUE(holder.Claim(name));
            ASSERT_TRUE(holder.Listens());
            CInstanceChannel second;
            EXPECT_FALSE(second.Claim(name));
            QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
            EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 30000));
            EXPECT_EQ(spy.count(), 1);
        }
        EXPECT_FALSE(CInstanceChannel::IsHeld(name));
        EXPECT_TRUE(QDir(program.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty());
    }
}

// Another process holding the lock keeps the name while it lives, though its file says
// nothing; killed, it keeps it no longer.
TEST(InstanceChannel, ALiveHolderKeepsTheNameUntilItIsKilled) {
    QTemporaryDir program;
    PerUserFolders places;
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    LockHolder other(CInstanceChannel::LockPathOf(name));
    ASSERT_TRUE(other.Holds());
    CInstanceChannel channel;
    EXPECT_FALSE(channel.Claim(name));
    EXPECT_TRUE(CInstanceChannel::IsHeld(name));
    EXPECT_FALSE(CInstanceChannel::WaitUntilFree(name, 100));
    other.Kill();
    EXPECT_TRUE(CInstanceChannel::WaitUntilFree(name, 30000));
    EXPECT_TRUE(channel.Claim(name));
}

// What can stand under the lock's name instead of a lock file, made there by the given maker;
// false when it could not be made (the name is taken, say).
struct Obstacle {
    const char* what;
    std::function<bool(const QByteArray& path)> make;
};

const Obstacle kObstacles[] = {
    {"a lock file left behind",
     [](const QByteArray& p) {
         return ::close(::open(p, O_WRONLY | O_CREAT | O_EXCL, 0644)) == 0;
     }},
    {"an empty folder", [](const QByteArray& p) { return ::mkdir(p, 0755) == 0; }},
    {"a link that leads nowhere", [](const QByteArray& p) { return ::symlink("gone", p) == 0; }},
    {"a pipe", [](const QByteArray& p) { return ::mkfifo(p, 0644) == 0; }},
};

// The program folder's entries but the ones given.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Something no claim can lock under the lock's name (a folder, a link, a pipe) was made by
// whatever, not by a copy that runs: the next start takes the name over, while a later start
// finds it held and reaches the holder. Only the name goes: what a link leads to stays. A folder
// with files in it cannot go; the claim then says so instead of taking it for a running copy,
// and leaves it as it is.
TEST(InstanceChannel, SomethingElseUnderTheLocksNameGivesWay) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("the owner's file");
    ASSERT_TRUE(Rewrite(target, "kept"));
    std::vector<Obstacle> cases(std::begin(kObstacles) + 1, std::end(kObstacles));
    cases.push_back({"a link to a file elsewhere", [&](const QByteArray& p) {
                         return ::symlink(QFile::encodeName(target).constData(), p) == 0;
                     }});
    for (const Obstacle& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        PerUserFolders places;
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        ASSERT_TRUE(c.make(QFile::encodeName(CInstanceChannel::LockPathOf(name))));
        EXPECT_FALSE(CInstanceChannel::IsHeld(name));
        {
            CInstanceChannel holder;
            ASSERT_TRUE(holder.Claim(name));
            EXPECT_TRUE(holder.Blocking().isEmpty());
            EXPECT_TRUE(QFileInfo(CInstanceChannel::LockPathOf(name)).isFile());
            EXPECT_TRUE(CInstanceChannel::IsHeld(name));
            CInstanceChannel second;
            EXPECT_FALSE(second.Claim(name));
            EXPECT_TRUE(second.Blocking().isEmpty());
            QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);
            EXPECT_TRUE(SendFromAnotherStart(name, CInstanceChannel::CommandShow, 30000));
            EXPECT_EQ(spy.count(), 1);
        }
        EXPECT_FALSE(CInstanceChannel::IsHeld(name));
        EXPECT_EQ(EntriesOf(program.path()), QStringList());
        EXPECT_EQ(InstallKit::ReadFile(target), "kept");
    }

    QTemporaryDir program;
    PerUserFolders places;
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    const QString lock = CInstanceChannel::LockPathOf(name);
    ASSERT_TRUE(QDir().mkpath(lock) && Rewrite(lock + "/inside", "the owner's"));
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    CInstanceChannel blocked;
    EXPECT_FALSE(blocked.Claim(name));
    EXPECT_EQ(blocked.Blocking(), lock);
    EXPECT_EQ(EntriesOf(program.path()), QStringList{QFileInfo(lock).fileName()});
    EXPECT_EQ(InstallKit::ReadFile(lock + "/inside"), "the owner's");
}

// Starts that claim one name together, over and over, while each winner gives it up again:
// never do two hold it at once, whether the folder had no lock file or one left behind.
// Where something that no claim can lock is made under the name whenever it stands free (a
// folder, a link, a pipe), each claim that takes it over races the others just the same.
TEST(InstanceChannel, ClaimsThatRaceNeverBothWin) {
    std::vector<Obstacle> cases = {{"no lock file", {}}};
    cases.insert(cases.end(), std::begin(kObstacles), std::end(kObstacles));
    for (const Obstacle& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program;
        // The folder's lock alone decides; the threads make no sockets.
        PerUserFolders places;
        ASSERT_TRUE(places.RemoveTmp());
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        const QByteArray lock = QFile::encodeName(CInstanceChannel::LockPathOf(name));
        if (c.make) {
            ASSERT_TRUE(c.make(lock));
        }
        std::atomic<int> holders{0}, most{0}, wins{0}, blocked{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> starts;
        for (int i = 0; i < 8; ++i)
            starts.emplace_back([&] {
                while (!go) std::this_thread::yield();
                for (int round = 0; round < 40; ++round) {
                    // Anything but a lock file is made again while nobody holds the name.
                    if (c.make && round % 2) c.make(lock);
                    CInstanceChannel channel;
                    if (!channel.Claim(name)) {
                        if (!channel.Blocking().isEmpty()) ++blocked;
                        continue;
                    }
                    const int now = ++holders;
                    int seen = most;
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    ++wins;
                    std::this_thread::yield();
                    --holders;
                }
            });
        go = true;
        for (std::thread& start : starts) start.join();
        EXPECT_EQ(most, 1);
        EXPECT_GT(wins, 0);
        EXPECT_EQ(blocked, 0);
        EXPECT_FALSE(CInstanceChannel::IsHeld(name));
        // Nothing is left beside the name by the takeovers.
        for (const QString& entry : EntriesOf(program.path()))
            EXPECT_EQ(entry, QFileInfo(QFile::decodeName(lock)).fileName());
    }
}

// Lock files this user may not write: the user's own made read-only, and another user's (of
// mode 0644, as the other user's start makes it), each left by a run that is gone. The start
// takes them over all the same. Run where file permissions bind, as they bind a user who is not
// the superuser.
// Another user's file of mode 0600 (made by a start under a strict umask) cannot even be
// opened: it gives way only because no process holds a lock on it.
TEST(InstanceChannelWherePermissionsBind, ALockFileThisUserMayNotWriteGivesWay) {
    struct Case {
        const char* what;
        bool anotherUsers;
        mode_t mode;
    };
    for (const Case& c :
         {Case{"the user's own, read-only", false, 0444}, Case{"another user's", true, 0644},
          Case{"another user's, its group's to write", true, 0664},
          Case{"another user's, for that user alone", true, 0600}}) {
        SCOPED_TRACE(c.what);
        if (c.anotherUsers && ::geteuid() != 0)
            GTEST_SKIP() << "only the superuser can give a file to another user";
        QTemporaryDir program;
        // The claim runs on a thread of its own, where it makes no socket.
        PerUserFolders places;
        ASSERT_TRUE(places.RemoveTmp());
        const QString name =
            CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
        const QByteArray lock = QFile::encodeName(CInstanceChannel::LockPathOf(name));
        ASSERT_TRUE(Rewrite(QFile::decodeName(lock), TextOfARunThatIsGone()));
        ASSERT_EQ(::chmod(lock.constData(), c.mode), 0);
        if (c.anotherUsers) {
            ASSERT_EQ(::chown(lock.constData(), 4242, 4242), 0);
        }
        if (!RunWherePermissionsBind([&] {
                ASSERT_NE(::access(lock.constData(), W_OK), 0);
                if (c.mode == 0600 && !ProcListsEveryLock()) {
                    CInstanceChannel channel;
                    EXPECT_FALSE(channel.Claim(name));
                    return;
                }
                ExpectTakenOver(name);
            }))
            TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    }
}

// Another user's copy that runs from a program folder of its own and holds the folder's lock
// file, of mode 0600 and that user's: this user cannot even open it. `before` is the file's state.
struct AnotherUsersHolder {
    QTemporaryDir program;
    PerUserFolders places;
    const bool noTmp = places.RemoveTmp();
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    const QByteArray lock = QFile::encodeName(CInstanceChannel::LockPathOf(name));
    LockHolder other{QFile::decodeName(lock)};
    const bool ready = noTmp && other.Holds() && ::chmod(lock.constData(), 0600) == 0 &&
                       ::chown(lock.constData(), 4242, 4242) == 0;
    const QString before = StateOf(QFile::decodeName(lock));
};

// Another user's copy that runs holds a file of mode 0600 that this user cannot open: the name
// stays that copy's, and its file is not touched, until it ends.
TEST(InstanceChannelWherePermissionsBind, AnotherUsersLiveHolderKeepsTheName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    AnotherUsersHolder held;
    ASSERT_TRUE(held.ready);
    const QString& name = held.name;
    const QByteArray& lock = held.lock;
    LockHolder& other = held.other;
    const QString& before = held.before;
    const QTemporaryDir& program = held.program;
    if (!RunWherePermissionsBind([&] {
            ASSERT_NE(::access(lock.constData(), R_OK), 0);
            EXPECT_TRUE(CInstanceChannel::IsHeld(name));
            CInstanceChannel channel;
            EXPECT_FALSE(channel.Claim(name));
            EXPECT_TRUE(channel.Blocking().isEmpty());
            EXPECT_FALSE(CInstanceChannel::WaitUntilFree(name, 100));
        }))
        TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    EXPECT_EQ(StateOf(QFile::decodeName(lock)), before);
    EXPECT_EQ(EntriesOf(program.path()),
              QStringList{QFileInfo(QFile::decodeName(lock)).fileName()});
    other.Kill();
    if (!ProcListsEveryLock()) return;
    RunWherePermissionsBind([&] {
        EXPECT_TRUE(CInstanceChannel::WaitUntilFree(name, 30000));
        ExpectTakenOver(name);
    });
}

// A claim made in a process namespace of its own (a sandbox, a container) with its own /proc,
// where the locks of the processes outside are not listed: another user's copy that runs
// outside, holding a file of mode 0600 that the claim cannot open, still keeps the name, and its
// file is not touched.
TEST(InstanceChannelWherePermissionsBind, AHolderOutsideTheClaimsNamespaceKeepsTheName) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    AnotherUsersHolder held;
    ASSERT_TRUE(held.ready);
    const QString& name = held.name;
    const QByteArray& lock = held.lock;
    const QString& before = held.before;
    const QTemporaryDir& program = held.program;
    enum : int { Refused = 10, Claimed, Cannot };
    int outcome = Cannot;
    // Forked from a thread of its own: the claim then makes no socket, and the namespaces can
    // be left to the child alone.
    std::thread([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ::_exit(Cannot);
            const pid_t inner = ::fork();
            if (inner == 0) {
                if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) !=
                        0 ||
                    !permissions_bind::dropOverridesOfThisThread() ||
                    !permissions_bind::permissionsBindThisThread() ||
                    ::access(lock.constData(), R_OK) == 0)
                    ::_exit(Cannot);
                CInstanceChannel channel;
                ::_exit(channel.Claim(name) ? Claimed : Refused);
            }
            int status = 0;
            if (inner < 0 || ::waitpid(inner, &status, 0) != inner || !WIFEXITED(status))
                ::_exit(Cannot);
            ::_exit(WEXITSTATUS(status));
        }
        int status = 0;
        if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
            outcome = WEXITSTATUS(status);
    }).join();
    if (outcome == Cannot) GTEST_SKIP() << "no process namespace of its own can be made here";
    EXPECT_EQ(outcome, Refused);
    EXPECT_EQ(StateOf(QFile::decodeName(lock)), before);
    EXPECT_EQ(EntriesOf(program.path()),
              QStringList{QFileInfo(QFile::decodeName(lock)).fileName()});
}

// A claim killed while it cleared the name of another user's file left beside the lock the file
// it put aside, or its own file not yet swapped in, and its own unlocked file under the name:
// the next start takes the name and clears away what was left.
TEST(InstanceChannelWherePermissionsBind, WhatAKilledTakeoverLeftBesideTheLockGoes) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    QTemporaryDir program;
    PerUserFolders places;
    ASSERT_TRUE(places.RemoveTmp());
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    const QString lock = CInstanceChannel::LockPathOf(name);
    const QByteArray gone = TextOfARunThatIsGone().split('\n').first();
    const QString putAside = lock + ".tqb-" + gone + "-3f9a0c1d";
    const QString ownAside = lock + ".tqb-" + gone + "-7b";
    ASSERT_TRUE(Rewrite(lock, {}) && Rewrite(putAside, TextOfARunThatIsGone()) &&
                Rewrite(ownAside, {}));
    ASSERT_EQ(::chmod(QFile::encodeName(putAside).constData(), 0600), 0);
    ASSERT_EQ(::chown(QFile::encodeName(putAside).constData(), 4242, 4242), 0);
    // Only what a takeover names so goes.
    const QString kept = lock + ".tqb-notes";
    ASSERT_TRUE(Rewrite(kept, "the owner's"));
    if (!RunWherePermissionsBind([&] {
            CInstanceChannel holder;
            ASSERT_TRUE(holder.Claim(name));
            EXPECT_EQ(EntriesOf(program.path()),
                      (QStringList{QFileInfo(lock).fileName(), QFileInfo(kept).fileName()}));
            CInstanceChannel second;
            EXPECT_FALSE(second.Claim(name));
        }))
        TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    EXPECT_EQ(EntriesOf(program.path()), QStringList{QFileInfo(kept).fileName()});
    EXPECT_EQ(InstallKit::ReadFile(kept), "the owner's");
}

namespace {

// Hands each renameat2 that the calling thread (and no other) makes to a supervisor, which
// lets it go on once it has done what it would; the supervisor's descriptor, or -1 where the
// system cannot hand calls over.
int HandRenamesOfThisThreadOver() {
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
    return int(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER,
                         &program));
}

}  // namespace

// The other user's copy that held the file ends (its file goes with it) and that user's next
// start makes and locks a fresh file, just while a claim that judged the old file free swaps
// it away: the fresh file's holder keeps the name, and its file stays.
TEST(InstanceChannelWherePermissionsBind, AFilePutUnderTheNameWhileAClaimSwapsStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    if (!ProcListsEveryLock()) GTEST_SKIP() << "here no claim swaps a file it cannot open";
    QTemporaryDir program;
    PerUserFolders places;
    ASSERT_TRUE(places.RemoveTmp());
    const QString name =
        CInstanceChannel::ServerName(QUuid::createUuid().toString(), program.path());
    const QByteArray lock = QFile::encodeName(CInstanceChannel::LockPathOf(name));
    ASSERT_TRUE(Rewrite(QFile::decodeName(lock), TextOfARunThatIsGone()));
    ASSERT_EQ(::chmod(lock.constData(), 0600), 0);
    ASSERT_EQ(::chown(lock.constData(), 4242, 4242), 0);
    std::atomic<int> listener{-2};
    std::atomic<bool> done{false};
    std::unique_ptr<LockHolder> next;
    ino_t fresh = 0;
    std::thread supervisor([&] {
        while (listener == -2) std::this_thread::yield();
        if (listener < 0) return;
        while (!done) {
            pollfd ready{listener, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0 || !(ready.revents & POLLIN)) continue;
            seccomp_notif call{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
            if (call.data.args[4] == RENAME_EXCHANGE && !next) {
                // Made before the old file goes, so that it cannot get the old file's number.
                const QByteArray made = lock + ".next";
                next = std::make_unique<LockHolder>(QFile::decodeName(made));
                struct stat st {};
                if (::chmod(made.constData(), 0600) == 0 &&
                    ::chown(made.constData(), 4242, 4242) == 0 &&
                    ::rename(made.constData(), lock.constData()) == 0 &&
                    ::stat(lock.constData(), &st) == 0)
                    fresh = st.st_ino;
            }
            seccomp_notif_resp answer{};
            answer.id = call.id;
            answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
        }
    });
    bool claimed = false;
    const bool ran = RunWherePermissionsBind([&] {
        const int fd = HandRenamesOfThisThreadOver();
        listener = fd;
        if (fd < 0) return;
        CInstanceChannel channel;
        claimed = channel.Claim(name);
    });
    done = true;
    if (listener == -2) listener = -1;
    supervisor.join();
    if (listener >= 0) ::close(listener);
    if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    if (listener < 0) GTEST_SKIP() << "calls cannot be handed to a supervisor here";
    ASSERT_TRUE(next && next->Holds() && fresh != 0);
    EXPECT_FALSE(claimed);
    struct stat st {};
    EXPECT_EQ(::lstat(lock.constData(), &st), 0);
    EXPECT_EQ(st.st_ino, fresh);
    EXPECT_EQ(EntriesOf(program.path()),
              QStringList{QFileInfo(QFile::decodeName(lock)).fileName()});
}
