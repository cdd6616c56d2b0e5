#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "BillDetailRow.h"
#include "CProductRowsGrid.h"

class CBaseDataPickerDlg;
class CDateEditDlg;
class CNumberEdit;
class CSkinBtn;
class CSkinEdit;
class CSpreadGrid;
class QLineEdit;

// The panel that opens an entry of the record list in place: its date, project, amount and
// customer on one row laid out under the list's columns, and its product rows in a grid below.
// 保存 replaces the stored entry (it keeps its bill code) in one transaction; 取消 drops what
// was typed.
class CEntryEditDlg : public QWidget, public ProductRowColumns {
    Q_OBJECT
public:
    // nMode 1 income, 2 expense.
    explicit CEntryEditDlg(int nMode, QWidget* parent = nullptr);
    ~CEntryEditDlg() override;

    // Pixel widths of the list's columns 2 to 8 and 1, used by the next layout.
    void SetColumnWidths(int w1, int w2, int w3, int w4, int w5, int w6, int w7, int w8);
    // Row number, date, project, amount, customer, id of one list row.
    void LoadEntry(const QStringList& fields);
    void ApplyNumberFormats();
    void HidePopups();
    int CountDetailRows() const;
    // false after a zero quantity or two rows of one product with different units or barcodes
    // (with its hint).
    bool CollectDetailRows(std::vector<BillDetailRow>& rows);
    void RowOperation(int row, int kind);
    void OnButtonSave();
    void OnButtonCancel();

    int m_nMode;

    // What the user sees, for the tests.
    QLineEdit* RowNumberEdit() const { return m_editRowNo; }
    CDateEditDlg* DateBox() const { return m_pDateBox; }
    CSkinEdit* ProjectEdit() const { return m_editProject; }
    CNumberEdit* AmountEdit() const { return m_editAmount; }
    CSkinEdit* CustomerEdit() const { return m_editCustomer; }
    CSkinBtn* SaveButton() const { return m_btnSave; }
    CSkinBtn* CancelButton() const { return m_btnCancel; }
    CSpreadGrid* Grid() const { return m_pGrid; }
    CBaseDataPickerDlg* ProjectPicker() const { return m_pProjectPicker; }
    CBaseDataPickerDlg* CustomerPicker() const { return m_pCustomerPicker; }
    CBaseDataPickerDlg* ProductPicker() const { return m_pRows->ProductPicker(); }
    CBaseDataPickerDlg* UnitPicker() const { return m_pRows->UnitPicker(); }
    CProductRowsGrid* ProductRows() const { return m_pRows; }
    int EntryId() const { return m_nEntryId; }

signals:
    void Cancelled();
    // After a committed save.
    void Saved();
    // A press in the panel: the page hides its popups.
    void Pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LayoutControls();
    void LoadDetailRows(int id);
    void RecalcAmount();
    void OpenPicker(bool project, const QString& key);
    void Hint(QWidget* field, const QString& text);

    QLineEdit* m_editRowNo;
    CDateEditDlg* m_pDateBox;
    CSkinEdit* m_editProject;
    CSkinBtn* m_btnProjectDrop;
    CNumberEdit* m_editAmount;
    CSkinEdit* m_editCustomer;
    CSkinBtn* m_btnCustomerDrop;
    CSkinBtn* m_btnSave;
    CSkinBtn* m_btnCancel;
    CSpreadGrid* m_pGrid;
    CProductRowsGrid* m_pRows;
    QPointer<CBaseDataPickerDlg> m_pProjectPicker;
    QPointer<CBaseDataPickerDlg> m_pCustomerPicker;

    int m_nEntryId = 0;
    int m_nWidths[8] = {40, 120, 150, 120, 150, 60, 60, 0};
    int m_nSeparatorX = 0;
};
