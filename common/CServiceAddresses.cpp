/*
 * Reads the service addresses from the program folder's settings file and reduces each one to a
 * bare scheme, host and optional port. Read sends each key through ReadBase, which treats a
 * missing key differently from a present one. Only a missing key takes the fallback. A present key
 * always goes through CleanBase, and an empty result from CleanBase switches that service off.
 */
#include "CServiceAddresses.h"

#include <QUrl>

#include "CIniFile.h"

namespace {

QString ReadBase(const CIniFile& ini, const char* section, const char* key, const char* fallback) {
    const QString s = QLatin1String(section), k = QLatin1String(key);
    if (!ini.HasKey(s, k)) return QLatin1String(fallback);
    return CServiceAddresses::CleanBase(ini.GetString(s, k));
}

}  // namespace

QString CServiceAddresses::CleanBase(const QString& address) {
    const QString text = address.trimmed();
    if (text.isEmpty() || text.size() > 512 || text.contains(u'\n') || text.contains(u'\r'))
        return QString();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return QString();
    QString base = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    // port() is -1 when the address names no port, so only a port the text spells out is kept.
    if (url.port() > 0) base += u':' + QString::number(url.port());
    return base;
}

CServiceAddresses CServiceAddresses::Read(const QString& programDir) {
    QString dir = programDir;
    // An empty folder is left as it is, so the file name then resolves against the working folder.
    if (!dir.isEmpty() && !dir.endsWith(u'/')) dir += u'/';
    const CIniFile ini(dir + QStringLiteral("TQBMain.ini"));
    // A machine that must not reach the maker (a test run, a shop without a network) sets
    // TQB_NO_BUILTIN_SERVICES: then only the addresses the settings name are used.
    const bool builtIn = !qEnvironmentVariableIsSet("TQB_NO_BUILTIN_SERVICES");
    // With built-in addresses off the fallback is "", so a missing key leaves the service empty
    // just as a bad one does.
    const auto fallback = [builtIn](const char* address) { return builtIn ? address : ""; };
    CServiceAddresses a;
    a.download = ReadBase(ini, "SYSCONFIG", "UpgradeServer", fallback(kDefaultDownload));
    a.portal = ReadBase(ini, "NETWORK", "PortalServer", fallback(kDefaultPortal));
    a.log = ReadBase(ini, "NETWORK", "LogServer", fallback(kDefaultLog));
    a.status = ReadBase(ini, "NETWORK", "StatusServer", fallback(kDefaultStatus));
    return a;
}

QString CServiceAddresses::VersionUrl() const {
    if (download.isEmpty()) return QString();
    return download + QLatin1String(kVersionPath);
}
