/*
 * Checks that editing a CXmlDoc in place changes its text and its node records together. The edits
 * covered are inserting elements and markup, setting attributes and text, creating and deleting
 * nodes, and the text encoding helpers. A document keeps a cursor made of the current position,
 * its parent and a selected child, and each edit acts relative to that cursor, so most tests first
 * walk there with SeekElement and EnterElement through the At helper. After an edit, VerifyRecords
 * checks the records against the text, and ExpectSameAsReparse is called only where the edited
 * text is meant to stay well-formed. A seeded random run mixes all the edits with cursor moves.
 */
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QString>

#include "CXmlDoc.h"
#include "XmlTestUtil.h"

namespace {

// A document with its cursor on the first element of the given path ("a", "a/b").
CXmlDoc At(const char16_t* text, const QStringList& path) {
    CXmlDoc doc(text);
    // The first name is sought at the top level; each later name first enters the element found so
    // far, so {"a","b"} leaves the cursor on b inside a.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (i) doc.EnterElement();
        doc.SeekElement(path[i]);
    }
    return doc;
}

}  // namespace

TEST(XmlDocEdit, ResultsTextIsBuiltByEditing) {
    CXmlDoc doc;
    // On an empty document AppendElement creates the root; integer attributes are written as
    // decimal text.
    EXPECT_TRUE(doc.AppendElement(u"read", u"", XMLEDIT_NO_LINES));
    EXPECT_TRUE(doc.SetAttribute(u"encoding", u"UTF-8", 0));
    EXPECT_TRUE(doc.SetAttributeInt(u"length", 12, 0));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<read encoding=\"UTF-8\" length=\"12\"/>"));

    // AppendResult works on plain text. Without XMLRES_UPDATE it appends a new empty element;
    // XMLRES_MSG escapes the message into msg and XMLRES_N writes the number as n. With
    // XMLRES_UPDATE it changes the named attribute of an existing element in place, and an update
    // for an absent element adds nothing.
    QString results = doc.GetDocument();
    AppendResult(results, u"bom", nullptr, 0, -1, -1);
    AppendResult(results, u"file_error", u"No such \"file\"", XMLRES_MSG | XMLRES_N, 2, -1);
    AppendResult(results, u"read", u"UTF-16", XMLRES_UPDATE | XMLRES_ENCODING, -1, -1);
    AppendResult(results, u"missing", u"x", XMLRES_UPDATE | XMLRES_TYPE, 1, -1);
    EXPECT_EQ(results, QStringLiteral("<read encoding=\"UTF-16\" length=\"12\"/><bom/>"
                                      "<file_error msg=\"No such &quot;file&quot;\" n=\"2\"/>"));
}

// Each case places the cursor, inserts once and checks both the text and the records.
TEST(XmlDocEdit, InsertElementShapes) {
    struct Case {
        const char16_t* doc;
        QStringList path;
        const char16_t* name;
        const char16_t* text;
        uint32_t flags;
        const char16_t* result;
    };
    // XMLEDIT_CHILD appends after the last child, opening a one-tag element or closing an unclosed
    // one as needed. Without XMLEDIT_NO_LINES, CRLF breaks are added and an existing one is
    // reused. XMLEDIT_BEFORE places the element before the first child or the current node. Text
    // is escaped, XMLEDIT_CDATA splits "]]>" across two sections, XMLEDIT_KEEP_REFS keeps an
    // existing reference, XMLEDIT_SPACE_EMPTY writes a blank before "/>", and
    // XMLEDIT_START_TAG_ONLY writes only the start tag.
    const Case cases[] = {
        {u"<a/>", {"a"}, u"b", u"", XMLEDIT_CHILD, u"<a>\r\n<b/>\r\n</a>"},
        {u"<a/>", {"a"}, u"b", u"", XMLEDIT_CHILD | XMLEDIT_NO_LINES, u"<a><b/></a>"},
        {u"<a>", {"a"}, u"b", u"", XMLEDIT_CHILD, u"<a>\r\n<b/>\r\n</a>"},
        {u"<a></a>", {"a"}, u"b", u"", XMLEDIT_CHILD, u"<a>\r\n<b/>\r\n</a>"},
        {u"<a>\r\n<b/>\r\n</a>", {"a"}, u"c", u"", XMLEDIT_CHILD, u"<a>\r\n<b/>\r\n<c/>\r\n</a>"},
        {u"<a>\r\n<b/>\r\n</a>",
         {"a"},
         u"c",
         u"",
         XMLEDIT_CHILD | XMLEDIT_BEFORE,
         u"<a>\r\n<c/>\r\n<b/>\r\n</a>"},
        {u"<a><b/><d/></a>", {"a", "b"}, u"c", u"", XMLEDIT_NO_LINES, u"<a><b/><c/><d/></a>"},
        {u"<a><b/><d/></a>",
         {"a", "d"},
         u"c",
         u"",
         XMLEDIT_NO_LINES | XMLEDIT_BEFORE,
         u"<a><b/><c/><d/></a>"},
        {u"<a><b/></a>",
         {"a", "b"},
         u"x",
         u"1 < 2",
         XMLEDIT_NO_LINES,
         u"<a><b/><x>1 &lt; 2</x></a>"},
        {u"<a><b/></a>",
         {"a", "b"},
         u"x",
         u"a]]>b",
         XMLEDIT_NO_LINES | XMLEDIT_CDATA,
         u"<a><b/><x><![CDATA[a]]]]><![CDATA[>b]]></x></a>"},
        {u"<a><b/></a>",
         {"a", "b"},
         u"x",
         u"&amp; &",
         XMLEDIT_NO_LINES | XMLEDIT_KEEP_REFS,
         u"<a><b/><x>&amp; &amp;</x></a>"},
        {u"<a><b/></a>",
         {"a", "b"},
         u"x",
         u"",
         XMLEDIT_NO_LINES | XMLEDIT_SPACE_EMPTY,
         u"<a><b/><x /></a>"},
        {u"<a/>",
         {"a"},
         u"x",
         u"",
         XMLEDIT_CHILD | XMLEDIT_NO_LINES | XMLEDIT_START_TAG_ONLY,
         u"<a><x></a>"},
        {u"<r>\r\n</r>", {"r"}, u"x", u"t", XMLEDIT_CHILD, u"<r>\r\n<x>t</x>\r\n</r>"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc = At(c.doc, c.path);
        EXPECT_TRUE(doc.InsertElement(c.name, c.text, c.flags));
        EXPECT_EQ(doc.GetDocument(), QString::fromUtf16(c.result));
        EXPECT_TRUE(doc.VerifyRecords()) << doc.GetDocument().toStdString();
        // A start tag without its end cannot reparse to the same tree, so for that case only the
        // records check runs.
        if (!(c.flags & XMLEDIT_START_TAG_ONLY)) ExpectSameAsReparse(doc);
    }
}

// After a child insert the cursor stays on the parent and the new element becomes the selected
// child; after a sibling insert the new element becomes current, under the same parent.
TEST(XmlDocEdit, InsertElementMovesTheCursor) {
    CXmlDoc doc(u"<a><b/></a>");
    doc.SeekElement();
    const int a = doc.GetCurrentPos();
    EXPECT_TRUE(doc.InsertElement(u"c", u"", XMLEDIT_CHILD | XMLEDIT_NO_LINES));
    EXPECT_EQ(doc.GetCurrentPos(), a);
    EXPECT_EQ(doc.GetElementNameAt(doc.GetChildPos()), QStringLiteral("c"));
    EXPECT_TRUE(doc.EnterElement());
    EXPECT_TRUE(doc.InsertElement(u"d", u"", XMLEDIT_NO_LINES));
    EXPECT_EQ(doc.GetParentPos(), a);
    EXPECT_EQ(doc.GetElementNameAt(doc.GetCurrentPos()), QStringLiteral("d"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/><c/><d/></a>"));
    ExpectSameAsReparse(doc);

    // A freshly loaded document has no current element, so there is nothing to insert into.
    EXPECT_FALSE(CXmlDoc(u"<a/>").InsertElement(u"x", u"", XMLEDIT_CHILD));
    CXmlDoc t = At(u"<a/>", {"a"});
    // A start tag alone cannot carry text, so the call fails and the document stays unchanged.
    EXPECT_FALSE(t.InsertElement(u"x", u"text", XMLEDIT_CHILD | XMLEDIT_START_TAG_ONLY));
    EXPECT_EQ(t.GetDocument(), QStringLiteral("<a/>"));
    // Integer content is written in decimal with its sign, like text.
    EXPECT_TRUE(t.InsertElementInt(u"n", -42, XMLEDIT_CHILD | XMLEDIT_NO_LINES));
    EXPECT_EQ(t.GetDocument(), QStringLiteral("<a><n>-42</n></a>"));
}

// A new attribute goes after the last attribute or the name, before any blanks, "/>" or line break
// that close the tag. An existing attribute is replaced in place and rewritten in double quotes,
// while its neighbours keep their own quoting, even unquoted; a value-less attribute gains a
// value. Escaping covers both quote kinds, & and <.
TEST(XmlDocEdit, SetAttribute) {
    struct Case {
        const char16_t* doc;
        const char16_t* name;
        const char16_t* value;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"<a/>", u"x", u"say \"hi\" & 'bye' <",
         u"<a x=\"say &quot;hi&quot; &amp; &apos;bye&apos; &lt;\"/>"},
        {u"<a x='1' y=\"2\">t</a>", u"x", u"9", u"<a x=\"9\" y=\"2\">t</a>"},
        {u"<a x=1 y=2>t</a>", u"y", u"long value", u"<a x=1 y=\"long value\">t</a>"},
        {u"<a flag>", u"flag", u"1", u"<a flag=\"1\">"},
        {u"<a  />", u"z", u"", u"<a z=\"\"  />"},
        {u"<a b='1'\r\n>x</a>", u"c", u"2", u"<a b='1' c=\"2\"\r\n>x</a>"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc = At(c.doc, {"a"});
        EXPECT_TRUE(doc.SetAttribute(c.name, c.value));
        EXPECT_EQ(doc.GetDocument(), QString::fromUtf16(c.result));
        // GetAttribute returns the decoded value, so reading it back gives exactly the text that
        // was set.
        EXPECT_EQ(doc.GetAttribute(c.name), QString::fromUtf16(c.value));
        EXPECT_TRUE(doc.VerifyRecords());
    }
    // Records behind the tag move with it.
    CXmlDoc doc = At(u"<r><a><b>1</b></a><c>2</c></r>", {"r", "a"});
    EXPECT_TRUE(doc.SetAttribute(u"id", u"12345"));
    // The position read after the first edit still names a, and the second edit lengthens the tag
    // again, shifting b and c once more.
    EXPECT_TRUE(doc.SetAttributeIntAt(doc.GetCurrentPos(), u"n", 7));
    EXPECT_EQ(doc.GetDocument(),
              QStringLiteral("<r><a id=\"12345\" n=\"7\"><b>1</b></a><c>2</c></r>"));
    ExpectSameAsReparse(doc);
    // Without a sought element there is no current tag to change.
    EXPECT_FALSE(CXmlDoc(u"<a/>").SetAttribute(u"x", u"1"));
}

// MoveToNextNode with 16 lands on the declaration here and returns that kind; SetAttribute then
// treats the declaration like a tag, inserting before "?>".
TEST(XmlDocEdit, SetAttributeOfTheDeclaration) {
    CXmlDoc doc(u"<?xml version=\"1.0\"?>\r\n<r><a/></r>");
    EXPECT_EQ(doc.MoveToNextNode(16), 16);
    EXPECT_TRUE(doc.SetAttribute(u"encoding", u"UTF-8"));
    EXPECT_EQ(doc.GetDocument(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r><a/></r>"));
    EXPECT_EQ(doc.GetAttribute(u"encoding"), QStringLiteral("UTF-8"));
    ExpectSameAsReparse(doc);
}

// SetTextAt replaces the whole content of an element. A one-tag element is opened even for empty
// text, an unclosed one gets its end tag, and an element holding child elements is refused and
// left as it was. GetNodeText returns the decoded text, equal to what was set.
TEST(XmlDocEdit, SetText) {
    struct Case {
        const char16_t* doc;
        const char16_t* text;
        uint32_t flags;
        bool ok;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"<r><a/><z/></r>", u"", 0, true, u"<r><a></a><z/></r>"},
        {u"<r><a/><z/></r>", u"x<y", 0, true, u"<r><a>x&lt;y</a><z/></r>"},
        {u"<r><a>old</a><z/></r>", u"new text", 0, true, u"<r><a>new text</a><z/></r>"},
        {u"<r><a>old</a><z/></r>", u"]]>", XMLEDIT_CDATA, true,
         u"<r><a><![CDATA[]]]]><![CDATA[>]]></a><z/></r>"},
        {u"<r><a><b/></a><z/></r>", u"x", 0, false, u"<r><a><b/></a><z/></r>"},
        {u"<r><a></r>", u"t", 0, true, u"<r><a>t</a></r>"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc = At(c.doc, {"r", "a"});
        EXPECT_EQ(doc.SetTextAt(doc.GetCurrentPos(), c.text, c.flags), c.ok);
        EXPECT_EQ(doc.GetDocument(), QString::fromUtf16(c.result));
        EXPECT_TRUE(doc.VerifyRecords());
        if (c.ok) {
            EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QString::fromUtf16(c.text));
        }
    }
    CXmlDoc doc = At(u"<r><a>1</a><b/></r>", {"r", "a"});
    // SetTextIntAt writes an integer the same way, in decimal.
    EXPECT_TRUE(doc.SetTextIntAt(doc.GetCurrentPos(), 12345));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<r><a>12345</a><b/></r>"));
    ExpectSameAsReparse(doc);
}

// The results show the kinds used here: 2 creates text, 32 a comment, 8 a CDATA section and 1 an
// element, each placed relative to the current node.
TEST(XmlDocEdit, NodesCreateSetAndDelete) {
    CXmlDoc doc(u"<a><b/></a>");
    doc.SeekElement();
    doc.EnterElement();
    // At the end of a parent that has children: the child before the new text keeps its place.
    EXPECT_TRUE(doc.CreateNode(2, u"x&y"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y</a>"));
    EXPECT_EQ(doc.GetNodeKind(), 2);
    EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QStringLiteral("x&y"));
    ExpectSameAsReparse(doc);
    // A comment keeps its blanks and, without XMLEDIT_NO_LINES, is followed by a CRLF; the text
    // inserted the same way got none.
    EXPECT_TRUE(doc.CreateNode(32, u" note "));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y<!-- note -->\r\n</a>"));
    ExpectSameAsReparse(doc);
    // CreateNode refuses CDATA text holding "]]>" instead of splitting it as XMLEDIT_CDATA text is
    // split, and nothing changes.
    EXPECT_FALSE(doc.CreateNode(8, u"a]]>b"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y<!-- note -->\r\n</a>"));
    // On a comment, SetTextAt replaces only the comment body.
    EXPECT_TRUE(doc.SetTextAt(doc.GetCurrentPos(), u"longer note"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y<!--longer note-->\r\n</a>"));
    // The new element goes right after the current comment, before its line break, and becomes
    // current.
    EXPECT_TRUE(doc.CreateNode(1, u"c"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y<!--longer note--><c/>\r\n</a>"));
    EXPECT_EQ(doc.GetElementNameAt(doc.GetCurrentPos()), QStringLiteral("c"));
    ExpectSameAsReparse(doc);
    // Deleting c leaves the cursor on the comment before it, then on the text.
    EXPECT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetNodeKind(), 32);
    EXPECT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetNodeKind(), 2);
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a><b/>x&amp;y\r\n</a>"));
    // Each DeleteNode leaves the cursor on the node before the deleted one. After b, the first
    // child, is deleted nothing is current (kind 0) and a further delete fails, while the
    // comment's line break stays.
    EXPECT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetNodeKind(), 1);
    EXPECT_EQ(doc.GetElementNameAt(doc.GetCurrentPos()), QStringLiteral("b"));
    EXPECT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetNodeKind(), 0);
    EXPECT_FALSE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a>\r\n</a>"));
    ExpectSameAsReparse(doc);

    // Before the first child, and into a one-tag parent.
    CXmlDoc first(u"<a><b/></a>");
    first.SeekElement();
    first.EnterElement();
    // XMLEDIT_BEFORE puts the text ahead of the current child b.
    EXPECT_TRUE(first.CreateNode(2, u"t", XMLEDIT_BEFORE));
    EXPECT_EQ(first.GetDocument(), QStringLiteral("<a>t<b/></a>"));
    ExpectSameAsReparse(first);
    // CreateNode into the one-tag a rewrites it as a start tag and an end tag around the CDATA
    // section, whose content is left unescaped.
    CXmlDoc empty(u"<r><a/><z/></r>");
    empty.SeekElement();
    empty.EnterElement();
    empty.SeekElement();
    empty.EnterElement();
    EXPECT_TRUE(empty.CreateNode(8, u"<x>"));
    EXPECT_EQ(empty.GetDocument(), QStringLiteral("<r><a><![CDATA[<x>]]></a><z/></r>"));
    ExpectSameAsReparse(empty);
}

// DeleteElement removes the current element with its own line break; the cursor is then at
// position 0, so a second call fails.
TEST(XmlDocEdit, DeleteElements) {
    CXmlDoc doc = At(u"<a>\r\n<b/>\r\n</a>", {"a", "b"});
    EXPECT_TRUE(doc.DeleteElement());
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<a>\r\n</a>"));
    EXPECT_EQ(doc.GetCurrentPos(), 0);
    ExpectSameAsReparse(doc);
    EXPECT_FALSE(doc.DeleteElement());

    // FindNextElement leaves the cursor on the parent r with b as the selected child;
    // DeleteChildElement removes b with one blank beside it and selects the preceding sibling a.
    CXmlDoc kids(u"<r><a><x/></a> <b/> <c/></r>");
    kids.FindNextElement(u"b");
    const int r = kids.GetCurrentPos();
    EXPECT_TRUE(kids.DeleteChildElement());
    EXPECT_EQ(kids.GetDocument(), QStringLiteral("<r><a><x/></a> <c/></r>"));
    EXPECT_EQ(kids.GetCurrentPos(), r);
    EXPECT_EQ(kids.GetElementNameAt(kids.GetChildPos()), QStringLiteral("a"));
    ExpectSameAsReparse(kids);
    // Deleting a, which has no sibling before it, leaves no selected child (position 0), so the
    // next call fails even though c remains.
    EXPECT_TRUE(kids.DeleteChildElement());
    EXPECT_EQ(kids.GetChildPos(), 0);
    EXPECT_EQ(kids.GetDocument(), QStringLiteral("<r><c/></r>"));
    ExpectSameAsReparse(kids);
    EXPECT_FALSE(kids.DeleteChildElement());
}

// SetInnerMarkup replaces an element's content with markup that is parsed into records; the cursor
// stays on a, as the built path shows.
TEST(XmlDocEdit, InnerAndInsertedMarkup) {
    CXmlDoc doc = At(u"<r><a>x</a><z/></r>", {"r", "a"});
    EXPECT_TRUE(doc.SetInnerMarkup(u"<b><c/></b>"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<r><a><b><c/></b></a><z/></r>"));
    EXPECT_EQ(DumpTree(doc), DumpTree(CXmlDoc(doc.GetDocument())));
    ExpectSameAsReparse(doc);
    EXPECT_EQ(doc.BuildElementPath(doc.GetCurrentPos()), QStringLiteral("/r/a"));
    // Markup that is not well-formed is written anyway and the call returns false; the records
    // still match the text, so the unclosed b can be found and read back.
    EXPECT_FALSE(doc.SetInnerMarkup(u"<b>"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<r><a><b></a><z/></r>"));
    EXPECT_TRUE(doc.VerifyRecords());
    doc.FindNextElement(u"b");
    EXPECT_EQ(doc.GetOuterMarkup(doc.GetChildPos()), QStringLiteral("<b>"));
    // Text-only content replaces the broken markup, and the document is well-formed again.
    EXPECT_TRUE(doc.SetInnerMarkup(u"text only"));
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<r><a>text only</a><z/></r>"));
    ExpectSameAsReparse(doc);

    // A one-tag element is opened to take the markup.
    CXmlDoc one = At(u"<r><a/></r>", {"r", "a"});
    EXPECT_TRUE(one.SetInnerMarkup(u"<b/>"));
    EXPECT_EQ(one.GetDocument(), QStringLiteral("<r><a><b/></a></r>"));
    ExpectSameAsReparse(one);

    struct Case {
        const char16_t* markup;
        uint32_t flags;
        bool result;
        const char16_t* doc;
    };
    // InsertMarkup places markup after the current element, or before it or as its last child
    // according to the flags. It returns true only for a single element, yet the text is written
    // in every case, including several nodes, an unclosed tag or plain text. In the successful
    // case without XMLEDIT_NO_LINES, blanks are trimmed and a line break follows.
    const Case cases[] = {
        {u" <x a='1'><y/></x> ", 0, true, u"<r><a/><x a='1'><y/></x>\r\n<z/></r>"},
        {u"<x/>t<y/>", XMLEDIT_NO_LINES, false, u"<r><a/><x/>t<y/><z/></r>"},
        {u"<x>", 0, false, u"<r><a/><x><z/></r>"},
        {u"plain", XMLEDIT_BEFORE, false, u"<r>plain<a/><z/></r>"},
        {u"<x/>", XMLEDIT_CHILD | XMLEDIT_NO_LINES, true, u"<r><a><x/></a><z/></r>"},
    };
    for (const Case& c : cases) {
        CXmlDoc d = At(u"<r><a/><z/></r>", {"r", "a"});
        EXPECT_EQ(d.InsertMarkup(c.markup, c.flags), c.result);
        EXPECT_EQ(d.GetDocument(), QString::fromUtf16(c.doc));
        EXPECT_TRUE(d.VerifyRecords()) << d.GetDocument().toStdString();
        // Only the unclosed "<x>" leaves text that cannot match a fresh parse.
        if (QString::fromUtf16(c.markup) != QStringLiteral("<x>")) ExpectSameAsReparse(d);
    }
}

// XMLEDIT_KEEP_REFS keeps & when a name, or # with digits, and a semicolon follow, and escapes it
// otherwise, as for "&1;" and "&;"; without the flag every & is escaped. Quotes stay as they are
// unless XMLEDIT_QUOTES is given, and < and > are always escaped.
TEST(XmlDocEdit, EncodeText) {
    EXPECT_EQ(EncodeText(QStringLiteral("&amp; &"), XMLEDIT_KEEP_REFS),
              QStringLiteral("&amp; &amp;"));
    EXPECT_EQ(EncodeText(QStringLiteral("&amp; &"), 0), QStringLiteral("&amp;amp; &amp;"));
    EXPECT_EQ(EncodeText(QStringLiteral("&#65;&x-1.y;&1;&;"), XMLEDIT_KEEP_REFS),
              QStringLiteral("&#65;&x-1.y;&amp;1;&amp;;"));
    EXPECT_EQ(EncodeText(QStringLiteral("<'\">"), 0), QStringLiteral("&lt;'\"&gt;"));
    EXPECT_EQ(EncodeText(QStringLiteral("<'\">"), XMLEDIT_QUOTES),
              QStringLiteral("&lt;&apos;&quot;&gt;"));
    // The lowest int, whose magnitude does not fit in an int, still comes out in full.
    EXPECT_EQ(IntToText(-2147483647 - 1), QStringLiteral("-2147483648"));
}

// Builds a document by a seeded run of edits with plain names and texts; after every step
// the records must equal a fresh parse of the text.
TEST(XmlDocEdit, RandomEditRunsKeepRecordsInStep) {
    // A fixed seed gives the same sequence of edits on every run, so a failure reported with its
    // run and step can be replayed.
    QRandomGenerator rng(20240607);
    const char16_t* names[] = {u"a", u"bb", u"item", u"x"};
    const char16_t* texts[] = {u"", u"1", u"a<b&c", u"长文本 text", u"]]>"};
    for (int run = 0; run < 40; ++run) {
        CXmlDoc doc(u"<root><a>t</a><bb/></root>");
        doc.SeekElement();
        for (int step = 0; step < 60; ++step) {
            // Names and texts include markup characters, non-ASCII text and "]]>", so escaping and
            // CDATA splitting are exercised; about a third of the steps set XMLEDIT_CDATA.
            const auto* name = names[rng.bounded(4)];
            const auto* text = texts[rng.bounded(5)];
            uint32_t flags = 0;
            if (rng.bounded(2)) flags |= XMLEDIT_NO_LINES;
            if (rng.bounded(2)) flags |= XMLEDIT_BEFORE;
            if (rng.bounded(3) == 0) flags |= XMLEDIT_CDATA;
            const QString before = doc.GetDocument();
            // Twelve operations mix edits with cursor moves, so later edits start from varied
            // positions; results of the calls are ignored and only the checks below count.
            const int op = int(rng.bounded(12));
            switch (op) {
                case 0:
                    doc.InsertElement(name, text, flags);
                    break;
                case 1:
                    doc.InsertElement(name, text, flags | XMLEDIT_CHILD);
                    break;
                case 2:
                    doc.SetAttribute(name, text);
                    break;
                case 3:
                    doc.SetTextAt(doc.GetCurrentPos(), text, flags);
                    break;
                case 4:
                    doc.CreateNode(rng.bounded(2) ? 2 : 32, u"n", flags);
                    break;
                case 5:
                    doc.DeleteChildElement();
                    break;
                case 6:
                    doc.EnterElement();
                    break;
                case 7:
                    doc.LeaveElement();
                    break;
                case 8:
                    doc.MoveToNextNode(int(rng.bounded(3)));
                    break;
                case 9:
                    doc.FindNextElement();
                    break;
                case 10:
                    doc.InsertMarkup(u"<m k='v'><n/>t</m>", flags);
                    break;
                case 11:
                    // DeleteNode is tried only while the cursor has a parent position.
                    if (doc.GetParentPos()) doc.DeleteNode();
                    break;
            }
            // The records must match the text after every step, even when the edits have left it
            // not well-formed; the message carries the step and the text before and after it.
            ASSERT_TRUE(doc.VerifyRecords())
                << run << ':' << step << " op " << op << " flags " << flags << " name "
                << QString::fromUtf16(name).toStdString() << " text "
                << QString::fromUtf16(text).toStdString() << "\n"
                << before.toStdString() << "\n->\n"
                << doc.GetDocument().toStdString();
            // The tree comparison needs text that parses, so it runs only when CheckWellFormed
            // passes.
            if (doc.CheckWellFormed()) {
                CXmlDoc fresh;
                fresh.LoadFromString(doc.GetDocument());
                ASSERT_EQ(DumpTree(doc), DumpTree(fresh))
                    << run << ':' << step << " op " << op << " flags " << flags << "\n"
                    << before.toStdString();
            }
        }
    }
}

// After entering, MoveToNextNode(2) makes the text y current. Editing a, which lies before y,
// lengthens the text, yet the cursor still names y, which DeleteNode then removes.
TEST(XmlDocEdit, CurrentNodeFollowsEditsElsewhere) {
    CXmlDoc doc(u"<r><a/><b/>y<c/></r>");
    doc.FindNextElement(u"a");
    const int a = doc.GetChildPos();
    doc.EnterElement();
    EXPECT_EQ(doc.MoveToNextNode(2), 2);
    EXPECT_TRUE(doc.SetTextAt(a, u"a longer text"));
    EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QStringLiteral("y"));
    EXPECT_TRUE(doc.DeleteNode());
    EXPECT_EQ(doc.GetDocument(), QStringLiteral("<r><a>a longer text</a><b/><c/></r>"));
    ExpectSameAsReparse(doc);

    // Replacing the content that holds the current node takes the node with it.
    CXmlDoc inside(u"<r>t<!--c--></r>");
    inside.SeekElement();
    const int r = inside.GetCurrentPos();
    inside.EnterElement();
    EXPECT_EQ(inside.MoveToNextNode(32), 32);
    // The content of r, holding both the text and the current comment, is replaced, so afterwards
    // no node is current and DeleteNode has nothing to remove.
    EXPECT_TRUE(inside.SetTextAt(r, u"new"));
    EXPECT_EQ(inside.GetNodeKind(), 0);
    EXPECT_FALSE(inside.DeleteNode());
    EXPECT_EQ(inside.GetDocument(), QStringLiteral("<r>new</r>"));
    ExpectSameAsReparse(inside);
}
