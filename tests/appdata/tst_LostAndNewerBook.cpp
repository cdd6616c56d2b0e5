// The books the start leaves exactly as it finds them: one that is lost (data.info missing or
// emptied while daily copies, a log with saves, or a book the program kept in a file of its own
// show there was a book), a copy put back beside the lost book's log, and one that a newer
// version of the program made.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CppSQLite3DB.h"
#include "CrashedSaves.h"
#include "FileSnapshot.h"
#include "TestFolder.h"

namespace {

// A book of the program with a few entries, as a clean exit leaves it.
void makeBook(const QString& folder) {
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    app.m_db.execDML("insert into Income(project, money) values('kept', 5);");
}

// Sets what a book stores as its version and how it keeps its journal, as another version of
// the program would have left it.
void restate(const QString& file, const QString& version, const char* journalMode) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    const QByteArray sql =
        QString("PRAGMA journal_mode = %1; update SystemInfo set Version = '%2';")
            .arg(QLatin1String(journalMode), version)
            .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

enum class Log { None, Empty, Saves };

struct LostCase {
    const char* what;
    bool missing;  // data.info is gone; else it has zero bytes
    Log wal;       // data.info-wal (with its index, data.info-shm, when it holds saves)
    bool journal;  // a data.info-journal with content
    bool copies;   // daily copies in Backup/Auto
    bool refused;
    // In the message, in this order; "%1" stands for the program folder.
    QStringList said;
    QStringList notSaid;
};

void runLostCase(const LostCase& c) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    const QString folder = dir.path();
    const QString data = folder + "data.info";
    makeBook(folder);
    QFile::remove(folder + "web.info");
    // The saves a crash left in the log, in a log of the book's own.
    CommitAndCrash(data, 200);
    ASSERT_GT(QFileInfo(data + "-wal").size(), 0);
    if (c.wal == Log::None) {
        QFile::remove(data + "-wal");
        QFile::remove(data + "-shm");
    } else if (c.wal == Log::Empty) {
        QFile::remove(data + "-shm");
        ASSERT_TRUE(QFile::resize(data + "-wal", 0));
    }
    if (c.journal) {
        ASSERT_TRUE(dir.write("data.info-journal", QByteArray(4096, 'j')));
    }
    if (c.missing) {
        ASSERT_TRUE(QFile::remove(data));
    } else {
        ASSERT_TRUE(QFile::resize(data, 0));
    }
    if (c.copies) {
        ASSERT_TRUE(dir.write("Backup/Auto/AT20261130.bak", "an older copy"));
        ASSERT_TRUE(dir.write("Backup/Auto/AT20261205.bak", "the newest copy"));
    }
    FileSnapshot::AgeFiles(folder);
    const auto before = FileSnapshot::Take(folder);

    CAppDatabase app(folder);
    QString error;
    const bool opened = app.OpenDatabase(&error);
    if (!c.refused) {
        EXPECT_TRUE(opened && app.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11) << "a new book";
        return;
    }
    EXPECT_FALSE(opened);
    EXPECT_FALSE(app.m_db.isOpen() || app.m_dbWeb.isOpen());
    EXPECT_EQ(FileSnapshot::Take(folder), before) << "every file as it was, nothing added";
    qsizetype from = 0;
    for (const QString& part : c.said) {
        const QString text = QString(part).replace("%1", QDir::toNativeSeparators(folder));
        const qsizetype at = error.indexOf(text, from);
        EXPECT_GE(at, 0) << text.toStdString() << " after " << from << " in\n"
                         << error.toStdString();
        if (at >= 0) from = at + text.size();
    }
    for (const QString& part : c.notSaid)
        EXPECT_FALSE(error.contains(part)) << part.toStdString() << " in\n" << error.toStdString();
}

}  // namespace

// Whatever lies beside it, an empty or missing data.info where there was a book stops the
// open before SQLite sees it (it would take the file for a new book and delete its logs). The
// message names what is kept, and has the logs moved away before a copy is put back: left
// where they are, SQLite would play them into the copy.
TEST(LostBook, AnEmptyOrMissingBookStopsTheOpenWhateverLiesBesideIt) {
    const QString moveFirst = "先把文件“";
    const QString copyBack = "把这个备份文件复制到程序目录";
    const QString keptSaves = "它旁边的日志文件“%1data.info-wal”已原样保留，其中存有最近保存的账目";
    const QString keptJournal = "它旁边的日志文件“%1data.info-journal”已原样保留";
    const std::vector<LostCase> cases = {
        {"empty, nothing beside it",
         false,
         Log::None,
         false,
         true,
         true,
         {"0 字节", "2026-12-05", "%1Backup/Auto/AT20261205.bak", copyBack},
         {moveFirst, "日志文件"}},
        {"empty, with the saves of a crash in its log",
         false,
         Log::Saves,
         false,
         true,
         true,
         {"0 字节", keptSaves, "2026-12-05", "%1Backup/Auto/AT20261205.bak",
          "先把文件“%1data.info-wal”、“%1data.info-shm”移到别的文件夹中保存（不要删除", copyBack},
         {}},
        {"empty, with an empty log",
         false,
         Log::Empty,
         false,
         true,
         true,
         {"0 字节", "AT20261205.bak", "先把文件“%1data.info-wal”移到", copyBack},
         {"已原样保留"}},
        {"empty, with a rollback journal",
         false,
         Log::None,
         true,
         true,
         true,
         {"0 字节", keptJournal, "AT20261205.bak", "先把文件“%1data.info-journal”移到", copyBack},
         {"最近保存的账目"}},
        {"missing, nothing beside it",
         true,
         Log::None,
         false,
         true,
         true,
         {"不见了", "自动备份说明这里原有账本", "AT20261205.bak", copyBack,
          "如果确实要从新账本开始，请先把文件夹“%1Backup/Auto”中的自动备份移到别处"},
         {moveFirst}},
        {"missing, with the saves of a crash in its log and a journal",
         true,
         Log::Saves,
         true,
         true,
         true,
         {"不见了", keptSaves, keptJournal, "AT20261205.bak",
          "先把文件“%1data.info-wal”、“%1data.info-journal”、“%1data.info-shm”移到", copyBack,
          "中的自动备份和上面的日志文件移到别处"},
         {}},
        {"empty, with the saves of a crash in its log, no copies",
         false,
         Log::Saves,
         false,
         false,
         true,
         {"0 字节", keptSaves, "没有自动备份", "先把文件“%1data.info-wal”"},
         {copyBack}},
        {"missing, with a rollback journal, no copies",
         true,
         Log::None,
         true,
         false,
         true,
         {"不见了", "它的日志文件说明这里原有账本", keptJournal, "没有自动备份"},
         {copyBack}},
        {"empty, no copies: a first start cut short",
         false,
         Log::None,
         false,
         false,
         false,
         {},
         {}},
        {"missing, with an empty log, no copies", true, Log::Empty, false, false, false, {}, {}},
    };
    for (const LostCase& c : cases) runLostCase(c);
}

// A book whose stored version is newer than the program's is not written at all: not its
// journal mode, not the usage file beside it. The same version and older ones open as ever,
// an older one brought up to the program's version.
TEST(NewerBook, IsLeftUntouchedAndSameOrOlderOpen) {
    struct Case {
        const char* stored;
        const char* journalMode;
        bool refused;
        bool crashed = false;  // the newer program's last saves still in its log
    };
    const Case cases[] = {
        {"2.3.4.6", "DELETE", true},    {"2.3.5.0", "WAL", true},     {"10.0.0.0", "DELETE", true},
        {"2.3.5.0", "WAL", true, true}, {"2.3.4.5", "DELETE", false}, {"2.3.4.4", "WAL", false},
        {"2.3.4", "DELETE", false},     {"1.99.99.99", "WAL", false},
    };
    const QString program = "2.3.4.5";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.journalMode);
        TestFolder dir;
        makeBook(dir.path());
        QFile::remove(dir.file("web.info"));
        restate(dir.file("data.info"), c.stored, c.journalMode);
        if (c.crashed) {
            ASSERT_NO_FATAL_FAILURE(CommitAndCrash(dir.file("data.info"), 50));
        }
        FileSnapshot::AgeFiles(dir.path());
        // The log's index is SQLite's scratch space, made again by every open.
        const auto index = [](const QString& name) { return name == "data.info-shm"; };
        const auto before = FileSnapshot::Take(dir.path(), index);

        CAppDatabase app(dir.path());
        app.SetProgramVersion(program);
        QString error;
        const bool opened = app.OpenDatabase(&error);
        if (c.refused) {
            EXPECT_FALSE(opened);
            EXPECT_FALSE(app.m_db.isOpen() || app.m_dbWeb.isOpen());
            EXPECT_EQ(FileSnapshot::Take(dir.path(), index), before);
            for (const QString& part :
                 {QDir::toNativeSeparators(dir.file("data.info")), QString("较新版本"),
                  QString(c.stored), program, QString("请重新安装较新版本的本程序")})
                EXPECT_TRUE(error.contains(part)) << part.toStdString() << " in\n"
                                                  << error.toStdString();
            continue;
        }
        ASSERT_TRUE(opened && app.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(app.m_db.execScalarStr("select Version from SystemInfo;"), program);
        EXPECT_EQ(app.m_db.execScalarStr("select project from Income;"), QString("kept"));
    }
}

// A write-ahead log is played into whatever file lies beside it. A copy put back as data.info
// (every copy is a file of the rollback journal) while the lost book's log stayed is not
// opened: the message has the log moved away, and the copy then opens as it was. The book's
// own log after a crash is played as ever.
TEST(LostBook, ACopyPutBackBesideTheLostBooksLogIsNotOpened) {
    const struct {
        const char* what;
        bool copyPutBack;
        int entries;  // after the open
    } cases[] = {{"a copy put back beside the old log", true, 300},
                 {"the book itself after a crash", false, 600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        QString copy;
        // The day goes on after the copy: its saves reach the file itself.
        ASSERT_NO_FATAL_FAILURE(BookWithDailyCopy(dir.path(), 300, 100, &copy));
        CommitAndCrash(data, 200);
        if (c.copyPutBack) {
            ASSERT_TRUE(QFile::remove(data));
            ASSERT_TRUE(QFile::copy(copy, data));
            FileSnapshot::AgeFiles(dir.path());
            const auto before = FileSnapshot::Take(dir.path());
            QString error;
            EXPECT_FALSE(CAppDatabase(dir.path()).OpenDatabase(&error));
            EXPECT_EQ(FileSnapshot::Take(dir.path()), before);
            for (const char* log : {"data.info-wal", "data.info-shm"})
                EXPECT_TRUE(error.contains("“" + QDir::toNativeSeparators(dir.file(log)) + "”"))
                    << log << " in\n"
                    << error.toStdString();
            EXPECT_TRUE(error.contains("移到别的文件夹中保存")) << error.toStdString();
            // The message's step.
            ASSERT_TRUE(QDir().mkpath(dir.file("kept")));
            for (const char* log : {"data.info-wal", "data.info-shm"})
                ASSERT_TRUE(QFile::rename(dir.file(log), dir.file(QString("kept/") + log)));
        }
        CAppDatabase app(dir.path());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error) && app.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(app.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), c.entries);
    }
}

namespace {

// A file of another program, with saves of its own that a crash left in its log.
void foreignFileWithSavesInItsLog(const QString& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; create table Notes(body); "
                           "insert into Notes values ('one'); PRAGMA wal_checkpoint; "
                           "insert into Notes values ('two');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Entries of a few hundred bytes each: a few hundred fill pages enough for the table's tree to
// have branches, which a later save rewrites.
QString wideEntries(int entries, const QString& label) {
    return QString(
               "insert into Income(project, money, billCode) with recursive n(x) as (select 1 "
               "union all select x + 1 from n where x < %1) select '%2 ' || x, x, "
               "printf('%.300d', x) from n;")
        .arg(entries)
        .arg(label);
}

// A book of 300 wide entries ("early 1" ..), closed cleanly, grown by fillerMb megabytes of a
// table of its own: above 64 MB a book closed cleanly is not read page by page at a start.
void bookOfSize(const QString& folder, int fillerMb) {
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
    app.m_db.execDML(wideEntries(300, "early"));
    app.m_db.execDML(QString("create table Filler(b); insert into Filler with recursive n(x) as "
                             "(select 1 union all select x + 1 from n where x < %1) "
                             "select randomblob(1048576) from n where %1 > 0;")
                         .arg(fillerMb));
}

int incomeRows(const QString& file) {
    CppSQLite3DB db;
    db.openReadOnly(file);
    EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
    return db.execScalar("select count(*) from Income;");
}

}  // namespace

// Whatever the start finds wrong with the book, it writes nothing before the book is accepted:
// the file, its write-ahead log and its rollback journal stay byte for byte (closing the last
// connection would otherwise fold the log into the file and delete it, and the first read
// would play a journal back into it), and no scratch is left in the folder. A journal left by
// a crash of the book itself is still played back once the book is found usable.
TEST(RefusedBook, EveryVerdictLeavesTheBookAndItsLogsAsTheyWere) {
    // What keeps the start from going on: the book, or web.info beside a sound book.
    enum class Wrong { Damaged, Foreign, Newer, Locked, WebDamaged, WebLocked, Nothing };
    enum class Side { CleanExit, SavesInLog, HotJournal };
    const struct {
        const char* what;
        Wrong wrong;
        Side side;
        const char* said;
    } cases[] = {
        {"damaged, the saves of a crash in its log", Wrong::Damaged, Side::SavesInLog, "已损坏"},
        {"another program's, its saves in its log", Wrong::Foreign, Side::SavesInLog, "已损坏"},
        {"newer, the saves of a crash in its log", Wrong::Newer, Side::SavesInLog, "较新版本"},
        {"held by another program, saves in its log", Wrong::Locked, Side::SavesInLog, "占用"},
        {"damaged, a crash mid-transaction", Wrong::Damaged, Side::HotJournal, "已损坏"},
        {"newer, a crash mid-transaction", Wrong::Newer, Side::HotJournal, "较新版本"},
        {"sound, a crash mid-transaction", Wrong::Nothing, Side::HotJournal, nullptr},
        {"sound as a clean exit left it, web.info damaged", Wrong::WebDamaged, Side::CleanExit,
         "web.info”已损坏"},
        {"sound, saves in its log, web.info damaged", Wrong::WebDamaged, Side::SavesInLog,
         "web.info”已损坏"},
        {"sound, a crash mid-transaction, web.info damaged", Wrong::WebDamaged, Side::HotJournal,
         "web.info”已损坏"},
        {"sound as a clean exit left it, web.info held by another program", Wrong::WebLocked,
         Side::CleanExit, "web.info”正被其他程序占用"},
        {"sound, a crash mid-transaction, web.info held by another program", Wrong::WebLocked,
         Side::HotJournal, "web.info”正被其他程序占用"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString data = dir.file("data.info");
        if (c.wrong == Wrong::Foreign) {
            foreignFileWithSavesInItsLog(data);
        } else {
            makeBook(dir.path());
            if (c.wrong == Wrong::Newer) restate(data, "99.0.0.0", "WAL");
            if (c.wrong == Wrong::Damaged) {
                ASSERT_NO_FATAL_FAILURE(DamageUnitTable(data));
            }
            if (c.side == Side::SavesInLog) {
                ASSERT_NO_FATAL_FAILURE(CommitAndCrash(data, 200));
            } else if (c.side == Side::HotJournal) {
                ASSERT_NO_FATAL_FAILURE(CrashMidTransaction(data));
            }
        }
        QFile::remove(dir.file("web.info"));
        if (c.wrong == Wrong::WebDamaged) ASSERT_TRUE(dir.write("web.info", QByteArray(8192, 'w')));
        CppSQLite3DB holder;
        if (c.wrong == Wrong::Locked || c.wrong == Wrong::WebLocked) {
            // Its close must not end the log either: the snapshot is taken with it open.
            holder.open(c.wrong == Wrong::Locked ? data : dir.file("web.info"), true);
            if (c.wrong == Wrong::WebLocked) holder.execDML("create table funcUse(funcId);");
            holder.execDML("begin immediate;");
        }
        FileSnapshot::AgeFiles(dir.path());
        // The index of a log there is SQLite's scratch space, made again by every open; beside
        // a book without a log none is left either.
        const bool hadIndex = QFileInfo::exists(data + "-shm");
        const auto index = [&](const QString& name) { return hadIndex && name == "data.info-shm"; };
        const auto before = FileSnapshot::Take(dir.path(), index);

        CAppDatabase app(dir.path());
        QString error;
        const bool opened = app.OpenDatabase(&error);
        EXPECT_EQ(QDir(dir.path()).entryList({".tqb-check*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
        if (c.wrong == Wrong::Nothing) {
            ASSERT_TRUE(opened && app.CreateTable(&error)) << error.toStdString();
            EXPECT_EQ(app.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 1) << "as before it";
            continue;
        }
        EXPECT_FALSE(opened);
        EXPECT_TRUE(error.contains(c.said)) << error.toStdString();
        EXPECT_FALSE(app.m_db.isOpen() || app.m_dbWeb.isOpen());
        app.CloseDatabase();
        if (holder.isOpen()) holder.execDML("rollback;");
        holder.close();
        EXPECT_EQ(FileSnapshot::Take(dir.path(), index), before);
    }
}

// A start killed while it checks a copy of the book (a rollback journal lies beside it) leaves
// its check folder behind, a whole copy of the book in it. Every later start removes those,
// whether or not it has a journal to check itself, however recently they were left, so that
// starts cut short do not fill the disk copy by copy. A folder a live start checks in (it holds
// the folder's lock while it does) stays.
TEST(RefusedBook, CheckFoldersThatStartsCutShortLeftAreRemoved) {
    for (const bool journal : {true, false}) {
        SCOPED_TRACE(journal ? "the start checks a journal itself" : "no journal left");
        TestFolder dir;
        const QString data = dir.file("data.info");
        makeBook(dir.path());
        ASSERT_NO_FATAL_FAILURE(CrashMidTransaction(data));
        // The journal the crash left was played back by a start that was not cut short.
        if (!journal) {
            CAppDatabase first(dir.path());
            ASSERT_TRUE(first.OpenDatabase());
        }
        ASSERT_EQ(QFileInfo::exists(data + "-journal"), journal);
        const struct {
            const char* name;
            bool old;
            bool live;
        } left[] = {{".tqb-check-a1B2c3", true, false},
                    {".tqb-check-recent", false, false},
                    {".tqb-check-living", false, true}};
        int liveLock = -1;
        for (const auto& l : left) {
            const QString check = dir.file(l.name) + "/";
            ASSERT_TRUE(QDir().mkpath(check));
            for (const char* part : {"", "-journal"})
                if (QFileInfo::exists(data + part))
                    ASSERT_TRUE(QFile::copy(data + part, check + "data.info" + part));
            if (l.live) {
                liveLock = ::open(QFile::encodeName(check).constData(), O_RDONLY | O_DIRECTORY);
                ASSERT_EQ(::flock(liveLock, LOCK_EX), 0);
            }
            if (!l.old) continue;
            FileSnapshot::AgeFiles(check);
            const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(check).constData(), times, 0), 0);
        }
        CAppDatabase app(dir.path());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(QDir(dir.path())
                      .entryList({".tqb-check*"}, QDir::AllEntries | QDir::Hidden)
                      .join(' ')
                      .toStdString(),
                  ".tqb-check-living");
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 1) << "as before the crash";
        ::close(liveLock);
    }
}

// Only what a check leaves goes: a folder of the same kind of name that holds anything else
// (the owner's notes, a folder of their own, a link) is not a check's, however long it has
// been quiet, and keeps all it holds.
TEST(RefusedBook, FoldersNamedLikeACheckThatHoldOtherThingsStay) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    makeBook(dir.path());
    ASSERT_NO_FATAL_FAILURE(CrashMidTransaction(data));
    const QString elsewhere = dir.file("elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::copy(data, elsewhere + "data.info"));
    const struct {
        const char* name;
        const char* own;  // the owner's thing in it, beside a copy of the book
        bool folder;
    } left[] = {{".tqb-check-Notes1", "账本说明.txt", false},
                {".tqb-check-Inner2", "照片/收据.jpg", false},
                {".tqb-check-Link34", "elsewhere", true}};
    for (const auto& l : left) {
        const QString check = dir.file(l.name) + "/";
        ASSERT_TRUE(QDir().mkpath(check));
        ASSERT_TRUE(QFile::copy(data, check + "data.info"));
        const QString own = check + QString::fromUtf8(l.own);
        if (l.folder) {
            ASSERT_TRUE(QFile::link(elsewhere, own));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
            QFile f(own);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("mine") == 4);
        }
    }
    FileSnapshot::AgeFiles(dir.path());
    const auto before = FileSnapshot::Take(dir.path(), [](const QString& name) {
        return !name.startsWith(".tqb-check-") && !name.startsWith("elsewhere");
    });
    const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    QDirIterator folders(dir.path(), QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (folders.hasNext())
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folders.next()).constData(), times,
                              AT_SYMLINK_NOFOLLOW),
                  0);
    CAppDatabase app(dir.path());
    QString error;
    ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
    EXPECT_EQ(FileSnapshot::Take(dir.path(),
                                 [](const QString& name) {
                                     return !name.startsWith(".tqb-check-") &&
                                            !name.startsWith("elsewhere");
                                 }),
              before);
}

// What a kept book's writing cut short by a kill leaves goes at the next start: a work folder
// of a keep (its copy under the kept book's temporary name), and the temporary files beside the
// book that keeps of earlier versions wrote, once nobody has written them for a minute. A kept
// book itself stays, and so does a folder of a keep that a live process holds.
TEST(RefusedBook, WhatAKeepCutShortLeftGoesAtTheNextStart) {
    TestFolder dir;
    makeBook(dir.path());
    const QString kept = "data-保存于20261214-233600.info";
    const struct {
        QString name;
        bool old;
        bool goes;
    } left[] = {{kept + ".AbC123.tmp", true, true},
                {kept + ".AbC123.tmp-journal", true, true},
                {"data-保存于20261214-233600.info-wal.Xy7z9Q.tmp", true, true},
                {"data-保存于20261214-233600-2.info.Pq1w2E.tmp", true, true},
                {"data-保存于20261214-233600-12.info-wal.Pq1w2E.tmp", true, true},
                {"data-保存于20261214-233601.info.Recent.tmp", false, false},
                {".tqb-check-Keep01/" + kept + ".Qw3e4R.tmp", false, true},
                {".tqb-check-Keep01/" + kept + ".Qw3e4R.tmp-journal", false, true},
                {".tqb-check-Keep02/" + kept + ".Zx9c8V.tmp", false, false},
                {kept, true, false}};
    for (const auto& l : left) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.file(l.name)).absolutePath()));
        ASSERT_TRUE(dir.write(l.name, "half a book"));
        if (!l.old) continue;
        const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.file(l.name)).constData(), times, 0),
                  0);
    }
    // A live keep's process holds its folder.
    const int live = ::open(QFile::encodeName(dir.file(".tqb-check-Keep02")).constData(),
                            O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    CAppDatabase app(dir.path());
    QString error;
    ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
    for (const auto& l : left)
        EXPECT_EQ(QFileInfo::exists(dir.file(l.name)), !l.goes) << l.name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.file(".tqb-check-Keep01")));
    ::close(live);
}

// An owner recovering by hand: a crash left the day's saves in data.info-wal; data.info is
// set aside and a copy taken by hand while the program was closed (a file of the write-ahead
// log, as the book is) put in its place, the log left beside it. The start finds that the log
// was not written on the copy and writes neither, for a book of any size: the message says
// the log is kept and holds the saves, and has the logs moved away first. With the logs
// moved, the copy opens as it was; the book set aside and its log hold every entry.
TEST(RefusedBook, ACopyByHandBesideTheLogOfTheBookItReplacedIsNotWritten) {
    // Above 64 MB a book closed cleanly is not read page by page at a start.
    for (const int fillerMb : {0, 70}) {
        SCOPED_TRACE(fillerMb ? "a big book" : "a small book");
        TestFolder dir;
        const QString data = dir.file("data.info");
        const QString byHand = dir.file("byhand.info");
        ASSERT_NO_FATAL_FAILURE(bookOfSize(dir.path(), fillerMb));
        ASSERT_TRUE(QFile::copy(data, byHand));
        {
            QFile f(byHand);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray head = f.read(20);
            ASSERT_EQ(int(head[18]), 2) << "a file of the write-ahead log";
        }
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            app.m_db.execDML(wideEntries(200, "later"));
        }
        ASSERT_NO_FATAL_FAILURE(CommitAndCrash(data, 200));
        ASSERT_TRUE(QDir().mkpath(dir.file("aside")));
        ASSERT_TRUE(QFile::rename(data, dir.file("aside/data.info")));
        ASSERT_TRUE(QFile::copy(byHand, data));

        FileSnapshot::AgeFiles(dir.path());
        const auto index = [](const QString& name) { return name == "data.info-shm"; };
        const auto before = FileSnapshot::Take(dir.path(), index);
        QString error;
        EXPECT_FALSE(CAppDatabase(dir.path()).OpenDatabase(&error));
        EXPECT_EQ(FileSnapshot::Take(dir.path(), index), before);
        const QString shown = QDir::toNativeSeparators(dir.path());
        for (const QString& part :
             {"“" + shown + "data.info-wal”不是它的",
              "“" + shown + "data.info-wal”已原样保留，其中存有最近保存的账目",
              QString("连同日志一起放回原处"),
              "先把文件“" + shown + "data.info-wal”、“" + shown +
                  "data.info-shm”移到别的文件夹中保存"})
            EXPECT_TRUE(error.contains(part)) << part.toStdString() << " in\n"
                                              << error.toStdString();

        // Both ways out the message gives: the logs moved away, the copy opens as it was ...
        for (const char* log : {"data.info-wal", "data.info-shm"})
            ASSERT_TRUE(QFile::rename(dir.file(log), dir.file(QString("aside/") + log)));
        EXPECT_EQ(incomeRows(data), 300);
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase(&error) && app.CreateTable(&error)) << error.toStdString();
        }
        // ... and the book set aside, put back with its log, holds every entry.
        CAppDatabase aside(dir.file("aside/"));
        ASSERT_TRUE(aside.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(aside.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(aside.m_db.execScalar("select count(*) from Income;"), 700);
    }
}

// A crash left saves in the log of a book of more than 64 MB: the start reads every page of
// the book with its log before it takes it (a check a smaller book always gets), telling how far
// it has got, and then opens it with every save.
TEST(RefusedBook, ABigBookACrashLeftIsReadWholeAndOpensWithEverySave) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    ASSERT_NO_FATAL_FAILURE(bookOfSize(dir.path(), 70));
    ASSERT_NO_FATAL_FAILURE(CommitAndCrash(data, 200));
    ASSERT_GT(QFileInfo(data + "-wal").size(), 0);
    CAppDatabase app(dir.path());
    QList<QPair<qint64, qint64>> told;
    app.SetCheckProgress([&](qint64 done, qint64 total) { told << qMakePair(done, total); });
    QString error;
    ASSERT_TRUE(app.OpenDatabase(&error)) << error.toStdString();
    ASSERT_GE(told.size(), 2) << "the check reports as it goes";
    const qint64 total = told.last().second;
    EXPECT_GT(total * 4096, 64LL * 1024 * 1024);
    EXPECT_EQ(told.last().first, total);
    for (int i = 1; i < told.size(); ++i) EXPECT_LE(told[i - 1].first, told[i].first);
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 500);
}

// The copy taken by hand two sessions before the crash, the session between having changed
// pages in place only (nothing that grows the book or touches its first page): the crash's log
// of the program, killed while it ran, is still known not to be the copy's, whatever the
// book's size, and nothing is written; the book set aside takes its log back whole.
TEST(RefusedBook, ACopyFromBeforeASessionThatChangedPagesInPlaceOnlyIsNotWritten) {
    for (const int fillerMb : {0, 70}) {
        SCOPED_TRACE(fillerMb ? "a big book" : "a small book");
        TestFolder dir;
        const QString data = dir.file("data.info");
        ASSERT_NO_FATAL_FAILURE(bookOfSize(dir.path(), fillerMb));
        ASSERT_TRUE(QFile::copy(data, dir.file("byhand.info")));
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            app.m_db.execDML("update Income set money = 1000 where id = 150;");
        }
        // The program killed after a save that changed a page in place.
        const pid_t child = ::fork();
        if (child == 0) {
            CAppDatabase app(dir.path());
            if (!app.OpenDatabase() || !app.CreateTable()) ::_exit(2);
            app.m_db.execDML("update Income set money = 2000 where id = 1;");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_GT(QFileInfo(data + "-wal").size(), 0);
        ASSERT_TRUE(QDir().mkpath(dir.file("aside")));
        ASSERT_TRUE(QFile::rename(data, dir.file("aside/data.info")));
        ASSERT_TRUE(QFile::copy(dir.file("byhand.info"), data));

        FileSnapshot::AgeFiles(dir.path());
        const auto index = [](const QString& name) { return name == "data.info-shm"; };
        const auto before = FileSnapshot::Take(dir.path(), index);
        QString error;
        EXPECT_FALSE(CAppDatabase(dir.path()).OpenDatabase(&error));
        EXPECT_TRUE(error.contains("不是它的")) << error.toStdString();
        EXPECT_EQ(FileSnapshot::Take(dir.path(), index), before);

        for (const char* log : {"data.info-wal", "data.info-shm"})
            ASSERT_TRUE(QFile::rename(dir.file(log), dir.file(QString("aside/") + log)));
        CAppDatabase aside(dir.file("aside/"));
        ASSERT_TRUE(aside.OpenDatabase(&error)) << error.toStdString();
        EXPECT_EQ(aside.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(aside.m_db.execScalar("select money from Income where id = 150;"), 1000);
        EXPECT_EQ(aside.m_db.execScalar("select money from Income where id = 1;"), 2000);
    }
}

// A start refused before it checks anything (the book lost beside a log with saves) still
// removes what a start cut short left: the copy of the book in its check folder.
TEST(RefusedBook, ARefusedStartRemovesCheckFoldersLeftBehind) {
    TestFolder dir;
    const QString data = dir.file("data.info");
    makeBook(dir.path());
    ASSERT_NO_FATAL_FAILURE(CommitAndCrash(data, 20));
    const QString check = dir.file(".tqb-check-Ab12Cd/");
    ASSERT_TRUE(QDir().mkpath(check));
    ASSERT_TRUE(QFile::copy(data, check + "data.info"));
    ASSERT_TRUE(QFile::resize(data, 0));
    QString error;
    EXPECT_FALSE(CAppDatabase(dir.path()).OpenDatabase(&error));
    EXPECT_TRUE(error.contains("0 字节")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(check));
}

namespace {

// A book the program kept in a file of its own once data.info was no longer its book.
struct KeptFile {
    const char* name;  // in the program folder
    int entries;       // "kept 1" .. in it
    qint64 mtime;      // its last change, in seconds since 1970
};

// What lies at data.info when the start comes.
enum class AtName { Missing, Empty, Damaged, Newer, CopyBesideLog };

struct KeptBookCase {
    const char* what;
    AtName data;
    bool copies;    // daily copies in Backup/Auto
    bool emptyLog;  // an empty data.info-wal and its index, as the end of such a run leaves them
    std::vector<KeptFile> kept;
    // Also in the folder: files named like a kept book that are not one, with their bytes.
    std::vector<std::pair<const char*, QByteArray>> notBooks;
    const char* named;  // the kept book the message offers; nullptr: the start goes on
    // In the message, in this order; "%1" stands for the program folder.
    QStringList said;
    QStringList notSaid;
};

void writeKeptBook(const QString& folder, const KeptFile& k) {
    TestFolder scratch;
    {
        CAppDatabase app(scratch.path());
        ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
        app.m_db.execDML(AddEntries(k.entries, "kept"));
    }
    const QString file = folder + QString::fromUtf8(k.name);
    ASSERT_TRUE(QFile::copy(scratch.file("data.info"), file));
    ASSERT_TRUE(CDataFileCopy::MakeSelfContained(file));
}

void setMtime(const QString& file, qint64 seconds) {
    const struct timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
}

void runKeptBookCase(const KeptBookCase& c) {
    SCOPED_TRACE(c.what);
    TestFolder dir;
    const QString folder = dir.path();
    const QString data = folder + "data.info";
    if (c.data == AtName::CopyBesideLog) {
        // A copy put back beside the lost book's log, which holds the saves of a crash.
        QString copy;
        ASSERT_NO_FATAL_FAILURE(BookWithDailyCopy(folder, 30, 0, &copy));
        ASSERT_NO_FATAL_FAILURE(CommitAndCrash(data, 20));
        ASSERT_TRUE(QFile::remove(data));
        ASSERT_TRUE(QFile::copy(copy, data));
    } else {
        makeBook(folder);
    }
    QFile::remove(folder + "web.info");
    switch (c.data) {
        case AtName::Missing:
            ASSERT_TRUE(QFile::remove(data));
            break;
        case AtName::Empty:
            ASSERT_TRUE(QFile::resize(data, 0));
            break;
        case AtName::Damaged:
            ASSERT_NO_FATAL_FAILURE(DamageUnitTable(data));
            break;
        case AtName::Newer:
            restate(data, "99.0.0.0", "WAL");
            break;
        case AtName::CopyBesideLog:
            break;
    }
    if (c.emptyLog) {
        ASSERT_TRUE(dir.write("data.info-wal", {}));
        ASSERT_TRUE(dir.write("data.info-shm", QByteArray(32768, '\0')));
    }
    if (c.copies) {
        ASSERT_TRUE(dir.write("Backup/Auto/AT20261130.bak", "an older copy"));
        ASSERT_TRUE(dir.write("Backup/Auto/AT20261205.bak", "the newest copy"));
    }
    for (const KeptFile& k : c.kept) ASSERT_NO_FATAL_FAILURE(writeKeptBook(folder, k));
    for (const auto& [name, bytes] : c.notBooks)
        ASSERT_TRUE(dir.write(QString::fromUtf8(name), bytes));
    FileSnapshot::AgeFiles(folder);
    for (const KeptFile& k : c.kept)
        ASSERT_NO_FATAL_FAILURE(setMtime(folder + QString::fromUtf8(k.name), k.mtime));
    // The index of a log is SQLite's scratch space, made again by every open.
    const auto index = [](const QString& name) { return name == "data.info-shm"; };
    const auto before = FileSnapshot::Take(folder, index);

    QString error;
    {
        CAppDatabase app(folder);
        const bool opened = app.OpenDatabase(&error);
        if (!c.named) {
            EXPECT_TRUE(opened && app.CreateTable(&error)) << error.toStdString();
            EXPECT_EQ(app.m_db.execScalar("select count(*) from Unit;"), 11) << "a new book";
            return;
        }
        EXPECT_FALSE(opened);
        EXPECT_FALSE(app.m_db.isOpen() || app.m_dbWeb.isOpen());
    }
    EXPECT_EQ(FileSnapshot::Take(folder, index), before) << "every file as it was, nothing added";
    qsizetype from = 0;
    for (const QString& part : c.said) {
        const QString text = QString(part).replace("%1", QDir::toNativeSeparators(folder));
        const qsizetype at = error.indexOf(text, from);
        EXPECT_GE(at, 0) << text.toStdString() << " after " << from << " in\n"
                         << error.toStdString();
        if (at >= 0) from = at + text.size();
    }
    for (const QString& part : c.notSaid) {
        const QString text = QString(part).replace("%1", QDir::toNativeSeparators(folder));
        EXPECT_FALSE(error.contains(text)) << text.toStdString() << " in\n" << error.toStdString();
    }

    // The message's steps: what lies at the book's name and its logs to another folder, the
    // kept book renamed to data.info. It opens with every entry it was written with.
    ASSERT_TRUE(QDir().mkpath(dir.file("aside")));
    for (const char* part : {"", "-wal", "-journal", "-shm"}) {
        if (QFileInfo::exists(data + part)) {
            ASSERT_TRUE(QFile::rename(data + part, dir.file(QString("aside/data.info") + part)));
        }
    }
    ASSERT_TRUE(QFile::rename(folder + QString::fromUtf8(c.named), data));
    const auto named = std::find_if(c.kept.cbegin(), c.kept.cend(), [&](const KeptFile& k) {
        return qstrcmp(k.name, c.named) == 0;
    });
    ASSERT_NE(named, c.kept.cend());
    CAppDatabase app(folder);
    ASSERT_TRUE(app.OpenDatabase(&error) && app.CreateTable(&error)) << error.toStdString();
    EXPECT_EQ(app.m_db.execScalar("select count(*) from Income where project like 'kept %';"),
              named->entries);
}

}  // namespace

// A book the program kept in a file of its own (data-保存于<date>-<time>.info) when data.info
// was deleted, moved or replaced while it ran holds every save up to then. A start that cannot
// use data.info (missing, empty, damaged, refused) names the newest such book first, with how
// to take it back, before any daily copy; a new empty book is never made beside one. Every
// file is left as it was, and the steps the message gives bring the kept book back.
TEST(LostBook, ABookKeptWhileTheProgramRanIsNamedFirst) {
    constexpr qint64 day = 1796000000;  // some day in 2026
    const KeptFile kept{"data-保存于20261206-093000.info", 40, day};
    const QString named = "另存的账本“%1data-保存于20261206-093000.info”";
    const QString when = "于 2026-12-06 09:30:00 把它持有的账本写进了这个文件";
    const QString renameIt = "把“%1data-保存于20261206-093000.info”改名为 data.info";
    const QString moveData = "先把文件“%1data.info”";
    const QString otherwise = "如果不用这个账本：";
    const std::vector<KeptBookCase> cases = {
        {"missing, no daily copy",
         AtName::Missing,
         false,
         false,
         {kept},
         {},
         kept.name,
         {"不见了", "另存的账本说明这里原有账本", named, when, renameIt, otherwise, "没有自动备份",
          "以“data-保存于”开头的账本移到别的文件夹中保存"},
         {"先把文件“"}},
        {"missing, its emptied log left as the end of that run leaves it",
         AtName::Missing,
         false,
         true,
         {kept},
         {},
         kept.name,
         {named,
          "先把文件“%1data.info-wal”、“%1data.info-shm”移到别的文件夹中保存（不要删除；"
          "日志文件留在原处",
          renameIt, otherwise,
          "先把文件“%1data.info-wal”、“%1data.info-shm”和程序目录中文件名以“data-保存于”开头的"
          "账本移到"},
         {moveData}},
        {"missing, beside daily copies",
         AtName::Missing,
         true,
         false,
         {kept},
         {},
         kept.name,
         {"不见了", named, renameIt, otherwise, "%1Backup/Auto/AT20261205.bak",
          "中的自动备份和程序目录中文件名以“data-保存于”开头的账本移到别处"},
         {}},
        {"empty, beside daily copies",
         AtName::Empty,
         true,
         false,
         {kept},
         {},
         kept.name,
         {"0 字节", named, moveData + "移到别的文件夹中保存（不要删除），再" + renameIt, otherwise,
          "AT20261205.bak"},
         {}},
        {"damaged",
         AtName::Damaged,
         false,
         false,
         {kept},
         {},
         kept.name,
         {"已损坏或不是本软件的数据文件", named, moveData, renameIt, otherwise, "请从备份恢复"},
         {}},
        {"stored by a newer version",
         AtName::Newer,
         false,
         false,
         {kept},
         {},
         kept.name,
         {"较新版本", named, moveData, renameIt, otherwise, "请重新安装较新版本的本程序"},
         {}},
        {"a copy put back beside the lost book's log",
         AtName::CopyBesideLog,
         false,
         false,
         {kept},
         {},
         kept.name,
         {"不是它的", named, "先把文件“%1data.info”、“%1data.info-wal”、“%1data.info-shm”",
          renameIt, otherwise, "已原样保留"},
         {}},
        {"two kept books: the later name wins over the later file time",
         AtName::Missing,
         false,
         false,
         {{"data-保存于20261205-235959.info", 7, day + 86400}, kept},
         {},
         kept.name,
         {named},
         {"20261205-235959"}},
        {"two of the same second: the later file wins",
         AtName::Missing,
         false,
         false,
         {{"data-保存于20261206-093000-2.info", 9, day + 1}, kept},
         {},
         "data-保存于20261206-093000-2.info",
         {"另存的账本“%1data-保存于20261206-093000-2.info”"},
         {named}},
        {"one whose name says it failed its check",
         AtName::Empty,
         false,
         false,
         {kept, {"data-保存于20261207-080000-未通过检查.info", 12, day}},
         {},
         "data-保存于20261207-080000-未通过检查.info",
         {"另存的账本“%1data-保存于20261207-080000-未通过检查.info”", "没有通过完整性检查",
          "把“%1data-保存于20261207-080000-未通过检查.info”改名为 data.info"},
         {named}},
        {"a kept log and an empty kept file are no book",
         AtName::Missing,
         false,
         false,
         {},
         {{"data-保存于20261206-093000.info-wal", "saves"},
          {"data-保存于20261206-093001.info", {}}},
         nullptr,
         {},
         {}},
    };
    for (const KeptBookCase& c : cases) runKeptBookCase(c);
}
