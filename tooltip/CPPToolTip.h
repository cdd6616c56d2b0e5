#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "CHtmlDrawer.h"
#include "CTipToolInfo.h"

// A popup that shows a small HTML document inside a balloon whose anchor points at a spot on
// the screen. Dialogs use it for their validation hints (ShowHelpTooltip); windows may also
// register tools, areas that show a tip when the mouse rests on them.
//
// Without a compositor the balloon is opaque and cut to its shape with a mask; its shadow and
// fades are blended against a copy of what lay under it.
class CPPToolTip : public QWidget {
    Q_OBJECT
public:
    enum Behaviour : quint32 {
        BehaviourShowAgain = 0x01,
        BehaviourTrackMouse = 0x02,
        BehaviourKeepInTool = 0x04,
        BehaviourKeepOverTip = 0x08,
        BehaviourNoAutoPop = 0x10,
    };
    enum State { StateHidden = 0, StateShowing = 1, StateShown = 2, StateHiding = 3 };
    enum Kind { KindTool = 0, KindHelp = 1, KindMenu = 2 };
    enum TimerId {
        TimerShow = 256,
        TimerHide = 257,
        TimerFadeIn = 258,
        TimerFadeOut = 259,
        TimerAnimation = 260,
    };
    enum TimeValue {
        TimeAutoPop = 2,
        TimeInitial = 3,
        TimeFadeIn = 4,
        TimeFadeOut = 5,
        TimeAnimation = 6,
    };
    enum SizeIndex {
        SizeRoundX = 0,
        SizeRoundY = 1,
        SizeMarginCX = 2,
        SizeMarginCY = 3,
        SizeAnchorWidth = 4,
        SizeAnchorHeight = 5,
        SizeAnchorMargin = 6,
        SizeCount = 9,
    };
    // Sides and alignments of the balloon relative to its anchor point.
    enum Direction : int {
        SideBelow = 0x00,
        SideAbove = 0x10,
        SideRight = 0x20,
        SideLeft = 0x30,
        AlignStart = 0,
        AlignEnd = 1,
        AlignCentre = 2,
    };

    CPPToolTip();
    ~CPPToolTip() override;

    // Remembers the owner and readies the window; bBalloon chooses the balloon form (else a
    // plain rectangle). Mouse and key events of the whole application pass the filter after.
    bool Create(QWidget* pParentWnd, bool bBalloon = true);
    void DestroyWindow();
    bool IsCreated() const { return m_bCreated; }

    // Help balloons: shown at once with the anchor at the screen point.
    void ShowHelpTooltip(const QPoint& pt, const QString& text);
    // The same with an icon left of the text.
    void ShowHelpTooltip(const QPoint& pt, const QString& text, const QPixmap& icon);
    // The same with an icon picture registered with the drawer, at the given size.
    void ShowHelpTooltip(const QPoint& pt, const QString& text, int idIcon, const QSize& size);
    void ShowHelpTooltip(const QPoint& pt, CTipToolInfo& ti);
    void HideTooltip();
    void Pop();

    // The mouse filter; never eats an event.
    bool FilterMouseMessage(QObject* watched, QEvent* event);

    void SetTimeValue(int nType, unsigned nValue);
    unsigned GetTimeValue(int nType) const;
    // Clicks on message links of the balloon raise HyperlinkMessage with this message and
    // parameter; message 0 turns them off.
    void SetCallbackHyperlink(QObject* receiver, unsigned nMessage, qintptr lParam = 0);
    void SetDefaultBehaviour(quint32 nBehaviour) { m_nDefBehaviour = nBehaviour; }
    quint32 GetDefaultBehaviour() const { return m_nDefBehaviour; }
    void SetDirection(int nDirection);
    int GetDirection() const { return m_nDefDirection; }
    void SetBkColors(COLORREF begin, COLORREF mid, COLORREF end);
    void SetBkColors(COLORREF color) { SetBkColors(color, color, color); }
    void SetBkColors(COLORREF first, COLORREF second) { SetBkColors(first, first, second); }
    void SetBorderColor(COLORREF color, int nWidth = 1, int nHeight = 1);
    void SetBorderBrush(const QBrush& brush, int nWidth, int nHeight);
    bool HasBorder() const { return m_nBorderWidth != 0; }
    void SetBkEffect(int nEffect, quint8 nGranularity = 0);
    void SetTipTransparency(quint8 n);
    void SetShadowParams(int dx, int dy, quint8 nDarken, bool bBlur, int nBlurX, int nBlurY);
    void SetSize(int nSizeIndex, int nValue);
    int GetSize(int nSizeIndex) const;
    void SetDefaultSizes(bool bBalloon);
    void SetRepaintOnRequest(bool on) { m_bRepaintOnRequest = on; }
    void SetNotify(QObject* receiver) { m_pNotify = receiver; }
    bool IsNotify() const { return !m_pNotify.isNull(); }

    // Tools.
    void AddTool(QWidget* pWnd, const CTipToolInfo& ti);
    void AddTool(QWidget* pWnd, const QString& text, const QRect& rect = QRect(), quint32 id = 0);
    void RemoveTool(QWidget* pWnd, const QRect* rect = nullptr);
    void RemoveAllTools();
    bool GetToolByRect(CTipToolInfo& ti, QWidget* pWnd, const QRect& rect) const;
    bool GetToolById(CTipToolInfo& ti, QWidget* pWnd, quint32 id) const;
    void SetToolText(const QString& text, QWidget* pWnd, quint32 id);
    void RemoveToolById(QWidget* pWnd, quint32 id);
    void SetToolRectById(QWidget* pWnd, quint32 id, const QRect& rect);

    // Forwarded to the drawer.
    void SetStyleSheet(const QString& text) { m_drawer.SetStyleSheet(text); }
    QString GetStyleSheet() const { return m_drawer.GetStyleSheet(); }
    void SetStyleRule(const QString& selector, const QString& properties) {
        m_drawer.SetStyleRule(selector, properties);
    }
    void SetNewlineConversion(bool on) { m_drawer.SetNewlineConversion(on); }
    void SetMaxWidth(int width) { m_drawer.SetMaxWidth(width); }
    void SetImageShadowParams(int dx, int dy, int percent, int mode, int blurX, int blurY) {
        m_drawer.SetImageShadowParams(dx, dy, percent, mode, blurX, blurY);
    }
    CHtmlDrawer& Drawer() { return m_drawer; }

    bool IsTipVisible() const { return isVisible(); }
    int State() const { return m_nState; }
    int ShownType() const { return m_nShownType; }
    int PendingType() const { return m_nPendingType; }
    bool IsPending() const { return m_bPending; }
    int Transparency() const { return m_nTransparency; }
    int ActualDirection() const { return m_nActualDirection; }
    bool IsTimerActive(int id) const;
    const CTipToolInfo& ShownInfo() const { return m_tiShown; }
    const CTipToolInfo& PendingInfo() const { return m_tiPending; }
    QRect BodyRect() const { return m_rcBody; }
    QRect TextArea() const { return m_rcTextArea; }
    QRect WindowRect() const { return m_rcWindow; }
    // The balloon's shape (body and anchor) in window coordinates.
    QRegion TipRegion() const { return m_hRgn; }
    // The frame as last painted, at the current transparency (for checks and pictures).
    QImage RenderFrame();

    // Placement of a window of the body's size beside the point on the given screen area;
    // returns the direction after flips. Body, window and text area arrive in window
    // coordinates at the origin and leave moved for the anchor strip.
    int PlaceTooltip(int direction, const QPoint& pt, const QRect& screen, QPoint& anchor,
                     QRect& body, QRect& window, QRect& textArea) const;
    QRegion MakeTooltipRegion(int direction, int ax, int ay, int width, int height) const;
    // A direction outside the twelve valid ones counts as the default direction.
    static bool IsValidDirection(int direction);

signals:
    // A message link of the balloon was clicked.
    void HyperlinkMessage(unsigned nMessage, const QString& target, qintptr lParam);
    // Sent before display; the receiver may change the record and the point.
    void PrepareNotify(QWidget* toolWnd, QPoint* pt, CTipToolInfo* ti);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    virtual void FrameBorder(QPainter& p, const QRegion& rgn);

private:
    void SetNewTooltip(QWidget* hWnd, const CTipToolInfo& ti, bool bDisplayWithDelay, int nType);
    void OnTimer(int nIDEvent);
    void OnTimerShow();
    void OnTimerHide();
    void OnTimerFadeIn();
    void OnTimerFadeOut();
    void OnTimerAnimation();
    void StartTimer(int id, int ms);
    void KillTimers(int nID = 0);
    void SetAutoPopTimer();
    void PrepareDisplayTooltip(const QPoint& pt);
    void FreeResources();
    void OnRedrawTooltip(quint8 nTransparency);
    QImage ComposeFrame(quint8 nTransparency);
    // The same at 1x, with the text and the border or without them.
    QImage ComposeFrame(quint8 nTransparency, bool content);
    void OnRepaintWindow();
    void ApplyWindowShape();
    bool CursorOverTip() const;
    bool FindTool(const QPoint& ptScreen, QWidget*& wnd, CTipToolInfo& ti) const;
    bool FindToolInWindow(QWidget* wnd, const QPoint& ptScreen, CTipToolInfo& ti) const;
    void ForgetShownTool();
    QRect ScreenFor(const QPoint& pt) const;
    void OutputTooltipOnScreen(const QPoint& pt);
    static bool HasCompositor();

    CHtmlDrawer m_drawer;
    QPointer<QWidget> m_hParentWnd;
    QPointer<QObject> m_pNotify;
    QPointer<QObject> m_pLinkReceiver;
    unsigned m_nLinkMessage = 0;
    qintptr m_nLinkParam = 0;
    bool m_bCreated = false;
    bool m_bRepaintOnRequest = true;
    QPoint m_ptLast;
    QPointer<QWidget> m_hShownToolWnd;
    int m_nShownType = 0;
    CTipToolInfo m_tiShown;
    bool m_bPendingDelay = false;
    bool m_bPending = false;
    QPointer<QWidget> m_hPendingToolWnd;
    int m_nPendingType = 0;
    CTipToolInfo m_tiPending;
    int m_nActualDirection = 0;
    quint8 m_nTransparency = 0;
    int m_nState = StateHidden;
    COLORREF m_crBkBegin = 0;
    COLORREF m_crBkMid = 0;
    COLORREF m_crBkEnd = 0;
    QImage m_hbmBackground;
    QImage m_hbmScreen;
    QBrush m_hBorderBrush;
    int m_nBorderWidth = 0;
    int m_nBorderHeight = 0;
    bool m_bShadowBlur = true;
    int m_nShadowDX = 1;
    int m_nShadowDY = 1;
    int m_nShadowBlurX = 7;
    int m_nShadowBlurY = 7;
    quint8 m_nShadowDarken = 50;
    QRegion m_hRgn;
    unsigned m_nAutoPop = 5000;
    unsigned m_nInitial = 500;
    unsigned m_nFadeIn = 0;
    unsigned m_nFadeOut = 0;
    unsigned m_nAnimation = 0;
    quint32 m_nDefBehaviour = 0;
    int m_nDefEffect = 0;
    int m_nDefDirection = SideAbove;
    int m_nDefStyle = 0;
    quint8 m_nDefGranularity = 0;
    quint8 m_nDefTransparency = 0;
    int m_nSizes[SizeCount] = {};
    QRect m_rcTextArea;
    QRect m_rcBody;
    QRect m_rcWindow;
    QMap<QWidget*, QList<CTipToolInfo>> m_mapTools;
    QTimer m_timers[5];
    int m_nIconId = 0;
    QImage m_frame;
    // The input event seen last: one event travels to several widgets and counts once.
    const QEvent* m_pLastEvent = nullptr;
    QPointer<QObject> m_pLastReceiver;
};
