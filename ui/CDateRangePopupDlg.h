#pragma once

#include <QDate>
#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include "CSkinDraw.h"

class QDateEdit;
class QLabel;

// A small drop-down with two date pickers joined by "至", for choosing a period under an
// anchor control. Every change of either picker is reported with both dates; a click outside
// closes it (a picker's own drop-down calendar does not). It wears the popup frame of the
// drop-down lists and their rounded corners.
class CDateRangePopupDlg : public QDialog {
    Q_OBJECT
public:
    // The picker row's height, and the popup's when it drops down.
    static constexpr int kHeight = 25;
    // Widths of a picker and of the label between the two.
    static constexpr int kPickerWidth = 100;
    static constexpr int kLabelWidth = 20;

    explicit CDateRangePopupDlg(QWidget* parent = nullptr);
    ~CDateRangePopupDlg() override;

    // Places the popup under the anchor (inside the anchor's screen): 5 pixels left of it, as
    // wide as the anchor plus 90 and never narrower than the two pickers, kHeight high.
    void ShowUnder(QWidget* anchor);

    QDateEdit* StartPicker() const { return m_dtpStart; }
    QDateEdit* EndPicker() const { return m_dtpEnd; }
    QLabel* Label() const { return m_lblTo; }
    QWidget* Anchor() const { return m_pAnchor; }
    // The popup as painted: background, frame and the line at 46 pixels above the bottom.
    QImage RenderPicture(qreal ratio = 1.0) const;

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
    QPixmap m_hFrame[CSkinDraw::FramePieces];
    QPointer<QWidget> m_pAnchor;
};
