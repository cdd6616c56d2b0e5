#pragma once

#include <QDate>
#include <QDateTime>
#include <QObject>

#include "PlatformGlobal.h"

class QTimer;
class CClockTimer;

// The program's idea of "now". Everything that reads the current date or time, and every timer
// of the main window, goes through the clock in use: the system clock normally, a CTestClock
// while a test holds one, so the daily and monthly cycles can be driven without waiting.
class TQBPLATFORM_EXPORT CClock {
public:
    virtual ~CClock();

    // The local date and time, and the local date, of the clock in use.
    static QDateTime Now();
    static QDate Today();
    // The clock in use; never null (the system clock when no test clock is installed).
    static CClock* Current();

    virtual QDateTime CurrentDateTime() const = 0;

protected:
    CClock() = default;
    // Makes this clock the one in use and gives back the one it replaces.
    static CClock* Install(CClock* clock);

private:
    friend class CClockTimer;
    // A test clock drives its timers itself; the system clock leaves them to QTimer.
    virtual bool DrivesTimers() const { return false; }
    virtual void AddTimer(CClockTimer*) {}
    virtual void RemoveTimer(CClockTimer*) {}
};

// A clock that stands still until the test moves it. It is the clock in use from its
// construction to its destruction (then the previous one is back); timers started while it is
// in use fire only from Advance(), at the instants they fall due, in order.
class TQBPLATFORM_EXPORT CTestClock : public CClock {
public:
    explicit CTestClock(const QDateTime& start = QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    ~CTestClock() override;
    CTestClock(const CTestClock&) = delete;
    CTestClock& operator=(const CTestClock&) = delete;

    QDateTime CurrentDateTime() const override { return m_now; }
    // Sets the wall time without firing any timer (a change of the system time): timers keep
    // counting their intervals from where they were.
    void SetNow(const QDateTime& now) { m_now = now; }
    // Moves time forward by ms milliseconds, firing every timer that falls due on the way, each
    // with the clock standing at its due instant.
    void Advance(qint64 ms);
    // Milliseconds moved forward since the clock was made.
    qint64 Elapsed() const { return m_elapsed; }

private:
    bool DrivesTimers() const override { return true; }
    void AddTimer(CClockTimer* timer) override;
    void RemoveTimer(CClockTimer* timer) override;

    QDateTime m_now;
    qint64 m_elapsed = 0;
    CClock* m_pPrevious = nullptr;
    QList<CClockTimer*> m_timers;
};

// A timer that follows the clock in use at its start(): a real QTimer under the system clock,
// CTestClock::Advance() under a test clock.
class TQBPLATFORM_EXPORT CClockTimer : public QObject {
    Q_OBJECT
public:
    explicit CClockTimer(QObject* parent = nullptr);
    ~CClockTimer() override;

    // (Re)starts the timer with an interval of ms milliseconds (negative counts as 0).
    void start(int ms);
    void stop();
    bool isActive() const;
    int interval() const { return m_nInterval; }
    void setSingleShot(bool singleShot) { m_bSingleShot = singleShot; }
    bool isSingleShot() const { return m_bSingleShot; }

signals:
    void timeout();

private:
    friend class CTestClock;
    void detach();

    int m_nInterval = 0;
    bool m_bSingleShot = false;
    QTimer* m_pTimer = nullptr;  // under the system clock
    CClock* m_pClock = nullptr;  // the test clock driving it, while active
    qint64 m_nDue = 0;           // its due instant in the test clock's elapsed time
};
