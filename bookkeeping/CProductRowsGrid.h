#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

#include "BillDetailRow.h"
#include "CFieldHint.h"

class CBaseDataPickerDlg;
class CSpreadGrid;
class QPoint;
class QWidget;

// The columns of a product grid (column 0 is the row header); shared by every owner of one.
struct ProductRowColumns {
    enum Column {
        ColCode = 1,
        ColName = 2,
        ColNameArrow = 3,
        ColUnit = 4,
        ColUnitArrow = 5,
        ColQuantity = 6,
        ColPrice = 7,
        ColMoney = 8,
        ColRemark = 9,
        ColId = 10,
        ColFixedUnit = 11,
        ColLookedCode = 12,
        ColLookedName = 13,
    };
    static constexpr int kColumns = 13;
};

// The product rows of an entry, as the income and expense pages and the edit-an-entry panel
// show them: look-ups by barcode and by name, the product and unit pickers at their cells, the
// Enter walk through a row into the next one, Up and Down, the row menu, the arithmetic of a
// row, and the rows collected and checked for a save. The owner keeps the grid widget and its
// totals; it hears of every change of the rows through RowsChanged.
class CProductRowsGrid : public QObject, public ProductRowColumns {
    Q_OBJECT
public:
    struct Options {
        int minRows = 100;          // the grid never shrinks below this
        int rowHeight = 25;         // rows
        int firstRowHeight = 26;    // row 1 (the page) or the header row (the panel)
        bool headerHeight = false;  // firstRowHeight is for the header row, not row 1
        QString productOwner = QStringLiteral("FuncIncome");
        QString unitOwner = QStringLiteral("FuncIncome");
        QString expenseQuantityCaption = QStringLiteral("*进货数量");
        // Number ranges after ApplyNumberFormats: the wide one of the panel or the page's.
        bool wideNumberRange = false;
    };

    // The pickers are children of owner, so that their replies reach this grid only.
    CProductRowsGrid(CSpreadGrid* grid, QWidget* owner, int mode, const Options& options);
    ~CProductRowsGrid() override;

    CSpreadGrid* Grid() const { return m_grid; }
    CBaseDataPickerDlg* ProductPicker() const { return m_pProductPicker; }
    CBaseDataPickerDlg* UnitPicker() const { return m_pUnitPicker; }

    // 1 income, 2 expense: prices, captions.
    void SetMode(int mode);
    int Mode() const { return m_nMode; }

    // Captions, spans, borders and cell types; contents and the row count stay.
    void InitGrid();
    // The number cells again with the current decimal places.
    void ApplyNumberFormats();

    int CountDetailRows() const;
    // Rows with a name, in grid order; false after a zero quantity (with its hint).
    bool CollectDetailRows(std::vector<BillDetailRow>& rows);
    // false after two rows of one product with different units or barcodes (with its hint).
    bool CheckDetailRows(const std::vector<BillDetailRow>& rows);
    // Sums of the named rows (quantity and amount) after emptying the numbers of unnamed rows;
    // the number of named rows.
    int SumRows(double* quantity, double* money);

    void HighlightActiveRow();
    int LookupProductByCode();
    int LookupProductByName(const QString& name);
    void ShowProductPicker(const QString& text, const QString& barcode, bool all);
    void ShowUnitPicker(const QString& unit);
    void HidePickers();
    // A choice from the product or unit list or the quick add-product dialog.
    void OnPickerChoice(const QString& kind, const QString& text);

    // The row menu's operations, on the active row.
    void InsertRow();
    void CopyRow();
    void DeleteRow();
    void ClearRows();
    // The menu's operation kind 1 insert, 2 copy, 3 delete, 4 clear, on one row.
    void RowOperation(int row, int kind);

    // Forget the walk's memory after the rows were replaced (a load, a save).
    void ResetState();
    void MoveToCell(int col, int row);
    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString& text);
    // Grows the grid to rows rows.
    void SetRowCount(int rows);
    // The least number of rows the grid keeps (it grows to it at once).
    void SetMinRows(int rows);
    int MinRows() const { return m_opt.minRows; }

signals:
    // Rows, amounts or names changed: the owner recomputes its totals.
    void RowsChanged();

private:
    void OnGridClick(int col, int row);
    void OnGridEditEnd(int col, int row);
    void OnGridValueChange(int col, int row);
    void OnGridKeyInput(int col, int row, int key);
    void OnGridKeyDown(int key, Qt::KeyboardModifiers modifiers, bool* handled);
    void OnGridContextMenu(int col, int row, const QPoint& globalPos);
    void OnGridFocusLost();
    void WipeRow(int row, bool keepCode);
    void SelectCellText(int col, int row);
    // Selects the cell and shows the hint at the spot of the cell `spotRow` (the row itself,
    // or the one below it).
    void CellHint(int col, int row, const QString& text, const FieldHintSpot& spot,
                  int spotRow = 0);
    double CellNumber(int col, int row) const;
    int LastFilledRow() const;
    QString PriceField() const;
    void Changed() { emit RowsChanged(); }

    CSpreadGrid* m_grid;
    QWidget* m_owner;
    int m_nMode;
    Options m_opt;
    QPointer<CBaseDataPickerDlg> m_pProductPicker;
    QPointer<CBaseDataPickerDlg> m_pUnitPicker;

    QString m_strDefaultQuantity = QStringLiteral("1.00");
    QString m_strLastLookupKey;
    int m_nBarcodeChoice = 0;
    int m_nPickerFromArrow = 0;
    int m_nPrevRow = 0;
    int m_nHighlightRow = 1;
    bool m_bCellJustChanged = false;
    bool m_bWalking = false;
    bool m_bConfirming = false;
};
