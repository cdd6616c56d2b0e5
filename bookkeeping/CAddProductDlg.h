#pragma once

#include <QPointer>
#include <QString>

#include "CSkinDlg.h"

class QLabel;
class CBaseDataPickerDlg;
class CImageTextBtn;
class CSkinBtn;
class CNumberEdit;
class CSkinEdit;

// Adds one product while an entry is being recorded, without leaving the entry. Opened by the
// add button of the product list under a product grid; 保存 stores the product and hands its
// name and the quantity for the entry to the grid (ProductAdded) before the dialog closes.
class CAddProductDlg : public CSkinDlg {
    Q_OBJECT
public:
    // mode 1: the captions of a sale; other values: those of a purchase.
    explicit CAddProductDlg(int mode, QWidget* parent = nullptr);
    ~CAddProductDlg() override;

    // Empties the fields, puts the barcode in and says whether typing a unit lists the units.
    void ResetInput(const QString& barcode, int unitSearch);

    CSkinEdit* NameEdit() const { return m_editName; }
    CSkinEdit* CodeEdit() const { return m_editCode; }
    CSkinEdit* UnitEdit() const { return m_editUnit; }
    CNumberEdit* InPriceEdit() const { return m_editInPrice; }
    CNumberEdit* OutPriceEdit() const { return m_editOutPrice; }
    CNumberEdit* StockEdit() const { return m_editStock; }
    CNumberEdit* QuantityEdit() const { return m_editQuantity; }
    CBaseDataPickerDlg* UnitPicker() const { return m_pUnitPicker; }
    QString LabelText(int index) const;

signals:
    // kind "product", text name and quantity joined by "~".
    void ProductAdded(const QString& kind, const QString& text);

public slots:
    void OnOK();
    void OnCancel();

protected:
    bool OnInitDialog() override;
    QImage RenderWindow(qreal ratio) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void LayoutControls();
    void OnUnitDrop();
    void OnUnitChange();
    void ShowUnits(const QString& filter);

    int m_nMode;
    int m_nUnitSearch = 1;
    CSkinEdit* m_editName;
    CSkinEdit* m_editCode;
    CSkinEdit* m_editUnit;
    CSkinBtn* m_btnUnitDrop;
    CNumberEdit* m_editInPrice;
    CNumberEdit* m_editOutPrice;
    CNumberEdit* m_editStock;
    CNumberEdit* m_editQuantity;
    CImageTextBtn* m_btnOK;
    CImageTextBtn* m_btnCancel;
    CSkinBtn* m_btnClose;
    QLabel* m_labels[7];
    QPointer<CBaseDataPickerDlg> m_pUnitPicker;
};
