// Text encodings (UTF-8 and code page 936), URL and hex codecs, GUID text, seconds since 1970
// and Base64 over code page 936.
#include <QDate>

#include "CBase64.h"
#include "CCodePage.h"
#include "CCommonUtil.h"

namespace {

// Upper-case digit table indexed by a nibble (0 to 15) when UrlEncodeStd writes a "%XX" escape.
const char kUpperHex[] = "0123456789ABCDEF";

// Cuts the text at its first NUL character, so anything stored after an embedded terminator is
// ignored.
QString upToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QByteArray upToNul(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Code-page-936 bytes as text; what the code page cannot read becomes '?' and the rest
// survives (a whole-text conversion would give nothing at all).
QString lenientFromCP936(const QByteArray& bytes) {
    // The whole buffer is converted first. Only when that fails does it fall back to one character
    // at a time: ASCII bytes pass through, a byte of 0x80 or more is tried as a two-byte pair that
    // must give exactly one character, then on its own, and finally becomes '?'.
    bool ok = false;
    const QString whole = CCodePage::FromCP936(bytes, &ok);
    if (ok) return whole;
    QString out;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += QChar(b);
            ++i;
            continue;
        }
        if (i + 1 < bytes.size()) {
            const QString pair = CCodePage::FromCP936(bytes.mid(i, 2), &ok);
            if (ok && pair.size() == 1) {
                out += pair;
                i += 2;
                continue;
            }
        }
        const QString single = CCodePage::FromCP936(bytes.mid(i, 1), &ok);
        out += (ok && single.size() == 1) ? single : QStringLiteral("?");
        ++i;
    }
    return out;
}

}  // namespace

// The result stops at the first NUL of the text, like WideToOem.
std::string CCommonUtil::ToUtf8(const QString& text) {
    return upToNul(text).toUtf8().toStdString();
}

// Only ASCII letters and digits are kept. A space becomes '+' and every other byte becomes "%XX"
// in upper case, e.g. "a b/" gives "a+b%2F". The reserve covers the worst case, three output
// characters per byte.
std::string CCommonUtil::UrlEncodeStd(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlnum(c)) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kUpperHex[c >> 4];
            out += kUpperHex[c & 0x0F];
        }
    }
    return out;
}

QString CCommonUtil::UrlEncode(const std::string& bytes) {
    // The encoded output is pure ASCII, so reading it as Latin-1 is exact.
    return QString::fromLatin1(UrlEncodeStd(bytes));
}

QString CCommonUtil::UrlEncodeOem(const QString& text) {
    // Non-ASCII characters are escaped as their code page 936 bytes, not as UTF-8 as in
    // UrlEncodeText.
    return UrlEncode(WideToOem(text).toStdString());
}

QString CCommonUtil::UrlEncodeText(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Any whitespace, not just the space character, becomes '+'. Other characters are escaped
        // byte by byte from their UTF-8 form, e.g. U+00E9 gives "%C3%A9".
        if (u < 0x80 && isAsciiAlnum(static_cast<unsigned char>(u))) {
            out += ch;
        } else if (ch.isSpace()) {
            out += u'+';
        } else {
            for (const char b : QString(ch).toUtf8()) {
                const auto c = static_cast<unsigned char>(b);
                out += u'%';
                out += QLatin1Char(HexDigitUpper(c >> 4));
                out += QLatin1Char(HexDigitUpper(c & 0x0F));
            }
        }
    }
    return out;
}

// This works in two passes: first '+' and "%XX" escapes are turned back into bytes, then those
// bytes are read as UTF-8 and only the low 8 bits of each code point are kept. For example,
// "%C3%A9" gives the bytes C3 A9, then code point 0xE9, then the single byte 0xE9.
std::string CCommonUtil::UrlDecodeUtf8(const std::string& text) {
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes += ' ';
        } else if (c == '%') {
            // The characters after a dropped '%' are copied as ordinary text, so "%zz" gives "zz".
            if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
                bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
                i += 2;
            }
            // A "%" without two hex digits after it is dropped.
        } else {
            bytes += c;
        }
    }
    std::string out;
    out.reserve(bytes.size());
    for (size_t pos = 0; pos < bytes.size();) out += char(DecodeUtf8Char(bytes, &pos) & 0xFF);
    return out;
}

// This reads one sequence at *pos and advances *pos past it. It returns 0 when pos is null or at
// the end. Continuation bytes are not checked for the 10xxxxxx pattern; only their low six bits
// are used. For example, C3 A9 gives payload 3, then (3 << 6) | 0x29 = 0xE9.
int CCommonUtil::DecodeUtf8Char(std::string_view bytes, std::size_t* pos) {
    if (!pos || *pos >= bytes.size()) return 0;
    const auto lead = static_cast<unsigned char>(bytes[*pos]);
    if (lead < 0x80) {
        ++*pos;
        return lead;
    }
    int length = 0, payload = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, payload = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, payload = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, payload = lead & 0x07;
    else if ((lead & 0xFC) == 0xF8)
        length = 5, payload = lead & 0x03;
    else if ((lead & 0xFE) == 0xFC)
        length = 6, payload = lead & 0x01;
    // A stray continuation byte, 0xFE, 0xFF, or a sequence that runs past the end.
    if (length == 0 || *pos + size_t(length) > bytes.size()) {
        // A bad lead byte costs only one byte, so decoding resumes at the next byte.
        ++*pos;
        return '?';
    }
    int code = payload;
    for (int k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(bytes[*pos + size_t(k)]) & 0x3F);
    *pos += size_t(length);
    return code;
}

// Counts code page 936 bytes rather than characters, up to the first NUL.
int CCommonUtil::GetOemLength(const QString& text) { return int(WideToOem(text).size()); }

QByteArray CCommonUtil::WideToOem(const QString& text) { return CCodePage::ToCP936(upToNul(text)); }

QString CCommonUtil::AnsiToText(const QByteArray& bytes) {
    return lenientFromCP936(upToNul(bytes));
}

// A null pointer gives empty text; otherwise the bytes are read up to their terminating NUL.
QString CCommonUtil::AnsiToText(const char* bytes) {
    return bytes ? AnsiToText(QByteArray(bytes)) : QString();
}

// This writes at most two bytes, without a terminator, and returns how many were written. It
// returns 0 when out is null or the conversion gives nothing.
int CCommonUtil::CharToAnsi(QChar c, char out[2]) {
    if (!out) return 0;
    const QByteArray bytes = CCodePage::ToCP936(QString(c));
    const int n = int(qMin<qsizetype>(bytes.size(), 2));
    for (int i = 0; i < n; ++i) out[i] = bytes[i];
    return n;
}

int CCommonUtil::AnsiToChar(const char in[2], QChar* out) {
    if (!in || !out) return 0;
    bool ok = false;
    // Both bytes are always converted, so this succeeds only when the two together decode to
    // exactly one character. An ASCII byte followed by any second byte gives two characters and
    // returns 0.
    const QString text = CCodePage::FromCP936(QByteArray(in, 2), &ok);
    if (!ok || text.size() != 1) return 0;
    *out = text[0];
    return 1;
}

QString CCommonUtil::Utf8AsAnsiText(const QString& text) {
    // The UTF-8 bytes of the text are reread as code page 936. ASCII is unchanged, and other
    // characters become whatever those bytes spell in that code page.
    return lenientFromCP936(QByteArray::fromStdString(ToUtf8(text)));
}

QString CCommonUtil::OemBytesAsUtf8(const QString& text) {
    // The reverse reinterpretation: the code page 936 bytes are read as UTF-8.
    return QString::fromUtf8(WideToOem(text));
}

// Each byte pair forms one UTF-16 unit with the first byte high, e.g. 4E 2D gives U+4E2D, and an
// odd last byte becomes a unit of its own value. Because the input is cut at the first zero byte,
// a pair with a zero high byte ends the text there.
QString CCommonUtil::BytePairsToText(const QByteArray& bytes) {
    const QByteArray b = upToNul(bytes);
    QString out;
    for (qsizetype i = 0; i < b.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(b[i]);
        if (i + 1 < b.size())
            out += QChar(char16_t((hi << 8) | static_cast<unsigned char>(b[i + 1])));
        else
            out += QChar(char16_t(hi));
    }
    return out;
}

// Writes two lower-case digits per byte; a null pointer gives an empty string.
std::string CCommonUtil::BytesToHex(const void* bytes, std::size_t count) {
    static const char kLowerHex[] = "0123456789abcdef";
    std::string out;
    if (!bytes) return out;
    out.reserve(count * 2);
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        out += kLowerHex[p[i] >> 4];
        out += kLowerHex[p[i] & 0x0F];
    }
    return out;
}

QByteArray CCommonUtil::HexToBytes(std::string_view hex, std::size_t count) {
    QByteArray out;
    // Stops after count bytes or when fewer than two hex characters remain, whichever comes first.
    for (size_t i = 0; i < count && 2 * i + 1 < hex.size(); ++i)
        out += char((16 * HexDigitValue(hex[2 * i]) + HexDigitValue(hex[2 * i + 1])) & 0xFF);
    return out;
}

// Only lower-case letters are accepted, matching BytesToHex; anything else gives -1.
int CCommonUtil::HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Adding 55 maps 10 to 15 onto 'A' to 'F', since 'A' is 65.
char CCommonUtil::HexDigitUpper(int value) { return char(value < 10 ? '0' + value : value + 55); }

// Returns 1 for empty text, because no character fails the test.
int CCommonUtil::IsAlnumText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80 || !isAsciiAlnum(static_cast<unsigned char>(c.unicode()))) return 0;
    return 1;
}

QString CCommonUtil::NewGuidText(const QString& suffix) {
    const QUuid guid = QUuid::createUuid();
    // An all-zero UUID gives an empty string instead of formatted text.
    if (guid.isNull()) return QString();
    return FormatGuidText(guid, suffix);
}

QString CCommonUtil::FormatGuidText(const QUuid& guid, const QString& suffix) {
    // The first three groups are printed with %x without padding, so leading zeros are lost, e.g.
    // data1 0x0000abcd prints as "abcd". The last eight bytes always use two digits each.
    QString text =
        QString::asprintf("%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x", guid.data1, guid.data2,
                          guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                          guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    // At most ten characters of the suffix are appended after a '-'.
    if (!suffix.isEmpty()) text += u'-' + suffix.left(10);
    return text;
}

qint64 CCommonUtil::TimeToSeconds(const QDateTime& time) {
    // The stored date and time fields are used as they are, with no conversion to UTC, and
    // milliseconds are dropped. For example, 1970-01-02 00:00:01 gives 86401, and earlier dates
    // give negative values.
    if (!time.isValid()) return 0;
    static const qint64 kEpochDay = QDate(1970, 1, 1).toJulianDay();
    const qint64 days = time.date().toJulianDay() - kEpochDay;
    const QTime t = time.time();
    return days * 86400 + t.hour() * 3600 + t.minute() * 60 + t.second();
}

QString CCommonUtil::SecondsToDateText(quint64 seconds) {
    // Fields are not zero-padded, so 86401 gives "1970-1-2 0:0:1".
    const QDate date = QDate(1970, 1, 1).addDays(qint64(seconds / 86400));
    const int rest = int(seconds % 86400);
    return QString::asprintf("%d-%d-%d %d:%d:%d", date.year(), date.month(), date.day(),
                             rest / 3600, rest / 60 % 60, rest % 60);
}

QString CCommonUtil::Base64Encode(const QString& text, int length) {
    // The length counts characters, so a double-byte character is never cut in half.
    const QByteArray bytes = WideToOem(length < 0 ? text : text.left(length));
    // Empty input, or input that converts to no bytes, gives an empty string without touching the
    // codec.
    if (bytes.isEmpty()) return QString();
    CBase64 codec;
    codec.EncodeBuffer(reinterpret_cast<const unsigned char*>(bytes.constData()),
                       int(bytes.size()));
    return QString::fromLatin1(codec.GetEncoded(), codec.GetEncodedLength());
}

QString CCommonUtil::Base64Decode(const QString& text, int length) {
    const QByteArray bytes = WideToOem(length < 0 ? text : text.left(length));
    if (bytes.isEmpty()) return QString();
    CBase64 codec;
    const int decoded = codec.DecodeBuffer(bytes.constData(), int(bytes.size()));
    // The decoded bytes are read as code page 936 through AnsiToText, so the text ends at the
    // first zero byte in the decoded data.
    return AnsiToText(QByteArray(reinterpret_cast<const char*>(codec.GetDecoded()), decoded));
}
