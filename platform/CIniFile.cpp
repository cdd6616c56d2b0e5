/*
 * Reads the whole file on every call into parallel lists: decoded text for lookups, and raw bytes
 * plus each line's own end for writing back. A lookup finds the section header and the range up to
 * the next header, then scans that range for the key. Writers edit through Lines, which keeps the
 * three lists in step. They then write through QSaveFile, so the file is replaced only when every
 * byte was written. A missing file reads as empty and is created by WriteString.
 */
#include "CIniFile.h"

#include <QFile>
#include <QSaveFile>

#include "TqbNumber.h"

namespace {
bool isComment(const QString& trimmed) {
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}
bool isHeader(const QString& trimmed, QString* name) {
    if (!trimmed.startsWith(u'[')) return false;
    // The name is what lies between '[' and the first ']', trimmed; anything after that ']' is
    // ignored.
    const int close = int(trimmed.indexOf(u']'));
    if (close < 0) return false;
    if (name) *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}
}  // namespace

void CIniFile::Lines::set(int at, const QString& line) {
    lines[at] = line;
    // Only the edited line is re-encoded as UTF-8; every other line keeps its original bytes.
    raw[at] = line.toUtf8();
}

void CIniFile::Lines::insert(int at, const QString& line) {
    // A last line without its line end gets one before anything follows it.
    if (at > 0 && at == lines.size() && ends[at - 1].isEmpty()) ends[at - 1] = eol;
    lines.insert(at, line);
    raw.insert(at, line.toUtf8());
    ends.insert(at, eol);
}

void CIniFile::Lines::remove(int from, int to) {
    lines.erase(lines.begin() + from, lines.begin() + to);
    raw.erase(raw.begin() + from, raw.begin() + to);
    ends.erase(ends.begin() + from, ends.begin() + to);
}

CIniFile::Lines CIniFile::read() const {
    Lines l;
    QFile f(m_strFile);
    if (!f.exists()) return l;
    if (!f.open(QIODevice::ReadOnly)) {
        l.readable = false;
        return l;
    }
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        l.readable = false;
        return l;
    }
    // The byte-order mark is stripped before splitting and written back by write.
    if (data.startsWith("\xEF\xBB\xBF")) {
        l.bom = true;
        data.remove(0, 3);
    }
    qsizetype pos = 0;
    bool firstEnd = true;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        QByteArray line = data.mid(pos, nl < 0 ? -1 : nl - pos);
        QByteArray end;
        if (nl >= 0) {
            end = "\n";
            // A CR before the LF becomes part of the line end, so CRLF and LF lines each keep
            // their own end.
            if (line.endsWith('\r')) {
                line.chop(1);
                end = "\r\n";
            }
            // New lines take the first line end found; a file with no newline at all keeps the
            // default CRLF.
            if (firstEnd) l.eol = end;
            firstEnd = false;
        }
        l.lines << QString::fromUtf8(line);
        l.raw << line;
        l.ends << end;
        // A final line without a newline is still kept, with an empty end.
        pos = nl < 0 ? data.size() : nl + 1;
    }
    return l;
}

bool CIniFile::write(const Lines& l) const {
    if (!l.readable) return false;
    QSaveFile f(m_strFile);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray out;
    if (l.bom) out += "\xEF\xBB\xBF";
    for (int i = 0; i < l.raw.size(); ++i) {
        out += l.raw[i];
        out += l.ends[i];
    }
    // A short write discards the temporary file and leaves the original untouched.
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// The first matching header starts the section, and the next header of any name ends it. With a
// duplicated section name, only the first occurrence is ever found.
int CIniFile::findSection(const QStringList& lines, const QString& section, int* end) {
    int start = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isHeader(lines[i].trimmed(), &name)) continue;
        if (start >= 0) {
            if (end) *end = i;
            return start;
        }
        if (name.compare(section, Qt::CaseInsensitive) == 0) start = i;
    }
    if (end) *end = int(lines.size());
    return start;
}

QString CIniFile::keyOf(const QString& line) {
    const QString t = line.trimmed();
    // Blank, comment and header lines have no key, and neither does a line without '='; findKey
    // and Keys skip all of these.
    if (t.isEmpty() || isComment(t) || isHeader(t, nullptr)) return {};
    const int eq = int(t.indexOf(u'='));
    return eq < 0 ? QString() : t.left(eq).trimmed();
}

QString CIniFile::valueOf(const QString& line) {
    const int eq = int(line.indexOf(u'='));
    // Everything after the first '=' is the value, so later '=' stay in it; for example, a = "x=y"
    // gives x=y.
    QString v = line.mid(eq + 1).trimmed();
    if (v.size() >= 2 &&
        ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

int CIniFile::findKey(const QStringList& lines, int from, int to, const QString& key) {
    for (int i = from; i < to; ++i) {
        const QString k = keyOf(lines[i]);
        if (!k.isEmpty() && k.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString CIniFile::GetString(const QString& section, const QString& key, const QString& def) const {
    const Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    if (s < 0) return def;
    const int k = findKey(l.lines, s + 1, end, key);
    return k < 0 ? def : valueOf(l.lines[k]);
}

int CIniFile::GetInt(const QString& section, const QString& key, int def) const {
    if (!HasKey(section, key)) return def;
    // HasKey runs first, so a present value that is not a number gives leadingInt's result rather
    // than def; the file is read twice.
    return TqbNumber::leadingInt(GetString(section, key));
}

bool CIniFile::HasKey(const QString& section, const QString& key) const {
    const Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    return s >= 0 && findKey(l.lines, s + 1, end, key) >= 0;
}

QStringList CIniFile::Keys(const QString& section) const {
    const Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    QStringList keys;
    if (s < 0) return keys;
    for (int i = s + 1; i < end; ++i) {
        const QString k = keyOf(l.lines[i]);
        if (!k.isEmpty()) keys << k;
    }
    return keys;
}

QStringList CIniFile::Sections() const {
    QStringList names;
    for (const QString& line : read().lines) {
        QString name;
        if (isHeader(line.trimmed(), &name)) names << name;
    }
    return names;
}

bool CIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    const QString line = key + u'=' + value;
    if (!l.readable) return false;
    if (s < 0) {
        // A new section goes at the end, after one blank line unless the file already ends with a
        // blank one.
        if (!l.lines.isEmpty() && !l.lines.last().trimmed().isEmpty())
            l.insert(int(l.lines.size()), QString());
        l.insert(int(l.lines.size()), u'[' + section + u']');
        l.insert(int(l.lines.size()), line);
        return write(l);
    }
    const int k = findKey(l.lines, s + 1, end, key);
    if (k >= 0) {
        // A line identical in text and bytes is left alone and the file is not rewritten; the same
        // text stored in other bytes is rewritten.
        if (l.lines[k] == line && l.raw[k] == line.toUtf8()) return true;
        l.set(k, line);
    } else {
        // After the section's last non-blank line, so blank separators stay between sections.
        int at = end;
        while (at > s + 1 && l.lines[at - 1].trimmed().isEmpty()) --at;
        l.insert(at, line);
    }
    return write(l);
}

bool CIniFile::WriteInt(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool CIniFile::DeleteKey(const QString& section, const QString& key) {
    Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    if (!l.readable) return false;
    if (s < 0) return true;
    const int k = findKey(l.lines, s + 1, end, key);
    if (k < 0) return true;
    // Only the first matching key in the section is removed; a missing section or key counts as
    // success without a write.
    l.remove(k, k + 1);
    return write(l);
}

bool CIniFile::DeleteSection(const QString& section) {
    Lines l = read();
    int end = 0;
    const int s = findSection(l.lines, section, &end);
    if (!l.readable) return false;
    if (s < 0) return true;
    // Removes the header and every line up to the next header, blank lines and comments included.
    l.remove(s, end);
    return write(l);
}
