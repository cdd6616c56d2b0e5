/*
 * Draws the header strip over the record list and holds the list's three filters: period, project
 * and customer. The list sets m_nListWidth, the column count and the fractions, then calls
 * LayoutControls, which places the headers, the drop buttons and the hidden anchor edits that the
 * popups open under. The date popup is made on first use. While it exists an application-wide
 * event filter closes and deletes it on a press elsewhere. Pickers are made on first use too and
 * pass each choice on through FilterPicked. The stored from/to range sets up the popup and limits
 * both picker queries.
 */
#include "CListFilterDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CDateRangeDlg.h"
#include "CGridUtil.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinStatic.h"
#include "IMainWindowHost.h"

namespace {

QString DropPicture(const char* state) {
    return CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\dropArrow_") +
                                  QLatin1String(state) + QStringLiteral(".bmp"));
}

// No focus, so a press on the arrow leaves the keyboard focus where it was.
CSkinBtn* MakeDropButton(QWidget* parent) {
    auto* button = new CSkinBtn(parent);
    button->SetBitmaps(DropPicture("normal"), DropPicture("on"), DropPicture("press"),
                       DropPicture("disable"));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Never shown; only its geometry is used, as the spot the popups open under.
QLineEdit* MakeAnchor(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->hide();
    return edit;
}

}  // namespace

CListFilterDlg::CListFilterDlg(int bIncome, QWidget* parent) : QWidget(parent), m_bIncome(bIncome) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_lblBlank = new CSkinStatic(this);
    m_lblBlank->setText(QStringLiteral("     "));
    // Six headers, for grid columns 2 to 7 in order; Header() maps them back.
    static const char* const captions[6] = {"行号", "日期", "项目", "金额", "客户", "操作"};
    for (int i = 0; i < 6; ++i) {
        auto* header = new CSkinBtn(QString::fromUtf8(captions[i]), this);
        header->SetCursor(nullptr);
        header->setFont(HostFont(IMainWindowHost::FontSong14));
        const QColor text = CSkinDraw::FromColorRef(0x505050);
        header->SetTextColors(text, text);
        header->setFocusPolicy(Qt::NoFocus);
        m_btnHeaders[i] = header;
    }
    m_btnDateDrop = MakeDropButton(this);
    m_btnProjectDrop = MakeDropButton(this);
    m_btnCustomerDrop = MakeDropButton(this);
    m_editDateAnchor = MakeAnchor(this);
    m_editProjectAnchor = MakeAnchor(this);
    m_editCustomerAnchor = MakeAnchor(this);
    connect(m_btnDateDrop, &QAbstractButton::clicked, this, &CListFilterDlg::OnButtonDate);
    connect(m_btnProjectDrop, &QAbstractButton::clicked, this, &CListFilterDlg::OnButtonProject);
    connect(m_btnCustomerDrop, &QAbstractButton::clicked, this, &CListFilterDlg::OnButtonCustomer);
}

CListFilterDlg::~CListFilterDlg() {
    // Drops the application-wide filter in case the date popup is still open.
    qApp->removeEventFilter(this);
    delete m_pProjectPicker;
    delete m_pCustomerPicker;
    delete m_pDatePopup;
}

void CListFilterDlg::SetDateRange(const QString& from, const QString& to) {
    m_strFrom = from;
    m_strTo = to;
}

QWidget* CListFilterDlg::Header(int col) const {
    // Column 2 is m_btnHeaders[0], column 7 is m_btnHeaders[5]; anything else gives null.
    if (col < 2 || col > 7) return nullptr;
    return m_btnHeaders[col - 2];
}

// Widths of columns 1 to 7 from the list width less nLess. LayoutControls passes 16 and paintEvent
// passes 0, so each overwrites the other's values.
void CListFilterDlg::ComputeColumnWidths(int nLess) {
    for (int i = 1; i <= 7; ++i)
        m_dColWidths[i] =
            CGridUtil::GetGridColWidth(i, m_nListWidth - nLess, m_nColCount, m_dColFractions);
}

// x advances as a double, and each control's left edge is truncated. With c[1] = 40 and c[2] = 60,
// the blank spans 0–40, the row header 44–104 and the date header starts at 106.
void CListFilterDlg::LayoutControls() {
    ComputeColumnWidths(16);
    const double* c = m_dColWidths;
    auto place = [](QWidget* w, double left, double width, int top, int height) {
        w->setGeometry(int(left), top, qMax(0, int(width)), height);
        return left + qMax(0.0, width);
    };
    double x = place(m_lblBlank, 0, c[1], 0, 25);
    x = place(m_btnHeaders[0], x + 4, c[2], 0, 25);
    x = place(m_btnHeaders[1], x + 2, c[3] - 20, 0, 25);
    m_editDateAnchor->setGeometry(m_btnHeaders[1]->geometry());
    x = place(m_btnDateDrop, x, 16, 3, 16);
    x = place(m_btnHeaders[2], x + 6, c[4] - 20, 0, 25);
    m_editProjectAnchor->setGeometry(m_btnHeaders[2]->geometry());
    x = place(m_btnProjectDrop, x, 16, 3, 16);
    x = place(m_btnHeaders[3], x + 6, c[5] - 2, 0, 25);
    x = place(m_btnHeaders[4], x + 4, c[6] - 20, 0, 25);
    m_editCustomerAnchor->setGeometry(m_btnHeaders[4]->geometry());
    x = place(m_btnCustomerDrop, x, 16, 3, 16);
    // Uses the full list width, not less 16, plus m_nOpsExtra.
    const int ops = CGridUtil::GetGridColWidth(7, m_nListWidth, m_nColCount, m_dColFractions) +
                    CGridUtil::GetGridColWidth(8, m_nListWidth, m_nColCount, m_dColFractions) +
                    m_nOpsExtra;
    // Over the two 操作 columns only, not over the scroll bar's strip beside them.
    place(m_btnHeaders[5], x + 4, ops, 0, 25);
    update();
}

void CListFilterDlg::ShowDropButtons(bool show) {
    m_btnDateDrop->setVisible(show);
    m_btnProjectDrop->setVisible(show);
    m_btnCustomerDrop->setVisible(show);
}

void CListFilterDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Before the list has given a width, every column would be zero, so layout waits.
    if (m_nListWidth > 0) LayoutControls();
}

void CListFilterDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CSkinDraw::FromColorRef(0xE6E6E6));
    ComputeColumnWidths(0);
    p.setPen(CSkinDraw::FromColorRef(0xB2B2B2));
    // One line at the right edge of each of columns 1 to 6: c[1] = 40 and c[2] = 60 put lines at
    // 39 and 99.
    int x = int(m_dColWidths[1]) - 1;
    for (int i = 1; i <= 6; ++i) {
        if (i > 1) x += int(m_dColWidths[i]);
        p.drawLine(x, 0, x, 26);
    }
}

void CListFilterDlg::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // Pressed goes out before this bar hides its own popups.
    emit Pressed();
    HidePopups();
}

void CListFilterDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc belong to no filter here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return;
    QWidget::keyPressEvent(event);
}

void CListFilterDlg::hideEvent(QHideEvent* event) {
    // The popups are windows of their own: they would stay on the screen without the bar.
    HidePopups();
    QWidget::hideEvent(event);
}

void CListFilterDlg::HidePopups() {
    CloseDatePopup();
    if (m_pProjectPicker) m_pProjectPicker->hide();
    if (m_pCustomerPicker) m_pCustomerPicker->hide();
}

void CListFilterDlg::CloseDatePopup() {
    if (!m_pDatePopup) return;
    qApp->removeEventFilter(this);
    // The pointer is cleared before hide, so a call back into this method during the hide finds no
    // popup.
    CDateRangeDlg* popup = m_pDatePopup;
    m_pDatePopup = nullptr;
    popup->hide();
    // Later: the close may come from inside one of the popup's own replies.
    popup->deleteLater();
}

void CListFilterDlg::OnButtonDate() {
    // Made once per opening; the application-wide filter stays installed until CloseDatePopup.
    if (!m_pDatePopup) {
        m_pDatePopup = new CDateRangeDlg;
        m_pDatePopup->Create(this);
        connect(m_pDatePopup, &CDateRangeDlg::RangeChosen, this, &CListFilterDlg::OnSetDateRange);
        // A press anywhere else closes it, as the focus leaving its anchor would.
        qApp->installEventFilter(this);
    }
    // Always the period the list covers: dates picked and then cancelled (Esc, 取消) are gone.
    m_pDatePopup->InitRange(m_strFrom, m_strTo);
    m_pDatePopup->ShowAt(m_editDateAnchor, 0, 0);
}

void CListFilterDlg::OnSetDateRange(const QString& from, const QString& to) {
    // Stored so that the next popup and both picker queries use this period.
    m_strFrom = from;
    m_strTo = to;
    emit DateRangePicked(from, to);
}

bool CListFilterDlg::InsideDatePopup(QObject* object) const {
    // The year and month lists are windows of their own inside the popup.
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget())
        if (w == m_pDatePopup || w == m_btnDateDrop) return true;
    return false;
}

bool CListFilterDlg::eventFilter(QObject* watched, QEvent* event) {
    // Acts only while the popup is visible. After OK or Cancel hide it, it stays alive and the
    // filter stays installed.
    if (event->type() == QEvent::MouseButtonPress && m_pDatePopup && m_pDatePopup->isVisible() &&
        watched->isWidgetType() && !InsideDatePopup(watched))
        CloseDatePopup();
    return QWidget::eventFilter(watched, event);
}

CBaseDataPickerDlg* CListFilterDlg::MakePicker(const QString& mode) {
    auto* picker = new CBaseDataPickerDlg(this);
    picker->m_strMode = mode;
    picker->m_nReplyKind = 1;
    // Each choice is passed on unchanged as the bar's FilterPicked.
    connect(picker, &CBaseDataPickerDlg::PickedForAnchor, this,
            [this](const QString& kind, const QString& name) { emit FilterPicked(kind, name); });
    return picker;
}

void CListFilterDlg::OnButtonProject() {
    // No toggle: each press reloads the list for the stored period, under a first row chosen by
    // mode.
    if (!m_pProjectPicker) m_pProjectPicker = MakePicker(QStringLiteral("project"));
    const int type = m_bIncome ? 1 : 2;
    const QString first = m_bIncome ? QStringLiteral("全部收入") : QStringLiteral("全部支出");
    m_pProjectPicker->LoadQuery(
        CSaleBill().QueryProjectForIncomeOrPayout(BookHost::Database(), m_strFrom, m_strTo, type),
        m_editProjectAnchor, first, false);
}

void CListFilterDlg::OnButtonCustomer() {
    // A second press while the list is shown hides it.
    if (m_pCustomerPicker && m_pCustomerPicker->isVisible()) {
        m_pCustomerPicker->hide();
        return;
    }
    if (!m_pCustomerPicker) m_pCustomerPicker = MakePicker(QStringLiteral("customer"));
    const int type = m_bIncome ? 1 : 2;
    m_pCustomerPicker->LoadQuery(
        CSaleBill().QueryCustomeForIncomeOrPayout(BookHost::Database(), m_strFrom, m_strTo, type),
        m_editCustomerAnchor, QStringLiteral("全部客户"), false);
}
