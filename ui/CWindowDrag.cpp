/*
 * Moves a top-level window on a left-button drag. Begin asks the platform for a system move first;
 * when that is refused, it creates a helper that is a child of the window and filters its events.
 * The helper moves the window by the stored press offset and deletes itself on release, on hide,
 * or on a move made with the left button up.
 */
#include "CWindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

CWindowDrag::CWindowDrag(QWidget* window, const QPoint& globalPos)
    : QObject(window), m_pWindow(window), m_ptOffset(globalPos - window->pos()) {
    window->installEventFilter(this);
}

void CWindowDrag::Begin(QWidget* w, const QPoint& globalPos) {
    QWidget* window = w ? w->window() : nullptr;
    if (!window) return;
    // startSystemMove returns false where the platform cannot move windows, and then the fallback
    // below is used.
    if (window->windowHandle() && window->windowHandle()->startSystemMove()) return;
    // One move per press: a drag still running is replaced.
    for (CWindowDrag* old : window->findChildren<CWindowDrag*>(Qt::FindDirectChildrenOnly))
        delete old;
    new CWindowDrag(window, globalPos);
}

bool CWindowDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pWindow) return false;
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->buttons() & Qt::LeftButton) {
                // A press at (500,300) on a window at (400,250) stores the offset (100,50), so the
                // mouse at (520,310) moves the window to (420,260).
                m_pWindow->move(me->globalPosition().toPoint() - m_ptOffset);
                return true;
            }
            // A move with the left button already up means the release was missed, and the drag
            // ends.
            deleteLater();
            return false;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::Hide:
            deleteLater();
            return false;
        default:
            return false;
    }
}
