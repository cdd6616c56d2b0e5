/*
 * Tests the clear-data page inside a test host window. SetUp removes the settings file and the
 * Backup folder, builds the page, shows the window and inserts one row each into Income, Payout,
 * Customer and Unit. The first test checks that the clear button follows the confirm tick and that
 * Reset clears it. The second checks that a wipe empties the inserted rows but keeps users and two
 * customers, writes one safety copy and the RESTART flag, and restarts once. The third checks that
 * a wipe that fails rolls everything back without a restart.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "BoxAnswerer.h"
#include "CClearDataDlg.h"
#include "CGrapChexBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CppSQLite3DB.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"

namespace {

int count(CppSQLite3DB& db, const QString& sql) { return db.execScalar(sql); }

class ClearDataPage : public ::testing::Test {
protected:
    void SetUp() override {
        // A function-local static initialises once per process, so the warning setup and skin
        // linking run before the first test only; the comma expression calls both and yields true.
        static const bool prepared = (QuietMaskWarnings(), LinkGeneratedSkin(), true);
        (void)prepared;
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        // Removing the settings file and Backup folder means the RESTART value and the single
        // safety copy checked later can only come from this test's wipe.
        QFile::remove(host.App().ProgramFolder() + "TQBMain.ini");
        QDir(host.App().ProgramFolder() + "Backup").removeRecursively();
        page = std::make_unique<CClearDataDlg>(host.Window());
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        CppSQLite3DB& db = host.BusinessDatabase();
        // These rows make the wipe observable: Income and Payout hold 1 row before a wipe and are
        // expected to hold 0 after it.
        db.execDML(
            "insert into Income(project, money) values('a', 1);"
            "insert into Payout(project, money) values('b', 2);"
            "insert into Customer(customerName, searchCode) values('新客户', 'XKH');"
            "insert into Unit(unitName) values('箱子');");
    }

    TestPageHost host;
    std::unique_ptr<CClearDataDlg> page;
};

TEST_F(ClearDataPage, TheButtonWaitsForTheTick) {
    EXPECT_FALSE(page->ClearButton()->isEnabled());
    QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
    EXPECT_TRUE(page->ClearButton()->isEnabled());
    EXPECT_EQ(page->ConfirmBox()->GetCheck(), 1);
    QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
    EXPECT_FALSE(page->ClearButton()->isEnabled());
    QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
    // The third click leaves the box ticked for the screenshot, so the Reset below has a tick to
    // clear.
    page->grab().save(ScreenshotPath("settings_cleardata_ticked.png"));
    // Every show starts unconfirmed again.
    page->Reset();
    EXPECT_FALSE(page->ClearButton()->isEnabled());
    EXPECT_EQ(page->ConfirmBox()->GetCheck(), 0);
}

TEST_F(ClearDataPage, WipesTheBooksKeepsASafetyCopyAndRestarts) {
    CppSQLite3DB& db = host.BusinessDatabase();
    const int users = count(db, "select count(*) from [User];");
    QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
    // Created before the click, it answers the boxes the wipe raises and gathers their texts for
    // the checks below.
    BoxAnswerer boxes(true);
    QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_EQ(boxes.Texts()[0], "数据清空成功！\r\n\r\n\r\n需要重新登录软件才能使用！");
    EXPECT_EQ(host.Restarts(), 1);
    EXPECT_EQ(
        CIniFile(host.App().ProgramFolder() + "TQBMain.ini").GetString("SYSCONFIG", "RESTART"),
        "1");
    EXPECT_EQ(count(db, "select count(*) from Income;"), 0);
    EXPECT_EQ(count(db, "select count(*) from Payout;"), 0);
    EXPECT_EQ(count(db, "select count(*) from Customer where customerName='新客户';"), 0);
    EXPECT_EQ(count(db, "select count(*) from Unit where unitName='箱子';"), 0);
    // Only the inserted customer is gone; the table still holds two rows afterwards.
    EXPECT_EQ(count(db, "select count(*) from Customer;"), 2);
    EXPECT_EQ(count(db, "select count(*) from [User];"), users);
    EXPECT_EQ(count(db,
                    "select count(*) from SysSetting where SettingType like 'test%' and "
                    "SettingVal <> '1';"),
              0);
    // The books as they were before the wipe.
    const QStringList safety =
        QDir(host.App().ProgramFolder() + "Backup/Safe").entryList({"CL*.bak"}, QDir::Files);
    // Exactly one CL*.bak is expected, which holds because SetUp emptied the Backup folder.
    ASSERT_EQ(safety.size(), 1);
    CppSQLite3DB old;
    old.open(host.App().ProgramFolder() + "Backup/Safe/" + safety[0]);
    // One Income row in the copy shows it was taken before the wipe deleted that row.
    EXPECT_EQ(count(old, "select count(*) from Income;"), 1);
    // One file, even while it is open.
    EXPECT_EQ(
        QDir(host.App().ProgramFolder() + "Backup/Safe").entryList(QDir::Files | QDir::Hidden),
        safety);
}

TEST_F(ClearDataPage, AFailedWipeChangesNothingAndSaysSo) {
    CppSQLite3DB& db = host.BusinessDatabase();
    // A statement late in the wipe fails: everything before it must come back.
    db.execDML(
        "create trigger refuse before delete on Unit begin "
        "select raise(abort, 'refused'); end;");
    QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
    BoxAnswerer boxes(true);
    QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("数据清空失败，原来的数据没有改变！"))
        << boxes.Texts()[0].toStdString();
    // A failed wipe shows its message but asks for no restart, and the inserted rows are still
    // there.
    EXPECT_EQ(host.Restarts(), 0);
    EXPECT_EQ(count(db, "select count(*) from Income;"), 1);
    EXPECT_EQ(count(db, "select count(*) from Payout;"), 1);
    EXPECT_TRUE(page->ClearButton()->isVisible());
}

}  // namespace
