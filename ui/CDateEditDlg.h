#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class CDateRangeDlg;
class CSkinBtn;
class CSkinStatic;
class QLineEdit;

// The date field of the edit-an-entry panel: year, month and day typed into three small
// fields between two "-" labels, with a calendar button at the right end that drops the
// toolkit's date popup. It looks like one skinned edit whose frame lights up while the mouse is
// over it. The arrow keys and Tab walk the three fields; each field is checked when it loses
// the focus; Tab out of the day field or the button tells the owner to move on (TabOut).
class CDateEditDlg : public QWidget {
    Q_OBJECT
public:
    // mode is kept for the owner; the box itself does not use it.
    explicit CDateEditDlg(int mode = 2, QWidget* parent = nullptr);
    ~CDateEditDlg() override;

    // "yyyy-mm-dd" of the three fields, or an empty text when they hold no real date of the
    // years 1900 to 2500 (empty or impossible fields, the 30th of February).
    QString GetDate() const;
    // A "yyyy-m-d" text into the three fields as it stands; a text of other than three
    // pieces changes nothing.
    void SetDate(QString date);

    // What the user sees, for the owner and the tests.
    QLineEdit* YearField() const { return m_editYear; }
    QLineEdit* MonthField() const { return m_editMonth; }
    QLineEdit* DayField() const { return m_editDay; }
    CSkinBtn* CalendarButton() const { return m_btnCalendar; }
    // The calendar popup, null until it is first opened.
    CDateRangeDlg* Calendar() const { return m_pCalendar; }
    bool IsHot() const { return m_bHot != 0; }
    int Mode() const { return m_nMode; }

signals:
    // Tab in the day field or on the calendar button (delivered after the key press).
    void TabOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void OnCalendar();
    void OnPickerDate(int field, const QString& date);
    void OnPickerToday(const QString& date);
    void CheckYear();
    void CheckMonth();
    void CheckDay();
    void OnHolderFocusOut();
    void FocusField(QLineEdit* field);
    bool PreTranslateKey(QObject* target, int key);
    // The three numbers of a "y-m-d" text that make a real date; false otherwise.
    static bool SplitDate(const QString& date, QStringList* parts);

    CDateRangeDlg* m_pCalendar = nullptr;
    CSkinStatic* m_lblSep1;
    CSkinStatic* m_lblSep2;
    QLineEdit* m_editYear;
    QLineEdit* m_editMonth;
    QLineEdit* m_editDay;
    CSkinBtn* m_btnCalendar;
    // Holds the focus while the calendar popup is open.
    QLineEdit* m_editHolder;
    QPixmap m_hFrameNormal;
    QPixmap m_hFrameHot;
    int m_bHot = 0;
    QString m_strToday;
    int m_nMode;
};
