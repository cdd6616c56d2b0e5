/*
 * Exercises CXmlDoc and the free text-encoding helpers against fixture files from the test data
 * folder and against files written into a temporary TestFolder. Loading is checked for the
 * well-formed result, the byte-order-mark flags, the decoded text and the one-line DescribeResults
 * summary for each encoding family. Saving is checked to reproduce the fixture bytes and the
 * recorded mark. Each case uses fresh CXmlDoc objects, and navigation starts with Rewind so
 * earlier cursor moves cannot steer a search. Later tests call the lower-level pieces directly:
 * code page lookup, ConvertText's size-then-fill calls, UTF-8 validation and coding, and
 * declared-encoding sniffing.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "CXmlDoc.h"
#include "TestFolder.h"
#include "XmlTestUtil.h"

namespace {

// Builds the path by plain concatenation of the compile-time data folder, an xml subfolder and the
// name, so the name must carry its extension.
QString Fixture(const char* name) {
    return QStringLiteral(TQB_TEST_DATA_DIR "/xml/") + QString::fromUtf8(name);
}

// Returns an empty array when the file cannot be opened, so a missing output compares unequal to
// any non-empty fixture instead of failing here.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of the first element of that name directly under the root, or of the root itself.
QString TextOf(CXmlDoc& doc, const char16_t* name) {
    // The first search runs over the root's children from a fresh cursor; if it fails, the cursor
    // is rewound again so SeekElement can land on the root itself and its node text is read.
    doc.Rewind();
    if (doc.FindNextElement(name)) return doc.GetElementText();
    doc.Rewind();
    if (doc.SeekElement(name)) return doc.GetNodeText(doc.GetCurrentPos());
    // A marker no fixture text equals, so a failed lookup shows up as a visible mismatch.
    return QStringLiteral("<missing>");
}

}  // namespace

// Each fixture is loaded into a new document so no flags or results carry over from the previous
// case.
TEST(XmlDocFile, ReadsEachEncodingFamily) {
    struct Case {
        const char* file;
        bool bWellFormed;
        uint32_t flags;
        const char* name;  // text of r/name, or null to skip
        const char* describe;
    };
    // Lengths go from source units to UTF-16 units: 中文记账本 is 15 bytes in UTF-8 and 10 in GB2312
    // but 5 units, so 35 becomes 25 and 71 becomes 66, and the undeclared files shrink by the same
    // 10 and 5. Latin-1 keeps 54, one unit per byte, and the null file drops from 12 to 9.
    const Case cases[] = {
        {"utf8_bom.xml", true, XMLDOC_BOM_UTF8, nullptr, "BOM + UTF-8 length 4 to UTF-16 length 4"},
        {"gb2312_declared.xml", true, 0, "中文记账本", "gb2312 length 71 to UTF-16 length 66"},
        {"gb2312_upper.xml", true, 0, "中文记账本", "GB2312 length 71 to UTF-16 length 66"},
        {"utf8_plain.xml", true, 0, "中文记账本", "UTF-8 length 35 to UTF-16 length 25"},
        {"utf8_undeclared.txt", true, 0, "中文记账本",
         "UTF-8 length 36 (used UTF-8 detection) to UTF-16 length 26"},
        {"cp936_undeclared.txt", true, 0, "中文记账本",
         "length 31 (used UTF-8 detection) to UTF-16 length 26"},
        {"latin1.xml", true, 0, nullptr, "ISO-8859-1 length 54 to UTF-16 length 54"},
        {"nulls.xml", true, 0, nullptr, "UTF-8 length 12 removed 3 nulls to UTF-16 length 9"},
        {"empty.xml", false, 0, nullptr, "length 0"},
    };
    for (const Case& c : cases) {
        CXmlDoc doc;
        EXPECT_EQ(doc.LoadFile(Fixture(c.file)), c.bWellFormed) << c.file;
        // Flags record only a byte-order mark found in the file, so in this table only the marked
        // UTF-8 file expects a nonzero value.
        EXPECT_EQ(doc.GetDocFlags(), c.flags) << c.file;
        // Rows whose file has no name element carry null here and skip the lookup.
        if (c.name) {
            EXPECT_EQ(TextOf(doc, u"name"), QString::fromUtf8(c.name)) << c.file;
        }
        EXPECT_EQ(doc.DescribeResults(), QString::fromUtf8(c.describe)) << c.file;
    }
    CXmlDoc latin;
    latin.LoadFile(Fixture("latin1.xml"));
    // The accented character checks that the single-byte code page decodes into UTF-16.
    EXPECT_EQ(TextOf(latin, u"r"), QString::fromUtf8("café"));
    CXmlDoc nulls;
    nulls.LoadFile(Fixture("nulls.xml"));
    // The three NUL characters of the file are gone from the stored text, leaving the 9 units of
    // <r>ab</r>.
    EXPECT_EQ(nulls.GetDocument(), QStringLiteral("<r>ab</r>"));
}

// The two fixtures hold the same text in opposite byte orders; the file name alone picks which
// flag and summary are expected.
TEST(XmlDocFile, ReadsUtf16OfBothByteOrders) {
    for (const char* file : {"utf16le_bom.xml", "utf16be_bom.xml"}) {
        CXmlDoc doc;
        EXPECT_TRUE(doc.LoadFile(Fixture(file))) << file;
        // Matches "be" anywhere in the name; the little-endian name does not contain it.
        const bool big = QByteArray(file).contains("be");
        EXPECT_EQ(doc.GetDocFlags(), big ? XMLDOC_BOM_UTF16BE : XMLDOC_BOM_UTF16LE);
        doc.Rewind();
        doc.FindNextElement(u"ver");
        doc.EnterElement();
        doc.FindNextElement(u"description");
        // The expected text mixes CJK, an ampersand and a character outside the BMP, which takes a
        // surrogate pair in UTF-16.
        EXPECT_EQ(doc.GetElementText(), QString::fromUtf8("说明 & 𠀀"));
        // Only the big-endian load reports an endian swap; the length is 117 units in both.
        EXPECT_EQ(doc.DescribeResults(),
                  big ? QStringLiteral("BOM + UTF-16BE length 117 endian swap")
                      : QStringLiteral("BOM + UTF-16LE length 117"));
    }
}

// Each loaded fixture is saved under its own name and must match the original byte for byte, so
// mark, declared encoding and every other byte come back unchanged.
TEST(XmlDocFile, SavingWritesTheSameMarkAndEncodingAgain) {
    TestFolder folder;
    for (const char* file : {"utf8_bom.xml", "utf16le_bom.xml", "utf16be_bom.xml",
                             "gb2312_declared.xml", "utf8_plain.xml", "latin1.xml"}) {
        CXmlDoc doc;
        doc.LoadFile(Fixture(file));
        const QString out = folder.file(QString::fromUtf8(file));
        EXPECT_TRUE(doc.SaveFile(out)) << file;
        EXPECT_EQ(ReadBytes(out), ReadBytes(Fixture(file))) << file;
    }
    CXmlDoc be;
    be.LoadFile(Fixture("utf16be_bom.xml"));
    be.SaveFile(folder.file("be.xml"));
    // Saving reports the swap too, but this summary puts it before the encoding name, unlike the
    // load summary.
    EXPECT_EQ(be.DescribeResults(), QStringLiteral("BOM + endian swap UTF-16BE length 117"));
}

// Loads, adds a child holding markup characters and an attribute holding a quote, saves, reloads
// and compares text and flags, across marked, declared and undeclared encodings.
TEST(XmlDocFile, RoundTripLoadEditSaveLoad) {
    TestFolder folder;
    for (const char* file : {"utf8_bom.xml", "utf16le_bom.xml", "utf16be_bom.xml",
                             "gb2312_declared.xml", "cp936_undeclared.txt"}) {
        CXmlDoc doc;
        doc.LoadFile(Fixture(file));
        doc.Rewind();
        // SeekElement with no name puts the cursor on the root, so XMLEDIT_CHILD makes note a
        // child of the root.
        doc.SeekElement();
        ASSERT_TRUE(doc.InsertElement(u"note", u"备注 <1> & 2", XMLEDIT_CHILD)) << file;
        ASSERT_TRUE(doc.SetAttribute(u"who", u"张三 \"x\""));
        const QString out = folder.file(QStringLiteral("rt_") + QString::fromUtf8(file));
        ASSERT_TRUE(doc.SaveFile(out)) << file;

        CXmlDoc back;
        // On failure the reload's summary is streamed to show why the saved bytes did not parse.
        EXPECT_TRUE(back.LoadFile(out)) << file << ' ' << back.DescribeResults().toStdString();
        // Equal text means the escapes written for <, & and the quote decode back to the same
        // characters in every encoding listed.
        EXPECT_EQ(back.GetDocument(), doc.GetDocument()) << file;
        EXPECT_EQ(back.GetDocFlags(), doc.GetDocFlags()) << file;
        back.Rewind();
        back.SeekElement();
        back.FindNextElement(u"note");
        EXPECT_EQ(back.GetElementText(), QString::fromUtf8("备注 <1> & 2")) << file;
        // The attribute went to the current element, the root, not to the new child.
        EXPECT_EQ(back.GetAttribute(u"who"), QString::fromUtf8("张三 \"x\"")) << file;
        // The new child, reached through the child position, has no who attribute, so the empty
        // string comes back.
        EXPECT_EQ(back.GetAttributeAt(back.GetChildPos(), u"who"), QString()) << file;
    }
}

// A document built from a string has no mark and no declaration and saves as UTF-8: the 9 UTF-16
// units of <r>记账</r> become 13 bytes, 7 ASCII plus 3 for each CJK character.
TEST(XmlDocFile, DocumentWithoutMarkOrDeclarationSavesAsPlainUtf8) {
    TestFolder folder;
    CXmlDoc doc(u"<r>记账</r>");
    EXPECT_TRUE(doc.SaveFile(folder.file("plain.xml")));
    EXPECT_EQ(ReadBytes(folder.file("plain.xml")), QString::fromUtf8("<r>记账</r>").toUtf8());
    EXPECT_EQ(doc.DescribeResults(), QStringLiteral("UTF-16 length 9 to UTF-8 length 13"));

    // Setting the mark bit saves UTF-16 with its mark.
    doc.SetDocFlags(XMLDOC_BOM_UTF16LE);
    EXPECT_TRUE(doc.SaveFile(folder.file("le.xml")));
    // The expected file is the two mark bytes followed by the raw code units of the document text.
    const QString text = doc.GetDocument();
    EXPECT_EQ(ReadBytes(folder.file("le.xml")),
              QByteArray("\xFF\xFE", 2) +
                  QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

// A declaration naming utf-16 with no mark flag still makes the save write the mark, then '<'
// followed by a zero byte.
TEST(XmlDocFile, DeclaredUtf16WithoutMarkIsSavedWithItsMark) {
    TestFolder folder;
    CXmlDoc doc(u"<?xml version=\"1.0\" encoding=\"utf-16\"?><r>x</r>");
    EXPECT_TRUE(doc.SaveFile(folder.file("u16.xml")));
    EXPECT_TRUE(ReadBytes(folder.file("u16.xml")).startsWith(QByteArray("\xFF\xFE<\0", 4)));
    CXmlDoc back;
    // Reloading through that mark yields the same text, declaration included.
    EXPECT_TRUE(back.LoadFile(folder.file("u16.xml")));
    EXPECT_EQ(back.GetDocument(), doc.GetDocument());
}

// The emoji is outside the declared code page; the save still returns true but its summary flags
// the loss.
TEST(XmlDocFile, CharactersTheCodePageLacksAreReported) {
    TestFolder folder;
    CXmlDoc doc(u"<?xml version=\"1.0\" encoding=\"gb2312\"?><r>中😀</r>");
    EXPECT_TRUE(doc.SaveFile(folder.file("loss.xml")));
    EXPECT_TRUE(doc.DescribeResults().contains(QStringLiteral("(chars lost in conversion!)")));
    CXmlDoc back;
    back.LoadFile(folder.file("loss.xml"));
    // On reload the lost character reads as a question mark, while the one the code page has
    // survives.
    EXPECT_EQ(TextOf(back, u"r"), QString::fromUtf8("中?"));
}

// ReadFileText and WriteFileText take the encoding by pointer: it chooses the code page for a file
// without a mark, and is overwritten with the name found when a mark or declaration decides.
TEST(XmlDocFile, EncodingArgumentForcesOrTellsTheCodePage) {
    TestFolder folder;
    QString text, results, encoding = QStringLiteral("gbk");
    uint32_t flags = 0;
    // A file without mark read in a code page the caller names.
    EXPECT_TRUE(ReadFileText(Fixture("cp936_undeclared.txt"), text, &results, &flags, &encoding));
    // The leading space belongs to the fixture; these 26 units match what LoadFile reports for
    // this file.
    EXPECT_EQ(text, QString::fromUtf8(" <r><name>中文记账本</name></r>"));
    // With a mark the argument learns the file's encoding.
    encoding = QStringLiteral("gbk");
    EXPECT_TRUE(ReadFileText(Fixture("utf16le_bom.xml"), text, &results, &flags, &encoding));
    EXPECT_EQ(encoding, QStringLiteral("UTF-16LE"));
    encoding.clear();
    // The results and flags pointers may be null, and an empty encoding is filled in from the
    // file.
    EXPECT_TRUE(ReadFileText(Fixture("latin1.xml"), text, nullptr, nullptr, &encoding));
    EXPECT_EQ(encoding, QStringLiteral("ISO-8859-1"));

    encoding = QStringLiteral("GB18030");
    flags = 0;
    EXPECT_TRUE(
        WriteFileText(folder.file("w.txt"), QStringLiteral("中"), &results, &flags, &encoding));
    // The single character written in GB18030 comes out as two bytes.
    EXPECT_EQ(ReadBytes(folder.file("w.txt")), QByteArray("\xD6\xD0"));
}

// Every failure path here returns false or an empty value and leaves an explanation in the
// results.
TEST(XmlDocFile, FailuresAreResultsNotCrashes) {
    TestFolder folder;
    CXmlDoc doc(u"<old/>");
    // A failed load also drops the document held before, leaving no element to find.
    EXPECT_FALSE(doc.LoadFile(folder.file("missing.xml")));
    EXPECT_EQ(doc.GetDocument(), QString());
    // File errors become a file_error record carrying the system message and its number;
    // DescribeResults shows just the message.
    EXPECT_EQ(doc.GetResults(),
              QStringLiteral("<file_error msg=\"No such file or directory\" n=\"2\"/>"));
    EXPECT_EQ(doc.DescribeResults(), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(doc.FindNextElement());

    // A file that is no text reads as something not well-formed.
    CXmlDoc bin;
    EXPECT_FALSE(bin.LoadFile(Fixture("binary.bin")));
    // Even for binary input the element records stay consistent and some result is recorded.
    EXPECT_TRUE(bin.VerifyRecords());
    EXPECT_FALSE(bin.GetResults().isEmpty());

    // A code page without a converter here reads as nothing.
    CXmlDoc unknown;
    EXPECT_FALSE(unknown.LoadFile(Fixture("unknown_codepage.xml")));
    EXPECT_EQ(unknown.GetDocument(), QString());

    // A folder cannot be written as a file; the old file survives a failed save.
    CXmlDoc out(u"<r/>");
    // Saving onto a folder path fails with a file_error record.
    EXPECT_FALSE(out.SaveFile(folder.path()));
    EXPECT_TRUE(out.GetResults().startsWith(QStringLiteral("<file_error")));
    ASSERT_TRUE(folder.write("keep.xml", "<old/>"));
    CXmlDoc lost(u"<?xml version=\"1.0\" encoding=\"x-mac-japanese\"?><r/>");
    // A declared encoding without a converter makes the save fail, and the existing file keeps its
    // old bytes.
    EXPECT_FALSE(lost.SaveFile(folder.file("keep.xml")));
    EXPECT_EQ(folder.read("keep.xml"), QByteArray("<old/>"));
}

// Each LoadFile sets the flags afresh from the file just read: big-endian, then 0 for the unmarked
// GB2312 file, then the UTF-8 mark.
TEST(XmlDocFile, MarkBitsOfAnEarlierFileDoNotDecideTheNext) {
    CXmlDoc doc;
    EXPECT_TRUE(doc.LoadFile(Fixture("utf16be_bom.xml")));
    EXPECT_EQ(doc.GetDocFlags(), XMLDOC_BOM_UTF16BE);
    EXPECT_TRUE(doc.LoadFile(Fixture("gb2312_declared.xml")));
    EXPECT_EQ(doc.GetDocFlags(), 0u);
    // The GB2312 file still decodes through its declaration right after a UTF-16 load.
    EXPECT_EQ(TextOf(doc, u"name"), QString::fromUtf8("中文记账本"));
    EXPECT_TRUE(doc.LoadFile(Fixture("utf8_bom.xml")));
    EXPECT_EQ(doc.GetDocFlags(), XMLDOC_BOM_UTF8);
}

// GetCodePage maps an encoding name to a number: empty gives 0, and an unknown or 100-character
// name gives -1.
TEST(XmlDocFile, CodePages) {
    struct Case {
        const char* name;
        int cp;
    };
    // Case can matter: UTF-32 and utf-32 give different numbers, while GB2312 and gbk share one
    // and a trailing space after cp1256 is accepted.
    const Case cases[] = {
        {"", 0},
        {"UTF-32LE", 65005},
        {"UTF-32", 65005},
        {"utf-32", 12000},
        {"GB2312", 936},
        {"gbk", 936},
        {"Big5", 950},
        {"cp1256 ", 1256},
        {"UTF-8", 65001},
        {"utf-16", 1200},
        {"Shift_JIS", 932},
        {"nonsense", -1},
        {"iso_646.irv:1991", 20127},
    };
    for (const Case& c : cases) EXPECT_EQ(GetCodePage(QString::fromUtf8(c.name)), c.cp) << c.name;
    EXPECT_EQ(GetCodePage(QString(100, u'a')), -1);

    const QString text = QString::fromUtf8("中文 ok");
    CXmlTextConverter req;
    req.strFromEncoding = QStringLiteral("UTF-16");
    req.strToEncoding = QStringLiteral("gb2312");
    req.pFrom = text.utf16();
    req.nFromLength = int(text.size());
    // With a null output ConvertText returns the size needed; 中文 ok takes 7 bytes, two per CJK
    // character plus three ASCII.
    const int need = ConvertText(req, nullptr);
    EXPECT_EQ(need, 7);
    // The second call fills a buffer of exactly that size and returns the same count; bLost stays
    // false since every character fits.
    QByteArray bytes(need, '\0');
    EXPECT_EQ(ConvertText(req, bytes.data()), need);
    EXPECT_EQ(bytes, QByteArray("\xD6\xD0\xCE\xC4 ok"));
    EXPECT_FALSE(req.bLost);

    CXmlTextConverter back;
    back.strFromEncoding = QStringLiteral("gb2312");
    back.strToEncoding = QStringLiteral("UTF-16");
    back.pFrom = bytes.constData();
    back.nFromLength = int(bytes.size());
    // Decoding back sizes a QString from the null-output call and passes its length in nToCount;
    // the 7 bytes become 5 UTF-16 units.
    QString decoded(ConvertText(back, nullptr), Qt::Uninitialized);
    back.nToCount = int(decoded.size());
    EXPECT_EQ(ConvertText(back, decoded.data()), 5);
    EXPECT_EQ(decoded, text);

    // Code page to code page goes through UTF-16.
    CXmlTextConverter big5;
    big5.strFromEncoding = QStringLiteral("gbk");
    big5.strToEncoding = QStringLiteral("big5");
    big5.pFrom = bytes.constData();
    big5.nFromLength = int(bytes.size());
    // Only the size is asked for; the two CJK characters and three ASCII come to 7 bytes in the
    // target page as well.
    EXPECT_EQ(ConvertText(big5, nullptr), 7);
}

// IsValidUtf8 reports validity and, through the optional cut flag, whether the bytes end inside a
// sequence; only the truncated row sets cut.
TEST(XmlDocFile, Utf8Checks) {
    struct Case {
        QByteArray bytes;
        bool valid;
        bool cut;
    };
    const Case cases[] = {
        {"plain", true, false},
        {QString::fromUtf8("中文𠀀").toUtf8(), true, false},
        {"\xD6\xD0\xCE\xC4", false, false},  // code page 936 is not UTF-8
        {"\xC0\x80", false, false},          // overlong
        {"\xED\xA0\x80", false, false},      // surrogate
        {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
        {"ok\xE4\xB8", false, true},
        {QByteArray("a\0\xFF", 3), true, false},  // stops at the NUL
    };
    for (const Case& c : cases) {
        bool cut = false;
        EXPECT_EQ(IsValidUtf8(c.bytes.constData(), int(c.bytes.size()), nullptr, &cut), c.valid)
            << c.bytes.toHex().toStdString();
        EXPECT_EQ(cut, c.cut) << c.bytes.toHex().toStdString();
    }
    int count = 0;
    // The optional count comes back 2: the two multi-byte sequences, not the single-byte a.
    IsValidUtf8("a\xC3\xA9\xE4\xB8\xAD", 6, &count);
    EXPECT_EQ(count, 2);

    const char16_t* text = u"a中𠀀";
    // With no buffer EncodeUtf8Text returns the full length: 1 + 3 + 4 = 8 bytes for the three
    // characters.
    EXPECT_EQ(EncodeUtf8Text(text, nullptr, 0), 8);
    char buf[8];
    // The size includes room for a terminator: of 5 bytes, 1 + 3 = 4 hold the first two
    // characters, the 4-byte one does not fit, and a NUL goes at index 4.
    EXPECT_EQ(EncodeUtf8Text(text, buf, 5), 4);  // the last character does not fit
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("a\xE4\xB8\xAD"));
    EXPECT_EQ(buf[4], '\0');
    char16_t units[8] = {};
    // The null-output call counts UTF-16 units, 4 because the last character becomes a surrogate
    // pair; with a buffer the call returns 8, equal to the source byte count.
    EXPECT_EQ(DecodeUtf8Text(nullptr, 0, "a\xE4\xB8\xAD\xF0\xA0\x80\x80", 8), 4);
    EXPECT_EQ(DecodeUtf8Text(units, 8, "a\xE4\xB8\xAD\xF0\xA0\x80\x80", 8), 8);
    EXPECT_EQ(QString::fromUtf16(units, 4), QString::fromUtf16(text));
    // The invalid byte decodes to U+FFFD, so three bytes give three units.
    EXPECT_EQ(DecodeUtf8Text(units, 8, "x\xFFy", 3), 3);
    EXPECT_EQ(QString::fromUtf16(units, 3), QString::fromUtf16(u"x\uFFFDy"));
}

// FindDeclaredEncoding returns the encoding named by an XML declaration or an HTML Content-Type
// meta, or empty.
TEST(XmlDocFile, DeclaredEncodings) {
    struct Case {
        const char* text;
        const char* encoding;
    };
    // The XML declaration counts only at the very start and with the exact target name, in either
    // case of xml. A meta counts only inside html before </head>; with a content-less Content-Type
    // meta first, the later one is not used, while comments, other metas and spaces around = are
    // passed over.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><r/>", "gb2312"},
        {"<?XML encoding='UTF-8'?>", "UTF-8"},
        {"<?xml version=\"1.0\"?><r/>", ""},
        {" <?xml encoding=\"gbk\"?>", ""},
        {"<?xml-stylesheet encoding=\"gbk\"?>", ""},
        {"<html><head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=utf-8\"></head>",
         "utf-8"},
        {"<HTML><HEAD><META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html;charset=GBK\">", "GBK"},
        {"<html><head></head><meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=utf-8\">",
         ""},
        {"<body><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", ""},
        {"<html><meta http-equiv=\"Content-Type\"><meta http-equiv=\"Content-Type\" "
         "content=\"charset=x\">",
         ""},
        {"<html><!-- c --><meta name=\"x\" content=\"charset=no\"><meta "
         "http-equiv=\"Content-Type\" content=\"charset = big5\">",
         "big5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDeclaredEncoding(QString::fromUtf8(c.text)), QString(c.encoding)) << c.text;
    CXmlDoc html;
    EXPECT_FALSE(html.LoadFile(Fixture("html_meta.html")));  // not XML, but read in its code page
    EXPECT_TRUE(html.GetDocument().contains(QString::fromUtf8("<body>中文</body>")));
}
