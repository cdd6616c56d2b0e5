#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

#include "CDibImage.h"
#include "TipColor.h"

class QPainter;

// The pixel toolbox of the tooltip and its HTML drawer: background fills by effect number,
// blending, mask shadows, pictures drawn in a state (grey, darker, lighter, one colour,
// inverted) with a shadow, cells of image strips, tiling and framed borders and lines.
// Pixels are 32-bit values 0xAARRGGBB.
class CDrawEffects {
public:
    enum Effect {
        EffectTransparent = -1,
        EffectSolid = 0,
        EffectHGradient = 1,
        EffectVGradient = 2,
        EffectHCGradient = 3,
        EffectVCGradient = 4,
        Effect3HGradient = 5,
        Effect3VGradient = 6,
        EffectNoise = 7,
        EffectDiagShade = 8,
        EffectHShade = 9,
        EffectVShade = 10,
        EffectHBump = 11,
        EffectVBump = 12,
        EffectSoftBump = 13,
        EffectHardBump = 14,
        EffectMetal = 15,
    };
    enum StateFlag : unsigned {
        StateGray = 0x0001,
        StateDarker = 0x0002,
        StateLighter = 0x0004,
        StateFill = 0x0008,
        StateShadow = 0x0100,
        StateBlurShadow = 0x0200,
        StateInvert = 0x8000,
    };
    enum BorderStyle {
        BorderNone = 0,
        BorderSolid = 1,
        BorderDashed = 2,
        BorderDotted = 3,
        BorderDashDot = 4,
        BorderDashDotDot = 5,
        BorderDouble = 6
    };

    CDrawEffects() = default;
    virtual ~CDrawEffects() = default;

    static quint32 GrayPixel(quint32 pixel);
    static COLORREF GrayColor(COLORREF color);
    static quint32 InvertPixel(quint32 pixel);
    static quint32 DarkenPixel(quint32 pixel, double f);
    static quint32 LightenPixel(quint32 pixel, double f);
    static quint32 MixPixels(quint32 p, double wp, quint32 q, double wq);

    // The program's own generator of the noise and strokes: 0..32767, seeded per instance.
    int Rand();
    void SetRandomSeed(quint32 seed) { m_nRandSeed = seed; }

    // Fills the rectangle with an effect. Patterned effects (7-15) on a rectangle too small for
    // them (narrower than 6 or lower than 2 pixels) or too large are filled solid with begin.
    void FillRectEffect(QPainter& p, int effect, const QRect& rect, COLORREF begin, COLORREF mid,
                        COLORREF end, quint8 granularity, quint8 tint);
    // The 8-bit canvas of the last patterned fill.
    CDibImage& Canvas() { return m_dib; }

    static void TileBitmap(QPainter& dst, const QRect& dstRect, const QImage& src,
                           const QRect& srcRect);
    // Source over destination at the opacity percent (100 or more: a copy).
    static void BlendRect(QImage& dst, int x, int y, int cx, int cy, const QImage& src, int sx,
                          int sy, int percent);
    static void BlendByAlpha(QImage& dst, int x, int y, int cx, int cy, const QImage& src, int sx,
                             int sy);
    // Per-pixel darkening factors (1 leaves a pixel) from the low byte of a mask, optionally
    // box-blurred over depthX x depthY; cx * cy values in row order.
    static std::vector<double> MakeShadowFactors(int cx, int cy, const QImage& mask, bool blur,
                                                 int depthX, int depthY);
    static void ApplyShadowFactors(QImage& dst, int x, int y, int cx, int cy,
                                   const std::vector<double>& factors);
    static void DrawMaskShadow(QImage& dst, int x, int y, int cx, int cy, const QImage& mask,
                               bool blur, int depthX, int depthY);
    // The same on any painter: the factors become a black picture of matching opacity.
    static void DrawMaskShadow(QPainter& p, int x, int y, int cx, int cy, const QImage& mask,
                               bool blur, int depthX, int depthY);

    // A 32-bit picture of cx x cy with the state applied; masked pixels become transparent.
    QImage CreateStateBitmap(const QImage& source, int cx, int cy, unsigned flags, bool useMask,
                             COLORREF maskColor, COLORREF fill);
    void DrawBitmapState(QPainter& p, int x, int y, int cx, int cy, const QImage& bitmap,
                         bool useMask, COLORREF maskColor, unsigned flags, bool shadow, int dx,
                         int dy, int blurX, int blurY, COLORREF fill);
    void DrawIconState(QPainter& p, int x, int y, int cx, int cy, const QImage& icon,
                       unsigned flags, bool shadow, int dx, int dy, int blurX, int blurY,
                       COLORREF fill);
    void DrawImageListItem(QPainter& p, int x, int y, int cx, int cy, const QImage& strip,
                           int index, int itemWidth, int itemHeight, bool useMask,
                           COLORREF maskColor, unsigned flags, bool shadow, int dx, int dy,
                           int blurX, int blurY, COLORREF fill);
    bool HasAlpha() const { return m_bHasAlpha; }
    // A copy of the picture at the size; a null picture for a null one or an empty size.
    static QImage StretchIcon(const QImage& icon, int cx, int cy);
    // The picture's size; (0, 0) without one.
    static QSize GetIconSize(const QImage& icon) {
        return icon.isNull() ? QSize(0, 0) : icon.size();
    }
    static QSize GetBitmapSize(const QImage& bitmap) { return GetIconSize(bitmap); }

    static void DrawBorderRect(QPainter& p, const QRect& rect, COLORREF light, COLORREF dark,
                               int style, int width);
    static void DrawStyledLine(QPainter& p, int x1, int y1, int x2, int y2, COLORREF color,
                               int style, int width);
    // Border style from its keyword; -1 when the keyword is none of them.
    static int PenStyleFor(int style);

private:
    void FillPattern(QPainter& p, int effect, const QRect& rect, COLORREF begin, COLORREF mid,
                     COLORREF end, int g, quint8 tint);

    CDibImage m_dib;
    bool m_bHasAlpha = false;
    quint32 m_nRandSeed = 1;
};
