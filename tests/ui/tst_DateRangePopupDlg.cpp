// The two-picker period popup: its first values, the report of every change, its look (the
// popup frame, rounded corners, the dividing line, one picker row high), and closing on a click
// outside but not on its pickers' own calendars.
#define QTEST_QPA_MOUSE_HANDLING
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "CDateRangePopupDlg.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class DateRangePopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
        PinToday(QDate(2011, 5, 20));
        page = std::make_unique<QWidget>();
        page->setGeometry(100, 100, 500, 300);
        bar = new QWidget(page.get());
        bar->setGeometry(10, 10, 400, 40);
        anchor = new QLabel(QStringLiteral("period"), bar);
        anchor->setGeometry(20, 8, 60, 24);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        popup = std::make_unique<CDateRangePopupDlg>(page.get());
    }
    void TearDown() override {
        popup.reset();
        page.reset();
        PinToday(QDate());
    }
    std::unique_ptr<QWidget> page;
    QWidget* bar = nullptr;
    QLabel* anchor = nullptr;
    std::unique_ptr<CDateRangePopupDlg> popup;
};

TEST_F(DateRangePopupTest, StartsOnTheMonthSoFarAndReportsBothDates) {
    QSignalSpy changed(popup.get(), &CDateRangePopupDlg::RangeChanged);
    popup->ShowUnder(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    EXPECT_EQ(popup->StartPicker()->date(), QDate(2011, 5, 1));
    EXPECT_EQ(popup->EndPicker()->date(), QDate(2011, 5, 20));
    EXPECT_EQ(changed.count(), 0);
    // One picker row under the anchor, 5 pixels to its left; the pickers side by side.
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    EXPECT_EQ(popup->geometry(), QRect(a.left() - 5, a.bottom() + 1, 220, 25));
    EXPECT_EQ(popup->StartPicker()->geometry(), QRect(0, 0, 100, 24));
    EXPECT_EQ(popup->Label()->geometry(), QRect(100, 0, 20, 24));
    EXPECT_EQ(popup->EndPicker()->geometry(), QRect(120, 0, 100, 24));
    // A wide anchor widens it by 90 pixels.
    anchor->resize(200, 24);
    popup->ShowUnder(anchor);
    EXPECT_EQ(popup->width(), 290);
    EXPECT_TRUE(SaveShapedShot(popup.get(), QStringLiteral("date_range_popup.png")));

    popup->EndPicker()->setFocus();
    popup->EndPicker()->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(popup->EndPicker(), Qt::Key_Up);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("2011-05-01"));
    EXPECT_EQ(changed.at(0).at(1).toString(), QStringLiteral("2011-05-21"));
}

TEST_F(DateRangePopupTest, OwnCalendarKeepsItOpenAClickOutsideClosesIt) {
    popup->ShowUnder(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    QCalendarWidget* calendar = popup->StartPicker()->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    // Open the picker's drop-down calendar with a click on its arrow.
    QWidget* picker = popup->StartPicker();
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      QPoint(picker->width() - 6, picker->height() / 2));
    ASSERT_SOON(calendar->isVisible());
    EXPECT_TRUE(popup->isVisible());
    QSignalSpy changed(popup.get(), &CDateRangePopupDlg::RangeChanged);
    calendar->setSelectedDate(QDate(2011, 5, 9));
    emit calendar->clicked(QDate(2011, 5, 9));
    ASSERT_SOON(!calendar->isVisible());
    EXPECT_TRUE(popup->isVisible());
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toString(), QStringLiteral("2011-05-09"));

    QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint(-20, 150));
    ASSERT_SOON(!popup->isVisible());
}

// The picture: 0xFAFAFA inside the popup frame's pieces, the grey line 46 pixels above the
// bottom (seen once the popup is taller than its row), and the corners cut round.
TEST_F(DateRangePopupTest, WearsThePopupFrame) {
    popup->ShowUnder(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    popup->resize(220, 80);
    const QImage picture = popup->RenderPicture();
    ASSERT_EQ(picture.size(), QSize(220, 80));
    const QRgb inside = picture.pixel(110, 50);
    EXPECT_EQ(inside & 0xFFFFFF, 0xFAFAFAu);
    EXPECT_EQ(picture.pixel(110, 80 - 46) & 0xFFFFFF, 0xB2B2B2u);
    EXPECT_EQ(picture.pixel(1, 80 - 46) & 0xFFFFFF, 0xB2B2B2u);
    EXPECT_EQ(picture.pixel(110, 80 - 45) & 0xFFFFFF, 0xFAFAFAu);
    // The frame's top piece lies along the top edge and its sides down the left and right.
    EXPECT_NE(picture.pixel(110, 0), inside);
    EXPECT_NE(picture.pixel(0, 30), inside);
    EXPECT_NE(picture.pixel(219, 30), inside);
    const QRegion shape = popup->mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(219, 79)));
    EXPECT_TRUE(shape.contains(QPoint(4, 4)));
    EXPECT_TRUE(shape.contains(QPoint(110, 0)));
}

}  // namespace
