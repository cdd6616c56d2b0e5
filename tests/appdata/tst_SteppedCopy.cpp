// The copy of the open book made in steps sent from the event loop: equal to the book, whole
// after saves between its steps, one self-contained file, and nothing left when it is abandoned.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CSteppedCopy.h"
#include "CppSQLite3Query.h"
#include "FaultVfs.h"
#include "HeldWrite.h"
#include "TestFolder.h"

namespace {

class SteppedCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<CAppDatabase>(dir.path());
        ASSERT_TRUE(app->OpenDatabase());
        ASSERT_TRUE(app->CreateTable());
        // Enough pages for many steps of a few pages each.
        app->m_db.execDML("begin;");
        for (int i = 0; i < 1500; ++i)
            app->m_db.execDML(QStringLiteral("insert into Income(project, money, customer, "
                                             "billCode) values('卖货收款', %1, '客户%2', "
                                             "printf('%.200d', %1));")
                                  .arg(i)
                                  .arg(i % 37));
        app->m_db.execDML("commit;");
        QDir().mkpath(dir.path() + "out");
    }
    QString target() const { return dir.path() + "out/AT20130320.bak"; }
    QStringList outFiles() const {
        return QDir(dir.path() + "out").entryList(QDir::Files | QDir::Hidden);
    }

    // Runs the event loop until the copy ends; between steps, does what between does.
    bool runCopy(CSteppedCopy& copy, const std::function<void(int step)>& between = {}) {
        bool done = false, ok = false;
        QString error;
        auto c = QObject::connect(&copy, &CSteppedCopy::Finished, [&](bool okay, const QString& e) {
            done = true;
            ok = okay;
            error = e;
        });
        QElapsedTimer t;
        t.start();
        int seen = 0;
        while (!done && t.elapsed() < 120000) {
            QCoreApplication::processEvents();
            if (between && copy.Steps() != seen) between(seen = copy.Steps());
        }
        QObject::disconnect(c);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return done && ok;
    }

    // The rows of the tables of the copy that are not in the book (main, or the file given),
    // and of the book not in the copy.
    int differences(const QString& copyFile, const QString& bookFile = QString()) {
        CppSQLite3DB& db = app->m_db;
        db.execDML(QStringLiteral("attach '%1' as c;").arg(copyFile));
        QString book = QStringLiteral("main");
        if (!bookFile.isEmpty()) {
            db.execDML(QStringLiteral("attach '%1' as b;").arg(bookFile));
            book = QStringLiteral("b");
        }
        QStringList tables;
        CppSQLite3Query q = db.execQuery(
            QStringLiteral("select name from %1.sqlite_master where type='table' order by name;")
                .arg(book));
        for (; !q.eof(); q.nextRow()) tables << q.getStringField(0);
        q.finalize();
        int differ = std::abs(
            db.execScalar("select count(*) from c.sqlite_master;") -
            db.execScalar(QStringLiteral("select count(*) from %1.sqlite_master;").arg(book)));
        for (const QString& t : tables)
            differ += db.execScalar(QStringLiteral("select count(*) from (select * from %2.[%1] "
                                                   "except select * from c.[%1]);")
                                        .arg(t, book)) +
                      db.execScalar(QStringLiteral("select count(*) from (select * from c.[%1] "
                                                   "except select * from %2.[%1]);")
                                        .arg(t, book));
        db.execDML("detach c;");
        if (!bookFile.isEmpty()) db.execDML("detach b;");
        return differ;
    }

    // Every row of every table of the book is in the copy and nothing else.
    void expectEqualToBook(const QString& copyFile) { EXPECT_EQ(differences(copyFile), 0); }

    // A save through the book's connection while a copy runs. The copy's steps run on a thread
    // of their own: the last save may come after the copy's last page, so the book as it stood
    // before each save is kept.
    void save(const std::function<void()>& write) {
        QFile::remove(before());
        app->m_db.execDML(QStringLiteral("vacuum into '%1';").arg(before()));
        write();
    }
    QString before() const { return dir.path() + "before.info"; }

    // The copy holds the book as it stands, or as it stood before its last save.
    void expectCopyOfTheSavedBook(const QString& copyFile) {
        const int now = differences(copyFile);
        EXPECT_TRUE(now == 0 || (QFile::exists(before()) && differences(copyFile, before()) == 0))
            << now << " rows differ from the book";
    }

    // A book of this installation, whose copies its restore takes, grown by kilobytes more.
    void markAndGrow(int kilobytes) {
        app->m_db.execDML(QStringLiteral("update SystemInfo set SysGUID = '%1' || SysGUID;")
                              .arg(CDataFileCopy::InstallationMarker()));
        app->m_db.execDML(
            QStringLiteral(
                "create table Attachment(id integer primary key, body blob);"
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                "insert into Attachment(body) select randomblob(1000) from n;")
                .arg(kilobytes));
    }

    // The header says "rollback journal", so SQLite opens no log beside the copy.
    static int formatVersion(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? int(f.read(20).at(18)) : -1;
    }

    TestFolder dir;
    std::unique_ptr<CAppDatabase> app;
};

TEST_F(SteppedCopyTest, CopyInStepsIsTheBookAndOneSelfContainedFile) {
    CSteppedCopy copy;
    copy.SetPagesPerStep(8);
    copy.SetSliceMs(0);
    ASSERT_TRUE(copy.Start(app->m_db, target()));
    EXPECT_TRUE(copy.IsRunning());
    // Nothing is copied before the event loop runs.
    EXPECT_EQ(copy.Steps(), 0);
    EXPECT_FALSE(QFileInfo::exists(target()));
    ASSERT_TRUE(runCopy(copy));
    EXPECT_GT(copy.Steps(), 10);
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
    EXPECT_EQ(formatVersion(target()), 1);
    expectEqualToBook(target());
    // Opened as any backup is, it stays alone.
    {
        CppSQLite3DB c;
        c.open(target());
        EXPECT_EQ(c.execScalar("select count(*) from Income;"), 1500);
    }
    EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
}

// Writing the copy of a big book, a write can wait on the system for a good part of a second:
// none is made on the thread of the event loop, whose window would not answer meanwhile.
TEST_F(SteppedCopyTest, TheCopyIsWrittenOffTheEventLoopsThread) {
    const std::thread::id loop = std::this_thread::get_id();
    std::atomic<int> onLoop{0}, elsewhere{0};
    FaultVfs::Install();
    FaultVfs::WatchWrites([&](const char* file) {
        if (!QByteArray(file).contains("/out/")) return;
        ++(std::this_thread::get_id() == loop ? onLoop : elsewhere);
    });
    CSteppedCopy copy;
    copy.SetPagesPerStep(8);
    copy.SetSliceMs(0);
    const bool started = copy.Start(app->m_db, target());
    const bool copied = started && runCopy(copy);
    FaultVfs::WatchWrites({});
    FaultVfs::Uninstall();
    ASSERT_TRUE(copied);
    EXPECT_GT(copy.Steps(), 10);
    EXPECT_GT(elsewhere.load(), 10);
    EXPECT_EQ(onLoop.load(), 0);
    expectEqualToBook(target());
}

TEST_F(SteppedCopyTest, SavesBetweenStepsAreInTheCopy) {
    CSteppedCopy copy;
    copy.SetPagesPerStep(8);
    copy.SetSliceMs(0);
    ASSERT_TRUE(copy.Start(app->m_db, target()));
    int saves = 0;
    ASSERT_TRUE(runCopy(copy, [&](int step) {
        // Every third step or so (several may be reported in one turn of the loop); each save
        // sends the copy back to its first page.
        if (saves >= 3 || step < 3 + 3 * saves) return;
        ++saves;
        save([&] {
            app->m_db.execDML("begin;");
            app->m_db.execDML(
                QStringLiteral("insert into Income(project, money) values('晚班', %1);")
                    .arg(saves));
            app->m_db.execDML("update Income set money = money + 1 where id % 11 = 0;");
            app->m_db.execDML("commit;");
        });
    }));
    EXPECT_EQ(saves, 3);
    expectCopyOfTheSavedBook(target());
}

// A save every few steps: each sends a copy read through a connection of its own back to the
// first page. The copy still ends (after a few restarts it reads through the book's own
// connection, whose saves it takes in as they come), holds every row saved before it ended,
// and is accepted as a backup.
TEST_F(SteppedCopyTest, CopyEndsUnderSteadySaving) {
    // A few megabytes: a copy far enough along before a save has a page in its file that the
    // copy read through the book's connection must not build on.
    markAndGrow(10000);
    CSteppedCopy copy;
    copy.SetPagesPerStep(256);
    copy.SetSliceMs(0);
    ASSERT_TRUE(copy.Start(app->m_db, target()));
    bool done = false, ok = false;
    QObject::connect(&copy, &CSteppedCopy::Finished, [&](bool okay, const QString& error) {
        done = true;
        ok = okay;
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    });
    // A copy that never restarts takes a few dozen steps; one that restarts at every save
    // would take all of these and more.
    constexpr int kMaxSaves = 2000;
    int saves = 0;
    int seen = 0, savedAt = 0;
    while (!done && saves < kMaxSaves) {
        QCoreApplication::processEvents();
        if (!copy.IsCopying() || copy.Steps() == seen) continue;
        seen = copy.Steps();
        // Every third step or so (several may be reported in one turn of the loop): the copy
        // gets some way before each save sends it back.
        if (seen < savedAt + 3) continue;
        savedAt = seen;
        ++saves;
        save([&] {
            app->m_db.execDML("begin;");
            app->m_db.execDML(
                QStringLiteral("insert into Income(project, money) values('晚班', %1);")
                    .arg(saves));
            app->m_db.execDML(
                QStringLiteral("update Income set money = money + 1 where id % 13 = %1;")
                    .arg(saves % 13));
            app->m_db.execDML("commit;");
        });
    }
    ASSERT_TRUE(done) << saves << " saves, " << copy.Restarts() << " restarts";
    EXPECT_TRUE(ok);
    EXPECT_GE(copy.Restarts(), int(CSteppedCopy::MaxRestarts));
    EXPECT_GT(saves, int(CSteppedCopy::MaxRestarts));
    std::printf("[   INFO   ] %d saves, %d restarts, %d steps\n", saves, copy.Restarts(),
                copy.Steps());
    EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
    expectCopyOfTheSavedBook(target());
    QString why;
    EXPECT_EQ(CDataFileCopy::VerifyBackupFile(target(), QString(), &why), CDataFileCopy::Valid)
        << why.toStdString();
}

TEST_F(SteppedCopyTest, AbandonedCopyLeavesTheOldCopyAndNoTemporaryFile) {
    ASSERT_TRUE(QFile(target()).open(QIODevice::WriteOnly));
    {
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday");
    }
    CSteppedCopy copy;
    copy.SetPagesPerStep(8);
    copy.SetSliceMs(0);
    ASSERT_TRUE(copy.Start(app->m_db, target()));
    bool finished = false;
    QObject::connect(&copy, &CSteppedCopy::Finished, [&] { finished = true; });
    QElapsedTimer t;
    t.start();
    while (copy.IsRunning() && copy.Steps() < 3 && t.elapsed() < 60000)
        QCoreApplication::processEvents();
    ASSERT_GE(copy.Steps(), 3);
    EXPECT_GE(outFiles().size(), 2);  // the copy's temporary file (and its journal)
    copy.Abandon();
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
    QFile f(target());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("yesterday"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
    // The book closes as if no copy had run: no log is left beside it.
    app->CloseDatabase();
    EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
}

// A copy cut short at any moment (abandoned, started again, its book closed under it, itself
// destroyed, a transaction left open on the book) never crashes, leaves the old copy or one the
// restore takes that holds the book, no temporary file, and the book as it was and closable
// without a log left beside it. "Mid-step" holds the copy's thread in a write of the copy.
TEST_F(SteppedCopyTest, ACopyCutShortAtAnyMomentLeavesTheOldCopyOrAGoodOne) {
    enum class When { AfterStart, MidStep, MidStepThroughBook, Checking, FromFinished };
    enum class Act { Abandon, AbandonTwice, StartAgain, CloseBook, Destroy, OpenTransaction };
    struct Case {
        const char* name;
        When when;
        Act act;
    };
    const Case cases[] = {
        {"abandoned right after start", When::AfterStart, Act::Abandon},
        {"abandoned twice right after start", When::AfterStart, Act::AbandonTwice},
        {"started again right after start", When::AfterStart, Act::StartAgain},
        {"book closed right after start", When::AfterStart, Act::CloseBook},
        {"abandoned mid-step", When::MidStep, Act::Abandon},
        {"started again mid-step", When::MidStep, Act::StartAgain},
        {"book closed mid-step", When::MidStep, Act::CloseBook},
        {"destroyed mid-step", When::MidStep, Act::Destroy},
        {"abandoned mid-step through the book", When::MidStepThroughBook, Act::Abandon},
        {"book closed mid-step through the book", When::MidStepThroughBook, Act::CloseBook},
        {"destroyed mid-step through the book", When::MidStepThroughBook, Act::Destroy},
        {"transaction left open through the book", When::MidStepThroughBook, Act::OpenTransaction},
        {"abandoned while checked", When::Checking, Act::Abandon},
        {"book closed while checked", When::Checking, Act::CloseBook},
        {"destroyed while checked", When::Checking, Act::Destroy},
        {"abandoned from Finished", When::FromFinished, Act::Abandon},
        {"started again from Finished", When::FromFinished, Act::StartAgain},
    };
    // Pages enough that the copy is still under way after the saves that make it read through
    // the book's connection.
    markAndGrow(2000);
    // The copy's thread held in a write of the copy.
    HeldWrite step([](const char* file) { return QByteArray(file).contains("/out/"); });
    const auto pump = [](const std::function<bool()>& until) {
        QElapsedTimer t;
        t.start();
        while (!until() && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return until();
    };
    int rows = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!app->m_db.isOpen()) ASSERT_TRUE(app->OpenDatabase());
        {
            QFile f(target());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("yesterday");
        }
        QFile::remove(before());
        auto copy = std::make_unique<CSteppedCopy>();
        copy->SetPagesPerStep(8);
        copy->SetSliceMs(0);
        bool finished = false;
        int startsFromFinished = 0;
        QObject::connect(copy.get(), &CSteppedCopy::Finished, [&](bool, const QString&) {
            finished = true;
            if (c.when != When::FromFinished) return;
            if (c.act == Act::Abandon) copy->Abandon();
            if (c.act == Act::StartAgain && startsFromFinished++ == 0)
                EXPECT_TRUE(copy->Start(app->m_db, target()));
        });
        ASSERT_TRUE(copy->Start(app->m_db, target()));
        int saves = 0;
        if (c.when == When::MidStepThroughBook) {
            // Saves between steps until the copy reads through the book's connection.
            int seen = 0;
            ASSERT_TRUE(pump([&] {
                if (copy->Restarts() >= CSteppedCopy::MaxRestarts || !copy->IsCopying())
                    return true;
                if (copy->Steps() != seen && (seen = copy->Steps()) > 0)
                    save([&] {
                        app->m_db.execDML(
                            QStringLiteral("insert into Income(project, money) values('晚班', %1);")
                                .arg(++saves));
                    });
                return false;
            }));
            ASSERT_TRUE(copy->IsCopying());
        }
        // The transaction is opened between steps: one held in a write may be the last.
        if ((c.when == When::MidStep || c.when == When::MidStepThroughBook) &&
            c.act != Act::OpenTransaction) {
            step.Arm();
            ASSERT_TRUE(pump([&] { return step.IsHeld() || !copy->IsCopying(); }));
            ASSERT_TRUE(step.IsHeld());
        }
        if (c.when == When::Checking)
            ASSERT_TRUE(pump([&] { return !copy->IsRunning() || !copy->IsCopying(); }));
        if (c.when == When::FromFinished) {
            ASSERT_TRUE(pump([&] { return finished && !copy->IsRunning(); }));
        } else {
            // What waits for the held step is let go a moment later.
            step.HeldThroughout([&] {
                switch (c.act) {
                    case Act::AbandonTwice:
                        copy->Abandon();
                        [[fallthrough]];
                    case Act::Abandon:
                        copy->Abandon();
                        EXPECT_FALSE(copy->IsRunning());
                        break;
                    case Act::StartAgain:
                        EXPECT_TRUE(copy->Start(app->m_db, target()));
                        break;
                    case Act::CloseBook:
                        app->CloseDatabase();
                        break;
                    case Act::Destroy:
                        copy.reset();
                        break;
                    case Act::OpenTransaction:
                        save([&] {
                            app->m_db.execDML("begin;");
                            app->m_db.execDML(
                                "insert into Income(project, money) values('未完', 1);");
                        });
                        break;
                }
            });
            if (c.act == Act::OpenTransaction) {
                // The copy waits for the save and never takes in what it has not saved: the
                // save is given up.
                const int steps = copy->Steps();
                EXPECT_TRUE(copy->IsCopying());
                EXPECT_TRUE(pump([&] { return copy->Steps() > steps + 3; }));
                app->m_db.execDML("rollback;");
            }
            if (copy) EXPECT_TRUE(pump([&] { return !copy->IsRunning(); }));
        }
        QCoreApplication::processEvents();
        if (!app->m_db.isOpen()) ASSERT_TRUE(app->OpenDatabase());
        rows += saves;
        EXPECT_EQ(app->m_db.execScalar("select count(*) from Income;"), rows);
        EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (f.read(9) != QByteArray("yesterday")) {
            QString why;
            EXPECT_EQ(CDataFileCopy::VerifyBackupFile(target(), QString(), &why),
                      CDataFileCopy::Valid)
                << why.toStdString();
            expectCopyOfTheSavedBook(target());
        }
        f.close();
        copy.reset();
        app->CloseDatabase();
        EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
        EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-shm")));
    }
}

// A disk that fills or fails under the copy, whether it reads through a connection of its own
// or through the book's: the copy fails and says why, the old copy stays, no temporary file is
// left, and the book is as it was.
TEST_F(SteppedCopyTest, ACopyOnAFullOrFailingDiskFailsAndLeavesTheOldCopy) {
    struct Case {
        const char* name;
        bool throughBook;
        std::function<void()> arm;
    };
    const Case cases[] = {
        {"disk full", false, [] { FaultVfs::LimitSize(64 * 1024); }},
        {"disk full through the book", true, [] { FaultVfs::LimitSize(64 * 1024); }},
        {"one write fails", false, [] { FaultVfs::Arm(FaultVfs::Op::Write, 3); }},
        {"one write fails through the book", true, [] { FaultVfs::Arm(FaultVfs::Op::Write, 3); }},
        {"the disk dies", false, [] { FaultVfs::Arm(FaultVfs::Op::Write, 3, true); }},
    };
    // The book's own connection stays on the system's layer: only the copy's file fails.
    FaultVfs::Install();
    struct Restore {
        ~Restore() {
            FaultVfs::Disarm();
            FaultVfs::Uninstall();
        }
    } restore;
    int rows = 1500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(target());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("yesterday");
        }
        CSteppedCopy copy;
        copy.SetPagesPerStep(4);
        copy.SetSliceMs(0);
        bool done = false, ok = true;
        QString error;
        QObject::connect(&copy, &CSteppedCopy::Finished, [&](bool okay, const QString& e) {
            done = true;
            ok = okay;
            error = e;
        });
        ASSERT_TRUE(copy.Start(app->m_db, target()));
        QElapsedTimer t;
        t.start();
        int seen = 0;
        while (c.throughBook && !done && copy.Restarts() < CSteppedCopy::MaxRestarts &&
               t.elapsed() < 60000) {
            QCoreApplication::processEvents();
            if (copy.Steps() == seen || !copy.IsCopying()) continue;
            seen = copy.Steps();
            app->m_db.execDML("insert into Income(project, money) values('晚班', 1);");
            ++rows;
        }
        ASSERT_FALSE(done);
        c.arm();
        while (!done && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        FaultVfs::Disarm();
        ASSERT_TRUE(done);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(outFiles(), QStringList{"AT20130320.bak"});
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("yesterday"));
        EXPECT_EQ(app->m_db.execScalar("select count(*) from Income;"), rows);
        EXPECT_EQ(app->m_db.execScalarStr("PRAGMA integrity_check;"), QStringLiteral("ok"));
    }
    app->CloseDatabase();
    EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
}

TEST_F(SteppedCopyTest, CopyThatCannotStartLeavesNothing) {
    CSteppedCopy copy;
    app->m_db.execDML("begin;");
    QString error;
    EXPECT_FALSE(copy.Start(app->m_db, target(), &error));
    app->m_db.execDML("rollback;");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(copy.Start(app->m_db, dir.path() + "missing/AT20130320.bak", &error));
    EXPECT_FALSE(copy.IsRunning());
    EXPECT_TRUE(outFiles().isEmpty());
}

}  // namespace
