/*
 * Tests CCommonUtil's text conversions: URL encoding and decoding, stepping through UTF-8, code
 * page 936 both ways (checked against CCodePage), lowercase hex, GUID text, seconds since 1970
 * with no time zone applied, and Base64 over code page 936 bytes. Most tests run a table of cases
 * through one method and compare the result.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "CCodePage.h"
#include "CCommonUtil.h"

namespace {
// Literals with Chinese text are read explicitly as UTF-8.
QString u8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(UrlCodec, EncodesEveryByteButLettersAndDigits) {
    CCommonUtil util;
    struct Case {
        QString text;
        const char* encoded;
    };
    // Only ASCII letters and digits stay as they are. '-', '_', '.' and '~' are percent-encoded
    // with uppercase hex, and a space becomes '+'.
    const Case cases[] = {
        {"a b-c", "a+b%2Dc"},
        {u8("中"), "%E4%B8%AD"},
        {"A-Z_a.z~0", "A%2DZ%5Fa%2Ez%7E0"},
        {"", ""},
        {"x=1&y=2", "x%3D1%26y%3D2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(util.UrlEncode(util.ToUtf8(c.text)), QString(c.encoded)) << c.encoded;
        EXPECT_EQ(util.UrlEncodeStd(util.ToUtf8(c.text)), std::string(c.encoded));
    }
    // The code-page-936 form of 中 is D6 D0.
    EXPECT_EQ(util.UrlEncodeOem(u8("中 a")), "%D6%D0+a");
    // The tab comes out as '+', like a space, and the text is encoded as UTF-8, not code page 936.
    EXPECT_EQ(util.UrlEncodeText(u8("中\ta1")), "%E4%B8%AD+a1");
}

TEST(UrlCodec, DecodesPercentsAndPlusesThenKeepsLowBytes) {
    CCommonUtil util;
    struct Case {
        std::string in, out;
    };
    // Decoding keeps one byte per code point. é (E9) survives, while 中 (4E2D) keeps only its low
    // byte 2D. A '%' without two hex digits is dropped. The cut-off "%e4%b8" gives two '?', one
    // per stray byte.
    const Case cases[] = {
        {"%41+%4", "A 4"},  // the last "%" lacks its digits and is dropped
        {"%e4%b8%ad", std::string(1, '\x2D')},
        {"%C3%A9t%C3%A9", "\xE9t\xE9"},  // Latin-1 survives
        {"%zz", "zz"},
        {"a%", "a"},
        {"100%25", "100%"},
        {"%e4%b8", "??"},  // a sequence cut off by the end
    };
    for (const Case& c : cases) EXPECT_EQ(util.UrlDecodeUtf8(c.in), c.out) << c.in;
}

TEST(UrlCodec, DecodeUtf8CharSteps) {
    CCommonUtil util;
    struct Case {
        std::string bytes;
        int code;
        size_t next;
    };
    // DecodeUtf8Char advances pos past a whole sequence. A bad lead byte or a sequence that runs
    // past the end gives '?' and moves one byte, so decoding resumes at the next byte.
    const Case cases[] = {
        {"A", 'A', 1},
        {"\x80", '?', 1},
        {"\xFF", '?', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE4\xB8\xAD", 0x4E2D, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xE4\xB8", '?', 1},  // runs past the end
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(util.DecodeUtf8Char(c.bytes, &pos), c.code);
        EXPECT_EQ(pos, c.next);
    }
}

TEST(CodePage936, ConversionsBothWays) {
    CCommonUtil util;
    const QString text = u8("收入ab");
    // GetOemLength counts code page 936 bytes: one per ASCII character and two per Chinese
    // character, so "收入" is 4.
    EXPECT_EQ(util.GetOemLength("abc"), 3);
    EXPECT_EQ(util.GetOemLength(u8("收入")), 4);
    EXPECT_EQ(util.GetOemLength(""), 0);
    EXPECT_EQ(util.WideToOem(text), CCodePage::ToCP936(text));
    EXPECT_EQ(util.AnsiToText(CCodePage::ToCP936(text)), text);
    // AnsiToText stops at the first NUL byte, so the tail is ignored.
    EXPECT_EQ(util.AnsiToText(CCodePage::ToCP936(text) + QByteArray("\0tail", 5)), text);
    EXPECT_EQ(util.AnsiToText(static_cast<const char*>(nullptr)), "");
    // A byte the code page cannot read becomes '?', the rest survives.
    EXPECT_EQ(util.AnsiToText(QByteArray("ok\xFF") + CCodePage::ToCP936(u8("好"))), u8("ok?好"));

    char two[2] = {0, 0};
    // CharToAnsi returns the number of bytes it wrote: 2 for 中 (D6 D0), 1 for 'a'.
    EXPECT_EQ(util.CharToAnsi(QChar(0x4E2D), two), 2);
    EXPECT_EQ(QByteArray(two, 2), QByteArray("\xD6\xD0"));
    EXPECT_EQ(util.CharToAnsi(u'a', two), 1);
    QChar c;
    // AnsiToChar returns 1 for a two-byte character and 0 for "ab".
    EXPECT_EQ(util.AnsiToChar("\xD6\xD0", &c), 1);
    EXPECT_EQ(c, QChar(0x4E2D));
    EXPECT_EQ(util.AnsiToChar("ab", &c), 0);

    // UTF-8 bytes shown as code-page characters, and back the other way.
    EXPECT_EQ(util.Utf8AsAnsiText("abc"), "abc");
    // é is C3 A9 in UTF-8, and C3 A9 is one character of the code page.
    const QString shown = util.Utf8AsAnsiText(u8("é"));
    EXPECT_EQ(shown, util.AnsiToText(QByteArray("\xC3\xA9")));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(util.OemBytesAsUtf8(shown), u8("é"));
}

TEST(HexCodec, LowerCaseOutAndLowerCaseIn) {
    CCommonUtil util;
    const unsigned char bytes[] = {0x0A, 0xFF};
    // Two lowercase digits per byte. A zero length gives empty text.
    EXPECT_EQ(util.BytesToHex(bytes, 2), "0aff");
    EXPECT_EQ(util.BytesToHex(bytes, 0), "");
    EXPECT_EQ(util.HexToBytes("0aff", 2), QByteArray("\x0A\xFF"));
    // HexToBytes reads only lowercase digits, so uppercase text gives other bytes.
    EXPECT_NE(util.HexToBytes("0AFF", 2), QByteArray("\x0A\xFF"));
    EXPECT_EQ(util.HexToBytes("0aff", 5), QByteArray("\x0A\xFF"));  // the text ends first
    struct Case {
        char c;
        int value;
    };
    for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'f', 15}, Case{'A', -1},
                          Case{'g', -1}, Case{' ', -1}})
        EXPECT_EQ(util.HexDigitValue(c.c), c.value) << c.c;
    // HexDigitUpper gives uppercase digits, unlike BytesToHex.
    EXPECT_EQ(util.HexDigitUpper(3), '3');
    EXPECT_EQ(util.HexDigitUpper(10), 'A');
    EXPECT_EQ(util.HexDigitUpper(15), 'F');
    // Each byte pair forms one UTF-16 unit, high byte first (4E 2D gives 中). A trailing odd byte
    // becomes a character of its own.
    EXPECT_EQ(util.BytePairsToText(QByteArray("\x4E\x2D\x41")), QString(u8("中")) + QChar(0x41));
}

TEST(TextChecks, IsAlnumText) {
    CCommonUtil util;
    // Empty text passes. A space or a non-ASCII character fails.
    EXPECT_EQ(util.IsAlnumText(""), 1);
    EXPECT_EQ(util.IsAlnumText("abcXYZ019"), 1);
    EXPECT_EQ(util.IsAlnumText("ab c"), 0);
    EXPECT_EQ(util.IsAlnumText(u8("ab中")), 0);
}

TEST(GuidText, FormatAndSuffix) {
    CCommonUtil util;
    const QUuid guid(0x0012ABCD, 0x0001, 0xBEEF, 0x00, 0x0A, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFF);
    // The first three groups drop leading zeros. The fourth keeps 4 digits and the last keeps 12.
    // A non-empty suffix follows a '-'.
    EXPECT_EQ(CCommonUtil::FormatGuidText(guid, ""), "12abcd-1-beef-000a-0102030405ff");
    EXPECT_EQ(CCommonUtil::FormatGuidText(guid, "TQB"), "12abcd-1-beef-000a-0102030405ff-TQB");
    // The suffix is cut to 10 characters.
    EXPECT_TRUE(util.NewGuidText("ABCDEFGHIJKL").endsWith("-ABCDEFGHIJ"));
    const QRegularExpression shape(
        "^[0-9a-f]{1,8}-[0-9a-f]{1,4}-[0-9a-f]{1,4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    QSet<QString> seen;
    // Twenty new GUIDs all match the shape and are all different.
    for (int i = 0; i < 20; ++i) {
        const QString g = util.NewGuidText();
        EXPECT_TRUE(shape.match(g).hasMatch()) << g.toStdString();
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 20);
}

TEST(SecondsSince1970, BothWaysWithoutTimeZone) {
    CCommonUtil util;
    // Fields are not zero-padded.
    EXPECT_EQ(util.SecondsToDateText(0), "1970-1-1 0:0:0");
    // 2000-03-01 is 10957 + 60 = 11017 days after 1970-01-01, and 11017 × 86400 = 951868800, with
    // no time zone offset applied.
    EXPECT_EQ(util.TimeToSeconds(QDateTime(QDate(2000, 3, 1), QTime(0, 0, 0))), 951868800);
    struct Case {
        QDate date;
        QTime time;
        const char* text;
    };
    const Case cases[] = {
        {QDate(1972, 12, 31), QTime(23, 59, 59), "1972-12-31 23:59:59"},  // leap year's last day
        {QDate(1973, 1, 1), QTime(0, 0, 0), "1973-1-1 0:0:0"},
        {QDate(2000, 2, 29), QTime(12, 5, 9), "2000-2-29 12:5:9"},
        {QDate(2024, 12, 31), QTime(1, 2, 3), "2024-12-31 1:2:3"},
        {QDate(2100, 3, 1), QTime(0, 0, 1), "2100-3-1 0:0:1"},  // beyond 32-bit seconds
    };
    for (const Case& c : cases) {
        const qint64 s = util.TimeToSeconds(QDateTime(c.date, c.time));
        EXPECT_EQ(util.SecondsToDateText(quint64(s)), c.text) << c.text;
    }
}

TEST(Base64OverCodePage936, EncodeAndDecode) {
    CCommonUtil util;
    EXPECT_EQ(util.Base64Encode("abc", 3), "YWJj");
    EXPECT_EQ(util.Base64Encode("a", 1), "YQ==");
    // The length limits the input, so only "ab" is encoded.
    EXPECT_EQ(util.Base64Encode("abcdef", 2), "YWI=");
    // The space inside the text is skipped while decoding.
    EXPECT_EQ(util.Base64Decode("YW Jj", 5), "abc");
    EXPECT_EQ(util.Base64Decode("YQ==", 4), "a");
    // An update-script line: Base64 of code-page-936 text.
    const QString sql = u8("UPDATE SysSetting SET value='收入' ;");
    // Base64 of the QString is taken over its code page 936 bytes, and decoding turns those bytes
    // back into the same text.
    const QString line = util.Base64Encode(sql, int(sql.size()));
    EXPECT_EQ(line, QString::fromLatin1(CCodePage::ToCP936(sql).toBase64()));
    EXPECT_EQ(util.Base64Decode(line, int(line.size())), sql);
    EXPECT_EQ(util.Base64Decode("", 0), "");
}
