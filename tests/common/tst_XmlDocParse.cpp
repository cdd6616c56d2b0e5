/*
 * Parses in-memory text with CXmlDoc and checks the well-formedness flag, the results string of
 * problem records, the element table kept around faults, and cursor navigation. Results are
 * concatenated empty-element records such as lone_end_tag with its name and offset, offsets being
 * character indexes into the text, and DescribeResults turns the first one into a sentence. Static
 * helpers replay lookups on fetched replies: Rewind, FindNextElement on a root child,
 * EnterElement, then FindNextElement and GetElementText. Stress cases confirm that huge, deep or
 * odd input still yields results and consistent records.
 */
#include <gtest/gtest.h>

#include <QString>

#include "CXmlDoc.h"
#include "XmlTestUtil.h"

namespace {

// One parse expectation: the text, whether it is well-formed, and the exact results string.
struct ParseCase {
    const char* text;
    bool bWellFormed;
    const char* results;
};

}  // namespace

// Each case goes through LoadFromText, whose return must agree with CheckWellFormed, and
// VerifyRecords must hold even for broken text.
TEST(XmlDocParse, ResultsAndWellFormedness) {
    // Offsets are indexes of the opening <: in <a><b></a> b starts at 3. Names compare
    // case-sensitively, so </a> after <A> is lone and A stays unended. For a start tag left open
    // to the end, offset2 is the text length, 5 for <r>t<. A quoted > and spaces before an end
    // tag's > are accepted.
    const ParseCase cases[] = {
        {"", false, ""},
        {"Error", false, "<no_root_element/>"},
        {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {"<a></b></a>", false, "<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
        {"<A></a>", false,
         "<lone_end_tag tagname=\"a\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"A\" offset=\"0\" offset2=\"7\"/>"},
        {"<a/><b/>", false, "<root_has_sibling/>"},
        {"<a x=1/>", false, "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"8\"/>"},
        {"<a x='1'/>", true, ""},
        {"<r>< x</r>", false, "<first_tag_syntax offset=\"3\"/>"},
        {"<r><!x></r>", false, "<exclamation_tag_syntax offset=\"3\"/>"},
        {"<r><!-x></r>", false, "<comment_tag_syntax offset=\"3\"/>"},
        {"<r><![x></r>", false, "<cdata_section_syntax offset=\"3\"/>"},
        // A faulty item inside a declaration is reported but does not break the document.
        {"<!DOCTYPE r [<!x>]><r/>", true, "<doctype_tag_syntax offset=\"0\"/>"},
        {"<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!-- > --><?p >?>]><r/>", true, ""},
        {"<r><!-- x", false,
         "<unterminated_tag_syntax type=\"comment\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"r\" offset=\"0\" offset2=\"9\"/>"},
        {"<r", false,
         "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        {"<r>t<", false,
         "<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"
         "<unended_start_tag tagname=\"r\" offset=\"0\" offset2=\"5\"/>"},
        {"<r a=\"x>", false,
         "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/><no_root_element/>"},
        {"<r><![CDATA[x", false,
         "<unterminated_tag_syntax type=\"cdata_section\" offset=\"3\"/>"
         "<unended_start_tag tagname=\"r\" offset=\"0\" offset2=\"13\"/>"},
        {"<?xml version=\"1.0\"?>\r\n<r><?p x?><![CDATA[<y>]]></r>\r\n", true, ""},
        {"<r x=\"a>b\" y='>'/>", true, ""},
        {"<r></r  >", true, ""},
    };
    for (const ParseCase& c : cases) {
        CXmlDoc doc;
        const bool wf = doc.LoadFromText(c.text);
        EXPECT_EQ(wf, c.bWellFormed) << c.text;
        EXPECT_EQ(doc.CheckWellFormed(), c.bWellFormed) << c.text;
        EXPECT_EQ(doc.GetResults(), QString::fromUtf8(c.results)) << c.text;
        EXPECT_TRUE(doc.VerifyRecords()) << c.text;
    }
}

// DumpTree gives one path=markup entry per element record, showing which elements the parser kept
// despite the errors and where it hung them.
TEST(XmlDocParse, ElementsAroundFaultsStayInTheTable) {
    struct Case {
        const char* text;
        QStringList tree;
    };
    const Case cases[] = {
        // The unended b covers its start tag only; a is complete.
        {"<a><b></a>", {"/a=<a><b></a>", "/a/b=<b>"}},
        {"<a></b></a>", {"/a=<a></b></a>"}},
        // Children of an unended element follow it as its siblings.
        {"<r><a><b/><c/></r>", {"/r=<r><a><b/><c/></r>", "/r/a=<a>", "/r/b=<b/>", "/r/c=<c/>"}},
        {"<r><a><b><c/></r>", {"/r=<r><a><b><c/></r>", "/r/a=<a>", "/r/b=<b>", "/r/c=<c/>"}},
        {"<A></a>", {"/A=<A>"}},
        {"<a/><b/>", {"/a=<a/>", "/b=<b/>"}},
        {"<a>", {"/a=<a>"}},
    };
    for (const Case& c : cases) {
        CXmlDoc doc(c.text);
        EXPECT_EQ(DumpTree(doc), c.tree) << c.text;
    }
}

// Two hundred lone end tags each add a record, but the results string stops once it passes about a
// thousand characters, and the tree still holds only r.
TEST(XmlDocParse, ResultsStopGrowingNearThousandCharacters) {
    QString text = QStringLiteral("<r>");
    for (int i = 0; i < 200; ++i) text += QStringLiteral("</x>");
    text += QStringLiteral("</r>");
    CXmlDoc doc;
    EXPECT_FALSE(doc.LoadFromText(text));
    EXPECT_GE(doc.GetResults().size(), 1000);
    EXPECT_LT(doc.GetResults().size(), 1100);
    EXPECT_EQ(DumpTree(doc).size(), 1);
}

// LoadFromString returns true whatever the text and appends to earlier results, while LoadFromText
// starts the results afresh and returns well-formedness; a null pointer leaves an empty document.
TEST(XmlDocParse, LoadFromStringKeepsEarlierResultsAndAlwaysSucceeds) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.LoadFromString(QStringLiteral("Error")));
    EXPECT_TRUE(doc.LoadFromString(QStringLiteral("<a></b></a>")));
    EXPECT_EQ(doc.GetResults(),
              QStringLiteral("<no_root_element/><lone_end_tag tagname=\"b\" offset=\"3\"/>"));
    EXPECT_FALSE(doc.LoadFromText(u"Error"));
    EXPECT_EQ(doc.GetResults(), QStringLiteral("<no_root_element/>"));
    EXPECT_FALSE(doc.LoadFromText(nullptr));
    EXPECT_EQ(doc.GetDocument(), QString());
}

TEST(XmlDocParse, DescribeResultsTellsTheFirstParseProblemOnly) {
    // The sample holds an unended b and a lone </c>, yet only the first record is described.
    CXmlDoc doc(u"<a><b></a></c>");
    EXPECT_EQ(doc.DescribeResults(),
              QStringLiteral("start tag 'b' at offset 3 expecting end tag at offset 7"));
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"Error", "no root element"},
        {"<a/><b/>", "root element has sibling"},
        {"<a></b></a>", "lone end tag 'b' at offset 3"},
        {"<r>< x</r>", "tag syntax error at offset 3 expecting tag name / ! or ?"},
        {"<r><!x></r>", "tag syntax error at offset 3 expecting 'DOCTYPE' [ or -"},
        {"<!DOCTYPE r [<!x>]><r/>", "tag syntax error at offset 0 expecting markup declaration"},
        {"<r><!-x></r>", "tag syntax error at offset 3 expecting - to begin comment"},
        {"<r><![x></r>", "tag syntax error at offset 3 expecting 'CDATA'"},
        {"<r", "unterminated tag at offset 0"},
        {"<r/>", ""},
    };
    // A well-formed document describes as the empty string.
    for (const Case& c : cases) EXPECT_EQ(CXmlDoc(c.text).DescribeResults(), QString(c.message));
}

// What the version check and the upgrade program do with the fetched description.
static QString ReadVersionValue(CXmlDoc& doc, const char16_t* name, bool* pFound = nullptr) {
    // Rewinds each time so earlier lookups leave no trace; if ver is missing, the later enter and
    // search fail and the text read is empty.
    doc.Rewind();
    doc.FindNextElement(u"ver");
    doc.EnterElement();
    // found is the only way to tell a missing element from an empty one, since the text read is
    // empty in both cases here.
    const bool found = doc.FindNextElement(name);
    if (pFound) *pFound = found;
    return doc.GetElementText();
}

// Returns early at each missing level, so a reply without msg or buyurl gives an empty string.
static QString ReadBuyUrl(CXmlDoc& doc) {
    doc.Rewind();
    if (!doc.FindNextElement(u"msg")) return QString();
    doc.EnterElement();
    if (!doc.FindNextElement(u"buyurl")) return QString();
    return doc.GetElementText();
}

TEST(XmlDocParse, VersionDescriptionReadsAsTheShellReadsIt) {
    // A reply with CRLF line ends and a UTF-8 declaration, loaded as an already decoded string.
    const QString reply = QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<root>\r\n"
        "  <ver>\r\n"
        "    <old>1.0.2.5</old>\r\n"
        "    <new>1.1.0.3</new>\r\n"
        "    <filename>setup.exe</filename>\r\n"
        "    <link>http://127.0.0.1/dl/setup.exe</link>\r\n"
        "    <description><![CDATA[新增：库存预警 & 导出]]></description>\r\n"
        "  </ver>\r\n"
        "  <msg><buyurl>http://127.0.0.1/buy?a=1&amp;b=2</buyurl></msg>\r\n"
        "</root>\r\n");
    CXmlDoc doc;
    doc.LoadFromString(reply);
    EXPECT_TRUE(doc.CheckWellFormed());
    bool found = false;
    EXPECT_EQ(ReadVersionValue(doc, u"old"), QStringLiteral("1.0.2.5"));
    EXPECT_EQ(ReadVersionValue(doc, u"new"), QStringLiteral("1.1.0.3"));
    EXPECT_EQ(ReadVersionValue(doc, u"filename", &found), QStringLiteral("setup.exe"));
    EXPECT_TRUE(found);
    EXPECT_EQ(ReadVersionValue(doc, u"link"), QStringLiteral("http://127.0.0.1/dl/setup.exe"));
    // CDATA content comes back as written, & included, while the escaped &amp; in buyurl decodes
    // to a plain &.
    EXPECT_EQ(ReadVersionValue(doc, u"description"), QString::fromUtf8("新增：库存预警 & 导出"));
    EXPECT_EQ(ReadBuyUrl(doc), QStringLiteral("http://127.0.0.1/buy?a=1&b=2"));

    // Without filename the seek fails and the text read is the empty one of no child.
    CXmlDoc noFile;
    noFile.LoadFromString(
        QStringLiteral("<r><ver><new>2.0.0.1</new><link>x/setup.exe</link>"
                       "</ver></r>"));
    EXPECT_EQ(ReadVersionValue(noFile, u"filename", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadVersionValue(noFile, u"link"), QStringLiteral("x/setup.exe"));
    EXPECT_EQ(ReadBuyUrl(noFile), QString());
}

TEST(XmlDocParse, FailedDownloadsReadAsEmptyTexts) {
    // Empty, one-word, HTML, truncated and junk replies must all read as empty values instead of
    // picking up stray text.
    for (const char* reply : {"", "Error", "Offline", "<html><body>502</body></html>",
                              "<r><ver><new>1.0", "\xEF\xBF\xBD<<>>&&;"}) {
        CXmlDoc doc;
        doc.LoadFromString(QString::fromUtf8(reply));
        for (const char16_t* name : {u"old", u"new", u"filename", u"link", u"description"})
            EXPECT_EQ(ReadVersionValue(doc, name), QString()) << reply;
        EXPECT_EQ(ReadBuyUrl(doc), QString()) << reply;
    }
}

// A failed FindNextElement keeps the child found before, so its text can still be read.
TEST(XmlDocParse, FindNextElementKeepsTheChildFoundBefore) {
    CXmlDoc doc;
    doc.LoadFromString(QStringLiteral("<r><ver><old>1.0</old></ver></r>"));
    doc.Rewind();
    EXPECT_TRUE(doc.FindNextElement(u"ver"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.FindNextElement(u"old"));
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("1.0"));
    EXPECT_FALSE(doc.FindNextElement(u"new"));
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("1.0"));

    doc.Rewind();
    doc.FindNextElement(u"ver");
    doc.EnterElement();
    EXPECT_FALSE(doc.FindNextElement(u"new"));
    // Right after EnterElement, with no child found yet, the child position is 0 and the text is
    // empty.
    EXPECT_EQ(doc.GetChildPos(), 0);
    EXPECT_EQ(doc.GetElementText(), QString());
}

// No Rewind: on a fresh document EnterElement has nothing to enter, yet the search for returnCode
// still finds it among the root's children.
static QString PortalReturnCode(const QString& reply) {
    CXmlDoc doc;
    doc.LoadFromString(reply);
    doc.EnterElement();
    doc.FindNextElement(u"returnCode");
    return doc.GetElementText();
}

TEST(XmlDocParse, PortalReplyReturnCode) {
    struct Case {
        const char* reply;
        const char* code;
    };
    // Sibling order does not matter and names must match whole: returnCodeX is not returnCode.
    const Case cases[] = {
        {"<?xml version='1.0' encoding='utf-8'?><result><returnCode>0</returnCode>"
         "<msg>ok</msg></result>",
         "0"},
        {"<result><msg/><returnCode>1</returnCode></result>", "1"},
        {"<result><msg>no code</msg></result>", ""},
        {"", ""},
        {"Error", ""},
        {"<result><returnCodeX>0</returnCodeX></result>", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortalReturnCode(QString::fromUtf8(c.reply)), QString(c.code)) << c.reply;
}

// Each case puts the cursor inside r and tries one SeekElement pattern; indexes, attribute tests
// and slash paths are accepted, while an absolute path, a trailing slash, a broken bracket or a
// partial name is refused.
TEST(XmlDocParse, SeekNamesAndPaths) {
    CXmlDoc doc(u"<r><item/><item id='2'/><a/><b x='1'/></r>");
    struct Case {
        const char16_t* name;
        bool bFound;
    };
    const Case cases[] = {
        {u"item", true},          {u"item[2]", true}, {u"a/b", true},     {u"item[@id]", true},
        {u"item[@id='2']", true}, {u"b/@x", true},    {u"/r", false},     {u"item/", false},
        {u"item[@]x", false},     {u"item[2", false}, {u"it", false},     {u"itemx", false},
        {u"item x", false},       {u"c", false},      {u"item[x]", true}, {u"a]", false},
    };
    for (const Case& c : cases) {
        doc.Rewind();
        doc.FindNextElement(u"r");
        doc.Rewind();
        EXPECT_TRUE(doc.SeekElement(u"r"));
        EXPECT_TRUE(doc.EnterElement());
        EXPECT_EQ(doc.SeekElement(c.name), c.bFound) << QString::fromUtf16(c.name).toStdString();
    }
    // item[2] is validated for form only: the first item matches.
    doc.Rewind();
    doc.SeekElement(u"r");
    doc.EnterElement();
    doc.SeekElement(u"item[2]");
    EXPECT_EQ(doc.BuildElementPath(doc.GetCurrentPos()), QStringLiteral("/r/item"));
}

// Checks the three-part cursor of parent, current and child positions, and that bad positions are
// refused.
TEST(XmlDocParse, CursorMovesAndRefusesBadPositions) {
    CXmlDoc doc(u"<r><a><x/></a><b/></r>");
    EXPECT_FALSE(doc.EnterElement());
    EXPECT_FALSE(doc.LeaveElement());
    // SeekElement without a name moves to the next element at the current level: first r, later
    // from a to b, and past b it fails.
    EXPECT_TRUE(doc.SeekElement());
    const int r = doc.GetCurrentPos();
    EXPECT_TRUE(doc.FindNextElement());
    const int a = doc.GetChildPos();
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_EQ(doc.GetParentPos(), r);
    EXPECT_EQ(doc.GetCurrentPos(), a);
    EXPECT_TRUE(doc.SeekElement(u"b"));
    const int b = doc.GetCurrentPos();
    EXPECT_FALSE(doc.SeekElement());
    // Leaving makes the parent current again and keeps the element just left, b, as the child.
    EXPECT_TRUE(doc.LeaveElement());
    EXPECT_EQ(doc.GetCurrentPos(), r);
    EXPECT_EQ(doc.GetChildPos(), b);

    // SetPosition takes parent, current and child and succeeds only for a real chain; each failed
    // call leaves the cursor where it was, on a.
    EXPECT_TRUE(doc.SetPosition(r, a, 0));
    EXPECT_FALSE(doc.SetPosition(0, a, 0));    // a is not at the top level
    EXPECT_FALSE(doc.SetPosition(r, b, a));    // a is no child of b
    EXPECT_FALSE(doc.SetPosition(0, 0, 999));  // no such record
    EXPECT_FALSE(doc.SetPosition(-1, 0, 0));
    EXPECT_EQ(doc.GetCurrentPos(), a);
    // Lookups by an unknown position return empty or 0, and edits by one return false.
    EXPECT_EQ(doc.GetElementNameAt(12345), QString());
    EXPECT_EQ(doc.GetNodeText(-7), QString());
    EXPECT_EQ(doc.GetParentPosition(999), 0);
    EXPECT_FALSE(doc.SetTextAt(999, u"x"));
}

TEST(XmlDocParse, BadInputGivesAResultNeverACrash) {
    // A huge attribute, a deep nest, many unclosed tags and a long end-tag name.
    QString huge = QStringLiteral("<r a=\"") + QString(5 * 1024 * 1024, u'x') +
                   QStringLiteral("\"><c>1</c></r>");
    CXmlDoc doc;
    // The 5 Mi-character attribute value is kept whole and the child after it is still found.
    EXPECT_TRUE(doc.LoadFromText(huge));
    doc.FindNextElement(u"c");
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("1"));
    doc.Rewind();
    doc.SeekElement();
    EXPECT_EQ(doc.GetAttribute(u"a").size(), 5 * 1024 * 1024);

    QString deep;
    for (int i = 0; i < 100000; ++i) deep += QStringLiteral("<d>");
    CXmlDoc deepDoc;
    EXPECT_FALSE(deepDoc.LoadFromText(deep));
    EXPECT_TRUE(deepDoc.VerifyRecords());
    // The last of 100000 <d> tags starts at 3 × 99999 = 299997 and the text ends at 300000.
    EXPECT_EQ(deepDoc.DescribeResults(),
              QStringLiteral("start tag 'd' at offset 299997 expecting end tag at offset 300000"));

    QString mismatched = QStringLiteral("<x>");
    for (int i = 0; i < 50000; ++i) mismatched += QStringLiteral("<a>");
    for (int i = 0; i < 50000; ++i) mismatched += QStringLiteral("</b>");
    mismatched += QStringLiteral("</x>");
    CXmlDoc m;
    // 50000 opens met by 50000 wrong end tags produce many records, and the table must still
    // verify.
    EXPECT_FALSE(m.LoadFromText(mismatched));
    EXPECT_TRUE(m.VerifyRecords());

    const QString longName(3000, u'n');
    // A 3000-character name is matched whole by SeekElement; both node text and inner markup are
    // t.
    CXmlDoc named(QString(u'<' + longName + u'>' + QStringLiteral("t</") + longName + u'>'));
    EXPECT_TRUE(named.CheckWellFormed());
    named.FindNextElement();
    named.SeekElement(longName);
    EXPECT_EQ(named.GetNodeText(named.GetCurrentPos()), QStringLiteral("t"));
    EXPECT_EQ(named.GetInnerMarkup(named.GetCurrentPos()), QStringLiteral("t"));

    // Text with NUL characters and lone surrogates, loaded whole.
    QString odd = QStringLiteral("<r>a");
    odd += QChar(0);
    odd += QChar(0xD800);
    odd += QStringLiteral("</r>");
    CXmlDoc o;
    // LoadFromString keeps the NUL and the lone surrogate, so the root's text is three units,
    // whereas the file load above removed NULs.
    o.LoadFromString(odd);
    EXPECT_TRUE(o.CheckWellFormed());
    o.FindNextElement();
    EXPECT_EQ(o.GetNodeText(o.GetCurrentPos()).size(), 3);
}
