#pragma once

#include <QDeadlineTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

#include "CAppDatabase.h"
#include "CSteppedCopy.h"
#include "IPageFactory.h"
#include "IPageHost.h"

class CHomePanelDlg;
class CImageTextBtn;
class CMainServices;
class CMainTabCtrl;
class CShadeDlg;
class CSkinBtn;
class CSkinImage;
class CTrayIcon;
class QProgressBar;
class QProgressDialog;
struct TabItem;

// The main window: drawn entirely by the program (frame, caption buttons, version text, cut
// corners), movable by any free spot, resizable by its thin edges, maximisable by its own
// button. It owns the two databases and lends them to the pages, hosts the tab strip and under
// it one page at a time, and keeps what the pages share: fonts, decimal places, the shade, the
// open pickers and notification popups.
class CZelMainDlg : public QWidget, public IPageHost {
    Q_OBJECT
public:
    // Logs a user in after the databases are ready; false ends the program. Until the login
    // dialog takes its place, the first enabled user is logged in without a password.
    using LoginHandler = std::function<bool(CZelMainDlg&)>;

    explicit CZelMainDlg(IPageFactory* pages, QWidget* parent = nullptr);
    ~CZelMainDlg() override;

    void SetLoginHandler(LoginHandler handler) { m_fnLogin = std::move(handler); }
    static bool DefaultLogin(CZelMainDlg& dlg);
    // The login dialog; with autoFirstUser set, a first user without a password is logged in
    // without showing it (unattended starts).
    static bool DialogLogin(CZelMainDlg& dlg, bool autoFirstUser);

    // The start-up: databases and schema, login, then the window in welcome or tab mode.
    // False when the program must end (a data file that cannot be used, shown to the user;
    // or no login); the databases are closed again then.
    bool OnInitDialog();

    // ---- What the pages and dialogs use
    CppSQLite3DB& BusinessDatabase() override { return m_database.m_db; }
    CppSQLite3DB& UsageDatabase() override { return m_database.m_dbWeb; }
    std::atomic<int>& BusyFlag() override { return m_bUsageBusy; }
    QFont SharedFontOf(SharedFont which) const override;
    QWidget* HostWindow() const override { return const_cast<CZelMainDlg*>(this); }
    void ShowShade(bool show) override;
    void AddPopup(QWidget* popup) override;
    void RemovePopup(QWidget* popup) override;
    void ArrangePopups() override;
    // Rereads the decimal places of prices and quantities; 2 when unreadable.
    void LoadDecimalSettings() override;
    int PriceDecimal() const override { return m_nPriceDecimal; }
    int CountDecimal() const override { return m_nCountDecimal; }
    int MoneyDecimal() const override { return m_nMoneyDecimal; }
    QString DetailState(bool income) const override;
    void SetDetailState(bool income, const QString& state) override;
    // First-use guidance: 3 selects the income tab, 5 restarts the program; the bubbles of
    // the other steps belong to the guidance.
    void GuideTip(int step) override;

    // ---- Tabs and pages
    void AddPageTab(const QString& name, int closable, CSkinImage* iconNormal,
                    CSkinImage* iconSelected);
    QWidget* GetCurrentPage() const;
    QWidget* CurrentPage() const override { return GetCurrentPage(); }
    void SelectTab(PageTab tab) override;
    void OpenTab(PageTab tab) override;
    void CloseTab(PageTab tab) override;
    static QString TabName(PageTab tab);
    // The feature code recorded when a tab's existing page is shown again.
    static QString FeatureCodeOf(const QString& tabName);

    // ---- Ending
    // The close button, WM_CLOSE of the desktop, the tray's exit: as the user chose in the
    // close question, hide into the tray or end the program; nothing while a modal dialog is
    // open (that dialog comes to the front instead).
    void OnClose();
    // The end of the session (log-out, shut-down, SIGTERM): the exit path without asking,
    // once any open dialog has ended. During the start the open dialog (the login, the
    // start-failure box) answers "cancel" and the start ends.
    void OnSessionEnd();
    // data.info was replaced while the program ran: the owner is told, and the run ends
    // without writing anything more.
    void OnBookReplaced();
    // Shown whatever hid it (the tray, minimising), raised and active, with its open dialog
    // in front of it.
    void BringToFront();
    // The tray menu: 4111 shows the window, 4112 ends the program without asking, 4113
    // restarts it.
    void OnTrayCommand(int id);
    CTrayIcon* Tray() const { return m_pTray; }
    // The daily automatic copy of data.info (cleanup: also remove the old copies). Without
    // cleanup (at start-up) the copy starts once the window has painted itself and runs in
    // steps from the event loop; with it (at exit) it runs at once, in place of a stepped copy
    // still running.
    void AutoBackup(int cleanup, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    CSteppedCopy& AutoCopy() { return m_autoCopy; }
    // The two databases with the thread of the book's sums.
    CAppDatabase& Databases() { return m_database; }
    // Ends the program on the normal path without any question (the upgrade program's "quit",
    // the tray's exit): popups closed, pages taken down, databases closed, event loop left.
    void ExitProgram();
    // Marks the restart, ends this process on the normal path and starts the program again.
    void Restart() override;
    // Closes both databases after the pages let go; false when a transaction was still open
    // (it is rolled back) or a database could not be closed cleanly.
    bool CloseDatabases() override;
    bool ReopenDatabases() override;
    bool CheckBookInPlace() override;
    // ---- Background services (timers, reports, upgrade check), started after the login
    CMainServices* Services() const { return m_pServices; }
    // Stops them: the exit path calls it before the databases close.
    void StopServices();

    // Whether the exit path has run.
    bool HasShutDown() const { return m_bShutDown; }
    // OnInitDialog ended on a data file that cannot be used (not on a cancelled login).
    bool StartFailed() const { return m_bStartFailed; }

    // ---- Frame
    void InitFrameControls();
    void LayoutFrameButtons();
    void PlacePage();
    void OnButtonMaxRestore();
    // Which edges a point of a window of that size resizes (none: a free spot or a control).
    static Qt::Edges HitTest(const QPoint& pt, const QSize& size);
    // The whole window as it paints now (before its corners are cut), at a device pixel ratio.
    QImage RenderFrame(qreal ratio = 1.0) const;
    // The six rectangles of a closed tab's flight toward the settings button.
    static QList<QRect> FlightPath(const QRect& from, const QRect& target);
    // The page area for a window of that size.
    static QRect PageArea(const QSize& size);

    // ---- State, for the tests and the shell's dialogs
    bool IsWelcome() const { return m_bWelcome != 0; }
    bool IsMaximized() const { return m_bMaximized != 0; }
    bool IsAnimating() const { return m_bAnimating != 0; }
    QString LoginUser() const { return m_strLoginUser; }
    QString UserGuid() const { return m_strUserGuid; }
    CMainTabCtrl* TabCtrl() const { return m_tabCtrl; }
    CHomePanelDlg* HomePanel() const { return m_pHomePanel; }
    CSkinBtn* SettingsButton() const { return m_btnSettings; }
    CSkinBtn* CloseButton() const { return m_btnClose; }
    CSkinBtn* MaxRestoreButton() const { return m_btnMaxRestore; }
    CSkinBtn* HideButton() const { return m_btnHide; }
    CSkinBtn* ContactButton() const { return m_btnQQ; }
    CSkinBtn* WelcomePicture() const { return m_btnWelcomePic; }
    CImageTextBtn* StartButton() const { return m_btnStart; }
    QRect WelcomeTextRect() const { return m_rcWelcomeText; }
    QRect SettingsButtonRect() const { return m_rcSettingsBtn; }
    QRect AnimRect() const { return m_rcAnim; }
    CAppDatabase& Database() { return m_database; }

    // The running program's four-part file version.
    static QString ProgramVersion();
    static QString WindowTitleText();
    static QString ContactUrl();

signals:
    // A page was just shown under its tab (first: right after it was made).
    void PageShown(const QString& tabName, bool first);
    // The exit path has run; the application leaves its event loop.
    void ProgramEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The owner told, once, that data.info is no longer the book, and the exit set to write
    // nothing more; false when told already.
    bool TellBookReplaced();
    // How far the writing of the book the program holds to a file of its own has got: one
    // that takes longer than a moment shows a window, so that the owner waits for it.
    void ShowKeepProgress(qint64 done, qint64 total);
    void OnButtonStart();
    void OnButtonSettings();
    void OnButtonQQ();
    void OnButtonHide();
    void OnSelectPage(const QString& name);
    void OnTabFlyBack(TabItem* item);
    void AddFourTabs();
    void StartServices();
    void Shutdown();
    // The last close of the session; a clean one leaves the book's stamp for the next start.
    void CloseForGood();
    void SetMaxButtonBitmaps(bool maximized);
    void ClosePagePopups();
    QString Skin(const QString& relative) const;

    CAppDatabase m_database;
    CSteppedCopy m_autoCopy;
    IPageFactory* m_pPages;
    LoginHandler m_fnLogin;
    CSkinBtn* m_btnSettings;
    CSkinBtn* m_btnQQ;
    CSkinBtn* m_btnWelcomePic;
    CImageTextBtn* m_btnStart;
    CSkinBtn* m_btnHide;
    CSkinBtn* m_btnMaxRestore;
    CSkinBtn* m_btnClose;
    CMainTabCtrl* m_tabCtrl;
    QWidget* m_pFlyOverlay;
    CHomePanelDlg* m_pHomePanel = nullptr;
    CMainServices* m_pServices = nullptr;
    QPointer<CShadeDlg> m_pShade;
    QList<QPointer<QWidget>> m_arrPopups;
    QFont m_fonts[9];
    std::atomic<int> m_bUsageBusy{0};
    int m_nCountDecimal = 4;
    int m_nPriceDecimal = 4;
    int m_nMoneyDecimal = 2;
    QString m_strIncomeDetailState;
    QString m_strPayoutDetailState;
    QString m_strUserGuid;
    QString m_strLoginUser;
    QString m_strExeDir;
    CSkinImage* m_pFrameImage = nullptr;
    CSkinImage* m_pFlyImage = nullptr;
    CSkinImage* m_pTabIcon[8] = {};
    QPixmap m_hLogo;
    QRect m_rcAnim;
    QRect m_rcSettingsBtn;
    QRect m_rcRestore;
    QRect m_rcWelcomeText;
    int m_bAnimating = 0;
    int m_bWelcome = 0;
    int m_bMaximized = 0;
    int m_bExitNoAsk = 0;
    // After a restore or a clear the data file belongs to the new instance: this one writes
    // nothing more to it on its way out.
    bool m_bNoExitWrites = false;
    // The owner was told that data.info is no longer the book (TellBookReplaced), with this
    // text.
    bool m_bReplacedTold = false;
    QString m_strReplacedTold;
    // The window of a long keep of the book (ShowKeepProgress), and since when it is written.
    QPointer<QProgressDialog> m_pKeepProgress;
    QProgressBar* m_pKeepBar = nullptr;
    QElapsedTimer m_keepTime;
    QElapsedTimer m_keepShown;
    QDateTime m_tmLastUsed;
    CTrayIcon* m_pTray = nullptr;
    bool m_bShutDown = false;
    bool m_bDatabasesOpen = false;
    bool m_bCopyAfterPaint = false;
    // The day's copy waits for the sums being built, whose every step would start it again.
    bool m_bCopyAfterSums = false;
    // Today's copy held the book as it was opened, before the start's own bookkeeping wrote to
    // it: the start makes no copy.
    bool m_bDayCopyHeld = false;
    bool m_bStartFailed = false;
    QSize m_szShaped;  // the size the window shape was last cut for
    // The session ends: no further dialog of the start is shown.
    bool m_bEndRequested = false;
    // Resizing by an edge where the window system does not do it.
    Qt::Edges m_resizeEdges;
    QRect m_rcResizeStart;
    QPoint m_ptResizeStart;
    quint64 m_nLastPressTime = 0;
};

// The one main window of the run (null before it exists and after it is gone).
CZelMainDlg* MainDlg();
