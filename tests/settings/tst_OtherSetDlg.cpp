#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstdlib>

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

// How many device pixels along one side of a widget's frame, in a picture of its window,
// miss the colour: at each step along the side, one of the device pixels the side's logical
// pixel touches across it must be near the colour. At 150 % a logical pixel covers one and a
// half device pixels, so a side is looked for on both that it touches.
int FrameMisses(const QImage& shot, const QRect& box, char side, const QColor& colour) {
    const qreal ratio = shot.devicePixelRatio();
    // The device pixels [first, last] a logical span [a, b] touches.
    auto touched = [&](int a, int b, int* first, int* last) {
        *first = int(std::floor(a * ratio));
        *last = int(std::ceil((b + 1) * ratio)) - 1;
    };
    const bool across = side == 'l' || side == 'r';
    const int at = side == 'l'   ? box.left()
                   : side == 'r' ? box.right()
                   : side == 't' ? box.top()
                                 : box.bottom();
    int from, to, lineFrom, lineTo;
    touched(at, at, &lineFrom, &lineTo);
    // Along the side, the pixels inside the frame's corners.
    if (across)
        touched(box.top() + 1, box.bottom() - 1, &from, &to);
    else
        touched(box.left() + 1, box.right() - 1, &from, &to);
    int misses = 0;
    for (int i = from; i <= to; ++i) {
        bool found = false;
        for (int j = lineFrom; j <= lineTo && !found; ++j) {
            const QColor p = across ? shot.pixelColor(j, i) : shot.pixelColor(i, j);
            found = std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                        std::abs(p.blue() - colour.blue()) <=
                    24;
        }
        misses += found ? 0 : 1;
    }
    return misses;
}

// The combo boxes show all four lines of their frame at the scale the test's entry asks for
// (100 % and 150 %), wherever the page sits: at 150 % a page one pixel further right or down
// starts half-way into a pixel of the screen.
TEST_F(OtherSetPage, CombosShowTheirWholeFrame) {
    const QString scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR");
    const struct {
        const char* name;
        CIconComboBox* box;
    } combos[] = {{"数量小数位", page->CountCombo()},
                  {"单价小数位", page->PriceCombo()},
                  {"关闭软件时", page->ExitCombo()}};
    for (const QPoint offset : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        SCOPED_TRACE(testing::Message() << "page at " << offset.x() << "," << offset.y());
        page->move(offset);
        QWidget* window = host.Window();
        const QImage shot = window->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        if (offset == QPoint(1, 1)) {
            EXPECT_TRUE(shot.save(
                ScreenshotPath(QStringLiteral("settings_otherset_combos%1.png")
                                   .arg(scale.isEmpty() ? QString() : QLatin1Char('_') + scale))));
        }
        for (const auto& c : combos) {
            SCOPED_TRACE(c.name);
            const QRect box(c.box->mapTo(window, QPoint(0, 0)), c.box->size());
            for (const char side : {'t', 'b', 'l', 'r'})
                EXPECT_EQ(FrameMisses(shot, box, side, c.box->FrameColor()), 0)
                    << "pixels missing from the side " << side;
        }
    }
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
