#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class CBaseDataPickerDlg;
class CNumberEdit;
class CSkinBtn;
class CSkinEdit;
class QLineEdit;

// The in-place editor a list page lays over one grid row: one edit per field, "保存" and
// "取消" over the operation columns. Mode 1 edits a product (barcode, name and size,
// unit, stock, purchase price, sale price), mode 2 a customer (name, contact person, fixed
// telephone, mobile phone, an unread field, remark). The row travels as six fields joined by
// "~". A saved row is reported with Saved(text); an editor closed without a save reports
// Closed() and its owner deletes it.
class CPanleforSp : public QWidget {
    Q_OBJECT
public:
    enum Mode { ModeProduct = 1, ModeCustomer = 2 };

    // The editor is a child of the owner page, so it moves with the page's window.
    explicit CPanleforSp(QWidget* owner);
    ~CPanleforSp() override;

    // The row text, the rectangle over the row (in the owner's coordinates) and the mode.
    void SetRowData(const QString& row, const QRect& rect, int mode);
    // Lays each edit over its grid column (the six widths) and focuses the first field.
    void LayoutFields(const QList<int>& widths);

    // The owner's clicks: 0 the page background (asks before saving a change), 1 the grid
    // (saves a change without a question).
    void AskSave(int where);
    void SaveRow();
    // The fields joined by "~", cleaned; empty when the required field is empty.
    QString ComposeRow() const;
    void ShowMessage(const QString& text, int ms);

    QString Row() const { return m_strRow; }
    QString Message() const { return m_strMessage; }
    int Mode() const { return m_nMode; }
    // The edits by their place in the row (0 to 5).
    QLineEdit* Field(int index) const;
    QWidget* SaveButton() const;
    QWidget* CancelButton() const;
    CBaseDataPickerDlg* UnitList() const { return m_pUnitList; }

    int m_nRecordId = -1;
    // 1 normal, 0 while the unit list is being opened, 2 after the owner closed it; the list
    // opens when the unit field gains the focus only in states 0 and 1.
    int m_nUnitListState = 1;

signals:
    void Saved(const QString& text);
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void LoadRow();
    void ShowFields(bool show);
    void ShowUnitList();
    void OnUnitChosen();
    void OnUnitKillFocus();
    void OnMessageEnd();

    int m_nMode = ModeProduct;
    QString m_strRow;
    QString m_strMessage;
    QList<QLineEdit*> m_edits;  // the six fields of the mode, in row order
    CSkinEdit* m_pEdit1 = nullptr;
    CSkinEdit* m_pEdit2 = nullptr;
    CSkinEdit* m_pEdit3 = nullptr;
    QLineEdit* m_pEdit4 = nullptr;
    QLineEdit* m_pEdit5 = nullptr;
    QLineEdit* m_pEdit6 = nullptr;
    CSkinBtn* m_pSave = nullptr;
    CSkinBtn* m_pCancel = nullptr;
    CBaseDataPickerDlg* m_pUnitList = nullptr;
    QLineEdit* m_pLastSel = nullptr;
    QTimer m_messageTimer;
};
