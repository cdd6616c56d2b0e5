/*
 * A browser-like strip of tabs drawn from skin images above the pages they switch between. Tabs
 * live in a list whose order is also their slot order: the first VisibleCount() are drawn and
 * hit-tested, the rest are reached through the arrow's menu, and selecting a hidden tab moves it
 * to the front. Every selection runs through select(), which swaps the shown page, repaints and
 * queues SelectPage by name. Every close runs through closeItem(), which emits TabFlyBack while
 * the tab still exists, deletes its page and falls back to the previously current tab. The mouse
 * handlers keep the hot tab, close spot, arrow and pressed state that painting reads.
 */
#include "CMainTabCtrl.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMenu.h"
#include "IMainWindowHost.h"

namespace {
// Slots step 121 pixels but are 157 wide, so neighbours overlap by 157 - 121 = 36 pixels.
// ClickRect trims those 36 from each side, e.g. slot 2 spans x 242..398 but is clickable only on
// 278..362, so clickable areas never overlap.
constexpr int kSlotWidth = 157;
constexpr int kSlotStep = 121;
constexpr int kOverlap = 36;

// Looks a bitmap up in the skin image cache under \picfile\main\; the strip keeps the returned
// pointers and never deletes them.
CSkinImage* image(const char* name) {
    return CSkinImageCache::GetInstance()->GetImage(QStringLiteral("\\picfile\\main\\") +
                                                    QLatin1String(name));
}

// Built once; the tab with this name is the only one that gets the drawn close mark and its
// widened hit area.
const QString& settingsName() {
    static const QString name = QStringLiteral("设置");
    return name;
}
}  // namespace

CMainTabCtrl::CMainTabCtrl(QWidget* parent)
    : QWidget(parent),
      m_pImgBack(image("tab_back.bmp")),
      m_pImgHomeLogo(image("tab_home_logo.bmp")),
      m_pImgOtherNormal(image("tab_other_normal.bmp")),
      m_pImgOtherOver(image("tab_other_over.bmp")),
      m_pImgOtherDown(image("tab_other_down.bmp")),
      m_pImgMainOver(image("tab_main_over.bmp")),
      m_pImgMainDown(image("tab_main_down.bmp")),
      m_pImgMainNormal(image("tab_main_normal.bmp")),
      m_pImgCloseNormal(image("tab_item_close_normal.bmp")),
      m_pImgCloseOver(image("tab_item_close_over.bmp")),
      m_pImgArrowDown(image("tab_arrow_down.bmp")),
      m_pImgArrowNormal(image("tab_arrow_normal.bmp")),
      m_pImgArrowOver(image("tab_arrow_over.bmp")),
      m_fontBold(CSkinDraw::SkinFont(12, 700)),
      m_fontNormal(CSkinDraw::SkinFont(12)) {
    setObjectName(QStringLiteral("Oskel.CMainTabCtrl"));
    // Tracking makes mouseMoveEvent arrive without a pressed button; the hot tab, the close spots
    // and the arrow all come from it.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_nVisible = VisibleFor(width());
}

// Pages are deleted while their items still exist; a page pointer that is already null makes the
// delete do nothing.
CMainTabCtrl::~CMainTabCtrl() {
    // The pages go with their tabs, before anything they use is taken down.
    for (auto& item : m_items) delete item->pPage.data();
    m_items.clear();
}

QRect CMainTabCtrl::SlotRect(const QRect& client, int i) {
    return QRect(client.left() + kSlotStep * i, client.top(), kSlotWidth, client.height());
}

// A 15-pixel square whose left edge is 40 pixels before the rectangle's end, centred on the height
// measured from 0 rather than rc.top(). E.g. slot 0's click rectangle (left 36, width 85) at
// height 30 gives x 81..95, y 7.
QRect CMainTabCtrl::CloseSpot(const QRect& rc) {
    const int right = rc.left() + rc.width();
    return QRect(right - 40, (rc.height() - 15) / 2, 15, 15);
}

// A 9-pixel square 25 pixels in from the slot's end, e.g. 132..140 in slot 0, which lies outside
// that slot's clickable 36..120; itemUnder and mouseMoveEvent therefore test it separately.
QRect CMainTabCtrl::CloseMarkRect(const QRect& slot) {
    return QRect(slot.left() + slot.width() - 25, (slot.height() - 9) / 2, 9, 9);
}

// Names are unique: a second tab of the same name is dropped. The new tab goes last, so it may
// start in the overflow menu. Its pPrev is the tab current at creation until a selection
// overwrites it.
void CMainTabCtrl::AddItem(const QString& name, const QString& text, int closable,
                           CSkinImage* iconNormal, CSkinImage* iconSelected) {
    if (FindItem(name)) return;
    auto item = std::make_unique<TabItem>();
    item->strName = name;
    item->strText = text;
    item->bClosable = closable;
    item->pIconNormal = iconNormal;
    item->pIconSelected = iconSelected;
    item->pPrev = m_pCurItem;
    m_items.push_back(std::move(item));
}

// Linear search; because names are unique, the first match is the only one.
TabItem* CMainTabCtrl::FindItem(const QString& name) const {
    for (const auto& item : m_items)
        if (item->strName == name) return item.get();
    return nullptr;
}

// std::list has no indexing, so this walks from the front; out-of-range positions, including any
// on an empty strip, give nullptr.
TabItem* CMainTabCtrl::ItemAt(int position) const {
    if (position < 0 || position >= ItemCount()) return nullptr;
    auto it = m_items.begin();
    std::advance(it, position);
    return it->get();
}

// -1 for a tab not in the strip, nullptr included.
int CMainTabCtrl::PositionOf(const TabItem* item) const {
    int i = 0;
    for (const auto& it : m_items) {
        if (it.get() == item) return i;
        ++i;
    }
    return -1;
}

QStringList CMainTabCtrl::ItemNames() const {
    QStringList names;
    for (const auto& item : m_items) names << item->strName;
    return names;
}

QWidget* CMainTabCtrl::GetCurrentPage() const { return m_pCurItem ? m_pCurItem->pPage : nullptr; }

// splice relinks the node without moving the TabItem, so every pointer to it stays valid. The
// others shift one slot right, which can push the last visible tab into the overflow. Nothing
// happens for the front tab or an unknown one.
void CMainTabCtrl::moveToFront(TabItem* item) {
    auto it = std::find_if(m_items.begin(), m_items.end(),
                           [item](const auto& p) { return p.get() == item; });
    if (it == m_items.end() || it == m_items.begin()) return;
    m_items.splice(m_items.begin(), m_items, it);
}

// Remembers the page shown before as this tab's fallback for closeItem; selecting the current tab
// again makes pPrev point at the tab itself, which closeItem treats as none.
void CMainTabCtrl::select(TabItem* item) {
    TabItem* previous = m_pCurItem;
    m_pCurItem = item;
    item->pPrev = previous;
    if (previous && previous->pPage) previous->pPage->hide();
    if (item->pPage) item->pPage->show();
    // Every way to another page ends here, so the strip is repainted here: the highlighted tab
    // must never name a page other than the one shown.
    update();
    // By name, so a tab closed before the owner gets to it is simply not found.
    const QString name = item->strName;
    // Queued with this strip as context, so the call is dropped if the strip is destroyed first.
    QTimer::singleShot(0, this, [this, name] { emit SelectPage(name); });
}

void CMainTabCtrl::SelectItem(const QString& name) {
    TabItem* item = FindItem(name);
    if (!item) return;
    // Positions start at 0: with 4 visible, position 4 gives 5 > 4, so the tab is moved to slot 0
    // before it is selected.
    if (PositionOf(item) + 1 > m_nVisible) moveToFront(item);
    select(item);
}

// Unlike SelectItem this does not move a hidden tab forward; it becomes current but is not drawn.
void CMainTabCtrl::SelectIndex(int position) {
    if (TabItem* item = ItemAt(position)) select(item);
}

bool CMainTabCtrl::CloseItem(const QString& name) {
    TabItem* item = FindItem(name);
    if (!item || !item->bClosable) return false;
    closeItem(item);
    update();
    return true;
}

// Only drops the item and clears every pointer to it. There is no TabFlyBack, no page deletion, no
// new selection and no repaint, so the strip may be left with no current tab.
bool CMainTabCtrl::RemoveItem(const QString& name) {
    TabItem* item = FindItem(name);
    if (!item) return false;
    for (auto& other : m_items)
        if (other->pPrev == item) other->pPrev = nullptr;
    if (m_pHotItem == item) m_pHotItem = nullptr;
    if (m_pCurItem == item) m_pCurItem = nullptr;
    m_items.remove_if([item](const auto& p) { return p.get() == item; });
    return true;
}

// Order matters: references are cleared first so the fallback cannot be the closing tab.
// TabFlyBack is emitted while the item and its page still exist, and only then is the page deleted
// and the item freed. Closing a tab that is not current keeps the current one and announces it
// again.
void CMainTabCtrl::closeItem(TabItem* item) {
    // No tab may keep pointing at the one that goes.
    for (auto& other : m_items)
        if (other.get() != item && other->pPrev == item) other->pPrev = nullptr;
    if (m_pCurItem == item) m_pCurItem = item->pPrev == item ? nullptr : item->pPrev;
    emit TabFlyBack(item);
    if (m_pHotItem == item) m_pHotItem = nullptr;
    delete item->pPage.data();
    m_items.remove_if([item](const auto& p) { return p.get() == item; });
    // With a fallback only a repaint and a queued SelectPage follow; the fallback's page is not
    // shown here.
    if (m_pCurItem) {
        update();
        const QString name = m_pCurItem->strName;
        QTimer::singleShot(0, this, [this, name] { emit SelectPage(name); });
    } else {
        // Without a fallback, the first remaining tab goes through the full select path; on an
        // empty strip nothing is selected and no SelectPage is sent.
        SelectIndex(0);
    }
}

void CMainTabCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_nVisible = VisibleFor(width());
}

// The tab named 收入 uses the main frame images, all others the other set. A current tab, or a hot
// tab while pressed, gets the down frame, the selected icon and dark text; a tab that is only hot
// gets the over frame; all others get the normal frame with grey text.
void CMainTabCtrl::drawItem(QPainter& p, TabItem* item, const QRect& slot) {
    const bool income = item->strName == QStringLiteral("收入");
    const bool current = item == m_pCurItem;
    const bool hot = item == m_pHotItem;
    CSkinImage* frame;
    QColor text(0x32, 0x32, 0x32);
    CSkinImage* icon = item->pIconNormal;
    if (current || (hot && m_bPressed)) {
        frame = income ? m_pImgMainDown : m_pImgOtherDown;
        icon = item->pIconSelected;
    } else if (hot) {
        frame = income ? m_pImgMainOver : m_pImgOtherOver;
    } else {
        frame = income ? m_pImgMainNormal : m_pImgOtherNormal;
        text = QColor(0x82, 0x82, 0x82);
    }
    const int l = slot.left(), t = slot.top();
    const int r = l + slot.width(), b = t + slot.height();
    frame->DrawFrameTransparent(&p, l, t, r, b, 30, 5, 30, 5);
    if (icon) icon->DrawFrameTransparent(&p, l + 30, t + 5, l + 53, t + 27, 1, 5, 1, 5);
    p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
    p.setPen(text);
    // The caption is strName, not strText. It starts where the full name would be centred and ends
    // 16 pixels before the slot's end: in a 157-wide slot a 60-pixel name starts 48 in and gets 94
    // pixels, while a 150-pixel name starts 3 in, gets 139 and ends in an ellipsis.
    const int captionWidth = p.fontMetrics().horizontalAdvance(item->strName);
    const QRect caption(QPoint(l + (slot.width() - captionWidth) / 2, t),
                        QPoint(r - 15 - 1, b - 1));
    const QString shown =
        p.fontMetrics().elidedText(item->strName, Qt::ElideRight, std::max(0, caption.width()));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (current && item->strName == settingsName()) {
        const QRect mark = CloseMarkRect(slot);
        (item->bCloseHot ? m_pImgCloseOver : m_pImgCloseNormal)
            ->DrawTransparent(&p, mark.left(), mark.top());
    }
}

void CMainTabCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect R = rect();
    p.fillRect(R, Qt::white);
    m_pImgBack->DrawFrame(&p, 0, 0, R.width(), R.height(), 5, 25, 5, 1);
    p.setFont(m_fontNormal);
    const int k = std::min(ItemCount(), m_nVisible);
    // Stores each visible tab's clickable rectangle in its item.
    for (int i = 0; i < k; ++i) ItemAt(i)->rc = ClickRect(R, i);
    // Drawn right to left so each tab covers the overlap of its right neighbour. The current tab
    // is then drawn again on top so its whole frame shows, unless it sits in the overflow.
    for (int i = k - 1; i >= 0; --i) drawItem(p, ItemAt(i), SlotRect(R, i));
    const int cur = PositionOf(m_pCurItem);
    if (m_pCurItem && cur < k) drawItem(p, m_pCurItem, SlotRect(R, cur));
    // The arrow shows the number of hidden tabs, e.g. 7 tabs with 4 visible gives 3. m_rcArrow is
    // set only here, so the mouse handlers hit-test the arrow as last painted, or an empty
    // rectangle when nothing overflows.
    if (ItemCount() > m_nVisible) {
        m_rcArrow = QRect(R.width() - 25, (R.height() - 23) / 2, 22, 23);
        CSkinImage* arrow = !m_bArrowHot ? m_pImgArrowNormal
                            : m_bPressed ? m_pImgArrowDown
                                         : m_pImgArrowOver;
        arrow->DrawTransparent(&p, m_rcArrow.left(), m_rcArrow.top());
        p.setFont(m_fontNormal);
        p.setPen(QColor(0x69, 0x69, 0x69));
        p.drawText(m_rcArrow, Qt::AlignCenter | Qt::TextSingleLine,
                   QString::number(ItemCount() - m_nVisible));
    } else {
        m_rcArrow = QRect();
    }
}

// Hit-tests the visible clickable rectangles; when last is true the highest-numbered match wins,
// otherwise the first.
TabItem* CMainTabCtrl::itemUnder(const QPoint& pt, bool last) const {
    const int k = std::min(ItemCount(), m_nVisible);
    TabItem* found = nullptr;
    for (int i = 0; i < k; ++i) {
        TabItem* item = ItemAt(i);
        if (!ClickRect(rect(), i).contains(pt)) continue;
        found = item;
        if (!last) break;
    }
    // The close mark of the current tab is drawn beyond its clickable rectangle; a press on it
    // belongs to that tab, so the mark does what it shows.
    if (m_pCurItem && m_pCurItem->bClosable && m_pCurItem->strName == settingsName()) {
        const int cur = PositionOf(m_pCurItem);
        // The 9-pixel mark is widened by 3 on every side into a 15-pixel target.
        if (cur < k && CloseMarkRect(SlotRect(rect(), cur)).adjusted(-3, -3, 3, 3).contains(pt))
            found = m_pCurItem;
    }
    return found;
}

// Derives all hover state from the point: the hot tab, whether its close spot is hot and whether
// the arrow is. Each repaint happens only when one of these changes.
void CMainTabCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    m_bTracking = 1;
    TabItem* hot = itemUnder(pt, true);
    if (hot != m_pHotItem) {
        // The tab losing hover forgets its close spot, so its mark is not drawn hot later.
        if (m_pHotItem) m_pHotItem->bCloseHot = 0;
        m_pHotItem = hot;
        update();
    }
    if (m_pHotItem) {
        const int pos = PositionOf(m_pHotItem);
        const QRect rc = ClickRect(rect(), pos);
        bool onClose = CloseSpot(rc).contains(pt);
        // On the current 设置 tab the drawn mark counts as the close spot too, with the same widened
        // area itemUnder uses.
        if (m_pHotItem == m_pCurItem && m_pHotItem->strName == settingsName())
            onClose =
                onClose || CloseMarkRect(SlotRect(rect(), pos)).adjusted(-3, -3, 3, 3).contains(pt);
        if (int(onClose) != m_pHotItem->bCloseHot) {
            m_pHotItem->bCloseHot = onClose;
            update();
        }
    }
    const int arrowHot = m_rcArrow.contains(pt) ? 1 : 0;
    if (arrowHot != m_bArrowHot) {
        m_bArrowHot = arrowHot;
        update();
    }
}

// Clears every hover and press state so nothing stays highlighted once the cursor is gone.
void CMainTabCtrl::leaveEvent(QEvent*) {
    m_bTracking = 0;
    m_bArrowHot = 0;
    m_bPressed = 0;
    if (m_pHotItem) m_pHotItem->bCloseHot = 0;
    m_pHotItem = nullptr;
    update();
}

void CMainTabCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Runs the move logic first so the hot state matches the press point even when no move came
    // before; the action itself waits for the release.
    mouseMoveEvent(event);
    if (m_pHotItem || m_bArrowHot) {
        m_bPressed = 1;
        update();
    }
}

int CMainTabCtrl::TrackOverflowMenu(QMenu* menu, const QPoint& globalPos) {
    QAction* chosen = CSkinMenu::GetInstance()->TrackPopupMenu(menu, globalPos, this);
    // The action's data is the list position set when the menu was built; a dismissed menu gives
    // -1.
    return chosen ? chosen->data().toInt() : -1;
}

void CMainTabCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_bPressed = 0;
    const QPoint pt = event->position().toPoint();
    if (m_bArrowHot && ItemCount() > m_nVisible) {
        QMenu menu(this);
        // Lists the hidden tabs from position VisibleCount() to the end, each carrying its
        // position.
        for (int i = m_nVisible; i < ItemCount(); ++i)
            menu.addAction(ItemAt(i)->strName)->setData(i);
        const int chosen =
            TrackOverflowMenu(&menu, mapToGlobal(m_rcArrow.topLeft()) + QPoint(10, 10));
        if (chosen >= 0) onOverflowCommand(chosen);
        update();
        return;
    }
    // A tab acts only if it is the hot one. Only the current closable tab closes from its close
    // spot. A click on another tab selects it even on its close spot, and a click elsewhere on the
    // current tab does nothing.
    TabItem* item = itemUnder(pt, false);
    if (item && item == m_pHotItem) {
        if (item->bClosable && item->bCloseHot && item == m_pCurItem)
            closeItem(item);
        else if (item != m_pCurItem)
            SelectItem(item->strName);
    }
    update();
}

void CMainTabCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_bPressed = 0;
    // Closes the first closable visible tab under the point when it is hot, whether current or
    // not; over the arrow nothing happens.
    if (!m_bArrowHot) {
        const QPoint pt = event->position().toPoint();
        const int k = std::min(ItemCount(), m_nVisible);
        TabItem* found = nullptr;
        for (int i = 0; i < k && !found; ++i)
            if (ItemAt(i)->bClosable && ClickRect(rect(), i).contains(pt)) found = ItemAt(i);
        if (found && found == m_pHotItem) closeItem(found);
    }
    update();
}

// A visible position is selected in place; a hidden one is moved to slot 0 and selected, pushing
// the last visible tab into the overflow.
void CMainTabCtrl::onOverflowCommand(int position) {
    if (position < m_nVisible) {
        SelectIndex(position);
        return;
    }
    TabItem* item = ItemAt(position);
    if (!item) return;
    moveToFront(item);
    select(item);
}
