/*
 * Checks conversion between QString and code page 936 bytes under a UTF-8 German locale, to show
 * the result does not follow the process locale. The locale is reset to "C" afterwards. Unmappable
 * characters, invalid bytes and unknown codesets must be reported.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "CCodePage.h"

TEST(CCodePage, ConvertsToAndFromCodePage936WhateverTheLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    struct Case { const char* text; QByteArray gbk; };
    // The cases cover plain ASCII, GB2312 characters, a character found only in GBK, the euro as
    // single byte 0x80, and empty text, each round-tripped with ok set.
    const Case cases[] = {
        {"abc", "abc"},
        {"中文", "\xD6\xD0\xCE\xC4"},
        {"盌", "\xB1\x44"},  // outside GB2312, inside GBK
        {"€", "\x80"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCodePage::ToCP936(QString::fromUtf8(c.text)), c.gbk) << c.text;
        bool ok = false;
        EXPECT_EQ(CCodePage::FromCP936(c.gbk, &ok), QString::fromUtf8(c.text)) << c.text;
        EXPECT_TRUE(ok);
    }
    std::setlocale(LC_ALL, "C");
}

TEST(CCodePage, UnmappableAndInvalidInputIsReported) {
    // A character the code page lacks becomes '?', the rest survives.
    EXPECT_EQ(CCodePage::ToCP936(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    bool ok = true;
    // 0x81 followed by a space is not a valid pair, so the result is empty and ok is false.
    EXPECT_TRUE(CCodePage::FromCP936(QByteArray("\x81\x20", 2), &ok).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    CCodePage::Convert("x", "NO-SUCH-CODESET", "UTF-8", &ok);
    EXPECT_FALSE(ok);
}
