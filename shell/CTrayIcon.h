#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

class QMenu;
class QAction;
class QWidget;

// The program's icon in the desktop's notification area for one window (the login dialog
// while it waits, the main window for its whole run): the product title as its tip, a double
// click (or the single click that Linux trays send) shows or hides the window together with
// its open modal dialog, and, when menu texts are given, a right-click menu of "显示主界面"
// and "退    出" whose items are greyed while they make no sense. Where the desktop has no
// tray, hiding into the tray becomes minimising, so the window can always be brought back.
class CTrayIcon : public QObject {
    Q_OBJECT
public:
    enum { CmdShowMain = 4111, CmdExit = 4112 };

    // withMenu: the right-click menu of the main window.
    CTrayIcon(QWidget* window, bool withMenu);
    ~CTrayIcon() override;

    // Shows the icon; false when the desktop has no tray (nothing shows then).
    bool AddTrayIcon();
    void RemoveTrayIcon();
    bool IsAdded() const { return m_bAdded; }

    // Hides the window into the tray (adding the icon first), or minimises it where there is
    // no tray.
    void HideToTray();
    // The double click: hidden -> shown in front; minimised -> restored in front; shown ->
    // its open modal dialog, then the window, hidden.
    void ToggleWindow();
    // "显示主界面": shown normal (also out of the minimised state), raised and activated,
    // together with a modal dialog hidden with it.
    void ShowWindow();

    // The menu as it opens now, greyed by the window's state: "显示主界面" while the window
    // is shown and not minimised, "退    出" while a modal dialog of the program is open.
    QMenu* Menu() const { return m_pMenu; }
    QAction* ShowAction() const { return m_actShow; }
    QAction* ExitAction() const { return m_actExit; }
    void UpdateMenu();

    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    // Whether the desktop has a tray; tests may decide it (nullopt: ask the desktop).
    static bool TrayAvailable();
    // Raised and made the active window.
    static void Activate(QWidget* w);
    // Shown whatever hid it (its native window hidden, minimised), raised and active.
    static void BringBack(QWidget* w);
    // Whether the window is on the screen (shown, and not hidden into the tray).
    static bool IsShown(const QWidget* w);
    static void SetTrayAvailable(std::optional<bool> available);

signals:
    void MenuCommand(int id);

private:
    static void HideNative(QWidget* w);
    static void ShowNative(QWidget* w);
    QWidget* OpenModal() const;

    QPointer<QWidget> m_pWindow;
    QSystemTrayIcon* m_pIcon = nullptr;
    QMenu* m_pMenu = nullptr;
    QAction* m_actShow = nullptr;
    QAction* m_actExit = nullptr;
    // Modal dialogs hidden with the window, shown again with it.
    QList<QPointer<QWidget>> m_hiddenModals;
    bool m_bAdded = false;
    static std::optional<bool> s_available;
};
