/*
 * Checks the text helpers of CSysBLL, mostly by running a table of cases through one method and
 * naming the failing input with <<. The helpers covered are capital money text, splitting,
 * stepping a code's number, date text in both directions, hex identifiers, the program folder and
 * bill numbering. The bill code tests each open their own BusinessDatabase, so they start from its
 * seeded rows. The failure test collects error reports in a list through CErrorReporter's hook and
 * sets the hook back to nullptr at its end.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <clocale>
#include <limits>

#include "BusinessDatabase.h"
#include "CErrorReporter.h"
#include "CSysBLL.h"
#include "TestFolder.h"

TEST(Double2RMB, CapitalMoneyText) {
    struct Case {
        double amount;
        const char* text;
    };
    // Fen are rounded away from zero before the words are built, so 0.125 becomes 13 fen, 壹角叁分. An
    // amount under half a fen reads 零元整 whatever its sign. Amounts past the largest size, and
    // infinity, give 数值过大，不能转换 instead of words.
    const Case cases[] = {
        {0, "零元整"},
        {1, "壹元整"},
        {10, "壹拾元整"},
        {100, "壹佰元整"},
        {101, "壹佰零壹元整"},
        {12.3, "壹拾贰元叁角"},
        {10.5, "壹拾元零伍角"},
        {10.05, "壹拾元零伍分"},
        {0.5, "伍角"},
        {0.05, "伍分"},
        {100010, "壹拾万零壹拾元整"},
        {110000, "壹拾壹万元整"},
        {100000001, "壹亿零壹元整"},
        {-5, "负伍元整"},
        {1000000, "壹佰万元整"},
        {12345678.9, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角"},
        {100050000, "壹亿零伍万元整"},
        {120000000000000, "壹佰贰拾万亿元整"},
        {-0.01, "负壹分"},
        // halves of a fen round away from zero
        {0.125, "壹角叁分"},
        {-2.675, "负贰元陆角捌分"},
        // too small to be a fen: reads as zero, never as an empty text
        {0.004, "零元整"},
        {-0.004, "零元整"},
        // nineteen positions at most
        {99999999999999999.0, "数值过大，不能转换"},
        {-1e20, "数值过大，不能转换"},
        {std::numeric_limits<double>::infinity(), "数值过大，不能转换"},
    };
    CSysBLL sys;
    for (const Case& c : cases)
        EXPECT_EQ(sys.Double2RMB(c.amount), QString::fromUtf8(c.text)) << c.amount;
    // The largest amount that fits (19 digits of fen).
    EXPECT_TRUE(sys.Double2RMB(9000000000000000.0).startsWith(QString::fromUtf8("玖仟万亿")));
}

TEST(Double2RMB, HalfAFenRoundsUpOnTheWrittenAmount) {
    struct Case {
        double amount;
        const char* text;
    };
    // Each of these lies just below the half as a binary value.
    const Case cases[] = {
        {1.005, "壹元零壹分"},   {0.285, "贰角玖分"},      {2.675, "贰元陆角捌分"},
        {1.115, "壹元壹角贰分"}, {-1.005, "负壹元零壹分"}, {0.995, "壹元整"},
        {9.995, "壹拾元整"},     {0.005, "壹分"},          {0.0049, "零元整"},
    };
    CSysBLL sys;
    for (const Case& c : cases)
        EXPECT_EQ(sys.Double2RMB(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(Double2RMB, SameUnderADecimalCommaLocale) {
    // Copied into a std::string because the next setlocale call may overwrite the text that the
    // returned pointer points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is not installed (scripts/setup.sh test makes it)";
    CSysBLL sys;
    // Under this locale 12.3 prints as 12,3, so any step that turns the amount into text through
    // the C locale would change the result.
    EXPECT_EQ(sys.Double2RMB(12.3), QString::fromUtf8("壹拾贰元叁角"));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(SplitString, KeepsEmptyPieces) {
    struct Case {
        const char* text;
        char sep;
        QStringList parts;
    };
    const Case cases[] = {
        {"a~~b", '~', {"a", "", "b"}},
        {"", '~', {""}},
        {"a~b~", '~', {"a", "b", ""}},
        {"abc", '~', {"abc"}},
        {"2024-01-05", '-', {"2024", "01", "05"}},
        {"张三;李四", ';', {QString::fromUtf8("张三"), QString::fromUtf8("李四")}},
    };
    CSysBLL sys;
    for (const Case& c : cases) {
        // The list starts with a stale entry so the test sees splitString clear it first. The
        // returned count includes empty pieces, and an empty text gives one empty piece.
        QStringList parts{"stale"};
        EXPECT_EQ(sys.splitString(QString::fromUtf8(c.text), c.sep, parts), c.parts.size());
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

// GetNewCode trims spaces and adds one to the last run of digits, keeping its zero padding unless
// the number gains a digit. Text without digits gives empty, and the twenty-digit case carries
// past what a 64-bit integer holds.
TEST(GetNewCode, NextCode) {
    struct Case {
        const char* sample;
        const char* next;
    };
    const Case cases[] = {
        {"A009", "A010"},   {"A999", "A1000"},
        {"0099", "0100"},   {"  B12 ", "B13"},
        {"ABC", ""},        {"", ""},
        {"   ", ""},        {"7", "8"},
        {"X12Y3", "X12Y4"}, {"P-99999999999999999999", "P-100000000000000000000"},
    };
    CSysBLL sys;
    for (const Case& c : cases)
        EXPECT_EQ(sys.GetNewCode(QString::fromUtf8(c.sample)), QString::fromUtf8(c.next))
            << c.sample;
}

// Years are clamped into 1970 to 2038, keeping month and day. Text with fewer than three date
// numbers gives 1970-01-01. The time of day drops to local midnight, and a day past the month's
// end rolls over.
TEST(DateText, ParsesWithTheYearClamp) {
    struct Case {
        const char* text;
        QDate date;
    };
    const Case cases[] = {
        {"1900-05-06", QDate(1970, 5, 6)},
        {"2050-01-02", QDate(2038, 1, 2)},
        {"2024-1-5", QDate(2024, 1, 5)},
        {"2024", QDate(1970, 1, 1)},
        {"2024-01", QDate(1970, 1, 1)},
        {"2024-01-05 13:45:00", QDate(2024, 1, 5)},
        {"999-01-01", QDate(1970, 1, 1)},
        {"2024-02-30", QDate(2024, 3, 1)},  // rolls over like the C library's mktime
    };
    CSysBLL sys;
    for (const Case& c : cases) {
        const QDateTime t = sys.CString2CTime(QString::fromUtf8(c.text));
        EXPECT_EQ(t.date(), c.date) << c.text;
        EXPECT_EQ(t.time(), QTime(0, 0)) << c.text;
        EXPECT_EQ(t.timeSpec(), Qt::LocalTime) << c.text;
    }
    // CString2COleDateTime keeps the written year and gives an invalid value for an impossible day
    // instead of rolling it over.
    EXPECT_EQ(sys.CString2COleDateTime("1900-05-06").date(), QDate(1900, 5, 6));
    EXPECT_EQ(sys.CString2COleDateTime("2050-1-2").date(), QDate(2050, 1, 2));
    EXPECT_EQ(sys.CString2COleDateTime("2024").date(), QDate(1970, 1, 1));
    EXPECT_FALSE(sys.CString2COleDateTime("2024-02-30").isValid());
}

TEST(DateText, FormatsDates) {
    CSysBLL sys;
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(sys.CTime2CString(QDateTime(QDate(2024, 1, 5), QTime(23, 59))), "2024-01-05");
    // CTime2CString writes today for an invalid value or one before the epoch.
    // COleDateTime2CString writes any valid date, even a three-digit year, and gives empty text
    // for an invalid one.
    EXPECT_EQ(sys.CTime2CString(QDateTime()), today);
    EXPECT_EQ(sys.CTime2CString(QDateTime::fromSecsSinceEpoch(-86400 * 3)), today);
    EXPECT_EQ(sys.COleDateTime2CString(QDateTime(QDate(812, 3, 4), QTime(8, 0))), "812-03-04");
    EXPECT_EQ(sys.COleDateTime2CString(QDateTime()), "");
    EXPECT_EQ(sys.GetTimeNowShort(), today);
    EXPECT_EQ(sys.GetSysStartDate(), "1970-01-01");
    const QString now = sys.GetTimeNowLong();
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(now).hasMatch())
        << now.toStdString();
    // Round trip through the text form.
    EXPECT_EQ(sys.CTime2CString(sys.CString2CTime("2031-12-31")), "2031-12-31");
}

TEST(GetNewSKUID, FreshHexIdentifiers) {
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString id = CSysBLL::GetNewSKUID();
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{19,32}$").match(id).hasMatch())
            << id.toStdString();
        seen.insert(id);
    }
    // The set drops repeats, so any id returned twice in the fifty calls lowers its size below
    // fifty.
    EXPECT_EQ(seen.size(), 50);
}

TEST(GetCurrentDirectory, IsTheProgramFolder) {
    CSysBLL sys;
    QString dir;
    sys.GetCurrentDirectoryW(dir);
    EXPECT_EQ(dir, TestProgramFolder());
}

TEST(BillCode, NumbersPerKindAndMonth) {
    BusinessDatabase b;
    CSysBLL sys;
    // The seeded month of the income kind.
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "2011-10-07"), "SRD2011100001");
    // A new month gets its row with LastNO 0; asking again without counting gives the same.
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "2024-03-05"), "SRD2024030001");
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "2024-03-28"), "SRD2024030001");
    EXPECT_EQ(b.count("select count(*) from BillCode where BillType='SRD' and YearMonth='202403' "
                      "and LastNO=0 and PreCode='SRD'"),
              1);
    // GetBillCode builds prefix, month key and a four-digit number one past LastNO, creating a
    // LastNO 0 row for a new month. Only UpDateBillCode advances LastNO, which is why repeating
    // GetBillCode gave the same code until now.
    EXPECT_EQ(sys.UpDateBillCode(b.db(), "SRD", "2024-03-05"), 0);
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "2024-03-05"), "SRD2024030002");
    EXPECT_EQ(sys.GetBillCode(b.db(), "ZCD", "2024-03-05"), "ZCD2024030001");
    // A kind never seen has no prefix; a short date is its own month key.
    EXPECT_EQ(sys.GetBillCode(b.db(), "XYZ", "2024-03-05"), "2024030001");
    // The month key is the date's first two numbers with the dash removed, so 24-3 gives 243.
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "24-3"), "SRD2430001");
    // A kind with a quote is a value like any other.
    EXPECT_EQ(sys.GetBillCode(b.db(), "A'B", "2024-03-05"), "2024030001");
}

TEST(BillCode, FailureIsReportedAndStillGivesACode) {
    BusinessDatabase b;
    QStringList reported;
    CErrorReporter::SetHook([&](const QString& text) { reported << text; });
    b.db().execDML("drop table BillCode;");
    CSysBLL sys;
    // The failed query is reported once through the hook and a code still comes out, with no
    // prefix and number 0000. UpDateBillCode lets the database exception out instead.
    EXPECT_EQ(sys.GetBillCode(b.db(), "SRD", "2024-03-05"), "2024030000");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("no such table")) << reported[0].toStdString();
    EXPECT_THROW(sys.UpDateBillCode(b.db(), "SRD", "2024-03-05"), CppSQLite3Exception);
    CErrorReporter::SetHook(nullptr);
}
