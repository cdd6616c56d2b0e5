#pragma once

#include <QColor>
#include <QWidget>

// The translucent dark-grey pane that the main window lays over itself while a modal dialog of
// a page is open, so that the dialog stands out. Over a parent it is an overlay inside that
// window, blended by the program itself, so it needs no compositor; without a parent it is a
// window of its own whose opacity only a compositor shows. It swallows every click, Esc and
// Enter: nothing under it can be reached through it, and it cannot be closed from the keyboard.
class CShadeDlg : public QWidget {
    Q_OBJECT
public:
    explicit CShadeDlg(QWidget* parent = nullptr);
    ~CShadeDlg() override;

    // Places the shade over the whole parent (or, without one, over the given screen rectangle)
    // on top of everything in it, and shows it. It follows the parent's size while shown.
    void Cover(const QRect& screenRect = QRect());

    // 0x6C6C6C at 180 of 255.
    static QColor ShadeColor() { return QColor(0x6C, 0x6C, 0x6C); }
    static constexpr int kAlpha = 180;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// Window opacity and colour key of a top-level window, as far as the platform shows them:
// LWA_ALPHA (2) sets the opacity alpha / 255 (shown where a compositor runs), LWA_COLORKEY (1)
// cuts the window's shape from the pixels of the key colour in what the window draws now.
// Answers whether anything was applied (nothing for a child widget).
enum { LWA_COLORKEY = 1, LWA_ALPHA = 2 };
bool SetLayeredAttributes(QWidget* window, const QColor& key, int alpha, int flags);
