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

    // Runs the program; the exit code.
    static int Run(const QStringList& arguments);
};
