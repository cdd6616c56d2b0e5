#pragma once

#include <functional>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

class QPainter;
class QWidget;

// The off-screen pictures skinned windows draw themselves into before they reach the screen.
// A picture for the screen is made at the window's device pixel ratio, so that the texts and
// lines drawn into it are rasterised at device resolution: at 150 % a picture drawn at 1x and
// scaled up shows every skin text blurred beside the sharp ordinary labels. A window's shape
// is in logical pixels and is cut from a picture at ratio 1, where the skin's key colour lies
// on exact pixels.
class CSkinCanvas {
public:
    // The device pixel ratio the widget is shown at; 1 without a widget.
    static qreal RatioOf(const QWidget* widget);
    // A picture of the logical size at the ratio, filled with fill. Above ratio 1 a fill in the
    // key colour is transparent instead: what the key marks is cut away by the shape made at
    // ratio 1, and smoothed skin edges must not blend with magenta.
    static QImage Create(const QSize& size, qreal ratio, const QColor& fill);
    // Whether a painter draws onto a device finer than logical pixels.
    static bool IsScaled(const QPainter* p);
    // A line one pixel wide in the pen's colour, from (x1, y1) to (x2, y2), both ends drawn,
    // horizontal or vertical, as drawLine draws it with a one-pixel pen at ratio 1. Above ratio
    // 1 it is one device pixel wide, on the first whole device pixel of its logical pixel, so
    // every line of a grid has one width and a frame's edge lines lie inside the widget.
    static void HairLine(QPainter* p, int x1, int y1, int x2, int y2);
    // The outline of the rectangle as drawRect draws it with a one-pixel pen (its right and
    // bottom lines on rect.right() + 1 and rect.bottom() + 1), every side one device pixel
    // wide and inside the device pixels of the outline's logical pixels. Draws no fill.
    static void HairRect(QPainter* p, const QRect& rect);
    // A rounded outline through the middle of the outer pixels of the rectangle, antialiased,
    // with the painter's pen; above ratio 1 one device pixel wide on whole device pixels.
    static void HairRoundedRect(QPainter* p, const QRect& outer, qreal radius);
    // Draws a picture onto the widget being painted, at the logical point.
    static void Show(QPainter* p, const QWidget* owner, const QImage& picture,
                     const QPoint& at = QPoint());

    // Tests: called with every picture Show draws and the widget it is drawn onto.
    using Observer = std::function<void(const QWidget* owner, const QImage& picture)>;
    static void SetObserver(Observer observer);
};
