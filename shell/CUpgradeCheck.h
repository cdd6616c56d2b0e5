#pragma once

#include <QString>

// The user-interface half of the upgrade check: reading the version description, comparing
// versions, the kept package that the upgrade program downloaded earlier, and starting the
// upgrade program (over CVersionInfo and CUpgradePackage, which the upgrade program shares).
// No network here: the description comes from the worker.
class CUpgradeCheck {
public:
    struct VersionInfo {
        QString oldVersion, newVersion, fileName, link, description, buyUrl, sha256;
    };
    enum Outcome { kNothing, kAskInstallKept, kShowReminder };

    // The elements of the description (root / ver / ..., root / msg / buyurl); missing ones
    // read as empty.
    static VersionInfo Parse(const QString& xml);
    // The package's base name with the version put before its extension ("setup.sh" and
    // 1.0.3.12 give "setup1.0.3.12.sh"); empty when the name from the description is not a
    // plain file name of a package (separators, "..", control characters, another extension)
    // or the version is not a plain dotted number.
    static QString KeptPackageName(const VersionInfo& info);
    // 1 when the kept package is in folder/Upgrade, writable and not installed already; a
    // package that was installed (Upgrade/upgrade.ini [Options] install=1) is deleted.
    static int IsUpgradePackageReady(const QString& folder, const QString& packageName);
    // An address fit for the settings file: one line, http or https, at most 512 characters.
    static bool IsStorableUrl(const QString& text);

    // What to do for the running version and the description; stores a usable buyurl in
    // folder/TQBMain.ini [SYSCONFIG] BUYURL. packageName receives the kept package's name.
    // A kept package is offered only when its SHA-256 is the published one; one that differs
    // from a published checksum is removed.
    static Outcome Decide(const QString& folder, const QString& currentVersion,
                          const VersionInfo& info, QString* packageName);

    // Texts of the question and the reminder.
    static QString QuestionText();
    static QString ReminderText(const QString& newVersion);
    static QString ReminderTitle();

    // When the upgrade program of this program folder runs already it is asked to the front:
    // true.
    static bool RaiseUpgradeProgram();
    // Starts it with the description's address; false when it could not be started.
    static bool StartUpgradeProgram(const QString& folder, const QString& versionUrl);
    // Hands the kept package of folder/Upgrade to the upgrade program, which installs it once
    // the main program has ended.
    static bool OpenKeptPackage(const QString& folder, const QString& packageName);
};
