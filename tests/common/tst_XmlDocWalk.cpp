/*
 * Checks moving CXmlDoc's cursor: stepping through one level's nodes with a type filter, element
 * paths, inner and outer markup, named marks, and copying. The cursor is three positions (parent,
 * current, child). A mark saves all three under a name in a numbered map, and GoToMark restores
 * them. Deleting an element or loading new text drops the marks that depend on it, while a copy
 * carries its own document and marks.
 */
#include <gtest/gtest.h>

#include <QString>

#include "CXmlDoc.h"
#include "XmlTestUtil.h"

TEST(XmlDocWalk, NodesOfALevel) {
    CXmlDoc doc(u"<a>x<!--c--><b/>y</a>");
    doc.SeekElement();
    doc.EnterElement();
    struct Step {
        int type;
        const char16_t* name;
    };
    const Step steps[] = {{2, u"#text"}, {32, u"#comment"}, {1, u"b"}, {2, u"#text"}};
    for (const Step& s : steps) {
        EXPECT_EQ(doc.MoveToNextNode(0), s.type);
        EXPECT_EQ(doc.GetNodeName(), QString::fromUtf16(s.name));
    }
    // A failed move returns 0 and leaves the cursor on the last node.
    EXPECT_EQ(doc.MoveToNextNode(0), 0);
    EXPECT_EQ(doc.GetNodeName(), QStringLiteral("#text"));  // the cursor stayed

    doc.Rewind();
    doc.SeekElement();
    doc.EnterElement();
    // The argument is a bit mask of types. No comment follows b, so 32 finds nothing and the
    // cursor stays on b, and 2|32 still reaches the text "y".
    EXPECT_EQ(doc.MoveToNextNode(1), 1);
    EXPECT_EQ(doc.GetNodeName(), QStringLiteral("b"));
    EXPECT_EQ(doc.MoveToNextNode(32), 0);
    EXPECT_EQ(doc.MoveToNextNode(2 | 32), 2);

    // A one-tag parent has no nodes; the document level has its own.
    CXmlDoc one(u"<?x?><a/> ");
    one.SeekElement(u"a");
    one.EnterElement();
    EXPECT_EQ(one.MoveToNextNode(), 0);
    one.Rewind();
    // The document level holds the processing instruction, the element and the trailing space (4).
    EXPECT_EQ(one.MoveToNextNode(), 16);
    EXPECT_EQ(one.MoveToNextNode(), 1);
    EXPECT_EQ(one.MoveToNextNode(), 4);
    EXPECT_EQ(one.MoveToNextNode(), 0);
}

TEST(XmlDocWalk, ElementPaths) {
    CXmlDoc doc(u"<r><i/><i/><j/><i/></r>");
    doc.SeekElement();
    doc.EnterElement();
    QStringList paths;
    while (doc.SeekElement()) paths << doc.BuildElementPath(doc.GetCurrentPos());
    // The index counts only same-named earlier siblings: the i after j is the third i, so it gets
    // [3]. The first i gets no index.
    EXPECT_EQ(paths, QStringList({"/r/i", "/r/i[2]", "/r/j", "/r/i[3]"}));
    EXPECT_EQ(doc.BuildElementPath(0), QString());
    EXPECT_EQ(doc.GetParentPosition(doc.GetCurrentPos()), doc.GetParentPos());
}

TEST(XmlDocWalk, InnerAndOuterMarkup) {
    CXmlDoc doc(u"<a><b/>\r\n</a>");
    doc.FindNextElement(u"b");
    // Outer markup takes the whitespace after the element up to the parent's end tag, but not text
    // ("x").
    EXPECT_EQ(doc.GetOuterMarkup(doc.GetChildPos()), QStringLiteral("<b/>\r\n"));
    CXmlDoc text(u"<a><b/>x</a>");
    text.FindNextElement(u"b");
    EXPECT_EQ(text.GetOuterMarkup(text.GetChildPos()), QStringLiteral("<b/>"));
    EXPECT_EQ(text.GetInnerMarkup(text.GetCurrentPos()), QStringLiteral("<b/>x"));
    // An empty element has no inner markup.
    EXPECT_EQ(text.GetInnerMarkup(text.GetChildPos()), QString());
    EXPECT_EQ(text.GetOuterMarkup(0), QString());
}

TEST(XmlDocWalk, MarksSurviveMovesAndDieWithTheirElement) {
    CXmlDoc doc(u"<r><a><x/></a><b/></r>");
    doc.FindNextElement(u"a");
    const int r = doc.GetCurrentPos(), a = doc.GetChildPos();
    // Marks m, doc and top sit in different maps, so a name must be looked up in the map it was
    // set in (m is not found in map 1).
    EXPECT_TRUE(doc.SetMark(u"m", 0));
    EXPECT_TRUE(doc.SetMark(u"top", 3));  // maps 0 to 3 exist from here on
    doc.Rewind();
    EXPECT_TRUE(doc.SetMark(u"doc", 1));
    EXPECT_TRUE(doc.GoToMark(u"m", 0));
    EXPECT_EQ(doc.GetParentPos(), 0);
    EXPECT_EQ(doc.GetCurrentPos(), r);
    EXPECT_EQ(doc.GetChildPos(), a);
    EXPECT_FALSE(doc.GoToMark(u"m", 1));
    EXPECT_FALSE(doc.GoToMark(u"nope", 0));
    EXPECT_FALSE(doc.GoToMark(nullptr, 0));
    EXPECT_FALSE(doc.SetMark(nullptr, 0));
    EXPECT_TRUE(doc.GoToMark(u"doc", 1));
    EXPECT_EQ(doc.GetCurrentPos(), 0);

    // Many names in one bucket, and overwriting.
    doc.GoToMark(u"m", 0);
    // Fifty names in map 2 share its buckets, and the last one still resolves to a.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(doc.SetMark(QStringLiteral("k%1").arg(i), 2));
    EXPECT_TRUE(doc.GoToMark(u"k49", 2));
    EXPECT_EQ(doc.GetChildPos(), a);

    CXmlDoc copy(doc);
    EXPECT_TRUE(copy.GoToMark(u"k7", 2));
    EXPECT_EQ(copy.GetChildPos(), a);

    doc.GoToMark(u"m", 0);
    // Deleting a removes every mark saving it (m in map 0, k3 in map 2) in this document only.
    EXPECT_TRUE(doc.DeleteChildElement());
    EXPECT_FALSE(doc.GoToMark(u"m", 0));
    EXPECT_FALSE(doc.GoToMark(u"k3", 2));
    EXPECT_TRUE(copy.GoToMark(u"k3", 2));  // the copy keeps its own element

    // The first argument is a bucket count and the second a map number. The call fails for a map
    // already in use, zero buckets or a negative map; map 9 gets one bucket. A map number as large
    // as 100000 is refused.
    EXPECT_FALSE(doc.SetMarkMapBuckets(5, 0));  // exists
    EXPECT_TRUE(doc.SetMarkMapBuckets(1, 9));
    EXPECT_FALSE(doc.SetMarkMapBuckets(0, 10));
    EXPECT_FALSE(doc.SetMarkMapBuckets(7, -1));
    EXPECT_FALSE(doc.SetMark(u"far", 100000));
    EXPECT_TRUE(doc.SetMark(u"one", 9));
    EXPECT_TRUE(doc.GoToMark(u"one", 9));

    // A parse drops every mark.
    doc.LoadFromText(u"<r><a/></r>");
    EXPECT_FALSE(doc.GoToMark(u"doc", 1));
}

TEST(XmlDocWalk, CopyIsWhole) {
    CXmlDoc doc(u"<r><a>1</a></r>");
    doc.FindNextElement(u"a");
    CXmlDoc copy;
    // Assignment copies the document, so editing the copy leaves doc's text as "1".
    copy = doc;
    EXPECT_EQ(copy.GetDocument(), doc.GetDocument());
    EXPECT_EQ(copy.GetElementText(), QStringLiteral("1"));
    copy.SetTextAt(copy.GetChildPos(), u"2");
    EXPECT_EQ(doc.GetElementText(), QStringLiteral("1"));
    EXPECT_EQ(copy.GetElementText(), QStringLiteral("2"));
    // Self-assignment must leave the records consistent.
    copy = copy;
    EXPECT_TRUE(copy.VerifyRecords());
}
