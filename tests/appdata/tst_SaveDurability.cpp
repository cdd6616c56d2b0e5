// The book as the program opens it (write-ahead log, every commit synced): a save that was
// committed is there after the program is killed, the killed book opens again without being
// taken for a damaged one, and a book of an older version (rollback journal) opens the same way.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CppSQLite3Transaction.h"
#include "CrashedSaves.h"
#include "FaultVfs.h"
#include "HeldWrite.h"
#include "KillAtRandom.h"
#include "TestFolder.h"
#include "TqbNumber.h"

namespace {

// The child: saves entries with five product rows as the entry page does, reporting each one
// once its commit has returned, until it is killed.
[[noreturn]] void SaveForever(const QString& folder, int pipeOut) {
    CAppDatabase app(folder);
    if (!app.OpenDatabase()) _exit(2);
    CSaleBill bill;
    try {
        for (int i = 0;; ++i) {
            std::vector<BillDetailRow> rows;
            for (int r = 0; r < 5; ++r)
                rows.push_back(BillDetailRow{QString(), QStringLiteral("货%1").arg((i + r) % 40),
                                             QStringLiteral("个"), QStringLiteral("2"),
                                             QStringLiteral("3.50"), QStringLiteral("7.00"),
                                             QString()});
            int pf = -1, pr = -1, cr = -1;
            CppSQLite3Transaction tx(app.m_db);
            bill.addIncome(app.m_db, QStringLiteral("卖货收款"), QStringLiteral("35.00"),
                           QStringLiteral("2024-03-05"), pf, pr, cr, QStringLiteral("零售客户"),
                           rows, QStringLiteral("SRD_%1").arg(i));
            tx.commit();
            KillAtRandom::Report(pipeOut);
        }
    } catch (const CppSQLite3Exception&) {
        _exit(2);
    }
}

}  // namespace

TEST(SaveDurability, CommittedSavesSurviveAKill) {
    TestFolder dir;
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase());
        ASSERT_TRUE(app.CreateTable());
        EXPECT_EQ(app.m_db.execScalarStr("PRAGMA journal_mode;"), QString("wal"));
        EXPECT_EQ(app.m_db.execScalar("PRAGMA synchronous;"), 2);  // FULL
    }
    int committed = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const KillAtRandom::Round r = KillAtRandom::Run(
            [&](int pipeOut) { SaveForever(dir.path(), pipeOut); }, 20 + round * 15, round * 5000);
        ASSERT_TRUE(r.killed) << "the child stopped by itself, status " << r.status;
        // The killed program's log holds the saves; the file alone may be shorter than the book.
        EXPECT_GT(QFileInfo(dir.file("data.info-wal")).size(), 0);
        CAppDatabase app(dir.path());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
        committed += r.finished;
        // Each round's child numbers its bills from 0: every reported one is there.
        EXPECT_GE(app.m_db.execScalar(QStringLiteral("select count(*) from Income where "
                                                     "billCode = 'SRD_%1';")
                                          .arg(r.finished - 1)),
                  1);
        EXPECT_GE(app.m_db.execScalar("select count(*) from Income;"), committed);
        EXPECT_GE(app.m_db.execScalar("select count(*) from IncomeDetail;"), committed * 5);
        EXPECT_EQ(app.m_db.execScalarStr("PRAGMA quick_check;"), QString("ok"));
    }
    // A clean close leaves the book one file again.
    EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
}

TEST(SaveDurability, OlderBookWithARollbackJournalOpens) {
    TestFolder dir;
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase());
        ASSERT_TRUE(app.CreateTable());
        app.m_db.execDML("insert into Income(project, money) values('旧账', 8);");
    }
    {
        // As an older version left it: on the rollback journal.
        CppSQLite3DB old;
        old.open(dir.file("data.info"));
        old.execScalarStr("PRAGMA journal_mode = DELETE;");
    }
    {
        QFile f(dir.file("data.info"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_EQ(int(f.read(20).at(18)), 1);
    }
    CAppDatabase app(dir.path());
    QString error;
    ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
    ASSERT_TRUE(app.CreateTable(&error)) << error.toStdString();
    EXPECT_EQ(app.m_db.execScalarStr("PRAGMA journal_mode;"), QString("wal"));
    EXPECT_EQ(app.m_db.execScalarStr("select project from Income;"), QString("旧账"));
    app.m_db.execDML("insert into Income(project, money) values('新账', 9);");
    app.CloseDatabase();
    EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
    CAppDatabase again(dir.path());
    ASSERT_TRUE(again.OpenDatabase());
    EXPECT_EQ(again.m_db.execScalar("select count(*) from Income;"), 2);
}

// Folded on a thread of its own: folding syncs the book, and with other writes under way (the
// day's copy) a sync can wait on the disk for a good part of a second.
TEST(SaveDurability, TheLogIsFoldedIntoTheBookWhenTheProgramPauses) {
    TestFolder dir;
    const std::thread::id loop = std::this_thread::get_id();
    std::atomic<int> foldedOnLoop{0}, foldedElsewhere{0};
    FaultVfs::Install();
    FaultVfs::WatchWrites([&](const char* file) {
        if (QByteArray(file).endsWith("/data.info"))
            ++(std::this_thread::get_id() == loop ? foldedOnLoop : foldedElsewhere);
    });
    struct Restore {
        ~Restore() {
            FaultVfs::WatchWrites({});
            FaultVfs::Uninstall();
        }
    } restore;
    CAppDatabase app(dir.path());
    ASSERT_TRUE(app.OpenDatabase());
    ASSERT_TRUE(app.CreateTable());
    const auto fileHoldsTheBook = [&] {
        const qint64 pages = app.m_db.execScalarStr("PRAGMA page_count;").toLongLong();
        const qint64 size = app.m_db.execScalarStr("PRAGMA page_size;").toLongLong();
        return QFileInfo(dir.file("data.info")).size() == pages * size;
    };
    // Started before the save: the time it measures holds the whole pause after the commit,
    // however long the machine takes between the commit and any line of the test.
    QElapsedTimer t;
    t.start();
    app.m_db.execDML("begin;");
    for (int i = 0; i < 500; ++i)
        app.m_db.execDML(QStringLiteral("insert into Income(project, money, billCode) values("
                                        "'卖货收款', %1, printf('%.200d', %1));")
                             .arg(i));
    app.m_db.execDML("commit;");
    // The save itself only appended to the log.
    EXPECT_FALSE(fileHoldsTheBook());
    foldedOnLoop = 0;
    QElapsedTimer waited;
    waited.start();
    while (!fileHoldsTheBook() && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    EXPECT_TRUE(fileHoldsTheBook());
    // Not before the program has paused that long (a coarse timer may come 5% early).
    EXPECT_GE(t.elapsed(), CAppDatabase::IdleCheckpointMs * 95 / 100);
    EXPECT_EQ(foldedOnLoop.load(), 0);
    EXPECT_GT(foldedElsewhere.load(), 0);
}

// A fold of the log runs on a thread of its own, from a connection of its own: the book closed,
// opened again or dropped while one is under way waits for it, so that the book's own connection
// is the last and leaves no log beside the file, and the saves are all there.
TEST(SaveDurability, ClosingTheBookWaitsForAFoldUnderWay) {
    enum class Act { Close, Reopen, Destroy };
    const struct {
        const char* name;
        Act act;
    } cases[] = {{"closed", Act::Close}, {"opened again", Act::Reopen}, {"dropped", Act::Destroy}};
    TestFolder dir;
    // The fold's first write into the book waits until the test lets it go on.
    HeldWrite fold([](const char* file) { return QByteArray(file).endsWith("/data.info"); });
    int saves = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fold.Arm();
        auto app = std::make_unique<CAppDatabase>(dir.path());
        ASSERT_TRUE(app->OpenDatabase());
        ASSERT_TRUE(app->CreateTable());
        app->m_db.execDML("insert into Income(project, money) values('卖货收款', 1);");
        ++saves;
        QElapsedTimer t;
        t.start();
        while (!fold.IsHeld() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(fold.IsHeld());
        bool logLeft = true;
        EXPECT_FALSE(fold.HeldThroughout([&] {
            switch (c.act) {
                case Act::Close:
                    app->CloseDatabase();
                    break;
                case Act::Reopen:
                    EXPECT_TRUE(app->OpenDatabase());
                    app->CloseDatabase();
                    break;
                case Act::Destroy:
                    app.reset();
                    break;
            }
            logLeft = QFileInfo::exists(dir.file("data.info-wal"));
        }));
        EXPECT_FALSE(logLeft);
        app.reset();
        CAppDatabase again(dir.path());
        ASSERT_TRUE(again.OpenDatabase());
        EXPECT_EQ(again.m_db.execScalar("select count(*) from Income;"), saves);
    }
}

namespace {

int incomeRowsOf(const QString& file) {
    CppSQLite3DB db;
    db.openReadOnly(file);
    EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
    return db.execScalar("select count(*) from Income;");
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Another book of the program in folder, with one entry of its own ('其他', 7).
void makeOtherBook(const QString& folder) {
    ASSERT_TRUE(QDir().mkpath(folder));
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    app.m_db.execDML("insert into Income(project, money) values('其他', 7);");
}

}  // namespace

// data.info replaced by rename while the program runs (a copy taken back by hand, a sync tool):
// the fold of the log in the pause after a save writes only the file the book's own connection
// has open, and deletes nothing; a save after the replacement is refused before it is reported
// done; the owner is told once. At the close the log goes into the book set aside, and the
// file put in its place is left as it came, for the next start to open.
TEST(SaveDurability, ABookReplacedWhileOpenIsNeitherFoldedIntoNorSavedTo) {
    const struct {
        const char* what;
        bool saveFirst;  // a save after the replacement, before the pause's fold
    } cases[] = {{"the pause after a save comes first", false}, {"a save comes first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        // The file that takes the book's place: another book with rows of its own.
        const QString other = dir.file("other/");
        ASSERT_NO_FATAL_FAILURE(makeOtherBook(other));
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        int told = 0;
        app.SetReplacedHandler([&] { ++told; });
        app.m_db.execDML("begin;");
        for (int i = 0; i < 50; ++i)
            app.m_db.execDML(QStringLiteral("insert into Income(project, money, billCode) values("
                                            "'卖货收款', %1, printf('%.200d', %1));")
                                 .arg(i));
        app.m_db.execDML("commit;");
        ASSERT_GT(QFileInfo(data + "-wal").size(), 0);
        EXPECT_TRUE(app.BookInPlace());

        ASSERT_TRUE(QFile::rename(data, dir.file("aside.info")));
        ASSERT_TRUE(QFile::copy(other + "data.info", data));
        const QByteArray replacement = bytesOf(data);
        EXPECT_FALSE(app.BookInPlace());
        if (c.saveFirst) {
            EXPECT_THROW(app.m_db.execDML("insert into Income(project, money) values('迟', 1);"),
                         CppSQLite3Exception);
            EXPECT_TRUE(app.BookReplaced());
        }
        // The pause after the first save folds the log, or finds it must not; a refused save
        // tells at once.
        QElapsedTimer waited;
        waited.start();
        while (told == 0 && QFileInfo::exists(data + "-wal") && bytesOf(data) == replacement &&
               waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(told, 1);
        EXPECT_EQ(bytesOf(data), replacement) << "nothing of the book's log in the other file";
        EXPECT_TRUE(QFileInfo::exists(data + "-wal")) << "the book's log is not deleted";
        EXPECT_THROW(app.m_db.execDML("insert into Income(project, money) values('迟', 2);"),
                     CppSQLite3Exception);

        app.CloseDatabase();
        EXPECT_EQ(bytesOf(data), replacement);
        EXPECT_EQ(QFileInfo(data + "-wal").size(), 0) << "nothing left to play into it";
        EXPECT_EQ(incomeRowsOf(dir.file("aside.info")), 50) << "every acknowledged save";
        CAppDatabase next(dir.path());
        QString error;
        ASSERT_TRUE(next.OpenDatabase(&error) && next.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(next.m_db.execScalar("select count(*) from Income;"), 1);
        EXPECT_EQ(next.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
    }
}

namespace {

// Saves an entry at a time as the entry page does, each its own commit, labelled "<label> i".
void saveOneByOne(sqlite3* db, int entries, const char* label) {
    for (int i = 0; i < entries; ++i) {
        const QByteArray sql = QStringLiteral(
                                   "insert into Income(project, money, billCode) "
                                   "values('%1 %2', %2, printf('%.300d', %2));")
                                   .arg(QLatin1String(label))
                                   .arg(i)
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
}

int entriesLabelled(CppSQLite3DB& db, const char* label) {
    return db.execScalar(
        QStringLiteral("select count(*) from Income where project like '%1 %';").arg(label));
}

}  // namespace

// The program folder copied while the program runs (file and log), worked on elsewhere, and its
// log brought back beside the running book ahead of its file (a sync tool, a copy by hand):
// the log is another book's. Nothing that opens the book by its name takes it for the book's:
// not the fold of the log (it would write the other book's pages over the book's own), not the
// day's copy (it would copy the other book's pages), not the sums (they would write into the
// other log). The owner is told; the book keeps every save acknowledged, and the other log is
// left as it came, also by the close.
TEST(SaveDurability, ALogPutInPlaceOfTheBooksIsNotTakenForIt) {
    enum class Reader { Fold, Copy, Sums };
    const struct {
        const char* what;
        Reader reader;
    } cases[] = {{"the fold in the pause after a save", Reader::Fold},
                 {"the day's copy", Reader::Copy},
                 {"the sums of a book without them", Reader::Sums}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        const QString other = dir.file("other/");
        ASSERT_TRUE(QDir().mkpath(other));
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        }
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        int told = 0;
        app.SetReplacedHandler([&] { ++told; });
        if (c.reader == Reader::Sums) CProductBLL::ForgetYearSums(app.m_db);
        for (const char* part : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(data + part, other + "data.info" + part));
        {
            // Elsewhere the same saves, of other entries: page for page the same log.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(other + "data.info").constData(), &db),
                      SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0;", nullptr, nullptr, nullptr);
            saveOneByOne(db, 400, "them");
            sqlite3_close(db);
        }
        saveOneByOne(app.m_db.handle(), 300, "mine");
        ASSERT_EQ(std::rename(QFile::encodeName(other + "data.info-wal").constData(),
                              QFile::encodeName(data + "-wal").constData()),
                  0);
        const QByteArray theirs = bytesOf(data + "-wal");
        EXPECT_FALSE(app.BookInPlace());

        QElapsedTimer waited;
        waited.start();
        switch (c.reader) {
            case Reader::Fold: {
                const QByteArray file = bytesOf(data);
                while (told == 0 && bytesOf(data) == file && waited.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                EXPECT_EQ(told, 1);
                EXPECT_EQ(bytesOf(data), file) << "nothing of the other log in the book";
                break;
            }
            case Reader::Copy: {
                QString error;
                ASSERT_TRUE(CDataFileCopy::Backup(app.m_db, dir.file("copy.bak"), &error))
                    << error.toStdString();
                CppSQLite3DB copy;
                copy.openReadOnly(dir.file("copy.bak"));
                EXPECT_EQ(entriesLabelled(copy, "mine"), 300);
                EXPECT_EQ(entriesLabelled(copy, "them"), 0);
                break;
            }
            case Reader::Sums: {
                std::optional<bool> summed;
                QObject::connect(&app.YearSumsWorker(), &CYearSumsWorker::Finished,
                                 [&](bool ok) { summed = ok; });
                app.StartYearSums();
                // The run fails, or is stopped once the book is taken for replaced.
                while (!summed && app.YearSumsWorker().IsRunning() && waited.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                EXPECT_NE(summed, std::optional<bool>(true));
                EXPECT_FALSE(app.YearSumsWorker().IsRunning());
                break;
            }
        }
        EXPECT_EQ(bytesOf(data + "-wal"), theirs);
        EXPECT_THROW(app.m_db.execDML("insert into Income(project, money) values('迟', 1);"),
                     CppSQLite3Exception);
        // The owner is told to move the other log away before the next start reads it into
        // the book.
        const QString advice = app.ReplacedText();
        for (const char* log : {"data.info-wal", "data.info-shm"})
            EXPECT_TRUE(advice.contains("“" + QDir::toNativeSeparators(dir.file(log)) + "”"))
                << log << " in\n"
                << advice.toStdString();
        EXPECT_TRUE(advice.contains("移到别的文件夹中保存")) << advice.toStdString();

        app.CloseDatabase();
        EXPECT_EQ(bytesOf(data + "-wal"), theirs) << "the other log is not deleted";
        // The message's step, then the next start.
        QFile::rename(data + "-wal", other + "data.info-wal");
        QFile::remove(data + "-wal");
        QFile::rename(data + "-shm", other + "data.info-shm");
        CAppDatabase next(dir.path());
        QString error;
        ASSERT_TRUE(next.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(next.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(entriesLabelled(next.m_db, "mine"), 300) << "every acknowledged save";
        EXPECT_EQ(entriesLabelled(next.m_db, "them"), 0);
    }
}

// The book's log deleted while the program runs (a clean-up tool, a hand): the saves since the
// last fold are then only in the file the book's connection still has open. A save is no
// longer reported done, as it would be lost with the process; the owner is told, and the close
// writes what was saved into the book. Killed instead, the program leaves the book whole, as
// the last fold left it.
TEST(SaveDurability, ALogDeletedWhileTheProgramRunsTakesNoMoreSaves) {
    const struct {
        const char* what;
        bool closed;  // the program closes after the message; else it is killed
    } cases[] = {{"closed after the message", true}, {"killed after the message", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        }
        const KillAtRandom::Round r = KillAtRandom::Run(
            [&](int pipeOut) {
                CAppDatabase app(dir.path());
                if (!app.OpenDatabase()) _exit(2);
                int told = 0;
                app.SetReplacedHandler([&] { ++told; });
                for (int i = 0; i < 300; ++i) {
                    const QByteArray sql = QStringLiteral(
                                               "insert into Income(project, money, billCode) "
                                               "values('mine %1', %1, printf('%.300d', %1));")
                                               .arg(i)
                                               .toUtf8();
                    if (sqlite3_exec(app.m_db.handle(), sql.constData(), nullptr, nullptr,
                                     nullptr) != SQLITE_OK)
                        _exit(3);
                }
                if (!QFile::remove(data + "-wal")) _exit(4);
                if (sqlite3_exec(app.m_db.handle(),
                                 "insert into Income(project, money) values('late 0', 1);", nullptr,
                                 nullptr, nullptr) == SQLITE_OK)
                    QFile(dir.file("acknowledged")).open(QIODevice::WriteOnly);
                QElapsedTimer waited;
                waited.start();
                while (told == 0 && waited.elapsed() < 60000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                QFile advice(dir.file("advice"));
                if (told == 1 && advice.open(QIODevice::WriteOnly))
                    advice.write(app.ReplacedText().toUtf8());
                advice.close();
                if (c.closed) app.CloseDatabase();
                KillAtRandom::Report(pipeOut);
                for (;;) pause();
            },
            1, 0);
        ASSERT_TRUE(r.killed) << "status " << r.status;
        EXPECT_FALSE(QFileInfo::exists(dir.file("acknowledged")))
            << "a save after the log was deleted is not reported done";
        QFile advice(dir.file("advice"));
        ASSERT_TRUE(advice.open(QIODevice::ReadOnly)) << "the owner is told";
        const QString text = QString::fromUtf8(advice.readAll());
        EXPECT_TRUE(text.contains("被删除了")) << text.toStdString();
        CAppDatabase next(dir.path());
        QString error;
        ASSERT_TRUE(next.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(next.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        if (c.closed) {
            EXPECT_EQ(entriesLabelled(next.m_db, "mine"), 300) << "every save";
        }
        EXPECT_EQ(entriesLabelled(next.m_db, "late"),
                  QFileInfo::exists(dir.file("acknowledged")) ? 1 : 0)
            << "a save reported done is there";
    }
}

// A start killed at any moment of the check of a book that a crash left with a rollback journal
// (the copy, its check, the journal played back into the book, the book set up): the next start
// opens the book whole, as it was before the crashed transaction, whatever check folder the
// killed start left behind.
TEST(SaveDurability, AStartKilledWhileItChecksACrashedBookLeavesItWhole) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    {
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        app.m_db.execDML(AddEntries(20000, "day"));
    }
    ASSERT_NO_FATAL_FAILURE(CrashMidTransaction(data));
    const QString crashed = dir.file("crashed/");
    ASSERT_TRUE(QDir().mkpath(crashed));
    for (const char* part : {"", "-journal"})
        ASSERT_TRUE(QFile::copy(data + part, crashed + "data.info" + part));
    const int rounds = KillAtRandom::Rounds("TQB_KILLED_CHECK_ROUNDS", 12);
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const char* part : {"", "-journal", "-wal", "-shm"}) QFile::remove(data + part);
        for (const char* part : {"", "-journal"})
            ASSERT_TRUE(QFile::copy(crashed + "data.info" + part, data + part));
        const KillAtRandom::Round r = KillAtRandom::Run(
            [&](int pipeOut) {
                KillAtRandom::Report(pipeOut);
                CAppDatabase app(dir.path());
                app.OpenDatabase();
                ::_exit(0);
            },
            1, unsigned(round) * 7000u);
        if (r.killed) ++killed;
        CAppDatabase app(dir.path());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(app.m_db.execScalarStr("PRAGMA integrity_check;"), QString("ok"));
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 20000);
    }
    EXPECT_GT(killed, 0) << "every start ended by itself before its kill";
}

// 400 entries saved and reported done, some of them folded into the book's file, then
// data.info deleted, another file renamed into its place, the book moved away, or another book
// copied over it in place. The next save is refused, and the book the program holds, with every
// save it reported done, is written to a new file of its own in the program folder, which the
// message names; the file at the name stays as it was put there. Into a file written over,
// nothing of the book goes; its log, the saves not yet in the file, is kept on its own instead.
// When the disk is full, the saves stay where they are (nothing emptied) and the owner is told
// they are only in the running program until a try again writes them.
TEST(SaveDurability, ABookGoneWhileOpenIsKeptWithEverySave) {
    enum class Outside { Deleted, RenamedOver, MovedAway, DeletedDiskFull, CopiedOver };
    const struct {
        const char* what;
        Outside outside;
    } cases[] = {{"deleted", Outside::Deleted},
                 {"another file renamed into its place", Outside::RenamedOver},
                 {"moved away", Outside::MovedAway},
                 {"deleted, the disk full", Outside::DeletedDiskFull},
                 {"another book copied over it", Outside::CopiedOver}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        const QString other = dir.file("other/");
        ASSERT_NO_FATAL_FAILURE(makeOtherBook(other));
        CAppDatabase app(dir.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        int told = 0;
        app.SetReplacedHandler([&] { ++told; });
        for (int i = 1; i <= 400; ++i) {
            app.m_db.execDML(QStringLiteral("insert into Income(project, money, billCode) values("
                                            "'卖货收款', %1, printf('%.200d', %1));")
                                 .arg(i));
            // A fold: the saves before it are in the book's file only.
            if (i == 250) ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
        }
        const QString moved = dir.file("elsewhere/data.info");
        switch (c.outside) {
            case Outside::Deleted:
            case Outside::DeletedDiskFull:
                ASSERT_TRUE(QFile::remove(data));
                break;
            case Outside::RenamedOver:
                ASSERT_TRUE(QFile::copy(other + "data.info", dir.file("incoming")));
                ASSERT_TRUE(QFile::rename(dir.file("incoming"), dir.file("incoming2")));
                ASSERT_EQ(std::rename(QFile::encodeName(dir.file("incoming2")).constData(),
                                      QFile::encodeName(data).constData()),
                          0);
                break;
            case Outside::MovedAway:
                ASSERT_TRUE(QDir().mkpath(dir.file("elsewhere")));
                ASSERT_TRUE(QFile::rename(data, moved));
                break;
            case Outside::CopiedOver: {
                // As cp does: the same file emptied and written again.
                QFile f(data);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(f.write(bytesOf(other + "data.info")),
                          QFileInfo(other + "data.info").size());
                break;
            }
        }
        const QByteArray atTheName = bytesOf(data);
        if (c.outside == Outside::DeletedDiskFull) {
            FaultVfs::Install();
            FaultVfs::LimitSize(64 * 1024);
        }
        EXPECT_THROW(app.m_db.execDML("insert into Income(project, money) values('迟', 1);"),
                     CppSQLite3Exception);
        QElapsedTimer waited;
        waited.start();
        while (told == 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(told, 1);
        const QString text = app.ReplacedText();
        const QStringList keptBooks = QDir(dir.path()).entryList({"data-保存于*.info"});
        const QStringList keptLogs = QDir(dir.path()).entryList({"data-保存于*.info-wal"});
        if (c.outside == Outside::DeletedDiskFull) {
            FaultVfs::Disarm();
            FaultVfs::Uninstall();
            EXPECT_TRUE(app.SavesAtRisk());
            EXPECT_TRUE(text.contains("只在运行中的本程序里") && text.contains("重试"))
                << text.toStdString();
            EXPECT_EQ(keptBooks, QStringList());
            EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp*"}), QStringList());
            EXPECT_GT(QFileInfo(data + "-wal").size(), 0) << "the log is left as it was";
            // The owner makes room and tries again.
            ASSERT_TRUE(app.KeepHeldBook());
            EXPECT_FALSE(app.SavesAtRisk());
        }
        app.CloseDatabase();
        EXPECT_EQ(bytesOf(data), atTheName) << "the file at the name as it was put there";
        if (c.outside == Outside::CopiedOver) {
            EXPECT_EQ(keptBooks, QStringList());
            ASSERT_EQ(keptLogs.size(), 1) << text.toStdString();
            EXPECT_GT(QFileInfo(dir.file(keptLogs.first())).size(), 0);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.file(keptLogs.first()))))
                << text.toStdString();
            // The book's log stays beside the file too, untouched; the next start does not play
            // it into that file, and once the logs are moved away, as the message says, it
            // opens the file that was copied in.
            EXPECT_GT(QFileInfo(data + "-wal").size(), 0);
            EXPECT_TRUE(text.contains("移到别的文件夹中保存")) << text.toStdString();
            QString error;
            EXPECT_FALSE(CAppDatabase(dir.path()).OpenDatabase(&error));
            EXPECT_EQ(bytesOf(data), atTheName);
            ASSERT_TRUE(QDir().mkpath(dir.file("moved")));
            for (const char* log : {"data.info-wal", "data.info-shm"})
                ASSERT_TRUE(QFile::rename(dir.file(log), dir.file(QString("moved/") + log)));
            CAppDatabase next(dir.path());
            ASSERT_TRUE(next.OpenDatabase(&error) && next.CreateTable(&error))
                << error.toStdString();
            EXPECT_EQ(next.m_db.execScalar("select count(*) from Income;"), 1) << "the other book";
            continue;
        }
        const QStringList nowKept = QDir(dir.path()).entryList({"data-保存于*.info"});
        ASSERT_EQ(nowKept.size(), 1);
        EXPECT_EQ(incomeRowsOf(dir.file(nowKept.first())), 400) << "every acknowledged save";
        if (c.outside != Outside::DeletedDiskFull)
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.file(nowKept.first()))))
                << text.toStdString();
        if (c.outside == Outside::MovedAway) EXPECT_EQ(incomeRowsOf(moved), 400);
    }
}

// What other programs do to the book's file without writing into it (its mode changed, its
// times set to now or back, a second name given to it) leaves it the book: the saves go on,
// and the next start has every one of them.
TEST(SaveDurability, ItsFileTouchedOrItsModeChangedIsStillTheBook) {
    const struct {
        const char* what;
        std::function<void(const QString&)> touch;
    } cases[] = {
        {"touched",
         [](const QString& f) { ::utimensat(AT_FDCWD, QFile::encodeName(f), nullptr, 0); }},
        {"times set back",
         [](const QString& f) {
             const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
             ::utimensat(AT_FDCWD, QFile::encodeName(f), times, 0);
         }},
        {"mode changed", [](const QString& f) { ::chmod(QFile::encodeName(f), 0600); }},
        {"a second name",
         [](const QString& f) { ::link(QFile::encodeName(f), QFile::encodeName(f + ".2")); }},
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
            app.m_db.execDML("insert into Income(project, money) values('前', 1);");
            ASSERT_TRUE(app.m_db.checkpoint(SQLITE_CHECKPOINT_PASSIVE));
            app.m_db.execDML("insert into Income(project, money) values('中', 2);");
            c.touch(data);
            EXPECT_NO_THROW(
                app.m_db.execDML("insert into Income(project, money) values('后', 3);"));
            EXPECT_TRUE(app.BookInPlace());
            QCoreApplication::processEvents();
            EXPECT_EQ(told, 0);
        }
        EXPECT_EQ(incomeRowsOf(data), 3);
    }
}
