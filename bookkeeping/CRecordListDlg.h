#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

#include "CSteppedFill.h"

class CEntryEditDlg;
class CGrapChexBox;
class CImageTextBtn;
class CListFilterDlg;
class CRecordEntryDlg;
class CSkinBtn;
class CSkinTextEdit;
class CSpreadGrid;
class QTimer;

// The lower part of an income or expense page: the stored entries of one period with their
// total, filters, a 修改 and a 删除 button in each row, a batch mode (check boxes, delete and
// export of the checked rows), and the page's save button and detail toggle. An entry opened
// with 修改 is edited in a panel that slides in over the list.
class CRecordListDlg : public QWidget {
    Q_OBJECT
public:
    enum Column {
        ColCheck = 1,
        ColNumber = 2,
        ColDate = 3,
        ColProject = 4,
        ColMoney = 5,
        ColCustomer = 6,
        ColEdit = 7,
        ColDelete = 8,
        ColId = 9,
    };
    static constexpr int kColumns = 9;

    // bIncome 1: the income list, 0: the expense list.
    explicit CRecordListDlg(int bIncome, QWidget* parent = nullptr);
    ~CRecordListDlg() override;

    // Puts the list under the entry page and joins the two: the save button and the detail
    // toggle act on the page, a committed save and a showing of the page reload the list.
    void SetEntryPage(CRecordEntryDlg* page);

    void LoadList();
    void OnEntrySaved();
    void OnPageShown(int nReason);
    void OnToggleDetailText(bool open);
    void OnFilterPicked(const QString& kind, const QString& text);
    void OnDateRange(const QString& from, const QString& to);
    void OnButtonSave();
    void OnButtonBatch();
    void OnSelectAll();
    void OnCloseBatch();
    void OnDeleteSelected();
    void OnExportSelected();
    // Asks, then deletes one entry; false when nothing was deleted.
    bool DeleteRecord(int id);
    QString CollectCheckedIds();
    void OpenRowForEdit(int row);

    // What the user sees, for the tests.
    CSpreadGrid* Grid() const { return m_pListGrid; }
    CListFilterDlg* FilterBar() const { return m_pFilterBar; }
    CEntryEditDlg* EditPanel() const { return m_pEditPanel; }
    CSkinBtn* SaveButton() const { return m_btnSave; }
    CSkinBtn* DetailButton() const { return m_btnDetail; }
    CSkinBtn* BatchButton() const { return m_btnBatch; }
    CGrapChexBox* SelectAllBox() const { return m_chkAll; }
    CImageTextBtn* DeleteSelectedButton() const { return m_btnDeleteSel; }
    CImageTextBtn* ExportSelectedButton() const { return m_btnExportSel; }
    CSkinBtn* CloseBatchButton() const { return m_btnCloseBatch; }
    CSkinBtn* EmptyPicture() const { return m_btnEmptyPic; }
    CSkinTextEdit* EmptyTip() const { return m_editTip; }
    QString SummaryText(int index) const;  // 0 range, 1 project, 2 customer, 3 total
    int ListState() const { return m_nListState; }
    // Rows in the grid so far; a long list fills in steps after LoadList (IsFilling).
    int RowCount() const { return m_nRowCounter - 1; }
    // Rows of the last load, the ones still to be written included.
    int ListedRows() const { return m_nListedRows; }
    bool IsFilling() const;
    // A step of a long fill writes at least rows rows, and more while ms milliseconds last.
    void SetFillStep(int rows, int ms);
    bool IsBatchMode() const { return m_bBatchMode; }
    bool IsPanelOpen() const { return m_bPanelOpen; }
    bool IsBannerShown() const { return m_bSavedBanner; }
    QString DateFrom() const { return m_strDateFrom; }
    QString DateTo() const { return m_strDateTo; }
    QString ProjectFilter() const { return m_strProjectFilter; }
    QString CustomerFilter() const { return m_strCustomerFilter; }

signals:
    // The save button: the page stores its entry (firstUse 1 while the first-use tip is due).
    void SaveRequested(int firstUse);
    // The detail toggle (0) or the title link (1).
    void DetailToggleRequested(int how);
    // A press in the list: the page hides its popups.
    void Pressed();
    // A list filled in steps has its last row.
    void ListFilled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void InitControls();
    void InitGrid();
    void LayoutControls(bool bLowPicture);
    void ShowMainControls(bool b);
    void ShowHeaderControls(bool b);
    void CheckDataExists();
    // Reads and writes the next count rows of the list at most, one statement.
    CSteppedFill::Read ReadPage(int count);
    // The check box and the buttons leave the rows from first to the grid's end.
    void BlankRowsFrom(int first);
    void SlidePanel(bool bKeepBatch);
    void EditRow(int row);
    void OnGridClick(int col, int row);
    void OnGridButton(int col, int row);
    void HighlightRow(int row);
    void OnEditCancelled();
    void OnEditSaved();
    void EndBanner();
    QString KindText() const;
    QString DateField() const;
    void Record(const char* income, const char* expense);

    int m_bIncome;
    QString m_strDateFrom;
    QString m_strDateTo;
    QString m_strProjectFilter;
    QString m_strCustomerFilter;
    QPointer<CRecordEntryDlg> m_pPage;

    CSpreadGrid* m_pListGrid;
    CListFilterDlg* m_pFilterBar;
    CEntryEditDlg* m_pEditPanel;

    CSkinBtn* m_btnSave;
    CSkinBtn* m_btnDetail;
    CSkinBtn* m_btnArrowUp;
    CSkinBtn* m_btnArrowDown;
    CSkinBtn* m_btnTitle;
    CSkinBtn* m_btnSummary[8];
    CSkinBtn* m_btnBatch;
    CGrapChexBox* m_chkAll;
    CSkinBtn* m_btnSelectAll;
    CImageTextBtn* m_btnDeleteSel;
    CImageTextBtn* m_btnExportSel;
    CSkinBtn* m_btnCloseBatch;
    CSkinBtn* m_btnEmptyPic;
    CSkinTextEdit* m_editTip;
    QTimer* m_pBannerTimer;

    bool m_bBatchMode = false;
    bool m_bPanelOpen = false;
    bool m_bSavedBanner = false;
    bool m_bDetailOpen = false;
    bool m_bGridShown = false;
    int m_nListState = 0;
    int m_nRowCounter = 1;
    // The grid's rows: the listed ones, or as many as the view shows (blank rows below a
    // short list), never more, so that only a longer list scrolls.
    int RowsThatFit() const { return m_nVisibleRows + 1; }
    int m_nGridRows = 13;
    int m_nVisibleRows = 0;
    int m_nSavedRow = 0;
    int m_nHighlightRow = 0;
    int m_nSlideDistance = 0;
    int m_nPictureTop = 140;
    int m_nFilterTop = 102;

    // The stepped fill of the last load: the date and id of the last row written, from which
    // the next page reads on.
    CSteppedFill* m_pFill;
    int m_nFillRows = 200;  // the first screen, and the least rows of a step
    QString m_strAfterDate;
    qint64 m_nAfterId = 0;
    int m_nListedRows = 0;
    int m_nBlankFrom = 0;  // rows made plain by BlankRowsFrom since the last clear
    int m_nBlankLast = 0;
};
