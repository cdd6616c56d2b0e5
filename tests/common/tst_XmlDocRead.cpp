/*
 * Checks how CXmlDoc reads a parsed document: reference decoding, the text of elements and other
 * nodes, attribute lookup inside a tag, and the type codes MoveToNextNode reports. Most tests are
 * tables whose cases go through the same call, each compared with its expected string and the
 * input printed when it fails. Reading follows a cursor: SeekElement, FindNextElement,
 * EnterElement and MoveToNextNode move it, and the getters read at GetCurrentPos or at a position
 * passed in.
 */
#include <gtest/gtest.h>

#include <QString>

#include "CXmlDoc.h"
#include "XmlTestUtil.h"

TEST(XmlDocRead, DecodesReferences) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // References that are unknown or malformed stay as written. For example, &#1114112; is above
    // U+10FFFF and &#xD800; is a surrogate, so both are kept. Name case matters where both forms
    // exist (&eacute;, &Eacute;), while &EACUTE; and &AMP; still decode.
    const Case cases[] = {
        {u"x&amp;y&#65;&#x42;&foo;", u"x&yAB&foo;"},
        {u"&AMP;&Amp;&LT;&GT;&QUOT;&APOS;", u"&&<>\"'"},
        {u"&#0;&#;&#x;&#-65;&#1114112;&#xD800;", u"&#0;&#;&#x;&#-65;&#1114112;&#xD800;"},
        {u"&#X41;&#x1F600;&#12345678901234567890;", u"A\U0001F600&#12345678901234567890;"},
        {u"&eacute;&Eacute;&EACUTE;&prime;&Prime;&dagger;&Dagger;", u"éÉÉ′″†‡"},
        {u"&nbsp;&copy;&euro;&alpha;&hearts;&thetasym;", u"\u00A0©€α♥ϑ"},
        {u"&amp &lt;&", u"&amp <&"},
        {u"&verylongname;&a;&;&中;", u"&verylongname;&a;&;&中;"},
        {u"&#65&#66;", u"A"},  // the number is read as far as it goes
        {u"&#x41", u"&#x41"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeText(c.in), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    // The length 3 cuts the input to "a&a", and the cut "&a" stays as it is.
    EXPECT_EQ(DecodeText(u"a&amp;b", 3), QStringLiteral("a&a"));
    // A null pointer gives a null QString rather than an error.
    EXPECT_EQ(DecodeText(nullptr), QString());
}

TEST(XmlDocRead, ElementTexts) {
    struct Case {
        const char16_t* doc;
        const char16_t* text;
    };
    // Element text joins decoded character data and CDATA, and drops comments and processing
    // instructions. Whitespace is kept. Any child element makes the text empty. In the last but
    // one case the three CDATA sections give "x", "]]" and ">".
    const Case cases[] = {
        {u"<a>x&amp;y&#65;&#x42;&foo;</a>", u"x&yAB&foo;"},
        {u"<a> <![CDATA[<b>]]> <!--c--> z</a>", u"<b> z"},
        {u"<a><b/>text</a>", u""},
        {u"<a/>", u""},
        {u"<a></a>", u""},
        {u"<a>", u""},
        {u"<a>t<?p?>u</a>", u"tu"},
        {u"<a>  \r\n </a>", u"  \r\n "},
        {u"<a>1 &lt; 2</a>", u"1 < 2"},
        {u"<a><![CDATA[x]]><![CDATA[]]]]><![CDATA[>]]></a>", u"x]]>"},
        {u"<a></x>t</a>", u"t"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc(c.doc);
        doc.FindNextElement();
        EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.doc).toStdString();
    }
    // Position 0 stands for no node, so both reads give an empty string.
    CXmlDoc doc(u"<r/>");
    EXPECT_EQ(doc.GetNodeText(0), QString());
    EXPECT_EQ(doc.GetElementText(), QString());
}

TEST(XmlDocRead, Attributes) {
    CXmlDoc doc(u"<a x=\"1>2\" y='3' flag z2 = \"q&amp;&quot;\" u=v/w>t</a>");
    doc.SeekElement();
    struct Case {
        const char16_t* name;
        const char16_t* value;
    };
    // A valueless name reads as its own name ("flag"). Spaces may sit around '='. An unquoted
    // value runs up to the tag's '>', so it includes "/". The text "t" and the element name "a"
    // are not attributes.
    const Case cases[] = {
        {u"x", u"1>2"},   {u"y", u"3"},   {u"flag", u"flag"}, {u"z", u""},
        {u"z2", u"q&\""}, {u"u", u"v/w"}, {u"t", u""},        {u"a", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.GetAttribute(c.name), QString::fromUtf16(c.value))
            << QString::fromUtf16(c.name).toStdString();
    EXPECT_EQ(doc.GetAttribute(nullptr), QString());
    // Indexes count from 0 in tag order; 5 is past the last name and gives empty.
    const char16_t* names[] = {u"x", u"y", u"flag", u"z2", u"u", u""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(doc.GetAttributeNameByIndex(i), QString::fromUtf16(names[i])) << i;
    EXPECT_EQ(doc.GetAttributeNameByIndex(-1), QString());

    // The attribute search stays inside its tag.
    CXmlDoc open(u"<a b\"c>\"d\"</a>");
    open.SeekElement();
    EXPECT_EQ(open.GetAttribute(u"d"), QString());
}

TEST(XmlDocRead, DeclarationAttributesWhileItIsTheCurrentNode) {
    CXmlDoc doc(u"<?xml version=\"1.0\" encoding='GB2312'?><r/>");
    // The declaration is a processing instruction (16) named "xml" whose attributes read like an
    // element's. Its node text is everything between "<?" and "?>".
    EXPECT_EQ(doc.MoveToNextNode(), 16);
    EXPECT_EQ(doc.GetNodeName(), QStringLiteral("xml"));
    EXPECT_EQ(doc.GetAttributeAt(doc.GetCurrentPos(), u"encoding"), QStringLiteral("GB2312"));
    EXPECT_EQ(doc.GetAttribute(u"version"), QStringLiteral("1.0"));
    EXPECT_EQ(doc.GetAttributeNameByIndex(1), QStringLiteral("encoding"));
    EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()),
              QStringLiteral("xml version=\"1.0\" encoding='GB2312'"));
}

TEST(XmlDocRead, AttributesAreReadOnlyWhileAnElementIsCurrent) {
    CXmlDoc doc(u"<r>t<v a=\"1\"/></r>");
    doc.SeekElement();
    const int r = doc.GetCurrentPos();
    doc.EnterElement();
    // Type 2 is text and 1 an element; a filter of 0 accepts any type.
    EXPECT_EQ(doc.MoveToNextNode(0), 2);
    EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QStringLiteral("t"));
    EXPECT_EQ(doc.MoveToNextNode(0), 1);
    const int v = doc.GetCurrentPos();
    EXPECT_EQ(doc.GetAttribute(u"a"), QStringLiteral("1"));
    // After SetPosition back to r the cursor is on the text node, not v, so reading at v's
    // position now yields empty.
    doc.SetPosition(r, 0, 0);
    EXPECT_EQ(doc.MoveToNextNode(0), 2);
    EXPECT_EQ(doc.GetAttributeAt(v, u"a"), QString());
}

TEST(XmlDocRead, NodeTextsByType) {
    CXmlDoc doc(u"<!DOCTYPE r><r>x<!--c--><?p d?><![CDATA[<z>]]></y> <b/>&lt;< q</r>");
    doc.SeekElement(u"r");
    doc.EnterElement();
    struct Step {
        int type;
        const char16_t* name;
        const char16_t* text;
    };
    // The codes are 1 element, 2 text, 4 whitespace, 8 CDATA, 16 processing instruction, 32
    // comment, 64 document type and 128 a stray end tag, whose name doubles as its text. 0x8000
    // marks an unnamed "<" and the rest of the content, and 0 means the end.
    const Step steps[] = {
        {2, u"#text", u"x"},   {32, u"#comment", u"c"},
        {16, u"p", u"p d"},    {8, u"#cdata-section", u"<z>"},
        {128, u"y", u"y"},     {4, u"#text", u" "},
        {1, u"b", u""},        {2, u"#text", u"<"},
        {0x8000, u"", u"< q"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(doc.MoveToNextNode(), s.type);
        EXPECT_EQ(doc.GetNodeName(), QString::fromUtf16(s.name));
        EXPECT_EQ(doc.GetNodeText(doc.GetCurrentPos()), QString::fromUtf16(s.text));
    }
    EXPECT_EQ(doc.MoveToNextNode(), 0);
    doc.Rewind();
    // Rewind returns to the document level, where the DOCTYPE (64, named "r") comes first.
    EXPECT_EQ(doc.MoveToNextNode(), 64);
    EXPECT_EQ(doc.GetNodeName(), QStringLiteral("r"));
}
