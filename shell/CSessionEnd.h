#pragma once

#include <QObject>

#include <thread>

class QSocketNotifier;

// The end of the user's session as one signal on the user-interface thread: SIGTERM and
// SIGHUP (log-out, shut-down, a service manager stopping the program) and the session
// manager's request to save data. The program then runs its exit path without asking. One
// object per process; the signals return to their default action when it goes.
//
// A session that ends does not wait for the program: from the first request the program has
// DeadlineMs to end, whatever it is doing (a dialog that will not close, a loop that does not
// come back to the event loop). After that a watchdog ends the process at once with the exit
// code set last; SQLite rolls a transaction cut short back at the next opening, so the files
// stay as they were before it. Work that a kill would lose for good (CExitHold) is waited for
// instead, and from its end the program has DeadlineMs again. Destroying the object calls the
// watchdog off.
class CSessionEnd : public QObject {
    Q_OBJECT
public:
    static constexpr int DeadlineMs = 2500;

    explicit CSessionEnd(QObject* parent = nullptr);
    ~CSessionEnd() override;

    // The exit code of a process the watchdog has to end (0 until set).
    static void SetForcedExitCode(int code);
    // The milliseconds left before the watchdog ends the process (at least 0); -1 while the
    // session goes on. Counted from the first request, or from the end of the last hold the
    // watchdog waited for, as the watchdog counts.
    static int RemainingMs();

signals:
    void EndRequested();

private:
    void OnSignal();
    void Request();

    QSocketNotifier* m_pNotifier = nullptr;
    std::thread m_watchdog;
    bool m_bRequested = false;
};
