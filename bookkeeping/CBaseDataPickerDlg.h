#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include "CppSQLite3Query.h"

class CSelectListCtrl;
class QListWidgetItem;
class CImageTextBtn;
class CSkinEdit;
class CSpreadGrid;

// The drop-down list that forms open under a field to offer base data (projects, customers,
// units, products, or any list handed to it). The owner places it under an anchor (an edit, a
// button or a grid cell) through a load, and the choice goes back either into the anchor
// (PickedForAnchor follows) or, for grid owners, as PickedForGrid. An optional bar below the
// list adds a project, customer or unit on the spot, or opens the quick add-product dialog.
//
// The popup never takes the keyboard from its anchor: the owner forwards Up, Down and Enter
// (MoveSelection, ConfirmFirstSelection). Only the add bar's name edit takes the focus while
// it is open, and gives it back to the anchor afterwards.
class CBaseDataPickerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBaseDataPickerDlg(QWidget* parent = nullptr);
    ~CBaseDataPickerDlg() override;

    void ShowPicker(int nType, bool bAddBar);
    int LoadQuery(CppSQLite3Query query, QWidget* anchor, const QString& firstRow, bool bSetText);
    int LoadGridQuery(CppSQLite3Query query, CSpreadGrid* grid, int col, const QString& current,
                      bool bShowEmpty, const QString& typed);
    int LoadProducts(QWidget* anchor, const QString& filter, bool bAllRow, int nGridMode, int col);
    int LoadStringList(QWidget* anchor, const QString& list, const QString& current,
                       const QString& firstRow, bool bRightAlign);
    int LoadUnits(QWidget* anchor, const QString& filter);
    int MoveSelection(int nStep);
    int ConfirmSelection();
    void ConfirmFirstSelection();

    // The add bar: the add button alone (as owners reset it before a load), or the name edit
    // with its save button.
    void ResetAddBar();
    void OpenNameEdit();

    // What the user sees, for the owners' key handling and the tests.
    QStringList RowTexts() const;
    QString CurrentText() const;
    CSelectListCtrl* List() const { return m_list; }
    CSkinEdit* NameEdit() const { return m_editName; }
    CImageTextBtn* AddButton() const { return m_btnAdd; }
    CImageTextBtn* SaveButton() const { return m_btnSave; }
    // The rectangle of a row's delete mark in the list's viewport.
    QRect DeleteMarkRect(int row) const;

    // Where a popup of the given size opens: below the lower edge, or above the upper edge
    // when it would pass the bottom of the screen, and always inside the screen.
    static QRect PlaceRect(int left, int width, int lowerEdge, int upperEdge, int height,
                           const QRect& screen);

    QString m_strMode;
    QString m_strOwnerName;
    int m_nReplyKind = 0;
    bool m_bGridReply = false;
    bool m_bSetText = false;
    bool m_bShowDelete = false;
    int m_nType = 0;
    bool m_bAddBar = false;
    QPointer<QWidget> m_hOwner;
    int m_nCurSel = -1;
    int m_nCount = 0;
    QString m_strTyped;
    int m_nGridCol = 0;
    int m_nGridRow = -1;
    QPointer<CSpreadGrid> m_pGrid;
    bool m_bOwnerTextSet = false;

signals:
    // A choice for a grid owner: kind is the grid row (reply kind 3) or the mode text; the
    // quick add-product dialog's "product" reply comes the same way.
    void PickedForGrid(const QString& kind, const QString& name);
    // After the anchor took the chosen text: kind is the mode text (reply kind 1) or the reply
    // kind as a number.
    void PickedForAnchor(const QString& kind, const QString& name);
    // A project was deleted through its mark.
    void ProjectDeleted(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LayoutControls();
    void BeginLoad(QWidget* anchor);
    void AddRow(const QString& text);
    int InsertQueryRows(CppSQLite3Query& query, const QString& field);
    void MakeCurrent(int row);
    void ShowAt(const QRect& rect);
    void PlaceUnder(QWidget* anchor, int left, int width, int height);
    int PopupHeight(bool products) const;
    void MoveFocusRow(int nStep);
    void NotifyOwner(const QString& code, const QString& name, bool close);
    void OnRowClicked(int row, const QPoint& pos);
    bool DeleteProject(const QString& name);
    void OnButtonAdd();
    void OnButtonSave();
    void SaveUnit();
    void SaveCustomer();
    void SaveProject();
    void WriteAnchorText(const QString& text, bool quiet);
    void SetTakesFocus(bool takes);
    void OnFocusChanged(QWidget* old, QWidget* now);

    CSelectListCtrl* m_list;
    CImageTextBtn* m_btnAdd;
    CSkinEdit* m_editName;
    CImageTextBtn* m_btnSave;
    bool m_bTakesFocus = false;
    bool m_bChangingFlags = false;
};
