// Closing the main window: the close question, hiding into the tray, the tray's exit, the
// exit path with its automatic backup, and a close request while a dialog is open.
#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "CAutoBackup.h"
#include "CCloseAskDlg.h"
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

class MainClose : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool quiet = (QuietMaskWarnings(), true);
        (void)quiet;
        ASSERT_TRUE(LinkSkinImages());
        for (const char* f : {"data.info", "web.info", "TQBMain.ini"})
            QFile::remove(TestProgramFolder() + f);
        QDir(TestProgramFolder() + "Backup").removeRecursively();
        CTrayIcon::SetTrayAvailable(true);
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
    // The start-up copy.
    EXPECT_TRUE(QFile::exists(todaysCopy()));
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
