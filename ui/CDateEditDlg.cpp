/*
 * Presents one date as three line edits joined by dash labels, with a calendar button and an
 * invisible holder edit. An event filter on the edits, the button and the holder does three jobs:
 * it routes key presses to PreTranslateKey, normalises a field through CheckYear, CheckMonth or
 * CheckDay when the field loses focus, and selects a field's text on a click. The calendar popup
 * is made on first use, and focus parks on the holder while the popup is shown. When the holder
 * loses focus, the popup hides unless it has become the active window. Dates from the popup are
 * used only after SplitDate accepts them.
 */
#include "CDateEditDlg.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "CDateRangeDlg.h"
#include "CLunarCalendarCtrl.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CClock.h"
#include "IMainWindowHost.h"

namespace {

// These bounds are shared by GetDate, CheckYear and SplitDate.
constexpr int kMinYear = 1900;
constexpr int kMaxYear = 2500;

// The decimal number at the start of a field's text; 0 without leading digits.
int LeadingNumber(const QString& text) {
    int value = 0;
    int digits = 0;
    for (const QChar ch : text.trimmed()) {
        // QChar::isDigit also accepts non-ASCII digits, so the code check stops at those. Nine
        // digits at most keeps the value below 10^9, inside int. So "12ab" gives 12, " 07" gives 7
        // and "" gives 0.
        if (!ch.isDigit() || ch.unicode() > '9' || digits >= 9) break;
        value = value * 10 + (ch.unicode() - '0');
        ++digits;
    }
    return value;
}

}  // namespace

CDateEditDlg::CDateEditDlg(int mode, QWidget* parent) : QWidget(parent), m_nMode(mode) {
    m_editYear = new QLineEdit(this);
    m_lblSep1 = new CSkinStatic(QStringLiteral("-"), this);
    m_editMonth = new QLineEdit(this);
    m_lblSep2 = new CSkinStatic(QStringLiteral("-"), this);
    m_editDay = new QLineEdit(this);
    m_btnCalendar = new CSkinBtn(this);
    m_editHolder = new QLineEdit(this);
    // Out of sight but able to take the focus.
    m_editHolder->setGeometry(0, 0, 0, 0);
    m_editHolder->setFocusPolicy(Qt::StrongFocus);
    for (QLineEdit* field : {m_editYear, m_editMonth, m_editDay}) {
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setTextMargins(0, 0, 0, 0);
        QPalette pal = field->palette();
        pal.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(pal);
        // The filter sees the fields' keys, focus losses and clicks before the fields handle them.
        field->installEventFilter(this);
    }
    m_btnCalendar->installEventFilter(this);
    m_editHolder->installEventFilter(this);
    setTabOrder(m_editYear, m_editMonth);
    setTabOrder(m_editMonth, m_editDay);
    setTabOrder(m_editDay, m_btnCalendar);
    connect(m_btnCalendar, &QPushButton::clicked, this, &CDateEditDlg::OnCalendar);
    // Runs last because it sets the children's text, fonts and focus.
    OnInitDialog();
}

CDateEditDlg::~CDateEditDlg() { delete m_pCalendar; }

void CDateEditDlg::OnInitDialog() {
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_hFrameNormal = cache->GetBitmap(QStringLiteral("\\picfile\\radio_png\\edit_normal_grid.png"));
    m_hFrameHot = cache->GetBitmap(QStringLiteral("\\picfile\\radio_png\\edit_on_grid.png"));
    const QString icon =
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\SourceFile\\Calenter.png"));
    // The picture is drawn at its own size, centred, rather than stretched over the button.
    m_btnCalendar->SetIconFiles(icon, icon, 16);

    // Kept as text so that CheckYear can fall back on its first four characters.
    m_strToday = CClock::Today().toString(QStringLiteral("yyyy-MM-dd"));
    // The fields start as today's four-digit year and two-digit month and day.
    SetDate(m_strToday);

    const QFont font = HostFont(IMainWindowHost::FontSong12);
    for (QLineEdit* field : {m_editYear, m_editMonth, m_editDay}) field->setFont(font);
    m_lblSep1->SetFont(font);
    m_lblSep2->SetFont(font);
    m_editYear->setMaxLength(4);
    m_editMonth->setMaxLength(2);
    m_editDay->setMaxLength(2);
    m_btnCalendar->setFocus();
}

void CDateEditDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int W = width();
    const int H = height();
    // The fields keep their places unless the interface font's digits need more room.
    const QFontMetrics fm(m_editYear->font());
    // A field is as wide as its widest digits plus 5 pixels, and never under 26 (year) or 15
    // (month and day). If "0000" measures 28 pixels, the year field is 33 wide.
    const int yearW = qMax(26, fm.horizontalAdvance(QStringLiteral("0000")) + 5);
    const int twoW = qMax(15, fm.horizontalAdvance(QStringLiteral("00")) + 5);
    const int sepW = 8;
    // The fields centre their text, so they are centred on the box: the date then stands on
    // the line of the edits beside the box.
    const int fieldTop = 3;
    int x = 3;
    m_editYear->setGeometry(x, fieldTop, yearW, H - 6);
    x += yearW;
    // The labels draw left-aligned; the dash sits in the middle of its gap.
    m_lblSep1->setGeometry(x + 2, 4, sepW - 2, 15);
    x += sepW;
    m_editMonth->setGeometry(x, fieldTop, twoW, H - 6);
    x += twoW;
    m_lblSep2->setGeometry(x + 2, 4, sepW - 2, 15);
    x += sepW;
    m_editDay->setGeometry(x, fieldTop, twoW, H - 6);
    // The corner form includes both corners, so the button is 20 wide and ends 6 pixels from the
    // right. At a height of 24 it is 17 tall, and the icon sits at (2, 1), with qMax keeping one
    // pixel above it.
    m_btnCalendar->setGeometry(QRect(QPoint(W - 25, 3), QPoint(W - 6, H - 5)));
    m_btnCalendar->SetIconPos((m_btnCalendar->width() - 16) / 2,
                              qMax(1, (m_btnCalendar->height() - 16) / 2));
}

void CDateEditDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CSkinDraw::FromColorRef(0xFAFAFA));
    // The frame picture follows m_bHot, which the enter and leave handlers set.
    CSkinDraw::DrawThreePartBitmap(&p, m_bHot ? m_hFrameHot : m_hFrameNormal, rect(),
                                   CSkinDraw::KeyColor(), 255, 4);
}

void CDateEditDlg::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Repaints only when the state actually changes.
    if (!m_bHot) {
        m_bHot = 1;
        update();
    }
}

void CDateEditDlg::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_bHot) {
        m_bHot = 0;
        update();
    }
}

bool CDateEditDlg::SplitDate(const QString& date, QStringList* parts) {
    const QStringList pieces = date.split(QLatin1Char('-'));
    // Exactly two dashes are required, and each piece must be a whole number apart from
    // surrounding spaces.
    if (pieces.size() != 3) return false;
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = pieces[i].trimmed().toInt(&ok);
        if (!ok) return false;
    }
    // The year range is checked as well as QDate, so both "2024-02-30" and "1800-01-01" fail.
    if (numbers[0] < kMinYear || numbers[0] > kMaxYear ||
        !QDate::isValid(numbers[0], numbers[1], numbers[2]))
        return false;
    // The pieces go out as written, not padded: "2024-3-5" fills the fields with "3" and "5".
    if (parts) *parts = pieces;
    return true;
}

QString CDateEditDlg::GetDate() const {
    const int year = LeadingNumber(m_editYear->text());
    const int month = LeadingNumber(m_editMonth->text());
    const int day = LeadingNumber(m_editDay->text());
    // Each field reads only its leading digits, so "2024", "3x" and "07" give "2024-03-07". The
    // day limit comes from CLunarCalendarCtrl::GetDaysInMonth.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
        day > CLunarCalendarCtrl::GetDaysInMonth(year, month))
        return QString();
    return QString::asprintf("%d-%02d-%02d", year, month, day);
}

void CDateEditDlg::SetDate(QString date) {
    const QStringList pieces = date.split(QLatin1Char('-'));
    // Nothing is checked here; the fields are normalised only when they lose focus.
    if (pieces.size() != 3) return;
    m_editYear->setText(pieces[0]);
    m_editMonth->setText(pieces[1]);
    m_editDay->setText(pieces[2]);
}

void CDateEditDlg::CheckYear() {
    const int year = LeadingNumber(m_editYear->text());
    // An empty or out-of-range year, which reads as 0 or as beyond 2500, becomes the current year.
    if (year < kMinYear || year > kMaxYear) m_editYear->setText(m_strToday.left(4));
}

void CDateEditDlg::CheckMonth() {
    int month = LeadingNumber(m_editMonth->text());
    // The month is always rewritten with two digits: "3" becomes "03", while "13" and "" become
    // "01".
    if (month <= 0 || month > 12) month = 1;
    m_editMonth->setText(QString::asprintf("%02d", month));
}

void CDateEditDlg::CheckDay() {
    const int year = LeadingNumber(m_editYear->text());
    const int month = LeadingNumber(m_editMonth->text());
    int day = LeadingNumber(m_editDay->text());
    const int limit =
        (month >= 1 && month <= 12) ? CLunarCalendarCtrl::GetDaysInMonth(year, month) : 31;
    if (day <= 0 || day > limit) day = 1;
    m_editDay->setText(QString::asprintf("%02d", day));
}

void CDateEditDlg::FocusField(QLineEdit* field) {
    field->setFocus(Qt::OtherFocusReason);
    // Selecting all makes the next keystroke replace the field rather than add to it.
    field->selectAll();
}

bool CDateEditDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (PreTranslateKey(watched, static_cast<QKeyEvent*>(event)->key())) return true;
            break;
        case QEvent::FocusOut:
            // A field left is put right at once; a changed year or month re-checks the day
            // (29 February stops being a day when the year changes).
            if (watched == m_editYear) {
                CheckYear();
                // Leaving the year or month does not fill in an empty day; only leaving the day
                // itself does.
                if (!m_editDay->text().isEmpty()) CheckDay();
            } else if (watched == m_editMonth) {
                CheckMonth();
                if (!m_editDay->text().isEmpty()) CheckDay();
            } else if (watched == m_editDay) {
                CheckDay();
            } else if (watched == m_editHolder) {
                // Wait until the new focus and the active window are settled.
                QTimer::singleShot(0, this, &CDateEditDlg::OnHolderFocusOut);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == m_editYear || watched == m_editMonth || watched == m_editDay)
                static_cast<QLineEdit*>(watched)->selectAll();
            break;
        default:
            break;
    }
    // Unless PreTranslateKey consumed a key, events go on to their target.
    return QWidget::eventFilter(watched, event);
}

bool CDateEditDlg::PreTranslateKey(QObject* target, int key) {
    QLineEdit* const fields[3] = {m_editYear, m_editMonth, m_editDay};
    // index stays -1 for the calendar button and the holder, so the arrow keys are left to those
    // widgets.
    int index = -1;
    for (int i = 0; i < 3; ++i)
        if (target == fields[i]) index = i;
    switch (key) {
        case Qt::Key_Escape:
            // Esc is always swallowed, so it never reaches a parent window.
            return true;
        case Qt::Key_Tab:
            // The year and month move to the next field themselves. Tab on the holder returns
            // false and gets Qt's normal handling.
            if (index == 0 || index == 1) {
                FocusField(fields[index + 1]);
                return true;
            }
            if (index == 2 || target == m_btnCalendar) {
                QMetaObject::invokeMethod(this, &CDateEditDlg::TabOut, Qt::QueuedConnection);
                return true;
            }
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter opens the calendar only on the button and is swallowed everywhere else.
            if (target == m_btnCalendar) OnCalendar();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Up:
            if (index < 0) return false;
            // Adding 2 modulo 3 steps back with wrap-around: Left on the year (0) goes to the day
            // (2), and Right on the day returns to the year.
            FocusField(fields[(index + 2) % 3]);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
            if (index < 0) return false;
            FocusField(fields[(index + 1) % 3]);
            return true;
        default:
            return false;
    }
}

void CDateEditDlg::OnCalendar() {
    // Created once and reused; the destructor deletes it.
    if (!m_pCalendar) {
        m_pCalendar = new CDateRangeDlg;
        m_pCalendar->m_nMode = CDateRangeDlg::ModeSingle;
        m_pCalendar->m_bForDateEdit = 1;
        m_pCalendar->Create(this);
        connect(m_pCalendar, &CDateRangeDlg::DateChosen, this, &CDateEditDlg::OnPickerDate);
        connect(m_pCalendar, &CDateRangeDlg::TodayChosen, this, &CDateEditDlg::OnPickerToday);
    }
    // GetDate is empty when the fields hold no valid date.
    m_pCalendar->InitRange(GetDate(), QStringLiteral("1911-02-02"));
    m_pCalendar->ShowAt(m_btnCalendar, 0, 0);
    // Moving focus to the holder makes the edited field run its check. It also gives a focus-out
    // to watch for, so the popup can be closed.
    m_editHolder->setFocus(Qt::OtherFocusReason);
}

void CDateEditDlg::OnHolderFocusOut() {
    // Hides only if the popup is showing, the user did not move into it, and the holder did not
    // get the focus back.
    if (m_pCalendar && m_pCalendar->isVisible() && !m_pCalendar->isActiveWindow() &&
        !m_editHolder->hasFocus())
        m_pCalendar->hide();
}

void CDateEditDlg::OnPickerDate(int field, const QString& date) {
    QStringList parts;
    // Invalid or out-of-range dates from the popup are ignored. Unlike OnPickerToday, this keeps
    // the popup open.
    if (!SplitDate(date, &parts)) return;
    m_editYear->setText(parts[0]);
    m_editMonth->setText(parts[1]);
    m_editDay->setText(parts[2]);
    QLineEdit* const fields[3] = {m_editYear, m_editMonth, m_editDay};
    // field chooses which edit gets focus; any other value leaves focus where it is.
    if (field >= 0 && field < 3) FocusField(fields[field]);
}

void CDateEditDlg::OnPickerToday(const QString& date) {
    QStringList parts;
    if (!SplitDate(date, &parts)) return;
    m_editYear->setText(parts[0]);
    m_editMonth->setText(parts[1]);
    m_editDay->setText(parts[2]);
    // Choosing today closes the popup and starts again at the year.
    if (m_pCalendar) m_pCalendar->hide();
    FocusField(m_editYear);
}
