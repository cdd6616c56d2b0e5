#include "CInstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
        CInstanceChannel first;
        ASSERT_TRUE(first.Claim(name));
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
        std::thread looker([&] {
            QLockFile look(lockPath);
            look.setStaleLockTime(0);
            if (!look.tryLock(0)) return;
            taken = true;
            while (!claiming) std::this_thread::yield();
            look.unlock();
        });
        while (!taken) std::this_thread::yield();
        claiming = true;
        CInstanceChannel channel;
        EXPECT_TRUE(channel.Claim(name));
        looker.join();
    }
}

TEST(InstanceChannel, CommandsReachTheHolder) {
    const QString name = FreshName();
    CInstanceChannel holder;
    ASSERT_TRUE(holder.Claim(name));
    QSignalSpy spy(&holder, &CInstanceChannel::CommandReceived);

    std::atomic<bool> done{false};
    std::atomic<bool> delivered{false};
    std::thread sender([&] {
        delivered = CInstanceChannel::Send(name, CInstanceChannel::CommandQuit, 30000);
        done = true;
    });
    ASSERT_TRUE(SpinUntil(done, 60000));
    sender.join();
    EXPECT_TRUE(delivered);
    QCoreApplication::processEvents();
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
    std::atomic<bool> done{false};
    std::atomic<bool> delivered{false};
    std::thread sender([&] {
        delivered = CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 5000);
        done = true;
    });
    EXPECT_TRUE(SpinUntil(done, 8000));
    sender.join();
    EXPECT_TRUE(delivered);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    holder.Release();
    EXPECT_FALSE(CInstanceChannel::IsHeld(name));
    EXPECT_TRUE(QDir(deep).entryList(QDir::Files | QDir::Hidden).isEmpty());
}
