/*
 * Reads the workbook stream of an .xls file into memory through libgsf, then walks it as a chain
 * of BIFF records, each a 2-byte type, a 2-byte size and that many data bytes. Open loads the
 * stream and calls readGlobals once, which takes the sheets, styles, formats, code page, date mode
 * and shared strings from the globals substream. ScanCells later walks one sheet from the stream
 * offset its BOUNDSHEET record gave. Every read goes through u8, u16, u32 and recordAt, which
 * check offsets against the stream's size and give 0 or false outside it. Texts that do not fit
 * their record run on into CONTINUE records.
 */
#include "CXlsWorkbookStream.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <mutex>

#include "CCodePage.h"

namespace {

// A workbook stream larger than this is not a list anyone imports by hand.
constexpr gsf_off_t kMaxStreamBytes = 256 * 1024 * 1024;

// The BIFF record types this reader acts on; any other type is stepped over by its size.
enum : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kWindow1 = 0x003D,
    kBoundSheet = 0x0085,
    kDateMode = 0x0022,
    kCodePage = 0x0042,
    kXf = 0x00E0,
    kFormat = 0x041E,
    kFormula = 0x0006,
    kString = 0x0207,
    kContinue = 0x003C,
    kBoolErr = 0x0205,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kSst = 0x00FC,
};

// The number an RK value packs: a whole number or the high half of a double, maybe times 100.
double rkNumber(quint32 rk) {
    // Bit 1 set means a signed 30-bit integer in the upper bits; the arithmetic shift keeps its
    // sign. For example, 0x193 has bits 0 and 1 set, giving 403 >> 2 = 100, then 1.00 after the
    // division. Otherwise bits 2 to 31 are the top 32 bits of a double whose low half is zero:
    // 0x3FF00000 gives 1.0.
    double value = 0.0;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 0x01) ? value / 100.0 : value;
}

// Releases a GObject on every way out.
template <class T>
struct GRef {
    // A null pointer, as libgsf returns on failure, releases nothing.
    T* p = nullptr;
    ~GRef() {
        if (p) g_object_unref(p);
    }
};

}  // namespace

bool CXlsWorkbookStream::Open(const QString& path, QString* error) {
    // gsf_init must run before the first libgsf call; call_once runs it once per process, even
    // when several threads open files at the same time.
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
    // The earlier file's data and lists are dropped first, so a failed Open leaves no sheets or
    // cells behind.
    m_data.clear();
    m_sheets.clear();
    m_xfFormats.clear();
    m_formats.clear();
    m_sst.clear();
    m_nActiveTab = 0;

    GError* gerror = nullptr;
    // QFile::encodeName turns the path into the local 8-bit file name encoding that the stdio
    // layer expects.
    GRef<GsfInput> input{gsf_input_stdio_new(QFile::encodeName(path).constData(), &gerror)};
    // The error object is freed at once; success is judged by the returned pointer alone.
    if (gerror) g_error_free(gerror), gerror = nullptr;
    if (!input.p) {
        if (error) *error = QString::fromUtf8("无法打开文件%1").arg(path);
        return false;
    }
    GRef<GsfInfile> container{gsf_infile_msole_new(input.p, &gerror)};
    if (gerror) g_error_free(gerror), gerror = nullptr;
    if (!container.p) {
        if (error) *error = QString::fromUtf8("文件不是完整的工作簿");
        return false;
    }
    // BIFF8 files name the stream "Workbook" and BIFF5 files "Book"; the newer name is tried
    // first.
    GRef<GsfInput> stream{gsf_infile_child_by_name(container.p, "Workbook")};
    if (!stream.p) stream.p = gsf_infile_child_by_name(container.p, "Book");
    if (!stream.p) {
        if (error) *error = QString::fromUtf8("文件中没有工作簿");
        return false;
    }
    const gsf_off_t size = gsf_input_size(stream.p);
    // An empty stream cannot hold the BOF record that readGlobals needs. The upper bound is 256
    // MiB (268435456 bytes), which also keeps the size within the buffer's index type.
    if (size <= 0 || size > kMaxStreamBytes) {
        if (error) *error = QString::fromUtf8("工作簿太大或为空");
        return false;
    }
    m_data.resize(qsizetype(size));
    // On a short read the buffer is emptied, so later getters see no half-read data.
    if (!gsf_input_read(stream.p, size_t(size), reinterpret_cast<guint8*>(m_data.data()))) {
        m_data.clear();
        if (error) *error = QString::fromUtf8("无法读取工作簿");
        return false;
    }
    readGlobals();
    return true;
}

// Out-of-range positions read as 0, so a damaged length field yields zeros rather than a read past
// the buffer.
uchar CXlsWorkbookStream::u8(qsizetype pos) const {
    if (pos < 0 || pos >= m_data.size()) return 0;
    return uchar(m_data.at(pos));
}

// Little-endian, as BIFF stores it: the bytes 09 08 give 0x0809, a BOF record's type.
quint16 CXlsWorkbookStream::u16(qsizetype pos) const {
    if (pos < 0 || pos + 2 > m_data.size()) return 0;
    const auto* b = reinterpret_cast<const uchar*>(m_data.constData() + pos);
    return quint16(b[0] | (b[1] << 8));
}

quint32 CXlsWorkbookStream::u32(qsizetype pos) const {
    // Built from two bounded halves; a value cut by the stream's end gets 0 for each missing half.
    return quint32(u16(pos)) | (quint32(u16(pos + 2)) << 16);
}

bool CXlsWorkbookStream::recordAt(qsizetype pos, Record* record) const {
    // The record is filled even when false is returned; every caller stops on false.
    if (pos < 0 || pos + 4 > m_data.size()) return false;
    record->type = u16(pos);
    record->size = u16(pos + 2);
    record->data = pos + 4;
    // A header 09 08 10 00 at offset 0 gives type 0x0809, size 16 and data at 4, so the next
    // record starts at 20.
    return record->data + record->size <= m_data.size();
}

QString CXlsWorkbookStream::bytesText(qsizetype pos, qsizetype count) const {
    if (pos < 0 || count <= 0 || pos + count > m_data.size()) return QString();
    const QByteArray bytes = m_data.mid(pos, count);
    // Only code page 936 is decoded as such; any other code page is read as Latin-1, one character
    // per byte.
    if (m_nCodePage == 936) return CCodePage::FromCP936(bytes);
    return QString::fromLatin1(bytes);
}

QString CXlsWorkbookStream::unicodeText(const Record& record, qsizetype at, qsizetype count,
                                        bool flags, qsizetype streamEnd) const {
    // BIFF5 texts are plain bytes with no option byte, cut at the record's end rather than
    // continued.
    if (!m_bBiff8) return bytesText(at, qMin(count, record.data + record.size - at));
    QString text;
    Record current = record;
    qsizetype pos = at;
    bool wide = false;
    if (flags) {
        // Bit 0 selects UTF-16 units (2 bytes) over 1-byte characters. Bits 3 and 2 announce a run
        // count and a phonetic size, which are stepped over; the runs and phonetic data after the
        // characters are not read.
        const uchar options = u8(pos);
        wide = options & 0x01;
        pos += 1;
        if (options & 0x08) pos += 2;  // a count of formatting runs
        if (options & 0x04) pos += 4;  // the size of the phonetic block
    }
    while (text.size() < count) {
        const qsizetype end = current.data + current.size;
        const qsizetype charSize = wide ? 2 : 1;
        // Only whole characters are taken from a record; a 2-byte unit that would straddle the
        // record's end is read from the next CONTINUE record instead.
        while (text.size() < count && pos + charSize <= end) {
            text += wide ? QChar(u16(pos)) : QChar(u8(pos));
            pos += charSize;
        }
        if (text.size() >= count) break;
        // The text goes on in a CONTINUE record, which starts with its own option byte.
        Record next;
        // Each continuation may switch width. For example, a 10-character text could have 6 wide
        // characters in the record and 4 one-byte ones after the CONTINUE record's option byte.
        if (!recordAt(end, &next) || next.type != kContinue || next.size == 0 || end >= streamEnd)
            break;
        current = next;
        wide = u8(next.data) & 0x01;
        pos = next.data + 1;
    }
    return text;
}

void CXlsWorkbookStream::readSst(const Record& sst) {
    // The table runs on in the CONTINUE records that follow it; a text cut at a record's end
    // goes on after an option byte of its own, its formatting runs and phonetic data without.
    QList<QPair<qsizetype, qsizetype>> segments{{sst.data, sst.data + sst.size}};
    Record next;
    for (qsizetype pos = sst.data + sst.size; recordAt(pos, &next) && next.type == kContinue;
         pos = next.data + next.size)
        segments << qMakePair(next.data, next.data + next.size);
    int segment = 0;
    // The first 4 data bytes are the total count of string uses; the unique count at +4 is how
    // many strings follow from +8.
    qsizetype at = sst.data + 8;
    // This moves the position to the next range whenever it reaches a range's end. String headers,
    // runs and phonetic data therefore cross record borders without an option byte in between.
    auto atEnd = [&] {
        while (segment < segments.size() && at >= segments[segment].second) {
            if (++segment < segments.size()) at = segments[segment].first;
        }
        return segment >= segments.size();
    };
    // Past the last range this returns 0, so a truncated table ends with short or empty strings
    // instead of reading further.
    auto byte = [&]() -> quint32 { return atEnd() ? 0 : u8(at++); };
    auto skip = [&](qint64 count) {
        while (count > 0 && !atEnd()) {
            const qint64 step = qMin<qint64>(count, segments[segment].second - at);
            at += step;
            count -= step;
        }
    };
    const quint32 unique = u32(sst.data + 4);
    // The loop stops early when the ranges run out, even if the unique count promises more.
    for (quint32 i = 0; i < unique && !atEnd(); ++i) {
        const quint32 low = byte();
        const quint32 count = low | (byte() << 8);
        const quint32 options = byte();
        quint32 runs = 0, phonetic = 0;
        if (options & 0x08) {
            const quint32 first = byte();
            runs = first | (byte() << 8);
        }
        if (options & 0x04) {
            for (int b = 0; b < 4; ++b) phonetic |= byte() << (8 * b);
        }
        bool wide = options & 0x01;
        QString text;
        // The reservation is capped by the stream's size, so a large count field in a damaged file
        // cannot reserve more than the file could hold.
        text.reserve(qMin<qsizetype>(count, m_data.size()));
        while (quint32(text.size()) < count && segment < segments.size()) {
            const qsizetype end = segments[segment].second;
            // A character that does not fit sends reading to the next range, whose first byte is
            // the option byte for the rest of the text; no other field gets that byte.
            if (at + (wide ? 2 : 1) > end) {
                if (++segment >= segments.size()) break;
                at = segments[segment].first;
                wide = u8(at++) & 0x01;
                continue;
            }
            text += wide ? QChar(u16(at)) : QChar(u8(at));
            at += wide ? 2 : 1;
        }
        // The formatting runs (4 bytes each) and the phonetic block come after the characters;
        // skipping them puts the position on the next string's header.
        skip(qint64(runs) * 4);
        skip(phonetic);
        // Every string is appended, even if cut short, so the indexes in LABELSST records keep
        // pointing at the right text.
        m_sst << text;
    }
}

void CXlsWorkbookStream::readGlobals() {
    Record r;
    qsizetype pos = 0;
    // A stream that does not start with a BOF is left with no sheets and default settings.
    if (!recordAt(pos, &r) || r.type != kBof || r.size < 4) return;
    // The BOF's first field is the BIFF version; 0x0600 and above is BIFF8, with UTF-16 texts and
    // option bytes.
    m_bBiff8 = u16(r.data) >= 0x0600;
    bool windowSeen = false;
    // The walk ends at the globals' EOF, before the sheet substreams that the BOUNDSHEET offsets
    // point into.
    for (pos = r.data + r.size; recordAt(pos, &r); pos = r.data + r.size) {
        if (r.type == kEof) break;
        switch (r.type) {
            case kWindow1:
                // Only the first WINDOW1 counts; its selected-tab field is at data offset 10.
                if (!windowSeen && r.size >= 12) m_nActiveTab = u16(r.data + 10);
                windowSeen = true;
                break;
            case kDateMode:
                if (r.size >= 2) m_b1904 = u16(r.data) != 0;
                break;
            case kCodePage:
                if (r.size >= 2) m_nCodePage = u16(r.data);
                break;
            case kXf:
                // XF records are appended in file order, so a list index is the style number cells
                // carry; the number-format index sits at +2.
                if (r.size >= 4) m_xfFormats << u16(r.data + 2);
                break;
            case kFormat:
                // A BIFF8 FORMAT holds the format index, a 16-bit character count and a text with
                // option byte. A BIFF5 one holds a 1-byte count and code-page bytes.
                if (m_bBiff8 && r.size >= 5)
                    m_formats.insert(u16(r.data), unicodeText(r, r.data + 4, u16(r.data + 2), true,
                                                              m_data.size()));
                else if (!m_bBiff8 && r.size >= 3)
                    m_formats.insert(u16(r.data), bytesText(r.data + 3, u8(r.data + 2)));
                break;
            case kSst:
                if (r.size >= 8) readSst(r);
                break;
            case kBoundSheet:
                if (r.size >= 8) {
                    Sheet sheet;
                    sheet.offset = u32(r.data);
                    // Each BOUNDSHEET holds the 4-byte offset of the sheet's BOF at 0, the sheet
                    // type at +5, the name length at +6 and the name from +7.
                    sheet.type = u8(r.data + 5);
                    const int count = u8(r.data + 6);
                    sheet.name = m_bBiff8 ? unicodeText(r, r.data + 7, count, true, m_data.size())
                                          : bytesText(r.data + 7, count);
                    m_sheets << sheet;
                }
                break;
            default:
                break;
        }
    }
    // A tab index past the sheets read, including any index when there are none, falls back to 0.
    if (m_nActiveTab >= m_sheets.size()) m_nActiveTab = 0;
}

QList<CXlsWorkbookStream::Cell> CXlsWorkbookStream::ScanCells(int sheet, int* rows,
                                                              int* columns) const {
    QList<Cell> cells;
    int lastRow = 0, lastColumn = 0;
    if (rows) *rows = 0;
    if (columns) *columns = 0;
    if (sheet < 0 || sheet >= m_sheets.size()) return cells;
    Record r;
    qsizetype pos = qsizetype(m_sheets[sheet].offset);
    // The stored offset must land on a BOF; a stale or damaged offset gives no cells.
    if (!recordAt(pos, &r) || r.type != kBof) return cells;
    int depth = 0;
    // The cell whose text the next STRING record holds.
    qsizetype pendingText = -1;
    // Depth counts nested substreams: the sheet's BOF makes it 1, and an embedded chart's BOF
    // raises it to 2 until the chart's EOF. The sheet's own EOF takes it to 0 and ends the walk.
    for (; recordAt(pos, &r); pos = r.data + r.size) {
        if (r.type == kBof) {
            ++depth;
        } else if (r.type == kEof) {
            if (--depth <= 0) break;
        } else if (depth != 1) {
            continue;  // the records of a chart inside the sheet
        }
        // Every cell record of at least 4 bytes widens the extent, including ones too short to be
        // read as cells below.
        if (depth == 1 && r.size >= 4 &&
            (r.type == kFormula || r.type == kNumber || r.type == kRk || r.type == kMulRk ||
             r.type == kBoolErr || r.type == kLabelSst || r.type == kLabel || r.type == kRString)) {
            lastRow = qMax(lastRow, u16(r.data) + 1);
            int last = u16(r.data + 2);
            // In a MULRK record the last column is the record's final 2 bytes.
            if (r.type == kMulRk && r.size >= 6) last = u16(r.data + r.size - 2);
            lastColumn = qMax(lastColumn, last + 1);
        }
        if (r.type == kBof || r.type == kEof) {
            continue;
        } else if (r.type == kFormula && r.size >= 20) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            cell.formula = true;
            // A formula with no following STRING record must not receive the text of a later one.
            pendingText = -1;
            // Bytes 6 to 13 hold the result. When bytes 12 and 13 are 0xFFFF it is not a double,
            // and byte 6 gives the kind. Kind 0 means the text follows in a STRING record; any
            // kind past 2 reads as an empty cell.
            if (u16(r.data + 12) == 0xFFFF) {
                switch (u8(r.data + 6)) {
                    case 0:
                        cell.kind = Cell::Text;
                        // This is the index the formula cell is about to take in cells.
                        pendingText = cells.size();
                        break;
                    case 1:
                        cell.kind = Cell::Boolean;
                        cell.number = u8(r.data + 8) ? 1 : 0;
                        break;
                    case 2:
                        cell.kind = Cell::Error;
                        break;
                    default:
                        cell.kind = Cell::Empty;
                        break;
                }
            } else {
                cell.kind = Cell::Number;
                std::memcpy(&cell.number, m_data.constData() + r.data + 6, 8);
            }
            cells << cell;
        } else if (r.type == kString && r.size >= 2 && pendingText >= 0) {
            const int count = u16(r.data);
            cells[pendingText].text = unicodeText(r, r.data + 2, count, true, m_data.size());
            pendingText = -1;
        } else if (r.type == kLabelSst && r.size >= 10) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            cell.kind = Cell::Text;
            // An index past the shared string table gives an empty text.
            cell.text = m_sst.value(qsizetype(u32(r.data + 6)));
            cells << cell;
        } else if ((r.type == kLabel || r.type == kRString) && r.size >= 8) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            cell.kind = Cell::Text;
            // LABEL and RSTRING records hold the character count at +6 and the text at +8; the
            // runs of an RSTRING after its text are ignored.
            cell.text = unicodeText(r, r.data + 8, u16(r.data + 6), true, m_data.size());
            cells << cell;
        } else if (r.type == kNumber && r.size >= 14) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            cell.kind = Cell::Number;
            std::memcpy(&cell.number, m_data.constData() + r.data + 6, 8);
            cells << cell;
        } else if (r.type == kRk && r.size >= 10) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            cell.kind = Cell::Number;
            cell.number = rkNumber(u32(r.data + 6));
            cells << cell;
        } else if (r.type == kMulRk && r.size >= 6) {
            const int row = u16(r.data);
            const int first = u16(r.data + 2);
            // The data holds the row, first column, then one 6-byte style and RK pair per cell,
            // then the last column. A 24-byte record gives (24 - 6) / 6 = 3 cells.
            const int count = (r.size - 6) / 6;
            for (int i = 0; i < count; ++i) {
                Cell cell;
                cell.row = row;
                cell.column = first + i;
                cell.xf = u16(r.data + 4 + 6 * i);
                cell.kind = Cell::Number;
                cell.number = rkNumber(u32(r.data + 6 + 6 * i));
                cells << cell;
            }
        } else if (r.type == kBoolErr && r.size >= 8) {
            Cell cell;
            cell.row = u16(r.data);
            cell.column = u16(r.data + 2);
            cell.xf = u16(r.data + 4);
            // Byte 6 is the value and byte 7 tells an error from a boolean; an error cell keeps 0.
            const bool isError = u8(r.data + 7) != 0;
            cell.kind = isError ? Cell::Error : Cell::Boolean;
            cell.number = !isError && u8(r.data + 6) ? 1 : 0;
            cells << cell;
        }
    }
    // Both counts are one past the largest index; a last cell at row 4, column 2 gives 5 rows and
    // 3 columns.
    if (rows) *rows = lastRow;
    if (columns) *columns = lastColumn;
    return cells;
}
