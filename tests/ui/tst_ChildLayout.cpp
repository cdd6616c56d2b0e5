// Children anchored to their parent's edges: the anchor rules, re-registration, children
// that are gone, and a parent shrunk to nothing.
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "CLayoutInfo.h"

TEST(ChildLayout, AnchorsFollowTheParent) {
    struct Case {
        const char* what;
        int left, top, right, bottom;
        QRect at400x300;
        QRect at200x100;
    };
    const Case cases[] = {
        {"fixed place", 10, 20, 110, 40, {10, 20, 100, 20}, {10, 20, 100, 20}},
        {"to the right edge", -100, 10, -10, 30, {300, 10, 90, 20}, {100, 10, 90, 20}},
        {"right anchor 0 is the right edge", 10, 10, 0, 30, {10, 10, 390, 20}, {10, 10, 190, 20}},
        {"right anchor 1 is one pixel in", 0, 10, 1, 30, {0, 10, 1, 20}, {0, 10, 1, 20}},
        {"to the bottom", 5, -50, -5, -10, {5, 250, 390, 40}, {5, 50, 190, 40}},
        {"stretched", 8, 8, -8, -8, {8, 8, 384, 284}, {8, 8, 184, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(500, 400);
        auto* parentWidget = new QWidget(&window);
        QWidget& parent = *parentWidget;
        parent.resize(400, 300);
        window.show();
        auto* child = new QWidget(&parent);
        child->setGeometry(1, 1, 1, 1);
        // LayoutSetRect returns 1 once the child is registered. The child is first put at
        // (1,1,1,1) so the next check can show that registering alone leaves its geometry alone.
        EXPECT_EQ(LayoutSetRect(&parent, child, c.left, c.top, c.right, c.bottom), 1);
        EXPECT_EQ(child->geometry(), QRect(1, 1, 1, 1));  // registering moves nothing
        // Nothing moves until LayoutUpdate runs. It returns 1 here, where the parent has a
        // registered child, and 0 in the next test, where it has none.
        EXPECT_EQ(LayoutUpdate(&parent), 1);
        EXPECT_EQ(child->geometry(), c.at400x300);
        // No second LayoutUpdate call is made: resizing the parent by itself places the child
        // again. For example, "to the right edge" becomes left 200-100 = 100, right 200-10 = 190,
        // width 90.
        parent.resize(200, 100);
        EXPECT_EQ(child->geometry(), c.at200x100);
    }
}

TEST(ChildLayout, RegistrationAndChildrenThatAreGone) {
    QWidget window;
    window.resize(500, 400);
    auto* parentWidget = new QWidget(&window);
    QWidget& parent = *parentWidget;
    parent.resize(300, 200);
    window.show();
    EXPECT_EQ(LayoutUpdate(&parent), 0);
    // A null child is refused with 0 and is not counted.
    EXPECT_EQ(LayoutSetPos(&parent, nullptr, 0, 0, 10, 10), 0);
    auto* first = new QPushButton(&parent);
    auto* gone = new QPushButton(&parent);
    auto* last = new QPushButton(&parent);
    LayoutSetPos(&parent, first, 10, 10, 50, 20);
    // Registering the same child again replaces its anchors instead of adding a record, so the
    // count below is 3 and not 4.
    LayoutSetPos(&parent, first, 20, 30, 60, 25);  // replaces the anchors
    LayoutSetPos(&parent, gone, 10, 40, 50, 20);
    LayoutSetRect(&parent, last, -80, -30, -10, -10);
    EXPECT_EQ(CLayoutInfo::Of(&parent)->ChildCount(), 3);
    // The deleted child is still counted until the parent next lays out. After the resize below,
    // only two remain.
    delete gone;
    parent.resize(320, 220);
    EXPECT_EQ(first->geometry(), QRect(20, 30, 60, 25));
    // Anchors -80,-30,-10,-10 in 320x220 give left 240, right 310 (width 70), top 190, bottom 210
    // (height 20).
    EXPECT_EQ(last->geometry(), QRect(240, 190, 70, 20));
    EXPECT_EQ(CLayoutInfo::Of(&parent)->ChildCount(), 2);

    // A parent with no width still moves its children, to empty rectangles where need be.
    parent.resize(0, 220);
    EXPECT_EQ(last->geometry().top(), 190);
    EXPECT_EQ(last->width(), 70);
    // With width 0 the negative anchors count from x 0: left 0-80 = -80, right 0-10 = -10, so the
    // width stays 70.
    EXPECT_EQ(last->x(), -80);
}
