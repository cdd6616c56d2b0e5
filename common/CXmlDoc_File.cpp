/*
 * Reads and writes document text files, handling byte order marks and converting between byte
 * encodings and the UTF-16 text kept in memory. ReadFileText checks the first 1024 bytes for a
 * mark or a declared encoding, drops zero units, then decodes through ConvertText. ConvertText
 * maps encoding names to code pages with GetCodePage and runs iconv through a converter cache kept
 * per thread. WriteFileText goes the other way: it picks a mark from the flags or from the text's
 * own declaration, converts, and commits through QSaveFile. CXmlDoc::LoadFile and SaveFile pass
 * the document's text, flags and result log through these two functions.
 */
#include "CXmlDoc.h"

#include <QFile>
#include <QSaveFile>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "CXmlCodePageTable.h"
#include "CXmlDocInternal.h"
#include "CXmlScanner.h"

namespace {

// Offsets are 32-bit; a larger file is refused rather than read half.
constexpr long long kMaxFileBytes = 256LL * 1024 * 1024;

// Ties one mark flag to its leading bytes, the encoding name reported for it, and the size in
// bytes of one code unit. ReadFileText uses that size to trim to whole units and to find zero
// units.
struct ByteOrderMark {
    uint32_t nFlag;
    const char* pBytes;
    int nLength;
    const char16_t* pEncoding;
    int nUnit;
};

// Tried in this order when reading and when writing.
const ByteOrderMark kMarks[] = {
    {XMLDOC_BOM_UTF8, "\xEF\xBB\xBF", 3, u"UTF-8", 1},
    {XMLDOC_BOM_UTF16LE, "\xFF\xFE", 2, u"UTF-16LE", 2},
    {XMLDOC_BOM_UTF16BE, "\xFE\xFF", 2, u"UTF-16BE", 2},
};

// Records the errno text as a file_error result beside the number. The message is capped at 100
// characters and cut at its first line break, so it stays on one line.
void FileError(QString& results, int nError) {
    QString msg = QString::fromLocal8Bit(std::strerror(nError)).left(100);
    for (qsizetype i = 0; i < msg.size(); ++i) {
        if (msg[i] == u'\r' || msg[i] == u'\n') {
            msg.truncate(i);
            break;
        }
    }
    AppendResult(results, u"file_error", msg, XMLRES_MSG | XMLRES_N, nError, -1);
}

// Opening a converter loads its module, so each thread keeps the ones it opened; a kept one
// is reset to its initial state before it is handed out again.
iconv_t OpenConverter(const char* pFrom, const char* pTo) {
    // The destructor runs at thread exit and closes each converter that opened. A failed open
    // stays in the map as (iconv_t)-1, so a pair that cannot open is not tried again on that
    // thread.
    struct Cache {
        std::map<std::pair<std::string, std::string>, iconv_t> open;
        ~Cache() {
            for (auto& [key, cd] : open)
                if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Cache cache;
    // try_emplace inserts only for a new pair, and fresh says iconv_open must be called now.
    // iconv_open takes the target first, the reverse of this function's parameter order.
    auto [it, fresh] = cache.open.try_emplace({pFrom, pTo}, reinterpret_cast<iconv_t>(-1));
    if (fresh) it->second = iconv_open(pTo, pFrom);
    if (it->second != reinterpret_cast<iconv_t>(-1))
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
}

// Runs iconv over all of the input. A sequence that does not convert is skipped (skipLen
// tells how many bytes) and the substitute written in its place.
bool RunIconv(const char* pFrom, const char* pTo, const QByteArray& in,
              const std::function<size_t(const char*, size_t)>& skipLen,
              const QByteArray& substitute, QByteArray& out, bool* pSubstituted) {
    iconv_t cd = OpenConverter(pFrom, pTo);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    // Starting room is twice the input plus 16 bytes. grow enlarges it whenever iconv reports
    // E2BIG or a substitute does not fit.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    // Resizing can move the buffer, so dst is rebuilt from the count of bytes used rather than
    // kept as a pointer. The size at least doubles.
    auto grow = [&](size_t need) {
        const qsizetype used = dst - out.data();
        out.resize(std::max(out.size() * 2, used + qsizetype(need) + 16));
        dst = out.data() + used;
        dstLeft = size_t(out.size() - used);
    };
    bool ok = true;
    while (srcLeft > 0) {
        // A return other than -1 means iconv consumed all of the remaining input.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1)) break;
        if (errno == E2BIG) {
            grow(0);
        } else if (errno == EILSEQ || errno == EINVAL) {
            if (dstLeft < size_t(substitute.size())) grow(size_t(substitute.size()));
            std::memcpy(dst, substitute.constData(), size_t(substitute.size()));
            dst += substitute.size();
            dstLeft -= size_t(substitute.size());
            // At least one byte is skipped so the loop always advances, and never more than
            // remains. For example, skipLen 4 with 2 bytes left skips 2.
            const size_t skip = std::min(std::max<size_t>(skipLen(src, srcLeft), 1), srcLeft);
            src += skip;
            srcLeft -= skip;
            if (pSubstituted) *pSubstituted = true;
        } else {
            ok = false;
            break;
        }
    }
    // A final call with no input writes any closing shift sequence. It is retried with more room
    // on E2BIG.
    while (ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) == size_t(-1)) {
        if (errno != E2BIG) break;
        grow(0);
    }
    // Trims the buffer to the bytes actually written.
    out.resize(dst - out.data());
    return ok;
}

bool IsUtf16(int cp) { return cp == 1200 || cp == 1201; }
bool IsUtf32(int cp) { return cp == CXmlCodePageTable::kUtf32Marker || cp == 12000 || cp == 12001; }
// Bytes per code unit: 2 for code pages 1200 and 1201, 4 for the UTF-32 marker and 12000/12001,
// and 1 otherwise. ConvertText uses it to turn unit counts into byte lengths.
int UnitOf(int cp) { return IsUtf16(cp) ? 2 : IsUtf32(cp) ? 4 : 1; }

// Bytes of one encoding to UTF-16 text; what does not decode becomes U+FFFD.
bool DecodeBytes(const QByteArray& bytes, int cp, QString& text) {
    // A code page with no iconv name cannot be decoded.
    const char* pName = CXmlCodePageTable::IconvName(cp);
    if (!pName) return false;
    const int unit = UnitOf(cp);
    QByteArray out;
    // skipLen returns the unit size, so a bad sequence is dropped one whole code unit at a time
    // and later units stay aligned. The substitute is one UTF-16LE unit given as two bytes.
    if (!RunIconv(
            pName, "UTF-16LE", bytes, [unit](const char*, size_t) { return size_t(unit); },
            QByteArray("\xFD\xFF", 2), out, nullptr))
        return false;
    // Each two output bytes become one QChar.
    text = QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
    return true;
}

// UTF-16 text to bytes of one encoding; a character the encoding lacks becomes "?".
bool EncodeBytes(const QString& text, int cp, QByteArray& bytes, bool* pLost) {
    const char* pName = CXmlCodePageTable::IconvName(cp);
    if (!pName) return false;
    // "?" is first converted into the target encoding, so the substitute is that encoding's own
    // bytes; a two-byte-unit target gets a two-byte substitute. If that conversion fails or yields
    // nothing, a single '?' byte is used.
    QByteArray question;
    if (!RunIconv(
            "UTF-16LE", pName, QByteArray("?\0", 2), [](const char*, size_t) { return 1; },
            QByteArray(), question, nullptr) ||
        question.isEmpty())
        question = "?";
    const QByteArray in(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Reads the failing unit little-endian. A high surrogate followed by a low one is one
    // character, so it is skipped as 4 bytes and gets a single substitute; anything else skips 2.
    // Example: bytes 3D D8 00 DE give 0xD83D then 0xDE00, so 4 bytes are skipped.
    auto skip = [](const char* p, size_t left) -> size_t {
        // The left > 1 test keeps the read inside the input when only one byte remains.
        const auto u0 = uint16_t(uint8_t(p[0]) | (uint8_t(left > 1 ? p[1] : 0) << 8));
        if (u0 >= 0xD800 && u0 <= 0xDBFF && left >= 4) {
            const auto u1 = uint16_t(uint8_t(p[2]) | (uint8_t(p[3]) << 8));
            if (u1 >= 0xDC00 && u1 <= 0xDFFF) return 4;
        }
        return 2;
    };
    // RunIconv sets *pLost only on a substitution and never clears it; ConvertText clears
    // req.bLost first.
    return RunIconv("UTF-16LE", pName, in, skip, question, bytes, pLost);
}

// Pairs bytes into units in the given byte order without decoding, so unpaired surrogates pass
// through. An odd last byte is dropped by size / 2.
QString FromUnits(const QByteArray& bytes, bool bBigEndian) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = bBigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1])
                            : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return text;
}

// Inverse of FromUnits. For example, U+00E9 gives E9 00 in little-endian and 00 E9 in big-endian.
QByteArray ToUnits(const QString& text, bool bBigEndian) {
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = char(bBigEndian ? u >> 8 : u & 0xFF);
        bytes[2 * i + 1] = char(bBigEndian ? u & 0xFF : u >> 8);
    }
    return bytes;
}

}  // namespace

// ----- code pages and conversions -----

int GetCodePage(const QString& name) {
    // An empty name gives 0. Any name starting with "UTF-32", matched case-sensitively before
    // folding, maps straight to the UTF-32 marker. Names of 100 or more characters give -1 before
    // any copy is made.
    if (name.isEmpty()) return 0;
    if (name.startsWith(QStringLiteral("UTF-32"))) return CXmlCodePageTable::kUtf32Marker;
    if (name.size() >= 100) return -1;
    QString folded = name;
    // Only ASCII A to Z are lowered, so Lookup always receives the name in lowercase ASCII
    // letters.
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return CXmlCodePageTable::Lookup(reinterpret_cast<const char16_t*>(folded.utf16()),
                                     int(folded.size()));
}

// Two-call convention. With pDest null, it returns the number of output units and stores it in
// nToCount. With pDest set, it copies at most nToCount units and returns how many. Each call
// converts the whole input again. A return of 0 stands for both failure and empty output.
int ConvertText(CXmlTextConverter& req, void* pDest) {
    req.bLost = false;
    int from = GetCodePage(req.strFromEncoding);
    int to = GetCodePage(req.strToEncoding);
    // Unknown names (-1) fall back to code page 0, which is then handed to IconvName like any
    // other code page.
    if (from < 0) from = 0;
    if (to < 0) to = 0;
    // UTF-16 is no byte encoding: UTF-16 into UTF-16 "bytes" converts to nothing.
    if (IsUtf16(from) && IsUtf16(to)) return 0;
    const int fromUnit = UnitOf(from);
    if (!req.pFrom || req.nFromLength <= 0) return 0;
    // nFromLength counts source units, so a length of 5 in UTF-16 is 10 bytes.
    const QByteArray in(static_cast<const char*>(req.pFrom), qsizetype(req.nFromLength) * fromUnit);
    QString text;
    // Code page 1200 is read directly as little-endian units, without iconv.
    if (from == 1200)
        text = FromUnits(in, false);
    else if (!DecodeBytes(in, from, text))
        return 0;
    QByteArray out;
    if (to == 1200)
        out = ToUnits(text, false);
    else if (!EncodeBytes(text, to, out, &req.bLost))
        return 0;
    const int toUnit = UnitOf(to);
    const int count = int(out.size() / toUnit);
    if (pDest) {
        // A negative nToCount counts as 0. Example: count 10 with nToCount 4 copies 4 units and
        // returns 4.
        const int n = std::min(count, std::max(req.nToCount, 0));
        std::memcpy(pDest, out.constData(), size_t(n) * size_t(toUnit));
        return n;
    }
    req.nToCount = count;
    return count;
}

// Scans up to nLength or the first zero byte. *pMultiByteCount counts lead bytes of multi-byte
// sequences seen, including one that fails. *pEndsCut is set only when a sequence runs past
// nLength, which separates a cut buffer from bad bytes. Lead bytes C0, C1, F5 and above, and stray
// continuation bytes, all fail.
bool IsValidUtf8(const char* pBytes, int nLength, int* pMultiByteCount, bool* pEndsCut) {
    if (pMultiByteCount) *pMultiByteCount = 0;
    if (pEndsCut) *pEndsCut = false;
    const auto* p = reinterpret_cast<const uint8_t*>(pBytes);
    int i = 0, count = 0;
    while (i < nLength && p[i] != 0) {
        const uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        ++count;
        // Strict: no overlong forms, no surrogates, nothing above U+10FFFF, so that text in
        // code page 936 is not taken for UTF-8.
        int need;
        // Only the second byte's range is narrowed: E0 needs A0–BF, ED needs 80–9F, F0 needs 90–BF
        // and F4 needs 80–8F. Later bytes take the plain 80–BF range.
        uint8_t lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            if (pMultiByteCount) *pMultiByteCount = count;
            return false;
        }
        for (int k = 1; k <= need; ++k) {
            if (i + k >= nLength) {
                if (pEndsCut) *pEndsCut = true;
                if (pMultiByteCount) *pMultiByteCount = count;
                return false;
            }
            const uint8_t c = p[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) {
                if (pMultiByteCount) *pMultiByteCount = count;
                return false;
            }
        }
        i += need + 1;
    }
    if (pMultiByteCount) *pMultiByteCount = count;
    return true;
}

// Measure-then-fill. With pBuffer null, it returns the byte count needed, not counting a
// terminator. With a buffer, it stops before a sequence that does not fit whole and writes a
// terminator only if room remains. pText must end with a zero unit. A lone surrogate is written as
// U+FFFD, three bytes.
int EncodeUtf8Text(const char16_t* pText, char* pBuffer, int nSize) {
    if (!pText) return 0;
    int used = 0;
    for (int i = 0; pText[i]; ++i) {
        char32_t cp = pText[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && pText[i + 1] >= 0xDC00 && pText[i + 1] <= 0xDFFF) {
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (pText[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        char seq[4];
        int len;
        if (cp < 0x80) {
            seq[0] = char(cp);
            len = 1;
        } else if (cp < 0x800) {
            seq[0] = char(0xC0 | (cp >> 6));
            seq[1] = char(0x80 | (cp & 0x3F));
            len = 2;
        } else if (cp < 0x10000) {
            seq[0] = char(0xE0 | (cp >> 12));
            seq[1] = char(0x80 | ((cp >> 6) & 0x3F));
            seq[2] = char(0x80 | (cp & 0x3F));
            len = 3;
        } else {
            seq[0] = char(0xF0 | (cp >> 18));
            seq[1] = char(0x80 | ((cp >> 12) & 0x3F));
            seq[2] = char(0x80 | ((cp >> 6) & 0x3F));
            seq[3] = char(0x80 | (cp & 0x3F));
            len = 4;
        }
        if (pBuffer) {
            if (used + len > nSize) break;
            std::memcpy(pBuffer + used, seq, size_t(len));
        }
        used += len;
    }
    if (pBuffer && used < nSize) pBuffer[used] = 0;
    return used;
}

// The return value depends on the mode. With a buffer, it is the number of bytes consumed, so a
// caller can resume there after the buffer fills. With pBuffer null, it is the number of units
// needed. A zero byte is written or counted as one unit and ends decoding. The output is not
// terminated otherwise.
int DecodeUtf8Text(char16_t* pBuffer, int nCapacity, const char* pBytes, int nLength) {
    const auto* p = reinterpret_cast<const uint8_t*>(pBytes);
    int i = 0, units = 0;
    auto put = [&](char16_t u) {
        if (pBuffer && units < nCapacity) pBuffer[units] = u;
        ++units;
    };
    while (i < nLength) {
        if (pBuffer && units >= nCapacity) break;
        const uint8_t b = p[i];
        if (b == 0) {
            put(0);
            ++i;
            break;
        }
        int need = b < 0x80                   ? 0
                   : (b >= 0xC2 && b <= 0xDF) ? 1
                   : (b >= 0xE0 && b <= 0xEF) ? 2
                   : (b >= 0xF0 && b <= 0xF4) ? 3
                                              : -1;
        // Keeps the payload bits of the lead byte: 5, 4 or 3 bits for two-, three- and four-byte
        // forms.
        char32_t cp = need == 0 ? b : need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
        int k = 1;
        for (; need > 0 && k <= need; ++k) {
            if (i + k >= nLength || (p[i + k] & 0xC0) != 0x80) break;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF become one U+FFFD. For a broken
        // sequence, k bytes are skipped: the lead byte plus the good continuations. Example: E0 80
        // 80 decodes to 0, below 0x800, so all 3 bytes are skipped.
        const bool bad = need < 0 || (need > 0 && k <= need) ||
                         (need == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                         (need == 3 && (cp < 0x10000 || cp > 0x10FFFF));
        if (bad) {
            put(0xFFFD);
            i += need > 0 ? k : 1;
            continue;
        }
        if (cp > 0xFFFF) {
            // A surrogate pair is written only whole. If just one slot remains, decoding stops
            // with i still at the four-byte sequence.
            if (pBuffer && units + 2 > nCapacity) break;
            put(QChar::highSurrogate(cp));
            put(QChar::lowSurrogate(cp));
        } else {
            put(char16_t(cp));
        }
        i += need + 1;
    }
    return pBuffer ? i : units;
}

// Scans tokens case-insensitively. An XML declaration counts only at offset 0, and its encoding
// attribute is returned, empty if absent. Otherwise the first element must be html. After that,
// the first meta whose http-equiv is Content-Type decides: when its content has the words charset,
// = and a value, that value is returned, else empty. A closing head tag or the end of the text
// gives empty.
QString FindDeclaredEncoding(const QString& text) {
    const auto* t = reinterpret_cast<const char16_t*>(text.utf16());
    const int n = int(text.size());
    CXmlScanner scanner(t, n, XMLSCAN_IGNORE_CASE);
    bool bInHtml = false;
    auto attrValue = [&](const CXmlToken& tok, const char16_t* pName, bool& bFound) {
        CXmlAttribSearch found;
        bFound = FindAttribIn(t, tok.nStart, tok.nStart + tok.nLength, tok.nType == XMLTOK_PI,
                              pName, -1, true, found);
        if (!bFound) return QString();
        int vs = found.nValueStart, vl = found.nValueLen;
        // A quoted value includes its opening quote. That quote is removed, and the closing one
        // too if it matches, so 'utf-8' in quotes yields utf-8. An unterminated value keeps
        // everything after the quote.
        if (found.bQuoted) {
            const char16_t q = t[vs];
            ++vs;
            --vl;
            if (vl > 0 && t[vs + vl - 1] == q) --vl;
        }
        return QString::fromUtf16(t + vs, std::max(vl, 0));
    };
    for (;;) {
        const CXmlToken tok = scanner.Next();
        if (tok.nType == XMLTOK_EOF) return QString();
        if (tok.nType == XMLTOK_PI) {
            if (tok.nStart != 0) continue;
            // A scanner bounded to the processing instruction, starting just past "<?", reads its
            // target word.
            CXmlScanner target(t, tok.nStart + tok.nLength, XMLSCAN_IGNORE_CASE, tok.nStart + 2);
            if (!target.ReadWord() || target.WordLength() != 3 || !target.MatchWord(u"xml"))
                continue;
            bool bFound;
            return attrValue(tok, u"encoding", bFound);
        }
        if (tok.nType == XMLTOK_END_TAG) {
            if (scanner.WordLength() == 4 && scanner.MatchWord(u"head")) return QString();
            continue;
        }
        if (tok.nType != XMLTOK_ELEMENT) continue;
        const bool bHtml = scanner.WordLength() == 4 && scanner.MatchWord(u"html");
        if (!bInHtml) {
            // A first element other than html means there is no declaration to find.
            if (!bHtml) return QString();
            bInHtml = true;
            continue;
        }
        if (scanner.WordLength() != 4 || !scanner.MatchWord(u"meta")) continue;
        bool bFound;
        const QString equiv = attrValue(tok, u"http-equiv", bFound);
        if (!bFound || equiv.compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) != 0)
            continue;
        const QString content = attrValue(tok, u"content", bFound);
        if (!bFound) return QString();
        const auto* c = reinterpret_cast<const char16_t*>(content.utf16());
        CXmlScanner words(c, int(content.size()), XMLSCAN_IGNORE_CASE);
        int state = 0;  // 1 after "charset", 2 after "="
        while (words.ReadWord()) {
            const bool bCharset = words.WordLength() == 7 && words.MatchWord(u"charset");
            if (state == 2) return QString::fromUtf16(c + words.WordStart(), words.WordLength());
            if (state == 1 && words.WordLength() == 1 && c[words.WordStart()] == u'=')
                state = 2;
            else
                state = bCharset ? 1 : 0;
        }
        return QString();
    }
}

// ----- files -----

bool ReadFileText(const QString& fileName, QString& text, QString* pResults, uint32_t* pFlags,
                  QString* pEncoding) {
    // The mark bits of a file read before never decide how this one is read.
    uint32_t flags = (pFlags ? *pFlags : 0) & ~uint32_t(XMLDOC_BOM_MASK);
    // Results are built locally and handed to *pResults in two stages: first the mark check, then
    // the read itself.
    QString results;
    text.clear();
    FILE* f = std::fopen(QFile::encodeName(fileName).constData(), "rb");
    if (!f) {
        FileError(results, errno);
        if (pResults) *pResults = results;
        return false;
    }
    // Closes the file, appends the error to *pResults and stores the flags, including any mark bit
    // found so far.
    auto fail = [&](int nError) {
        FileError(results, nError);
        std::fclose(f);
        if (pResults) *pResults += results;
        if (pFlags) *pFlags = flags;
        return false;
    };
    long long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = ftello(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        const int e = errno ? errno : EIO;
        // Clearing first leaves only the error in *pResults, not results from an earlier call.
        if (pResults) pResults->clear();
        return fail(e);
    }
    if (size > kMaxFileBytes) {
        if (pResults) pResults->clear();
        return fail(EFBIG);
    }
    // At most 1024 bytes are probed, for the mark and declaration checks only. The body is read
    // again later from just past the mark.
    QByteArray probe(int(std::min<long long>(1024, size)), Qt::Uninitialized);
    if (!probe.isEmpty() &&
        std::fread(probe.data(), 1, size_t(probe.size()), f) != size_t(probe.size())) {
        if (pResults) pResults->clear();
        return fail(errno ? errno : EIO);
    }
    QString encoding;
    int unit = 1, done = 0;
    bool bMark = false;
    // Marks are tried in table order, and the first match sets the flag, unit size, encoding name
    // and body offset.
    for (const ByteOrderMark& m : kMarks) {
        if (probe.size() >= m.nLength &&
            std::memcmp(probe.constData(), m.pBytes, size_t(m.nLength)) == 0) {
            flags |= m.nFlag;
            unit = m.nUnit;
            encoding = QString::fromUtf16(m.pEncoding);
            done = m.nLength;
            bMark = true;
            break;
        }
    }
    if (!bMark) {
        // The probe is decoded as UTF-8 just to search for a declaration. It may end in the middle
        // of a tag.
        encoding = FindDeclaredEncoding(QString::fromUtf8(probe));
        // Without a declaration, a file starting with '<' is taken as UTF-8. Otherwise the
        // encoding stays empty for the UTF-8 test further down.
        if (encoding.isEmpty() && !probe.isEmpty() && probe[0] == '<')
            encoding = QStringLiteral("UTF-8");
    }
    if (bMark) AppendResult(results, u"bom", nullptr, 0, -1, -1);
    if (pResults) *pResults = results;

    bool bLearn = false;
    // A non-empty caller encoding wins over detection unless a two-byte mark was found. In that
    // case, or when the caller gave none, the detected name is written back at the end, and only
    // on success. Example: caller "UTF-8" and bytes FF FE give *pEncoding "UTF-16LE".
    if (pEncoding && *pEncoding != encoding) {
        if (unit == 1 && !pEncoding->isEmpty())
            encoding = *pEncoding;
        else
            bLearn = true;
    }

    // The mark results have already reached *pResults, so the read results start afresh.
    results.clear();
    if (std::fseek(f, done, SEEK_SET) != 0) return fail(errno ? errno : EIO);
    const long long toRead = size - done;
    if (toRead <= 0) {
        AppendResult(results, u"read", encoding, XMLRES_ENCODING | XMLRES_LENGTH, 0, -1);
    } else {
        QByteArray bytes(qsizetype(toRead), Qt::Uninitialized);
        const size_t got = std::fread(bytes.data(), 1, size_t(toRead), f);
        if (got < size_t(toRead) && std::ferror(f)) return fail(errno ? errno : EIO);
        // Keeps whole units only: 7 bytes with 2-byte units leave 6.
        bytes.truncate(qsizetype(got) - qsizetype(got) % unit);
        // The reported length counts units before zero units are removed.
        AppendResult(results, u"read", encoding, XMLRES_ENCODING | XMLRES_LENGTH,
                     int(bytes.size() / unit), -1);
        // Zero units go: they would end the text early wherever it is handed on as a string.
        qsizetype w = 0, removed = 0;
        // Compacts the bytes in place. The write index w never passes the read index r, so no byte
        // is overwritten before it is read.
        for (qsizetype r = 0; r < bytes.size(); r += unit) {
            bool zero = true;
            for (int k = 0; k < unit; ++k) zero = zero && bytes[r + k] == 0;
            if (zero) {
                ++removed;
                continue;
            }
            for (int k = 0; k < unit; ++k) bytes[w + k] = bytes[r + k];
            w += unit;
        }
        bytes.truncate(w);
        if (removed)
            AppendResult(results, u"nulls_removed", nullptr, XMLRES_COUNT, int(removed), -1);
        // Two-byte units bypass iconv; only the big-endian flag chooses the byte order.
        if (unit == 2) {
            const bool bBig = flags & XMLDOC_BOM_UTF16BE;
            text = FromUnits(bytes, bBig);
            if (bBig) AppendResult(results, u"endian_swap", nullptr, 0, -1, -1);
        } else {
            // When nothing named an encoding, valid UTF-8 is taken as UTF-8. Otherwise the name
            // stays empty and ConvertText gets code page 0.
            if (encoding.isEmpty()) {
                if (IsValidUtf8(bytes.constData(), int(bytes.size()))) {
                    encoding = QStringLiteral("UTF-8");
                    AppendResult(results, u"read", encoding, XMLRES_UPDATE | XMLRES_ENCODING, -1,
                                 -1);
                }
                AppendResult(results, u"utf8_detection", nullptr, 0, -1, -1);
            }
            CXmlTextConverter req;
            req.strFromEncoding = encoding;
            req.strToEncoding = QStringLiteral("UTF-16");
            req.pFrom = bytes.constData();
            req.nFromLength = int(bytes.size());
            // Measure, then fill. If the conversion fails, the count is 0 and the text is empty,
            // but the read still returns true.
            const int count = ConvertText(req, nullptr);
            text = QString(count, Qt::Uninitialized);
            req.nToCount = count;
            text.truncate(ConvertText(req, text.data()));
            AppendResult(results, u"converted_to", u"UTF-16", XMLRES_ENCODING | XMLRES_LENGTH,
                         int(text.size()), -1);
        }
    }
    // A close error is added to the results but does not change the return value.
    if (std::fclose(f) != 0) FileError(results, errno);
    if (pResults) *pResults += results;
    if (pFlags) *pFlags = flags;
    if (bLearn) *pEncoding = encoding;
    return true;
}

bool WriteFileText(const QString& fileName, const QString& text, QString* pResults,
                   uint32_t* pFlags, QString* pEncoding) {
    // Mark bits are kept here, unlike on reading, so a file read with a mark is written with the
    // same one.
    uint32_t flags = pFlags ? *pFlags : 0;
    QString results;
    // A text that declares UTF-16 cannot be written as bytes; it gets the matching mark.
    QString declared;
    // A declaration is looked for only when no mark was requested. The declared name is also used
    // below as the byte encoding.
    if (!(flags & XMLDOC_BOM_MASK) && !text.isEmpty()) {
        declared = FindDeclaredEncoding(text);
        const int cp = GetCodePage(declared);
        if (cp == 1200) flags |= XMLDOC_BOM_UTF16LE;
        if (cp == 1201) flags |= XMLDOC_BOM_UTF16BE;
    }
    const ByteOrderMark* pMark = nullptr;
    // The first flag set, in table order, wins. With both the UTF-8 and UTF-16LE bits set, the
    // UTF-8 mark is written.
    for (const ByteOrderMark& m : kMarks) {
        if (flags & m.nFlag) {
            pMark = &m;
            break;
        }
    }
    QString encoding = pMark ? QString::fromUtf16(pMark->pEncoding) : QString();
    const int unit = pMark ? pMark->nUnit : 1;

    // The old file is replaced only once everything was written.
    QSaveFile file(fileName);
    // If QSaveFile cannot create its temporary file, this lets it write to the target directly
    // instead.
    file.setDirectWriteFallback(true);
    // errno is reset so a stale value is not reported; EACCES stands in when open leaves it at
    // zero.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        FileError(results, errno ? errno : EACCES);
        if (pResults) *pResults = results;
        return false;
    }
    // cancelWriting discards what was written, so the existing file stays as it was.
    auto fail = [&](int nError) {
        FileError(results, nError);
        file.cancelWriting();
        if (pResults) *pResults += results;
        if (pFlags) *pFlags = flags;
        return false;
    };
    if (pMark) {
        if (file.write(pMark->pBytes, pMark->nLength) != pMark->nLength) {
            if (pResults) pResults->clear();
            return fail(errno ? errno : EIO);
        }
        AppendResult(results, u"bom", nullptr, 0, -1, -1);
    }
    if (pResults) *pResults = results;
    results.clear();

    // Without a mark, the declared name is used, or UTF-8 if there is none. Empty text keeps an
    // empty name.
    if (encoding.isEmpty() && !text.isEmpty())
        encoding = declared.isEmpty() ? QStringLiteral("UTF-8") : declared;
    // Same precedence as reading, but *pEncoding is updated before any data is written, so it
    // changes even when a later write fails.
    if (pEncoding && *pEncoding != encoding) {
        if (unit == 1 && !pEncoding->isEmpty())
            encoding = *pEncoding;
        else
            *pEncoding = encoding;
    }

    // Empty text writes at most the mark, and the result reports length 0.
    if (text.isEmpty()) {
        AppendResult(results, u"write", encoding, XMLRES_ENCODING | XMLRES_LENGTH, 0, -1);
    } else if (unit == 2) {
        const bool bBig = flags & XMLDOC_BOM_UTF16BE;
        const QByteArray bytes = ToUnits(text, bBig);
        if (bBig) AppendResult(results, u"endian_swap", nullptr, 0, -1, -1);
        if (file.write(bytes) != bytes.size()) return fail(errno ? errno : EIO);
        AppendResult(results, u"write", encoding, XMLRES_ENCODING | XMLRES_LENGTH, int(text.size()),
                     -1);
    } else {
        // Measure-then-fill, as in ReadFileText. The write result reports bytes, while
        // converted_from reports UTF-16 units.
        CXmlTextConverter req;
        req.strFromEncoding = QStringLiteral("UTF-16");
        req.strToEncoding = encoding;
        req.pFrom = text.utf16();
        req.nFromLength = int(text.size());
        const int count = ConvertText(req, nullptr);
        QByteArray bytes(count, Qt::Uninitialized);
        req.nToCount = count;
        bytes.truncate(ConvertText(req, bytes.data()));
        AppendResult(results, u"converted_from", u"UTF-16", XMLRES_ENCODING | XMLRES_LENGTH,
                     int(text.size()), -1);
        if (req.bLost) AppendResult(results, u"conversion_loss", nullptr, 0, -1, -1);
        // An encoding that converts to nothing would leave an empty file behind.
        if (bytes.isEmpty()) return fail(EILSEQ);
        if (file.write(bytes) != bytes.size()) return fail(errno ? errno : EIO);
        AppendResult(results, u"write", encoding, XMLRES_ENCODING | XMLRES_LENGTH,
                     int(bytes.size()), -1);
    }
    errno = 0;
    // errno is reset before commit so that only a failure from commit itself is reported.
    if (!file.commit()) {
        FileError(results, errno ? errno : EIO);
        if (pResults) *pResults += results;
        if (pFlags) *pFlags = flags;
        return false;
    }
    if (pResults) *pResults += results;
    if (pFlags) *pFlags = flags;
    return true;
}

// ----- members -----

bool CXmlDoc::LoadFile(const QString& fileName) {
    // Results and flags go straight into the members. No encoding is passed, so only detection
    // decides how the file is read.
    QString text;
    const bool ok = ReadFileText(fileName, text, &m_strResults, &m_uFlags, nullptr);
    // On failure the text becomes empty, yet it is still parsed, so the document never keeps text
    // from an earlier load. The result is true only when the read succeeded and the text is
    // well-formed.
    m_strText = ok ? text : QString();
    ParseDocument();
    return ok && CheckWellFormed();
}

bool CXmlDoc::SaveFile(const QString& fileName) {
    // m_uFlags still holds the mark bits from loading, so the saved file gets the same mark unless
    // they were changed.
    return WriteFileText(fileName, m_strText, &m_strResults, &m_uFlags, nullptr);
}
