#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>

class CSkinImage;
class QMouseEvent;
class QPainter;
class QWidget;

// The program's standard frame for an existing caption-less popup window, attached without
// changing the window's class: a background stretched from "\picfile\standard\windowbk.bmp",
// the window title, a close button, corners cut where the drawn skin is magenta, and dragging
// by the top 30 pixels. The skin paints the whole window; the window paints its own content
// over it from PaintExtras. A window created as a child gets no close button, no dragging and
// no shape.
//
// Installed with InstallWindowSkin; it lives as a child object of the window, is found through
// the window property "skin_proc" and goes with the window.
class CWindowSkin : public QObject {
    Q_OBJECT
public:
    CWindowSkin(QWidget* window, int modal, int noClose);
    ~CWindowSkin() override;

    // The skin of a window, or null.
    static CWindowSkin* Of(const QWidget* window);

    // Draws the skin over the rectangle (window coordinates) and lets the window add its
    // content (PaintExtras).
    void DrawSkin(QPainter* p, const QRect& rc);

    QRect CloseRect() const { return m_rcClose; }
    bool IsHover() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    bool IsChild() const { return m_bChild; }
    int CaptionHeight() const { return m_nCaptionHeight; }

signals:
    // Paint your content now, into this painter, over the finished skin (rect: the whole
    // window, left and top 0). Emitted during every drawing of the skin.
    void PaintExtras(QPainter* painter, const QRect& rect);
    // The close button closed the window (emitted once per such close, before it closes).
    void ClosedByButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnPaint();
    void Reshape();
    void OnMouseMove(QMouseEvent* event);
    void OnMouseLeave();
    void OnLButtonDown(QMouseEvent* event);
    void OnLButtonUp(QMouseEvent* event);
    QImage RenderSkin(qreal ratio);

    QWidget* m_hWnd;
    int m_bModal;
    int m_bNoClose;
    bool m_bChild;
    QSize m_szLast;  // window size seen by the last paint; none at first
    CSkinImage* m_pBackground;
    CSkinImage* m_pCloseNormal;
    CSkinImage* m_pCloseHover;
    CSkinImage* m_pClosePressed;
    QRect m_rcClose;
    bool m_bPressed = false;
    bool m_bHover = false;
    int m_nCaptionHeight = 30;
    QFont m_fontTitle;
};

// Gives a caption-less popup window the standard skin. modal: the window is a modal dialog,
// which the close button ends as rejected; otherwise the close button closes the window.
// noClose: no close button. Answers 1 when installed, 0 when the window has a skin already
// (nothing changes then).
int InstallWindowSkin(QWidget* window, int modal, int noClose);
