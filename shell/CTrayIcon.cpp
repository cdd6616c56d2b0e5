/*
 * Puts the main window into the system tray and back again. The window and any modal dialog over
 * it are hidden and shown through their native windows, so modal loops keep running. AddTrayIcon
 * creates the QSystemTrayIcon once and reuses it. A click on the icon goes to ToggleWindow, and
 * the optional menu emits MenuCommand for show and exit. Modal dialogs hidden along with the
 * window wait in m_hiddenModals until ShowWindow brings them back after it. A value set through
 * SetTrayAvailable replaces the platform's answer and makes adding succeed without any icon.
 */
#include "CTrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "CSkinMenu.h"
#include "ProductTitle.h"

// Empty means ask the platform; SetTrayAvailable fills or clears it.
std::optional<bool> CTrayIcon::s_available;

namespace {

QIcon ProgramIcon(QWidget* window) {
    // Prefers the window's icon, then the application's, then a drawn 32-pixel mark.
    if (window && !window->windowIcon().isNull()) return window->windowIcon();
    if (!QApplication::windowIcon().isNull()) return QApplication::windowIcon();
    // A plain mark rather than an empty place in the tray.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1C, 0x60, 0xD4));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pm);
}

}  // namespace

// The tray object is a child of the window and goes with it; the menu belongs to the window too.
CTrayIcon::CTrayIcon(QWidget* window, bool withMenu) : QObject(window), m_pWindow(window) {
    if (withMenu) {
        m_pMenu = new QMenu(window);
        m_actShow = m_pMenu->addAction(QStringLiteral("显示主界面"));
        m_pMenu->addSeparator();
        m_actExit = m_pMenu->addAction(QStringLiteral("退    出"));
        connect(m_actShow, &QAction::triggered, this, [this] { emit MenuCommand(CmdShowMain); });
        connect(m_actExit, &QAction::triggered, this, [this] { emit MenuCommand(CmdExit); });
        // Before each showing, the actions' enabled states are refreshed and the skin is enabled
        // for the menu; hiding the menu turns the skin off again.
        connect(m_pMenu, &QMenu::aboutToShow, this, [this] {
            UpdateMenu();
            CSkinMenu::GetInstance()->Enable(1, m_pMenu, m_pWindow);
        });
        connect(m_pMenu, &QMenu::aboutToHide, this,
                [this] { CSkinMenu::GetInstance()->Enable(0, m_pMenu, m_pWindow); });
    }
}

CTrayIcon::~CTrayIcon() { RemoveTrayIcon(); }

bool CTrayIcon::TrayAvailable() {
    return s_available ? *s_available : QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::SetTrayAvailable(std::optional<bool> available) { s_available = available; }

bool CTrayIcon::AddTrayIcon() {
    // Repeated calls after a success do nothing and report success.
    if (m_bAdded) return true;
    if (!TrayAvailable()) return false;
    m_bAdded = true;
    // A tray decided by a test has no desktop behind it: nothing to show there.
    if (s_available) return true;
    // The icon is made only once; after RemoveTrayIcon it is just shown again.
    if (!m_pIcon) {
        m_pIcon = new QSystemTrayIcon(ProgramIcon(m_pWindow), this);
        m_pIcon->setToolTip(ProductTitle());
        if (m_pMenu) m_pIcon->setContextMenu(m_pMenu);
        connect(m_pIcon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnActivated);
    }
    m_pIcon->show();
    return true;
}

void CTrayIcon::RemoveTrayIcon() {
    // The icon object stays, only hidden, so AddTrayIcon can show it again.
    if (m_pIcon) m_pIcon->hide();
    m_bAdded = false;
}

void CTrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // A single click and a double click both toggle; the context click is left to the menu.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
        ToggleWindow();
}

QWidget* CTrayIcon::OpenModal() const {
    QWidget* modal = QApplication::activeModalWidget();
    // The main window itself counts as no modal, so it never disables the exit action.
    return modal != m_pWindow ? modal : nullptr;
}

// Through the native window: hiding a dialog widget would end its modal loop.
void CTrayIcon::HideNative(QWidget* w) {
    if (QWindow* handle = w->windowHandle())
        handle->hide();
    else
        w->hide();
}

void CTrayIcon::ShowNative(QWidget* w) {
    if (QWindow* handle = w->windowHandle())
        handle->show();
    else
        w->show();
}

bool CTrayIcon::IsShown(const QWidget* w) {
    // Hidden through its native window (into the tray) the widget may still count itself
    // visible: the native window decides.
    const QWindow* handle = w->windowHandle();
    return w->isVisible() && (!handle || handle->isVisible());
}

void CTrayIcon::BringBack(QWidget* w) {
    // The native window is shown before un-minimising, and the widget is then raised and
    // activated.
    if (!IsShown(w)) ShowNative(w);
    if (w->isMinimized()) w->showNormal();
    Activate(w);
}

void CTrayIcon::Activate(QWidget* w) {
    w->raise();
    w->activateWindow();
    // A window system that kept its focus on the window while it was hidden or minimised
    // sends no new activation, and the widgets would not know they are active again.
    if (QGuiApplication::focusWindow() == w->windowHandle() && QApplication::activeWindow() != w)
        QApplication::setActiveWindow(w);
}

void CTrayIcon::HideToTray() {
    if (!m_pWindow) return;
    // Without a tray the window is minimised instead of hidden.
    if (AddTrayIcon())
        HideNative(m_pWindow);
    else
        m_pWindow->showMinimized();
}

void CTrayIcon::ShowWindow() {
    if (!m_pWindow) return;
    BringBack(m_pWindow);
    // The list is emptied before the dialogs are shown, so a toggle during the loop starts from an
    // empty list. A dialog deleted meanwhile is a null pointer and is skipped.
    const QList<QPointer<QWidget>> modals = std::exchange(m_hiddenModals, {});
    for (const QPointer<QWidget>& modal : modals) {
        if (!modal) continue;
        ShowNative(modal);
        Activate(modal);
    }
}

void CTrayIcon::ToggleWindow() {
    if (!m_pWindow) return;
    // A hidden or minimised window is shown; only a visible, normal window is hidden.
    if (!IsShown(m_pWindow) || m_pWindow->isMinimized()) {
        ShowWindow();
        return;
    }
    if (QWidget* modal = OpenModal(); modal && modal->isVisible()) {
        // The modal is hidden first and remembered, so ShowWindow can show it again over the
        // window.
        m_hiddenModals.append(modal);
        HideNative(modal);
    }
    HideNative(m_pWindow);
}

void CTrayIcon::UpdateMenu() {
    if (!m_pMenu || !m_pWindow) return;
    // Show is offered only while the window is hidden or minimised, and exit is disabled while
    // another modal dialog is open.
    m_actShow->setEnabled(!IsShown(m_pWindow) || m_pWindow->isMinimized());
    m_actExit->setEnabled(OpenModal() == nullptr);
}
