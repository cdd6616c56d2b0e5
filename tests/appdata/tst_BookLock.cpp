// The book stays the program's while it has it open, also after something in the process has
// opened and closed one of the book's files outside SQLite (a library reading a file's type, a
// file the owner picked by mistake), which drops SQLite's own locks on that file: another
// program that opens the book and closes it again is not its last user, leaves the log and its
// index where they are, and the program saves on. Its own close still folds the log into the
// book and removes it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QtCore/qtestsupport_core.h>

#include <mutex>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "AnotherProgram.h"
#include "CAppDatabase.h"
#include "CBookLock.h"
#include "FaultVfs.h"
#include "LockHolder.h"
#include "ProcessLocks.h"
#include "TestFolder.h"

namespace {

void saveEntry(CppSQLite3DB& db, int i) {
    db.execDML(QStringLiteral("insert into Income(project, money) values('卖货收款', %1);").arg(i));
}

// What a library does that reads a file to learn its type.
void openAndClose(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file.toStdString();
    ::close(fd);
}

}  // namespace

TEST(BookLock, AnotherProgramLeavesTheBookAfterTheProcessClosedADescriptorOfItsFiles) {
    const struct {
        const char* name;
        const char* sql;
        bool folds;
        int added;
    } others[] = {
        {"reads", "select count(*) from Income;", false, 0},
        {"writes", "insert into Income(project, money) values('其他', 3);", false, 1},
        {"writes and folds", "insert into Income(project, money) values('其他', 3);", true, 1},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        TestFolder dir;
        int saved = 0;
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            const QString data = app.m_db.fileName();
            for (; saved < 20; ++saved) saveEntry(app.m_db, saved);
            ASSERT_TRUE(HoldsLockOn(getpid(), data));
            for (const char* suffix : {"", "-wal", "-shm"})
                openAndClose(data + QLatin1String(suffix));
            // SQLite's own locks are gone with that close.
            ASSERT_FALSE(HoldsLockOn(getpid(), data));

            ASSERT_TRUE(AnotherProgramRuns(data, other.sql, other.folds));
            EXPECT_TRUE(QFileInfo::exists(data + "-wal"));
            EXPECT_TRUE(QFileInfo::exists(data + "-shm"));
            for (; saved < 40; ++saved) ASSERT_NO_THROW(saveEntry(app.m_db, saved));
            EXPECT_TRUE(app.BookInPlace());
            EXPECT_FALSE(app.BookReplaced());
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), saved + other.added);
            app.CloseDatabase();
            EXPECT_FALSE(QFileInfo::exists(data + "-wal")) << "the close folds the log and ends it";
        }
        CAppDatabase again(dir.path());
        QString error;
        ASSERT_TRUE(again.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(again.m_db.execScalar("select count(*) from Income;"), saved + other.added);
        EXPECT_EQ(again.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
    }
}

// A book on the rollback journal (an older version's, or one another program switched) that
// another program is reading when the program starts stays on the rollback journal for the
// run. SQLite then holds no lock between saves, and each save, the program's or another
// program's, needs the file to itself for a moment: nothing may hold a lock on it meanwhile.
TEST(BookLock, ABookKeptOnTheRollbackJournalTakesSavesFromEveryProgram) {
    TestFolder dir;
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        saveEntry(app.m_db, 1);
    }
    {
        CppSQLite3DB old;
        old.open(dir.file("data.info"));
        ASSERT_EQ(old.execScalarStr("PRAGMA journal_mode = DELETE;"), QString("delete"));
    }
    CAppDatabase app(dir.path());
    {
        // Another program in the middle of a read: SQLite's shared lock on the file.
        const LockHolder reader(dir.file("data.info"), CBookLock::SharedFirst,
                                CBookLock::SharedSize);
        ASSERT_TRUE(reader.Holds());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
    }
    ASSERT_EQ(app.m_db.execScalarStr("PRAGMA journal_mode;"), QString("delete"));
    QString error;
    ASSERT_TRUE(app.CreateTable(&error)) << error.toStdString();
    ASSERT_NO_THROW(saveEntry(app.m_db, 2));
    EXPECT_TRUE(AnotherProgramRuns(dir.file("data.info"),
                                   "insert into Income(project, money) values('其他', 3);"));
    ASSERT_NO_THROW(saveEntry(app.m_db, 4));
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 4);
}

// The book opened and closed again and again in one run (a restore reopens it, so do tests):
// each close deletes the log's index, and a new one is made at the next open. The process
// keeps no descriptor of a file that has lost its name, and with it the file's space.
TEST(BookLock, OpensAndClosesInOneRunKeepNoFileThatHasLostItsName) {
    TestFolder dir;
    const auto unnamedHeld = [&dir] {
        const QDir fds(QStringLiteral("/proc/self/fd"));
        int held = 0;
        for (const QString& fd :
             fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (target.startsWith(dir.path()) && target.endsWith(QLatin1String(" (deleted)")))
                ++held;
        }
        return held;
    };
    for (int i = 0; i < 20; ++i) {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        saveEntry(app.m_db, i);
    }
    // What the last close deleted goes at the next open.
    EXPECT_LE(unnamedHeld(), 1);
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase());
    EXPECT_EQ(unnamedHeld(), 0);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 20);
}

// Between its open and its close, the program reaches the book's files only through SQLite:
// its saves, the marks it gives the book and the folds of the log after a pause open none of
// data.info, its log or the log's index by name (closing such a descriptor would let go of
// SQLite's locks on the file). SQLite's own opens (the connection a fold opens) are counted
// apart through a layer under SQLite.
TEST(BookLock, SavesAndFoldsOpenNoneOfTheBooksFilesByName) {
    TestFolder dir;
    FaultVfs::Install();
    const auto uninstall = qScopeGuard([] { FaultVfs::Uninstall(); });
    std::mutex lock;
    QHash<QString, int> bySqlite;
    FaultVfs::WatchOpens([&](const char* file) {
        std::lock_guard<std::mutex> locked(lock);
        ++bySqlite[QFile::decodeName(file)];
    });
    const auto unwatch = qScopeGuard([] { FaultVfs::WatchOpens({}); });
    const auto opensBySqlite = [&](const QString& file) {
        std::lock_guard<std::mutex> locked(lock);
        return bySqlite.value(file);
    };
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    const QString data = app.m_db.fileName();
    // Watched from here: every open of the files from now on is the process's own.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QHash<int, QString> watched;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const int wd =
            // Closes watched too: the kernel merges an event into the one before it when the
            // two are alike, and an open and a close are not.
            ::inotify_add_watch(watch, QFile::encodeName(data + suffix).constData(),
                                IN_OPEN | IN_CLOSE);
        ASSERT_GE(wd, 0);
        watched.insert(wd, data + suffix);
    }
    {
        std::lock_guard<std::mutex> locked(lock);
        bySqlite.clear();
    }
    for (int i = 0; i < 30; ++i) saveEntry(app.m_db, i);
    // The pause after the saves folds the log into the book, through a connection of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opensBySqlite(data) > 0; }, 60000));
    for (int i = 30; i < 40; ++i) saveEntry(app.m_db, i);
    QCoreApplication::processEvents();
    alignas(inotify_event) char events[4096];
    QHash<QString, int> opened;
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            if (e->mask & IN_OPEN) ++opened[watched.value(e->wd)];
            at += ssize_t(sizeof(inotify_event)) + e->len;
        }
    for (const QString& file : watched)
        EXPECT_LE(opened.value(file), opensBySqlite(file)) << file.toStdString();
    app.CloseDatabase();
}
