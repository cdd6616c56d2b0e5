// The lunar conversions over the whole generated table, the Chinese texts, and the month
// calendar driven with the mouse.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "CLunarCalendarCtrl.h"
#include "PinnedToday.h"
#include "LunarYearTable.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// A solar date with the lunar date and leap flag expected for it, where leap is 1 when the lunar
// month is the intercalary one.
struct KnownDay {
    QDate solar;
    LunarDate lunar;
    int leap;
};

// First days of lunar years and of leap months, as the published calendars give them, from the
// first to the last year of the table.
const KnownDay kKnownDays[] = {
    {QDate(1921, 2, 8), {1921, 1, 1}, 0},    {QDate(1949, 1, 29), {1949, 1, 1}, 0},
    {QDate(1980, 2, 16), {1980, 1, 1}, 0},   {QDate(2000, 2, 5), {2000, 1, 1}, 0},
    {QDate(2011, 2, 3), {2011, 1, 1}, 0},    {QDate(2017, 7, 23), {2017, 6, 1}, 1},
    {QDate(2020, 1, 25), {2020, 1, 1}, 0},   {QDate(2020, 5, 23), {2020, 4, 1}, 1},
    {QDate(2021, 2, 11), {2020, 12, 30}, 0}, {QDate(2021, 2, 12), {2021, 1, 1}, 0},
    {QDate(2023, 1, 22), {2023, 1, 1}, 0},   {QDate(2023, 3, 22), {2023, 2, 1}, 1},
    {QDate(2024, 2, 10), {2024, 1, 1}, 0},   {QDate(2025, 1, 29), {2025, 1, 1}, 0},
    {QDate(2025, 7, 25), {2025, 6, 1}, 1},   {QDate(2033, 1, 31), {2033, 1, 1}, 0},
    {QDate(2033, 12, 22), {2033, 11, 1}, 1}, {QDate(2050, 1, 23), {2050, 1, 1}, 0},
    {QDate(2100, 2, 9), {2100, 1, 1}, 0},    {QDate(2100, 3, 1), {2100, 1, 21}, 0},
};

// Each known day is converted both ways. The entries include the last day of lunar 2020
// (2021-02-11 as the 30th of the twelfth month) and 2100-03-01, which falls 20 days after that
// year's first day because February 2100 has 28 days.
TEST(LunarConversion, KnownDaysBothWays) {
    for (const KnownDay& k : kKnownDays) {
        SCOPED_TRACE(k.solar.toString(Qt::ISODate).toStdString());
        LunarDate lunar;
        // Starting at -1 makes the test catch a conversion that returns true without setting the
        // flag.
        int leap = -1;
        ASSERT_TRUE(CLunarCalendarCtrl::SolarToLunar(k.solar, &lunar, &leap));
        EXPECT_EQ(lunar, k.lunar);
        EXPECT_EQ(leap, k.leap);
        QDate back;
        ASSERT_TRUE(CLunarCalendarCtrl::LunarToSolar(k.lunar, k.leap, &back));
        EXPECT_EQ(back, k.solar);
        // The day before a month's first day belongs to another month.
        LunarDate before;
        // This check runs only when the previous day converts and the known day is a month's
        // first. For 1921-02-08 the previous day lies before the table, so it is skipped.
        if (CLunarCalendarCtrl::SolarToLunar(k.solar.addDays(-1), &before, &leap) &&
            k.lunar.wDay == 1) {
            EXPECT_GE(before.wDay, 29);
        }
    }
}

// Refused conversions must leave the output untouched, which the sentinel {7, 7, 7} shows.
// 1921-02-07 is the day before the table's first known day, and null output pointers are refused
// as well.
TEST(LunarConversion, TableEdgesAreRefusedNotOverrun) {
    LunarDate lunar{7, 7, 7};
    int leap = 0;
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(1921, 2, 7), &lunar, &leap));
    EXPECT_EQ(lunar, (LunarDate{7, 7, 7}));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(1900, 1, 1), &lunar, &leap));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(), &lunar, &leap));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(2011, 2, 3), nullptr, &leap));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(2011, 2, 3), &lunar, nullptr));

    // The last day of the table is the last day of lunar 2100; the next one is refused.
    QDate last;
    // The last lunar month of 2100 has 29 days. Because 2100-12-31 still converts, the table's
    // final solar day falls later, in 2101.
    ASSERT_TRUE(CLunarCalendarCtrl::LunarToSolar({2100, 12, 29}, 0, &last));
    ASSERT_TRUE(CLunarCalendarCtrl::SolarToLunar(last, &lunar, &leap));
    EXPECT_EQ(lunar, (LunarDate{2100, 12, 29}));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(last.addDays(1), &lunar, &leap));
    EXPECT_FALSE(CLunarCalendarCtrl::SolarToLunar(QDate(2200, 1, 1), &lunar, &leap));
    EXPECT_TRUE(CLunarCalendarCtrl::SolarToLunar(QDate(2100, 12, 31), &lunar, &leap));
}

// Each bad date must be refused and must leave the sentinel 1999-09-09 unchanged. The cases cover
// month 0 and 13, day 0 and 31, the years just outside the table, a leap flag on the wrong month
// or in a year without a leap month, and day 30 of a 29-day month.
TEST(LunarConversion, ImpossibleLunarDaysAreRefused) {
    QDate solar(1999, 9, 9);
    const struct {
        LunarDate lunar;
        int leap;
    } bad[] = {
        {{2011, 0, 1}, 0}, {{2011, 1, 0}, 0},   {{2011, 13, 1}, 0}, {{2011, 1, 31}, 0},
        {{1920, 1, 1}, 0}, {{2101, 1, 1}, 0},   {{2020, 5, 1}, 1},  // 2020 leaps after month 4
        {{2011, 4, 1}, 1}, {{2100, 12, 30}, 0},  // a year without leap; a 29-day month
    };
    for (const auto& b : bad) {
        // The trace packs the date into one number, so {2011, 1, 31} reads as 20110131.
        SCOPED_TRACE(b.lunar.wYear * 10000 + b.lunar.wMonth * 100 + b.lunar.wDay);
        EXPECT_FALSE(CLunarCalendarCtrl::LunarToSolar(b.lunar, b.leap, &solar));
    }
    EXPECT_EQ(solar, QDate(1999, 9, 9));
    EXPECT_FALSE(CLunarCalendarCtrl::LunarToSolar({2011, 1, 1}, 0, nullptr));
    // A lunar day whose numbers make no solar date still converts (the 30th of the second
    // month).
    ASSERT_TRUE(CLunarCalendarCtrl::LunarToSolar({2014, 2, 30}, 0, &solar));
    EXPECT_EQ(solar, QDate(2014, 3, 30));
}

// Every day of the table converts, the lunar date moves on by one day at a time, and the way
// back gives the same day.
TEST(LunarConversion, EveryDayOfTheTableRoundTrips) {
    const QDate first(kLunarFirstDayYear, kLunarFirstDayMonth, kLunarFirstDayDay);
    LunarDate prev;
    int prevLeap = 0;
    int years = 0;
    // The loop has no end condition. It stops at the first day that does not convert, and that day
    // must follow a day of the twelfth month of the table's last year.
    for (QDate d = first;; d = d.addDays(1)) {
        LunarDate lunar;
        int leap = 0;
        if (!CLunarCalendarCtrl::SolarToLunar(d, &lunar, &leap)) {
            EXPECT_EQ(prev, (LunarDate{kLunarLastYear, 12, prev.wDay}));
            break;
        }
        if (d != first) {
            // The leap flag is part of the month identity because a leap month repeats the number
            // of the month before it. In 2020, for example, month 4 is followed by a leap month 4.
            const bool sameMonth =
                lunar.wYear == prev.wYear && lunar.wMonth == prev.wMonth && leap == prevLeap;
            if (sameMonth) {
                ASSERT_EQ(lunar.wDay, prev.wDay + 1) << d.toString(Qt::ISODate).toStdString();
            } else {
                // A change of month must restart at day 1 and must follow a last day of 29 or 30.
                ASSERT_EQ(lunar.wDay, 1) << d.toString(Qt::ISODate).toStdString();
                ASSERT_TRUE(prev.wDay == 29 || prev.wDay == 30);
                // A year can only step forward by one and must open with month 1. Each such step
                // is counted.
                if (lunar.wYear != prev.wYear) {
                    ASSERT_EQ(lunar.wYear, prev.wYear + 1);
                    ASSERT_EQ(lunar.wMonth, 1);
                    ++years;
                }
            }
        }
        QDate back;
        ASSERT_TRUE(CLunarCalendarCtrl::LunarToSolar(lunar, leap, &back));
        ASSERT_EQ(back, d);
        prev = lunar;
        prevLeap = leap;
    }
    // The first year is entered without a transition, so the count of transitions is one less than
    // the number of years in the table.
    EXPECT_EQ(years, kLunarYearCount - 1);
}

// Full form (full = 1) gives the year's animal and cyclic name, then the month and the day. Short
// form gives the month name on a month's first day and the day name on any other day. Out-of-range
// year, month or day values yield the English error strings instead.
TEST(LunarText, FullAndShortForms) {
    const struct {
        LunarDate lunar;
        int leap, full;
        const char* text;
    } cases[] = {
        {{2011, 1, 1}, 0, 1, "兔(辛卯)年正月初一"},
        {{2011, 1, 1}, 0, 0, "正月"},
        {{2011, 1, 5}, 0, 0, "初五"},
        {{2020, 4, 1}, 1, 0, "闰四月"},
        {{2020, 4, 15}, 1, 1, "鼠(庚子)年闰四月十五"},
        {{2024, 12, 30}, 0, 1, "龙(甲辰)年腊月三十"},
        {{2033, 11, 21}, 1, 0, "廿一"},
        {{3, 1, 1}, 0, 1, "Error Year"},
        {{2011, 13, 1}, 0, 1, "Error Month"},
        {{2011, 0, 1}, 0, 0, "Error Month"},
        {{2011, 1, 31}, 0, 1, "Error Day"},
        {{2011, 1, 0}, 0, 0, "Error Day"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLunarCalendarCtrl::FormatLunarText(c.lunar, c.leap, c.full).toStdString(),
                  c.text);
}

TEST(LunarCalendar, DaysInMonth) {
    // Each row is year, month and expected days. The cases follow the Gregorian rule: 2000 is a
    // leap year, being divisible by 400, while 1900 and 2100 are not.
    const int cases[][3] = {{2000, 2, 29}, {2012, 2, 29}, {1900, 2, 28},  {2011, 2, 28},
                            {2100, 2, 28}, {2011, 4, 30}, {2011, 12, 31}, {2011, 7, 31}};
    for (const auto& c : cases) EXPECT_EQ(CLunarCalendarCtrl::GetDaysInMonth(c[0], c[1]), c[2]);
    // The QDate overload uses the date's month, here February of the leap year 2024.
    EXPECT_EQ(CLunarCalendarCtrl::GetDaysInMonth(QDate(2024, 2, 10)), 29);
}

// The fixture pins today to 2011-01-12 so the today cell is fixed, then shows January 2011 in a
// control with id 4. TearDown unpins today with an invalid date.
class LunarCalendarWidget : public ::testing::Test {
protected:
    void SetUp() override {
        LinkGeneratedSkin();
        PinToday(QDate(2011, 1, 12));
        cal = std::make_unique<CLunarCalendarCtrl>();
        cal->resize(210, 175);
        cal->SetId(4);
        // With Saturday in column 6, the 1st sits in column 6 of row 1. Rows 2 to 5 then start on
        // the 2nd, 9th, 16th and 23rd, and row 6 holds the 30th and 31st in columns 0 and 1.
        cal->SetShowDate(QDate(2011, 1, 19));  // January 2011 starts on a Saturday
        cal->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cal.get()));
    }
    void TearDown() override { PinToday(QDate()); }
    QPoint CellCentre(int column, int row) const { return cal->CellRect(column, row).center(); }
    // The cell's picture right of its day number.
    QImage CellLook(const QImage& img, int column, int row) const {
        const QRect r = cal->CellRect(column, row);
        // The copy runs from 20 pixels right of the cell's left edge to its bottom-right corner,
        // so two cells can be compared without their day numbers differing.
        return img.copy(QRect(QPoint(r.left() + 20, r.top()), r.bottomRight()));
    }

    std::unique_ptr<CLunarCalendarCtrl> cal;
};

TEST_F(LunarCalendarWidget, SaturdayMonthFillsSixRows) {
    // Row 0 is above the day rows. Cells before the 1st and after the 31st answer 0, as do points
    // in the header.
    EXPECT_EQ(cal->HitTestDay(CellCentre(6, 1)), 1);
    EXPECT_EQ(cal->HitTestDay(CellCentre(0, 6)), 30);
    EXPECT_EQ(cal->HitTestDay(CellCentre(1, 6)), 31);
    EXPECT_EQ(cal->HitTestDay(CellCentre(2, 6)), 0);
    EXPECT_EQ(cal->HitTestDay(CellCentre(0, 1)), 0);
    EXPECT_EQ(cal->HitTestDay(QPoint(50, 10)), 0);  // header
}

TEST_F(LunarCalendarWidget, ClickPicksDayAndEmptyCellKeepsIt) {
    QSignalSpy picked(cal.get(), &CLunarCalendarCtrl::DayPicked);
    QSignalSpy empty(cal.get(), &CLunarCalendarCtrl::EmptyCellClicked);
    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, CellCentre(1, 6));
    ASSERT_EQ(picked.count(), 1);
    // DayPicked carries the id set in SetUp.
    EXPECT_EQ(picked.at(0).at(0).toInt(), 4);
    EXPECT_EQ(cal->m_nSelDay, 31);
    EXPECT_EQ(cal->m_stSelDate, QDate(2011, 1, 31));
    // 2011-02-03 is lunar 2011-1-1, so 2011-01-31, three days earlier, is the 28th of lunar 2010's
    // twelfth month. That month has 30 days, as 2011-02-02 being its 30th shows.
    EXPECT_EQ(cal->m_stLunarDate, (LunarDate{2010, 12, 28}));

    // Column 3 of row 1 is before the 1st. The click reports the current selection and does not
    // change it.
    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, CellCentre(3, 1));
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(cal->m_nSelDay, 31);
    EXPECT_EQ(empty.at(0).at(0).toDate(), QDate(2011, 1, 31));

    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(empty.count(), 1);

    // A day before the table converts to no lunar date: the last one stays.
    cal->SetShowDate(QDate(1921, 2, 1));
    QTest::mouseClick(cal.get(), Qt::LeftButton, {}, cal->CellRect(1, 2).center());
    EXPECT_EQ(cal->m_stSelDate, QDate(1921, 2, 7));
    EXPECT_EQ(cal->m_stLunarDate, (LunarDate{2010, 12, 28}));
}

// A mouse move makes hover not ready until a pause has passed. The elapsed time checked is at
// least 40 ms.
TEST_F(LunarCalendarWidget, MouseMovesRepaintAtMostEvery50Ms) {
    ASSERT_TRUE(cal->IsHoverReady());
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 60), QPointF(40, 60), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Started before the move: what it measures holds the whole pause the move began.
    QElapsedTimer clock;
    clock.start();
    QApplication::sendEvent(cal.get(), &move);
    EXPECT_FALSE(cal->IsHoverReady());
    ASSERT_SOON(cal->IsHoverReady());
    EXPECT_GE(clock.elapsed(), 40);
}

TEST_F(LunarCalendarWidget, TodayAndSelectionLooks) {
    const QImage plain = cal->grab().toImage();
    // In January 2011, row 3 runs from the 9th in column 0, so column 3 is the 12th and column 4
    // the 13th.
    const QImage normal = CellLook(plain, 4, 3);  // the 13th
    const QImage today = CellLook(plain, 3, 3);   // the 12th
    EXPECT_FALSE(today == normal);
    // The selection field is set directly. The next grab repaints with it.
    cal->m_nSelDay = 13;
    const QImage sel = cal->grab().toImage();
    const QImage selected = CellLook(sel, 4, 3);
    EXPECT_FALSE(selected == normal);
    EXPECT_FALSE(selected == today);
    cal->m_nSelDay = 12;
    const QImage both = cal->grab().toImage();
    const QImage todaySel = CellLook(both, 3, 3);
    EXPECT_FALSE(todaySel == today);
    EXPECT_FALSE(todaySel == selected);
    // Today, the selected day and a selected today must each look different from the others.
    EXPECT_TRUE(both.save(ScreenshotPath(QStringLiteral("lunar_calendar_month.png"))));

    // Another month shows no today: every cell of the 12th's column looks like a plain one
    // (cells of one column have one size).
    cal->SetShowDate(QDate(2011, 2, 1));
    cal->m_nSelDay = 0;
    const QImage feb = cal->grab().toImage();
    for (int row = 1; row <= 5; ++row) {
        if (cal->HitTestDay(CellCentre(4, row))) {
            EXPECT_TRUE(CellLook(feb, 4, row) == normal);
        }
    }
}

}  // namespace
