#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include "CSaleBill.h"

class CImageTextBtn;
class CSkinStatic;
class CSpreadGrid;

// Every income and expense entry of one day or one month, one row per entry with its date,
// project, counterparty and amount in the income or the expense column. The statistics page
// slides it in over the fund statistics and hands it the day or month to show.
class CFundDetailDlg : public QWidget {
    Q_OBJECT
public:
    enum { ColDate = 1, ColProject = 2, ColCustomer = 3, ColIncome = 4, ColPayout = 5 };

    explicit CFundDetailDlg(QWidget* parent = nullptr);
    ~CFundDetailDlg() override;

    // Loads the entries of "2013-05-07" (one day) or "2013-05" (one month).
    void LoadDetails(const QString& date);
    // The day or month shown last; empty before the first load.
    const QString& CurrentDate() const { return m_strDate; }

    CSkinStatic* Title() const { return m_pTitle; }
    CImageTextBtn* BackButton() const { return m_pBack; }
    CSpreadGrid* Grid() const { return m_pGrid; }
    int m_nMaxRows = 15;
    int m_nVisibleRows = 0;

signals:
    // The back button: the page slides the fund statistics back in.
    void BackRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitGrid();
    void LayoutControls();

    CSkinStatic* m_pTitle;
    CImageTextBtn* m_pBack;
    CSpreadGrid* m_pGrid;
    CSaleBill m_saleBill;
    int m_nGridWidth = 0;
    int m_nGridHeight = 0;
    QRect m_rcTitle;
    QString m_strDate;
};
