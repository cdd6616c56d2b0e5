/*
 * Tests CSheetReader against workbooks written on the spot with libxlsxwriter, against fixture
 * files in both spreadsheet formats, and against files that are not spreadsheets or are damaged.
 * Open takes a path and an optional sheet index, and the reader's other calls then describe that
 * one sheet. In the calls checked here, rows and columns count from 1. The common helpers
 * GetRangeCellText and GetRangeCellTextEx are checked on the same readers. A failed Open must
 * leave an error text and empty cells behind.
 */
#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include "CSheetReader.h"
#include "CommonHelpers.h"
#include "TestFolder.h"

namespace {

// A workbook of the kind users import: a header row, texts, numbers, a date and a boolean,
// and a second sheet. With constant memory the texts are stored inline instead of shared.
QString writeWorkbook(const TestFolder& dir, const QString& name, bool constantMemory) {
    const QString path = dir.file(name);
    // Zero-initialising the options leaves every field that is not set below at zero.
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? 1 : 0;
    options.tmpdir = nullptr;
    // file keeps the UTF-8 bytes alive while workbook_new_opt uses the pointer.
    const QByteArray file = path.toUtf8();
    lxw_workbook* book = workbook_new_opt(file.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "商品");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy/m/d");
    lxw_format* stamp = workbook_add_format(book);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm:ss");
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    worksheet_write_string(sheet, 0, 0, "条码", nullptr);
    worksheet_write_string(sheet, 0, 1, "名称规格", nullptr);
    worksheet_write_string(sheet, 0, 2, "进价", nullptr);
    worksheet_write_string(sheet, 1, 0, "6901234567890", nullptr);
    worksheet_write_string(sheet, 1, 1, "可口可乐 330ml", nullptr);
    worksheet_write_number(sheet, 1, 2, 2.5, money);
    // 13800000000 lies beyond the 32-bit int range, yet the case expects the reader to print it as
    // 13800000000, with no exponent and no fraction.
    worksheet_write_number(sheet, 1, 3, 13800000000.0, nullptr);
    // The date has no time part and the stamp has one. The cases expect 2024-03-05 and 2024-03-05
    // 08:30:15, not the cells' own number patterns such as yyyy/m/d.
    lxw_datetime day = {2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(sheet, 1, 4, &day, date);
    lxw_datetime moment = {2024, 3, 5, 8, 30, 15};
    worksheet_write_datetime(sheet, 1, 5, &moment, stamp);
    worksheet_write_boolean(sheet, 1, 6, 1, nullptr);
    // Zero-based row 3 becomes reader row 4, so reader row 3 (zero-based row 2) is left empty
    // above this 60-character text.
    worksheet_write_string(sheet, 3, 1, std::string(60, 'x').c_str(), nullptr);
    // The rich string is written only without constant memory, so RowCount expects 5 rows in that
    // pass and 4 in the other.
    if (!constantMemory) {
        lxw_rich_string_tuple first = {bold, const_cast<char*>("红")};
        lxw_rich_string_tuple second = {nullptr, const_cast<char*>("茶")};
        lxw_rich_string_tuple* parts[] = {&first, &second, nullptr};
        worksheet_write_rich_string(sheet, 4, 0, parts, nullptr);
    }
    lxw_worksheet* other = workbook_add_worksheet(book, "客户");
    worksheet_write_string(other, 0, 0, "张三", nullptr);
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return path;
}

}  // namespace

TEST(CSheetReader, ReadsAnXlsxWorkbookCellByCell) {
    TestFolder dir;
    // Both passes write the same file name, so the second pass overwrites the first workbook.
    for (bool constantMemory : {false, true}) {
        CSheetReader sheet;
        ASSERT_TRUE(sheet.Open(writeWorkbook(dir, "import.xlsx", constantMemory)))
            << sheet.ErrorText().toStdString();
        EXPECT_EQ(sheet.SheetNames(), QStringList({"商品", "客户"}));
        struct Case {
            int row, column;
            QString text;
        };
        const Case cases[] = {
            {1, 1, "条码"},
            {1, 2, "名称规格"},
            {2, 1, "6901234567890"},
            {2, 2, "可口可乐 330ml"},
            {2, 3, "2.5"},
            {2, 4, "13800000000"},
            {2, 5, "2024-03-05"},
            {2, 6, "2024-03-05 08:30:15"},
            {2, 7, "TRUE"},
            {3, 1, ""},  // an empty row
            {9, 9, ""},  // outside the sheet
            {0, 1, ""},
        };
        for (const Case& c : cases)
            EXPECT_EQ(sheet.CellText(c.row, c.column), c.text) << c.row << ',' << c.column;
        if (!constantMemory) {
            EXPECT_EQ(sheet.CellText(5, 1), "红茶");  // a text of two differently styled runs
        }
        EXPECT_EQ(sheet.RowCount(), constantMemory ? 4 : 5);
        EXPECT_EQ(sheet.ColumnCount(), 7);

        // In this sheet GetRangeCellText returns 50 of the 60 characters. GetRangeCellTextEx with
        // 0 returns all 60, and with 4 returns the first four characters of 可口可乐 330ml.
        EXPECT_EQ(GetRangeCellText(sheet, 4, 2), QString(50, 'x'));
        EXPECT_EQ(GetRangeCellTextEx(sheet, 4, 2, 0), QString(60, 'x'));
        EXPECT_EQ(GetRangeCellTextEx(sheet, 2, 2, 4), "可口可乐");

        CSheetReader second;
        // Index 1 opens the second sheet. Index 2 lies past the two sheets, so Open fails and sets
        // an error text.
        ASSERT_TRUE(second.Open(dir.file("import.xlsx"), 1));
        EXPECT_EQ(second.CellText(1, 1), "张三");
        EXPECT_FALSE(second.Open(dir.file("import.xlsx"), 2));
        EXPECT_FALSE(second.ErrorText().isEmpty());
    }
}

TEST(CSheetReader, FilesThatAreNoSpreadsheetAreRefused) {
    TestFolder dir;
    // Each file carries a spreadsheet extension but holds content that is no readable workbook:
    // plain text, a short leading byte sequence followed by zeros, or a few leading bytes followed
    // by zeros. missing.xlsx is never written.
    ASSERT_TRUE(dir.write("notes.xlsx", "just some text"));
    ASSERT_TRUE(dir.write("broken.xls",
                          QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(600, '\0')));
    ASSERT_TRUE(dir.write("empty.zip.xlsx", QByteArray("PK\x03\x04") + QByteArray(40, '\0')));
    for (const char* name : {"notes.xlsx", "broken.xls", "empty.zip.xlsx", "missing.xlsx"}) {
        CSheetReader sheet;
        EXPECT_FALSE(sheet.Open(dir.file(name))) << name;
        EXPECT_FALSE(sheet.ErrorText().isEmpty()) << name;
        // After a failed Open, cell reads are expected to return empty text, both directly and
        // through the helper.
        EXPECT_EQ(sheet.CellText(1, 1), "");
        EXPECT_EQ(GetRangeCellText(sheet, 1, 1), "");
    }
}

namespace {

QString fixture(const char* name) {
    // TQB_TEST_DATA_DIR stands next to a literal inside QStringLiteral, so it has to be a string
    // literal, and the path is joined at compile time.
    return QStringLiteral(TQB_TEST_DATA_DIR "/sheets/") + QString::fromUtf8(name);
}

}  // namespace

// Workbooks saved by LibreOffice with the second sheet active, its data starting at C3, formula
// results of every type and booleans: both formats read the same.
TEST(CSheetReader, ReadsWhatLibreOfficeSaved) {
    // Both fixture formats are held to the same cases, and SCOPED_TRACE names the file in every
    // failure.
    for (const char* name : {"lo-book.xls", "lo-book.xlsx"}) {
        SCOPED_TRACE(name);
        CSheetReader sheet;
        ASSERT_TRUE(sheet.Open(fixture(name))) << sheet.ErrorText().toStdString();
        EXPECT_EQ(sheet.SheetNames(), QStringList({"说明", "商品"}));
        // With no index, Open picks sheet 1, the active one.
        EXPECT_EQ(sheet.SheetIndex(), 1);
        EXPECT_EQ(sheet.FirstRow(), 3);
        EXPECT_EQ(sheet.FirstColumn(), 3);
        // The data spans C3 to J5. RowCount 5 and ColumnCount 10 are therefore the last used row
        // and column, not the 3 rows and 8 columns actually in use.
        EXPECT_EQ(sheet.RowCount(), 5);
        EXPECT_EQ(sheet.ColumnCount(), 10);
        struct Case {
            int row, column;
            const char* text;
        };
        const Case cases[] = {
            {3, 3, "品名及规格"},
            {3, 10, "毛利率"},
            {4, 3, "可口可乐 330ml"},
            {4, 4, "06901234567890"},  // a text of digits keeps its leading zero
            {4, 5, "2.5"},
            {4, 6, "3"},                     // =E4*1.2
            {4, 7, "可口可乐 330ml（箱）"},  // a formula giving a text
            {4, 8, "TRUE"},
            {4, 9, "2024-03-05"},  // =DATE(2024,3,5) shown as a date
            {4, 10, "0.2"},
            {5, 4, "0012"},
            {5, 5, "0"},
            {5, 6, "0"},
            {5, 7, "TRUE"},  // =1=1
            {5, 8, "FALSE"},
            {5, 9, ""},
            {5, 10, ""},  // #DIV/0!
            {2, 3, ""},
        };
        for (const Case& c : cases)
            EXPECT_EQ(sheet.CellText(c.row, c.column), QString::fromUtf8(c.text))
                << c.row << ',' << c.column;

        CSheetReader first;
        // An explicit index 0 overrides the active sheet.
        ASSERT_TRUE(first.Open(fixture(name), 0));
        EXPECT_EQ(first.SheetIndex(), 0);
        EXPECT_EQ(first.CellText(1, 1), "第一页");
        EXPECT_EQ(first.FirstRow(), 1);
        EXPECT_EQ(first.RowCount(), 1);
    }
}

TEST(CSheetReader, ReadsAnXlsWrittenByXlwt) {
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(fixture("xlwt-book.xls"))) << sheet.ErrorText().toStdString();
    // Here too, with no index, the reader opens sheet 1.
    EXPECT_EQ(sheet.SheetIndex(), 1);
    EXPECT_EQ(sheet.CellText(1, 1), "客户名称");
    EXPECT_EQ(sheet.CellText(2, 3), "02012345678");
    EXPECT_EQ(sheet.CellText(2, 4), "13800000000");
    EXPECT_EQ(sheet.CellText(2, 5), "1250.5");
    EXPECT_EQ(sheet.CellText(2, 6), "TRUE");
    EXPECT_EQ(sheet.CellText(3, 6), "FALSE");
    EXPECT_EQ(sheet.CellText(3, 5), "0");
    EXPECT_EQ(sheet.CellText(3, 2), "");
    // xlwt stores no result for its formula (it is left to be calculated on opening).
    EXPECT_EQ(sheet.CellText(2, 7), "");
    EXPECT_EQ(sheet.CellText(3, 7), "FALSE");  // 0 in a boolean format
    EXPECT_EQ(sheet.FirstRow(), 1);
    EXPECT_EQ(sheet.FirstColumn(), 1);
    // The data starts at A1, so the counts equal the used extent: 3 rows and 7 columns.
    EXPECT_EQ(sheet.ColumnCount(), 7);
    EXPECT_EQ(sheet.RowCount(), 3);

    CSheetReader first;
    ASSERT_TRUE(first.Open(fixture("xlwt-book.xls"), 0));
    EXPECT_EQ(first.CellText(2, 1), "2024-03-05");
    EXPECT_EQ(first.CellText(3, 1), "2024-03-05 08:30:15");

    CSheetReader longTexts;
    ASSERT_TRUE(longTexts.Open(fixture("long-texts.xls")));
    // One cell holds 5000 copies of a single character and another holds a 9000-character text.
    // Both must come back whole, and the cell after them must still read correctly.
    EXPECT_EQ(longTexts.CellText(1, 1), QString(5000, QChar(0x8D27)));
    EXPECT_EQ(longTexts.CellText(2, 1), QStringLiteral("ab").repeated(4500));
    EXPECT_EQ(longTexts.CellText(3, 1), "尾");
}

// References beyond the format's limits are not read, so a one-cell file cannot make the
// sheet two billion rows long.
TEST(CSheetReader, ReferencesBeyondTheLimitsAreNotRead) {
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(fixture("huge-ref.xlsx"))) << sheet.ErrorText().toStdString();
    EXPECT_EQ(sheet.CellText(1, 1), "名称");
    EXPECT_EQ(sheet.CellText(2, 2), "7");
    // Only the cells inside the limits count, so the sheet stays 2 rows by 2 columns.
    EXPECT_EQ(sheet.RowCount(), 2);
    EXPECT_EQ(sheet.ColumnCount(), 2);

    // An .xls whose dimension records claim two billion rows, or the format's whole height,
    // is read up to its last cell.
    for (const char* name : {"huge-dim.xls", "tall-dim.xls"}) {
        CSheetReader claimed;
        ASSERT_TRUE(claimed.Open(fixture(name))) << claimed.ErrorText().toStdString();
        EXPECT_EQ(claimed.RowCount(), 3) << name;
        EXPECT_EQ(claimed.ColumnCount(), 7) << name;
        EXPECT_EQ(claimed.CellText(2, 5), "1250.5") << name;
    }
}

// Damaged copies of the fixtures (a few bytes changed at random, the same each run) are read
// or refused, never read beyond their data (the sanitizers watch).
TEST(CSheetReader, DamagedFilesAreReadOrRefusedSafely) {
    TestFolder dir;
    // A fixed seed makes the same damaged copies on every run, so a failure can be reproduced.
    // next() advances the state and returns it without its low 8 bits.
    quint32 seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const char* name : {"lo-book.xls", "xlwt-book.xls", "lo-book.xlsx"}) {
        QFile f(fixture(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        for (int i = 0; i < 300; ++i) {
            QByteArray bytes = original;
            // Each copy gets between 1 and 8 overwritten bytes. Their positions are taken modulo
            // the file size, so they always land inside the data.
            const int flips = 1 + int(next() % 8);
            for (int k = 0; k < flips; ++k) bytes[qsizetype(next() % bytes.size())] = char(next());
            // Every copy reuses the name damaged and overwrites the previous one.
            ASSERT_TRUE(dir.write("damaged", bytes));
            CSheetReader sheet;
            if (sheet.Open(dir.file("damaged"))) {
                // An opened damaged file may report any size up to the xlsx grid limits of 1048576
                // rows and 16384 columns, but never more.
                EXPECT_LE(sheet.RowCount(), 1048576);
                EXPECT_LE(sheet.ColumnCount(), 16384);
            } else {
                EXPECT_FALSE(sheet.ErrorText().isEmpty());
            }
        }
    }
}
