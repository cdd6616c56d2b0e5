/*
 * Runs the main window's periodic work on five CClockTimers, each firing into OnTimer with its id.
 * Start arms the used-hours and upgrade timers. From there the handlers arm the next steps
 * themselves: the upgrade tick arms the run-time count, whose daily wrap re-arms the upgrade and
 * back-online timers and whose first minute of a month arms the month-off timer. All work goes
 * through the host, and any tick is skipped while the host's busy flag is set.
 */
#include "CMainTimers.h"

#include "CClock.h"
#include "CZazizIva.h"

namespace {
// m_timers[i] belongs to kIds[i]; timer() scans this table, so an unknown id makes arm and kill do
// nothing.
constexpr int kIds[5] = {CMainTimers::kUsedHours, CMainTimers::kUpgrade, CMainTimers::kRunTime,
                         CMainTimers::kBackOnline, CMainTimers::kMonthOff};
}  // namespace

CMainTimers::CMainTimers(IMainTimerHost* host, QObject* parent) : QObject(parent), m_pHost(host) {
    for (int i = 0; i < 5; ++i) {
        m_timers[i] = new CClockTimer(this);
        const int id = kIds[i];
        connect(m_timers[i], &CClockTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    m_tmLastUsed = CClock::Now();
}

CMainTimers::~CMainTimers() = default;

CClockTimer* CMainTimers::timer(int id) const {
    for (int i = 0; i < 5; ++i)
        if (kIds[i] == id) return m_timers[i];
    return nullptr;
}

void CMainTimers::arm(int id, int ms) {
    if (CClockTimer* t = timer(id)) t->start(ms);
}

void CMainTimers::kill(int id) {
    if (CClockTimer* t = timer(id)) t->stop();
}

bool CMainTimers::IsActive(int id) const {
    const CClockTimer* t = timer(id);
    return t && t->isActive();
}

int CMainTimers::Interval(int id) const {
    const CClockTimer* t = timer(id);
    return t ? t->interval() : 0;
}

void CMainTimers::Start() {
    m_tmLastUsed = CClock::Now();
    arm(kUsedHours, 900000);
    arm(kUpgrade, 30000);
}

void CMainTimers::Stop() {
    for (CClockTimer* t : m_timers) t->stop();
    addUsedTime();
}

// E.g. 150 s since m_tmLastUsed adds 2 minutes, 2/60 of an hour, and moves the mark 120 s on,
// keeping 30 s; under 60 s nothing changes.
void CMainTimers::addUsedTime() {
    const QDateTime now = CClock::Now();
    const qint64 seconds = m_tmLastUsed.secsTo(now);
    if (seconds < 60) return;
    // Whole minutes are added; the seconds left over stay counted for the next time.
    const qint64 minutes = seconds / 60;
    m_pHost->AddUsedHours(double(minutes) / 60.0);
    m_tmLastUsed = m_tmLastUsed.addSecs(minutes * 60);
}

void CMainTimers::OnTimer(int id) {
    std::atomic<int>& busy = m_pHost->TimerBusyFlag();
    if (busy.load()) return;  // a skipped one-shot timer simply fires again after its period
    switch (id) {
        case kUsedHours:
            busy.store(1);
            addUsedTime();
            busy.store(0);
            break;
        case kUpgrade:
            try {
                // Killed first so the check runs once per arming; the run-time count starts
                // whether or not the upgrade program already runs.
                kill(kUpgrade);
                arm(kRunTime, 30000);
                if (m_pHost->RaiseUpgradeProgram()) break;
                m_pHost->StartUpgradeCheck();
            } catch (...) {
                CZazizIva::WriteLog(QStringLiteral("检查程序更新 异常."), CZazizIva::enLogLevel1,
                                    true);
            }
            break;
        case kRunTime: {
            const QDateTime now = CClock::Now();
            // Counts 30 s per tick, so an online report comes every 3600 / 30 = 120 ticks. Past
            // 86400 the count wraps to 0, which also makes the hourly check below true in that
            // same tick.
            m_nRunSeconds += 30;
            if (m_nRunSeconds > 86400) {
                m_nRunSeconds = 0;
                m_pHost->PostWedServiceData();
                m_pHost->SendOfflineStatus();
                arm(kUpgrade, 30000);
                arm(kBackOnline, 10000);
                arm(kRunTime, 30000);
            }
            if (m_nRunSeconds % 3600 == 0) m_pHost->SendOnlineStatus(false);
            const QDate day = now.date();
            const QTime time = now.time();
            if (day.day() == 1 && time.hour() == 0 && time.minute() == 0) {
                if (!m_bMonthOffArmed) {
                    // Armed once in a month's first minute after (second + 1) × 15 s, e.g.
                    // 00:00:07 gives 120000 ms; the flag is cleared on day 2, so the next month
                    // arms it again.
                    arm(kMonthOff, (time.second() + 1) * 15000);
                    m_bMonthOffArmed = 1;
                }
            } else if (day.day() == 2) {
                m_bMonthOffArmed = 0;
            }
            break;
        }
        case kBackOnline:
            try {
                kill(kBackOnline);
                m_pHost->RecordOnlineMark();
                m_pHost->SendOnlineStatus(true);
            } catch (...) {
                CZazizIva::WriteLog(QStringLiteral("自动下线后发送上线请求 异常."),
                                    CZazizIva::enLogLevel1, true);
            }
            break;
        case kMonthOff:
            kill(kMonthOff);
            m_bMonthOffArmed = 1;
            m_pHost->PostWedServiceData();
            m_pHost->SendOfflineStatus();
            arm(kBackOnline, 10000);
            break;
        default:
            break;
    }
}
