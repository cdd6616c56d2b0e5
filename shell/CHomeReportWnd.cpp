/*
 * Draws a titled box with text links, one per 20-pixel row starting at (28, 30). Layout rebuilds
 * the link rectangles on each paint and mouse move, and the hover index comes from them. A left
 * release emits itemClicked through the event queue, either for the hovered link or for the entry
 * picked from the "more" menu, which lists links from m_nDrawn onward.
 */
#include "CHomeReportWnd.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "CSkinImage.h"
#include "CSkinImageCache.h"

namespace {
QFont song(int px, QFont::Weight weight, bool underline = false) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(px);
    f.setWeight(weight);
    f.setUnderline(underline);
    return f;
}
}  // namespace

CHomeReportWnd::CHomeReportWnd(QWidget* parent)
    : QWidget(parent),
      m_fontTitle(song(13, QFont::Bold)),
      m_fontItem(song(12, QFont::Normal)),
      m_fontLink(song(12, QFont::Normal, true)) {
    m_pItemBk = CSkinImageCache::GetInstance()->GetImage(QStringLiteral("\\picfile\\item.bk.bmp"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("CHomeReportWnd"));
}

CHomeReportWnd::~CHomeReportWnd() = default;

bool CHomeReportWnd::Create(const QString& title, const QRect& rect, QWidget* parent, int id) {
    m_strTitle = title;
    setParent(parent);
    setGeometry(rect);
    m_nId = id;
    show();
    return true;
}

void CHomeReportWnd::SetIcon(const QString& path) {
    m_pIcon = CSkinImageCache::GetInstance()->GetImage(path);
    update();
}

int CHomeReportWnd::AddItem(const QString& text) {
    m_items.append({text, QRect()});
    update();
    return 1;
}

void CHomeReportWnd::Layout() {
    const QFontMetrics fm(m_fontItem);
    int y = 30;
    m_nDrawn = 0;
    for (Item& item : m_items) {
        // Each link's rectangle is only as wide as its text, so only the text itself can be
        // hovered or clicked. The third link's row starts at y = 70.
        item.rect = QRect(28, y, fm.horizontalAdvance(item.text), 20);
        y += 20;
        ++m_nDrawn;
    }
}

void CHomeReportWnd::paintEvent(QPaintEvent*) {
    Layout();
    QPainter p(this);
    const QRect rc = rect();
    p.fillRect(rc, Qt::white);
    p.setPen(QPen(QColor(0xC9, 0xC9, 0xC9), 1, Qt::DotLine));
    // A dotted grey line runs down the left edge, inset 5 pixels at the top and bottom.
    p.drawLine(rc.left() + 1, rc.top() + 5, rc.left() + 1, rc.bottom() - 5);
    if (m_pIcon && m_pIcon->IsValid()) m_pIcon->DrawTransparent(&p, 11, 11);
    p.setFont(m_fontTitle);
    p.setPen(QColor(0x50, 0x50, 0x50));
    // A QRect built from two points includes both corners, so the title area is 72 by 18 pixels.
    p.drawText(QRect(QPoint(28, 10), QPoint(99, 27)), Qt::AlignLeft | Qt::AlignVCenter, m_strTitle);
    p.setFont(m_fontItem);
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (i == m_nHover) {
            // The hover background spans the widget's width minus 10 pixels on each side, wider
            // than the link's own rectangle.
            if (m_pItemBk && m_pItemBk->IsValid())
                m_pItemBk->DrawFrameTransparent(&p, rc.left() + 10, item.rect.top(),
                                                rc.right() - 10, item.rect.bottom() + 1, 10, 10, 10,
                                                10);
            else
                p.fillRect(QRect(QPoint(rc.left() + 10, item.rect.top()),
                                 QPoint(rc.right() - 10, item.rect.bottom())),
                           QColor(0xE8, 0xF6, 0xFF));
        }
        p.setPen(Qt::black);
        p.drawText(QRect(item.rect.left(), item.rect.top(), rc.width() - item.rect.left(), 20),
                   Qt::AlignLeft | Qt::AlignVCenter, item.text);
    }
}

int CHomeReportWnd::indexAt(const QPoint& pt) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].rect.contains(pt)) return i;
    return -1;
}

void CHomeReportWnd::mouseMoveEvent(QMouseEvent* event) {
    Layout();
    const QPoint pt = event->position().toPoint();
    // An empty m_rcMore means there is no "more" area.
    const bool inMore = !m_rcMore.isEmpty() && m_rcMore.contains(pt);
    const int hover = indexAt(pt);
    // A repaint happens only when the state changes, but the cursor is set on every move.
    if (inMore != m_bInMore || hover != m_nHover) {
        m_bInMore = inMore;
        m_nHover = hover;
        update();
    }
    setCursor(m_bInMore || m_nHover >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CHomeReportWnd::leaveEvent(QEvent*) {
    m_bInMore = false;
    m_nHover = -1;
    setCursor(Qt::ArrowCursor);
    update();
}

void CHomeReportWnd::post(int index) {
    // The signal is queued, so a receiver that changes the links does not do so in the middle of
    // this event.
    QMetaObject::invokeMethod(
        this, [this, index] { emit itemClicked(index); }, Qt::QueuedConnection);
}

void CHomeReportWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (m_bInMore) {
        QMenu menu(this);
        // Each action stores its link index, so the chosen entry maps back to its link. The menu
        // holds at most 101 entries.
        for (int i = m_nDrawn; i < m_items.size() && i - m_nDrawn <= 100; ++i) {
            QAction* a = menu.addAction(m_items[i].text);
            a->setData(i);
        }
        // exec blocks until the menu closes and returns null when it is dismissed, in which case
        // nothing is reported.
        if (QAction* chosen = menu.exec(mapToGlobal(m_rcMore.bottomLeft())))
            post(chosen->data().toInt());
        return;
    }
    // The click uses the hover index from the last move, not the release position.
    if (m_nHover >= 0) post(m_nHover);
}
