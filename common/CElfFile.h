#pragma once

#include <QString>
#include <QStringList>

// What the installer needs to know of a program file or shared library before it puts it in
// place: whether the file is a whole ELF file (a file cut short while it was written lacks the
// tables at its end), and which libraries the dynamic loader will look for when it starts
// (DT_NEEDED) and under which name the library itself is known (DT_SONAME).
class CElfFile {
public:
    // Reads the file's headers. False when it is no ELF file or cannot be read; IsWhole() then
    // answers false as well.
    bool Read(const QString& path);

    // Every header, segment and section the file's own tables name lies within the file.
    bool IsWhole() const { return m_bWhole; }
    // The file names of the libraries it needs, in the order the loader looks for them.
    const QStringList& Needed() const { return m_needed; }
    QString SoName() const { return m_strSoName; }

    // True when the file starts like an ELF file (a file of the package that ought to be whole).
    static bool LooksLikeElf(const QString& path);

private:
    bool m_bWhole = false;
    QStringList m_needed;
    QString m_strSoName;
};
