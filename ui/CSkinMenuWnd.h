#pragma once

#include <QFont>
#include <QImage>
#include <QRegion>

#include "CSkinMenuSettings.h"

class QMenu;
class QPainter;
class QPixmap;

// The skin of one popup menu window outside its items: a 3-pixel frame cut from the menu
// background bitmap, a shape that drops the frame pixels of the key colour (rounded corners),
// and the item area's background stretched from the same bitmap. It lives while the menu
// window is shown under the popup-menu skin; the menu's property "CSkinMenuSB" points to it.
class CSkinMenuWnd {
public:
    explicit CSkinMenuWnd(QMenu* menu);
    ~CSkinMenuWnd();
    CSkinMenuWnd(const CSkinMenuWnd&) = delete;
    CSkinMenuWnd& operator=(const CSkinMenuWnd&) = delete;

    // The menu window's object, or null.
    static CSkinMenuWnd* Of(const QMenu* menu);

    void SetSettings(const CSkinMenuSettings& settings) { m_settings = settings; }
    const CSkinMenuSettings& Settings() const { return m_settings; }
    QMenu* Window() const { return m_hWnd; }

    // When the window is first shown: no open or fade animation of menus in this program, and
    // the opacity of the settings.
    void OnCreate();
    // The window's size changed: new frame image and shape.
    void OnSize();
    // The frame image, made for the window's current size when it is out of date.
    const QImage& FrameImage();
    // The window's shape: its rectangle less the key-coloured pixels of the frame bands.
    QRegion Region();
    // Paints the frame band (outside the client rectangle) and the item area's background.
    void DrawFrame(QPainter* p);
    void PaintBody(QPainter* p);
    // The item area within the window.
    QRect ClientRect() const;

private:
    void RebuildFrameBitmap();
    QImage CreateFrameBitmap() const;
    void UpdateRegion();
    const QPixmap& Background() const;

    QMenu* m_hWnd;
    CSkinMenuSettings m_settings;
    QImage m_frameImage;
    QImage m_frameKeyed;  // the frame with its key colour transparent, for scaled drawing
    QRegion m_region;
    QColor m_crFill = QColor(0xFF, 0xFF, 0xFF);
    QFont m_font;
};
