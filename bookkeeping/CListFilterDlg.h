#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "CDateRangeDlg.h"

class CBaseDataPickerDlg;
class CSkinBtn;
class CSkinStatic;
class QLineEdit;

// The strip over the record list's grid: the grid's column header, with the three filters of
// the list (period, project, customer) opened by the drop buttons at the right end of their
// headers. The popups open under hidden anchor fields over the headers and report to the list
// through the signals below.
class CListFilterDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxCols = 10;

    explicit CListFilterDlg(int bIncome, QWidget* parent = nullptr);
    ~CListFilterDlg() override;

    void SetDateRange(const QString& from, const QString& to);
    QString DateFrom() const { return m_strFrom; }
    QString DateTo() const { return m_strTo; }

    // The list writes its width and the column fractions of its grid, then calls this.
    void LayoutControls();
    void HidePopups();
    // The three drop buttons, hidden while a row is being edited.
    void ShowDropButtons(bool show);

    void OnButtonDate();
    void OnButtonProject();
    void OnButtonCustomer();
    // The range confirmed in the date popup: kept for the pickers, then handed to the list.
    void OnSetDateRange(const QString& from, const QString& to);

    CSkinBtn* DateDropButton() const { return m_btnDateDrop; }
    CSkinBtn* ProjectDropButton() const { return m_btnProjectDrop; }
    CSkinBtn* CustomerDropButton() const { return m_btnCustomerDrop; }
    CBaseDataPickerDlg* ProjectPicker() const { return m_pProjectPicker; }
    CBaseDataPickerDlg* CustomerPicker() const { return m_pCustomerPicker; }
    // The period popup (two calendars, OK and Cancel): made at a press of the date drop
    // button, hidden by its OK, Cancel and Esc (and then shown again as it was at the next
    // press), closed for good by a press anywhere else.
    CDateRangeDlg* DatePopup() const { return m_pDatePopup; }
    // The header over a grid column (2 to 7), for the layout checks.
    QWidget* Header(int col) const;

    double m_dColFractions[kMaxCols] = {};
    int m_nListWidth = 0;
    int m_nColCount = kMaxCols;
    // The room the list's last column takes beside its columns' own widths when the list
    // shows no scroll bar: the 操作 header spans it too.
    int m_nOpsExtra = 0;

signals:
    // "project" or "customer" and the chosen row's text (a first row "全部..." included).
    void FilterPicked(const QString& kind, const QString& text);
    // A period confirmed with the date popup's OK: once per choice.
    void DateRangePicked(const QString& from, const QString& to);
    // A press in the bar: the page hides its own popups.
    void Pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ComputeColumnWidths(int nLess);
    void CloseDatePopup();
    bool InsideDatePopup(QObject* object) const;
    CBaseDataPickerDlg* MakePicker(const QString& mode);

    int m_bIncome;
    QString m_strFrom;
    QString m_strTo;
    double m_dColWidths[8] = {};

    CSkinStatic* m_lblBlank;
    CSkinBtn* m_btnHeaders[6];
    CSkinBtn* m_btnDateDrop;
    CSkinBtn* m_btnProjectDrop;
    CSkinBtn* m_btnCustomerDrop;
    QLineEdit* m_editDateAnchor;
    QLineEdit* m_editProjectAnchor;
    QLineEdit* m_editCustomerAnchor;

    QPointer<CBaseDataPickerDlg> m_pProjectPicker;
    QPointer<CBaseDataPickerDlg> m_pCustomerPicker;
    QPointer<CDateRangeDlg> m_pDatePopup;
};
