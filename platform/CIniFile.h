#pragma once

#include <QString>
#include <QStringList>

#include "PlatformGlobal.h"

// Private-profile files: "[section]" headers and "key=value" lines, sections and keys matched
// without regard to case, values trimmed of blanks and of one pair of surrounding quotes.
// A write changes only its own line (or adds it) and keeps every other line byte for byte,
// line ends and text that is not UTF-8 included; the file is replaced atomically. A file that
// exists but cannot be read is never written (that would lose its other keys). Files are
// UTF-8; a byte-order mark is accepted and kept.
class TQBPLATFORM_EXPORT CIniFile {
public:
    explicit CIniFile(const QString& fileName) : m_strFile(fileName) {}

    QString fileName() const { return m_strFile; }
    // The value, or the default when the section or key is missing.
    QString GetString(const QString& section, const QString& key,
                      const QString& def = QString()) const;
    // The leading integer of the value (0 when it is not a number), or the default when the
    // key is missing.
    int GetInt(const QString& section, const QString& key, int def = 0) const;
    bool HasKey(const QString& section, const QString& key) const;
    QStringList Keys(const QString& section) const;
    QStringList Sections() const;

    // Writes the value; false when the file cannot be read or written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInt(const QString& section, const QString& key, int value);
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

    // The Windows-style entry points, for code that speaks in those terms.
    static QString GetPrivateProfileString(const QString& section, const QString& key,
                                           const QString& def, const QString& file) {
        return CIniFile(file).GetString(section, key, def);
    }
    static int GetPrivateProfileInt(const QString& section, const QString& key, int def,
                                    const QString& file) {
        return CIniFile(file).GetInt(section, key, def);
    }
    static bool WritePrivateProfileString(const QString& section, const QString& key,
                                          const QString& value, const QString& file) {
        return CIniFile(file).WriteString(section, key, value);
    }

private:
    // The file's lines as text for the lookups, beside their own bytes for the write.
    struct Lines {
        QStringList lines;
        QList<QByteArray> raw;    // each line's bytes, its line end excluded
        QList<QByteArray> ends;   // each line's own line end ("" for a last line without one)
        QByteArray eol = "\r\n";  // the end of new lines: the file's first one
        bool bom = false;
        bool readable = true;  // false: the file exists but could not be read
        void set(int at, const QString& line);
        void insert(int at, const QString& line);
        void remove(int from, int to);
    };
    Lines read() const;
    bool write(const Lines& l) const;
    // Index of the section header line, -1 when absent; end receives the index after the
    // section's last line.
    static int findSection(const QStringList& lines, const QString& section, int* end);
    static int findKey(const QStringList& lines, int from, int to, const QString& key);
    static QString keyOf(const QString& line);
    static QString valueOf(const QString& line);
    QString m_strFile;
};
