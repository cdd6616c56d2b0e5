#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <vector>

class QWidget;

// Children anchored to their parent's edges. Each registered child has four anchors: a left
// or top anchor below 0 counts from the parent's right or bottom edge, 0 or above from its
// left or top; a right or bottom anchor above 0 counts from the left or top, 0 or below from
// the right or bottom. Every resize of the parent moves all registered children; a child that
// is gone is dropped and never stops the others.
class CLayoutInfo : public QObject {
    Q_OBJECT
public:
    struct LayoutChild {
        QPointer<QWidget> child;
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    explicit CLayoutInfo(QWidget* parent);
    ~CLayoutInfo() override;

    // The parent's layout record, or null before its first registration.
    static CLayoutInfo* Of(const QWidget* parent);
    void SetRect(QWidget* child, int left, int top, int right, int bottom);
    void Reposition();
    // The child's rectangle for a parent rectangle.
    static QRect ChildRect(const LayoutChild& record, const QRect& client);
    int ChildCount() const { return int(m_children.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<LayoutChild> m_children;
    QWidget* m_pParent;
};

// Registers the child (or replaces its anchors); it moves on the parent's next resize.
// Returns 1, or 0 without a parent or a child.
int LayoutSetRect(QWidget* parent, QWidget* child, int left, int top, int right, int bottom);
// The same with a fixed place: left x, top y, right x + width, bottom y + height.
int LayoutSetPos(QWidget* parent, QWidget* child, int x, int y, int width, int height);
// Moves the children now: 1, or 0 when the parent has no registered child.
int LayoutUpdate(QWidget* parent);
