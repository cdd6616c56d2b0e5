// Window skinning: installing once, the close button and what closing tells, dragging by the
// top band, the shape cut from the drawn skin, child windows, and the look of a skinned popup.
#define QTEST_QPA_MOUSE_HANDLING
#include <QDialog>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "CImageTextBtn.h"
#include "CSkinDraw.h"
#include "CWindowSkin.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

// A caption-less popup as the close question and the notification popup are.
class Popup : public QDialog {
public:
    explicit Popup(QWidget* parent = nullptr)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setWindowTitle(QStringLiteral("VeltraneBrivo提示"));
        resize(320, 180);
    }
    void ShowAndWait() {
        move(300, 200);
        show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(this));
    }
};

// The screen point of a point of the window, for moves while the window itself moves.
QPoint Local(QWidget* w, const QPoint& global) { return w->mapFromGlobal(global); }

class SkinWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
};

}  // namespace

// The first install returns 1. The second returns 0 and neither replaces the skin nor adds another
// CWindowSkin child, so Of still yields the first one. A null window also returns 0.
TEST_F(SkinWindowTest, InstallsOnceAndTheFirstSkinKeepsWorking) {
    Popup w;
    EXPECT_EQ(InstallWindowSkin(&w, 0, 0), 1);
    CWindowSkin* skin = CWindowSkin::Of(&w);
    ASSERT_TRUE(skin);
    EXPECT_EQ(InstallWindowSkin(&w, 1, 1), 0);
    EXPECT_EQ(CWindowSkin::Of(&w), skin);
    EXPECT_EQ(w.findChildren<CWindowSkin*>().size(), 1);
    // The close rect is only checked after showing, because the window must be exposed before its
    // geometry is final.
    w.ShowAndWait();
    EXPECT_FALSE(skin->CloseRect().isEmpty());
    EXPECT_EQ(InstallWindowSkin(nullptr, 0, 0), 0);
}

TEST_F(SkinWindowTest, CloseButtonClosesOnceAndTellsOnce) {
    QWidget parent;
    Popup w(&parent);
    // Closing a widget that has WA_DeleteOnClose deletes it, which this stack object must not be;
    // with the flag off, closing only hides it, so it can be shown again below.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    InstallWindowSkin(&w, 0, 0);
    CWindowSkin* skin = CWindowSkin::Of(&w);
    QSignalSpy told(skin, &CWindowSkin::ClosedByButton);
    w.ShowAndWait();
    const QRect close = skin->CloseRect();
    // The button sits one pixel inside the top and right edges: for a width of 320 its right
    // column is 318 and its top row is 1.
    ASSERT_EQ(close.right(), w.width() - 2);
    ASSERT_EQ(close.top(), 1);

    // Released outside the button: nothing happens.
    QTest::mouseMove(&w, close.center());
    // The move comes before the press so that the hover state is already set when the press is
    // checked.
    EXPECT_TRUE(skin->IsHover());
    QTest::mousePress(&w, Qt::LeftButton, {}, close.center());
    EXPECT_TRUE(skin->IsPressed());
    QTest::mouseMove(&w, QPoint(150, 100));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_TRUE(w.isVisible());
    // Pressed elsewhere and released on the button: not a click on it.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseMove(&w, close.center());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, close.center());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(told.count(), 0);

    // Pressed on it, away and back before releasing: closes, and says so once.
    QTest::mousePress(&w, Qt::LeftButton, {}, close.center());
    QTest::mouseMove(&w, QPoint(150, 100));
    // Returning anywhere inside the rect counts, not only the pressed point.
    QTest::mouseMove(&w, close.center() + QPoint(1, 1));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, close.center() + QPoint(1, 1));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(told.count(), 1);

    // Closed another way: nothing is told.
    w.ShowAndWait();
    // A close from code, not from the button, must leave the ClosedByButton count at 1.
    w.close();
    EXPECT_EQ(told.count(), 1);
}

TEST_F(SkinWindowTest, ModalDialogClosedByTheButtonEndsRejected) {
    Popup w;
    w.setModal(true);
    InstallWindowSkin(&w, 1, 0);
    bool failed = false;
    // exec blocks in its own event loop, so the click has to come from the helper's callback once
    // the dialog is modal.
    const ModalWait wait = WhenModal<QDialog>(
        [](QDialog* d) {
            const QRect close = CWindowSkin::Of(d)->CloseRect();
            QTest::mouseMove(d, close.center());
            QTest::mouseClick(d, Qt::LeftButton, {}, close.center());
        },
        &failed);
    // The position is set before exec, because exec itself shows the dialog.
    w.move(300, 200);
    EXPECT_EQ(w.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(failed);
}

TEST_F(SkinWindowTest, NoCloseFlagDrawsNoButtonAndNeverCloses) {
    Popup w;
    InstallWindowSkin(&w, 0, 1);
    w.ShowAndWait();
    EXPECT_TRUE(CWindowSkin::Of(&w)->CloseRect().isEmpty());
    // The point (310, 8) is where the button would be drawn with the default flags.
    const QPoint topRight(w.width() - 10, 8);
    QTest::mouseClick(&w, Qt::LeftButton, {}, topRight);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(SkinWindowTest, DragsByTheTopBandOnly) {
    Popup w;
    InstallWindowSkin(&w, 0, 0);
    w.ShowAndWait();
    const QPoint start = w.pos();
    // Every later point is the press point plus an offset in screen terms, remapped through Local
    // against the window's current position because the window moves during the drag. The window
    // therefore ends up offset by the last offset, (35, 15).
    QPoint press = w.mapToGlobal(QPoint(100, 12));
    QTest::mousePress(&w, Qt::LeftButton, {}, Local(&w, press));
    QTest::mouseMove(&w, Local(&w, press + QPoint(20, 10)));
    QTest::mouseMove(&w, Local(&w, press + QPoint(35, 15)));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, Local(&w, press + QPoint(35, 15)));
    EXPECT_EQ(w.pos() - start, QPoint(35, 15));

    const QPoint moved = w.pos();
    // A y of 60 lies below the top band, so the same kind of drag must leave the window where it
    // was.
    press = w.mapToGlobal(QPoint(100, 60));
    QTest::mousePress(&w, Qt::LeftButton, {}, Local(&w, press));
    QTest::mouseMove(&w, Local(&w, press + QPoint(30, 30)));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, Local(&w, press + QPoint(30, 30)));
    EXPECT_EQ(w.pos(), moved);
}

TEST_F(SkinWindowTest, ShapeIsCutFromMagentaInTheCornersOnly) {
    Popup w;
    InstallWindowSkin(&w, 0, 0);
    QRect painted;
    // The handler paints the key color in three places. Only the patch at (4, 150), near the
    // bottom-left corner, is cut; the interior patch and the one low on the bottom edge stay part
    // of the shape.
    QObject::connect(CWindowSkin::Of(&w), &CWindowSkin::PaintExtras,
                     [&](QPainter* p, const QRect& rc) {
                         painted = rc;
                         p->fillRect(QRect(100, 80, 10, 10), CSkinDraw::KeyColor());  // inside
                         p->fillRect(QRect(40, 170, 5, 5), CSkinDraw::KeyColor());    // outside
                         p->fillRect(QRect(4, 150, 3, 3), CSkinDraw::KeyColor());     // a corner
                     });
    w.ShowAndWait();
    // repaint paints at once, so the mask is rebuilt before it is read.
    w.repaint();
    EXPECT_EQ(painted, QRect(0, 0, 320, 180));
    const QRegion shape = w.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(319, 179)));
    EXPECT_FALSE(shape.contains(QPoint(5, 151)));
    EXPECT_TRUE(shape.contains(QPoint(105, 85)));
    EXPECT_TRUE(shape.contains(QPoint(42, 172)));
    EXPECT_TRUE(shape.contains(QPoint(160, 90)));

    // A new size gives a new shape with the next paint.
    w.resize(400, 220);
    w.repaint();
    // After the resize and paint the shape spans the new 400 by 220 size, and its own bottom-right
    // corner pixel (399, 219) is cut.
    EXPECT_EQ(w.mask().boundingRect(), QRect(0, 0, 400, 220));
    EXPECT_FALSE(w.mask().contains(QPoint(399, 219)));
}

TEST_F(SkinWindowTest, ChildWindowGetsNoButtonNoDragAndNoShape) {
    QWidget page;
    page.resize(400, 300);
    Popup* child = new Popup(&page);
    // With Qt::Widget as its flags the popup becomes a plain child of the page, no longer a
    // window. Showing the page shows it too.
    child->setWindowFlags(Qt::Widget);
    child->setGeometry(20, 20, 300, 200);
    InstallWindowSkin(child, 0, 0);
    CWindowSkin* skin = CWindowSkin::Of(child);
    EXPECT_TRUE(skin->IsChild());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    child->repaint();
    EXPECT_TRUE(skin->CloseRect().isEmpty());
    EXPECT_TRUE(child->mask().isEmpty());
    // A press at y = 10 would drag a window by its top band; here the child must stay at (20, 20).
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(child, QPoint(140, 40));
    QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(140, 40));
    EXPECT_EQ(child->pos(), QPoint(20, 20));
}

TEST_F(SkinWindowTest, ScreenshotOfASkinnedPopup) {
    Popup w;
    w.resize(340, 190);
    auto* ok = new CImageTextBtn(QStringLiteral("确 定"), &w);
    auto* cancel = new CImageTextBtn(QStringLiteral("取 消"), &w);
    ok->setGeometry(160, 145, 75, 26);
    cancel->setGeometry(250, 145, 75, 26);
    InstallWindowSkin(&w, 0, 0);
    QObject::connect(CWindowSkin::Of(&w), &CWindowSkin::PaintExtras, [](QPainter* p, const QRect&) {
        p->setFont(CSkinDraw::SkinFont(13));
        p->setPen(QColor(0x32, 0x32, 0x32));
        p->drawText(QRect(30, 55, 290, 20), Qt::AlignLeft,
                    QStringLiteral("您确定要退出VeltraneBrivo吗？"));
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawText(QRect(30, 85, 290, 20), Qt::AlignLeft,
                    QStringLiteral("退出前会自动备份您的数据。"));
    });
    w.ShowAndWait();
    // Hovering the close button before the repaint puts its hover look into the saved image.
    QTest::mouseMove(&w, CWindowSkin::Of(&w)->CloseRect().center());
    w.repaint();
    EXPECT_TRUE(SaveShapedShot(&w, QStringLiteral("skinwindow_popup.png")));
}
