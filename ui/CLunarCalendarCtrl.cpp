/*
 * Draws a one-month Gregorian grid under a Sunday-first week header and converts between Gregorian
 * and lunar dates through the year codes of g_lunarYearCodes. Painting goes into an off-screen
 * canvas in this order: background, grid, header, then each day's cell pictures and number, placed
 * from m_nFirstCol, which paint recomputes from m_dtShow. A left click in the grid maps the point
 * to a day, stores it as the selected Gregorian and lunar date and emits DayPicked. A click on an
 * empty cell emits EmptyCellClicked with the previous selection. Mouse moves repaint at most once
 * per hover-timer interval.
 */
#include "CLunarCalendarCtrl.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CClock.h"
#include "LunarYearTable.h"

namespace {

// Name tables indexed by the cycle positions FormatLunarText works out. kMonthNames and kDayNames
// leave index 0 empty, so lunar month and day numbers index them directly.
const char16_t* const kStems[10] = {u"甲", u"乙", u"丙", u"丁", u"戊",
                                    u"己", u"庚", u"辛", u"壬", u"癸"};
const char16_t* const kBranches[12] = {u"子", u"丑", u"寅", u"卯", u"辰", u"巳",
                                       u"午", u"未", u"申", u"酉", u"戌", u"亥"};
const char16_t* const kAnimals[12] = {u"鼠", u"牛", u"虎", u"兔", u"龙", u"蛇",
                                      u"马", u"羊", u"猴", u"鸡", u"狗", u"猪"};
const char16_t* const kMonthNames[13] = {u"",   u"正", u"二", u"三", u"四",   u"五", u"六",
                                         u"七", u"八", u"九", u"十", u"十一", u"腊"};
const char16_t* const kDayNames[31] = {
    u"",     u"初一", u"初二", u"初三", u"初四", u"初五", u"初六", u"初七",
    u"初八", u"初九", u"初十", u"十一", u"十二", u"十三", u"十四", u"十五",
    u"十六", u"十七", u"十八", u"十九", u"二十", u"廿一", u"廿二", u"廿三",
    u"廿四", u"廿五", u"廿六", u"廿七", u"廿八", u"廿九", u"三十"};
// Sunday first, matching the column order that dayOfWeek() % 7 gives (Monday 1 through Saturday 6,
// Sunday 0).
const char16_t* const kWeekHeads[7] = {u"日", u"一", u"二", u"三", u"四", u"五", u"六"};

// Read in order by LoadBitmaps, so entry i fills m_hBitmaps[i].
const char* const kBitmapFiles[] = {
    "\\picfile\\activenote\\clrWeekyNormal.bmp", "\\picfile\\activenote\\clrWeekyHeadBg.bmp",
    "\\picfile\\activenote\\clrDayHeadBg.bmp",   "\\picfile\\activenote\\clrBg.bmp",
    "\\picfile\\activenote\\clrSelBg.bmp",       "\\picfile\\activenote\\clrTodayBg.BMP",
    "\\picfile\\activenote\\clrTodaySelBg.BMP"};

// Width of the fixed end pieces passed to every three-part bitmap draw.
constexpr int kCapWidth = 4;
// Hover-timer interval, the shortest gap between repaints driven by mouse moves.
constexpr int kHoverMs = 50;

QString Text(const char16_t* s) { return QString::fromUtf16(s); }

// The leap month's place in a year (the month it follows), 0 for none.
int LeapMonthOf(std::uint32_t code) { return static_cast<int>(code >> 16); }
// A year whose high bits name a leap month has 13 months.
int MonthCountOf(std::uint32_t code) { return LeapMonthOf(code) ? 13 : 12; }
// Length of the month at position index (0-based, the leap month counted in its place).
int MonthLengthAt(std::uint32_t code, int index) {
    // Month lengths sit in the low bits, with the first month in the highest of them. Bit (count −
    // 1 − index) set means 30 days, clear means 29. In a 12-month year, index 0 reads bit 11 and
    // index 11 reads bit 0.
    return 29 + static_cast<int>((code >> (MonthCountOf(code) - 1 - index)) & 1);
}
// Days in the whole lunar year, summing every month including a leap one; LunarToSolar uses it to
// skip whole years.
int YearLength(std::uint32_t code) {
    int days = 0;
    for (int i = 0; i < MonthCountOf(code); ++i) days += MonthLengthAt(code, i);
    return days;
}

// Julian day number of the first solar day the table covers; both conversions count days from
// here.
qint64 FirstTableDay() {
    return QDate(kLunarFirstDayYear, kLunarFirstDayMonth, kLunarFirstDayDay).toJulianDay();
}

// Truncates toward zero. Cell and grid edges both use it, so lines and cells land on the same
// pixels.
int Trunc(double v) { return static_cast<int>(v); }

}  // namespace

CLunarCalendarCtrl::CLunarCalendarCtrl(QWidget* parent)
    : QWidget(parent),
      m_crHeadText(CSkinDraw::FromColorRef(0x937A62)),
      m_crDayText(CSkinDraw::FromColorRef(0x785A46)),
      m_dtShow(CClock::Today()),
      m_fontHead(CSkinDraw::SkinFont(12)),
      m_fontDay(CSkinDraw::SkinFont(12)),
      m_pHoverTimer(new QTimer(this)) {
    // Sunday gives 0, so the first of the month lands in column 0 through 6 of the first row.
    m_nFirstCol = QDate(m_dtShow.year(), m_dtShow.month(), 1).dayOfWeek() % 7;
    // Single-shot: each timeout sets m_bHoverReady once, which throttles mouseMoveEvent.
    m_pHoverTimer->setSingleShot(true);
    m_pHoverTimer->setInterval(kHoverMs);
    connect(m_pHoverTimer, &QTimer::timeout, this, [this] { m_bHoverReady = 1; });
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers the whole widget, so Qt does not need to clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    LoadBitmaps();
}

CLunarCalendarCtrl::~CLunarCalendarCtrl() = default;

void CLunarCalendarCtrl::LoadBitmaps() {
    for (int i = 0; i < BmpCount; ++i)
        m_hBitmaps[i] =
            CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath(QLatin1String(kBitmapFiles[i])));
}

void CLunarCalendarCtrl::SetShowDate(const QDate& date) {
    // An invalid date is ignored and the shown month is left as it was.
    if (!date.isValid()) return;
    m_dtShow = date;
    m_nFirstCol = QDate(date.year(), date.month(), 1).dayOfWeek() % 7;
}

int CLunarCalendarCtrl::GetDaysInMonth(const QDate& date) {
    return GetDaysInMonth(date.year(), date.month());
}

int CLunarCalendarCtrl::GetDaysInMonth(int year, int month) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            // Gregorian leap rule: 2000 gives 29, 1900 gives 28 and 2024 gives 29.
            return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
        default:
            return 31;
    }
}

bool CLunarCalendarCtrl::SolarToLunar(const QDate& solar, LunarDate* lunar, int* leap) {
    if (!lunar || !leap || !solar.isValid()) return false;
    // Days are counted on the Julian day number, so century years and the years past the
    // table's first century are counted right.
    qint64 t = solar.toJulianDay() - FirstTableDay();
    // Dates before the table's first day cannot be converted.
    if (t < 0) return false;
    // Walks the years, then their months, taking each length off t. The first month whose length
    // exceeds the remaining t holds the date, and t + 1 is its day.
    for (int index = 0; index < kLunarYearCount; ++index) {
        const std::uint32_t code = g_lunarYearCodes[index];
        const int months = MonthCountOf(code);
        for (int i = 0; i < months; ++i) {
            const int length = MonthLengthAt(code, i);
            if (t < length) {
                const int leapAfter = LeapMonthOf(code);
                int month = i + 1;
                int isLeap = 0;
                // Position leapAfter + 1 is the leap month and carries the number of the month it
                // follows; later positions shift back by one. With leapAfter 4, i = 4 gives leap
                // month 4 and i = 5 gives month 5.
                if (leapAfter && month == leapAfter + 1) {
                    month = leapAfter;
                    isLeap = 1;
                } else if (leapAfter && month > leapAfter + 1) {
                    --month;
                }
                *lunar = LunarDate{kLunarFirstYear + index, month, static_cast<int>(t) + 1};
                *leap = isLeap;
                return true;
            }
            t -= length;
        }
    }
    // The date lies past the table's last year.
    return false;
}

bool CLunarCalendarCtrl::LunarToSolar(const LunarDate& lunar, int leap, QDate* solar) {
    // The day's upper bound is checked below, against the real length of the month.
    if (!solar || lunar.wYear < kLunarFirstYear || lunar.wYear > kLunarLastYear ||
        lunar.wMonth < 1 || lunar.wMonth > 12 || lunar.wDay < 1)
        return false;
    const int index = lunar.wYear - kLunarFirstYear;
    const std::uint32_t code = g_lunarYearCodes[index];
    const int leapAfter = LeapMonthOf(code);
    // A leap month the year does not have fails. A year without one has leapAfter 0, so every leap
    // request for it fails.
    if (leap && leapAfter != lunar.wMonth) return false;
    // The leap month stands right after the month it follows.
    const int position =
        lunar.wMonth - 1 + ((leapAfter && (lunar.wMonth > leapAfter || leap)) ? 1 : 0);
    // With leapAfter 4: plain month 4 gives position 3, leap month 4 gives position 4 and month 5
    // gives position 5. A day past that month's 29 or 30 fails.
    if (lunar.wDay > MonthLengthAt(code, position)) return false;
    // Start of the table, plus every earlier year, plus the earlier months of this year, plus the
    // day offset.
    qint64 day = FirstTableDay();
    for (int i = 0; i < index; ++i) day += YearLength(g_lunarYearCodes[i]);
    for (int i = 0; i < position; ++i) day += MonthLengthAt(code, i);
    *solar = QDate::fromJulianDay(day + lunar.wDay - 1);
    return true;
}

QString CLunarCalendarCtrl::FormatLunarText(const LunarDate& lunar, int leap, int full) {
    // Years below 4 would make the cycle offset negative.
    if (lunar.wYear < 4) return QStringLiteral("Error Year");
    if (lunar.wMonth < 1 || lunar.wMonth > 12) return QStringLiteral("Error Month");
    if (lunar.wDay < 1 || lunar.wDay > 30) return QStringLiteral("Error Day");
    // Position in the 60-year cycle counted from year 4. Branch and animal share the index cycle %
    // 12, and the stem uses cycle % 10. For 2024: cycle 40, z 4, s 0.
    const int cycle = (lunar.wYear - 4) % 60;
    const int z = cycle % 12;
    const int s = cycle % 10;
    const QString yearPart =
        QStringLiteral("%1(%2%3)年").arg(Text(kAnimals[z]), Text(kStems[s]), Text(kBranches[z]));
    QString monthPart = Text(kMonthNames[lunar.wMonth]);
    if (leap) monthPart = QStringLiteral("闰") + monthPart;
    monthPart += QStringLiteral("月");
    const QString dayPart = Text(kDayNames[lunar.wDay]);
    // With full set, the result is year, month and day. Otherwise it is a cell caption: the month
    // name on the first day and the day name on every other day.
    if (full) return yearPart + monthPart + dayPart;
    return lunar.wDay == 1 ? monthPart : dayPart;
}

// Columns run 0–6 and rows 1–6. Widths are width / 7 and heights (height − header) / 6, both in
// doubles and truncated at each edge, so neighbouring cells share an edge. At width 350, column 2
// spans x 100 to 150.
QRect CLunarCalendarCtrl::CellRect(int column, int row) const {
    const double cw = width() / 7.0;
    const double ch = (height() - m_nHeadHeight) / 6.0;
    const int left = Trunc(column * cw);
    const int right = Trunc((column + 1) * cw);
    const int top = m_nHeadHeight + Trunc((row - 1) * ch);
    const int bottom = m_nHeadHeight + Trunc(row * ch);
    return QRect(left, top, right - left, bottom - top);
}

int CLunarCalendarCtrl::HitTestDay(const QPoint& point) const {
    const int w = width();
    const int h = height();
    // A point outside the widget, in the header, or in a widget with no grid height gives no day;
    // the last check also keeps the row division from dividing by zero.
    if (!rect().contains(point) || point.y() < m_nHeadHeight || h <= m_nHeadHeight) return 0;
    const int column = point.x() * 7 / w;
    const int row = (point.y() - m_nHeadHeight) * 6 / (h - m_nHeadHeight) + 1;
    // The first column comes from the shown month itself, so a click right after a month
    // change (before the next paint) still hits the right day.
    const int firstCol = QDate(m_dtShow.year(), m_dtShow.month(), 1).dayOfWeek() % 7;
    // Cell index minus the empty cells before the first. With the first in column 3, column 0 of
    // row 2 gives 7 + 0 − 3 + 1 = 5.
    const int day = (row - 1) * 7 + column - firstCol + 1;
    // Empty cells before the first and after the last day give 0.
    if (day < 1 || day > GetDaysInMonth(m_dtShow)) return 0;
    return day;
}

void CLunarCalendarCtrl::paintEvent(QPaintEvent*) {
    // Everything is drawn into an off-screen image first and then shown in one step.
    QImage canvas = CSkinCanvas::Create(size(), CSkinCanvas::RatioOf(this), Qt::white);
    if (canvas.isNull()) return;
    QPainter p(&canvas);
    const QColor key = CSkinDraw::KeyColor();
    CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[BmpBack], rect(), key, 255, kCapWidth);
    DrawGrid(p);
    DrawWeekHeader(p);

    const QDate first(m_dtShow.year(), m_dtShow.month(), 1);
    // Refreshed from the shown month on every paint.
    m_nFirstCol = first.dayOfWeek() % 7;
    const int days = GetDaysInMonth(m_dtShow);
    const QDate today = CClock::Today();
    // 0 when today falls in another month, so no day matches it.
    const int todayDay =
        (today.year() == m_dtShow.year() && today.month() == m_dtShow.month()) ? today.day() : 0;
    int column = m_nFirstCol;
    int row = 1;
    // Fills the grid row by row from the first column. The draw order lets the today and
    // today-selected pictures cover the selected one.
    for (int day = 1; day <= days; ++day) {
        const QRect cell = CellRect(column, row);
        CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[BmpCell], cell.adjusted(1, 1, -1, -1), key,
                                       255, kCapWidth);
        // Highlight pictures and the number sit one pixel right of and below the cell's grid line.
        const QRect moved = cell.adjusted(1, 1, 0, 0);
        if (day == m_nSelDay)
            CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[BmpSel], moved, key, 255, kCapWidth);
        if (day == todayDay)
            CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[BmpToday], moved, key, 255, kCapWidth);
        if (day == todayDay && day == m_nSelDay)
            CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[BmpTodaySel], moved, key, 255, kCapWidth);
        DrawDayCell(p, moved, day);
        // After Saturday the next day wraps to column 0 of the next row.
        if (++column > 6) {
            column = 0;
            ++row;
        }
    }
    p.end();
    QPainter screen(this);
    CSkinCanvas::Show(&screen, this, canvas);
}

void CLunarCalendarCtrl::DrawGrid(QPainter& p) const {
    const int w = width();
    const int h = height();
    const double cw = w / 7.0;
    const double ch = (h - m_nHeadHeight) / 6.0;
    p.save();
    p.setPen(QPen(CSkinDraw::FromColorRef(0xB2B2B2), 1));
    // Vertical lines at each column's left edge, truncated the same way as in CellRect.
    for (int c = 0; c < 7; ++c) CSkinCanvas::HairLine(&p, Trunc(c * cw), 0, Trunc(c * cw), h - 1);
    CSkinCanvas::HairLine(&p, w - 1, 0, w - 1, h - 1);
    CSkinCanvas::HairLine(&p, 0, 0, w - 1, 0);
    // The line under the week header, followed by five row separators and the bottom edge.
    CSkinCanvas::HairLine(&p, 0, m_nHeadHeight, w - 1, m_nHeadHeight);
    for (int j = 1; j <= 5; ++j) {
        const int y = Trunc(j * ch + m_nHeadHeight);
        CSkinCanvas::HairLine(&p, 0, y, w - 1, y);
    }
    CSkinCanvas::HairLine(&p, 0, h - 1, w - 1, h - 1);
    p.restore();
}

void CLunarCalendarCtrl::DrawWeekHeader(QPainter& p) const {
    const double cw = width() / 7.0;
    p.save();
    p.setFont(m_fontHead);
    p.setPen(m_crHeadText);
    for (int c = 0; c < 7; ++c) {
        // The header band is fixed from y 1 to 23 in each column, 1 pixel in on the left and 2 on
        // the right.
        const QRect r(QPoint(Trunc(c * cw) + 1, 1), QPoint(Trunc((c + 1) * cw) - 2, 23));
        // Columns 0 and 6 are Sunday and Saturday.
        const bool weekend = (c == 0 || c == 6);
        CSkinDraw::DrawThreePartBitmap(&p, m_hBitmaps[weekend ? BmpWeekendHead : BmpDayHead], r,
                                       CSkinDraw::KeyColor(), 255, kCapWidth);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, Text(kWeekHeads[c]));
    }
    p.restore();
}

void CLunarCalendarCtrl::DrawDayCell(QPainter& p, const QRect& rect, int day) const {
    p.save();
    p.setFont(m_fontDay);
    p.setPen(m_crDayText);
    // A few pixels in from the cell's left line, so that the number does not lean on it.
    const QRect box(QPoint(rect.left() + 5, rect.top() + 5),
                    QPoint(rect.left() + 17, rect.bottom()));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QString::number(day));
    p.restore();
}

void CLunarCalendarCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Other buttons, points outside the widget and clicks in the header go to the base class.
    if (event->button() != Qt::LeftButton || !rect().contains(pos) || pos.y() < m_nHeadHeight) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int day = HitTestDay(pos);
    // Both the date and its lunar form are kept; m_stLunarDate changes only when the conversion
    // succeeds.
    if (day) {
        m_nSelDay = day;
        m_stSelDate = QDate(m_dtShow.year(), m_dtShow.month(), day);
        LunarDate lunar;
        int leap = 0;
        if (SolarToLunar(m_stSelDate, &lunar, &leap)) m_stLunarDate = lunar;
        update();
        // Emitted after the repaint is requested, and carries m_nId.
        emit DayPicked(m_nId);
    } else {
        // An empty cell keeps the selection: the picked day stays a real date.
        emit EmptyCellClicked(m_stSelDate, m_stLunarDate);
    }
    event->accept();
}

void CLunarCalendarCtrl::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Moves are dropped while the flag is clear. A handled move clears it and starts the timer,
    // whose timeout sets it again, so move-driven repaints come at most every 50 ms.
    if (!m_bHoverReady) return;
    m_bHoverReady = 0;
    m_pHoverTimer->start();
    if (rect().contains(event->position().toPoint())) update();
}

// Accepted and dropped, so a right click shows no menu and is not passed on to the parent.
void CLunarCalendarCtrl::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }
