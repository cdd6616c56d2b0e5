/*
 * Builds the form and XML bodies for the maker's services and sends them through CCommonUtil,
 * reading the addresses from CServiceAddresses. Each public request first checks its guid and
 * address. It then sends one request through post or HttpGet, passing on the abort flag, and turns
 * the reply into 1/0 or true/false by a fixed text test. Portal requests add a fresh update number
 * and the ClientInfo XML, and GetPortalReturnCode reads their replies. The portal and user-info
 * bodies go through narrowBody, so they leave as CP936 bytes of at most kBodyLimit.
 */
#include "CServiceClient.h"

#include <QUrl>

#include "CCodePage.h"
#include "CCommonUtil.h"
#include "CXmlDoc.h"

namespace {

// The body as the services read it: one byte per character, never more than the limit.
QByteArray narrowBody(const QString& text) {
    QByteArray bytes = CCodePage::ToCP936(text);
    // Longer bodies lose their tail: 9000 bytes after conversion become the first 8191.
    if (bytes.size() > CServiceClient::kBodyLimit) bytes.truncate(CServiceClient::kBodyLimit);
    return bytes;
}

}  // namespace

CServiceClient::Addresses CServiceClient::ReadAddresses(const QString& folder) {
    // An empty folder falls back to the running program's folder.
    return CServiceAddresses::Read(folder.isEmpty() ? CCommonUtil().GetExeDir() : folder);
}

QString CServiceClient::ClientInfo(const QString& guid) const {
    // A version set by SetProgramVersion wins over the file version of the running program.
    const QString version = m_strVersion.isEmpty() ? CCommonUtil().GetFileVersion() : m_strVersion;
    // The guid becomes the signature element, and every value is inserted as it is, without XML
    // escaping.
    return QStringLiteral("<?xml version='1.0' encoding='utf-8'?>") +
           QStringLiteral("<clientInfo><gAppCode>%1</gAppCode>").arg(QLatin1String(kProductCode)) +
           QStringLiteral("<gMainVersion>%1</gMainVersion>").arg(QLatin1String(kProductVersion)) +
           QStringLiteral("<gSubVersion>%1</gSubVersion>").arg(version) +
           QStringLiteral("<signature>%1</signature>").arg(guid) + QStringLiteral("</clientInfo>");
}

QByteArray CServiceClient::PortalBody(const QString& action, const QString& updateNumber,
                                      const QString& clientInfo) {
    return narrowBody(QStringLiteral("action=%1&updateNumber=%2&clientInfo=%3")
                          .arg(action, updateNumber, clientInfo));
}

QByteArray CServiceClient::LogBody(const QString& guid, const QString& text) {
    // This body is not narrowed: it goes out as UTF-8 at any length.
    return QStringLiteral("guid=%1&text=%2").arg(guid, text).toUtf8();
}

QByteArray CServiceClient::UserInfoBody(const QString& guid, const QString& prodType,
                                        const QString& email, const QString& contact) {
    CCommonUtil util;
    // Only prodType and contact are URL-encoded, from their UTF-8 bytes. The guid and email go in
    // unchanged, and the product code is wrapped in single quotes.
    return narrowBody(QStringLiteral("guid=%1&prodType=%2&email=%3&contact=%4&appcode='%5'")
                          .arg(guid, util.UrlEncode(prodType.toUtf8().toStdString()), email,
                               util.UrlEncode(contact.toUtf8().toStdString()),
                               QLatin1String(kProductCode)));
}

bool CServiceClient::post(const QString& base, const QString& path, const QByteArray& body,
                          QString* reply) {
    // An empty base fails at once, without any request.
    if (base.isEmpty()) return false;
    const QUrl url(base);
    CCommonUtil util;
    util.SetAbortFlag(m_pAbort);
    const bool secure = url.scheme() == QStringLiteral("https");
    const auto port = quint16(url.port(secure ? 443 : 80));
    // Success is only the client's result 1; any other result, an abort included, is false.
    if (secure) return util.HttpsPost(url.host(), port, path, body, reply) == 1;
    return util.HttpPost(url.host(), path, body, reply, false, port) == 1;
}

int CServiceClient::portalRequest(const QString& action, const QString& guid) {
    if (guid.isEmpty()) return 0;
    // Every request carries a freshly generated GUID text as its update number.
    const QByteArray body = PortalBody(action, CCommonUtil().NewGuidText(), ClientInfo(guid));
    QString reply;
    if (!post(m_addr.portal, QStringLiteral("/api/portal.do?"), body, &reply)) return 0;
    // A returnCode of "0" is success. An absent element or a reply that is not XML gives an empty
    // string, and so 0.
    return GetPortalReturnCode(reply) == QStringLiteral("0") ? 1 : 0;
}

int CServiceClient::qlnLoginOn(const QString& guid) {
    return portalRequest(QStringLiteral("client.login"), guid);
}

int CServiceClient::qlnLoginOff(const QString& guid) {
    return portalRequest(QStringLiteral("client.logout"), guid);
}

int CServiceClient::qlnLogPost(const QString& guid, const QString& text) {
    if (guid.isEmpty()) return 0;
    QString reply;
    if (!post(m_addr.log, QStringLiteral("/log.do?"), LogBody(guid, text), &reply)) return 0;
    return reply.contains(QStringLiteral("#1#")) ? 1 : 0;
}

int CServiceClient::qlnUserInfoPost(const QString& guid, const QString& prodType,
                                    const QString& email, const QString& contact) {
    if (guid.isEmpty()) return 0;
    QString reply;
    // The post's result is not checked here, so the reply alone decides. When post returns at once
    // on an empty base, the reply stays empty and the result is 0.
    post(m_addr.log, QStringLiteral("/userInfoLog.do?"),
         UserInfoBody(guid, prodType, email, contact), &reply);
    return reply == QStringLiteral("0") ? 1 : 0;
}

bool CServiceClient::SendOfflineMark(const QString& guid) {
    if (guid.isEmpty() || m_addr.status.isEmpty()) return false;
    CCommonUtil util;
    util.SetAbortFlag(m_pAbort);
    // The guid is percent-encoded except for '-', '{' and '}', which stay literal, and the status
    // sent is always 0.
    const QString url =
        m_addr.status +
        QStringLiteral("/newqln/cLoginOrout?cm.guid=%1&cm.status=%2&cm.funcId=1024")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(guid, "-{}")), QStringLiteral("0"));
    const QString reply = util.HttpGet(url, 0);
    // Any reply other than the two error markers counts as answered, whatever its content.
    return reply != QLatin1String(CCommonUtil::kHttpError) &&
           reply != QLatin1String(CCommonUtil::kHttpOffline);
}

QString CServiceClient::VersionDescriptionUrl() const { return m_addr.VersionUrl(); }

QString CServiceClient::FetchVersionDescription() {
    const QString url = VersionDescriptionUrl();
    // An unset address returns the same marker as a failed request, so callers need only one test.
    if (url.isEmpty()) return QLatin1String(CCommonUtil::kHttpError);
    CCommonUtil util;
    util.SetAbortFlag(m_pAbort);
    return util.HttpGet(url, 0);
}

QString GetPortalReturnCode(const QString& reply) {
    // A blank or whitespace-only reply returns before any parsing.
    if (reply.trimmed().isEmpty()) return QString();
    CXmlDoc doc;
    doc.LoadFromText(reply);
    // From the document start the search runs over the root's children.
    if (!doc.FindNextElement(u"returnCode")) return QString();
    return doc.GetElementText();
}
