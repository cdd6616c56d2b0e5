#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "CBaseDataPickerDlg.h"
#include "CProductBLL.h"
#include "CStockGridView.h"

class CImageTextBtn;
class CSkinBtn;
class CSkinStatic;

// Every purchase and sale of one product in a period, with its date, customer, kind of business
// and the quantity, price and amount of its side, and their totals. Opened from the product
// statistics over the product of a row; steps to the previous and next product of that list,
// filters by customer and by kind of business from lists in the grid's header, and exports.
class CStockDetailDlg : public CStockGridView {
    Q_OBJECT
public:
    enum {
        ColDate = 1,
        ColCustomer = 2,
        ColBusiness = 3,
        ColInCount = 4,
        ColInPrice = 5,
        ColInMoney = 6,
        ColOutCount = 7,
        ColOutPrice = 8,
        ColOutMoney = 9
    };
    // Reply kinds of the two header lists.
    enum { ListCustomer = 11, ListBusiness = 12 };

    explicit CStockDetailDlg(QWidget* parent = nullptr);
    ~CStockDetailDlg() override;

    // "index~name 1~...~name n~first day~last day" as the product statistics send it.
    void ShowProduct(const QString& request);
    // A new period: stored and, with a product shown, loaded.
    void SetPeriod(const QString& from, const QString& to);
    // Reloads the product shown; a flag other than 0 builds the grids again first.
    void Refresh(int flag);
    void LoadDetails();
    void StepPrevious();
    void StepNext();
    int Export();
    // A choice of one of the header lists (ListCustomer or ListBusiness).
    void OnListSelected(int kind, const QString& text);
    void OpenCustomerList();
    void OpenBusinessList();

    QString CustomerFilter() const;
    QString BusinessFilter() const;
    QString ProductName() const;
    int ProductIndex() const { return m_nProductIndex; }
    const QString& FromDate() const { return m_strFromDate; }
    const QString& ToDate() const { return m_strToDate; }
    const QString& Customers() const { return m_strCustomers; }

    CSkinStatic* Title() const { return m_pTitle; }
    CImageTextBtn* PreviousButton() const { return m_pPrev; }
    CImageTextBtn* NextButton() const { return m_pNext; }
    CImageTextBtn* ExportButton() const { return m_pExport; }
    CImageTextBtn* BackButton() const { return m_pBack; }
    CSkinBtn* CustomerArrow() const { return m_pCustomerArrow; }
    CSkinBtn* BusinessArrow() const { return m_pBusinessArrow; }
    CBaseDataPickerDlg* CustomerList() const { return m_pCustomerPicker; }
    CBaseDataPickerDlg* BusinessList() const { return m_pBusinessPicker; }

signals:
    // "返回": the page slides the product statistics back in.
    void BackRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitGrids();
    void LayoutControls() override;
    void ResetFilters();
    void Step(int delta);
    void HighlightRow(int row);
    void HidePopups() override;
    CBaseDataPickerDlg* MakeList(int kind);

    CSkinStatic* m_pTitle;
    CImageTextBtn* m_pPrev;
    CImageTextBtn* m_pNext;
    CImageTextBtn* m_pExport;
    CImageTextBtn* m_pBack;
    CSkinBtn* m_pCustomerArrow;
    CSkinBtn* m_pBusinessArrow;
    QPointer<CBaseDataPickerDlg> m_pCustomerPicker;
    QPointer<CBaseDataPickerDlg> m_pBusinessPicker;
    CProductBLL m_product;

    QStringList m_arrNames;
    int m_nProductCount = 0;
    int m_nProductIndex = 0;
    QString m_strFromDate = QStringLiteral("2000-01-01");
    QString m_strToDate = QStringLiteral("2020-12-30");
    QString m_strCustomers;
    QString m_strBusinesses;
    QRect m_rcTitle;
    QRect m_rcCustomerBtn, m_rcBusinessBtn;
};
