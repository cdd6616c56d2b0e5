#pragma once

#include <QString>

// The first thing TQBMain does: an upgrade whose install was cut short (a killed upgrade
// program, a log-out, a power cut) is finished or undone before anything in the program folder
// is opened, so the program never runs in a folder that holds two versions. The log says what
// was done; the owner is told when the upgrade did not take place or the folder needs them.
class CInstallAtStart {
public:
    // False when the program must not start now (the owner was told): the upgrade program is
    // installing at this moment, or a new version's own files (the program, its libraries)
    // are not all in place.
    static bool Run(const QString& programDir);
};
