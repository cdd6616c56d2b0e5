#include <gtest/gtest.h>

#include <QFile>

#include "CClock.h"
#include "CSysBLL.h"

// The library's date helpers read the clock in use, so the daily cycles can be tested at any
// date; and the library's tests link no widgets.
TEST(LibraryClock, DateHelpersFollowTheClock) {
    CTestClock clock(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    CSysBLL sys;
    EXPECT_EQ(sys.GetTimeNowShort(), QString("2023-12-31"));
    EXPECT_EQ(sys.GetTimeNowLong(), QString("2023-12-31 23:59:58"));
    clock.Advance(2000);
    EXPECT_EQ(sys.GetTimeNowShort(), QString("2024-01-01"));
    EXPECT_EQ(sys.CTime2CString(QDateTime()), QString("2024-01-01"));
}

TEST(LibraryClock, LinksNoWidgets) {
    // No widget module is loaded in a library test's process.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libQt6Widgets"));
}
