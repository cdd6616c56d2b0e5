/*
 * Holds one transparent premultiplied ARGB image for the painters to draw on, then flattens it for
 * its file type. finished() turns the drawing into the file's pixels: PNG keeps alpha, the BMP and
 * JPEG kinds are laid over a matte, and KeyedBmp also keys out weak pixels. save() creates the
 * folder, flattens and writes, so drawing must be done before saving.
 */
#include "SkinCanvas.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

SkinCanvas::SkinCanvas(int width, int height)
    : m_image(width, height, QImage::Format_ARGB32_Premultiplied) {
    m_image.fill(Qt::transparent);
}

// PNG returns before the matte is read, so PNG callers may pass an invalid QColor.
QImage SkinCanvas::finished(Kind kind, const QColor& matte) const {
    if (kind == Png) return m_image.convertToFormat(QImage::Format_ARGB32);
    QImage out(m_image.size(), QImage::Format_RGB32);
    const int mr = matte.red(), mg = matte.green(), mb = matte.blue();
    for (int y = 0; y < m_image.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < m_image.width(); ++x) {
            const QRgb p = src[x];
            const int a = qAlpha(p);
            // Pixels less than about a third covered read as background: keyed out.
            if (kind == KeyedBmp && a < 90) {
                dst[x] = kKey;
                continue;
            }
            // Premultiplied source over the opaque matte.
            const int r = qRed(p) + mr * (255 - a) / 255;
            const int g = qGreen(p) + mg * (255 - a) / 255;
            const int b = qBlue(p) + mb * (255 - a) / 255;
            QRgb c = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
            // A painted pixel must never read as the key by accident.
            if (kind == KeyedBmp && c == kKey) c = qRgb(254, 0, 254);
            dst[x] = c;
        }
    }
    return out;
}

bool SkinCanvas::save(const QString& path, Kind kind, const QColor& matte) const {
    // Creates every missing parent folder of the target path before writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QImage img = finished(kind, matte);
    QImageWriter writer(path);
    switch (kind) {
        case KeyedBmp:
        case OpaqueBmp:
            writer.setFormat("bmp");
            break;
        case Png:
            writer.setFormat("png");
            break;
        case Jpg:
            writer.setFormat("jpeg");
            writer.setQuality(92);
            break;
    }
    // False if the image could not be written.
    return writer.write(img);
}
