// The program itself in front of a book it must not open: one emptied from outside while a
// crash had left its latest saves in the log, one that a newer version made, and one deleted
// while the program ran, which it kept in a file of its own. Each start ends with a message and
// the start-failure code, every file of the folder as it was; the steps the message gives bring
// the book back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CIniFile.h"
#include "CSkinMessageBox.h"
#include "CZelMainApp.h"
#include "ProgramStart.h"
#include "CppSQLite3DB.h"
#include "CrashedSaves.h"
#include "FileSnapshot.h"
#include "PopupTestKit.h"
#include "ProductTitle.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

// The program's own log, settings and single-instance lock, which a start always writes, and
// the index of the book's log, SQLite's scratch space that every reader of the log rebuilds.
bool programsOwn(const QString& name) {
    return name.startsWith("log") || name == "TQBMain.ini" || name == "data.info-shm" ||
           (name.startsWith(".TQB-") && name.endsWith(".lock"));
}

// The start shows a message naming each part of `said`, waits for the user, then ends with the
// start-failure code; every other file of the folder is as it was. The message as its box
// shows it is saved as `shot`.
void expectRefusal(const QString& folder, const QStringList& said, const QString& shot) {
    FileSnapshot::AgeFiles(folder);
    const auto before = FileSnapshot::Take(folder, programsOwn);
    ProgramStart p(folder);
    const QString errors = p.ErrorsOnceSaid(said.first());
    EXPECT_TRUE(p.IsRunning()) << "the message waits for the user\n" << errors.toStdString();
    EXPECT_EQ(p.End(), CZelMainApp::StartFailedCode);
    for (const QString& part : said)
        EXPECT_TRUE(errors.contains(part)) << part.toStdString() << " in\n" << errors.toStdString();
    EXPECT_EQ(FileSnapshot::Take(folder, programsOwn), before);

    QString text;
    EXPECT_FALSE(CAppDatabase(folder).OpenDatabase(&text));
    ASSERT_TRUE(LinkGeneratedSkin());
    EXPECT_TRUE(errors.contains(text));
    const ModalWait wait = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
        SaveShapedShot(d, shot);
        d->close();
    });
    SkinMessageBox(ProductTitle(), text, 0x30, 0);
}

// Waits until the program is up and has made its day's copy; whether it still runs.
bool upWithTheDaysCopy(ProgramStart& p, const QString& folder) {
    (void)QTest::qWaitFor(
        [&] {
            return (LogTextOf(folder).contains("主窗口已显示") &&
                    !QDir(folder + "Backup/Auto").entryList({"AT*.bak"}).isEmpty()) ||
                   !p.IsRunning();
        },
        60000);
    return p.IsRunning();
}

int entries(const QString& book) {
    CppSQLite3DB db;
    db.openReadOnly(book);
    EXPECT_EQ(db.execScalarStr("pragma integrity_check;"), QString("ok"));
    return db.execScalar("select count(*) from Income;");
}

}  // namespace

// 300 entries in the daily copy, 200 more that a crash left in data.info-wal, then data.info
// emptied from outside: the start refuses, the log and the copy stay as they were. The copy
// put back while the logs stay beside it is refused too; with the logs moved away, as the
// messages say, it opens whole.
TEST(LostAndNewerBook, AnEmptiedBookWithSavesInItsLogIsNotOpened) {
    TestFolder dir;
    const QString folder = dir.file("program/");
    const QString data = folder + "data.info";
    QString copy;
    ASSERT_NO_FATAL_FAILURE(BookWithDailyCopy(folder, 300, 0, &copy));
    CommitAndCrash(data, 200);
    ASSERT_GT(QFileInfo(data + "-wal").size(), 0);
    ASSERT_TRUE(QFile::resize(data, 0));

    const QString shown = QDir::toNativeSeparators(folder);
    expectRefusal(
        folder,
        {"0 字节", "2026-12-05", QDir::toNativeSeparators(copy),
         "“" + shown + "data.info-wal”已原样保留，其中存有最近保存的账目",
         "先把文件“" + shown + "data.info-wal”、“" + shown + "data.info-shm”移到别的文件夹中保存"},
        "start_lost_book.png");

    // The copy put back with the logs still beside it: they are not played into it.
    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QFile::copy(copy, data));
    expectRefusal(
        folder,
        {"“" + shown + "data.info-wal”不是它的",
         "把文件“" + shown + "data.info-wal”、“" + shown + "data.info-shm”移到别的文件夹中保存"},
        "start_log_of_another_book.png");

    // The message's step, then the book as the program opens it.
    const QString kept = dir.file("kept/");
    ASSERT_TRUE(QDir().mkpath(kept));
    for (const char* log : {"data.info-wal", "data.info-shm"})
        ASSERT_TRUE(QFile::rename(folder + log, kept + log));
    {
        CAppDatabase book(folder);
        QString error;
        ASSERT_TRUE(book.OpenDatabase(&error) && book.CreateTable(&error)) << error.toStdString();
    }
    EXPECT_EQ(entries(data), 300);
    EXPECT_EQ(entries(copy), 300);
}

// A book stored by version 99 of the program: named, with what to do, and not written at all
// (not even its journal mode: it keeps the rollback journal it came with); no daily copy.
TEST(LostAndNewerBook, ABookOfANewerVersionIsLeftUntouched) {
    TestFolder dir;
    const QString folder = dir.file("program/");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        CAppDatabase book(folder);
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML("insert into Income(project, money) values('kept', 5);");
    }
    QFile::remove(folder + "web.info");
    {
        CppSQLite3DB book;
        book.open(folder + "data.info");
        book.execScalarStr("pragma journal_mode = delete;");
        book.execDML("update SystemInfo set Version = '99.0.0.0';");
    }
    expectRefusal(folder,
                  {QDir::toNativeSeparators(folder + "data.info"), "较新版本", "99.0.0.0",
                   "请重新安装较新版本的本程序"},
                  "start_newer_book.png");
    EXPECT_FALSE(QFileInfo::exists(folder + "Backup"));
}

// A crash left the day's saves in data.info-wal; the owner set data.info aside and put in a
// copy taken by hand with the program closed, leaving the log. The program finds that the log
// was not written on the copy and writes nothing: not the copy, not the log. Its message says the
// log is kept and holds the saves; with the logs moved away the copy opens, and the book set aside,
// put back with its log, holds every entry.
TEST(LostAndNewerBook, ACopyByHandBesideTheLogOfTheBookItReplacedIsLeftAsItWas) {
    TestFolder dir;
    const QString folder = dir.file("program/");
    const QString data = folder + "data.info";
    const QString wide =
        "insert into Income(project, money, billCode) with recursive n(x) as "
        "(select 1 union all select x + 1 from n where x < %1) select "
        "'%2 ' || x, x, printf('%.300d', x) from n;";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        CAppDatabase book(folder);
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML(wide.arg(300).arg("early"));
    }
    ASSERT_TRUE(QFile::copy(data, dir.file("byhand.info")));
    {
        CAppDatabase book(folder);
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML(wide.arg(200).arg("later"));
    }
    CommitAndCrash(data, 200);
    const QString aside = dir.file("aside/");
    ASSERT_TRUE(QDir().mkpath(aside));
    ASSERT_TRUE(QFile::rename(data, aside + "data.info"));
    ASSERT_TRUE(QFile::copy(dir.file("byhand.info"), data));

    const QString shown = QDir::toNativeSeparators(folder);
    expectRefusal(
        folder,
        {"“" + shown + "data.info-wal”不是它的",
         "“" + shown + "data.info-wal”已原样保留，其中存有最近保存的账目", "连同日志一起放回原处",
         "先把文件“" + shown + "data.info-wal”、“" + shown + "data.info-shm”移到"},
        "start_hand_copy_beside_log.png");

    for (const char* log : {"data.info-wal", "data.info-shm"})
        ASSERT_TRUE(QFile::rename(folder + log, aside + log));
    EXPECT_EQ(entries(data), 300);
    CAppDatabase setAside(aside);
    QString error;
    ASSERT_TRUE(setAside.OpenDatabase(&error)) << error.toStdString();
    EXPECT_EQ(setAside.m_db.execScalar("select count(*) from Income;"), 700);
}

// data.info replaced while the program sits in the tray and nothing is saved (a sync tool puts
// a damaged copy in its place): the end of the session finds it, tells the owner, and ends
// without the day's copy and without the closing stamp that would spare the file its check.
// The next start checks the file it finds whole and refuses it; the book set aside holds its
// entries.
TEST(LostAndNewerBook, ABookReplacedWhileNothingIsSavedIsFoundAtTheExit) {
    TestFolder dir;
    const QString folder = dir.file("program/");
    const QString data = folder + "data.info";
    const QString other = dir.file("other/");
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(other));
    {
        CAppDatabase book(folder);
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
        book.m_db.execDML(AddEntries(50, "day"));
        CAppDatabase replacement(other);
        ASSERT_TRUE(replacement.OpenDatabase() && replacement.CreateTable());
    }
    ASSERT_NO_FATAL_FAILURE(DamageUnitTable(other + "data.info"));
    {
        ProgramStart p(folder);
        ASSERT_TRUE(upWithTheDaysCopy(p, folder)) << p.Errors().toStdString();
        FileSnapshot::AgeFiles(folder + "Backup");
        const auto copies = FileSnapshot::Take(folder + "Backup");
        ASSERT_TRUE(QFile::rename(data, dir.file("aside.info")));
        ASSERT_TRUE(QFile::copy(other + "data.info", data));
        EXPECT_EQ(p.End(), 0);
        const QString said = p.Errors();
        EXPECT_TRUE(said.contains("被换成了另一个文件") &&
                    said.contains(QDir::toNativeSeparators(data)))
            << said.toStdString();
        EXPECT_EQ(FileSnapshot::Take(folder + "Backup"), copies) << "no copy at the exit";
        EXPECT_NE(CIniFile(folder + "TQBMain.ini").GetString("SYSCONFIG", "DataCloseStamp"),
                  CAppDatabase::FileStamp(data));
    }
    expectRefusal(folder, {"“" + QDir::toNativeSeparators(data) + "”已损坏"},
                  "start_replaced_damaged_book.png");
    EXPECT_EQ(entries(dir.file("aside.info")), 50);
}

namespace {

// Another program's save of one income of today into the book that TQBMain holds: a connection
// of SQLite's own, which the program's lock leaves the log to.
void anotherProgramSaves(const QString& book) {
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(book).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);
    EXPECT_EQ(sqlite3_exec(db,
                           "insert into Income(project, money, createDate, incomeDate) values("
                           "'另一个程序', 7, date('now', 'localtime'), date('now', 'localtime'));",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace

// data.info deleted while the program runs, then the end of the session, when no message can
// show: the book the program holds, with its entries and another program's save, goes into a
// file of its own, and the log keeps what the message would have said. A book of 84 MB can take
// longer to write out than the end of the session waits for a program: the end waits for it.
// A book deleted a while before the end is found and kept while the program idles, the owner
// told before the end comes. Nothing half-written is left beside the kept book. The next start
// names that file before the day's copy a run made and opens nothing; renamed to data.info, as
// the message says, it opens whole.
TEST(LostAndNewerBook, ABookDeletedBeforeTheSessionsEndIsNamedByTheNextStart) {
    // When the session ends after the book is deleted: at once; once the program idling has
    // found the book gone and begun to keep it; once it has told the owner.
    enum class End { AtOnce, WhileKept, AfterTold };
    const struct {
        const char* what;
        int fillerMb;  // megabytes of a table of its own beside the entries
        End end;
        const char* shot;
    } cases[] = {
        {"a small book, deleted as the session ends", 0, End::AtOnce, "start_kept_book.png"},
        {"a book of 84 MB, deleted as the session ends", 83, End::AtOnce,
         "start_kept_big_book.png"},
        {"a book of 84 MB, deleted while the program idles, the session ending as it is kept", 83,
         End::WhileKept, "start_kept_while_kept_book.png"},
        {"a book of 84 MB, deleted while the program idles", 83, End::AfterTold,
         "start_kept_idle_book.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString folder = dir.file("program/");
        const QString data = folder + "data.info";
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            CAppDatabase book(folder);
            ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
            book.m_db.execDML(AddEntries(1000, "day"));
            book.m_db.execDML(
                QString("create table Filler(b); insert into Filler with recursive n(x) as "
                        "(select 1 union all select x + 1 from n where x < %1) "
                        "select randomblob(1048576) from n where %1 > 0;")
                    .arg(c.fillerMb));
        }
        {
            // A run that makes the day's copy and closes the book cleanly.
            ProgramStart p(folder);
            ASSERT_TRUE(upWithTheDaysCopy(p, folder)) << p.Errors().toStdString();
            EXPECT_EQ(p.End(), 0);
        }
        // What the run that ends with the book gone wrote to its standard error.
        QString said;
        {
            ProgramStart p(folder);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return LogTextOf(folder).count("主窗口已显示") == 2 || !p.IsRunning(); },
                60000));
            ASSERT_TRUE(p.IsRunning()) << p.Errors().toStdString();
            // The program idles: the pauses after what its start wrote are over, and nothing of
            // its own is about to be written or folded into the file.
            if (c.end != End::AtOnce) QTest::qWait(5000);
            ASSERT_NO_FATAL_FAILURE(anotherProgramSaves(data));
            ASSERT_TRUE(QFile::remove(data));
            if (c.end == End::WhileKept) {
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] { return LogTextOf(folder).contains("被替换或移走") || !p.IsRunning(); },
                    60000));
                EXPECT_TRUE(p.IsRunning()) << p.Errors().toStdString();
            }
            if (c.end == End::AfterTold) {
                const QString told = p.ErrorsOnceSaid("写进了新文件");
                ASSERT_TRUE(told.contains("写进了新文件")) << told.toStdString();
                EXPECT_TRUE(p.IsRunning()) << "the message waits for the owner";
            }
            EXPECT_EQ(p.End(), 0);
            said = p.Errors();
        }
        const QStringList kept = QDir(folder).entryList({"data-保存于*.info"});
        ASSERT_EQ(kept.size(), 1) << QDir(folder)
                                         .entryList(QDir::AllEntries | QDir::Hidden |
                                                    QDir::NoDotAndDotDot)
                                         .join(' ')
                                         .toStdString();
        // Nothing half-written that a start or the owner could take for the book.
        EXPECT_EQ(QDir(folder).entryList({"data-*", "*.tmp*", ".tqb-*"},
                                         QDir::AllEntries | QDir::Hidden | QDir::System),
                  kept)
            << said.toStdString() << LogTextOf(folder).toStdString();
        const QString keptBook = QDir::toNativeSeparators(folder + kept.first());
        EXPECT_EQ(entries(folder + kept.first()), 1001);
        // Told at the end of the session, the log keeps what the message would have said.
        if (c.end == End::AtOnce) {
            const QString logged = LogTextOf(folder);
            for (const QString& part :
                 {"写进了新文件“" + keptBook + "”", QString("改名为 data.info")})
                EXPECT_TRUE(logged.contains(part)) << part.toStdString() << " in\n"
                                                   << logged.toStdString();
        }

        const QString copy = QDir::toNativeSeparators(
            folder + "Backup/Auto/" + QDir(folder + "Backup/Auto").entryList({"AT*.bak"}).value(0));
        expectRefusal(folder,
                      {"另存的账本“" + keptBook + "”", "把“" + keptBook + "”改名为 data.info",
                       "如果不用这个账本", copy},
                      c.shot);
        QString text;
        EXPECT_FALSE(CAppDatabase(folder).OpenDatabase(&text));
        EXPECT_LT(text.indexOf(keptBook), text.indexOf(copy)) << text.toStdString();

        // The message's steps.
        const QString aside = dir.file("aside/");
        ASSERT_TRUE(QDir().mkpath(aside));
        for (const char* log : {"data.info-wal", "data.info-journal", "data.info-shm"}) {
            if (QFileInfo::exists(folder + log)) {
                ASSERT_TRUE(QFile::rename(folder + log, aside + log));
            }
        }
        ASSERT_TRUE(QFile::rename(folder + kept.first(), data));
        CAppDatabase book(folder);
        QString error;
        ASSERT_TRUE(book.OpenDatabase(&error) && book.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(book.m_db.execScalar("select count(*) from Income;"), 1001);
        EXPECT_EQ(book.m_db.execScalar("select count(*) from Income where project = '另一个程序';"),
                  1);
    }
}

namespace {

// The book's file as SQLite keeps it in rollback mode, a transaction of a crash half in it and
// its old pages in data.info-journal (a hot journal, played back by the first read).
void crashMidTransactionOf(const QString& book) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(book).constData(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode = DELETE;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_NO_FATAL_FAILURE(CrashMidTransaction(book));
}

void run(const QString& book, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(book).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Another process that holds a shared lock on the file, as a reader in another program does:
// the book cannot be written, nor a journal beside it played back. Released when it goes.
class ReaderElsewhere {
public:
    explicit ReaderElsewhere(const QString& file) {
        int ready[2], stop[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) return;
        const QByteArray path = QFile::encodeName(file);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            const int fd = ::open(path.constData(), O_RDONLY);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = 0x40000002;  // SQLite's range of shared locks
            lock.l_len = 510;
            const char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            char c;
            (void)::read(stop[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char held = 'n';
        m_bHeld = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~ReaderElsewhere() {
        if (m_child <= 0) return;
        ::close(m_stop);
        ::waitpid(m_child, nullptr, 0);
    }
    bool Held() const { return m_bHeld; }

private:
    pid_t m_child = -1;
    int m_stop = -1;
    bool m_bHeld = false;
};

// Run as the superuser, the program would write a file whatever its permission bits say: it
// gives up the capabilities that override them.
void bindPermissions() {
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}

}  // namespace

// Every reason the program itself refuses a start for, with the saves of a crash in the book's
// log or a rollback journal of a crash beside it: the message waits for the user, the start
// ends with the start-failure code, and the book, its log and its journal (and every other file
// but the program's own log, settings and lock) are as they were; no check folder is left.
TEST(LostAndNewerBook, EveryRefusedStartLeavesTheBookAndItsLogs) {
    enum class Side { SavesInLog, HotJournal };
    struct Case {
        const char* what;
        Side side;
        // Makes the book (at `book`, which data.info names) wrong before its crash, or after.
        std::function<void(const QString&book)> before, after;
        const char* said;
        std::function<void()> inChild;
        bool linked = false;  // data.info a link to the book in another folder
    };
    const auto damage = [](const QString& book) { DamageUnitTable(book); };
    const auto newer = [](const QString& book) {
        run(book, "update SystemInfo set Version = '99.0.0.0';");
    };
    const auto readOnly = [](const QString& book) {
        ASSERT_TRUE(QFile::setPermissions(
            book, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    };
    const auto badWeb = [](const QString& book) {
        QFile web(QFileInfo(book).absolutePath() + "/web.info");
        ASSERT_TRUE(web.open(QIODevice::WriteOnly) && web.write(QByteArray(8192, 'w')) == 8192);
    };
    const auto noByteFirst = [](const QString& book) {
        QFile journal(book + "-journal");
        ASSERT_TRUE(journal.open(QIODevice::ReadWrite) && journal.write("\0", 1) == 1);
    };
    // Less room for a file than a copy of the book needs.
    const std::function<void()> smallDisk = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 150000, 150000 };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::vector<Case> cases = {
        {"damaged, saves in its log", Side::SavesInLog, damage, {}, "已损坏"},
        {"damaged, a crash mid-transaction", Side::HotJournal, damage, {}, "已损坏"},
        {"damaged, a journal whose first byte is 0", Side::HotJournal, damage, noByteFirst,
         "已损坏"},
        {"newer, saves in its log", Side::SavesInLog, newer, {}, "较新版本"},
        {"newer, a crash mid-transaction", Side::HotJournal, newer, {}, "较新版本"},
        {"read-only, saves in its log", Side::SavesInLog, {}, readOnly, "只读", bindPermissions},
        {"read-only, a crash mid-transaction",
         Side::HotJournal,
         {},
         readOnly,
         "只读",
         bindPermissions},
        {"sound, saves in its log, web.info damaged",
         Side::SavesInLog,
         {},
         badWeb,
         "web.info”已损坏"},
        {"sound, a crash mid-transaction, web.info damaged",
         Side::HotJournal,
         {},
         badWeb,
         "web.info”已损坏"},
        {"sound, a crash mid-transaction, too little room for its copy",
         Side::HotJournal,
         {},
         {},
         "复制失败",
         smallDisk},
        {"linked elsewhere and damaged, saves in its log",
         Side::SavesInLog,
         damage,
         {},
         "已损坏",
         {},
         true},
        {"linked elsewhere and damaged, a crash mid-transaction",
         Side::HotJournal,
         damage,
         {},
         "已损坏",
         {},
         true},
        {"held by another program, a crash mid-transaction", Side::HotJournal, {}, {}, "占用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        const QString folder = dir.file("program/");
        const QString elsewhere = dir.file("elsewhere/");
        ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
        const QString home = c.linked ? elsewhere : folder;
        {
            CAppDatabase book(home);
            ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
            // Pages enough that a copy of the book does not fit the small disk's room.
            book.m_db.execDML(AddEntries(3000, "day"));
        }
        QFile::remove(home + "web.info");
        const QString book = c.linked ? elsewhere + "book.info" : folder + "data.info";
        if (c.linked) {
            ASSERT_TRUE(QFile::rename(home + "data.info", book));
            ASSERT_TRUE(QFile::link(book, folder + "data.info"));
        }
        if (c.before) ASSERT_NO_FATAL_FAILURE(c.before(book));
        if (c.side == Side::SavesInLog)
            ASSERT_NO_FATAL_FAILURE(CommitAndCrash(book, 200));
        else
            ASSERT_NO_FATAL_FAILURE(crashMidTransactionOf(book));
        if (c.after) ASSERT_NO_FATAL_FAILURE(c.after(book));
        std::unique_ptr<ReaderElsewhere> reader;
        if (QString(c.said) == "占用") {
            reader = std::make_unique<ReaderElsewhere>(book);
            ASSERT_TRUE(reader->Held());
        }

        // The index of a log there is SQLite's scratch space, rebuilt by every reader.
        const bool hadIndex = QFileInfo::exists(book + "-shm");
        const auto own = [&](const QString& name) {
            return (name.startsWith("program/") && programsOwn(name.mid(8)) &&
                    (hadIndex || name != "program/data.info-shm")) ||
                   (hadIndex && name == "elsewhere/book.info-shm");
        };
        FileSnapshot::AgeFiles(dir.path());
        const auto before = FileSnapshot::Take(dir.path(), own);
        ProgramStart p(folder, c.inChild);
        const QString errors = p.ErrorsOnceSaid(c.said);
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        EXPECT_TRUE(p.IsRunning()) << "the message waits for the user";
        EXPECT_EQ(p.End(), CZelMainApp::StartFailedCode);
        reader.reset();
        EXPECT_EQ(FileSnapshot::Take(dir.path(), own), before);
        EXPECT_EQ(QDir(folder).entryList({".tqb-check*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}
