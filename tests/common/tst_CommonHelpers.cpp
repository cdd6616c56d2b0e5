/*
 * Table-driven checks of the shared string, number, sorting, combo-box and file helpers: each case
 * gives a helper its input, then compares the count or flag it returns and what it leaves in its
 * output argument. The formatting test switches the process locale to German and back to C, so
 * later tests run under the C locale again. The sort tests pass '~'-separated records with a field
 * index and expect the larger value first, with equal keys kept in input order.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <clocale>

#include "CCodePage.h"
#include "CIdNameItem.h"
#include "CommonHelpers.h"
#include "TestFolder.h"

// The output list starts non-empty, so each case also shows that SplitString clears it before
// filling it. The returned count equals the number of pieces: "a~~b" gives 3 with an empty middle
// piece, and an empty text still gives one empty piece.
TEST(SplitString, KeepsEmptyPiecesAndTheRestAfterTheLastSeparator) {
    struct Case {
        QString text;
        QStringList pieces;
    };
    const Case cases[] = {
        {"", {""}},
        {"a~", {"a", ""}},
        {"a~~b", {"a", "", "b"}},
        {"~", {"", ""}},
        {"张三~13800~北京", {"张三", "13800", "北京"}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        QStringList out{"left over"};
        EXPECT_EQ(SplitString(c.text, u'~', &out), c.pieces.size()) << c.text.toStdString();
        EXPECT_EQ(out, c.pieces) << c.text.toStdString();
    }
}

TEST(FormatDecimal, FixedDecimalsWhateverTheLocale) {
    // A German locale writes a decimal comma while every expected string uses a point, so
    // FormatDecimal must not follow the C library locale; the ASSERT stops the test rather than
    // let it pass by chance under the C locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    EXPECT_EQ(FormatDecimal(12.345, 0), "12");
    EXPECT_EQ(FormatDecimal(12.5, 2), "12.50");
    EXPECT_EQ(FormatDecimal(-0.125, 1), "-0.1");
    EXPECT_EQ(FormatDecimal(1234567.891, 3), "1234567.891");
    // 2.675 and 1.005 have no exact binary form and lie just below halfway, so plain printf
    // rounding would give 2.67 and 1.00; the expected 2.68 and 1.01 need rounding half up on the
    // written decimal.
    EXPECT_EQ(FormatDecimal(2.675, 2), "2.68");
    EXPECT_EQ(FormatDecimal(1.005, 2), "1.01");
    // Restores the C locale so the tests that follow do not run under the German one.
    std::setlocale(LC_ALL, "C");
}

TEST(MoneyText, SignsAndSeparatorsAreRemovedBeforeReading) {
    struct Case {
        QString in, left;
        double value;
        int result = 1;
    };
    // A full-width yen sign and a dollar sign are stripped along with commas; the text of the
    // half-width yen case is left as it was.
    const Case cases[] = {
        {QString::fromUtf8("￥1,234.50"), "1234.50", 1234.5},
        {QString::fromUtf8("¥99.00"), QString::fromUtf8("¥99.00"), 99},
        {"$12", "12", 12},
        {"", "", 0},
        {"abc", "abc", 0, 0},
        {QString::fromUtf8("-3.5元"), QString::fromUtf8("-3.5元"), 0, 0},
        {"1,2", "12", 0, 0},
    };
    for (const Case& c : cases) {
        QString text = c.in;
        // Starts at 99 so that the cases expecting 0 show the helper writes 0 on failure and on
        // empty text.
        double v = 99;
        EXPECT_EQ(ParseMoneyText(&text, &v), c.result) << c.in.toStdString();
        EXPECT_EQ(text, c.left);
        EXPECT_DOUBLE_EQ(v, c.value) << c.in.toStdString();
    }
    QString grouped = "1,234,567";
    // The return value counts the commas removed: two in "1,234,567".
    EXPECT_EQ(RemoveThousandsSeparators(&grouped), 2);
    EXPECT_EQ(grouped, "1234567");
}

TEST(NumberText, DigitsWithDotsAndAnOptionalMinus) {
    struct Case {
        const char* text;
        int number, digitsAndDots;
    };
    // The two checks differ only on repeated dots: "1.2.3" passes IsDigitsAndDotsText but not
    // IsNumberText. Both accept a lone "-" or "." and one leading minus, and both reject a plus, a
    // trailing blank and a second minus.
    const Case cases[] = {
        {"-12.5", 1, 1}, {"1.2.3", 0, 1}, {"", 0, 0},  {"-", 1, 1},   {"12a", 0, 0},
        {"+1", 0, 0},    {"1 ", 0, 0},    {".", 1, 1}, {"--1", 0, 0}, {"007", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(IsDigitsAndDotsText(c.text), c.digitsAndDots) << c.text;
    }
    EXPECT_EQ(IsNumberText(QString::fromUtf8("１２")), 0);  // full-width digits are not digits
}

TEST(IsValidEmail, AcceptsOnlyTheSimpleAddressForm) {
    struct Case {
        const char* text;
        int valid;
    };
    const Case cases[] = {
        {"a@b.c", 1},
        {"zhang.san@mail.example.com", 1},
        {"user_1-x@a.b.c.d", 1},  // three dots after the @
        {"user@a.b.c.d.e", 0},    // four dots after the @
        {"a@bc", 0},              // no dot after the @
        {"a.@b.c", 0},
        {"a@.bc", 0},
        {"a@b.c.", 0},
        {"a@b@c.d", 0},
        {"_a@b.c", 0},  // must begin with a letter or digit
        {"a b@c.d", 0},
        {"a@b.", 0},
        {"ab.cd", 0},  // no @
        {"a@.c", 0},   // too short
    };
    // Together the cases bound the accepted form: a letter or digit first, no dot right before or
    // right after the @, one @, no blank, no trailing dot, and between one and three dots after
    // the @.
    for (const Case& c : cases) EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;
    EXPECT_EQ(IsValidEmail(QString::fromUtf8("张@b.cn")), 0);
    EXPECT_EQ(IsEmailChar(u'_'), 1);
    EXPECT_EQ(IsEmailChar(u'+'), 0);
}

TEST(SortArrayByField, LargestFirstAndStable) {
    QStringList rows{"a~~~~~3~x", "b~~~~~10~x", "c~~~~~7~x", "d~~~~~7~y", "e~~~~~-1"};
    // Field 5 is the sixth '~' piece, counted from 0. "10" ahead of "7" shows a numeric comparison
    // rather than a text one, and c ahead of d shows equal values keep their order.
    SortArrayByField(&rows, 5);
    EXPECT_EQ(rows, QStringList({"b~~~~~10~x", "c~~~~~7~x", "d~~~~~7~y", "a~~~~~3~x", "e~~~~~-1"}));

    // Amounts with decimals; a record without the field counts as 0.
    QStringList amounts{"p~0.5", "q", "r~12.25", "s~12.3"};
    SortArrayByField(&amounts, 1);
    // 12.3 ahead of 12.25 confirms numeric order, since text order would put "12.25" first.
    EXPECT_EQ(amounts, QStringList({"s~12.3", "r~12.25", "p~0.5", "q"}));
}

TEST(SortArrayByFields, NameMatchesThenCodeMatchesThenTheRest) {
    // Fields: name, a = position in the name, b = position in the code, c = name length.
    QStringList rows{
        "neither~-1~-1~4", "code2~-1~2~5", "name1long~1~-1~9", "code0~-1~0~5",
        "name0~0~3~5",     "name1~1~0~5",  "neither2~-1~-1~2", "code0short~-1~0~3",
    };
    SortArrayByFields(&rows, 1, 2, 3);
    // Name matches come first, then code matches, then the rest. Within each group the smaller
    // position comes first and the shorter name breaks ties: code0short (length 3) precedes code0
    // (length 5), and neither2 precedes neither.
    EXPECT_EQ(rows,
              QStringList({"name0~0~3~5", "name1~1~0~5", "name1long~1~-1~9", "code0short~-1~0~3",
                           "code0~-1~0~5", "code2~-1~2~5", "neither2~-1~-1~2", "neither~-1~-1~4"}));

    // Equal keys keep their order.
    QStringList ties{"x~0~0~1", "y~0~0~1", "z~0~0~1"};
    SortArrayByFields(&ties, 1, 2, 3);
    EXPECT_EQ(ties, QStringList({"x~0~0~1", "y~0~0~1", "z~0~0~1"}));
}

TEST(RemoveDuplicateStrings, KeepsTheFirstOfEach) {
    QStringList list{"a", "b", "a", "c", "b", "A"};
    RemoveDuplicateStrings(&list);
    // Comparison is case-sensitive, so "A" survives beside "a".
    EXPECT_EQ(list, QStringList({"a", "b", "c", "A"}));
}

namespace {
// Just what SelectComboByText asks of a combo box.
struct FakeCombo {
    QStringList items;
    // Starts at 5, an index no case expects, so each call must set the index itself, including -1
    // when nothing matches.
    int current = 5;
    int count() const { return int(items.size()); }
    QString itemText(int i) const { return items.at(i); }
    void setCurrentIndex(int i) { current = i; }
};
}  // namespace

TEST(SelectComboByText, TrimmedBlanksAndNoCase) {
    FakeCombo combo{{"Card", " Cash ", "cash"}};
    // Item texts are trimmed and compared without case, and the first match wins, so " Cash " at
    // index 1 beats the exact "cash" at index 2. The searched text is not trimmed, so "\tcash"
    // matches nothing and the index becomes -1.
    SelectComboByText(&combo, "cash");
    EXPECT_EQ(combo.current, 1);
    SelectComboByText(&combo, "\tcash");
    EXPECT_EQ(combo.current, -1);
    combo.items = {QString::fromUtf8(" 现金"), "x"};
    SelectComboByText(&combo, QString::fromUtf8("现金"));
    EXPECT_EQ(combo.current, 0);
}

TEST(FileExists, PathsAndWildcards) {
    TestFolder dir;
    ASSERT_TRUE(dir.write("backup/MT20240101.bak", "x"));
    ASSERT_TRUE(dir.write("backup/a[1].txt", "x"));
    // A folder counts as existing, and '*' and '?' act as wildcards. A real name containing
    // brackets is found both literally and with a '*' after it. A pattern in a missing folder, and
    // the empty path, give 0.
    EXPECT_EQ(FileExists(dir.file("backup/MT20240101.bak")), 1);
    EXPECT_EQ(FileExists(dir.file("backup")), 1);
    EXPECT_EQ(FileExists(dir.file("backup/MT*.bak")), 1);
    EXPECT_EQ(FileExists(dir.file("backup/MT2024010?.bak")), 1);
    EXPECT_EQ(FileExists(dir.file("backup/AT*.bak")), 0);
    EXPECT_EQ(FileExists(dir.file("backup/a[1].txt")), 1);
    EXPECT_EQ(FileExists(dir.file("backup/a[1]*")), 1);
    EXPECT_EQ(FileExists(dir.file("missing/*.bak")), 0);
    EXPECT_EQ(FileExists(""), 0);
}

TEST(CStringToStdString, CodePage936Bytes) {
    // The Chinese character becomes its code-page-936 bytes and the ASCII 'a' stays one byte; a
    // null QString gives an empty string.
    EXPECT_EQ(CStringToStdString(QString::fromUtf8("中a")), std::string("\xD6\xD0"
                                                                        "a"));
    EXPECT_EQ(CStringToStdString(QString()), std::string());
}

TEST(CIdNameItem, DefaultsAndValues) {
    CIdNameItem none;
    EXPECT_EQ(none.m_nId, -1);
    EXPECT_TRUE(none.m_strName.isEmpty());
    CIdNameItem item(7, QString::fromUtf8("客户甲"));
    EXPECT_EQ(item.m_nId, 7);
    EXPECT_EQ(item.m_strName, QString::fromUtf8("客户甲"));
}
