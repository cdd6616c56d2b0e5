#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "CMainTimers.h"

#include "CNotifyPopupDlg.h"
class CWebReporter;
class CZelMainDlg;

// The main window's background work after the login: the five timers, the reports to the
// maker's services on the network worker, and the upgrade check's questions and reminder.
// The main window makes one after a successful login (Start) and stops it on the exit path
// (Stop) before its databases close.
class CMainServices : public QObject, public IMainTimerHost {
    Q_OBJECT
public:
    explicit CMainServices(CZelMainDlg& dlg);
    ~CMainServices() override;

    void Start();
    // Exit: timers off (the used time added once more), the offline report sent within a few
    // seconds, the worker joined. Safe to call more than once.
    void Stop();
    // After a restore or a clear the data file is the new instance's: nothing more is written.
    void ForbidDataWrites() { m_bWritesAllowed = false; }

    CMainTimers& Timers() { return *m_pTimers; }
    CWebReporter& Reporter() { return *m_pReporter; }
    CNotifyPopupDlg* Reminder() const { return m_pReminder; }
    QString UpgradeArg() const { return m_strUpgradeArg; }

    // The worker's version description arrived (also called by tests).
    void OnUpGradeCheckDone(const QString& description);
    // "升级提示" starts the upgrade program unless it runs already; 1 when started.
    int OnStartUpgrade(const QString& text);

    // Tests replace the question (answers 1 for yes) and what yes does.
    std::function<int(const QString& caption, const QString& text)> askQuestion;
    std::function<void(const QString& packageName)> installKept;

    // IMainTimerHost
    std::atomic<int>& TimerBusyFlag() override;
    void AddUsedHours(double hours) override;
    bool RaiseUpgradeProgram() override;
    void StartUpgradeCheck() override;
    void PostWedServiceData() override;
    void SendOnlineStatus(bool upload) override;
    void SendOfflineStatus() override;
    void RecordOnlineMark() override;

private:
    bool questionOrReminderOpen() const;

    CZelMainDlg& m_dlg;
    QString m_strFolder;
    CWebReporter* m_pReporter;
    CMainTimers* m_pTimers;
    QPointer<CNotifyPopupDlg> m_pReminder;
    QString m_strUpgradeArg;
    bool m_bStopped = false;
    bool m_bWritesAllowed = true;
};
