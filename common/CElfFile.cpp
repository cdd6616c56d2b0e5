/*
 * Recognises ELF files and reads the shared-library names they depend on, plus their own soname.
 * LooksLikeElf compares only the four magic bytes. Read maps the whole file, then uses Reader,
 * which handles both 32- and 64-bit classes in either byte order, to check that the header and the
 * program and section header tables all lie inside the file. Only after these checks is m_bWhole
 * set true; Read then maps the first dynamic segment's string-table address to a file offset
 * through the loaded segments and copies the DT_NEEDED and DT_SONAME strings out. A false return
 * leaves m_bWhole false and both results empty.
 */
#include "CElfFile.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace {

// Program header types, section type and dynamic tags from the ELF standard.
constexpr quint32 kPtLoad = 1;
constexpr quint32 kPtDynamic = 2;
constexpr quint32 kShtNobits = 8;
constexpr qint64 kDtNull = 0;
constexpr qint64 kDtNeeded = 1;
constexpr qint64 kDtStrtab = 5;
constexpr qint64 kDtSoname = 14;

// Reads the fields of one ELF file of either class and byte order, every read checked against
// the file's length.
class Reader {
public:
    // Byte 4 is the class (2 for 64-bit) and byte 5 the data encoding (2 for big-endian); Read has
    // already required each to be 1 or 2.
    Reader(const uchar* data, quint64 size) : m_data(data), m_size(size) {
        m_b64 = size > 4 && data[4] == 2;
        m_bBig = size > 5 && data[5] == 2;
    }
    bool Is64() const { return m_b64; }
    bool Fits(quint64 offset, quint64 length) const {
        // Subtracting from m_size, rather than adding offset to length, keeps a huge length from
        // wrapping around and passing the check.
        return offset <= m_size && length <= m_size - offset;
    }
    // On failure this clears *ok and returns 0 but never sets it to true, so one flag shared by a
    // series of reads records any failure. For example, bytes 01 02 read as 0x0102 big-endian and
    // 0x0201 little-endian.
    quint64 Get(quint64 offset, int bytes, bool* ok) const {
        if (!Fits(offset, quint64(bytes))) {
            *ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i) {
            const int shift = m_bBig ? (bytes - 1 - i) * 8 : i * 8;
            value |= quint64(m_data[offset + quint64(i)]) << shift;
        }
        return value;
    }
    // A word of the class's natural size (addresses, offsets, sizes).
    quint64 Word(quint64 offset, bool* ok) const { return Get(offset, m_b64 ? 8 : 4, ok); }
    // Text runs to the next NUL inside the file; if there is none, the result is empty.
    QString String(quint64 offset) const {
        if (offset >= m_size) return {};
        const auto* start = reinterpret_cast<const char*>(m_data + offset);
        const void* end = std::memchr(start, 0, size_t(m_size - offset));
        if (!end) return {};
        return QString::fromUtf8(start, static_cast<const char*>(end) - start);
    }

private:
    const uchar* m_data;
    quint64 m_size;
    bool m_b64 = false;
    bool m_bBig = false;
};

struct Segment {
    quint32 type = 0;
    quint64 offset = 0, vaddr = 0, filesz = 0;
};

}  // namespace

bool CElfFile::LooksLikeElf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.read(4) == QByteArray(
                               "\x7f"
                               "ELF",
                               4);
}

bool CElfFile::Read(const QString& path) {
    m_bWhole = false;
    m_needed.clear();
    m_strSoName.clear();
    QFile file(path);
    // 52 bytes is the size of a 32-bit ELF header; the longer 64-bit fields are still guarded by
    // Reader.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 52) return false;
    const quint64 size = quint64(file.size());
    // The mapping lasts only while file is open, so every string is copied into a QString before
    // returning.
    const uchar* data = file.map(0, file.size());
    if (!data) return false;
    if (std::memcmp(data,
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        (data[4] != 1 && data[4] != 2) || (data[5] != 1 && data[5] != 2) || data[6] != 1)
        return false;
    const Reader r(data, size);
    bool ok = true;
    const int w = r.Is64() ? 8 : 4;
    // The header's fields after e_entry: e_phoff, e_shoff, e_flags, e_ehsize, then the sizes
    // and counts of the two tables.
    const quint64 phoff = r.Word(24 + w, &ok);
    const quint64 shoff = r.Word(24 + 2 * w, &ok);
    // For example, in 64-bit files e_phoff is at 32, e_shoff at 40 and e_ehsize at 52; in 32-bit
    // files they are at 28, 32 and 40.
    const quint64 tail = 24 + 3 * quint64(w) + 4;
    const quint64 ehsize = r.Get(tail, 2, &ok);
    const quint64 phentsize = r.Get(tail + 2, 2, &ok);
    const quint64 phnum = r.Get(tail + 4, 2, &ok);
    const quint64 shentsize = r.Get(tail + 6, 2, &ok);
    const quint64 shnum = r.Get(tail + 8, 2, &ok);
    const quint64 minPh = r.Is64() ? 56 : 32;
    const quint64 minSh = r.Is64() ? 64 : 40;
    // Entry counts and sizes are 16-bit values, so their products cannot overflow.
    if (!ok || !r.Fits(0, ehsize) || (phnum && phentsize < minPh) || (shnum && shentsize < minSh) ||
        !r.Fits(phoff, phnum * phentsize) || !r.Fits(shoff, shnum * shentsize))
        return false;

    std::vector<Segment> segments;
    for (quint64 i = 0; i < phnum; ++i) {
        const quint64 at = phoff + i * phentsize;
        Segment s;
        s.type = quint32(r.Get(at, 4, &ok));
        // Elf64_Phdr keeps p_flags before p_offset; Elf32_Phdr after p_memsz.
        const quint64 fields = r.Is64() ? at + 8 : at + 4;
        s.offset = r.Word(fields, &ok);
        s.vaddr = r.Word(fields + w, &ok);
        // p_paddr sits between p_vaddr and p_filesz, hence three words past p_offset.
        s.filesz = r.Word(fields + 3 * quint64(w), &ok);
        if (!ok) return false;
        // Only loadable and dynamic segments are read later, so only they must lie inside the
        // file.
        if ((s.type == kPtLoad || s.type == kPtDynamic) && !r.Fits(s.offset, s.filesz))
            return false;
        segments.push_back(s);
    }
    for (quint64 i = 0; i < shnum; ++i) {
        const quint64 at = shoff + i * shentsize;
        const quint32 type = quint32(r.Get(at + 4, 4, &ok));
        // sh_offset and sh_size follow sh_flags and sh_addr.
        const quint64 offset = r.Word(at + 8 + 2 * quint64(w), &ok);
        const quint64 length = r.Word(at + 8 + 3 * quint64(w), &ok);
        if (!ok) return false;
        // Entry 0, null sections and NOBITS sections occupy no file bytes and are not checked.
        if (i > 0 && type != kShtNobits && type != 0 && !r.Fits(offset, length)) return false;
    }
    m_bWhole = true;

    // The dynamic section names its strings by address; the loaded segments map it to bytes.
    auto fileOffset = [&](quint64 vaddr, quint64* out) {
        for (const Segment& s : segments) {
            if (s.type == kPtLoad && vaddr >= s.vaddr && vaddr - s.vaddr < s.filesz) {
                *out = s.offset + (vaddr - s.vaddr);
                return true;
            }
        }
        return false;
    };
    for (const Segment& s : segments) {
        if (s.type != kPtDynamic) continue;
        QList<quint64> needed;
        quint64 strtab = 0, soname = 0;
        bool hasSoname = false;
        // Entries are two words each, 16 bytes in 64-bit and 8 in 32-bit. The scan stops at
        // DT_NULL, at a failed read or when no whole entry remains.
        for (quint64 at = s.offset; at + 2 * quint64(w) <= s.offset + s.filesz; at += 2 * w) {
            const qint64 tag = qint64(r.Word(at, &ok));
            const quint64 value = r.Word(at + w, &ok);
            if (!ok || tag == kDtNull) break;
            if (tag == kDtNeeded) needed << value;
            if (tag == kDtStrtab) strtab = value;
            if (tag == kDtSoname) {
                soname = value;
                hasSoname = true;
            }
        }
        quint64 strings = 0;
        // Only the first dynamic segment is used. Without a mappable string table both results
        // stay empty, yet Read still returns true.
        if (!fileOffset(strtab, &strings)) break;
        // The needed names keep the order of their DT_NEEDED entries.
        for (const quint64 n : needed) m_needed << r.String(strings + n);
        if (hasSoname) m_strSoName = r.String(strings + soname);
        break;
    }
    return true;
}
