// The generated skin put together the way the windows draw it (frames sliced by their
// margins, caption buttons, tabs, icons), saved as screenshots to judge the look as a whole,
// with checks that the cut shapes and key colours come out where the windows expect them.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

// Callers use the returned pointer straight away, so each path given here must be an image the
// linked skin actually provides.
CSkinImage* Img(const char* path) {
    return CSkinImageCache::GetInstance()->GetImage(QString::fromLatin1(path));
}

// Draws one line of text in the skin font at px pixels, passing weight 700 when bold and 0
// otherwise. TextSingleLine is always added, so s never wraps. save/restore keeps the font and pen
// from leaking into the caller's later drawing.
void Text(QPainter& p, const QRect& r, const QString& s, int px, const QColor& c, bool bold = false,
          int flags = Qt::AlignLeft | Qt::AlignVCenter) {
    p.save();
    p.setFont(CSkinDraw::SkinFont(px, bold ? 700 : 0));
    p.setPen(c);
    p.drawText(r, flags | Qt::TextSingleLine, s);
    p.restore();
}

// The skinned dialog base's frame: a 25 x 25 top-left cap, the stretched rest of the top band,
// 2-pixel sides, a 50-pixel bottom band.
void DialogFrame(QPainter& p, const QRect& rc) {
    // W and H are the source bitmap's size; every source slice below is measured from its edges.
    const QPixmap bmp =
        CSkinImageCache::GetInstance()->GetBitmap("\\picfile\\dialog\\windowbk.bmp");
    const int W = bmp.width(), H = bmp.height(), L = rc.left(), T = rc.top();
    // R and B are exclusive edges (left plus width), one past QRect::right(); each slice uses them
    // as end coordinates.
    const int R = rc.left() + rc.width(), B = rc.top() + rc.height();
    // part turns the edge pair l,t to r,b into a width and height, and stretches source rect
    // sx,sy,sw,sh into it.
    auto part = [&](int l, int t, int r, int b, int sx, int sy, int sw, int sh) {
        CSkinDraw::DrawBitmapPart(&p, QRect(l, t, r - l, b - t), bmp, QRect(sx, sy, sw, sh));
    };
    // Top-left 25 x 25 cap, copied at its own size.
    part(L, T, L + 25, T + 25, 0, 0, 25, 25);
    // The rest of the top band takes source columns 25 to the bitmap's right edge and stretches
    // them across the remaining width. No separate top-right cap is drawn.
    part(L + 25, T, R, T + 25, 25, 0, W - 25, 25);
    // The middle rows take source rows 25 up to H-55 (25 + H-80). For a 100-row bitmap, rows
    // 25..74 fill T+25 to B-50.
    part(L, T + 25, L + 2, B - 50, 0, 25, 2, H - 80);
    // The centre is stretched both ways from source columns 2 to W-2.
    part(L + 2, T + 25, R - 2, B - 50, 2, 25, W - 4, H - 80);
    part(R - 2, T + 25, R, B - 50, W - 2, 25, 2, H - 80);
    // The bottom band keeps the source's last 50 rows at full height. In the 166-pixel message box
    // it covers rows 116..165.
    part(L, B - 50, L + 2, B, 0, H - 50, 2, 50);
    part(L + 2, B - 50, R - 2, B, 2, H - 50, W - 4, 50);
    part(R - 2, B - 50, R, B, W - 2, H - 50, 2, 50);
}

// A button is an image frame with the four slice values all 10, plus a centred 12-pixel caption
// over the same rect.
void Button(QPainter& p, const QRect& r, const char* image, const QString& caption,
            const QColor& colour = QColor(0x3C, 0x3C, 0x3C)) {
    // Right and bottom are passed as exclusive edges, the same convention DialogFrame uses.
    Img(image)->DrawFrameTransparent(&p, r.left(), r.top(), r.left() + r.width(),
                                     r.top() + r.height(), 10, 10, 10, 10);
    Text(p, r, caption, 12, colour, false, Qt::AlignCenter);
}

// Draws one bitmap into r in three parts, with the skin key colour as the transparent colour. cap
// defaults to 10. The menu passes 5 and the calendar passes 4.
void ThreePart(QPainter& p, const char* image, const QRect& r, int cap = 10) {
    CSkinDraw::DrawThreePartBitmap(&p, CSkinImageCache::GetInstance()->GetBitmap(image), r,
                                   CSkinDraw::KeyColor(), 255, cap);
}

// Areas of the key colour show the desktop: a dark grey, so cut corners can be seen.
QImage Desktop(int w, int h) {
    // RGB32 has no alpha, so every pixel reads back with 0xFF in the top byte. This is why the key
    // checks compare against 0xFFFF00FF.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0x5A, 0x60, 0x68));
    return img;
}

// Fills a white interior inset by one pixel, then draws a one-pixel border. adjusted(0,0,-1,-1)
// keeps the outline inside r, because drawRect covers one pixel past the rect's right and bottom.
// The text is indented 5 pixels.
void Field(QPainter& p, const QRect& r, const QString& text, bool hot = false) {
    p.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
    // hot swaps the grey border for the light blue one.
    p.setPen(hot ? QColor(0x57, 0xC7, 0xFF) : QColor(0xB2, 0xB2, 0xB2));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    Text(p, r.adjusted(5, 0, 0, 0), text, 12, QColor(0x32, 0x32, 0x32));
}

// The skin is linked once before any test in the suite, and a failure there stops the suite.
// Teardown releases the image cache singleton, so images loaded here do not outlive the suite.
class SkinLookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LinkGeneratedSkin()); }
    static void TearDownTestSuite() { CSkinImageCache::ReleaseInstance(); }
};

}  // namespace

// The box is drawn on its own magenta canvas and its key corners are checked. Key pixels are then
// replaced with desktop grey, and the box is pasted 10 pixels in on a larger desktop shot.
TEST_F(SkinLookTest, MessageBox) {
    const int W = 280, H = 166;
    // The shot is 20 pixels larger than the box, so after translate(10,10) a 10-pixel desktop
    // border shows on every side.
    QImage shot = Desktop(W + 20, H + 20);
    QPainter p(&shot);
    p.translate(10, 10);
    QImage box(W, H, QImage::Format_RGB32);
    // The box starts as the key colour, so anything the frame and body leave undrawn stays
    // cuttable.
    box.fill(QColor(0xFF, 0x00, 0xFF));
    {
        // The inner painter lives in its own block, so it is destroyed and its drawing finished
        // before box's pixels are read or copied.
        QPainter b(&box);
        // The body fill starts at row 10 and column 1. Rows above it and the outer columns stay
        // key unless the frame draws over them.
        b.fillRect(QRect(1, 10, W - 2, H - 11), CSkinDraw::FromColorRef(0xFFFCF7));
        // The frame is drawn after the body fill, so its pixels win at the borders.
        DialogFrame(b, QRect(0, 0, W, H));
        CSkinDraw::DrawAlphaBitmap(
            &b, CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath("\\picfile\\Big.bmp")),
            QRect(5, 5, 20, 20), CSkinDraw::KeyColor());
        // The title's width is W-152, which keeps it clear of the right side of the caption.
        Text(b, QRect(32, 10, W - 152, 20), QStringLiteral("VeltraneBrivo提示"), 13, Qt::black);
        const QPixmap icon = CSkinDraw::LoadImageBitmap(
            CSkinDraw::ProgramPath("\\picfile\\SourceFile\\question.bmp"));
        // The icon is centred vertically on the box, then raised 10 pixels. A 32-pixel icon would
        // land at y = 83 - 16 - 10 = 57.
        CSkinDraw::DrawAlphaBitmap(&b, icon,
                                   QRect(QPoint(20, H / 2 - icon.height() / 2 - 10), icon.size()),
                                   CSkinDraw::KeyColor());
        b.setFont(CSkinDraw::SkinFont(13));
        // The message wraps inside x 92..W-7 and y 45..H-50 (45 + H-95), which keeps it above the
        // button row.
        b.drawText(QRect(92, 45, W - 99, H - 95), Qt::AlignVCenter | Qt::TextWordWrap,
                   QStringLiteral("本次操作将覆盖原来的数据！请确认是否进行恢复数据操作？"));
        // The left button's x is W-10-75-10-75 = 110. This gives two 75-wide buttons with a
        // 10-pixel gap and a 10-pixel right margin; the second one starts at W-85 = 195. Both span
        // y 137..162.
        Button(b, QRect(W - 10 - 75 - 10 - 75, H - 29, 75, 26),
               "\\picfile\\SourceFile\\btn_login_on.bmp", QStringLiteral("确 定"));
        Button(b, QRect(W - 85, H - 29, 75, 26), "\\picfile\\SourceFile\\btn_login_normal.bmp",
               QStringLiteral("取 消"));
        // The close button covers x W-29 to W-2, leaving the outermost column to the frame.
        ThreePart(b, "\\picfile\\Button\\open_close_normal.bmp", QRect(W - 29, 1, 28, 21));
    }
    // The top corners of the frame carry the key: the window region cuts them.
    EXPECT_EQ(box.pixel(0, 0), 0xFFFF00FFu);
    EXPECT_EQ(box.pixel(W - 1, 0), 0xFFFF00FFu);
    // The centre must not be key, which shows the body fill and frame actually drew.
    EXPECT_NE(box.pixel(W / 2, H / 2), 0xFFFF00FFu);
    // Every remaining key pixel is replaced by the desktop colour. It is read from shot(0,0),
    // which is still plain desktop because the box has not yet been pasted.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (box.pixel(x, y) == 0xFFFF00FFu) box.setPixel(x, y, shot.pixel(0, 0));
    // The box is drawn at 0,0, which lands at 10,10 because of the earlier translate. p.end()
    // comes before save so the file holds all the drawing.
    p.drawImage(0, 0, box);
    p.end();
    EXPECT_TRUE(shot.save(ScreenshotPath("Skin_messagebox.png")));
}

// Here the canvas itself is the key colour. The test passes only if DrawFrame reports 1 and the
// frame leaves the top-left corner as key.
TEST_F(SkinLookTest, LoginDialog) {
    const int W = 380, H = 268;
    QImage shot(W, H, QImage::Format_RGB32);
    shot.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&shot);
    // DrawFrame returning 1 is treated as success.
    EXPECT_EQ(Img("\\picfile\\dialog\\BK_Login.bmp")->DrawFrame(&p, 0, 0, W, H, 10, 130, 10, 50),
              1);
    ThreePart(p, "\\picfile\\Button\\Btn_mini_normal.bmp", QRect(W - 68, 0, 34, 24));
    ThreePart(p, "\\picfile\\Button\\Btn_close_on.bmp", QRect(W - 34, 0, 34, 24));
    // x0 centres a 240-wide form: (380 - 240) / 2 = 70, so the password field spans x 130..309.
    const int x0 = (W - 240) / 2;
    Text(p, QRect(x0, 140, 270, 26), QStringLiteral("用户名：店长"), 12, QColor(0x32, 0x32, 0x32));
    Text(p, QRect(x0, 171, 60, 22), QStringLiteral("密  码："), 12, QColor(0x32, 0x32, 0x32));
    Field(p, QRect(x0 + 60, 171, 180, 22), QStringLiteral("••••••"), true);
    // Draws the 13 x 13 cell that starts at x 39 of the checkbox strip.
    CSkinDraw::DrawBitmapPart(&p, QRect(x0 + 60, H - 64, 13, 13),
                              CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath(
                                  "\\picfile\\radio_png\\Graph_ChexBox.bmp")),
                              QRect(39, 0, 13, 13));
    Text(p, QRect(x0 + 77, H - 65, 100, 14), QStringLiteral("记住密码"), 12, Qt::black);
    Text(p, QRect(W - 120, H - 70, 80, 26), QStringLiteral("找回密码"), 12,
         CSkinDraw::FromColorRef(0xD4601C));
    Button(p, QRect(W - 120, H - 38, 100, 30), "\\picfile\\SourceFile\\btn_login_normal.bmp",
           QStringLiteral("登录"));
    p.end();
    // Only the corner is checked; the saved screenshot keeps the key colour where the window
    // region would cut.
    EXPECT_EQ(shot.pixel(0, 0), 0xFFFF00FFu);
    EXPECT_TRUE(shot.save(ScreenshotPath("Skin_login.png")));
}

TEST_F(SkinLookTest, MainWindowFrameAndTabs) {
    const int W = 850, H = 600;
    QImage shot(W, H, QImage::Format_RGB32);
    shot.fill(QColor(0xFF, 0x00, 0xFF));
    QPainter p(&shot);
    // The white client area, inset 6 pixels, is filled before the frame so the frame covers its
    // edge.
    p.fillRect(QRect(6, 6, W - 12, H - 12), Qt::white);
    EXPECT_EQ(Img("\\picfile\\main\\mainFrame.bmp")->DrawFrame(&p, 0, 0, W, H, 10, 5, 240, 48), 1);
    CSkinDraw::DrawAlphaBitmap(
        &p, CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath("\\picfile\\Big.bmp")),
        QRect(8, 7, 20, 20), CSkinDraw::KeyColor());
    Text(p, QRect(35, 10, 300, 16), QStringLiteral("VeltraneBrivo"), 14, QColor(0x5A, 0x5A, 0x5A));
    Text(p, QRect(15, H - 22, 300, 16), QStringLiteral("版本号：1.1.0.0"), 14,
         QColor(0x5A, 0x5A, 0x5A));
    // Caption buttons, right to left.
    int right = W - 2;
    // Caption buttons are 28 wide, each placed left of the previous one. right starts at W-2 =
    // 848, so close covers 820..847, max 792..819 and min 764..791, leaving right at 764.
    for (const char* b :
         {"\\picfile\\main\\btn_close_normal.bmp", "\\picfile\\Button\\btn_max_normal.bmp",
          "\\picfile\\Button\\btn_min_normal.bmp"}) {
        ThreePart(p, b, QRect(right - 28, 2, 28, 21));
        right -= 28;
    }
    // The settings button sits 5 pixels left of the minimise button: 764 - 5 - 58 = 701.
    ThreePart(p, "\\picfile\\Button\\btn_set_on.bmp", QRect(right - 5 - 58, 3, 58, 22));
    // The logo button goes another 5 + 80 pixels further left, from 616 to 695.
    ThreePart(p, "\\picfile\\Button\\qq_logo_normal.bmp",
              QRect(right - 5 - 58 - 5 - 80, 3, 80, 22));
    // The tab strip: back, then the tabs from the last to the first, the current one on top.
    const QRect strip(6, 40, W - 11, 37);
    // Tabs are drawn in strip coordinates. restore undoes the translate before the page area is
    // drawn.
    p.save();
    p.translate(strip.topLeft());
    // The white fill sits under the tab background frame, so any area that frame leaves undrawn
    // stays white.
    p.fillRect(QRect(0, 0, strip.width(), strip.height()), Qt::white);
    Img("\\picfile\\main\\tab_back.bmp")
        ->DrawFrame(&p, 0, 0, strip.width(), strip.height(), 5, 25, 5, 1);
    // Each tab has a label plus the icon paths for its normal and selected states.
    struct Tab {
        const char* name;
        const char* normal;
        const char* selected;
    };
    const Tab tabs[] = {{"收入", "\\picfile\\Picture\\Tabctrl_In_normal.bmp",
                         "\\picfile\\Picture\\Tabctrl_In_on.bmp"},
                        {"支出", "\\picfile\\Picture\\Tabctrl_out_normal.bmp",
                         "\\picfile\\Picture\\Tabctrl_out_on.bmp"},
                        {"报表", "\\picfile\\Picture\\Tabctrl_report_normal.bmp",
                         "\\picfile\\Picture\\Tabctrl_report_on.bmp"},
                        {"设置", "\\picfile\\Picture\\Tabctrl_set_normal.bmp",
                         "\\picfile\\Picture\\Tabctrl_set_on.bmp"}};
    // Tab 0 is selected. Tab 2 gets the hover frame and dark text.
    const int current = 0, hot = 2;
    auto drawTab = [&](int i) {
        // Tabs are 157 wide but spaced 121 apart, so each overlaps its right neighbour by 36
        // pixels. Drawing from last to first lays each tab over the one to its right. Redrawing
        // current afterwards puts it above both neighbours.
        const QRect s(121 * i, 0, 157, strip.height());
        const bool sel = i == current;
        // The first tab has its own frame pair. The others use down, over or normal, and selection
        // wins over hover.
        const char* frame = i == 0 ? (sel ? "\\picfile\\main\\tab_main_down.bmp"
                                          : "\\picfile\\main\\tab_main_normal.bmp")
                                   : (sel        ? "\\picfile\\main\\tab_other_down.bmp"
                                      : i == hot ? "\\picfile\\main\\tab_other_over.bmp"
                                                 : "\\picfile\\main\\tab_other_normal.bmp");
        // s.bottom() + 1 gives the exclusive bottom, which equals the strip height.
        Img(frame)->DrawFrameTransparent(&p, s.left(), s.top(), s.left() + s.width(),
                                         s.bottom() + 1, 30, 5, 30, 5);
        // The icon is framed into x 30..52 and y 5..26 of the tab, with small fixed slice values.
        Img(sel ? tabs[i].selected : tabs[i].normal)
            ->DrawFrameTransparent(&p, s.left() + 30, s.top() + 5, s.left() + 53, s.top() + 27, 1,
                                   5, 1, 5);
        // The label starts 60 pixels into the tab. It is bold, dark for the selected or hot tab
        // and grey otherwise.
        Text(p, QRect(s.left() + 60, 0, 70, strip.height()), QString::fromUtf8(tabs[i].name), 14,
             sel || i == hot ? QColor(0x32, 0x32, 0x32) : QColor(0x82, 0x82, 0x82), true);
    };
    // Runs from the last tab to the first so overlaps stack as described above.
    for (int i = 3; i >= 0; --i) drawTab(i);
    drawTab(current);
    p.restore();
    // The page area with a panel and a saved banner, as the entry page shows them.
    p.fillRect(QRect(6, 77, W - 11, H - 32 - 77), QColor(0xFA, 0xFA, 0xFA));
    // The panel runs from y 300 to H-40 = 560. The saved banner sits inside it at y 302..360,
    // inset one pixel more on each side.
    Img("\\picfile\\dialog\\income_down_bg.bmp")
        ->DrawFrame(&p, 16, 300, W - 15, H - 40, 6, 6, 6, 6);
    Img("\\picfile\\dialog\\income_save_ok_bg.bmp")
        ->DrawFrame(&p, 17, 302, W - 16, 360, 0, 0, 0, 0);
    // Positions are measured from W/2 = 425: the text background starts at 339, the tick at 355
    // and the text at 375.
    Img("\\picfile\\Button\\save_ok_font_bg.bmp")->DrawTransparent(&p, W / 2 - 86, 308);
    Img("\\picfile\\Picture\\save_ok.bmp")->DrawTransparent(&p, W / 2 - 100 + 30, 312);
    Text(p, QRect(W / 2 - 50, 308, 160, 25), QStringLiteral("成功保存至收入清单"), 14,
         QColor(0x32, 0x32, 0x32));
    // The project and date fields are 150 x 30 at y 101. Their text is inset 7 pixels.
    ThreePart(p, "\\picfile\\Button\\project_normal.bmp", QRect(82, 101, 150, 30));
    Text(p, QRect(89, 101, 120, 30), QStringLiteral("卖货收款"), 13, QColor(0x50, 0x50, 0x50));
    ThreePart(p, "\\picfile\\Button\\date_on.bmp", QRect(352, 101, 150, 30));
    Text(p, QRect(359, 101, 120, 30), QStringLiteral("2024-05-18"), 13, QColor(0x50, 0x50, 0x50));
    ThreePart(p, "\\picfile\\Button\\saveBTN_normal.bmp", QRect(634, 240, 150, 32));
    Img("\\picfile\\SourceFile\\mainTittle.bmp")->DrawTransparent(&p, 380, 400);
    p.end();
    // The main frame must leave the top-left corner as key, as in the login dialog.
    EXPECT_EQ(shot.pixel(0, 0), 0xFFFF00FFu);
    EXPECT_TRUE(shot.save(ScreenshotPath("Skin_mainwindow.png")));
}

TEST_F(SkinLookTest, PopupsMenuCalendarAndSettings) {
    // This shot has no key check; only the screenshot is saved.
    QImage shot(560, 300, QImage::Format_RGB32);
    shot.fill(QColor(0xF5, 0xF5, 0xF5));
    QPainter p(&shot);
    // A popup list framed by the eight pieces, as the suggestion list draws it.
    {
        const QRect r(10, 10, 160, 150);
        p.save();
        p.translate(r.topLeft());
        const int W = r.width(), H = r.height();
        p.fillRect(QRect(0, 0, W, H), QColor(0xFA, 0xFA, 0xFA));
        // Draws a cached bitmap with the given colour as transparent. The corners and sides use
        // the magenta key, while the top and bottom middle pieces use black.
        auto piece = [&](const char* path, const QRect& dst, const QColor& key) {
            CSkinDraw::DrawAlphaBitmap(&p, CSkinImageCache::GetInstance()->GetBitmap(path), dst,
                                       key);
        };
        const QColor magenta = CSkinDraw::KeyColor(), black(0, 0, 0);
        piece("\\picfile\\dialog\\frame_topleft.bmp", QRect(0, 0, 8, 26), magenta);
        piece("\\picfile\\dialog\\frame_topright.bmp", QRect(W - 8, 0, 8, 26), magenta);
        // The top middle piece spans from 8 to W-8, between the two 8-wide top corners.
        piece("\\picfile\\dialog\\frame_topmid.bmp", QRect(8, 0, W - 16, 26), black);
        piece("\\picfile\\dialog\\frame_bottomleft.bmp", QRect(0, H - 40, 8, 40), magenta);
        piece("\\picfile\\dialog\\frame_bottomright.bmp", QRect(W - 8, H - 40, 8, 40), magenta);
        // The bottom middle starts at x 4 rather than 8 and ends at W-8. Because it is drawn after
        // the bottom-left piece, it lies over that piece's columns 4..7.
        piece("\\picfile\\dialog\\frame_bottommid.bmp", QRect(4, H - 40, W - 12, 40), black);
        // The sides run from 26 down to H-40 (26 + H-66), meeting the bottom pieces.
        piece("\\picfile\\dialog\\frame_leftmid.bmp", QRect(0, 26, 5, H - 66), magenta);
        piece("\\picfile\\dialog\\frame_rightmid.bmp", QRect(W - 5, 26, 5, H - 66), magenta);
        const QStringList rows = {QStringLiteral("卖货收款"), QStringLiteral("进货付款"),
                                  QStringLiteral("房租水电"), QStringLiteral("员工工资")};
        for (int i = 0; i < rows.size(); ++i) {
            // Rows are 26 tall from y 6. The four rows reach y 110, which is exactly where the
            // bottom pieces start (H-40 = 110).
            const QRect row(1, 6 + 26 * i, W - 2, 26);
            // Row 1 uses one image and every other row another. Only rows 1 and 2 are actually
            // drawn with a background.
            const QPixmap sel = CSkinDraw::LoadImageBitmap(
                CSkinDraw::ProgramPath(i == 1 ? "\\picfile\\Picture\\ComSelet_on.bmp"
                                              : "\\picfile\\Picture\\ComSelet_press.bmp"));
            // The source is trimmed by 2 pixels at the left, top and bottom and 4 at the right
            // before it is stretched into the row.
            if (i == 1 || i == 2)
                CSkinDraw::DrawBitmapPart(&p, row.adjusted(1, 0, -1, 0), sel,
                                          QRect(2, 2, sel.width() - 6, sel.height() - 4));
            Text(p, row.adjusted(6, 0, 0, 0), rows[i], 12,
                 i == 1 ? Qt::white : QColor(0x50, 0x50, 0x50));
            // The row's close icon sits 20 pixels from its right edge and 7 pixels down.
            if (i == 1 || i == 2)
                Img("\\picfile\\Picture\\Btn_close_ComSelect.png")
                    ->DrawImage(&p, row.right() - 20, row.top() + 7);
        }
        p.restore();
    }
    // The skinned popup menu background with a hot item and a separator.
    {
        const QRect r(190, 10, 150, 120);
        // right() + 1 and bottom() + 1 give the exclusive edges 340 and 130.
        Img("\\picfile\\main\\menu_item_background.bmp")
            ->DrawFrameTransparent(&p, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 30, 6, 6,
                                   6);
        // Empty entries mark separators.
        const QStringList items = {QStringLiteral("剪贴"), QString(),
                                   QStringLiteral("复制"), QString(),
                                   QStringLiteral("粘帖"), QStringLiteral("全部选择")};
        // Items start at 16 and are 24 tall; separators are 7. The rows stack as 16, 40, 47, 71,
        // 78 and 102, so the last item ends at 126, under the menu's bottom of 130.
        int y = r.top() + 6;
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].isEmpty()) {
                ThreePart(p, "\\picfile\\main\\menu_sep.bmp",
                          QRect(r.left() + 3, y, r.width() - 6, 7), 5);
                y += 7;
                continue;
            }
            // Item 2 gets the hot background. Item 0's text is grey. Text starts 32 pixels in.
            if (i == 2)
                ThreePart(p, "\\picfile\\main\\menu_item_hot.bmp",
                          QRect(r.left() + 3, y, r.width() - 6, 24), 5);
            Text(p, QRect(r.left() + 32, y, 100, 24), items[i], 12,
                 i == 0 ? QColor(0x80, 0x80, 0x80) : Qt::black);
            y += 24;
        }
    }
    // Calendar cells.
    {
        const QRect r(360, 10, 190, 150);
        ThreePart(p, "\\picfile\\activenote\\clrWeekyNormal.bmp", r, 4);
        // Integer division gives cw = 190 / 7 = 27, so seven columns cover 189 of the 190 pixels.
        const int cw = r.width() / 7;
        const char* heads[] = {"日", "一", "二", "三", "四", "五", "六"};
        for (int c = 0; c < 7; ++c) {
            const QRect h(r.left() + c * cw + 1, r.top() + 1, cw - 1, 23);
            // Columns 0 and 6 use the weekend header background.
            ThreePart(p,
                      (c == 0 || c == 6) ? "\\picfile\\activenote\\clrWeekyHeadBg.bmp"
                                         : "\\picfile\\activenote\\clrDayHeadBg.bmp",
                      h, 4);
            Text(p, h, QString::fromUtf8(heads[c]), 12, CSkinDraw::FromColorRef(0x937A62), false,
                 Qt::AlignCenter);
        }
        // Cells sit 40 apart below a 25-pixel header, so three rows end at top + 145, inside the
        // 150-pixel rect. For example, d = 9 falls in column 2, row 1, at x 415, y 76, and uses
        // the selected background; d = 12 uses the today background.
        for (int d = 0; d < 21; ++d) {
            const QRect cell(r.left() + (d % 7) * cw + 1, r.top() + 25 + (d / 7) * 40 + 1, cw - 1,
                             39);
            const char* bg = d == 9    ? "\\picfile\\activenote\\clrSelBg.bmp"
                             : d == 12 ? "\\picfile\\activenote\\clrTodayBg.BMP"
                                       : "\\picfile\\activenote\\clrBg.bmp";
            ThreePart(p, bg, cell.adjusted(1, 1, -1, -1), 4);
            // The day number goes in the cell's top-left. The rect is inset 3 pixels and cut 20
            // from the bottom.
            Text(p, cell.adjusted(3, 3, 0, -20), QString::number(d + 1), 12,
                 CSkinDraw::FromColorRef(0x785A46));
        }
        // The outline is drawn last so it sits over the cell edges.
        p.setPen(QColor(0xB2, 0xB2, 0xB2));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // Settings centre tasks and the guidance bubble.
    {
        const QRect title(10, 175, 300, 40);
        Img("\\picfile\\setcenter_title.bmp")
            ->DrawFrame(&p, title.left(), title.top(), title.right() + 1, title.bottom() + 1, 5, 5,
                        5, 5);
        const QStringList tasks = {QStringLiteral("商品管理"), QStringLiteral("客户管理"),
                                   QStringLiteral("数据备份")};
        for (int i = 0; i < 3; ++i) {
            // Items are 30 tall but stepped 29 apart, so neighbours share a row. The first item's
            // top row, 214, is also the title's last row.
            const QRect item(10, 214 + 29 * i, 170, 30);
            // The first item uses the checked look with white text.
            const char* img = i == 0   ? "\\picfile\\setcenter_task_item_checked.bmp"
                              : i == 1 ? "\\picfile\\setcenter_task_item_on.bmp"
                                       : "\\picfile\\setcenter_task_item.bmp";
            Img(img)->DrawFrame(&p, item.left(), item.top(), item.right() + 1, item.bottom() + 1,
                                10, 5, 10, 5);
            Text(p, item.adjusted(10, 0, 0, 0), tasks[i], 14,
                 i == 0 ? Qt::white : QColor(0x5C, 0x5C, 0x5C), true);
        }
        const QPixmap bubble = CSkinDraw::LoadImageBitmap(
            CSkinDraw::ProgramPath("\\picfile\\SourceFile\\MsgLeadUP.bmp"));
        // The bubble is sliced into nine pieces. The left corners are 32 wide, the right ones 15;
        // the top band is 30 tall, the bottom one 15. The middle spans b.width() - 47 = 183, and
        // 32 + 183 + 15 = 230. The sides span b.height() - 45 = 55, and 30 + 55 + 15 = 100.
        const QRect b(320, 180, 230, 100);
        const int BW = bubble.width(), BH = bubble.height();
        auto nine = [&](const QRect& d, const QRect& s) {
            CSkinDraw::DrawAlphaBitmapPart(&p, bubble, d, s, CSkinDraw::KeyColor());
        };
        nine(QRect(b.left(), b.top(), 32, 30), QRect(0, 0, 32, 30));
        // b.right() - 14 = 535, so the 15-pixel right column ends on b.right() = 549.
        nine(QRect(b.right() - 14, b.top(), 15, 30), QRect(BW - 15, 0, 15, 30));
        nine(QRect(b.left(), b.bottom() - 14, 32, 15), QRect(0, BH - 15, 32, 15));
        nine(QRect(b.right() - 14, b.bottom() - 14, 15, 15), QRect(BW - 15, BH - 15, 15, 15));
        nine(QRect(b.left() + 32, b.top(), b.width() - 47, 30), QRect(32, 0, BW - 47, 30));
        nine(QRect(b.left() + 32, b.bottom() - 14, b.width() - 47, 15),
             QRect(32, BH - 15, BW - 47, 15));
        nine(QRect(b.left(), b.top() + 30, 32, b.height() - 45), QRect(0, 30, 32, BH - 45));
        nine(QRect(b.right() - 14, b.top() + 30, 15, b.height() - 45),
             QRect(BW - 15, 30, 15, BH - 45));
        nine(QRect(b.left() + 32, b.top() + 30, b.width() - 47, b.height() - 45),
             QRect(32, 30, BW - 47, BH - 45));
        Img("\\picfile\\Picture\\Pic_msglead.png")->DrawImage(&p, b.left() + 8, b.top() + 14);
        Text(p, QRect(b.left() + 30, b.top() + 14, 190, 18),
             QStringLiteral("如需录入商品明细，请点此处."), 13, Qt::black);
        // The button sits 12 pixels in from the bubble's bottom-right corner, at x 467, y 247. The
        // next line centres its text over the same rect.
        ThreePart(p, "\\picfile\\Button\\saveBTN_noFont_normal.bmp",
                  QRect(b.right() - 12 - 70, b.bottom() - 12 - 20, 70, 20));
        Text(p, QRect(b.right() - 12 - 70, b.bottom() - 32, 70, 20), QStringLiteral("我知道了"), 12,
             Qt::white, false, Qt::AlignCenter);
    }
    p.end();
    EXPECT_TRUE(shot.save(ScreenshotPath("Skin_popups.png")));
}
