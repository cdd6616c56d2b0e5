#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "BillDetailRow.h"
#include "CBaseDataPickerDlg.h"
#include "CProductRowsGrid.h"
#include "ITabPage.h"

class CDateRangeDlg;
class CSkinBtn;
class CNumberEdit;
class CSkinEdit;
class CSkinStatic;
class CSpreadGrid;

// The page on which the owner records one income (mode "收入") or one expense (mode "支出"):
// project, date and amount, the customer, and optional product rows whose totals become the
// amount. The record list below it (set with SetRecordList) carries the save button and slides
// up over the detail area when that is closed.
class CRecordEntryDlg : public QWidget, public ITabPage, public ProductRowColumns {
    Q_OBJECT
public:
    static constexpr int kInitialRows = 100;

    // modeText: "收入" or "支出".
    explicit CRecordEntryDlg(const QString& modeText, QWidget* parent = nullptr);
    ~CRecordEntryDlg() override;

    QString ModeText() const { return m_strMode; }
    int ModeNumber() const { return m_nMode; }
    bool IsDetailShown() const { return m_bDetailShown; }

    // The record list of the page, laid out under the fields; not owned until set, then a
    // child of the page.
    void SetRecordList(QWidget* list);

    // What the checks and the tests look at.
    CSkinBtn* ProjectButton() const { return m_btnProject; }
    CSkinBtn* DateButton() const { return m_btnDate; }
    CNumberEdit* AmountEdit() const { return m_editAmount; }
    CSkinEdit* CustomerEdit() const { return m_editCustomer; }
    CSkinBtn* CustomerDropButton() const { return m_btnCustomerDrop; }
    CSpreadGrid* DetailGrid() const { return m_gridDetail; }
    CSpreadGrid* TotalGrid() const { return m_gridTotal; }
    CBaseDataPickerDlg* ProjectPicker() const { return m_pProjectPicker; }
    CBaseDataPickerDlg* CustomerPicker() const { return m_pCustomerPicker; }
    CBaseDataPickerDlg* ProductPicker() const { return m_pRows->ProductPicker(); }
    CBaseDataPickerDlg* UnitPicker() const { return m_pRows->UnitPicker(); }
    CProductRowsGrid* ProductRows() const { return m_pRows; }
    CDateRangeDlg* DatePopup() const { return m_pDatePopup; }
    QString DateText() const { return m_strDate; }
    // The bill number the next save uses: prefix, "_", seconds since 1970, unique per page.
    QString NextBillCode();

    // ---- Product rows
    void InitDetailGrid();
    int CountDetailRows() const;
    // Rows with a name, in grid order; false after a zero quantity (with its hint).
    bool CollectDetailRows(std::vector<BillDetailRow>& rows);
    // false after two rows of one product with different units or barcodes (with its hint).
    bool CheckDetailRows(const std::vector<BillDetailRow>& rows);
    void RecalcTotals();
    void HighlightActiveRow();
    int LookupProductByCode();
    int LookupProductByName(const QString& name);
    void ShowProductPicker(const QString& text, const QString& barcode, bool all);
    void ShowUnitPicker(const QString& unit);

    // What the main window tells its pages.
    void OnPageShown(bool firstTime, const QString& featureCode) override;
    void ClosePopups() override { OnHidePopups(); }
    void ReloadPage() override { OnPageShown(); }

public slots:
    // The page came to the front (its tab was selected).
    void OnPageShown();
    // 0 opens or closes the product detail area, 1 closes it when open.
    void OnExpandDetail(int how);
    // Checks and stores the entry; -1 after a failed check, 0 otherwise. firstUse 1 closes
    // the detail area after the save so that the list's first-use tip shows.
    int OnSaveEntry(int firstUse = 0);
    void OnDatePicked(const QString& date);
    void OnHidePopups();
    // A choice from the product or unit list or the quick add-product dialog.
    void OnPickerChoice(const QString& kind, const QString& text);
    void OnInsertRow();
    void OnCopyRow();
    void OnDeleteRow();
    void OnClearRows();

signals:
    // After a committed save: the list reloads and shows "成功保存至<mode>清单".
    void EntrySaved(const QString& modeText);
    // The page was shown: the list reloads; how is 2 when the grid was rebuilt for new decimal
    // places, else 0.
    void PageShown(int how);
    // The detail area opened (true) or closed; the list changes its button text.
    void DetailToggled(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyMode();
    void LoadDetailState();
    void ShowDetailControls(bool show);
    void LayoutControls();
    void SlideRecordList();
    void ShowProductTip();
    void OnProjectDrop();
    void OnCustomerChange();
    void OnCustomerDrop();
    void ShowCustomers(const QString& key);
    void OnDateButton();
    bool HandleKey(QObject* watched, QKeyEvent* event);
    void Hint(QWidget* field, const QString& text);

    QString m_strMode;
    int m_nMode = 1;
    QString m_strDetailName;
    QString m_strDate;
    bool m_bDetailShown = false;
    QString m_strFirstUse = QStringLiteral("0");
    qint64 m_nLastBillSeconds = 0;

    CSkinStatic* m_lblProject;
    CSkinBtn* m_btnProject;
    CSkinStatic* m_lblDate;
    CSkinBtn* m_btnDate;
    CSkinStatic* m_lblAmount;
    CNumberEdit* m_editAmount;
    CSkinStatic* m_lblCustomer;
    CSkinEdit* m_editCustomer;
    CSkinBtn* m_btnCustomerDrop;
    CSpreadGrid* m_gridDetail;
    CSpreadGrid* m_gridTotal;
    CSkinBtn* m_btnVar;
    QPointer<QWidget> m_pRecordList;
    int m_nSlideTravel = 0;

    QPointer<CBaseDataPickerDlg> m_pProjectPicker;
    QPointer<CBaseDataPickerDlg> m_pCustomerPicker;
    CDateRangeDlg* m_pDatePopup = nullptr;

    CProductRowsGrid* m_pRows = nullptr;
};
