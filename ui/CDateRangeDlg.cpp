/*
 * Drives the skinned date popup, which has two sides (index First or Last). Each side has a
 * calendar, year and month steppers, year and month drop-down lists and a date edit; single mode
 * shows only the first side's calendar, steppers and labels, plus the today button. Each side's
 * shown year and month are held in the current rows of its lists. Steppers and list picks move
 * those rows, then UpdateMonthFromLabels and ShowPickedDate carry them to the calendar and the
 * edit. Keys pressed on the children made in the constructor pass through the event filter into
 * PreTranslateKey. OnInitDialog must run, through Create or ShowAt, before InitRange, since
 * SetSideDate uses the lists it makes.
 */
#include "CDateRangeDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "CCommonUtil.h"
#include "CIdNameItem.h"
#include "CImageTextBtn.h"
#include "CLunarCalendarCtrl.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CSuggestListDlg.h"
#include "CClock.h"
#include "IMainWindowHost.h"

namespace {

constexpr int kTemplateId = 231;
// 151 rows, one per year from 1900 to 2050; SetSideDate clamps year rows into 0 to kYearRows - 1.
constexpr int kYearRows = CDateRangeDlg::ListLastYear - CDateRangeDlg::ListFirstYear + 1;
const quint32 kLineColor = 0xB2B2B2;
constexpr int kMinSingleWidth = 210;
// What F1 opens: the maker's web home page.
const char* const kHomePage = "http://www.veltranebrivo.example/";

// The edit's form, zero-padded: year 2011, month 5, day 3 gives "2011年05月03日", which DateTextOf
// turns back into "2011-05-03".
QString EditText(const QDate& d) {
    return QString::asprintf("%d年%02d月%02d日", d.year(), d.month(), d.day());
}

// The zero-padded dash text that the answers carry, such as "2011-05-03"; ParseListDate also
// accepts unpadded parts.
QString DashText(const QDate& d) {
    return QString::asprintf("%d-%02d-%02d", d.year(), d.month(), d.day());
}

QString Skin(const char* relative) { return CSkinDraw::ProgramPath(QString::fromLatin1(relative)); }

// A "yyyy-m-d" text as a date of the lists' years; the day is cut to the month's length.
// Anything else is no date.
QDate ParseListDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) return QDate();
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        // Each part is trimmed, so "2011 - 5 - 3" reads as 3 May 2011; a part that is not a number
        // rejects the whole text.
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return QDate();
    }
    const int year = numbers[0];
    const int month = numbers[1];
    // The range checks run before any QDate is built, so "2011-13-1", "1899-5-1" or a day of 0
    // give an invalid date.
    if (year < CDateRangeDlg::ListFirstYear || year > CDateRangeDlg::ListLastYear || month < 1 ||
        month > 12 || numbers[2] < 1)
        return QDate();
    // A day past the month's end is cut, not rejected: "2011-2-31" becomes 28 February 2011.
    return QDate(year, month, qMin(numbers[2], CLunarCalendarCtrl::GetDaysInMonth(year, month)));
}

// Unlike ParseListDate, there is no range check and no day cut: "2011-02-31" gives an invalid
// QDate, which makes OnButtonOK skip its swap.
QDate DateOfText(const QString& dashText) {
    const QStringList parts = dashText.split(QLatin1Char('-'));
    if (parts.size() != 3) return QDate();
    return QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
}

}  // namespace

// Both sides are built in every mode; OnInitDialog later decides which of them show. Tool plus
// frameless flags make a borderless floating window.
CDateRangeDlg::CDateRangeDlg() : CSkinDlg(0, kTemplateId, nullptr) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_lblFrom = new CSkinStatic(QStringLiteral("从"), this);
    m_lblTo = new CSkinStatic(QStringLiteral(" 至"), this);
    for (int side = 0; side < 2; ++side) {
        m_editDate[side] = new CSkinEdit(this);
        // Read-only: the edits only show the chosen dates, which are written through WriteEdit.
        m_editDate[side]->setReadOnly(true);
        m_editDate[side]->setFocusPolicy(Qt::ClickFocus);
        m_btnYearPrev[side] = new CSkinBtn(this);
        m_btnYear[side] = new CSkinBtn(this);
        m_btnYearNext[side] = new CSkinBtn(this);
        m_btnMonthPrev[side] = new CSkinBtn(this);
        m_btnMonth[side] = new CSkinBtn(this);
        m_btnMonthNext[side] = new CSkinBtn(this);
        m_calendar[side] = new CLunarCalendarCtrl(this);
        // The id comes back with DayPicked, which is how OnDayPicked tells the two calendars
        // apart.
        m_calendar[side]->SetId(side);
        connect(m_calendar[side], &CLunarCalendarCtrl::DayPicked, this,
                &CDateRangeDlg::OnDayPicked);
        connect(m_calendar[side], &CLunarCalendarCtrl::EmptyCellClicked, this,
                &CDateRangeDlg::HideLists);
        // Each stepper's lambda carries its side and direction; the middle argument false means
        // the year list moves.
        connect(m_btnYearPrev[side], &QPushButton::clicked, this,
                [this, side] { OnStepper(side, false, -1); });
        connect(m_btnYearNext[side], &QPushButton::clicked, this,
                [this, side] { OnStepper(side, false, 1); });
        connect(m_btnMonthPrev[side], &QPushButton::clicked, this,
                [this, side] { OnStepper(side, true, -1); });
        connect(m_btnMonthNext[side], &QPushButton::clicked, this,
                [this, side] { OnStepper(side, true, 1); });
        connect(m_btnYear[side], &QPushButton::clicked, this,
                [this, side] { ShowList(side == First ? FirstYear : LastYear); });
        connect(m_btnMonth[side], &QPushButton::clicked, this,
                [this, side] { ShowList(side == First ? FirstMonth : LastMonth); });
    }
    m_btnToday = new CSkinBtn(this);
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnCancel = new CImageTextBtn(QStringLiteral("取消"), this);
    connect(m_btnToday, &QPushButton::clicked, this, &CDateRangeDlg::OnButtonToday);
    connect(m_btnOK, &QPushButton::clicked, this, &CDateRangeDlg::OnButtonOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDateRangeDlg::OnButtonCancel);
    // Only the children that exist at this point are filtered, so that Return, arrows, Escape and
    // F1 pressed on them reach PreTranslateKey; the lists that FillLists builds later are not
    // among them.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

CDateRangeDlg::~CDateRangeDlg() = default;

// A nonzero forward gives the next button, zero gives the previous one.
CSkinBtn* CDateRangeDlg::YearStepper(int side, int forward) const {
    return forward ? m_btnYearNext[side] : m_btnYearPrev[side];
}

CSkinBtn* CDateRangeDlg::MonthStepper(int side, int forward) const {
    return forward ? m_btnMonthNext[side] : m_btnMonthPrev[side];
}

// The window flags are passed on, so the popup stays a frameless tool window while it becomes the
// owner's child; OnInitDialog then builds its contents.
void CDateRangeDlg::Create(QWidget* owner) {
    setParent(owner, windowFlags());
    OnInitDialog();
}

bool CDateRangeDlg::OnInitDialog() {
    // Runs once, although Create and ShowAt both call it. m_nMode is read only on this first run,
    // so setting the mode afterwards changes neither the hidden controls nor the size.
    if (m_bCreated) return true;
    m_bCreated = true;
    if (m_nMode == ModeSingle) HideSecondHalf();
    resize(m_nMode == ModeSingle ? QSize(240, 260) : QSize(420, 260));
    SkinButtons();
    // The lists must exist before the SetSideDate calls below, which set their rows.
    FillLists();
    const QFont small = HostFont(IMainWindowHost::FontSong12);
    for (CSkinEdit* edit : m_editDate) edit->setFont(small);
    m_lblFrom->SetFont(small);
    m_lblTo->SetFont(small);

    const QDate today = CClock::Today();
    m_strToday = DashText(today);
    m_btnToday->setText(QStringLiteral("今日: ") + m_strToday);
    // The first side opens on the first day of today's month and the last side on today.
    SetSideDate(First, QDate(today.year(), today.month(), 1));
    SetSideDate(Last, today);
    ArrangeControls();
    return true;
}

// Closes any open list before FreeBitmaps releases the skin pictures.
void CDateRangeDlg::OnDestroy() {
    HideLists();
    FreeBitmaps();
}

// Single mode keeps only the first calendar, its six stepper and label buttons and the today
// button. Both edits, both labels and OK and Cancel are hidden, which is why a day pick answers at
// once in that mode.
void CDateRangeDlg::HideSecondHalf() {
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_calendar[Last], m_btnYearPrev[Last], m_btnYear[Last], m_btnYearNext[Last],
             m_btnMonthPrev[Last], m_btnMonth[Last], m_btnMonthNext[Last], m_editDate[First],
             m_editDate[Last], m_lblFrom, m_lblTo, m_btnOK, m_btnCancel})
        w->hide();
}

void CDateRangeDlg::SkinButtons() {
    for (int side = 0; side < 2; ++side) {
        for (CSkinBtn* prev : {m_btnYearPrev[side], m_btnMonthPrev[side]})
            prev->SetBitmaps(Skin("\\picfile\\activenote\\btn_prev_normal.bmp"),
                             Skin("\\picfile\\activenote\\btn_prev_on.bmp"),
                             Skin("\\picfile\\activenote\\btn_prev_press.bmp"),
                             Skin("\\picfile\\activenote\\btn_prev_normal.bmp"));
        for (CSkinBtn* next : {m_btnYearNext[side], m_btnMonthNext[side]})
            next->SetBitmaps(Skin("\\picfile\\activenote\\btn_next_normal.bmp"),
                             Skin("\\picfile\\activenote\\btn_next_on.bmp"),
                             Skin("\\picfile\\activenote\\btn_next_press.bmp"),
                             Skin("\\picfile\\activenote\\btn_next_normal.bmp"));
        for (CSkinBtn* label : {m_btnYear[side], m_btnMonth[side]}) {
            label->SetBitmaps(Skin("\\picfile\\activenote\\btn_Calender_normal.bmp"),
                              Skin("\\picfile\\activenote\\btn_Calender_on.bmp"),
                              Skin("\\picfile\\activenote\\btn_Calender_press.bmp"),
                              Skin("\\picfile\\activenote\\btn_Calender_normal.bmp"));
            label->SetFontHeight(12);
            // The drop arrow sits at the right end; the caption keeps clear of it.
            label->SetTextOffset(-4, 0);
        }
    }
    // Only single mode gives the today button a picture.
    if (m_nMode == ModeSingle) {
        const QString all = Skin("\\picfile\\activenote\\btn_allmonth_normal.bmp");
        m_btnToday->SetBitmaps(all, all, all, all);
    } else {
        m_btnToday->SetCursor(nullptr);
    }
    m_btnToday->SetFontHeight(12);
}

void CDateRangeDlg::FillLists() {
    for (int list = 0; list < 4; ++list) {
        // A list that already exists is skipped, so its items are never appended twice.
        if (m_pList[list]) continue;
        const bool years = (list == FirstYear || list == LastYear);
        if (years) {
            // Each item's id is its year or month number. Row 0 is 1900 or January, which
            // SideMonth relies on when it turns rows back into a date.
            for (int y = ListFirstYear; y <= ListLastYear; ++y)
                m_items[list].emplace_back(y, QStringLiteral("%1年").arg(y));
        } else {
            for (int m = 1; m <= 12; ++m)
                m_items[list].emplace_back(m, QStringLiteral("%1月").arg(m));
        }
        // FirstYear and FirstMonth belong to side First, the others to Last. Each month list sits
        // one past its year list, which SetSideDate and OnStepper use as yearList + 1.
        const int side = (list == FirstYear || list == FirstMonth) ? First : Last;
        CSkinBtn* label = years ? m_btnYear[side] : m_btnMonth[side];
        m_pList[list] = new CSuggestListDlg(this);
        m_pList[list]->SetItems(m_items[list], 0);
        // Attached to its label now, shown only when the label is pressed.
        m_pList[list]->ShowUnder(label, 0);
        // All four lists share one slot; OnListPicked tells them apart by the label they report.
        connect(m_pList[list], &CSuggestListDlg::ItemPicked, this, &CDateRangeDlg::OnListPicked);
    }
}

int CDateRangeDlg::ListRow(int list) const {
    const int rows = static_cast<int>(m_items[list].size());
    // Gives the list's current row, clamped into its items, or 0 when the list does not exist yet.
    return m_pList[list] ? qBound(0, m_pList[list]->GetCurrent(), rows - 1) : 0;
}

// Sets one side all at once: the stored date, the year and month rows, both labels, the calendar's
// month and selected day, and the edit. For example, 3 May 2011 gives year row 111 and month row
// 4.
void CDateRangeDlg::SetSideDate(int side, const QDate& date) {
    (side == First ? m_dtFirst : m_dtLast) = date;
    const int yearList = side == First ? FirstYear : LastYear;
    // A year outside 1900 to 2050 still shows in the label and the calendar, but its row is pinned
    // to the list's first or last row.
    m_pList[yearList]->SetItems(m_items[yearList],
                                qBound(0, date.year() - ListFirstYear, kYearRows - 1));
    m_pList[yearList + 1]->SetItems(m_items[yearList + 1], date.month() - 1);
    m_btnYear[side]->setText(QStringLiteral("%1年").arg(date.year()));
    m_btnMonth[side]->setText(QStringLiteral("%1月").arg(date.month()));
    m_calendar[side]->SetShowDate(date);
    m_calendar[side]->m_nSelDay = date.day();
    m_calendar[side]->update();
    WriteEdit(side, date);
}

QDate CDateRangeDlg::SideMonth(int side) const {
    const int yearList = side == First ? FirstYear : LastYear;
    // Reads the month back from the list rows, not from m_dtFirst or m_dtLast: rows 111 and 4 give
    // 1 May 2011.
    return QDate(ListFirstYear + ListRow(yearList), ListRow(yearList + 1) + 1, 1);
}

void CDateRangeDlg::WriteEdit(int side, const QDate& date) {
    m_editDate[side]->SetValueText(EditText(date));
}

void CDateRangeDlg::InitRange(const QString& firstDate, const QString& lastDate) {
    const QDate today = CClock::Today();
    const QDate first = ParseListDate(firstDate);
    const QDate last = ParseListDate(lastDate);
    // A text that cannot be read falls back to today for that side alone.
    SetSideDate(First, first.isValid() ? first : today);
    SetSideDate(Last, last.isValid() ? last : today);
}

void CDateRangeDlg::ShowAt(QWidget* anchor, int rangeTag, int replyByMessage) {
    // Held in a QPointer, so an anchor that is deleted while the popup is up reads as null, and no
    // text is written into it.
    m_pAnchor = anchor;
    m_nRangeTag = rangeTag;
    m_bReplyByMessage = replyByMessage;
    if (!m_bCreated) OnInitDialog();
    QRect r;
    if (anchor) {
        const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        const int bottom = a.top() + a.height();
        // Range mode opens at its own size, 5 pixels left of the anchor; single mode takes its
        // size from the anchor.
        if (m_nMode == ModeRange) {
            r = QRect(a.left() - 5, bottom, width(), height());
        } else if (m_bForDateEdit) {
            const int right = a.left() + a.width() + 15;
            const int w = a.width() + 160;
            r = QRect(right - w, bottom + 5, w, 215);
        } else {
            // Otherwise the popup overhangs the anchor by 30 pixels on each side: an 80-wide
            // anchor at x 100 gives x 70 and width 140.
            r = QRect(a.left() - 30, bottom, a.width() + 60, 220);
        }
        // Narrow anchors still get a popup wide enough for "2011年" in its year label.
        if (m_nMode == ModeSingle && r.width() < kMinSingleWidth) {
            // In that 140 example grow is 70, so the left edge moves out by 35 and the width
            // becomes 210. A date box keeps its right edge and grows leftwards only.
            const int grow = kMinSingleWidth - r.width();
            r.setLeft(r.left() - (m_bForDateEdit ? grow : grow / 2));
            r.setWidth(kMinSingleWidth);
        }
        // Kept on the anchor's screen: above the anchor when there is no room below.
        if (QScreen* screen = anchor->screen()) {
            const QRect avail = screen->availableGeometry();
            if (r.bottom() > avail.bottom() && a.top() - r.height() >= avail.top())
                r.moveBottom(a.top() - 1);
            // The qMax keeps the bounds in order when the popup is wider or taller than the
            // screen; the popup is then pinned to the screen's left or top edge.
            r.moveLeft(
                qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() - r.width())));
            r.moveTop(qBound(avail.top(), r.top(), qMax(avail.top(), avail.bottom() - r.height())));
        }
    } else {
        // Without an anchor the popup reappears where it last was.
        r = geometry();
    }
    setGeometry(r);
    ArrangeControls();
    show();
    raise();
    activateWindow();
    // Putting focus on the first calendar lets arrow keys and Enter reach PreTranslateKey with
    // side First right away.
    m_calendar[First]->setFocus(Qt::PopupFocusReason);
}

// Works on any text of that shape and keeps leading zeros, so "2011年05月03日" gives "2011-05-03".
QString CDateRangeDlg::DateTextOf(const QString& editText) {
    QString text = editText;
    text.replace(QStringLiteral("年"), QStringLiteral("-"));
    text.replace(QStringLiteral("月"), QStringLiteral("-"));
    text.remove(QStringLiteral("日"));
    return text;
}

// Lays out from the current size alone, which is why it reruns on each resize and each showing. e
// is an edit's width, c a calendar's and g a month label's. At 420 by 260 in range mode, e is 160,
// c is 178 and g is 39. Each side's stepper row is then 177 wide, and the second side's row and
// calendar both start at x 226.
void CDateRangeDlg::ArrangeControls() {
    const int W = width();
    const int H = height();
    const bool range = m_nMode == ModeRange;
    const int e = range ? (W - 30) / 2 - 35 : W - 70;
    const int c = range ? (W - 30) / 2 - 17 : W - 24;
    const int g = range ? ((W - 30) / 2 - 116) / 2 : (W - 123) / 2;

    // The From/To labels and the edits are placed in both modes; single mode has them hidden.
    m_lblFrom->setGeometry(17, 5, 20, 22);
    m_editDate[First]->setGeometry(37, 5, e, 22);
    m_lblTo->setGeometry(42 + e, 5, 20, 22);
    m_editDate[Last]->setGeometry(67 + e, 5, e, 22);

    // Range mode puts the steppers below the edits' row. Single mode shows no edits, so its
    // steppers go at the top.
    const int stepY = range ? 44 : 5;
    int x = 15;
    for (int side = 0; side < 2; ++side) {
        m_btnYearPrev[side]->setGeometry(x, stepY, 21, 22);
        x += 21;
        // "2026年" is wider than "12月": the year label takes the room between the year's
        // and the month's steppers (whose pictures are mostly margin), so its text clears
        // the label's edge and drop arrow in the wider fonts.
        m_btnYear[side]->setGeometry(x, stepY, g + 15, 22);
        x += g + 15;
        m_btnYearNext[side]->setGeometry(x, stepY, 21, 22);
        x += 21;
        m_btnMonthPrev[side]->setGeometry(x, stepY, 21, 22);
        x += 21;
        m_btnMonth[side]->setGeometry(x, stepY, g, 22);
        x += g;
        m_btnMonthNext[side]->setGeometry(x, stepY, 21, 22);
        // 34 pixels separate the two sides' rows, the same gap as between the two calendars.
        x += 21 + 34;
    }
    // The calendars end 42 pixels above the bottom, clear of the line at H - 32 and the button row
    // at H - 27. In range mode calTop is 68, so the height is 260 - 42 - 68 = 150.
    const int calTop = stepY + 22 + (range ? 2 : 12);
    const int calLeft = range ? 14 : 12;
    m_calendar[First]->setGeometry(calLeft, calTop, c, H - 42 - calTop);
    m_calendar[Last]->setGeometry(calLeft + c + 34, calTop, c, H - 42 - calTop);
    m_calendar[First]->update();

    m_btnToday->setGeometry(range ? 5 : 45, H - 27, 120, 22);
    m_btnCancel->setGeometry(W - 70, H - 27, 60, 22);
    m_btnOK->setGeometry(W - 140, H - 27, 60, 22);
    update();
}

// Paints the background picture at the device pixel ratio. It draws an outline, a line under the
// edits' row in range mode, a line above the button row, and one box per calendar with cut
// corners.
QImage CDateRangeDlg::RenderWindow(qreal ratio) const {
    QImage image = CSkinCanvas::Create(size(), ratio, QColor(0xFA, 0xFA, 0xFA));
    if (image.isNull()) return image;
    const int W = width();
    const int H = height();
    const bool range = m_nMode == ModeRange;
    QPainter p(&image);
    p.setPen(QPen(CSkinDraw::FromColorRef(kLineColor), 1));
    CSkinCanvas::HairRect(&p, QRect(0, 0, W - 1, H - 1));
    if (range) CSkinCanvas::HairLine(&p, 0, 32, W - 1, 32);
    CSkinCanvas::HairLine(&p, 0, H - 32, W - 1, H - 32);

    // The boxes' straight sides on the middle of whole device pixels, one device pixel wide.
    QPen outline = p.pen();
    outline.setCosmetic(true);
    p.setPen(outline);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0.5 / ratio, 0.5 / ratio);
    // c matches the calendar width of ArrangeControls, and single mode's box is 5 narrower. At 420
    // wide c is 178, so the first box spans x 7 to 199 and the second x 217 to 409.
    int c = range ? (W - 30) / 2 - 17 : W - 24;
    const int y0 = range ? 37 : 32;
    if (!range) c -= 5;
    const QPoint first[] = {{12, y0},         {c + 12, y0}, {c + 21, y0 + 5}, {c + 21, H - 42},
                            {c + 12, H - 37}, {12, H - 37}, {7, H - 42},      {7, y0 + 5}};
    p.drawPolygon(first, 8);
    if (range) {
        const QPoint second[] = {{c + 48, 37},         {2 * c + 48, 37},     {2 * c + 53, 42},
                                 {2 * c + 53, H - 42}, {2 * c + 48, H - 37}, {c + 48, H - 37},
                                 {c + 39, H - 42},     {c + 39, 42}};
        p.drawPolygon(second, 8);
    }
    return image;
}

void CDateRangeDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    // The layout is redone after the base class has handled the resize.
    ArrangeControls();
}

void CDateRangeDlg::mousePressEvent(QMouseEvent* event) {
    // A click on the background only closes the lists; the popup is not dragged.
    HideLists();
    event->accept();
}

void CDateRangeDlg::hideEvent(QHideEvent* event) {
    // Every way the popup closes passes through here, whether by OK, Cancel, Escape or a
    // single-date pick, so no list is left floating.
    HideLists();
    CSkinDlg::hideEvent(event);
}

void CDateRangeDlg::keyPressEvent(QKeyEvent* event) {
    // Keys on the dialog itself arrive with no calendar as their target, so arrows fall through to
    // CSkinDlg.
    if (PreTranslateKey(this, event->key())) {
        event->accept();
        return;
    }
    CSkinDlg::keyPressEvent(event);
}

bool CDateRangeDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Returning true eats the key before the child sees it.
        if (PreTranslateKey(watched, static_cast<QKeyEvent*>(event)->key())) return true;
    }
    return CSkinDlg::eventFilter(watched, event);
}

bool CDateRangeDlg::PreTranslateKey(QObject* target, int key) {
    // side is -1 unless the key came from one of the two calendars.
    const int side = target == m_calendar[First] ? First : target == m_calendar[Last] ? Last : -1;
    switch (key) {
        case Qt::Key_Escape:
            OnButtonCancel();
            return true;
        case Qt::Key_F1:
            CCommonUtil().OpenUrl(QString::fromLatin1(kHomePage));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter on a stepper or a label presses that button, just as a click would.
            for (int s = 0; s < 2; ++s) {
                for (CSkinBtn* b : {m_btnYearPrev[s], m_btnYear[s], m_btnYearNext[s],
                                    m_btnMonthPrev[s], m_btnMonth[s], m_btnMonthNext[s]}) {
                    if (target == b) {
                        b->click();
                        return true;
                    }
                }
            }
            if (target == m_btnCancel) {
                OnButtonCancel();
            } else if (side >= 0 && m_nMode == ModeSingle) {
                // One date: Enter takes the selected day, as a click on it would.
                CLunarCalendarCtrl* cal = m_calendar[side];
                // Unless the selected day is above 0, Enter does nothing here but is still
                // consumed.
                if (cal->m_nSelDay > 0) {
                    const QDate shown = cal->GetShowDate();
                    cal->m_stSelDate = QDate(shown.year(), shown.month(), cal->m_nSelDay);
                    OnDayPicked(side);
                }
            } else if (target == m_btnOK || side >= 0) {
                OnButtonOK();
            }
            // Enter is consumed everywhere, even on controls that none of the branches above
            // handle, so it never reaches CSkinDlg.
            return true;
        }
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Arrows on anything but a calendar keep their usual handling.
            if (side < 0) return false;
            MoveSelectedDay(key == Qt::Key_Left    ? -1
                            : key == Qt::Key_Right ? 1
                            : key == Qt::Key_Up    ? -7
                                                   : 7,
                            side);
            return true;
        default:
            return false;
    }
}

void CDateRangeDlg::ShowList(int list) {
    // Only one list is open at a time.
    for (int other = 0; other < 4; ++other)
        if (other != list && m_pList[other]) m_pList[other]->hide();
    const int side = (list == FirstYear || list == FirstMonth) ? First : Last;
    CSkinBtn* label = (list == FirstYear || list == LastYear) ? m_btnYear[side] : m_btnMonth[side];
    m_pList[list]->ShowUnder(label, 1);
}

void CDateRangeDlg::HideLists() {
    for (CSuggestListDlg* list : m_pList)
        if (list) list->hide();
}

void CDateRangeDlg::MoveListRow(int list, int delta) {
    const bool years = (list == FirstYear || list == LastYear);
    const int row = ListRow(list);
    // A month step across the year's end moves the year the same way.
    if (!years && ((delta < 0 && row == 0) || (delta > 0 && row == 11)))
        MoveListRow(list - 1, delta);
    // The flag makes OnListPicked ignore any pick that this move reports; OnStepper updates the
    // side itself afterwards.
    m_bStepping = true;
    m_pList[list]->MoveSelection(delta > 0 ? 1 : 0, 1);
    m_bStepping = false;
}

void CDateRangeDlg::OnStepper(int side, bool month, int delta) {
    // The steps run in this order: lists closed, rows moved, the calendar and its day brought to
    // the rows' month, then the edit or the anchor written.
    HideLists();
    const int yearList = side == First ? FirstYear : LastYear;
    MoveListRow(month ? yearList + 1 : yearList, delta);
    UpdateMonthFromLabels(side);
    // !month marks a year step, which makes ShowPickedDate use DateChosen's field 0 rather than 1.
    ShowPickedDate(!month, side);
}

void CDateRangeDlg::OnListPicked(QWidget* label) {
    // Picks made by the steppers are handled by OnStepper.
    if (m_bStepping) return;
    for (int side = 0; side < 2; ++side) {
        if (label == m_btnYear[side] || label == m_btnMonth[side]) {
            UpdateMonthFromLabels(side);
            ShowPickedDate(label == m_btnYear[side], side);
        }
    }
}

void CDateRangeDlg::UpdateMonthFromLabels(int side) {
    const QDate month = SideMonth(side);
    (side == First ? m_dtFirst : m_dtLast) = QDate(month.year(), month.month(), 19);
    CLunarCalendarCtrl* cal = m_calendar[side];
    cal->SetShowDate(month);
    // The selected day stays a day of the new month: 31 January + one month is the last of
    // February.
    cal->m_nSelDay = qBound(1, cal->m_nSelDay, CLunarCalendarCtrl::GetDaysInMonth(month));
    cal->update();
}

// Writes the side's edit with the selected day of the month the lists hold. In single mode the
// first side also answers at once. A date box gets DateChosen, with field 0 for a year step and 1
// for a month step; otherwise a line-edit anchor gets the text. The popup stays open, unlike after
// a day pick.
void CDateRangeDlg::ShowPickedDate(bool yearStep, int side) {
    const QDate month = SideMonth(side);
    // A selected day below 1 counts as the 1st.
    const QDate picked(month.year(), month.month(), qMax(1, m_calendar[side]->m_nSelDay));
    if (side == First && m_nMode == ModeSingle) {
        const QString text = DashText(picked);
        if (m_bForDateEdit) {
            emit DateChosen(yearStep ? 0 : 1, text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(m_pAnchor.data())) {
            // A CSkinEdit is written through SetValueText and any other line edit through setText;
            // deselect leaves the new text unselected.
            if (auto* skinEdit = qobject_cast<CSkinEdit*>(edit))
                skinEdit->SetValueText(text);
            else
                edit->setText(text);
            edit->deselect();
        }
    }
    WriteEdit(side, picked);
}

// Moves the selected day by one day or one week. Crossing a month's end goes through OnStepper,
// which moves the lists and the calendar. n is the old month's length, taken before any step.
void CDateRangeDlg::MoveSelectedDay(int step, int side) {
    CLunarCalendarCtrl* cal = m_calendar[side];
    int s = cal->m_nSelDay;
    const int n = CLunarCalendarCtrl::GetDaysInMonth(SideMonth(side));
    // With no day selected, any arrow selects the 1st and stays in the same month.
    if (s < 1) {
        s = 1;
    } else if (step == -1) {
        if (s > 1) {
            --s;
        } else {
            OnStepper(side, true, -1);
            // Left from the 1st lands on the last day of the month before.
            s = CLunarCalendarCtrl::GetDaysInMonth(SideMonth(side));
        }
    } else if (step == 1) {
        if (s < n) {
            ++s;
        } else {
            OnStepper(side, true, 1);
            s = 1;
        }
    } else if (step == -7) {
        if (s >= 8) {
            s -= 7;
        } else {
            OnStepper(side, true, -1);
            // Up from day 3, with a 30-day month before, gives 3 + 30 - 7 = 26.
            s = s + CLunarCalendarCtrl::GetDaysInMonth(SideMonth(side)) - 7;
        }
    } else if (step == 7) {
        if (s + 7 <= n) {
            s += 7;
        } else {
            OnStepper(side, true, 1);
            // Down from the 28th of a 31-day month gives 28 - 31 + 7 = 4 in the next month.
            s = s - n + 7;
        }
    }
    // Set after OnStepper, so it replaces the day that OnStepper clamped.
    cal->m_nSelDay = s;
    cal->update();
    const QDate month = SideMonth(side);
    WriteEdit(side, QDate(month.year(), month.month(), s));
}

// Called by a calendar's click and by Enter in single mode. The date comes from the calendar's
// m_stSelDate, and an invalid one is ignored.
void CDateRangeDlg::OnDayPicked(int id) {
    HideLists();
    const int side = id == Last ? Last : First;
    const QDate picked = m_calendar[side]->m_stSelDate;
    if (!picked.isValid()) return;
    WriteEdit(side, picked);
    // In range mode a pick only fills that side's edit; OK sends the period.
    if (m_nMode != ModeSingle) return;
    // In single mode the first edit was written just above, so its text holds the picked date,
    // turned into dash form.
    const QString text = DateTextOf(m_editDate[First]->text());
    // Field 2 marks a day pick.
    if (m_bForDateEdit || m_bReplyByMessage) {
        emit DateChosen(2, text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(m_pAnchor.data())) {
        if (auto* skinEdit = qobject_cast<CSkinEdit*>(edit))
            skinEdit->SetValueText(text);
        else
            edit->setText(text);
        edit->deselect();
    }
    // Single mode closes on every valid pick, whether the date went out as a signal or into the
    // anchor.
    hide();
}

// Example: edits holding "2011年05月03日" and "2011年04月01日" are swapped, and both edits are
// rewritten. Tag 0 then sends RangeChosen("2011-04-01", "2011-05-03"); any other tag sends
// "2011-04-01~2011-05-03".
void CDateRangeDlg::OnButtonOK() {
    QString first = DateTextOf(m_editDate[First]->text());
    QString last = DateTextOf(m_editDate[Last]->text());
    // A period runs forwards: a first date after the last one is taken the other way round.
    const QDate a = DateOfText(first);
    const QDate b = DateOfText(last);
    // If either edit's text is not a real date, the swap is skipped and both texts go out as they
    // stand.
    if (a.isValid() && b.isValid() && a > b) {
        std::swap(first, last);
        WriteEdit(First, b);
        WriteEdit(Last, a);
    }
    if (m_nRangeTag == 0)
        emit RangeChosen(first, last);
    else
        emit RangeTextChosen(m_nRangeTag, first + QLatin1Char('~') + last);
    hide();
}

// Sets only the first side and leaves the popup open; the owner learns the date through
// TodayChosen.
void CDateRangeDlg::OnButtonToday() {
    const QDate today = CClock::Today();
    m_strToday = DashText(today);
    SetSideDate(First, today);
    emit TodayChosen(m_strToday);
}

// hideEvent then closes the lists as well.
void CDateRangeDlg::OnButtonCancel() { hide(); }
