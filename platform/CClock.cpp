/*
 * Routes every read of the current time through one swappable clock pointer, which defaults to the
 * system clock. Timers follow whichever clock is current when they start. A CTestClock installs
 * itself on construction and, when destroyed, restores the one it replaced if it is still in use.
 * Timers started under it register with it and fire only inside Advance, which walks time forward
 * one due instant at a time. Under the system clock a timer creates a QTimer child on its first
 * start and forwards that timer's timeout.
 */
#include "CClock.h"

#include <QTimer>

#include <algorithm>

namespace {
class CSystemClock : public CClock {
public:
    QDateTime CurrentDateTime() const override { return QDateTime::currentDateTime(); }
};

CSystemClock g_systemClock;
CClock* g_pClock = &g_systemClock;
}  // namespace

CClock::~CClock() = default;

QDateTime CClock::Now() { return g_pClock->CurrentDateTime(); }

QDate CClock::Today() { return Now().date(); }

CClock* CClock::Current() { return g_pClock; }

CClock* CClock::Install(CClock* clock) {
    CClock* previous = g_pClock;
    // A null clock puts the system clock back, so Current never returns null.
    g_pClock = clock ? clock : &g_systemClock;
    return previous;
}

CTestClock::CTestClock(const QDateTime& start) : m_now(start) { m_pPrevious = Install(this); }

CTestClock::~CTestClock() {
    // Timers still registered lose their clock pointer, so a later stop or destruction never
    // reaches this destroyed clock.
    for (CClockTimer* t : m_timers) t->m_pClock = nullptr;
    m_timers.clear();
    // Only when nothing replaced this clock meanwhile; otherwise the newer clock stays in use.
    if (Current() == this) Install(m_pPrevious);
}

void CTestClock::AddTimer(CClockTimer* timer) {
    timer->m_nDue = m_elapsed + timer->m_nInterval;
    if (!m_timers.contains(timer)) m_timers.append(timer);
}

void CTestClock::RemoveTimer(CClockTimer* timer) { m_timers.removeAll(timer); }

void CTestClock::Advance(qint64 ms) {
    const qint64 target = m_elapsed + std::max<qint64>(ms, 0);
    for (;;) {
        // The earliest due timer; among equal instants the one started first.
        CClockTimer* next = nullptr;
        for (CClockTimer* t : m_timers) {
            if (t->m_nDue <= target && (!next || t->m_nDue < next->m_nDue)) next = t;
        }
        if (!next) break;
        // Example: elapsed 100, a timer due at 250 and a target of 300; the clock moves 150 ms and
        // the timer fires, then the loop adds the remaining 50 ms.
        m_now = m_now.addMSecs(next->m_nDue - m_elapsed);
        m_elapsed = next->m_nDue;
        // A single shot is unregistered before its signal, so a slot may start it again.
        if (next->m_bSingleShot) {
            next->detach();
        } else {
            // A zero interval would fire forever within one step; it fires once per millisecond.
            next->m_nDue = m_elapsed + std::max(next->m_nInterval, 1);
            // Keep the timers in start order among equals by moving the rescheduled one last.
            m_timers.removeAll(next);
            m_timers.append(next);
        }
        emit next->timeout();
    }
    // A slot may have moved the clock further itself; time never runs back.
    if (target > m_elapsed) {
        m_now = m_now.addMSecs(target - m_elapsed);
        m_elapsed = target;
    }
}

CClockTimer::CClockTimer(QObject* parent) : QObject(parent) {}

CClockTimer::~CClockTimer() { stop(); }

void CClockTimer::detach() {
    if (m_pClock) m_pClock->RemoveTimer(this);
    m_pClock = nullptr;
}

void CClockTimer::start(int ms) {
    stop();
    m_nInterval = std::max(ms, 0);
    CClock* clock = CClock::Current();
    if (clock->DrivesTimers()) {
        m_pClock = clock;
        clock->AddTimer(this);
        return;
    }
    if (!m_pTimer) {
        m_pTimer = new QTimer(this);
        connect(m_pTimer, &QTimer::timeout, this, &CClockTimer::timeout);
    }
    m_pTimer->setSingleShot(m_bSingleShot);
    m_pTimer->start(m_nInterval);
}

void CClockTimer::stop() {
    detach();
    if (m_pTimer) m_pTimer->stop();
}

bool CClockTimer::isActive() const {
    return m_pClock != nullptr || (m_pTimer && m_pTimer->isActive());
}
