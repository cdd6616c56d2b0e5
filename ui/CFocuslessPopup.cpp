/*
 * Creates a tool window that refuses focus and, when activated anyway, reactivates the keyboard
 * owner's window and gives the owner focus again.
 */
#include "CFocuslessPopup.h"

#include <QEvent>

CFocuslessPopup::CFocuslessPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

CFocuslessPopup::~CFocuslessPopup() = default;

bool CFocuslessPopup::event(QEvent* event) {
    // Skipped when the owner sits inside this popup, since reactivating would only return here.
    if (event->type() == QEvent::WindowActivate && m_pKeyboardOwner &&
        m_pKeyboardOwner->window() != this) {
        QWidget* owner = m_pKeyboardOwner;
        owner->window()->activateWindow();
        // Focus is set only on an owner that is shown and lacks it.
        if (!owner->hasFocus() && owner->isVisible()) owner->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::event(event);
}
