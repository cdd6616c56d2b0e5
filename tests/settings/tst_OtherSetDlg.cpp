#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "BoxAnswerer.h"
#include "CFieldHint.h"
#include "CGrapChexBox.h"
#include "CIconComboBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "COtherSetDlg.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

class OtherSetPage : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool prepared = (QuietMaskWarnings(), LinkGeneratedSkin(), true);
        (void)prepared;
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QFile::remove(ini());
        page = std::make_unique<COtherSetDlg>(host.Window());
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    }
    void TearDown() override {
        HideFieldHint();
        page.reset();
        qunsetenv("XDG_CONFIG_HOME");
    }
    QString ini() { return host.App().ProgramFolder() + "TQBMain.ini"; }
    QString setting(const char* key) {
        return CSysBLL().GetSysSetting(host.BusinessDatabase(), QString::fromLatin1(key));
    }

    TestFolder config;
    TestPageHost host;
    std::unique_ptr<COtherSetDlg> page;
};

TEST_F(OtherSetPage, ExamplesFollowTheChosenPlaces) {
    EXPECT_EQ(page->CountExample()->text(), "实例 香皂 2.00块");
    EXPECT_EQ(page->PriceExample()->text(), "实例 牙刷 2.00元");
    page->CountCombo()->setCurrentIndex(0);
    page->PriceCombo()->setCurrentIndex(3);
    EXPECT_EQ(page->CountExample()->text(), "实例 香皂 2块");
    EXPECT_EQ(page->PriceExample()->text(), "实例 牙刷 2.00000元");
    page->grab().save(ScreenshotPath("settings_otherset.png"));
}

TEST_F(OtherSetPage, StoresEverySettingAndTheAutostartEntry) {
    QSignalSpy status(page.get(), &COtherSetDlg::StatusText);
    page->CountCombo()->setCurrentIndex(3);
    page->PriceCombo()->setCurrentIndex(2);  // 4
    page->ExitCombo()->setCurrentIndex(1);
    QTest::mouseClick(page->AutoRunBox(), Qt::LeftButton);
    EXPECT_EQ(page->AutoRunBox()->GetCheck(), 1);
    QTest::mouseClick(page->OkButton(), Qt::LeftButton);

    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].toString(), "设置成功");
    EXPECT_EQ(setting("CountDecimalDot"), "3");
    EXPECT_EQ(setting("PriceDecimalDot"), "4");
    EXPECT_EQ(host.CountDecimal(), 3);
    EXPECT_EQ(host.PriceDecimal(), 4);
    const CIniFile file(ini());
    EXPECT_EQ(file.GetString("SYSCONFIG", "ExitValue"), "1");
    for (const char* key : {"Report", "Funincome", "Payout"})
        EXPECT_EQ(file.GetString("OTHERSET", key), "1") << key;
    const QString entry = config.path() + "autostart/TQBMain.desktop";
    EXPECT_EQ(COtherSetDlg::AutoRunFile(), entry);
    const QString text = QString::fromUtf8(config.read("autostart/TQBMain.desktop"));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("/TQBMain\"\n")) << text.toStdString();

    // Shown again: what was stored; then switched off again.
    page->LoadSettings();
    EXPECT_EQ(page->AutoRunBox()->GetCheck(), 1);
    EXPECT_EQ(page->ExitCombo()->currentIndex(), 1);
    EXPECT_EQ(page->CountCombo()->currentText(), "3");
    QTest::mouseClick(page->AutoRunBox(), Qt::LeftButton);
    QTest::keyClick(page.get(), Qt::Key_Return);
    EXPECT_EQ(status.count(), 2);
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(OtherSetPage, AnAutostartEntryThatCannotBeWrittenIsReported) {
    // "autostart" is a file, so no entry can be made in it.
    ASSERT_TRUE(config.write("autostart", "x"));
    QSignalSpy status(page.get(), &COtherSetDlg::StatusText);
    QTest::mouseClick(page->AutoRunBox(), Qt::LeftButton);
    BoxAnswerer boxes(true);
    QTest::mouseClick(page->OkButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.Texts().size(), 1);
    EXPECT_TRUE(boxes.Texts()[0].contains("开机自动运行没有设置成功"))
        << boxes.Texts()[0].toStdString();
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(page->AutoRunBox()->GetCheck(), 0);
}

TEST_F(OtherSetPage, StoredValuesOutsideTheListsAreShownAsTheNearest) {
    CSysBLL().UpdateSysSetting(host.BusinessDatabase(), "PriceDecimalDot", "7");
    host.LoadDecimalSettings();
    CIniFile(ini()).WriteString("SYSCONFIG", "ExitValue", "2");
    page->LoadSettings();
    EXPECT_EQ(page->PriceCombo()->currentText(), "6");
    EXPECT_EQ(page->ExitCombo()->currentIndex(), 1);
    EXPECT_SOON(CurrentFieldHintText() == "单价小数位7不在可选范围内，已改用6，请点击确定保存");
    QTest::mouseClick(page->OkButton(), Qt::LeftButton);
    EXPECT_EQ(setting("PriceDecimalDot"), "6");
    EXPECT_EQ(CIniFile(ini()).GetString("SYSCONFIG", "ExitValue"), "1");
}

}  // namespace
