// The skin image, the process-wide image cache, the paint buffer, and the generated skin tree.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include "CMemPaintDC.h"
#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

const QRgb kKey = 0xFFFF00FF;

// Writes an image into the program folder under "testimg/" and answers its relative path.
QString WriteImage(const QString& name, const QImage& image, const char* format) {
    const QString full = TestProgramFolder() + QStringLiteral("testimg/") + name;
    QDir().mkpath(QFileInfo(full).absolutePath());
    EXPECT_TRUE(image.save(full, format)) << qPrintable(full);
    return QStringLiteral("\\testimg\\") + QString(name).replace(u'/', u'\\');
}

QImage Solid(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

QImage Canvas(int w, int h, QRgb colour = 0xFF101010) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(colour);
    return img;
}

class SkinImageCacheTest : public ::testing::Test {
protected:
    void TearDown() override { CSkinImageCache::ReleaseInstance(); }
    CSkinImageCache* cache() { return CSkinImageCache::GetInstance(); }
};

}  // namespace

TEST_F(SkinImageCacheTest, SamePathGivesSameObjectWithoutReadingAgain) {
    const QString rel = WriteImage("same.bmp", Solid(8, 6, 0xFF3366AA), "BMP");
    CSkinImage* first = cache()->GetImage(rel);
    const QPixmap bitmap = cache()->GetBitmap(rel);
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(first->GetWidth(), 8);
    EXPECT_EQ(first->GetHeight(), 6);
    // The file is gone; a second request must still be served from memory.
    ASSERT_TRUE(QFile::remove(TestProgramFolder() + "testimg/same.bmp"));
    EXPECT_EQ(cache()->GetImage(rel), first);
    EXPECT_EQ(cache()->GetBitmap(rel).cacheKey(), bitmap.cacheKey());
}

TEST_F(SkinImageCacheTest, MissingFileIsCachedEmptyAndNotRetried) {
    const QString rel = QStringLiteral("\\testimg\\later.bmp");
    EXPECT_TRUE(cache()->GetBitmap(rel).isNull());
    CSkinImage* empty = cache()->GetImage(rel);
    QImage target = Canvas(4, 4);
    QPainter p(&target);
    EXPECT_EQ(empty->Draw(&p, 0, 0), 0);
    EXPECT_EQ(empty->DrawImage(&p, 0, 0), 0);
    EXPECT_EQ(empty->DrawFrame(&p, 0, 0, 4, 4, 1, 1, 1, 1), 0);
    p.end();
    // The file appears afterwards: the cache keeps its empty image for the whole run.
    WriteImage("later.bmp", Solid(3, 3, 0xFF00FF00), "BMP");
    EXPECT_TRUE(cache()->GetBitmap(rel).isNull());
    EXPECT_EQ(cache()->GetImage(rel), empty);
}

TEST_F(SkinImageCacheTest, LetterCaseMakesSeparateEntriesThatBothLoad) {
    WriteImage("Case/Pic_OK.png", Solid(5, 5, 0xFF20A040), "PNG");
    CSkinImage* exact = cache()->GetImage(QStringLiteral("\\testimg\\Case\\Pic_OK.png"));
    CSkinImage* other = cache()->GetImage(QStringLiteral("\\TESTIMG\\case\\pic_ok.PNG"));
    EXPECT_NE(exact, other);
    EXPECT_TRUE(exact->IsValid());
    EXPECT_TRUE(other->IsValid());
}

TEST_F(SkinImageCacheTest, RemoveAndReleaseForgetImages) {
    const QString rel = WriteImage("gone.bmp", Solid(2, 2, 0xFF0000FF), "BMP");
    cache()->GetImage(rel);
    EXPECT_TRUE(cache()->Remove(rel));
    EXPECT_FALSE(cache()->Remove(rel));
    CSkinImageCache* before = cache();
    CSkinImageCache::ReleaseInstance();
    EXPECT_NE(CSkinImageCache::GetInstance(), nullptr);
    (void)before;
}

TEST(SkinImage, LoadsByExtension) {
    struct Case {
        const char* name;
        const char* format;
        bool loads, hasBitmap, hasImage;
    };
    const Case cases[] = {
        {"a.bmp", "BMP", true, true, false},      // bitmap only
        {"b.BMP", "BMP", true, true, false},      // extension in any case
        {"c.png", "PNG", true, false, true},      // image only until a bitmap is asked for
        {"d.jpg", "JPEG", true, true, true},      // both at once
        {"e.jpeg", "JPEG", false, false, false},  // four-letter extension: not loaded
        {"f.gif", "PNG", false, false, false},
        {"g.bmp", "PNG", true, true, true},  // another format under a ".bmp" name
    };
    for (const Case& c : cases) {
        const QString rel = WriteImage(c.name, Solid(6, 4, 0xFF406080), c.format);
        CSkinImage image;
        EXPECT_EQ(image.Load(TestProgramFolder() + rel.mid(1).replace(u'\\', u'/')), c.loads)
            << c.name;
        EXPECT_EQ(image.HasBitmap(), c.hasBitmap) << c.name;
        EXPECT_EQ(image.IsValid(), c.hasImage) << c.name;
        EXPECT_EQ(image.GetWidth(), c.loads ? 6 : 0) << c.name;
    }
}

TEST(SkinImage, BitmapDrawsOpaqueOrKeyedImageDrawsWithAlpha) {
    QImage source = Solid(4, 4, 0xFF2040C0);
    source.setPixel(1, 1, kKey);
    const QString rel = WriteImage("keyed.bmp", source, "BMP");
    CSkinImage bmp;
    ASSERT_TRUE(bmp.Load(TestProgramFolder() + rel.mid(1).replace(u'\\', u'/')));

    QImage target = Canvas(4, 4);
    QPainter p(&target);
    EXPECT_EQ(bmp.DrawImage(&p, 0, 0), 0);  // a bitmap-only file has no decoded image
    EXPECT_EQ(bmp.Draw(&p, 0, 0), 1);
    p.end();
    EXPECT_EQ(target.pixel(1, 1), kKey);  // opaque copy keeps the key colour

    target = Canvas(4, 4);
    p.begin(&target);
    EXPECT_EQ(bmp.DrawTransparent(&p, 0, 0), 1);
    p.end();
    EXPECT_EQ(target.pixel(1, 1), 0xFF101010u);  // key left out
    EXPECT_EQ(target.pixel(2, 2), 0xFF2040C0u);

    // A PNG whose bitmap was never made: drawn through its decoded form with alpha, answer 0.
    QImage alpha(2, 2, QImage::Format_ARGB32);
    alpha.fill(qRgba(255, 255, 255, 0));
    alpha.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const QString prel = WriteImage("alpha.png", alpha, "PNG");
    CSkinImage png;
    ASSERT_TRUE(png.Load(TestProgramFolder() + prel.mid(1).replace(u'\\', u'/')));
    target = Canvas(2, 2);
    p.begin(&target);
    EXPECT_EQ(png.DrawTransparent(&p, 0, 0), 0);
    p.end();
    EXPECT_FALSE(png.HasBitmap());
    EXPECT_EQ(target.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(1, 1), 0xFF101010u);
}

TEST(SkinImage, NineSliceKeepsCornersAndStretchesTheRest) {
    // 30 x 30: 10-pixel corner squares red, green, blue, yellow; edges grey; centre white.
    QImage src = Solid(30, 30, 0xFFFFFFFF);
    QPainter sp(&src);
    sp.fillRect(0, 0, 30, 10, QColor(0x80, 0x80, 0x80));
    sp.fillRect(0, 20, 30, 10, QColor(0x80, 0x80, 0x80));
    sp.fillRect(0, 0, 10, 30, QColor(0x80, 0x80, 0x80));
    sp.fillRect(20, 0, 10, 30, QColor(0x80, 0x80, 0x80));
    sp.fillRect(0, 0, 10, 10, Qt::red);
    sp.fillRect(20, 0, 10, 10, Qt::green);
    sp.fillRect(20, 20, 10, 10, Qt::blue);
    sp.fillRect(0, 20, 10, 10, Qt::yellow);
    sp.end();
    const QString rel = WriteImage("nine.bmp", src, "BMP");
    CSkinImage image;
    ASSERT_TRUE(image.Load(TestProgramFolder() + rel.mid(1).replace(u'\\', u'/')));

    QImage target = Canvas(100, 60);
    QPainter p(&target);
    EXPECT_EQ(image.DrawFrame(&p, 0, 0, 100, 60, 10, 10, 10, 10), 1);
    p.end();
    EXPECT_EQ(target.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(9, 9), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(90, 0), 0xFF00FF00u);
    EXPECT_EQ(target.pixel(99, 59), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(0, 50), 0xFFFFFF00u);
    EXPECT_EQ(target.pixel(50, 5), 0xFF808080u);   // top edge
    EXPECT_EQ(target.pixel(95, 30), 0xFF808080u);  // right edge
    EXPECT_EQ(target.pixel(50, 30), 0xFFFFFFFFu);  // centre
    EXPECT_EQ(target.pixel(10, 10), 0xFFFFFFFFu);

    // Corner sizes 0: the whole picture stretched as one centre piece.
    target = Canvas(60, 60);
    p.begin(&target);
    EXPECT_EQ(image.DrawFrame(&p, 0, 0, 60, 60, 0, 0, 0, 0), 1);
    p.end();
    EXPECT_EQ(target.pixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(57, 57), 0xFF0000FFu);
    EXPECT_EQ(target.pixel(30, 30), 0xFFFFFFFFu);
}

TEST(SkinImage, TransparentNineSliceLeavesTheKeyOut) {
    QImage src = Solid(12, 12, 0xFF3060A0);
    src.setPixel(0, 0, kKey);
    src.setPixel(11, 11, kKey);
    const QString rel = WriteImage("frame.bmp", src, "BMP");
    CSkinImage image;
    ASSERT_TRUE(image.Load(TestProgramFolder() + rel.mid(1).replace(u'\\', u'/')));
    QImage target = Canvas(40, 30);
    QPainter p(&target);
    EXPECT_EQ(image.DrawFrameTransparent(&p, 0, 0, 40, 30, 4, 4, 4, 4), 1);
    p.end();
    EXPECT_EQ(target.pixel(0, 0), 0xFF101010u);
    EXPECT_EQ(target.pixel(39, 29), 0xFF101010u);
    EXPECT_EQ(target.pixel(20, 15), 0xFF3060A0u);
}

TEST(SkinDraw, ThreePartKeepsTheCaps) {
    // 30 wide: columns 0-9 red, 10-19 white, 20-29 blue; drawn 100 wide keeps 10-pixel caps.
    QImage src = Solid(30, 4, 0xFFFFFFFF);
    QPainter sp(&src);
    sp.fillRect(0, 0, 10, 4, Qt::red);
    sp.fillRect(20, 0, 10, 4, Qt::blue);
    sp.end();
    QImage target = Canvas(100, 8);
    QPainter p(&target);
    CSkinDraw::DrawThreePartBitmap(&p, QPixmap::fromImage(src), QRect(0, 0, 100, 8),
                                   CSkinDraw::KeyColor(), 255, 10);
    p.end();
    EXPECT_EQ(target.pixel(9, 4), 0xFFFF0000u);
    EXPECT_EQ(target.pixel(10, 4), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(89, 4), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(90, 4), 0xFF0000FFu);
}

TEST(SkinDraw, BlendAndColorRef) {
    EXPECT_EQ(CSkinDraw::BlendColor(Qt::black, Qt::white, 128).rgb(), 0xFF7F7F7Fu);
    EXPECT_EQ(CSkinDraw::BlendColor(Qt::black, Qt::white, 0).rgb(), 0xFF000000u);
    // A COLORREF is 0x00BBGGRR: the hovered frame colour 0xFFC757 is light blue.
    EXPECT_EQ(CSkinDraw::FromColorRef(0xFFC757).rgb(), 0xFF57C7FFu);
}

TEST(MemPaintDC, BuffersTheClipBoxAndCopiesItOnce) {
    QImage target = Canvas(50, 40, 0xFF000000);
    QPainter p(&target);
    p.setClipRect(QRect(10, 5, 20, 20));
    p.setBackground(QColor(0x11, 0x22, 0x33));
    {
        CMemPaintDC dc(&p);
        EXPECT_TRUE(dc.IsBuffered());
        EXPECT_EQ(dc.rect(), QRect(10, 5, 20, 20));
        dc->fillRect(QRect(15, 10, 5, 5), Qt::white);  // target coordinates
        // Nothing reaches the target before the buffer goes out of scope.
        EXPECT_EQ(target.pixel(16, 11), 0xFF000000u);
    }
    p.end();
    EXPECT_EQ(target.pixel(16, 11), 0xFFFFFFFFu);
    EXPECT_EQ(target.pixel(11, 6), 0xFF112233u);   // filled with the background colour
    EXPECT_EQ(target.pixel(40, 30), 0xFF000000u);  // outside the clip box: untouched
}

// Every image path written in the program's sources exists in the generated skin tree
// (exactly, or in another letter case, which the loaders fall back to).
TEST(GeneratedSkin, EveryImagePathInTheSourcesExists) {
    ASSERT_TRUE(LinkGeneratedSkin()) << "build the skin_images target first";
    const QRegularExpression literal(QStringLiteral(
        R"re((?:\\\\|/)((?:picfile|Skin2)(?:(?:\\\\|/)[A-Za-z0-9_.]+)+\.(?:bmp|BMP|png|jpg)))re"));
    int checked = 0;
    QStringList missing;
    for (const char* dir : {"ui", "common", "tooltip", "shell", "bookkeeping", "settings",
                            "reports", "app", "upgrade2"}) {
        QDirIterator it(QStringLiteral(TQB_SOURCE_DIR "/") + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();) {
                QString rel = m.next().captured(1);
                rel.replace(QStringLiteral("\\\\"), QStringLiteral("/"));
                ++checked;
                if (!QFileInfo::exists(CSkinDraw::ProgramPath(rel)))
                    missing << rel + QStringLiteral(" (") + it.fileName() + u')';
            }
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(missing.join(u'\n'));
}

// The images whose geometry the windows rely on have the sizes they are drawn at.
TEST(GeneratedSkin, SizesThatLayoutsRelyOn) {
    ASSERT_TRUE(LinkGeneratedSkin());
    struct Case {
        const char* path;
        int w, h;
    };
    const Case cases[] = {
        {"\\picfile\\radio_png\\Graph_ChexBox.bmp", 65, 13},
        {"\\picfile\\radio_png\\3.png", 13, 13},
        {"\\picfile\\Picture\\Report_btn_normal.bmp", 10, 7},
        {"\\picfile\\Picture\\Pic_face.bmp", 20, 20},
        {"\\picfile\\Button\\open_close_normal.bmp", 28, 21},
        {"\\picfile\\main\\tab_main_down.bmp", 157, 37},
        {"\\picfile\\Picture\\Tabctrl_In_on.bmp", 23, 22},
        {"\\picfile\\dialog\\BK_Login.bmp", 380, 268},
        {"\\picfile\\SourceFile\\mainTittle.bmp", 89, 95},
    };
    for (const Case& c : cases) {
        QImage img(CSkinDraw::ProgramPath(QString::fromLatin1(c.path)));
        EXPECT_EQ(img.size(), QSize(c.w, c.h)) << c.path;
    }
    // Shapes are cut with the colour key: a corner of the login frame is magenta.
    QImage login(CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\dialog\\BK_Login.bmp")));
    EXPECT_EQ(login.pixel(0, 0), kKey);
}
