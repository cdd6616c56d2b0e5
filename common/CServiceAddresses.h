#pragma once

#include <QString>

// Where the maker's web services are, for the main program and the upgrade program alike: the
// download server (the version description and the packages), the API portal (login, logout,
// password retrieval), the log service (usage reports, used hours) and the status service (the
// offline mark), and the maker's web site that the upgrade window links to.
//
// Each address is "http(s)://host[:port]" and comes from TQBMain.ini in the program folder:
// [SYSCONFIG] UpgradeServer, [NETWORK] PortalServer, LogServer and StatusServer. A key that is
// not there gives the built-in address below; a key that is there but empty, or holds anything
// but a clean http(s) address, turns that service off (the call fails at once). With the
// environment variable TQB_NO_BUILTIN_SERVICES set there are no built-in addresses.
class CServiceAddresses {
public:
    static constexpr const char* kDefaultDownload = "https://download.veltranebrivo.example";
    static constexpr const char* kDefaultPortal = "https://portal.veltranebrivo.example";
    static constexpr const char* kDefaultLog = "https://log.veltranebrivo.example";
    static constexpr const char* kDefaultStatus = "https://status.veltranebrivo.example";
    static constexpr const char* kWebSite = "https://www.veltranebrivo.example/";
    static constexpr const char* kVersionPath = "/qln/mini/version.xml";

    QString portal, log, status, download;

    // The addresses of the program folder's settings (with or without a trailing '/').
    static CServiceAddresses Read(const QString& programDir);
    // "http(s)://host[:port]" without a trailing "/"; empty for anything else.
    static QString CleanBase(const QString& address);
    // The address of the version description on the download server; empty when it is off.
    QString VersionUrl() const;
};
