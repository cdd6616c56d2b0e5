/*
 * Tests CDrawEffects: per-pixel colour arithmetic and its random numbers, rectangle fills chosen
 * by effect number, blending and mask shadows on QImage, state bitmaps whose key colour turns
 * transparent, and borders and styled lines. Pixels are compared as 0xRRGGBB.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "CDrawEffects.h"

namespace {

// RGB32 makes every pixel opaque, so pixels compare by colour alone.
QImage Canvas(int w, int h, QColor c = Qt::white) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Drops the alpha byte, which RGB32 always sets to 0xFF.
quint32 Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

}  // namespace

TEST(DrawEffects, PixelOperations) {
    // Pure red gives grey 76 in each channel, that is 76 × 0x010101; pure green gives 149.
    EXPECT_EQ(CDrawEffects::GrayPixel(0xFF0000), 76u * 0x010101u);
    EXPECT_EQ(CDrawEffects::GrayColor(TipRgb(0, 255, 0)), TipRgb(149, 149, 149));
    EXPECT_EQ(CDrawEffects::InvertPixel(0x123456), 0xEDCBA9u);
    // A factor of 0.5 halves each channel (0x80 to 0x40); factors of 1.0 or below 0 leave the
    // pixel unchanged.
    EXPECT_EQ(CDrawEffects::DarkenPixel(0x808080, 0.5), 0x404040u);
    EXPECT_EQ(CDrawEffects::DarkenPixel(0x808080, 1.0), 0x808080u);
    EXPECT_EQ(CDrawEffects::DarkenPixel(0x808080, -0.1), 0x808080u);
    // Lightening moves toward white by the factor: 128 + 0.25 × 127 ≈ 160 = 0xA0. A factor of 1.0
    // reaches white.
    EXPECT_EQ(CDrawEffects::LightenPixel(0x808080, 0.25), 0xA0A0A0u);
    EXPECT_EQ(CDrawEffects::LightenPixel(0xF0F0F0, 1.0), 0xFFFFFFu);
    EXPECT_EQ(CDrawEffects::LightenPixel(0x808080, 0), 0x808080u);
    // Half of 255 is 127.5, which comes out as 0x7F in red and in blue.
    EXPECT_EQ(CDrawEffects::MixPixels(0xFF0000, 0.5, 0x0000FF, 0.5), 0x7F007Fu);
    CDrawEffects e;
    int top = 0;
    // Over 100000 draws, Rand stays within 0..32767 and goes above 32000, so it covers nearly its
    // whole range.
    for (int i = 0; i < 100000; ++i) {
        const int r = e.Rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        top = std::max(top, r);
    }
    EXPECT_GT(top, 32000);
}

TEST(DrawEffects, FillsOnTinyAndNormalRectangles) {
    CDrawEffects e;
    const COLORREF red = TipRgb(255, 0, 0), blue = TipRgb(0, 0, 255), green = TipRgb(0, 255, 0);
    // Effect 0 and the out-of-range numbers -1, 16 and 99 all fill solid in the first colour. The
    // fill covers exactly x 2..11 and y 2..6, so (12,6) stays white.
    for (int effect : {0, -1, 16, 99}) {
        QImage img = Canvas(20, 10);
        QPainter p(&img);
        e.FillRectEffect(p, effect, QRect(2, 2, 10, 5), red, green, blue, 5, 5);
        p.end();
        EXPECT_EQ(Rgb(img, 2, 2), 0xFF0000u) << effect;
        EXPECT_EQ(Rgb(img, 11, 6), 0xFF0000u) << effect;
        EXPECT_EQ(Rgb(img, 12, 6), 0xFFFFFFu) << effect;
    }
    // Gradients: 64 bands, the last one short of the end colour; narrow ones skip empty bands.
    QImage img = Canvas(128, 4);
    {
        QPainter p(&img);
        // From black to white over 128 pixels, each of the 64 bands is 2 pixels wide. x = 64 is
        // band 32, 32 × 255 / 64 = 127.5, read as 0x7F. The last band is 63 × 255 / 64 ≈ 251 =
        // 0xFB.
        e.FillRectEffect(p, 1, QRect(0, 0, 128, 4), 0x000000, 0, TipRgb(255, 255, 255), 0, 0);
    }
    EXPECT_EQ(Rgb(img, 0, 0), 0u);
    EXPECT_EQ(Rgb(img, 127, 3), 0xFBFBFBu);
    EXPECT_EQ(Rgb(img, 64, 0), 0x7F7F7Fu);
    img = Canvas(10, 4);
    {
        QPainter p(&img);
        // Effect 3 starts dark at x = 0 (0x2F is 12 × 255 / 64 ≈ 47), is bright at x 4 and 5, and
        // is dark again at x 9.
        e.FillRectEffect(p, 3, QRect(0, 0, 10, 4), 0x000000, 0, TipRgb(255, 255, 255), 0, 0);
    }
    // Five pixels for 64 bands: the first pixel takes band 12.
    EXPECT_EQ(Rgb(img, 0, 0), 0x2F2F2Fu);
    EXPECT_GT(Rgb(img, 4, 0) & 0xFF, 0xC0u);
    EXPECT_GT(Rgb(img, 5, 0) & 0xFF, 0xC0u);
    EXPECT_LT(Rgb(img, 9, 0) & 0xFF, 0x40u);

    // Patterned effects stay inside their rectangle on every size; too small ones are solid.
    for (int effect = 7; effect <= 15; ++effect) {
        for (const QSize size :
             {QSize(1, 1), QSize(5, 40), QSize(40, 1), QSize(6, 2), QSize(7, 3), QSize(60, 30)}) {
            QImage c = Canvas(size.width() + 4, size.height() + 4, Qt::black);
            QPainter p(&c);
            e.FillRectEffect(p, effect, QRect(QPoint(2, 2), size), red, green, blue, 5, 5);
            p.end();
            for (int x = 0; x < c.width(); ++x) {
                EXPECT_EQ(Rgb(c, x, 0), 0u);
                EXPECT_EQ(Rgb(c, x, c.height() - 1), 0u);
            }
            // Of the sizes tried, 1×1, 5×40 and 40×1 count as too small. 6×2 and larger are
            // patterned, so their corner is not compared.
            if (size.width() < 6 || size.height() < 2) {
                EXPECT_EQ(Rgb(c, 2, 2), 0xFF0000u) << effect;
            }
        }
    }
    // Granularity 0: effect 9 is a clean shade from end (bottom) toward begin (top).
    QImage shade = Canvas(20, 256);
    {
        QPainter p(&shade);
        // White at the top, black at the bottom, with a grey middle colour. Row 255 must be
        // exactly black, and columns 0 and 19 match on a row, so the shade runs only vertically.
        e.FillRectEffect(p, 9, QRect(0, 0, 20, 256), TipRgb(255, 255, 255), TipRgb(128, 128, 128),
                         0x000000, 0, 0);
    }
    EXPECT_GT(Rgb(shade, 5, 0) & 0xFF, 0xF0u);
    EXPECT_EQ(Rgb(shade, 5, 255), 0u);
    EXPECT_EQ(Rgb(shade, 0, 100), Rgb(shade, 19, 100));
}

TEST(DrawEffects, BlendsAndShadows) {
    QImage dst = Canvas(10, 10, QColor(0, 0, 200));
    const QImage src = Canvas(10, 10, QColor(200, 0, 0));
    QImage a = dst;
    // The last argument is the source's percentage: 100 copies the red 200, and 0 leaves the blue.
    CDrawEffects::BlendRect(a, 0, 0, 10, 10, src, 0, 0, 100);
    EXPECT_EQ(Rgb(a, 5, 5), 0xC80000u);
    a = dst;
    CDrawEffects::BlendRect(a, 0, 0, 10, 10, src, 0, 0, 0);
    EXPECT_EQ(Rgb(a, 5, 5), 0x0000C8u);
    a = dst;
    // The rectangle from x = -5, y = 8 is clipped to the image. Rows 8 and 9 get half of each
    // colour, 200 / 2 = 100 = 0x64 in red and blue; row 7 stays untouched.
    CDrawEffects::BlendRect(a, -5, 8, 30, 30, src, 0, 0, 50);  // clipped, no write outside
    EXPECT_EQ(Rgb(a, 0, 9), 0x640064u);
    EXPECT_EQ(Rgb(a, 0, 7), 0x0000C8u);

    QImage translucent(10, 10, QImage::Format_ARGB32);
    translucent.fill(QColor(200, 0, 0, 0));
    translucent.setPixelColor(1, 1, QColor(200, 0, 0, 255));
    a = dst;
    // Each pixel uses the source's own alpha: the opaque pixel (1,1) replaces the blue, and the
    // transparent ones leave it.
    CDrawEffects::BlendByAlpha(a, 0, 0, 10, 10, translucent, 0, 0);
    EXPECT_EQ(Rgb(a, 1, 1), 0xC80000u);
    EXPECT_EQ(Rgb(a, 2, 2), 0x0000C8u);

    // Mask shadow: black in the mask darkens fully, white leaves, grey halves.
    QImage mask = Canvas(10, 10, Qt::white);
    mask.setPixelColor(2, 2, Qt::black);
    mask.setPixelColor(3, 3, QColor(128, 128, 128));
    a = Canvas(10, 10, QColor(100, 100, 100));
    CDrawEffects::DrawMaskShadow(a, 0, 0, 10, 10, mask, false, 0, 0);
    EXPECT_EQ(Rgb(a, 2, 2), 0u);
    // Under black, 100 becomes 0; under grey 128 it becomes 50 = 0x32; under white it stays 0x64.
    EXPECT_EQ(Rgb(a, 3, 3), 0x323232u);
    EXPECT_EQ(Rgb(a, 5, 5), 0x646464u);
    // There is one factor per pixel of the 30 × 30 area, indexed y × 30 + x. The mask here is all
    // black, shrunk with a blur of 6.
    const auto f = CDrawEffects::MakeShadowFactors(30, 30, Canvas(30, 30, Qt::black), true, 6, 6);
    ASSERT_EQ(f.size(), 900u);
    EXPECT_GT(f[0], 0.95);                      // corners lie mostly outside the shrunk mask
    EXPECT_LT(f[15 * 30 + 15], 0.01);           // the middle is dark
    EXPECT_GT(f[15 * 30 + 3], f[15 * 30 + 8]);  // soft edge
    a = Canvas(5, 5);
    // At (3,3), a 10 × 10 shadow mostly falls outside the 5 × 5 image. The call is made with no
    // result compared.
    CDrawEffects::DrawMaskShadow(a, 3, 3, 10, 10, mask, true, 4, 4);  // partly outside
}

TEST(DrawEffects, StateBitmaps) {
    CDrawEffects e;
    QImage src = Canvas(4, 4, QColor(200, 100, 40));
    src.setPixelColor(0, 0, QColor(255, 0, 255));
    const COLORREF key = TipRgb(255, 0, 255);
    // The flags pick the state, as the numbers show. 0x1 is grey. 0x2 takes three quarters (200 to
    // 150 = 0x96). 0x4 takes five quarters (200 to 250 = 0xFA). 0x8 is the last colour passed.
    // 0x8000 inverts (255 − 200 = 55 = 0x37), and it is applied after greying when combined.
    const struct {
        unsigned flags;
        quint32 expect;
    } cases[] = {
        {0, 0xC86428},
        {0x1, CDrawEffects::GrayPixel(0xC86428)},
        {0x2, 0x964B1E},
        {0x4, 0xFA7D32},
        {0x8, 0x00FF00},
        {0x8000, 0x379BD7},
        {0x1 | 0x8000, CDrawEffects::InvertPixel(CDrawEffects::GrayPixel(0xC86428))},
    };
    for (const auto& c : cases) {
        const QImage out = e.CreateStateBitmap(src, 4, 4, c.flags, true, key, TipRgb(0, 255, 0));
        EXPECT_EQ(out.pixel(2, 2) & 0xFFFFFFu, c.expect) << c.flags;
        // The key-coloured pixel at (0,0) comes out fully transparent, and the others stay opaque.
        EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0) << c.flags;
        EXPECT_EQ(qAlpha(out.pixel(1, 1)), 255) << c.flags;
    }
    // Drawn in a state with a blurred shadow beside it.
    QImage canvas = Canvas(30, 30);
    QPainter p(&canvas);
    // The red 5 × 5 image is drawn grey at (2,2) with a shadow offset by 4 and blurred by 7. So
    // (13,13), beyond the image, is darkened, while the far corner (29,0) stays white after the
    // two list-item draws.
    e.DrawBitmapState(p, 2, 2, 10, 10, Canvas(5, 5, Qt::red), false, 0, 0x1 | 0x200, true, 4, 4, 7,
                      7, 0x808080);
    e.DrawImageListItem(p, 0, 0, 5, 5, Canvas(10, 5), 5, 5, 5, false, 0, 0, false, 0, 0, 0, 0, 0);
    e.DrawImageListItem(p, 0, 0, 5, 5, Canvas(10, 5), 0, 0, 5, false, 0, 0, false, 0, 0, 0, 0, 0);
    p.end();
    EXPECT_EQ(Rgb(canvas, 5, 5), CDrawEffects::GrayPixel(0xFF0000));
    EXPECT_LT(Rgb(canvas, 13, 13) & 0xFF, 0xFFu);  // the shadow
    EXPECT_EQ(Rgb(canvas, 29, 0), 0xFFFFFFu);
}

TEST(DrawEffects, BordersAndLines) {
    QImage img = Canvas(20, 20);
    QPainter p(&img);
    // The arguments after the colours are the style, then the width. Style 1 draws the left and
    // top in the first colour and the right and bottom in the second; the inside is untouched.
    CDrawEffects::DrawBorderRect(p, QRect(0, 0, 20, 20), TipRgb(255, 0, 0), TipRgb(0, 0, 255), 1,
                                 1);
    CDrawEffects::DrawBorderRect(p, QRect(0, 0, 20, 20), 0, 0, 0, 3);  // style 0: nothing
    CDrawEffects::DrawBorderRect(p, QRect(0, 0, 20, 20), 0, 0, 1, 0);  // width 0: nothing
    p.end();
    EXPECT_EQ(Rgb(img, 0, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 10, 0), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 19, 10), 0x0000FFu);
    EXPECT_EQ(Rgb(img, 10, 19), 0x0000FFu);
    EXPECT_EQ(Rgb(img, 10, 10), 0xFFFFFFu);
    img = Canvas(20, 20);
    p.begin(&img);
    // Style 6 gives a double border and a double line: the second line of the line lies two rows
    // below, at y = 12.
    CDrawEffects::DrawBorderRect(p, QRect(0, 0, 20, 20), 0, 0, 6, 1);
    CDrawEffects::DrawStyledLine(p, 0, 10, 19, 10, TipRgb(0, 128, 0), 6, 1);
    p.end();
    EXPECT_EQ(Rgb(img, 2, 5), 0u);  // the inner line of the double border
    EXPECT_EQ(Rgb(img, 1, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 8, 10), 0x008000u);
    EXPECT_EQ(Rgb(img, 8, 12), 0x008000u);  // the second line of a double line
}
