#include <gtest/gtest.h>

#include <QStringList>

#include "CClock.h"
#include "CMainTimers.h"

namespace {

// Records what the timers asked for, each with the seconds since the test began.
class FakeHost : public IMainTimerHost {
public:
    explicit FakeHost(CTestClock* clock) : m_clock(clock) {}
    std::atomic<int>& TimerBusyFlag() override { return busy; }
    void AddUsedHours(double h) override {
        hours += h;
        log("hours");
    }
    bool RaiseUpgradeProgram() override {
        if (upgradeRunning) log("raise");
        return upgradeRunning;
    }
    void StartUpgradeCheck() override { log("check"); }
    void PostWedServiceData() override { log("upload"); }
    void SendOnlineStatus(bool upload) override { log(upload ? "online+upload" : "online"); }
    void SendOfflineStatus() override { log("offline"); }
    void RecordOnlineMark() override { log("mark111"); }

    // Calls other than the used hours, as "seconds name".
    QStringList calls;
    std::atomic<int> busy{0};
    double hours = 0;
    bool upgradeRunning = false;

private:
    void log(const char* what) {
        if (QLatin1String(what) != QLatin1String("hours"))
            calls << QStringLiteral("%1 %2").arg(m_clock->Elapsed() / 1000).arg(what);
    }
    CTestClock* m_clock;
};

}  // namespace

TEST(MainTimers, UpgradeCheckThirtySecondsAfterLoginThenHourlyOnline) {
    CTestClock clock;
    FakeHost host(&clock);
    CMainTimers timers(&host);
    timers.Start();
    EXPECT_TRUE(timers.IsActive(CMainTimers::kUsedHours));
    EXPECT_EQ(timers.Interval(CMainTimers::kUsedHours), 900000);
    EXPECT_TRUE(timers.IsActive(CMainTimers::kUpgrade));
    clock.Advance(30000);
    EXPECT_EQ(host.calls, QStringList({"30 check"}));
    EXPECT_FALSE(timers.IsActive(CMainTimers::kUpgrade));
    EXPECT_TRUE(timers.IsActive(CMainTimers::kRunTime));
    // The first hourly report comes with the 120th tick of the running-time timer.
    clock.Advance(3600000 - 1);
    EXPECT_EQ(host.calls.size(), 1);
    clock.Advance(1);
    EXPECT_EQ(host.calls, QStringList({"30 check", "3630 online"}));
}

TEST(MainTimers, UpgradeProgramRunningMeansNoCheck) {
    CTestClock clock;
    FakeHost host(&clock);
    host.upgradeRunning = true;
    CMainTimers timers(&host);
    timers.Start();
    clock.Advance(60000);
    EXPECT_EQ(host.calls, QStringList({"30 raise"}));
    EXPECT_TRUE(timers.IsActive(CMainTimers::kRunTime));
}

TEST(MainTimers, DailyCycle) {
    CTestClock clock(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
    FakeHost host(&clock);
    CMainTimers timers(&host);
    timers.Start();
    const qint64 dayTick = 30 + 2881 * 30;  // seconds: timer 2, then 2881 ticks of timer 4
    clock.Advance((dayTick - 1) * 1000);
    host.calls.clear();
    clock.Advance(1000 + 40000);
    const QString d = QString::number(dayTick);
    EXPECT_EQ(host.calls, QStringList({d + " upload", d + " offline", d + " online",
                                       QString::number(dayTick + 10) + " mark111",
                                       QString::number(dayTick + 10) + " online+upload",
                                       QString::number(dayTick + 30) + " check"}));
    // The new check re-armed the running-time timer, so its next tick is still to come.
    EXPECT_EQ(timers.RunSeconds(), 0);
    EXPECT_FALSE(timers.IsActive(CMainTimers::kBackOnline));
    // The used hours of the whole day were added in quarters of an hour.
    EXPECT_NEAR(host.hours, 24.0, 0.01);
}

TEST(MainTimers, MonthlyLogOffOnceAtMidnightOfTheFirst) {
    {
        CTestClock clock(QDateTime(QDate(2024, 1, 31), QTime(23, 58, 50)));
        FakeHost host(&clock);
        CMainTimers timers(&host);
        timers.Start();
        clock.Advance(30000);  // 23:59:20 the check, timer 4 from here
        host.calls.clear();
        // Ticks at 23:59:50, 00:00:20 (the first within 00:00: s = 20), 00:00:50 ...
        clock.Advance(60000);
        EXPECT_TRUE(timers.IsActive(CMainTimers::kMonthOff));
        EXPECT_EQ(timers.Interval(CMainTimers::kMonthOff), 21 * 15000);
        EXPECT_TRUE(timers.MonthOffArmed());
        clock.Advance(21 * 15000 + 10000);
        const qint64 off = 30 + 30 + 21 * 15;  // the tick at 00:00:20, then the delay
        EXPECT_EQ(host.calls, QStringList({QString::number(off + 30) + " upload",
                                           QString::number(off + 30) + " offline",
                                           QString::number(off + 40) + " mark111",
                                           QString::number(off + 40) + " online+upload"}));
        // Day 2 clears the arming for the next month.
        clock.Advance(qint64(86400) * 1000);
        EXPECT_FALSE(timers.MonthOffArmed());
    }
    {
        // Started after midnight on the first: no log-off this month.
        CTestClock clock(QDateTime(QDate(2024, 2, 1), QTime(0, 5)));
        FakeHost host(&clock);
        CMainTimers timers(&host);
        timers.Start();
        clock.Advance(3600000);
        EXPECT_FALSE(host.calls.join(' ').contains("offline"));
        EXPECT_FALSE(timers.IsActive(CMainTimers::kMonthOff));
    }
}

TEST(MainTimers, BusyTickIsSkippedAndNoTimeIsLost) {
    CTestClock clock;
    FakeHost host(&clock);
    CMainTimers timers(&host);
    timers.Start();
    clock.Advance(899000);
    host.busy = 1;
    clock.Advance(2000);  // the 15-minute tick falls while a use is recorded
    EXPECT_DOUBLE_EQ(host.hours, 0.0);
    host.busy = 0;
    clock.Advance(899000);  // 30:00
    EXPECT_DOUBLE_EQ(host.hours, 0.5);
    // Stopping adds the whole minutes since, and the seconds left over are kept.
    clock.Advance(150000);  // 32:30
    timers.Stop();
    EXPECT_NEAR(host.hours, 0.5 + 2.0 / 60, 1e-9);
    EXPECT_EQ(timers.LastUsed(), CClock::Now().addSecs(-30));
    EXPECT_FALSE(timers.IsActive(CMainTimers::kUsedHours));
    EXPECT_FALSE(timers.IsActive(CMainTimers::kRunTime));
}
