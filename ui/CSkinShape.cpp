/*
 * Builds window masks from an image by taking away the pixels of an exact colour key. KeyPixels
 * scans an area row by row and collects each horizontal run of opaque key-coloured pixels as a
 * rectangle one pixel high. CornerRegion and KeyedRegion subtract those runs from the full
 * rectangle of a caller's image, and RoundedRegion does the same with a shape it paints itself.
 * ApplyMask then sets the result on a window.
 */
#include "CSkinShape.h"

#include <QPainter>
#include <QVector>
#include <QWidget>

QRegion CSkinShape::KeyPixels(const QImage& image, const QColor& key, const QRect& area) {
    // Clipping to the image keeps the scan-line reads inside it, and an area wholly outside the
    // image gives an empty region.
    const QRect scan = area.intersected(image.rect());
    if (scan.isEmpty()) return QRegion();
    const QImage img = image.format() == QImage::Format_ARGB32 ||
                               image.format() == QImage::Format_RGB32 ||
                               image.format() == QImage::Format_ARGB32_Premultiplied
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32);
    // Only opaque pixels match, and the key's own alpha is dropped. A premultiplied image
    // therefore compares the same as a straight one.
    const QRgb k = key.rgb() & 0xFFFFFF;
    // Runs of key pixels per row, so the region is built from a few rectangles at once.
    QVector<QRect> runs;
    for (int y = scan.top(); y <= scan.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int start = -1;
        // x runs one past the right edge, so a run that touches that edge is still closed and
        // stored.
        for (int x = scan.left(); x <= scan.right() + 1; ++x) {
            const bool isKey =
                x <= scan.right() && qAlpha(line[x]) == 255 && (line[x] & 0xFFFFFF) == k;
            if (isKey && start < 0) start = x;
            if (!isKey && start >= 0) {
                runs.append(QRect(start, y, x - start, 1));
                start = -1;
            }
        }
    }
    QRegion region;
    if (!runs.isEmpty()) region.setRects(runs.constData(), int(runs.size()));
    return region;
}

QRegion CSkinShape::CornerRegion(const QImage& image, const QColor& key, int corner) {
    if (corner <= 0) corner = kDefaultCorner;
    const int w = image.width(), h = image.height();
    QRegion region(image.rect());
    // Key-coloured pixels outside the four squares stay part of the shape.
    region -= KeyPixels(image, key, QRect(0, 0, corner, corner));
    region -= KeyPixels(image, key, QRect(w - corner, 0, corner, corner));
    region -= KeyPixels(image, key, QRect(0, h - corner, corner, corner));
    region -= KeyPixels(image, key, QRect(w - corner, h - corner, corner, corner));
    return region;
}

QRegion CSkinShape::RoundedRegion(const QSize& size, int radius) {
    const QColor key(0xFF, 0x00, 0xFF);
    QImage shape(size, QImage::Format_RGB32);
    if (shape.isNull()) return QRegion();
    shape.fill(key);
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The painter is not antialiased, so each pixel ends up either white or exactly the key, as
    // the exact match in KeyPixels needs.
    p.drawRoundedRect(QRectF(shape.rect()), radius, radius);
    p.end();
    return CornerRegion(shape, key, 0);
}

QRegion CSkinShape::KeyedRegion(const QImage& image, const QColor& key) {
    return QRegion(image.rect()) - KeyPixels(image, key, image.rect());
}

void CSkinShape::ApplyMask(QWidget* window, const QRegion& region) {
    // A null window is ignored.
    if (window && window->mask() != region) window->setMask(region);
}
