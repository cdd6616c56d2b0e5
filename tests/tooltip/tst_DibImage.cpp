/*
 * Tests CDibImage, a bitmap held in one block: a 40-byte header, the palette, then rows padded to
 * four bytes with the top row stored last. It covers the sizes Create computes, pixel writes and
 * their bounds, drawing with a painter, grey and tinted palettes, copying, and the exact bytes of
 * a saved BMP file.
 */
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include "CDibImage.h"
#include "TestFolder.h"

TEST(DibImage, CreateSizes) {
    // Each case gives the expected row width, palette count and block size. For example, 10 pixels
    // at 4 bits is 5 bytes, padded to 8; 16 entries of 4 bytes make 64; the total is 40 + 64 + 3 ×
    // 8 = 128.
    const struct {
        int w, h, bits, line, palette, total;
    } cases[] = {
        {10, 3, 8, 12, 256, 40 + 1024 + 36},
        {10, 3, 1, 4, 2, 40 + 8 + 12},
        {10, 3, 4, 8, 16, 40 + 64 + 24},
        {10, 3, 24, 32, 0, 40 + 96},
        {1, 1, 32, 4, 0, 44},
    };
    for (const auto& c : cases) {
        CDibImage dib;
        ASSERT_NE(dib.Create(c.w, c.h, quint16(c.bits)), nullptr);
        EXPECT_EQ(dib.GetLineWidth(), c.line);
        EXPECT_EQ(dib.GetPaletteCount(), c.palette);
        EXPECT_EQ(dib.GetTotalSize(), c.total);
        EXPECT_EQ(dib.GetBits() - reinterpret_cast<const uchar*>(dib.Block().constData()),
                  40 + 4 * c.palette);
    }
    CDibImage empty;
    // Zero width fails, and so does 100000 × 100000 at 32 bits (40 GB). The calls that follow run
    // on an image with no block, and saving it fails.
    EXPECT_EQ(empty.Create(0, 5, 8), nullptr);
    EXPECT_EQ(empty.Create(100000, 100000, 32), nullptr);
    EXPECT_EQ(empty.GetBits(), nullptr);
    empty.SetPixelIndex(0, 0, 1);
    empty.Fill(3);
    EXPECT_FALSE(empty.SaveBmp(TestFolder().file("x.bmp")));
}

TEST(DibImage, PixelsPaletteAndDraw) {
    CDibImage dib;
    dib.Create(10, 3, 8);
    dib.SetGrayPalette();
    EXPECT_EQ(dib.PaletteEntry(0), qRgb(0, 0, 0));
    EXPECT_EQ(dib.PaletteEntry(100), qRgb(100, 100, 100));
    EXPECT_EQ(dib.PaletteEntry(255), qRgb(255, 255, 255));
    dib.Fill(7);
    dib.SetPixelIndex(0, 0, 200);  // top row: the last row of the block
    dib.SetPixelIndex(10, 0, 1);   // outside: nothing
    dib.SetPixelIndex(-1, 2, 1);
    // Row 0 is stored last: with 3 rows of 12 bytes, it starts at 2 × 12 = 24.
    EXPECT_EQ(dib.GetBits()[2 * 12], 200);
    EXPECT_EQ(dib.GetBits()[0], 7);
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter p(&canvas);
        dib.Draw(p, 2, 1);
    }
    // Drawn at (2,1), pixel (0,0) lands at (2,1). The 10-wide image ends at x = 11, so (12,1)
    // keeps the red.
    EXPECT_EQ(canvas.pixel(2, 1), qRgb(200, 200, 200));
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(7, 7, 7));
    EXPECT_EQ(canvas.pixel(12, 1), qRgb(255, 0, 0));

    dib.TintPalette(TipRgb(255, 0, 0), 150);  // as 100: every entry becomes the colour
    for (int i : {0, 17, 255}) EXPECT_EQ(dib.PaletteEntry(i), qRgb(255, 0, 0));
    CDibImage copy;
    copy.Copy(dib);
    // Copy gives an identical block, header and palette included.
    EXPECT_EQ(copy.Block(), dib.Block());

    CDibImage small;
    small.Create(2, 2, 1);
    small.SetGrayPalette();
    EXPECT_EQ(small.PaletteEntry(0), qRgb(0, 0, 0));
    EXPECT_EQ(small.PaletteEntry(1), qRgb(255, 255, 255));
}

TEST(DibImage, SaveBmpBytes) {
    CDibImage dib;
    dib.Create(10, 3, 8);
    dib.SetGrayPalette();
    dib.Fill(0);
    dib.SetPixelIndex(1, 0, 255);
    TestFolder folder;
    const QString path = folder.file("small.bmp");
    ASSERT_TRUE(dib.SaveBmp(path));
    const QByteArray bytes = folder.read("small.bmp");
    // 14 bytes of file header, plus 40 of info header, 1024 of palette and 36 of pixels, make
    // 1114. The pixels start at 14 + 40 + 1024 = 1078.
    ASSERT_EQ(bytes.size(), 1114);
    const uchar* b = reinterpret_cast<const uchar*>(bytes.constData());
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 2), 1114u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 6), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 10), 1078u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 14), 40u);
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 18), 10);
    EXPECT_EQ(qFromLittleEndian<qint32>(b + 22), 3);
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 26), 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(b + 28), 8);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 30), 0u);
    EXPECT_EQ(qFromLittleEndian<quint32>(b + 34), 36u);
    // Bytes 38 to 53 hold the resolution and colour-count fields, all written as zero.
    for (int i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[54 + 4 * 255], 255);  // blue of the last entry
    EXPECT_EQ(b[54 + 4 * 255 + 3], 0);
    // Pixel (1,0) is in the top row, stored last, at 1078 + 2 × 12, plus 1 for x.
    EXPECT_EQ(b[1078 + 2 * 12 + 1], 255);
    // Other programs read it as the picture it is.
    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(10, 3));
    EXPECT_EQ(back.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(back.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_FALSE(dib.SaveBmp(QString()));
    // Neither an empty path nor a folder that does not exist can be saved to; SaveBmp makes no
    // folders.
    EXPECT_FALSE(dib.SaveBmp(folder.file("no/such/dir/x.bmp")));
}
