#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QTemporaryDir>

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

TEST(CPlatform, FileVersionIsFoundWhereverItLiesInALargeFile) {
    // The file is read in blocks of 1 MiB: a marker across a seam, after a false one, or at the
    // very end is still found; a marker without its end is not a version.
    const QByteArray marker = QByteArray("@@TQB_FILE_") + "VERSION=";
    const qsizetype seam = 1 << 20;
    struct Case {
        qsizetype offset;
        QByteArray tail;
        const char* expected;
    };
    const Case cases[] = {
        {0, "3.1.4.1@@", "3.1.4.1"},
        {seam - 5, "3.1.4.1@@", "3.1.4.1"},
        {seam - marker.size() - 3, "3.1.4.1@@", "3.1.4.1"},
        {seam - marker.size() - 8, "12.34.56.78@@", "12.34.56.78"},
        {2 * seam + 17, "3.1.4.1@@", "3.1.4.1"},
        {seam - 40, "1.2@@" + marker + "5.6.7.8@@", "5.6.7.8"},
        {seam - 2, "9.9.9.9", ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        QByteArray bytes(c.offset, 'x');
        bytes += marker + c.tail;
        bytes += QByteArray(c.offset % 3 == 0 ? 0 : 100, 'y');
        const QString file = dir.filePath(QStringLiteral("prog"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_EQ(CPlatform::FileVersionOf(file), QString::fromLatin1(c.expected))
            << c.offset << " " << c.tail.constData();
    }
}
