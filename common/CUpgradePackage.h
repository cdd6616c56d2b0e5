#pragma once

#include <QString>

// What the main program and the upgrade program share about an upgrade: how versions compare,
// where downloaded packages live and what they are called, the settings file beside them, and
// how a package is checked and installed.
//
// A package is the self-extracting ".sh" made by scripts/package.sh; it is installed while no
// main program runs (CUpgradeInstaller). Packages and the settings
// file upgrade.ini live in the folder "Upgrade" of the program folder (one spelling: the upgrade
// program itself is the file "upgrade" in the same folder).
class CUpgradePackage {
public:
    // The single-instance names of the main program and the upgrade program, each per program
    // folder (the main program finds its upgrade program whatever its window title says, and
    // installations in other folders never stand in each other's way).
    static constexpr const char* MainProgramGuid = "{4A7C19E2_6B30_4F85_A1D4_2E9C70B3F516}";
    static constexpr const char* UpgradeProgramGuid = "{C3E85A17_92D4_4B6E_8F01_5D7A2B9E4C68}";
    static constexpr const char* PackageExtension = ".sh";
    static constexpr const char* UpgradeProgramName = "upgrade";
    static constexpr const char* MainProgramName = "TQBMain";

    // 1 when a is newer than b, -1 when older, 0 when the same. Versions are compared part by
    // part as numbers ("1.0.10.0" is newer than "1.0.2.0"); a missing part counts as 0 and
    // anything after a part's leading digits is ignored.
    static int CompareVersion(const QString& a, const QString& b);
    // The "major.minor" of a version: the text before its second dot (the whole text when it
    // has fewer dots).
    static QString MajorMinor(const QString& version);

    // The folder "Upgrade" of the program folder, with a trailing '/'.
    static QString FolderOf(const QString& programDir);
    // Upgrade/upgrade.ini of the program folder.
    static QString SettingsFileOf(const QString& programDir);

    // The package's file name: the given file name when it is not empty, else the last segment
    // of the download address's path (no query, no fragment). Empty when the name is not a
    // plain file name (separators, "..", control characters) or lacks the package extension.
    static QString PackageName(const QString& fileName, const QString& link);
    // The name a postponed package is kept under: the package's own name when it carries the
    // version already ("TQBSetup1.0.3.12.sh"), else the version inserted before the extension
    // ("setup.sh" with 1.0.3.12 gives "setup1.0.3.12.sh"), so a kept package never passes for
    // another version's.
    static QString KeptName(const QString& packageName, const QString& version);

    // Whether a kept package can be offered for installation: 1 when Upgrade/<keptName> exists
    // and can be written (not read-only, not missing) and upgrade.ini's [Options] install is not
    // 1. A package marked as installed (install 1) is deleted and gives 0.
    static int IsPackageReady(const QString& programDir, const QString& keptName);

    // True when the text is a SHA-256 in hexadecimal (64 digits, any letter case, blanks around
    // it ignored).
    static bool IsSha256(const QString& text);
    // True when the file's SHA-256 is the expected one. A missing or unusable expectation never
    // matches: no package goes unchecked. error gets why not, for the user.
    static bool Sha256Matches(const QString& path, const QString& expectedHex, QString* error);

    // Installs the package into the program folder (CUpgradeInstaller: unpacked beside the
    // program files, checked whole, then put in place so that a cut at any moment leaves a
    // folder that starts); true once the new version is wholly in place. error gets a Chinese
    // text for the user otherwise.
    static bool RunPackage(const QString& packagePath, const QString& programDir, int timeoutMs,
                           QString* error);

    // Starts the upgrade program of the folder with one argument: the address of the version
    // description, or the path of a package to install. False (and error set) when it cannot
    // be started.
    static bool StartUpgradeProgram(const QString& programDir, const QString& argument,
                                    QString* error);
    // The address of the version description on the download server of CServiceAddresses;
    // empty when the settings turn that server off.
    static QString VersionUrl(const QString& programDir);
    // When an upgrade program runs already, asks it to come to the front and answers true;
    // false when none runs (the caller may then start one).
    static bool ShowRunningUpgradeProgram(const QString& programDir);
    // The single-instance name of the upgrade program of the program folder.
    static QString UpgradeServerName(const QString& programDir);
    // The main program's single-instance name for the program folder.
    static QString MainServerName(const QString& programDir);
};
