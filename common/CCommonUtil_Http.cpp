// The HTTP client over libcurl.
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <exception>
#include <mutex>

#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CZazizIva.h"

namespace {

// Bits of the flags word filled by the connection check; kStateModemBusy is never set by the
// default check here, so only a probe can report it.
constexpr quint32 kStateLan = 0x02;
constexpr quint32 kStateProxy = 0x04;
constexpr quint32 kStateModemBusy = 0x08;

// Sizes and times of the client.
constexpr qint64 kUnknownLengthCap = 32768;
// A POST reply is cut at 256 KiB (262144 bytes), and the cut part still counts as a reply.
constexpr qint64 kPostReplyCap = 262144;
// Connect time-outs in milliseconds: the probe before a GET, a plain GET's connect step, and a
// POST's connect step.
constexpr long kCheckConnectMs = 3000;
constexpr long kGetConnectMs = 50000;
constexpr long kPostConnectMs = 3000;
// curl's connect time includes the TLS handshake (and reading the certificate store), which the
// plain connection's 3 s was never meant to cover; a secure post gets this much more for it.
constexpr long kTlsHandshakeMs = 10000;

// The shared limits are read and written only under this mutex; limits() hands back a copy, so
// callers never hold the lock while a transfer runs.
std::mutex g_limitsMutex;
CCommonUtil::HttpLimits g_limits;

CCommonUtil::HttpLimits limits() {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_limits;
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

// Why a transfer failed, for the user.
QString failureText(CURLcode rc, long status, bool tooLarge) {
    // The checks run in order: an oversized reply first, then specific curl codes, then no HTTP
    // answer at all, then a generic text carrying the curl code.
    if (tooLarge) return QString::fromUtf8("服务器回复过大");
    if (rc == CURLE_OPERATION_TIMEDOUT) return QString::fromUtf8("网络超时");
    if (rc == CURLE_UNSUPPORTED_PROTOCOL)
        return QString::fromUtf8("服务器转向了不安全或不支持的地址");
    if (rc == CURLE_ABORTED_BY_CALLBACK) return QString::fromUtf8("请求已取消");
    if (rc == CURLE_PARTIAL_FILE) return QString::fromUtf8("回复不完整");
    // A status of 0 means no HTTP answer was received, as with a refused or unresolved connection.
    if (status == 0) return QString::fromUtf8("无法连接服务器");
    return QString::fromUtf8("网络读取数据出错（错误码 %1）").arg(int(rc));
}

QString statusText(long status) {
    return QString::fromUtf8("服务器返回错误（HTTP %1）").arg(status);
}

// GET and POST send different User-Agent headers.
const char kGetUserAgent[] = "Mozilla/4.0 (Compatible; MSIE 6.0;)";
const char kPostUserAgent[] = "TQBMain";

std::mutex g_probeMutex;
CCommonUtil::ConnectionProbe g_probe;

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// call_once runs libcurl's global set-up exactly once, even when threads race, before any easy
// handle is made.
void ensureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct NetworkSettings {
    QString checkUrl;
    QString caFile;
};

// The settings file is read again on every call, so a change to it takes effect on the next
// request. A relative ExtraCaFile is joined onto the program folder.
NetworkSettings readSettings() {
    const QString folder = CPlatform::ProgramFolder();
    CIniFile ini(folder + QStringLiteral("TQBMain.ini"));
    NetworkSettings s;
    s.checkUrl = ini.GetString(QStringLiteral("NETWORK"), QStringLiteral("ConnectCheckUrl"));
    s.caFile = ini.GetString(QStringLiteral("NETWORK"), QStringLiteral("ExtraCaFile"));
    if (!s.caFile.isEmpty() && !s.caFile.startsWith(u'/')) s.caFile = folder + s.caFile;
    return s;
}

// Where one request's reply goes: bytes up to a cap, or straight into a file.
struct Sink {
    CURL* curl = nullptr;
    QByteArray data;
    qint64 cap = -1;             // -1: no cap
    bool capFromLength = false;  // the cap is the declared length, set on the first bytes
    bool capped = false;         // reading stopped at the cap on purpose
    bool capIsError = false;     // a reply beyond the cap fails the call instead of being cut
    qint64 maxCap = -1;          // the most a declared length may make the cap
    QSaveFile* file = nullptr;   // a download: only a 200 answer is written
    bool fileFailed = false;
    qint64 written = 0;  // bytes of a download written so far
    const std::atomic<bool>* abort = nullptr;
    const CCommonUtil::ProgressHandler* progress = nullptr;  // a download's progress
};

// curl's write callback. Returning anything other than length makes curl end the transfer with
// CURLE_WRITE_ERROR, which is how both the download's status check and the cap stop it.
size_t onBytes(char* ptr, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t length = size * count;
    if (sink->file) {
        long status = 0;
        curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
        // The status is checked for every chunk; a non-200 answer stops at its first bytes, before
        // the file is opened, so an error page never reaches the file.
        if (status != 200) return 0;
        // The file opens lazily on the first accepted chunk.
        if (!sink->file->isOpen() && !sink->file->open(QIODevice::WriteOnly)) {
            sink->fileFailed = true;
            return 0;
        }
        if (sink->file->write(ptr, qint64(length)) != qint64(length)) {
            sink->fileFailed = true;
            return 0;
        }
        sink->written += qint64(length);
        return length;
    }
    // The cap is fixed once, on the first chunk: a declared length of 1000 with maxCap 500 gives
    // 500, and no declared length gives 32768, still held to maxCap.
    if (sink->capFromLength && sink->cap < 0) {
        curl_off_t declared = -1;
        curl_easy_getinfo(sink->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        sink->cap = declared > 0 ? qint64(declared) : kUnknownLengthCap;
        if (sink->maxCap >= 0 && sink->cap > sink->maxCap) sink->cap = sink->maxCap;
    }
    // With cap 100, 90 bytes held and a 20-byte chunk, 10 bytes are appended unless the overrun is
    // an error; then capped is set and the transfer stops.
    if (sink->cap >= 0) {
        const qint64 room = sink->cap - sink->data.size();
        if (qint64(length) > room) {
            if (!sink->capIsError) sink->data.append(ptr, qsizetype(room));
            sink->capped = true;
            return 0;  // stops the transfer; what fits is kept
        }
    }
    sink->data.append(ptr, qsizetype(length));
    return length;
}

// curl's transfer-info callback. A non-zero return ends the transfer with
// CURLE_ABORTED_BY_CALLBACK, so setting the abort flag cancels a transfer while it runs.
int onProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
    const auto* sink = static_cast<const Sink*>(user);
    if (sink->abort && sink->abort->load()) return 1;
    // Reports the bytes written to a download and curl's expected total, which curl gives as 0
    // while it is unknown.
    if (sink->progress && *sink->progress) (*sink->progress)(sink->written, qint64(total));
    return 0;
}

// The system's certificate authorities plus the extra file, as one PEM bundle.
QByteArray caBundleWithExtra(CURL* curl, const QString& extraFile) {
    QByteArray bundle;
    char* defaultFile = nullptr;
    // curl's built-in CA path is used when it has one, and otherwise a fixed system bundle path.
    curl_easy_getinfo(curl, CURLINFO_CAINFO, &defaultFile);
    const QString system =
        QString::fromLocal8Bit(defaultFile ? defaultFile : "/etc/ssl/certs/ca-certificates.crt");
    QFile sys(system);
    // The newline keeps the last system certificate apart from the first extra one. A file that
    // will not open is left out; if both fail, the bundle is empty.
    if (sys.open(QIODevice::ReadOnly)) bundle = sys.readAll() + '\n';
    QFile extra(extraFile);
    if (extra.open(QIODevice::ReadOnly)) bundle += extra.readAll();
    return bundle;
}

// One easy handle with its header list, cleaned up on every way out.
class Request {
public:
    // The handle is null when curl_easy_init fails; callers check handle() before using it.
    Request() {
        ensureCurl();
        m_curl = curl_easy_init();
    }
    ~Request() {
        if (m_curl) curl_easy_cleanup(m_curl);
        if (m_headers) curl_slist_free_all(m_headers);
    }
    // Copying is deleted, so each handle and header list is freed by exactly one object.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    CURL* handle() const { return m_curl; }
    // Headers pile up in the list and are attached only in perform(), so every addHeader must come
    // before perform.
    void addHeader(const char* line) { m_headers = curl_slist_append(m_headers, line); }

    // Options every request shares: where the bytes go, the abort flag, http and https only,
    // HTTP/1.1, and HTTPS that checks the peer's certificate and name.
    void prepare(const QString& url, Sink* sink, const std::atomic<bool>* abort) {
        // Blanks, control bytes and characters beyond ASCII go out percent-encoded as UTF-8;
        // every other byte, an existing "%XX" included, is sent exactly as given.
        m_url.clear();
        for (const char ch : url.toUtf8()) {
            const auto b = static_cast<unsigned char>(ch);
            // Each byte maps to two upper-case hex digits: a blank becomes %20, 0x0A becomes %0A,
            // and UTF-8 "é" (C3 A9) becomes %C3%A9.
            if (b <= 0x20 || b >= 0x7F)
                m_url += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
            else
                m_url += ch;
        }
        // onBytes reads the handle from the sink to ask for the response code and declared length.
        sink->curl = m_curl;
        sink->abort = abort;
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // What started secure stays secure: a redirect from https to http is refused.
        const bool secure = url.trimmed().startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
        // Only the given URL is checked for https, after trimming blanks.
        curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(m_curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &onBytes);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, sink);
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, sink);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Without ExtraCaFile, curl keeps its default trust store; with it, the combined bundle
        // replaces that store.
        const NetworkSettings settings = readSettings();
        if (!settings.caFile.isEmpty()) {
            m_caBundle = caBundleWithExtra(m_curl, settings.caFile);
            // CURL_BLOB_COPY makes curl take its own copy of the bytes.
            curl_blob blob{m_caBundle.data(), size_t(m_caBundle.size()), CURL_BLOB_COPY};
            curl_easy_setopt(m_curl, CURLOPT_CAINFO_BLOB, &blob);
        }
    }
    // A GET that follows redirects and takes any reply type, never a cached one.
    void prepareGet(const QString& url, Sink* sink, const std::atomic<bool>* abort) {
        // Sets the GET options, redirects (up to 10), and the no-cache and accept-all headers.
        prepare(url, sink, abort);
        addHeader("Accept: */*");
        addHeader("Pragma: no-cache");
        curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, 10L);
    }
    CURLcode perform() {
        if (m_headers) curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
        return curl_easy_perform(m_curl);
    }
    long status() const {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        return code;
    }
    // -1 when the reply declared no Content-Length.
    qint64 declaredLength() const {
        curl_off_t length = -1;
        curl_easy_getinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return qint64(length);
    }

private:
    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
    QByteArray m_url;
    QByteArray m_caBundle;
};

// A plain TCP connection to the host and port of the address, nothing sent.
bool canConnect(const QString& address, long timeoutMs) {
    // An empty or unparsable address, or one with no host, counts as unreachable without a
    // connection attempt.
    if (address.isEmpty()) return false;
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty()) return false;
    // The port comes from the address, else 443 for https and 80 for anything else; the connection
    // itself is always plain http, so no TLS handshake is made even on 443.
    const int port = url.port(url.scheme() == QStringLiteral("https") ? 443 : 80);
    QUrl tcp;
    tcp.setScheme(QStringLiteral("http"));
    tcp.setHost(url.host());
    tcp.setPort(port);
    tcp.setPath(QStringLiteral("/"));
    Request request;
    if (!request.handle()) return false;
    const QByteArray target = tcp.toString(QUrl::FullyEncoded).toUtf8();
    CURL* c = request.handle();
    curl_easy_setopt(c, CURLOPT_URL, target.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    // CONNECT_ONLY makes curl stop once the TCP connection is made, with no request sent.
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // At least 1 ms, since 0 would mean no time-out to curl.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, qMax(1L, timeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, qMax(1L, timeoutMs));
    return curl_easy_perform(c) == CURLE_OK;
}

// A UTF-8 reply ends at its first NUL byte, if it has one.
QString utf8UpToNul(const QByteArray& bytes) {
    // "ab\0cd" decodes as "ab".
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

// A non-zero ansi decodes through AnsiToText with no NUL cut; otherwise the reply is UTF-8 up to
// its first NUL.
QString decodeReply(CCommonUtil& util, const QByteArray& bytes, int ansi) {
    if (ansi) return util.AnsiToText(bytes);
    return utf8UpToNul(bytes);
}

// The LAN bit is set by any non-loopback interface that is up and running with an IPv4 or IPv6
// address; the proxy bit by any non-empty proxy variable. Only the LAN bit decides the result, so
// a proxy alone reads as not connected.
bool defaultConnectedState(quint32* flags) {
    quint32 state = 0;
    ifaddrs* list = nullptr;
    // When getifaddrs fails, only the proxy bits can be set.
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
            if (!(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
            const int family = a->ifa_addr->sa_family;
            if (family == AF_INET || family == AF_INET6) state |= kStateLan;
        }
        freeifaddrs(list);
    }
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (value && *value) state |= kStateProxy;
    }
    if (flags) *flags = state;
    return state & kStateLan;
}

}  // namespace

// The probe is copied under the lock and called after the lock is released, so a slow probe does
// not hold up SetConnectionProbe in another thread.
bool CCommonUtil::GetConnectedState(quint32* flags) {
    ConnectionProbe probe;
    {
        std::lock_guard<std::mutex> lock(g_probeMutex);
        probe = g_probe;
    }
    if (probe) return probe(flags);
    return defaultConnectedState(flags);
}

void CCommonUtil::SetConnectionProbe(ConnectionProbe probe) {
    std::lock_guard<std::mutex> lock(g_probeMutex);
    g_probe = std::move(probe);
}

// Connected by the interface check, the answer is true unless modemBusyIsOffline is set and the
// flags hold the busy bit alone. Otherwise a TCP connect to ConnectCheckUrl decides; an empty URL
// fails and is logged with the flags.
bool CCommonUtil::connectivityCheck(bool modemBusyIsOffline, long checkTimeoutMs) {
    quint32 flags = 0;
    const bool connected = GetConnectedState(&flags);
    if (connected) return !(modemBusyIsOffline && flags == kStateModemBusy);
    if (canConnect(readSettings().checkUrl, checkTimeoutMs)) return true;
    logLine(QString::fromUtf8("本地连接已断开！code = %1:").arg(flags));
    return false;
}

void CCommonUtil::SetHttpLimits(const HttpLimits& value) {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_limits = value;
}

CCommonUtil::HttpLimits CCommonUtil::GetHttpLimits() { return limits(); }

// Every outcome clears the too-large flag, so callers that report an oversized reply set it after
// this call. The result is true only for an empty error, which DownloadFile returns directly.
bool CCommonUtil::httpOutcome(long status, const QString& error) {
    m_lLastHttpStatus = status;
    m_bLastReplyTooLarge = false;
    m_strLastHttpError = error;
    return error.isEmpty();
}

// Gives the decoded reply, or the kHttpOffline or kHttpError marker with the reason kept in the
// last-error fields.
QString CCommonUtil::HttpGetAsync(const QString& url, int ansi, quint32 timeoutMs) {
    // The time-out is held to 1..0x7FFFFFFF so it fits a 32-bit long, and 0 becomes 1.
    const long timeout = long(qBound<quint32>(1, timeoutMs, 0x7FFFFFFF));
    httpOutcome(0, QString());
    try {
        // The probe also uses the caller's time-out, limited to 3 s.
        if (!connectivityCheck(true, qMin(timeout, kCheckConnectMs))) {
            httpOutcome(0, QString::fromUtf8("网络未连接"));
            return QString::fromLatin1(kHttpOffline);
        }
        Request request;
        if (!request.handle()) {
            httpOutcome(0, QString::fromUtf8("无法发出请求"));
            return QString::fromLatin1(kHttpError);
        }
        Sink sink;
        // A reply with no declared length is cut at 32768 bytes, or at the reply cap if that is
        // smaller, and the cut reply still counts as success; a declared length over the cap is
        // rejected below.
        sink.capFromLength = true;
        sink.maxCap = limits().replyCap;
        request.prepareGet(url, &sink, m_pAbort);
        CURL* c = request.handle();
        curl_easy_setopt(c, CURLOPT_USERAGENT, kGetUserAgent);
        // The caller's time-out bounds the whole request, not each step of it.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout);
        const CURLcode rc = request.perform();
        const long status = request.status();
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.capped)) {
            const bool answered = status != 0;
            if (rc == CURLE_OPERATION_TIMEDOUT && !answered)
                logLine(QString::fromUtf8("InternetOpenUrl: 网络超时!"));
            else if (rc == CURLE_OPERATION_TIMEDOUT)
                logLine(QString::fromUtf8("网络读取数据出错!错误码=%1.").arg(int(rc)));
            else
                logLine(QString::fromUtf8("网络读取数据出错，!错误码=%1.").arg(int(rc)));
            httpOutcome(status, failureText(rc, status, false));
            return QString::fromLatin1(kHttpError);
        }
        // An error page is no reply: the caller must not take it for the data it asked for.
        if (!isSuccess(status)) {
            httpOutcome(status, statusText(status));
            return QString::fromLatin1(kHttpError);
        }
        // Only a declared length of 0 is refused here; an undeclared length (-1) passes.
        if (request.declaredLength() == 0) {
            httpOutcome(status, QString::fromUtf8("服务器回复为空"));
            return QString::fromLatin1(kHttpError);
        }
        if (sink.maxCap >= 0 && request.declaredLength() > sink.maxCap) {
            httpOutcome(status, failureText(CURLE_OK, status, true));
            m_bLastReplyTooLarge = true;
            return QString::fromLatin1(kHttpError);
        }
        httpOutcome(status, QString());
        return decodeReply(*this, sink.data, ansi);
    } catch (const std::exception& e) {
        logLine(QString::fromUtf8("HttpPostAndResponeAsync: 异常. url: %1 %2")
                    .arg(url, QString::fromLocal8Bit(e.what())));
        httpOutcome(0, QString::fromUtf8("请求异常"));
        return QString::fromLatin1(kHttpError);
    }
}

// Unlike the async form, an overrun of the reply cap fails the call and sets the too-large flag
// instead of cutting the reply.
QString CCommonUtil::HttpGet(const QString& url, int ansi) {
    httpOutcome(0, QString());
    try {
        if (!connectivityCheck(false, kCheckConnectMs)) {
            httpOutcome(0, QString::fromUtf8("网络未连接"));
            return QString::fromLatin1(kHttpOffline);
        }
        Request request;
        if (!request.handle()) {
            logLine(QStringLiteral("InternetOpen()\r\n"));
            httpOutcome(0, QString::fromUtf8("无法发出请求"));
            return QString::fromLatin1(kHttpError);
        }
        const HttpLimits bounds = limits();
        Sink sink;
        // A replyCap of -1 leaves the reply uncapped.
        sink.cap = bounds.replyCap;
        sink.capIsError = true;
        request.prepareGet(url, &sink, m_pAbort);
        CURL* c = request.handle();
        curl_easy_setopt(c, CURLOPT_USERAGENT, kGetUserAgent);
        // A server that answers slowly, or trickles its reply, cannot hold the caller longer
        // than the service time-out.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, qMin(kGetConnectMs, bounds.serviceTotalMs));
        // The whole request, not only the connect step, ends at serviceTotalMs.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, bounds.serviceTotalMs);
        const CURLcode rc = request.perform();
        const long status = request.status();
        if (rc != CURLE_OK) {
            if (status == 0)
                logLine(QStringLiteral("InternetOpenUrl()\r\n") + url);
            else
                logLine(QStringLiteral("InternetReadFile()\r\n") + url);
            httpOutcome(status, failureText(rc, status, sink.capped));
            // Set after httpOutcome, which clears the flag.
            m_bLastReplyTooLarge = sink.capped;
            return QString::fromLatin1(kHttpError);
        }
        if (!isSuccess(status)) {
            logLine(QStringLiteral("HttpGet %1\r\n").arg(status) + url);
            httpOutcome(status, statusText(status));
            return QString::fromLatin1(kHttpError);
        }
        httpOutcome(status, QString());
        return decodeReply(*this, sink.data, ansi);
    } catch (const std::exception&) {
        logLine(QString::fromUtf8("HttpPostAndRespone: 异常."));
        httpOutcome(0, QString::fromUtf8("请求异常"));
        return QString::fromLatin1(kHttpError);
    }
}

// Returns 1 on a 200 reply and 0 on any failure, with the reason in the last-error fields.
int CCommonUtil::HttpsPost(const QString& host, quint16 port, const QString& path,
                           const QByteArray& body, QString* reply) {
    return postForm(host, port, path, body, reply, true);
}

int CCommonUtil::HttpPost(const QString& host, const QString& path, const QByteArray& body,
                          QString* reply, bool secure, quint16 port) {
    // A secure post always goes to port 443, whatever port is passed.
    return postForm(host, secure ? quint16(443) : port, path, body, reply, secure);
}

int CCommonUtil::postForm(const QString& host, quint16 port, const QString& path,
                          const QByteArray& body, QString* reply, bool secure) {
    httpOutcome(0, QString());
    QUrl url;
    url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    const QString fullPath = path.startsWith(u'/') ? path : u'/' + path;
    QString address = url.toString(QUrl::FullyEncoded);
    if (address.endsWith(u'/')) address.chop(1);
    address += fullPath;

    Request request;
    // An empty host fails here, after the handle is made.
    if (!request.handle() || host.isEmpty()) {
        httpOutcome(0, QString::fromUtf8("无法发出请求"));
        return 0;
    }
    Sink sink;
    // A reply over 256 KiB is cut and still accepted, since the capped write error passes the
    // check below.
    sink.cap = kPostReplyCap;
    request.prepare(address, &sink, m_pAbort);
    CURL* c = request.handle();
    request.addHeader("Accept-Language: zh-cn,en-us;q=0.5");
    request.addHeader("Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
    request.addHeader("Proxy-Connection: Keep-Alive");
    request.addHeader("Expect:");  // the body goes out at once, never after a 100 answer
    curl_easy_setopt(c, CURLOPT_USERAGENT, kPostUserAgent);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body's own bytes and count: nothing converted, nothing cut.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    // curl reads the body from this pointer during perform, so body must stay unchanged until
    // then; the explicit size lets NUL bytes through.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.constData());
    const long serviceTotalMs = limits().serviceTotalMs;
    // With the default 3 s connect and 10 s for TLS, a secure post gets 13 s to connect unless
    // serviceTotalMs is smaller.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     secure ? qMin(kPostConnectMs + kTlsHandshakeMs, serviceTotalMs)
                            : kPostConnectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, serviceTotalMs);
    const CURLcode rc = request.perform();
    const long status = request.status();
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.capped)) {
        httpOutcome(status, failureText(rc, status, false));
        return 0;
    }
    // Only 200 counts as success here, not any other 2xx status.
    if (status != 200) {
        httpOutcome(status, statusText(status));
        return 0;
    }
    if (reply) *reply = utf8UpToNul(sink.data);
    httpOutcome(status, QString());
    return 1;
}

// On any early return the QSaveFile is never committed, and its temporary file is discarded, so
// the target keeps its old contents.
bool CCommonUtil::DownloadFile(const QString& url, const QString& path) {
    httpOutcome(0, QString());
    quint32 flags = 0;
    GetConnectedState(&flags);
    // Flags of 0 mean neither a LAN nor a proxy; a proxy alone is enough to try.
    if (flags == 0) return httpOutcome(0, QString::fromUtf8("网络未连接"));
    if (path.isEmpty()) return httpOutcome(0, QString::fromUtf8("没有指定保存位置"));
    Request request;
    if (!request.handle()) return httpOutcome(0, QString::fromUtf8("无法发出请求"));
    // The bytes go to a temporary file beside the target; only a complete reply replaces it.
    QSaveFile file(path);
    Sink sink;
    // The sink writes into the save file and reports progress through m_progress.
    sink.file = &file;
    sink.progress = &m_progress;
    request.prepareGet(url, &sink, m_pAbort);
    CURL* c = request.handle();
    const HttpLimits bounds = limits();
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, qMin(kGetConnectMs, bounds.downloadTotalMs));
    // curl ends the transfer when fewer than downloadLowSpeedBytes per second arrive for
    // downloadLowSpeedSeconds in a row.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, bounds.downloadLowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, bounds.downloadLowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, bounds.downloadTotalMs);
    const CURLcode rc = request.perform();
    const long status = request.status();
    // A file error is checked first, since it also shows up as a curl write error.
    if (sink.fileFailed)
        return httpOutcome(status, QString::fromUtf8("无法写入文件：%1").arg(path));
    // An error page stops the transfer at its first bytes; the status says more than that stop.
    if (status != 0 && status != 200) return httpOutcome(status, statusText(status));
    // Past the status check, status is 0 or 200, so a curl error here is a connection failure or a
    // broken 200 transfer.
    if (rc != CURLE_OK) return httpOutcome(status, failureText(rc, status, false));
    if (status != 200) return httpOutcome(status, statusText(status));
    // A reply with a declared length must match the bytes written exactly; an undeclared length
    // (-1) skips this check.
    const qint64 declared = request.declaredLength();
    if (declared >= 0 && declared != sink.written)
        return httpOutcome(status, QString::fromUtf8("回复不完整"));
    // An empty 200 reply never reached the sink; it still makes an empty file.
    if (!file.isOpen() && !file.open(QIODevice::WriteOnly))
        return httpOutcome(status, QString::fromUtf8("无法写入文件：%1").arg(path));
    // Only commit puts the completed file in place of the target.
    if (!file.commit()) return httpOutcome(status, QString::fromUtf8("无法写入文件：%1").arg(path));
    return httpOutcome(status, QString());
}
