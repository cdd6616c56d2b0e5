#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "CIdNameItem.h"
#include "ISetCenterPage.h"
#include "CFieldHint.h"
#include "CSteppedFill.h"

class CFlatEdit;
class CGrapChexBox;
class CImageTextBtn;
class CPanleforSp;
class CSkinBtn;
class CSkinStatic;
class CSpreadGrid;
class CSuggestListDlg;
class CppSQLite3DB;

// The skeleton the product and the customer pages share: a panel with the title and count or
// the add row, a toolbar band ("全选", delete and export of the ticked rows, the search box
// with its suggestions), the list grid with a check box, a row number, the fields and the
// "修改" and "删除" buttons per row, the in-place row editor and the batch delete with its
// progress band. What differs (columns, queries, the add row, deletes, export, import) the
// page says through the virtual hooks.
class CInfoPageBase : public QWidget, public ISetCenterPage {
    Q_OBJECT
public:
    struct Column {
        QString caption;
        double fraction;
    };

    explicit CInfoPageBase(QWidget* parent = nullptr);
    ~CInfoPageBase() override;

    // ISetCenterPage: closes and empties the add row, then reloads with the search text.
    void Refresh() override;
    void BackgroundClicked() override;
    void ClosePopups() override;

    // Reloads the list with the search box's text. The first screen is written at once; a
    // long list goes on in steps between events (IsFilling).
    void LoadRows();
    // The row texts (fields joined by "~") of the last load so far, in grid order.
    QStringList Rows() const;
    // Rows in the grid so far, and the rows of the last load, the ones still to come included
    // (what the title counts).
    int RowCount() const { return m_nRowCount - 1; }
    int ListedRows() const { return m_nListedRows; }
    bool IsFilling() const;
    // A step of a long fill writes at least rows rows, and more while ms milliseconds last.
    void SetFillStep(int rows, int ms);
    int GridRows() const { return m_nGridRows; }
    bool AddRowShown() const { return m_bAddRowShown; }
    QString BandText() const { return m_nBandState > 0 ? m_strBandText : QString(); }

    CSpreadGrid* Grid() const { return m_pGrid; }
    CFlatEdit* SearchEdit() const { return m_pSearch; }
    CSuggestListDlg* SuggestList() const { return m_pSuggest; }
    CPanleforSp* RowEditor() const { return m_pRowEditor; }
    int EditRow() const { return m_nEditRow; }

    // The user's commands.
    void ToggleAddRow();
    void Search();
    void ShowSuggestions(bool all);
    void SelectAll();
    void DeleteSelected();
    void ExportSelected();
    void OpenRowEditor(int row);
    void DeleteRow(int row);
    virtual void SaveAddRow() = 0;
    virtual void Import() = 0;

protected:
    // ---- What the page says
    virtual QString SearchCueText() const = 0;
    virtual QString AllText() const = 0;    // "全部商品"
    virtual QString TitleText() const = 0;  // "商品资料 "
    virtual QString BandFormat() const = 0;
    virtual QList<Column> Columns() const = 0;  // from column 1
    // A text a column must show whole besides its caption (a full barcode, say).
    virtual QString WidestText(int col) const { return {}; }
    virtual int NameColumn() const = 0;
    virtual int IdColumn() const = 0;
    virtual int EditColumn() const = 0;  // "修改"; "删除" follows
    // The rows matching the filter (cleaned, may be empty) as their fields, already sorted
    // (the last field is the check mark), and how one is laid into its grid row.
    virtual QList<QStringList> QueryRows(const QString& filter) { return {}; }
    virtual void FillRow(int row, const QStringList& fields) = 0;
    // A load in parts: StartList runs the list's query for the filter and says how many rows
    // it lists (-1 when the query failed: the grid keeps what it shows); ListRows gives the
    // fields of the rows from..from+count-1 of that list in order (a row gone since is left
    // out), nothing while the book is closed. By default the whole list is read at once by
    // QueryRows and handed out from memory.
    virtual int StartList(const QString& filter);
    virtual std::optional<QList<QStringList>> ListRows(int from, int count);
    virtual std::vector<CIdNameItem> SuggestionItems(const QString& filter) = 0;
    virtual void PrepareNumberColumns() {}
    // One delete from a row's button: asks and deletes; true when a row went.
    virtual bool DeleteOne(int row, int id, const QString& name) = 0;
    // One delete of the batch, without a question; 0 when done. Database errors may throw.
    virtual int DeleteInBatch(int id, const QString& name) = 0;
    struct BatchItem {
        int id;
        QString name;
    };
    // A second question about the ticked records, after "您确定要删除所选记录吗？"; false stops
    // the batch before anything is deleted.
    virtual bool ConfirmBatch(const QList<BatchItem>& items) { return true; }
    virtual QString BatchFailText(const QString& name) const = 0;
    virtual void ExportIds(const QString& ids) = 0;
    // The row editor: its mode, the six-field row text of a grid row, the six field widths,
    // and how a saved row goes back into the grid.
    virtual int EditorMode() const = 0;
    virtual QString EditorRowText(int row) = 0;
    virtual QList<int> EditorWidths() = 0;
    virtual void ApplySavedRow(int row, const QStringList& fields) = 0;
    // Feature codes: search, batch delete confirmed, export, row saved, one deleted.
    virtual QStringList FeatureCodes() const = 0;

    // Add-row building: labels and fields on two lines, laid out by the page.
    void AddRowField(int line, const QString& label, QWidget* field, int labelWidth);
    virtual void ClearAddRow() = 0;
    virtual QWidget* FirstAddField() const = 0;

    CppSQLite3DB& Db() const;
    QString CellText(int col, int row) const;
    // The status text the centre shows in its band.
    void ReportSaved();
    // The balloon beside a field.
    static void Hint(QWidget* field, const QString& text, const FieldHintSpot& spot);
    static QString Clean(QString text);
    // Sorts rows by the 0-based fields a, b (positions, -1 absent) and c (length), keeping
    // the order of rows that are equal on all three.
    static void SortByMatch(QList<QStringList>& rows, int a, int b, int c);
    // The same order as indexes into keys: positions a and b (-1 absent) and length c.
    struct MatchKey {
        int a, b, c;
    };
    static std::vector<qsizetype> MatchOrder(const std::vector<MatchKey>& keys);

    void InitGrid();
    // Makes the grid ready for listed rows and writes them in steps from ListRows.
    void FillGrid(int listed);
    void LayoutControls();
    int CheckedCount() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    CSpreadGrid* m_pGrid = nullptr;
    CFlatEdit* m_pSearch = nullptr;
    CSkinBtn* m_pDropBtn = nullptr;
    CImageTextBtn* m_pSearchBtn = nullptr;
    CGrapChexBox* m_pSelectAll = nullptr;
    CImageTextBtn* m_pDeleteBtn = nullptr;
    CImageTextBtn* m_pExportBtn = nullptr;
    CImageTextBtn* m_pAddBtn = nullptr;
    CSkinBtn* m_pImportBtn = nullptr;
    CImageTextBtn* m_pSaveBtn = nullptr;
    CImageTextBtn* m_pCancelBtn = nullptr;
    CSuggestListDlg* m_pSuggest = nullptr;
    CPanleforSp* m_pRowEditor = nullptr;

    struct AddField {
        int line;
        CSkinStatic* label;
        QWidget* field;
        int labelWidth;
    };
    QList<AddField> m_addFields;

    QList<QStringList> m_arrRows;
    int m_nGridRows = 12;
    int m_nRowCount = 1;
    int m_nListedRows = 0;
    int m_nHighlightRow = 0;
    int m_nEditRow = 0;
    bool m_bAddRowShown = false;
    bool m_bGridEvents = true;
    int m_nBandState = 0;
    QString m_strBandText;
    bool m_bGridReady = false;

private:
    CSteppedFill::Read ReadRows(int count);
    void OnFillFinished();

    CSteppedFill* m_pFill = nullptr;
    int m_nNextListRow = 0;       // index into the list of the next row to read
    QList<QStringList> m_loaded;  // the default load's rows, read at once

    void OnGridButton(int col, int row);
    void OnGridClick(int col, int row);
    void OnGridOpen(int col, int row);
    void Highlight(int row);
    void OnEditorSaved(const QString& text);
    void OnEditorClosed();
    void PlaceRowEditor();
    void ShowToolbar(bool show);
    QString CollectCheckedIds() const;
    void RepaintBand();
};
