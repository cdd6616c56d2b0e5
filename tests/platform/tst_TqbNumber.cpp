#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include "CPlatform.h"
#include "TqbNumber.h"

TEST(TqbNumber, LeadingNumbersReadLikeTheCLibrary) {
    struct Case {
        const char* text;
        double value;
    };
    const Case
        cases[] =
            {
                {"12.5", 12.5}, {"  -3", -3}, {"+0.25x", 0.25}, {"1e3", 1000},
                {"1e", 1},      {"abc", 0},   {"", 0},          {".5", 0.5},
                {"5.", 5},      {"1,5", 1},   {"１２", 0},  // full-width digits are not digits to
                                                            // strtod
            };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TqbNumber::leadingDouble(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(TqbNumber::leadingInt("0.5"), 0);
    EXPECT_EQ(TqbNumber::leadingInt(" -42abc"), -42);
    EXPECT_EQ(TqbNumber::leadingInt("99999999999"), 2147483647);
}

TEST(TqbNumber, FormattingIgnoresADecimalCommaLocale) {
    // Whatever locale the user runs, numbers written into SQL keep the '.'. The set-up script
    // installs de_DE.UTF-8; without it this test cannot show anything and fails.
    struct Restore {
        ~Restore() { std::setlocale(LC_ALL, "C"); }
    } restore;
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char cText[32];
    std::snprintf(cText, sizeof cText, "%.2f", 1234.5);
    ASSERT_STREQ(cText, "1234,50");  // the C library now writes a comma

    EXPECT_EQ(TqbNumber::fixed(1234.5, 2), QString("1234.50"));
    EXPECT_EQ(QString::asprintf("%.02f", 0.125 + 1), QString("1.13"));
    EXPECT_DOUBLE_EQ(TqbNumber::leadingDouble("3.75"), 3.75);
    EXPECT_DOUBLE_EQ(TqbNumber::leadingDouble("3,75"), 3);
}

TEST(CPlatform, FileVersionIsReadFromTheBinary) {
    const QString v = CPlatform::FileVersionOf(CPlatform::ExecutablePath());
    EXPECT_EQ(v, CPlatform::BuildVersion());
    EXPECT_EQ(v.count('.'), 3);
    EXPECT_TRUE(CPlatform::FileVersionOf("/nonexistent").isEmpty());
    EXPECT_TRUE(CPlatform::ProgramFolder().endsWith('/'));
}
