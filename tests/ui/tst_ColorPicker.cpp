// The colour-picker button: drag to a cell, click then click, drag out, Esc and clicks
// elsewhere, the colour text, the palette's place near the bottom of the screen, and looks.
#define QTEST_QPA_MOUSE_HANDLING
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "CColorPaletteWnd.h"
#include "CColorPickerBtn.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// The window is active and the button has focus before each test starts, so focus checks and key
// clicks reach the button. SetTextWnd links the line edit, which shows each picked colour as
// "#RRGGBB".
struct Form {
    QWidget window;
    CColorPickerBtn* button = new CColorPickerBtn;
    QLineEdit* text = new QLineEdit;
    Form() {
        auto* layout = new QVBoxLayout(&window);
        button->setFixedSize(44, 24);
        layout->addWidget(button);
        layout->addWidget(text);
        layout->addStretch();
        button->SetTextWnd(text);
        window.resize(420, 120);
        window.move(40, 40);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus();
    }
    // The centre of a palette cell, in the palette's own coordinates.
    static QPoint Cell(int cell) { return CColorPaletteWnd::CellRect(cell).center(); }
};

// Pure red: block 1, cube column 12 (red 255, green 0), top row (blue 0).
constexpr int kRedCell = 6 * 19 + 13;

}  // namespace

TEST(ColorPicker, CellsAndText) {
    EXPECT_EQ(CColorPaletteWnd::CellColor(kRedCell), QColor(255, 0, 0));
    EXPECT_EQ(CColorPickerBtn::ColorText(QColor(255, 0, 0)), "#FF0000");
    EXPECT_EQ(CColorPickerBtn::ColorText(QColor(0x12, 0xAB, 0x0F)), "#12AB0F");
    EXPECT_EQ(CColorPaletteWnd::CellColor(0), QColor(255, 255, 255));
    EXPECT_EQ(CColorPaletteWnd::CellColor(10 * 19), QColor(23, 23, 23));
    EXPECT_EQ(CColorPaletteWnd::CellColor(11 * 19), QColor(0, 0, 0));
    EXPECT_EQ(CColorPaletteWnd::CellColor(5 * 19 + 18), QColor(102, 255, 255));
    // CellAt gives -1 for points on a grid line or in the band below the cells, so releasing there
    // picks nothing.
    EXPECT_EQ(CColorPaletteWnd::CellAt(QPoint(9, 5)), -1);    // a grid line
    EXPECT_EQ(CColorPaletteWnd::CellAt(QPoint(5, 125)), -1);  // the band below
    EXPECT_EQ(CColorPaletteWnd::CellAt(QPoint(134, 64)), kRedCell);
}

TEST(ColorPicker, DragToACell) {
    Form f;
    QSignalSpy changed(f.button, &CColorPickerBtn::ColorChanged);
    // Pressing alone opens the palette, before any release. This is the drag path: the button
    // keeps the mouse while the cursor moves over the palette.
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(f.button->IsPaletteOpen());
    CColorPaletteWnd* palette = f.button->GetPalette();
    EXPECT_SOON(palette->isVisible());
    // The palette's top-left sits on the button's last pixel row, at its left edge, so the two
    // overlap by one row.
    EXPECT_EQ(palette->pos(), f.button->mapToGlobal(QPoint(0, f.button->height() - 1)));
    QTest::mouseMove(palette, Form::Cell(kRedCell));
    // Hovering already sets the current colour, before any release. Focus never leaves the button.
    EXPECT_SOON(palette->GetHoveredCell() == kRedCell);
    EXPECT_EQ(palette->GetCurrentColor(), QColor(255, 0, 0));
    EXPECT_EQ(QApplication::focusWidget(), f.button);
    // Releasing over a cell picks that colour, closes the palette, writes the text and emits
    // ColorChanged exactly once.
    QTest::mouseRelease(palette, Qt::LeftButton, {}, Form::Cell(kRedCell));
    EXPECT_SOON(!f.button->IsPaletteOpen());
    EXPECT_EQ(f.button->GetColor(), QColor(255, 0, 0));
    EXPECT_EQ(f.text->text(), "#FF0000");
    EXPECT_EQ(changed.count(), 1);
}

TEST(ColorPicker, ClickThenClickACell) {
    Form f;
    // A full click on the button leaves the palette open. A second click on a cell then picks it,
    // shown here as "#009966".
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(f.button->IsPaletteOpen());
    CColorPaletteWnd* palette = f.button->GetPalette();
    const int cell = 2 * 19 + 4;  // red 0, green 153, blue 102
    QTest::mouseClick(palette, Qt::LeftButton, {}, Form::Cell(cell));
    EXPECT_SOON(!f.button->IsPaletteOpen());
    EXPECT_EQ(f.button->GetColor(), QColor(0, 153, 102));
    EXPECT_EQ(f.text->text(), "#009966");
}

TEST(ColorPicker, NothingChangesWithoutAPick) {
    Form f;
    f.button->SetColor(QColor(0x33, 0x66, 0x99));
    QSignalSpy changed(f.button, &CColorPickerBtn::ColorChanged);

    // Dragged off the palette: the starting colour comes back.
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    // The press and release both land on the button, off the palette, so the palette closes with
    // no pick.
    QTest::mouseMove(f.button, QPoint(30, 5));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(30, 5));
    EXPECT_FALSE(f.button->IsPaletteOpen());

    // Esc, and a click elsewhere, close it.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(f.button->IsPaletteOpen());
    QTest::keyClick(f.button, Qt::Key_Escape);
    EXPECT_FALSE(f.button->IsPaletteOpen());
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(f.button->IsPaletteOpen());
    // (400, 10) lies in the window to the right of the 44-pixel button and of the palette, so the
    // click lands outside both.
    QTest::mouseClick(&f.window, Qt::LeftButton, {}, QPoint(400, 10));  // beside the palette
    EXPECT_FALSE(f.button->IsPaletteOpen());

    // None of the three ways of closing emits ColorChanged or changes the colour set before.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.button->GetColor(), QColor(0x33, 0x66, 0x99));
}

TEST(ColorPicker, OpensAboveNearTheBottomOfTheScreen) {
    Form f;
    const QRect area = f.window.screen()->availableGeometry();
    f.window.move(area.left() + 10, area.bottom() - 100);
    // EXPECT_SOON waits for the move, since the window system may apply it after move() returns.
    EXPECT_SOON(f.window.y() > area.bottom() - 200);
    ASSERT_TRUE(f.button->OpenPalette());
    const QRect palette = f.button->GetPalette()->frameGeometry();
    EXPECT_TRUE(area.contains(palette));
    // With no room below, the palette opens above: its bottom is at or above the button's top
    // edge.
    EXPECT_LE(palette.bottom(), f.button->mapToGlobal(QPoint(0, 0)).y());
    f.button->ClosePalette();

    f.window.move(area.right() - 50, area.top() + 10);
    EXPECT_SOON(f.window.x() > area.right() - 100);
    ASSERT_TRUE(f.button->OpenPalette());
    // Near the right edge the palette is shifted so that it still fits inside the available screen
    // area.
    EXPECT_TRUE(area.contains(f.button->GetPalette()->frameGeometry()));
}

TEST(ColorPicker, Looks) {
    Form f;
    f.button->SetColor(QColor(0x2F, 0x7F, 0xE0));
    EXPECT_TRUE(f.window.grab().save(ScreenshotPath("ColorPicker_button.png")));
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(10, 10));
    CColorPaletteWnd* palette = f.button->GetPalette();
    QTest::mouseMove(palette, Form::Cell(3 * 19 + 8));
    EXPECT_SOON(palette->GetHoveredCell() == 3 * 19 + 8);
    EXPECT_TRUE(SaveShapedShot(palette, "ColorPicker_palette.png", 8));
    // Releasing over the hovered cell ends the drag that the press started.
    QTest::mouseRelease(palette, Qt::LeftButton, {}, Form::Cell(3 * 19 + 8));
}
