#pragma once

#include <QString>

#include "PlatformGlobal.h"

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
};
