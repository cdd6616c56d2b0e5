// Skin pictures at a fractional device pixel ratio: one-pixel frames keep every side and grid
// lines one width wherever the widget sits, and scaled skin bitmaps show no key colour.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtMath>

#include <gtest/gtest.h>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"

namespace {

const QRgb kInk = qRgb(0, 0, 0);

// A white picture at 150 % whose painter stands at a logical offset, as a child widget's
// painter stands in its window (an odd offset puts the widget on half a device pixel).
struct Canvas {
    explicit Canvas(const QPoint& offset) : image(CSkinCanvas::Create({80, 60}, 1.5, Qt::white)) {
        painter.begin(&image);
        painter.translate(offset);
        painter.setPen(QColor(kInk));
    }
    QImage image;
    QPainter painter;
};

bool Inked(const QImage& image, int x, int y) { return image.pixel(x, y) == kInk; }

TEST(SkinCanvas, PicturesAreMadeAtTheRatioAndKeyFillIsClearAboveOne) {
    const QImage scaled = CSkinCanvas::Create({101, 20}, 1.5, CSkinDraw::KeyColor());
    EXPECT_EQ(scaled.devicePixelRatio(), 1.5);
    EXPECT_EQ(scaled.size(), QSize(152, 30));
    EXPECT_EQ(qAlpha(scaled.pixel(0, 0)), 0);
    const QImage plain = CSkinCanvas::Create({101, 20}, 1.0, CSkinDraw::KeyColor());
    EXPECT_EQ(plain.devicePixelRatio(), 1.0);
    EXPECT_EQ(plain.size(), QSize(101, 20));
    EXPECT_EQ(plain.pixel(0, 0), CSkinDraw::KeyColor().rgb());
    EXPECT_EQ(CSkinCanvas::Create({101, 20}, 1.5, Qt::white).pixel(5, 5), qRgb(255, 255, 255));
}

// A frame drawn over a box at any logical offset lies on the first and last device pixels of
// the box, one device pixel wide on every side.
TEST(SkinCanvas, HairRectKeepsEverySideOneDevicePixelWide) {
    for (const QPoint offset : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 0), QPoint(0, 7)}) {
        Canvas c(offset);
        const QRect box(2, 3, 21, 15);  // odd sizes end on half device pixels
        CSkinCanvas::HairRect(&c.painter, box.adjusted(0, 0, -1, -1));
        c.painter.end();
        const QRect at = box.translated(offset);
        // The device pixels whose logical pixel lies in the box, by their centres.
        const int l = qCeil(at.left() * 1.5), t = qCeil(at.top() * 1.5);
        const int r = qCeil((at.right() + 1) * 1.5) - 1, b = qCeil((at.bottom() + 1) * 1.5) - 1;
        const std::string where =
            QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y()).toStdString();
        for (int x = l; x <= r; ++x) {
            EXPECT_TRUE(Inked(c.image, x, t)) << where << " top at " << x;
            EXPECT_TRUE(Inked(c.image, x, b)) << where << " bottom at " << x;
            if (x > l && x < r) {
                EXPECT_FALSE(Inked(c.image, x, t + 1)) << where << " top thick at " << x;
                EXPECT_FALSE(Inked(c.image, x, b - 1)) << where << " bottom thick at " << x;
            }
        }
        for (int y = t; y <= b; ++y) {
            EXPECT_TRUE(Inked(c.image, l, y)) << where << " left at " << y;
            EXPECT_TRUE(Inked(c.image, r, y)) << where << " right at " << y;
            if (y > t && y < b) {
                EXPECT_FALSE(Inked(c.image, l + 1, y)) << where << " left thick at " << y;
                EXPECT_FALSE(Inked(c.image, r - 1, y)) << where << " right thick at " << y;
            }
        }
        EXPECT_FALSE(Inked(c.image, l - 1, t + 2)) << where << " outside the box";
    }
}

// The lines of a grid are one device pixel wide each, whichever logical pixel they are on.
TEST(SkinCanvas, HairLinesOfAGridHaveOneWidth) {
    Canvas c(QPoint(1, 0));
    for (int x = 0; x < 40; x += 3) CSkinCanvas::HairLine(&c.painter, x, 0, x, 30);
    for (int y = 0; y < 30; y += 3) CSkinCanvas::HairLine(&c.painter, 45, y, 70, y);
    c.painter.end();
    int runs = 0;
    for (int x = 0, run = 0; x < c.image.width(); ++x) {
        if (Inked(c.image, x, 20)) {
            ++run;
            continue;
        }
        if (run) {
            EXPECT_EQ(run, 1) << "vertical line ending at device x " << x;
            ++runs;
        }
        run = 0;
    }
    EXPECT_EQ(runs, 14);
    for (int y = 0, run = 0; y < c.image.height(); ++y) {
        if (Inked(c.image, 90, y)) {
            ++run;
            continue;
        }
        if (run) {
            EXPECT_EQ(run, 1) << "horizontal line ending at device y " << y;
        }
        run = 0;
    }
}

// A skin bitmap with key-coloured corners, drawn at 150 % without a key (as the frames are),
// shows no magenta and no pink edge: the key is left out before the picture is smoothed.
TEST(SkinCanvas, ScaledSkinBitmapsShowNoKeyColour) {
    QImage picture(12, 12, QImage::Format_RGB32);
    picture.fill(CSkinDraw::KeyColor());
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 12; ++x) picture.setPixel(x, y, qRgb(200, 200, 200));
    const QPixmap bitmap = QPixmap::fromImage(picture);
    QImage canvas = CSkinCanvas::Create({40, 40}, 1.5, CSkinDraw::KeyColor());
    {
        QPainter p(&canvas);
        p.translate(1, 1);
        CSkinDraw::DrawBitmapPart(&p, QRect(0, 0, 12, 12), bitmap, bitmap.rect());
        CSkinDraw::DrawBitmapPart(&p, QRect(15, 0, 20, 30), bitmap, bitmap.rect());
    }
    // As the window shows it over its own background.
    QImage shown(canvas.size(), QImage::Format_RGB32);
    shown.setDevicePixelRatio(canvas.devicePixelRatio());
    shown.fill(Qt::white);
    QPainter(&shown).drawImage(0, 0, canvas);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor px = shown.pixelColor(x, y);
            EXPECT_FALSE(px.red() > px.green() + 24 && px.blue() > px.green() + 24)
                << "pink at " << x << "," << y;
        }
}

}  // namespace
