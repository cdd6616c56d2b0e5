#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// Drawing helpers shared by the skinned controls: Windows colour values, the interface font,
// skin file paths under the program folder, and bitmap drawing with the magenta colour key.
// Bitmaps are QPixmaps; a key colour leaves every pixel of exactly that colour undrawn.
class CSkinDraw {
public:
    // The colour key of every skin bitmap, 0xFF00FF.
    static QColor KeyColor();
    // A Windows COLORREF (0x00BBGGRR) as a colour: 0xFFC757 is a light blue.
    static QColor FromColorRef(quint32 colorRef);
    // The interface font "宋体" at a pixel height, as CUiFonts maps it.
    // weight: 0 means normal (400); other values on the 100..900 scale.
    static QFont SkinFont(int pixelHeight, int weight = 0, bool underline = false);

    // Program folder + a path given relative to it ("\picfile\Button\x.bmp"), with '/' for '\'
    // and a case-insensitive fallback when the exact spelling is not on disk.
    static QString ProgramPath(const QString& relative);
    // A full path written with '\' or '/' in any letter case, resolved to the file on disk.
    static QString ResolveFile(const QString& fullPath);
    // Any image file (format from its content) as a bitmap; null when missing or unreadable.
    static QPixmap LoadImageBitmap(const QString& fullPath);

    // The bitmap with the key colour made transparent (cached per bitmap and key).
    static QPixmap Keyed(const QPixmap& bitmap, const QColor& key);
    // The whole bitmap stretched into dest; key pixels left out (an invalid key: none); the
    // rest drawn with the constant opacity alpha (0..255).
    static void DrawAlphaBitmap(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                const QColor& key, int alpha = 255);
    static void DrawAlphaBitmapPart(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                    const QRect& source, const QColor& key, int alpha = 255);
    // Left cap, stretched middle, right cap, each stretched to the height of dest.
    static void DrawThreePartBitmap(QPainter* p, const QPixmap& bitmap, const QRect& dest,
                                    const QColor& key, int alpha, int capWidth);
    // A block of the bitmap copied (stretched when the sizes differ) without a key.
    static void DrawBitmapPart(QPainter* p, const QRect& dest, const QPixmap& bitmap,
                               const QRect& source);
    // Per channel a * (1 - t) + b * t with t = (weight & 0xFF) / 256, truncated.
    static QColor BlendColor(const QColor& a, const QColor& b, int weight);

    // The eight pieces of the popup frame under "\picfile\dialog\", in this order.
    enum FramePiece {
        FrameTopLeft,
        FrameTopMid,
        FrameTopRight,
        FrameBottomLeft,
        FrameBottomMid,
        FrameBottomRight,
        FrameLeftMid,
        FrameRightMid,
        FramePieces
    };
    // Loads the eight frame pieces through the image cache.
    static void LoadPopupFrame(QPixmap (&pieces)[FramePieces]);
    // The frame of the drop-down popups over a w x h picture: corners at their own size, the
    // top and bottom middles stretched between them, the sides from y 26 to h - 40. Nothing
    // is drawn, and false returned, when the six top and bottom pieces are all missing.
    static bool DrawPopupFrame(QPainter* p, const QPixmap (&pieces)[FramePieces], int w, int h);
    // The text as word-wrapped drawing into a box of that size shows it: whole when it fits,
    // else cut after the last line that fits, which then ends in "…".
    static QString ElideWrapped(const QFont& font, const QSize& box, const QString& text);
    // A text drawn cut short with "…" shows whole as the widget's tooltip, unless the widget
    // has a tooltip of its own; drawn whole again, the tooltip goes.
    static void TipWhenElided(QWidget* w, bool elided, const QString& whole);
};
