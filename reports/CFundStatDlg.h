#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "CSaleBill.h"

class CGraphCtrl;
class CSpreadGrid;

// The fund statistics of the statistics page: the income or the expense of each day of a
// month or each month of a year as a chart, or both side by side as a table with one row per
// day or month that had entries and a "查看详情" button per row. It works out the totals the
// page paints in its header and tells the page whether the book has any entry at all.
class CFundStatDlg : public QWidget {
    Q_OBJECT
public:
    // The table's columns.
    enum { ColNumber = 1, ColDate = 2, ColIncome = 3, ColPayout = 4, ColButton = 5 };

    explicit CFundStatDlg(QWidget* parent = nullptr);
    ~CFundStatDlg() override;

    // Sets the mode and the filter and loads: view "表格" or "图形", period "按日" or "按月",
    // four-digit year, two-digit month, "收入" or "支出", a project or "全部收入"/"全部支出".
    void Query(const QString& view, const QString& period, const QString& year,
               const QString& month, const QString& inOut, const QString& project);
    // Loads the table again with the current filter (after the details slid back out).
    void ReloadTable();
    // Loads the current mode again.
    void Refresh();

    // The totals of the table row of that day or month (the details on view); false when the
    // table has no such row.
    bool UseRowTotals(const QString& date);

    CGraphCtrl* Chart() const { return m_pChart; }
    CSpreadGrid* Grid() const { return m_pGrid; }
    // The period date the library is asked with: "2013-05-05" by day, "2013-05-05" by month.
    QString GetPeriodDate() const;

    // Read by the page.
    int m_nResultState = 0;
    double m_dIncomeTotal = 0;
    double m_dPayoutTotal = 0;
    int m_bChartMode = 1;
    int m_bByDay = 1;
    int m_bIncomeSeries = 1;
    int m_nMaxRows = 15;
    int m_nVisibleRows = 0;
    int m_nLastMonth = 0;
    int m_nSelRow = 1;

signals:
    // The page slides the details of a day ("2013-05-07") or a month ("2013-05") in.
    void SlideRequested(int kind, const QString& date);
    // The totals changed: the page repaints its header.
    void HeaderChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitGrid();
    void SetGridHidden(bool hidden);
    void LayoutControls();
    void QueryByDay(int income);
    void QueryByMonth(int income);
    void QueryTable(int byDay);
    void CheckDatabaseEmpty();
    void UpdateChart();
    void GrowRows(int rows);
    void ApplyColumnWidths();
    void OnGridClick(int col, int row);
    void OnGridButton(int col, int row);
    void OnGridOpenRow(int col, int row);
    void OpenRow(int row);
    QString QueryProject() const;

    CGraphCtrl* m_pChart;
    CSpreadGrid* m_pGrid;
    CSaleBill m_saleBill;
    int m_nDayCount = 31;
    double m_dDayValues[31] = {};
    double m_dMonthValues[12] = {};
    qint64 m_nDayTop = 100;
    qint64 m_nMonthTop = 500;
    int m_nGridWidth = 0;
    int m_nListBottom = 0;
    int m_nFilledRows = 0;
    QString m_strYear = QStringLiteral("2012");
    QString m_strMonth = QStringLiteral("01");
    QString m_strProject = QStringLiteral("全部收入");
    QRect m_rcChart;
};
