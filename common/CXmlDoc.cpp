/*
 * Holds an XML text with a table of element records built from it in one pass, and a cursor of
 * three record indexes (parent, current, child) that the seek, enter and leave calls move. Record
 * 0 stands for the whole document; every other record holds offsets into the text and links to its
 * parent, first child and siblings. The first child's iPrev points at the last child, so appending
 * takes no walk. Loading replaces the text and rebuilds the records, while problems met are
 * appended as elements to an XML results text, itself edited through a temporary CXmlDoc.
 * VerifyRecords checks links and offsets against the text.
 */
#include "CXmlDoc.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "CXmlMarkMaps.h"
#include "CXmlScanner.h"

namespace {

// Once the results text reaches this many characters, further problems are dropped.
constexpr int kResultsLimit = 1000;

// Validates the form of a sought name ("item", "a/b", "item[2]", "x[@id='1']/@name", ...).
// Only the first segment's name is compared; the rest must merely be well formed.
bool IsValidPath(const char16_t* p) {
    // A null or empty path is valid and means any element; a path starting with '/' is not. For
    // example, "x[@id='1']/@name" passes. "a/" fails for the missing name after the slash, and
    // "x[@id='1" fails for the unclosed quote.
    if (!p || !*p) return true;
    if (*p == u'/') return false;
    auto isNameEnd = [](char16_t c) {
        return c == 0 || c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']';
    };
    auto skipName = [&](const char16_t*& q) {
        while (!isNameEnd(*q)) ++q;
    };
    const char16_t* q = p;
    for (;;) {
        skipName(q);
        while (*q == u'[') {
            ++q;
            if (*q >= u'1' && *q <= u'9') {
                while (*q >= u'0' && *q <= u'9') ++q;
            } else if (*q == u'@') {
                ++q;
                skipName(q);
                if (*q == u'=') {
                    ++q;
                    if (*q == u'"' || *q == u'\'') {
                        const char16_t quote = *q++;
                        while (*q && *q != quote) ++q;
                        if (!*q) return false;
                        ++q;
                    } else {
                        while (*q && *q != u']') ++q;
                    }
                }
            } else {
                skipName(q);
            }
            if (*q != u']') return false;
            ++q;
        }
        // After a segment and its brackets, the path must end or go on after '/'; a trailing
        // "@name" segment must end the path.
        if (*q == 0) return true;
        if (*q != u'/') return false;
        ++q;
        if (*q == 0) return false;
        if (*q == u'@') {
            ++q;
            skipName(q);
            return *q == 0;
        }
    }
}

}  // namespace

// ----- construction, loading -----

CXmlDoc::CXmlDoc() : m_pElements(std::make_unique<CXmlElementTable>()) { ParseDocument(); }

CXmlDoc::CXmlDoc(CXmlStrArg text) : m_pElements(std::make_unique<CXmlElementTable>()) {
    LoadFromText(text);
}

CXmlDoc::~CXmlDoc() = default;

// The copy gets a record table of its own before assignment fills it.
CXmlDoc::CXmlDoc(const CXmlDoc& other) : m_pElements(std::make_unique<CXmlElementTable>()) {
    *this = other;
}

bool CXmlDoc::LoadFromText(CXmlStrArg text) {
    // A null argument empties the text and frees the records; any other argument replaces the text
    // and keeps the table for reuse.
    if (text.IsNull()) {
        m_strText.clear();
        m_pElements->Free();
    } else {
        m_strText = text.ToString();
    }
    // Results describe only the latest text, so they are reset with it.
    m_strResults.clear();
    return ParseDocument();
}

bool CXmlDoc::SetDocument(const QString& text) {
    const QString copy = text;
    return LoadFromText(CXmlStrArg(copy));
}

// Unlike LoadFromText, this keeps the results text and answers true whatever the parse found;
// callers needing a verdict ask CheckWellFormed.
bool CXmlDoc::LoadFromString(QString text) {
    m_strText = std::move(text);
    ParseDocument();
    return true;
}

// Well formed means records exist, no ill-formed flag is set, and exactly one top-level element
// exists. "<a/><b/>" fails for its second element.
bool CXmlDoc::CheckWellFormed() const {
    if (m_pElements->Capacity() == 0) return false;
    const CXmlElementRecord& doc = Rec(0);
    return !(doc.nFlags & XMLREC_ILLFORMED) && doc.iFirstChild != 0 &&
           Rec(doc.iFirstChild).iNext == 0;
}

// Record 0 is live as soon as the table has room. Other records must have been handed out by
// TakeRecord, lie inside the table and not be marked deleted.
bool CXmlDoc::IsLive(int i) const {
    if (i == 0) return m_pElements->Capacity() > 0;
    return i > 0 && i < m_iNextRecord && i < m_pElements->Capacity() &&
           !(Rec(i).nFlags & XMLREC_DELETED);
}

// Growth is by half, at least 8: a capacity of 16 grows to 24, and a capacity of 0 grows to 8.
int CXmlDoc::TakeRecord() {
    if (m_iNextRecord >= m_pElements->Capacity()) {
        const int cap = m_pElements->Capacity();
        m_pElements->Reserve(std::max(cap + cap / 2, cap + 8));
    }
    const int i = m_iNextRecord++;
    // A reused index must start blank, or stale links from an earlier parse would survive.
    Rec(i) = CXmlElementRecord();
    return i;
}

QString CXmlDoc::Cut(qsizetype nOffset, qsizetype nLength) const {
    // Offsets come from records; clamping keeps a faulty one from reading outside the text.
    const qsizetype n = m_strText.size();
    // A negative offset shortens the length by the same amount: offset -2 with length 5 becomes
    // offset 0 with length 3.
    if (nOffset < 0) {
        nLength += nOffset;
        nOffset = 0;
    }
    if (nOffset >= n || nLength <= 0) return QString();
    if (nLength > n - nOffset) nLength = n - nOffset;
    return m_strText.mid(nOffset, nLength);
}

bool CXmlDoc::ParseDocument() {
    Rewind();
    m_pMarkMaps.reset();
    const int n = TextLength();
    m_iNextRecord = 1;
    // This is a starting guess of one record per 64 characters plus 8; a 640-character text
    // reserves 18, and TakeRecord grows the table when needed.
    m_pElements->Reserve(n / 64 + 8);
    m_iFreedRecords = 0;
    Rec(0) = CXmlElementRecord();
    // An empty text leaves record 0 childless, so CheckWellFormed answers false.
    if (n > 0) {
        ParseElements(0, Text(), n, &m_strResults);
        // Record 0 spans the whole text, which VerifyRecords requires.
        Rec(0).nLength = n;
        if (Rec(0).iFirstChild == 0)
            AppendResult(m_strResults, u"no_root_element", nullptr, 0, -1, -1);
        else if (Rec(Rec(0).iFirstChild).iNext != 0)
            AppendResult(m_strResults, u"root_has_sibling", nullptr, 0, -1, -1);
    }
    Rewind();
    return CheckWellFormed();
}

// One pass over the text: every start tag takes a record linked as the last child of the
// innermost open element; end tags close by name, and elements left open are closed as
// unended, their children moving up to follow them.
int CXmlDoc::ParseElements(int iRoot, const char16_t* pText, int nLength, QString* pResults) {
    struct Open {
        int iRec;
        int nNameStart;
        int nNameLen;
    };
    std::vector<Open> stack;
    // A stack entry holds the open element's record and where its name lies in the text.
    stack.reserve(7);
    // Open names by text, innermost last, so that an end tag finds its element without
    // walking the whole stack.
    std::unordered_map<std::u16string_view, std::vector<int>> byName;
    CXmlScanner scanner(pText, nLength);
    int iParent = iRoot;
    int iFirst = 0;

    // Nothing is recorded when the caller passed no results text.
    auto addResult = [&](const char16_t* name, const QString& tagName, bool bTag, int a, int b) {
        if (!pResults) return;
        if (bTag)
            AppendResult(*pResults, name, tagName, 0, a, b);
        else
            AppendResult(*pResults, name, nullptr, 0, a, b);
    };
    auto nameOf = [&](const Open& o) {
        return QString::fromUtf16(pText + o.nNameStart, o.nNameLen);
    };
    // Closes every open element above stack depth nKeep as unended, innermost first.
    auto closeUnended = [&](size_t nKeep, int nOffset2) {
        if (stack.size() <= nKeep) return;
        Rec(iRoot).nFlags |= XMLREC_ILLFORMED;
        for (size_t j = stack.size(); j-- > nKeep;)
            addResult(u"unended_start_tag", nameOf(stack[j]), true, Rec(stack[j].iRec).nStart,
                      nOffset2);
        // The children of each closed element follow it as siblings under the parent of the
        // outermost one closed; each record is relinked once.
        const int iOuter = stack[nKeep].iRec;
        // Children move to the parent of the outermost element closed; iTail tracks the last
        // sibling so far, which starts as that element.
        const int iTo = Rec(iOuter).iParent;
        int iTail = iOuter;
        for (size_t j = nKeep; j < stack.size(); ++j) {
            CXmlElementRecord& e = Rec(stack[j].iRec);
            e.nFlags |= XMLREC_UNENDED;
            e.nEndTagLen = 0;
            // An unended element spans only its start tag, so its former content belongs to its
            // new siblings.
            e.nLength = e.nStartTagLen;
            const int iChild = e.iFirstChild;
            e.iFirstChild = 0;
            if (!iChild) continue;
            Rec(iTail).iNext = iChild;
            Rec(iChild).iPrev = iTail;
            for (int c = iChild; c; c = Rec(c).iNext) {
                Rec(c).iParent = iTo;
                // Moved children follow a sibling now, so none keeps the first-child mark.
                Rec(c).nFlags &= ~XMLREC_FIRST;
                iTail = c;
            }
        }
        Rec(iTail).iNext = 0;
        // The parent's first child gets its back link updated to the new last sibling, which
        // closes the ring again.
        Rec(Rec(iTo).iFirstChild).iPrev = iTail;
        // Each name index entry is popped with its stack entry, so byName holds only elements
        // still open.
        while (stack.size() > nKeep) {
            const Open& o = stack.back();
            auto it = byName.find(std::u16string_view(pText + o.nNameStart, size_t(o.nNameLen)));
            if (it != byName.end()) {
                it->second.pop_back();
                if (it->second.empty()) byName.erase(it);
            }
            stack.pop_back();
        }
        // Later elements become children of the parent that took in the moved children.
        iParent = iTo;
    };

    for (;;) {
        CXmlToken t = scanner.Next();
        for (const CXmlSyntaxError& e : t.errors) {
            // With no results wanted, the errors are not recorded.
            if (!pResults) break;
            if (e.pType)
                AppendResult(*pResults, e.pName, e.pType, XMLRES_TYPE, e.nOffset, -1);
            else
                AppendResult(*pResults, e.pName, nullptr, 0, e.nOffset, -1);
        }
        // A syntax error marks the document ill-formed, but the parse goes on so that later
        // elements still get records.
        if (t.nType == XMLTOK_ERROR) Rec(iRoot).nFlags |= XMLREC_ILLFORMED;

        if (t.nType == XMLTOK_ELEMENT) {
            const int iNew = TakeRecord();
            if (!iFirst) iFirst = iNew;
            CXmlElementRecord& parent = Rec(iParent);
            // A first child points back to itself to form a ring of one. A later child is linked
            // after the ring's last member (first child's iPrev) and becomes the new last.
            if (!parent.iFirstChild) {
                parent.iFirstChild = iNew;
                Rec(iNew).iPrev = iNew;
                Rec(iNew).nFlags = XMLREC_FIRST;
            } else {
                const int iLast = Rec(parent.iFirstChild).iPrev;
                Rec(iLast).iNext = iNew;
                Rec(iNew).iPrev = iLast;
                Rec(parent.iFirstChild).iPrev = iNew;
            }
            CXmlElementRecord& e = Rec(iNew);
            e.iParent = iParent;
            e.nStart = t.nStart;
            e.nStartTagLen = t.nLength;
            // A self-closing element is never pushed, so nothing can nest inside it.
            if (t.nFlags & XMLTOK_EMPTY_ELEMENT) {
                e.nEndTagLen = 0;
                e.nLength = t.nLength;
            } else {
                e.nLength = t.nLength;
                const Open o{iNew, scanner.WordStart(), scanner.WordLength()};
                stack.push_back(o);
                // Each name maps to the stack depths of the open elements with that name,
                // innermost last.
                byName[std::u16string_view(pText + o.nNameStart, size_t(o.nNameLen))].push_back(
                    int(stack.size() - 1));
                iParent = iNew;
            }
        } else if (t.nType == XMLTOK_END_TAG) {
            const char16_t* pName = pText + scanner.WordStart();
            const int nLen = scanner.WordLength();
            // An open name N matches the end tag's name T when T is N, or N followed by "=",
            // "[" or "]" (blank and "/" end the name already).
            int depth = -1;
            // An end tag named "a=b" looks up both "a" and "a=b", and the deeper of the open
            // elements found is the one closed.
            for (int k = 0; k <= nLen; ++k) {
                if (k < nLen && pName[k] != u'=' && pName[k] != u'[' && pName[k] != u']') continue;
                auto it = byName.find(std::u16string_view(pName, size_t(k)));
                if (it != byName.end() && it->second.back() > depth) depth = it->second.back();
            }
            if (depth >= 0) {
                // Elements opened inside the matched one are closed as unended just after the end
                // tag's '<'.
                closeUnended(size_t(depth) + 1, t.nStart + 1);
                CXmlElementRecord& e = Rec(stack[size_t(depth)].iRec);
                // The element now runs from its start tag through the end of its end tag.
                e.nLength = t.nStart + t.nLength - e.nStart;
                e.nEndTagLen = t.nLength;
                iParent = e.iParent;
                // After closeUnended, the matched element is the top of the stack.
                const Open& o = stack.back();
                auto it =
                    byName.find(std::u16string_view(pText + o.nNameStart, size_t(o.nNameLen)));
                it->second.pop_back();
                if (it->second.empty()) byName.erase(it);
                stack.pop_back();
            } else {
                // An end tag that matches no open element closes nothing and marks the document
                // ill-formed.
                Rec(iRoot).nFlags |= XMLREC_ILLFORMED;
                addResult(u"lone_end_tag", QString::fromUtf16(pName, nLen), true, t.nStart, -1);
            }
        } else if (t.nType == XMLTOK_EOF) {
            // At the end of the text, elements still open are closed as unended there. The first
            // record created is returned, or 0 when the text held no element.
            closeUnended(0, nLength);
            return iFirst;
        }
    }
}

// ----- cursor -----

void CXmlDoc::ClearNode() {
    m_iNodeOffset = 0;
    m_iNodeLength = 0;
    // The node kind is element when the cursor is on an element, and 0 at a level with no current
    // one.
    m_iNodeKind = m_iCurrent ? XMLTOK_ELEMENT : 0;
}

bool CXmlDoc::SetPosition(int iParent, int iCurrent, int iChild) {
    // Each index must be live and the three must nest: current is a child of parent, and child is
    // a child of current. A child without a current element is allowed only at the top level.
    if (!IsLive(iParent) || !IsLive(iCurrent) || !IsLive(iChild)) return false;
    if (iCurrent && Rec(iCurrent).iParent != iParent) return false;
    if (iChild && (Rec(iChild).iParent != iCurrent || (!iCurrent && iParent))) return false;
    m_iParent = iParent;
    m_iCurrent = iCurrent;
    m_iChild = iChild;
    ClearNode();
    return true;
}

void CXmlDoc::Rewind() {
    m_iParent = m_iCurrent = m_iChild = 0;
    ClearNode();
}

QString CXmlDoc::TagName(int iPos) const {
    if (!iPos || !IsLive(iPos)) return QString();
    const CXmlElementRecord& e = Rec(iPos);
    // The scan is limited to the start tag and begins just after its '<', so the word read is the
    // tag name.
    CXmlScanner scanner(Text(), std::min(TextLength(), e.nStart + e.nStartTagLen), 0, e.nStart + 1);
    if (!scanner.ReadWord()) return QString();
    return Cut(scanner.WordStart(), scanner.WordLength());
}

int CXmlDoc::ContentEnd(int iPos) const {
    // Index 0 is the document, whose content is the whole text.
    if (!iPos) return TextLength();
    const CXmlElementRecord& e = Rec(iPos);
    return e.End() - e.nEndTagLen;
}

int CXmlDoc::SeekIn(int iParent, int iAfter, const char16_t* pName) const {
    if (!IsValidPath(pName)) return 0;
    const int n = TextLength();
    // The search starts after iAfter when one is given, else at the parent's first child.
    int i = iAfter ? Rec(iAfter).iNext : Rec(iParent).iFirstChild;
    for (; i; i = Rec(i).iNext) {
        // With no name, the first element reached is the answer.
        if (!pName || !*pName) return i;
        const CXmlElementRecord& e = Rec(i);
        CXmlScanner scanner(Text(), std::min(n, e.nStart + e.nStartTagLen), 0, e.nStart + 1);
        if (!scanner.ReadWord()) continue;
        // Only the path's first segment is compared, by the scanner's MatchWord against the tag
        // name just read.
        if (scanner.MatchWord(pName)) return i;
    }
    return 0;
}

bool CXmlDoc::SeekElement(CXmlStrArg name) {
    if (m_pElements->Capacity() == 0) return false;
    const int iFound = SeekIn(m_iParent, m_iCurrent, name.Ptr());
    if (!iFound) return false;
    // The found element becomes current among the parent's children; the child position is reset,
    // since it belonged to the old one.
    m_iCurrent = iFound;
    m_iChild = 0;
    ClearNode();
    return true;
}

bool CXmlDoc::FindNextElement(CXmlStrArg name) {
    if (m_pElements->Capacity() == 0) return false;
    // With no current element, the level's first element becomes current, so a search right after
    // Rewind looks inside the root.
    if (!m_iCurrent) SeekElement(nullptr);
    if (!m_iCurrent) {
        // The level holds no element: the top level is searched instead.
        const int iFound = SeekIn(0, m_iChild, name.Ptr());
        if (!iFound) return false;
        m_iParent = 0;
        m_iChild = iFound;
        ClearNode();
        return true;
    }
    // It seeks among the current element's children after the last child found, so repeated calls
    // step through the same-named children.
    const int iFound = SeekIn(m_iCurrent, m_iChild, name.Ptr());
    if (!iFound) return false;
    m_iChild = iFound;
    ClearNode();
    return true;
}

bool CXmlDoc::EnterElement() {
    // Entering is refused with no current element or while a node is selected. The child becomes
    // the new current element, possibly 0.
    if (!m_iCurrent || m_iNodeLength != 0) return false;
    m_iParent = m_iCurrent;
    m_iCurrent = m_iChild;
    m_iChild = 0;
    ClearNode();
    return true;
}

bool CXmlDoc::LeaveElement() {
    if (!m_iParent) return false;
    // The element left becomes the child position, so a later FindNextElement continues after it.
    m_iChild = m_iCurrent;
    m_iCurrent = m_iParent;
    m_iParent = Rec(m_iParent).iParent;
    ClearNode();
    return true;
}

// ----- results -----

void AppendResult(QString& results, CXmlStrArg name, CXmlStrArg data, uint32_t flags, int a,
                  int b) {
    // The results text is a sequence of sibling elements, one per problem, re-parsed into a
    // temporary CXmlDoc on each call. For example, name "lone_end_tag", data "a" and a = 12 append
    // an element with tagname="a" and offset="12".
    if (results.size() >= kResultsLimit) return;
    CXmlDoc doc;
    doc.LoadFromString(results);
    if (flags & XMLRES_UPDATE) {
        // An update sets attributes on the first element of that name and does nothing when none
        // exists.
        if (!doc.SeekElement(name)) return;
    } else {
        doc.AppendElement(name, u"", XMLEDIT_NO_LINES);
    }
    if (!data.IsNull()) {
        const char16_t* attr = (flags & XMLRES_TYPE)       ? u"type"
                               : (flags & XMLRES_ENCODING) ? u"encoding"
                               : (flags & XMLRES_MSG)      ? u"msg"
                                                           : u"tagname";
        doc.SetAttribute(attr, data);
    }
    // At most one of n, count, length or offset is written for a, and without a flag an a of -1
    // writes none.
    if (flags & XMLRES_N)
        doc.SetAttributeInt(u"n", a);
    else if (flags & XMLRES_COUNT)
        doc.SetAttributeInt(u"count", a);
    else if (flags & XMLRES_LENGTH)
        doc.SetAttributeInt(u"length", a);
    else if (a != -1)
        doc.SetAttributeInt(u"offset", a);
    if (b != -1) doc.SetAttributeInt(u"offset2", b);
    results = doc.m_strText;
}

// ----- self-check -----

bool CXmlDoc::VerifyRecords(QString* pProblem) const {
    auto problem = [pProblem](int i, const char* what) {
        if (pProblem)
            *pProblem = QStringLiteral("record %1: %2").arg(i).arg(QString::fromLatin1(what));
        return false;
    };
    if (m_pElements->Capacity() == 0) return true;
    const int n = TextLength();
    if (Rec(0).nLength != n) return problem(0, "length is not the text length");
    // This walks depth first from record 0 with an explicit stack. The seen marks catch any record
    // reached twice, whether through a cycle or a shared link.
    std::vector<int> stack{0};
    std::vector<char> seen(size_t(m_iNextRecord), 0);
    while (!stack.empty()) {
        const int p = stack.back();
        stack.pop_back();
        const CXmlElementRecord& pr = Rec(p);
        // Children must lie within the parent's content, meaning between the end of its start tag
        // and the start of its end tag, or the whole text for record 0.
        const int lo = p ? pr.ContentStart() : 0;
        const int hi = p ? pr.End() - pr.nEndTagLen : n;
        if (lo > hi) return problem(p, "content ends before it starts");
        int first = pr.iFirstChild;
        if (!first) continue;
        if (!(Rec(first).nFlags & XMLREC_FIRST)) return problem(first, "first child not marked");
        int prevEnd = lo, last = 0;
        for (int c = first; c; c = Rec(c).iNext) {
            if (c <= 0 || c >= m_iNextRecord || seen[size_t(c)])
                return problem(c, "bad or repeated link");
            seen[size_t(c)] = 1;
            const CXmlElementRecord& e = Rec(c);
            if (e.nFlags & XMLREC_DELETED) return problem(c, "released record linked");
            if (e.iParent != p) return problem(c, "wrong parent");
            if (c != first && (e.nFlags & XMLREC_FIRST))
                return problem(c, "marked first but is not");
            if (c != first && e.iPrev != last) return problem(c, "previous link wrong");
            // Siblings must appear in text order without overlapping, each starting no earlier
            // than the previous one's end.
            if (e.nStart < prevEnd || e.End() > hi)
                return problem(c, "outside its parent or overlapping");
            if (e.nStartTagLen < 1 || e.nEndTagLen < 0 || e.nStartTagLen + e.nEndTagLen > e.nLength)
                return problem(c, "tag lengths do not fit");
            if (m_strText.at(e.nStart) != u'<') return problem(c, "does not begin with <");
            prevEnd = e.End();
            last = c;
            stack.push_back(c);
        }
        // The first child's back link must reach the last sibling walked, or appending would link
        // after the wrong record.
        if (Rec(first).iPrev != last) return problem(first, "ring does not close");
    }
    const bool cursorOk = IsLive(m_iParent) && IsLive(m_iCurrent) && IsLive(m_iChild);
    if (!cursorOk) return problem(m_iCurrent, "cursor on a dead record");
    // A selected node must lie wholly inside the text.
    if (m_iNodeLength && (m_iNodeOffset < 0 || m_iNodeOffset + m_iNodeLength > n))
        return problem(m_iCurrent, "node outside the text");
    return true;
}
