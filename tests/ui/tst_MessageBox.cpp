// The program's message box: every button set with what it shows and what each way of ending it
// answers, the icons, the title, the time-out, its shape, its dragging, a text that scrolls and
// its looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CSkinDraw.h"
#include "CSkinMessageBox.h"
#include "CSkinMsgDlg.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

enum class End { First, Second, Close, Enter, EnterOnSecond, Esc };

const char* EndName(End e) {
    switch (e) {
        case End::First:
            return "first button";
        case End::Second:
            return "second button";
        case End::Close:
            return "close button";
        case End::Enter:
            return "Enter";
        case End::EnterOnSecond:
            return "Enter on the second button";
        case End::Esc:
            return "Esc";
    }
    return "?";
}

QPushButton* Button(QWidget* dlg, const char* name) {
    return dlg->findChild<QPushButton*>(QLatin1String(name));
}

// The scroll bar beside a text taller than the box, if the box has one.
QScrollBar* TextScrollBar(QWidget* dlg) {
    return dlg->findChild<QScrollBar*>(QStringLiteral("scrollText"));
}

// The text a user reads in a part of a grab: its dark pixels, white on black, whatever the box
// paints behind them.
QImage InkOf(const QImage& shot, const QRect& part) {
    const qreal ratio = shot.devicePixelRatio();
    QImage ink = shot.copy(QRect(part.topLeft() * ratio, part.size() * ratio))
                     .convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < ink.height(); ++y) {
        uchar* row = ink.scanLine(y);
        for (int x = 0; x < ink.width(); ++x) row[x] = row[x] < 160 ? 255 : 0;
    }
    return ink;
}

// The part of a box's text box above the frame's 50-pixel bottom band, which its last rows
// reach: the ground behind the text is one colour there, so the same text leaves the same ink.
QRect OnPlainGround(const QRect& textBox, int boxHeight) {
    return textBox & QRect(0, 0, textBox.right() + 1, boxHeight - 50);
}

// The screenshots of a run at another scale (TQB_TEST_SCALE_FACTOR) end in it.
QString ScaleSuffix() {
    const QString scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR");
    return scale.isEmpty() ? QString() : QLatin1Char('_') + scale;
}

// Lines "第0行" to "第199行": taller than any screen the box opens on.
QString LinesTallerThanTheScreen() {
    QString tall;
    for (int i = 0; i < 200; ++i) tall += QStringLiteral("第%1行\r\n").arg(i);
    return tall;
}

struct Shown {
    bool okVisible = false, cancelVisible = false;
    QString okText, cancelText, title;
    QString focus;  // the name of the focused button, read while the box is up
    QRect okRect, cancelRect, client;
};

// Shows a box through SkinMessageBox, records what it shows and ends it the given way.
int RunBox(int type, const QString& b1, const QString& b2, End end, Shown* shown,
           const QString& caption = QStringLiteral("导入"), int icon = 0x20) {
    bool failed = false;
    const ModalWait wait = WhenModal<CSkinMsgDlg>(
        [&](CSkinMsgDlg* dlg) {
            QPushButton* ok = Button(dlg, "btnOK");
            QPushButton* cancel = Button(dlg, "btnCancel");
            QPushButton* close = Button(dlg, "btnClose");
            shown->okVisible = ok->isVisible();
            shown->cancelVisible = cancel->isVisible();
            shown->okText = ok->text();
            shown->cancelText = cancel->text();
            shown->title = dlg->Title();
            shown->focus = dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString();
            shown->okRect = ok->geometry();
            shown->cancelRect = cancel->geometry();
            shown->client = dlg->rect();
            switch (end) {
                case End::First:
                    QTest::mouseClick(ok, Qt::LeftButton);
                    break;
                case End::Second:
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    break;
                case End::Close:
                    QTest::mouseClick(close, Qt::LeftButton);
                    break;
                case End::Enter:
                    QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
                    break;
                case End::EnterOnSecond:
                    cancel->setFocus();
                    QTest::keyClick(cancel, Qt::Key_Return);
                    break;
                case End::Esc:
                    QTest::keyClick(dlg->focusWidget(), Qt::Key_Escape);
                    break;
            }
        },
        &failed);
    const int result = SkinMessageBox(caption, QStringLiteral("确定要导入这些商品吗？"), icon, type,
                                      b1, b2, nullptr);
    EXPECT_FALSE(failed) << "the box did not come up";
    return result;
}

class MessageBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
};

}  // namespace

TEST_F(MessageBoxTest, ButtonSetsShowTheirTextsAndEveryWayOfEndingAnswers) {
    struct Case {
        int type;
        QString b1, b2;
        bool okVisible;
        QString okText;
        bool cancelVisible;
        QString cancelText;
        int first, second, close, enter, esc;  // -1: that way is not open to the user
    };
    const Case cases[] = {
        {0, {}, {}, false, {}, true, QStringLiteral("确 定"), -1, 2, 2, 2, 2},
        {1, {}, {}, true, QStringLiteral("确 定"), true, QStringLiteral("取 消"), 1, 2, 2, 1, 2},
        {4, {}, {}, true, QStringLiteral("是"), true, QStringLiteral("否"), 1, 2, 2, 1, 2},
        {-1, QStringLiteral("立即更新"), QStringLiteral("以后再说"), true,
         QStringLiteral("立即更新"), true, QStringLiteral("以后再说"), 1, 2, 2, 1, 2},
        {-1,
         QStringLiteral("知道了"),
         {},
         true,
         QStringLiteral("知道了"),
         false,
         {},
         1,
         -1,
         2,
         1,
         2},
        {2, {}, {}, true, QStringLiteral("确定"), true, QStringLiteral("取消"), 1, 2, 2, 1, 2},
        {3, {}, {}, true, QStringLiteral("确定"), true, QStringLiteral("取消"), 1, 2, 2, 1, 2},
        {7, QStringLiteral("忽略"), QStringLiteral("忽略"), true, QStringLiteral("确定"), true,
         QStringLiteral("取消"), 1, 2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        const std::pair<End, int> ends[] = {{End::First, c.first}, {End::Second, c.second},
                                            {End::Close, c.close}, {End::Enter, c.enter},
                                            {End::Esc, c.esc},     {End::EnterOnSecond, c.second}};
        for (const auto& [end, expected] : ends) {
            if (expected < 0) continue;
            SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.b1.toStdString() << "/"
                                            << c.b2.toStdString() << ", " << EndName(end));
            Shown shown;
            EXPECT_EQ(RunBox(c.type, c.b1, c.b2, end, &shown), expected);
            EXPECT_EQ(shown.okVisible, c.okVisible);
            EXPECT_EQ(shown.cancelVisible, c.cancelVisible);
            if (c.okVisible) {
                EXPECT_EQ(shown.okText, c.okText);
            }
            if (c.cancelVisible) {
                EXPECT_EQ(shown.cancelText, c.cancelText);
            }
        }
    }
}

TEST_F(MessageBoxTest, TitleIsTheProductTitleWhateverTheCaption) {
    for (const QString& caption : {QStringLiteral("导入"), QStringLiteral("提示信息"), QString()}) {
        Shown shown;
        RunBox(1, {}, {}, End::Esc, &shown, caption);
        EXPECT_EQ(shown.title, QStringLiteral("VeltraneBrivo提示"));
    }
}

TEST_F(MessageBoxTest, FirstUsableButtonHasTheFocusAndButtonsSitAtTheLowerRight) {
    Shown shown;
    RunBox(1, {}, {}, End::Esc, &shown);
    EXPECT_EQ(shown.focus, QStringLiteral("btnOK"));
    const int W = shown.client.width(), H = shown.client.height();
    EXPECT_EQ(shown.cancelRect, QRect(W - 10 - 75, H - 3 - 26, 75, 26));
    EXPECT_EQ(shown.okRect, QRect(W - 10 - 75 - 10 - 75, H - 3 - 26, 75, 26));

    // One caller text: the hidden second button still takes its 10 pixels at the right edge,
    // and the first is as wide as its text in the dialog's 16-pixel font plus 10, so that its
    // 12-pixel caption keeps room on both sides.
    for (const QString& text : {QStringLiteral("知道了"), QStringLiteral("重新登录")}) {
        RunBox(-1, text, {}, End::Esc, &shown);
        EXPECT_EQ(shown.okRect.right() + 1, W - 30);
        EXPECT_EQ(shown.okRect.width(),
                  QFontMetrics(CSkinDraw::SkinFont(16)).horizontalAdvance(text) + 10);
        EXPECT_GE(
            shown.okRect.width() - QFontMetrics(CSkinDraw::SkinFont(12)).horizontalAdvance(text),
            20);
    }

    // Type 0: the lone button is the second one and has the focus.
    RunBox(0, {}, {}, End::Esc, &shown);
    EXPECT_EQ(shown.focus, QStringLiteral("btnCancel"));
}

TEST_F(MessageBoxTest, IconCodesPickTheirPicturesAndMoveTheText) {
    const struct {
        int flag;
        const char* file;
    } icons[] = {{0, "info.bmp"},        {0x60, "info.bmp"},    {0x10, "pass.bmp"},
                 {0x20, "question.bmp"}, {0x30, "warning.bmp"}, {0x40, "warning.bmp"},
                 {0x50, nullptr},        {1, nullptr},          {-1, nullptr}};
    for (const auto& icon : icons) {
        SCOPED_TRACE(icon.flag);
        const QString file = CSkinMsgDlg::IconFileFor(icon.flag);
        EXPECT_EQ(file, icon.file
                            ? QStringLiteral("\\picfile\\SourceFile\\") + QLatin1String(icon.file)
                            : QString());
        CSkinMsgDlg dlg;
        dlg.SetContent(QString(), QStringLiteral("短"), icon.flag, 0, {}, {}, 0);
        EXPECT_EQ(dlg.HasIcon(), icon.file != nullptr);
        // The text starts 92 pixels in beside an icon, 17 without one.
        EXPECT_EQ(dlg.TextBox().left(), icon.file ? 92 : 17);
    }
}

TEST_F(MessageBoxTest, TextIsCentredVerticallyOrStartsBelowTheTitle) {
    CSkinMsgDlg shortBox;
    shortBox.SetContent(QString(), QStringLiteral("保存成功！"), 0x10, 0, {}, {}, 0);
    const QRect one = shortBox.TextBox();
    const int H = shortBox.height();
    const int boxTop = 41, boxBottom = H - 49;  // the text area before centring
    EXPECT_LE(qAbs((one.top() - boxTop) - (boxBottom - one.bottom())), 1);
    EXPECT_LT(one.height(), 2 * QFontMetrics(CSkinDraw::SkinFont(13)).height());

    QString tall;
    for (int i = 0; i < 40; ++i) tall += QStringLiteral("第%1行\r\n").arg(i);
    CSkinMsgDlg tallBox;
    tallBox.SetContent(QString(), tall, 0x30, 0, {}, {}, 0);
    // Too tall to centre: it starts at the top of the text area, below the title, and ends at
    // the area's bottom.
    const QRect many = tallBox.TextBox();
    EXPECT_EQ(many.top(), 41);
    EXPECT_EQ(many.bottom() + 1, H - 48);
}

// A box shows its whole text: a long one makes it wider, then taller, centred on the screen and
// within it; a text taller than most of the screen scrolls, beside a scroll bar, and shows its
// last lines once scrolled to the end. Its buttons always show below the text. A short one keeps
// the box's own size.
TEST_F(MessageBoxTest, ALongTextMakesTheBoxLargeEnoughToShowItWhole) {
    QString paragraph;
    for (int i = 0; i < 6; ++i)
        paragraph +=
            QStringLiteral(
                "数据文件“/home/店主/程序目录/第%1个很长的文件夹名称/data.info-wal”已原样保留，"
                "其中存有最近保存的账目，请不要删除它。\r\n")
                .arg(i);
    const struct {
        const char* what;
        QString text;
        bool grows;
        bool whole;  // shows all of its text at once; otherwise it scrolls
    } cases[] = {
        {"short", QStringLiteral("保存成功！"), false, true},
        {"paragraph", paragraph, true, true},
        {"taller_than_the_screen", LinesTallerThanTheScreen(), true, false},
    };
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QRect shown, textShown, button, wholeBox;
        bool buttonShown = false, scrollBarShown = false;
        int textWhole = 0;
        QImage atTheEnd, wholeText;
        const ModalWait wait = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
            shown = d->geometry();
            textShown = d->TextBox();
            buttonShown = Button(d, "btnCancel")->isVisible();
            button = Button(d, "btnCancel")->geometry();
            scrollBarShown = TextScrollBar(d) && TextScrollBar(d)->isVisible();
            if (c.grows)
                SaveShapedShot(d,
                               QStringLiteral("msgbox_long_%1%2.png").arg(c.what, ScaleSuffix()));
            // Scrolled to its end from the keyboard, as far as it scrolls.
            QTest::keyClick(d->focusWidget(), Qt::Key_End);
            atTheEnd = d->grab().toImage();
            // The same box with room to spare: the whole text.
            d->resize(d->width(), 8 * room.height());
            EXPECT_FALSE(TextScrollBar(d) && TextScrollBar(d)->isVisible());
            wholeBox = d->TextBox();
            textWhole = wholeBox.height();
            wholeText = d->grab().toImage();
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        SkinMessageBox(QString(), c.text, 0x30, 0);
        ASSERT_TRUE(shown.isValid());
        EXPECT_EQ(shown.size() != CSkinDlg::DialogUnits(187, 102), c.grows)
            << shown.width() << "x" << shown.height();
        EXPECT_TRUE(room.contains(shown)) << shown.width() << "x" << shown.height();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_LE((shown.center() - screen.center()).manhattanLength(), 2);
        EXPECT_EQ(textShown.height() >= textWhole, c.whole)
            << textShown.height() << " of " << textWhole;
        EXPECT_EQ(scrollBarShown, !c.whole);
        EXPECT_TRUE(buttonShown);
        EXPECT_TRUE(QRect(QPoint(0, 0), shown.size()).contains(button));
        EXPECT_GT(button.top(), textShown.bottom());
        // At the end the box shows the last lines of the whole text, down to its last one.
        ASSERT_FALSE(atTheEnd.isNull());
        ASSERT_FALSE(wholeText.isNull());
        const QRect plain = OnPlainGround(textShown, shown.height());
        const QRect lastLines(plain.left(), wholeBox.bottom() + 1 - textShown.height(),
                              plain.width(), plain.height());
        EXPECT_TRUE(InkOf(atTheEnd, plain) == InkOf(wholeText, lastLines));
    }
}

// A text taller than the screen scrolls by the wheel (over the text or over a button), by the
// keys Up, Down, Page Up, Page Down, Home and End and by its scroll bar: each time the box shows
// the part of the whole text where the scroll bar stands, from its first lines to its last
// ones, and the button keeps the focus, so Enter and Esc still answer.
TEST_F(MessageBoxTest, ATextTallerThanTheScreenScrollsByWheelKeysAndScrollBar) {
    CSkinMsgDlg d;
    d.SetContent(QString(), LinesTallerThanTheScreen(), 0x30, 0, {}, {}, 0);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QScrollBar* bar = TextScrollBar(&d);
    ASSERT_TRUE(bar && bar->isVisible());
    const QRect box = d.TextBox();
    const QRect plain = OnPlainGround(box, d.height());
    // The scroll bar stands beside the text, inside the box.
    EXPECT_GT(bar->geometry().left(), box.right());
    EXPECT_TRUE(d.rect().contains(bar->geometry()));
    QWidget* button = Button(&d, "btnCancel");
    QWidget* focus = d.focusWidget();
    ASSERT_EQ(focus, button);

    const auto wheel = [&](QWidget* over, int notchesDown) {
        const QPoint at = over == &d ? box.center() : over->rect().center();
        QWheelEvent e(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120 * notchesDown),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system: what the widget under the mouse leaves goes to its parent.
        QSpontaneKeyEvent::setSpontaneous(&e);
        QApplication::instance()->notify(over, &e);
    };
    const auto key = [&](Qt::Key k) { QTest::keyClick(d.focusWidget(), k); };
    const auto dragToTheBottom = [&] {
        // The handle stands at the top after Home.
        const QPoint grip(bar->width() / 2, 6);
        QTest::mousePress(bar, Qt::LeftButton, {}, grip);
        QTest::mouseMove(bar, QPoint(grip.x(), bar->height() / 2));
        QTest::mouseMove(bar, QPoint(grip.x(), bar->height() - 1));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grip.x(), bar->height() - 1));
    };
    enum Where { First, Further, Back, Last };
    const struct {
        const char* what;
        std::function<void()> act;
        Where where;
    } steps[] = {
        {"opened", [] {}, First},
        {"wheel over the text", [&] { wheel(&d, 1); }, Further},
        {"wheel over the button", [&] { wheel(button, 2); }, Further},
        {"Down", [&] { key(Qt::Key_Down); }, Further},
        {"Page Down", [&] { key(Qt::Key_PageDown); }, Further},
        {"Up", [&] { key(Qt::Key_Up); }, Back},
        {"wheel up", [&] { wheel(&d, -1); }, Back},
        {"Page Up", [&] { key(Qt::Key_PageUp); }, Back},
        {"End", [&] { key(Qt::Key_End); }, Last},
        {"Home", [&] { key(Qt::Key_Home); }, First},
        {"scroll bar dragged to its bottom", dragToTheBottom, Last},
        {"wheel past the end", [&] { wheel(&d, 3); }, Last},
    };
    struct Seen {
        const char* what;
        Where where;
        int offset;
        QImage ink;
    };
    std::vector<Seen> seen;
    int before = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        const int now = bar->value();
        if (s.where == Further) {
            EXPECT_GT(now, before);
        } else if (s.where == Back) {
            EXPECT_LT(now, before);
        }
        EXPECT_EQ(d.focusWidget(), focus);
        EXPECT_EQ(d.TextBox(), box);
        seen.push_back({s.what, s.where, now, InkOf(d.grab().toImage(), plain)});
        before = now;
    }
    EXPECT_TRUE(SaveShapedShot(
        &d, QStringLiteral("msgbox_long_scrolled_to_the_end%1.png").arg(ScaleSuffix())));

    // The whole text, in the same box with room to spare.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    d.resize(d.width(), 8 * room.height());
    ASSERT_TRUE(bar->isHidden());
    const QRect whole = d.TextBox();
    const QImage wholeText = d.grab().toImage();
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.what);
        const int offset = s.where == First  ? 0
                           : s.where == Last ? whole.height() - box.height()
                                             : s.offset;
        const QRect part(plain.left(), whole.top() + offset, plain.width(), plain.height());
        EXPECT_TRUE(s.ink == InkOf(wholeText, part)) << "shown from " << s.offset;
    }
    d.close();
}

TEST_F(MessageBoxTest, TimeOutEndsAsOkAndKeepsTheButtonsDisabledUntilThen) {
    CSkinMsgDlg dlg;
    // Long enough for the poll to see the box on a loaded machine, short enough to wait for.
    dlg.SetContent(QString(), QStringLiteral("已复制到剪贴板"), 0x10, 1, {}, {}, 1500);
    bool okEnabled = true, cancelEnabled = true, closeEnabled = false, failed = false;
    QString focus;
    const ModalWait wait = WhenModal<CSkinMsgDlg>(
        [&](CSkinMsgDlg* d) {
            okEnabled = Button(d, "btnOK")->isEnabled();
            cancelEnabled = Button(d, "btnCancel")->isEnabled();
            closeEnabled = Button(d, "btnClose")->isEnabled();
            focus = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        },
        &failed);
    dlg.DoModal();
    EXPECT_FALSE(failed);
    EXPECT_EQ(dlg.m_nResult, 1);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(closeEnabled);
    EXPECT_EQ(focus, QStringLiteral("btnClose"));

    // The close button still ends a timed box, as Cancel.
    CSkinMsgDlg closed;
    closed.SetContent(QString(), QStringLiteral("请稍候"), 0, 1, {}, {}, 60000);
    const ModalWait waitClosed = WhenModal<CSkinMsgDlg>(
        [&](CSkinMsgDlg* d) { QTest::mouseClick(Button(d, "btnClose"), Qt::LeftButton); });
    closed.DoModal();
    EXPECT_EQ(closed.m_nResult, 2);
}

TEST_F(MessageBoxTest, BoxOpensCentredOnTheScreenWithCutCornersAndDragsFromItsText) {
    QWidget parent;
    parent.setGeometry(10, 10, 200, 100);
    parent.show();
    QRect opened, moved;
    bool cornerCut = false, centreIn = false;
    const ModalWait wait = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
        opened = d->geometry();
        cornerCut = !d->mask().contains(QPoint(0, 0));
        centreIn = d->mask().contains(d->rect().center());
        // The mouse moves on the screen; the box moves under it.
        const QPoint press = d->mapToGlobal(d->TextBox().center());
        QTest::mousePress(d, Qt::LeftButton, {}, d->mapFromGlobal(press));
        QTest::mouseMove(d, d->mapFromGlobal(press + QPoint(30, 20)));
        QTest::mouseMove(d, d->mapFromGlobal(press + QPoint(40, 25)));
        QTest::mouseRelease(d, Qt::LeftButton, {}, d->mapFromGlobal(press + QPoint(40, 25)));
        moved = d->geometry();
        QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
    });
    SkinMessageBox(QString(), QStringLiteral("拖动我"), 0x60, 1, {}, {}, &parent);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_LE((opened.center() - screen.center()).manhattanLength(), 2);
    EXPECT_TRUE(cornerCut);
    EXPECT_TRUE(centreIn);
    EXPECT_EQ(moved.topLeft() - opened.topLeft(), QPoint(40, 25));
    EXPECT_EQ(moved.size(), opened.size());
}

TEST_F(MessageBoxTest, ScreenshotOfEveryIcon) {
    const struct {
        int flag, type;
        const char* name;
        QString text;
    } shots[] = {
        {0x60, 0, "msgbox_info.png", QStringLiteral("当前没有需要导出的数据。")},
        {0x10, 0, "msgbox_pass.png", QStringLiteral("成功保存至收入清单")},
        {0x20, 1, "msgbox_question.png",
         QStringLiteral("您确定要删除选中的 3 条记录吗？\r\n删除后将无法恢复。")},
        {0x30, 4, "msgbox_warning.png",
         QStringLiteral("商品“可口可乐 330ml”的库存不足，当前库存为 2 瓶。是否继续保存？")},
        {0x50, -1, "msgbox_noicon.png",
         QStringLiteral("您的VeltraneBrivo软件需要更新！执行更新过程会关闭VeltraneBrivo。请确认是否"
                        "立即更新？")},
    };
    for (const auto& s : shots) {
        bool saved = false;
        const ModalWait wait = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
            d->repaint();
            saved = SaveShapedShot(d, QLatin1String(s.name));
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        });
        SkinMessageBox(QString(), s.text, s.flag, s.type, QStringLiteral("立即更新"),
                       QStringLiteral("以后再说"), nullptr);
        EXPECT_TRUE(saved) << s.name;
    }
}
