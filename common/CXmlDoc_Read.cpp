/*
 * Reads text and attributes out of the document text. Character and entity references are decoded,
 * nodes and leaf elements yield their text, and attributes are found by scanning the start tag of
 * an element or a processing instruction. GetNodeText and GetAttributeAt first settle what is
 * selected: a non-element node held in m_iNodeKind, m_iNodeOffset and m_iNodeLength when
 * m_iNodeLength is nonzero, otherwise an element record. They then cut the matching span out of
 * Text() and pass it through DecodeText. AttribTarget gives the tag bounds and FindAttribIn walks
 * the items of that tag.
 */
#include "CXmlDoc.h"

#include <algorithm>

#include "CXmlDocInternal.h"
#include "CXmlEntityTable.h"
#include "CXmlScanner.h"

namespace {

// Parses a number of a character reference the way wcstol would: leading white space, a
// sign, for base 16 an optional "0x", then digits; 0 when nothing parses, and -1 when the
// value is out of range.
long ParseNumber(const char16_t* p, int n, int base) {
    int i = 0;
    while (i < n && (p[i] == u' ' || (p[i] >= u'\t' && p[i] <= u'\r'))) ++i;
    bool negative = false;
    // A sign is accepted here, but the caller rejects any negative result.
    if (i < n && (p[i] == u'+' || p[i] == u'-')) negative = p[i++] == u'-';
    if (base == 16 && i + 1 < n && p[i] == u'0' && (p[i + 1] == u'x' || p[i + 1] == u'X')) i += 2;
    long value = 0;
    for (; i < n; ++i) {
        int d;
        const char16_t c = p[i];
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            break;
        // The test comes before the multiply, so a value can pass 0x10FFFF by one digit. For
        // example, "110000" in base 16 returns 0x110000, and the caller's range check rejects it;
        // a seventh digit returns -1.
        if (value > 0x10FFFF) return -1;
        value = value * base + d;
    }
    return negative ? -value : value;
}

bool IsAttribNameEnd(char16_t c) {
    // "?" ends a name too, so the "?>" of a processing instruction closes its last item.
    return c == u'=' || CXmlScanner::IsSpace(c) || c == u'>' || c == u'/' || c == u'?';
}

}  // namespace

// A negative nLength means the text runs to its terminating null, measured by Length16. Text with
// no decodable reference comes back unchanged.
QString DecodeText(const char16_t* pText, int nLength) {
    if (!pText) return QString();
    if (nLength < 0) nLength = CXmlScanner::Length16(pText);
    QString out;
    out.reserve(nLength);
    int i = 0;
    while (i < nLength) {
        const char16_t c = pText[i];
        if (c != u'&') {
            out.append(QChar(c));
            ++i;
            continue;
        }
        // A reference body of at most 9 ASCII characters up to ";".
        char16_t folded[9];
        int k = 0, j = i + 1;
        bool bClosed = false;
        while (j < nLength) {
            const char16_t ch = pText[j];
            if (ch == u';') {
                bClosed = true;
                break;
            }
            // A non-ASCII character or a tenth body character gives up with bClosed false. For
            // example, the body of "&#x0010FFFF;" has 10 characters, so it stays literal.
            if (ch >= 128 || k == 9) break;
            // Only A to Z are lowered, so "&#X41;" reads like "&#x41;". The entity lookup below
            // gets the unfolded text, so entity names keep their case.
            folded[k++] = (ch >= u'A' && ch <= u'Z') ? char16_t(ch + 32) : ch;
            ++j;
        }
        long code = 0;
        if (bClosed && k > 0) {
            // Worked example: for "&#x41;", folded holds "#x41" with k = 4, and ParseNumber("41",
            // 2, 16) gives 65. An 'A' is appended and i jumps past the ";".
            if (folded[0] == u'#') {
                if (k > 1 && folded[1] == u'x')
                    code = ParseNumber(folded + 2, k - 2, 16);
                else
                    code = ParseNumber(folded + 1, k - 1, 10);
            } else {
                code = long(CXmlEntityTable::Lookup(pText + i + 1, k));
            }
        }
        // Zero, negative, surrogate and out-of-range values do not decode.
        if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            // Code points above 0xFFFF become a surrogate pair, e.g. 0x1F600 gives D83D then DE00.
            if (code > 0xFFFF) {
                out.append(QChar::highSurrogate(char32_t(code)));
                out.append(QChar::lowSurrogate(char32_t(code)));
            } else {
                out.append(QChar(char16_t(code)));
            }
            i = j + 1;
        } else {
            // On failure only the "&" is copied and scanning resumes one character later, so
            // "&bogus;" comes out exactly as written.
            out.append(QChar(u'&'));
            ++i;
        }
    }
    return out;
}

QString CXmlDoc::GetNodeText(int iPos) const {
    const int n = TextLength();
    // A selected non-element node has its delimiters cut off by fixed lengths, and only plain text
    // is decoded.
    if (iPos == m_iCurrent && m_iNodeLength != 0) {
        const int off = m_iNodeOffset, len = m_iNodeLength;
        switch (m_iNodeKind) {
            case XMLTOK_COMMENT:
                // "<!--" is 4 characters and "-->" is 3, so 7 in all.
                return Cut(off + 4, len - 7);
            case XMLTOK_PI:
                return Cut(off + 2, len - 4);
            case XMLTOK_CDATA:
                // "<![CDATA[" is 9 characters and "]]>" is 3.
                return Cut(off + 9, len - 12);
            case XMLTOK_LONE_END_TAG:
                return Cut(off + 2, len - 3);
            // Both ends are clamped into the text, so a stale offset cannot read outside it.
            case XMLTOK_TEXT: {
                const int s = std::clamp(off, 0, n);
                return DecodeText(Text() + s, std::clamp(off + len, s, n) - s);
            }
            default:
                return Cut(off, len);
        }
    }
    if (!iPos || !IsLive(iPos)) return QString();
    const CXmlElementRecord& e = Rec(iPos);
    // Only a leaf element with separate start and end tags has text; an element with children
    // gives an empty string.
    if (e.IsOneTag() || e.iFirstChild) return QString();
    const int cs = std::clamp(e.ContentStart(), 0, n);
    const int ce = std::clamp(e.End() - e.nEndTagLen, cs, n);
    const char16_t* p = Text();
    bool bMarkup = false;
    // Content without any "<" is decoded in one piece, without the scanner.
    for (int i = cs; i < ce && !bMarkup; ++i) bMarkup = p[i] == u'<';
    if (!bMarkup) return DecodeText(p + cs, ce - cs);
    // Mixed content: the texts and the CDATA sections, in order.
    QString out;
    // The scanner covers only the content, so comments and processing instructions inside it are
    // dropped.
    CXmlScanner scanner(p, ce, 0, cs);
    for (;;) {
        const CXmlToken t = scanner.Next();
        if (t.nType == XMLTOK_EOF) break;
        if (t.nType == XMLTOK_TEXT)
            out += DecodeText(p + t.nStart, t.nLength);
        else if (t.nType == XMLTOK_CDATA)
            out += Cut(t.nStart + 9, t.nLength - 12);
    }
    return out;
}

QString CXmlDoc::GetElementText() const { return GetNodeText(m_iChild); }

bool CXmlDoc::AttribTarget(int iPos, int& nTagStart, int& nTagEnd, bool& bPI) const {
    if (iPos == m_iCurrent && m_iNodeLength != 0 && m_iNodeKind == XMLTOK_PI) {
        nTagStart = m_iNodeOffset;
        nTagEnd = m_iNodeOffset + m_iNodeLength;
        bPI = true;
        return true;
    }
    // An element's start tag is used only when no non-element node is selected.
    if (iPos && m_iNodeLength == 0 && IsLive(iPos)) {
        nTagStart = Rec(iPos).nStart;
        nTagEnd = Rec(iPos).nStart + Rec(iPos).nStartTagLen;
        bPI = false;
        return true;
    }
    return false;
}

// Reads the items of a tag after its name: names, "=" with the value after it, and quoted
// items, up to "/", ">" or "?". The search never leaves the tag, so an edit made from its
// result stays inside the tag.
bool FindAttribIn(const char16_t* t, int nTagStart, int nTagEnd, bool bPI, const char16_t* pName,
                  int nIndex, bool bIgnoreCase, CXmlAttribSearch& found) {
    found = CXmlAttribSearch();
    const int end = nTagEnd;
    auto skipSpace = [&](int pos) {
        while (pos < end && CXmlScanner::IsSpace(t[pos])) ++pos;
        return pos;
    };
    // A value: a quoted item, or a word up to white space or ">".
    auto valueEnd = [&](int pos, bool& bQuoted) {
        bQuoted = false;
        if (pos >= end) return pos;
        const char16_t c = t[pos];
        if (c == u'"' || c == u'\'') {
            bQuoted = true;
            int q = pos + 1;
            while (q < end && t[q] != c) ++q;
            return q < end ? q + 1 : end;
        }
        while (pos < end && !CXmlScanner::IsSpace(t[pos]) && t[pos] != u'>') ++pos;
        return pos;
    };
    // Skips "<" or "<?" before the name.
    int pos = skipSpace(nTagStart + (bPI ? 2 : 1));
    // The tag name or target.
    if (pos < end) {
        // If the name position holds an end character, that one character is taken as the name;
        // for example, in "<=x>" the item "x" becomes the first attribute.
        if (IsAttribNameEnd(t[pos]))
            ++pos;
        else
            while (pos < end && !IsAttribNameEnd(t[pos])) ++pos;
    }
    int count = 0;
    for (;;) {
        const int wsStart = pos;
        pos = skipSpace(pos);
        if (pos >= end) {
            // nStop marks where the white space before the end began. In `<a x="1" />` it points
            // just after `"1"`.
            found.nStop = wsStart;
            return false;
        }
        const char16_t c = t[pos];
        if (c == u'/' || c == u'>' || c == u'?') {
            found.nStop = wsStart;
            return false;
        }
        // A stray quoted item, or an "=" with no name before it, is skipped along with its value
        // and is not counted.
        if (c == u'"' || c == u'\'') {
            bool q;
            pos = valueEnd(pos, q);
            continue;
        }
        if (c == u'=') {
            pos = skipSpace(pos + 1);
            bool q;
            pos = valueEnd(pos, q);
            continue;
        }
        const int nameStart = pos;
        while (pos < end && !IsAttribNameEnd(t[pos])) ++pos;
        const int nameLen = pos - nameStart;
        // With a null name, the nIndex-th name matches whether or not it has a value. For example,
        // nIndex 1 in `<a x="1" y>` finds y.
        const bool bMatch =
            pName ? CXmlScanner::MatchName(t + nameStart, nameLen, pName, -1, bIgnoreCase)
                  : count == nIndex;
        if (!bMatch) {
            ++count;
            continue;
        }
        found.bFound = true;
        found.nNameStart = nameStart;
        found.nNameLen = nameLen;
        int p2 = skipSpace(pos);
        if (p2 < end && t[p2] == u'=') {
            p2 = skipSpace(p2 + 1);
            found.bHasValue = true;
            found.nValueStart = p2;
            found.nValueLen = valueEnd(p2, found.bQuoted) - p2;
        } else {
            // A name without "=" reports itself as its value, so `<input checked>` yields
            // "checked" for checked.
            found.nValueStart = nameStart;
            found.nValueLen = nameLen;
        }
        found.nStop = pos;
        return true;
    }
}

bool CXmlDoc::FindAttrib(int nTagStart, int nTagEnd, bool bPI, const char16_t* pName, int nIndex,
                         CXmlAttribSearch& found) const {
    // The end is clamped to the text length, so the scan never reads past the text.
    return FindAttribIn(Text(), nTagStart, std::min(nTagEnd, TextLength()), bPI, pName, nIndex,
                        false, found);
}

QString CXmlDoc::GetAttributeAt(int iPos, CXmlStrArg name) const {
    int nStart, nEnd;
    bool bPI;
    if (name.IsNull() || !AttribTarget(iPos, nStart, nEnd, bPI)) return QString();
    CXmlAttribSearch found;
    if (!FindAttrib(nStart, nEnd, bPI, name.Ptr(), -1, found)) return QString();
    int vs = found.nValueStart, vl = found.nValueLen;
    if (found.bQuoted) {
        const char16_t quote = Text()[vs];
        ++vs;
        --vl;
        // The closing quote is dropped only if present, because valueEnd stops at the tag end for
        // an unclosed quote.
        if (vl > 0 && Text()[vs + vl - 1] == quote) --vl;
    }
    return DecodeText(Text() + vs, std::max(vl, 0));
}

QString CXmlDoc::GetAttribute(CXmlStrArg name) const { return GetAttributeAt(m_iCurrent, name); }
