#pragma once

#include <QPointer>
#include <QWidget>

// A borderless popup window that leaves the keyboard with the widget that opened it (drop-down
// lists, palettes). Where the window system activates it anyway (a click, or showing it), the
// activation goes straight back to the owner's window.
class CFocuslessPopup : public QWidget {
    Q_OBJECT
public:
    explicit CFocuslessPopup(QWidget* parent = nullptr);
    ~CFocuslessPopup() override;

    // The widget that keeps the keyboard while the popup is open.
    void SetKeyboardOwner(QWidget* owner) { m_pKeyboardOwner = owner; }
    QWidget* GetKeyboardOwner() const { return m_pKeyboardOwner; }

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> m_pKeyboardOwner;
};
