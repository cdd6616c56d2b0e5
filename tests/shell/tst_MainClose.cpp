// Closing the main window: the close question, hiding into the tray, the tray's exit, the
// exit path with its automatic backup, and a close request while a dialog is open.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "CAutoBackup.h"
#include "CCloseAskDlg.h"
#include "CDataFileCopy.h"
#include "CGrapRadioBox.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CTrayIcon.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Calls back at each paint of a widget.
class PaintSpy : public QObject {
public:
    PaintSpy(QWidget* w, std::function<void()> onPaint) : m_fn(std::move(onPaint)) {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) m_fn();
        return false;
    }

private:
    std::function<void()> m_fn;
};

class MainClose : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool quiet = (QuietMaskWarnings(), true);
        (void)quiet;
        ASSERT_TRUE(LinkSkinImages());
        removeBook();
        CTrayIcon::SetTrayAvailable(true);
    }
    static void removeBook() {
        for (const char* f : {"data.info", "web.info", "TQBMain.ini"})
            QFile::remove(TestProgramFolder() + f);
        QDir(TestProgramFolder() + "Backup").removeRecursively();
    }
    void TearDown() override { CTrayIcon::SetTrayAvailable(std::nullopt); }
    void start(CZelMainDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    static QString ini() { return TestProgramFolder() + "TQBMain.ini"; }
    static QString todaysCopy() {
        return TestProgramFolder() + "Backup/Auto/" + CAutoBackup::FileNameOf(QDate::currentDate());
    }
};

TEST_F(MainClose, QuestionHidesIntoTheTrayThenTheSettingsEndTheProgram) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    // The start-up copy, made in steps after the window shows.
    TQB_TRY_VERIFY(QFile::exists(todaysCopy()) && !dlg.AutoCopy().IsRunning());
    QFile::remove(todaysCopy());

    bool failed = false;
    auto ask = WhenModal<CCloseAskDlg>(
        [](CCloseAskDlg* d) { QTest::mouseClick(d->OkButton(), Qt::LeftButton); }, &failed);
    QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(failed);
    EXPECT_FALSE(dlg.HasShutDown());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(CIniFile(ini()).GetString("SYSCONFIG", "ExitMode"), QString("1"));
    EXPECT_EQ(CIniFile(ini()).GetString("SYSCONFIG", "ExitValue"), QString("0"));

    // The tray's "显示主界面" brings it back; the next close asks nothing and hides again.
    dlg.Tray()->ShowAction()->trigger();
    EXPECT_TRUE(dlg.isVisible());
    QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.HasShutDown());

    // The tray's exit ends it without asking, with the exit copy of the data.
    dlg.Tray()->ExitAction()->trigger();
    EXPECT_TRUE(dlg.HasShutDown());
    ASSERT_TRUE(QFile::exists(todaysCopy()));
    CppSQLite3DB copy;
    copy.open(todaysCopy());
    CppSQLite3DB data;
    data.open(TestProgramFolder() + "data.info");
    const char* tables = "select count(*) from sqlite_master where type='table';";
    EXPECT_EQ(copy.execScalar(tables), data.execScalar(tables));
    EXPECT_EQ(copy.execScalar("select count(*) from Unit;"), 11);
    CppSQLite3DB web;
    web.open(TestProgramFolder() + "web.info");
    EXPECT_EQ(web.execScalar("select count(*) from OperateInfo where FunNo='1024';"), 1);
}

TEST_F(MainClose, StartUpCopyRunsAfterTheWindowShowsAndTheExitCopyReplacesIt) {
    {
        CAppDatabase book(TestProgramFolder());
        ASSERT_TRUE(book.OpenDatabase());
        ASSERT_TRUE(book.CreateTable());
        book.m_db.execDML("begin;");
        for (int i = 0; i < 2000; ++i)
            book.m_db.execDML(QStringLiteral("insert into Income(project, money, billCode) "
                                             "values('卖货收款', %1, printf('%.120d', %1));")
                                  .arg(i));
        book.m_db.execDML("commit;");
    }
    const QString autoDir = TestProgramFolder() + "Backup/Auto/";
    const auto autoFiles = [&] { return QDir(autoDir).entryList(QDir::Files | QDir::Hidden); };
    const auto incomes = [](const QString& file) {
        CppSQLite3DB db;
        db.openReadOnly(file);
        return db.execScalar("select count(*) from Income;");
    };
    for (const bool exitEarly : {false, true}) {
        SCOPED_TRACE(exitEarly ? "exit while the copy runs" : "copy runs to its end");
        QDir(TestProgramFolder() + "Backup").removeRecursively();
        RecordingFactory pages;
        CZelMainDlg dlg(&pages);
        dlg.AutoCopy().SetPagesPerStep(1);
        dlg.AutoCopy().SetSliceMs(0);
        ASSERT_TRUE(dlg.OnInitDialog());
        // Nothing of the copy is done before the window has painted itself.
        EXPECT_FALSE(dlg.AutoCopy().IsRunning());
        EXPECT_FALSE(QFile::exists(todaysCopy()));
        bool runningAtPaint = true;
        PaintSpy spy(&dlg, [&] {
            if (runningAtPaint) runningAtPaint = dlg.AutoCopy().IsRunning();
        });
        bool exitedMidCopy = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // The tray's exit in the middle of the copy.
            if (exitEarly && dlg.AutoCopy().IsRunning() && dlg.AutoCopy().Steps() >= 2) {
                watch.stop();
                exitedMidCopy = true;
                dlg.Tray()->ExitAction()->trigger();
            }
        });
        watch.start();
        dlg.show();
        TQB_TRY_VERIFY(dlg.HasShutDown() ||
                       (dlg.AutoCopy().Steps() > 0 && !dlg.AutoCopy().IsRunning()));
        watch.stop();
        EXPECT_FALSE(runningAtPaint);
        EXPECT_EQ(exitedMidCopy, exitEarly);
        if (!exitEarly) {
            // Made in many small steps; how long a step takes is the bench's to measure.
            EXPECT_GT(dlg.AutoCopy().Steps(), 10);
            EXPECT_EQ(autoFiles(), QStringList{CAutoBackup::FileNameOf(QDate::currentDate())});
            EXPECT_EQ(incomes(todaysCopy()), 2000);
            dlg.BusinessDatabase().execDML("insert into Income(project, money) values('晚班', 1);");
            // The exit copy, made after the window is gone, holds the last save.
            dlg.Tray()->ExitAction()->trigger();
        }
        // A stepped copy still running was dropped with its temporary file.
        EXPECT_TRUE(dlg.HasShutDown());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(autoFiles(), QStringList{CAutoBackup::FileNameOf(QDate::currentDate())});
        EXPECT_EQ(incomes(todaysCopy()), 2001);
        EXPECT_FALSE(QFile::exists(todaysCopy() + "-wal"));
        EXPECT_FALSE(QFile::exists(TestProgramFolder() + "data.info-wal"));
    }
}

// A later start of the day finds the copy of the start before: it copies the book again only
// when something was saved to it since, not for the marks every start writes for itself.
TEST_F(MainClose, ALaterStartOfTheDayCopiesTheBookOnlyWhenItChanged) {
    const auto incomes = [](const QString& file) {
        CppSQLite3DB db;
        db.openReadOnly(file);
        return db.execScalar("select count(*) from Income;");
    };
    struct Case {
        const char* name;
        bool savedSince;
        // Another book of the same size moved over it, dated before the copy.
        bool movedIn;
    };
    for (const Case c : {Case{"nothing saved since the copy", false, false},
                         Case{"an entry saved since the copy", true, false},
                         Case{"another book moved in with an older time", false, true}}) {
        SCOPED_TRACE(c.name);
        removeBook();
        {
            // The first start of the day, with its copy, and its exit copy at the end.
            RecordingFactory pages;
            CZelMainDlg dlg(&pages);
            start(dlg);
            TQB_TRY_VERIFY(QFile::exists(todaysCopy()) && !dlg.AutoCopy().IsRunning());
            dlg.Tray()->ExitAction()->trigger();
            ASSERT_TRUE(dlg.HasShutDown());
        }
        if (c.savedSince) {
            CppSQLite3DB book;
            book.open(TestProgramFolder() + "data.info");
            book.execDML("insert into Income(project, money) values('晚班', 1);");
        }
        if (c.movedIn) {
            const QString book = TestProgramFolder() + "data.info";
            const QString other = TestProgramFolder() + "other.info";
            QFile::remove(other);
            ASSERT_TRUE(QFile::copy(book, other));
            {
                CppSQLite3DB db;
                db.open(other);
                db.execDML("insert into Income(project, money) values('晚班', 1);");
            }
            ASSERT_EQ(QFileInfo(other).size(), QFileInfo(book).size());
            {
                QFile f(other);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.setFileTime(QFileInfo(todaysCopy()).lastModified().addSecs(-3600),
                                          QFileDevice::FileModificationTime));
            }
            ASSERT_TRUE(CDataFileCopy::ReplaceFile(other, book, nullptr));
        }
        RecordingFactory pages;
        CZelMainDlg dlg(&pages);
        start(dlg);
        // The first paint starts the check of the sums and then the copy, if one is due.
        CYearSumsWorker& sums = dlg.Databases().YearSumsWorker();
        TQB_TRY_VERIFY(!sums.IsRunning() && sums.LastWork().checks > 0 &&
                       !dlg.AutoCopy().IsRunning());
        EXPECT_EQ(dlg.AutoCopy().Steps() > 0, c.savedSince || c.movedIn);
        EXPECT_EQ(incomes(todaysCopy()), c.savedSince || c.movedIn ? 1 : 0);
        dlg.Tray()->ExitAction()->trigger();
        EXPECT_TRUE(dlg.HasShutDown());
    }
}

TEST_F(MainClose, CloseWhileADialogIsOpenWaitsForIt) {
    CIniFile(ini()).WriteString("SYSCONFIG", "ExitMode", "1");
    CIniFile(ini()).WriteString("SYSCONFIG", "ExitValue", "1");
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    QDialog modal(&dlg);
    bool checked = false;
    QTimer::singleShot(0, &modal, [&] {
        dlg.Tray()->UpdateMenu();
        EXPECT_FALSE(dlg.Tray()->ExitAction()->isEnabled());
        dlg.close();
        EXPECT_FALSE(dlg.HasShutDown());
        EXPECT_TRUE(modal.isVisible());
        checked = true;
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(checked);
    QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.HasShutDown());
}

}  // namespace
