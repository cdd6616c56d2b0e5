// The first-use guidance bubble: where it opens, which buttons it shows and what they answer,
// how its text is laid out, its shape cut from the bubble picture, and its looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "CMsgLeadDlg.h"
#include "CSkinDraw.h"
#include "CSkinMessageBox.h"
#include "IMainWindowHost.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

// The ways a test ends the bubble: a click on the left (btnOK) or right (btnCancel) button, or
// Enter or Esc sent to whichever widget has the focus.
enum class End { Left, Right, Enter, Esc };

QPushButton* Button(QWidget* dlg, const char* name) {
    return dlg->findChild<QPushButton*>(QLatin1String(name));
}

// What RunBubble reads while the bubble is up: the window's and both buttons' geometry, which
// buttons show and their texts, and the window mask that gives its shape.
struct Seen {
    QRect window, left, right;
    bool leftVisible = false, rightVisible = false;
    QString leftText, rightText;
    QRegion shape;
};

// The watcher is set up before ShowMsgLeadBox is called and runs while the bubble is open. It
// fills seen and then ends the bubble the given way, so the call returns the answer for that way
// of ending it.
int RunBubble(const QRect& rc, const QString& text, const QString& first, const QString& second,
              int mode, End end, Seen* seen) {
    bool failed = false;
    const ModalWait wait = WhenModal<CMsgLeadDlg>(
        [&](CMsgLeadDlg* d) {
            // btnOK is the left button and btnCancel the right one. The tests expect the right
            // button to carry the first caller text and the left one the second.
            QPushButton* left = Button(d, "btnOK");
            QPushButton* right = Button(d, "btnCancel");
            seen->window = d->geometry();
            seen->left = left->geometry();
            seen->right = right->geometry();
            seen->leftVisible = left->isVisible();
            seen->rightVisible = right->isVisible();
            seen->leftText = left->text();
            seen->rightText = right->text();
            // The mask has to be read while the bubble is up; ShapeFollowsTheBubblePicture checks
            // it afterwards.
            seen->shape = d->mask();
            switch (end) {
                case End::Left:
                    QTest::mouseClick(left, Qt::LeftButton);
                    break;
                case End::Right:
                    QTest::mouseClick(right, Qt::LeftButton);
                    break;
                case End::Enter:
                    QTest::keyClick(d->focusWidget(), Qt::Key_Return);
                    break;
                case End::Esc:
                    QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
                    break;
            }
        },
        &failed);
    // ShowMsgLeadBox takes left, top, right and bottom edges. They are built as left plus width
    // and top plus height, not from QRect::right(), which is one pixel short. For
    // rc(200,150,260,110) this passes 200,150,460,260, and the bubble's geometry comes back equal
    // to rc.
    const int result = ShowMsgLeadBox(rc.left(), rc.top(), rc.left() + rc.width(),
                                      rc.top() + rc.height(), text, first, second, mode);
    EXPECT_FALSE(failed) << "the bubble did not come up";
    return result;
}

class MsgLeadTest : public ::testing::Test {
protected:
    // Runs once before the suite. If the generated skin does not link, the setup fails here.
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
};

}  // namespace

// With one text, it sits on the right button, and the right button, Enter and Esc all answer 2.
// With two texts, the left button and Enter answer 1, while the right button and Esc answer 2.
TEST_F(MsgLeadTest, ButtonsAnswerAsTheTourExpects) {
    const QRect rc(200, 150, 260, 110);
    const QString text = QStringLiteral("这是您刚刚保存的记录");
    const struct {
        QString first, second;
        End end;
        int expected;
    } cases[] = {
        {QStringLiteral("我知道了"), {}, End::Right, 2},
        {QStringLiteral("我知道了"), {}, End::Enter, 2},
        {QStringLiteral("我知道了"), {}, End::Esc, 2},
        {QStringLiteral("稍后再试"), QStringLiteral("现在试试"), End::Left, 1},
        {QStringLiteral("稍后再试"), QStringLiteral("现在试试"), End::Right, 2},
        {QStringLiteral("稍后再试"), QStringLiteral("现在试试"), End::Enter, 1},
        {QStringLiteral("稍后再试"), QStringLiteral("现在试试"), End::Esc, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.toStdString() << "/" << c.second.toStdString()
                                        << " end " << int(c.end));
        Seen seen;
        EXPECT_EQ(RunBubble(rc, text, c.first, c.second, 0, c.end, &seen), c.expected);
        // The bubble takes the caller's rectangle exactly.
        EXPECT_EQ(seen.window, rc);
        EXPECT_TRUE(seen.rightVisible);
        EXPECT_EQ(seen.rightText, c.first);
        EXPECT_EQ(seen.leftVisible, !c.second.isEmpty());
        if (!c.second.isEmpty()) {
            EXPECT_EQ(seen.leftText, c.second);
        }
    }
}

TEST_F(MsgLeadTest, ButtonsSitAtTheLowerRightAsWideAsTheirTexts) {
    const QRect rc(100, 100, 280, 120);
    const QFontMetrics fm(CSkinDraw::SkinFont(13));
    Seen one;
    RunBubble(rc, QStringLiteral("点击这里可以查看明细"), QStringLiteral("我知道了"), {}, 1,
              End::Esc, &one);
    // A lone button keeps 12 pixels from the right and bottom edges. With rc 280 wide, its right()
    // is 267. It is 20 pixels high, and its width is its text's advance in the 13-pixel skin font
    // plus 10.
    EXPECT_EQ(one.right.right() + 1, rc.width() - 12);
    EXPECT_EQ(one.right.bottom() + 1, rc.height() - 12);
    EXPECT_EQ(one.right.height(), 20);
    EXPECT_EQ(one.right.width(), fm.horizontalAdvance(QStringLiteral("我知道了")) + 10);

    Seen two;
    RunBubble(rc, QStringLiteral("试试导入商品"), QStringLiteral("稍后再试"),
              QStringLiteral("现在试试"), 0, End::Esc, &two);
    // With two buttons, the left one ends 10 pixels before the right one and shares its top. Its
    // width comes from the second text.
    EXPECT_EQ(two.left.right() + 1 + 10, two.right.left());
    EXPECT_EQ(two.left.top(), two.right.top());
    EXPECT_EQ(two.left.width(), fm.horizontalAdvance(QStringLiteral("现在试试")) + 10);
}

TEST_F(MsgLeadTest, ShapeFollowsTheBubblePicture) {
    const QRect rc(300, 200, 250, 100);
    Seen seen;
    RunBubble(rc, QStringLiteral("提示"), QStringLiteral("我知道了"), {}, 0, End::Esc, &seen);
    // The picture's magenta surround is cut away, its body and the buttons are kept.
    EXPECT_FALSE(seen.shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(seen.shape.contains(QPoint(rc.width() - 1, rc.height() - 1)));
    EXPECT_TRUE(seen.shape.contains(QPoint(rc.width() / 2, rc.height() / 2)));
    EXPECT_TRUE(seen.shape.contains(seen.right.center()));

    // No bubble picture (an unknown mode): only the buttons remain of the window.
    Seen bare;
    // Mode 5 has no bubble picture, so the mask's bounding rectangle is exactly the right button.
    RunBubble(rc, QStringLiteral("提示"), QStringLiteral("我知道了"), {}, 5, End::Esc, &bare);
    EXPECT_FALSE(bare.shape.contains(QPoint(rc.width() / 2, rc.height() / 2)));
    EXPECT_EQ(bare.shape.boundingRect(), bare.right);
}

TEST_F(MsgLeadTest, PicturesAndTextStartWhereTheModeSays) {
    EXPECT_EQ(CMsgLeadDlg::PicturePos(0), QPoint(14, 8));
    EXPECT_EQ(CMsgLeadDlg::TextPos(0), QPoint(36, 8));
    // Mode 1 moves both picture and text 6 left and 6 down: the picture to (8,14) and the text to
    // (30,14).
    EXPECT_EQ(CMsgLeadDlg::PicturePos(1) - CMsgLeadDlg::PicturePos(0), QPoint(-6, 6));
    EXPECT_EQ(CMsgLeadDlg::TextPos(1) - CMsgLeadDlg::TextPos(0), QPoint(-6, 6));

    // An empty text draws neither the text nor the picture: the bubble alone.
    auto render = [](const QString& text) {
        CMsgLeadDlg dlg;
        dlg.SetContent(QRect(0, 0, 240, 90), text, QStringLiteral("我知道了"), {}, 0);
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QImage image = dlg.grab().toImage();
        dlg.reject();
        return image;
    };
    const QImage empty = render(QString());
    const QImage filled = render(QStringLiteral("这是您刚刚保存的记录"));
    // picture is 18 by 18 at PicturePos(0), and textStart begins at TextPos(0). Both must differ
    // between the two grabs, so a non-empty text draws the picture as well as the text.
    const QRect picture(14, 8, 18, 18), textStart(36, 8, 60, 14);
    auto same = [&](const QRect& area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (empty.pixel(x, y) != filled.pixel(x, y)) return false;
        return true;
    };
    EXPECT_FALSE(same(picture));
    EXPECT_FALSE(same(textStart));
}

TEST_F(MsgLeadTest, TextLinesBreakAtLineFeedsOnly) {
    QImage image(600, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(HostFont(IMainWindowHost::FontSong13));
    const int lineHeight = p.fontMetrics().height();
    // Sixty copies of one character, wide enough to pass x = 500 if the line is not wrapped.
    const QString longLine(60, QChar(0x6570));  // one line of sixty characters, never wrapped
    // The call with one line feed returns 1; the call with none returns 0. With 2 passed last, the
    // test expects the lines one line height plus 2 apart.
    EXPECT_EQ(CMsgLeadDlg::DrawTextLines(
                  &p, 4, 4, QStringLiteral("如果您想要重新记账,可以从此\n") + longLine, 2),
              1);
    EXPECT_EQ(CMsgLeadDlg::DrawTextLines(&p, 4, 4, longLine, 2), 0);
    p.end();
    // Ink rows: the first line's and the second line's, one line height plus 2 apart.
    auto inkTop = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) return y;
        return -1;
    };
    // The first line's ink is sought above y = 4 + lineHeight, and the second line's ink from
    // there down.
    const int first = inkTop(0, 4 + lineHeight);
    const int second = inkTop(4 + lineHeight, image.height());
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NEAR(second - first, lineHeight + 2, 1);
    // Not wrapped: ink reaches far beyond a bubble's width on the second line.
    bool farInk = false;
    // Scans four rows into the second line's ink, at x from 500 to 599, for any pixel with gray
    // below 200.
    for (int x = 500; x < 600 && !farInk; ++x) farInk = qGray(image.pixel(x, second + 4)) < 200;
    EXPECT_TRUE(farInk);
}

TEST_F(MsgLeadTest, ScreenshotsOfBothModes) {
    const struct {
        int mode;
        const char* name;
        QString text, first, second;
        QRect rc;
    } shots[] = {
        {0,
         "msglead_mode0.png",
         QStringLiteral("这是您刚刚保存的记录\n点击它可以查看和修改"),
         QStringLiteral("我知道了"),
         {},
         QRect(200, 200, 250, 96)},
        {1,
         "msglead_mode1.png",
         QStringLiteral("在这里输入金额，\n按回车键即可保存一笔收入。"),
         QStringLiteral("我知道了"),
         {},
         QRect(200, 200, 250, 96)},
        {0, "msglead_twobuttons.png", QStringLiteral("如果您想要重新记账,可以从此\n清空数据。"),
         QStringLiteral("稍后再试"), QStringLiteral("现在试试"), QRect(200, 200, 260, 100)},
    };
    // Each shot is saved with its mask applied while the bubble is open, then Esc ends it. saved
    // stays false if the bubble never came up.
    for (const auto& s : shots) {
        bool saved = false;
        const ModalWait wait = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
            saved = SaveShapedShot(d, QLatin1String(s.name));
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        // The rectangle is turned into left, top, right and bottom edges the same way as in
        // RunBubble.
        const QRect& rc = s.rc;
        ShowMsgLeadBox(rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height(), s.text,
                       s.first, s.second, s.mode);
        EXPECT_TRUE(saved) << s.name;
    }
}
