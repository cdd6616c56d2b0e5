#include "CSalesRankDlg.h"

#include <QDate>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "CGraphCtrl.h"
#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "CommonHelpers.h"
#include "IPageHost.h"
#include "TqbNumber.h"

namespace {

const double kColumnFractions[] = {0.06, 0.14, -1, 0.08, 0.13, 0.13, 0.13};
constexpr int kRowHeight = 23;
constexpr int kHeaderHeight = 26;
constexpr quint32 kCellBack = 0xF0F0F0;
constexpr quint32 kActiveBack = 0xFFEBE1;  // RGB(225, 235, 255)
// The ranking row's fields.
constexpr int kFieldQuantity = 3;
constexpr int kFieldAmount = 5;
constexpr int kRankFields = 6;

int CountDecimals() { return PageHost() ? PageHost()->CountDecimal() : 2; }
int PriceDecimals() { return PageHost() ? PageHost()->PriceDecimal() : 2; }
int MoneyDecimals() { return PageHost() ? PageHost()->MoneyDecimal() : 2; }

}  // namespace

CSalesRankDlg::CSalesRankDlg(QWidget* parent)
    : QWidget(parent), m_pChart(new CGraphCtrl(this)), m_pGrid(new CSpreadGrid(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    CGridUtil::StyleGrid(m_pGrid, true, false);
    const QDate today = QDate::currentDate();
    m_strFromDate = QString::asprintf("%d-%02d-01", today.year(), today.month());
    m_strToDate = QString::asprintf("%d-%02d-%02d", today.year(), today.month(), today.day());
    m_pChart->SetListTitle(QStringLiteral("销售TOP15的商品"), 230, 1);
    m_pChart->SetGridLines(1, 1);
    InitGrids();
    connect(m_pGrid, &CSpreadGrid::Click, this, &CSalesRankDlg::OnGridRow);
    connect(m_pGrid, &CSpreadGrid::ActiveCellChanged, this, &CSalesRankDlg::OnGridRow);
    m_pGrid->hide();
    m_pChart->show();
    if (PageHost()) LoadRanking();
}

CSalesRankDlg::~CSalesRankDlg() = default;

void CSalesRankDlg::InitGrids() {
    CSpreadGrid* g = m_pGrid;
    g->SetMaxCols(6);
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
    for (int col = 0; col <= 6; ++col) g->SetCellText(col, 0, QString::fromUtf8(headers[col]));
    CSpreadGridCellType t;
    for (int col : {ColCode, ColName, ColUnit})
        g->SetCellType(col, -1, *g->SetTypeStaticText(&t, 0x4C));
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
    m_nViewMode = view == QStringLiteral("图形") ? 0 : 1;
    m_pGrid->setVisible(m_nViewMode == 1);
    m_pChart->setVisible(m_nViewMode == 0);
    m_strFromDate = fromDate;
    m_strToDate = toDate;
    m_strSeries = series;
    LoadRanking();
}

void CSalesRankDlg::Refresh(int flag) {
    if (flag == 0) return;
    InitGrids();
    LoadRanking();
    LayoutControls();
}

void CSalesRankDlg::LoadRanking() {
    m_arrRanking.clear();
    double quantities = 0, amounts = 0;
    if (PageHost()) {
        CppSQLite3Query q = m_productBll.querySalesRanking(PageHost()->BusinessDatabase(),
                                                           m_strFromDate, m_strToDate);
        for (; !q.isNull() && !q.eof(); q.nextRow()) {
            const double quantity =
                TqbNumber::leadingDouble(q.fieldValue(QStringLiteral("Outnum")));
            const double amount =
                TqbNumber::leadingDouble(q.fieldValue(QStringLiteral("Outmoney")));
            // Sales and their returns can cancel to nothing: no average of no quantity.
            const double price = quantity != 0 ? amount / quantity : 0.0;
            quantities += quantity;
            amounts += amount;
            m_arrRanking << QStringList{q.fieldValue(QStringLiteral("productCode")),
                                        q.fieldValue(QStringLiteral("ProductName")),
                                        q.fieldValue(QStringLiteral("unitName")),
                                        QString::asprintf("%0.6f", quantity),
                                        QString::asprintf("%0.6f", price),
                                        QString::asprintf("%0.6f", amount)}
                                .join(QLatin1Char('~'));
        }
    }
    // By amount first, so that equal quantities keep the larger amount in front; both sorts
    // keep the order of equal keys.
    int amountSeries = 1;
    if (!m_arrRanking.isEmpty()) {
        SortArrayByField(m_arrRanking, kFieldAmount);
        if (m_strSeries == QStringLiteral("销售量")) {
            SortArrayByField(m_arrRanking, kFieldQuantity);
            amountSeries = 0;
        }
    } else if (m_strSeries == QStringLiteral("销售量")) {
        amountSeries = 0;
    }
    BuildChartData(amountSeries);
    FillGrid();
    m_strTotals = QString::asprintf("%0.2f~%0.2f", amounts, quantities);
    m_nRowCount = int(m_arrRanking.size());
    m_pChart->SetData(m_strSeries, QStringLiteral("排名"), m_strChartValues, amountSeries,
                      m_strChartNames, 0, 0);
    m_pChart->update();
    emit HeaderChanged();
}

void CSalesRankDlg::BuildChartData(int amountSeries) {
    QStringList values, names;
    int placed = 0;
    for (const QString& row : std::as_const(m_arrRanking)) {
        if (placed >= kChartPlaces) break;
        const QStringList fields = row.split(QLatin1Char('~'));
        if (fields.size() < kRankFields) continue;
        names << fields.at(1);
        values << fields.at(amountSeries ? kFieldAmount : kFieldQuantity);
        ++placed;
    }
    // Places without a product stand as bars of no height, so the chart always counts 01..15.
    while (values.size() < kChartPlaces) values << QStringLiteral("0");
    m_strChartValues = values.join(QLatin1Char('~'));
    m_strChartNames = names.join(QLatin1Char('~'));
}

void CSalesRankDlg::FillGrid() {
    CSpreadGrid* g = m_pGrid;
    g->ClearRange(0, 1, g->GetMaxCols(), g->GetMaxRows());
    // The highlight belongs to a row of the earlier ranking.
    g->SetColorRange(1, -1, g->GetMaxCols(), -1, kCellBack, 0x000000);
    m_nSelRow = 0;
    int row = 0;
    for (const QString& record : std::as_const(m_arrRanking)) {
        const QStringList fields = record.split(QLatin1Char('~'));
        if (fields.size() < kRankFields) continue;
        ++row;
        if (row >= m_nMaxRows) {
            m_nMaxRows = row;
            g->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
        }
        for (int col = ColCode; col <= ColAmount; ++col)
            g->SetCellText(col, row, fields.at(col - ColCode));
    }
    // Only ranked rows carry a number; the rows under them stay blank.
    for (int r = row + 1; r <= g->GetMaxRows(); ++r) g->SetCellText(0, r, QStringLiteral(" "));
}

void CSalesRankDlg::OnGridRow(int col, int row) {
    Q_UNUSED(col);
    if (row < 1) return;
    const int last = m_pGrid->GetMaxCols();
    if (m_nSelRow > 0) m_pGrid->SetColorRange(0, m_nSelRow, last, m_nSelRow, kCellBack, 0x000000);
    m_pGrid->SetColorRange(0, row, last, row, kActiveBack, 0x000000);
    m_nSelRow = row;
}

void CSalesRankDlg::LayoutControls() {
    const int l = 0, t = 0, r = width(), b = height();
    const int top = t + 1;
    m_nVisibleRows = std::max(1, (b - 5 - top - kHeaderHeight) / kRowHeight + 2);
    int bottom = top + (m_nVisibleRows - 1) * kRowHeight + kHeaderHeight;
    if (bottom > b - 1) bottom -= kRowHeight;
    const int gridWidth = (r - 11) - (l + 11);
    m_pGrid->setGeometry(l + 11, top, gridWidth, bottom - top);
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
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
