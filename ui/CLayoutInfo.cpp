/*
 * Keeps the anchor records of each parent in one CLayoutInfo child object, found by its object
 * name and created by the first LayoutSetRect. It filters the parent's events, and on each resize
 * it recomputes the rectangle of every registered child with ChildRect. LayoutUpdate runs the same
 * pass on demand.
 */
#include "CLayoutInfo.h"

#include <QEvent>
#include <QWidget>

namespace {

const char* const kLayoutName = "prop_layout";

}  // namespace

CLayoutInfo::CLayoutInfo(QWidget* parent) : QObject(parent), m_pParent(parent) {
    // The name lets Of find this object among the parent's direct children.
    setObjectName(QLatin1String(kLayoutName));
    // The parent is dereferenced here, so it must not be null; LayoutSetRect checks that first.
    parent->installEventFilter(this);
}

CLayoutInfo::~CLayoutInfo() = default;

CLayoutInfo* CLayoutInfo::Of(const QWidget* parent) {
    if (!parent) return nullptr;
    return parent->findChild<CLayoutInfo*>(QLatin1String(kLayoutName), Qt::FindDirectChildrenOnly);
}

void CLayoutInfo::SetRect(QWidget* child, int left, int top, int right, int bottom) {
    // A child that is already registered has its anchors replaced, so no child is listed twice.
    for (LayoutChild& record : m_children) {
        if (record.child == child) {
            record.left = left;
            record.top = top;
            record.right = right;
            record.bottom = bottom;
            return;
        }
    }
    m_children.push_back({child, left, top, right, bottom});
}

QRect CLayoutInfo::ChildRect(const LayoutChild& r, const QRect& c) {
    // Example: a client of 0, 0, 400 × 300 with anchors (10, −30, −10, 0) gives left 10, top 270,
    // right 390 and bottom 300, a 380 × 30 strip along the bottom.
    const int cr = c.left() + c.width(), cb = c.top() + c.height();
    const int left = r.left < 0 ? cr + r.left : c.left() + r.left;
    const int top = r.top < 0 ? cb + r.top : c.top() + r.top;
    const int right = r.right > 0 ? c.left() + r.right : cr + r.right;
    const int bottom = r.bottom > 0 ? c.top() + r.bottom : cb + r.bottom;
    return QRect(left, top, right - left, bottom - top);
}

void CLayoutInfo::Reposition() {
    const QRect client = m_pParent->rect();
    // Children that were deleted are dropped here, so they never block the others.
    std::erase_if(m_children, [](const LayoutChild& r) { return r.child.isNull(); });
    for (const LayoutChild& record : m_children) {
        const QRect t = ChildRect(record, client);
        // Anchors that cross give a negative size, which is clamped to 0.
        record.child->setGeometry(t.left(), t.top(), qMax(0, t.width()), qMax(0, t.height()));
    }
}

bool CLayoutInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pParent && event->type() == QEvent::Resize) Reposition();
    // The event is not consumed, so the parent still handles its own resize.
    return QObject::eventFilter(watched, event);
}

int LayoutSetRect(QWidget* parent, QWidget* child, int left, int top, int right, int bottom) {
    if (!parent || !child) return 0;
    CLayoutInfo* info = CLayoutInfo::Of(parent);
    // Parented to the widget, so it is deleted together with it.
    if (!info) info = new CLayoutInfo(parent);
    info->SetRect(child, left, top, right, bottom);
    return 1;
}

int LayoutSetPos(QWidget* parent, QWidget* child, int x, int y, int width, int height) {
    // A right edge of x + width at 0 or below counts from the parent's right edge, just as the
    // anchors of LayoutSetRect do.
    return LayoutSetRect(parent, child, x, y, x + width, y + height);
}

int LayoutUpdate(QWidget* parent) {
    CLayoutInfo* info = CLayoutInfo::Of(parent);
    if (!info) return 0;
    info->Reposition();
    return 1;
}
