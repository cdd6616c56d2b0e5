/*
 * Loads a skin picture as a pixmap, a decoded image or both, chosen by the file's extension, and
 * draws it in the ways the controls use. Most drawing goes through GetHBitmap, which builds the
 * pixmap from the decoded image on first need and keeps it, so after any bitmap drawing a PNG
 * holds both forms. DrawTransparentPart and DrawImage read the members directly instead.
 */
#include "CSkinImage.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"

namespace {

QImage ReadImage(const QString& path, const char* format) {
    QImageReader reader(path, format);
    // A format given means "this format only"; none means "detect from the content".
    if (format) reader.setDecideFormatFromContent(false);
    return reader.read();
}

}  // namespace

bool CSkinImage::Load(const QString& fullPath) {
    const QString path = CSkinDraw::ResolveFile(fullPath);
    // Only the last three characters count, upper-cased: "a.Png" loads as PNG, while "a.jpeg"
    // gives "PEG" and is refused.
    const QString ext = fullPath.right(3).toUpper();
    if (ext == QLatin1String("BMP")) {
        QImage bmp = ReadImage(path, "bmp");
        if (!bmp.isNull()) {
            // A genuine BMP leaves m_image as it was, so IsValid and DrawImage find no image for
            // it.
            m_bitmap = QPixmap::fromImage(std::move(bmp));
        } else {
            // A picture of another format under a ".bmp" name still loads.
            m_image = ReadImage(path, nullptr);
            if (m_image.isNull()) return false;
            m_bitmap = QPixmap::fromImage(m_image);
        }
        m_nWidth = m_bitmap.width();
        m_nHeight = m_bitmap.height();
        return true;
    }
    if (ext == QLatin1String("PNG") || ext == QLatin1String("JPG")) {
        // Cleared so that GetHBitmap builds the pixmap from this new image instead of handing out
        // an older one.
        m_bitmap = QPixmap();
        m_image = ReadImage(path, ext == QLatin1String("PNG") ? "png" : "jpeg");
        if (m_image.isNull()) return false;
        m_nWidth = m_image.width();
        m_nHeight = m_image.height();
        if (ext == QLatin1String("JPG")) GetHBitmap();
        return true;
    }
    return false;
}

QPixmap CSkinImage::GetHBitmap() {
    // Built once; later calls return the same pixmap, and the size is reread from it.
    if (m_bitmap.isNull() && !m_image.isNull()) {
        m_bitmap = QPixmap::fromImage(m_image);
        m_nWidth = m_bitmap.width();
        m_nHeight = m_bitmap.height();
    }
    return m_bitmap;
}

int CSkinImage::Draw(QPainter* p, int x, int y) {
    return DrawPart(p, x, y, m_nWidth, m_nHeight, 0, 0);
}

int CSkinImage::DrawPart(QPainter* p, int x, int y, int cx, int cy, int sx, int sy) {
    const QPixmap bitmap = GetHBitmap();
    if (!p || bitmap.isNull()) return 0;
    // The source block is clipped to the bitmap and the target moves with it: sx = -5, cx = 20 at
    // x = 100 copies 15 columns from column 0 to x = 105.
    const QRect src = QRect(sx, sy, cx, cy).intersected(bitmap.rect());
    CSkinDraw::DrawBitmapPart(p, src.translated(x - sx, y - sy), bitmap, src);
    return 1;
}

int CSkinImage::DrawTransparent(QPainter* p, int x, int y) {
    return DrawTransparentPart(p, x, y, m_nWidth, m_nHeight, 0, 0);
}

int CSkinImage::DrawTransparentPart(QPainter* p, int x, int y, int cx, int cy, int sx, int sy) {
    if (!p) return 0;
    // Reads the member rather than calling GetHBitmap, so a PNG whose pixmap was never made takes
    // the scaled path below.
    if (!m_bitmap.isNull()) {
        CSkinDraw::DrawAlphaBitmapPart(p, m_bitmap, QRect(x, y, cx, cy), QRect(sx, sy, cx, cy),
                                       CSkinDraw::KeyColor());
        return 1;
    }
    // The source offset is ignored here: the whole image is scaled into the target rectangle.
    if (!m_image.isNull() && cx > 0 && cy > 0) {
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(QRect(x, y, cx, cy), m_image);
        p->restore();
    }
    return 0;
}

int CSkinImage::DrawImage(QPainter* p, int x, int y) {
    if (!p || m_image.isNull()) return 0;
    p->save();
    // Smooth filtering is switched on only when the painter scales.
    p->setRenderHint(QPainter::SmoothPixmapTransform, CSkinCanvas::IsScaled(p));
    p->drawImage(QPoint(x, y), m_image);
    p->restore();
    return 1;
}

int CSkinImage::DrawFrame(QPainter* p, int left, int top, int right, int bottom, int cornerLeft,
                          int cornerTop, int cornerRight, int cornerBottom) {
    return DrawNineSlice(p, left, top, right, bottom, cornerLeft, cornerTop, cornerRight,
                         cornerBottom, false);
}

int CSkinImage::DrawFrameTransparent(QPainter* p, int left, int top, int right, int bottom,
                                     int cornerLeft, int cornerTop, int cornerRight,
                                     int cornerBottom) {
    return DrawNineSlice(p, left, top, right, bottom, cornerLeft, cornerTop, cornerRight,
                         cornerBottom, true);
}

int CSkinImage::DrawNineSlice(QPainter* p, int L, int T, int R, int B, int cl, int ct, int cr,
                              int cb, bool keyed) {
    const QPixmap bitmap = GetHBitmap();
    if (!p || bitmap.isNull()) return 0;
    const int W = bitmap.width(), H = bitmap.height();
    const QColor key = keyed ? CSkinDraw::KeyColor() : QColor();
    // Each destination is built from inclusive corner points, so right and bottom stay exclusive:
    // with L = 0, R = 100 and 10-pixel corners the top edge covers x 10..89 and stretches the
    // bitmap's middle W - 20 columns into those 80.
    struct Piece {
        QRect dst, src;
    };
    // Corners first, then edges, then the centre.
    const Piece pieces[] = {
        {QRect(QPoint(L, T), QPoint(L + cl - 1, T + ct - 1)), QRect(0, 0, cl, ct)},
        {QRect(QPoint(R - cr, T), QPoint(R - 1, T + ct - 1)), QRect(W - cr, 0, cr, ct)},
        {QRect(QPoint(R - cr, B - cb), QPoint(R - 1, B - 1)), QRect(W - cr, H - cb, cr, cb)},
        {QRect(QPoint(L, B - cb), QPoint(L + cl - 1, B - 1)), QRect(0, H - cb, cl, cb)},
        {QRect(QPoint(L, T + ct), QPoint(L + cl - 1, B - cb - 1)), QRect(0, ct, cl, H - ct - cb)},
        {QRect(QPoint(L + cl, T), QPoint(R - cr - 1, T + ct - 1)), QRect(cl, 0, W - cl - cr, ct)},
        {QRect(QPoint(R - cr, T + ct), QPoint(R - 1, B - cb - 1)),
         QRect(W - cr, ct, cr, H - ct - cb)},
        {QRect(QPoint(L + cl, B - cb), QPoint(R - cr - 1, B - 1)),
         QRect(cl, H - cb, W - cl - cr, cb)},
        {QRect(QPoint(L + cl, T + ct), QPoint(R - cr - 1, B - cb - 1)),
         QRect(cl, ct, W - cl - cr, H - ct - cb)},
    };
    for (const Piece& piece : pieces)
        CSkinDraw::DrawAlphaBitmapPart(p, bitmap, piece.dst, piece.src, key, 255);
    return 1;
}
