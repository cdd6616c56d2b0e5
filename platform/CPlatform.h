#pragma once

#include <QString>

#include "PlatformGlobal.h"

// Which file a path names: the device and the number of the file on it. Two paths (or one
// path at two moments) name the same file exactly when their identities are equal.
struct CFileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool IsValid() const { return inode != 0; }
    bool operator==(const CFileId&) const = default;
};

// Where the program lives and what version a binary carries.
class TQBPLATFORM_EXPORT CPlatform {
public:
    // The program folder with a trailing '/': the folder of the running executable, or the
    // folder named by the environment variable TQB_PROGRAM_DIR when it is set (tests run
    // each in a fresh folder of their own).
    static QString ProgramFolder();
    // The full path of the running executable.
    static QString ExecutablePath();
    // The four-part version embedded in a binary file ("1.1.0.0"), empty when the file
    // cannot be read or carries no version.
    static QString FileVersionOf(const QString& path);
    // The version this build was made with.
    static QString BuildVersion();
    // An existing file or folder for a path whose letter case may differ from the one on disk
    // (the program names some files in two spellings): the path itself when it exists, else the
    // first entry found by comparing each missing component without regard to case, else the
    // path unchanged. Backslashes are taken as '/'.
    static QString ResolvePathNoCase(const QString& path);
    // The identity of the file a path names now, links followed; invalid when there is none.
    static CFileId FileIdOf(const QString& path);
};
