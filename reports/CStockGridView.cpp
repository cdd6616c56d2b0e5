/*
 * Keeps a list grid and a one-row totals grid that all movement views share, and fills the list in
 * steps. CreateGrids must run before InitGridFrame and LayoutGrids, which use both grids. A load
 * calls ClearList, then GrowRows, then FillList with a row writer. CSteppedFill calls back for
 * each step, and FillRows writes that many rows through the writer. m_nFilled and m_nWritten
 * record how far the fill got, so that FinishFill, ClearList and HighlightRow work on the rows
 * really written.
 */
#include "CStockGridView.h"

#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "CSpreadGridModel.h"
#include "CSteppedFill.h"
#include "StockViewKit.h"

using namespace StockViewKit;

namespace {

// A fill writes at least this many rows at once, a screen on any monitor; the rest goes in
// steps of kStepRows rows at least, more while kStepMs milliseconds last, between events.
constexpr int kFirstRows = 100;
constexpr int kStepRows = 500;
constexpr int kStepMs = 20;

}  // namespace

CStockGridView::CStockGridView(int columns, int rows, QWidget* parent)
    : QWidget(parent), m_nColumns(columns), m_nMaxRows(rows), m_pFill(new CSteppedFill(this)) {
    // paintEvent fills the whole rectangle before drawing the frame, so Qt does not need to clear
    // the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pFill->SetStep(kStepRows, kStepMs);
}

void CStockGridView::CreateGrids() {
    m_pGrid = new CSpreadGrid(this);
    m_pTotals = new CSpreadGrid(this);
}

void CStockGridView::InitGridFrame(const QStringList& top, int secondFrom,
                                   const QStringList& second,
                                   const std::function<void(CSpreadGrid*)>& numbers) {
    CSpreadGrid* g = m_pGrid;
    StyleGrid(g);
    g->SetColHeaderRows(2);
    g->SetMaxCols(m_nColumns);
    // The list holds at least as many rows as fit on screen, so a short list still shows empty
    // rows down to the totals.
    g->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    g->SetRowHeightInPixels(-1, kRowHeight);
    g->SetRowHeightInPixels(CSpreadGrid::kHeaderRow1, 23);
    g->SetRowHeightInPixels(CSpreadGrid::kHeaderRow2, 22);
    // The bound is c <= m_nColumns because column 0 is the row number, so the grid has m_nColumns
    // + 1 columns.
    for (int c = 0; c <= m_nColumns && c < top.size(); ++c)
        g->SetCellText(c, CSpreadGrid::kHeaderRow1, top.at(c));
    for (int i = 0; i < second.size(); ++i)
        g->SetCellText(secondFrom + i, CSpreadGrid::kHeaderRow2, second.at(i));
    CSpreadGridCellType t;
    g->SetCellType(-1, -1, *g->SetTypeStaticText(&t, 0x48));
    numbers(g);
    g->SetModeValue(1);

    CSpreadGrid* s = m_pTotals;
    StyleGrid(s);
    s->SetColHeaderRows(0);
    s->SetMaxCols(m_nColumns);
    s->SetMaxRows(1);
    s->SetRowHeightInPixels(-1, 25);
    s->SetCellType(-1, -1, *s->SetTypeStaticText(&t, 0x48));
    // The totals grid gets the same number formats, so each sum is shown like the column above it.
    numbers(s);
    s->SetCellText(0, 1, QStringLiteral("合计"));
    s->SetModeValue(1);
}

void CStockGridView::LayoutGrids(int top, const double* listWidths, const double* totalsWidths) {
    const int l = 0, r = width(), b = height();
    // The 45 pixels are the two header rows (23 + 22) and 25 is the totals row. The count is the
    // rows that fit plus 2; if the totals would then pass the view's last pixel, one row is
    // dropped.
    m_nVisibleRows = std::max(1, (b - 35 - top - 45) / kRowHeight + 2);
    int bottom = top + (m_nVisibleRows - 1) * kRowHeight + 45;
    if (bottom + 25 > b - 1) {
        bottom -= kRowHeight;
        --m_nVisibleRows;
    }
    const int w = (r - 11) - (l + 11);
    m_pGrid->setGeometry(l + 11, top, w, std::max(0, bottom - top));
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    CGridUtil::SetGridColWidths(m_pGrid, w, m_nColumns + 1, listWidths);
    // This sits one pixel above the list, and the list sits at x 11 against the frame's 10, so the
    // line that paintEvent draws lies just outside both grids.
    m_nListTop = top - 1;
    m_pTotals->setGeometry(l + 11, bottom, w, 25);
    CGridUtil::SetGridColWidths(m_pTotals, w, m_nColumns + 1, totalsWidths);
    m_nListBottom = bottom + 25;
}

void CStockGridView::GrowRows(int rows) {
    if (rows <= m_nMaxRows) return;
    m_nMaxRows = rows;
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
}

void CStockGridView::ClearList() {
    m_pFill->Stop();
    m_writeRow = nullptr;
    m_nFillRows = m_nFilled = 0;
    // The rows past the last one written are empty already; on a big list clearing them all
    // would cost as much as the fill.
    if (m_nWritten > 0) m_pGrid->ClearRange(1, 1, m_nColumns, m_nWritten);
    m_nWritten = 0;
}

void CStockGridView::FillList(int rows, std::function<void(CSpreadGridModel*, int)> write) {
    m_writeRow = std::move(write);
    m_nFillRows = rows;
    m_nFilled = 0;
    SetRowCount(rows);
    // A new load or a cleared list drops a fill still running (Start and Stop).
    m_pFill->Start(
        [this](int count) {
            const int before = m_nFilled;
            // count is the most this step may write. With 1500 rows and 30 visible, the first call
            // writes 100 rows and later calls write the rest in steps. The callback returns the
            // rows written and whether any remain.
            FillRows(std::min(m_nFillRows, m_nFilled + count));
            return CSteppedFill::Read{m_nFilled - before, m_nFilled < m_nFillRows};
        },
        std::max(m_nVisibleRows, kFirstRows));
}

void CStockGridView::FinishFill() { m_pFill->Finish(); }

void CStockGridView::FillRows(int upTo) {
    // Only rows after m_nFilled are written. A call with nothing left, or after the writer was
    // released, does nothing.
    const int first = m_nFilled + 1;
    if (upTo < first || !m_writeRow) return;
    CSpreadGridModel* model = m_pGrid->GridModel();
    {
        // No per-cell notices go out while rows are written; the one NotifyChanged below covers
        // every column, from 0, of the new rows.
        const QSignalBlocker quiet(model);
        for (int row = first; row <= upTo; ++row) m_writeRow(model, row);
    }
    m_nFilled = upTo;
    // This keeps the highest row written even when a fill is stopped part way, so that ClearList
    // empties everything it wrote.
    m_nWritten = std::max(m_nWritten, upTo);
    model->NotifyChanged(0, first, m_nColumns, upTo);
    // What the fill wrote from is no longer needed.
    if (m_nFilled >= m_nFillRows) m_writeRow = nullptr;
}

void CStockGridView::HighlightRow(int row) {
    if (row <= 0) return;
    // The old row gets the cell background back from column 0 on. The new row is coloured from
    // column 1 on, which leaves its row number unmarked.
    if (m_nSelRow > 0 && m_nSelRow != row)
        m_pGrid->SetColorRange(0, m_nSelRow, m_nColumns, m_nSelRow, kCellBack, 0x000000);
    m_pGrid->SetColorRange(1, row, m_nColumns, row, kSelectedBack, 0x000000);
    m_nSelRow = row;
}

void CStockGridView::SetRowCount(int rows) {
    m_nRowCount = rows;
    if (m_nSelRow > m_nRowCount) m_nSelRow = 1;
}

void CStockGridView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CStockGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    p.setPen(QPen(QColor(178, 178, 178), 1));
    p.drawRect(QRect(QPoint(10, m_nListTop), QPoint(width() - 11, m_nListBottom)));
}

void CStockGridView::mousePressEvent(QMouseEvent* event) {
    // Drop-down lists close before the press is handled.
    HidePopups();
    QWidget::mousePressEvent(event);
}
