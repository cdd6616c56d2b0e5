#pragma once

#include <QString>

// Runs a downloaded installer package (the self-extracting package the build makes) into the
// program folder, detached from the caller, which is about to end. A package is only ever run
// from a plain file name inside the given folder.
class CPackageRunner {
public:
    // True when name is a plain file name (no separators, no "..", no control characters)
    // ending in one of the package extensions (".sh", ".run", ".exe").
    static bool IsPackageFileName(const QString& name);
    // Starts folder/name with the options that unpack it into programFolder; false when the
    // name is not a package name, the file is missing or the start failed.
    static bool StartPackage(const QString& folder, const QString& name,
                             const QString& programFolder);
};
