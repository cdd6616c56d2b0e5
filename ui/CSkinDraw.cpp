/*
 * Holds the skin drawing helpers: colour conversion, skin file paths under the program folder,
 * image loading, and drawing of bitmap blocks with a colour key. Every bitmap drawn here goes
 * through DrawAlphaBitmapPart, which makes key pixels transparent through Keyed (cached in
 * QPixmapCache), and on a scaled painter smooths the picture and drops magenta even without a key.
 * The popup frame helpers load eight pieces through the image cache and lay them out around a
 * picture. ElideWrapped and TipWhenElided fit wrapped text into a box and show the whole text as a
 * tooltip when it was cut.
 */
#include "CSkinDraw.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>

#include "CPlatform.h"
#include "CSkinCanvas.h"
#include "CSkinImageCache.h"
#include "CUiFonts.h"

QColor CSkinDraw::KeyColor() { return QColor(0xFF, 0x00, 0xFF); }

QColor CSkinDraw::FromColorRef(quint32 colorRef) {
    // Red is the low byte: 0xFFC757 gives red 0x57, green 0xC7 and blue 0xFF.
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

QFont CSkinDraw::SkinFont(int pixelHeight, int weight, bool underline) {
    QFont f = CUiFonts::Font(QStringLiteral("宋体"), pixelHeight, weight);
    f.setUnderline(underline);
    return f;
}

QString CSkinDraw::ProgramPath(const QString& relative) {
    QString folder = CPlatform::ProgramFolder();
    // Leading separators are dropped, so \picfile\x.bmp is appended to the folder string as
    // picfile/x.bmp.
    QString rel = QString(relative).replace(u'\\', u'/');
    while (rel.startsWith(u'/')) rel.remove(0, 1);
    return CPlatform::ResolvePathNoCase(folder + rel);
}

QString CSkinDraw::ResolveFile(const QString& fullPath) {
    return CPlatform::ResolvePathNoCase(fullPath);
}

QPixmap CSkinDraw::LoadImageBitmap(const QString& fullPath) {
    if (fullPath.isEmpty()) return QPixmap();
    QImage image(ResolveFile(fullPath));
    return image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(image));
}

QPixmap CSkinDraw::Keyed(const QPixmap& bitmap, const QColor& key) {
    if (bitmap.isNull() || !key.isValid()) return bitmap;
    // The cache key joins the pixmap's cacheKey to the key's RGB as six hex digits, so each
    // pairing of pixmap and key colour is converted once while the cache keeps it; an evicted
    // entry is simply built again.
    const QString cacheKey = QStringLiteral("tqbkey:%1:%2")
                                 .arg(bitmap.cacheKey())
                                 .arg(key.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    QPixmap keyed;
    if (QPixmapCache::find(cacheKey, &keyed)) return keyed;
    QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QRgb k = key.rgb() & 0xFFFFFF;
    // Only fully opaque pixels of exactly the key RGB become 0, fully transparent; pixels already
    // partly transparent are kept.
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k && qAlpha(line[x]) == 255) line[x] = 0;
    }
    keyed = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(cacheKey, keyed);
    return keyed;
}

void CSkinDraw::DrawAlphaBitmap(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                const QColor& key, int alpha) {
    if (bitmap.isNull()) return;
    DrawAlphaBitmapPart(p, bitmap, dest, bitmap.rect(), key, alpha);
}

void CSkinDraw::DrawAlphaBitmapPart(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                    const QRect& source, const QColor& key, int alpha) {
    // The source is clipped to the bitmap first, so a block lying partly outside it draws only its
    // inside part, stretched over the whole of dest.
    const QRect src = source.intersected(bitmap.rect());
    if (!p || bitmap.isNull() || dest.isEmpty() || src.isEmpty()) return;
    // On a device finer than logical pixels every picture is scaled: smoothed, so that its
    // one-pixel lines keep one width, and with the key colour left out first, so that no
    // magenta bleeds into the edges (the shape is cut from a picture at ratio 1 anyway).
    const bool scaled = CSkinCanvas::IsScaled(p);
    // An invalid key on a scaled painter still drops magenta; a valid key is used as given.
    const QColor drop = scaled && !key.isValid() ? KeyColor() : key;
    const QPixmap keyed = Keyed(bitmap, drop);
    p->save();
    // alpha is clamped to 0..255 and multiplied into the painter's opacity: alpha 128 at opacity 1
    // gives about 0.5. save and restore keep the opacity and the smoothing hint from reaching
    // later drawing.
    p->setOpacity(p->opacity() * qBound(0, alpha, 255) / 255.0);
    // Same size on an unscaled painter gives an exact pixel copy with no smoothing.
    if (dest.size() == src.size() && !scaled) {
        p->drawPixmap(dest.topLeft(), keyed, src);
    } else {
        // Keyed pictures are smoothed (a copy of the block, so no neighbour bleeds in); opaque
        // copies keep exact colours, so a key colour in them can still be found afterwards.
        p->setRenderHint(QPainter::SmoothPixmapTransform, drop.isValid());
        p->drawPixmap(dest, src == keyed.rect() ? keyed : keyed.copy(src));
    }
    p->restore();
}

void CSkinDraw::DrawThreePartBitmap(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                    const QColor& key, int alpha, int capWidth) {
    if (bitmap.isNull() || dest.isEmpty()) return;
    // Example: a 60-pixel-wide bitmap with capWidth 10 drawn into a 100-pixel dest puts source
    // columns 0..9 on 0..9 and 50..59 on 90..99, and stretches 10..49 into the 80 columns between.
    const int w = bitmap.width(), h = bitmap.height();
    // A picture narrower than its two caps keeps half of itself on each side.
    const int cap = qMax(0, qMin(capWidth, qMin(w / 2, dest.width() / 2)));
    const QRect leftDst(dest.left(), dest.top(), cap, dest.height());
    const QRect rightDst(dest.right() - cap + 1, dest.top(), cap, dest.height());
    const QRect midDst(dest.left() + cap, dest.top(), dest.width() - 2 * cap, dest.height());
    if (cap > 0) {
        DrawAlphaBitmapPart(p, bitmap, leftDst, QRect(0, 0, cap, h), key, alpha);
        DrawAlphaBitmapPart(p, bitmap, rightDst, QRect(w - cap, 0, cap, h), key, alpha);
    }
    if (w - 2 * cap > 0)
        DrawAlphaBitmapPart(p, bitmap, midDst, QRect(cap, 0, w - 2 * cap, h), key, alpha);
}

void CSkinDraw::DrawBitmapPart(QPainter* p, const QRect& dest, const QPixmap& bitmap,
                               const QRect& source) {
    DrawAlphaBitmapPart(p, bitmap, dest, source, QColor(), 255);
}

QColor CSkinDraw::BlendColor(const QColor& a, const QColor& b, int weight) {
    // Only the low byte weights b: weight 128 mixes 0 and 255 to 127, and weight 256 has t 0 and
    // returns a.
    const int t = weight & 0xFF;
    auto mix = [t](int x, int y) { return (x * (256 - t) + y * t) / 256; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

void CSkinDraw::LoadPopupFrame(QPixmap (&pieces)[FramePieces]) {
    // The names are in enum order, so pieces[i] is the piece that enumerator i names.
    static const char* const names[FramePieces] = {"topleft",    "topmid",    "topright",
                                                   "bottomleft", "bottommid", "bottomright",
                                                   "leftmid",    "rightmid"};
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    for (int i = 0; i < FramePieces; ++i)
        pieces[i] = cache->GetBitmap(
            QStringLiteral("\\picfile\\dialog\\frame_%1.bmp").arg(QLatin1String(names[i])));
}

bool CSkinDraw::DrawPopupFrame(QPainter* p, const QPixmap (&pieces)[FramePieces], int w, int h) {
    bool any = false;
    for (int i : {FrameTopLeft, FrameTopRight, FrameTopMid, FrameBottomLeft, FrameBottomMid,
                  FrameBottomRight})
        any = any || !pieces[i].isNull();
    if (!p || !any) return false;
    auto size = [&](int i) { return pieces[i].isNull() ? QSize(0, 0) : pieces[i].size(); };
    auto piece = [&](int i, const QRect& r, const QColor& key) {
        if (!pieces[i].isNull() && !r.isEmpty()) DrawAlphaBitmap(p, pieces[i], r, key, 255);
    };
    const QSize tl = size(FrameTopLeft), tr = size(FrameTopRight);
    const QSize bl = size(FrameBottomLeft), br = size(FrameBottomRight);
    const QSize bm = size(FrameBottomMid);
    // Corners and sides drop magenta; the two middle strips drop black instead.
    const QColor key = KeyColor(), black(0, 0, 0);
    // Later pieces lie over earlier ones where a short popup makes them meet.
    piece(FrameTopLeft, QRect(QPoint(0, 0), tl), key);
    piece(FrameTopRight, QRect(QPoint(w - tr.width(), 0), tr), key);
    piece(FrameTopMid, QRect(QPoint(tl.width(), 0), QPoint(w - tr.width() - 1, tr.height() - 1)),
          black);
    piece(FrameBottomLeft, QRect(QPoint(0, h - bl.height()), bl), key);
    piece(FrameBottomRight, QRect(QPoint(w - br.width(), h - br.height()), br), key);
    // The bottom middle starts 4 pixels inside the bottom-left corner and, drawn after it, covers
    // those columns except where its black pixels are left out.
    piece(FrameBottomMid,
          QRect(QPoint(bl.width() - 4, h - bm.height()), QPoint(w - br.width() - 1, h - 1)), black);
    // The sides are 5 pixels wide, from row 26 through row h - 41.
    piece(FrameLeftMid, QRect(QPoint(0, 26), QPoint(4, h - 41)), key);
    piece(FrameRightMid, QRect(QPoint(w - 5, 26), QPoint(w - 1, h - 41)), key);
    return true;
}

QString CSkinDraw::ElideWrapped(const QFont& font, const QSize& box, const QString& text) {
    const QFontMetrics fm(font);
    // The lines as the wrapping breaks them.
    QStringList lines;
    for (const QString& paragraph : QString(text).remove(u'\r').split(u'\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            lines << paragraph.mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        if (!any) lines << QString();
    }
    // The first line takes a full height and each further line a line spacing: a box 40 high with
    // height 14 and spacing 16 fits (40 - 14) / 16 + 1 = 2 lines; a box lower than one line still
    // gets one.
    const int fitting =
        box.height() < fm.height() ? 1 : (box.height() - fm.height()) / fm.lineSpacing() + 1;
    // When every line fits, the text is returned unchanged, carriage returns included.
    if (lines.size() <= fitting) return text;
    // All lines past the last fitting one are joined onto it without separators and cut to the box
    // width, so the ellipsis ends the last shown line.
    QStringList shown = lines.mid(0, fitting - 1);
    shown << fm.elidedText(lines.mid(fitting - 1).join(QString()), Qt::ElideRight,
                           qMax(0, box.width()));
    return shown.join(u'\n');
}

void CSkinDraw::TipWhenElided(QWidget* w, bool elided, const QString& whole) {
    static const char* const kOurs = "tqbElidedTip";
    // The property remembers the tooltip this function set, so a tooltip set by any other code is
    // recognised and left alone.
    const QString ours = w->property(kOurs).toString();
    if (!w->toolTip().isEmpty() && w->toolTip() != ours) return;
    const QString tip = elided ? whole : QString();
    if (w->toolTip() != tip) w->setToolTip(tip);
    w->setProperty(kOurs, tip);
}
