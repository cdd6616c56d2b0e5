/*
 * Checks TqbNumber's decimal rounding, its strict parsing of amount texts, and that both give the
 * same results under a comma-decimal locale. fixed and rounded are expected to round halves away
 * from zero as judged on the value's written decimal form. parseAmount either fills its output
 * with the amount or returns false and leaves the output as it was.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "TqbNumber.h"

// In binary, 2.675 and 1.005 lie just below the half, so rounding the stored double would give
// 2.67 and 1.00. The expected texts round up, which shows the half is taken from the written
// value. Note that -0.001 to two places reads "0.00", with no minus sign.
TEST(TqbRounding, HalvesGoAwayFromZeroOnTheWrittenValue) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.675, 2, "2.68"},
        {-2.675, 2, "-2.68"},
        {1.005, 2, "1.01"},
        {0.285, 2, "0.29"},
        {1.115, 2, "1.12"},
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {9.995, 2, "10.00"},
        {99.9995, 3, "100.000"},
        {1.0049, 2, "1.00"},
        {0.1 + 0.2, 2, "0.30"},
        {-0.001, 2, "0.00"},
        {0, 2, "0.00"},
        {1234.5, 2, "1234.50"},
        {0.0000005, 6, "0.000001"},
        {1e-9, 2, "0.00"},
        {1e20, 2, "100000000000000000000.00"},
        {12.5, 0, "13"},
        {0.3 - 0.1 - 0.2, 6, "0.000000"},
        {123.456, 6, "123.456000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TqbNumber::fixed(c.value, c.decimals), QString(c.text))
            << c.value << " " << c.decimals;
    // rounded returns a double: the tiny leftover of 0.3 - 0.1 - 0.2 at six places becomes exactly
    // 0.
    EXPECT_DOUBLE_EQ(TqbNumber::rounded(0.3 - 0.1 - 0.2, 6), 0.0);
    EXPECT_DOUBLE_EQ(TqbNumber::rounded(2.675, 2), 2.68);
}

// Thousands commas must come in groups of three, so "1,2", "1234,567" and "1,23.5" fail. The yen
// sign may stand before or after the minus, but "$" may not. A trailing sign, trailing text, inner
// spaces, "nan" and "inf" are all refused.
TEST(TqbRounding, AmountTextIsANumberOrRefused) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1,234.50", true, 1234.5},
        {"¥99.00", true, 99},
        {"￥1,000", true, 1000},
        {" 12.5 ", true, 12.5},
        {"-¥3", true, -3},
        {"¥-3", true, -3},
        {"+7", true, 7},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1,234,567", true, 1234567},
        {"1e3", true, 1000},
        {"0", true, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"12abc", false, 0},
        {"1,2", false, 0},
        {"1234,567", false, 0},
        {",123", false, 0},
        {"1,23.5", false, 0},
        {"$5", false, 0},
        {"5¥", false, 0},
        {"1.2.3", false, 0},
        {"--5", false, 0},
        {"¥", false, 0},
        {"１２", false, 0},
        {"1e", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"1 000", false, 0},
        {"1,000.5,0", false, 0},
    };
    for (const Case& c : cases) {
        // v starts at -42, so the second check proves that a refused text leaves the output
        // untouched.
        double v = -42;
        EXPECT_EQ(TqbNumber::parseAmount(QString::fromUtf8(c.text), v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -42) << c.text;
    }
}

// If setlocale fails, the assertion returns before the locale has changed. So only the path that
// succeeds reaches the reset to "C" at the end.
TEST(TqbRounding, SameUnderADecimalCommaLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    double v = 0;
    EXPECT_TRUE(TqbNumber::parseAmount(QStringLiteral("1,234.5"), v));
    EXPECT_DOUBLE_EQ(v, 1234.5);
    EXPECT_EQ(TqbNumber::fixed(2.675, 2), QString("2.68"));
    std::setlocale(LC_ALL, "C");
}
