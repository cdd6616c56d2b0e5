/*
 * Tests CSheetWriter's static helpers: how column-kind entries map to kinds, how default export
 * names are built, and how grid, query and list tables are written to xlsx files. Each written
 * file is checked twice. CSheetReader reads back the cell text, and the worksheet XML, taken out
 * of the zip with libzip, shows whether a cell was stored as a number, as text or not at all, and
 * which merges and column widths were written. The last tests check that a save replaces an old
 * file whole, and that a failed save leaves it untouched with no temporary file behind.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <zip.h>

#include <sys/resource.h>

#include <csignal>

#include "CSheetReader.h"
#include "CSheetWriter.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "TestFolder.h"

namespace {

// The XML of the one worksheet of a written file.
QByteArray sheetXml(const QString& path) {
    // Returns an empty array when the file is no zip or lacks xl/worksheets/sheet1.xml. In that
    // case every cellType check reports no cell.
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) return {};
    QByteArray data;
    zip_stat_t st;
    // The entry's size from zip_stat sizes the buffer before the read.
    if (zip_stat(zip, "xl/worksheets/sheet1.xml", 0, &st) == 0) {
        zip_file_t* f = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0);
        data.resize(qsizetype(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // zip_discard closes the archive without writing anything back to it.
    zip_discard(zip);
    return data;
}

// "n" for a number cell, "s" for a text, "" when the sheet holds no value there (a cell that
// only carries a border is empty).
QString cellType(const QByteArray& xml, const QString& ref) {
    // Matches the first <c> element whose r attribute equals ref and captures its other
    // attributes. The refs used here are plain letters and digits, so they need no escaping in the
    // pattern.
    const QRegularExpression re(QStringLiteral("<c r=\"%1\"([^>]*)>").arg(ref));
    const auto m = re.match(QString::fromUtf8(xml));
    if (!m.hasMatch()) return QString();
    const QString attrs = m.captured(1);
    // A self-closed element leaves '/' at the end of the capture, and it has no value child.
    if (attrs.endsWith(u'/')) return QString();
    // Shared, formula-string and inline strings all count as text. Every other cell with content
    // reports n.
    if (attrs.contains(QLatin1String("t=\"s\"")) || attrs.contains(QLatin1String("t=\"str\"")) ||
        attrs.contains(QLatin1String("t=\"inlineStr\"")))
        return QStringLiteral("s");
    return QStringLiteral("n");
}

struct Expect {
    const char* ref;
    int row, column;
    const char* text;
    const char* type;  // "n", "s" or "" (no cell)
};

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test carries on after
// a failed Open.
void checkCells(const QString& path, std::initializer_list<Expect> cells) {
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path)) << sheet.ErrorText().toStdString();
    const QByteArray xml = sheetXml(path);
    for (const Expect& e : cells) {
        EXPECT_EQ(sheet.CellText(e.row, e.column), QString::fromUtf8(e.text)) << e.ref;
        EXPECT_EQ(cellType(xml, QLatin1String(e.ref)), QLatin1String(e.type)) << e.ref;
    }
}

// Splits on every comma and keeps empty fields, so 进货,,销售, gives four entries, two of them empty.
QStringList split(const char* text) { return QString::fromUtf8(text).split(u','); }

}  // namespace

TEST(CSheetWriter, KindsOfTheColumns) {
    using K = CSheetWriter::ColumnKind;
    struct Case {
        const char* entry;
        bool rowNumbers;
        K kind;
    } cases[] = {
        {"0", true, K::Text},     {"-1", true, K::Text},   {"1", true, K::RowNumber},
        {"1", false, K::Text},    {"2", false, K::Number}, {"6", true, K::Number},
        {" 6", false, K::Number}, {"", false, K::Text},    {"x", false, K::Text},
    };
    // Per the cases, 1 means RowNumber only when rowNumbers is true and Text otherwise. 2 and 6
    // give Number, even with a leading space. 0, -1, an empty entry and a non-number give Text.
    for (const Case& c : cases)
        EXPECT_EQ(CSheetWriter::KindOf(QString::fromUtf8(c.entry), c.rowNumbers), c.kind)
            << c.entry;
    // KindsOf pads to the column count with Text: two entries for three columns give Number, Text,
    // Text.
    EXPECT_EQ(CSheetWriter::KindsOf(split("6,-1"), 3, false),
              QList<K>({K::Number, K::Text, K::Text}));
}

TEST(CSheetWriter, DefaultFileNames) {
    struct Case {
        const char* title;
        const char* time;
        const char* name;
    } cases[] = {
        {"商品资料", "2012-05-06 13:45:12", "商品资料_20120506134512.xlsx"},
        {"进出 统计-1", "2012-05-06 13:45:12", "进出统计1_20120506134512.xlsx"},
        {"可乐/雪碧资料", "2024-01-02 03:04:05", "可乐雪碧资料_20240102030405.xlsx"},
        {"导入失败的客户", "2024-12-31 23:59:59", "导入失败的客户_20241231235959.xlsx"},
        {"", "2024-12-31 23:59:59", "_20241231235959.xlsx"},
    };
    // Per the cases, spaces, hyphens and slashes are dropped from the title, and the time's digits
    // follow an underscore. An empty title leaves the name starting with that underscore.
    for (const Case& c : cases)
        EXPECT_EQ(
            CSheetWriter::DefaultFileName(QString::fromUtf8(c.title), QString::fromUtf8(c.time)),
            QString::fromUtf8(c.name));
}

// The product purchase and sale statistics: two header rows with merges, a row-number column,
// a barcode column that stays text, numeric columns, the totals row.
TEST(CSheetWriter, GridTableWithATwoRowHeader) {
    TestFolder dir;
    // Both layouts put the data after the two header rows (firstRowOffset 2, so data starts at row
    // 3), with the totals row labelled 合计 after it.
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        CSheetWriter::GridTable t;
        if (layout == 1) {
            t.header = split("行号,商品条码,品名及规格,单位,进货,,销售,");
            t.header2 = split("数量,进货总额,数量,销售总额");
            // Column A holds row numbers, B and C are text, and D to H are numeric.
            t.kinds = split("1,0,-1,6,6,6,6,6");
            // In numeric columns, separators and currency signs are dropped: 1,234.50 is stored as
            // 1234.5 and $45.00 as 45.
            t.rows = {QStringList{"1", "06901234567890", "可乐 330ml", "瓶", "12", "1,234.50", "3",
                                  "$45.00"},
                      QStringList{"2", "0012", "雪碧", "箱", "0", "0", "1.5", "￥7.5"}};
            // Column D is numeric but holds a unit here: a text that is no number stays text.
        } else {
            t.header = split("行号,日期,客户,业务,进货,,,销售,,");
            t.header2 = split("数量,进货价,进货总额,数量,销售价,销售总额");
            t.kinds = split("1,0,-1,-1,6,6,6,6,6,6");
            t.rows = {split("1,2024-03-05,张三,进货,10,2.5,25,0,0,0")};
        }
        t.layout = layout;
        t.firstRowOffset = 2;
        t.hasTotals = true;
        // Empty totals fields write no cell, which is why F4 is checked as absent in layout 2.
        t.totals = layout == 1 ? QStringList{"", "", "", "", "12", "1,234.50", "4.5", "52.5"}
                               : split(",,,,10,,25,0,,0");
        const QString path = dir.file(QStringLiteral("grid%1.xlsx").arg(layout));
        QString error;
        ASSERT_TRUE(CSheetWriter::WriteGridTable(path, t, &error)) << error.toStdString();

        const QByteArray xml = sheetXml(path);
        if (layout == 1) {
            checkCells(path, {
                                 {"A1", 1, 1, "行号", "s"},
                                 {"E1", 1, 5, "进货", "s"},
                                 {"G1", 1, 7, "销售", "s"},
                                 {"E2", 2, 5, "数量", "s"},
                                 {"H2", 2, 8, "销售总额", "s"},
                                 {"A3", 3, 1, "1", "n"},
                                 {"B3", 3, 2, "06901234567890", "s"},
                                 {"C3", 3, 3, "可乐 330ml", "s"},
                                 {"D3", 3, 4, "瓶", "s"},
                                 {"E3", 3, 5, "12", "n"},
                                 {"F3", 3, 6, "1234.5", "n"},
                                 {"H3", 3, 8, "45", "n"},
                                 {"A4", 4, 1, "2", "n"},
                                 {"B4", 4, 2, "0012", "s"},
                                 {"H4", 4, 8, "7.5", "n"},
                                 {"A5", 5, 1, "合计", "s"},
                                 {"E5", 5, 5, "12", "n"},
                                 {"F5", 5, 6, "1234.5", "n"},
                                 {"H5", 5, 8, "52.5", "n"},
                             });
            // A caption followed by empty captions merges across, as 进货 does over E1:F1. The
            // columns before the second-row captions merge down, as A1:A2 does.
            for (const char* merge : {"A1:A2", "B1:B2", "C1:C2", "D1:D2", "E1:F1", "G1:H1"})
                EXPECT_TRUE(xml.contains(QByteArray("<mergeCell ref=\"") + merge + "\"/>"))
                    << merge;
        } else {
            checkCells(path, {
                                 {"B3", 3, 2, "2024-03-05", "s"},
                                 {"E3", 3, 5, "10", "n"},
                                 {"F3", 3, 6, "2.5", "n"},
                                 {"A4", 4, 1, "合计", "s"},
                                 {"G4", 4, 7, "25", "n"},
                                 {"F4", 4, 6, "", ""},
                             });
            for (const char* merge : {"A1:A2", "D1:D2", "E1:G1", "H1:J1"})
                EXPECT_TRUE(xml.contains(QByteArray("<mergeCell ref=\"") + merge + "\"/>"))
                    << merge;
        }
        // Every column 15 wide and centred.
        EXPECT_TRUE(xml.contains("<col min=\"1\" max=\"16384\" width=\"15.7109375\""));
    }
}

TEST(CSheetWriter, GridTableWithOneHeaderRowAndNoData) {
    TestFolder dir;
    CSheetWriter::GridTable t;
    t.header = split("行号,品名");
    t.header2 = split("数量,金额");
    t.kinds = split("1");  // shorter than the captions: the rest is text
    // Layout 0 writes one header row, so header2 is left out and no merges appear. With offset 1
    // the totals land on row 2, and the 5 meant for column E is dropped because only two columns
    // exist.
    t.layout = 0;
    t.firstRowOffset = 1;
    t.hasTotals = true;
    t.totals = split(",,,,5,6");
    const QString path = dir.file(QStringLiteral("one.xlsx"));
    ASSERT_TRUE(CSheetWriter::WriteGridTable(path, t, nullptr));
    checkCells(path, {{"A1", 1, 1, "行号", "s"},
                      {"E2", 2, 5, "", ""},
                      {"A2", 2, 1, "合计", "s"},
                      {"E1", 1, 5, "", ""}});
    EXPECT_FALSE(sheetXml(path).contains("mergeCell"));
}

// The products page: texts stay texts whatever they look like, numeric columns are numbers
// whether the database holds them as numbers or as texts.
TEST(CSheetWriter, QueryTable) {
    TestFolder dir;
    CppSQLite3DB db;
    db.open(dir.file(QStringLiteral("data.info")));
    // inPrice has no declared type, so SQLite keeps '2.500000' and 'abc' as text. The export must
    // still write the first as the number 2.5 and keep abc as text.
    db.execDML(QStringLiteral(
        "create table Product(productName text, productCode text, unit text, curStock real,"
        " inPrice, outPrice real)"));
    db.execDML(
        QStringLiteral("insert into Product values('可乐, 大瓶 $2', '0012', '瓶', 12, "
                       "'2.500000', 3.5)"));
    // '=1+1' must stay plain text rather than become a formula, and each null gives no cell.
    db.execDML(QStringLiteral(
        "insert into Product values('=1+1', '13800000000', null, -1.25, 'abc', null)"));
    const QString path = dir.file(QStringLiteral("products.xlsx"));
    QString error;
    // noSuchField names no result column, so column G gets only its header.
    ASSERT_TRUE(CSheetWriter::WriteQueryTable(
        path, db.execQuery(QStringLiteral("select * from Product order by rowid")),
        split("品名及规格（必填）,商品条码,单位,库存数量,最近进货价,销售价,备注"),
        split("productName,productCode,unit,curStock,inPrice,outPrice,noSuchField"),
        split("-1,-1,-1,6,6,6,-1"), &error))
        << error.toStdString();
    checkCells(path, {
                         {"A1", 1, 1, "品名及规格（必填）", "s"},
                         {"G1", 1, 7, "备注", "s"},
                         {"A2", 2, 1, "可乐, 大瓶 $2", "s"},
                         {"B2", 2, 2, "0012", "s"},
                         {"D2", 2, 4, "12", "n"},
                         {"E2", 2, 5, "2.5", "n"},
                         {"F2", 2, 6, "3.5", "n"},
                         {"G2", 2, 7, "", ""},
                         {"A3", 3, 1, "=1+1", "s"},
                         {"B3", 3, 2, "13800000000", "s"},
                         {"C3", 3, 3, "", ""},
                         {"D3", 3, 4, "-1.25", "n"},
                         {"E3", 3, 5, "abc", "s"},
                         {"F3", 3, 6, "", ""},
                     });

    // An empty result still gives the header row.
    const QString empty = dir.file(QStringLiteral("empty.xlsx"));
    // where 0 yields no rows, so only the header row is written.
    ASSERT_TRUE(CSheetWriter::WriteQueryTable(
        empty, db.execQuery(QStringLiteral("select * from Product where 0")), split("品名,条码"),
        split("productName,productCode"), split("-1,-1"), nullptr));
    checkCells(empty, {{"A1", 1, 1, "品名", "s"}, {"A2", 2, 1, "", ""}});
}

// The failed rows of an import: fields are taken as given (no splitting on "|", no cut at
// 255 characters, no separators removed from texts); the text mark "'" is not written.
TEST(CSheetWriter, ListTable) {
    TestFolder dir;
    const QString longName(300, u'长');
    // The leading text mark is dropped from 007号|特价 and from 13800000000. The second row has two
    // fields, so its later columns get no cells.
    const QList<QStringList> rows = {
        {QStringLiteral("'007号|特价"), QStringLiteral("0012"), QStringLiteral("瓶"),
         QStringLiteral("1,200"), QStringLiteral("￥2.50"), QStringLiteral("abc"),
         QString::fromUtf8("品名规格为空")},
        {longName, QStringLiteral("'13800000000")},  // a short row
    };
    const QString path = dir.file(QStringLiteral("failed.xlsx"));
    QString error;
    ASSERT_TRUE(CSheetWriter::WriteListTable(
        path, split("品名及规格(必填),商品条码,单位,库存数量,最近进货价,销售价,失败原因"), rows,
        split("-1,-1,-1,6,6,6,-1"), &error))
        << error.toStdString();
    // In numeric columns 1,200 becomes 1200 and ￥2.50 becomes 2.5, while abc stays text.
    checkCells(path, {
                         {"A2", 2, 1, "007号|特价", "s"},
                         {"B2", 2, 2, "0012", "s"},
                         {"D2", 2, 4, "1200", "n"},
                         {"E2", 2, 5, "2.5", "n"},
                         {"F2", 2, 6, "abc", "s"},
                         {"G2", 2, 7, "品名规格为空", "s"},
                         {"B3", 3, 2, "13800000000", "s"},
                         {"C3", 3, 3, "", ""},
                         {"G3", 3, 7, "", ""},
                     });
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path));
    // The 300-character name comes back whole through the reader.
    EXPECT_EQ(sheet.CellText(3, 1), longName);
}

// A new file replaces the old one whole and gets the usual permissions.
TEST(CSheetWriter, SavingOverAnOldFile) {
    TestFolder dir;
    const QString path = dir.file(QStringLiteral("old.xlsx"));
    // A 100000-byte file that is no workbook sits at the target before the save.
    ASSERT_TRUE(dir.write(QStringLiteral("old.xlsx"), QByteArray(100000, 'x')));
    ASSERT_TRUE(
        CSheetWriter::WriteListTable(path, split("名称"), {{QStringLiteral("新")}}, {}, nullptr));
    checkCells(path, {{"A2", 2, 1, "新", "s"}});
    // The group-read bit stands in the check for the usual permissions.
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadGroup);
    // Hidden files are listed too, so exactly one file left means nothing temporary remains beside
    // the result.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A write that fails half-way (here the disk allows no file larger than 2 KB, which holds for
// root too) leaves the old file as it was and no temporary file behind; so does a target that
// cannot be a file.
TEST(CSheetWriter, AFailedSaveKeepsTheOldFile) {
    TestFolder dir;
    const QByteArray old("the old export");
    ASSERT_TRUE(dir.write(QStringLiteral("export.xlsx"), old));
    const QString path = dir.file(QStringLiteral("export.xlsx"));
    QList<QStringList> rows;
    // 2000 rows make the workbook larger than the 2048-byte limit set below.
    for (int i = 0; i < 2000; ++i) rows << QStringList{QStringLiteral("商品%1").arg(i)};

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the file-size limit fails instead of ending the test
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = CSheetWriter::WriteListTable(path, split("名称"), rows, {}, &error);
    // The limit and the handler are restored right after the write, so the checks below and later
    // tests run without the cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    // The old bytes must still be there unchanged.
    EXPECT_EQ(dir.read(QStringLiteral("export.xlsx")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.xlsx")});

    // A directory named folder.xlsx and a path inside a missing folder cannot become files, so
    // each save must fail with an error text.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    for (const QString& target : {dir.file(QStringLiteral("folder.xlsx")),
                                  dir.file(QStringLiteral("missing/export.xlsx"))}) {
        error.clear();
        EXPECT_FALSE(CSheetWriter::WriteListTable(target, split("名称"), rows, {}, &error))
            << target.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // Listing files only leaves out the folder.xlsx directory, so just the old export should
    // remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.xlsx")});
}
