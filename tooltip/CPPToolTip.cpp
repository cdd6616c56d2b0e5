/*
 * Shows a balloon or rectangular tooltip whose text is HTML laid out by a CHtmlDrawer, either for
 * tools registered per widget under a rect and id or as an immediate help balloon at a given
 * point. An application-wide event filter watches mouse and key events, finds the tool under the
 * cursor and drives a small state machine of five repeating timers: show delay, hide/auto-pop,
 * fade-in, fade-out and animation. A request is stored as pending; OnTimerShow turns it into the
 * shown tool through PrepareDisplayTooltip, which measures the HTML, picks a side and anchor that
 * fit the screen, builds the window shape and background and grabs the screen behind it. Each
 * frame is then composed from that backdrop, a shadow and the balloon at the current transparency
 * (0 opaque, 100 invisible). With a compositor the window opacity does the fading instead.
 */
#include "CPPToolTip.h"

#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include "CSkinCanvas.h"

#if defined(TQB_HAVE_XCB)
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// Pictures of icons passed with a help text are registered under ids from here on.
constexpr int kIconIdBase = 0x7E000000;
// Shared by every instance; each tooltip takes one id the first time it shows a pixmap icon and
// keeps it for its lifetime.
int g_nextIconId = kIconIdBase;

}  // namespace

CPPToolTip::CPPToolTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    // Showing without activation and taking no focus keep keyboard focus in the application window
    // while a balloon appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // The timers repeat rather than fire once, so each handler that finishes its step must stop
    // its own timer; index i reports as id TimerShow + i.
    for (int i = 0; i < 5; ++i) {
        m_timers[i].setSingleShot(false);
        connect(&m_timers[i], &QTimer::timeout, this, [this, i] { OnTimer(TimerShow + i); });
    }
    SetBorderColor(TipRgb(0x8C, 0xA0, 0xC8), 1, 1);
    SetBkColors(0xFFFFFF, 0xFFFFFF, TipRgb(0xEB, 0xF5, 0xFF));
    SetDefaultSizes(true);
    SetDirection(SideAbove);
    m_drawer.SetMaxWidth(0);
    // The drawer reports a clicked link target here, and it is forwarded only when
    // SetCallbackHyperlink has set a message.
    m_drawer.SetLinkNotify([this](const QString& target) {
        if (m_nLinkMessage != 0) emit HyperlinkMessage(m_nLinkMessage, target, m_nLinkParam);
    });
}

CPPToolTip::~CPPToolTip() {
    qApp->removeEventFilter(this);
    RemoveAllTools();
    // The picture registered for a pixmap icon is owned by this instance and is released only
    // here.
    if (m_nIconId) CHtmlDrawer::UnregisterPicture(m_nIconId);
}

// May be called again to change the parent or sizes; the m_bCreated guard installs the application
// event filter only once. The 100 ms animation timer starts here, not in the constructor.
bool CPPToolTip::Create(QWidget* pParentWnd, bool bBalloon) {
    m_hParentWnd = pParentWnd;
    SetDefaultSizes(bBalloon);
    m_drawer.SetRepaintNotify([this](int) { OnRepaintWindow(); });
    SetTimeValue(TimeAnimation, 100);
    if (!m_bCreated) qApp->installEventFilter(this);
    m_bCreated = true;
    return true;
}

// Hides at once without fading and stops the animation timer; the filter stays off until Create
// runs again.
void CPPToolTip::DestroyWindow() {
    Pop();
    SetTimeValue(TimeAnimation, 0);
    qApp->removeEventFilter(this);
    m_bCreated = false;
}

bool CPPToolTip::HasCompositor() {
    // Decided once per process and cached. A Wayland platform always counts as composited; on X11
    // the check is whether any client owns the _NET_WM_CM_S0 selection, which a running
    // compositing manager holds. Anything else, or any failed X call, counts as not composited.
    static const bool compositor = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("wayland"))) return true;
#if defined(TQB_HAVE_XCB) && QT_CONFIG(xcb)
        if (platform == QLatin1String("xcb")) {
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            xcb_connection_t* c = x11 ? x11->connection() : nullptr;
            if (!c) return false;
            static const char kName[] = "_NET_WM_CM_S0";
            xcb_intern_atom_reply_t* atom =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
            if (!atom) return false;
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            const bool owned = owner && owner->owner != XCB_NONE;
            // Both replies are allocated by xcb and must be freed by the caller; free on null does
            // nothing.
            free(owner);
            free(atom);
            return owned;
        }
#endif
        return false;
    }();
    return compositor;
}

void CPPToolTip::ShowHelpTooltip(const QPoint& pt, const QString& text) {
    CTipToolInfo ti;
    ti.text = text;
    ShowHelpTooltip(pt, ti);
}

void CPPToolTip::ShowHelpTooltip(const QPoint& pt, const QString& text, const QPixmap& icon) {
    if (icon.isNull()) {
        ShowHelpTooltip(pt, text);
        return;
    }
    // The pixmap is registered again on every call under the same id, so the newest icon replaces
    // the previous one and the id is printed in hex to match the handle=0x prefix.
    if (!m_nIconId) m_nIconId = g_nextIconId++;
    CHtmlDrawer::RegisterPicture(m_nIconId, icon.toImage());
    ShowHelpTooltip(pt, QStringLiteral("<table><tr><td><icon handle=0x%1></td><td>%2</td></tr>"
                                       "</table>")
                            .arg(m_nIconId, 0, 16)
                            .arg(text));
}

void CPPToolTip::ShowHelpTooltip(const QPoint& pt, const QString& text, int idIcon,
                                 const QSize& size) {
    // The icon is referenced by resource id with an explicit size; the text goes into the cell as
    // HTML, unescaped.
    ShowHelpTooltip(pt, QStringLiteral("<table><tr><td><icon idres=%1 width=%2 height=%3></td>"
                                       "<td>%4</td></tr></table>")
                            .arg(idIcon)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(text));
}

void CPPToolTip::ShowHelpTooltip(const QPoint& pt, CTipToolInfo& ti) {
    // The mask is assigned, not OR'ed, so PrepareDisplayTooltip fills every other field of ti with
    // the tooltip's defaults. Help balloons always get BehaviourKeepOverTip, so moving onto them
    // restarts auto-pop instead of hiding them.
    ti.mask = CTipToolInfo::MaskBehaviour;
    ti.behaviour = m_nDefBehaviour | BehaviourKeepOverTip;
    m_ptLast = pt;
    SetNewTooltip(nullptr, ti, false, KindHelp);
}

void CPPToolTip::SetNewTooltip(QWidget* hWnd, const CTipToolInfo& ti, bool bDisplayWithDelay,
                               int nType) {
    // A new request always replaces an older pending one.
    m_bPending = false;
    if (nType == KindHelp && m_nState != StateHidden) {
        // A new help balloon replaces the one on screen at once, even under the mouse.
        Pop();
    } else if (m_nState == StateShowing || m_nState == StateShown) {
        HideTooltip();
    }
    m_nPendingType = nType;
    m_hPendingToolWnd = hWnd;
    m_tiPending = ti;
    // The old balloon could not be taken down yet: it is fading out, or OnTimerHide refused
    // because the cursor is over it. The request waits in m_tiPending and OnTimerFadeOut starts it
    // once the window is hidden.
    if (m_nState != StateHidden) {
        m_bPending = true;
        m_bPendingDelay = bDisplayWithDelay && m_nInitial != 0;
        // The old balloon stays while the mouse is on it; the hide step must come back to it
        // even when it has no auto-pop of its own.
        if (m_nState == StateShown && !IsTimerActive(TimerHide))
            StartTimer(TimerHide, m_nAutoPop ? int(m_nAutoPop) : 100);
        return;
    }
    // With no initial delay configured, or when the caller wants none, the balloon appears at
    // once.
    if (bDisplayWithDelay && m_nInitial != 0)
        StartTimer(TimerShow, int(m_nInitial));
    else
        OnTimerShow();
}

void CPPToolTip::HideTooltip() {
    // A balloon still fading in loses its fade-in timer first, so the fade-out starts from its
    // current transparency.
    if (m_nState == StateShowing) {
        KillTimers(TimerFadeIn);
        OnTimerHide();
    } else if (m_nState == StateShown) {
        OnTimerHide();
    }
}

// Immediate teardown with no fade: every pending request and timer goes, and the kinds reset to
// KindTool so mouse moves are handled again.
void CPPToolTip::Pop() {
    m_nState = StateHidden;
    m_nShownType = m_nPendingType = KindTool;
    m_bPending = false;
    KillTimers(0);
    if (isVisible()) {
        // Forgetting the tool means the next move over the same rect counts as a new tool and
        // shows it again.
        if (m_tiShown.behaviour & BehaviourShowAgain) ForgetShownTool();
        hide();
    }
}

void CPPToolTip::ForgetShownTool() {
    m_hShownToolWnd = nullptr;
    m_tiShown.rect = QRect();
}

void CPPToolTip::StartTimer(int id, int ms) {
    // Ids outside TimerShow..TimerAnimation are ignored, and a negative interval is clamped to
    // zero.
    if (id < TimerShow || id > TimerAnimation) return;
    m_timers[id - TimerShow].start(std::max(0, ms));
}

bool CPPToolTip::IsTimerActive(int id) const {
    return id >= TimerShow && id <= TimerAnimation && m_timers[id - TimerShow].isActive();
}

void CPPToolTip::KillTimers(int nID) {
    // Zero stops only the first four timers; the animation timer, at the top of the id range,
    // keeps running through Pop and hide.
    if (nID == 0) {
        for (int i = 0; i < 4; ++i) m_timers[i].stop();
    } else if (nID >= TimerShow && nID <= TimerAnimation) {
        m_timers[nID - TimerShow].stop();
    }
}

void CPPToolTip::SetAutoPopTimer() {
    // BehaviourNoAutoPop keeps a balloon up until the mouse or another event takes it down.
    if (m_nAutoPop != 0 && !(m_tiShown.behaviour & BehaviourNoAutoPop))
        StartTimer(TimerHide, int(m_nAutoPop));
}

void CPPToolTip::OnTimer(int nIDEvent) {
    switch (nIDEvent) {
        case TimerShow:
            OnTimerShow();
            break;
        case TimerHide:
            OnTimerHide();
            break;
        case TimerFadeIn:
            OnTimerFadeIn();
            break;
        case TimerFadeOut:
            OnTimerFadeOut();
            break;
        case TimerAnimation:
            OnTimerAnimation();
            break;
        default:
            break;
    }
}

void CPPToolTip::OnTimerShow() {
    KillTimers(TimerShow);
    // A help balloon is anchored at its stored point, so the check always passes for it. A tool
    // balloon is dropped if the cursor is no longer where the last filtered mouse move left it,
    // for example after moving over another application.
    const QPoint ref = m_nPendingType == KindTool ? QCursor::pos() : m_ptLast;
    if (ref != m_ptLast) {
        HideTooltip();
        return;
    }
    // A balloon already up or fading is left alone; SetNewTooltip queues the request instead.
    if (m_nState != StateHidden) return;
    m_nState = StateShowing;
    PrepareDisplayTooltip(m_ptLast);
    // With a fade-in the balloon starts fully transparent and OnTimerFadeIn sets StateShown;
    // without one it is shown now and auto-pop starts at once.
    if (m_nFadeIn != 0) {
        StartTimer(TimerFadeIn, int(m_nFadeIn));
    } else {
        m_nState = StateShown;
        if (m_nAutoPop != 0 && !(m_tiPending.behaviour & BehaviourNoAutoPop))
            StartTimer(TimerHide, int(m_nAutoPop));
    }
}

bool CPPToolTip::CursorOverTip() const {
    return isVisible() && geometry().contains(QCursor::pos());
}

void CPPToolTip::OnTimerHide() {
    // While the cursor is over the balloon the hide timer is left running, so this check repeats
    // every interval until the cursor leaves.
    if (CursorOverTip()) return;
    KillTimers(TimerShow);
    KillTimers(TimerFadeIn);
    KillTimers(TimerHide);
    // A second hide request during a fade-out must not restart it.
    if (m_nState == StateHiding) return;
    m_nState = StateHiding;
    if (m_nFadeOut != 0) {
        StartTimer(TimerFadeOut, int(m_nFadeOut));
    } else {
        // Without a fade-out, transparency 100 makes the single OnTimerFadeOut call below hide the
        // window at once.
        m_nTransparency = 100;
        OnTimerFadeOut();
    }
}

void CPPToolTip::OnTimerFadeIn() {
    // Each tick lowers transparency by 20 until it reaches the tool's own value, so a fully opaque
    // balloon takes five ticks: 80, 60, 40, 20, 0.
    m_nTransparency = m_nTransparency <= 20 ? 0 : quint8(m_nTransparency - 20);
    if (m_nTransparency <= m_tiShown.transparency) {
        m_nTransparency = m_tiShown.transparency;
        KillTimers(TimerFadeIn);
        m_nState = StateShown;
        // Auto-pop only counts from the end of the fade-in.
        SetAutoPopTimer();
    }
    OnRedrawTooltip(m_nTransparency);
}

void CPPToolTip::OnTimerFadeOut() {
    // Each tick raises transparency by 20 and hides at 100, so from 0 it takes five ticks; from 30
    // it goes 50, 70, 90 and then 100.
    m_nTransparency = m_nTransparency >= 80 ? 100 : quint8(m_nTransparency + 20);
    if (m_nTransparency < 100) {
        OnRedrawTooltip(m_nTransparency);
        return;
    }
    KillTimers(TimerFadeOut);
    if (m_tiShown.behaviour & BehaviourShowAgain) ForgetShownTool();
    hide();
    m_nState = StateHidden;
    // A request that arrived while this balloon was leaving is shown now, with the show delay it
    // was given.
    if (m_bPending) {
        m_bPending = false;
        if (m_bPendingDelay)
            StartTimer(TimerShow, int(m_nInitial));
        else
            OnTimerShow();
    } else {
        // With nothing pending the kinds reset so that mouse moves, which are ignored while a help
        // balloon is shown or pending, reach FindTool again.
        m_nShownType = m_nPendingType = KindTool;
    }
}

void CPPToolTip::OnTimerAnimation() {
    // Frames are rebuilt only when the drawer reports that some animation advanced, and only on a
    // fully shown balloon.
    if (isVisible() && m_nState == StateShown && m_drawer.StepAnimations())
        OnRedrawTooltip(m_nTransparency);
}

void CPPToolTip::SetTimeValue(int nType, unsigned nValue) {
    switch (nType) {
        case TimeAutoPop:
            m_nAutoPop = nValue;
            break;
        case TimeInitial:
            m_nInitial = nValue;
            break;
        case TimeFadeIn:
            m_nFadeIn = nValue;
            break;
        case TimeFadeOut:
            m_nFadeOut = nValue;
            break;
        case TimeAnimation:
            // The animation interval is the only time that takes effect at once: its timer
            // restarts with the new period, and zero stops it.
            m_nAnimation = nValue;
            KillTimers(TimerAnimation);
            if (nValue) StartTimer(TimerAnimation, int(nValue));
            break;
        default:
            break;
    }
}

unsigned CPPToolTip::GetTimeValue(int nType) const {
    switch (nType) {
        case TimeAutoPop:
            return m_nAutoPop;
        case TimeInitial:
            return m_nInitial;
        case TimeFadeIn:
            return m_nFadeIn;
        case TimeFadeOut:
            return m_nFadeOut;
        default:
            return 0;
    }
}

void CPPToolTip::SetCallbackHyperlink(QObject* receiver, unsigned nMessage, qintptr lParam) {
    m_pLinkReceiver = receiver;
    // A null receiver clears the message and parameter, which turns off the link notification set
    // in the constructor.
    m_nLinkMessage = receiver ? nMessage : 0;
    m_nLinkParam = receiver ? lParam : 0;
}

bool CPPToolTip::IsValidDirection(int direction) {
    // A direction holds a side in bits 0x30 and an alignment of 0 to 2 in the low nibble; any
    // other bit is invalid. For example 0x21 passes, while 0x03 and 0x40 fail.
    return direction >= 0 && (direction & ~0x33) == 0 && (direction & 0x0F) <= 2;
}

void CPPToolTip::SetDirection(int nDirection) {
    m_nDefDirection = IsValidDirection(nDirection) ? nDirection : SideAbove;
}

void CPPToolTip::SetBkColors(COLORREF begin, COLORREF mid, COLORREF end) {
    m_crBkBegin = begin;
    m_crBkMid = mid;
    m_crBkEnd = end;
}

void CPPToolTip::SetBorderColor(COLORREF color, int nWidth, int nHeight) {
    SetBorderBrush(QBrush(TipQColor(color)), nWidth, nHeight);
}

void CPPToolTip::SetBorderBrush(const QBrush& brush, int nWidth, int nHeight) {
    // The border is cleared first, so a NoBrush brush or a zero width or height leaves the balloon
    // with no border at all.
    m_hBorderBrush = QBrush();
    m_nBorderWidth = m_nBorderHeight = 0;
    if (brush.style() == Qt::NoBrush || nWidth == 0 || nHeight == 0) return;
    m_hBorderBrush = brush;
    m_nBorderWidth = nWidth;
    m_nBorderHeight = nHeight;
}

void CPPToolTip::SetBkEffect(int nEffect, quint8 nGranularity) {
    m_nDefEffect = nEffect;
    m_nDefGranularity = nGranularity;
}

void CPPToolTip::SetTipTransparency(quint8 n) {
    // Values above 100 are ignored and the previous default is kept.
    if (n <= 100) m_nDefTransparency = n;
}

void CPPToolTip::SetShadowParams(int dx, int dy, quint8 nDarken, bool bBlur, int nBlurX,
                                 int nBlurY) {
    m_nShadowDX = dx;
    m_nShadowDY = dy;
    // Darkening is a percentage, capped at 100.
    m_nShadowDarken = std::min<quint8>(nDarken, 100);
    m_bShadowBlur = bBlur;
    m_nShadowBlurX = nBlurX;
    m_nShadowBlurY = nBlurY;
}

void CPPToolTip::SetSize(int nSizeIndex, int nValue) {
    if (nSizeIndex >= 0 && nSizeIndex < SizeCount) m_nSizes[nSizeIndex] = nValue;
}

int CPPToolTip::GetSize(int nSizeIndex) const {
    return nSizeIndex >= 0 && nSizeIndex < SizeCount ? m_nSizes[nSizeIndex] : 0;
}

void CPPToolTip::SetDefaultSizes(bool bBalloon) {
    static const int kBalloon[SizeCount] = {4, 4, 12, 12, 12, 16, 16, 0, 0};
    // A balloon gets the fixed table of sizes; otherwise every size is zero.
    for (int i = 0; i < SizeCount; ++i) m_nSizes[i] = bBalloon ? kBalloon[i] : 0;
}

// Tools.

void CPPToolTip::AddTool(QWidget* pWnd, const CTipToolInfo& ti) {
    // Tools are grouped per widget, and within one widget the rect acts as the key: adding a tool
    // with an existing rect replaces that tool, id included.
    if (!pWnd) return;
    QList<CTipToolInfo>& list = m_mapTools[pWnd];
    for (CTipToolInfo& t : list) {
        if (t.rect == ti.rect) {
            t = ti;
            return;
        }
    }
    list.append(ti);
}

void CPPToolTip::AddTool(QWidget* pWnd, const QString& text, const QRect& rect, quint32 id) {
    CTipToolInfo ti;
    ti.text = text;
    ti.rect = rect;
    ti.id = id;
    AddTool(pWnd, ti);
}

void CPPToolTip::RemoveTool(QWidget* pWnd, const QRect* rect) {
    auto it = m_mapTools.find(pWnd);
    if (it == m_mapTools.end()) return;
    // A null rect removes all of the widget's tools. A widget with only one tool loses it whatever
    // rect is passed.
    if (!rect || it->size() <= 1) {
        m_mapTools.erase(it);
        return;
    }
    for (int i = 0; i < it->size(); ++i) {
        if (it->at(i).rect == *rect) {
            it->removeAt(i);
            return;
        }
    }
}

void CPPToolTip::RemoveAllTools() { m_mapTools.clear(); }

bool CPPToolTip::GetToolByRect(CTipToolInfo& ti, QWidget* pWnd, const QRect& rect) const {
    for (const CTipToolInfo& t : m_mapTools.value(pWnd)) {
        if (t.rect == rect) {
            ti = t;
            return true;
        }
    }
    return false;
}

bool CPPToolTip::GetToolById(CTipToolInfo& ti, QWidget* pWnd, quint32 id) const {
    for (const CTipToolInfo& t : m_mapTools.value(pWnd)) {
        if (t.id == id) {
            ti = t;
            return true;
        }
    }
    return false;
}

void CPPToolTip::SetToolText(const QString& text, QWidget* pWnd, quint32 id) {
    CTipToolInfo ti;
    // The tool is found by id and stored back through AddTool, which finds it again by its
    // unchanged rect and replaces it.
    if (!GetToolById(ti, pWnd, id)) return;
    ti.text = text;
    AddTool(pWnd, ti);
}

void CPPToolTip::RemoveToolById(QWidget* pWnd, quint32 id) {
    CTipToolInfo ti;
    if (GetToolById(ti, pWnd, id)) RemoveTool(pWnd, &ti.rect);
}

void CPPToolTip::SetToolRectById(QWidget* pWnd, quint32 id, const QRect& rect) {
    CTipToolInfo ti;
    if (!GetToolById(ti, pWnd, id)) return;
    // Once the rect changes, AddTool no longer finds the old entry, so it appends a copy with the
    // new rect and the old-rect entry stays in the list.
    ti.rect = rect;
    AddTool(pWnd, ti);
}

bool CPPToolTip::FindToolInWindow(QWidget* wnd, const QPoint& ptScreen, CTipToolInfo& ti) const {
    const auto it = m_mapTools.constFind(wnd);
    if (it == m_mapTools.cend() || it->isEmpty()) return false;
    // A widget whose only tool has an empty rect matches anywhere inside it; otherwise tool rects
    // are in the widget's local coordinates.
    if (it->size() == 1 && it->first().rect.isEmpty()) {
        ti = it->first();
        return true;
    }
    const QPoint local = wnd->mapFromGlobal(ptScreen);
    for (const CTipToolInfo& t : *it) {
        if (t.rect.contains(local)) {
            ti = t;
            return true;
        }
    }
    return false;
}

bool CPPToolTip::FindTool(const QPoint& ptScreen, QWidget*& wnd, CTipToolInfo& ti) const {
    // The balloon's own window never counts as a tool, so the balloon does not trigger itself.
    QWidget* w = QApplication::widgetAt(ptScreen);
    if (!w || w == this) return false;
    // The edit inside an editable combo box shows the combo box's tips.
    if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget()); combo && combo->isEditable())
        w = combo;
    // The search climbs from the widget under the cursor through its parents, stopping at the
    // first top-level window. A disabled widget on the way ends it with no tool.
    for (QWidget* c = w; c; c = c->isWindow() ? nullptr : c->parentWidget()) {
        if (!c->isEnabled()) return false;
        if (FindToolInWindow(c, ptScreen, ti)) {
            wnd = c;
            return true;
        }
    }
    return false;
}

// The mouse filter.

bool CPPToolTip::eventFilter(QObject* watched, QEvent* event) {
    // The filter is installed on the application, so it sees events sent to every object; only the
    // balloon's own paint events are skipped. It never consumes an event.
    if (watched != this || event->type() != QEvent::Paint) FilterMouseMessage(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool CPPToolTip::FilterMouseMessage(QObject* watched, QEvent* event) {
    if (!m_bCreated) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress: {
            // An event that climbs from a child to its parents counts once.
            auto* widget = qobject_cast<QWidget*>(watched);
            auto* last = qobject_cast<QWidget*>(m_pLastReceiver.data());
            // When a child leaves a mouse event unhandled, Qt sends the same event object to its
            // parent and the filter sees it again. It is recognised by the same pointer arriving
            // at an ancestor of the last receiver.
            const bool climbing = event == m_pLastEvent && widget && last && widget != last &&
                                  widget->isAncestorOf(last);
            m_pLastEvent = event;
            m_pLastReceiver = watched;
            if (climbing) return false;
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Switching to another application takes the balloon down at once.
            Pop();
            return false;
        default:
            return false;
    }
    if (event->type() == QEvent::MouseMove) {
        // Help balloons do not follow the mouse; they go on a click, a key, a wheel turn, auto-pop
        // or a new request.
        if (m_nShownType == KindHelp || m_nPendingType == KindHelp) return false;
        const QPoint pt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (pt == m_ptLast) return false;
        m_ptLast = pt;
        if (isVisible() && geometry().contains(pt) &&
            !(m_tiShown.behaviour & BehaviourTrackMouse)) {
            if (m_tiShown.behaviour & BehaviourKeepOverTip)
                SetAutoPopTimer();
            else
                HideTooltip();
            return false;
        }
        QWidget* wnd = nullptr;
        CTipToolInfo ti;
        if (!FindTool(pt, wnd, ti)) {
            ForgetShownTool();
            KillTimers(TimerShow);
            HideTooltip();
            return false;
        }
        // A different widget or rect is a new tool; it waits for the initial delay, and
        // SetNewTooltip takes down the old balloon.
        if (wnd != m_hShownToolWnd || ti.rect != m_tiShown.rect) {
            SetNewTooltip(wnd, ti, true, KindTool);
            return false;
        }
        // Same tool under the cursor: the shown tool's behaviour decides whether the balloon
        // follows the mouse, stays up, is requested again, or goes.
        if (m_tiShown.behaviour & BehaviourTrackMouse) {
            SetAutoPopTimer();
            OutputTooltipOnScreen(pt);
        } else if (m_tiShown.behaviour & BehaviourKeepInTool) {
            SetAutoPopTimer();
        } else if (m_tiShown.behaviour & BehaviourShowAgain) {
            SetNewTooltip(wnd, ti, true, KindTool);
        } else {
            HideTooltip();
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QPoint pt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A left click on the balloon is passed to the drawer as a link click in window
        // coordinates before the balloon is popped like any other press.
        if (isVisible() && geometry().contains(pt)) m_drawer.ClickLinkAt(mapFromGlobal(pt));
    }
    Q_UNUSED(watched);
    // Presses, double clicks, wheel turns and key presses all take the balloon down at once.
    Pop();
    return false;
}

void CPPToolTip::changeEvent(QEvent* event) { QWidget::changeEvent(event); }

void CPPToolTip::mouseMoveEvent(QMouseEvent* event) {
    // The cursor becomes a hand only while it is over a hyperlink in the HTML.
    const bool hand = m_drawer.SetLinkCursor(event->position().toPoint());
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Placement, shape and painting.

QRect CPPToolTip::ScreenFor(const QPoint& pt) const {
    QScreen* screen = QGuiApplication::screenAt(pt);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all a very large area is used, so placement never has to flip or shift.
    return screen ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
}

int CPPToolTip::PlaceTooltip(int direction, const QPoint& pt, const QRect& screen, QPoint& anchor,
                             QRect& body, QRect& window, QRect& textArea) const {
    // The result holds the side and alignment actually used, which may differ from the request.
    // The window is the body grown by the anchor height on the anchor's axis, and the returned
    // anchor is the tip's point in window coordinates.
    if (!IsValidDirection(direction)) direction = m_nDefDirection;
    int side = direction & 0x30, align = direction & 0x0F;
    const int s5 = m_nSizes[SizeAnchorHeight], s6 = m_nSizes[SizeAnchorMargin];
    window = body;
    if (side == SideBelow || side == SideAbove)
        window.setHeight(window.height() + s5);
    else
        window.setWidth(window.width() + s5);
    const int W = window.width(), H = window.height();
    const int L = screen.left(), R = screen.left() + screen.width();
    const int T = screen.top(), B = screen.top() + screen.height();
    const int px = pt.x(), py = pt.y();
    auto alignAcross = [&](int p, int size, int lo, int hi) {
        if (align == AlignStart) {
            // Each alignment changes only when the window would cross a screen edge. Example with
            // margin 10 on a 1920 wide screen: start alignment, p 1800, width 200 gives 1990
            // beyond the right edge; end alignment would reach 1610, still on screen, so it is
            // chosen. If both fail, centre is used.
            if (p + size - s6 > hi) align = p - size + s6 < lo ? AlignCentre : AlignEnd;
        } else if (align == AlignEnd) {
            if (p - size + s6 < lo) align = p + size - s6 > hi ? AlignCentre : AlignStart;
        } else {
            // A centred balloon next to an edge switches to the alignment that keeps the anchor
            // near that edge.
            if (p - lo <= s6)
                align = AlignStart;
            else if (hi - p <= s6)
                align = AlignEnd;
        }
    };
    // Across: the horizontal axis first.
    if (side == SideRight) {
        // A side flips to the opposite one when the window does not fit in that direction; the
        // other axis is then fitted by alignment.
        if (px + W > R) side = SideLeft;
    } else if (side == SideLeft) {
        if (px - W < L) side = SideRight;
    } else {
        alignAcross(px, W, L, R);
    }
    if (side == SideBelow) {
        if (py + H > B) side = SideAbove;
    } else if (side == SideAbove) {
        if (py - H < T) side = SideBelow;
    } else {
        alignAcross(py, H, T, B);
    }
    auto along = [&](int p, int size, int lo, int hi) {
        int a;
        if (align == AlignStart) {
            a = s6;
        } else if (align == AlignEnd) {
            a = size - s6;
        } else {
            a = size / 2;
            // A centred anchor moves off centre so the window stays on screen. Example: p 100,
            // width 300, screen from 0 to 1920 gives a = 150 at first; the left edge would be -50,
            // so a becomes 100 and the window starts at 0.
            if (p + size / 2 > hi && p - size / 2 >= lo)
                a += p + size / 2 - hi;
            else if (p + size / 2 <= hi && p - size / 2 < lo)
                a = p - lo;
        }
        // The window's near edge stays on the screen.
        if (align == AlignEnd) {
            // Finally the far edge of an end-aligned window, or the near edge of any other, is
            // kept on the screen.
            if (p - a + size > hi) a = p + size - hi;
        } else if (p - a < lo) {
            a = p - lo;
        }
        return a;
    };
    if (side == SideBelow || side == SideAbove) {
        anchor = QPoint(along(px, W, L, R), side == SideBelow ? 0 : H);
    } else {
        anchor = QPoint(side == SideRight ? 0 : W, along(py, H, T, B));
    }
    // When the anchor is on the top or left, the body and the text area move past it by the anchor
    // height.
    if (side == SideBelow) {
        textArea.translate(0, s5);
        body.translate(0, s5);
    } else if (side == SideRight) {
        textArea.translate(s5, 0);
        body.translate(s5, 0);
    }
    return side | align;
}

QRegion CPPToolTip::MakeTooltipRegion(int direction, int ax, int ay, int width, int height) const {
    // Builds the window's shape: the body is a rounded rect with radii of half the round sizes,
    // and the anchor is a triangle with its base on the body edge and its tip at (ax, ay). An
    // empty size gives an empty region.
    if (width <= 0 || height <= 0) return {};
    const int side = direction & 0x30, align = direction & 0x0F;
    const int s4 = m_nSizes[SizeAnchorWidth], s5 = m_nSizes[SizeAnchorHeight];
    const int s6 = m_nSizes[SizeAnchorMargin];
    QRect body(0, 0, width, height);
    if (side == SideBelow)
        body.setTop(body.top() + s5);
    else if (side == SideAbove)
        body.setBottom(body.bottom() - s5);
    else if (side == SideRight)
        body.setLeft(body.left() + s5);
    else
        body.setRight(body.right() - s5);
    const bool horizontal = side == SideBelow || side == SideAbove;
    const int start = horizontal ? body.left() : body.top();
    const int end = horizontal ? body.left() + body.width() : body.top() + body.height();
    int b1, b2;
    // Start and end alignment put the triangle's base one margin in from that end of the edge;
    // centre alignment centres its base on the anchor point.
    if (align == AlignStart) {
        b1 = start + s6;
        b2 = b1 + s4;
    } else if (align == AlignEnd) {
        b1 = end - s6;
        b2 = b1 - s4;
    } else {
        b1 = (horizontal ? ax : ay) - s4 / 2;
        b2 = b1 + s4;
    }
    QImage shape(width, height, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QPainterPath path;
        path.addRoundedRect(QRectF(body), m_nSizes[SizeRoundX] / 2.0, m_nSizes[SizeRoundY] / 2.0);
        p.drawPath(path);
        // A zero anchor width or height draws no anchor, leaving only the body.
        if (s4 != 0 && s5 != 0) {
            QPolygon tri;
            const int edge = side == SideBelow   ? body.top()
                             : side == SideAbove ? body.bottom() + 1
                             : side == SideRight ? body.left()
                                                 : body.right() + 1;
            if (horizontal)
                tri << QPoint(b1, edge) << QPoint(b2, edge) << QPoint(ax, ay);
            else
                tri << QPoint(edge, b1) << QPoint(edge, b2) << QPoint(ax, ay);
            p.drawPolygon(tri);
        }
    }
    // The shape is drawn into an alpha image and turned into a mask region, so the antialiased
    // rounded corners become whole pixels.
    return QRegion(QBitmap::fromImage(shape.createAlphaMask()));
}

void CPPToolTip::FreeResources() {
    m_hRgn = QRegion();
    m_hbmBackground = QImage();
    m_hbmScreen = QImage();
}

void CPPToolTip::PrepareDisplayTooltip(const QPoint& pt) {
    // Unmasked fields of the pending tool take the tooltip's defaults. A PrepareNotify receiver
    // may then change both the point and the tool before it becomes the shown tool.
    CTipToolInfo& ti = m_tiPending;
    if (!(ti.mask & CTipToolInfo::MaskStyle)) ti.style = m_nDefStyle;
    if (!(ti.mask & CTipToolInfo::MaskEffect)) {
        ti.effect = m_nDefEffect;
        ti.granularity = m_nDefGranularity;
    }
    if (!(ti.mask & CTipToolInfo::MaskColors)) {
        ti.colorBegin = m_crBkBegin;
        ti.colorMid = m_crBkMid;
        ti.colorEnd = m_crBkEnd;
    }
    if (!(ti.mask & CTipToolInfo::MaskDirection)) ti.direction = m_nDefDirection;
    if (!(ti.mask & CTipToolInfo::MaskBehaviour)) ti.behaviour = m_nDefBehaviour;
    if (!(ti.mask & CTipToolInfo::MaskTransparency)) ti.transparency = m_nDefTransparency;
    QPoint point = pt;
    if (m_pNotify) emit PrepareNotify(m_hPendingToolWnd, &point, &ti);
    const int previousKind = m_nShownType;
    m_tiShown = ti;
    m_nShownType = m_nPendingType;
    m_hShownToolWnd = m_hPendingToolWnd;
    // With empty text the request is recorded as shown but no window appears.
    if (ti.text.isEmpty()) return;

    const QSize size = m_drawer.MeasureHtml(this, ti.text);
    const int s2 = m_nSizes[SizeMarginCX], s3 = m_nSizes[SizeMarginCY];
    m_rcTextArea = QRect(s2, s3, size.width(), size.height());
    // The body is the measured HTML plus the margins on each side; the text area sits inside those
    // margins.
    m_rcBody = QRect(0, 0, size.width() + 2 * s2, size.height() + 2 * s3);
    const QRect screen = ScreenFor(point);
    QPoint anchor;
    m_nActualDirection =
        PlaceTooltip(ti.direction, point, screen, anchor, m_rcBody, m_rcWindow, m_rcTextArea);
    FreeResources();
    m_hRgn = MakeTooltipRegion(m_nActualDirection, anchor.x(), anchor.y(), m_rcWindow.width(),
                               m_rcWindow.height());

    m_hbmBackground = QImage(m_rcWindow.size(), QImage::Format_ARGB32);
    m_hbmBackground.fill(TipQColor(ti.colorBegin));
    {
        QPainter p(&m_hbmBackground);
        // The effect fills only the body. The anchor strip outside it is then filled by tiling a
        // one-pixel row or column taken from just inside the body edge, so the anchor continues
        // the body's colours.
        m_drawer.GetDrawEffects().FillRectEffect(p, ti.effect, m_rcBody, ti.colorBegin, ti.colorMid,
                                                 ti.colorEnd, ti.granularity, 5);
        const QImage bg = m_hbmBackground;
        const int W = m_rcWindow.width(), H = m_rcWindow.height();
        switch (m_nActualDirection & 0x30) {
            case SideBelow:
                CDrawEffects::TileBitmap(p, QRect(0, 0, W, m_rcBody.top()), bg,
                                         QRect(0, m_rcBody.top() + 1, W, 1));
                break;
            case SideAbove:
                CDrawEffects::TileBitmap(p, QRect(0, m_rcBody.bottom() + 1, W, H), bg,
                                         QRect(0, m_rcBody.bottom() - 1, W, 1));
                break;
            case SideRight:
                CDrawEffects::TileBitmap(p, QRect(0, 0, m_rcBody.left(), H), bg,
                                         QRect(m_rcBody.left() + 1, 0, 1, H));
                break;
            default:
                CDrawEffects::TileBitmap(p, QRect(m_rcBody.right() + 1, 0, W, H), bg,
                                         QRect(m_rcBody.right() - 1, 0, 1, H));
                break;
        }
    }
    // Placing the window at point minus anchor puts the anchor's tip exactly on the requested
    // point.
    QPoint pos = point - anchor;
    // A fade-in starts fully transparent, at 100.
    m_nTransparency = m_nFadeIn != 0 ? 100 : ti.transparency;
    QRegion windowRegion = m_hRgn;
    // The shadow is the shape shifted by its offset; the window and its mask grow to include it.
    if (m_nShadowDX != 0 || m_nShadowDY != 0) {
        windowRegion += m_hRgn.translated(m_nShadowDX, m_nShadowDY);
        m_rcWindow.setWidth(m_rcWindow.width() + m_nShadowDX);
        m_rcWindow.setHeight(m_rcWindow.height() + m_nShadowDY);
    }
    // What lies under the window is the backdrop of the shadow and of every fade.
    if (QScreen* s = QGuiApplication::screenAt(point); s && !HasCompositor())
        m_hbmScreen = s->grabWindow(0, pos.x() - s->geometry().x(), pos.y() - s->geometry().y(),
                                    m_rcWindow.width(), m_rcWindow.height())
                          .toImage()
                          .convertToFormat(QImage::Format_ARGB32);
    // When the grab failed, or a compositor made it unnecessary, the backdrop is a flat fill in
    // the window palette colour of the parent or of the application.
    if (m_hbmScreen.size() != m_rcWindow.size()) {
        m_hbmScreen = QImage(m_rcWindow.size(), QImage::Format_ARGB32);
        m_hbmScreen.fill(m_hParentWnd ? m_hParentWnd->palette().color(QPalette::Window)
                                      : QGuiApplication::palette().color(QPalette::Window));
    }
    setGeometry(QRect(pos, m_rcWindow.size()));
    setMask(windowRegion);
    // With a compositor the fading is done by window opacity, and the frames are composed at full
    // strength.
    if (HasCompositor()) setWindowOpacity((100 - m_nTransparency) / 100.0);
    m_frame = ComposeFrame(m_nTransparency);
    show();
    // Not raised when the previous balloon was of kind KindMenu.
    if (previousKind != KindMenu) raise();
    update();
}

// Moves the window's top-left corner, not its anchor, to the point.
void CPPToolTip::OutputTooltipOnScreen(const QPoint& pt) { move(pt); }

void CPPToolTip::FrameBorder(QPainter& p, const QRegion& rgn) {
    if (m_nBorderWidth == 0 || m_nBorderHeight == 0) return;
    const int w = m_nBorderWidth, h = m_nBorderHeight;
    // The region shrunk by the border width on each side horizontally and the height vertically;
    // what lies outside it is the band to paint. With 1 and 1 this is a one-pixel ring along the
    // outline.
    const QRegion inner = rgn & rgn.translated(w, 0) & rgn.translated(-w, 0) &
                          rgn.translated(0, h) & rgn.translated(0, -h);
    p.save();
    p.setClipRegion(rgn - inner);
    p.fillRect(rgn.boundingRect(), m_hBorderBrush);
    p.restore();
}

QImage CPPToolTip::ComposeFrame(quint8 t) {
    const qreal ratio = CSkinCanvas::RatioOf(this);
    // At device ratio 1 everything is composed in one pass with the content included.
    if (ratio == 1.0) return ComposeFrame(t, true);
    // Above ratio 1 the backdrop, the shadow and the fill are blended at 1x and scaled up
    // smoothly; the text and the border go over them at device resolution, at the balloon's
    // strength, so they are as sharp as any label's.
    const QImage backdrop = ComposeFrame(t, false);
    if (backdrop.isNull()) return backdrop;
    QImage frame =
        backdrop.scaled(backdrop.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame.setDevicePixelRatio(ratio);
    QPainter p(&frame);
    p.setClipRegion(m_hRgn);
    // Above ratio 1 the text and border are drawn at the balloon's strength: (100 - t) percent, or
    // full strength with a compositor.
    p.setOpacity((100 - std::min<quint8>(HasCompositor() ? 0 : t, 100)) / 100.0);
    m_drawer.DrawHtml(p, m_rcTextArea);
    if (m_nBorderWidth) FrameBorder(p, m_hRgn);
    return frame;
}

QImage CPPToolTip::ComposeFrame(quint8 t, bool content) {
    t = std::min<quint8>(t, 100);
    // With a compositor window opacity does the fading, so the frame itself is always opaque.
    if (HasCompositor()) t = 0;
    const int W = m_rcWindow.width(), H = m_rcWindow.height();
    if (W <= 0 || H <= 0) return {};
    const int dx = m_nShadowDX, dy = m_nShadowDY;
    // w and h are the balloon's size without the shadow offset; the balloon picture is cropped to
    // it.
    const int w = W - dx, h = H - dy;
    QImage tip(W, H, QImage::Format_ARGB32);
    tip.fill(Qt::white);
    {
        QPainter p(&tip);
        p.drawImage(QPoint(0, 0), m_hbmBackground, QRect(0, 0, w, h));
        if (content) {
            m_drawer.DrawHtml(p, m_rcTextArea);
            if (m_nBorderWidth) FrameBorder(p, m_hRgn);
        }
    }
    // Starting from the grabbed screen lets the transparent parts and the shadow show what lay
    // behind the window.
    QImage comp = m_hbmScreen.size() == QSize(W, H) ? m_hbmScreen.copy() : tip;
    if (dx != 0 || dy != 0) {
        int g = CHtmlDrawer::MulDiv(255, 100 - m_nShadowDarken, 100) & 0xFF;
        // The shadow grey comes from the darkening percent and fades toward white with the
        // balloon. Example: darkening 50 gives about 127; at transparency 40 it becomes 127 + 128
        // * 40 / 100 = 178.
        g = g + (255 - g) * t / 100;
        QImage mask(std::max(1, w), std::max(1, h), QImage::Format_ARGB32);
        mask.fill(Qt::white);
        {
            QPainter p(&mask);
            p.setClipRegion(m_hRgn);
            p.fillRect(mask.rect(), QColor(g, g, g));
        }
        CDrawEffects::DrawMaskShadow(comp, dx, dy, w, h, mask, m_bShadowBlur, m_nShadowBlurX,
                                     m_nShadowBlurY);
    }
    QImage blended = comp.copy();
    // The balloon is blended over a copy of the backdrop at 100 - t percent and copied back only
    // inside the shape, so the shadow and the backdrop outside it stay as they were.
    CDrawEffects::BlendRect(blended, 0, 0, w, h, tip, 0, 0, 100 - t);
    {
        QPainter p(&comp);
        p.setClipRegion(m_hRgn);
        p.drawImage(0, 0, blended);
    }
    return comp;
}

void CPPToolTip::OnRedrawTooltip(quint8 nTransparency) {
    // Redraws at the given transparency, also setting the window opacity when a compositor is
    // present.
    if (HasCompositor()) setWindowOpacity((100 - std::min<quint8>(nTransparency, 100)) / 100.0);
    m_frame = ComposeFrame(nTransparency);
    update();
}

QImage CPPToolTip::RenderFrame() { return ComposeFrame(m_nTransparency); }

void CPPToolTip::paintEvent(QPaintEvent*) {
    // Always the current transparency, so that a repaint in the middle of a fade never
    // flashes the balloon at full strength.
    m_frame = ComposeFrame(m_nTransparency);
    QPainter p(this);
    CSkinCanvas::Show(&p, this, m_frame);
}

void CPPToolTip::OnRepaintWindow() {
    // Drawer repaint requests are honoured only when m_bRepaintOnRequest is set and a balloon with
    // text is shown; the HTML is measured again so the drawer's layout is current before drawing.
    if (!m_bRepaintOnRequest || m_tiShown.text.isEmpty()) return;
    m_drawer.MeasureHtml(this, m_tiShown.text);
    OnRedrawTooltip(m_nTransparency);
}
