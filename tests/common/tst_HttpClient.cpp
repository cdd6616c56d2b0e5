/*
 * Runs CCommonUtil's HTTP and HTTPS calls against a LocalHttpServer on the loopback address, which
 * records each request and answers with a scripted HttpReply or a handler. The Http fixture starts
 * that server and installs a connection probe reporting a connection. It also clears the NETWORK
 * keys in the test program's TQBMain.ini and marks the log's length, so each test reads only the
 * lines it caused. TearDown removes the probe and restores the default limits. The tests cover
 * status handling, body framing, size and time limits, redirects, offline detection, certificate
 * and host checks, downloads and aborting.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include "CCodePage.h"
#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CZazizIva.h"
#include "LocalHttpServer.h"
#include "TestFolder.h"

namespace {

// Folder holding the certificate and key pairs for the TLS servers and the extra authority ca.pem.
const QString kTls = QStringLiteral(TQB_TEST_DATA_DIR "/tls/");

// Writes a key under the NETWORK section of the test program's TQBMain.ini, or deletes it when the
// value is empty, so a test can clear a setting by passing an empty value.
void setNetworkKey(const QString& key, const QString& value) {
    CIniFile ini(TestProgramFolder() + QStringLiteral("TQBMain.ini"));
    if (value.isEmpty())
        ini.DeleteKey(QStringLiteral("NETWORK"), key);
    else
        ini.WriteString(QStringLiteral("NETWORK"), key, value);
}

// The reason phrase is "OK" only for 200 and "Other" otherwise, so the client's handling can
// depend only on the status number.
HttpReply reply(int status, const QByteArray& body,
                HttpReply::Framing framing = HttpReply::ContentLength) {
    HttpReply r;
    r.status = status;
    r.reason = status == 200 ? "OK" : "Other";
    r.body = body;
    r.framing = framing;
    return r;
}

// Each case starts on a machine that reports a network connection, with no network settings.
struct Http : ::testing::Test {
    LocalHttpServer server;
    CCommonUtil util;
    // Length of the log text when the test began; newLog returns only what was appended since.
    qsizetype logMark = 0;

    void SetUp() override {
        ASSERT_TRUE(server.start());
        // Writes 2 into the flags and returns true, the answer of a connected machine; tests that
        // need another answer install their own probe.
        CCommonUtil::SetConnectionProbe([](quint32* flags) {
            *flags = 2;
            return true;
        });
        setNetworkKey("ConnectCheckUrl", {});
        setNetworkKey("ExtraCaFile", {});
        // Taken after the settings are cleared, so only log lines from the test body count.
        logMark = TestLogText().size();
    }
    void TearDown() override {
        // The probe and the limits are set through CCommonUtil statics and outlive this object, so
        // they are reset here to keep them out of the next test.
        CCommonUtil::SetConnectionProbe(nullptr);
        CCommonUtil::SetHttpLimits(CCommonUtil::HttpLimits());
    }
    QString newLog() const { return TestLogText().mid(logMark); }
};

}  // namespace

TEST_F(Http, GetSendsItsHeadersAndDecodesTheReply) {
    const QString chinese = QString::fromUtf8("版本说明：新版本");
    struct Case {
        QByteArray body;
        int ansi;
        QString expected;
    };
    // The second argument picks the decoding: 0 reads the body as UTF-8, 1 as code page 936, and
    // both must yield the same Chinese text.
    const Case cases[] = {
        {chinese.toUtf8(), 0, chinese},
        {CCodePage::ToCP936(chinese), 1, chinese},
        {QByteArray("abc\0def", 7), 0, "abc"},  // read as a zero-terminated text
    };
    for (const Case& c : cases) {
        server.setReply(reply(200, c.body));
        EXPECT_EQ(util.HttpGet(server.url("/ver/version.xml?x=1"), c.ansi), c.expected);
        EXPECT_EQ(util.HttpGetAsync(server.url("/ver/version.xml?x=1"), c.ansi, 30000), c.expected);
    }
    // Only the first request is inspected; every call in the loop sent the same target.
    const HttpRequest r = server.requests().value(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/ver/version.xml?x=1");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/4.0 (Compatible; MSIE 6.0;)");
    EXPECT_EQ(r.header("Accept"), "*/*");
    // An empty new log shows that successful GETs write nothing to the log.
    EXPECT_TRUE(newLog().isEmpty()) << newLog().toStdString();
}

TEST_F(Http, GetRepliesAndErrorStatusesAreTold) {
    struct Case {
        HttpReply r;
        QString get, async;
    };
    const QByteArray big(100000, 'x');
    const Case cases[] = {
        // An error page is an error, never the data the caller asked for.
        {reply(404, "not here"), "Error", "Error"},
        {reply(500, "broken"), "Error", "Error"},
        {reply(204, ""), "", "Error"},
        {reply(200, "chunked body", HttpReply::Chunked), "chunked body", "chunked body"},
        {reply(200, "until close", HttpReply::CloseDelimited), "until close", "until close"},
        // Without a declared length the asynchronous GET keeps the first 32768 bytes.
        {reply(200, big, HttpReply::Chunked), QString(big), QString(big.left(32768))},
        {reply(200, big, HttpReply::CloseDelimited), QString(big), QString(big.left(32768))},
        {reply(200, big), QString(big), QString(big)},
        // An empty reply without a length is empty; a declared length of 0 is an error.
        {reply(200, "", HttpReply::Chunked), "", ""},
        {reply(200, ""), "", "Error"},
    };
    for (const Case& c : cases) {
        server.setReply(c.r);
        // The sizes are compared first, so a failure on the 100000-byte body reports two lengths
        // rather than dumping both strings.
        EXPECT_EQ(util.HttpGet(server.url(), 0).size(), c.get.size()) << c.r.status;
        EXPECT_EQ(util.HttpGet(server.url(), 0), c.get) << c.r.status;
        EXPECT_EQ(util.LastHttpStatus(), c.r.status);
        // LastHttpStatus keeps the server's status, and LastHttpError is empty only for statuses
        // below 300.
        EXPECT_EQ(util.LastHttpError().isEmpty(), c.r.status < 300) << c.r.status;
        // The reply comes at once; the time-out only bounds a machine under load.
        EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 30000), c.async) << c.r.status;
    }
    server.setReply(reply(404, "not here"));
    util.HttpGet(server.url(), 0);
    // The error text names the failing status.
    EXPECT_TRUE(util.LastHttpError().contains("404")) << util.LastHttpError().toStdString();
}

TEST_F(Http, TricklingServersCannotHoldACall) {
    CCommonUtil::HttpLimits bounds;
    bounds.serviceTotalMs = 1000;
    bounds.downloadLowSpeedBytes = 1024;
    bounds.downloadLowSpeedSeconds = 1;
    CCommonUtil::SetHttpLimits(bounds);
    // A reply that would take a minute in all: each call gives up by the limits, long before.
    HttpReply trickle = reply(200, {}, HttpReply::Chunked);
    // 240 chunks of 2 bytes, one every 250 ms, come in at 8 bytes a second over 60000 ms in all.
    // That is far below the 1024 bytes a second the limits demand and far past the 1000 ms total.
    for (int i = 0; i < 240; ++i) trickle.chunks << "ab";
    trickle.pieceDelayMs = 250;
    const qint64 trickleMs = 240 * 250;
    server.setReply(trickle);
    TestFolder dir;
    ASSERT_TRUE(dir.write("big.bin", "old"));
    QString out = "unchanged";
    // Each call reports failure in its own way: HttpGet returns "Error", HttpPost returns 0 and
    // DownloadFile returns false, while all leave the same time-out message.
    const std::function<bool()> calls[] = {
        [&] { return util.HttpGet(server.url(), 0) == "Error"; },
        [&] { return util.HttpPost("127.0.0.1", "/x", "a=1", &out, false, server.port()) == 0; },
        [&] { return !util.DownloadFile(server.url("/big.bin"), dir.file("big.bin")); },
    };
    for (const auto& call : calls) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(call());
        EXPECT_LT(clock.elapsed(), trickleMs);
        EXPECT_EQ(util.LastHttpError(), QString::fromUtf8("网络超时"));
    }
    // The failed post leaves its output untouched, and the failed download leaves the old file as
    // it was.
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(dir.read("big.bin"), "old");
}

TEST_F(Http, RepliesBeyondTheSizeCapAreErrors) {
    CCommonUtil::HttpLimits bounds;
    bounds.replyCap = 1000;
    CCommonUtil::SetHttpLimits(bounds);
    // A body over the 1000-byte cap fails whether its size is declared up front or only known as
    // chunks arrive.
    for (HttpReply::Framing framing : {HttpReply::ContentLength, HttpReply::Chunked}) {
        server.setReply(reply(200, QByteArray(5000, 'x'), framing));
        EXPECT_EQ(util.HttpGet(server.url(), 0), "Error") << framing;
        EXPECT_EQ(util.LastHttpError(), QString::fromUtf8("服务器回复过大"));
    }
    server.setReply(reply(200, QByteArray(5000, 'x')));
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 3000), "Error");
    server.setReply(reply(200, QByteArray(900, 'x')));
    // 900 bytes, under the cap, come through whole.
    EXPECT_EQ(util.HttpGet(server.url(), 0).size(), 900);
}

TEST_F(Http, ChunkedRepliesArriveWhole) {
    HttpReply r = reply(200, {}, HttpReply::Chunked);
    r.chunks = {"<ver>", QString::fromUtf8("<new>2.0</new>说").toUtf8(), "</ver>"};
    // The pauses between chunks make the body arrive over several reads; the result must still be
    // the three chunks joined in order.
    r.pieceDelayMs = 50;
    server.setReply(r);
    const QString expected = QString::fromUtf8("<ver><new>2.0</new>说</ver>");
    EXPECT_EQ(util.HttpGet(server.url(), 0), expected);
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 30000), expected);
}

TEST_F(Http, AddressesWithBlanksAndChineseGoOutEncoded) {
    server.setReply(reply(200, "ok"));
    EXPECT_EQ(util.HttpGet(server.url(QString::fromUtf8("/status?name=张 三&x=%2D")), 0), "ok");
    // The blank and the Chinese characters go out percent-encoded as UTF-8, while the %2D already
    // in the address is sent unchanged rather than encoded a second time.
    EXPECT_EQ(server.requests().value(0).target, "/status?name=%E5%BC%A0%20%E4%B8%89&x=%2D");
}

TEST_F(Http, RedirectsAreFollowedByGets) {
    server.setHandler([](const HttpRequest& req) {
        if (req.target == "/old") {
            HttpReply r = reply(302, "moved");
            r.headers.append(qMakePair(QByteArray("Location"), QByteArray("/new")));
            return r;
        }
        return reply(200, "new place");
    });
    // Both GETs must follow the Location header and return the second page's body, not the 302's.
    EXPECT_EQ(util.HttpGet(server.url("/old"), 0), "new place");
    EXPECT_EQ(util.HttpGetAsync(server.url("/old"), 0, 30000), "new place");
}

TEST_F(Http, AsyncGetReturnsByItsTimeOut) {
    struct Case {
        HttpReply r;
        const char* logged;
    };
    // Replies that take a minute: the call returns by its time-out, neither sooner nor at the
    // reply's end. The time-out leaves the local server room to answer on a loaded machine.
    const int timeoutMs = 3000;
    const int replyMs = 60000;
    HttpReply silent = reply(200, "late");
    silent.delayMs = replyMs;
    HttpReply trickle = reply(200, {}, HttpReply::Chunked);
    trickle.chunks = {"a", "b", "c", "d", "e", "f"};
    // Six pieces 10000 ms apart, spread over the whole 60000 ms.
    trickle.pieceDelayMs = replyMs / 6;
    // The silent server times the call out while the address is being opened, and the trickling
    // one while its body is read; each leaves its own log line.
    const Case cases[] = {
        {silent, "InternetOpenUrl: 网络超时!"},
        {trickle, "网络读取数据出错!"},
    };
    for (const Case& c : cases) {
        server.setReply(c.r);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(util.HttpGetAsync(server.url(), 0, timeoutMs), "Error");
        EXPECT_LT(clock.elapsed(), replyMs);
        // The 100 ms allowance absorbs timer granularity; returning much earlier would mean the
        // call gave up for some other reason.
        EXPECT_GE(clock.elapsed(), timeoutMs - 100);
        EXPECT_TRUE(newLog().contains(QString::fromUtf8(c.logged))) << newLog().toStdString();
    }
}

TEST_F(Http, RefusedAndDroppedConnectionsAreErrors) {
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/ver.xml").arg(LocalHttpServer::closedPort());
    EXPECT_EQ(util.HttpGet(refused, 0), "Error");
    // A refused connection is logged with the call's name, and the address follows on the next
    // line.
    EXPECT_TRUE(newLog().contains(QStringLiteral("InternetOpenUrl()\r\n") + refused));
    EXPECT_EQ(util.HttpGetAsync(refused, 0, 1000), "Error");

    HttpReply dropped;
    dropped.drop = true;
    server.setReply(dropped);
    EXPECT_EQ(util.HttpGet(server.url(), 0), "Error");
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 1000), "Error");

    // A reply cut short of its declared length is not taken as the whole reply.
    HttpReply cut = reply(200, "partial");
    cut.declaredLength = 1000;
    server.setReply(cut);
    EXPECT_EQ(util.HttpGet(server.url(), 0), "Error");
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 1000), "Error");

    // A file address returns "Error" rather than the local file's contents.
    EXPECT_EQ(util.HttpGet(QStringLiteral("file:///etc/passwd"), 0), "Error");
}

TEST_F(Http, OfflineWhenNoConnectionAndTheCheckAddressFails) {
    CCommonUtil::SetConnectionProbe([](quint32* flags) {
        *flags = 0;
        return false;
    });
    server.setReply(reply(200, "fresh"));

    // No check address configured: offline, and nothing goes out.
    EXPECT_EQ(util.HttpGet(server.url(), 0), "Offline");
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 1000), "Offline");
    EXPECT_TRUE(newLog().contains(QString::fromUtf8("本地连接已断开！code = 0:")));
    // Zero connections show that the offline answer comes before any socket is opened to the
    // target.
    EXPECT_EQ(server.connections(), 0);

    // A check address that refuses: offline too.
    setNetworkKey("ConnectCheckUrl",
                  QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::closedPort()));
    EXPECT_EQ(util.HttpGet(server.url(), 0), "Offline");

    // A check address that answers lets the request go out.
    LocalHttpServer check;
    ASSERT_TRUE(check.start());
    setNetworkKey("ConnectCheckUrl", check.url());
    EXPECT_EQ(util.HttpGet(server.url(), 0), "fresh");
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 30000), "fresh");
    // Exactly one request per call reached the target, so the connection check went only to the
    // check server.
    EXPECT_EQ(server.requests().size(), 2);
    // The check's connections may still be on their way to the server's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return check.connections() >= 2; }, 30000))
        << check.connections();
    EXPECT_TRUE(check.requests().isEmpty());  // the check only connects

    // Without a connection a download gives up at once.
    EXPECT_FALSE(util.DownloadFile(server.url(), TestProgramFolder() + "x.bin"));
}

TEST_F(Http, ABusyModemIsOfflineForTheAsyncGetOnly) {
    // The probe returns true but sets the flags to 8: HttpGetAsync then answers "Offline" while
    // HttpGet still fetches.
    CCommonUtil::SetConnectionProbe([](quint32* flags) {
        *flags = 8;
        return true;
    });
    server.setReply(reply(200, "fresh"));
    EXPECT_EQ(util.HttpGetAsync(server.url(), 0, 1000), "Offline");
    EXPECT_EQ(util.HttpGet(server.url(), 0), "fresh");
}

TEST_F(Http, PostSendsTheExactBodyAndAnswersOnlyFor200) {
    // A form whose values hold code-page-936 bytes: every byte goes out, none is cut.
    const QByteArray body =
        "action=sendEmail&name=" + CCodePage::ToCP936(QString::fromUtf8("张三"));
    struct Case {
        HttpReply r;
        int result;
        QString reply;
    };
    const Case cases[] = {
        {reply(200, QString::fromUtf8("<r>成功</r>").toUtf8()), 1,
         QString::fromUtf8("<r>成功</r>")},
        {reply(200, ""), 1, ""},
        {reply(200, "ok", HttpReply::Chunked), 1, "ok"},
        {reply(404, "missing"), 0, "unchanged"},
        {reply(500, "broken"), 0, "unchanged"},
        {reply(302, "moved"), 0, "unchanged"},
    };
    for (const Case& c : cases) {
        server.setReply(c.r);
        QString out = "unchanged";
        EXPECT_EQ(
            util.HttpPost("127.0.0.1", "/log/upload.php?t=1", body, &out, false, server.port()),
            c.result);
        EXPECT_EQ(out, c.reply);
    }
    const HttpRequest r = server.requests().value(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/log/upload.php?t=1");
    EXPECT_EQ(r.body, body);
    // The body arrives byte for byte, and Content-Length counts its bytes, not its characters.
    EXPECT_EQ(r.header("Content-Length").toInt(), body.size());
    EXPECT_EQ(r.header("Accept-Language"), "zh-cn,en-us;q=0.5");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(r.header("Proxy-Connection"), "Keep-Alive");
    // With no Expect header, the server is never asked for a 100 Continue before the body.
    EXPECT_FALSE(r.hasHeader("Expect"));
}

TEST_F(Http, PostKeepsAtMost256KiBOfReply) {
    server.setReply(reply(200, QByteArray(300000, 'r')));
    QString out;
    // A reply over the limit still counts as success, but only 262144 characters, 256 × 1024, of
    // the 300000 sent are kept.
    EXPECT_EQ(util.HttpPost("127.0.0.1", "/big", "a=1", &out, false, server.port()), 1);
    EXPECT_EQ(out.size(), 262144);
}

TEST_F(Http, PostFailsWithoutAServer) {
    QString out = "unchanged";
    EXPECT_EQ(util.HttpPost("127.0.0.1", "/x", "a=1", &out, false, LocalHttpServer::closedPort()),
              0);
    EXPECT_EQ(out, "unchanged");
    HttpReply dropped;
    dropped.drop = true;
    server.setReply(dropped);
    // A server that drops the connection fails the post just as a closed port does, and the output
    // stays untouched both times.
    EXPECT_EQ(util.HttpPost("127.0.0.1", "/x", "a=1", &out, false, server.port()), 0);
    EXPECT_EQ(out, "unchanged");
}

TEST(HttpsClient, PeerCertificateAndHostNameAreVerified) {
    CCommonUtil::SetConnectionProbe([](quint32* flags) {
        *flags = 2;
        return true;
    });
    auto setCa = [](const QString& file) { setNetworkKey("ExtraCaFile", file); };
    CCommonUtil util;
    QString out;

    LocalHttpServer good;
    ASSERT_TRUE(good.start(kTls + "localhost.pem", kTls + "localhost.key"));
    good.setReply(reply(200, "secure answer"));

    // An authority the system does not know: refused.
    setCa({});
    // With no extra authority the test server's issuer is unknown, so both the post and the GET
    // fail.
    EXPECT_EQ(util.HttpsPost("127.0.0.1", good.port(), "/api", "a=1", &out), 0);
    EXPECT_EQ(util.HttpGet(good.url("/v.xml"), 0), "Error");

    // The extra authority of the settings makes the same server trusted.
    setCa(kTls + "ca.pem");
    // The same util object now succeeds, so ExtraCaFile is read at each call rather than once.
    EXPECT_EQ(util.HttpsPost("127.0.0.1", good.port(), "/api", "a=1", &out), 1);
    EXPECT_EQ(out, "secure answer");
    EXPECT_EQ(util.HttpGet(good.url("/v.xml"), 0), "secure answer");
    // A generous time-out: a TLS handshake on a loaded test machine may take seconds.
    EXPECT_EQ(util.HttpGetAsync(good.url("/v.xml"), 0, 15000), "secure answer");
    ASSERT_FALSE(good.requests().isEmpty());
    // The first request recorded is the post, and its body passed through TLS intact.
    EXPECT_EQ(good.requests().first().body, "a=1");

    // A trusted certificate for another host name: refused.
    LocalHttpServer other;
    ASSERT_TRUE(other.start(kTls + "wronghost.pem", kTls + "wronghost.key"));
    other.setReply(reply(200, "should not be read"));
    out = "unchanged";
    EXPECT_EQ(util.HttpsPost("127.0.0.1", other.port(), "/api", "a=1", &out), 0);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(util.HttpGet(other.url("/v.xml"), 0), "Error");
    // No request was recorded because the handshake failed before anything was sent.
    EXPECT_TRUE(other.requests().isEmpty());

    // Restores the setting and the probe by hand, since this test has no fixture to do it.
    setCa({});
    CCommonUtil::SetConnectionProbe(nullptr);
}

TEST(HttpsClient, RedirectsNeverLeaveHttps) {
    CCommonUtil::SetConnectionProbe([](quint32* flags) {
        *flags = 2;
        return true;
    });
    setNetworkKey("ExtraCaFile", kTls + "ca.pem");
    LocalHttpServer plain;
    ASSERT_TRUE(plain.start());
    plain.setReply(reply(200, "plain answer"));
    LocalHttpServer secure;
    ASSERT_TRUE(secure.start(kTls + "localhost.pem", kTls + "localhost.key"));
    const QByteArray toPlain = plain.url("/v.xml").toUtf8();
    const QByteArray toSecure = secure.url("/same.xml").toUtf8();
    // /same.xml answers directly; /down redirects to the plain-http server, and any other target
    // redirects to /same.xml on this https server.
    secure.setHandler([&](const HttpRequest& req) {
        if (req.target == "/same.xml") return reply(200, "secure answer");
        HttpReply r = reply(302, "moved");
        r.headers.append(
            qMakePair(QByteArray("Location"), req.target == "/down" ? toPlain : toSecure));
        return r;
    });
    CCommonUtil util;
    TestFolder dir;
    EXPECT_EQ(util.HttpGet(secure.url("/down"), 0), "Error");
    EXPECT_EQ(util.HttpGetAsync(secure.url("/down"), 0, 3000), "Error");
    EXPECT_FALSE(util.DownloadFile(secure.url("/down"), dir.file("v.xml")));
    EXPECT_FALSE(QFile::exists(dir.file("v.xml")));
    // A redirect from https to plain http fails for all three calls: the download creates no file,
    // and the plain server never sees a request.
    EXPECT_TRUE(plain.requests().isEmpty());
    // Staying on https is fine.
    EXPECT_EQ(util.HttpGet(secure.url("/up"), 0), "secure answer");
    setNetworkKey("ExtraCaFile", {});
    CCommonUtil::SetConnectionProbe(nullptr);
}

TEST_F(Http, DownloadReplacesTheFileOnlyWithAWholeReply) {
    TestFolder dir;
    const QString target = dir.file("setup.bin");
    ASSERT_TRUE(dir.write("setup.bin", "old contents"));

    const QByteArray payload(70000, 'p');
    server.setReply(reply(200, payload));
    EXPECT_TRUE(util.DownloadFile(server.url("/setup.bin"), target));
    // The whole 70000-byte body replaces the old contents.
    EXPECT_EQ(dir.read("setup.bin"), payload);

    ASSERT_TRUE(dir.write("setup.bin", "old contents"));
    HttpReply cut = reply(200, "partial");
    cut.declaredLength = 5000;
    HttpReply dropped;
    dropped.drop = true;
    // Each failure leaves the old contents in place, so the target is replaced only after a whole
    // 200 reply has arrived.
    for (const HttpReply& r : {reply(404, "missing"), reply(500, "err"), cut, dropped}) {
        server.setReply(r);
        EXPECT_FALSE(util.DownloadFile(server.url("/setup.bin"), target)) << r.status;
        EXPECT_EQ(dir.read("setup.bin"), "old contents") << r.status;
    }

    server.setReply(reply(200, ""));
    // An empty 200 still counts as a whole reply and creates the file.
    EXPECT_TRUE(util.DownloadFile(server.url("/empty"), dir.file("empty.bin")));
    EXPECT_TRUE(QFile::exists(dir.file("empty.bin")));
    // A target whose folder does not exist fails; the missing folders are not created.
    EXPECT_FALSE(util.DownloadFile(server.url("/x"), dir.file("no/such/folder/x.bin")));
}

TEST_F(Http, AWorkerCanStopARunningRequest) {
    HttpReply slow = reply(200, "late");
    slow.delayMs = 60000;
    server.setReply(slow);
    std::atomic<bool> stop{false};
    // The client watches this atomic flag during the call, so another thread raising it makes the
    // blocking GET return "Error".
    util.SetAbortFlag(&stop);
    std::thread raiser([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(util.HttpGet(server.url(), 0), "Error");
    EXPECT_LT(clock.elapsed(), slow.delayMs) << "stopped before the reply came";
    raiser.join();
    // Cleared before stop goes out of scope, since the client was given its address.
    util.SetAbortFlag(nullptr);
}
