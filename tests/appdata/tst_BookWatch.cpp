// The watch over the book's file keeps what SQLite guarantees to every program that uses the
// book: the program holds SQLite's lock on the file for as long as it has the book open, so
// another program that opens and closes the book never takes itself for its last user (which
// would fold and delete the program's log); another program's reads and writes through SQLite
// are the book's, not another book's; a crash at any moment after a start leaves a book whose
// own log the next start admits; and another book copied over the file while the program
// folds into it is found, not taken for the book.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AnotherProgram.h"
#include "CAppDatabase.h"
#include "CClock.h"
#include "CDataFileCopy.h"
#include "CSaleBill.h"
#include "CppSQLite3Transaction.h"
#include "FaultVfs.h"
#include "HeldWrite.h"
#include "ProcessLocks.h"
#include "TestFolder.h"

namespace {

// Runs work in a child process, as another program on the machine would: what it opens and
// closes there drops none of this process's locks. The work makes system calls only: the child
// of a process whose other threads (a fold of the log) may hold a lock of a library's at the
// fork has only the forking thread, and that lock would never be let go. True when it ended
// with 0.
bool inAnotherProgram(const std::function<bool()>& work) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether this process holds a POSIX lock on the file (as /proc/locks shows SQLite's).
bool holdsLockOn(const QString& file) { return HoldsLockOn(getpid(), file); }

void saveEntry(CppSQLite3DB& db, int i) {
    db.execDML(QStringLiteral("insert into Income(project, money, billCode) values('卖货收款', "
                              "%1, printf('%.200d', %1));")
                   .arg(i));
}

// A book of 600 entries in the folder, closed.
void bookOf600Entries(const QString& folder) {
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    app.m_db.execDML("begin;");
    for (int i = 1; i <= 600; ++i) saveEntry(app.m_db, i);
    app.m_db.execDML("commit;");
}

int incomeRowsOf(const QString& file) {
    CppSQLite3DB db;
    db.openReadOnly(file);
    EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
    return db.execScalar("select count(*) from Income;");
}

// Lets the program's events run until done() holds (or a minute has gone by).
void runEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

// While the program has the book open, it holds SQLite's lock on data.info, through the open,
// its saves and the folds of its log: another program that opens the book and closes it again
// (a backup or sync tool reading it, a SQLite shell) leaves the program's log where it is, and
// the program saves on. Another program's writes through SQLite, folded into data.info by its
// own commits, are the book's too.
TEST(BookWatch, AnotherProgramThatReadsOrWritesTheBookLeavesItTheProgramsBook) {
    const struct {
        const char* what;
        const char* sql;
        bool foldEveryCommit;
        int added;
    } cases[] = {
        {"another program reads it", "select count(*) from Income;", false, 0},
        {"another program writes to it", "insert into Income(project, money) values('外', 9);",
         false, 1},
        {"another program writes and folds the log",
         "insert into Income(project, money) values('外', 9);", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            int told = 0;
            app.SetReplacedHandler([&] { ++told; });
            EXPECT_TRUE(holdsLockOn(data)) << "at the open";
            for (int i = 1; i <= 20; ++i) saveEntry(app.m_db, i);
            EXPECT_TRUE(holdsLockOn(data)) << "after saves";
            // A fold of the program's own, and the pause's fold on its thread.
            ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
            EXPECT_TRUE(holdsLockOn(data)) << "after a fold";
            for (int i = 21; i <= 40; ++i) saveEntry(app.m_db, i);
            const QDateTime folded = QFileInfo(data).lastModified();
            runEventsUntil([&] { return QFileInfo(data).lastModified() != folded || told > 0; });
            ASSERT_NE(QFileInfo(data).lastModified(), folded) << "the pause folds the log";
            ASSERT_TRUE(holdsLockOn(data)) << "after the pause's fold";

            ASSERT_TRUE(AnotherProgramRuns(data, c.sql, c.foldEveryCommit));
            EXPECT_TRUE(QFileInfo::exists(data + "-wal")) << "the program's log is left";
            EXPECT_TRUE(QFileInfo::exists(data + "-shm"));
            for (int i = 41; i <= 60; ++i) EXPECT_NO_THROW(saveEntry(app.m_db, i)) << i;
            EXPECT_TRUE(app.BookInPlace());
            QCoreApplication::processEvents();
            EXPECT_EQ(told, 0) << "not taken for another book";
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 60 + c.added);
            // Read again by another program after the program's latest saves.
            ASSERT_TRUE(AnotherProgramRuns(data, "select count(*) from Income;"));
            EXPECT_NO_THROW(saveEntry(app.m_db, 61));
            EXPECT_TRUE(app.BookInPlace());
        }
        EXPECT_EQ(incomeRowsOf(data), 61 + c.added) << "every save";
    }
}

namespace {

// The child of a start cut short: opens the book as the program does, saves `saves` entries
// with product rows (they move the sums per product and year), lets the program's events run
// for `eventsMs`, and is killed.
[[noreturn]] void startSaveAndDie(const QString& folder, int saves, int eventsMs) {
    CAppDatabase app(folder);
    if (!app.OpenDatabase() || !app.CreateTable()) _exit(2);
    CSaleBill bill;
    try {
        for (int i = 0; i < saves; ++i) {
            std::vector<BillDetailRow> rows;
            for (int r = 0; r < 3; ++r)
                rows.push_back(BillDetailRow{QString(), QStringLiteral("货%1").arg(r),
                                             QStringLiteral("个"), QStringLiteral("2"),
                                             QStringLiteral("3.50"), QStringLiteral("7.00"),
                                             QString()});
            int pf = -1, pr = -1, cr = -1;
            CppSQLite3Transaction tx(app.m_db);
            bill.addIncome(app.m_db, QStringLiteral("卖货收款"), QStringLiteral("21.00"),
                           QStringLiteral("2024-03-05"), pf, pr, cr, QStringLiteral("零售客户"),
                           rows, QStringLiteral("KILL_%1").arg(i));
            tx.commit();
        }
    } catch (const CppSQLite3Exception&) {
        _exit(3);
    }
    QElapsedTimer ran;
    ran.start();
    while (ran.elapsed() < eventsMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    raise(SIGKILL);
    _exit(4);
}

}  // namespace

// A crash (a power cut, a kill) at any moment of the first seconds after a start, with saves
// or without, leaves the book with its own log, and the next start admits both: every save
// made before the crash is there. Each start marks the book, and the first save of a start
// asks for a mark of its own round too; the file the round grew from carries the mark the
// first of them replaced.
TEST(BookWatch, ACrashInTheFirstSecondsAfterAStartLeavesABookTheNextStartOpens) {
    TestFolder made;
    {
        CAppDatabase app(made.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        for (int i = 1; i <= 10; ++i) saveEntry(app.m_db, i);
    }
    const int eventsMs[] = {0, 1, 5, 20, 50, 120, 300, 800, CAppDatabase::IdleCheckpointMs + 200};
    for (const int saves : {0, 5}) {
        for (const int ms : eventsMs) {
            SCOPED_TRACE(testing::Message() << saves << " saves, " << ms << " ms of events");
            TestFolder dir;
            for (const char* name : {"data.info", "web.info"})
                ASSERT_TRUE(QFile::copy(made.file(name), dir.file(name)));
            // Twice: the book a start that was killed left is killed again after its next
            // start, from the round the first one's log left.
            for (int start = 1; start <= 2; ++start) {
                SCOPED_TRACE(start);
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) startSaveAndDie(dir.path(), saves, ms);
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
                    << "the child ended by itself, status " << status;
            }
            CAppDatabase next(dir.path());
            QString error;
            ASSERT_TRUE(next.OpenDatabase(&error)) << error.toStdString();
            EXPECT_EQ(next.m_db.execScalar("select count(*) from Income;"), 10 + 2 * saves);
            EXPECT_EQ(next.m_db.execScalarStr("PRAGMA quick_check;"), QString("ok"));
        }
    }
}

namespace {

// Writes the bytes of `from` over the file at `to` in place (or into a new file there), as cp
// does, from another process: opening and closing the book there drops none of this process's
// locks.
bool copyOverInPlace(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    return inAnotherProgram([&] {
        const int in = ::open(source.constData(), O_RDONLY);
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = in >= 0 && out >= 0;
        char buffer[65536];
        for (ssize_t got; ok && (got = ::read(in, buffer, sizeof buffer)) != 0;)
            ok = got > 0 && ::write(out, buffer, size_t(got)) == got;
        return ::close(in) == 0 && ::close(out) == 0 && ok;
    });
}

}  // namespace

// Another book copied over data.info while a fold of the program's own writes into it (the
// fold on its thread, the fold before the day's copy; a second connection reading the book
// lets a fold take only part of the log): the file the fold wrote into is checked once it is
// done, and found not to be the book. No save is acknowledged after it, the owner is told that
// the file put there may hold some of the book's pages, and nothing more goes into it.
TEST(BookWatch, AnotherBookCopiedOverTheFileWhileAFoldWritesIsFound) {
    enum class Fold { PauseThread, BeforeTheDaysCopy };
    const struct {
        const char* what;
        Fold fold;
        bool reader;
    } cases[] = {
        {"the pause's fold, the whole log", Fold::PauseThread, false},
        {"the pause's fold, part of the log", Fold::PauseThread, true},
        {"the fold before the day's copy, the whole log", Fold::BeforeTheDaysCopy, false},
        {"the fold before the day's copy, part of the log", Fold::BeforeTheDaysCopy, true},
    };
    FaultVfs::Install();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        const QString other = dir.file("other/");
        ASSERT_TRUE(QDir().mkpath(other));
        {
            CAppDatabase book(other);
            ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
            book.m_db.execDML("insert into Income(project, money) values('其他', 7);");
        }
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        int told = 0;
        app.SetReplacedHandler([&] { ++told; });
        for (int i = 1; i <= 100; ++i) saveEntry(app.m_db, i);
        ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
        for (int i = 101; i <= 150; ++i) saveEntry(app.m_db, i);
        // A reader's snapshot keeps the fold from the frames after it.
        CppSQLite3DB reader;
        if (c.reader) {
            reader.openReadOnly(data);
            reader.execDML("begin;");
            reader.execScalar("select count(*) from Income;");
            for (int i = 151; i <= 200; ++i) saveEntry(app.m_db, i);
        }
        // The other book lands after the fold's first write into the file (its first page).
        std::atomic<int> writes{0};
        std::atomic<bool> copied{false};
        const QByteArray dataPath = QFile::encodeName(data);
        FaultVfs::WatchWrites([&](const char* file) {
            if (dataPath != file || ++writes != 2) return;
            copied = copyOverInPlace(other + "data.info", data);
        });
        if (c.fold == Fold::BeforeTheDaysCopy)
            app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE);
        else
            runEventsUntil([&] { return told > 0; });
        runEventsUntil([&] { return told > 0; });
        FaultVfs::WatchWrites(nullptr);
        ASSERT_TRUE(copied) << "the fold wrote " << writes << " pages";
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(app.BookReplaced());
        EXPECT_THROW(saveEntry(app.m_db, 999), CppSQLite3Exception);
        const QString text = app.ReplacedText();
        EXPECT_TRUE(text.contains("被别的程序改写了") && text.contains("可能已经混入"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("单靠它找不回") || text.contains("单靠日志无法读出"))
            << text.toStdString();
        if (c.reader) reader.close();
        std::atomic<int> later{0};
        FaultVfs::WatchWrites([&](const char* file) {
            if (dataPath == file) ++later;
        });
        app.CloseDatabase();
        FaultVfs::WatchWrites(nullptr);
        EXPECT_EQ(later, 0) << "nothing more goes into the file";
        EXPECT_GT(QFileInfo(data + "-wal").size(), 0) << "the book's log is not folded or deleted";
    }
    FaultVfs::Uninstall();
}

// The book's log deleted while saves that grew the book are in it alone: the close folds them
// into the book's file, and with no log left to make that file whole again, a fold cut short by
// a disk without room for the pages it adds at the file's end would leave it half written.
// Without the room the file stays as the last fold left it: a book the next start opens.
TEST(BookWatch, ABookWhoseLogIsGoneIsNotLeftHalfFoldedOnAFullDisk) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    FaultVfs::Install();
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        for (int i = 1; i <= 100; ++i) saveEntry(app.m_db, i);
        ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
        for (int i = 101; i <= 400; ++i) saveEntry(app.m_db, i);
        const qint64 folded = QFileInfo(data).size();
        ASSERT_TRUE(QFile::remove(data + "-wal"));
        FaultVfs::LimitSize(folded + 8 * 4096);
        app.CloseDatabase();
        FaultVfs::Disarm();
    }
    FaultVfs::Uninstall();
    CAppDatabase next(dir.path());
    QString error;
    ASSERT_TRUE(next.OpenDatabase(&error)) << error.toStdString();
    EXPECT_EQ(next.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
    EXPECT_GE(next.m_db.execScalar("select count(*) from Income;"), 100);
}

// Reads of the book's log that fail while the program marks a new round of it, once or for a
// while (a disk that fails now and then): the round is marked once or not at all, never twice
// (the file would then carry none of the marks the program expects of it). The book is not
// taken for another, and every save is kept.
TEST(BookWatch, ReadsOfTheLogThatFailAsARoundIsMarkedLeaveTheBookTheBooks) {
    FaultVfs::Install();
    const auto uninstall = qScopeGuard([] {
        FaultVfs::Disarm();
        FaultVfs::Uninstall();
    });
    // Each read of the log while the mark is given fails in turn, up to the last one a mark
    // makes: counted first, while none fails (n = 0).
    for (int n = 0, reads = 0; n <= reads; ++n) {
        for (const bool forAWhile : {false, true}) {
            if (n == 0 && forAWhile) continue;
            SCOPED_TRACE(testing::Message() << "read " << n << (forAWhile ? " on" : " alone"));
            TestFolder dir;
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            int told = 0;
            app.SetReplacedHandler([&] { ++told; });
            for (int i = 1; i <= 5; ++i) saveEntry(app.m_db, i);
            QCoreApplication::processEvents();
            // The whole log folded: the next save starts a new round, and asks for its mark.
            ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
            const qint64 mark = app.m_db.execScalarStr("PRAGMA user_version;").toLongLong();
            saveEntry(app.m_db, 6);
            FaultVfs::OnlyFilesEndingIn("-wal");
            FaultVfs::Arm(FaultVfs::Op::Read, n, forAWhile);
            QCoreApplication::processEvents();
            if (n == 0) {
                reads = FaultVfs::Seen();
                ASSERT_GT(reads, 0) << "the mark reads the log";
            }
            FaultVfs::Disarm();
            for (int i = 7; i <= 12; ++i) {
                EXPECT_NO_THROW(saveEntry(app.m_db, i)) << i;
                QCoreApplication::processEvents();
            }
            // Marked once, the mark the file had moved to the application id.
            if (app.m_db.execScalarStr("PRAGMA user_version;").toLongLong() != mark) {
                EXPECT_EQ(app.m_db.execScalarStr("PRAGMA application_id;").toLongLong(), mark);
            }
            EXPECT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
            EXPECT_TRUE(app.BookInPlace());
            QCoreApplication::processEvents();
            EXPECT_EQ(told, 0);
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 12);
        }
    }
}

// A book whose own file has a damaged page (as a bad sector leaves one), found gone while the
// program runs: the book it holds is written out all the same, under a name that says it
// failed the check, and the message names that file and what the check found.
TEST(BookWatch, ABookWithADamagedPageGoneWhileOpenIsKeptAllTheSame) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    ASSERT_NO_FATAL_FAILURE(bookOf600Entries(dir.path()));
    // The first page of an index of the entries.
    int page = 0;
    int pageSize = 0;
    {
        CppSQLite3DB db;
        db.openReadOnly(data);
        pageSize = db.execScalar("PRAGMA page_size;");
        page = db.execScalar(
            "select rootpage from sqlite_master where name = 'idxIncomeCustomerList';");
    }
    ASSERT_GT(page, 1);
    // The keep runs into the next second, and the next: the message names the file it wrote.
    CTestClock clock;
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    int told = 0;
    app.SetReplacedHandler([&] { ++told; });
    app.SetKeepProgress([&](qint64, qint64) { clock.SetNow(clock.CurrentDateTime().addSecs(1)); });
    saveEntry(app.m_db, 601);
    // The page goes bad on the disk; another program's save makes the program read the book
    // from the disk again.
    const QByteArray path = QFile::encodeName(data);
    const QByteArray junk(64, '\xee');
    ASSERT_TRUE(inAnotherProgram([&] {
        const int fd = ::open(path.constData(), O_WRONLY);
        const bool ok = fd >= 0 && ::pwrite(fd, junk.constData(), size_t(junk.size()),
                                            off_t(page - 1) * pageSize) == junk.size();
        return fd >= 0 && ::close(fd) == 0 && ok;
    }));
    ASSERT_TRUE(AnotherProgramRuns(data, "insert into Payout(project, money) values('外', 1);"));
    ASSERT_TRUE(QFile::remove(data));
    EXPECT_THROW(app.m_db.execDML("insert into Payout(project, money) values('迟', 2);"),
                 CppSQLite3Exception);
    runEventsUntil([&] { return told > 0; });
    EXPECT_EQ(told, 1);
    const QString text = app.ReplacedText();
    const QStringList kept = QDir(dir.path()).entryList({"data-保存于*-未通过检查.info"});
    ASSERT_EQ(kept.size(), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.file(kept.first()))))
        << text.toStdString();
    EXPECT_TRUE(text.contains("已有损坏")) << text.toStdString();
    app.CloseDatabase();
    CppSQLite3DB keptBook;
    keptBook.openReadOnly(dir.file(kept.first()));
    EXPECT_NE(keptBook.execScalarStr("PRAGMA quick_check;"), QString("ok"));
    EXPECT_EQ(keptBook.execScalar("select count(*) from Income not indexed;"), 601) << "every save";
    EXPECT_EQ(keptBook.execScalar("select count(*) from Payout not indexed;"), 1);
}

// An older copy of the book itself copied over data.info in place (one taken earlier in the same
// run, after which the program folded several rounds of its log; one taken in the last round of
// the run before) is not the book the program holds: the next save is refused, the owner told.
TEST(BookWatch, AnOlderCopyOfTheBookCopiedOverTheFileIsFound) {
    const struct {
        const char* what;
        bool previousRun;
    } cases[] = {{"a copy from earlier in the same run", false},
                 {"a copy from the last round of the run before", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        const QString copy = dir.file("copy.info");
        std::optional<CAppDatabase> app(std::in_place, dir.path());
        ASSERT_TRUE(app->OpenDatabase() && app->CreateTable());
        for (int i = 1; i <= 20; ++i) saveEntry(app->m_db, i);
        ASSERT_TRUE(app->m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
        // A new round of the log, marked.
        saveEntry(app->m_db, 21);
        QCoreApplication::processEvents();
        ASSERT_TRUE(copyOverInPlace(data, copy));
        for (int round = 0; round < 5; ++round) {
            for (int i = 0; i < 40; ++i) saveEntry(app->m_db, 22 + round * 40 + i);
            QCoreApplication::processEvents();
            ASSERT_TRUE(app->m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
        }
        if (c.previousRun) {
            app.reset();
            app.emplace(dir.path());
            ASSERT_TRUE(app->OpenDatabase() && app->CreateTable());
        }
        int told = 0;
        app->SetReplacedHandler([&] { ++told; });
        ASSERT_TRUE(copyOverInPlace(copy, data));
        EXPECT_THROW(saveEntry(app->m_db, 1000), CppSQLite3Exception);
        EXPECT_FALSE(app->BookInPlace());
        runEventsUntil([&] { return told > 0; });
        EXPECT_EQ(told, 1);
        app->CloseDatabase();
        const QStringList kept = QDir(dir.path()).entryList({"data-保存于*.info-wal"});
        EXPECT_LE(kept.size(), 1);
    }
}

// Another book copied over data.info while a fold of the program's own is about to write into
// it: a save made meanwhile is refused, not acknowledged into a log whose pages would land in
// that other file.
TEST(BookWatch, ASaveWhileAFoldWritesIntoAnotherBookIsRefused) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    const QString other = dir.file("other/");
    ASSERT_TRUE(QDir().mkpath(other));
    {
        CAppDatabase book(other);
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML("insert into Income(project, money) values('其他', 7);");
    }
    const QByteArray dataPath = QFile::encodeName(data);
    HeldWrite hold([&](const char* file) { return dataPath == file; });
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    int told = 0;
    app.SetReplacedHandler([&] { ++told; });
    for (int i = 1; i <= 100; ++i) saveEntry(app.m_db, i);
    hold.Arm();
    // The pause's fold, held at its first write into the file.
    runEventsUntil([&] { return hold.IsHeld(); });
    ASSERT_TRUE(hold.IsHeld());
    ASSERT_TRUE(copyOverInPlace(other + "data.info", data));
    EXPECT_THROW(saveEntry(app.m_db, 101), CppSQLite3Exception);
    hold.LetGo();
    runEventsUntil([&] { return told > 0; });
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(app.BookReplaced());
    EXPECT_THROW(saveEntry(app.m_db, 102), CppSQLite3Exception);
}

// A book deleted, moved, replaced by another file or written over in place by another book
// while the program idles, with nothing saved since: the watch's look while the program idles
// finds it, the owner is told once, and the book the program holds, with every save, is kept in
// a file of its own while the program still runs. An untouched book and another program's save
// are no such thing.
TEST(BookWatch, ABookGoneWhileTheProgramIdlesIsFoundAndKept) {
    enum class Kept { None, Book, Told };
    const struct {
        const char* what;
        std::function<bool(const QString& data, const QString& other)> change;
        Kept kept;
    } cases[] = {
        {"nothing happens", [](const QString&, const QString&) { return true; }, Kept::None},
        {"another program saves",
         [](const QString& data, const QString&) {
             return AnotherProgramRuns(data, "insert into Payout(project, money) values('外', 1);");
         },
         Kept::None},
        {"deleted", [](const QString& data, const QString&) { return QFile::remove(data); },
         Kept::Book},
        {"moved",
         [](const QString& data, const QString&) {
             return QFile::rename(data, QFileInfo(data).absolutePath() + "/moved.info");
         },
         Kept::Book},
        {"replaced by another file",
         [](const QString& data, const QString& other) {
             return QFile::copy(other, data + ".new") &&
                    ::rename(QFile::encodeName(data + ".new").constData(),
                             QFile::encodeName(data).constData()) == 0;
         },
         Kept::Book},
        {"another book copied over it in place",
         [](const QString& data, const QString& other) { return copyOverInPlace(other, data); },
         Kept::Told},
    };
    TestFolder otherDir;
    {
        CAppDatabase book(otherDir.path());
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML("insert into Income(project, money) values('其他', 7);");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        CTestClock clock;
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        int told = 0;
        app.SetReplacedHandler([&] { ++told; });
        // What the keep's progress lets run cannot start a second keep.
        QList<QPair<qint64, qint64>> progress;
        bool keptOnce = true;
        app.SetKeepProgress([&](qint64 done, qint64 total) {
            progress << qMakePair(done, total);
            if (done < total) keptOnce = keptOnce && !app.KeepHeldBook();
        });
        for (int i = 1; i <= 30; ++i) saveEntry(app.m_db, i);
        ASSERT_TRUE(c.change(data, otherDir.file("data.info")));
        clock.Advance(CBookWatch::IdleCheckMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(told, c.kept == Kept::None ? 0 : 1);
        EXPECT_EQ(app.BookReplaced(), c.kept != Kept::None);
        if (c.kept == Kept::None) {
            EXPECT_NO_THROW(saveEntry(app.m_db, 31));
            continue;
        }
        const QStringList kept = QDir(dir.path()).entryList({"data-保存于*.info"});
        if (c.kept == Kept::Book) {
            ASSERT_EQ(kept.size(), 1);
            EXPECT_TRUE(app.ReplacedText().contains(QDir::toNativeSeparators(dir.file(kept[0]))))
                << app.ReplacedText().toStdString();
            app.CloseDatabase();
            EXPECT_EQ(incomeRowsOf(dir.file(kept[0])), 30);
            ASSERT_GE(progress.size(), 2);
            EXPECT_EQ(progress.last().first, progress.last().second) << "told it is over";
            EXPECT_TRUE(keptOnce);
        }
        clock.Advance(10 * CBookWatch::IdleCheckMs);
        QCoreApplication::processEvents();
        EXPECT_EQ(told, 1);
    }
}

// The book kept while the process is killed in the middle of writing it (a SIGKILL, a power
// cut): nothing lies beside the book that a start or the owner could take for the book or for
// a kept book, and the next start removes what the keep left.
TEST(BookWatch, AKeepCutShortLeavesNothingToTakeForTheBook) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    ASSERT_NO_FATAL_FAILURE(bookOf600Entries(dir.path()));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        // The keep's writes into its copy: the fifth one never ends.
        FaultVfs::Install();
        int writes = 0;
        FaultVfs::WatchWrites([&](const char* file) {
            if (!std::strstr(file, "data-保存于") || ++writes < 5) return;
            const char held = 'h';
            if (::write(fds[1], &held, 1) != 1) _exit(5);
            for (;;) ::pause();
        });
        CAppDatabase app(dir.path());
        if (!app.OpenDatabase() || !app.CreateTable()) _exit(2);
        saveEntry(app.m_db, 601);
        if (!QFile::remove(data)) _exit(3);
        app.KeepHeldBook();
        _exit(4);
    }
    ::close(fds[1]);
    char held = 0;
    const bool inTheKeep = ::read(fds[0], &held, 1) == 1;
    ::close(fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(inTheKeep) << "the child ended with " << status;

    const QDir folder(dir.path());
    const auto found = [&](const QStringList& names) {
        return folder.entryList(names, QDir::AllEntries | QDir::Hidden | QDir::System)
            .join(' ')
            .toStdString();
    };
    EXPECT_EQ(found({"data-*", "*.tmp*"}), "");
    EXPECT_EQ(folder.entryList({".tqb-check-*"}, QDir::Dirs | QDir::Hidden).size(), 1)
        << found({"*"});
    // The next start (which refuses to make a new book beside the log of the book deleted).
    CAppDatabase(dir.path()).OpenDatabase();
    EXPECT_EQ(found({".tqb-check-*", "*.tmp*"}), "");
}
