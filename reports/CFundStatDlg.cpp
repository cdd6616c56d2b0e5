/*
 * A fund statistics page that shows either a chart of daily or monthly income or expense sums, or
 * a grid of totals for each day or month. Query stores the user's choices, and Refresh runs the
 * matching load (QueryTable, QueryByDay or QueryByMonth), which fills m_dIncomeTotal and
 * m_dPayoutTotal, then emits HeaderChanged. After a load m_nResultState holds the row count plus
 * one, and CheckDatabaseEmpty turns a result with no rows into 1 or 2, depending on whether the
 * book has any records. Opening a grid row, by its button or a double-click, takes that row's
 * totals and emits SlideRequested with its date.
 */
#include "CFundStatDlg.h"

#include <QDate>
#include <QPainter>

#include <algorithm>

#include "CClock.h"
#include "CGraphCtrl.h"
#include "CGridUtil.h"
#include "CSpreadGrid.h"
#include "IPageHost.h"
#include "RecordFuncUse.h"
#include "TqbNumber.h"

namespace {

const double kColumnFractions[] = {0, 0.06, -1, 0.2, 0.2, 0.15};
constexpr int kRowHeight = 23;
constexpr int kHeaderHeight = 26;

// Assumes a page host, while MoneyDecimals below falls back to 2 without one.
CppSQLite3DB& Book() { return PageHost()->BusinessDatabase(); }

int MoneyDecimals() { return PageHost() ? PageHost()->MoneyDecimal() : 2; }

// "07" gives 7, "17" gives 17; anything else 0.
int TwoDigitNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // Any text that is not a whole number gives 0, which the callers' range checks then drop.
    return ok ? n : 0;
}

QString JoinValues(const double* values, int count) {
    QStringList texts;
    // Writes each value with two decimals and joins them with '~': {1.5, 0} gives "1.50~0.00".
    for (int i = 0; i < count; ++i) texts << QString::asprintf("%0.2f", values[i]);
    return texts.join(QLatin1Char('~'));
}

}  // namespace

CFundStatDlg::CFundStatDlg(QWidget* parent)
    : QWidget(parent), m_pChart(new CGraphCtrl(this)), m_pGrid(new CSpreadGrid(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    CGridUtil::StyleGrid(m_pGrid, true, false);
    InitGrid();
    connect(m_pGrid, &CSpreadGrid::Click, this, &CFundStatDlg::OnGridClick);
    connect(m_pGrid, &CSpreadGrid::ButtonClicked, this, &CFundStatDlg::OnGridButton);
    connect(m_pGrid, &CSpreadGrid::DblClick, this, &CFundStatDlg::OnGridOpenRow);
    // The page starts with the chart shown and the grid hidden.
    SetGridHidden(true);
    m_pChart->SetGridLines(1, 0);
}

CFundStatDlg::~CFundStatDlg() = default;

void CFundStatDlg::InitGrid() {
    CSpreadGrid* g = m_pGrid;
    g->SetMaxCols(5);
    g->SetMaxRows(m_nMaxRows);
    g->SetRowHeightInPixels(-1, kRowHeight);
    g->SetRowHeightInPixels(0, kHeaderHeight);
    g->SetRowUserResize(-1, 2);
    g->SetColUserResize(-1, 1);
    g->SetBool(32, true);
    g->SetBool(33, true);
    g->SetCursor(1, Qt::ArrowCursor);
    g->SetCursor(8, Qt::PointingHandCursor);
    g->SetShadowColor(0xE6E6E6, 0x000000, 0xB2B2B2, 0xF0F0F0);
    g->SetColor(-1, -1, 0xF0F0F0, 0x000000);
    const char* headers[] = {"行号", "行号", "日期", "收入", "支出", "操作"};
    for (int col = 0; col <= 5; ++col) g->SetCellText(col, 0, QString::fromUtf8(headers[col]));
    CSpreadGridCellType t;
    g->SetCellType(ColNumber, -1, *g->SetTypeStaticText(&t, 0x4C));
    g->SetCellType(ColDate, -1, *g->SetTypeStaticText(&t, 0x4C));
    g->SetCellType(ColButton, -1, *g->SetTypeStaticText(&t, 0x4C));
    for (int col : {ColIncome, ColPayout})
        g->SetCellType(col, -1,
                       *g->SetTypeCurrencyEx(&t, 0, MoneyDecimals(), -99999999999999.0,
                                             999999999999.0, true, u'.', u','));
}

void CFundStatDlg::SetGridHidden(bool hidden) {
    m_pGrid->setVisible(!hidden);
    m_pChart->setVisible(hidden);
}

QString CFundStatDlg::QueryProject() const {
    // The two "all" choices go to the queries as an empty project.
    if (m_strProject == QStringLiteral("全部收入") || m_strProject == QStringLiteral("全部支出"))
        return QString();
    return m_strProject;
}

QString CFundStatDlg::GetPeriodDate() const {
    // Gives a date inside the chosen period, the 5th of the month or 5 May of the year: year 2013
    // and month 11 give "2013-11-05" by day and "2013-05-05" by month.
    if (m_bByDay) return QStringLiteral("%1-%2-05").arg(m_strYear, m_strMonth);
    return QStringLiteral("%1-05-05").arg(m_strYear);
}

void CFundStatDlg::Query(const QString& view, const QString& period, const QString& year,
                         const QString& month, const QString& inOut, const QString& project) {
    // Each flag is 0 only for its one exact text; any other text picks the other choice.
    m_bChartMode = view == QStringLiteral("表格") ? 0 : 1;
    SetGridHidden(m_bChartMode != 0);
    m_bByDay = period == QStringLiteral("按月") ? 0 : 1;
    m_bIncomeSeries = inOut == QStringLiteral("支出") ? 0 : 1;
    m_strMonth = month;
    m_strYear = year;
    m_strProject = project;
    Refresh();
}

void CFundStatDlg::Refresh() {
    // Table mode loads totals by day or by month and ignores the income or expense choice.
    if (!m_bChartMode)
        QueryTable(m_bByDay);
    else if (m_bByDay)
        QueryByDay(m_bIncomeSeries);
    else
        QueryByMonth(m_bIncomeSeries);
    // The chart and the grid repaint what changed in them; the view around them stays.
    emit HeaderChanged();
}

void CFundStatDlg::ReloadTable() {
    QueryTable(m_bByDay);
    // The totals of the period replace those of the row whose details were open.
    emit HeaderChanged();
}

void CFundStatDlg::QueryByDay(int income) {
    std::fill(std::begin(m_dDayValues), std::end(m_dDayValues), 0.0);
    m_dIncomeTotal = m_dPayoutTotal = 0;
    QString date = GetPeriodDate();
    // An empty year and month give "--05", which has 4 characters, so today's date is used
    // instead.
    if (date.size() <= 7) date = CClock::Today().toString(QStringLiteral("yyyy-MM-dd"));
    double total = 0;
    QString error;
    CppSQLite3Query q =
        m_saleBill.QueryIncomForGrid(Book(), date, QueryProject(), total, m_nDayTop, error, income);
    if (!q.isNull()) {
        (income ? m_dIncomeTotal : m_dPayoutTotal) = total;
        // Only the chosen series' total was set, and the other stays 0. The count starts at 1, so
        // the state is the number of rows plus one, and 1 means no rows; a null query leaves the
        // state as it was.
        int count = 1;
        const int dateField = q.fieldIndex(QStringLiteral("incomeDate"));
        const int moneyField = q.fieldIndex(QStringLiteral("money"));
        for (; !q.eof(); q.nextRow()) {
            // Characters 8 and 9 of "yyyy-MM-dd" are the day. Days outside 1 to 31 are skipped,
            // and days without a row stay 0.
            const int day = TwoDigitNumber(q.fieldValue(dateField).mid(8, 2));
            // A sum is a number to SQLite; read as one, not parsed back from its text.
            if (day >= 1 && day <= 31) m_dDayValues[day - 1] = q.getFloatField(moneyField);
            ++count;
        }
        m_nResultState = count;
        q.finalize();
    }
    UpdateChart();
    CheckDatabaseEmpty();
}

void CFundStatDlg::QueryByMonth(int income) {
    std::fill(std::begin(m_dMonthValues), std::end(m_dMonthValues), 0.0);
    m_nLastMonth = 0;
    m_dIncomeTotal = m_dPayoutTotal = 0;
    double total = 0;
    QString error;
    CppSQLite3Query q = m_saleBill.QueryIncomMForGrid(Book(), GetPeriodDate(), QueryProject(),
                                                      total, m_nMonthTop, error, income);
    if (!q.isNull()) {
        (income ? m_dIncomeTotal : m_dPayoutTotal) = total;
        int count = 1;
        const int monthField = q.fieldIndex(QStringLiteral("Month"));
        const int moneyField = q.fieldIndex(QStringLiteral("sMoney"));
        for (; !q.eof(); q.nextRow()) {
            const int month = TwoDigitNumber(q.fieldValue(monthField));
            if (month >= 1 && month <= 12) {
                m_dMonthValues[month - 1] = q.getFloatField(moneyField);
                // The highest month that had a row is passed to the chart.
                m_nLastMonth = std::max(m_nLastMonth, month);
            }
            ++count;
        }
        m_nResultState = count;
        q.finalize();
    }
    UpdateChart();
    CheckDatabaseEmpty();
}

void CFundStatDlg::UpdateChart() {
    if (m_bByDay)
        m_pChart->SetData(QStringLiteral("金额"), QStringLiteral("日期"),
                          JoinValues(m_dDayValues, m_nDayCount), m_bIncomeSeries, QString(), 0, 0);
    else
        m_pChart->SetData(QStringLiteral("金额"), QStringLiteral("月份"),
                          JoinValues(m_dMonthValues, 12), m_bIncomeSeries, QString(), 1,
                          m_nLastMonth);
    m_pChart->update();
}

void CFundStatDlg::GrowRows(int rows) {
    // m_nMaxRows only grows, so a later, shorter result keeps the extra rows.
    m_nMaxRows = std::max(m_nMaxRows, rows);
    // Filler rows down to the bottom of the view stay whatever the result's length.
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
}

void CFundStatDlg::QueryTable(int byDay) {
    const QString date = GetPeriodDate();
    m_dIncomeTotal = m_dPayoutTotal = 0;
    m_pGrid->ClearRange(1, 1, m_pGrid->GetMaxCols(), m_pGrid->GetMaxRows());
    CSpreadGridCellType text, button;
    m_pGrid->SetTypeStaticText(&text, 0x4C);
    CSpreadGridCellType::ButtonColors colors;
    colors.face = colors.border = colors.shadow = colors.highlight = 0xF0F0F0;
    colors.text = 0xD4601C;
    m_pGrid->SetTypeButton(&button, 0x4000, QStringLiteral("查看详情"), {}, {}, 0, 2, &colors);
    // Rows left from a longer result keep no button: it would open nothing.
    m_pGrid->SetCellType(ColButton, -1, text);
    QString error;
    CppSQLite3Query q =
        m_saleBill.QueryInfoForGrid(Book(), date, m_dIncomeTotal, m_dPayoutTotal, error, byDay);
    m_nFilledRows = 0;
    if (!q.isNull()) {
        int i = 0;
        const int dateField = q.fieldIndex(QStringLiteral("Date"));
        const int incomeField = q.fieldIndex(QStringLiteral("Imoney"));
        const int payoutField = q.fieldIndex(QStringLiteral("Pmoney"));
        for (; !q.eof(); q.nextRow()) {
            ++i;
            // The grid grows as the row number reaches m_nMaxRows, before the row is written.
            if (i >= m_nMaxRows) GrowRows(i);
            m_pGrid->SetCellText(ColNumber, i, QString::number(i));
            QString rowDate = q.fieldValue(dateField);
            // By month only the first 7 characters, "yyyy-MM", are shown.
            if (!byDay) rowDate = rowDate.left(7);
            m_pGrid->SetCellText(ColDate, i, rowDate);
            m_pGrid->SetCellText(ColIncome, i, q.fieldValue(incomeField));
            m_pGrid->SetCellText(ColPayout, i, q.fieldValue(payoutField));
            m_pGrid->SetCellType(ColButton, i, button);
        }
        // UseRowTotals looks only at these filled rows.
        m_nFilledRows = i;
        m_nResultState = i + 1;
        q.finalize();
    }
    CheckDatabaseEmpty();
}

void CFundStatDlg::CheckDatabaseEmpty() {
    // Acts only when no row came back (state 0 or 1): the state becomes 1 when neither existence
    // check finds a record, and 2 otherwise.
    if (m_nResultState != 0 && m_nResultState != 1) return;
    const bool none = m_saleBill.isDatabaseExistInfo(Book(), 1) == 0 &&
                      m_saleBill.isDatabaseExistInfo(Book(), 0) == 0;
    m_nResultState = none ? 1 : 2;
}

void CFundStatDlg::OnGridClick(int col, int row) {
    if (col > 0 && row > 0) {
        const int last = m_pGrid->GetMaxCols();
        // The plain colours go back over the earlier selection before the clicked row is marked;
        // clicks on the header row or column 0 change nothing.
        m_pGrid->SetColorRange(1, -1, last, m_nSelRow, 0xF0F0F0, 0x000000);
        m_pGrid->SetColorRange(1, row, last, row, 0xF8EFE6, 0x000000);
        m_nSelRow = row;
    }
}

void CFundStatDlg::OnGridButton(int col, int row) {
    // Clicks on a cell in any other column do nothing here.
    if (col != ColButton) return;
    OpenRow(row);
}

void CFundStatDlg::OnGridOpenRow(int col, int row) {
    // A double-click selects the row before opening it.
    OnGridClick(col, row);
    OpenRow(row);
}

void CFundStatDlg::OpenRow(int row) {
    if (row < 1) return;
    const QString date = CGridUtil::GetGridCellText(m_pGrid, ColDate, row);
    // An unfilled row opens nothing and leaves the period's totals in the header.
    if (date.isEmpty()) return;
    // The header shows the opened row's totals, read back from its cells; ReloadTable brings the
    // period's totals back.
    m_dIncomeTotal = TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_pGrid, ColIncome, row));
    m_dPayoutTotal = TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_pGrid, ColPayout, row));
    emit HeaderChanged();
    // HeaderChanged comes before SlideRequested, so the header already holds the row's totals when
    // the details are asked for.
    emit SlideRequested(0, date);
    RecordFuncUse(QStringLiteral("2008"));
}

bool CFundStatDlg::UseRowTotals(const QString& date) {
    // Finds the filled row that shows this date and takes its totals; returns false, with the
    // totals unchanged, when no row shows it.
    for (int row = 1; row <= m_nFilledRows; ++row) {
        if (CGridUtil::GetGridCellText(m_pGrid, ColDate, row) != date) continue;
        m_dIncomeTotal =
            TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_pGrid, ColIncome, row));
        m_dPayoutTotal =
            TqbNumber::leadingDouble(CGridUtil::GetGridCellText(m_pGrid, ColPayout, row));
        emit HeaderChanged();
        return true;
    }
    return false;
}

void CFundStatDlg::ApplyColumnWidths() {
    CGridUtil::SetGridColWidths(m_pGrid, m_nGridWidth, 6, kColumnFractions);
}

void CFundStatDlg::LayoutControls() {
    const int w = width(), h = height();
    m_rcChart = QRect(QPoint(10, 0), QPoint(w - 10, h - 11));
    m_pChart->setGeometry(m_rcChart);
    m_nGridWidth = (w - 10) - 11;
    // For an 800 by 600 view: (600-16-1-26)/23+2 = 26 rows and 26+25*23 = 601 pixels, more than
    // 598, so one row goes, leaving 25 rows and 578 pixels.
    m_nVisibleRows = (h - 16 - 1 - kHeaderHeight) / kRowHeight + 2;
    // The last row may be cut by the bottom edge; it never reaches past the view.
    int gridHeight = kHeaderHeight + (m_nVisibleRows - 1) * kRowHeight;
    while (gridHeight > h - 2 && m_nVisibleRows > 1) {
        --m_nVisibleRows;
        gridHeight -= kRowHeight;
    }
    m_pGrid->setGeometry(11, 1, m_nGridWidth, gridHeight);
    // The bottom of the grid, where paintEvent draws the frame's lower edge.
    m_nListBottom = 1 + gridHeight;
    // Never fewer rows than fill the view, so empty rows reach the bottom.
    m_pGrid->SetMaxRows(std::max(m_nMaxRows, m_nVisibleRows));
    ApplyColumnWidths();
}

void CFundStatDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void CFundStatDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(178, 178, 178), 1));
    const int r = width();
    // Draws a closed grey frame from x 10 to the width minus 10, and from the top down to the
    // grid's bottom.
    p.drawPolyline(QPolygon({QPoint(10, 0), QPoint(10, m_nListBottom),
                             QPoint(r - 10, m_nListBottom), QPoint(r - 10, 0), QPoint(10, 0)}));
}
