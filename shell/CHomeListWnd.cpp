/*
 * Draws a grid of picture items kept in a map ordered by key. Layout recomputes every item
 * rectangle from the widget size before each paint and each hit test, so the rectangles follow
 * resizes and new items. Mouse moves set the hover key, and a press followed by a release on the
 * same key emits itemClicked through the event queue. The arrow pictures are drawn at fixed
 * offsets from the grid's top-left corner.
 */
#include "CHomeListWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "CSkinImage.h"
#include "CSkinImageCache.h"

CHomeListWnd::CHomeListWnd(QWidget* parent) : QWidget(parent) {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    // The pictures come from the shared cache and are not owned here. Any of them may be null, and
    // every draw checks it first.
    m_pItemBk = cache->GetImage(QStringLiteral("\\picfile\\list_item_bk.bmp"));
    m_pHorizLeft = cache->GetImage(QStringLiteral("\\picfile\\horiz_left.bmp"));
    m_pHorizRight = cache->GetImage(QStringLiteral("\\picfile\\horiz_right.bmp"));
    m_pVertBottom = cache->GetImage(QStringLiteral("\\picfile\\vert_bottom.bmp"));
    m_pVertTop = cache->GetImage(QStringLiteral("\\picfile\\vert_top.bmp"));
    m_pRightTop = cache->GetImage(QStringLiteral("\\picfile\\right_top.bmp"));
    m_pRightBottom = cache->GetImage(QStringLiteral("\\picfile\\right_bottom.bmp"));
    m_font = QFont(QStringLiteral("宋体"));
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);
    setMouseTracking(true);
    // Opaque painting is declared because paintEvent fills the whole rectangle with white before
    // drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("CHomeListWnd"));
}

CHomeListWnd::~CHomeListWnd() { RemoveAllItems(); }

bool CHomeListWnd::Create(const QRect& rect, QWidget* parent, int id) {
    setParent(parent);
    setGeometry(rect);
    m_nId = id;
    show();
    return true;
}

int CHomeListWnd::AddItem(int key, const QString& text, const QImage& picture) {
    // operator[] makes an empty slot for a new key. An existing item is overwritten in place, and
    // its rectangle stays as it was until the next Layout.
    auto& slot = m_mapItems[key];
    if (!slot) slot = std::make_unique<Item>();
    slot->text = text;
    slot->picture = picture;
    update();
    return 1;
}

CHomeListWnd::Item* CHomeListWnd::FindItem(int key) {
    const auto it = m_mapItems.find(key);
    return it == m_mapItems.end() ? nullptr : it->second.get();
}

void CHomeListWnd::RemoveAllItems() {
    m_mapItems.clear();
    // Hover and pressed are reset so that a release after clearing cannot match a key that no
    // longer exists.
    m_nHover = m_nPressed = -1;
    update();
}

void CHomeListWnd::SetCompact(int flag) {
    if (flag == m_bCompact) return;
    m_bCompact = flag;
    m_nGapX = flag ? 100 : 120;
    m_nGapY = flag ? -10 : 30;
    update();
}

void CHomeListWnd::Layout() {
    const QRect rc = rect();
    // This centres three cells and two gaps. With width 600, cells 90 and gap 120: x0 = (600 - 270
    // - 240) / 2 = 45.
    const int x0 = rc.left() + (rc.width() - 3 * m_nCellWidth - 2 * m_nGapX) / 2;
    const int y0 = rc.top() + (rc.height() - 3 * m_nCellHeight - 2 * m_nGapY) / 2;
    int x = x0;
    int y = y0;
    for (auto& [key, item] : m_mapItems) {
        item->rect = QRect(x, y, m_nCellWidth, m_nCellHeight);
        // Positions follow the order of the items, not their key values, so a missing key leaves
        // no hole. In compact mode with keys 0 to 3, the keys land at (x0, y0), (x0+190, y0),
        // (x0+380, y0+80) and (x0, y0+160).
        const bool newRow = m_bCompact ? key == 2 : (key == 2 || key == 5 || key == 8);
        if (m_bCompact && key == 1) {
            x += m_nCellWidth + m_nGapX;
            y += m_nCellHeight + m_nGapY;
        } else if (newRow) {
            x = x0;
            y += m_nCellHeight + m_nGapY;
        } else {
            x += m_nCellWidth + m_nGapX;
        }
    }
}

int CHomeListWnd::KeyAt(const QPoint& pt) const {
    for (const auto& [key, item] : m_mapItems)
        if (item->rect.contains(pt)) return key;
    return -1;
}

void CHomeListWnd::paintEvent(QPaintEvent*) {
    Layout();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect rc = rect();
    // The same origin as in Layout is used, so the arrows line up with the cells.
    const int x0 = rc.left() + (rc.width() - 3 * m_nCellWidth - 2 * m_nGapX) / 2;
    const int y0 = rc.top() + (rc.height() - 3 * m_nCellHeight - 2 * m_nGapY) / 2;
    auto ok = [](CSkinImage* i) { return i && i->IsValid(); };
    if (!m_bCompact) {
        if (ok(m_pHorizLeft) && ok(m_pHorizRight) && ok(m_pVertBottom) && ok(m_pVertTop)) {
            m_pHorizRight->Draw(&p, x0 + 105, y0 + 25);
            m_pHorizRight->Draw(&p, x0 + 105, y0 + 270);
            m_pHorizLeft->Draw(&p, x0 + 320, y0 + 25);
            m_pHorizLeft->Draw(&p, x0 + 320, y0 + 270);
            m_pVertBottom->Draw(&p, x0 + 32, y0 + 90);
            m_pVertBottom->Draw(&p, x0 + 450, y0 + 90);
            m_pVertTop->Draw(&p, x0 + 32, y0 + 210);
            m_pVertTop->Draw(&p, x0 + 450, y0 + 210);
        }
    } else if (ok(m_pHorizRight) && ok(m_pRightTop) && ok(m_pRightBottom)) {
        m_pHorizRight->Draw(&p, x0 + 110, y0 + 25);
        m_pHorizRight->Draw(&p, x0 + 110, y0 + 190);
        m_pRightBottom->Draw(&p, x0 + 290, y0 + 30);
        m_pRightTop->Draw(&p, x0 + 290, y0 + 155);
    }
    p.setFont(m_font);
    for (const auto& [key, item] : m_mapItems) {
        QRect r = item->rect;
        int shift = 0;
        if (key == m_nHover) {
            if (ok(m_pItemBk)) {
                m_pItemBk->DrawFrameTransparent(&p, r.left(), r.top(), r.right() + 1,
                                                r.bottom() + 1, 10, 10, 10, 10);
            } else {
                // Without the skin picture the highlight is drawn in the skin's light blue.
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(QColor(0x57, 0xC7, 0xFF));
                p.setBrush(QColor(0xE8, 0xF6, 0xFF));
                p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
                p.restore();
            }
            // The hovered item's picture and text are nudged 2 pixels right and down.
            shift = 2;
        }
        QImage pic = item->picture;
        int picBottom = r.top() + 10;
        if (!pic.isNull()) {
            // The work is done on a converted copy, so the stored picture keeps its magenta. Only
            // pixels whose RGB is exactly FF00FF become fully transparent.
            QImage keyed = pic.convertToFormat(QImage::Format_ARGB32);
            for (int yy = 0; yy < keyed.height(); ++yy) {
                auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(yy));
                for (int xx = 0; xx < keyed.width(); ++xx)
                    if ((line[xx] & 0xFFFFFF) == 0xFF00FF) line[xx] = 0;
            }
            const int px = r.left() + (r.width() - keyed.width()) / 2 + shift;
            p.drawImage(px, r.top() + 10 + shift, keyed);
            picBottom = r.top() + 10 + keyed.height();
        }
        p.setPen(m_crText);
        // The text fills the rest of the cell below the picture. With no picture, it starts 10
        // pixels below the top.
        const QRect textRect(r.left() + shift, picBottom + shift, r.width(),
                             r.bottom() + 1 - picBottom);
        const QString shown =
            QFontMetrics(m_font).elidedText(item->text, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

void CHomeListWnd::setHover(int key) {
    if (key == m_nHover) return;
    m_nHover = key;
    // The hand cursor shows only over an item, and a repaint happens only when the hover key
    // changes.
    setCursor(key >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void CHomeListWnd::mouseMoveEvent(QMouseEvent* event) {
    Layout();
    // Layout runs first because the rectangles may be stale after a resize or an AddItem.
    setHover(KeyAt(event->position().toPoint()));
}

void CHomeListWnd::leaveEvent(QEvent*) {
    m_nPressed = -1;
    setHover(-1);
}

void CHomeListWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Layout();
    const int key = KeyAt(event->position().toPoint());
    // Only a press on an item is remembered.
    if (key >= 0) m_nPressed = key;
}

void CHomeListWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Layout();
    const int key = KeyAt(event->position().toPoint());
    // A click counts only when the release is over the same key as the press.
    if (key >= 0 && key == m_nPressed) {
        // Queued, as the window message was posted: the receiver may change the list.
        QMetaObject::invokeMethod(
            this, [this, key] { emit itemClicked(key); }, Qt::QueuedConnection);
    }
}
