#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

#include "CServiceAddresses.h"

// The maker's web services as the main program talks to them: the API portal (login and
// logout of the installation), the log service (usage reports and used hours), the status
// service (the offline mark) and the download server (the version description).
//
// Their base addresses are those of CServiceAddresses, which the upgrade program reads too:
// TQBMain.ini of the program folder, or the built-in ones. A service turned off there fails
// at once, so a machine without the services simply works on.
//
// Every method blocks for its request (bounded by the HTTP client's time-outs) and is meant
// for the network worker; none touches a database or a widget. A raised abort flag ends the
// running request at once.
class CServiceClient {
public:
    static constexpr const char* kProductCode = "Q4Q207Q511";
    static constexpr const char* kProductVersion = "1.0";
    static constexpr int kBodyLimit = 8191;  // bytes of a form body

    using Addresses = CServiceAddresses;
    // The addresses of the settings file in folder (the program folder when empty).
    static Addresses ReadAddresses(const QString& folder = QString());

    explicit CServiceClient(const Addresses& addresses) : m_addr(addresses) {}
    CServiceClient() : m_addr(ReadAddresses()) {}

    void SetAbortFlag(const std::atomic<bool>* flag) { m_pAbort = flag; }
    // The program's file version sent to the portal (the running program's when not set).
    void SetProgramVersion(const QString& version) { m_strVersion = version; }

    // Portal login and logout: 1 when the portal's returnCode is "0", else 0.
    int qlnLoginOn(const QString& guid);
    int qlnLoginOff(const QString& guid);
    // One usage report: 1 when the log service's reply holds "#1#".
    int qlnLogPost(const QString& guid, const QString& text);
    // Used hours and the like: 1 when the reply is exactly "0".
    int qlnUserInfoPost(const QString& guid, const QString& prodType, const QString& email,
                        const QString& contact);
    // The offline mark at the status service; true when the service answered.
    bool SendOfflineMark(const QString& guid);
    // The version description, or "Offline" / "Error" as the HTTP client gives them.
    QString FetchVersionDescription();
    QString VersionDescriptionUrl() const;

    // The bodies as they go out (also used by tests).
    QString ClientInfo(const QString& guid) const;
    static QByteArray PortalBody(const QString& action, const QString& updateNumber,
                                 const QString& clientInfo);
    static QByteArray LogBody(const QString& guid, const QString& text);
    static QByteArray UserInfoBody(const QString& guid, const QString& prodType,
                                   const QString& email, const QString& contact);

private:
    int portalRequest(const QString& action, const QString& guid);
    // Posts body to base + path; true with the reply when the server answered 200.
    bool post(const QString& base, const QString& path, const QByteArray& body, QString* reply);

    Addresses m_addr;
    QString m_strVersion;
    const std::atomic<bool>* m_pAbort = nullptr;
};

// The text of the returnCode element under the root of a portal reply; empty when there is
// none or the reply is not XML.
QString GetPortalReturnCode(const QString& reply);
