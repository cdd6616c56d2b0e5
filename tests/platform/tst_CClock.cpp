/*
 * Checks that while a CTestClock lives, CClock::Now and Today read its simulated time and
 * CClockTimer fires only as Advance moves that time. Each firing happens at its due instant, in
 * order, with Now equal to that instant inside the slot. Test clocks nest and restore the outer
 * one when destroyed. When the last one goes, timers stop and later run on real time.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "CClock.h"

namespace {
// One minute before midnight, so a 60 s advance crosses into the next day.
const QDateTime kStart(QDate(2024, 3, 31), QTime(23, 59, 0));

// Records (elapsed ms, wall time) each time a timer fires.
struct Fired {
    QList<qint64> at;
    QList<QDateTime> wall;
};

// The slot captures by reference, so clock and fired must outlive any firing.
void Watch(CClockTimer& timer, const CTestClock& clock, Fired& fired) {
    QObject::connect(&timer, &CClockTimer::timeout, [&] {
        fired.at.append(clock.Elapsed());
        fired.wall.append(CClock::Now());
    });
}
}  // namespace

TEST(Clock, TestClockIsInUseForItsLifetime) {
    const QDateTime before = CClock::Now();
    {
        CTestClock clock(kStart);
        EXPECT_EQ(CClock::Now(), kStart);
        EXPECT_EQ(CClock::Today(), QDate(2024, 3, 31));
        clock.Advance(60 * 1000);
        EXPECT_EQ(CClock::Today(), QDate(2024, 4, 1));
        clock.SetNow(QDateTime(QDate(2030, 1, 2), QTime(8, 0)));
        EXPECT_EQ(CClock::Today(), QDate(2030, 1, 2));
        {
            CTestClock inner(QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
            EXPECT_EQ(CClock::Today(), QDate(2001, 1, 1));
        }
        EXPECT_EQ(CClock::Today(), QDate(2030, 1, 2));
    }
    // The system clock is back: Now moved forward from before, and by less than a minute.
    const qint64 drift = before.msecsTo(CClock::Now());
    EXPECT_GE(drift, 0);
    EXPECT_LT(drift, 60 * 1000);
}

TEST(Clock, TimersFireAtTheirInstantsInOrder) {
    CTestClock clock(kStart);
    CClockTimer every30s, once45s, stopped;
    Fired a, b, c;
    Watch(every30s, clock, a);
    Watch(once45s, clock, b);
    Watch(stopped, clock, c);
    once45s.setSingleShot(true);
    every30s.start(30000);
    once45s.start(45000);
    stopped.start(10000);
    stopped.stop();
    EXPECT_FALSE(stopped.isActive());

    // 29999 ms is one short of the first due instant. The rest up to 100000 fires at 30000, 60000
    // and 90000, plus 45000 once.
    clock.Advance(29999);
    EXPECT_TRUE(a.at.isEmpty());
    clock.Advance(100000 - 29999);
    EXPECT_EQ(a.at, (QList<qint64>{30000, 60000, 90000}));
    EXPECT_EQ(a.wall.first(), kStart.addSecs(30));
    EXPECT_EQ(b.at, (QList<qint64>{45000}));
    EXPECT_EQ(b.wall.first(), kStart.addSecs(45));
    EXPECT_FALSE(once45s.isActive());
    EXPECT_TRUE(every30s.isActive());
    EXPECT_TRUE(c.at.isEmpty());
    EXPECT_EQ(CClock::Now(), kStart.addSecs(100));
}

TEST(Clock, ATimerMayRestartOrStopTimersFromItsSlot) {
    CTestClock clock(kStart);
    CClockTimer first, second;
    Fired f, s;
    Watch(first, clock, f);
    Watch(second, clock, s);
    // The first timer hands over to the second on its first firing, as a start-up check does.
    QObject::connect(&first, &CClockTimer::timeout, [&] {
        // First fires at 500 and starts second then, so second fires at 1500 and 2500 within the
        // 3000.
        first.stop();
        second.start(1000);
    });
    first.start(500);
    clock.Advance(3000);
    EXPECT_EQ(f.at, (QList<qint64>{500}));
    EXPECT_EQ(s.at, (QList<qint64>{1500, 2500}));
}

TEST(Clock, TimeNeverRunsBackWhenASlotMovesTheClock) {
    CTestClock clock(kStart);
    CClockTimer waits;
    waits.setSingleShot(true);
    // A slot that waits for something by moving the clock, as a test's wait helper would.
    QObject::connect(&waits, &CClockTimer::timeout, [&] { clock.Advance(10000); });
    waits.start(1000);
    clock.Advance(3000);
    EXPECT_EQ(clock.Elapsed(), 11000);
    EXPECT_EQ(CClock::Now(), kStart.addSecs(11));
}

TEST(Clock, TimerDetachesWhenItsTestClockGoes) {
    CClockTimer timer;
    {
        CTestClock clock(kStart);
        timer.start(1000);
        EXPECT_TRUE(timer.isActive());
    }
    // Ending the test clock stops the timer; started again, it waits on real time, up to 30 s.
    EXPECT_FALSE(timer.isActive());
    // Under the system clock the timer is a real one.
    QSignalSpy spy(&timer, &CClockTimer::timeout);
    timer.setSingleShot(true);
    timer.start(10);
    EXPECT_TRUE(spy.wait(30000));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(timer.isActive());
}
