#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include <list>
#include <memory>

#include "TabItem.h"

class CSkinImage;
class QMenu;
class QPainter;

// The browser-like tab strip under the main window's title: one tab per page, drawn from skin
// images, the current one on top of the others. Tabs that do not fit are offered from an arrow
// with their count. The strip tells its owner of every selection by the tab's name (queued, so
// a selection made inside another handler is acted on afterwards) and of a closing tab while
// the tab still exists (synchronously, so its page can be taken down first).
class CMainTabCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CMainTabCtrl(QWidget* parent = nullptr);
    ~CMainTabCtrl() override;

    // Appends a tab; nothing when the name exists. No repaint is requested.
    void AddItem(const QString& name, const QString& text, int closable, CSkinImage* iconNormal,
                 CSkinImage* iconSelected);
    // Selecting repaints the strip, so the highlighted tab follows whatever chose the page.
    void SelectItem(const QString& name);
    void SelectIndex(int position);
    // Closes a closable tab by name (as its close mark does); false when there is none.
    bool CloseItem(const QString& name);
    // Removes a tab without touching its page; false when there is none.
    bool RemoveItem(const QString& name);

    QWidget* GetCurrentPage() const;
    TabItem* FindItem(const QString& name) const;
    TabItem* ItemAt(int position) const;
    TabItem* CurrentItem() const { return m_pCurItem; }
    TabItem* HotItem() const { return m_pHotItem; }
    int ItemCount() const { return int(m_items.size()); }
    int PositionOf(const TabItem* item) const;
    QStringList ItemNames() const;
    // How many tabs fit: (width - 104) / 157.
    int VisibleCount() const { return m_nVisible; }
    QRect ArrowRect() const { return m_rcArrow; }
    bool IsArrowHot() const { return m_bArrowHot != 0; }
    bool IsPressed() const { return m_bPressed != 0; }

    // Geometry of the strip's drawing, for a strip of the given width.
    static int VisibleFor(int width) { return width > 104 ? (width - 104) / 157 : 0; }
    // The slot of tab i (from 0) and its clickable rectangle within it.
    static QRect SlotRect(const QRect& client, int i);
    static QRect ClickRect(const QRect& client, int i) {
        return SlotRect(client, i).adjusted(36, 0, -36, 0);
    }
    // The spot on a tab's clickable rectangle that closes it with a single click.
    static QRect CloseSpot(const QRect& rc);
    // Where the close mark of the current 设置 tab is drawn within its full slot.
    static QRect CloseMarkRect(const QRect& slot);

signals:
    // A tab became current (empty name: none); queued.
    void SelectPage(const QString& name);
    // A tab is being closed; the receiver takes its page down. Sent before the tab goes.
    void TabFlyBack(TabItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    // Shows the overflow menu at a screen point; the chosen list position or -1.
    virtual int TrackOverflowMenu(QMenu* menu, const QPoint& globalPos);

private:
    void select(TabItem* item);
    void closeItem(TabItem* item);
    void onOverflowCommand(int position);
    void moveToFront(TabItem* item);
    void drawItem(QPainter& p, TabItem* item, const QRect& slot);
    TabItem* itemUnder(const QPoint& pt, bool last) const;

    std::list<std::unique_ptr<TabItem>> m_items;
    TabItem* m_pHotItem = nullptr;
    TabItem* m_pCurItem = nullptr;
    int m_nVisible = 0;
    int m_bArrowHot = 0;
    QRect m_rcArrow;
    int m_bPressed = 0;
    int m_bTracking = 0;
    CSkinImage* m_pImgBack;
    CSkinImage* m_pImgHomeLogo;
    CSkinImage* m_pImgOtherNormal;
    CSkinImage* m_pImgOtherOver;
    CSkinImage* m_pImgOtherDown;
    CSkinImage* m_pImgMainOver;
    CSkinImage* m_pImgMainDown;
    CSkinImage* m_pImgMainNormal;
    CSkinImage* m_pImgCloseNormal;
    CSkinImage* m_pImgCloseOver;
    CSkinImage* m_pImgArrowDown;
    CSkinImage* m_pImgArrowNormal;
    CSkinImage* m_pImgArrowOver;
    QFont m_fontBold;
    QFont m_fontNormal;
};
