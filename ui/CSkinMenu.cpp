/*
 * Skins Qt popup menus while one is tracked. TrackPopupMenu calls Enable(1), which installs an
 * application-wide event filter and gives the menu and each submenu the shared CSkinMenuStyle,
 * recording any style the menu had set on itself; after exec, Enable(0) puts those styles back and
 * forgets every record. While enabled, the filter skins any menu that is polished or shown, gives
 * each shown menu a CSkinMenuWnd whose region becomes the window mask, and drops it when the menu
 * hides. MeasureItem and DrawItem size and paint items from four bitmaps, the menu font and
 * m_settings.
 */
#include "CSkinMenu.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionMenuItem>

#include "CSkinDraw.h"
#include "CSkinImageCache.h"
#include "CSkinMenuStyle.h"
#include "CSkinMenuWnd.h"

CSkinMenu* CSkinMenu::s_pInstance = nullptr;

namespace {
// The width of the icon column, which the item text follows.
constexpr int kIconColumn = 26;

// A label as it shows: "&&" is an ampersand, a single '&' marks the mnemonic and takes no room.
QString WithoutMnemonics(const QString& text) {
    // Example: "Save && &Exit" becomes "Save & Exit"; a lone '&' at the very end is dropped.
    QString shown;
    shown.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') shown += u'&', ++i;
            continue;
        }
        shown += text[i];
    }
    return shown;
}
}  // namespace

CSkinMenu::CSkinMenu() : m_font(CSkinDraw::SkinFont(12)), m_pStyle(new CSkinMenuStyle) {}

CSkinMenu::~CSkinMenu() {
    // No menu may keep drawing with the style that goes with this object.
    if (m_bEnabled || !m_menus.empty()) Enable(0, nullptr, nullptr);
}

CSkinMenu* CSkinMenu::GetInstance() {
    if (!s_pInstance) s_pInstance = new CSkinMenu();
    return s_pInstance;
}

void CSkinMenu::ReleaseInstance() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

void CSkinMenu::SetBitmaps(const QPixmap& background, const QPixmap& hot, const QPixmap& separator,
                           const QPixmap& arrow) {
    m_hBmpBackground = background;
    m_hBmpHot = hot;
    m_hBmpSeparator = separator;
    m_hBmpArrow = arrow;
}

void CSkinMenu::SetDefaultBitmaps() {
    // The cache keeps owning these bitmaps; a file that did not load gives a null pixmap, which
    // the measuring and drawing code treats as absent.
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    SetBitmaps(cache->GetBitmap(QStringLiteral("\\picfile\\main\\menu_item_background.bmp")),
               cache->GetBitmap(QStringLiteral("\\picfile\\main\\menu_item_hot.bmp")),
               cache->GetBitmap(QStringLiteral("\\picfile\\main\\menu_sep.bmp")),
               cache->GetBitmap(QStringLiteral("\\picfile\\main\\menu_item_pup.bmp")));
}

void CSkinMenu::Enable(int flag, QMenu* menu, QWidget* owner) {
    if (flag) {
        m_bEnabled = 1;
        // Installing twice moves the filter instead of adding a second one.
        qApp->installEventFilter(this);
        // Marks the top menu and swaps the style of its whole submenu tree; the owner is only
        // stored.
        InitMenu(menu);
        m_pOwner = owner;
        return;
    }
    m_bEnabled = 0;
    qApp->removeEventFilter(this);
    for (SkinnedMenu& s : m_menus) {
        if (!s.menu) continue;
        ReleaseMenuWindow(s.menu);
        s.menu->clearMask();
        // The earlier style is captured only when the menu had one set on itself, so any other
        // menu gets the record's default value back.
        s.menu->setStyle(s.previous);
    }
    // Records and menu windows are dropped together, so the next Enable starts afresh and skins
    // the menus again.
    m_menus.clear();
    m_menuWnds.clear();
    m_pOwner = nullptr;
    m_pTopMenu = nullptr;
}

QAction* CSkinMenu::TrackPopupMenu(QMenu* menu, const QPoint& globalPos, QWidget* owner) {
    if (!menu) return nullptr;
    Enable(1, menu, owner);
    // exec runs its own event loop with the filter active throughout, so submenus that open are
    // skinned and recorded, and the Enable(0) below restores them too.
    QAction* chosen = menu->exec(globalPos);
    Enable(0, menu, owner);
    return chosen;
}

void CSkinMenu::InitMenu(QMenu* menu) {
    if (!menu) return;
    m_pTopMenu = menu;
    MakeOwnerDraw(menu);
}

bool CSkinMenu::IsSkinned(const QMenu* menu) const {
    for (const SkinnedMenu& s : m_menus)
        if (s.menu == menu) return true;
    return false;
}

void CSkinMenu::MakeOwnerDraw(QMenu* menu) {
    // The check keeps a menu that is reachable twice, or from itself, from being recorded twice or
    // recursing without end.
    if (!menu || IsSkinned(menu)) return;
    SkinnedMenu record;
    record.menu = menu;
    if (menu->testAttribute(Qt::WA_SetStyle)) record.previous = menu->style();
    m_menus.push_back(record);
    menu->setStyle(m_pStyle.get());
    // Only submenus present now are reached; ones added later are picked up by the event filter
    // when they are polished or shown.
    for (QAction* action : menu->actions())
        if (action->menu()) MakeOwnerDraw(action->menu());
}

CSkinMenuWnd* CSkinMenu::MenuWindow(const QMenu* menu) {
    // Null while the skin is off or for a menu never skinned; otherwise the window object is made
    // on the first request.
    if (!m_bEnabled || !menu || !IsSkinned(menu)) return nullptr;
    auto it = m_menuWnds.find(menu);
    if (it != m_menuWnds.end()) return it->second.get();
    SubclassMenuWindow(const_cast<QMenu*>(menu));
    it = m_menuWnds.find(menu);
    return it == m_menuWnds.end() ? nullptr : it->second.get();
}

void CSkinMenu::SubclassMenuWindow(QMenu* menu) {
    if (m_menuWnds.count(menu)) return;
    auto wnd = std::make_unique<CSkinMenuWnd>(menu);
    // The new window gets the current settings before OnCreate runs.
    wnd->SetSettings(m_settings);
    wnd->OnCreate();
    m_menuWnds.emplace(menu, std::move(wnd));
}

void CSkinMenu::ReleaseMenuWindow(QMenu* menu) { m_menuWnds.erase(menu); }

bool CSkinMenu::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Every other event is passed over at once; the filter never consumes an event and always
    // answers false.
    if (type != QEvent::Polish && type != QEvent::Show && type != QEvent::Hide) return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || !m_bEnabled) return false;
    if (type == QEvent::Hide) {
        // A menu window that closes takes its skin object with it.
        ReleaseMenuWindow(menu);
        return false;
    }
    // Any menu that opens while the skin is on gets it, not only the one it was switched on for.
    if (!IsSkinned(menu)) {
        MakeOwnerDraw(menu);
        // The menu's size was worked out before its style changed, so it is recomputed with the
        // skin's item sizes before it appears.
        if (type == QEvent::Show) menu->adjustSize();
    }
    // The menu sets its shape only when its size changes, and switching the skin off clears
    // it: a menu that opens again at the same size would show the frame's key colour.
    if (type == QEvent::Show)
        if (CSkinMenuWnd* wnd = MenuWindow(menu)) menu->setMask(wnd->Region());
    return false;
}

void CSkinMenu::SplitAccelerator(const QString& text, QString* label, QString* accelerator) {
    // "&Open\tCtrl+O" gives the label "&Open" and the accelerator "Ctrl+O"; without a tab the
    // accelerator is empty.
    const qsizetype tab = text.indexOf(u'\t');
    if (label) *label = tab < 0 ? text : text.left(tab);
    if (accelerator) *accelerator = tab < 0 ? QString() : text.mid(tab + 1);
}

QSize CSkinMenu::MeasureItem(const QStyleOptionMenuItem& option) const {
    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        // Without a separator bitmap a separator is 5 pixels high.
        const int h = m_hBmpSeparator.isNull() ? 5 : m_hBmpSeparator.height();
        // Width 1: the menu leaves out items of no width.
        return QSize(1, h);
    }
    // Item height follows the hot bitmap, or the font height plus 10 when there is none.
    const int height = m_hBmpHot.isNull() ? QFontMetrics(m_font).height() + 10 : m_hBmpHot.height();
    QString label;
    SplitAccelerator(option.text.left(199), &label, nullptr);
    // An item with no label gets width 1 like a separator, so it keeps its row.
    if (label.isEmpty()) return QSize(1, height);
    // The widest of the desktop font and the menu font, so a label never clips; the menu adds
    // room for the accelerators itself.
    const QString shown = WithoutMnemonics(label);
    const int textWidth = qMax(QFontMetrics(QApplication::font()).horizontalAdvance(shown),
                               QFontMetrics(m_font).horizontalAdvance(shown));
    // Example: a label 60 pixels wide gives 26 + 60 + 11 = 97; a submenu adds the arrow bitmap's
    // width.
    int w = kIconColumn + textWidth + 11;
    if (option.menuItemType == QStyleOptionMenuItem::SubMenu && !m_hBmpArrow.isNull())
        w += m_hBmpArrow.width();
    return QSize(w, height);
}

void CSkinMenu::DrawThreeSlice(QPainter* p, const QPixmap& bitmap, const QRect& r) const {
    if (bitmap.isNull()) return;
    // Three pieces: e pixels from each end of the bitmap unscaled, and the 2-pixel column after
    // the left end stretched over the middle; with e = 4 and a row 100 wide the middle piece is 92
    // wide.
    const int e = m_settings.nSliceWidth, bw = bitmap.width();
    // The height is clipped to the bitmap, never stretched: a row taller than the bitmap has its
    // lower part left as it was.
    const int h = qMin(r.height(), bitmap.height());
    const QColor& key = m_settings.crKey;
    CSkinDraw::DrawAlphaBitmapPart(p, bitmap, QRect(r.left(), r.top(), e, h), QRect(0, 0, e, h),
                                   key);
    CSkinDraw::DrawAlphaBitmapPart(p, bitmap, QRect(r.left() + e, r.top(), r.width() - 2 * e, h),
                                   QRect(e, 0, 2, h), key);
    CSkinDraw::DrawAlphaBitmapPart(p, bitmap, QRect(r.left() + r.width() - e, r.top(), e, h),
                                   QRect(bw - e, 0, e, h), key);
}

void CSkinMenu::DrawSubMenuArrow(QPainter* p, const QRect& r, bool enabled) const {
    if (m_hBmpArrow.isNull()) return;
    // The arrow's pixels combined with the text colour by exclusive or: a black arrow shows in
    // that colour; the key colour stays transparent.
    const QColor colour = enabled ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80);
    QImage arrow = m_hBmpArrow.toImage().convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off both sides so only the colours are compared and mixed.
    const QRgb key = m_settings.crKey.rgb() & 0xFFFFFF, mix = colour.rgb() & 0xFFFFFF;
    for (int y = 0; y < arrow.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(arrow.scanLine(y));
        for (int x = 0; x < arrow.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == key ? 0 : (0xFF000000 | ((line[x] ^ mix) & 0xFFFFFF));
    }
    const int aw = arrow.width(), ah = arrow.height();
    // Right-aligned in the item and centred vertically.
    p->drawImage(r.left() + r.width() - aw, r.top() + (r.height() - ah) / 2, arrow);
}

void CSkinMenu::DrawItem(QPainter* p, const QStyleOptionMenuItem& option) const {
    const QRect r = option.rect;
    // Nothing is painted into an empty item rectangle.
    if (r.isEmpty()) return;
    p->save();
    if (option.menuItemType == QStyleOptionMenuItem::Separator) {
        DrawThreeSlice(p, m_hBmpSeparator, r);
        p->restore();
        return;
    }
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = option.state & QStyle::State_Selected;
    const bool subMenu = option.menuItemType == QStyleOptionMenuItem::SubMenu;

    // Background: the hot bitmap under the selected item, disabled or not; else the item's
    // strip of the body bitmap.
    if (selected) {
        DrawThreeSlice(p, m_hBmpHot, r);
    } else if (!m_hBmpBackground.isNull()) {
        const QPixmap& bg = m_hBmpBackground;
        const int bw = bg.width(), fl = m_settings.frame.left();
        const int il = m_settings.inner.left(), ir = m_settings.inner.right();
        // The strip comes from row inner.top of the body bitmap, inside its frame: a left part il
        // wide from column fl, a 2-pixel column stretched over the middle, and a right part ir
        // wide ending fl columns before the bitmap's right edge; h is limited to the rows below
        // sy.
        const int sy = m_settings.inner.top(), h = qMin(r.height(), bg.height() - sy);
        const QColor& key = m_settings.crKey;
        CSkinDraw::DrawAlphaBitmapPart(p, bg, QRect(r.left(), r.top(), il, r.height()),
                                       QRect(fl, sy, il, h), key);
        CSkinDraw::DrawAlphaBitmapPart(
            p, bg, QRect(r.left() + il, r.top(), r.width() - il - ir, r.height()),
            QRect(fl + il, sy, 2, h), key);
        CSkinDraw::DrawAlphaBitmapPart(p, bg,
                                       QRect(r.left() + r.width() - ir, r.top(), ir, r.height()),
                                       QRect(bw - fl - ir, sy, ir, h), key);
    }

    const QColor colour = !enabled   ? m_settings.crGrayText
                          : selected ? m_settings.crHotText
                                     : m_settings.crText;
    // The mark column: a check or radio mark for a checked item, else the item's icon.
    const int x0 = r.left(), y = r.top() + r.height() / 2;
    // A checkable item draws a mark only while checked; an unchecked one falls through to its
    // icon.
    const bool checked = option.checkType != QStyleOptionMenuItem::NotCheckable && option.checked;
    p->setRenderHint(QPainter::Antialiasing);
    if (checked && option.checkType == QStyleOptionMenuItem::Exclusive) {
        p->setPen(Qt::NoPen);
        p->setBrush(colour);
        // Exclusive items get a filled dot 7 pixels across centred on x0 + 7.5; other checked
        // items get the three-point tick below.
        p->drawEllipse(QPointF(x0 + 7.5, y + 0.5), 3.5, 3.5);
    } else if (checked) {
        QPen pen(colour, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        const QPointF mark[] = {QPointF(x0 + 5, y), QPointF(x0 + 7, y + 2),
                                QPointF(x0 + 13, y - 4)};
        p->drawPolyline(mark, 3);
    } else if (!option.icon.isNull()) {
        // The icon is taken at 16 x 16 for the device's pixel ratio, in its disabled form for a
        // disabled item, and placed 3 pixels in, centred vertically.
        const QPixmap icon = option.icon.pixmap(QSize(16, 16), p->device()->devicePixelRatioF(),
                                                enabled ? QIcon::Normal : QIcon::Disabled);
        p->drawPixmap(x0 + 3, r.top() + (r.height() - 16) / 2, icon);
    }
    p->setRenderHint(QPainter::Antialiasing, false);

    QString label, accelerator;
    SplitAccelerator(option.text.left(259), &label, &accelerator);
    const int arrowWidth = subMenu && !m_hBmpArrow.isNull() ? m_hBmpArrow.width() : 0;
    // The text box runs from 3 pixels past the icon column to 4 pixels plus the arrow width left
    // of the item's last column, and from one row above the item to one row above its last; the
    // QPoint corners are inclusive.
    const QRect textRect(
        QPoint(r.left() + kIconColumn + 3, r.top() - 1),
        QPoint(r.left() + r.width() - 4 - arrowWidth - 1, r.top() + r.height() - 1 - 1));
    p->setFont(m_font);
    p->setPen(colour);
    // TextShowMnemonic underlines the letter after '&' and shows "&&" as one ampersand, matching
    // how MeasureItem counted the label.
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic;
    p->drawText(textRect, flags | Qt::AlignLeft, label);
    // The accelerator shares the same box, aligned right.
    if (!accelerator.isEmpty()) p->drawText(textRect, flags | Qt::AlignRight, accelerator);

    if (subMenu) DrawSubMenuArrow(p, r, enabled);
    p->restore();
}
