/*
 * Moves through the document and reports on positions. It walks the non-element nodes between
 * element records, gives names and paths of elements and their inner and outer markup, keeps named
 * marks that save and restore the position, and turns the results log into readable text. A
 * position is the record triple m_iParent, m_iCurrent, m_iChild, plus the node fields when
 * m_iNodeLength is nonzero. A selected node keeps the element before it, or 0, as m_iCurrent.
 * MoveToNextNode is the only function here that sets the node fields, and the name and attribute
 * readers depend on them.
 */
#include "CXmlDoc.h"

#include <QStringList>

#include <algorithm>

#include "CXmlDocInternal.h"
#include "CXmlMarkMaps.h"
#include "CXmlScanner.h"

// ----- node walk -----

int CXmlDoc::MoveToNextNode(int nTypeMask) {
    int from;
    // The walk resumes after the selected node, else after the current element, else at the start
    // of the parent's content.
    if (m_iNodeLength)
        from = m_iNodeOffset + m_iNodeLength;
    else if (m_iCurrent)
        from = Rec(m_iCurrent).End();
    else if (m_iParent && Rec(m_iParent).IsOneTag())
        return 0;
    else
        from = m_iParent ? Rec(m_iParent).ContentStart() : 0;
    // The scan ends at the parent's end tag, so a node never reaches past its level, and
    // it stops at the start of the next element that the records give, so the walk agrees
    // with the records whatever the text between them looks like.
    const int limit = std::min(ContentEnd(m_iParent), TextLength());
    int iLast = m_iCurrent;
    while (from < limit) {
        // With nothing before, the next element is the parent's first child; at document level
        // this reads record 0.
        const int iNext = iLast ? Rec(iLast).iNext : Rec(m_iParent).iFirstChild;
        // Clamping keeps a record's start inside [from, limit], so the scan neither runs backward
        // nor leaves the level.
        const int stop = iNext ? std::clamp(Rec(iNext).nStart, from, limit) : limit;
        CXmlScanner scanner(Text(), stop, 0, from);
        for (;;) {
            const CXmlToken t = scanner.Next();
            if (t.nType == XMLTOK_EOF) break;
            int type;
            switch (t.nType) {
                case XMLTOK_END_TAG:
                    // Any end tag found between records belongs to no record, so it is reported as
                    // a lone end tag.
                    type = XMLTOK_LONE_END_TAG;
                    break;
                // A start tag that is no element of the records is no element here either.
                case XMLTOK_ERROR:
                case XMLTOK_ELEMENT:
                    type = XMLTOK_ERROR_NODE;
                    break;
                default:
                    type = t.nType;
            }
            // A mask of 0 takes any node; otherwise the type's bit must be set.
            if (nTypeMask == 0 || (nTypeMask & type)) {
                // The node keeps the element before it as current, so the next call resumes from
                // the node's end.
                m_iCurrent = iLast;
                m_iChild = 0;
                m_iNodeKind = type;
                m_iNodeOffset = t.nStart;
                m_iNodeLength = t.nLength;
                return type;
            }
        }
        if (!iNext || stop >= limit) return 0;
        if (nTypeMask == 0 || (nTypeMask & XMLTOK_ELEMENT)) {
            m_iCurrent = iNext;
            m_iChild = 0;
            ClearNode();
            return XMLTOK_ELEMENT;
        }
        iLast = iNext;
        // An unwanted element is skipped whole, and the max with from + 1 guarantees progress even
        // for an empty record.
        from = std::max(Rec(iNext).End(), from + 1);
    }
    return 0;
}

QString CXmlDoc::GetNodeName() const {
    if (!m_iNodeLength) return TagName(m_iCurrent);
    const int end = std::min(m_iNodeOffset + m_iNodeLength, TextLength());
    // Skips the two-character opener ("<?", "</" or "<!") and returns the nWord-th word. DOCTYPE
    // takes the second word, since the first is "DOCTYPE". The result is empty if the words run
    // out.
    auto wordAfter = [&](int nSkip, int nWord) {
        CXmlScanner scanner(Text(), end, 0, m_iNodeOffset + nSkip);
        for (int k = 0; k < nWord; ++k)
            if (!scanner.ReadWord()) return QString();
        return Cut(scanner.WordStart(), scanner.WordLength());
    };
    switch (m_iNodeKind) {
        case XMLTOK_TEXT:
        case XMLTOK_WHITESPACE:
            return QStringLiteral("#text");
        case XMLTOK_CDATA:
            return QStringLiteral("#cdata-section");
        case XMLTOK_COMMENT:
            return QStringLiteral("#comment");
        case XMLTOK_PI:
            return wordAfter(2, 1);
        case XMLTOK_LONE_END_TAG:
            return wordAfter(2, 1);
        case XMLTOK_DOCTYPE:
            return wordAfter(2, 2);
        default:
            return QString();
    }
}

QString CXmlDoc::GetElementNameAt(int iPos) const { return TagName(iPos); }

QString CXmlDoc::GetAttributeNameByIndex(int nIndex) const {
    int nStart, nEnd;
    bool bPI;
    if (nIndex < 0 || !AttribTarget(m_iCurrent, nStart, nEnd, bPI)) return QString();
    CXmlAttribSearch found;
    if (!FindAttrib(nStart, nEnd, bPI, nullptr, nIndex, found)) return QString();
    return Cut(found.nNameStart, found.nNameLen);
}

QString CXmlDoc::BuildElementPath(int iPos) const {
    if (!iPos || !IsLive(iPos)) return QString();
    QString path;
    // Climbs parent links to document level, prepending one step per level.
    for (int p = iPos; p; p = Rec(p).iParent) {
        const QString name = TagName(p);
        const auto* pName = reinterpret_cast<const char16_t*>(name.utf16());
        int n = 0;
        // Counts same-named siblings, case-sensitively, up to and including p, which gives p's
        // 1-based position among them.
        for (int s = Rec(Rec(p).iParent).iFirstChild; s; s = Rec(s).iNext) {
            const QString sibling = TagName(s);
            if (CXmlScanner::MatchName(reinterpret_cast<const char16_t*>(sibling.utf16()),
                                       int(sibling.size()), pName, int(name.size()), false))
                ++n;
            if (s == p) break;
        }
        QString part = u'/' + name;
        // Under a with two b children, the first b gives "/a/b" and the second "/a/b[2]".
        if (n != 1) part += QStringLiteral("[%1]").arg(n);
        path.prepend(part);
    }
    return path;
}

int CXmlDoc::GetParentPosition(int iPos) const {
    // A result of 0 means either document level or a position that is not live.
    return (iPos && IsLive(iPos)) ? Rec(iPos).iParent : 0;
}

QString CXmlDoc::GetInnerMarkup(int iPos) const {
    if (!iPos || !IsLive(iPos)) return QString();
    return Cut(Rec(iPos).ContentStart(), Rec(iPos).ContentLength());
}

QString CXmlDoc::GetOuterMarkup(int iPos) const {
    if (!iPos || !IsLive(iPos)) return QString();
    const int start = Rec(iPos).nStart;
    // The outer markup runs from the "<" to wherever SkipWhitespaceToTag places the element's end.
    return Cut(start, SkipWhitespaceToTag(Rec(iPos).End()) - start);
}

// ----- marks -----

bool CXmlDoc::SetMark(CXmlStrArg name, int nMap) {
    if (name.IsNull()) return false;
    if (!m_pMarkMaps) m_pMarkMaps = std::make_unique<CXmlMarkMaps>();
    // The map is created on demand, with the default bucket count.
    m_pMarkMaps->MakeMap(nMap, CXmlMarkMaps::kDefaultBuckets);
    // If MakeMap still left no map for nMap, the mark is not set.
    if (!m_pMarkMaps->HasMap(nMap)) return false;
    // The deepest filled level is saved, with a flag recording which level it was, so GoToMark can
    // rebuild the whole triple.
    if (m_iChild)
        m_pMarkMaps->Set(nMap, name.ToString(), m_iChild, CXmlMarkMaps::kWasChild);
    else if (m_iCurrent)
        m_pMarkMaps->Set(nMap, name.ToString(), m_iCurrent, CXmlMarkMaps::kWasCurrent);
    else
        m_pMarkMaps->Set(nMap, name.ToString(), m_iParent, 0);
    return true;
}

bool CXmlDoc::GoToMark(CXmlStrArg name, int nMap) {
    if (name.IsNull()) return false;
    if (!m_pMarkMaps) m_pMarkMaps = std::make_unique<CXmlMarkMaps>();
    m_pMarkMaps->MakeMap(nMap, CXmlMarkMaps::kDefaultBuckets);
    const CXmlMarkMaps::Entry* e = m_pMarkMaps->Find(nMap, name.ToString());
    // A mark whose element is no longer live fails.
    if (!e || !IsLive(e->iPos)) return false;
    const int i = e->iPos;
    if (e->nFlags & CXmlMarkMaps::kWasChild) {
        const int p = Rec(i).iParent;
        // A child mark restores the grandparent, parent and element as parent, current and child.
        return SetPosition(p ? Rec(p).iParent : 0, p, i);
    }
    if (e->nFlags & CXmlMarkMaps::kWasCurrent) return SetPosition(Rec(i).iParent, i, 0);
    // A mark without a flag held a parent, so it returns to that level with nothing current.
    return SetPosition(i, 0, 0);
}

bool CXmlDoc::SetMarkMapBuckets(int nBuckets, int nMap) {
    if (!m_pMarkMaps) m_pMarkMaps = std::make_unique<CXmlMarkMaps>();
    return m_pMarkMaps->MakeMap(nMap, nBuckets);
}

// ----- copy -----

CXmlDoc& CXmlDoc::operator=(const CXmlDoc& other) {
    if (this == &other) return *this;
    m_iParent = other.m_iParent;
    m_iCurrent = other.m_iCurrent;
    m_iChild = other.m_iChild;
    m_iNodeKind = other.m_iNodeKind;
    m_iNodeOffset = other.m_iNodeOffset;
    m_iNodeLength = other.m_iNodeLength;
    m_iNextRecord = other.m_iNextRecord;
    m_iFreedRecords = other.m_iFreedRecords;
    m_strText = other.m_strText;
    m_strResults = other.m_strResults;
    m_uFlags = other.m_uFlags;
    // Records are copied up to the other's m_iNextRecord, with a capacity of at least 8.
    m_pElements->CopyFrom(*other.m_pElements, other.m_iNextRecord,
                          std::max(other.m_iNextRecord, 8));
    // Mark maps are copied as a whole or cleared, never shared.
    m_pMarkMaps = other.m_pMarkMaps ? std::make_unique<CXmlMarkMaps>(*other.m_pMarkMaps) : nullptr;
    return *this;
}

// ----- readable results -----

namespace {

// What a tag syntax problem of that name was expecting; null for every other name.
const char* TagSyntaxExpecting(const QString& name) {
    static const struct {
        const char16_t* name;
        const char* expecting;
    } kRows[] = {
        {u"first_tag_syntax", "tag name / ! or ?"},
        {u"exclamation_tag_syntax", "'DOCTYPE' [ or -"},
        {u"doctype_tag_syntax", "markup declaration"},
        {u"comment_tag_syntax", "- to begin comment"},
        {u"cdata_section_syntax", "'CDATA'"},
    };
    for (const auto& row : kRows)
        if (name == row.name) return row.expecting;
    return nullptr;
}

}  // namespace

QString CXmlDoc::DescribeResults() const {
    CXmlDoc doc;
    // The results log is itself XML, read into a separate document.
    doc.LoadFromString(m_strResults);
    QStringList messages;
    bool bParseMessage = false;
    // Every element of the log is visited in document order.
    while (doc.SeekElement(nullptr)) {
        const QString name = doc.GetElementNameAt(doc.GetCurrentPos());
        auto attr = [&doc](const char16_t* a) { return doc.GetAttribute(a); };
        QString parse;
        if (name == u"root_has_sibling")
            parse = QStringLiteral("root element has sibling");
        else if (name == u"no_root_element")
            parse = QStringLiteral("no root element");
        else if (name == u"lone_end_tag")
            parse = QStringLiteral("lone end tag '") + attr(u"tagname") +
                    QStringLiteral("' at offset ") + attr(u"offset");
        else if (name == u"unended_start_tag")
            parse = QStringLiteral("start tag '") + attr(u"tagname") +
                    QStringLiteral("' at offset ") + attr(u"offset") +
                    QStringLiteral(" expecting end tag at offset ") + attr(u"offset2");
        else if (const char* expecting = TagSyntaxExpecting(name))
            parse = QStringLiteral("tag syntax error at offset ") + attr(u"offset") +
                    QStringLiteral(" expecting ") + QString::fromLatin1(expecting);
        else if (name == u"unterminated_tag_syntax")
            parse = QStringLiteral("unterminated tag at offset ") + attr(u"offset");
        if (!parse.isEmpty()) {
            // Only the first parse problem is told; later ones tend to follow from it.
            if (!bParseMessage) messages << parse;
            bParseMessage = true;
            continue;
        }
        // Log elements that are not parse problems are matched by name below; unknown names add
        // nothing.
        const QString encoding = attr(u"encoding");
        const QString length = attr(u"length");
        if (name == u"file_error")
            messages << attr(u"msg");
        else if (name == u"bom")
            messages << QStringLiteral("BOM +");
        else if (name == u"read" || name == u"write")
            messages << (encoding.isEmpty() ? QString() : encoding + u' ') +
                            QStringLiteral("length ") + length;
        else if (name == u"converted_to")
            messages << QStringLiteral("to ") + encoding + QStringLiteral(" length ") + length;
        else if (name == u"converted_from")
            messages << encoding + QStringLiteral(" length ") + length + QStringLiteral(" to");
        else if (name == u"nulls_removed")
            messages << QStringLiteral("removed ") + attr(u"count") + QStringLiteral(" nulls");
        else if (name == u"conversion_loss")
            messages << QStringLiteral("(chars lost in conversion!)");
        else if (name == u"utf8_detection")
            messages << QStringLiteral("(used UTF-8 detection)");
        else if (name == u"endian_swap")
            messages << QStringLiteral("endian swap");
    }
    // Messages are joined with single spaces.
    return messages.join(u' ');
}
