/*
 * Shows one day's or one month's income and expense entries in a grid, with a title and a back
 * button. The constructor styles the grid, writes the header row and makes the two money columns
 * currency cells. LoadDetails clears the old cells, titles the view from the date and writes one
 * row per entry. Resizing lays out the title, the button and the grid, and painting draws a grey
 * frame round the grid.
 */
#include "CFundDetailDlg.h"

#include <QPainter>

#include <algorithm>

#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "IPageHost.h"

namespace {

const double kColumnFractions[] = {0.06, -1, 0.2, 0.2, 0.15, 0.15};
constexpr int kRowHeight = 25;
constexpr int kHeaderHeight = 26;

}  // namespace

CFundDetailDlg::CFundDetailDlg(QWidget* parent)
    : QWidget(parent),
      m_pTitle(new CSkinStatic(QStringLiteral("收支详情"), this)),
      m_pBack(new CImageTextBtn(QStringLiteral("返回"), this)),
      m_pGrid(new CSpreadGrid(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    CGridUtil::StyleGrid(m_pGrid, true, false);
    InitGrid();
    m_pTitle->setFont(HostFont(IMainWindowHost::FontSong12));
    connect(m_pBack, &QPushButton::clicked, this, &CFundDetailDlg::BackRequested);
}

CFundDetailDlg::~CFundDetailDlg() = default;

void CFundDetailDlg::InitGrid() {
    CSpreadGrid* g = m_pGrid;
    g->SetMaxCols(5);
    g->SetMaxRows(m_nMaxRows);
    const char* headers[] = {"行号", "日期", "项目", "往来单位", "收入", "支出"};
    // The header texts go in row 0, one for each of the six columns 0 to 5.
    for (int col = 0; col <= 5; ++col) g->SetCellText(col, 0, QString::fromUtf8(headers[col]));
    CSpreadGridCellType t;
    g->SetCellType(-1, -1, *g->SetTypeStaticText(&t, 0x48));
    // Without a page host the money columns show 2 decimals.
    const int decimals = PageHost() ? PageHost()->MoneyDecimal() : 2;
    for (int col : {ColIncome, ColPayout})
        g->SetCellType(col, -1,
                       *g->SetTypeCurrencyEx(&t, 0, decimals, -99999999999999.0, 999999999999.0,
                                             true, u'.', u','));
    g->SetRowHeightInPixels(-1, kRowHeight);
    g->SetRowHeightInPixels(0, kHeaderHeight);
    g->SetRowUserResize(-1, 2);
    g->SetColUserResize(-1, 1);
    g->SetBool(32, true);
    g->SetBool(33, true);
    g->SetCursor(1, Qt::ArrowCursor);
    g->SetCursor(8, Qt::PointingHandCursor);
}

void CFundDetailDlg::LoadDetails(const QString& date) {
    m_strDate = date;
    m_pGrid->ClearRange(1, 1, m_pGrid->GetMaxCols(), m_pGrid->GetMaxRows());
    const QStringList parts = date.split(QLatin1Char('-'));
    QString title;
    // "2013-05" has 7 characters and gives the month title, and "2013-05-07" has 10 and gives the
    // day title; missing parts come out empty.
    if (date.size() < 9)
        title = QStringLiteral("%1年%2月 的收支详情").arg(parts.value(0), parts.value(1));
    else
        title = QStringLiteral("%1年%2月%3日 的收支详情")
                    .arg(parts.value(0), parts.value(1), parts.value(2));
    m_pTitle->setText(title);
    QString error;
    CppSQLite3Query q = m_saleBill.QueryDetailData(PageHost()->BusinessDatabase(), date, error);
    if (!q.isNull()) {
        int i = 0;
        const int dateField = q.fieldIndex(QStringLiteral("Date"));
        const int projectField = q.fieldIndex(QStringLiteral("project"));
        const int customerField = q.fieldIndex(QStringLiteral("customer"));
        const int typeField = q.fieldIndex(QStringLiteral("Type"));
        const int moneyField = q.fieldIndex(QStringLiteral("money"));
        for (; !q.eof(); q.nextRow()) {
            ++i;
            // The row count only grows: when the entries reach it the grid gets more rows, and
            // never fewer than fill the view.
            if (i >= m_nMaxRows) {
                m_nMaxRows = i;
                m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
            }
            m_pGrid->SetCellText(ColDate, i, q.fieldValue(dateField));
            m_pGrid->SetCellText(ColProject, i, q.fieldValue(projectField));
            m_pGrid->SetCellText(ColCustomer, i, q.fieldValue(customerField));
            // Type "0" puts the amount in the income column, and any other type puts it in the
            // expense column.
            const bool income = q.fieldValue(typeField) == QStringLiteral("0");
            m_pGrid->SetCellText(income ? ColIncome : ColPayout, i, q.fieldValue(moneyField));
        }
        q.finalize();
    }
    // Repaints only the title rectangle, where the new title sits.
    update(m_rcTitle);
}

void CFundDetailDlg::LayoutControls() {
    const int w = width(), h = height();
    m_rcTitle = QRect(QPoint(10, 10), QPoint(409, 29));
    m_pTitle->setGeometry(m_rcTitle);
    m_pBack->setGeometry(QRect(QPoint(w - 100, 10), QPoint(w - 21, 33)));
    m_nGridWidth = (w - 10) - 11;
    // Counts the rows that fit under the header, plus two so the last may be cut off. For an 800
    // by 600 view that is (600-16-47-26)/25+2 = 22 rows and a height of 26+21*25 = 551.
    m_nVisibleRows = (h - 16 - 47 - kHeaderHeight) / kRowHeight + 2;
    m_nGridHeight = kHeaderHeight + (m_nVisibleRows - 1) * kRowHeight;
    // Drops rows while the grid would come within 48 pixels of the bottom; 551 against 552 keeps
    // all 22 rows.
    while (m_nGridHeight > h - 48 && m_nVisibleRows > 1) {
        --m_nVisibleRows;
        m_nGridHeight -= kRowHeight;
    }
    m_pGrid->setGeometry(11, 46, m_nGridWidth, m_nGridHeight);
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    CGridUtil::SetGridColWidths(m_pGrid, m_nGridWidth, 6, kColumnFractions);
}

void CFundDetailDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CFundDetailDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(178, 178, 178), 1));
    const int W = m_nGridWidth, H = m_nGridHeight;
    // The grid starts at (11, 46), so these lines sit one pixel outside it on the left, top and
    // right.
    p.drawPolyline(QPolygon({QPoint(10, 45), QPoint(11 + W, 45), QPoint(11 + W, H + 46)}));
    p.drawLine(10, 45, 10, H + 45);
}
