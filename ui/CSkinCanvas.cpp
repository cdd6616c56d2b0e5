#include "CSkinCanvas.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <QtMath>
#include <QWidget>

#include "CSkinDraw.h"

namespace {
CSkinCanvas::Observer& TheObserver() {
    static CSkinCanvas::Observer observer;
    return observer;
}
}  // namespace

qreal CSkinCanvas::RatioOf(const QWidget* widget) {
    return widget ? widget->devicePixelRatioF() : 1.0;
}

QImage CSkinCanvas::Create(const QSize& size, qreal ratio, const QColor& fill) {
    if (size.isEmpty()) return QImage();
    if (ratio <= 0) ratio = 1.0;
    QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(ratio);
    const bool keyed = ratio != 1.0 && fill.rgb() == CSkinDraw::KeyColor().rgb();
    image.fill(keyed ? QColor(Qt::transparent) : fill);
    return image;
}

bool CSkinCanvas::IsScaled(const QPainter* p) {
    const QPaintDevice* device = p ? p->device() : nullptr;
    return device && device->devicePixelRatioF() != 1.0;
}

namespace {
// The device pixels [first, last] that the logical pixels [a, b] of one axis cover whole or
// start in, for the device mapping scale * x + offset.
void DeviceSpan(qreal scale, qreal offset, int a, int b, int* first, int* last) {
    const qreal eps = 1e-6;
    *first = qCeil(scale * a + offset - eps);
    *last = qMax(*first, qCeil(scale * (b + 1) + offset - eps) - 1);
}

// Fills the device pixels [x1, x2] x [y1, y2] with the pen's colour; false when the painter's
// mapping is not a plain scale and shift.
bool FillDevicePixels(QPainter* p, int x1, int y1, int x2, int y2) {
    const QTransform t = p->deviceTransform();
    if (t.type() > QTransform::TxScale) return false;
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (!invertible) return false;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->fillRect(back.mapRect(QRectF(x1, y1, x2 - x1 + 1, y2 - y1 + 1)), p->pen().color());
    p->restore();
    return true;
}
}  // namespace

void CSkinCanvas::HairLine(QPainter* p, int x1, int y1, int x2, int y2) {
    if (!p) return;
    const QTransform t = p->deviceTransform();
    if (IsScaled(p) && (x1 == x2 || y1 == y2) && t.type() <= QTransform::TxScale) {
        int dx1, dx2, dy1, dy2;
        DeviceSpan(t.m11(), t.dx(), qMin(x1, x2), qMax(x1, x2), &dx1, &dx2);
        DeviceSpan(t.m22(), t.dy(), qMin(y1, y2), qMax(y1, y2), &dy1, &dy2);
        // A line is one device pixel across: the first one of its logical pixel.
        if (x1 == x2) dx2 = dx1;
        if (y1 == y2) dy2 = dy1;
        if (FillDevicePixels(p, dx1, dy1, dx2, dy2)) return;
    }
    p->drawLine(x1, y1, x2, y2);
}

void CSkinCanvas::HairRect(QPainter* p, const QRect& rect) {
    if (!p) return;
    if (!IsScaled(p) || p->deviceTransform().type() > QTransform::TxScale) {
        p->save();
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect);
        p->restore();
        return;
    }
    const QTransform t = p->deviceTransform();
    const int L = rect.left(), T = rect.top(), R = rect.right() + 1, B = rect.bottom() + 1;
    int l, r, top, bottom;
    // The outer device pixels of the outline: the first of the left and top pixels, the last
    // of the right and bottom ones, so every side lies inside the widget's device pixels.
    DeviceSpan(t.m11(), t.dx(), L, R, &l, &r);
    DeviceSpan(t.m22(), t.dy(), T, B, &top, &bottom);
    FillDevicePixels(p, l, top, r, top);
    FillDevicePixels(p, l, bottom, r, bottom);
    FillDevicePixels(p, l, top, l, bottom);
    FillDevicePixels(p, r, top, r, bottom);
}

void CSkinCanvas::HairRoundedRect(QPainter* p, const QRect& outer, qreal radius) {
    if (!p || outer.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    const QTransform t = p->deviceTransform();
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (!IsScaled(p) || t.type() > QTransform::TxScale || !invertible) {
        p->drawRoundedRect(QRectF(outer).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    } else {
        int l, r, top, bottom;
        DeviceSpan(t.m11(), t.dx(), outer.left(), outer.right(), &l, &r);
        DeviceSpan(t.m22(), t.dy(), outer.top(), outer.bottom(), &top, &bottom);
        QPen pen = p->pen();
        pen.setCosmetic(true);
        pen.setWidth(1);
        p->setPen(pen);
        p->drawRoundedRect(back.mapRect(QRectF(l + 0.5, top + 0.5, r - l, bottom - top)), radius,
                           radius);
    }
    p->restore();
}

void CSkinCanvas::Show(QPainter* p, const QWidget* owner, const QImage& picture, const QPoint& at) {
    if (!p || picture.isNull()) return;
    if (TheObserver()) TheObserver()(owner, picture);
    p->drawImage(at, picture);
}

void CSkinCanvas::SetObserver(Observer observer) { TheObserver() = std::move(observer); }
