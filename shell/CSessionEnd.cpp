#include "CSessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write a byte; the rest runs in the event loop.
int g_fds[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    const ssize_t n = ::write(g_fds[0], &c, 1);
    (void)n;
}

}  // namespace

CSessionEnd::CSessionEnd(QObject* parent) : QObject(parent) {
    if (g_fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_fds) == 0) {
        for (int fd : g_fds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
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
            if (!m_bRequested) {
                m_bRequested = true;
                emit EndRequested();
            }
        });
    }
}

CSessionEnd::~CSessionEnd() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

void CSessionEnd::OnSignal() {
    char buf[16];
    while (::read(g_fds[1], buf, sizeof buf) > 0) {
    }
    if (m_bRequested) return;
    m_bRequested = true;
    emit EndRequested();
}
