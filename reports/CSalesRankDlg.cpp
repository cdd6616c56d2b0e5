/*
 * Ranks the products sold in a period by amount or by quantity and shows the result either as a
 * chart of the first fifteen or as a table of every product. Query and Refresh set the view,
 * period and series, then call LoadRanking. LoadRanking reads per-product sums from the host's
 * business database, works out each row's average price, sorts the rows and builds the chart
 * strings. In table view it also calls FillGrid, which clears the table and passes FillRows to the
 * stepped filler; m_nFilled is the count of ranked rows already written and is shared by both.
 * Each load ends by storing the totals in m_strTotals and emitting HeaderChanged.
 */
#include "CSalesRankDlg.h"

#include <QDate>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "CGraphCtrl.h"
#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "CSpreadGridModel.h"
#include "CSteppedFill.h"
#include "IPageHost.h"

namespace {

// Shares of the grid width for the seven columns, rank first; the name column has -1 instead of a
// share, and the list is handed to CGridUtil::SetGridColWidths as it stands.
const double kColumnFractions[] = {0.06, 0.14, -1, 0.08, 0.13, 0.13, 0.13};
// Pixel heights of a data row and of the header row; LayoutControls also uses them to count how
// many rows fit.
constexpr int kRowHeight = 23;
constexpr int kHeaderHeight = 26;
constexpr quint32 kCellBack = 0xF0F0F0;
constexpr quint32 kActiveBack = 0xFFEBE1;  // RGB(225, 235, 255)

// Decimal places come from the page host, or 2 without one; they are read each time InitGrids sets
// the cell types, so Refresh picks up changed settings.
int CountDecimals() { return PageHost() ? PageHost()->CountDecimal() : 2; }
int PriceDecimals() { return PageHost() ? PageHost()->PriceDecimal() : 2; }
int MoneyDecimals() { return PageHost() ? PageHost()->MoneyDecimal() : 2; }

}  // namespace

CSalesRankDlg::CSalesRankDlg(QWidget* parent)
    : QWidget(parent),
      m_pChart(new CGraphCtrl(this)),
      m_pGrid(new CSpreadGrid(this)),
      m_pFill(new CSteppedFill(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pFill->SetStep(500, 20);
    CGridUtil::StyleGrid(m_pGrid, true, false);
    const QDate today = QDate::currentDate();
    // The period starts as the first day of the current month through today, both as yyyy-MM-dd.
    m_strFromDate = QString::asprintf("%d-%02d-01", today.year(), today.month());
    m_strToDate = QString::asprintf("%d-%02d-%02d", today.year(), today.month(), today.day());
    m_pChart->SetListTitle(QStringLiteral("销售TOP15的商品"), 230, 1);
    m_pChart->SetGridLines(1, 1);
    InitGrids();
    // A click and a move of the active cell both reach OnGridRow, which marks the whole row.
    connect(m_pGrid, &CSpreadGrid::Click, this, &CSalesRankDlg::OnGridRow);
    connect(m_pGrid, &CSpreadGrid::ActiveCellChanged, this, &CSalesRankDlg::OnGridRow);
    // The chart is shown first, matching the default m_nViewMode of 0.
    m_pGrid->hide();
    m_pChart->show();
    // Without a host nothing is loaded here; the first Query or Refresh loads instead.
    if (PageHost()) LoadRanking();
}

CSalesRankDlg::~CSalesRankDlg() = default;

void CSalesRankDlg::InitGrids() {
    CSpreadGrid* g = m_pGrid;
    g->SetMaxCols(6);
    // The table never has fewer rows than fit on screen, so blank rows fill the space under a
    // short ranking.
    g->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    g->SetRowHeightInPixels(-1, kRowHeight);
    g->SetRowHeightInPixels(0, kHeaderHeight);
    g->SetCursor(1, Qt::ArrowCursor);
    g->SetCursor(8, Qt::PointingHandCursor);
    g->SetColUserResize(-1, 2);
    g->SetRowUserResize(-1, 2);
    g->SetShadowColor(0xE6E6E6, 0x000000, 0xB2B2B2, 0xF0F0F0);
    g->SetColor(-1, -1, kCellBack, 0x000000);
    const char* headers[] = {"行号",   "商品条码", "品名及规格", "单位",
                             "销售量", "平均售价", "销售额"};
    // Row 0 is the header; columns 0 to 6 get the seven captions.
    for (int col = 0; col <= 6; ++col) g->SetCellText(col, 0, QString::fromUtf8(headers[col]));
    CSpreadGridCellType t;
    for (int col : {ColCode, ColName, ColUnit})
        g->SetCellType(col, -1, *g->SetTypeStaticText(&t, 0x4C));
    // The figures are written with six places in FillRows; the places the user sees come from
    // these cell types and the host's settings.
    g->SetCellType(ColQuantity, -1,
                   *g->SetTypeCurrencyEx(&t, 0, CountDecimals(), -9999999.9999, 9999999.9999, true,
                                         u'.', u','));
    g->SetCellType(ColPrice, -1,
                   *g->SetTypeCurrencyEx(&t, 0, PriceDecimals(), -9999999.9999, 9999999.9999, true,
                                         u'.', u','));
    g->SetCellType(ColAmount, -1,
                   *g->SetTypeCurrencyEx(&t, 0, MoneyDecimals(), -1e14, 1e14, true, u'.', u','));
    // Nothing in the ranking is typed by the user.
    g->SetModeValue(1);
}

void CSalesRankDlg::Query(const QString& view, const QString& fromDate, const QString& toDate,
                          const QString& series) {
    // Only the exact text 图形 selects the chart; any other text, including an empty one, shows the
    // table.
    m_nViewMode = view == QStringLiteral("图形") ? 0 : 1;
    m_pGrid->setVisible(m_nViewMode == 1);
    m_pChart->setVisible(m_nViewMode == 0);
    m_strFromDate = fromDate;
    m_strToDate = toDate;
    m_strSeries = series;
    // The view mode is set before loading because LoadRanking fills the table only in table mode,
    // so switching to the table fills it.
    LoadRanking();
}

void CSalesRankDlg::Refresh(int flag) {
    // A zero flag does nothing; otherwise the cell types are rebuilt with the current decimal
    // places before the reload and the layout.
    if (flag == 0) return;
    InitGrids();
    LoadRanking();
    LayoutControls();
}

void CSalesRankDlg::LoadRanking() {
    // A fill still running from the last load is stopped before the ranking it reads from is
    // cleared; otherwise it would keep indexing rows by the old count.
    m_pFill->Stop();
    m_nFilled = 0;
    m_arrRanking.clear();
    // Without a host the ranking stays empty, the totals read 0.00~0.00 and the chart gets fifteen
    // bars of zero.
    m_sums = CSumRows();
    double quantities = 0, amounts = 0;
    if (PageHost()) {
        m_sums = m_productBll.SalesSumsByName(PageHost()->BusinessDatabase(), m_strFromDate,
                                              m_strToDate);
        // A column missing from the sums gives a negative index, which the number lambda and
        // RankText treat as 0 or an empty text.
        m_nCodeColumn = m_sums.Column(QStringLiteral("productCode"));
        m_nNameColumn = m_sums.Column(QStringLiteral("ProductName"));
        m_nUnitColumn = m_sums.Column(QStringLiteral("unitName"));
        const int outNum = m_sums.Column(QStringLiteral("Outnum"));
        const int outMoney = m_sums.Column(QStringLiteral("Outmoney"));
        const auto number = [&](int r, int col) { return col >= 0 ? m_sums.Number(r, col) : 0.0; };
        m_arrRanking.reserve(size_t(m_sums.RowCount()));
        for (int r = 0; r < m_sums.RowCount(); ++r) {
            RankRow row;
            row.row = r;
            row.quantity = number(r, outNum);
            row.amount = number(r, outMoney);
            // Sales and their returns can cancel to nothing: no average of no quantity.
            row.price = row.quantity != 0 ? row.amount / row.quantity : 0.0;
            quantities += row.quantity;
            amounts += row.amount;
            m_arrRanking.push_back(row);
        }
    }
    // By amount first, so that equal quantities keep the larger amount in front; both sorts
    // keep the order of equal keys. Figures count as equal when they agree to six places.
    // The keys are worked out once: tens of thousands of rows.
    const auto key = [](double value) { return std::round(value * 1e6); };
    const bool byQuantity = m_strSeries == QStringLiteral("销售量");
    struct Place {
        double amount, quantity;
        RankRow row;
    };
    std::vector<Place> places;
    places.reserve(m_arrRanking.size());
    for (const RankRow& row : m_arrRanking)
        places.push_back({key(row.amount), key(row.quantity), row});
    // Example: A (amount 50, quantity 2), B (80, 2), C (20, 5). By amount the order is B, A, C; by
    // quantity it becomes C, B, A, with B still ahead of A.
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.amount > b.amount; });
    if (byQuantity)
        std::stable_sort(places.begin(), places.end(),
                         [](const Place& a, const Place& b) { return a.quantity > b.quantity; });
    // Each Place holds its own copy of the row, so writing the sorted order back over m_arrRanking
    // loses nothing.
    for (size_t i = 0; i < places.size(); ++i) m_arrRanking[i] = places[i].row;
    // The chart shows amounts under 销售额 and quantities under 销售量; the same switch goes to SetData.
    const int amountSeries = byQuantity ? 0 : 1;
    BuildChartData(amountSeries);
    // Thousands of rows cost their time only when the table is what the user sees.
    if (m_nViewMode == 1) FillGrid();
    // The totals cover every row of the period; amounts of 150.5 and quantities of 12 give
    // "150.50~12.00".
    m_strTotals = QString::asprintf("%0.2f~%0.2f", amounts, quantities);
    // LayoutControls blanks the rank cells below this many rows.
    m_nRowCount = int(m_arrRanking.size());
    m_pChart->SetData(m_strSeries, QStringLiteral("排名"), m_strChartValues, amountSeries,
                      m_strChartNames, 0, 0);
    m_pChart->update();
    emit HeaderChanged();
}

QString CSalesRankDlg::RankText(const RankRow& row, int column) const {
    return column >= 0 ? m_sums.Text(row.row, column) : QString();
}

void CSalesRankDlg::BuildChartData(int amountSeries) {
    QStringList values, names;
    for (const RankRow& row : m_arrRanking) {
        if (values.size() >= kChartPlaces) break;
        names << RankText(row, m_nNameColumn);
        values << QString::asprintf("%0.6f", amountSeries ? row.amount : row.quantity);
    }
    // Places without a product stand as bars of no height, so the chart always counts 01..15.
    while (values.size() < kChartPlaces) values << QStringLiteral("0");
    m_strChartValues = values.join(QLatin1Char('~'));
    m_strChartNames = names.join(QLatin1Char('~'));
}

void CSalesRankDlg::FillGrid() {
    CSpreadGrid* g = m_pGrid;
    const int rows = int(m_arrRanking.size());
    // m_nMaxRows only grows, so the table never shrinks below the longest ranking shown before.
    if (rows >= m_nMaxRows) m_nMaxRows = rows;
    g->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    CSpreadGridModel* model = g->GridModel();
    // Signals are off while the table is cleared so the view is not told of each cell; the earlier
    // blocking state is restored afterwards.
    const bool blocked = model->blockSignals(true);
    g->ClearRange(0, 1, g->GetMaxCols(), g->GetMaxRows());
    // The highlight belongs to a row of the earlier ranking.
    g->SetColorRange(1, -1, g->GetMaxCols(), -1, kCellBack, 0x000000);
    m_nSelRow = 0;
    // Only ranked rows carry a number; the rows under them stay blank.
    for (int r = rows + 1; r <= g->GetMaxRows(); ++r) g->SetCellText(0, r, QStringLiteral(" "));
    model->blockSignals(blocked);
    // What a screen shows is written at once; the rest of a long ranking follows in steps
    // between events, so the table is there without waiting for its last row.
    m_nFilled = 0;
    // The callback writes up to count more rows and reports how many it wrote and whether any
    // remain; for 1000 rows, a first count of 300 writes rows 1 to 300 and later counts continue
    // from m_nFilled.
    m_pFill->Start(
        [this, rows](int count) {
            const int before = m_nFilled;
            FillRows(std::min(rows, m_nFilled + count));
            return CSteppedFill::Read{m_nFilled - before, m_nFilled < rows};
        },
        kFirstRows);
}

void CSalesRankDlg::FillRows(int upTo) {
    CSpreadGrid* g = m_pGrid;
    const int first = m_nFilled;
    // Rows are only ever appended from m_nFilled, so a call at or below it does nothing.
    if (upTo <= first) return;
    // Thousands of cells are written at once: the table repaints once, after the last.
    CSpreadGridModel* model = g->GridModel();
    const bool blocked = model->blockSignals(true);
    for (int i = first; i < upTo; ++i) {
        const RankRow& r = m_arrRanking[size_t(i)];
        // Table row i + 1, because row 0 is the header.
        const int row = i + 1;
        g->SetCellText(ColCode, row, RankText(r, m_nCodeColumn));
        g->SetCellText(ColName, row, RankText(r, m_nNameColumn));
        g->SetCellText(ColUnit, row, RankText(r, m_nUnitColumn));
        g->SetCellText(ColQuantity, row, QString::number(r.quantity, 'f', 6));
        g->SetCellText(ColPrice, row, QString::number(r.price, 'f', 6));
        g->SetCellText(ColAmount, row, QString::number(r.amount, 'f', 6));
    }
    model->blockSignals(blocked);
    m_nFilled = upTo;
    // After the signals are restored, one notice over the whole model stands in for the per-cell
    // notices that were held back.
    emit model->dataChanged(model->index(0, 0),
                            model->index(model->rowCount() - 1, model->columnCount() - 1));
    g->viewport()->update();
}

void CSalesRankDlg::OnGridRow(int col, int row) {
    Q_UNUSED(col);
    // The header row and negative rows are not marked.
    if (row < 1) return;
    const int last = m_pGrid->GetMaxCols();
    // Only the previously marked row gets the plain background back.
    if (m_nSelRow > 0) m_pGrid->SetColorRange(0, m_nSelRow, last, m_nSelRow, kCellBack, 0x000000);
    m_pGrid->SetColorRange(0, row, last, row, kActiveBack, 0x000000);
    m_nSelRow = row;
    // The whole row is what is marked, not the cell under the mouse.
    m_pGrid->SetActiveCell(0, row);
}

void CSalesRankDlg::LayoutControls() {
    const int l = 0, t = 0, r = width(), b = height();
    const int top = t + 1;
    // For a height of 400: (400 - 5 - 1 - 26) / 23 = 16, plus 2 gives 18 rows; the bottom at 1 +
    // 17 * 23 + 26 = 418 passes 399, so it moves up one row to 395.
    m_nVisibleRows = std::max(1, (b - 5 - top - kHeaderHeight) / kRowHeight + 2);
    int bottom = top + (m_nVisibleRows - 1) * kRowHeight + kHeaderHeight;
    if (bottom > b - 1) bottom -= kRowHeight;
    // The grid is inset 11 pixels on each side, inside the frame that paintEvent draws at 10.
    const int gridWidth = (r - 11) - (l + 11);
    m_pGrid->setGeometry(l + 11, top, gridWidth, bottom - top);
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    // Rank cells under the loaded ranking get a blank text after a resize adds rows.
    for (int row = m_nRowCount + 1; row <= m_pGrid->GetMaxRows(); ++row)
        m_pGrid->SetCellText(0, row, QStringLiteral(" "));
    m_nListTop = t;
    m_nListBottom = bottom;
    CGridUtil::SetGridColWidths(m_pGrid, gridWidth, 7, kColumnFractions);
    m_rcChart = QRect(QPoint(l + 10, t), QPoint(r - 10 - 1, b - 15 - 1));
    m_pChart->setGeometry(m_rcChart);
}

void CSalesRankDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CSalesRankDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 250));
    // The frame around the table is drawn only in table view; the whole widget is filled first
    // because it is marked as painting opaquely.
    if (m_nViewMode == 1) {
        p.setPen(QPen(QColor(178, 178, 178), 1));
        p.drawRect(QRect(QPoint(10, m_nListTop), QPoint(width() - 10, m_nListBottom)));
    }
}

void CSalesRankDlg::keyPressEvent(QKeyEvent* event) {
    // Esc never closes the page the view lives in.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
