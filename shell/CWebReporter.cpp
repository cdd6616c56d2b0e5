/*
 * Sends the usage counters, the used hours and the online and offline marks to the services.
 * Database reads run on the calling thread under the shared busy flag, and each network call is
 * posted to the CNetWorker as a closure holding its own copies of the client, the identifier and
 * the data. Answers that touch the databases or the reporter come back as queued calls on the
 * application object, guarded by a QPointer. m_nPendingAnswers counts those answers still on their
 * way, and WaitIdle uses it to tell when all work is done.
 */
#include "CWebReporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "CCommonUtil.h"
#include "CNetWorker.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3DB.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Sets the usage busy flag while the counters are read, and clears it on every way out.
class BusyScope {
public:
    explicit BusyScope(std::atomic<int>& flag) : m_flag(flag) { m_flag.store(1); }
    ~BusyScope() { m_flag.store(0); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::atomic<int>& m_flag;
};

}  // namespace

CWebReporter::CWebReporter(CppSQLite3DB& business, CppSQLite3DB& usage, std::atomic<int>& busy,
                           const QString& guid, bool detail,
                           const CServiceClient::Addresses& addresses, QObject* parent)
    : QObject(parent),
      m_db(business),
      m_dbWeb(usage),
      m_bUsageBusy(busy),
      m_strUserGuid(guid),
      m_bDetail(detail),
      m_addr(addresses),
      m_pWorker(std::make_unique<CNetWorker>()) {}

// No grace period here: whatever is still queued at destruction is aborted rather than sent.
CWebReporter::~CWebReporter() { m_pWorker->Stop(0); }

// Each request gets a fresh client carrying the worker's abort flag, so Stop can cut a running
// request short; the version is passed on only after SetProgramVersion has set one.
CServiceClient CWebReporter::client() const {
    CServiceClient c(m_addr);
    c.SetAbortFlag(m_pWorker->AbortFlag());
    if (!m_strVersion.isEmpty()) c.SetProgramVersion(m_strVersion);
    return c;
}

void CWebReporter::PostWedServiceData() {
    if (m_strUserGuid.isEmpty() || m_pWorker->Stopped()) return;
    queueUpload();
}

void CWebReporter::queueUpload() {
    QList<CUsageReporter::Batch> batches;
    try {
        BusyScope busy(m_bUsageBusy);
        batches = CUsageReporter::BuildBatches(m_dbWeb, m_bDetail, m_strUserGuid);
    } catch (const std::exception&) {
        logLine(QStringLiteral("PostWedServiceData() 异常."));
        return;
    }
    if (batches.isEmpty()) return;
    const bool detail = m_bDetail;
    CServiceClient c = client();
    const QString guid = m_strUserGuid;
    QPointer<CWebReporter> self(this);
    // Counted before the post; uploadAnswered takes it back, and WaitIdle waits until it is zero.
    ++m_nPendingAnswers;
    m_pWorker->Post([c, guid, batches, detail, self]() mutable {
        int accepted = 0;
        // Batches go out in order and the first refusal ends the loop, so accepted counts only
        // leading batches: with three batches and the second refused, accepted is 1.
        for (const CUsageReporter::Batch& b : batches) {
            if (detail) logLine(QStringLiteral("DETAIL WebService2。。。。。。"));
            if (!c.qlnLogPost(guid, b.text)) {
                logLine(detail ? QStringLiteral("DETAIL WebService2 失败!")
                               : QStringLiteral(" WebService2 失败!"));
                break;
            }
            ++accepted;
        }
        // The application object lives on the user-interface thread; the reporter may be
        // gone by the time the answer arrives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, batches, accepted]() {
                if (self) self->uploadAnswered(batches, accepted);
            },
            Qt::QueuedConnection);
    });
}

// Only the first accepted batches have their rows removed. A failed confirmation lowers accepted
// to that index: with accepted 2 of 3 and the second confirm failing, the signal carries 1 and
// false.
void CWebReporter::uploadAnswered(QList<CUsageReporter::Batch> batches, int accepted) {
    --m_nPendingAnswers;
    for (int i = 0; i < accepted; ++i) {
        // The flag is set and cleared for each batch, not held across the whole loop.
        BusyScope busy(m_bUsageBusy);
        if (!CUsageReporter::ConfirmBatch(m_dbWeb, batches[i])) {
            logLine(QStringLiteral("PostWedServiceData() 异常."));
            accepted = i;
            break;
        }
        logLine(m_bDetail ? QStringLiteral("DETAIL WebService2 OKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK!")
                          : QStringLiteral("WebService2 OKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK!"));
    }
    emit usageUploadDone(accepted, accepted == batches.size());
}

void CWebReporter::SendOnlineStatus(bool upload) {
    if (m_strUserGuid.isEmpty() || m_pWorker->Stopped()) return;
    // Posted before the login, so the counters are queued ahead of it.
    if (upload) queueUpload();
    CServiceClient c = client();
    const QString guid = m_strUserGuid;
    // The closure keeps a pointer to the flag, not to the reporter; the destructor stops the
    // worker before the members go.
    std::atomic<int>* online = &m_bOnline;
    m_pWorker->Post([c, guid, online]() mutable {
        // An earlier success skips the login. The first failure is logged, and the result of one
        // retry becomes the flag.
        if (online->load()) return;
        if (c.qlnLoginOn(guid)) {
            online->store(1);
            return;
        }
        logLine(QStringLiteral("qlnLoginOn()上线失败"));
        online->store(c.qlnLoginOn(guid));
    });
}

void CWebReporter::SendOfflineStatus() {
    // Cleared on the calling thread at once, so Online() reads false even before the worker runs.
    m_bOnline.store(0);
    // Nothing goes out without an identifier: the services could not tell whose mark it is.
    if (m_strUserGuid.isEmpty() || m_pWorker->Stopped()) return;
    CServiceClient c = client();
    const QString guid = m_strUserGuid;
    std::atomic<int>* online = &m_bOnline;
    m_pWorker->Post([c, guid, online]() mutable {
        online->store(0);
        if (!c.qlnLoginOff(guid)) logLine(QStringLiteral("qlnLoginOff()下线失败"));
        // The offline mark is sent whether or not the logout succeeded.
        c.SendOfflineMark(guid);
    });
}

void CWebReporter::WebUser() {
    if (m_strUserGuid.isEmpty() || m_pWorker->Stopped()) return;
    double hours = 0;
    try {
        BusyScope busy(m_bUsageBusy);
        hours = CSysBLL().GetUsedHour(m_db);
    } catch (const std::exception&) {
        logLine(QStringLiteral("WedUser 异常."));
        return;
    }
    // For example, 12.5 hours gives "12.50~1.0".
    const QString contact = QString::asprintf("%.02f", hours) + QStringLiteral("~1.0");
    CServiceClient c = client();
    const QString guid = m_strUserGuid;
    m_pWorker->Post([c, guid, contact]() mutable {
        if (!c.qlnUserInfoPost(guid, QString(), QString(), contact))
            logLine(QStringLiteral("WebUser 失败!"));
    });
}

// Only the stopped worker is checked here; the calls inside test the identifier themselves, so the
// version fetch goes out even without one.
void CWebReporter::StartUpgradeCheck() {
    if (m_pWorker->Stopped()) return;
    SendOnlineStatus(true);
    CServiceClient c = client();
    QPointer<CWebReporter> self(this);
    ++m_nPendingAnswers;
    m_pWorker->Post([c, self]() mutable {
        const QString reply = c.FetchVersionDescription();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, reply]() {
                if (!self) return;
                --self->m_nPendingAnswers;
                // An empty reply, one containing "Error", or the offline text is dropped silently,
                // but the pending count still goes down.
                if (!reply.isEmpty() && !reply.contains(QStringLiteral("Error")) &&
                    reply != QLatin1String(CCommonUtil::kHttpOffline))
                    emit self->versionDescriptionReady(reply);
            },
            Qt::QueuedConnection);
    });
    WebUser();
}

void CWebReporter::Stop(int graceMs) { m_pWorker->Stop(graceMs); }

// Pumps events so that queued answers can run. Returns true once the worker is idle and no answers
// are pending; with ms of 0 it returns false at once.
bool CWebReporter::WaitIdle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!m_pWorker->Busy() && m_nPendingAnswers.load() == 0) {
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}
