#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>

class QWidget;

// Window shapes cut by the magenta colour key out of what a skinned window has just drawn.
// The shape is set as the window's mask, so cut corners and bubbles look right without a
// compositor and clicks on the cut pixels reach the windows below.
class CSkinShape {
public:
    // The default size of the corner squares that are scanned for the key colour.
    static constexpr int kDefaultCorner = 36;

    // The image's rectangle less every key-coloured pixel found in its four corner squares of
    // the given size (0 or less: the default of 36).
    static QRegion CornerRegion(const QImage& image, const QColor& key, int corner = 0);
    // A rectangle of the size less its corners outside a rounded outline of the radius, as
    // the popup frames draw it.
    static QRegion RoundedRegion(const QSize& size, int radius);
    // The image's rectangle less every key-coloured pixel anywhere in it.
    static QRegion KeyedRegion(const QImage& image, const QColor& key);
    // The key-coloured pixels of the image inside the given area, as a region.
    static QRegion KeyPixels(const QImage& image, const QColor& key, const QRect& area);
    // Sets the region as the window's mask when it differs from the mask it has.
    static void ApplyMask(QWidget* window, const QRegion& region);
};
