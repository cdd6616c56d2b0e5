#include <gtest/gtest.h>

#include "CCodePage.h"
#include "CSysBLL.h"

namespace {

QString Code(const char* utf8) {
    CSysBLL sys;
    QString code;
    EXPECT_EQ(sys.GetFirstPY(QString::fromUtf8(utf8), code), 1);
    return code;
}

}  // namespace

TEST(GetFirstPY, SearchCodes) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        // first level: the zone-position ranges
        {"可口可乐", "KKKL"},
        {"A4纸", "A4Z"},
        {"Tea 250g, box", "Tea 250g, box"},
        {"阿", "A"},
        {"査查", " C"},  // 査 (a GBK-only variant) is in no table; 查 by its range
        {"长城", "CC"},
        {"东方商店", "DFSD"},
        // second level: the initial tables
        {"吖", "A"},
        {"圳", "Z"},
        {"岑", "C"},
        {"淼", "M"},
        {"琪", "Q"},
        {"鑫", "X"},
        {"深圳宝安", "SZBA"},
        // second-level characters of several readings: the first table, A..Z, decides
        {"伽", "G"},  // ga, jia, qie
        {"荨", "Q"},  // qian, xun
        {"腌", "A"},  // a, yan
        {"蕃", "B"},  // bo, fan
        // GBK-only characters share lead bytes with the first level, yet belong to no range
        {"盌", " "},
        {"喆", " "},
        {"珺", " "},
        // in no table: full-width punctuation and digits
        {"甲，乙", "J Y"},
        {"１号", " H"},
        // not in code page 936 at all: arrives as a question mark and stays one
        {"가방", "??"},
        {"a😀b", "a?b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.text), QString::fromUtf8(c.code)) << c.text;
}

TEST(GetFirstPY, ResultOfTheNarrowAndWideForms) {
    CSysBLL sys;
    struct Case {
        const char* text;
        int result;
    };
    const Case cases[] = {{"", 0}, {"可乐", 0}, {"A4纸", 1}, {"4", 1}, {" 可", 1}};
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        std::string narrowCode = "stale";
        EXPECT_EQ(sys.GetFirstPY(CCodePage::ToCP936(text).toStdString(), narrowCode), c.result)
            << c.text;
        std::u16string wideCode = u"stale";
        EXPECT_EQ(sys.GetFirstPY(text.toStdU16String(), wideCode), c.result) << c.text;
        QString code;
        EXPECT_EQ(sys.GetFirstPY(text, code), 1) << c.text;
        EXPECT_EQ(QString::fromStdU16String(wideCode), code) << c.text;
        EXPECT_EQ(QString::fromStdString(narrowCode), code) << c.text;
    }
}

TEST(GetFirstPY, BrokenBytesBecomeBlanks) {
    CSysBLL sys;
    std::string code;
    // A lead byte at the very end, and one whose pair is no character of the code page.
    EXPECT_EQ(sys.GetFirstPY(std::string("ab\xbf"), code), 1);
    EXPECT_EQ(code, "ab ");
    EXPECT_EQ(sys.GetFirstPY(std::string("\xff\xff"
                                         "c"),
                             code),
              0);
    EXPECT_EQ(code, " c");
}

TEST(GetFirstLetter, TablesAlone) {
    CSysBLL sys;
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"AB可", "  K"}, {"可口可乐", "KKKL"},
        {"吖圳", "AZ"},  {"阿", "A"},  // in A and E: A comes first
        {"秘", "B"},                   // in B and M
        {"查", "C"},                   // in C and Z
        {"1，x", "   "}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sys.GetFirstLetter(QString::fromUtf8(c.text)), QString::fromUtf8(c.code))
            << c.text;
}
