/*
 * Hosts the settings pages: a hand-painted list of six tasks on the left, a band on top with the
 * title or a short status, and the current task's page in the rest. ShowPage creates each page on
 * first selection and keeps it. A page comes from a maker registered with SetPageMaker, or else is
 * the built-in product or customer page. Showing the centre or a page schedules one deferred
 * RefreshPages, which refreshes every created page and may raise the first-use tip.
 */
#include "CSetCenterDlg.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "CSkinCanvas.h"
#include "CCustomerInfoDlg.h"
#include "CProductInfoDlg.h"
#include "CSkinMessageBox.h"
#include "CSysBLL.h"
#include "IPageHost.h"
#include "ISetCenterPage.h"
#include "RecordFuncUse.h"

namespace {

// Shared by every instance. A maker is consulted only while its task has no page yet, so it must
// be registered before that task is first shown.
std::array<CSetCenterDlg::PageMaker, CSetCenterDlg::kTaskCount>& Makers() {
    static std::array<CSetCenterDlg::PageMaker, CSetCenterDlg::kTaskCount> makers;
    return makers;
}

// Red is the low byte, green the next and blue the third.
QColor Bgr(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Null for a page without ISetCenterPage; every caller checks.
ISetCenterPage* AsPage(QWidget* w) { return dynamic_cast<ISetCenterPage*>(w); }

}  // namespace

void CSetCenterDlg::SetPageMaker(int task, PageMaker maker) {
    if (task >= 0 && task < kTaskCount) Makers()[task] = std::move(maker);
}

CSetCenterDlg::CSetCenterDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setCenter"));
    setMouseTracking(true);
    // Qt then does not clear the background, so paintEvent fills the whole rect first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_arrNames = {QStringLiteral("修改用户名及密码"), QStringLiteral("数据备份与恢复"),
                  QStringLiteral("清空数据"),         QStringLiteral("其它设置"),
                  QStringLiteral("客户资料"),         QStringLiteral("商品资料")};
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &CSetCenterDlg::OnStatusTick);
    ShowPage();
}

CSetCenterDlg::~CSetCenterDlg() {
    // Pages go in task order, each before the centre's own members.
    for (QWidget*& page : m_pages) {
        delete page;
        page = nullptr;
    }
}

QWidget* CSetCenterDlg::Page(int task) const {
    return task >= 0 && task < kTaskCount ? m_pages[task] : nullptr;
}

QString CSetCenterDlg::TaskName(int task) const { return m_arrNames.value(task); }

// Stops 2 pixels short of the right and bottom edges, inside the frame paintEvent draws at
// width()-1 and height()-1.
QRect CSetCenterDlg::PageRect() const {
    return QRect(QPoint(kListWidth, kBandHeight), QPoint(width() - 2, height() - 2));
}

// For example, task 2 starts at y = kBandHeight - 1 + 58. x starts at -1, so the left border falls
// outside the widget.
QRect CSetCenterDlg::TaskRect(int task) const {
    if (task < 0 || task >= kTaskCount) return {};
    // Items are 30 pixels high and share their border row with the next one.
    return QRect(-1, kBandHeight - 1 + task * 29, kListWidth + 1, 30);
}

QString CSetCenterDlg::TitleText() const {
    return QStringLiteral("设置-%1").arg(TaskName(m_nCurrent));
}

void CSetCenterDlg::ShowPage() {
    const int i = m_nCurrent;
    if (i < 0 || i >= kTaskCount) return;
    // Pages are refreshed before every show, and the usage codes are logged on each show, not just
    // the first.
    if (!m_pages[i]) {
        QWidget* page = nullptr;
        if (Makers()[i])
            page = Makers()[i](this);
        else if (i == TaskProducts)
            page = new CProductInfoDlg(this);
        else if (i == TaskCustomers)
            page = new CCustomerInfoDlg(this);
        if (!page) {
            // Nothing plugged in for this task yet: the previous page goes, the list stays.
            if (m_pShown) m_pShown->hide();
            m_pShown = nullptr;
            update();
            return;
        }
        page->setParent(this);
        page->setGeometry(PageRect());
        m_pages[i] = page;
    }
    if (m_pShown && m_pShown != m_pages[i]) m_pShown->hide();
    if (ISetCenterPage* p = AsPage(m_pages[i])) p->Refresh();
    m_pages[i]->show();
    m_pShown = m_pages[i];
    if (i == TaskCustomers) RecordFuncUse(QStringLiteral("3026"));
    if (i == TaskProducts) RecordFuncUse(QStringLiteral("3035"));
}

// Hidden pages are refreshed too; the tip is retried while it is still pending.
void CSetCenterDlg::RefreshPages() {
    for (QWidget* page : m_pages)
        if (ISetCenterPage* p = AsPage(page)) p->Refresh();
    if (m_bTipPending) ShowFirstUseTip();
}

// Once testSetCenter reads 1, the tip is skipped. Only answer 2 records the setting, so any other
// answer shows it again on the next refresh.
void CSetCenterDlg::ShowFirstUseTip() {
    IPageHost* host = PageHost();
    if (!host) return;
    CSysBLL sys;
    const QString seen =
        sys.GetSysSetting(host->BusinessDatabase(), QStringLiteral("testSetCenter"));
    if (seen == QLatin1String("1")) {
        m_bTipPending = false;
        return;
    }
    m_nCurrent = TaskClearData;
    ShowPage();
    update();
    const QPoint tl = mapToGlobal(QPoint(0, 0));
    const int answer = ShowMsgLeadBox(tl.x() + 90, tl.y() + 90, tl.x() + 310, tl.y() + 170,
                                      QStringLiteral("如果您想要重新记账,可以从此\n清空数据。"),
                                      QStringLiteral("我知道了"), QString(), 0);
    if (answer == 2) {
        m_bTipPending = false;
        sys.UpdateSysSetting(host->BusinessDatabase(), QStringLiteral("testSetCenter"),
                             QStringLiteral("1"));
    }
}

// Only the band is repainted; a new status restarts the count.
void CSetCenterDlg::ShowStatus(const QString& text) {
    m_nStatus = 2;
    m_strStatus = text;
    update(0, 0, width(), kBandHeight);
    m_statusTimer.start();
}

// For example, from 2 the first tick leaves 1 with the status still drawn, and the second leaves 0
// with the title back. The third tick stops the timer.
void CSetCenterDlg::OnStatusTick() {
    if (m_nStatus > 0) {
        --m_nStatus;
        update(0, 0, width(), kBandHeight);
        return;
    }
    m_nStatus = 0;
    m_statusTimer.stop();
}

void CSetCenterDlg::SelectTask(int task) {
    if (task < 0 || task >= kTaskCount || task == m_nCurrent) return;
    m_nCurrent = task;
    update();
    ShowPage();
}

// On a shared border row, the upper item wins.
int CSetCenterDlg::TaskAt(const QPoint& pt) const {
    for (int i = 0; i < kTaskCount; ++i)
        if (TaskRect(i).contains(pt)) return i;
    return -1;
}

void CSetCenterDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect rc = rect();
    p.fillRect(rc, Bgr(0xFAFAFA));
    const QRect band(0, 0, width(), kBandHeight);
    if (m_nStatus > 0) {
        const QRect inner = band.adjusted(0, 0, -1, -1);
        p.fillRect(inner, Qt::white);
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        const QFontMetrics fm(f);
        const int tw = fm.horizontalAdvance(m_strStatus);
        const int left = (band.width() - tw) / 2 - 20;
        const int top = (band.height() - fm.height()) / 2 - 2;
        // The status mark: a small tick in a round box.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Bgr(0xFF8A33));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(left, top, 17, 17));
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygon(
            {QPoint(left + 4, top + 9), QPoint(left + 7, top + 12), QPoint(left + 13, top + 5)}));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Bgr(0xFF8A33));
        p.drawText(QPoint(left + 17 + 4, top + 2 + fm.ascent()), m_strStatus);
    } else {
        p.setPen(Bgr(0xE0E0E0));
        CSkinCanvas::HairLine(&p, 0, kBandHeight - 1, width(), kBandHeight - 1);
        QFont f(QStringLiteral("宋体"));
        f.setPixelSize(14);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Bgr(0x323232));
        p.drawText(QPoint(20, 15 + QFontMetrics(f).ascent()), TitleText());
    }
    p.setPen(Bgr(0x999999));
    p.setBrush(Bgr(0xFAFAFA));
    p.drawRect(QRect(QPoint(-1, kBandHeight), QPoint(kListWidth - 1, height() + 2)));
    p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
    for (int i = 0; i < kTaskCount; ++i) {
        const QRect r = TaskRect(i);
        const bool current = i == m_nCurrent;
        QColor back = current ? Bgr(0xD4601C) : (i == m_nHover ? Bgr(0xF3E6DC) : Bgr(0xF0F0F0));
        p.fillRect(r.adjusted(1, 1, -1, -1), back);
        p.setPen(Bgr(0xDADADA));
        p.setBrush(Qt::NoBrush);
        CSkinCanvas::HairRect(&p, r.adjusted(0, 0, -1, -1));
        p.setPen(current ? Qt::white : Bgr(0x5C5C5C));
        p.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   m_arrNames[i]);
    }
    p.setPen(Bgr(0xB2B2B2));
    // The frame starts at y = -1, so no top edge shows.
    p.drawPolyline(QPolygon({QPoint(0, -1), QPoint(0, height() - 1),
                             QPoint(width() - 1, height() - 1), QPoint(width() - 1, -1)}));
}

void CSetCenterDlg::resizeEvent(QResizeEvent*) {
    for (QWidget* page : m_pages)
        if (page) page->setGeometry(PageRect());
}

void CSetCenterDlg::mouseMoveEvent(QMouseEvent* event) {
    const int hover = TaskAt(event->position().toPoint());
    if (hover != m_nHover) {
        m_nHover = hover;
        // 300 pixels cover the whole list: six items take 6 × 29 + 1 = 175.
        update(0, kBandHeight, kListWidth, 300);
    }
}

void CSetCenterDlg::leaveEvent(QEvent*) {
    if (m_nHover != -1) {
        m_nHover = -1;
        update(0, kBandHeight, kListWidth, 300);
    }
}

void CSetCenterDlg::mousePressEvent(QMouseEvent* event) {
    m_nPressed = TaskAt(event->position().toPoint());
    // A click beside the pages closes their popups and asks an open row editor.
    if (ISetCenterPage* p = AsPage(Page(m_nCurrent))) p->BackgroundClicked();
}

void CSetCenterDlg::mouseReleaseEvent(QMouseEvent* event) {
    const int task = TaskAt(event->position().toPoint());
    // Selects only when press and release hit the same item, so a drag between items does nothing.
    if (task == m_nPressed && task != -1 && task != m_nCurrent) SelectTask(task);
    m_nPressed = -1;
}

void CSetCenterDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc never end the page.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CSetCenterDlg::showEvent(QShowEvent*) { ScheduleRefresh(); }

void CSetCenterDlg::OnPageShown(bool, const QString&) { ScheduleRefresh(); }

void CSetCenterDlg::ScheduleRefresh() {
    // The tip is modal, so the refresh waits for the event loop.
    if (m_bRefreshPending) return;
    m_bRefreshPending = true;
    QPointer<CSetCenterDlg> self(this);
    QTimer::singleShot(0, this, [self] {
        // The pending flag is cleared first so a later show can schedule again; a hidden centre
        // skips the refresh.
        if (!self) return;
        self->m_bRefreshPending = false;
        if (self->isVisible()) self->RefreshPages();
    });
}

void CSetCenterDlg::ClosePopups() {
    for (QWidget* page : m_pages)
        if (ISetCenterPage* p = AsPage(page)) p->ClosePopups();
}

void CSetCenterDlg::ReloadPage() {
    for (QWidget* page : m_pages)
        if (ISetCenterPage* p = AsPage(page)) p->Refresh();
}
