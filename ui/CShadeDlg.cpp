/*
 * A shade that either covers its parent widget, as a child following the parent's size through an
 * event filter, or, with no parent, is a frameless tool window placed over a given screen
 * rectangle and made translucent by window opacity. It paints one colour over itself and swallows
 * mouse presses, releases, double clicks, wheel turns and Escape or Enter, so nothing under it
 * reacts to them.
 */
#include "CShadeDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "CSkinShape.h"

CShadeDlg::CShadeDlg(QWidget* parent)
    : QWidget(parent, parent ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    if (parent) {
        parent->installEventFilter(this);
    } else {
        SetLayeredAttributes(this, QColor(0xFF, 0x00, 0xFF), kAlpha, LWA_ALPHA);
    }
    hide();
}

CShadeDlg::~CShadeDlg() = default;

void CShadeDlg::Cover(const QRect& screenRect) {
    // The parent's own rectangle is the child's full area in the parent's coordinates.
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    else if (screenRect.isValid())
        setGeometry(screenRect);
    // Raised so it sits above the siblings it covers.
    raise();
    show();
}

bool CShadeDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        setGeometry(parentWidget()->rect());
    // Returns false, so the parent still handles its own resize.
    return false;
}

void CShadeDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor colour = ShadeColor();
    // Inside a window the shade blends itself; as a window of its own the opacity does it.
    if (parentWidget()) colour.setAlpha(kAlpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(rect(), colour);
}

void CShadeDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CShadeDlg::mousePressEvent(QMouseEvent* event) { event->accept(); }
void CShadeDlg::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void CShadeDlg::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void CShadeDlg::wheelEvent(QWheelEvent* event) { event->accept(); }

bool SetLayeredAttributes(QWidget* window, const QColor& key, int alpha, int flags) {
    if (!window || !window->isWindow()) return false;
    // The alpha is clamped to 0–255 and scaled, so 128 gives an opacity of about 0.502.
    if (flags & LWA_ALPHA) window->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
    if (flags & LWA_COLORKEY) {
        // The mask is built from a grab of the window, so it matches what the window shows at the
        // time of the call.
        const QImage picture = window->grab().toImage();
        if (!picture.isNull()) CSkinShape::ApplyMask(window, CSkinShape::KeyedRegion(picture, key));
    }
    // True whenever either flag was asked for, even when the grab produced no picture.
    return (flags & (LWA_ALPHA | LWA_COLORKEY)) != 0;
}
