#pragma once

#include <QString>
#include <QStringList>

// The upgrade program's start: what its command line asks for, one running copy at a time,
// and the window.
class CUpgradeApp {
public:
    struct Arguments {
        QString versionUrl;     // an http or https address of the version description
        QString installerPath;  // a package to install (the installer mode)
    };
    // The first argument after the program: an address when it begins with "http://" or
    // "https://" (any letter case), otherwise the path of a package; blanks and line ends
    // around it are dropped.
    static Arguments ParseArguments(const QStringList& arguments);

    // For a start that finds the upgrade program of the folder running but cannot tell it to
    // show its window.
    static QString AlreadyRunningText(const QString& programDir);
    // For a start that finds something under the name of its lock in the program folder that it
    // can neither lock nor replace (a folder with files in it), given its path.
    static QString LockBlockedText(const QString& lockPath);

    // Runs the program; the exit code (1 when another copy runs that could not be told).
    static int Run(const QStringList& arguments);
};
