/*
 * Builds a product purchase and sale grid inside a framed page window and checks what the grid
 * reports and draws. SetUp lays out a title and a one-pixel frame around the grid, Build sets the
 * grid's types, header captions, spans, rows and highlight, and only after the window is exposed
 * are the column widths spread over the grid's width. The tests read back captions, cell
 * rectangles and column widths, and the screenshot test saves two pictures and checks one pixel of
 * the highlighted row. Every test gets a fresh window, since SetUp runs before each one.
 */
#include <QApplication>
#include <QImage>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "TestFolder.h"

namespace {

// The product purchase and sale list as the statistics page builds it: a two-row header with
// spanned captions, a tick column, currency columns and a details button per row.
class ProductListGrid : public ::testing::Test {
public:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        // The selector names the object "page", so the background applies to the window alone and
        // not to its child widgets.
        window->setStyleSheet(QStringLiteral("QWidget#page { background: #fafafa; }"));
        window->setObjectName(QStringLiteral("page"));
        // A fixed size fixes the grid's width, which the column-width test and the screenshots
        // depend on.
        window->resize(780, 330);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(10, 10, 10, 10);
        auto* title = new QLabel(QStringLiteral("商品进出统计"), window.get());
        title->setFont(CSpreadGrid::GridFont(14, 700));
        layout->addWidget(title);
        // The page draws a one-pixel frame around its grid.
        auto* frame = new QFrame(window.get());
        frame->setObjectName(QStringLiteral("gridFrame"));
        // Selected by object name, the border rule reaches the frame only and not the grid inside
        // it.
        frame->setStyleSheet(QStringLiteral("QFrame#gridFrame { border: 1px solid #b2b2b2; }"));
        auto* inner = new QVBoxLayout(frame);
        inner->setContentsMargins(1, 1, 1, 1);
        grid = new CSpreadGrid(frame);
        inner->addWidget(grid);
        layout->addWidget(frame);
        Build();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Run after the window is exposed because the grid's width is only final once the layout
        // has placed it; kFractions has one entry for each of the 11 columns 0 to 10.
        CGridUtil::SetGridColWidths(grid, grid->width(), 11, kFractions);
    }
    void TearDown() override { window.reset(); }

    void Build() {
        CGridUtil::StyleGrid(grid, true, false);
        grid->SetShadowColor(0xE6E6E6, 0, 0xB2B2B2, 0xF0F0F0);
        // Header rows are addressed by kHeaderRow1 and kHeaderRow2; data rows start at 1, as the
        // test that finds row 1 directly below both header rows shows.
        grid->SetColHeaderRows(2);
        grid->SetMaxCols(10);
        grid->SetMaxRows(12);
        grid->SetRowUserResize(-1, 2);
        grid->SetColUserResize(-1, 2);
        grid->SetRowHeightInPixels(CSpreadGrid::kHeaderRow1, 23);
        grid->SetRowHeightInPixels(CSpreadGrid::kHeaderRow2, 22);
        grid->SetRowHeightInPixels(-1, 23);
        grid->SetCursor(8, QCursor(Qt::PointingHandCursor));

        // One caption per column 0 to 10; the empty strings sit in cells covered by the spans that
        // start at columns 5, 7 and 9.
        const char* top[] = {"行号", "选择", "商品条码", "品名及规格", "单位", "进货",
                             "",     "销售", "",         "操作",       ""};
        for (int c = 0; c <= 10; ++c)
            grid->SetCellText(c, CSpreadGrid::kHeaderRow1, QString::fromUtf8(top[c]));
        // Second-row captions go only to columns 5 to 8, under the two spanned purchase and sale
        // captions.
        const char* second[] = {"数量", "进货总额", "数量", "销售总额"};
        for (int i = 0; i < 4; ++i)
            grid->SetCellText(5 + i, CSpreadGrid::kHeaderRow2, QString::fromUtf8(second[i]));
        // Arguments are column, row, columns and rows: the rect checks show (0, kHeaderRow1, 1, 2)
        // giving a cell h1 + h2 tall and (5, kHeaderRow1, 2, 1) one w5 + w6 wide.
        for (int c : {0, 1, 2, 3, 4}) grid->AddCellSpan(c, CSpreadGrid::kHeaderRow1, 1, 2);
        grid->AddCellSpan(5, CSpreadGrid::kHeaderRow1, 2, 1);
        grid->AddCellSpan(7, CSpreadGrid::kHeaderRow1, 2, 1);
        grid->AddCellSpan(9, CSpreadGrid::kHeaderRow1, 1, 2);

        CSpreadGridCellType t;
        grid->SetCellType(-1, -1, *grid->SetTypeStaticText(&t, 73));
        grid->SetCellType(2, -1, *grid->SetTypeStaticText(&t, 76));
        grid->SetCellType(4, -1, *grid->SetTypeEdit(&t, 0xA20000, 5, 0, 1));
        // Columns 5 and 7 get narrower bounds than the total columns 6 and 8.
        for (int c : {5, 7})
            grid->SetCellType(
                c, -1,
                *grid->SetTypeCurrencyEx(&t, 0x10C20000, 2, -9999999.9999, 9999999.9999, true));
        for (int c : {6, 8})
            grid->SetCellType(c, -1,
                              *grid->SetTypeCurrencyEx(&t, 0x10C20000, 2, -1e14, 1e14, true));

        struct Row {
            const char* code;
            const char* name;
            const char* unit;
            const char* inQty;
            const char* inMoney;
            const char* outQty;
            const char* outMoney;
        } rows[] = {
            {"6901028075", "红塔山香烟 经典1956", "条", "40", "3720", "31", "3255"},
            {"6920202888", "康师傅红烧牛肉面 五连包", "包", "120", "1380.5", "96", "1420.8"},
            {"6921168509", "农夫山泉 550ml", "瓶", "480", "576", "455", "910"},
            {"6902083886", "娃哈哈AD钙奶 220g×4", "排", "60", "420", "58", "522"},
            {"6923450605", "金龙鱼调和油 5L", "桶", "25", "1537.5", "19", "1387"},
            {"6903148091", "海飞丝洗发水 400ml", "瓶", "18", "594", "11", "451"},
            {"6944839900", "晨光中性笔 0.5mm 黑", "支", "300", "450", "266", "665"},
        };
        // The check box and details button types are built once and assigned to each data row in
        // the loop.
        CSpreadGridCellType check;
        grid->SetTypeCheckBox(&check, 0x200000, QString());
        CSpreadGridCellType details;
        CSpreadGridCellType::ButtonColors colors{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x993300};
        grid->SetTypeButton(&details, 0x8000, QStringLiteral("查看详情"), {}, {}, 0, 2, &colors);
        int r = 1;
        for (const Row& row : rows) {
            grid->SetCellType(1, r, check);
            // Rows 1, 4 and 7 are ticked, since r % 3 == 1 holds only for them.
            grid->SetCellText(1, r, r % 3 == 1 ? "1" : "0");
            grid->SetCellText(2, r, QString::fromUtf8(row.code));
            grid->SetCellText(3, r, QString::fromUtf8(row.name));
            grid->SetCellText(4, r, QString::fromUtf8(row.unit));
            grid->SetCellText(5, r, QString::fromUtf8(row.inQty));
            grid->SetCellText(6, r, QString::fromUtf8(row.inMoney));
            grid->SetCellText(7, r, QString::fromUtf8(row.outQty));
            grid->SetCellText(8, r, QString::fromUtf8(row.outMoney));
            grid->SetCellType(9, r, details);
            // Column 10 holds 101 to 107, one number per data row.
            grid->SetCellText(10, r, QString::number(100 + r));
            ++r;
        }
        // The highlighted row, as the pages paint the row the user picked.
        grid->SetColorRange(1, 3, 10, 3, 0xFFEBE1, 0);
        grid->SetActiveCell(0, 3);
    }

    // Static constexpr members are implicitly inline, so no definition outside the class is
    // needed.
    static constexpr double kFractions[11] = {0.06, 0.05, 0.13, -1,   0.05, 0.08,
                                              0.1,  0.08, 0.1,  0.11, 0};
    std::unique_ptr<QWidget> window;
    CSpreadGrid* grid = nullptr;
};

TEST_F(ProductListGrid, TwoHeaderRowsWithSpans) {
    EXPECT_EQ(grid->GetColHeaderRows(), 2);
    EXPECT_EQ(grid->GetCellData(5, CSpreadGrid::kHeaderRow1), "进货");
    EXPECT_EQ(grid->GetCellData(6, CSpreadGrid::kHeaderRow2), "进货总额");
    EXPECT_EQ(grid->GetCellData(0, 0), "行号");  // row 0 is the first header row

    // Sizes are read back so the rect checks compare against the grid's actual pixels.
    int w5 = 0, w6 = 0, h1 = 0, h2 = 0;
    grid->GetColWidthInPixels(5, &w5);
    grid->GetColWidthInPixels(6, &w6);
    grid->GetRowHeightInPixels(CSpreadGrid::kHeaderRow1, &h1);
    grid->GetRowHeightInPixels(CSpreadGrid::kHeaderRow2, &h2);
    EXPECT_EQ(h1, 23);
    EXPECT_EQ(h2, 22);

    QRect spanned, below, tall, first;
    ASSERT_TRUE(grid->GetCellRect(5, CSpreadGrid::kHeaderRow1, &spanned));
    ASSERT_TRUE(grid->GetCellRect(6, CSpreadGrid::kHeaderRow2, &below));
    ASSERT_TRUE(grid->GetCellRect(0, CSpreadGrid::kHeaderRow1, &tall));
    ASSERT_TRUE(grid->GetCellRect(1, 1, &first));
    EXPECT_EQ(spanned.width(), w5 + w6);  // "进货" over both purchase columns
    EXPECT_EQ(spanned.height(), h1);
    // QRect::bottom() is top() + height() - 1, so the next row starts one pixel below it.
    EXPECT_EQ(below.top(), spanned.bottom() + 1);
    EXPECT_EQ(tall.height(), h1 + h2);  // "行号" over both header rows
    EXPECT_EQ(first.top(), tall.bottom() + 1);

    // A header caption cleared and written again, as the details view resets its filters.
    grid->ClearRange(5, CSpreadGrid::kHeaderRow2, 8, CSpreadGrid::kHeaderRow2);
    // Clearing the second header row leaves the first-row caption over column 5 in place.
    EXPECT_EQ(grid->GetCellData(6, CSpreadGrid::kHeaderRow2), "");
    EXPECT_EQ(grid->GetCellData(5, CSpreadGrid::kHeaderRow1), "进货");

    // Spans that describe no block change nothing.
    EXPECT_FALSE(grid->AddCellSpan(1, 1, -1, -1));
    EXPECT_EQ(grid->rowSpan(0, 1), 1);
    EXPECT_EQ(grid->columnSpan(0, 1), 1);
}

TEST_F(ProductListGrid, ColumnsAreFilledToTheGridsWidth) {
    int sum = 0;
    for (int c = 0; c <= 10; ++c) {
        int w = 0;
        grid->GetColWidthInPixels(c, &w);
        sum += w;
    }
    // The vertical scroll bar's 16 pixels are the only part of the width the columns do not take,
    // and the horizontal bar stays hidden because the columns fit.
    EXPECT_EQ(sum, grid->width() - 16);  // every pixel but the scroll bar's
    EXPECT_EQ(grid->verticalScrollBar()->width(), 16);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
}

TEST_F(ProductListGrid, Screenshot) {
    grid->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->hasFocus(); }, 30000));
    // This first picture is kept for the pixel check after the editing screenshot.
    const QImage shot = window->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = ScreenshotPath(QStringLiteral("spreadgrid_two_row_header.png"));
    ASSERT_TRUE(shot.save(path));

    // The highlighted row carries the selection blue, the ticked box the accent colour.
    // The same grid while the user edits an amount.
    grid->SetActiveCell(6, 5);
    grid->SetEditSel(0, -1);
    // The wait shows that SetEditSel opened a QLineEdit editor in cell (6, 5) and gave it the
    // focus.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 30000));
    ASSERT_TRUE(window->grab().save(ScreenshotPath(QStringLiteral("spreadgrid_editing.png"))));
    // Puts the active cell back on row 3, where Build left it.
    grid->SetActiveCell(0, 3);

    QRect row3;
    grid->GetCellRect(3, 3, &row3);
    // A point 4 pixels left of the right edge and 3 pixels below the top of cell (3, 3), mapped
    // into window coordinates because the shot was grabbed from the window.
    const QPoint inRow = grid->mapTo(window.get(), QPoint(row3.right() - 4, row3.top() + 3));
    // The expected colour has the three bytes of the 0xFFEBE1 given to SetColorRange, in reverse
    // order.
    EXPECT_EQ(shot.pixelColor(inRow), QColor(0xE1, 0xEB, 0xFF));
}

}  // namespace
