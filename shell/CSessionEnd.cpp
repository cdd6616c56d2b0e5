#include "CSessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CExitHold.h"

namespace {

// The handler may only write a byte and wake the watchdog; the rest runs in the event loop.
int g_fds[2] = {-1, -1};
sem_t g_wake;
bool g_semReady = false;
std::atomic<int> g_forcedExitCode{0};
std::atomic<bool> g_calledOff{false};
// CLOCK_MONOTONIC nanoseconds of the first request; 0 before it.
std::atomic<long long> g_requestedAtNs{0};

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Safe in a signal handler: a lock-free atomic and clock_gettime.
void noteRequest() {
    long long none = 0;
    g_requestedAtNs.compare_exchange_strong(none, monotonicNs());
}

void onSignal(int) {
    const int saved = errno;
    noteRequest();
    const char c = 1;
    const ssize_t n = ::write(g_fds[0], &c, 1);
    (void)n;
    if (g_semReady) sem_post(&g_wake);
    errno = saved;
}

// The instant ms milliseconds from now on the monotonic clock: the deadline does not move when
// the system's time is set meanwhile.
timespec monotonicIn(int ms) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += ms / 1000;
    at.tv_nsec += long(ms % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

// Sleeps until the first request, then gives the program its deadline.
void watch() {
    while (sem_wait(&g_wake) != 0) {
        if (errno != EINTR) return;
    }
    if (g_calledOff) return;
    timespec deadline = monotonicIn(CSessionEnd::DeadlineMs);
    for (;;) {
        if (sem_clockwait(&g_wake, CLOCK_MONOTONIC, &deadline) == 0) {
            // A further request changes nothing; only calling off ends the watch.
            if (g_calledOff) return;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != ETIMEDOUT || g_calledOff) return;
        CExitHold::EndProcessUnlessHeld(g_forcedExitCode.load(),
                                        "TQBMain: session ended, exit forced after the deadline\n",
                                        g_requestedAtNs.load());
        // The book being written to a file of its own is lost if the process ends now: a
        // session that waits some seconds more is the lesser harm. Once it is written the
        // program has the whole deadline again to end as it does, also when it was written
        // before the deadline came.
        if (!CExitHold::WaitUntilReleased(0)) {
            static const char kText[] =
                "TQBMain: session ended, the exit waits for work that must end\n";
            const ssize_t n = ::write(STDERR_FILENO, kText, sizeof kText - 1);
            (void)n;
            while (!CExitHold::WaitUntilReleased(100)) {
                if (g_calledOff) return;
            }
        }
        const long long releasedAt = CExitHold::ReleasedAtNs();
        g_requestedAtNs = releasedAt;
        deadline = monotonicIn(
            int(qMax(0LL, CSessionEnd::DeadlineMs - (monotonicNs() - releasedAt) / 1000000)));
    }
}

}  // namespace

CSessionEnd::CSessionEnd(QObject* parent) : QObject(parent) {
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) == 0) {
        for (int fd : g_fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (!g_semReady && sem_init(&g_wake, 0, 0) == 0) g_semReady = true;
    g_requestedAtNs = 0;
    if (g_semReady) {
        g_calledOff = false;
        m_watchdog = std::thread(watch);
    }
    if (g_fds[1] >= 0) {
        m_pNotifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, &CSessionEnd::OnSignal);
        struct sigaction sa = {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGHUP, &sa, nullptr);
    }
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            // Nothing to ask the user: the exit path saves everything itself.
            manager.release();
            noteRequest();
            if (g_semReady) sem_post(&g_wake);
            Request();
        });
    }
}

CSessionEnd::~CSessionEnd() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    if (m_watchdog.joinable()) {
        g_calledOff = true;
        sem_post(&g_wake);
        m_watchdog.join();
        // Wake-ups left over from the signals are not the next object's requests.
        while (sem_trywait(&g_wake) == 0) {
        }
    }
    char buf[16];
    while (g_fds[1] >= 0 && ::read(g_fds[1], buf, sizeof buf) > 0) {
    }
}

void CSessionEnd::SetForcedExitCode(int code) { g_forcedExitCode = code; }

int CSessionEnd::RemainingMs() {
    long long at = g_requestedAtNs.load();
    if (at == 0) return -1;
    // Work the watchdog waits for that ended after the request gives the deadline again.
    at = qMax(at, CExitHold::ReleasedAtNs());
    const long long left = DeadlineMs - (monotonicNs() - at) / 1000000;
    return int(qBound(0LL, left, static_cast<long long>(DeadlineMs)));
}

void CSessionEnd::OnSignal() {
    char buf[16];
    while (::read(g_fds[1], buf, sizeof buf) > 0) {
    }
    Request();
}

void CSessionEnd::Request() {
    if (m_bRequested) return;
    m_bRequested = true;
    emit EndRequested();
}
