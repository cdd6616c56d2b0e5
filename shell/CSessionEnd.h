#pragma once

#include <QObject>

class QSocketNotifier;

// The end of the user's session as one signal on the user-interface thread: SIGTERM and
// SIGHUP (log-out, shut-down, a service manager stopping the program) and the session
// manager's request to save data. The program then runs its exit path without asking. One
// object per process; the signals return to their default action when it goes.
class CSessionEnd : public QObject {
    Q_OBJECT
public:
    explicit CSessionEnd(QObject* parent = nullptr);
    ~CSessionEnd() override;

signals:
    void EndRequested();

private:
    void OnSignal();

    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bRequested = false;
};
