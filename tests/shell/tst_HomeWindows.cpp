/*
 * Tests the home windows' item lists, each laid out in a parent widget before it is checked:
 * geometry after Layout, hover tracking from mouse moves, click signals, and hover reset on leave.
 * The list test also covers duplicate keys, press-and-release on different items, compact layout
 * and removal.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "CHomeListWnd.h"
#include "CHomeReportWnd.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Builds a 48×48 icon whose 8-pixel border stays the fill colour and whose centre 32×32 square is
// c, so each item's picture differs by hue.
QImage picture(QColor c) {
    QImage img(48, 48, QImage::Format_RGB32);
    img.fill(QColor(0xFF, 0x00, 0xFF));
    for (int y = 8; y < 40; ++y)
        for (int x = 8; x < 40; ++x) img.setPixelColor(x, y, c);
    return img;
}

}  // namespace

TEST(HomeWindows, ListGridClicksAndHover) {
    LinkGeneratedSkin();
    QWidget parent;
    parent.resize(700, 450);
    CHomeListWnd list;
    list.Create(QRect(0, 0, 700, 450), &parent, 100);
    for (int k = 0; k < 9; ++k)
        list.AddItem(k, QStringLiteral("功能%1").arg(k),
                     picture(QColor::fromHsv(k * 40, 160, 220)));
    // Adding an existing key answers 1 and replaces that item's text rather than adding a tenth
    // item.
    EXPECT_EQ(list.AddItem(4, "收支记账", picture(Qt::darkCyan)), 1);
    EXPECT_EQ(list.FindItem(4)->text, "收支记账");
    EXPECT_EQ(list.FindItem(42), nullptr);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    list.Layout();
    const QRect first = list.FindItem(0)->rect;
    const QRect last = list.FindItem(8)->rect;
    // Nine items span 510 by 330 pixels from the first item's top-left to the last item's
    // bottom-right, which is three rows of three.
    EXPECT_EQ(last.right() - first.left() + 1, 510);
    EXPECT_EQ(last.bottom() - first.top() + 1, 330);
    EXPECT_EQ(list.FindItem(3)->rect.left(), first.left());  // key 2 ends the first row

    QSignalSpy clicked(&list, &CHomeListWnd::itemClicked);
    const QPoint c4 = list.FindItem(4)->rect.center();
    QTest::mouseMove(&list, c4);
    EXPECT_EQ(list.HoverKey(), 4);
    list.grab().save(ScreenshotPath("home_list.png"));
    QTest::mouseClick(&list, Qt::LeftButton, {}, c4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.size() == 1; }, kTqbWaitMs));
    EXPECT_EQ(clicked[0][0].toInt(), 4);
    // Pressed on one item, released over another: nothing.
    QTest::mousePress(&list, Qt::LeftButton, {}, list.FindItem(0)->rect.center());
    QTest::mouseRelease(&list, Qt::LeftButton, {}, list.FindItem(1)->rect.center());
    SettlePostedEvents();
    EXPECT_EQ(clicked.size(), 1);
    // A synthetic Leave event clears the hover, which HoverKey reports as -1.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.HoverKey(), -1);

    list.SetCompact(1);
    list.Layout();
    // In compact mode, neighbours in a row sit 190 pixels apart.
    EXPECT_EQ(list.FindItem(1)->rect.topLeft(), list.FindItem(0)->rect.topLeft() + QPoint(190, 0));
    list.RemoveAllItems();
    EXPECT_EQ(list.FindItem(0), nullptr);
}

TEST(HomeWindows, ReportLinks) {
    LinkGeneratedSkin();
    QWidget parent;
    parent.resize(260, 160);
    CHomeReportWnd report;
    report.Create("常用报表", QRect(0, 0, 260, 160), &parent, 101);
    report.AddItem("收支明细表");
    report.AddItem("月度收支汇总");
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    report.Layout();
    // The second link's top is at 50 after Layout.
    EXPECT_EQ(report.ItemRect(1).top(), 50);
    QSignalSpy clicked(&report, &CHomeReportWnd::itemClicked);
    const QPoint p = report.ItemRect(1).center();
    QTest::mouseMove(&report, p);
    EXPECT_EQ(report.HoverIndex(), 1);
    report.grab().save(ScreenshotPath("home_report.png"));
    QTest::mouseClick(&report, Qt::LeftButton, {}, p);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.size() == 1; }, kTqbWaitMs));
    EXPECT_EQ(clicked[0][0].toInt(), 1);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&report, &leave);
    EXPECT_EQ(report.HoverIndex(), -1);
}
