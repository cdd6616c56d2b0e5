#pragma once

#include <QDateTime>
#include <QObject>

#include <atomic>

class CClockTimer;

// What the main window's timers ask of the window.
class IMainTimerHost {
public:
    virtual ~IMainTimerHost() = default;
    // The usage busy flag: while it is set every tick is skipped.
    virtual std::atomic<int>& TimerBusyFlag() = 0;
    virtual void AddUsedHours(double hours) = 0;
    // True when the upgrade program runs already (then it is brought forward instead).
    virtual bool RaiseUpgradeProgram() = 0;
    virtual void StartUpgradeCheck() = 0;
    virtual void PostWedServiceData() = 0;
    virtual void SendOnlineStatus(bool upload) = 0;
    virtual void SendOfflineStatus() = 0;
    // Records the periodic online mark "111" through the feature recording.
    virtual void RecordOnlineMark() = 0;
};

// The main window's periodic work on five timers that follow the program's clock (CClock):
// 1 used hours every 15 minutes; 2 the upgrade check 30 s after the login and after each day
// of running; 4 the running time in steps of 30 s with the hourly online report and the daily
// cycle; 6 back online 10 s after going offline; 14 the monthly log-off.
class CMainTimers : public QObject {
    Q_OBJECT
public:
    enum TimerId { kUsedHours = 1, kUpgrade = 2, kRunTime = 4, kBackOnline = 6, kMonthOff = 14 };

    explicit CMainTimers(IMainTimerHost* host, QObject* parent = nullptr);
    ~CMainTimers() override;

    // After a successful login: arms timers 1 and 2 and starts counting the used time.
    void Start();
    // At exit: kills every timer; the used time since the last tick is added once more.
    void Stop();
    bool IsActive(int id) const;
    int Interval(int id) const;

    int RunSeconds() const { return m_nRunSeconds; }
    bool MonthOffArmed() const { return m_bMonthOffArmed != 0; }
    QDateTime LastUsed() const { return m_tmLastUsed; }

    // The handler of one firing (public so that the window can route its own timers here).
    void OnTimer(int id);

private:
    CClockTimer* timer(int id) const;
    void arm(int id, int ms);
    void kill(int id);
    void addUsedTime();

    IMainTimerHost* m_pHost;
    CClockTimer* m_timers[5] = {};
    QDateTime m_tmLastUsed;
    int m_nRunSeconds = 0;
    int m_bMonthOffArmed = 0;
};
