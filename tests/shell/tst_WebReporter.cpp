/*
 * Tests the shell's network calls against one LocalHttpServer that stands for every service
 * address. CServiceClient builds request bodies and calls the portal, log, status and download
 * addresses. CUsageReporter turns usage rows into JSON report text. CWebReporter runs uploads and
 * online and offline calls in the background over the web database's OperateInfo and funcUseDetail
 * tables, sharing a busy counter with its owner. Each test starts a call, waits with WaitIdle, and
 * then reads the requests the server recorded and the rows left behind, so request order and the
 * surviving rows show how each reply was handled.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

#include "CAppDatabase.h"
#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CServiceClient.h"
#include "CSysBLL.h"
#include "CUsageReporter.h"
#include "CWebReporter.h"
#include "LocalHttpServer.h"
#include "TestFolder.h"

namespace {

// Sent as the guid field and repeated as the report's FAdditionalInfo.
const QString kGuid = QStringLiteral("1a2b3c-4d5e-6f70-8192-a3b4c5d6e7f8");
// Certificate, key and CA files for the HTTPS portal test.
const QString kTls = QStringLiteral(TQB_SOURCE_DIR "/tests/common/data/tls/");

// A reply with only the body set; the fixture's handler picks the body by path.
HttpReply text(const QByteArray& body) {
    HttpReply r;
    r.body = body;
    return r;
}

// Rebuilds the expected report. The FOperationDays key appears only when there are days, as
// ReportText with an empty list shows in ExactBytes, and the text ends in a newline.
QString report(const QString& daysJson) {
    QString s = QStringLiteral("{\"FAdditionalInfo\":\"%1\",").arg(kGuid);
    if (!daysJson.isEmpty()) s += QStringLiteral("\"FOperationDays\":[%1],").arg(daysJson);
    return s + QStringLiteral("\"FProductID\":\"Q4Q207Q511\",\"FProductVer\":\"1.0\"}\n");
}

// One day entry: the functions in the given order, then the compact day such as 20240105.
QString day(const QString& compact, const QList<QPair<QString, QString>>& functions) {
    QStringList f;
    for (const auto& p : functions)
        f << QStringLiteral("{\"FFunctionKey\":\"%1\",\"FOperationCount\":\"%2\"}")
                 .arg(p.first, p.second);
    return QStringLiteral("{\"FFunctions\":[%1],\"FOperationDay\":\"%2\"}")
        .arg(f.join(u','), compact);
}

// Fresh databases and one local server standing for all four services; the log service
// accepts reports while `acceptLogs` is above 0 (each acceptance counts it down).
struct Services : ::testing::Test {
    std::unique_ptr<CAppDatabase> app;
    LocalHttpServer server;
    // Shared with every reporter built here; the counting upload test expects it back at 0 once
    // idle.
    std::atomic<int> busy{0};
    // fetch_sub returns the value before the decrement, so with acceptLogs = 1 the first /log.do
    // request sees 1 and gets ok#1#, and the second sees 0 and gets no.
    std::atomic<int> acceptLogs{1000};
    // Switches the portal reply between returnCode 0 (accepted) and 1 (refused).
    std::atomic<bool> portalAccepts{true};

    // Each test starts from an empty book and fresh tables. The connection probe is replaced with
    // one that sets flags to 2 and reports success, and the server is started only after its
    // handler is in place.
    void SetUp() override {
        RemoveTestBook();
        app = std::make_unique<CAppDatabase>(TestProgramFolder());
        ASSERT_TRUE(app->OpenDatabase());
        ASSERT_TRUE(app->CreateTable());
        CCommonUtil::SetConnectionProbe([](quint32* flags) {
            *flags = 2;
            return true;
        });
        server.setHandler([this](const HttpRequest& r) {
            if (r.target.startsWith("/log.do"))
                return text(acceptLogs.fetch_sub(1) > 0 ? "ok#1#" : "no");
            if (r.target.startsWith("/userInfoLog.do")) return text("0");
            if (r.target.startsWith("/api/portal.do"))
                return text(portalAccepts ? "<r><returnCode>0</returnCode></r>"
                                          : "<r><returnCode>1</returnCode></r>");
            if (r.target.startsWith("/qln/mini/version.xml"))
                return text("<v><ver><new>9.0.0.1</new></ver></v>");
            return text("");
        });
        ASSERT_TRUE(server.start());
    }
    // The probe is set through a static call, so it is cleared here to keep it out of later tests.
    void TearDown() override { CCommonUtil::SetConnectionProbe(nullptr); }

    CServiceClient::Addresses addresses() const {
        const QString base = server.url(QString()).chopped(server.url(QString()).endsWith('/'));
        // All four addresses are the same base, so every service reaches this server and the
        // handler tells them apart by path.
        return {base, base, base, base};
    }
    // With detail true, PostWedServiceData uploads funcUseDetail rows, as
    // DetailUploadInBatchesOfFifty checks.
    std::unique_ptr<CWebReporter> reporter(const QString& guid = kGuid, bool detail = false) {
        auto r = std::make_unique<CWebReporter>(app->m_db, app->m_dbWeb, busy, guid, detail,
                                                addresses());
        r->SetProgramVersion("1.2.3.4");
        return r;
    }
    // Prefix match on the target; callers include the ? so that, for example, /log.do? does not
    // also match a longer path.
    QList<HttpRequest> requestsTo(const QByteArray& path) const {
        QList<HttpRequest> out;
        for (const HttpRequest& r : server.requests())
            if (r.target.startsWith(path)) out << r;
        return out;
    }
    void addCounter(const QString& date, const QString& code, int times) {
        app->m_dbWeb.execDML(
            QStringLiteral("INSERT INTO OperateInfo(UseDate,FunNo,UseTimes) VALUES('%1','%2',%3)")
                .arg(date, code)
                .arg(times));
    }
    int count(const QString& table) {
        return app->m_dbWeb.execScalar(QStringLiteral("select count(*) from %1").arg(table));
    }
};

}  // namespace

// UserInfoBody percent-encodes contact, including . and ~ (12.50~1.0 becomes 12%2E50%7E1%2E0), and
// prodType as UTF-8 with a space as +, but passes email as is. LogBody and PortalBody insert their
// values unencoded.
TEST(ServiceBodies, ExactBytes) {
    struct Case {
        QByteArray actual, expected;
    } cases[] = {
        {CServiceClient::LogBody("G", "{\"a\":\"1\"}\n"), "guid=G&text={\"a\":\"1\"}\n"},
        {CServiceClient::UserInfoBody("G", "", "", "12.50~1.0"),
         "guid=G&prodType=&email=&contact=12%2E50%7E1%2E0&appcode='Q4Q207Q511'"},
        {CServiceClient::UserInfoBody("G", "标准 版", "a@b", "x"),
         "guid=G&prodType=%E6%A0%87%E5%87%86+%E7%89%88&email=a@b&contact=x&appcode='Q4Q207Q511'"},
        {CServiceClient::PortalBody("client.login", "1-2-3", "<c a='1'>?=</c>"),
         "action=client.login&updateNumber=1-2-3&clientInfo=<c a='1'>?=</c>"},
        {CUsageReporter::ReportText("G", {}).toUtf8(),
         "{\"FAdditionalInfo\":\"G\",\"FProductID\":\"Q4Q207Q511\",\"FProductVer\":\"1.0\"}\n"},
        {CUsageReporter::ReportText("G", {{"20240105", {{"1001", "3"}, {"111", "1"}}}}).toUtf8(),
         "{\"FAdditionalInfo\":\"G\",\"FOperationDays\":[{\"FFunctions\":[{\"FFunctionKey\":"
         "\"1001\",\"FOperationCount\":\"3\"},{\"FFunctionKey\":\"111\",\"FOperationCount\":"
         "\"1\"}],\"FOperationDay\":\"20240105\"}],\"FProductID\":\"Q4Q207Q511\","
         "\"FProductVer\":\"1.0\"}\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
    // CompactDay keeps only the digits: 2024-01-05 13:04:59 becomes 20240105130459.
    EXPECT_EQ(CUsageReporter::CompactDay("2024-01-05 13:04:59"), "20240105130459");
    // A body is never longer than the services read.
    EXPECT_EQ(CServiceClient::PortalBody("a", "b", QString(9000, 'x')).size(), 8191);
}

// The code is the text of a returnCode element wherever it sits; with no such element, or input
// that is not XML, it is empty.
TEST(ServiceBodies, PortalReturnCode) {
    struct Case {
        const char* reply;
        const char* code;
    } cases[] = {
        {"<?xml version='1.0'?><portal><returnCode>0</returnCode></portal>", "0"},
        {"<portal><x/><returnCode>1</returnCode></portal>", "1"},
        {"<portal><other>0</other></portal>", ""},
        {"", ""},
        {"not xml at all", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPortalReturnCode(QString::fromUtf8(c.reply)), QString::fromUtf8(c.code))
            << c.reply;
}

// TQB_NO_BUILTIN_SERVICES turns off the built-in addresses. The test clears it, reads the
// addresses, and sets it back right after the last read.
TEST(ServiceBodies, AddressesFromSettingsOrBuiltIn) {
    CIniFile ini(TestProgramFolder() + "TQBMain.ini");
    // The test runs have no built-in addresses (TQB_NO_BUILTIN_SERVICES); a shop has them.
    const auto offline = CServiceClient::ReadAddresses(TestProgramFolder());
    EXPECT_TRUE(offline.portal.isEmpty() && offline.download.isEmpty());
    qunsetenv("TQB_NO_BUILTIN_SERVICES");
    const auto builtIn = CServiceClient::ReadAddresses(TestProgramFolder());
    EXPECT_EQ(builtIn.portal, "https://portal.veltranebrivo.example");
    EXPECT_EQ(builtIn.download, "https://download.veltranebrivo.example");
    // A LogServer over http is taken without its trailing slash. An ftp PortalServer is refused
    // and leaves portal empty instead of falling back to the built-in one. Status keeps its
    // built-in value.
    ini.WriteString("NETWORK", "LogServer", "http://127.0.0.1:8080/");
    ini.WriteString("NETWORK", "PortalServer", "ftp://127.0.0.1/");
    const auto some = CServiceClient::ReadAddresses(TestProgramFolder());
    qputenv("TQB_NO_BUILTIN_SERVICES", "1");
    EXPECT_EQ(some.log, "http://127.0.0.1:8080");
    EXPECT_TRUE(some.portal.isEmpty());
    EXPECT_EQ(some.status, "https://status.veltranebrivo.example");
    const CServiceClient::Addresses none;
    // Without an address a call fails at once and sends nothing.
    CServiceClient client(none);
    EXPECT_EQ(client.qlnLoginOn(kGuid), 0);
    EXPECT_EQ(client.qlnLogPost(kGuid, "x"), 0);
    EXPECT_EQ(client.FetchVersionDescription(), "Error");
}

// Each portal call posts action, updateNumber and clientInfo. updateNumber is hyphen-separated hex
// ending in groups of 4 and 12 digits, and the first and third calls get different ones. A refused
// login still sends its request, so three calls give three requests.
TEST_F(Services, PortalLoginCarriesClientInfoAndNewUpdateNumber) {
    CServiceClient client(addresses());
    client.SetProgramVersion("1.2.3.4");
    EXPECT_EQ(client.qlnLoginOn(kGuid), 1);
    EXPECT_EQ(client.qlnLoginOff(kGuid), 1);
    portalAccepts = false;
    EXPECT_EQ(client.qlnLoginOn(kGuid), 0);
    const auto reqs = requestsTo("/api/portal.do?");
    ASSERT_EQ(reqs.size(), 3);
    const QRegularExpression re(
        "^action=client\\.(login|logout)&updateNumber=([0-9a-f]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]{4}-"
        "[0-9a-f]{12})&clientInfo=(.*)$");
    QStringList numbers;
    for (const HttpRequest& r : reqs) {
        EXPECT_EQ(r.method, "POST");
        const auto m = re.match(QString::fromLatin1(r.body));
        ASSERT_TRUE(m.hasMatch()) << r.body.constData();
        numbers << m.captured(2);
        EXPECT_EQ(m.captured(3),
                  "<?xml version='1.0' encoding='utf-8'?><clientInfo><gAppCode>Q4Q207Q511"
                  "</gAppCode><gMainVersion>1.0</gMainVersion><gSubVersion>1.2.3.4"
                  "</gSubVersion><signature>" +
                      kGuid + "</signature></clientInfo>");
    }
    EXPECT_TRUE(reqs[1].body.startsWith("action=client.logout&"));
    EXPECT_NE(numbers[0], numbers[2]);
}

// ExtraCaFile in TQBMain.ini names the CA behind the local server's certificate; the key is
// deleted at the end so later tests read the ini without it.
TEST_F(Services, PortalOverHttpsWithExtraCa) {
    LocalHttpServer secure;
    ASSERT_TRUE(secure.start(kTls + "localhost.pem", kTls + "localhost.key"));
    secure.setReply(text("<r><returnCode>0</returnCode></r>"));
    CIniFile(TestProgramFolder() + "TQBMain.ini")
        .WriteString("NETWORK", "ExtraCaFile", kTls + "ca.pem");
    CServiceClient::Addresses a = addresses();
    a.portal = QStringLiteral("https://127.0.0.1:%1").arg(secure.port());
    EXPECT_EQ(CServiceClient(a).qlnLoginOn(kGuid), 1);
    ASSERT_EQ(secure.requests().size(), 1);
    EXPECT_EQ(secure.requests()[0].target, "/api/portal.do?");
    CIniFile(TestProgramFolder() + "TQBMain.ini").DeleteKey("NETWORK", "ExtraCaFile");
}

// Days go oldest first, one report per day. With acceptLogs at 1, 2024-01-05 is accepted and its
// rows deleted, then 2024-01-06 is refused and the upload stops, so 2024-01-07 is not sent and two
// rows remain. usageUploadDone fires once, carrying 1 and false.
TEST_F(Services, CountingUploadSendsDaysInOrderAndDeletesOnlyAccepted) {
    addCounter("2024-01-07", "1002", 1);
    addCounter("2024-01-05", "1001", 3);
    addCounter("2024-01-05", "1005", 2);
    addCounter("2024-01-06", "1001", 4);
    acceptLogs = 1;  // the second report is refused
    auto r = reporter();
    QSignalSpy done(r.get(), &CWebReporter::usageUploadDone);
    r->PostWedServiceData();
    ASSERT_TRUE(r->WaitIdle(10000));
    const auto reqs = requestsTo("/log.do?");
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(QString::fromUtf8(reqs[0].body),
              "guid=" + kGuid + "&text=" + report(day("20240105", {{"1001", "3"}, {"1005", "2"}})));
    EXPECT_EQ(QString::fromUtf8(reqs[1].body),
              "guid=" + kGuid + "&text=" + report(day("20240106", {{"1001", "4"}})));
    EXPECT_EQ(
        app->m_dbWeb.execScalar("select count(*) from OperateInfo where UseDate='2024-01-05'"), 0);
    EXPECT_EQ(count("OperateInfo"), 2);
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0].toInt(), 1);
    EXPECT_FALSE(done[0][1].toBool());
    EXPECT_EQ(busy.load(), 0);
}

// An accepted upload subtracts the count it sent instead of deleting the row: 3 sent, 3+2 = 5
// stored, 2 left.
TEST_F(Services, UsesRecordedDuringTheUploadAreKept) {
    addCounter("2024-01-05", "1001", 3);
    auto r = reporter();
    r->PostWedServiceData();
    // A use of the same code on the same day arrives before the answer is handled.
    app->m_dbWeb.execDML("UPDATE OperateInfo SET UseTimes=UseTimes+2");
    ASSERT_TRUE(r->WaitIdle(10000));
    EXPECT_EQ(app->m_dbWeb.execScalar("select UseTimes from OperateInfo"), 2);
}

// Detail rows go out in batches of 50, newest first. 120 rows give 50, 50 and 20. 100 rows give
// 50, 50 and then a report with no days. No rows still gives one empty report. Every row is
// deleted afterwards.
TEST_F(Services, DetailUploadInBatchesOfFifty) {
    struct Case {
        int rows;
        QList<int> batches;
    } cases[] = {{120, {50, 50, 20}}, {100, {50, 50, 0}}, {0, {0}}};
    for (const Case& c : cases) {
        app->m_dbWeb.execDML("DELETE FROM funcUseDetail");
        for (int i = 0; i < c.rows; ++i)
            app->m_dbWeb.execDML(
                QStringLiteral("INSERT INTO funcUseDetail(UseDate,FunNo) VALUES('%1','10%2')")
                    .arg(QDateTime(QDate(2024, 1, 1), QTime(8, 0))
                             .addSecs(i)
                             .toString("yyyy-MM-dd HH:mm:ss"))
                    .arg(i % 10));
        // Requests from earlier cases stay on the server, so only those after this count are
        // taken.
        const int before = requestsTo("/log.do?").size();
        auto r = reporter(kGuid, true);
        r->PostWedServiceData();
        ASSERT_TRUE(r->WaitIdle(10000));
        const auto reqs = requestsTo("/log.do?").mid(before);
        ASSERT_EQ(reqs.size(), c.batches.size()) << c.rows;
        for (int b = 0; b < reqs.size(); ++b) {
            const QByteArray body = reqs[b].body;
            EXPECT_EQ(body.count("\"FOperationDay\""), c.batches[b]) << c.rows << " " << b;
            if (c.batches[b] == 0) {
                EXPECT_FALSE(body.contains("FOperationDays"));
            }
        }
        // Row i has FunNo 10 followed by i mod 10 and time 08:00:00 plus i seconds, so row 119 is
        // 109 at 08:01:59.
        if (c.rows == 120) {
            // Newest first: the first entry is the last row added.
            EXPECT_TRUE(reqs[0].body.contains(
                "{\"FFunctions\":[{\"FFunctionKey\":\"109\",\"FOperationCount\":\"1\"}],"
                "\"FOperationDay\":\"20240101080159\"}"));
        }
        EXPECT_EQ(count("funcUseDetail"), 0);
    }
}

// Adds the difference so the used hours are exactly 12.5, sent in contact as 12.50~1.0. Going
// offline sends a GET with status 0 to /newqln/cLoginOrout and a portal logout.
TEST_F(Services, UsedHoursAndOfflineMark) {
    CSysBLL().AddUsedHour(app->m_db, 12.5 - CSysBLL().GetUsedHour(app->m_db));
    auto r = reporter();
    r->WebUser();
    r->SendOfflineStatus();
    ASSERT_TRUE(r->WaitIdle(10000));
    const auto hours = requestsTo("/userInfoLog.do?");
    ASSERT_EQ(hours.size(), 1);
    EXPECT_EQ(QString::fromLatin1(hours[0].body),
              "guid=" + kGuid + "&prodType=&email=&contact=12%2E50%7E1%2E0&appcode='Q4Q207Q511'");
    const auto marks = requestsTo("/newqln/");
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].method, "GET");
    EXPECT_EQ(QString::fromLatin1(marks[0].target),
              "/newqln/cLoginOrout?cm.guid=" + kGuid + "&cm.status=0&cm.funcId=1024");
    EXPECT_TRUE(requestsTo("/api/portal.do?")[0].body.startsWith("action=client.logout&"));
}

// With an empty identifier nothing is sent and the counters stay. With one, going online logs in
// and sends one /log.do upload.
TEST_F(Services, OnlineOnceAndNothingWithoutIdentifier) {
    addCounter("2024-01-05", "1001", 3);
    auto none = reporter(QString());
    none->SendOnlineStatus(true);
    none->SendOfflineStatus();
    none->WebUser();
    ASSERT_TRUE(none->WaitIdle(5000));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(count("OperateInfo"), 1);

    auto r = reporter();
    r->SendOnlineStatus(true);
    ASSERT_TRUE(r->WaitIdle(10000));
    EXPECT_TRUE(r->Online());
    EXPECT_EQ(requestsTo("/log.do?").size(), 1);
    r->SendOnlineStatus(false);  // already online: nothing goes out
    ASSERT_TRUE(r->WaitIdle(10000));
    EXPECT_EQ(requestsTo("/api/portal.do?").size(), 1);
    r->SendOfflineStatus();
    EXPECT_FALSE(r->Online());
    // A refused login is tried once more.
    portalAccepts = false;
    // After the logout (two portal requests so far), a refused login and its single retry bring
    // the portal count to 4.
    r->SendOnlineStatus(false);
    ASSERT_TRUE(r->WaitIdle(10000));
    EXPECT_EQ(requestsTo("/api/portal.do?").size(), 4);
    EXPECT_FALSE(r->Online());
}

// One pass sends the portal login, then the version.xml fetch, then userInfoLog, and
// versionDescriptionReady carries the raw version body once.
TEST_F(Services, UpgradeCheckPassHandsOverTheDescription) {
    auto r = reporter();
    QSignalSpy ready(r.get(), &CWebReporter::versionDescriptionReady);
    r->StartUpgradeCheck();
    ASSERT_TRUE(r->WaitIdle(10000));
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready[0][0].toString(), "<v><ver><new>9.0.0.1</new></ver></v>");
    QStringList order;
    for (const HttpRequest& q : server.requests())
        order << QString::fromLatin1(q.target).section('?', 0, 0);
    EXPECT_EQ(order, QStringList({"/api/portal.do", "/qln/mini/version.xml", "/userInfoLog.do"}));
}

// Every reply is held for 60 seconds. Stop(500) must return long before that, and the counter row,
// never confirmed, stays in the table.
TEST_F(Services, StopEndsAHangingRequestQuickly) {
    HttpReply slow = text("ok#1#");
    slow.delayMs = 60000;
    server.setReply(slow);
    addCounter("2024-01-05", "1001", 3);
    auto r = reporter();
    r->PostWedServiceData();
    r->SendOfflineStatus();
    QElapsedTimer t;
    t.start();
    r->Stop(500);
    EXPECT_LT(t.elapsed(), slow.delayMs) << "the stop did not wait for the reply";
    // Lets any signals queued by the stopped reporter be delivered before the table is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(count("OperateInfo"), 1);  // nothing confirmed, nothing lost
    r->SendOfflineStatus();              // after the stop nothing is queued
}
