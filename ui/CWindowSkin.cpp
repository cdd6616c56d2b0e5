/*
 * Draws a skinned frame with a background, a title and a close button in place of a widget's own
 * painting, by filtering the widget's events. Top-level windows are also cut to the skin's shape.
 * InstallWindowSkin creates at most one skin per widget and records it in a property, so Of can
 * find it and a second install is refused. On each paint the skin is drawn into an image first
 * filled with the key colour, and the mask is cut again from it whenever the size changed. Mouse
 * events track hover and press on the close rectangle, start a window drag from the caption band
 * and close the window on a full click; PaintExtras lets the owner draw over the skin.
 */
#include "CWindowSkin.h"

#include <QDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinShape.h"
#include "CWindowDrag.h"

namespace {
const char* const kProperty = "skin_proc";
}

// A widget that is not a window only gets painted: it gets no mask, close button, hover or drag.
CWindowSkin::CWindowSkin(QWidget* window, int modal, int noClose)
    : QObject(window),
      m_hWnd(window),
      m_bModal(modal),
      m_bNoClose(noClose),
      m_bChild(!window->isWindow()),
      m_fontTitle(CSkinDraw::SkinFont(12, 700)) {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_pBackground = cache->GetImage(QStringLiteral("\\picfile\\standard\\windowbk.bmp"));
    m_pCloseNormal = cache->GetImage(QStringLiteral("\\picfile\\Button\\open_close_normal.bmp"));
    m_pCloseHover = cache->GetImage(QStringLiteral("\\picfile\\Button\\open_close_on.bmp"));
    m_pClosePressed = cache->GetImage(QStringLiteral("\\picfile\\Button\\open_close_press.bmp"));
    // The property points back at this skin so that Of and InstallWindowSkin can see it.
    window->setProperty(kProperty, QVariant::fromValue<QObject*>(this));
    // Hover over the close button needs every move, not only those with a button held.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    window->update();
}

CWindowSkin::~CWindowSkin() {
    // The property is cleared only while it still names this skin.
    if (m_hWnd && m_hWnd->property(kProperty).value<QObject*>() == this)
        m_hWnd->setProperty(kProperty, QVariant());
}

CWindowSkin* CWindowSkin::Of(const QWidget* window) {
    return window ? qobject_cast<CWindowSkin*>(window->property(kProperty).value<QObject*>())
                  : nullptr;
}

int InstallWindowSkin(QWidget* window, int modal, int noClose) {
    // Returns 0 for a null widget or one whose property is already set to any value.
    if (!window || window->property(kProperty).isValid()) return 0;
    new CWindowSkin(window, modal, noClose);
    return 1;
}

bool CWindowSkin::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_hWnd) return false;
    switch (event->type()) {
        case QEvent::Paint:
            OnPaint();
            // Paint is consumed, so the widget's own paintEvent never runs.
            return true;
        case QEvent::MouseMove:
            OnMouseMove(static_cast<QMouseEvent*>(event));
            // Mouse events are watched, not consumed, so the widget still receives them.
            return false;
        case QEvent::Leave:
            OnMouseLeave();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                OnLButtonDown(static_cast<QMouseEvent*>(event));
            return false;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                OnLButtonUp(static_cast<QMouseEvent*>(event));
            return false;
        default:
            return false;
    }
}

void CWindowSkin::DrawSkin(QPainter* p, const QRect& rc) {
    // R and B lie one past the right and bottom edges (left plus width), unlike QRect::right and
    // bottom.
    const int L = rc.left(), T = rc.top(), R = rc.left() + rc.width(), B = rc.top() + rc.height();
    if (m_pBackground) m_pBackground->DrawFrame(p, L, T, R, B, 25, 40, 10, 50);
    const QString title = m_hWnd->windowTitle().left(127);
    if (!title.isEmpty()) {
        // With L = 0 and R = 300 the title box spans x 35 to 254 (220 wide) and y 7 to 26, and the
        // title is elided to that width.
        const QRect box(QPoint(L + 35, T + 7), QPoint(R - 45 - 1, T + 27 - 1));
        p->save();
        p->setFont(m_fontTitle);
        p->setPen(CSkinDraw::FromColorRef(0x595959));
        p->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QFontMetrics(m_fontTitle).elidedText(title, Qt::ElideRight, box.width()));
        p->restore();
    }
    // When any close image has no width, no button is drawn and m_rcClose is left as it was.
    const bool haveClose = m_pCloseNormal->GetWidth() > 0 && m_pCloseHover->GetWidth() > 0 &&
                           m_pClosePressed->GetWidth() > 0;
    if (haveClose && !m_bChild && !m_bNoClose) {
        const int w = m_pCloseNormal->GetWidth(), h = m_pCloseNormal->GetHeight();
        // The button sits one pixel in from the top and right edges: R = 300 and w = 20 put it at
        // x 279 to 298.
        m_rcClose = QRect(R - 1 - w, T + 1, w, h);
        // The pressed image shows only while the mouse is still over the button; a press dragged
        // off it shows the normal image.
        CSkinImage* image = m_bHover && m_bPressed ? m_pClosePressed
                            : m_bHover             ? m_pCloseHover
                                                   : m_pCloseNormal;
        image->DrawTransparent(p, m_rcClose.left(), m_rcClose.top());
    }
    // The owner draws after the skin, with the same painter and rectangle.
    emit PaintExtras(p, rc);
}

QImage CWindowSkin::RenderSkin(qreal ratio) {
    QImage image = CSkinCanvas::Create(m_hWnd->size(), ratio, CSkinDraw::KeyColor());
    if (image.isNull()) return image;
    QPainter p(&image);
    DrawSkin(&p, m_hWnd->rect());
    p.end();
    return image;
}

void CWindowSkin::Reshape() {
    // Windows that are not top-level keep their rectangle.
    if (m_bChild) return;
    const QImage image = RenderSkin(1.0);
    if (!image.isNull())
        CSkinShape::ApplyMask(m_hWnd, CSkinShape::CornerRegion(image, CSkinDraw::KeyColor()));
}

void CWindowSkin::OnPaint() {
    // A new size gives the window a new shape, cut from the skin drawn at that size.
    if (m_hWnd->size() != m_szLast) {
        m_szLast = m_hWnd->size();
        Reshape();
    }
    const QImage image = RenderSkin(CSkinCanvas::RatioOf(m_hWnd));
    if (image.isNull()) return;
    QPainter p(m_hWnd);
    CSkinCanvas::Show(&p, m_hWnd, image);
}

void CWindowSkin::OnMouseMove(QMouseEvent* event) {
    if (m_bChild) return;
    const bool hover = m_rcClose.contains(event->position().toPoint());
    // Only a change of hover repaints, and only the close rectangle.
    if (hover != m_bHover) {
        m_bHover = hover;
        m_hWnd->update(m_rcClose);
    }
}

void CWindowSkin::OnMouseLeave() {
    // Leaving cancels a press, so coming back and releasing does not close.
    m_bPressed = false;
    if (m_bHover) {
        m_bHover = false;
        m_hWnd->update(m_rcClose);
    }
}

void CWindowSkin::OnLButtonDown(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    // A press counts on the button only when an earlier move has already set hover.
    if (m_bHover) {
        m_bPressed = true;
        m_hWnd->update(m_rcClose);
    }
    // A press in the band above m_nCaptionHeight, outside the close button, starts a window drag.
    if (!m_rcClose.contains(pt) && pt.y() < m_nCaptionHeight && !m_bChild)
        CWindowDrag::Begin(m_hWnd, event->globalPosition().toPoint());
}

void CWindowSkin::OnLButtonUp(QMouseEvent* event) {
    // Only a click that went down on the close button closes, wherever the mouse wandered
    // in between.
    const bool wasPressed = m_bPressed;
    m_bPressed = false;
    // Hover is worked out again from the release point, not kept from the last move.
    m_bHover = m_rcClose.contains(event->position().toPoint());
    if (!wasPressed || !m_bHover || m_bChild || m_bNoClose) {
        // A press that ends anywhere but on the button only repaints it, to drop the pressed
        // image.
        if (wasPressed) m_hWnd->update(m_rcClose);
        return;
    }
    m_hWnd->update(m_rcClose);
    // The signal is emitted before the window is closed.
    emit ClosedByButton();
    auto* dialog = qobject_cast<QDialog*>(m_hWnd);
    // A modal QDialog is ended with Rejected, so exec returns it; any other widget is closed.
    if (m_bModal && dialog)
        dialog->done(QDialog::Rejected);
    else
        m_hWnd->close();
}
