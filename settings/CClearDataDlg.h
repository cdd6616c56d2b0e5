#pragma once

#include <QWidget>

#include "ISetCenterPage.h"

class CGrapChexBox;
class CImageTextBtn;

// The page "清空数据" of the settings centre: after the owner ticks the box, wipes the
// bookkeeping data (entries, products and stock, the customers, units and projects the user
// added; users, passwords and settings stay) and starts the program again. A copy of the data
// as it was is kept first in Backup/Safe.
class CClearDataDlg : public QWidget, public ISetCenterPage {
    Q_OBJECT
public:
    explicit CClearDataDlg(QWidget* parent = nullptr);
    ~CClearDataDlg() override;

    // Called by the settings centre after making the page and every time it shows it: the box
    // clear and the button disabled.
    void Reset();
    // The settings centre refreshes the page at each showing.
    void Refresh() override { Reset(); }
    void OnButtonClear();

    CGrapChexBox* ConfirmBox() const { return m_chkConfirm; }
    CImageTextBtn* ClearButton() const { return m_btnClear; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnTick();

    CGrapChexBox* m_chkConfirm;
    CImageTextBtn* m_btnClear;
    bool m_bBusy = false;
};
