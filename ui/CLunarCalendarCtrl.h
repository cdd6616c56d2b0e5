#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTimer;

// A date of the Chinese lunar calendar: lunar year, month 1-12 and day 1-30. Whether the
// month is the leap month travels beside it as a separate flag.
struct LunarDate {
    int wYear = 0;
    int wMonth = 0;
    int wDay = 0;
    bool operator==(const LunarDate&) const = default;
};

// The skinned month calendar of the date picker: one month as seven columns (Sunday first)
// and six rows under a 25-pixel weekday header, drawn on the "\picfile\activenote\" bitmaps,
// with today's and the selected day's cells marked. A click on a day selects it, keeps the
// picked solar date with its lunar date and tells the owner.
//
// The class also carries the conversions between the solar and the Chinese lunar calendar
// over the generated year table (lunar years 1921 to 2100, solar dates from 1921-02-08 to the
// end of lunar 2100), and the Chinese text of a lunar date.
class CLunarCalendarCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CLunarCalendarCtrl(QWidget* parent = nullptr);
    ~CLunarCalendarCtrl() override;

    // Any date of the month to show; the caller repaints.
    void SetShowDate(const QDate& date);
    QDate GetShowDate() const { return m_dtShow; }
    // The identifier sent with DayPicked.
    void SetId(int id) { m_nId = id; }
    int GetId() const { return m_nId; }

    // 31, 30 or 28/29 for February by the Gregorian leap-year rule.
    static int GetDaysInMonth(const QDate& date);
    static int GetDaysInMonth(int year, int month);

    // The lunar date of a solar date; false for a date outside the table (before 1921-02-08
    // or after the last day of lunar 2100) or a null pointer.
    static bool SolarToLunar(const QDate& solar, LunarDate* lunar, int* leap);
    // The solar date of a lunar date (leap: the month is the leap month of that number);
    // false when no such lunar day exists in the table or the pointer is null.
    static bool LunarToSolar(const LunarDate& lunar, int leap, QDate* solar);
    // "兔(辛卯)年闰四月初一" (full) or the day name alone, the month name on a month's first
    // day (short); "Error Year", "Error Month" or "Error Day" for values outside the tables.
    static QString FormatLunarText(const LunarDate& lunar, int leap, int full);

    // The day under a point of the widget, 0 for the header, an empty cell or outside.
    int HitTestDay(const QPoint& point) const;
    // The cell rectangle of column c (0-6) and row r (1-6).
    QRect CellRect(int column, int row) const;
    // Column of the first day of the shown month (0 = Sunday), as the last paint found it.
    int FirstColumn() const { return m_nFirstCol; }
    // Whether the next mouse move may repaint (moves repaint at most every 50 ms).
    bool IsHoverReady() const { return m_bHoverReady != 0; }

    // The selected day of the shown month, 0 = none; owners read and write it directly.
    int m_nSelDay = 0;
    // The solar date last picked with the mouse, and its lunar date (kept when the solar
    // date lies outside the table).
    QDate m_stSelDate;
    LunarDate m_stLunarDate;

signals:
    // A day was picked with the mouse.
    void DayPicked(int id);
    // A click below the header hit no day; the last pick is handed along.
    void EmptyCellClicked(const QDate& selDate, const LunarDate& lunarDate);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void LoadBitmaps();
    void DrawGrid(QPainter& p) const;
    void DrawWeekHeader(QPainter& p) const;
    void DrawDayCell(QPainter& p, const QRect& rect, int day) const;

    enum { BmpBack, BmpWeekendHead, BmpDayHead, BmpCell, BmpSel, BmpToday, BmpTodaySel, BmpCount };

    QColor m_crHeadText;
    QColor m_crDayText;
    QDate m_dtShow;
    QPixmap m_hBitmaps[BmpCount];
    QFont m_fontHead;
    QFont m_fontDay;
    QTimer* m_pHoverTimer;
    int m_nFirstCol = 0;
    int m_nHeadHeight = 25;
    int m_nId = 0;
    int m_bHoverReady = 1;
};
