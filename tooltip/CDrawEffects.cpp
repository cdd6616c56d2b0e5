/*
 * Pixel-level drawing helpers: rectangle fills (two- and three-colour gradients, and patterned
 * fills drawn through an 8-bit CDibImage and its palette), blending and shadowing on 32-bit
 * QImages, state variants of pictures (grey, darker, lighter, filled, inverted) and styled borders
 * and lines. Pixels are handled as 0xRRGGBB values through Ch and Pack, with alpha kept apart. The
 * patterned fills use the member generator Rand, so their output depends on m_nRandSeed as left by
 * earlier calls. Shadows are computed as per-pixel darkening factors by MakeShadowFactors and
 * either applied to an image or drawn as a translucent black overlay. DrawBitmapState records in
 * m_bHasAlpha whether the last source had partly transparent pixels.
 */
#include "CDrawEffects.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// Shift 16 gives red, 8 green, 0 blue.
constexpr int Ch(quint32 p, int shift) { return int((p >> shift) & 0xFF); }
constexpr quint32 Pack(int r, int g, int b) {
    // Each channel is masked to 8 bits, so out-of-range values wrap instead of saturating: 256
    // packs as 0.
    return (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) | quint32(b & 0xFF);
}

// 32-bit pixels with a real alpha channel, so that pixel values can be read and written.
QImage Argb(const QImage& image) {
    // An image already in ARGB32 is returned as it is; anything else is converted into a new
    // image.
    return image.format() == QImage::Format_ARGB32 ? image
                                                   : image.convertToFormat(QImage::Format_ARGB32);
}

// The part of (x, y, cx, cy) that lies on the destination and whose source pixels exist.
bool ClipBlend(const QImage& dst, int& x, int& y, int& cx, int& cy, const QImage& src, int& sx,
               int& sy) {
    // Negative destination offsets shrink the area and move the source start by the same amount: x
    // = -3, cx = 10, sx = 0 becomes x = 0, cx = 7, sx = 3. Negative source offsets then shift the
    // destination the same way, and the size is cut to the room left in both images.
    if (x < 0) {
        cx += x;
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        cy += y;
        sy -= y;
        y = 0;
    }
    if (sx < 0) {
        cx += sx;
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        cy += sy;
        y -= sy;
        sy = 0;
    }
    cx = std::min({cx, dst.width() - x, src.width() - sx});
    cy = std::min({cy, dst.height() - y, src.height() - sy});
    return cx > 0 && cy > 0;
}

void Gradient(QPainter& p, bool horizontal, int start, int extent, int across0, int across,
              COLORREF c1, COLORREF c2) {
    if (extent <= 0 || across <= 0) return;
    // The span is split into 64 bands; band k covers start + k*extent/64 up to start +
    // (k+1)*extent/64, so with an extent below 64 some bands are empty and skipped. Band k weights
    // c2 by k/64, so the last band is 63/64 of the way to c2, not pure c2.
    for (int k = 0; k < 64; ++k) {
        const int a = start + int((qint64(k) * extent) >> 6);
        const int b = start + int((qint64(k + 1) * extent) >> 6);
        if (b <= a) continue;
        const QColor c((TipRed(c1) * (64 - k) + TipRed(c2) * k) >> 6,
                       (TipGreen(c1) * (64 - k) + TipGreen(c2) * k) >> 6,
                       (TipBlue(c1) * (64 - k) + TipBlue(c2) * k) >> 6);
        if (horizontal)
            p.fillRect(QRect(a, across0, b - a, across), c);
        else
            p.fillRect(QRect(across0, a, across, b - a), c);
    }
}

// Scaled so the inputs -127..127 map to about -125..125 (127 cubed / 16384 is 125 after
// truncation).
int Cube(int v) { return v * v * v / 16384; }

}  // namespace

quint32 CDrawEffects::GrayPixel(quint32 pixel) {
    // Luma weights, truncated, then copied to all three channels by multiplying with 0x010101:
    // pure red gives 76, so 0x4C4C4C.
    const int g = int(0.299 * Ch(pixel, 16) + 0.587 * Ch(pixel, 8) + 0.114 * Ch(pixel, 0));
    return quint32(g) * 0x010101u;
}

COLORREF CDrawEffects::GrayColor(COLORREF c) {
    const int g = int(0.299 * TipRed(c) + 0.587 * TipGreen(c) + 0.114 * TipBlue(c));
    return TipRgb(g, g, g);
}

// XOR flips the three colour channels; the top byte comes out zero.
quint32 CDrawEffects::InvertPixel(quint32 pixel) { return (pixel ^ 0xFFFFFFu) & 0xFFFFFFu; }

quint32 CDrawEffects::DarkenPixel(quint32 pixel, double f) {
    // Factors outside [0, 1), NaN included, return the pixel unchanged. Example: 0.75 on a channel
    // of 200 gives 150.
    if (!(f >= 0 && f < 1)) return pixel;
    return Pack(int(f * Ch(pixel, 16)), int(f * Ch(pixel, 8)), int(f * Ch(pixel, 0)));
}

quint32 CDrawEffects::LightenPixel(quint32 pixel, double f) {
    if (!(f > 0 && f <= 1)) return pixel;
    // Channels grow by 1 + f and saturate at 255: 0.25 on 220 gives 275, kept as 255.
    auto up = [f](int c) { return int(std::min(255.0, c * (1 + f))); };
    return Pack(up(Ch(pixel, 16)), up(Ch(pixel, 8)), up(Ch(pixel, 0)));
}

quint32 CDrawEffects::MixPixels(quint32 p, double wp, quint32 q, double wq) {
    // Nothing clamps the sum, so weights adding up to more than one wrap through Pack; the callers
    // here pass weights that sum to one.
    auto mix = [&](int s) { return int(wp * Ch(p, s) + wq * Ch(q, s)); };
    return Pack(mix(16), mix(8), mix(0));
}

int CDrawEffects::Rand() {
    // Linear congruential step with 32-bit unsigned wraparound; bits 16 to 30 are returned, so the
    // result lies in 0..32767.
    m_nRandSeed = m_nRandSeed * 214013u + 2531011u;
    return int((m_nRandSeed >> 16) & 0x7FFF);
}

void CDrawEffects::FillRectEffect(QPainter& p, int effect, const QRect& rect, COLORREF begin,
                                  COLORREF mid, COLORREF end, quint8 granularity, quint8 tint) {
    if (rect.isEmpty()) return;
    const int l = rect.left(), t = rect.top(), w = rect.width(), h = rect.height();
    switch (effect) {
        case EffectHGradient:
            Gradient(p, true, l, w, t, h, begin, end);
            return;
        case EffectVGradient:
            Gradient(p, false, t, h, l, w, begin, end);
            return;
        case EffectHCGradient:
            // Splitting into w / 2 and w - w / 2 covers odd widths fully: w = 7 gives halves of 3
            // and 4.
            Gradient(p, true, l, w / 2, t, h, begin, end);
            Gradient(p, true, l + w / 2, w - w / 2, t, h, end, begin);
            return;
        case EffectVCGradient:
            Gradient(p, false, t, h / 2, l, w, begin, end);
            Gradient(p, false, t + h / 2, h - h / 2, l, w, end, begin);
            return;
        case Effect3HGradient:
            Gradient(p, true, l, w / 2, t, h, begin, mid);
            Gradient(p, true, l + w / 2, w - w / 2, t, h, mid, end);
            return;
        case Effect3VGradient:
            Gradient(p, false, t, h / 2, l, w, begin, mid);
            Gradient(p, false, t + h / 2, h - h / 2, l, w, mid, end);
            return;
        default:
            break;
    }
    // Patterned fills divide by the sizes and by a sixth of the width.
    if (effect >= EffectNoise && effect <= EffectMetal && w >= 6 && h >= 2 && w <= 32767 &&
        h <= 32767) {
        FillPattern(p, effect, rect, begin, mid, end, granularity, tint);
        return;
    }
    // Any other effect, or a patterned effect on a rectangle outside the size limits, falls back
    // to a solid fill in begin.
    p.fillRect(rect, TipQColor(begin));
}

void CDrawEffects::FillPattern(QPainter& p, int effect, const QRect& rect, COLORREF begin,
                               COLORREF mid, COLORREF end, int g, quint8 tint) {
    const int W = rect.width(), H = rect.height();
    // If the 8-bit canvas cannot be made, the rectangle gets a solid fill in begin instead.
    if (!m_dib.Create(W, H, 8)) {
        p.fillRect(rect, TipQColor(begin));
        return;
    }
    // Low indices run from end toward mid and high ones from mid toward begin, so index 255 is
    // begin. Index 128 is written by both loops and keeps the second value.
    for (int k = 0; k <= 128; ++k)
        m_dib.SetPaletteEntry(quint8(k), quint8((TipRed(end) * (128 - k) + TipRed(mid) * k) / 128),
                              quint8((TipGreen(end) * (128 - k) + TipGreen(mid) * k) / 128),
                              quint8((TipBlue(end) * (128 - k) + TipBlue(mid) * k) / 128));
    for (int k = 1; k <= 128; ++k)
        m_dib.SetPaletteEntry(quint8(127 + k),
                              quint8((TipRed(mid) * (128 - k) + TipRed(begin) * k) / 128),
                              quint8((TipGreen(mid) * (128 - k) + TipGreen(begin) * k) / 128),
                              quint8((TipBlue(mid) * (128 - k) + TipBlue(begin) * k) / 128));
    // The whole table is then pulled toward begin by tint percent.
    m_dib.TintPalette(begin, tint);

    uchar* bits = m_dib.GetBits();
    const int line = m_dib.GetLineWidth();
    // N returns about 0..2g: with g = 10 the divisor is 1638 and N lies in 0..20, so N() - g lies
    // in -10..10. With g = 0 the divisor is 32767 and N is 0 except when Rand returns 32767.
    const int divisor = 32767 / std::max(1, 2 * g);
    auto N = [&] { return Rand() / divisor; };
    // r: row from the bottom, c: column from the left.
    auto at = [&](int r, int c) -> uchar& { return bits[qsizetype(r) * line + c]; };
    // The added noise wraps modulo 256 through the uchar cast instead of clamping.
    auto noise = [&](int r, int c) { at(r, c) = uchar(at(r, c) + N() - g); };

    // Metal: 200 random diagonal strokes of index 0..40 (32767 / 819 is 40) on a zero background,
    // then a diagonal shade and noise on top. x0 and y0 can reach W and H; SetPixelIndex drops
    // such points.
    if (effect == EffectMetal) {
        m_dib.Fill(0);
        for (int s = 0; s < 200; ++s) {
            const int x0 = Rand() / (32767 / W);
            const int y0 = Rand() / (32767 / H);
            const int L = (Rand() / (32767 / std::min(W, H))) / 2;
            const int k = Rand() / 819;
            for (int j = 0; j < L; ++j) {
                if (x0 - j > 0 && y0 + j < H) m_dib.SetPixelIndex(x0 - j, y0 + j, quint8(k));
                if (x0 + j < W && y0 - j > 0) m_dib.SetPixelIndex(x0 + j, y0 - j, quint8(k));
            }
        }
        // Example: g = 10 gives u = 107, so the shade adds up to about 214 before noise.
        const int u = (255 - 2 * g - 40) / 2;
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c)
                at(r, c) = uchar(at(r, c) + u * r / H + u * (W - c) / W + N());
    } else {
        for (int r = 0; r < H; ++r) {
            for (int c = 0; c < W; ++c) {
                int v = 0;
                // r counts from the bottom row; both bumps are computed for every pixel but only
                // the bump effects read them.
                const int rowBump = Cube(r * 255 / H - 127);
                const int colBump = Cube((W - c) * 255 / W - 127);
                switch (effect) {
                    case EffectNoise:
                        // Values lie in 128 - g..128 + g; continue skips the second noise the
                        // other cases get.
                        at(r, c) = uchar(128 - g + N());
                        continue;
                    case EffectDiagShade: {
                        const int s = (255 - 2 * g) / 2;
                        // Example g = 10: s = 117, so the bottom-right corner is about 10 and the
                        // top-left about 244, giving end colour at bottom-right and begin colour
                        // at top-left.
                        v = g + s * r / H + s * (W - c) / W;
                        break;
                    }
                    case EffectHShade:
                        // Bottom row starts at g and the top row approaches 255 - g.
                        v = g + (255 - 2 * g) * r / H;
                        break;
                    case EffectVShade:
                        v = g + (255 - 2 * g) * (W - c) / W;
                        break;
                    case EffectHBump:
                        // Ranges about 128 plus or minus (128 - g) * 125 / 128 from bottom to top.
                        v = 128 + (128 - g) * rowBump / 128;
                        break;
                    case EffectVBump:
                        v = 128 + (128 - g) * colBump / 128;
                        break;
                    case EffectSoftBump:
                        // Both bumps add up, then the result is held to [g, 255 - g].
                        v = std::clamp(128 + (128 - g) * (rowBump + colBump) / 128, g, 255 - g);
                        break;
                    case EffectHardBump:
                        v = 128 + (128 - 2 * g) * rowBump / 128;
                        break;
                }
                at(r, c) = uchar(v);
                noise(r, c);
            }
        }
        // Hard bump adds curved side bevels: M is the bevel width (W / 6, at most 16), and e is
        // the half-width of the inner area at row offset y, growing from W / 2 - M at the middle
        // row to W / 2 at the top and bottom. Every pixel gets noise a second time here.
        if (effect == EffectHardBump) {
            const int M = std::min(W / 6, 16), Q = H * H / 4;
            for (int r = 0; r < H; ++r) {
                for (int c = 0; c < W; ++c) {
                    const int y = r - H / 2, x = c - W / 2;
                    const int e = W / 2 - M + y * y * M / Q;
                    // Pixels right of the curve get a ramp from the right edge, those left of it a
                    // falling ramp from the left edge, both wrapped modulo 256.
                    if (x > e) at(r, c) = uchar(g + ((W - c) * 128 / M) % 256);
                    if (x + e < 0) at(r, c) = uchar((255 - g) - (c * 128 / M) % 256);
                    noise(r, c);
                }
            }
        }
    }
    // Create cleared the cached surface, so this draw uses the palette just built.
    m_dib.Draw(p, rect.left(), rect.top());
}

void CDrawEffects::TileBitmap(QPainter& dst, const QRect& dstRect, const QImage& src,
                              const QRect& srcRect) {
    // The source rectangle is first cut to the image; tiles start at the top-left of dstRect and
    // the clip cuts off the last partial ones.
    const QRect s = srcRect & src.rect();
    if (s.isEmpty() || dstRect.isEmpty()) return;
    // save and restore undo the added clip for the caller.
    dst.save();
    dst.setClipRect(dstRect, Qt::IntersectClip);
    for (int x = dstRect.left(); x <= dstRect.right(); x += s.width())
        for (int y = dstRect.top(); y <= dstRect.bottom(); y += s.height())
            dst.drawImage(QPoint(x, y), src, s);
    dst.restore();
}

void CDrawEffects::BlendRect(QImage& dst, int x, int y, int cx, int cy, const QImage& src, int sx,
                             int sy, int percent) {
    if (dst.isNull() || src.isNull()) return;
    // A destination in another format is replaced by an ARGB32 copy, so the caller's image changes
    // format.
    if (dst.format() != QImage::Format_ARGB32 && dst.format() != QImage::Format_RGB32)
        dst = dst.convertToFormat(QImage::Format_ARGB32);
    const QImage s = Argb(src);
    if (!ClipBlend(dst, x, y, cx, cy, s, sx, sy)) return;
    // percent is the source weight: 25 with source 200 and destination 100 gives 125. Negative
    // values keep the destination, 100 or more copy the source colour; destination alpha is always
    // kept.
    const double wp = std::max(0, percent) / 100.0;
    for (int j = 0; j < cy; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x;
        const QRgb* q = reinterpret_cast<const QRgb*>(s.constScanLine(sy + j)) + sx;
        for (int i = 0; i < cx; ++i) {
            const quint32 mixed =
                percent >= 100 ? (q[i] & 0xFFFFFFu) : MixPixels(q[i], wp, d[i], 1 - wp);
            d[i] = (d[i] & 0xFF000000u) | mixed;
        }
    }
}

void CDrawEffects::BlendByAlpha(QImage& dst, int x, int y, int cx, int cy, const QImage& src,
                                int sx, int sy) {
    if (dst.isNull() || src.isNull()) return;
    if (dst.format() != QImage::Format_ARGB32 && dst.format() != QImage::Format_RGB32)
        dst = dst.convertToFormat(QImage::Format_ARGB32);
    const QImage s = Argb(src);
    if (!ClipBlend(dst, x, y, cx, cy, s, sx, sy)) return;
    for (int j = 0; j < cy; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j)) + x;
        const QRgb* q = reinterpret_cast<const QRgb*>(s.constScanLine(sy + j)) + sx;
        for (int i = 0; i < cx; ++i) {
            // The source alpha is the weight of each pixel; the source is read as plain ARGB32, so
            // colours are not premultiplied. Destination alpha is kept.
            const double a = qAlpha(q[i]) / 255.0;
            d[i] = (d[i] & 0xFF000000u) | MixPixels(q[i], a, d[i], 1 - a);
        }
    }
}

std::vector<double> CDrawEffects::MakeShadowFactors(int cx, int cy, const QImage& mask, bool blur,
                                                    int depthX, int depthY) {
    // A factor of 1 leaves a pixel as it is and 0 makes it black; with no mask every factor is 1.
    if (cx <= 0 || cy <= 0) return {};
    std::vector<double> out(size_t(cx) * size_t(cy), 1.0);
    if (mask.isNull()) return out;
    if (!blur) {
        const QImage m = Argb(mask);
        // Without blur the factor is the mask's blue channel over 255; cells beyond the mask stay
        // 1.
        for (int y = 0; y < std::min(cy, m.height()); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            for (int x = 0; x < std::min(cx, m.width()); ++x)
                out[size_t(y) * cx + x] = (row[x] & 0xFF) / 255.0;
        }
        return out;
    }
    // Box sizes are made odd so the box is centred on the pixel: 4 becomes 5, and zero or negative
    // sizes become 1.
    depthX = std::max(1, depthX | 1);
    depthY = std::max(1, depthY | 1);
    QImage shrunk(cx, cy, QImage::Format_ARGB32);
    shrunk.fill(0xFFFFFFFFu);
    // The mask is drawn shrunk by the box size inside a white image, so the blur stays within cx
    // by cy.
    if (cx - depthX > 0 && cy - depthY > 0) {
        QPainter p(&shrunk);
        p.drawImage(QRect(depthX / 2, depthY / 2, cx - depthX, cy - depthY), Argb(mask));
    }
    // A summed-area table gives each box average in constant time.
    std::vector<qint64> sum(size_t(cx + 1) * size_t(cy + 1), 0);
    for (int y = 0; y < cy; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(shrunk.constScanLine(y));
        qint64 line = 0;
        for (int x = 0; x < cx; ++x) {
            line += row[x] & 0xFF;
            // Each entry is the entry above plus the running total of this row, so sum[y][x] holds
            // all pixels above and left of (x, y).
            sum[size_t(y + 1) * (cx + 1) + x + 1] = sum[size_t(y) * (cx + 1) + x + 1] + line;
        }
    }
    const int hx = depthX / 2, hy = depthY / 2;
    for (int y = 0; y < cy; ++y) {
        const int y0 = std::max(0, y - hy), y1 = std::min(cy, y + hy + 1);
        for (int x = 0; x < cx; ++x) {
            const int x0 = std::max(0, x - hx), x1 = std::min(cx, x + hx + 1);
            const qint64 inside = sum[size_t(y1) * (cx + 1) + x1] -
                                  sum[size_t(y0) * (cx + 1) + x1] -
                                  sum[size_t(y1) * (cx + 1) + x0] + sum[size_t(y0) * (cx + 1) + x0];
            // Box cells outside the image count as white. Example: a 3x3 box at a corner covers 4
            // pixels inside, and the other 5 count as 255.
            const qint64 outside = qint64(depthX) * depthY - qint64(x1 - x0) * (y1 - y0);
            // The box average is divided by 255 to give a factor in 0..1.
            out[size_t(y) * cx + x] =
                double(inside + outside * 255) / (double(depthX) * depthY) / 255.0;
        }
    }
    return out;
}

void CDrawEffects::ApplyShadowFactors(QImage& dst, int x, int y, int cx, int cy,
                                      const std::vector<double>& factors) {
    // At least cx * cy factors are needed; pixels that fall off the destination are skipped.
    if (dst.isNull() || factors.size() < size_t(std::max(0, cx)) * size_t(std::max(0, cy))) return;
    if (dst.format() != QImage::Format_ARGB32 && dst.format() != QImage::Format_RGB32)
        dst = dst.convertToFormat(QImage::Format_ARGB32);
    for (int j = 0; j < cy; ++j) {
        if (y + j < 0 || y + j >= dst.height()) continue;
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y + j));
        for (int i = 0; i < cx; ++i) {
            if (x + i < 0 || x + i >= dst.width()) continue;
            d[x + i] =
                (d[x + i] & 0xFF000000u) | DarkenPixel(d[x + i], factors[size_t(j) * cx + i]);
        }
    }
}

void CDrawEffects::DrawMaskShadow(QImage& dst, int x, int y, int cx, int cy, const QImage& mask,
                                  bool blur, int depthX, int depthY) {
    ApplyShadowFactors(dst, x, y, cx, cy, MakeShadowFactors(cx, cy, mask, blur, depthX, depthY));
}

void CDrawEffects::DrawMaskShadow(QPainter& p, int x, int y, int cx, int cy, const QImage& mask,
                                  bool blur, int depthX, int depthY) {
    const std::vector<double> f = MakeShadowFactors(cx, cy, mask, blur, depthX, depthY);
    if (f.empty()) return;
    QImage shade(cx, cy, QImage::Format_ARGB32);
    for (int j = 0; j < cy; ++j) {
        QRgb* row = reinterpret_cast<QRgb*>(shade.scanLine(j));
        for (int i = 0; i < cx; ++i) {
            const double k = std::clamp(f[size_t(j) * cx + i], 0.0, 1.0);
            // Factor k becomes black with alpha (1 - k) * 255: factor 0.75 gives alpha 63,
            // darkening the pixels behind it.
            row[i] = qRgba(0, 0, 0, int((1 - k) * 255));
        }
    }
    p.drawImage(x, y, shade);
}

QImage CDrawEffects::CreateStateBitmap(const QImage& source, int cx, int cy, unsigned flags,
                                       bool useMask, COLORREF maskColor, COLORREF fill) {
    if (source.isNull() || cx <= 0 || cy <= 0) return {};
    // A source of another size is scaled without smoothing.
    QImage img = Argb(source.size() == QSize(cx, cy) ? source : source.scaled(cx, cy));
    const quint32 key = TipPixel(maskColor), fillPixel = TipPixel(fill);
    const bool translucent = source.hasAlphaChannel();
    for (int y = 0; y < cy; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < cx; ++x) {
            int alpha = qAlpha(row[x]);
            quint32 px = row[x] & 0xFFFFFFu;
            // m_bHasAlpha is set only when the source has an alpha channel and some pixel is not
            // fully opaque.
            if (translucent && alpha < 255) m_bHasAlpha = true;
            // Pixels of the key colour become fully transparent black; the others take the effects
            // in order, so StateFill overrides the colour changes before it.
            if (useMask && px == key) {
                px = 0;
                alpha = 0;
            } else {
                if (flags & StateGray) px = GrayPixel(px);
                if (flags & StateDarker) px = DarkenPixel(px, 0.75);
                if (flags & StateLighter) px = LightenPixel(px, 0.25);
                if (flags & StateFill) px = fillPixel;
            }
            // Inversion also reaches keyed pixels, which then become transparent white.
            if (flags & StateInvert) px = InvertPixel(px);
            row[x] = (quint32(alpha) << 24) | px;
        }
    }
    return img;
}

void CDrawEffects::DrawBitmapState(QPainter& p, int x, int y, int cx, int cy, const QImage& bitmap,
                                   bool useMask, COLORREF maskColor, unsigned flags, bool shadow,
                                   int dx, int dy, int blurX, int blurY, COLORREF fill) {
    m_bHasAlpha = false;
    if (bitmap.isNull() || cx <= 0 || cy <= 0) return;
    const QImage image = CreateStateBitmap(bitmap, cx, cy, flags, useMask, maskColor, fill);
    // With shadow set but neither shadow flag, no shadow is drawn and the picture itself moves by
    // dx, dy.
    if (shadow) {
        if (flags & (StateShadow | StateBlurShadow)) {
            // White outside the picture, the shadow colour inside it.
            QImage mask(cx, cy, QImage::Format_ARGB32);
            const int fb = TipBlue(fill);
            for (int j = 0; j < cy; ++j) {
                const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(j));
                QRgb* m = reinterpret_cast<QRgb*>(mask.scanLine(j));
                for (int i = 0; i < cx; ++i) {
                    const int a = qAlpha(s[i]);
                    // Fully transparent pixels give 255, so no shade; opaque ones give the blue
                    // channel of fill. Example: blue 64 gives a factor of about 0.25 and an
                    // overlay alpha of about 191.
                    const int v = (255 * (255 - a) + fb * a) / 255;
                    m[i] = qRgb(v, v, v);
                }
            }
            DrawMaskShadow(p, x + dx, y + dy, cx, cy, mask, (flags & StateBlurShadow) != 0, blurX,
                           blurY);
        } else {
            x += dx;
            y += dy;
        }
    }
    p.drawImage(x, y, image);
}

void CDrawEffects::DrawIconState(QPainter& p, int x, int y, int cx, int cy, const QImage& icon,
                                 unsigned flags, bool shadow, int dx, int dy, int blurX, int blurY,
                                 COLORREF fill) {
    DrawBitmapState(p, x, y, cx, cy, icon, false, 0, flags, shadow, dx, dy, blurX, blurY, fill);
}

void CDrawEffects::DrawImageListItem(QPainter& p, int x, int y, int cx, int cy, const QImage& strip,
                                     int index, int itemWidth, int itemHeight, bool useMask,
                                     COLORREF maskColor, unsigned flags, bool shadow, int dx,
                                     int dy, int blurX, int blurY, COLORREF fill) {
    if (strip.isNull() || itemWidth <= 0 || itemHeight <= 0 || index < 0) return;
    // Cells run left to right, then top to bottom; with 4 columns, index 5 is column 1, row 1.
    // Partial cells at the right or bottom edge are not counted.
    const int cols = strip.width() / itemWidth, rows = strip.height() / itemHeight;
    if (cols == 0 || rows == 0 || index >= cols * rows) return;
    const QImage cell =
        strip.copy((index % cols) * itemWidth, (index / cols) * itemHeight, itemWidth, itemHeight);
    DrawBitmapState(p, x, y, cx, cy, cell, useMask, maskColor, flags, shadow, dx, dy, blurX, blurY,
                    fill);
}

QImage CDrawEffects::StretchIcon(const QImage& icon, int cx, int cy) {
    if (icon.isNull() || cx <= 0 || cy <= 0) return {};
    // Aspect ratio is ignored and scaling is smooth.
    return icon.size() == QSize(cx, cy)
               ? icon
               : icon.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int CDrawEffects::PenStyleFor(int style) {
    // Any other style, including BorderNone and BorderDouble, draws solid.
    switch (style) {
        case BorderDashed:
            return Qt::DashLine;
        case BorderDotted:
            return Qt::DotLine;
        case BorderDashDot:
            return Qt::DashDotLine;
        case BorderDashDotDot:
            return Qt::DashDotDotLine;
        default:
            return Qt::SolidLine;
    }
}

void CDrawEffects::DrawBorderRect(QPainter& p, const QRect& rect, COLORREF light, COLORREF dark,
                                  int style, int width) {
    if (style == BorderNone || width <= 0 || rect.isEmpty()) return;
    const int half = width / 2;
    // Inset by half the pen width so a wide pen stays inside rect. The light pen draws the left
    // and top edges and the dark pen the right and bottom; a frame that would turn inside out is
    // skipped.
    auto draw = [&](int inset) {
        const int l = rect.left() + half + inset, t = rect.top() + half + inset;
        const int r = rect.right() - half - inset, b = rect.bottom() - half - inset;
        if (r < l || b < t) return;
        QPen pen(TipQColor(light), width, Qt::PenStyle(PenStyleFor(style)), Qt::SquareCap);
        p.setPen(pen);
        const QPoint lightEdge[] = {{l, b}, {l, t}, {r, t}};
        p.drawPolyline(lightEdge, 3);
        pen.setColor(TipQColor(dark));
        p.setPen(pen);
        const QPoint darkEdge[] = {{r, t}, {r, b}, {l, b}};
        p.drawPolyline(darkEdge, 3);
    };
    p.save();
    // Antialiasing is turned off for crisp pixel lines; restore gives the caller back its painter
    // state.
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(0);
    // The second frame of a double border is inset by twice the width.
    if (style == BorderDouble) draw(2 * width);
    p.restore();
}

void CDrawEffects::DrawStyledLine(QPainter& p, int x1, int y1, int x2, int y2, COLORREF color,
                                  int style, int width) {
    if (width <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(TipQColor(color), width, Qt::PenStyle(PenStyleFor(style)), Qt::FlatCap));
    p.drawLine(x1, y1, x2, y2);
    // The second line of a double line lies 2 * width below a horizontal line, to the right of a
    // vertical one and diagonally off any other.
    if (style == BorderDouble) {
        const int d = 2 * width;
        if (y1 == y2)
            p.drawLine(x1, y1 + d, x2, y2 + d);
        else if (x1 == x2)
            p.drawLine(x1 + d, y1, x2 + d, y2);
        else
            p.drawLine(x1 + d, y1 + d, x2 + d, y2 + d);
    }
    p.restore();
}
