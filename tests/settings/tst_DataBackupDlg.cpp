#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "BoxAnswerer.h"
#include "CDataBackupDlg.h"
#include "CDataFileCopy.h"
#include "CFieldHint.h"
#include "CGrapRadioBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "CrashedSaves.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

int count(CppSQLite3DB& db, const char* sql) { return db.execScalar(QString::fromLatin1(sql)); }

// Every row of every table, as the program reads them through its open connection: what the
// user's book holds, wherever SQLite keeps it at the moment.
QString rowsOf(CppSQLite3DB& db) {
    // Each table in the order of its key: the row number, or the declared key of a table
    // without one (which a plain read follows).
    QStringList tables, orders;
    for (CppSQLite3Query q = db.execQuery(
             QStringLiteral("select name, sql like '%WITHOUT ROWID%' from sqlite_master where "
                            "type='table' order by name;"));
         !q.eof(); q.nextRow()) {
        tables << q.fieldValue(0);
        orders << (q.getIntField(1) ? QString() : QStringLiteral(" order by rowid"));
    }
    QString rows;
    for (int n = 0; n < tables.size(); ++n) {
        const QString& t = tables[n];
        rows += t + QStringLiteral(":\n");
        for (CppSQLite3Query q =
                 db.execQuery(QStringLiteral("select * from [%1]%2;").arg(t, orders[n]));
             !q.eof(); q.nextRow()) {
            for (int i = 0; i < q.numFields(); ++i)
                rows += (q.fieldIsNull(i) ? QStringLiteral("NULL") : q.fieldValue(i)) + u'|';
            rows += u'\n';
        }
    }
    return rows;
}

// The bytes of the book's file once its write-ahead log is folded in: the idle checkpoint may
// fold it in at any moment, so only a folded book has bytes that say something.
QByteArray foldedHashOf(CppSQLite3DB& db, const QString& path) {
    CppSQLite3Query q = db.execQuery(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    EXPECT_EQ(q.getIntField(0, -1), 0) << "the checkpoint was kept from finishing";
    q.finalize();
    return hashOf(path);
}

class DataBackupPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        static const bool quiet = (QuietMaskWarnings(), true);  // once: it chains handlers
        (void)quiet;
        static const bool skin = LinkGeneratedSkin();
        (void)skin;
        // Each test starts from a program folder without backups or settings.
        QFile::remove(folder() + "TQBMain.ini");
        QDir(folder() + "Backup").removeRecursively();
        QString guid;
        CSysBLL().GetUserGUID(host.BusinessDatabase(), guid, QStringLiteral("TQB"));
        page = std::make_unique<CDataBackupDlg>(host.Window());
        page->move(0, 0);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    }
    void TearDown() override {
        HideFieldHint();
        page.reset();
    }
    QString dataFile() { return host.App().DataFile(); }
    QString folder() { return host.App().ProgramFolder(); }
    QByteArray settingsFile() {
        QFile f(folder() + "TQBMain.ini");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A backup made by the page itself; its path.
    QString backupNow() {
        QSignalSpy status(page.get(), &CDataBackupDlg::StatusText);
        QTest::mouseClick(page->BackupButton(), Qt::LeftButton);
        EXPECT_EQ(status.count(), 1);
        return page->LastBackupFile();
    }

    void restoreFile(const QString& path, BoxAnswerer& boxes) {
        page->InitBackupDir();
        QTest::mouseClick(page->FileRadio(), Qt::LeftButton);
        EXPECT_EQ(page->Mode(), 1);
        // 选择 stands apart from the file box, its caption clear of its frame.
        const QRect choose = page->ChooseButton()->geometry();
        EXPECT_GT(choose.left(), page->FileEdit()->geometry().right() + 1);
        EXPECT_GE(choose.width() - QFontMetrics(page->ChooseButton()->TextFont())
                                       .horizontalAdvance(page->ChooseButton()->text()),
                  16);
        page->FileEdit()->setText(path);
        QTest::mouseClick(page->RestoreButton(), Qt::LeftButton);
        (void)boxes;
    }

    TestPageHost host;
    std::unique_ptr<CDataBackupDlg> page;
};

TEST_F(DataBackupPage, BackupThenRestoreBringsTheOldDataBack) {
    page->grab().save(ScreenshotPath("settings_backup_idle.png"));
    const QString backup = backupNow();
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_TRUE(QFileInfo(backup).fileName().contains(QRegularExpression("^MT\\d{14}\\.bak$")))
        << backup.toStdString();
    EXPECT_EQ(QFileInfo(backup).absolutePath(), folder() + "Backup/Self");
    EXPECT_EQ(CIniFile(folder() + "TQBMain.ini").GetString("DataBackup", "PATH"), backup);
    EXPECT_TRUE(page->FileNameLabel()->isVisible());
    EXPECT_EQ(page->FileNameLabel()->text(), QFileInfo(backup).fileName());
    EXPECT_TRUE(page->ViewFileLink()->isVisible());
    // No temporary file and no log is left beside the backup, and none comes when it is opened.
    EXPECT_EQ(QDir(folder() + "Backup/Self").entryList(QDir::Files).size(), 1);
    {
        CppSQLite3DB b;
        b.open(backup);
        EXPECT_EQ(b.execScalarStr("PRAGMA journal_mode;"), QString("delete"));
    }
    EXPECT_EQ(QDir(folder() + "Backup/Self").entryList(QDir::Files | QDir::Hidden).size(), 1);
    page->grab().save(ScreenshotPath("settings_backup_done.png"));

    CppSQLite3DB& db = host.BusinessDatabase();
    db.execDML("insert into Income(project, money) values('after the backup', 5);");
    host.UsageDatabase().execDML(
        "insert into funcUse(funcId, dayDate, count) values('9999', "
        "'2026-01-01', 1);");
    ASSERT_EQ(count(db, "select count(*) from Income;"), 1);

    BoxAnswerer boxes(true);
    restoreFile(backup, boxes);
    ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(boxes.Texts()[0], "本次操作将覆盖原来的数据！请确认是否进行恢复数据操作？");
    EXPECT_EQ(boxes.Texts()[1], "数据恢复成功！\r\n\r\n\r\n 需要重新登录软件才能使用！");
    EXPECT_EQ(host.Restarts(), 1);
    EXPECT_EQ(host.Reopens(), 1);
    EXPECT_EQ(count(host.BusinessDatabase(), "select count(*) from Income;"), 0);
    // web.info is never replaced.
    EXPECT_EQ(count(host.UsageDatabase(), "select count(*) from funcUse where funcId='9999';"), 1);
    const CIniFile ini(folder() + "TQBMain.ini");
    EXPECT_EQ(ini.GetString("SYSCONFIG", "RESTART"), "1");
    EXPECT_EQ(ini.GetString("USERDATA", "DROPTB"), "1");
    // The replaced data was kept, and it holds the entry made after the backup.
    const QStringList safety = QDir(folder() + "Backup/Safe").entryList({"BR*.bak"}, QDir::Files);
    ASSERT_EQ(safety.size(), 1);
    CppSQLite3DB old;
    old.open(folder() + "Backup/Safe/" + safety[0]);
    EXPECT_EQ(count(old, "select count(*) from Income;"), 1);
    EXPECT_TRUE(QDir(folder()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

TEST_F(DataBackupPage, RestoreNeverPairsTheBookWithItsOldLog) {
    const QString backup = backupNow();
    ASSERT_FALSE(backup.isEmpty());
    // Another reader of the book keeps its log from being folded in and removed at the close:
    // the entry made after the backup stays in data.info-wal.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dataFile()).constData(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "select count(*) from Income;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (int i = 0; i < 50; ++i)
        host.BusinessDatabase().execDML(
            "insert into Income(project, money) values('after the backup', 5);");
    BoxAnswerer boxes(true);
    restoreFile(backup, boxes);
    ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(count(host.BusinessDatabase(), "select count(*) from Income;"), 0);
    EXPECT_EQ(host.BusinessDatabase().execScalarStr("PRAGMA quick_check;"), QString("ok"));
    // The reader goes after the book: it would fold its log into the old file only.
    host.App().CloseDatabase();
    sqlite3_close(reader);
    ASSERT_TRUE(host.ReopenDatabases());
    EXPECT_EQ(count(host.BusinessDatabase(), "select count(*) from Income;"), 0);
}

TEST_F(DataBackupPage, RefusedRestoresLeaveTheDataFileAsItWas) {
    const QString valid = backupNow();
    ASSERT_FALSE(valid.isEmpty());
    TestFolder files;
    files.write("notes.bak", "这不是数据库，只是一些文字。\n");
    QByteArray noise(64 * 1024, 0);
    for (char& c : noise) c = char(QRandomGenerator::global()->bounded(256));
    files.write("noise.db", noise);
    const QByteArray good = QFile(valid).exists() ? [&] {
        QFile f(valid);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()
                                                   : QByteArray();
    files.write("truncated.bak", good.left(good.size() / 2 + 100));
    files.write("plain.txt", good);
    auto variant = [&](const char* name, const char* sql) {
        files.write(name, good);
        CppSQLite3DB db;
        db.open(files.file(name));
        db.execDML(QString::fromLatin1(sql));
        db.close();
        return files.file(name);
    };
    variant("newer.bak", "update SystemInfo set Version='99.0.0.1';");
    variant("norows.bak", "delete from SystemInfo;");
    // A damaged page.
    {
        QByteArray damaged = good;
        for (int i = 0; i < 2048 && 4096 + i < damaged.size(); ++i) damaged[4096 + i] = char(0x5A);
        files.write("damaged.bak", damaged);
    }
    files.write("empty.bak", QByteArray());
    files.write("header.bak", good.left(100));
    files.write("firstpage.bak", good.left(4096));
    QDir().mkpath(files.file("folder.bak"));
    {
        CppSQLite3DB other;
        other.open(files.file("other.info"));
        other.execDML(
            "create table SystemInfo(Version text, SysGUID text);"
            "insert into SystemInfo values('1.0.0.1', 'x-TQB');");
    }

    // A second name of the book's log index, as a backup: opened as one, its close would drop
    // the locks SQLite holds on the index.
    ASSERT_EQ(::link(QFile::encodeName(dataFile() + "-shm").constData(),
                     QFile::encodeName(files.file("index.bak")).constData()),
              0);

    struct Case {
        QString path;
        bool asks;  // the question comes before the file is checked
        QString hint;
    };
    const Case cases[] = {
        {files.file("missing.bak"), false, "数据文件路径错误"},
        {files.file("plain.txt"), false, "数据文件格式错误！"},
        {dataFile(), false, "所选文件是正在使用的数据文件，不能用来恢复！"},
        {files.file("index.bak"), false, "所选文件是正在使用的数据文件，不能用来恢复！"},
        {host.App().WebFile(), false, "所选文件是正在使用的数据文件，不能用来恢复！"},
        {files.file("notes.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("noise.db"), true, "请选择有效备份文件还原数据！"},
        {files.file("truncated.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("norows.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("other.info"), true, "请选择有效备份文件还原数据！"},
        {files.file("damaged.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("empty.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("header.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("firstpage.bak"), true, "请选择有效备份文件还原数据！"},
        {files.file("folder.bak"), false, "数据文件路径错误"},
        {files.file("newer.bak"), true,
         "所选备份文件来自较新版本的VeltraneBrivo，当前版本无法恢复！"},
    };
    host.BusinessDatabase().execDML("insert into Income(project, money) values('kept', 1);");
    CppSQLite3DB& db = host.BusinessDatabase();
    const QString rowsBefore = rowsOf(db);
    const QByteArray before = foldedHashOf(db, dataFile());
    const QByteArray settingsBefore = settingsFile();
    const auto expectUnchanged = [&] {
        EXPECT_EQ(host.Restarts(), 0);
        EXPECT_EQ(host.Reopens(), 0);
        EXPECT_EQ(count(db, "select count(*) from Income;"), 1);
        EXPECT_EQ(rowsOf(db), rowsBefore);
        EXPECT_EQ(foldedHashOf(db, dataFile()), before);
        EXPECT_EQ(db.execScalarStr("PRAGMA quick_check;"), QString("ok"));
        EXPECT_EQ(settingsFile(), settingsBefore);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        BoxAnswerer boxes(true);
        restoreFile(c.path, boxes);
        EXPECT_EQ(boxes.Texts().size(), c.asks ? 1 : 0) << boxes.Texts().join("|").toStdString();
        EXPECT_EQ(CurrentFieldHintText(), c.hint);
        if (c.hint == "数据文件格式错误！")
            page->grab().save(ScreenshotPath("settings_backup_restore_row.png"));
        expectUnchanged();
        HideFieldHint();
    }
    EXPECT_TRUE(QDir(folder()).entryList({"*.tmp"}, QDir::Files).isEmpty());

    // Cancelling the question changes nothing either.
    BoxAnswerer cancel(false);
    restoreFile(valid, cancel);
    EXPECT_EQ(cancel.Texts().size(), 1);
    expectUnchanged();
}

TEST_F(DataBackupPage, ASecondBackupOfTheSameSecondAsksBeforeOverwriting) {
    PinToday(QDate(2026, 5, 1));
    const QString first = backupNow();
    EXPECT_TRUE(first.endsWith("/MT20260501090000.bak")) << first.toStdString();
    host.BusinessDatabase().execDML("insert into Income(project, money) values('later', 1);");
    const QByteArray before = hashOf(first);
    {
        BoxAnswerer no(false);
        QTest::mouseClick(page->BackupButton(), Qt::LeftButton);
        EXPECT_EQ(no.Texts(), QStringList{"该目录下已存在同名备份文件，是否覆盖？"});
        EXPECT_EQ(hashOf(first), before);
    }
    BoxAnswerer yes(true);
    QTest::mouseClick(page->BackupButton(), Qt::LeftButton);
    EXPECT_EQ(yes.Texts().size(), 1);
    CppSQLite3DB copy;
    copy.open(first);
    EXPECT_EQ(count(copy, "select count(*) from Income;"), 1);
    PinToday(QDate());
}

TEST_F(DataBackupPage, BackupIntoAMissingFolderIsRefused) {
    CIniFile(folder() + "TQBMain.ini")
        .WriteString("DataBackup", "PATH", folder() + "gone/MT20260101000000.bak");
    page->InitBackupDir();
    EXPECT_EQ(page->BackupFolderText(), folder() + "gone/");
    QSignalSpy status(page.get(), &CDataBackupDlg::StatusText);
    QTest::mouseClick(page->BackupButton(), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), "您选择的数据备份路径不存在！");
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder() + "gone"));
}

TEST_F(DataBackupPage, AutomaticBackupsAreListedNewestFirstFiveAPage) {
    const QString valid = backupNow();
    ASSERT_FALSE(valid.isEmpty());
    const QString autoDir = CDataBackupDlg::AutoBackupFolder();
    ASSERT_TRUE(QDir().mkpath(autoDir));
    const QDateTime base(QDate(2026, 11, 1), QTime(9, 30));
    for (int i = 0; i < 11; ++i) {
        const QString name =
            autoDir + QStringLiteral("/AT202611%1.bak").arg(i + 1, 2, 10, QChar('0'));
        ASSERT_TRUE(QFile::copy(valid, name));
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(base.addDays(i), QFileDevice::FileModificationTime));
    }
    // Names the automatic backup never writes are not offered.
    for (const char* stray : {"DATA.bak", "AT2026.bak", "AT20261112.bak.tmp", "xAT20261113.bak"})
        QFile::copy(valid, autoDir + "/" + stray);

    page->InitBackupDir();
    QTest::mouseClick(page->AutoRadio(), Qt::LeftButton);
    EXPECT_EQ(page->Mode(), 2);
    EXPECT_EQ(page->ListedCount(), 11);
    EXPECT_EQ(page->Slot(0).name, "AT20261111");
    EXPECT_EQ(page->Slot(0).time, "2026-11-11 09:30");
    EXPECT_EQ(page->Slot(9).name, "AT20261102");
    page->repaint();
    page->grab().save(ScreenshotPath("settings_backup_auto_page1.png"));
    ASSERT_FALSE(page->PageLinkRect().isEmpty());
    EXPECT_FALSE(page->Slot(4).link.isEmpty());
    EXPECT_TRUE(page->Slot(5).link.isEmpty());
    QTest::mouseClick(page.get(), Qt::LeftButton, {}, page->PageLinkRect().center());
    EXPECT_EQ(page->PageStart(), 5);
    EXPECT_FALSE(page->Slot(5).link.isEmpty());
    page->grab().save(ScreenshotPath("settings_backup_auto_page2.png"));

    host.BusinessDatabase().execDML("insert into Income(project, money) values('gone', 1);");
    BoxAnswerer boxes(true);
    QTest::mouseClick(page.get(), Qt::LeftButton, {}, page->Slot(5).link.center());
    EXPECT_EQ(boxes.Texts().size(), 2);
    EXPECT_EQ(host.Restarts(), 1);
    EXPECT_EQ(count(host.BusinessDatabase(), "select count(*) from Income;"), 0);
}

// Whatever the program runs on as its book it also backs up and takes back: a book whose
// identifier lacks the marker (an older installation's), one an update script gave a view and a
// trigger. The backup, the safety copy of the restore and the restore follow one rule; what is
// truly another program's database is still refused, with its own message.
TEST_F(DataBackupPage, BooksTheProgramRunsOnBackUpAndRestore) {
    struct Case {
        const char* what;
        const char* change;  // made to the running book before its backup
        const char* kept;    // a query that gives 1 on the restored book
    } cases[] = {
        {"an identifier without the marker", "update SystemInfo set SysGUID='1234-abcd';",
         "select count(*) from SystemInfo where SysGUID = '1234-abcd';"},
        {"a view and a trigger",
         "create view IncomeTotal as select count(*) as n from Income;"
         "create trigger IncomeStamp after insert on Income begin update SystemInfo set "
         "LastUpdateDate = 'by trigger'; end;",
         "select count(*) = 2 from sqlite_master where name in ('IncomeTotal', "
         "'IncomeStamp');"},
    };
    int restarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CppSQLite3DB& db = host.BusinessDatabase();
        db.execDML(QString::fromLatin1(c.change));
        QString backup;
        {
            BoxAnswerer overwrite(true);  // a backup of the same second asks first
            backup = backupNow();
        }
        ASSERT_FALSE(backup.isEmpty());
        host.BusinessDatabase().execDML("insert into Income(project, money) values('later', 1);");
        BoxAnswerer boxes(true);
        restoreFile(backup, boxes);
        ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
        EXPECT_EQ(boxes.Texts()[1], "数据恢复成功！\r\n\r\n\r\n 需要重新登录软件才能使用！");
        EXPECT_EQ(host.Restarts(), ++restarts);
        EXPECT_EQ(count(host.BusinessDatabase(),
                        "select count(*) from Income where project = "
                        "'later';"),
                  0);
        EXPECT_EQ(count(host.BusinessDatabase(), c.kept), 1);
        // The safety copy of the replaced book is as restorable as the backup.
        const QStringList safety =
            QDir(folder() + "Backup/Safe").entryList({"BR*.bak"}, QDir::Files, QDir::Time);
        ASSERT_FALSE(safety.isEmpty());
        EXPECT_EQ(CDataFileCopy::VerifyBackupFile(folder() + "Backup/Safe/" + safety[0],
                                                  CPlatform::BuildVersion()),
                  CDataFileCopy::Valid);
        HideFieldHint();
    }
    TestFolder files;
    {
        CppSQLite3DB other;
        other.open(files.file("other.info"));
        other.execDML(
            "create table SystemInfo(Version text, SysGUID text);"
            "insert into SystemInfo values('1.0.0.1', 'another program');");
    }
    BoxAnswerer boxes(true);
    restoreFile(files.file("other.info"), boxes);
    EXPECT_EQ(CurrentFieldHintText(), "所选文件不是VeltraneBrivo备份文件！");
    EXPECT_EQ(host.Restarts(), restarts);
}

// A book copied while it was open has its latest entries in its log beside it: the restore
// reads them through SQLite with the file, and leaves the chosen file and its log as they were.
TEST_F(DataBackupPage, ARestoreFromACopiedLiveBookTakesWhatItsLogHolds) {
    const QString valid = backupNow();
    ASSERT_FALSE(valid.isEmpty());
    TestFolder copied;
    const QString source = copied.file("data.info");
    ASSERT_TRUE(QFile::copy(valid, source));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(source).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                               "insert into Income(project, money) with recursive n(x) as "
                               "(select 1 union all select x + 1 from n where x < 500) "
                               "select 'in the log', x from n;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_GT(QFileInfo(source + "-wal").size(), 0);
    const QByteArray fileBefore = hashOf(source);
    const QByteArray logBefore = hashOf(source + "-wal");
    BoxAnswerer boxes(true);
    restoreFile(source, boxes);
    ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(host.Restarts(), 1);
    EXPECT_EQ(
        count(host.BusinessDatabase(), "select count(*) from Income where project = 'in the log';"),
        500);
    EXPECT_EQ(host.BusinessDatabase().execScalarStr("PRAGMA quick_check;"), QString("ok"));
    EXPECT_EQ(hashOf(source), fileBefore);
    EXPECT_EQ(hashOf(source + "-wal"), logBefore);
    EXPECT_TRUE(QDir(folder()).entryList({"*.tmp"}, QDir::Files).isEmpty());
}

// A book of the other machine, with its latest entries in its log, put in the book's place by
// hand or by a sync tool while the program runs, and then a restore asked for: the restore
// would put the backup over that file and delete its log, its safety copy being one of the book
// set aside. It is refused: the file and its log stay as they came, nothing is copied, and the
// owner is told that the book was replaced.
TEST_F(DataBackupPage, ARestoreOverAFilePutInTheBooksPlaceIsRefused) {
    const QString backup = backupNow();
    ASSERT_FALSE(backup.isEmpty());
    host.BusinessDatabase().execDML("insert into Income(project, money) values('kept', 5);");
    TestFolder other;
    {
        CAppDatabase book(other.path());
        ASSERT_TRUE(book.OpenDatabase() && book.CreateTable());
    }
    ASSERT_NO_FATAL_FAILURE(CommitAndCrash(other.file("data.info"), 30));
    const QString aside = folder() + "aside.info";
    QFile::remove(aside);
    ASSERT_TRUE(QFile::rename(dataFile(), aside));
    for (const char* part : {"", "-wal"})
        ASSERT_EQ(std::rename(QFile::encodeName(other.file("data.info") + part).constData(),
                              QFile::encodeName(dataFile() + part).constData()),
                  0);
    const QByteArray file = hashOf(dataFile());
    const QByteArray log = hashOf(dataFile() + "-wal");
    int told = 0;
    host.App().SetReplacedHandler([&] { ++told; });

    BoxAnswerer boxes(true);
    restoreFile(backup, boxes);
    EXPECT_FALSE(boxes.Texts().join("|").contains("数据恢复成功"))
        << boxes.Texts().join("|").toStdString();
    EXPECT_EQ(host.Reopens(), 0);
    EXPECT_EQ(host.Restarts(), 0);
    EXPECT_EQ(hashOf(dataFile()), file);
    EXPECT_EQ(hashOf(dataFile() + "-wal"), log);
    EXPECT_TRUE(QDir(folder() + "Backup/Safe").entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(folder()).entryList({"data.info.restore*"}, QDir::Files).isEmpty());
    TQB_TRY_VERIFY(told == 1);

    // The book set aside keeps its entry once the program has closed it.
    host.App().CloseDatabase();
    CppSQLite3DB set;
    set.openReadOnly(aside);
    EXPECT_EQ(count(set, "select count(*) from Income where project = 'kept';"), 1);
    set.close();
    QFile::remove(aside);
}

}  // namespace
