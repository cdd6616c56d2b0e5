#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "CProductBLL.h"

class CGraphCtrl;
class CSpreadGrid;
class CSteppedFill;

// The sales ranking of the statistics page: the products sold in a period ranked by amount
// (销售额) or by quantity (销售量), either as a bar chart of the first fifteen with their names
// in a numbered side list, or as a table of every product sold. It works out the totals of
// the period, which the page paints in its header.
class CSalesRankDlg : public QWidget {
    Q_OBJECT
public:
    // The table's columns; column 0 holds the rank.
    enum { ColCode = 1, ColName, ColUnit, ColQuantity, ColPrice, ColAmount };
    // Places in the chart, filled or not.
    static constexpr int kChartPlaces = 15;

    explicit CSalesRankDlg(QWidget* parent = nullptr);
    ~CSalesRankDlg() override;

    // View "图形" shows the chart, anything else the table; the period as two "yyyy-MM-dd"
    // days; series "销售额" ranks by amount, "销售量" by quantity. Loads at once.
    void Query(const QString& view, const QString& fromDate, const QString& toDate,
               const QString& series);
    // With a flag that is not 0: takes the current decimal places and loads again.
    void Refresh(int flag);

    CGraphCtrl* Chart() const { return m_pChart; }
    CSpreadGrid* Grid() const { return m_pGrid; }
    // One product of the ranking: its row of the sums and its figures.
    struct RankRow {
        int row = 0;
        double quantity = 0, price = 0, amount = 0;
    };
    // The ranking as loaded, best first.
    const std::vector<RankRow>& Ranking() const { return m_arrRanking; }

    QString m_strFromDate, m_strToDate;
    QString m_strSeries = QStringLiteral("销售额");
    int m_nViewMode = 0;
    QString m_strChartValues, m_strChartNames;
    // "amounts~quantities" of the period, each "%0.2f"; read by the page for its header.
    QString m_strTotals;
    int m_nRowCount = 0;
    int m_nMaxRows = 16;
    int m_nSelRow = 0;

signals:
    // A load finished: the page repaints its header with the new totals.
    void HeaderChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitGrids();
    void LoadRanking();
    // The chart's fifteen values and the names of the side list; the switch picks the amount
    // (1) or the quantity (0).
    void BuildChartData(int amountSeries);
    void FillGrid();
    void FillRows(int upTo);
    void LayoutControls();
    void OnGridRow(int col, int row);

    CGraphCtrl* m_pChart;
    CSpreadGrid* m_pGrid;
    // Writes a long ranking into the table in steps between events.
    CSteppedFill* m_pFill;
    CProductBLL m_productBll;
    std::vector<RankRow> m_arrRanking;
    // The sums the ranking was made from, and their columns of barcode, name and unit.
    CSumRows m_sums;
    int m_nCodeColumn = -1, m_nNameColumn = -1, m_nUnitColumn = -1;
    // A text of the row's product from the sums (empty for a column they lack).
    QString RankText(const RankRow& row, int column) const;
    QRect m_rcChart;
    int m_nListTop = 0;
    int m_nListBottom = 0;
    int m_nVisibleRows = 0;
    // Rows a long ranking writes before the table is first painted: more than a screen holds.
    static constexpr int kFirstRows = 300;
    int m_nFilled = 0;

public:
    // Whether every ranked row is in the table (a long ranking is written in steps).
    bool TableFilled() const { return m_nFilled >= int(m_arrRanking.size()); }
};
