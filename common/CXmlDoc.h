#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "CXmlElementTable.h"
#include "CXmlStrArg.h"

class CXmlMarkMaps;
struct CXmlAttribSearch;
struct CXmlInsertRequest;

// Flags of the editing operations; several may be combined.
enum : uint32_t {
    XMLEDIT_CDATA = 1,              // write the text as a CDATA section instead of encoding it
    XMLEDIT_NO_LINES = 2,           // add no "\r\n" around the new markup
    XMLEDIT_SPACE_EMPTY = 4,        // an element without text ends in " />"
    XMLEDIT_KEEP_REFS = 8,          // keep an "&" that begins an entity reference
    XMLEDIT_START_TAG_ONLY = 0x10,  // write only "<name>"; the element stays unended
    XMLEDIT_QUOTES = 0x100,         // encode quotes too (attribute values)
    XMLEDIT_REPLACE = 0x1000,       // replace the whole content of an element
    XMLEDIT_BEFORE = 0x2000,        // insert before the reference instead of after it
    XMLEDIT_CHILD = 0x4000,         // insert as a child of the current element
};

// Document flags: the byte-order mark of the file loaded, written again on save.
enum : uint32_t {
    XMLDOC_BOM_UTF16LE = 1,
    XMLDOC_BOM_UTF8 = 4,
    XMLDOC_BOM_UTF16BE = 0x80,
    XMLDOC_BOM_MASK = XMLDOC_BOM_UTF16LE | XMLDOC_BOM_UTF8 | XMLDOC_BOM_UTF16BE,
};

// Flags of AppendResult: which attribute the data and the numbers become.
enum : uint32_t {
    XMLRES_COUNT = 1,
    XMLRES_TYPE = 2,
    XMLRES_N = 4,
    XMLRES_ENCODING = 8,
    XMLRES_LENGTH = 0x10,
    XMLRES_UPDATE = 0x20,  // update the first result of that name instead of adding one
    XMLRES_MSG = 0x40,
};

// An XML document held as one UTF-16 text with a table of element records beside it, and a
// cursor of three positions (parent, current element, child of the current element). Loading
// parses at once; edits change the text in place and keep the records in step. Positions are
// record indices; 0 is the document level. Bad input never throws: problems are recorded in
// the results text, and a document with faults can still be navigated.
class CXmlDoc {
public:
    CXmlDoc();
    explicit CXmlDoc(CXmlStrArg text);
    ~CXmlDoc();
    CXmlDoc(const CXmlDoc& other);
    CXmlDoc& operator=(const CXmlDoc& other);

    // Loading, well-formedness and navigation.
    bool LoadFromText(CXmlStrArg text);
    bool SetDocument(const QString& text);
    // Takes the text whole and parses it; the earlier results are kept. Always true.
    bool LoadFromString(QString text);
    bool CheckWellFormed() const;
    // False, and no change, unless the three positions are live records that hang together.
    bool SetPosition(int iParent, int iCurrent, int iChild);
    void Rewind();
    bool SeekElement(CXmlStrArg name = nullptr);
    bool FindNextElement(CXmlStrArg name = nullptr);
    bool EnterElement();
    bool LeaveElement();

    // Reading texts and attributes.
    QString GetNodeText(int iPos) const;
    QString GetElementText() const;
    QString GetAttributeAt(int iPos, CXmlStrArg name) const;
    QString GetAttribute(CXmlStrArg name) const;

    // Editing.
    bool InsertElement(CXmlStrArg name, CXmlStrArg text = nullptr, uint32_t flags = 0);
    bool AppendElement(CXmlStrArg name, CXmlStrArg text = nullptr, uint32_t flags = 0);
    bool InsertElementInt(CXmlStrArg name, int value, uint32_t flags = 0);
    bool SetAttributeAt(int iPos, CXmlStrArg name, CXmlStrArg value, uint32_t flags = 0);
    bool SetAttributeIntAt(int iPos, CXmlStrArg name, int value, uint32_t flags = 0);
    bool SetAttribute(CXmlStrArg name, CXmlStrArg value, uint32_t flags = 0);
    bool SetAttributeInt(CXmlStrArg name, int value, uint32_t flags = 0);
    bool SetTextAt(int iPos, CXmlStrArg text, uint32_t flags = 0);
    bool SetTextIntAt(int iPos, int value);
    bool CreateNode(int nType, CXmlStrArg text, uint32_t flags = 0);
    bool DeleteNode();
    bool DeleteElement();
    bool DeleteChildElement();
    bool SetInnerMarkup(CXmlStrArg markup);
    bool InsertMarkup(CXmlStrArg markup, uint32_t flags = 0);

    // Files.
    bool LoadFile(const QString& fileName);
    bool SaveFile(const QString& fileName);

    // Node walk, names, paths, markup, marks and reports.
    int MoveToNextNode(int nTypeMask = 0);
    QString GetNodeName() const;
    QString GetElementNameAt(int iPos) const;
    QString GetAttributeNameByIndex(int nIndex) const;
    QString BuildElementPath(int iPos) const;
    int GetParentPosition(int iPos) const;
    QString GetInnerMarkup(int iPos) const;
    QString GetOuterMarkup(int iPos) const;
    bool SetMark(CXmlStrArg name, int nMap = 0);
    bool GoToMark(CXmlStrArg name, int nMap = 0);
    bool SetMarkMapBuckets(int nBuckets, int nMap = 0);
    QString DescribeResults() const;

    // The document text (the output of every edit) and the results text.
    const QString& GetDocument() const { return m_strText; }
    const QString& GetResults() const { return m_strResults; }
    int GetParentPos() const { return m_iParent; }
    int GetCurrentPos() const { return m_iCurrent; }
    int GetChildPos() const { return m_iChild; }
    int GetNodeKind() const { return m_iNodeKind; }
    uint32_t GetDocFlags() const { return m_uFlags; }
    // Chooses the byte-order mark (and with it the encoding) of the next save.
    void SetDocFlags(uint32_t uFlags) { m_uFlags = uFlags & XMLDOC_BOM_MASK; }
    // Self-check of the element table against the text: every live record lies inside its
    // parent and the text, links and ring are whole, and each start tag begins with "<".
    // On a fault, pProblem (when given) tells which record and what.
    bool VerifyRecords(QString* pProblem = nullptr) const;

private:
    friend void AppendResult(QString&, CXmlStrArg, CXmlStrArg, uint32_t, int, int);

    CXmlElementRecord& Rec(int i) { return (*m_pElements)[i]; }
    const CXmlElementRecord& Rec(int i) const { return (*m_pElements)[i]; }
    // 0, or a record taken since the last parse and not released.
    bool IsLive(int i) const;
    int TakeRecord();
    const char16_t* Text() const {
        return reinterpret_cast<const char16_t*>(m_strText.constData());
    }
    int TextLength() const { return int(m_strText.size()); }
    QString Cut(qsizetype nOffset, qsizetype nLength) const;

    bool ParseDocument();
    int ParseElements(int iRoot, const char16_t* pText, int nLength, QString* pResults);
    void ClearNode();
    int SeekIn(int iParent, int iAfter, const char16_t* pName) const;
    QString TagName(int iPos) const;
    int ContentEnd(int iPos) const;
    int SkipWhitespaceToTag(int nOffset) const;

    bool FindAttrib(int nTagStart, int nTagEnd, bool bPI, const char16_t* pName, int nIndex,
                    CXmlAttribSearch& found) const;
    bool AttribTarget(int iPos, int& nTagStart, int& nTagEnd, bool& bPI) const;

    void ReplaceText(int nOffset, int nLength, const QString& text);
    // Where new markup goes: inside the current element after its current child, or after the
    // current element (or the current node, which req then records).
    void InsertionPoint(uint32_t flags, int& iParent, int& iRef, CXmlInsertRequest& req) const;
    void PlaceMarkup(int iParent, int& iRef, CXmlInsertRequest& req);
    void ShiftBehind(int iPos, int nDelta, bool bSkipChildren);
    void ShiftForNode(int iElemBefore, int iParent, int nDelta);
    void LinkAfter(int iNew, int iParent, int iRef);
    int UnlinkAndRelease(int iPos);
    void ReleaseTree(int iPos);
    void ReleaseRecord(int iPos);
    void DropReleasedMarks();
    bool InsertNew(const QString& name, const QString& text, uint32_t flags);
    bool RemoveElement(int iPos, bool bWithWhitespace, int& iPrevSibling);
    void StandBeforeRemoved(int iElemBefore, int nRemovedAt);
    bool ParseFragment(const QString& markup, int& iTemp);

    QString m_strText;
    QString m_strResults;
    int m_iParent = 0;
    int m_iCurrent = 0;
    int m_iChild = 0;
    int m_iNextRecord = 1;
    int m_iFreedRecords = 0;
    int m_iNodeKind = 0;
    int m_iNodeOffset = 0;
    int m_iNodeLength = 0;
    uint32_t m_uFlags = 0;
    std::unique_ptr<CXmlMarkMaps> m_pMarkMaps;
    std::unique_ptr<CXmlElementTable> m_pElements;
};

// Adds one result element to a results text (at most about 1000 characters are kept): the
// data becomes "type", "encoding", "msg" or "tagname", the number a "n", "count", "length" or
// "offset" (when not -1), the number b "offset2" (when not -1), by the flags.
void AppendResult(QString& results, CXmlStrArg name, CXmlStrArg data, uint32_t flags, int a, int b);
// The text with its entity and character references replaced; nLength -1 reads to the NUL.
QString DecodeText(const char16_t* pText, int nLength = -1);
// The text with "<", "&" and ">" (with XMLEDIT_QUOTES also the quotes) replaced by references.
QString EncodeText(const QString& text, uint32_t flags = 0);
QString IntToText(int value);

// A conversion between two encodings named as in the code-page table ("UTF-16", "gb2312",
// "UTF-32", ...). Units: 16-bit for UTF-16, 32-bit for the UTF-32 marker, else bytes.
struct CXmlTextConverter {
    QString strToEncoding;
    QString strFromEncoding;
    const void* pFrom = nullptr;
    int nFromLength = 0;  // in units of the source encoding
    int nToCount = 0;     // capacity of the destination, in its units
    bool bLost = false;   // some characters had no form in the target
};

// Reads a whole file into UTF-16 text: byte-order mark, declared encoding or UTF-8 detection
// decide how. Results, flags and encoding may be null. True when the file was read.
bool ReadFileText(const QString& fileName, QString& text, QString* pResults, uint32_t* pFlags,
                  QString* pEncoding);
// Writes UTF-16 text into a file in the encoding that the flags or the text declare (UTF-8
// when none); the old file is replaced only when the whole text was written.
bool WriteFileText(const QString& fileName, const QString& text, QString* pResults,
                   uint32_t* pFlags, QString* pEncoding);
// The Windows code page of an encoding name: 0 for an empty name (the ANSI code page), the
// UTF-32 marker 65005 for names beginning "UTF-32", -1 when unknown.
int GetCodePage(const QString& name);
// Converts req.pFrom into pDest (null to count only); returns the units written or needed.
int ConvertText(CXmlTextConverter& req, void* pDest);
// The encoding named by an XML declaration or an HTML meta tag, or an empty text.
QString FindDeclaredEncoding(const QString& text);
bool IsValidUtf8(const char* pBytes, int nLength, int* pMultiByteCount = nullptr,
                 bool* pEndsCut = nullptr);
// UTF-16 (to its NUL) into UTF-8; stops before a character that would not fit; writes a NUL
// when there is room. Returns the bytes written, or needed when pBuffer is null.
int EncodeUtf8Text(const char16_t* pText, char* pBuffer, int nSize);
// UTF-8 into UTF-16, to nLength bytes or a NUL byte (a NUL unit is written then); at most
// nCapacity units are written. Returns the bytes consumed, or the units needed when pBuffer
// is null.
int DecodeUtf8Text(char16_t* pBuffer, int nCapacity, const char* pBytes, int nLength);
