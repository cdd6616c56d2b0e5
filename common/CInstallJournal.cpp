/*
 * Turns an install record into text and back. ToText writes the header, the from and to lines, one
 * line per step (kind, checksum or "-", path) and the end line. Parse empties the record first and
 * takes only text with a known header and the end line, stopping at any unknown kind, malformed
 * checksum or path the package manifest does not allow. CommitPath gives the first commit step's
 * path.
 */
#include "CInstallJournal.h"

#include <iterator>

#include "CPackageManifest.h"

namespace {

constexpr const char* kHeader = "TQB-INSTALL 2";
// Written by installers before steps carried their checksums.
constexpr const char* kFirstHeader = "TQB-INSTALL 1";
// The record is written whole or not at all; the last line tells a whole one from one that a
// damaged disk gave back short.
constexpr const char* kEnd = "end";

// Indexed by Kind, so its order must stay that of the enum.
const char* const kKindNames[] = {"add", "swap", "commit", "move", "drop"};

// A SHA-256 in lower-case hexadecimal: 32 bytes, two digits each, so 64 characters.
bool IsChecksum(const QByteArray& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

QByteArray CInstallJournal::ToText() const {
    QByteArray text = QByteArray(kHeader) + '\n';
    text += "from " + m_strFrom.toUtf8() + '\n';
    text += "to " + m_strTo.toUtf8() + '\n';
    for (const Step& s : m_steps)
        text += QByteArray(kKindNames[s.kind]) + ' ' + (s.sha256.isEmpty() ? "-" : s.sha256) + ' ' +
                s.path.toUtf8() + '\n';
    text += QByteArray(kEnd) + '\n';
    return text;
}

bool CInstallJournal::Parse(const QByteArray& text) {
    m_strFrom.clear();
    m_strTo.clear();
    m_steps.clear();
    QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 2 || (lines.first() != kHeader && lines.first() != kFirstHeader))
        return false;
    const bool checksums = lines.first() == kHeader;
    // Text ending in a newline splits into one more, empty piece: "TQB-INSTALL 2\nend\n" gives
    // header, "end" and "". That piece is dropped before the end line is checked.
    if (lines.last().isEmpty()) lines.removeLast();
    if (lines.last() != kEnd) return false;
    // Skips the header at 0 and the end line at the last index.
    for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype blank = line.indexOf(' ');
        const QByteArray word = blank < 0 ? line : line.left(blank);
        QByteArray rest = blank < 0 ? QByteArray() : line.mid(blank + 1);
        if (word == "from") {
            m_strFrom = QString::fromUtf8(rest);
            continue;
        }
        if (word == "to") {
            m_strTo = QString::fromUtf8(rest);
            continue;
        }
        int kind = -1;
        for (int k = 0; k < int(std::size(kKindNames)); ++k)
            if (word == kKindNames[k]) kind = k;
        if (kind < 0) return false;
        QByteArray sha;
        // In a version-2 line "drop - libX.so", sha becomes "-", is cleared, and the path is
        // "libX.so". A version-1 line has no checksum, so the whole rest is the path.
        if (checksums) {
            const qsizetype space = rest.indexOf(' ');
            sha = rest.left(space);
            rest = space < 0 ? QByteArray() : rest.mid(space + 1);
            if (sha == "-")
                sha.clear();
            else if (!IsChecksum(sha))
                return false;
        }
        const QString path = QString::fromUtf8(rest);
        // A record names only files an install may change, whoever wrote it.
        if (!CPackageManifest::IsInstallablePath(path)) return false;
        m_steps << Step{Kind(kind), path, sha};
    }
    return true;
}

QString CInstallJournal::CommitPath() const {
    for (const Step& s : m_steps)
        if (s.kind == Commit) return s.path;
    return {};
}
