#pragma once

#include <cstdint>
#include <vector>

// Token types returned by the scanner; the positive ones double as node types of the walk.
enum : int {
    XMLTOK_END_TAG = 0,
    XMLTOK_ELEMENT = 1,
    XMLTOK_TEXT = 2,
    XMLTOK_WHITESPACE = 4,
    XMLTOK_CDATA = 8,
    XMLTOK_PI = 16,
    XMLTOK_COMMENT = 32,
    XMLTOK_DOCTYPE = 64,
    XMLTOK_LONE_END_TAG = 128,
    XMLTOK_ERROR_NODE = 0x8000,
    XMLTOK_ERROR = -1,
    XMLTOK_EOF = -2,
};

// Token flag: a start tag that ends in "/>".
constexpr uint32_t XMLTOK_EMPTY_ELEMENT = 0x10000;
// Scanner flag: tag, target and attribute names compare without regard to ASCII case.
constexpr uint32_t XMLSCAN_IGNORE_CASE = 8;

// A syntax error met while scanning one token.
struct CXmlSyntaxError {
    const char16_t* pName;  // result name, e.g. u"first_tag_syntax"
    const char16_t* pType;  // for "unterminated_tag_syntax": what was open; else null
    int nOffset;
};

struct CXmlToken {
    int nType = XMLTOK_EOF;
    int nStart = 0;
    int nLength = 0;
    uint32_t nFlags = 0;
    std::vector<CXmlSyntaxError> errors;
};

// Reads tokens and words out of a bounded UTF-16 text. Nothing is read past the length given;
// a character at or past it reads as NUL.
class CXmlScanner {
public:
    CXmlScanner(const char16_t* pText, int nLength, uint32_t nFlags = 0, int nPos = 0)
        : m_pText(pText), m_nLength(nLength), m_nPos(nPos), m_nFlags(nFlags) {}

    // The next token from the current position; the position moves to its end. For start
    // tags, end tags and processing instructions the word bounds then hold the name.
    CXmlToken Next();
    // Skips white space and reads one word (tag names, targets); false at the end.
    bool ReadWord();

    int Pos() const { return m_nPos; }
    void SetPos(int nPos) { m_nPos = nPos; }
    int Length() const { return m_nLength; }
    const char16_t* Text() const { return m_pText; }
    uint32_t Flags() const { return m_nFlags; }
    int WordStart() const { return m_nWordStart; }
    int WordLength() const { return m_nWordEnd - m_nWordStart; }
    char16_t Ch(int i) const { return (i >= 0 && i < m_nLength) ? m_pText[i] : u'\0'; }

    // Does the name [pName, nNameLen) match the text pText (which ends at nTextLen, or at a NUL
    // when nTextLen is -1)? The text must begin with the name and continue with its end or
    // one of blank, "=", "/", "[", "]".
    static bool MatchName(const char16_t* pName, int nNameLen, const char16_t* pText, int nTextLen,
                          bool bIgnoreCase);
    bool MatchWord(const char16_t* pText, int nTextLen = -1) const {
        return MatchName(m_pText + m_nWordStart, WordLength(), pText, nTextLen,
                         (m_nFlags & XMLSCAN_IGNORE_CASE) != 0);
    }

    static bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }
    static int Length16(const char16_t* p);

private:
    void ScanStartTag(CXmlToken& t);
    // The index after the first occurrence of pSeq (a terminator such as "-->") that begins
    // at nFrom or later, or -1.
    int FindSeq(int nFrom, const char16_t* pSeq) const;
    // The index after the first ">" from nFrom that is outside double or single quotes, or -1.
    int FindCloseOutsideQuotes(int nFrom) const;
    void Unterminated(CXmlToken& t, const char16_t* pType);
    void Recover(CXmlToken& t, const char16_t* pError);
    void ScanDoctype(CXmlToken& t);
    void NameBounds(int nFrom);

    const char16_t* m_pText;
    int m_nLength;
    int m_nPos;
    uint32_t m_nFlags;
    int m_nWordStart = 0;
    int m_nWordEnd = 0;
};
