/*
 * Splits a bounded UTF-16 text into XML tokens, each call to Next starting where the previous one
 * left the position. Next reads the characters after "<" to choose the token kind and hands start
 * tags and DOCTYPE declarations to their own scanners; runs of other characters become text or
 * white-space tokens. Broken markup never stalls the scan: Unterminated swallows the rest of the
 * text and Recover ends the token at the next ">" or "<", both recording a CXmlSyntaxError. The
 * word bounds are state shared between the name-reading steps, which set them, and MatchWord,
 * which compares against them.
 */
#include "CXmlScanner.h"

namespace {

// "<" followed by one of these opens a start tag: a capital letter, "_", ":" or any character
// above 96, which takes in small letters and every non-ASCII character.
bool IsTagNameStart(char16_t c) {
    return (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c > 96;
}

// Characters that end a word; ReadWord returns one of these on its own as a one-character word.
bool IsWordEnd(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        case u'<':
        case u'>':
        case u'=':
        case u'\\':
        case u'/':
        case u'?':
        case u'!':
        case u'"':
        case u'\'':
        case u';':
            return true;
        default:
            return false;
    }
}

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

}  // namespace

// A null pointer counts as length 0.
int CXmlScanner::Length16(const char16_t* p) {
    int n = 0;
    if (p)
        while (p[n]) ++n;
    return n;
}

// With case ignored, name "xml" against "XML version" folds equal on all three units and is
// followed by a blank, so it matches; against "xmlns" the next unit is "n" and it fails.
bool CXmlScanner::MatchName(const char16_t* pName, int nNameLen, const char16_t* pText,
                            int nTextLen, bool bIgnoreCase) {
    if (!pText) return false;
    bool bExact = !bIgnoreCase;
    for (int i = 0; i < nNameLen; ++i) {
        // Units at or past nTextLen read as NUL, so a text shorter than the name fails here rather
        // than being read beyond its end.
        const char16_t t = (nTextLen < 0 || i < nTextLen) ? pText[i] : u'\0';
        if (t == 0) return false;
        const char16_t n = pName[i];
        if (bExact) {
            if (n != t) return false;
        } else {
            if (FoldAscii(n) != FoldAscii(t)) return false;
            // Past the first equal non-ASCII character the comparison is exact.
            if (n == t && n >= 128) bExact = true;
        }
    }
    const char16_t after = (nTextLen < 0 || nNameLen < nTextLen) ? pText[nNameLen] : u'\0';
    return after == 0 || after == u' ' || after == u'=' || after == u'/' || after == u'[' ||
           after == u']';
}

// In " ver=1" the blank is skipped and the word is "ver" (start 1, end 4); the next call reads "="
// alone. At the end of the text both bounds equal the length and the word is empty.
bool CXmlScanner::ReadWord() {
    while (m_nPos < m_nLength && IsSpace(m_pText[m_nPos])) ++m_nPos;
    m_nWordStart = m_nPos;
    if (m_nPos >= m_nLength) {
        m_nWordEnd = m_nPos;
        return false;
    }
    if (IsWordEnd(m_pText[m_nPos])) {
        ++m_nPos;
    } else {
        while (m_nPos < m_nLength && !IsWordEnd(m_pText[m_nPos])) ++m_nPos;
    }
    m_nWordEnd = m_nPos;
    return true;
}

// Names run to white space, "/" or ">", so "</a >" yields "a".
void CXmlScanner::NameBounds(int nFrom) {
    int i = nFrom;
    while (i < m_nLength) {
        const char16_t c = m_pText[i];
        if (IsSpace(c) || c == u'/' || c == u'>') break;
        ++i;
    }
    m_nWordStart = nFrom;
    m_nWordEnd = i;
}

// Plain search: a "-->" starting at 10 gives 13; -1 when no full copy fits before the end.
int CXmlScanner::FindSeq(int nFrom, const char16_t* pSeq) const {
    const int len = Length16(pSeq);
    for (int k = nFrom; k + len <= m_nLength; ++k) {
        int j = 0;
        while (j < len && m_pText[k + j] == pSeq[j]) ++j;
        if (j == len) return k + len;
    }
    return -1;
}

// An unclosed quote hides every later ">", giving -1.
int CXmlScanner::FindCloseOutsideQuotes(int nFrom) const {
    char16_t quote = 0;
    for (int k = nFrom; k < m_nLength; ++k) {
        const char16_t c = m_pText[k];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return k + 1;
        }
    }
    return -1;
}

// Moving the position to the end makes the next call return the EOF token.
void CXmlScanner::Unterminated(CXmlToken& t, const char16_t* pType) {
    t.nType = XMLTOK_ERROR;
    t.nLength = m_nLength - t.nStart;
    t.errors.push_back({u"unterminated_tag_syntax", pType, t.nStart});
    m_nPos = m_nLength;
}

void CXmlScanner::Recover(CXmlToken& t, const char16_t* pError) {
    t.errors.push_back({pError, nullptr, t.nStart});
    // The broken token runs to the next ">" outside quotes (taken in) or the next "<" (left
    // for the next token), so scanning always moves on.
    char16_t quote = 0;
    // Starting one past the opening "<" keeps it from ending the token at once; e.g. "<%a>b" stops
    // on the ">" and gives a 4-unit token.
    int k = t.nStart + 1;
    for (; k < m_nLength; ++k) {
        const char16_t c = m_pText[k];
        if (c == u'<') break;
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            ++k;
            break;
        }
    }
    t.nType = XMLTOK_ERROR;
    t.nLength = k - t.nStart;
    m_nPos = k;
}

void CXmlScanner::ScanStartTag(CXmlToken& t) {
    NameBounds(t.nStart + 1);
    const int nameEnd = m_nWordEnd;
    // True just after an "=", so only a quote that opens a value is scanned as quoted; a quote
    // anywhere else is an ordinary character.
    bool bExpectValue = false;
    int k = t.nStart + 1;
    for (; k < m_nLength; ++k) {
        const char16_t c = m_pText[k];
        if (c == u'>') break;
        if (c == u'=') {
            bExpectValue = m_pText[k - 1] != u'=';
        } else if (IsSpace(c)) {
            // white space keeps a pending value
        } else if ((c == u'"' || c == u'\'') && bExpectValue) {
            int q = k + 1;
            while (q < m_nLength && m_pText[q] != c) ++q;
            k = q;
            // A value with no closing quote runs to the end and makes the whole tag unterminated.
            if (q >= m_nLength) break;
            bExpectValue = false;
        } else {
            bExpectValue = false;
        }
    }
    if (k >= m_nLength) {
        NameBounds(t.nStart + 1);
        Unterminated(t, u"start_tag");
        return;
    }
    t.nType = XMLTOK_ELEMENT;
    t.nLength = k + 1 - t.nStart;
    m_nPos = k + 1;
    // "/>" makes an empty element only when the "/" cannot belong to an unquoted value.
    if (k - 1 > t.nStart && m_pText[k - 1] == u'/') {
        const int slash = k - 1;
        const char16_t before = m_pText[slash - 1];
        // In "<br/>" the name ends at the slash, so the element is empty; in "<a href=x/>" the
        // slash follows "x" and belongs to the value, so it is not.
        if (slash == nameEnd || IsSpace(before) || before == u'"' || before == u'\'')
            t.nFlags |= XMLTOK_EMPTY_ELEMENT;
    }
    // Leaves the word bounds on the tag name so MatchWord can compare it after Next returns.
    m_nWordStart = t.nStart + 1;
    m_nWordEnd = nameEnd;
}

// The declaration ends at the first ">" outside nested items; comments, declarations whose letter
// after "<!" is E, A or N, processing instructions and tags inside it are skipped whole, so a ">"
// within them does not close it.
void CXmlScanner::ScanDoctype(CXmlToken& t) {
    int k = t.nStart + 3;  // after "<!D"
    while (k < m_nLength) {
        const char16_t c = m_pText[k];
        if (c == u'>') {
            t.nType = XMLTOK_DOCTYPE;
            t.nLength = k + 1 - t.nStart;
            m_nPos = k + 1;
            return;
        }
        if (c != u'<') {
            ++k;
            continue;
        }
        const char16_t n1 = Ch(k + 1);
        int next = -2;  // -2: not a nested item
        if (n1 == u'!') {
            const char16_t n2 = Ch(k + 2);
            if (n2 == u'-' && Ch(k + 3) == u'-') {
                next = FindSeq(k + 4, u"-->");
            } else if (n2 == u'E' || n2 == u'A' || n2 == u'N') {
                next = FindCloseOutsideQuotes(k + 2);
            } else {
                // An unknown "<!" inside the declaration is recorded and stepped over, and
                // scanning goes on.
                t.errors.push_back({u"doctype_tag_syntax", nullptr, t.nStart});
                k += 2;
                continue;
            }
        } else if (n1 == u'?') {
            next = FindSeq(k + 2, u"?>");
        } else if (k + 1 < m_nLength && IsTagNameStart(n1)) {
            next = FindCloseOutsideQuotes(k + 1);
        }
        if (next == -1) break;  // a nested item runs into the end of the text
        // A "<" that starts no nested item is passed by one unit.
        k = next == -2 ? k + 1 : next;
    }
    Unterminated(t, u"document_type");
}

CXmlToken CXmlScanner::Next() {
    CXmlToken t;
    t.nStart = m_nPos;
    if (m_nPos >= m_nLength) {
        t.nType = XMLTOK_EOF;
        return t;
    }
    // Everything up to the next "<" forms one token, typed as white space only when every unit is
    // blank.
    if (m_pText[m_nPos] != u'<') {
        int type = XMLTOK_WHITESPACE;
        int k = m_nPos;
        while (k < m_nLength && m_pText[k] != u'<') {
            if (!IsSpace(m_pText[k])) type = XMLTOK_TEXT;
            ++k;
        }
        t.nType = type;
        t.nLength = k - m_nPos;
        m_nPos = k;
        return t;
    }
    const int s = m_nPos;
    // A "<" as the last unit cannot open any markup.
    if (s + 1 >= m_nLength) {
        Unterminated(t, u"tag");
        return t;
    }
    const char16_t c1 = m_pText[s + 1];
    if (IsTagNameStart(c1)) {
        ScanStartTag(t);
        return t;
    }
    if (c1 == u'/') {
        NameBounds(s + 2);
        // The end tag runs to the first ">", with no regard to quotes.
        const int end = FindSeq(s + 2, u">");
        if (end < 0) {
            Unterminated(t, u"end_tag");
            return t;
        }
        t.nType = XMLTOK_END_TAG;
        t.nLength = end - s;
        m_nPos = end;
        return t;
    }
    if (c1 == u'?') {
        NameBounds(s + 2);
        const int end = FindSeq(s + 2, u"?>");
        if (end < 0) {
            Unterminated(t, u"processing_instruction");
            return t;
        }
        t.nType = XMLTOK_PI;
        t.nLength = end - s;
        m_nPos = end;
        return t;
    }
    if (c1 != u'!') {
        Recover(t, u"first_tag_syntax");
        return t;
    }
    if (s + 2 >= m_nLength) {
        Unterminated(t, u"tag");
        return t;
    }
    const char16_t c2 = m_pText[s + 2];
    if (c2 == u'-') {
        if (s + 3 >= m_nLength) {
            Unterminated(t, u"tag");
            return t;
        }
        if (m_pText[s + 3] != u'-') {
            Recover(t, u"comment_tag_syntax");
            return t;
        }
        const int end = FindSeq(s + 4, u"-->");
        if (end < 0) {
            Unterminated(t, u"comment");
            return t;
        }
        t.nType = XMLTOK_COMMENT;
        t.nLength = end - s;
        m_nPos = end;
        return t;
    }
    if (c2 == u'[') {
        if (s + 3 >= m_nLength) {
            Unterminated(t, u"tag");
            return t;
        }
        if (m_pText[s + 3] != u'C') {
            Recover(t, u"cdata_section_syntax");
            return t;
        }
        // Only the "C" is checked; the section runs to the first "]]>".
        const int end = FindSeq(s + 3, u"]]>");
        if (end < 0) {
            Unterminated(t, u"cdata_section");
            return t;
        }
        t.nType = XMLTOK_CDATA;
        t.nLength = end - s;
        m_nPos = end;
        return t;
    }
    if (c2 == u'D') {
        ScanDoctype(t);
        return t;
    }
    Recover(t, u"exclamation_tag_syntax");
    return t;
}
