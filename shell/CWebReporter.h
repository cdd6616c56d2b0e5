#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

#include "CServiceClient.h"
#include "CUsageReporter.h"

class CppSQLite3DB;
class CNetWorker;

// What the main window reports to the maker's services: the usage counters, the used hours
// and the online status, plus the network half of the upgrade check. It lives on the
// user-interface thread and is the only one there that touches the databases for these
// reports; the network requests run on its worker (CNetWorker) and their outcomes come back
// by queued calls, so no request ever blocks the window.
class CWebReporter : public QObject {
    Q_OBJECT
public:
    // business: data.info (used hours); usage: web.info (counters); busy: the usage busy flag
    // shared with the recording of feature use. Addresses as CServiceClient reads them.
    CWebReporter(CppSQLite3DB& business, CppSQLite3DB& usage, std::atomic<int>& busy,
                 const QString& guid, bool detail,
                 const CServiceClient::Addresses& addresses = CServiceClient::ReadAddresses(),
                 QObject* parent = nullptr);
    ~CWebReporter() override;

    void SetProgramVersion(const QString& version) { m_strVersion = version; }
    QString UserGuid() const { return m_strUserGuid; }
    bool Online() const { return m_bOnline.load(); }

    // Uploads the usage counters: the reports are made now, sent in order by the worker, and
    // each accepted report's rows are removed when its answer is back; the first refused
    // report ends the upload. Nothing with an empty identifier.
    void PostWedServiceData();
    // Online report: with upload the counters go first; then the portal login unless already
    // online (one retry). Nothing with an empty identifier.
    void SendOnlineStatus(bool upload);
    // Offline report: portal logout and the status service's offline mark.
    void SendOfflineStatus();
    // The used hours ("%.02f~1.0" as the contact).
    void WebUser();
    // One pass of the upgrade check's network work: online report with upload, the version
    // description (versionDescriptionReady when it is usable), the used hours.
    void StartUpgradeCheck();

    // Exit: lets the queued reports (the offline report, for one) go out for at most graceMs,
    // then aborts and joins the worker. Later calls send nothing.
    void Stop(int graceMs = 3000);
    // Waits for the worker's queue to run empty and the answers to be handled (tests).
    bool WaitIdle(int ms);

signals:
    // The version description fetched by the worker (not empty, without "Error").
    void versionDescriptionReady(const QString& text);
    // One upload pass ended: the reports accepted and whether all went out.
    void usageUploadDone(int accepted, bool complete);

private:
    void queueUpload();
    void uploadAnswered(QList<CUsageReporter::Batch> batches, int accepted);
    CServiceClient client() const;

    CppSQLite3DB& m_db;
    CppSQLite3DB& m_dbWeb;
    std::atomic<int>& m_bUsageBusy;
    const QString m_strUserGuid;
    const bool m_bDetail;
    const CServiceClient::Addresses m_addr;
    QString m_strVersion;
    std::atomic<int> m_bOnline{0};
    std::atomic<int> m_nPendingAnswers{0};
    std::unique_ptr<CNetWorker> m_pWorker;
};
