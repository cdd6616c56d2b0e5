// The daily automatic copy: a real SQLite file with every table, taken from the open database,
// and the clean-up of old copies judged by the date in their names.
#include <gtest/gtest.h>

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "CAppDatabase.h"
#include "CAutoBackup.h"
#include "CClock.h"
#include "CDataFileCopy.h"
#include "CSteppedCopy.h"
#include "TestFolder.h"

namespace {

class AutoBackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<CTestClock>(QDateTime(QDate(2013, 3, 20), QTime(18, 30)));
        app = std::make_unique<CAppDatabase>(dir.path());
        ASSERT_TRUE(app->OpenDatabase());
        ASSERT_TRUE(app->CreateTable());
    }
    void TearDown() override {
        app.reset();
        clock.reset();
    }
    QString autoDir() const { return dir.path() + "Backup/Auto/"; }
    QStringList listing() const {
        QStringList names = QDir(autoDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        return names;
    }
    void touch(const QString& name) const {
        QDir().mkpath(autoDir());
        QFile f(autoDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

    TestFolder dir;
    std::unique_ptr<CTestClock> clock;
    std::unique_ptr<CAppDatabase> app;
};

TEST_F(AutoBackupTest, CopyIsACompleteDatabaseAndReplacesTheDaysEarlierCopy) {
    app->m_db.execDML("insert into Income(project, money) values('早班', 12.5);");
    CAutoBackup backup(dir.path());
    ASSERT_TRUE(backup.AutoBackup(app->m_db, 0)) << backup.LastError().toStdString();
    EXPECT_EQ(listing(), QStringList{"AT20130320.bak"});

    app->m_db.execDML("insert into Income(project, money) values('晚班', 7);");
    ASSERT_TRUE(backup.AutoBackup(app->m_db, 1));
    EXPECT_EQ(listing(), QStringList{"AT20130320.bak"});  // no temporary file left

    CppSQLite3DB copy;
    copy.open(autoDir() + "AT20130320.bak");
    const auto tables = [](CppSQLite3DB& db) {
        return db.execScalar("select count(*) from sqlite_master where type='table';");
    };
    EXPECT_EQ(tables(copy), tables(app->m_db));
    EXPECT_EQ(copy.execScalar("select count(*) from Income;"), 2);
    EXPECT_EQ(copy.execScalarStr("select project from Income order by rowid desc limit 1;"),
              QString("晚班"));
}

TEST_F(AutoBackupTest, CleanUpTable) {
    struct Case {
        const char* what;
        QStringList before;
        QStringList after;  // today's copy is always added by the backup itself
    };
    // Today is 2013-03-20: 2013-03-08 is exactly 12 days old, 2013-03-07 is 13.
    const Case cases[] = {
        {"twelve days stay, thirteen go",
         {"AT20130307.bak", "AT20130308.bak", "AT20130318.bak", "AT20130319.bak"},
         {"AT20130308.bak", "AT20130318.bak", "AT20130319.bak", "AT20130320.bak"}},
        {"only exact names",
         {"AT20130318.bak", "AT20130319.bak", "AT20000101.bak", "DATA.bak", "MT20130305.bak",
          "AT2013030.bak", "AT20130101.bak.old", "at20130101.bak", "AT20130101x.bak",
          "AT20131340.bak"},
         {"AT20130318.bak", "AT20130319.bak", "AT20131340.bak", "AT20130101.bak.old",
          "AT20130101x.bak", "AT2013030.bak", "DATA.bak", "MT20130305.bak", "at20130101.bak",
          "AT20130320.bak"}},
        {"the newest copies stay whatever their age",
         {"AT20100101.bak", "AT20100102.bak", "AT20100103.bak"},
         {"AT20100102.bak", "AT20100103.bak", "AT20130320.bak"}},
        {"a copy dated in the future stays",
         {"AT20991231.bak"},
         {"AT20991231.bak", "AT20130320.bak"}},
    };
    for (const Case& c : cases) {
        QDir(dir.path() + "Backup").removeRecursively();
        for (const QString& name : c.before) touch(name);
        CAutoBackup backup(dir.path());
        ASSERT_TRUE(backup.AutoBackup(app->m_db, 1)) << c.what;
        QStringList expected = c.after;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(listing(), expected) << c.what;
    }
}

TEST_F(AutoBackupTest, StartUpCopyRemovesNothingAndFolderEntriesAreLeftAlone) {
    touch("AT20000101.bak");
    QDir().mkpath(autoDir() + "AT20000102.bak");  // a folder with a copy's name
    touch("AT20000103.bak");
    touch("AT20000104.bak");
    touch("AT20000105.bak");
    CAutoBackup backup(dir.path());
    ASSERT_TRUE(backup.AutoBackup(app->m_db, 0));
    EXPECT_EQ(listing().size(), 6);
    ASSERT_TRUE(backup.AutoBackup(app->m_db, 1));
    EXPECT_EQ(listing(), (QStringList{"AT20000102.bak", "AT20000104.bak", "AT20000105.bak",
                                      "AT20130320.bak"}));
}

TEST_F(AutoBackupTest, FailedCopyKeepsOldCopiesAndIsLogged) {
    for (const char* name :
         {"AT20000101.bak", "AT20000102.bak", "AT20000103.bak", "AT20000104.bak"})
        touch(name);
    const QStringList before = listing();
    CAutoBackup backup(dir.path());
    app->m_db.close();
    EXPECT_FALSE(backup.AutoBackup(app->m_db, 1));
    EXPECT_EQ(listing(), before);

    // A folder in the way of today's file: the copy cannot be renamed into place.
    ASSERT_TRUE(app->OpenDatabase());
    QDir().mkpath(autoDir() + "AT20130320.bak/x");
    EXPECT_FALSE(backup.AutoBackup(app->m_db, 1));
    EXPECT_EQ(listing(), before + QStringList{"AT20130320.bak"});
    EXPECT_TRUE(QDir(autoDir() + "AT20130320.bak/x").exists());
    EXPECT_TRUE(TestLogText().contains("AutoBackup"));
}

}  // namespace

TEST_F(AutoBackupTest, TodaysCopyWrittenAfterTheLastChangeIsKept) {
    // A second start on the same day finds the copy of the first exit: copying the book again
    // would make the same copy.
    app->m_db.execDML("insert into Income(project, money) values('早班', 12.5);");
    // As the next start finds it: the close moved the change from the log into the file.
    app->CloseDatabase();
    ASSERT_TRUE(app->OpenDatabase());
    struct Case {
        const char* what;
        int copyAgeSecs;  // the copy's time against now (positive: after the book's change)
        std::function<void(const QString& copy, const TestFolder& folder)> extra;
        bool kept;
    };
    const Case cases[] = {
        {"written after the book's last change", 3600, {}, true},
        {"written before the book's last change", -3600, {}, false},
        {"not of the book's size", 3600,
         [](const QString& copy, const TestFolder&) {
             QFile f(copy);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("x");
         },
         false},
        {"not a database", 3600,
         [](const QString& copy, const TestFolder&) {
             QFile f(copy);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("SQLite format 2");
         },
         false},
        {"a journal beside the book", 3600,
         [](const QString&, const TestFolder& folder) {
             ASSERT_TRUE(folder.write("data.info-journal", QByteArray()));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.file("data.info-journal"));
        CAutoBackup backup(dir.path());
        ASSERT_TRUE(backup.AutoBackup(app->m_db, 0));
        const QString copy = autoDir() + "AT20130320.bak";
        if (c.extra) c.extra(copy, dir);
        const QDateTime stamp = QDateTime::currentDateTime().addSecs(c.copyAgeSecs).addMSecs(-123);
        {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
        ASSERT_TRUE(backup.AutoBackup(app->m_db, 0));
        EXPECT_EQ(QFileInfo(copy).lastModified() == stamp, c.kept);
        // Whichever way, today's copy is a whole copy of the book afterwards.
        CppSQLite3DB check;
        check.open(copy);
        EXPECT_EQ(check.execScalar("select count(*) from Income;"), 1);
    }
}

TEST_F(AutoBackupTest, StartUpCopyStartsOnlyWhenTheBookChangedSinceTodaysCopy) {
    CAutoBackup backup(dir.path());
    app->m_db.execDML("insert into Income(project, money) values('早班', 12.5);");
    // The exit copy; the close after it leaves the file as the copy saw it.
    ASSERT_TRUE(backup.AutoBackup(app->m_db, 1));
    const QString copy = autoDir() + "AT20130320.bak";
    const QDateTime copied = QFileInfo(copy).lastModified();
    app->CloseDatabase();
    EXPECT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
    EXPECT_LE(QFileInfo(dir.file("data.info")).lastModified(), copied);
    // The copy must be strictly newer than the book: one tick of the file system's clock.
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(copied.addSecs(2), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(app->OpenDatabase());
    CSteppedCopy stepped;
    EXPECT_FALSE(backup.StartAutoBackup(app->m_db, stepped));
    EXPECT_FALSE(stepped.IsRunning());
    // A change since the start: it sits in the log, and the copy is made again.
    app->m_db.execDML("update Income set money = 13;");
    EXPECT_TRUE(backup.StartAutoBackup(app->m_db, stepped));
    EXPECT_TRUE(stepped.IsRunning());
    stepped.Abandon();
    EXPECT_EQ(listing(), QStringList{"AT20130320.bak"});
}

TEST_F(AutoBackupTest, ABookPutInPlaceWithAnOlderTimeIsCopiedAgain) {
    // Moved or copied in with its times kept (mv, cp -p, an unpacked archive) while the program
    // is closed: another book of the same size, dated before today's copy, is not what the copy
    // holds.
    struct Case {
        const char* what;
        bool byRename;
    };
    const Case cases[] = {{"moved over the book", true},
                          {"written over it, its time set back", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutoBackup backup(dir.path());
        app->m_db.execDML("delete from Income;");
        app->m_db.execDML("insert into Income(project, money) values('早班', 12.5);");
        ASSERT_TRUE(backup.AutoBackup(app->m_db, 1));
        const QString copy = autoDir() + "AT20130320.bak";
        const QDateTime copied = QFileInfo(copy).lastModified();
        app->CloseDatabase();
        ASSERT_FALSE(QFileInfo::exists(dir.file("data.info-wal")));
        // The other book: the same tables and pages, another amount.
        const QString other = dir.file("other.info");
        QFile::remove(other);
        ASSERT_TRUE(QFile::copy(dir.file("data.info"), other));
        {
            CppSQLite3DB db;
            db.open(other);
            db.execDML("update Income set money = 99;");
        }
        ASSERT_FALSE(QFileInfo::exists(other + "-wal"));
        ASSERT_EQ(QFileInfo(other).size(), QFileInfo(dir.file("data.info")).size());
        const QDateTime older = copied.addSecs(-3600);
        if (c.byRename) {
            {
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.setFileTime(older, QFileDevice::FileModificationTime));
            }
            ASSERT_TRUE(CDataFileCopy::ReplaceFile(other, dir.file("data.info"), nullptr));
        } else {
            QFile f(dir.file("data.info"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(dir.read("other.info")), QFileInfo(other).size());
            ASSERT_TRUE(f.setFileTime(older, QFileDevice::FileModificationTime));
            f.close();
            QFile::remove(other);
        }
        ASSERT_EQ(QFileInfo(dir.file("data.info")).lastModified(), older);
        ASSERT_TRUE(app->OpenDatabase());
        EXPECT_FALSE(backup.HoldsTheBook(app->m_db));
        CSteppedCopy stepped;
        EXPECT_TRUE(backup.StartAutoBackup(app->m_db, stepped));
        stepped.Abandon();
        ASSERT_TRUE(backup.AutoBackup(app->m_db, 0));
        CppSQLite3DB check;
        check.open(copy);
        EXPECT_EQ(check.execScalarStr("select money from Income;").toDouble(), 99.0);
    }
}

// A copy cut short (the process ended during it) leaves its temporary file, and its journal.
// The next copy of the same kind, or the clean-up, removes those of the program's own copies,
// whatever day or time their names hold; files of other names stay, and so does one changed
// this minute, which a copy still running may be writing.
TEST_F(AutoBackupTest, TheNextCopyRemovesWhatCopiesCutShortLeft) {
    const auto aged = [](const QString& path, int secs) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write("cut");
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secs),
                                  QFileDevice::FileModificationTime));
    };
    // What a cut copy into folder, named after prefix, leaves: the program's own temporary name.
    const auto cutCopy = [&](const QString& folder, const QString& prefix, bool journal) {
        const QString temp = CDataFileCopy::NewTempFile(folder, prefix);
        EXPECT_FALSE(temp.isEmpty());
        aged(temp, 3600);
        if (journal) aged(temp + "-journal", 3600);
        return QFileInfo(temp).fileName();
    };
    struct Case {
        const char* what;
        QString folder;  // relative to the program folder
        QString prefix;  // the name of the copy that comes next
        std::function<void(CAutoBackup&, const QString& folder)> next;
    };
    const std::vector<Case> cases = {
        {"the start-up copy in steps", "Backup/Auto/", "AT20130320.bak",
         [this](CAutoBackup& backup, const QString&) {
             CSteppedCopy stepped;
             bool done = false;
             QObject::connect(&stepped, &CSteppedCopy::Finished, [&] { done = true; });
             ASSERT_TRUE(backup.StartAutoBackup(app->m_db, stepped));
             QElapsedTimer t;
             t.start();
             while (!done && t.elapsed() < 120000)
                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
             ASSERT_TRUE(done);
         }},
        {"the copy at exit", "Backup/Auto/", "AT20130320.bak",
         [this](CAutoBackup& backup, const QString&) {
             ASSERT_TRUE(backup.AutoBackup(app->m_db, 1));
         }},
        {"the clean-up alone", "Backup/Auto/", "AT20130320.bak",
         [](CAutoBackup& backup, const QString&) { backup.DeleteOldBackups(QDate(2013, 3, 20)); }},
        {"a backup by hand", "mine/", "MT20130320183000.bak",
         [this](CAutoBackup&, const QString& folder) {
             ASSERT_TRUE(CDataFileCopy::Backup(app->m_db, folder + "MT20130320183000.bak"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.path() + c.folder;
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        // Cut short on an earlier day and today, with and without the journal of the copy.
        QString yesterday = c.prefix;
        yesterday.replace("20130320", "20130319");
        cutCopy(folder, yesterday, true);
        cutCopy(folder, c.prefix, false);
        // Written this minute: perhaps a running copy's.
        const QString running = QFileInfo(CDataFileCopy::NewTempFile(folder, c.prefix)).fileName();
        QStringList kept = {running};
        for (const QString& other : QStringList{
                 c.prefix + ".tmp", c.prefix + ".abc.tmp", c.prefix + ".abcdefg.tmp",
                 c.prefix + ".abcdef.tmp.old", "notes.bak.abcdef.tmp", "AT2013032.bak.abcdef.tmp",
                 c.prefix.mid(2).prepend("BK") + ".abcdef.tmp"}) {
            aged(folder + other, 3600);
            kept << other;
        }
        CAutoBackup backup(dir.path());
        c.next(backup, folder);
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(c.prefix);  // the new copy, when the step made one
        std::sort(left.begin(), left.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(left.join(' ').toStdString(), kept.join(' ').toStdString());
    }
}
