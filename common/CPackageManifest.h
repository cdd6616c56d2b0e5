#pragma once

#include <QList>
#include <QString>

// The list of files a package installs, each with its size, SHA-256 and mode. scripts/package.sh
// writes it into the package as TQBManifest.txt:
//   TQB-PACKAGE 1
//   version 1.2.0.0
//   file <sha256> <size> <octal mode> <path relative to the program folder>
// An unpacked package is checked against it before anything in the program folder changes. A
// package made before packages carried a list is described from its unpacked files instead, and
// then needs TQBMain and upgrade as whole ELF files.
class CPackageManifest {
public:
    static constexpr const char* FileName = "TQBManifest.txt";

    struct Entry {
        QString path;
        QByteArray sha256;  // hexadecimal, lower case
        qint64 size = 0;
        int mode = 0644;
    };

    QString Version() const { return m_strVersion; }
    const QList<Entry>& Entries() const { return m_entries; }
    const Entry* Find(const QString& path) const;

    // Reads the list from its text. False (error set) when it is not a list of this kind or a
    // path is not one a package may install.
    bool Parse(const QByteArray& text, QString* error);
    // Describes an unpacked package: from its list when it has one (every file listed must be
    // there, whole, with its checksum; the listed modes are applied), else from its files.
    // Every file read is also flushed to the disk, so what is checked is what a power cut
    // leaves. False (error set for the user) when the package is not whole or not installable.
    bool ReadStaged(const QString& stagedDir, QString* error);

    // Whether a package may put a file at this path: a plain relative path that names none of
    // the owner's files (books, settings, logs, backups, the Upgrade folder).
    static bool IsInstallablePath(const QString& path);
    // The SHA-256 of a file in hexadecimal; empty when it cannot be read. With sync the file's
    // data are flushed to the disk as well.
    static QByteArray Sha256Of(const QString& path, bool sync = false);

private:
    bool CheckListed(const QString& stagedDir, QString* error);
    bool DescribeFiles(const QString& stagedDir, QString* error);

    QString m_strVersion;
    QList<Entry> m_entries;
};
