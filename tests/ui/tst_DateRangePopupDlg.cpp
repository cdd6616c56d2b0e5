// The two-picker period popup: its first values, the report of every change, and closing on
// a click outside but not on its pickers' own calendars.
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
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class DateRangePopupTest : public ::testing::Test {
protected:
    void SetUp() override {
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
    // Laid out for its real size: both pickers whole, side by side, inside the popup.
    const QRect start = popup->StartPicker()->geometry();
    const QRect end = popup->EndPicker()->geometry();
    EXPECT_GE(start.width(), popup->StartPicker()->sizeHint().width());
    EXPECT_GE(end.width(), popup->EndPicker()->sizeHint().width());
    EXPECT_LT(start.right(), popup->Label()->geometry().left());
    EXPECT_LE(end.right(), popup->width());
    EXPECT_EQ(popup->geometry().top(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
    popup->grab().save(ScreenshotPath(QStringLiteral("date_range_popup.png")));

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

}  // namespace
