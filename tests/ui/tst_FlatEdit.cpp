// The flat edit: its cue text, the border colour rule, and its looks.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CFlatEdit.h"
#include "TestFolder.h"
#include "UiWait.h"

// SetBorderColor is expected to answer 0 for black and keep the default grey B2B2B2, and to answer
// 1 for the light blue, which GetBorderColor then reports back.
TEST(FlatEdit, CueTextAndBorder) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // A second edit gives the focus somewhere else to go, so the cue can be checked while the flat
    // edit is not focused.
    auto* other = new QLineEdit;
    auto* editPtr = new CFlatEdit;
    CFlatEdit& edit = *editPtr;
    layout->addWidget(other);
    layout->addWidget(editPtr);
    edit.setFixedSize(180, 24);
    edit.SetCueText(QString::fromUtf8("请输入备注"));
    EXPECT_TRUE(edit.IsCueShown());
    EXPECT_EQ(edit.SetBorderColor(QColor(0, 0, 0)), 0);
    EXPECT_EQ(edit.GetBorderColor(), QColor(0xB2, 0xB2, 0xB2));
    EXPECT_EQ(edit.SetBorderColor(QColor(0x57, 0xC7, 0xFF)), 1);
    EXPECT_EQ(edit.GetBorderColor(), QColor(0x57, 0xC7, 0xFF));

    // The cue is drawn in light grey; the first typed character replaces it in black.
    auto count = [&](int from, int to) {
        // The grab skips a 3-pixel margin on every side so the border is not counted, and it
        // counts pixels whose grey level lies between from and to, both ends included.
        const QImage img = edit.grab().toImage();
        int n = 0;
        for (int y = 3; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x) {
                const int g = qGray(img.pixel(x, y));
                if (g >= from && g <= to) ++n;
            }
        return n;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    EXPECT_SOON(other->hasFocus());
    // Unfocused, the edit should show more than 20 mid-grey cue pixels and no dark pixel at all.
    EXPECT_GT(count(0x70, 0xE0), 20);
    EXPECT_EQ(count(0, 0x50), 0);
    edit.setFocus();
    EXPECT_SOON(edit.hasFocus());
    QTest::keyClicks(&edit, "WWW");
    EXPECT_FALSE(edit.IsCueShown());
    // After three typed characters the cue is gone and more than 20 nearly black text pixels
    // appear.
    EXPECT_GT(count(0, 0x30), 20);
    // Painting leaves the caret where the user put it.
    edit.setText("abcdef");
    edit.setCursorPosition(2);
    // repaint paints at once, so the caret position is read after a real paint.
    edit.repaint();
    EXPECT_EQ(edit.cursorPosition(), 2);
}

TEST(FlatEdit, Looks) {
    QWidget page;
    // Without auto-fill the page would not paint its F5F5F5 window colour behind the edits.
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    page.setPalette(pal);
    auto* layout = new QVBoxLayout(&page);
    // Each state gets a caption label and then a fixed-size edit below it, both owned by the page
    // through the layout.
    auto add = [&](const char* caption) {
        layout->addWidget(new QLabel(QString::fromUtf8(caption)));
        auto* e = new CFlatEdit;
        e->setFixedSize(180, 24);
        layout->addWidget(e);
        return e;
    };
    add("空，带提示")->SetCueText(QString::fromUtf8("请输入备注"));
    add("有内容")->setText(QString::fromUtf8("平板输入框"));
    add("蓝色边框")->SetBorderColor(QColor(0x57, 0xC7, 0xFF));
    // The four edits show the cue, typed text, the blue border and the frame-only mode, and the
    // screenshot is saved for inspection by eye.
    add("只画边框（白）")->SetFrameOnly(1);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(page.grab().save(ScreenshotPath("FlatEdit_states.png")));
}
