/*
 * Exercises CCommonUtil against real files, images, widgets and windows: program folder and
 * versions, file permissions and byte I/O, text parsing, and key-colour bitmap drawing with alpha.
 * It also covers gradients and colour maths, BMP output, corner masks, parent-background grabs and
 * window effects. Images are built in memory by canvas() and stripes(), and files live in a
 * TestFolder. Expected pixels are derived from the sizes the tests pick. The last test saves a
 * sample picture through ScreenshotPath.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "CCommonUtil.h"
#include "CPlatform.h"
#include "TestFolder.h"

namespace {

// Magenta, passed as the key colour: pixels of this colour are left out when drawing and cut from
// corner regions.
const QColor kKey(255, 0, 255);

// ARGB32, so pixelColor() comparisons are exact and alpha is kept.
QImage canvas(int w, int h, const QColor& fill = Qt::white) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(fill);
    return image;
}

// A picture made of vertical stripes, one colour per run of columns.
QImage stripes(const QList<QPair<int, QColor>>& runs, int height) {
    // The image width is the sum of the run widths, e.g. runs {1, key}, {1, red} give a
    // 2-pixel-wide image.
    int width = 0;
    for (const auto& r : runs) width += r.first;
    QImage image = canvas(width, height);
    QPainter p(&image);
    int x = 0;
    for (const auto& r : runs) {
        p.fillRect(x, 0, r.first, height, r.second);
        x += r.first;
    }
    return image;
}

}  // namespace

TEST(UtilFiles, ProgramFolderAndVersions) {
    CCommonUtil util;
    const QString folder = CPlatform::ProgramFolder();
    // GetExeDir has no trailing slash, while ProgramFolder ends with one, and passing true gives
    // the same text.
    EXPECT_EQ(util.GetExeDir() + '/', folder);
    EXPECT_EQ(util.GetExeDir(true), util.GetExeDir());
    EXPECT_EQ(util.GetFileVersion(), CPlatform::BuildVersion());
    TestFolder dir;
    ASSERT_TRUE(dir.write("plain.dll", "no version in here"));
    // A file with no version data and a file that does not exist both give an empty string.
    EXPECT_EQ(util.GetFileVersion(dir.file("plain.dll")), "");
    EXPECT_EQ(util.GetFileVersion(dir.file("missing.dll")), "");
    QString name, detail;
    // Returns 1 on success, fills a non-blank name, and ends the detail text with a newline.
    EXPECT_EQ(util.GetOsVersionText(&name, &detail), 1);
    EXPECT_FALSE(name.trimmed().isEmpty());
    EXPECT_TRUE(detail.endsWith('\n'));
}

TEST(UtilFiles, ClearReadOnlyKeepsTheOtherPermissions) {
    CCommonUtil util;
    TestFolder dir;
    ASSERT_TRUE(dir.write("data.info", "x"));
    QFile f(dir.file("data.info"));
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup));
    util.ClearReadOnly(dir.file("data.info"));
    // Only the write bit is added: the owner's exec bit and the group's read bit set before
    // survive.
    EXPECT_EQ(f.permissions() & (QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup),
              QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup);
    // A missing path is left alone and no file is created.
    util.ClearReadOnly(dir.file("missing"));  // nothing happens
    EXPECT_FALSE(QFile::exists(dir.file("missing")));
}

TEST(UtilFiles, BytesAtAnOffset) {
    CCommonUtil util;
    TestFolder dir;
    const QString path = dir.file("bytes.bin");
    // Mode "wb" with offset -1 writes from the start, and "r+b" at offset 1 overwrites "el" in
    // place, giving "hXYlo".
    EXPECT_EQ(util.WriteFileBytes(path, "hello", 5, "wb", -1), 5);
    EXPECT_EQ(util.WriteFileBytes(path, "XY", 2, "r+b", 1), 2);
    EXPECT_EQ(dir.read("bytes.bin"), "hXYlo");
    char buffer[8] = {};
    EXPECT_EQ(util.ReadFileBytes(path, buffer, 3, 2), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "Ylo");
    // Asking for 8 bytes returns the 5 actually read. A missing file, or a folder that does not
    // exist, gives -1.
    EXPECT_EQ(util.ReadFileBytes(path, buffer, 8, -1), 5);
    EXPECT_EQ(util.ReadFileBytes(dir.file("missing"), buffer, 3, 0), -1);
    EXPECT_EQ(util.WriteFileBytes(dir.file("no/folder/x"), "x", 1, "wb", -1), -1);
}

TEST(UtilText, DatesPricesQuotesAndSelfClosingTags) {
    CCommonUtil util;
    // Single-digit month, day and hour are accepted, and a date alone gives midnight.
    EXPECT_EQ(util.ParseDateTimeText("2024-3-5 8:09:10"),
              QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    EXPECT_EQ(util.ParseDateTimeText("2024-03-05"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_FALSE(util.ParseDateTimeText("garbage").isValid());

    struct Price {
        QString text, price;
    };
    // The first marker wins, the number must be followed by the closing unit character, and text
    // without the marker or without that unit gives "0.0".
    for (const Price& c : {Price{QString::fromUtf8("格价：12.5元"), "12.5"},
                           Price{QString::fromUtf8("商品 格价：3元 另有 格价：9元"), "3"},
                           Price{QString::fromUtf8("价格12元"), "0.0"},
                           Price{QString::fromUtf8("格价：12.5"), "0.0"}})
        EXPECT_EQ(util.ExtractPriceText(c.text), c.price) << c.text.toStdString();

    const QString html = R"(<a name="x" price="1"><b name="y" price="12.5" />)";
    // The key is searched from the anchor's position, so the price="1" before name="y" is skipped.
    EXPECT_EQ(util.ExtractQuotedValue(html, R"(name="y")", R"(price=")"), "12.5");
    EXPECT_EQ(util.ExtractQuotedValue(html, "missing", R"(price=")"), "");
    EXPECT_EQ(util.ExtractQuotedValue(html, R"(name="y")", "nokey"), "");
    // The key may start where the anchor starts, and with no closing quote the rest of the text is
    // returned.
    EXPECT_EQ(util.ExtractQuotedValue(R"(v="open)", "v", R"(v=")"), "open");

    QString xml = R"(<r><a x="1"/><b>t</b><a x="1"/><c/></r>)";
    util.RemoveSelfClosingTags(&xml);
    // Every self-closing tag is removed, including repeats, while elements with content stay.
    EXPECT_EQ(xml, "<r><b>t</b></r>");
    QString none = "<r><b>t</b></r>";
    util.RemoveSelfClosingTags(&none);
    EXPECT_EQ(none, "<r><b>t</b></r>");
}

TEST(UtilImages, LoadingDetectsTheFormatFromTheContent) {
    CCommonUtil util;
    TestFolder dir;
    QImage png = canvas(7, 5, Qt::red);
    ASSERT_TRUE(png.save(dir.file("skin.bmp"), "PNG"));  // a PNG under another name
    // The file holds PNG data under a .bmp name, so loading must go by the content.
    const QImage loaded = util.LoadImageBitmap(dir.file("skin.bmp"));
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(util.GetBitmapSize(loaded), QSize(7, 5));
    EXPECT_EQ(util.GetBitmapPixel(loaded, 3, 3), QColor(Qt::red));
    // A null image reads as black rather than failing.
    EXPECT_EQ(util.GetBitmapPixel(QImage(), 0, 0), QColor(0, 0, 0));
    EXPECT_TRUE(util.LoadImageBitmap(dir.file("missing.png")).isNull());
    ASSERT_TRUE(dir.write("broken.png", "not an image"));
    EXPECT_TRUE(util.LoadImageBitmap(dir.file("broken.png")).isNull());
}

TEST(UtilImages, KeyColourIsLeftOutAndAlphaBlends) {
    CCommonUtil util;
    const QImage bitmap = stripes({{1, kKey}, {1, Qt::red}}, 1);
    QImage target = canvas(8, 4);
    {
        QPainter p(&target);
        // The 2x1 bitmap is stretched to 4x2, so each source column covers two target columns and
        // two rows.
        util.DrawAlphaBitmap(&p, bitmap, QRect(0, 0, 4, 2), kKey, 255);
        util.DrawAlphaBitmap(&p, bitmap, QRect(4, 2, 4, 2), kKey, 128);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::white));  // key: the canvas shows
    EXPECT_EQ(target.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(2, 0), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(3, 1), QColor(Qt::red));
    // At alpha 128 the key column still leaves the canvas untouched.
    EXPECT_EQ(target.pixelColor(4, 2), QColor(Qt::white));
    const QColor half = target.pixelColor(7, 3);  // red at half strength over white
    EXPECT_EQ(half.red(), 255);
    // Red over white keeps red at 255 while green and blue fall to about half.
    EXPECT_NEAR(half.green(), 127, 2);

    // Black as the key colour, and a part of the bitmap.
    const QImage dark = stripes({{2, Qt::black}, {2, Qt::blue}}, 2);
    QImage t2 = canvas(4, 4);
    {
        QPainter p(&t2);
        // Source columns 1 and 2 (black, then blue) are stretched over the 4x4 target, and the
        // black half counts as key.
        util.DrawAlphaBitmapPart(&p, dark, QRect(0, 0, 4, 4), QRect(1, 0, 2, 2), Qt::black, 255);
    }
    EXPECT_EQ(t2.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(t2.pixelColor(3, 3), QColor(Qt::blue));
}

TEST(UtilImages, ThreePartDrawingKeepsTheCaps) {
    CCommonUtil util;
    const QImage bitmap = stripes({{10, Qt::red}, {10, Qt::green}, {10, Qt::blue}}, 6);
    QImage target = canvas(120, 20);
    {
        QPainter p(&target);
        // With caps of 10 the 30-pixel bitmap keeps its red and blue ends at native width. Only
        // the green middle stretches across target x 20 to 99, and the height is stretched to the
        // 10 rows.
        util.DrawThreePartBitmap(&p, bitmap, QRect(10, 5, 100, 10), kKey, 255, 10);
    }
    struct Probe {
        int x;
        QColor colour;
    };
    for (const Probe& c :
         {Probe{9, Qt::white}, Probe{10, Qt::red}, Probe{19, Qt::red}, Probe{20, Qt::green},
          Probe{99, Qt::green}, Probe{100, Qt::blue}, Probe{109, Qt::blue}, Probe{110, Qt::white}})
        EXPECT_EQ(target.pixelColor(c.x, 10), c.colour) << c.x;
    // Row 4 is above the target rectangle (y 5 to 14), and row 14 is its last row.
    EXPECT_EQ(target.pixelColor(50, 4), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(50, 14), QColor(Qt::green));

    // The vertical form along the height.
    QImage tall = bitmap.transformed(QTransform().rotate(90));
    QImage t2 = canvas(20, 120);
    {
        QPainter p(&t2);
        util.DrawThreePartBitmapV(&p, tall, QRect(5, 10, 10, 100), kKey, 255, 10);
    }
    // Rows 10 and 109 are the first and last target rows, so they must show the bitmap's first and
    // last rows.
    EXPECT_EQ(t2.pixelColor(10, 10), tall.pixelColor(0, 0));
    EXPECT_EQ(t2.pixelColor(10, 60), QColor(Qt::green));
    EXPECT_EQ(t2.pixelColor(10, 109), tall.pixelColor(0, 29));
}

TEST(UtilImages, GradientBandsRunFromStartTowardsEnd) {
    CCommonUtil util;
    QImage target = canvas(4, 256);
    {
        QPainter p(&target);
        // 256 rows in 128 bands of two rows. The expected values fit start + (end - start) * band
        // / 128, truncated, e.g. green in band 127: 255 * 127 / 128 = 253.
        util.FillGradient(&p, true, QRect(0, 0, 4, 256), QColor(0, 0, 0), QColor(128, 255, 64));
    }
    EXPECT_EQ(target.pixelColor(2, 0), QColor(0, 0, 0));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(0, 0, 0));  // band 0 is two rows high
    EXPECT_EQ(target.pixelColor(2, 2), QColor(1, 1, 0));
    EXPECT_EQ(target.pixelColor(2, 255), QColor(127, 253, 63));  // band 127, the last one shown
    QImage across = canvas(128, 1);
    {
        QPainter p(&across);
        util.FillGradient(&p, false, QRect(0, 0, 128, 1), QColor(200, 0, 0), QColor(72, 0, 0));
    }
    EXPECT_EQ(across.pixelColor(0, 0), QColor(200, 0, 0));
    // 128 columns give one column per band, and the channel falls: 200 + (72 - 200) * 127 / 128 =
    // 73.
    EXPECT_EQ(across.pixelColor(127, 0), QColor(73, 0, 0));
}

TEST(UtilImages, BlendAndColourRefs) {
    CCommonUtil util;
    struct Case {
        QColor a, b;
        int weight;
        QColor expected;
    };
    const Case cases[] = {
        {QColor(0, 0, 0), QColor(255, 255, 255), 128, QColor(0x7F, 0x7F, 0x7F)},
        {QColor(10, 20, 30), QColor(200, 200, 200), 0, QColor(10, 20, 30)},
        {QColor(10, 20, 30), QColor(200, 200, 200), 256, QColor(10, 20, 30)},  // modulo 256
        {QColor(0, 0, 0), QColor(255, 0, 255), 255, QColor(254, 0, 254)},
    };
    for (const Case& c : cases) EXPECT_EQ(util.BlendColor(c.a, c.b, c.weight), c.expected);
    // The low byte becomes red and the high byte blue.
    EXPECT_EQ(CCommonUtil::FromColorRef(0x57C7FF), QColor(0xFF, 0xC7, 0x57));
    EXPECT_EQ(CCommonUtil::FromColorRef(0xFF00FF), kKey);
}

TEST(UtilImages, BitmapFilesAre32BitBottomUp) {
    CCommonUtil util;
    TestFolder dir;
    QImage image = canvas(3, 2);
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(2, 1, Qt::blue);
    ASSERT_EQ(util.SaveBitmapToFile(image, dir.file("shot.bmp")), 0);
    const QByteArray raw = dir.read("shot.bmp");
    // A 54-byte header, then 3 x 2 pixels of 4 bytes each with no row padding. Byte 10 is the
    // pixel data offset and byte 28 the bit count.
    ASSERT_EQ(raw.size(), 54 + 3 * 2 * 4);
    EXPECT_TRUE(raw.startsWith("BM"));
    EXPECT_EQ(raw[10], char(54));
    EXPECT_EQ(raw[28], char(32));
    // The first stored row is the bottom one: its last pixel is blue (B, G, R, A).
    EXPECT_EQ(raw.mid(54 + 8, 4), QByteArray("\xFF\x00\x00\xFF", 4));
    EXPECT_EQ(raw.mid(54 + 12, 4), QByteArray("\x00\x00\xFF\xFF", 4));
    const QImage back(dir.file("shot.bmp"));
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(2, 1), QColor(Qt::blue));
    // Returns 0 when saved and 1 when the file cannot be opened.
    EXPECT_EQ(util.SaveBitmapToFile(image, dir.file("no/folder/x.bmp")), 1);
}

TEST(UtilRegions, CornerPixelsOfTheKeyColourAreCut) {
    CCommonUtil util;
    QImage painted = canvas(100, 80);
    for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 79), QPoint(99, 79), QPoint(50, 40)})
        painted.setPixelColor(p, kKey);
    // The four corner pixels hold the key colour and are cut. The key pixel at the centre stays
    // because it is outside the corner squares, so the area is exactly four pixels short.
    const QRegion region = util.CornerRegion(painted, QSize(100, 80), kKey, 0);
    for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 79), QPoint(99, 79)})
        EXPECT_FALSE(region.contains(p)) << p.x() << ',' << p.y();
    EXPECT_TRUE(region.contains(QPoint(50, 40)));  // outside the corner squares
    EXPECT_TRUE(region.contains(QPoint(1, 0)));
    qint64 area = 0;
    for (const QRect& r : region) area += qint64(r.width()) * r.height();
    EXPECT_EQ(area, 100 * 80 - 4);

    // A rounded corner cut from a larger key area, with a small corner size.
    QImage round = canvas(40, 40);
    {
        QPainter p(&round);
        p.fillRect(0, 0, 6, 6, kKey);
    }
    const QRegion small = util.CornerRegion(round, QSize(40, 40), kKey, 4);
    // With corner size 4, only key pixels inside the 4x4 square are cut, although the key area is
    // 6x6.
    EXPECT_FALSE(small.contains(QPoint(3, 3)));
    EXPECT_TRUE(small.contains(QPoint(5, 5)));  // beyond the 4-pixel square

    QWindow window;
    window.resize(100, 80);
    util.SetCornerRegion(&window, painted, kKey);
    // The mask set on the window equals what CornerRegion gives for the window's size with 0 as
    // the last argument.
    EXPECT_EQ(window.mask(), region);
    util.SetCornerRegion(nullptr, painted, kKey);
    // A null window is ignored, and an empty rectangle gives a null copy.
    EXPECT_TRUE(util.CopyDCRect(painted, QRect()).isNull());
    EXPECT_EQ(util.CopyDCRect(painted, QRect(0, 0, 2, 2)).pixelColor(0, 0), kKey);
}

namespace {
// Fills itself with one colour and paints a yellow band over the top 12 rows, so grabs can tell
// the band from the body.
class Painted : public QWidget {
public:
    QColor colour;
    explicit Painted(QColor c) : colour(c) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colour);
        p.fillRect(0, 0, width(), 12, Qt::yellow);  // a band at the top
    }
};
}  // namespace

TEST(UtilWidgets, ParentBackgroundUnderAChild) {
    CCommonUtil util;
    Painted parent(Qt::darkCyan);
    parent.resize(200, 100);
    QWidget child(&parent);
    child.setGeometry(10, 10, 30, 20);
    // The parent must be shown so its painting can be grabbed.
    parent.show();

    const QImage grabbed = util.GrabParentBkgnd(&child);
    ASSERT_EQ(grabbed.size(), QSize(30, 20));
    // The child sits at (10, 10), so grabbed row 0 is parent row 10 in the yellow band, and row 2
    // is parent row 12, just below it.
    EXPECT_EQ(grabbed.pixelColor(5, 0), QColor(Qt::yellow));    // parent row 10
    EXPECT_EQ(grabbed.pixelColor(5, 2), QColor(Qt::darkCyan));  // parent row 12
    EXPECT_EQ(util.CopyParentBkgnd(&child).size(), QSize(30, 20));
    const QImage lower = util.CopyParentBkgndRect(&child, QRect(0, 0, 10, 4));
    ASSERT_EQ(lower.size(), QSize(10, 4));
    EXPECT_EQ(lower.pixelColor(0, 0), QColor(Qt::darkCyan));  // taken from parent row 12
    // A widget with no parent has no background to grab and gives a null image.
    EXPECT_TRUE(util.GrabParentBkgnd(&parent).isNull());

    QWidget second(&parent);
    second.setGeometry(50, 50, 10, 10);
    // Each direct child moves by the same offset, whatever its position.
    util.OffsetChildren(&parent, -5, -3);
    EXPECT_EQ(child.pos(), QPoint(5, 7));
    EXPECT_EQ(second.pos(), QPoint(45, 47));
    EXPECT_EQ(util.FindPopupChild(&parent), nullptr);
    util.InvalidateChildren(&parent);
}

TEST(UtilWidgets, SeeThroughToggleAndAnimation) {
    CCommonUtil util;
    QWindow window;
    window.resize(60, 40);
    // The first call applies the alpha as opacity, 128/255, and the second call on the same window
    // restores full opacity. Both return 1, while a null window returns 0.
    EXPECT_EQ(util.SetLayeredAlpha(&window, 128), 1);
    EXPECT_NEAR(window.opacity(), 128 / 255.0, 0.01);
    EXPECT_EQ(util.SetLayeredAlpha(&window, 128), 1);  // the second call turns it off
    EXPECT_DOUBLE_EQ(window.opacity(), 1.0);
    EXPECT_EQ(util.SetLayeredAlpha(nullptr, 10), 0);

    constexpr quint32 kHide = 0x10000, kBlend = 0x80000, kSlideLeft = 0x40000 | 0x1;
    QElapsedTimer clock;
    clock.start();
    // The call blocks for at least the duration. After a slide the window is visible and no mask
    // is left on it.
    EXPECT_EQ(util.AnimateWindow(&window, 150, kSlideLeft), 1);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.mask().isEmpty());
    // A hiding blend leaves the window hidden with its opacity back at 1.0, so a later show is not
    // faded.
    EXPECT_EQ(util.AnimateWindow(&window, 100, kHide | kBlend), 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_DOUBLE_EQ(window.opacity(), 1.0);
    EXPECT_EQ(util.AnimateWindow(nullptr, 100, kBlend), 0);
}

TEST(UtilImages, SkinSample) {
    // A button-like strip, a gradient and a rounded window drawn the way the skin does,
    // saved for a look.
    CCommonUtil util;
    // The button is drawn on a key-coloured canvas, so its outside corners count as transparent
    // when drawn.
    QImage button = canvas(30, 24, kKey);
    {
        QPainter p(&button);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(QColor(0x4A, 0x90, 0xD9));
        p.setPen(QColor(0x2F, 0x6D, 0xB5));
        p.drawRoundedRect(QRect(0, 0, 29, 23), 6, 6);
    }
    QImage shot = canvas(240, 120);
    {
        QPainter p(&shot);
        util.FillGradient(&p, true, QRect(0, 0, 240, 120), QColor(0xFA, 0xFA, 0xFA),
                          QColor(0xD8, 0xE6, 0xF5));
        // Drawn with 8-pixel caps at full alpha, then narrower at alpha 160, over a vertical
        // gradient.
        util.DrawThreePartBitmap(&p, button, QRect(20, 20, 200, 24), kKey, 255, 8);
        util.DrawThreePartBitmap(&p, button, QRect(20, 60, 120, 24), kKey, 160, 8);
        util.DrawIconSquare(&p, QIcon(QPixmap::fromImage(canvas(16, 16, Qt::darkGreen))), 160, 60,
                            24);
    }
    // Pixel (20, 20) is the top-left corner of the first button, which is key in the source, so
    // the gradient must show there.
    EXPECT_NE(shot.pixelColor(20, 20), kKey);  // the rounded corner shows the background
    EXPECT_EQ(shot.pixelColor(170, 70), QColor(Qt::darkGreen));
    // Inside the first button's stretched middle, at full alpha, so the fill colour comes through
    // unchanged.
    EXPECT_EQ(shot.pixelColor(100, 30), QColor(0x4A, 0x90, 0xD9));
    EXPECT_TRUE(shot.save(ScreenshotPath("common_skin_sample.png")));
}
