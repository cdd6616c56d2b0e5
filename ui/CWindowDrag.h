#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

// Moves a caption-less window the way a press on a caption would: the window manager takes
// over where it can; elsewhere (no window manager, offscreen) the window follows the mouse
// until the left button is released.
class CWindowDrag : public QObject {
    Q_OBJECT
public:
    // Starts a move of the top-level window of w; globalPos is where the left button went down.
    static void Begin(QWidget* w, const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWindowDrag(QWidget* window, const QPoint& globalPos);

    QWidget* m_pWindow;
    QPoint m_ptOffset;  // from the window's top-left corner to the mouse
};
