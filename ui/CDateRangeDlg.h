#pragma once

#include <QDate>
#include <QPointer>
#include <QString>

#include <vector>

#include "CIdNameItem.h"
#include "CSkinDlg.h"

class CImageTextBtn;
class CLunarCalendarCtrl;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;
class CSuggestListDlg;

// The date popup of the pages: a period (two month calendars side by side, each with year and
// month steppers and drop-down lists of years and months, the two chosen dates, today, OK and
// Cancel) or a single date (the first calendar with its steppers and today). The owner makes it
// once, keeps it, and before each showing calls InitRange and ShowAt; the popup answers with
// the signals below and hides itself.
//
//     m_pPicker = new CDateRangeDlg;
//     m_pPicker->m_nMode = 1;
//     m_pPicker->Create(this);
//     m_pPicker->InitRange(date, date);
//     m_pPicker->ShowAt(m_editDate, 0, 1);
class CDateRangeDlg : public CSkinDlg {
    Q_OBJECT
public:
    enum { ModeSingle = 1, ModeRange = 2 };
    // Control ids of the buttons, for the keyboard and the tests.
    enum Side { First = 0, Last = 1 };
    enum ListKind { FirstYear = 0, FirstMonth = 1, LastYear = 2, LastMonth = 3 };
    // The rows of the lists: years 1900 to 2050, months 1 to 12.
    enum { ListFirstYear = 1900, ListLastYear = 2050 };

    CDateRangeDlg();
    ~CDateRangeDlg() override;

    // Sets up the popup as a child window of the owner (hidden). m_nMode and m_bForDateEdit
    // are read here.
    void Create(QWidget* owner);

    // The dates to show, "yyyy-m-d"; a text with missing pieces, an impossible date or a year
    // outside the lists stands for today.
    void InitRange(const QString& firstDate, const QString& lastDate);
    // Places the popup under the anchor (inside the anchor's screen) and shows it. rangeTag 0:
    // OK answers with RangeChosen, else with RangeTextChosen(rangeTag, ...). replyByMessage:
    // in single-date mode a picked day is sent as DateChosen instead of written into the
    // anchor.
    void ShowAt(QWidget* anchor, int rangeTag, int replyByMessage);

    // The date text of an edit's "2011年05月03日": "2011-05-03".
    static QString DateTextOf(const QString& editText);

    int m_nMode = ModeRange;
    int m_bForDateEdit = 0;

    // What the user sees, for owners and tests.
    CLunarCalendarCtrl* Calendar(int side) const { return m_calendar[side]; }
    CSkinEdit* DateEdit(int side) const { return m_editDate[side]; }
    CSkinBtn* YearLabel(int side) const { return m_btnYear[side]; }
    CSkinBtn* MonthLabel(int side) const { return m_btnMonth[side]; }
    CSkinBtn* YearStepper(int side, int forward) const;
    CSkinBtn* MonthStepper(int side, int forward) const;
    CSkinBtn* TodayButton() const { return m_btnToday; }
    CImageTextBtn* OkButton() const { return m_btnOK; }
    CImageTextBtn* CancelButton() const { return m_btnCancel; }
    // The year or month list (ListKind), made with the window.
    CSuggestListDlg* List(int list) const { return m_pList[list]; }
    QWidget* Anchor() const { return m_pAnchor; }

signals:
    // OK with range tag 0: the anchor's parent and its parent listen.
    void RangeChosen(const QString& firstDate, const QString& lastDate);
    // OK with another range tag: "first~last".
    void RangeTextChosen(int rangeTag, const QString& range);
    // Single-date mode: a day picked (field 2), or, for the date box, the first side's year
    // (field 0) or month (field 1) stepped.
    void DateChosen(int field, const QString& date);
    // The today button: today's date text.
    void TodayChosen(const QString& today);

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    QImage RenderWindow(qreal ratio) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideSecondHalf();
    void ArrangeControls();
    void SkinButtons();
    void FillLists();
    void SetSideDate(int side, const QDate& date);
    QDate SideMonth(int side) const;
    void WriteEdit(int side, const QDate& date);
    void ShowList(int list);
    void HideLists();
    // Moves a list's row one back or forward, wrapping; a month wrap moves the year too.
    void MoveListRow(int list, int delta);
    void OnStepper(int side, bool month, int delta);
    void OnListPicked(QWidget* label);
    int ListRow(int list) const;
    void UpdateMonthFromLabels(int side);
    void ShowPickedDate(bool yearStep, int side);
    void MoveSelectedDay(int step, int side);
    void OnDayPicked(int id);
    void OnButtonOK();
    void OnButtonToday();
    void OnButtonCancel();
    bool PreTranslateKey(QObject* target, int key);

    CSkinStatic* m_lblFrom;
    CSkinStatic* m_lblTo;
    CSkinEdit* m_editDate[2];
    CSkinBtn* m_btnYearPrev[2];
    CSkinBtn* m_btnYear[2];
    CSkinBtn* m_btnYearNext[2];
    CSkinBtn* m_btnMonthPrev[2];
    CSkinBtn* m_btnMonth[2];
    CSkinBtn* m_btnMonthNext[2];
    CLunarCalendarCtrl* m_calendar[2];
    CSkinBtn* m_btnToday;
    CImageTextBtn* m_btnOK;
    CImageTextBtn* m_btnCancel;

    QDate m_dtFirst;
    QDate m_dtLast;
    QString m_strToday;
    // The four lists and their rows: years from ListFirstYear, months from 1.
    CSuggestListDlg* m_pList[4] = {};
    std::vector<CIdNameItem> m_items[4];
    // Set while a stepper moves a list, whose pick then is the stepper's own.
    bool m_bStepping = false;
    QPointer<QWidget> m_pAnchor;
    int m_nRangeTag = 0;
    int m_bReplyByMessage = 0;
    bool m_bCreated = false;
};
