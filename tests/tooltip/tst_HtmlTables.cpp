/*
 * Exercises table and picture layout. MeasureHtml builds a CHtmlTableInfo grid per table (spans,
 * column widths, fixed columns) and resolves <bmp>, <icon> and <ilst> tags against a static
 * picture registry. DrawHtml then spreads spare width over the columns and paints borders,
 * backgrounds and animation frames. Pictures are registered by number before measuring and
 * unregistered at the end, since the registry is static and is not released by any drawer.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "CHtmlDrawer.h"

namespace {

QImage Canvas(int w = 400, int h = 300) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

}  // namespace

TEST(HtmlTables, SpansAndGrid) {
    CHtmlDrawer d;
    QImage img = Canvas();
    // The 2×2 span at the top left marks the three cells it covers with colspan -1, and the grid
    // is as wide as the longest row: four columns.
    d.MeasureHtml(&img, QStringLiteral("<table><tr><td colspan=2 rowspan=2>a</td><td>b</td></tr>"
                                       "<tr><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td>"
                                       "<td>dropped</td></tr></table>"));
    ASSERT_EQ(d.Tables().size(), 1u);
    CHtmlTableInfo t = d.Tables()[0];
    EXPECT_EQ(t.rows, 3);
    EXPECT_EQ(t.cols, 4);
    EXPECT_EQ(t.Cell(0, 0).colspan, 2);
    EXPECT_EQ(t.Cell(0, 0).rowspan, 2);
    EXPECT_EQ(t.Cell(0, 1).colspan, -1);
    EXPECT_EQ(t.Cell(1, 0).colspan, -1);
    EXPECT_EQ(t.Cell(1, 1).colspan, -1);
    EXPECT_EQ(t.Cell(0, 2).colspan, 1);
    // The next cell of the second row starts in the third column.
    EXPECT_EQ(t.Cell(1, 2).colspan, 1);
    EXPECT_GT(t.Cell(1, 2).width, 0);
    bool dropped = false;
    for (const auto& p : d.Pieces()) dropped |= p.text == QLatin1String("dropped");
    EXPECT_TRUE(dropped);  // the fourth column exists in the last row

    // Huge spans are cut to the grid; cells past the last column are dropped.
    d.MeasureHtml(&img, QStringLiteral("<table><tr><td colspan=99999999 rowspan=99999>x</td></tr>"
                                       "<tr><td>y</td><td>z</td><td>w</td></tr></table>"));
    t = d.Tables()[0];
    EXPECT_EQ(t.cols, CHtmlDrawer::kMaxSpan);
    EXPECT_EQ(t.rows, 2);
    EXPECT_EQ(t.Cell(0, 0).rowspan, 2);
    EXPECT_EQ(t.Cell(1, 0).colspan, -1);
    QPainter p(&img);
    // Drawing must still run through this layout.
    d.DrawHtml(p, QRect(0, 0, 300, 200));  // no cell of the second row has a place
}

TEST(HtmlTables, ColumnWidthsAndSpread) {
    CHtmlDrawer d;
    QImage img = Canvas();
    const QSize size = d.MeasureHtml(
        &img, QStringLiteral("<table cellpadding=0><tr><td width=10>a</td><td width=10>b</td></tr>"
                             "<tr><td colspan=2 width=31>c</td></tr></table>"));
    CHtmlTableInfo t = d.Tables()[0];
    // 31 over two columns of 10: each grows by 5, the last also by the remainder 1.
    EXPECT_EQ(t.colWidths[0], 15);
    EXPECT_EQ(t.colWidths[1], 16);
    // A width attribute marks the column as fixed.
    EXPECT_EQ(t.fixedCols[0], 1);
    // With no padding, the table is the two columns plus one pixel on each side.
    EXPECT_EQ(size.width(), 0 + 1 + 15 + 16 + 1);

    // A table narrower than the rectangle gives the room to the columns without a width.
    d.MeasureHtml(&img, QStringLiteral("<table><tr><td width=20>a</td><td>b</td><td>c</td></tr>"
                                       "</table>"));
    const int before0 = d.Tables()[0].colWidths[0];
    QPainter p(&img);
    d.DrawHtml(p, QRect(0, 0, 200, 50));
    t = d.Tables()[0];
    EXPECT_EQ(t.colWidths[0], before0);
    EXPECT_EQ(t.colWidths[0] + t.colWidths[1] + t.colWidths[2] + 2, 200);
}

TEST(HtmlTables, AttributesIntoTheStyle) {
    CHtmlDrawer d;
    QImage img = Canvas();
    // Cells take the row's background over the table's, draw one-pixel borders whatever the
    // table's border=3, and read borderstyle=dotted as style 3.
    const QSize size = d.MeasureHtml(
        &img, QStringLiteral("<table border=3 bgcolor=yellow cellspacing=2><tr bgcolor=red>"
                             "<td>in</td></tr><tr><td borderstyle=dotted>x</td></tr></table>"));
    const auto styleOf = [&](const char* text) {
        for (const auto& p : d.Pieces())
            if (p.text == QLatin1String(text)) return p.style;
        return CHtmlStyle();
    };
    EXPECT_EQ(styleOf("in").crBkgnd, 0x0000FFu);
    EXPECT_EQ(styleOf("in").bkEffect, 0);
    EXPECT_EQ(styleOf("in").borderWidth, 1);  // cells draw one pixel
    EXPECT_EQ(styleOf("x").crBkgnd, TipRgb(255, 255, 0));
    EXPECT_EQ(styleOf("x").borderStyle, 3);
    EXPECT_EQ(styleOf("x").borderWidth, 1);
    QPainter p(&img);
    d.DrawHtml(p, QRect(QPoint(0, 0), size));
    p.end();
    // The table's border and its yellow background, the row's red cell.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(4, size.height() - 5), QColor(Qt::yellow));
    bool red = false;
    for (int x = 0; x < size.width(); ++x) red |= img.pixelColor(x, 8) == QColor(Qt::red);
    EXPECT_TRUE(red);
}

TEST(HtmlTables, ImagesAndAnimations) {
    // The picture is blue with one magenta corner pixel, used later as the mask key; the strip
    // holds four 10×10 frames whose red runs 0, 60, 120, 180.
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    pic.setPixelColor(0, 0, QColor(255, 0, 255));
    CHtmlDrawer::RegisterPicture(7, pic);
    QImage strip(40, 10, QImage::Format_RGB32);
    for (int f = 0; f < 4; ++f)
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y) strip.setPixelColor(f * 10 + x, y, QColor(f * 60, 0, 0));
    CHtmlDrawer::RegisterPicture(8, strip);

    CHtmlDrawer d;
    QImage img = Canvas();
    const struct {
        const char* html;
        int width;
        int height;
    } cases[] = {
        {"<bmp idres=7>", 20 + 1, 10 + 1},
        {"<bmp handle=0x7 width=50%>", 10 + 1, 10 + 1},
        {"<bmp handle=7 width=40 height=200%>", 40 + 1, 20 + 1},
        {"<bmp handle=7 style=gs>", 20 + 4 + 1, 10 + 1},
        {"<bmp handle=99>", 0, 0},
        {"<bmp>", 0, 0},
        {"<icon handle=7>", 20 + 1, 10 + 1},
        {"<ilst handle=8>", 10 + 1, 10 + 1},
        {"<ilst handle=8 index=4>", 0, 0},
        {"<ilst handle=8 cx=20>", 0, 0},  // square frames taller than the strip
        {"<ilst handle=8 cx=20 cy=10>", 20 + 1, 10 + 1},
    };
    // Sizes include the measured extra pixel: width=50% halves 20 to 10 and keeps the natural
    // height, height=200% doubles 10 to 20, style=gs adds 4 pixels of width, and an unknown or
    // missing handle lays out nothing. <ilst> frames default to the strip's height, so index 4
    // lies past the fourth frame and cx=20 alone asks for frames 20 high.
    for (const auto& c : cases) {
        const QSize s = d.MeasureHtml(&img, QString::fromLatin1(c.html));
        EXPECT_EQ(s, QSize(c.width, c.height)) << c.html;
        QPainter p(&img);
        d.DrawHtml(p, QRect(QPoint(0, 0), s));
    }
    // With these shadow settings, the shadow style adds no size.
    d.SetImageShadowParams(0, 0, 50, 1, 7, 7);
    EXPECT_EQ(d.MeasureHtml(&img, QStringLiteral("<bmp handle=7 style=s>")), QSize(21, 11));

    // A masked bitmap leaves the key colour's pixels as they were.
    img.fill(Qt::white);
    d.MeasureHtml(&img, QStringLiteral("<bmp handle=7 mask=#ff00ff>"));
    {
        QPainter p(&img);
        d.DrawHtml(p, QRect(0, 0, 30, 20));
    }
    // The magenta corner is skipped and keeps its white, while other pixels are drawn blue.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::blue));

    // Four frames at speed 2: a new frame every second tick, wrapping after the fourth.
    d.MeasureHtml(&img, QStringLiteral("<ilst handle=8 speed=2 index=1>"));
    ASSERT_EQ(d.Animations().size(), 1u);
    EXPECT_EQ(d.Animations()[0].frames, 4);
    std::vector<int> frames;
    // Speed 2 advances the frame on every second tick, and only those ticks report a change; after
    // eight ticks the frame is back at 1, drawn with red 60.
    for (int i = 0; i < 8; ++i) {
        const bool changed = d.StepAnimations();
        EXPECT_EQ(changed, i % 2 == 1);
        frames.push_back(d.Animations()[0].frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 2, 3, 3, 0, 0, 1}));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        d.DrawHtml(p, QRect(0, 0, 20, 20));
    }
    EXPECT_EQ(img.pixelColor(5, 5), QColor(60, 0, 0));
    // Measuring again restarts the animation at the given index.
    d.MeasureHtml(&img, QStringLiteral("<ilst handle=8 speed=2 index=1>"));
    EXPECT_EQ(d.Animations()[0].frame, 1);
    CHtmlDrawer::UnregisterPicture(7);
    CHtmlDrawer::UnregisterPicture(8);
}

TEST(HtmlTables, HelpFormWithIcon) {
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(QColor(0, 128, 0));
    CHtmlDrawer::RegisterPicture(3, icon);
    CHtmlDrawer d;
    QImage img = Canvas();
    const QSize s = d.MeasureHtml(
        &img, QStringLiteral("<table><tr><td><icon handle=0x3></td><td>请输入非零数值</td></tr>"
                             "</table>"));
    const CHtmlTableInfo& t = d.Tables()[0];
    EXPECT_EQ(t.cols, 2);
    // The first column is the icon's 16 pixels plus 4, and the pixel sampled below lies 8 and 2
    // pixels into an icon drawn from offset 2.
    EXPECT_EQ(t.colWidths[0], 16 + 4);
    EXPECT_GE(s.height(), 16 + 4);
    img.fill(Qt::white);
    QPainter p(&img);
    d.DrawHtml(p, QRect(QPoint(0, 0), s));
    p.end();
    EXPECT_EQ(img.pixelColor(2 + 8, 2 + 2), QColor(0, 128, 0));
    EXPECT_FALSE(CHtmlDrawer::Picture(3).isNull());  // never freed by the drawer
    CHtmlDrawer::UnregisterPicture(3);
}
