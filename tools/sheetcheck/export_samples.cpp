// Writes one sample of each kind of list export into the folder given, through the same writer
// the export commands use: the two grid layouts with their totals, a result set and a list.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

#include "CSheetWriter.h"
#include "CppSQLite3DB.h"

namespace {

// Prints the path with "written" or the error, and passes the result on so main can combine the
// four writes.
bool report(const QString& path, bool written, const QString& error) {
    std::printf("%s %s\n", qPrintable(path), written ? "written" : qPrintable(error));
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_samples <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates the folder and any missing parents; stops with exit code 1 if it cannot.
    if (!out.mkpath(QStringLiteral("."))) return 1;
    // &= runs every write even after one fails; ok stays true only if all four succeed.
    bool ok = true;
    QString error;

    CSheetWriter::GridTable stats;
    // Splitting leaves empty entries after 进货 and 销售, so the first header row has 8 entries, one
    // per column, as kinds and each row do. header2 holds the four names under the last four
    // columns. The rows cover thousands separators, a comma inside a name and a code with leading
    // zeros.
    stats.header = QStringLiteral("行号,商品条码,品名及规格,单位,进货,,销售,").split(u',');
    stats.header2 = QStringLiteral("数量,进货总额,数量,销售总额").split(u',');
    stats.kinds = QStringLiteral("1,0,-1,6,6,6,6,6").split(u',');
    stats.rows = {{"", "06901234567890", "可口可乐 330ml", "瓶", "1,200", "1,234.50", "3", "15.00"},
                  {"", "0012", "雪碧, 大瓶", "箱", "0", "0.00", "1.5", "7.50"}};
    stats.layout = 1;
    stats.firstRowOffset = 2;
    stats.hasTotals = true;
    stats.totals = {"", "", "", "", "1,200", "1,234.50", "4.5", "22.50"};
    const QString grid1 = out.filePath(QStringLiteral("grid-layout1.xlsx"));
    ok &= report(grid1, CSheetWriter::WriteGridTable(grid1, stats, &error), error);

    // Ten columns, with six second-row names under the last six. Empty total cells sit under the
    // price columns.
    CSheetWriter::GridTable details;
    details.header = QStringLiteral("行号,日期,客户,业务,进货,,,销售,,").split(u',');
    details.header2 = QStringLiteral("数量,进货价,进货总额,数量,销售价,销售总额").split(u',');
    details.kinds = QStringLiteral("1,0,-1,-1,6,6,6,6,6,6").split(u',');
    details.rows = {{"", "2024-03-05", "张三", "进货", "10", "2.50", "25.00", "0", "0", "0"},
                    {"", "2024-03-06", "李四", "销售", "0", "0", "0", "4", "3.20", "12.80"}};
    details.layout = 2;
    details.firstRowOffset = 2;
    details.hasTotals = true;
    details.totals = {"", "", "", "", "10", "", "25.00", "4", "", "12.80"};
    const QString grid2 = out.filePath(QStringLiteral("grid-layout2.xlsx"));
    ok &= report(grid2, CSheetWriter::WriteGridTable(grid2, details, &error), error);

    // An in-memory database. The second row has a null unit, a negative stock and 1e6, testing how
    // those cells are written.
    CppSQLite3DB db;
    db.open(QStringLiteral(":memory:"));
    db.execDML(
        QStringLiteral("create table Product(productName text, productCode text,"
                       " unit text, curStock real, inPrice real, outPrice real)"));
    db.execDML(QStringLiteral(
        "insert into Product values('可口可乐 330ml', '06901234567890', '瓶', 12, 2.5, 3.5)"));
    db.execDML(QStringLiteral("insert into Product values('0012', '0012', null, -1.25, 0, 1e6)"));
    const QString query = out.filePath(QStringLiteral("query.xlsx"));
    ok &= report(
        query,
        CSheetWriter::WriteQueryTable(
            query, db.execQuery(QStringLiteral("select * from Product order by rowid")),
            QStringLiteral("品名及规格（必填）,商品条码,单位,库存数量,最近进货价,销售价")
                .split(u','),
            QStringLiteral("productName,productCode,unit,curStock,inPrice,outPrice").split(u','),
            QStringLiteral("-1,-1,-1,6,6,6").split(u','), &error),
        error);

    // The rows include cells starting with an apostrophe, a bare apostrophe, a pipe, a currency
    // sign and the text "abc" in a column whose kind is 6.
    const QString list = out.filePath(QStringLiteral("list.xlsx"));
    ok &= report(
        list,
        CSheetWriter::WriteListTable(
            list,
            QStringLiteral("品名及规格(必填),商品条码,单位,库存数量,最近进货价,销售价,失败原因")
                .split(u','),
            {{"'可乐|大瓶", "0012", "瓶", "1,200", "￥2.50", "abc", "未知错误"},
             {"'", "13800000000", "", "0", "0", "0", "品名规格为空"}},
            QStringLiteral("-1,-1,-1,6,6,6,-1").split(u','), &error),
        error);
    // Exit code 0 only when all four files were written.
    return ok ? 0 : 1;
}
