/*
 * Editing half of CXmlDoc: every edit changes the UTF-16 document text in place and then brings
 * the element records (start, length, tag lengths, links) back in step. Most edits take the same
 * path: build the new markup (EncodeText, CdataOf or BuildNodeText), choose its place from the
 * cursor with InsertionPoint, write it with PlaceMarkup through ReplaceText, link or release
 * records, and shift later records and enclosing ancestors with ShiftBehind or ShiftForNode.
 * Sibling lists are rings over iPrev: the first child carries XMLREC_FIRST and its iPrev is the
 * last child, while the last child's iNext is 0. Released records are chained through iNext from
 * m_iFreedRecords, and the cursor is set last.
 */
#include "CXmlDoc.h"

#include <algorithm>
#include <vector>

#include "CXmlDocInternal.h"
#include "CXmlMarkMaps.h"
#include "CXmlScanner.h"

namespace {

// Line break written after new markup, and after the ">" of a split one-tag parent, unless
// XMLEDIT_NO_LINES is given.
const QString kEol = QStringLiteral("\r\n");

bool IsRefStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'#' || c == u'_' ||
           c == u':' || c > 127;
}

bool IsRefChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_' || c == u':' || c > 127;
}

// The length of an entity reference at p[0] == '&', or 0 when there is none.
qsizetype RefLength(const QString& text, qsizetype i) {
    // i is the index of the "&". For "&amp;x" at 0, k runs from 1 over "amp" to the ";" at 4 and 5
    // is returned; "&#x41;" gives 6.
    qsizetype k = i + 1;
    if (k >= text.size() || !IsRefStart(text[k].unicode())) return 0;
    ++k;
    while (k < text.size() && IsRefChar(text[k].unicode())) ++k;
    // A run of name characters with no ";" right after it is not kept as a reference, so its "&"
    // is encoded.
    if (k >= text.size() || text[k] != u';') return 0;
    return k + 1 - i;
}

// A CDATA section holding the text; a "]]>" inside is split over two sections.
QString CdataOf(const QString& text) {
    // For "a]]>b" this gives "<![CDATA[a]]]]><![CDATA[>b]]>": the first section ends after "a]]"
    // and the second holds ">b".
    QString body = text;
    body.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

// The markup of a node of the given type built from a text; false when it cannot be built.
bool BuildNodeText(int nType, const QString& text, QString& out) {
    // Unlike CdataOf, a CDATA node refuses a "]]>" instead of splitting it. An element is built as
    // an empty tag around the text, so "a x=\"1\"" becomes "<a x=\"1\"/>". A doctype is taken as
    // given, and an unknown type yields empty markup while still returning true.
    switch (nType) {
        case XMLTOK_ELEMENT:
            out = u'<' + text + QStringLiteral("/>");
            return true;
        case XMLTOK_TEXT:
        case XMLTOK_WHITESPACE:
            out = EncodeText(text, 0);
            return true;
        case XMLTOK_CDATA:
            if (text.contains(QStringLiteral("]]>"))) return false;
            out = QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
            return true;
        case XMLTOK_PI:
            out = QStringLiteral("<?") + text + QStringLiteral("?>");
            return true;
        case XMLTOK_COMMENT:
            out = QStringLiteral("<!--") + text + QStringLiteral("-->");
            return true;
        case XMLTOK_DOCTYPE:
            out = text;
            return true;
        case XMLTOK_LONE_END_TAG:
            out = QStringLiteral("</") + text + u'>';
            return true;
        default:
            out.clear();
            return true;
    }
}

}  // namespace

QString EncodeText(const QString& text, uint32_t flags) {
    QString out;
    // Room for the text plus about a tenth more, so a few references can be added without
    // regrowing.
    out.reserve(text.size() + text.size() / 10 + 7);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'&': {
                // With XMLEDIT_KEEP_REFS, "&amp;" or "&#60;" is copied unchanged, while a bare "&"
                // in "a & b" still becomes "&amp;".
                const qsizetype len = (flags & XMLEDIT_KEEP_REFS) ? RefLength(text, i) : 0;
                if (len) {
                    out += text.mid(i, len);
                    // Leaves i on the ";" so that the loop's step moves past the copied reference.
                    i += len - 1;
                } else {
                    out += QStringLiteral("&amp;");
                }
                break;
            }
            case u'\'':
                // Quotes stay as they are unless XMLEDIT_QUOTES is given; SetAttributeAt always
                // gives it.
                out += (flags & XMLEDIT_QUOTES) ? QStringLiteral("&apos;") : QString(c);
                break;
            case u'"':
                out += (flags & XMLEDIT_QUOTES) ? QStringLiteral("&quot;") : QString(c);
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString IntToText(int value) { return QString::number(value); }

// ----- text and records -----

void CXmlDoc::ReplaceText(int nOffset, int nLength, const QString& text) {
    const qsizetype newLen = m_strText.size() - nLength + text.size();
    // Grows the capacity by half the new length plus 128, so a run of small edits does not
    // reallocate on each one.
    if (newLen > m_strText.capacity()) m_strText.reserve(newLen + newLen / 2 + 128);
    m_strText.replace(nOffset, nLength, text);
    // A current node behind the change moves with the text; one the change touches is the
    // caller's to update.
    if (m_iNodeLength && m_iNodeOffset >= nOffset + nLength)
        m_iNodeOffset += int(text.size()) - nLength;
}

// Returns the offset of the next "<" (or the text end) when only white space lies between;
// otherwise nOffset itself. After "</a>" in "</a>\r\n  <b/>" it returns the offset of "<b"; before
// "x<b/>" it returns nOffset.
int CXmlDoc::SkipWhitespaceToTag(int nOffset) const {
    const int n = TextLength();
    const char16_t* t = Text();
    int i = nOffset;
    while (i < n && CXmlScanner::IsSpace(t[i])) ++i;
    return (i >= n || t[i] == u'<') ? i : nOffset;
}

// Walks forward in document order from a record: every element reached moving forward
// starts nDelta later; every ancestor of the record passed on the way up grows by nDelta, the
// document record included. The record itself is the caller's to adjust.
void CXmlDoc::ShiftBehind(int iPos, int nDelta, bool bSkipChildren) {
    // Nothing moves for a zero change. At the document level with children skipped, no record lies
    // behind, and the document record itself is the caller's.
    if (nDelta == 0 || (iPos == 0 && bSkipChildren)) return;
    // top is always the parent of the nearest ancestor still to grow. Parents reached while
    // climbing out of later subtrees are not ancestors, so they only had their starts moved.
    int top = iPos ? Rec(iPos).iParent : -1;
    int pos = iPos;
    bool skip = bSkipChildren;
    for (;;) {
        // Children are shifted only when bSkipChildren is false, as when the change lay inside the
        // record's start tag and its whole content moves.
        if (!skip && Rec(pos).iFirstChild) {
            pos = Rec(pos).iFirstChild;
            Rec(pos).nStart += nDelta;
            continue;
        }
        while (Rec(pos).iNext == 0) {
            // Climbing reaches record 0 last, whose iNext is 0, so the walk always ends here or at
            // 421.
            if (pos == 0) return;
            pos = Rec(pos).iParent;
            if (pos == top) {
                Rec(pos).nLength += nDelta;
                if (pos == 0) return;
                top = Rec(pos).iParent;
            }
        }
        pos = Rec(pos).iNext;
        Rec(pos).nStart += nDelta;
        skip = false;
    }
}

// Shifts records for a change to a non-element node at level iParent: with an element before the
// node, everything after that element moves. Without one, the first child and all after it move.
// With no children, only the parent grows and what follows it moves.
void CXmlDoc::ShiftForNode(int iElemBefore, int iParent, int nDelta) {
    if (iElemBefore) {
        ShiftBehind(iElemBefore, nDelta, true);
    } else if (const int iFirst = Rec(iParent).iFirstChild) {
        Rec(iFirst).nStart += nDelta;
        ShiftBehind(iFirst, nDelta, false);
    } else {
        // ShiftBehind never grows its starting record, so the parent is grown here; its own
        // ancestors grow inside the walk.
        Rec(iParent).nLength += nDelta;
        ShiftBehind(iParent, nDelta, true);
    }
}

// Links iNew into iParent's ring after iRef, or as the first child when iRef is 0; offsets are
// left untouched.
void CXmlDoc::LinkAfter(int iNew, int iParent, int iRef) {
    CXmlElementRecord& c = Rec(iNew);
    c.iParent = iParent;
    if (iRef) {
        const int iNext = Rec(iRef).iNext;
        c.iNext = iNext;
        // New last sibling: the first child's iPrev must now point to it to keep the ring closed.
        if (iNext)
            Rec(iNext).iPrev = iNew;
        else
            Rec(Rec(iParent).iFirstChild).iPrev = iNew;
        Rec(iRef).iNext = iNew;
        c.iPrev = iRef;
        c.nFlags &= ~XMLREC_FIRST;
    } else {
        const int iOld = Rec(iParent).iFirstChild;
        c.nFlags |= XMLREC_FIRST;
        if (iOld) {
            c.iNext = iOld;
            // The new first child takes over the ring's back link to the last child; a lone child
            // points to itself.
            c.iPrev = Rec(iOld).iPrev;
            Rec(iOld).iPrev = iNew;
            Rec(iOld).nFlags &= ~XMLREC_FIRST;
        } else {
            c.iNext = 0;
            c.iPrev = iNew;
        }
        Rec(iParent).iFirstChild = iNew;
    }
}

void CXmlDoc::ReleaseRecord(int iPos) {
    // The record keeps no flags but XMLREC_DELETED and joins the chain of released records through
    // iNext.
    Rec(iPos).nFlags = XMLREC_DELETED;
    Rec(iPos).iNext = m_iFreedRecords;
    m_iFreedRecords = iPos;
}

void CXmlDoc::ReleaseTree(int iPos) {
    // Parents come before their children in this list, so releasing it backwards frees
    // children first.
    std::vector<int> order{iPos};
    // Each record's children are appended after it, so every descendant stands later in the list
    // than its ancestors.
    for (size_t k = 0; k < order.size(); ++k)
        for (int c = Rec(order[k]).iFirstChild; c; c = Rec(c).iNext) order.push_back(c);
    for (size_t k = order.size(); k-- > 0;) ReleaseRecord(order[k]);
}

void CXmlDoc::DropReleasedMarks() {
    if (!m_pMarkMaps) return;
    // Marks on released records go; a mark on 0, the document level, is always kept.
    m_pMarkMaps->DropIf([this](int i) { return i != 0 && !IsLive(i); });
}

// Unlinks a record, releases its subtree and returns its previous sibling, or 0 when it was the
// first child.
int CXmlDoc::UnlinkAndRelease(int iPos) {
    const int iParent = Rec(iPos).iParent;
    int iResult;
    if (Rec(iPos).nFlags & XMLREC_FIRST) {
        const int iNext = Rec(iPos).iNext;
        // Removing the only child leaves iFirstChild 0; otherwise the next sibling becomes first
        // and inherits the back link to the last child.
        Rec(iParent).iFirstChild = iNext;
        if (iNext) {
            Rec(iNext).iPrev = Rec(iPos).iPrev;
            Rec(iNext).nFlags |= XMLREC_FIRST;
        }
        iResult = 0;
    } else {
        const int iPrev = Rec(iPos).iPrev;
        const int iNext = Rec(iPos).iNext;
        Rec(iPrev).iNext = iNext;
        if (iNext)
            Rec(iNext).iPrev = iPrev;
        else
            Rec(Rec(iParent).iFirstChild).iPrev = iPrev;
        iResult = iPrev;
    }
    ReleaseTree(iPos);
    DropReleasedMarks();
    return iResult;
}

// Writes new markup under parent A against reference element B (or the request's node):
// computes the offset, splits a one-tag parent into start and end tag, adds line breaks,
// and turns B into the element the new markup follows.
void CXmlDoc::PlaceMarkup(int iParent, int& iRef, CXmlInsertRequest& req) {
    const int n = TextLength();
    const uint32_t flags = req.nFlags;
    const bool bBefore = flags & XMLEDIT_BEFORE;
    const bool bNoLines = flags & XMLEDIT_NO_LINES;
    const bool bOneTag = iParent && Rec(iParent).IsOneTag();
    const bool bContentLess = iParent && Rec(iParent).ContentLength() == 0;
    const bool bReplace = (flags & XMLEDIT_REPLACE) && iParent;

    int off;
    // Offset choice in order: after the reference element (before it with XMLEDIT_BEFORE); inside
    // a one-tag parent; after or before the current node; at the parent's content start for
    // replace or before; else before the parent's end tag, or at the text end at document level.
    if (iRef && !req.nNodeLength)
        off = Rec(iRef).nStart + (bBefore ? 0 : Rec(iRef).nLength);
    else if (bOneTag)
        off = Rec(iParent).ContentStart() - ((Rec(iParent).nFlags & XMLREC_UNENDED) ? 0 : 1);
    else if (req.nNodeLength)
        off = req.nNodeOffset + (bBefore ? 0 : req.nNodeLength);
    else if (flags & (XMLEDIT_REPLACE | XMLEDIT_BEFORE))
        off = iParent ? Rec(iParent).ContentStart() : 0;
    else
        off = iParent ? Rec(iParent).End() - Rec(iParent).nEndTagLen : n;
    // White space up to the next tag is passed over, so the new markup and its line break land
    // just before that tag.
    if (!(flags & (XMLEDIT_NO_LINES | XMLEDIT_REPLACE)) && !bOneTag) off = SkipWhitespaceToTag(off);

    // iRef becomes the element the new markup follows: when appending it is the last child (the
    // first child's iPrev), and when inserting before it is the reference's previous sibling, or 0
    // when the reference is first. Against a node, iRef stays the current element.
    if (!req.nNodeLength) {
        if (!iRef && !bBefore) {
            if (const int iFirst = Rec(iParent).iFirstChild) iRef = Rec(iFirst).iPrev;
        } else if (iRef && bBefore) {
            iRef = (Rec(iRef).nFlags & XMLREC_FIRST) ? 0 : Rec(iRef).iPrev;
        }
    }

    QString text = req.strText;
    if (!bNoLines) text += kEol;

    int writeAt = off, replaced = 0, final = off;
    QString written;
    // "<a/>" at 0 gives ContentStart 4; writeAt is 2, the "/" is replaced by ">\r\n<b/>\r\n</a",
    // and the old ">" closes "</a>". The start tag shrinks to 3, the end tag becomes 4, and the
    // new markup starts at 2 + 3 = 5.
    if (bOneTag) {
        CXmlElementRecord& a = Rec(iParent);
        const QString name = TagName(iParent);
        const QString prefix = bNoLines ? QStringLiteral(">") : QStringLiteral(">\r\n");
        written = prefix + text + QStringLiteral("</") + name;
        const int cs = a.ContentStart();
        // "<a/>" loses its "/"; an unended "<a>" gets the new markup before its ">".
        if (!(a.nFlags & XMLREC_UNENDED) && cs >= 2 && Text()[cs - 2] == u'/') {
            writeAt = cs - 2;
            replaced = 1;
            a.nStartTagLen -= 1;
        } else {
            writeAt = cs - 1;
            a.nFlags &= ~XMLREC_UNENDED;
        }
        a.nEndTagLen = int(name.size()) + 3;
        final = writeAt + int(prefix.size());
    } else if (bReplace) {
        writeAt = Rec(iParent).ContentStart();
        replaced = Rec(iParent).ContentLength();
        written = text;
        final = writeAt;
    } else if (bContentLess) {
        writeAt = Rec(iParent).ContentStart();
        written = bNoLines ? text : kEol + text;
        final = writeAt + (bNoLines ? 0 : 2);
    } else {
        written = text;
    }
    ReplaceText(writeAt, replaced, written);
    req.nOffset = final;
    req.nReplaced = replaced;
    // nDelta counts the line breaks and tag changes, so callers shift records by it, not by the
    // markup length.
    req.nDelta = int(written.size()) - replaced;
}

// ----- element insertion -----

void CXmlDoc::InsertionPoint(uint32_t flags, int& iParent, int& iRef,
                             CXmlInsertRequest& req) const {
    // As a child, the new markup goes inside the current element after its current child;
    // otherwise it goes beside the current element, or beside the current node, which the request
    // then records.
    if (flags & XMLEDIT_CHILD) {
        iParent = m_iCurrent;
        iRef = m_iChild;
        return;
    }
    iParent = m_iParent;
    iRef = m_iCurrent;
    if (m_iNodeLength) {
        req.nNodeOffset = m_iNodeOffset;
        req.nNodeLength = m_iNodeLength;
    }
}

bool CXmlDoc::InsertNew(const QString& name, const QString& text, uint32_t flags) {
    // A child needs a current element; a start tag alone cannot carry text.
    if ((flags & XMLEDIT_CHILD) && !m_iCurrent) return false;
    if ((flags & XMLEDIT_START_TAG_ONLY) && !text.isEmpty()) return false;
    // Insertion never replaces existing content, whatever the caller passed.
    flags &= ~uint32_t(XMLEDIT_REPLACE);

    CXmlInsertRequest req;
    req.nFlags = flags;
    int iParent, iRef;
    InsertionPoint(flags, iParent, iRef, req);
    int nStartTag, nEndTag;
    if (!text.isEmpty()) {
        const QString content = (flags & XMLEDIT_CDATA) ? CdataOf(text) : EncodeText(text, flags);
        // Name "b" with text "1<2" gives "<b>1&lt;2</b>", with a start tag of 3 and an end tag of
        // 4.
        req.strText = u'<' + name + u'>' + content + QStringLiteral("</") + name + u'>';
        nStartTag = int(name.size()) + 2;
        nEndTag = int(name.size()) + 3;
    } else {
        req.strText = u'<' + name +
                      ((flags & XMLEDIT_START_TAG_ONLY) ? QStringLiteral(">")
                       : (flags & XMLEDIT_SPACE_EMPTY)  ? QStringLiteral(" />")
                                                        : QStringLiteral("/>"));
        nStartTag = int(req.strText.size());
        nEndTag = 0;
    }
    // The record length is the markup alone; the line break PlaceMarkup adds is only in nDelta.
    const int nMarkup = int(req.strText.size());
    // PlaceMarkup may change iRef to the element the new one follows; linking below relies on
    // that.
    PlaceMarkup(iParent, iRef, req);

    const int iNew = TakeRecord();
    CXmlElementRecord& e = Rec(iNew);
    e.nStart = req.nOffset;
    e.nLength = nMarkup;
    e.nStartTagLen = nStartTag;
    e.nEndTagLen = nEndTag;
    e.iFirstChild = 0;
    e.nFlags = (flags & XMLEDIT_START_TAG_ONLY) ? uint32_t(XMLREC_UNENDED) : 0u;
    LinkAfter(iNew, iParent, iRef);
    // The new record already has its final start from req.nOffset, so only what follows it and its
    // ancestors move.
    ShiftBehind(iNew, req.nDelta, true);

    // As a child, the new element becomes the cursor's child; otherwise it becomes the current
    // element at the parent's level.
    if (flags & XMLEDIT_CHILD) {
        m_iCurrent = iParent;
        m_iChild = iNew;
    } else {
        m_iParent = iParent;
        m_iCurrent = iNew;
        m_iChild = 0;
    }
    ClearNode();
    return true;
}

bool CXmlDoc::InsertElement(CXmlStrArg name, CXmlStrArg text, uint32_t flags) {
    // InsertElement and AppendElement do the same thing: placement depends on the flags and the
    // cursor alone.
    return InsertNew(name.ToString(), text.ToString(), flags);
}

bool CXmlDoc::AppendElement(CXmlStrArg name, CXmlStrArg text, uint32_t flags) {
    return InsertNew(name.ToString(), text.ToString(), flags);
}

bool CXmlDoc::InsertElementInt(CXmlStrArg name, int value, uint32_t flags) {
    return InsertNew(name.ToString(), QString::number(value), flags);
}

// ----- attributes and texts -----

bool CXmlDoc::SetAttributeAt(int iPos, CXmlStrArg name, CXmlStrArg value, uint32_t flags) {
    int nStart, nEnd;
    bool bPI;
    // AttribTarget gives the bounds of the tag to edit and whether it belongs to the current
    // processing-instruction node instead of an element.
    if (name.IsNull() || !AttribTarget(iPos, nStart, nEnd, bPI)) return false;
    const QString strName = name.ToString();
    // Values are always written in double quotes with quotes encoded.
    const QString quoted = u'"' + EncodeText(value.ToString(), flags | XMLEDIT_QUOTES) + u'"';
    CXmlAttribSearch found;
    FindAttrib(nStart, nEnd, bPI, name.Ptr(), -1, found);
    const int before = TextLength();
    // Three cases: the old value item, with its quotes, is replaced; a bare name such as in "<a
    // x>" gets "=\"1\"" after it; a new attribute goes at nStop with a leading space.
    if (found.bFound && found.bHasValue)
        ReplaceText(found.nValueStart, found.nValueLen, quoted);
    else if (found.bFound)
        ReplaceText(found.nNameStart + found.nNameLen, 0, u'=' + quoted);
    else
        ReplaceText(found.nStop, 0, u' ' + strName + u'=' + quoted);
    const int delta = TextLength() - before;
    // A processing instruction is a node, so the node grows and later records shift from the
    // current element. For an element, the start tag grows and its children move too.
    if (bPI) {
        ShiftForNode(m_iCurrent, m_iParent, delta);
        m_iNodeLength += delta;
    } else {
        Rec(iPos).nStartTagLen += delta;
        Rec(iPos).nLength += delta;
        ShiftBehind(iPos, delta, false);
    }
    return true;
}

bool CXmlDoc::SetAttributeIntAt(int iPos, CXmlStrArg name, int value, uint32_t flags) {
    const QString text = QString::number(value);
    return SetAttributeAt(iPos, name, text, flags);
}

bool CXmlDoc::SetAttribute(CXmlStrArg name, CXmlStrArg value, uint32_t flags) {
    return SetAttributeAt(m_iCurrent, name, value, flags);
}

bool CXmlDoc::SetAttributeInt(CXmlStrArg name, int value, uint32_t flags) {
    return SetAttributeIntAt(m_iCurrent, name, value, flags);
}

bool CXmlDoc::SetTextAt(int iPos, CXmlStrArg text, uint32_t flags) {
    const QString strText = text.ToString();
    // When a node is current, its markup is rebuilt in its own kind from the new text and the
    // element records around it are shifted.
    if (iPos == m_iCurrent && m_iNodeLength != 0) {
        QString node;
        if (!BuildNodeText(m_iNodeKind, strText, node)) return false;
        ReplaceText(m_iNodeOffset, m_iNodeLength, node);
        ShiftForNode(m_iCurrent, m_iParent, int(node.size()) - m_iNodeLength);
        m_iNodeLength = int(node.size());
        // A node replaced by nothing is gone; the cursor stays on the element before it.
        if (m_iNodeLength == 0) ClearNode();
        return true;
    }
    // Only a live element without child elements takes text; the document level never does.
    if (!iPos || !IsLive(iPos) || Rec(iPos).iFirstChild) return false;
    // A current node inside the element's content goes with the content.
    const bool bNodeInside = m_iNodeLength && m_iNodeOffset >= Rec(iPos).ContentStart() &&
                             m_iNodeOffset < ContentEnd(iPos);
    CXmlInsertRequest req;
    req.nFlags = XMLEDIT_REPLACE | XMLEDIT_NO_LINES;
    // The whole content is replaced with no line breaks; a one-tag element is split into start and
    // end tag by PlaceMarkup.
    req.strText = (flags & XMLEDIT_CDATA) ? CdataOf(strText) : EncodeText(strText, flags);
    int iRef = 0;
    PlaceMarkup(iPos, iRef, req);
    ShiftBehind(iPos, req.nDelta, true);
    Rec(iPos).nLength += req.nDelta;
    if (bNodeInside) ClearNode();
    return true;
}

bool CXmlDoc::SetTextIntAt(int iPos, int value) {
    const QString text = QString::number(value);
    return SetTextAt(iPos, text, 0);
}

// ----- nodes -----

bool CXmlDoc::CreateNode(int nType, CXmlStrArg text, uint32_t flags) {
    // Only processing instructions, comments and doctypes get line breaks; the other kinds are
    // written inline.
    if (nType != XMLTOK_PI && nType != XMLTOK_COMMENT && nType != XMLTOK_DOCTYPE)
        flags |= XMLEDIT_NO_LINES;
    // New nodes always go beside the cursor, never as children or as replacements.
    flags &= ~uint32_t(XMLEDIT_CHILD | XMLEDIT_REPLACE);
    QString node;
    if (!BuildNodeText(nType, text.ToString(), node)) return false;

    CXmlInsertRequest req;
    req.nFlags = flags;
    req.strText = node;
    int iParent, iRef;
    InsertionPoint(flags, iParent, iRef, req);
    PlaceMarkup(iParent, iRef, req);
    // The element the new node follows is the reference placing returned, which is right
    // also when the node lands at the end of a parent that has children.
    ShiftForNode(iRef, iParent, req.nDelta);

    m_iParent = iParent;
    m_iChild = 0;
    // An element node is an empty tag, so its whole markup is its start tag and it has no end tag.
    if (nType == XMLTOK_ELEMENT) {
        const int iNew = TakeRecord();
        CXmlElementRecord& e = Rec(iNew);
        e.nStart = req.nOffset;
        e.nStartTagLen = e.nLength = int(node.size());
        e.nEndTagLen = 0;
        e.iFirstChild = 0;
        e.nFlags = 0;
        LinkAfter(iNew, iParent, iRef);
        m_iCurrent = iNew;
        ClearNode();
        return true;
    }
    // A non-element node becomes the current node, with the element it follows as the current
    // element; empty markup leaves no node.
    m_iCurrent = iRef;
    if (node.isEmpty()) {
        ClearNode();
        return true;
    }
    m_iNodeKind = nType;
    m_iNodeOffset = req.nOffset;
    m_iNodeLength = int(node.size());
    return true;
}

bool CXmlDoc::RemoveElement(int iPos, bool bWithWhitespace, int& iPrevSibling) {
    const int nStart = Rec(iPos).nStart;
    int nEnd = Rec(iPos).End();
    // With bWithWhitespace, the white space after the element up to the next tag is removed too.
    if (bWithWhitespace) nEnd = SkipWhitespaceToTag(nEnd);
    const int len = nEnd - nStart;
    ReplaceText(nStart, len, QString());
    // Shifting must come before unlinking, since the walk follows the removed record's links.
    ShiftBehind(iPos, -len, true);
    iPrevSibling = UnlinkAndRelease(iPos);
    return true;
}

// After a removal at nRemovedAt: the cursor stands on the last non-element node between the
// element before (or the start of the level) and the removed place, else on that element.
void CXmlDoc::StandBeforeRemoved(int iElemBefore, int nRemovedAt) {
    m_iCurrent = iElemBefore;
    m_iChild = 0;
    ClearNode();
    const int from = iElemBefore ? Rec(iElemBefore).End()
                     : m_iParent ? Rec(m_iParent).ContentStart()
                                 : 0;
    if (from >= nRemovedAt) return;
    // Each token found overwrites the node, so the last one before the removed place stays
    // current.
    CXmlScanner scanner(Text(), std::min(nRemovedAt, TextLength()), 0, from);
    for (;;) {
        const CXmlToken t = scanner.Next();
        if (t.nType == XMLTOK_EOF) break;
        // Element and end tags here have no records, so they stand as error nodes and lone end
        // tags.
        m_iNodeKind = t.nType == XMLTOK_END_TAG                                ? XMLTOK_LONE_END_TAG
                      : (t.nType == XMLTOK_ERROR || t.nType == XMLTOK_ELEMENT) ? XMLTOK_ERROR_NODE
                                                                               : t.nType;
        m_iNodeOffset = t.nStart;
        m_iNodeLength = t.nLength;
    }
}

bool CXmlDoc::DeleteNode() {
    // A current node is removed in preference to the current element; an element is removed
    // without its following white space.
    if (m_iNodeLength) {
        const int off = m_iNodeOffset, len = m_iNodeLength;
        ReplaceText(off, len, QString());
        ShiftForNode(m_iCurrent, m_iParent, -len);
        StandBeforeRemoved(m_iCurrent, off);
        return true;
    }
    if (!m_iCurrent) return false;
    const int off = Rec(m_iCurrent).nStart;
    int iPrev;
    RemoveElement(m_iCurrent, false, iPrev);
    StandBeforeRemoved(iPrev, off);
    return true;
}

bool CXmlDoc::DeleteElement() {
    // Refused while a node is current. The element is removed with the white space behind it, and
    // the previous sibling, or 0, becomes current.
    if (!m_iCurrent || m_iNodeLength) return false;
    int iPrev;
    RemoveElement(m_iCurrent, true, iPrev);
    m_iCurrent = iPrev;
    m_iChild = 0;
    ClearNode();
    return true;
}

bool CXmlDoc::DeleteChildElement() {
    // The removed child's previous sibling, or 0 when it was first, becomes the child.
    if (!m_iChild) return false;
    int iPrev;
    RemoveElement(m_iChild, true, iPrev);
    m_iChild = iPrev;
    ClearNode();
    return true;
}

// ----- markup -----

bool CXmlDoc::ParseFragment(const QString& markup, int& iTemp) {
    // The fragment is parsed under a temporary root record with no results text, so its offsets
    // are relative to the markup start.
    iTemp = TakeRecord();
    ParseElements(iTemp, reinterpret_cast<const char16_t*>(markup.constData()), int(markup.size()),
                  nullptr);
    // The root's length is set to the whole markup after parsing.
    Rec(iTemp).nLength = int(markup.size());
    return !(Rec(iTemp).nFlags & XMLREC_ILLFORMED);
}

bool CXmlDoc::SetInnerMarkup(CXmlStrArg markup) {
    // Needs a current element and no current node.
    if (!m_iCurrent || m_iNodeLength) return false;
    const QString strMarkup = markup.ToString();
    const int iElem = m_iCurrent;
    std::vector<int> children;
    for (int c = Rec(iElem).iFirstChild; c; c = Rec(c).iNext) children.push_back(c);
    for (int c : children) ReleaseTree(c);
    Rec(iElem).iFirstChild = 0;
    // Old children are released and their marks dropped before the fragment is parsed.
    DropReleasedMarks();

    int iTemp;
    const bool bWellFormed = ParseFragment(strMarkup, iTemp);
    const int iEnd = m_iNextRecord;
    CXmlInsertRequest req;
    req.nFlags = XMLEDIT_REPLACE | XMLEDIT_NO_LINES;
    req.strText = strMarkup;
    int iRef = 0;
    PlaceMarkup(iElem, iRef, req);
    // The records between the temporary root and m_iNextRecord are taken as the fragment's; adding
    // the write offset turns their offsets into document offsets.
    for (int r = iTemp + 1; r < iEnd; ++r) Rec(r).nStart += req.nOffset;
    const int iFirst = Rec(iTemp).iFirstChild;
    for (int c = iFirst; c; c = Rec(c).iNext) Rec(c).iParent = iElem;
    Rec(iElem).iFirstChild = iFirst;
    ReleaseRecord(iTemp);
    ShiftBehind(iElem, req.nDelta, true);
    Rec(iElem).nLength += req.nDelta;
    m_iChild = 0;
    ClearNode();
    // The markup is written even when ill-formed; the result reports only well-formedness.
    return bWellFormed;
}

bool CXmlDoc::InsertMarkup(CXmlStrArg markup, uint32_t flags) {
    if ((flags & XMLEDIT_CHILD) && !m_iCurrent) return false;
    flags &= ~uint32_t(XMLEDIT_REPLACE);
    const QString strMarkup = markup.ToString();
    int iTemp;
    const bool bWellFormed = ParseFragment(strMarkup, iTemp);
    const int iEnd = m_iNextRecord;
    const int iFirst = Rec(iTemp).iFirstChild;
    int cutStart = 0, cutLen = int(strMarkup.size());
    bool bResult = false;
    // A well-formed fragment with elements is cut to the span from its first to its last top
    // element. "  <a/><b/>\n" gives "<a/><b/>" with cutStart 2, and the result is true only for
    // exactly one top element.
    if (bWellFormed && iFirst) {
        const int iLast = Rec(iFirst).iPrev;
        cutStart = Rec(iFirst).nStart;
        cutLen = Rec(iLast).End() - cutStart;
        bResult = Rec(iFirst).iNext == 0;
    } else {
        // Other fragments are written whole, without line breaks.
        flags |= XMLEDIT_NO_LINES;
    }

    CXmlInsertRequest req;
    req.nFlags = flags;
    req.strText = strMarkup.mid(cutStart, cutLen);
    int iParent, iRef;
    const int iOldParent = m_iParent;
    InsertionPoint(flags, iParent, iRef, req);
    PlaceMarkup(iParent, iRef, req);
    // Offsets were relative to the full markup, so the cut-off front is subtracted.
    for (int r = iTemp + 1; r < iEnd; ++r) Rec(r).nStart += req.nOffset - cutStart;
    std::vector<int> tops;
    for (int c = iFirst; c; c = Rec(c).iNext) tops.push_back(c);
    int iAfter = iRef;
    for (int c : tops) {
        Rec(c).nFlags &= ~XMLREC_FIRST;
        LinkAfter(c, iParent, iAfter);
        iAfter = c;
    }
    ReleaseRecord(iTemp);
    // Everything after the last linked top element shifts; with no new elements, the shift runs as
    // for a node.
    if (!tops.empty())
        ShiftBehind(tops.back(), req.nDelta, true);
    else
        ShiftForNode(iRef, iParent, req.nDelta);

    // As a child, the first new top element becomes the child; otherwise it becomes current, or 0
    // when the fragment had no element.
    if (flags & XMLEDIT_CHILD) {
        m_iParent = iOldParent;
        m_iCurrent = iParent;
        m_iChild = iFirst;
    } else {
        m_iParent = iParent;
        m_iCurrent = iFirst;
        m_iChild = 0;
    }
    ClearNode();
    return bResult;
}
