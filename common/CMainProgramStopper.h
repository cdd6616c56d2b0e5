#pragma once

#include <QList>
#include <QString>

#include <functional>

// Stops the main program of a program folder before a package replaces it: first it asks the
// program to quit through its single-instance channel (the program closes its dialogs and
// databases through its normal exit path), then, if it still runs, it sends SIGTERM to the
// processes of this user whose executable is this folder's main program, never to anything
// found by name alone. It reports whether the program stopped; it never kills.
class CMainProgramStopper {
public:
    enum Result {
        NotRunning = 0,       // nothing to stop
        QuitOnRequest = 1,    // stopped after the quit command
        StoppedBySignal = 2,  // stopped after SIGTERM
        StillRunning = 3      // would not stop
    };
    struct Timing {
        int quitWaitMs = 20000;  // after the quit command
        int termWaitMs = 8000;   // after SIGTERM
        int pollMs = 50;
    };

    // exeName is the main program's file name in the folder ("TQBMain" when empty or when it
    // is not a plain file name).
    CMainProgramStopper(const QString& programDir, const QString& exeName);

    // Called between the polls of a wait (the caller keeps its window painted).
    void SetIdle(std::function<void()> idle) { m_idle = std::move(idle); }
    void SetTiming(const Timing& timing) { m_timing = timing; }

    Result Stop();

    // The running processes of this user whose executable is the folder's main program.
    QList<qint64> FindProcesses() const;
    // Whether the main program runs: such a process, or a live holder of its channel.
    bool IsRunning() const;
    QString ExecutablePath() const { return m_strExe; }

private:
    bool WaitStopped(int timeoutMs) const;

    QString m_strDir;
    QString m_strExe;
    QString m_strServer;
    Timing m_timing;
    std::function<void()> m_idle;
};
