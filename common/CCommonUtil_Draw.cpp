// Images, drawing with a key colour and window regions.
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QWindow>

#include <cstdio>

#include "CCommonUtil.h"

#include "CPlatform.h"

namespace {

// Compares only red, green and blue, so a pixel of the key colour counts as key whatever its
// alpha.
bool sameRgb(QRgb pixel, const QColor& key) {
    return qRed(pixel) == key.red() && qGreen(pixel) == key.green() && qBlue(pixel) == key.blue();
}

// The picture with every pixel of the key colour made fully transparent.
QImage withoutKey(const QImage& picture, const QColor& key) {
    // The copy in 32-bit ARGB lets each scan line be read as QRgb values, and it leaves the
    // caller's image untouched.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        // Each key pixel is set to 0, which is transparent black, so blending over it leaves the
        // target unchanged.
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (sameRgb(line[x], key)) line[x] = 0;
    }
    return out;
}

}  // namespace

// An empty path gives a null image without touching the disk; a file that cannot be read or
// decoded also gives a null image from read().
QImage CCommonUtil::LoadImageBitmap(const QString& path) {
    if (path.isEmpty()) return QImage();
    // Some images are named in two spellings; the file on disk may have either.
    QImageReader reader(CPlatform::ResolvePathNoCase(path));
    // The format is chosen from the file's bytes rather than its extension, so a misnamed file
    // still loads.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// The painter is not used; the result is the loaded image in premultiplied ARGB, which QPainter
// draws without converting. A null image is passed back unchanged.
QImage CCommonUtil::LoadImageBitmapForDC(QPainter* painter, const QString& path) {
    Q_UNUSED(painter);
    const QImage image = LoadImageBitmap(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Right and bottom are exclusive edges: x = 10 and right = 60 give a width of 50. A non-null image
// is drawn at its own size and the bitmap is ignored; otherwise the bitmap is stretched into the
// box with magenta as the key colour at full strength.
void CCommonUtil::DrawSkinImage(QPainter* painter, const QImage& image, const QImage& bitmap, int x,
                                int y, int right, int bottom) {
    if (!painter) return;
    if (!image.isNull()) {
        painter->drawImage(QPoint(x, y), image);
        return;
    }
    DrawAlphaBitmap(painter, bitmap, QRect(x, y, right - x, bottom - y), QColor(255, 0, 255), 255);
}

void CCommonUtil::DrawAlphaBitmap(QPainter* painter, const QImage& bitmap, const QRect& dest,
                                  const QColor& key, int alpha) {
    if (bitmap.isNull()) return;
    // The whole bitmap is the source, so it is stretched to fill dest.
    DrawAlphaBitmapPart(painter, bitmap, dest, bitmap.rect(), key, alpha);
}

// Any empty or negative rectangle draws nothing. This guard is what lets the three-part and frame
// helpers pass pieces of zero or negative size.
void CCommonUtil::DrawAlphaBitmapPart(QPainter* painter, const QImage& bitmap, const QRect& dest,
                                      const QRect& source, const QColor& key, int alpha) {
    if (!painter || bitmap.isNull() || dest.width() <= 0 || dest.height() <= 0 ||
        source.width() <= 0 || source.height() <= 0)
        return;
    // Stretch first, then take the key out, so a stretched edge never blends the key colour
    // into its neighbours.
    const QImage part = source == bitmap.rect() ? bitmap : bitmap.copy(source);
    // Nearest-neighbour scaling only repeats existing pixels and makes no new colours, so key
    // pixels keep their exact value and still match after stretching.
    const QImage stretched =
        part.size() == dest.size()
            ? part
            : part.scaled(dest.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // save and restore keep the changed opacity from reaching later drawing on the same painter.
    painter->save();
    // Alpha is clamped to 0..255 and scales the painter's current opacity: alpha 128 at opacity
    // 1.0 gives about 0.502.
    painter->setOpacity(painter->opacity() * qBound(0, alpha, 255) / 255.0);
    painter->drawImage(dest.topLeft(), withoutKey(stretched, key));
    painter->restore();
}

// Cap columns at each end of the bitmap keep their width, and only their height is stretched; the
// middle columns are stretched to fill the rest. With a bitmap 30 wide, cap 10 and dest 100 wide,
// source columns 0..10 go to 0..10, columns 10..20 go to 10..90, and columns 20..30 go to 90..100.
void CCommonUtil::DrawThreePartBitmap(QPainter* painter, const QImage& bitmap, const QRect& dest,
                                      const QColor& key, int alpha, int cap) {
    if (bitmap.isNull() || cap < 0) return;
    const int w = bitmap.width(), h = bitmap.height();
    const int left = dest.x(), right = dest.x() + dest.width();
    DrawAlphaBitmapPart(painter, bitmap, QRect(left, dest.y(), cap, dest.height()),
                        QRect(0, 0, cap, h), key, alpha);
    // When dest is narrower than two caps, this width is zero or negative and the middle is
    // skipped, while the two caps overlap.
    DrawAlphaBitmapPart(painter, bitmap,
                        QRect(left + cap, dest.y(), dest.width() - 2 * cap, dest.height()),
                        QRect(cap, 0, w - 2 * cap, h), key, alpha);
    DrawAlphaBitmapPart(painter, bitmap, QRect(right - cap, dest.y(), cap, dest.height()),
                        QRect(w - cap, 0, cap, h), key, alpha);
}

// The vertical form of the three-part draw: cap rows at the top and bottom keep their height, and
// the middle rows are stretched to dest's height.
void CCommonUtil::DrawThreePartBitmapV(QPainter* painter, const QImage& bitmap, const QRect& dest,
                                       const QColor& key, int alpha, int cap) {
    if (bitmap.isNull() || cap < 0) return;
    const int w = bitmap.width(), h = bitmap.height();
    const int top = dest.y(), bottom = dest.y() + dest.height();
    DrawAlphaBitmapPart(painter, bitmap, QRect(dest.x(), top, dest.width(), cap),
                        QRect(0, 0, w, cap), key, alpha);
    DrawAlphaBitmapPart(painter, bitmap,
                        QRect(dest.x(), top + cap, dest.width(), dest.height() - 2 * cap),
                        QRect(0, cap, w, h - 2 * cap), key, alpha);
    DrawAlphaBitmapPart(painter, bitmap, QRect(dest.x(), bottom - cap, dest.width(), cap),
                        QRect(0, h - cap, w, cap), key, alpha);
}

void CCommonUtil::DrawBitmap(QPainter* painter, int x, int y, int width, int height,
                             const QImage& bitmap) {
    if (!painter || bitmap.isNull()) return;
    DrawBitmapPart(painter, x, y, width, height, bitmap, 0, 0, bitmap.width(), bitmap.height());
}

// drawImage scales the source rectangle to the target rectangle; the source rectangle is not
// checked against the bitmap's bounds.
void CCommonUtil::DrawBitmapPart(QPainter* painter, int x, int y, int width, int height,
                                 const QImage& bitmap, int srcX, int srcY, int srcWidth,
                                 int srcHeight) {
    if (!painter || bitmap.isNull() || width <= 0 || height <= 0) return;
    painter->drawImage(QRect(x, y, width, height), bitmap, QRect(srcX, srcY, srcWidth, srcHeight));
}

// A nine-part frame: the corners are copied at their margin sizes, the edges are stretched along
// one axis, and the centre is stretched along both. Zero margins make empty pieces, which
// DrawBitmapPart skips. The result is true on every path, including a null painter or bitmap.
bool CCommonUtil::DrawBitmapFrame(QPainter* painter, const QImage& bitmap, const QRect& dest,
                                  const QMargins& m) {
    if (!painter || bitmap.isNull()) return true;
    const int L = dest.left(), T = dest.top(), R = dest.left() + dest.width();
    const int B = dest.top() + dest.height();
    const int W = bitmap.width(), H = bitmap.height();
    const int l = m.left(), t = m.top(), r = m.right(), b = m.bottom();
    // Corners first, then the stretched edges and the centre.
    DrawBitmapPart(painter, L, T, l, t, bitmap, 0, 0, l, t);
    DrawBitmapPart(painter, R - r, T, r, t, bitmap, W - r, 0, r, t);
    DrawBitmapPart(painter, R - r, B - b, r, b, bitmap, W - r, H - b, r, b);
    DrawBitmapPart(painter, L, B - b, l, b, bitmap, 0, H - b, l, b);
    // The left edge: the source rows between the top and bottom margins, stretched to the height
    // of dest between those margins.
    DrawBitmapPart(painter, L, T + t, l, B - b - T - t, bitmap, 0, t, l, H - t - b);
    DrawBitmapPart(painter, L + l, T, R - r - L - l, t, bitmap, l, 0, W - l - r, t);
    DrawBitmapPart(painter, R - r, T + t, r, B - b - T - t, bitmap, W - r, t, r, H - t - b);
    DrawBitmapPart(painter, L + l, B - b, R - r - L - l, b, bitmap, l, H - b, W - l - r, b);
    // The centre stretches the bitmap's inner W - l - r by H - t - b area over dest less its
    // margins.
    DrawBitmapPart(painter, L + l, T + t, R - r - L - l, B - b - T - t, bitmap, l, t, W - l - r,
                   H - t - b);
    return true;
}

// The icon chooses its own pixmap for the size and paints it into the square.
void CCommonUtil::DrawIconSquare(QPainter* painter, const QIcon& icon, int x, int y, int size) {
    if (!painter || icon.isNull() || size <= 0) return;
    icon.paint(painter, QRect(x, y, size, size));
}

// The rectangle is split into 128 bands of a single colour each along the chosen axis. Band i gets
// start plus i/128 of the difference, truncated, so the last band is 127/128 of the way to end.
void CCommonUtil::FillGradient(QPainter* painter, bool vertical, const QRect& rect,
                               const QColor& start, const QColor& end) {
    if (!painter || rect.isEmpty()) return;
    const int size = vertical ? rect.height() : rect.width();
    const double stepR = (end.red() - start.red()) / 128.0;
    const double stepG = (end.green() - start.green()) / 128.0;
    const double stepB = (end.blue() - start.blue()) / 128.0;
    int from = 0;
    // The loop stops once the bands reach the end of the rectangle; with band 127 the end is
    // always size.
    for (int i = 0; i <= 128 && from < size; ++i) {
        // The 64-bit product keeps (i + 1) * size from overflowing on large sizes. With size 64,
        // band i ends at (i + 1) / 2, so band 0 ends at 0 and is skipped, and each drawn band is
        // one pixel wide.
        const int to = qMin(size, int((qint64(i) + 1) * size / 128));
        if (to > from) {
            const QColor c(int(start.red() + i * stepR), int(start.green() + i * stepG),
                           int(start.blue() + i * stepB));
            const QRect band = vertical
                                   ? QRect(rect.x(), rect.y() + from, rect.width(), to - from)
                                   : QRect(rect.x() + from, rect.y(), to - from, rect.height());
            painter->fillRect(band, c);
        }
        // from never moves backwards, so no band repaints an earlier one.
        from = qMax(from, to);
    }
}

QSize CCommonUtil::GetBitmapSize(const QImage& bitmap) { return bitmap.size(); }

// An invalid position or a null image gives opaque black.
QColor CCommonUtil::GetBitmapPixel(const QImage& bitmap, int x, int y) {
    if (bitmap.isNull() || !bitmap.valid(x, y)) return QColor(0, 0, 0);
    return QColor(bitmap.pixel(x, y));
}

namespace {

// Appends v as the given number of little-endian bytes: 54 with bytes = 4 appends 0x36, 0, 0, 0.
void putLE(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

// Writes an uncompressed 32-bit BMP by hand. The result is 0 on success and 1 when the file cannot
// be opened, fully written or committed, in which case a message goes to standard output.
int CCommonUtil::SaveBitmapToFile(const QImage& bitmap, const QString& path) {
    const QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    QByteArray data;
    // The 54 header bytes are the 14-byte file header plus the 40-byte info header, followed by 4
    // bytes per pixel.
    data.reserve(54 + w * h * 4);
    data.append("BM");
    putLE(data, 0, 4);   // size field left 0, as readers take the size from the header
    putLE(data, 0, 4);   // reserved
    putLE(data, 54, 4);  // pixel offset
    // The info header's own size, 40 bytes, followed by the width and a positive height; a
    // positive height means rows are stored bottom-up.
    putLE(data, 40, 4);
    putLE(data, quint32(w), 4);
    putLE(data, quint32(h), 4);
    putLE(data, 1, 2);   // planes
    putLE(data, 32, 2);  // bits per pixel
    // Compression (none), image size, the two resolutions and the two palette counts are all
    // written as 0.
    for (int i = 0; i < 6; ++i) putLE(data, 0, 4);
    // Bottom-up rows of blue, green, red and alpha bytes.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            data.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
            data.append(char(qAlpha(p)));
        }
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        std::fputs("File Can't be Written", stdout);
        std::fflush(stdout);
        return 1;
    }
    return 0;
}

// Only the low 8 bits of weight count, so 256 acts as 0. The result is a + (b - a) * weight / 256
// per channel: weight 128 mixing 0 with 255 gives 127.
QColor CCommonUtil::BlendColor(const QColor& a, const QColor& b, int weight) {
    const int w = weight & 0xFF;
    auto mix = [w](int x, int y) { return (x * (256 - w) + y * w) / 256; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// The low byte is red, the next green, the next blue, and the top byte is ignored: 0x00FF8000
// gives red 0x00, green 0x80, blue 0xFF.
QColor CCommonUtil::FromColorRef(quint32 colorRef) {
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// The region covers the whole size less the key-coloured pixels found in the four corner squares
// of the painted image. The squares follow the image's size while the region follows the given
// size, so pixels outside the squares are never removed.
QRegion CCommonUtil::CornerRegion(const QImage& painted, const QSize& size, const QColor& key,
                                  int corner) {
    QRegion region(QRect(QPoint(0, 0), size));
    if (painted.isNull()) return region;
    // A corner of zero or less means 36-pixel squares.
    const int s = corner > 0 ? corner : 36;
    const int w = painted.width(), h = painted.height();
    const QRect squares[4] = {QRect(0, 0, s, s), QRect(w - s, 0, s, s), QRect(0, h - s, s, s),
                              QRect(w - s, h - s, s, s)};
    QRegion keyed;
    for (const QRect& square : squares) {
        // Clipping to the image keeps pixel() in range when the image is smaller than the square;
        // squares that overlap add the same pixels again, which the region union absorbs.
        const QRect r = square.intersected(painted.rect());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            // Runs of key pixels on one row, so the region is built from few rectangles.
            int runStart = -1;
            // The extra step one past the right edge has isKey false, which closes a run that
            // reaches the edge of the square.
            for (int x = r.left(); x <= r.right() + 1; ++x) {
                const bool isKey = x <= r.right() && sameRgb(painted.pixel(x, y), key);
                if (isKey && runStart < 0) runStart = x;
                if (!isKey && runStart >= 0) {
                    // A run of key pixels from x = 3 to 7 becomes QRect(3, y, 5, 1).
                    keyed += QRect(runStart, y, x - runStart, 1);
                    runStart = -1;
                }
            }
        }
    }
    return region.subtracted(keyed);
}

void CCommonUtil::SetCornerRegion(QWindow* window, const QImage& painted, const QColor& key,
                                  int corner) {
    if (!window || painted.isNull()) return;
    // The mask uses the window's current size, so it needs setting again after a resize.
    window->setMask(CornerRegion(painted, window->size(), key, corner));
}

// An empty rectangle or a null source gives a null image.
QImage CCommonUtil::CopyDCRect(const QImage& source, const QRect& rect) {
    if (rect.isEmpty() || source.isNull()) return QImage();
    return source.copy(rect);
}
