#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "CBaseDataPickerDlg.h"
#include "CProductBLL.h"
#include "CStockGridView.h"

class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;

// Purchases and sales of every product that moved in a period: quantity and amount bought and
// sold per product, their totals, a product filter with its drop-down list, a "查看详情" button
// per row that slides in the movements of that product, and an export of the list. The
// statistics page hands it the period.
class CStockStatDlg : public CStockGridView {
    Q_OBJECT
public:
    enum {
        ColCode = 1,
        ColName = 2,
        ColUnit = 3,
        ColInCount = 4,
        ColInMoney = 5,
        ColOutCount = 6,
        ColOutMoney = 7,
        ColDetails = 8
    };
    static constexpr const char* kAllProducts = "全部商品";

    explicit CStockStatDlg(QWidget* parent = nullptr);
    ~CStockStatDlg() override;

    // A new period ("yyyy-MM-dd" both): loads.
    void SetPeriod(const QString& from, const QString& to);
    // Reloads the period shown, so entries recorded meanwhile appear; a flag other than 0 builds
    // the grids again first (the decimal places changed).
    void Refresh(int flag);
    void LoadStocks();
    // "查看详情" of the active row: the page is asked to slide the details in.
    void OnOpenDetails();
    // The export with both header rows and the totals; the export's result.
    int Export();

    // A title that can stand in a file name: characters no file name can hold become "_".
    static QString SafeFileTitle(const QString& title);

    CSkinEdit* FilterEdit() const { return m_pEdit; }
    CSkinBtn* DropButton() const { return m_pDrop; }
    CImageTextBtn* SearchButton() const { return m_pSearch; }
    CImageTextBtn* ExportButton() const { return m_pExport; }
    CBaseDataPickerDlg* Picker() const { return m_pPicker; }
    int SelectedRow() const { return m_nSelRow; }
    const QString& FromDate() const { return m_strFromDate; }
    const QString& ToDate() const { return m_strToDate; }

signals:
    // "row~name 1~name 2~...~first day~last day": the page slides the details view in.
    void DetailsRequested(const QString& request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitGrids();
    void LayoutControls() override;
    // The rows of a load: the statistics as the database gave them, the fields of a row in
    // the order of a stock row (name, search code, barcode, unit, amount bought, quantity
    // bought, quantity sold, amount sold), and the order they are listed in.
    struct StockList {
        CSumRows sums;
        std::array<int, 8> columns{};
        std::vector<int> order;
        QString Text(int row, int field) const;
    };
    void FillGrid(std::shared_ptr<const StockList> list);
    void ShowProductPicker(bool all);
    void HidePopups() override;
    QString FilterText() const;

    CSkinEdit* m_pEdit;
    CSkinBtn* m_pDrop;
    CImageTextBtn* m_pSearch;
    CImageTextBtn* m_pExport;
    QPointer<CBaseDataPickerDlg> m_pPicker;
    CProductBLL m_product;

    QString m_strFromDate, m_strToDate;
};
