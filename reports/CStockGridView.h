#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class CSpreadGrid;
class CSpreadGridModel;
class CSteppedFill;

// What the product statistics and the movements of one product share: a list grid under two
// header rows with a one-row totals grid below it, both framed by one line, the highlighted
// row, and the fill of the list. A view makes the two grids (CreateGrids) after its own
// controls, so that the tab order follows the order of the controls on screen.
class CStockGridView : public QWidget {
    Q_OBJECT
public:
    CSpreadGrid* Grid() const { return m_pGrid; }
    CSpreadGrid* TotalsGrid() const { return m_pTotals; }
    int RowCount() const { return m_nRowCount; }

protected:
    // columns: the list's columns after the row number; rows: the rows the list holds at least.
    CStockGridView(int columns, int rows, QWidget* parent);

    void CreateGrids();
    // Both grids set up anew: the captions of the upper header row (the row-number column
    // first), those of the lower one from column secondFrom on, static text cells, and the
    // number formats numbers gives a grid; the totals row is headed "合计".
    void InitGridFrame(const QStringList& top, int secondFrom, const QStringList& second,
                       const std::function<void(CSpreadGrid*)>& numbers);
    // Places the list from y top down to the totals, which end at the view's bottom, both over
    // the view's width less the margins, with their column widths.
    void LayoutGrids(int top, const double* listWidths, const double* totalsWidths);
    // The list was emptied and rows rows will be written: it grows to them (never shrinks).
    void GrowRows(int rows);
    // Writes rows rows into the list's model, each by write (the row from 1), with one change
    // notice per step: the list is read only and was just emptied, and with thousands of rows
    // the notices of single cells would cost more than the texts. What a screen shows is
    // written at once, the rest in steps between events, so that a long list is there without
    // waiting for its last row. write keeps what it writes from (a shared copy) until the end.
    void FillList(int rows, std::function<void(CSpreadGridModel*, int)> write);
    // Writes what a fill still has to write: for whatever reads every row of the list.
    void FinishFill();
    // Empties the rows a fill wrote since the last clear and drops a fill still running.
    void ClearList();
    // Puts the selection colour on row (above 0) and takes it from the row that had it.
    void HighlightRow(int row);
    // The row count after a load; a highlight past the end goes back to the first row.
    void SetRowCount(int rows);
    virtual void LayoutControls() = 0;
    // Closes the view's drop-down lists (a press anywhere in the view does).
    virtual void HidePopups() = 0;

    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    CSpreadGrid* m_pGrid = nullptr;
    CSpreadGrid* m_pTotals = nullptr;
    const int m_nColumns;
    int m_nMaxRows;
    int m_nVisibleRows = 0;
    int m_nRowCount = 0;
    int m_nSelRow = 1;
    int m_nListTop = 0;
    int m_nListBottom = 0;

private:
    void FillRows(int upTo);

    CSteppedFill* m_pFill;
    std::function<void(CSpreadGridModel*, int)> m_writeRow;
    int m_nFillRows = 0;  // the rows of the running fill
    int m_nFilled = 0;    // the rows of it written so far
    int m_nWritten = 0;   // the last row written since the list was last cleared
};
