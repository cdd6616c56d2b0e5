// The close question: what it shows from TQBMain.ini, what OK writes back, and that cancel
// changes nothing.
#include <QTest>

#include <gtest/gtest.h>

#include "CCloseAskDlg.h"
#include "CGrapChexBox.h"
#include "CGrapRadioBox.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

// Each test starts with no TQBMain.ini, so a test sees only the keys it writes itself.
class CloseAskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static is initialised once per process, so QuietMaskWarnings runs only in the first
        // test's SetUp.
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
        QFile::remove(iniPath());
    }
    static QString iniPath() { return TestProgramFolder() + "TQBMain.ini"; }
    static QString key(const char* name) {
        // A missing key reads as "-", which lets a test tell "never written" apart from any
        // written value.
        return CIniFile(iniPath()).GetString("SYSCONFIG", name, "-");
    }
    // Opens the dialog, lets act drive it, and gives back the result member.
    int run(const std::function<void(CCloseAskDlg*)>& act, const char* shot = nullptr) {
        // The dialog is built before DoModal, and the WhenModal callback drives it once it is
        // shown; DoModal returns only after act closes it.
        CCloseAskDlg dlg;
        bool failed = false;
        auto wait = WhenModal<CCloseAskDlg>(
            [&](CCloseAskDlg* d) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
                if (shot) {
                    EXPECT_TRUE(SaveShapedShot(d, shot));
                }
                act(d);
            },
            &failed);
        dlg.DoModal();
        EXPECT_FALSE(failed);
        // The result member is returned, not DoModal's return value, since OK, cancel and Escape
        // are told apart by it.
        return dlg.m_nResult;
    }
};

TEST_F(CloseAskTest, NoKeysAskWithNoAskTickedAndTrayChosen) {
    const int result = run(
        [](CCloseAskDlg* d) {
            EXPECT_EQ(d->windowTitle(), QString("VeltraneBrivo提示"));
            EXPECT_EQ(d->NoAskBox()->GetCheck(), 1);
            EXPECT_EQ(d->MinimizeRadio()->GetCheck(), 1);
            EXPECT_EQ(d->ExitRadio()->GetCheck(), 0);
            // Corner points are inclusive, so this is an 80 by 25 button: 199-120+1 wide and
            // 206-182+1 high.
            EXPECT_EQ(d->OkButton()->geometry(), QRect(QPoint(120, 182), QPoint(199, 206)));
            QTest::mouseClick(d->OkButton(), Qt::LeftButton);
        },
        "close_ask.png");
    EXPECT_EQ(result, CCloseAskDlg::ResultHide);
    // OK with no-ask ticked and the tray chosen writes ExitMode 1 and ExitValue 0.
    EXPECT_EQ(key("ExitMode"), QString("1"));
    EXPECT_EQ(key("ExitValue"), QString("0"));
}

TEST_F(CloseAskTest, ClearingNoAskAndChoosingExit) {
    CIniFile(iniPath()).WriteString("SYSCONFIG", "ExitMode", "0");
    const int result = run([](CCloseAskDlg* d) {
        EXPECT_EQ(d->NoAskBox()->GetCheck(), 0);
        QTest::mouseClick(d->NoAskBox(), Qt::LeftButton);
        // Two clicks toggle the box back, so it ends unticked as it began.
        QTest::mouseClick(d->NoAskBox(), Qt::LeftButton);
        EXPECT_EQ(d->NoAskBox()->GetCheck(), 0);
        QTest::mouseClick(d->ExitRadio(), Qt::LeftButton);
        // The radios are exclusive: choosing exit clears minimize.
        EXPECT_EQ(d->MinimizeRadio()->GetCheck(), 0);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, CCloseAskDlg::ResultExit);
    EXPECT_EQ(key("ExitMode"), QString("0"));
    EXPECT_EQ(key("ExitValue"), QString("1"));
    // Asked again, the exit radio is preselected.
    run([](CCloseAskDlg* d) {
        EXPECT_EQ(d->ExitRadio()->GetCheck(), 1);
        EXPECT_EQ(d->MinimizeRadio()->GetCheck(), 0);
        // Rejected, so this second run writes nothing over what the first OK stored.
        d->reject();
    });
}

TEST_F(CloseAskTest, CancelAndEscapeWriteNothing) {
    CIniFile(iniPath()).WriteString("SYSCONFIG", "ExitMode", "0");
    EXPECT_EQ(run([](CCloseAskDlg* d) { QTest::mouseClick(d->CancelButton(), Qt::LeftButton); }),
              CCloseAskDlg::ResultCancelled);
    EXPECT_EQ(run([](CCloseAskDlg* d) {
                  QTest::mouseClick(d->ExitRadio(), Qt::LeftButton);
                  QTest::keyClick(d, Qt::Key_Escape);
              }),
              CCloseAskDlg::ResultCancelled);
    EXPECT_EQ(key("ExitMode"), QString("0"));
    // ExitValue still reads "-": neither cancel nor Escape wrote the exit radio clicked before it.
    EXPECT_EQ(key("ExitValue"), QString("-"));
}

}  // namespace
