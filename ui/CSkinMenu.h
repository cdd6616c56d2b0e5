#pragma once

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QStyle>

#include <map>
#include <memory>
#include <vector>

#include "CSkinMenuSettings.h"

class CSkinMenuStyle;
class CSkinMenuWnd;
class QAction;
class QMenu;
class QPainter;
class QStyleOptionMenuItem;

// Gives the program's popup menus (tray menu, grid and edit context menus, the tab strip's
// menu) their bitmap skin: a framed body from the item background bitmap, the hot-item bitmap
// under the selected item, separators and sub-menu arrows from their bitmaps, check and radio
// marks, and accelerators right-aligned. One object for the process; the application hands it
// the four bitmaps once. Around each popup a caller switches it on for that menu and off again:
//
//     CSkinMenu::GetInstance()->Enable(1, &menu, this);
//     QAction* chosen = menu.exec(pos);
//     CSkinMenu::GetInstance()->Enable(0, &menu, this);
//
// (TrackPopupMenu does the three steps.) While it is on, the menu, its sub-menus and any other
// menu that opens meanwhile are drawn in the skin; switched off, they look as before.
class CSkinMenu : public QObject {
    Q_OBJECT
public:
    // Made on first use, which must come after the application object; released, a later call
    // makes a fresh one.
    static CSkinMenu* GetInstance();
    static void ReleaseInstance();

    // Item background, hot item, separator and sub-menu arrow; any of them may be null, which
    // leaves that part undrawn.
    void SetBitmaps(const QPixmap& background, const QPixmap& hot, const QPixmap& separator,
                    const QPixmap& arrow);
    // The program's four menu bitmaps from the image cache ("\picfile\main\...").
    void SetDefaultBitmaps();
    void Enable(int flag, QMenu* menu, QWidget* owner);
    QAction* TrackPopupMenu(QMenu* menu, const QPoint& globalPos, QWidget* owner);

    bool IsEnabled() const { return m_bEnabled != 0; }
    const CSkinMenuSettings& Settings() const { return m_settings; }
    const QPixmap& BackgroundBitmap() const { return m_hBmpBackground; }
    const QPixmap& HotBitmap() const { return m_hBmpHot; }
    const QPixmap& SeparatorBitmap() const { return m_hBmpSeparator; }
    const QPixmap& ArrowBitmap() const { return m_hBmpArrow; }
    QFont MenuFont() const { return m_font; }
    // Whether the menu is drawn in the skin now.
    bool IsSkinned(const QMenu* menu) const;
    // The skin object of a skinned menu window, made when first needed; null otherwise.
    CSkinMenuWnd* MenuWindow(const QMenu* menu);

    // Size and drawing of one item, as the skinned menus ask for them.
    QSize MeasureItem(const QStyleOptionMenuItem& option) const;
    void DrawItem(QPainter* p, const QStyleOptionMenuItem& option) const;
    // "label\taccelerator" into its two parts (no tab: an empty accelerator).
    static void SplitAccelerator(const QString& text, QString* label, QString* accelerator);

    ~CSkinMenu() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CSkinMenu();
    void InitMenu(QMenu* menu);
    void MakeOwnerDraw(QMenu* menu);
    void SubclassMenuWindow(QMenu* menu);
    void ReleaseMenuWindow(QMenu* menu);
    void DrawThreeSlice(QPainter* p, const QPixmap& bitmap, const QRect& r) const;
    void DrawSubMenuArrow(QPainter* p, const QRect& r, bool enabled) const;

    struct SkinnedMenu {
        QPointer<QMenu> menu;
        QPointer<QStyle> previous;  // the menu's own style before, or null for the application's
    };

    int m_bEnabled = 0;
    std::map<const QMenu*, std::unique_ptr<CSkinMenuWnd>> m_menuWnds;
    CSkinMenuSettings m_settings;
    std::vector<SkinnedMenu> m_menus;
    QPixmap m_hBmpBackground;
    QPixmap m_hBmpHot;
    QPixmap m_hBmpSeparator;
    QPixmap m_hBmpArrow;
    QPointer<QWidget> m_pOwner;
    QPointer<QMenu> m_pTopMenu;
    QFont m_font;
    std::unique_ptr<CSkinMenuStyle> m_pStyle;
    static CSkinMenu* s_pInstance;
};
