// The skinned dialog base: frame pieces, face picture and caption, the corner shape, dragging
// by free points only, and loading and freeing its bitmaps.
#define QTEST_QPA_MOUSE_HANDLING
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "CSkinDlg.h"
#include "CSkinDraw.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"

namespace {

// The grab is converted to RGB32 so pixels compare without alpha or format differences.
QImage Shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Both bounds of area are inclusive, so both images must cover the whole area.
bool SameArea(const QImage& a, const QImage& b, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

class SkinDlgTest : public ::testing::Test {
protected:
    // This runs once per suite, before any dialog loads skin bitmaps.
    static void SetUpTestSuite() {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkGeneratedSkin());
    }
    // Each dialog is placed at a fixed position and the call waits until it is exposed, so grabs
    // and mouse coordinates come from a drawn window.
    static void Show(CSkinDlg& dlg, const QSize& size = QSize(320, 200)) {
        dlg.resize(size);
        dlg.move(200, 150);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
};

}  // namespace

TEST_F(SkinDlgTest, FrameCaptionAndFacePicture) {
    // noIcon and titled are built with the same arguments, so their pictures differ only by the
    // title.
    CSkinDlg withIcon(1, 224), noIcon(0, 231), titled(0, 231);
    titled.setWindowTitle(QStringLiteral("修改密码"));
    Show(withIcon);
    Show(noIcon);
    Show(titled);
    EXPECT_TRUE(withIcon.HasFrameBitmap());
    EXPECT_TRUE(noIcon.HasIconBitmap());  // loaded, but not drawn
    const QImage a = Shot(withIcon), b = Shot(noIcon), c = Shot(titled);
    const QRect face(5, 7, 20, 20), caption = CSkinDlg::CaptionRect(320);
    // The first argument changes only the face area, while a title changes only the caption.
    EXPECT_FALSE(SameArea(a, b, face));
    EXPECT_TRUE(SameArea(b, c, face));
    EXPECT_TRUE(SameArea(a, b, caption));
    EXPECT_FALSE(SameArea(b, c, caption));
    // Nothing is written past the caption box, however long the title.
    titled.setWindowTitle(QString(80, QChar(0x5BC6)));
    const QImage longTitle = Shot(titled);
    // This compares the strip right of the caption box, from caption.right()+1 to the dialog's
    // right edge.
    EXPECT_TRUE(
        SameArea(b, longTitle, QRect(caption.right() + 1, 10, 320 - caption.right() - 1, 20)));
}

TEST_F(SkinDlgTest, CornersKeepTheirSizeWhenTheDialogGrows) {
    CSkinDlg small(0, 231), large(0, 231);
    Show(small, QSize(200, 120));
    Show(large, QSize(480, 300));
    const QImage s = Shot(small), l = Shot(large);
    // The 25 x 25 cap, the 2-pixel sides and the 50-pixel bottom band are not stretched.
    EXPECT_TRUE(SameArea(s, l, QRect(0, 0, 25, 25)));
    // The bottom 50 rows of the leftmost and rightmost columns match, even though the two dialogs
    // differ in height.
    for (int y = 0; y < 50; ++y) {
        EXPECT_EQ(s.pixel(0, 120 - 50 + y), l.pixel(0, 300 - 50 + y));
        EXPECT_EQ(s.pixel(199, 120 - 50 + y), l.pixel(479, 300 - 50 + y));
    }
    // The top corners are cut out of the mask, yet the mask's bounding box still spans the whole
    // dialog.
    EXPECT_FALSE(small.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(large.mask().contains(QPoint(479, 0)));
    EXPECT_TRUE(large.mask().contains(QPoint(240, 150)));
    EXPECT_EQ(large.mask().boundingRect(), large.rect());
}

TEST_F(SkinDlgTest, DraggedByFreePointsOnly) {
    CSkinDlg dlg(1, 224);
    auto* button = new QPushButton(QStringLiteral("确定"), &dlg);
    button->setGeometry(200, 150, 80, 26);
    Show(dlg);
    const QPoint start = dlg.pos();
    QPoint press = dlg.mapToGlobal(button->geometry().center());
    // A drag that starts on the button leaves the dialog where it was, because the button takes
    // the press.
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseMove(&dlg, dlg.mapFromGlobal(press + QPoint(30, 30)));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, dlg.mapFromGlobal(press + QPoint(30, 30)));
    EXPECT_EQ(dlg.pos(), start);

    press = dlg.mapToGlobal(QPoint(60, 100));
    // A drag from a free point moves the dialog by exactly the mouse offset, here (-20, 15).
    QTest::mousePress(&dlg, Qt::LeftButton, {}, dlg.mapFromGlobal(press));
    QTest::mouseMove(&dlg, dlg.mapFromGlobal(press + QPoint(-20, 15)));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, dlg.mapFromGlobal(press + QPoint(-20, 15)));
    EXPECT_EQ(dlg.pos() - start, QPoint(-20, 15));
}

TEST_F(SkinDlgTest, BitmapsLoadAgainAndFreeTwiceSafely) {
    CSkinDlg dlg(1, 259);
    // Loading twice and freeing twice in a row must both work.
    dlg.LoadSkinBitmaps();
    dlg.LoadSkinBitmaps();
    EXPECT_TRUE(dlg.HasFrameBitmap());
    dlg.FreeBitmaps();
    dlg.FreeBitmaps();
    EXPECT_FALSE(dlg.HasFrameBitmap());
    EXPECT_FALSE(dlg.HasIconBitmap());
    // A dialog shown again after it ended loads them again.
    Show(dlg);
    EXPECT_TRUE(dlg.HasFrameBitmap());
    // Ending the dialog frees its bitmaps, and showing it again reloads them for the same
    // template.
    dlg.reject();
    EXPECT_FALSE(dlg.HasFrameBitmap());
    Show(dlg);
    EXPECT_TRUE(dlg.HasFrameBitmap());
    EXPECT_EQ(dlg.TemplateId(), 259);
}
