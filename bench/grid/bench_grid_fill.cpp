// Fills a CSpreadGrid with 10,000 entry rows the way the record list loads them (a check box,
// row number, date, project, amount, customer, two buttons and the hidden id per row) and
// scrolls through them page by page, each step painted. Prints the times in milliseconds.
//
//   bench_grid_fill [rows] [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CGridUtil.h"
#include "CSpreadGrid.h"

namespace {

// Sets the grid up as the record list does: nine columns, 13 rows to start, 25-pixel rows with row
// 0 at zero height, and column widths spread by fraction over columns 0 to 9, with 0 for the row
// header and for column 9, the hidden id.
void SetUpLikeTheRecordList(CSpreadGrid* grid) {
    CGridUtil::StyleGrid(grid, true, false);
    grid->SetRowUserResize(-1, 2);
    grid->SetColUserResize(-1, 2);
    grid->SetMaxCols(9);
    grid->SetMaxRows(13);
    grid->SetRowHeightInPixels(-1, 25);
    grid->SetRowHeightInPixels(0, 0);
    grid->SetRowHeaderCols(1);
    grid->SetColHeaderRows(1);
    grid->SetScrollBarColor(0xEBEBEB, 0xEBEBEB);
    grid->SetColor(-1, -1, 0xF0F0F0, 0);
    CSpreadGridCellType t;
    // One cell-type object serves several columns: column 3 must take its copy before t is set up
    // again for columns 4 and 6.
    grid->SetCellType(2, -1, *grid->SetTypeStaticText(&t, 76));
    grid->SetCellType(3, -1, t);
    grid->SetCellType(4, -1, *grid->SetTypeStaticText(&t, 73));
    grid->SetCellType(6, -1, t);
    grid->SetCellType(5, -1, *grid->SetTypeCurrencyEx(&t, 0x10C20000, 2, -1e18, 1e18, true));
    const double fractions[] = {0, 0.05, 0.05, 0.16, 0.20, 0.16, -1, 0.09, 0.09, 0};
    CGridUtil::SetGridColWidths(grid, grid->width(), 10, fractions);
}

// Gives the milliseconds to clear the grid, write every row and paint the first screen. The three
// cell types are built before the timer starts, so only filling and painting are timed.
double FillOnce(CSpreadGrid* grid, int rows) {
    CSpreadGridCellType check, edit, remove;
    grid->SetTypeCheckBox(&check, 0x200000, QString());
    const CSpreadGridCellType::ButtonColors colors{0xECECEC, 0xFFEBE1, 0xFFEBE1, 0xECECEC,
                                                   0xD4601C};
    grid->SetTypeButton(&edit, 0x200000, QStringLiteral("修改"), {}, {}, 0, 2, &colors);
    grid->SetTypeButton(&remove, 0x8000, QStringLiteral("删除"), {}, {}, 0, 2, &colors);

    QElapsedTimer timer;
    timer.start();
    grid->ClearRange(1, 1, grid->GetMaxCols(), grid->GetMaxRows());
    int gridRows = grid->GetMaxRows();
    for (int r = 1; r <= rows; ++r) {
        // Grows the grid only when a row passes the current maximum: from the 13 rows of the
        // setup, a first fill of 10,000 rows calls SetMaxRows 9,987 times, once per row.
        if (r > gridRows) {
            gridRows = r;
            grid->SetMaxRows(gridRows);
        }
        grid->SetCellType(1, r, check);
        grid->SetCellText(2, r, QString::asprintf("%d", r));
        grid->SetCellText(3, r, QString::asprintf("2012-%02d-%02d", 1 + r % 12, 1 + r % 28));
        grid->SetCellText(4, r, QStringLiteral("卖货收款"));
        grid->SetCellText(5, r, QString::number(r * 13.57, 'f', 2));
        grid->SetCellText(6, r, QStringLiteral("零售客户"));
        grid->SetCellType(7, r, edit);
        grid->SetCellType(8, r, remove);
        grid->SetCellText(9, r, QString::number(r));
    }
    grid->SetActiveCell(0, 0);
    grid->ShowCell(0, 0, 0);
    // Pending layout and update events run first, so the forced repaint inside the timed span
    // paints the filled grid.
    QApplication::processEvents();
    grid->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Moves the scroll bar one page at a time, painting each step, and passes the number of steps out
// through steps. With minimum 0, maximum 100 and page 40, the values 0, 40 and 80 are painted: 3
// steps. qMax keeps a zero page step from looping forever.
double ScrollThrough(CSpreadGrid* grid, int* steps) {
    QScrollBar* bar = grid->verticalScrollBar();
    const int page = qMax(1, bar->pageStep());
    QElapsedTimer timer;
    timer.start();
    int n = 0;
    for (int v = bar->minimum(); v <= bar->maximum(); v += page, ++n) {
        bar->setValue(v);
        grid->viewport()->repaint();
    }
    *steps = n;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes the vector by copy so sorting leaves the caller's order alone; with an even count it gives
// the upper middle value, index 2 of 4. The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument reads as 0 and is raised to 1, so there is always at least one row
    // and one run.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    std::vector<double> firstFill, refill, scroll;
    int steps = 0;
    // Each run builds a fresh grid, so every first fill starts from the same set-up state.
    for (int run = 0; run < runs; ++run) {
        CSpreadGrid grid;
        grid.resize(800, 520);
        grid.show();
        QApplication::processEvents();
        SetUpLikeTheRecordList(&grid);
        firstFill.push_back(FillOnce(&grid, rows));
        refill.push_back(FillOnce(&grid, rows));  // a reload into a grid that has the rows
        scroll.push_back(ScrollThrough(&grid, &steps));
    }
    std::printf("rows %d, runs %d\n", rows, runs);
    std::printf("fill into a new grid:     median %.1f ms (min %.1f, max %.1f)\n",
                Median(firstFill), *std::min_element(firstFill.begin(), firstFill.end()),
                *std::max_element(firstFill.begin(), firstFill.end()));
    std::printf("reload into the same grid: median %.1f ms (min %.1f, max %.1f)\n", Median(refill),
                *std::min_element(refill.begin(), refill.end()),
                *std::max_element(refill.begin(), refill.end()));
    // steps comes from the last run only; max keeps the division defined when no step was painted.
    const double perPage = Median(scroll) / std::max(1, steps);
    std::printf("scroll: %d pages painted, %.2f ms a page\n", steps, perPage);
    return 0;
}
