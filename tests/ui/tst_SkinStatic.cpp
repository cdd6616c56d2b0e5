// The skinned label: links (mail rule, click opens, hover by enter and leave), the progress
// bar's arithmetic and text, the required mark, and the looks of every mode.
#define QTEST_QPA_MOUSE_HANDLING
#include <QDesktopServices>
#include <QLinearGradient>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "CSkinStatic.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Catches what the labels hand to the desktop instead of starting a browser or mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL handed to the handler, in order.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// A dialog background with a gradient, so a label that paints a rectangle would show.
class Backdrop : public QWidget {
protected:
    // The gradient makes any opaque fill by a label show up as changed pixels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xF4, 0xF8, 0xFD));
        g.setColorAt(1, QColor(0xDD, 0xE9, 0xF7));
        p.fillRect(rect(), g);
    }
};

// The skin images must be in place before the first label asks the image cache for its mark.
const bool kSkinLinked = LinkGeneratedSkin();

}  // namespace

// Each label starts with an http link. An address without '@' makes SetMailLink return 0 and
// leaves the link empty, not the earlier one. An accepted address keeps a mailto prefix in any
// case and gains "mailto:" when it has none.
TEST(SkinStatic, MailLinks) {
    struct Case {
        const char* address;
        int result;
        const char* link;
    };
    const Case cases[] = {
        {"shop@example.com", 1, "mailto:shop@example.com"},
        {"MailTo:shop@example.com", 1, "MailTo:shop@example.com"},
        {"mailto:shop@example.com", 1, "mailto:shop@example.com"},
        {"shop.example.com", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        CSkinStatic label;
        label.SetLink("http://example.com/");
        EXPECT_EQ(label.SetMailLink(c.address), c.result);
        EXPECT_EQ(label.GetLink(), QString(c.link));
        EXPECT_EQ(label.IsLink(), c.result == 1);
    }
}

TEST(SkinStatic, ClickOpensOnlyLinks) {
    UrlCatcher catcher;
    // Both schemes are redirected to the catcher so clicks open nothing, and are unset at the end
    // so later code is unaffected.
    QDesktopServices::setUrlHandler("mailto", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    Backdrop page;
    page.resize(300, 80);
    // Labels are children of page and are deleted with it.
    auto* link = new CSkinStatic(QString::fromUtf8("联系我们"), &page);
    link->setGeometry(10, 10, 120, 20);
    link->SetMailLink("help@example.com");
    link->SetTipText(QString::fromUtf8("发邮件给我们"));
    auto* plain = new CSkinStatic(QString::fromUtf8("名称"), &page);
    plain->setGeometry(10, 40, 120, 20);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    EXPECT_EQ(link->toolTip(), QString::fromUtf8("发邮件给我们"));
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(plain->cursor().shape(), Qt::ArrowCursor);

    // Entering the link turns its text blue without taking a mouse grab. Moving away over the page
    // counts as leaving and brings back black. EXPECT_SOON waits for the events.
    QTest::mouseMove(link, QPoint(20, 10));
    EXPECT_SOON(link->IsHovering());
    EXPECT_EQ(link->CurrentTextColor(), QColor(0, 0, 0xFF));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    QTest::mouseMove(&page, QPoint(250, 70));
    EXPECT_SOON(!link->IsHovering());
    EXPECT_EQ(link->CurrentTextColor(), QColor(0, 0, 0));

    // Clicking the plain label records nothing; clicking the link hands over exactly one mailto
    // URL.
    QTest::mouseClick(plain, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(catcher.urls.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), "mailto:help@example.com");
    QDesktopServices::unsetUrlHandler("mailto");
    QDesktopServices::unsetUrlHandler("http");
}

TEST(SkinStatic, ProgressArithmetic) {
    CSkinStatic bar;
    bar.resize(200, 20);
    bar.SetProgressMode();
    bar.SetProgressPos(50);
    // On a 200-pixel bar, 50 gives 8 segments and 100 gives 16.
    EXPECT_EQ(bar.ProgressSegments(), 8);
    bar.SetProgressPos(100);
    EXPECT_EQ(bar.ProgressSegments(), 16);
    EXPECT_EQ(bar.ProgressText(), QString::fromUtf8("完成 100%"));
    bar.SetProgressPos(0);
    EXPECT_EQ(bar.ProgressSegments(), 0);
    // Out-of-range values leave the position at 0.
    for (int bad : {-1, 101}) {
        bar.SetProgressPos(bad);
        EXPECT_EQ(bar.GetProgressPos(), 0);
    }
    bar.SetProgressPos(95);
    // Stepping stops at 100. An empty mode caption leaves only the space before the percentage,
    // while a given caption replaces the default text.
    bar.StepProgress(10);
    EXPECT_EQ(bar.GetProgressPos(), 100);
    bar.StepProgress(10);
    EXPECT_EQ(bar.GetProgressPos(), 100);
    bar.SetDrawMode(CSkinStatic::ModeProgress, QString());
    EXPECT_EQ(bar.ProgressText(), " 100%");
    bar.SetDrawMode(CSkinStatic::ModeProgress, QString::fromUtf8("下载进度"));
    bar.SetProgressPos(42);
    EXPECT_EQ(bar.ProgressText(), QString::fromUtf8("下载进度 42%"));
}

TEST(SkinStatic, LabelLeavesTheBackgroundAndDrawsTheMark) {
    ASSERT_TRUE(kSkinLinked);
    Backdrop page;
    page.resize(200, 40);
    auto* label = new CSkinStatic(QString(), &page);
    label->setGeometry(0, 0, 200, 40);
    // Grabbing before and after the mark is set isolates the mark's pixels.
    const QImage before = page.grab().toImage();
    label->SetRequiredMark(1);
    const QImage after = page.grab().toImage();
    // Outside the mark, an empty label changes no pixel of the dialog.
    int changed = 0;
    QRect changedArea;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                ++changed;
                changedArea |= QRect(x, y, 1, 1);
            }
    EXPECT_GT(changed, 0);
    // Every changed pixel must fall inside the 5 x 6 mark at (0,16). The union is printed if the
    // check fails.
    EXPECT_TRUE(QRect(0, 16, 5, 6).contains(changedArea))
        << changedArea.x() << "," << changedArea.y();
}

TEST(SkinStatic, Looks) {
    ASSERT_TRUE(kSkinLinked);
    Backdrop page;
    page.resize(420, 330);
    int y = 10;
    // Labels are stacked with an 8-pixel gap.
    auto add = [&](const char* text, int height = 22, int width = 220) {
        auto* s = new CSkinStatic(QString::fromUtf8(text), &page);
        s->setGeometry(20, y, width, height);
        y += height + 8;
        return s;
    };
    add("普通标签：商品名称");
    add("必填项：用户名")->SetRequiredMark(1);
    add("右对齐的很长很长很长很长很长很长的标签文字", 22, 160)->SetRightAlign(1);
    add("多行标签会在宽度用完时自动换到下一行继续显示", 40, 180)->SetMultiLine(1);
    CSkinStatic* link = add("访问帮助网站");
    link->SetLink("http://example.com/");
    CSkinStatic* hovered = add("悬停的链接");
    hovered->SetLink("http://example.com/");
    CSkinStatic* frame = add("分组", 60, 220);
    frame->SetFrameMode(QColor(0x32, 0x32, 0x32), QColor(), QColor(0xB2, 0xB2, 0xB2), 1);
    int bx = 250;
    for (int pos : {0, 50, 100}) {
        auto* bar = new CSkinStatic(&page);
        // Bars at 0, 50 and 100 land at y 10, 44 and 78.
        bar->setGeometry(bx - 10, 10 + (pos / 50) * 34, 170, 22);
        bar->SetProgressMode(QColor(0x32, 0x32, 0x32));
        bar->SetProgressPos(pos);
    }
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Hovering before the grab puts the hover colour in the screenshot.
    QTest::mouseMove(hovered, QPoint(10, 10));
    EXPECT_SOON(hovered->IsHovering());
    EXPECT_TRUE(page.grab().save(ScreenshotPath("SkinStatic_modes.png")));
}

#include "tst_SkinStatic.moc"
