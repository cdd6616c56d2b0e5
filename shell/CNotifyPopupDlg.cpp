/*
 * Shows a small always-on-top notice with one or more messages at the screen's lower right and
 * turns its buttons into signals. ShowNotifyPopup destroys the previous popup before creating the
 * next, and each popup registers with the main window host, calling its ArrangePopups when it
 * comes or goes. A title matching one of three known titles picks the mode and button texts; in
 * the list mode, messages hold '~'-separated fields. Three timers drive it: a show after a second,
 * an optional auto close that waits for the cursor to leave, and the leave check. Every way out
 * runs through Destroy, which closes once and lets Qt free the popup.
 */
#include "CNotifyPopupDlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>

#include "CClock.h"
#include "CImageTextBtn.h"
#include "CSkinDraw.h"
#include "CSkinDlg.h"
#include "CWindowSkin.h"
#include "IMainWindowHost.h"
#include "ProductTitle.h"

namespace {

const int kButtonHeight = 22;

// Reads a colour with red in the lowest byte and blue in the third, e.g. 0x0000FF is pure red.
QColor fromColorRef(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CNotifyPopupDlg* CNotifyPopupDlg::ShowNotifyPopup(const QString& title, const QStringList* messages,
                                                  CNotifyPopupDlg* previous, int bAutoClose,
                                                  int nAutoCloseMs) {
    // Without a message list nothing is shown and the previous popup stays.
    if (!messages) return nullptr;
    if (previous) previous->Destroy();
    auto* popup = new CNotifyPopupDlg(title, *messages, bAutoClose, nAutoCloseMs);
    popup->show();
    return popup;
}

// Each popup sits against the right and bottom of the available area, 124 pixels above the one
// before it; null entries take no place. E.g. the second of two 100-pixel-high popups has its top
// at bottom + 1 - 100 - 124.
void CNotifyPopupDlg::StackPopups(const QList<QWidget*>& popups) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    int i = 0;
    for (QWidget* w : popups) {
        if (!w) continue;
        const QSize s = w->size();
        w->move(area.right() + 1 - s.width(), area.bottom() + 1 - s.height() - i * 124);
        ++i;
    }
}

CNotifyPopupDlg::CNotifyPopupDlg(const QString& title, const QStringList& messages, int bAutoClose,
                                 int nAutoCloseMs)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_messages(messages),
      m_strTitle(title),
      m_bAutoClose(bAutoClose),
      m_nAutoCloseMs(nAutoCloseMs),
      m_btnCounter(new CImageTextBtn(this)),
      m_btnPrev(new CImageTextBtn(QStringLiteral("<"), this)),
      m_btnLeft(new CImageTextBtn(QStringLiteral("不再提醒"), this)),
      m_btnNext(new CImageTextBtn(QStringLiteral(">"), this)),
      m_btnRight(new CImageTextBtn(QStringLiteral("详细"), this)),
      m_pShowTimer(new CClockTimer(this)),
      m_pCloseTimer(new CClockTimer(this)),
      m_pLeaveTimer(new CClockTimer(this)) {
    // Closing frees the popup, and showing it does not take focus from the active window.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QFont(QStringLiteral("宋体"), 9));
    resize(CSkinDlg::DialogUnits(120, 62));
    // The first message is shown first; an empty list leaves the text empty.
    if (!m_messages.isEmpty()) m_strMessage = m_messages.first();
    connect(m_btnLeft, &QPushButton::clicked, this, &CNotifyPopupDlg::OnButtonLeft);
    connect(m_btnRight, &QPushButton::clicked, this, &CNotifyPopupDlg::OnButtonRight);
    connect(m_btnPrev, &QPushButton::clicked, this, &CNotifyPopupDlg::OnPrevMessage);
    connect(m_btnNext, &QPushButton::clicked, this, &CNotifyPopupDlg::OnNextMessage);
    // The ids 1, 3 and 4 are the cases OnTimer handles.
    connect(m_pShowTimer, &CClockTimer::timeout, this, [this] { OnTimer(1); });
    connect(m_pCloseTimer, &CClockTimer::timeout, this, [this] { OnTimer(3); });
    connect(m_pLeaveTimer, &CClockTimer::timeout, this, [this] { OnTimer(4); });
    OnInitDialog();
}

CNotifyPopupDlg::~CNotifyPopupDlg() {
    // Leaves the host's list, then asks the host to arrange its popups.
    if (IMainWindowHost* host = MainWindowHost()) {
        host->RemovePopup(this);
        host->ArrangePopups();
    }
}

CImageTextBtn* CNotifyPopupDlg::Button(Control id) const {
    switch (id) {
        case kLeft:
            return m_btnLeft;
        case kRight:
            return m_btnRight;
        case kNext:
            return m_btnNext;
        case kCounter:
            return m_btnCounter;
        case kPrev:
            return m_btnPrev;
    }
    return nullptr;
}

void CNotifyPopupDlg::SetCounter(int n) {
    // Shows "n/total", e.g. 2/5.
    m_btnCounter->setText(QStringLiteral("%1/%2").arg(n).arg(m_messages.size()));
}

void CNotifyPopupDlg::OnInitDialog() {
    setWindowTitle(m_strTitle);
    if (IMainWindowHost* host = MainWindowHost()) host->AddPopup(this);
    const int n = m_messages.size();
    // One message or none needs no paging. One message gets the singular button texts; several
    // start at 1/n with only the next button enabled.
    if (n <= 1) {
        m_btnCounter->hide();
        m_btnPrev->hide();
        m_btnNext->hide();
        if (n == 1) {
            m_btnRight->setText(QStringLiteral("查看详情"));
            m_btnLeft->setText(QStringLiteral("忽略"));
        }
    } else {
        SetCounter(1);
        m_btnRight->setText(QStringLiteral("查看全部"));
        m_btnLeft->setText(QStringLiteral("忽略全部"));
        m_btnPrev->setEnabled(false);
        m_btnNext->setEnabled(true);
    }
    struct ModeTitle {
        QString title;
        int mode;
        const char* left;
    } modes[] = {{ProductTitle() + QStringLiteral("升级提醒"), kUpgrade, "我要升级"},
                 {QStringLiteral("应用中心消息"), kAppCentre, "我要更新"},
                 {QStringLiteral("库存预警提醒"), kStock, "查看详细"}};
    // A known title overrides all of the above: its own left text, 取消 on the right and no paging,
    // even with several messages.
    for (const ModeTitle& m : modes) {
        if (m_strTitle != m.title) continue;
        m_nMode = m.mode;
        m_btnLeft->setText(QString::fromUtf8(m.left));
        m_btnRight->setText(QStringLiteral("取消"));
        m_btnCounter->hide();
        m_btnPrev->hide();
        m_btnNext->hide();
    }
    m_pShowTimer->start(1000);
    // The auto-close delay counts from construction, not from the first show.
    if (m_bAutoClose) m_pCloseTimer->start(m_nAutoCloseMs);
    InstallWindowSkin(this, 0, 0);
    if (CWindowSkin* skin = CWindowSkin::Of(this))
        connect(skin, &CWindowSkin::PaintExtras, this, &CNotifyPopupDlg::OnDrawText);
    layoutButtons();
    if (IMainWindowHost* host = MainWindowHost()) host->ArrangePopups();
}

// Placed from the current size: the right button is 64 wide and 10 pixels from the right, the left
// button 72 wide and 6 pixels before it, and the paging buttons sit at the left; e.g. a height of
// 120 puts them all at y = 88.
void CNotifyPopupDlg::layoutButtons() {
    const int w = width();
    const int y = height() - kButtonHeight - 10;
    m_btnRight->setGeometry(w - 10 - 64, y, 64, kButtonHeight);
    m_btnLeft->setGeometry(w - 10 - 64 - 6 - 72, y, 72, kButtonHeight);
    m_btnPrev->setGeometry(10, y, 20, kButtonHeight);
    m_btnCounter->setGeometry(32, y, 36, kButtonHeight);
    m_btnNext->setGeometry(70, y, 20, kButtonHeight);
}

// Frame geometry and cursor position are both in screen coordinates, and the window frame counts
// as inside.
bool CNotifyPopupDlg::CursorInside() const { return frameGeometry().contains(QCursor::pos()); }

void CNotifyPopupDlg::OnTimer(int id) {
    switch (id) {
        case 1:
            m_pShowTimer->stop();
            show();
            break;
        // The auto close never pulls the popup away from under the cursor.
        case 3:
            m_pCloseTimer->stop();
            if (CursorInside()) {
                // Closes as soon as the cursor goes, whether a leave event comes or not.
                m_bCloseOnLeave = 1;
                m_pLeaveTimer->start(500);
            } else {
                Destroy();
            }
            break;
        case 4:
            // Closes when a leave-check tick finds the cursor gone.
            if (m_bCloseOnLeave && !CursorInside()) Destroy();
            break;
        default:
            break;
    }
}

void CNotifyPopupDlg::leaveEvent(QEvent* event) {
    QDialog::leaveEvent(event);
    if (m_bCloseOnLeave && !CursorInside()) Destroy();
}

void CNotifyPopupDlg::closeEvent(QCloseEvent* event) {
    // Stops the timers however the popup is closed, so no tick reaches a closing popup.
    m_pShowTimer->stop();
    m_pCloseTimer->stop();
    m_pLeaveTimer->stop();
    QDialog::closeEvent(event);
}

void CNotifyPopupDlg::Destroy() {
    // Destroy can be reached from a button, the fade's end, a leave event or a timer; the flag
    // makes only the first call close.
    if (m_bDestroying) return;
    m_bDestroying = true;
    m_pShowTimer->stop();
    m_pCloseTimer->stop();
    m_pLeaveTimer->stop();
    close();  // WA_DeleteOnClose frees the popup once
}

void CNotifyPopupDlg::OnButtonLeft() {
    if (m_nMode == kList) {
        if (m_messages.isEmpty()) return;
        // The shown message's fields are ident~text~extra, e.g. "12~note~abc" sends ident 12 and
        // extra "abc"; missing fields give 0 and an empty string. Code 1 is sent for a single
        // message and 2 for several.
        const QStringList fields = m_strMessage.split(u'~');
        m_strExtra = fields.value(2);
        const int ident = fields.value(0).toInt();
        if (m_messages.size() == 1)
            emit listRequest(1, ident, m_strExtra);
        else
            emit listRequest(2, ident, m_strExtra);
        Destroy();
        return;
    }
    // The stock mode asks for details; any other mode outside the list mode asks for the upgrade.
    if (m_nMode == kStock)
        emit stockDetails();
    else
        emit startUpgrade(QStringLiteral("升级提示"));
    Destroy();
}

void CNotifyPopupDlg::OnButtonRight() {
    if (m_nMode == kList) {
        if (m_messages.isEmpty()) return;
        const QStringList fields = m_strMessage.split(u'~');
        m_strExtra = fields.value(2);
        const int ident = fields.value(0).toInt();
        // Codes 3 and 4 mirror the left button's 1 and 2.
        emit listRequest(m_messages.size() == 1 ? 3 : 4, ident, m_strExtra);
        Destroy();
        return;
    }
    // A second click during the fade does nothing. The timers stop so the auto close cannot cut
    // the fade short, and Destroy runs when the fade ends.
    if (m_pFade) return;
    // Fades out over a second without holding up the program, then goes.
    m_pShowTimer->stop();
    m_pCloseTimer->stop();
    m_pLeaveTimer->stop();
    // A child of the popup, so it is freed with it.
    m_pFade = new QVariantAnimation(this);
    m_pFade->setStartValue(windowOpacity());
    m_pFade->setEndValue(0.0);
    m_pFade->setDuration(1000);
    connect(m_pFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setWindowOpacity(v.toDouble()); });
    connect(m_pFade, &QVariantAnimation::finished, this, &CNotifyPopupDlg::Destroy);
    m_pFade->start();
}

void CNotifyPopupDlg::OnPrevMessage() {
    // m_nCurrent is the 1-based number of the shown message. At the first message this only clamps
    // the number and disables the previous button; from 3 it shows m_messages[1] as 2/n.
    if (m_nCurrent - 1 <= 0) {
        m_nCurrent = 1;
        m_btnPrev->setEnabled(false);
        return;
    }
    --m_nCurrent;
    m_strMessage = m_messages.value(m_nCurrent - 1);
    SetCounter(m_nCurrent);
    repaint();
    m_btnNext->setEnabled(true);
    if (m_nCurrent == 1) m_btnPrev->setEnabled(false);
}

void CNotifyPopupDlg::OnNextMessage() {
    const int total = m_messages.size();
    if (m_nCurrent >= total) {
        m_nCurrent = total;
        m_btnNext->setEnabled(false);
        return;
    }
    // m_messages[m_nCurrent] is the next message in 0-based terms: at 2 of 5 it shows index 2 as
    // 3/5, m_nCurrent becomes 3, and the next button is disabled only at 5.
    m_strMessage = m_messages.value(m_nCurrent);
    SetCounter(m_nCurrent + 1);
    repaint();
    ++m_nCurrent;
    if (m_nCurrent == total) m_btnNext->setEnabled(false);
    m_btnPrev->setEnabled(true);
}

QString CNotifyPopupDlg::ShownText() const {
    // In the list mode only the second field is shown, e.g. "note" from "12~note~abc".
    return m_nMode == kList ? m_strMessage.section(u'~', 1, 1) : m_strMessage;
}

void CNotifyPopupDlg::OnDrawText(QPainter* p, const QRect& r) {
    // Nothing is drawn without a title; save and restore leave the skin's painter as it was.
    if (windowTitle().isEmpty()) return;
    p->save();
    p->setFont(QFont(QStringLiteral("宋体"), 10));
    p->setPen(fromColorRef(0x643228));
    const QString whole = ShownText();
    // A message longer than the popup ends in "…" and shows whole as the popup's tooltip.
    auto fitted = [&](const QRect& box) {
        const QString shown = CSkinDraw::ElideWrapped(p->font(), box.size(), whole);
        // The tooltip is set again on each paint from what fitted.
        setToolTip(shown == whole ? QString() : whole);
        return shown;
    };
    if (m_nMode != kList) {
        const QRect box(QPoint(10, r.top() + 32), QPoint(r.right() - 10, r.bottom() - 40));
        p->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, fitted(box));
    } else {
        const QString& text = whole;
        QRect box(QPoint(5 + 2, 39 + 2), QPoint(r.right() - 5 - 2, r.bottom() - 47 - 2));
        const int h = p->boundingRect(box, Qt::AlignHCenter | Qt::TextWordWrap, text).height();
        // The box shrinks equally at top and bottom to the wrapped text's height, which centres
        // the text vertically.
        const int shrink = (box.height() - h) / 2;
        if (shrink > 0) box.adjust(0, shrink, 0, -shrink);
        if (box.top() > r.height() / 2) box.translate(0, box.top() - r.height() / 2);
        if (box.top() < 30) box.translate(0, 35);
        // The bottom is kept 48 pixels above the client bottom, clear of the button row.
        if (box.bottom() > r.bottom() - 48) box.setBottom(r.bottom() - 48);
        p->drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, fitted(box));
    }
    p->restore();
}
