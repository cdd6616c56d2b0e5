#pragma once

#include <QString>

// Installs a package into the program folder so that a cut at any moment (a killed process, a
// log-out, a power cut) leaves every program file wholly the old one or wholly the new one, and
// a folder whose TQBMain starts; the next start of TQBMain or upgrade then finishes or undoes
// the install. The owner's files are never touched.
//
// How: the package is unpacked into Upgrade/installing/new/ (the same file system), checked
// whole against its list of files, and the changes are written to Upgrade/installing/journal
// before the first of them, each with the checksum of the file it puts in. What would keep a
// file from going in is found before then: a folder on its way that may not be written refuses
// the install, and a file whose folder lies on another file system (a link to another disk) is
// first copied beside that folder's files. Each program file then goes in by one rename, in an
// order that the dynamic loader can start at every point: libraries carry their version in
// their names, so the new ones are added beside the old ones first; then the new upgrade
// replaces the old one (kept in Upgrade/installing/old/ until the end); then TQBMain, whose
// rename is the commit point. Before it a start undoes the install (the old upgrade back, the
// added libraries removed); after it a start finishes it (the data files, then the removal of
// the old libraries). An old TQBMain therefore never meets a newer library or data file, and a
// new one never misses one. One install or recovery runs at a time per folder: the Upgrade
// folder is locked (flock) for as long as it runs, also by the unpacking processes it starts.
// An install that can be neither finished nor undone (its record or its unpacked files damaged
// by hand) is given up, so that it keeps no start and no next install from running; the owner
// is told what is missing.
class CUpgradeInstaller {
public:
    // For tests only: with TQB_INSTALL_CUT_AT=n in the environment the process ends at once
    // (_exit with this code) before its n-th change of the program folder, counting from 1;
    // with TQB_INSTALL_CUT_KILL=1 as well, its whole process group is killed (SIGKILL).
    static constexpr int CutExitCode = 86;

    enum Outcome {
        Nothing,   // no install was left to finish or undo
        Finished,  // an install cut short after its commit point was finished
        Undone,    // an install cut short before its commit point was undone
        Busy,      // another process installs or recovers right now
        Failed     // an install was left, and could not be finished or undone
    };
    struct Recovery {
        Outcome outcome = Nothing;
        QString from;    // the version that was installed before
        QString to;      // the version the install brought
        QString error;   // what failed, naming the file
        QString advice;  // what the owner can do about it
        // Failed after the new main program went in: some of the new version's files may be
        // missing (a start tries again while they may still go in).
        bool committed = false;
        // The main program, its libraries, the upgrade program and the update scripts are in as
        // the install put them: the program may run although other files of its version are
        // missing.
        bool mainProgramWhole = true;
        // Failed after the commit because files are gone that no start can put in; installing
        // the package again does, in place of this install.
        bool lost = false;
    };

    // Installs the package (run as "sh <package> --prefix=<staging folder> --skip-license
    // --exclude-subdir"); true once the new version is wholly in place. An install left by an
    // earlier cut is finished or undone first. error gets a Chinese text for the user
    // otherwise; version gets the installed version.
    static bool Install(const QString& packagePath, const QString& programDir, int timeoutMs,
                        QString* error, QString* version = nullptr);

    // Finishes or undoes an install that was cut short, and clears what an unpacking cut
    // short left. Busy while an install runs (also one that has not changed anything yet).
    // Cheap when there is nothing: a look at the folder Upgrade and, when it is there, a
    // moment's lock. Writes what it did to the log.
    static Recovery Recover(const QString& programDir);
    // What the owner is told about a recovery; empty when there is nothing to tell (nothing
    // found, or an install that could simply be finished).
    static QString RecoveryText(const Recovery& recovery);

    // Upgrade/installing/ of the program folder.
    static QString WorkFolderOf(const QString& programDir);
};
