#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>

class QDateEdit;
class QLabel;

// A small drop-down with two date pickers joined by "至", for choosing a period under an
// anchor control. Every change of either picker is reported with both dates; a click outside
// closes it (a picker's own drop-down calendar does not).
class CDateRangePopupDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDateRangePopupDlg(QWidget* parent = nullptr);
    ~CDateRangePopupDlg() override;

    // Places the popup under the anchor (inside the anchor's screen) and shows it.
    void ShowUnder(QWidget* anchor);

    QDateEdit* StartPicker() const { return m_dtpStart; }
    QDateEdit* EndPicker() const { return m_dtpEnd; }
    QLabel* Label() const { return m_lblTo; }
    QWidget* Anchor() const { return m_pAnchor; }

signals:
    // Both dates as "yyyy-mm-dd", after any change of either picker; the anchor's grandparent
    // listens.
    void RangeChanged(const QString& startDate, const QString& endDate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool OnInitDialog();
    void ArrangeControls();
    void OnDateTimeChange();

    QLabel* m_lblTo;
    QDateEdit* m_dtpEnd;
    QDateEdit* m_dtpStart;
    QDate m_tmStart;
    QDate m_tmEnd;
    QPointer<QWidget> m_pAnchor;
};
