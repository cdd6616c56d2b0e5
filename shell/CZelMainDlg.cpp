#include "CZelMainDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QProcess>
#include <QScreen>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWindow>

#include <algorithm>

#include "CAutoBackup.h"
#include "CClock.h"
#include "CCloseAskDlg.h"
#include "CGuideTips.h"
#include "CHomePanelDlg.h"
#include "CTrayIcon.h"
#include "CUserLoginDlg.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CMainServices.h"
#include "CMainTabCtrl.h"
#include "CPlatform.h"
#include "CProductBLL.h"
#include "CShadeDlg.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSessionEnd.h"
#include "CSkinShape.h"
#include "CSysBLL.h"
#include "CWindowDrag.h"
#include "CZelMainApp.h"
#include "CZazizIva.h"
#include "ITabPage.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {
CZelMainDlg* g_pMainDlg = nullptr;

// The support contact behind the contact button.
constexpr const char* kSupportAccount = "800012345";
constexpr const char* kMakerSite = "https://www.veltrane.example";

// TQBMain.ini: the stamp of data.info after the last clean close (see CAppDatabase).
const QString kCleanCloseKey = QStringLiteral("DataCloseStamp");

QString IniFile() { return CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini"); }

constexpr int kMinWidth = 850;
constexpr int kMinHeight = 600;
// Side of the corner squares scanned for the key colour (a dialog frame's width).
constexpr int kCornerSquare = 3;
// What the exit path leaves itself after the copy at the end of a session: closing the
// books, the offline report, the tray.
constexpr int kExitAfterCopyMs = 600;
// A check of the book at the start, or a keep of the book, shows its progress once it has
// taken this long.
constexpr int kCheckQuietMs = 400;
// How often a long keep of the book lets its window paint and answer the desktop.
constexpr int kKeepPaintMs = 50;

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

void setWidgetRect(QWidget* w, int left, int top, int right, int bottom) {
    w->setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}
}  // namespace

CZelMainDlg* MainDlg() { return g_pMainDlg; }

CZelMainDlg::CZelMainDlg(IPageFactory* pages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_database(CPlatform::ProgramFolder()),
      m_pPages(pages),
      m_fnLogin(&CZelMainDlg::DefaultLogin) {
    g_pMainDlg = this;
    connect(&m_autoCopy, &CSteppedCopy::Finished, this, [](bool ok, const QString& error) {
        if (!ok) logLine(QStringLiteral("CZelMainDlg::AutoBackup %1\r").arg(error));
    });
    m_database.SetReplacedHandler([this] { OnBookReplaced(); });
    // Once the book is found gone or replaced every save is refused: the message that says so
    // is the only one the owner gets, not one more for each write that fails from then on.
    SetMessageBoxGate([this](const QString& text) {
        return !m_database.BookReplaced() || text == m_strReplacedTold;
    });
    m_database.SetKeepProgress(
        [this](qint64 done, qint64 total) { ShowKeepProgress(done, total); });
    connect(&m_database.YearSumsWorker(), &CYearSumsWorker::Finished, this, [this] {
        if (std::exchange(m_bCopyAfterSums, false) && m_bDatabasesOpen && !m_bShutDown)
            CAutoBackup(m_database.ProgramFolder()).StartAutoBackup(m_database.m_db, m_autoCopy);
    });
    setObjectName(QStringLiteral("CZelMainDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);

    m_btnSettings = new CSkinBtn(this);
    m_btnSettings->setObjectName(QStringLiteral("btnSettings"));
    m_btnQQ = new CSkinBtn(this);
    m_btnQQ->setObjectName(QStringLiteral("btnQQ"));
    m_btnWelcomePic = new CSkinBtn(this);
    m_btnWelcomePic->setObjectName(QStringLiteral("btnWelcomePic"));
    m_btnWelcomePic->hide();
    m_btnStart = new CImageTextBtn(QStringLiteral("开始体验"), this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnStart->hide();
    m_btnHide = new CSkinBtn(this);
    m_btnHide->setObjectName(QStringLiteral("btnHide"));
    m_btnMaxRestore = new CSkinBtn(this);
    m_btnMaxRestore->setObjectName(QStringLiteral("btnMaxRestore"));
    m_btnClose = new CSkinBtn(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    for (CSkinBtn* b :
         {m_btnSettings, m_btnQQ, m_btnWelcomePic, m_btnHide, m_btnMaxRestore, m_btnClose})
        b->setFocusPolicy(Qt::NoFocus);

    m_tabCtrl = new CMainTabCtrl(this);
    m_tabCtrl->setGeometry(0, 50, 102, 30);
    // Drawn over the strip and the buttons while a closed tab flies to the settings button.
    m_pFlyOverlay = new QWidget(this);
    m_pFlyOverlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pFlyOverlay->setAttribute(Qt::WA_NoSystemBackground);
    m_pFlyOverlay->installEventFilter(this);
    m_pFlyOverlay->hide();

    for (int i = 0; i < 9; ++i) m_fonts[i] = DefaultFont(SharedFont(i));
    static const char* const kIcons[8] = {"In_normal",     "In_on",     "out_normal", "out_on",
                                          "report_normal", "report_on", "set_normal", "set_on"};
    for (int i = 0; i < 8; ++i)
        m_pTabIcon[i] = CSkinImageCache::GetInstance()->GetImage(
            QStringLiteral("\\picfile\\Picture\\Tabctrl_%1.bmp").arg(QLatin1String(kIcons[i])));

    connect(m_btnStart, &QPushButton::clicked, this, &CZelMainDlg::OnButtonStart);
    connect(m_btnSettings, &QPushButton::clicked, this, &CZelMainDlg::OnButtonSettings);
    connect(m_btnQQ, &QPushButton::clicked, this, &CZelMainDlg::OnButtonQQ);
    connect(m_btnHide, &QPushButton::clicked, this, &CZelMainDlg::OnButtonHide);
    connect(m_btnMaxRestore, &QPushButton::clicked, this, &CZelMainDlg::OnButtonMaxRestore);
    connect(m_btnClose, &QPushButton::clicked, this, &CZelMainDlg::OnClose);
    connect(m_tabCtrl, &CMainTabCtrl::SelectPage, this, &CZelMainDlg::OnSelectPage);
    connect(m_tabCtrl, &CMainTabCtrl::TabFlyBack, this, &CZelMainDlg::OnTabFlyBack);
    qApp->installEventFilter(this);
}

CZelMainDlg::~CZelMainDlg() {
    qApp->removeEventFilter(this);
    Shutdown();
    SetMessageBoxGate(nullptr);
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

QString CZelMainDlg::ProgramVersion() {
    // Read from the program file once: the file does not change while it runs.
    static const QString version = CPlatform::FileVersionOf(CPlatform::ExecutablePath());
    return version;
}

QString CZelMainDlg::WindowTitleText() { return ProductTitle() + ProgramVersion(); }

QString CZelMainDlg::Skin(const QString& relative) const { return m_strExeDir + relative; }

bool CZelMainDlg::DefaultLogin(CZelMainDlg& dlg) {
    CSysBLL sys;
    QString name, id;
    bool isAdmin = false, firstUse = false;
    try {
        sys.GetDefaultUserInfo(dlg.BusinessDatabase(), name, id, isAdmin, firstUse);
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CZelMainDlg::DefaultLogin %1").arg(e.errorMessage()));
    }
    dlg.m_strLoginUser = name;
    return !name.isEmpty();
}

bool CZelMainDlg::DialogLogin(CZelMainDlg& dlg, bool autoFirstUser) {
    if (autoFirstUser) {
        CSysBLL sys;
        QStringList users;
        sys.GetLocalUsers(dlg.BusinessDatabase(), users);
        bool noPassword = true;
        try {
            noPassword = users.isEmpty() ||
                         sys.IsPwdEmpty(dlg.BusinessDatabase(), users[0].section(u';', 0, 0));
        } catch (const CppSQLite3Exception&) {
        }
        if (noPassword) return DefaultLogin(dlg);
    }
    CUserLoginDlg login(dlg.BusinessDatabase());
    logLine(QStringLiteral("CZelMainDlg::DialogLogin 等待用户登录"));
    if (login.DoModal() != QDialog::Accepted) return false;
    dlg.m_strLoginUser = login.m_strUserName;
    return true;
}

bool CZelMainDlg::OnInitDialog() {
    m_strExeDir = CPlatform::ProgramFolder();
    if (m_strExeDir.endsWith(u'/')) m_strExeDir.chop(1);
    m_strIncomeDetailState.clear();
    m_strPayoutDetailState.clear();
    InitFrameControls();
    m_tabCtrl->show();

    {
        // The book as this program last closed it cleanly is not read page by page again.
        // The mark is taken away for the session: one that ends in a crash leaves none.
        CIniFile ini(IniFile());
        const QString stamp = ini.GetString(QStringLiteral("SYSCONFIG"), kCleanCloseKey);
        if (!stamp.isEmpty())
            ini.WriteString(QStringLiteral("SYSCONFIG"), kCleanCloseKey, QString());
        m_database.SetCleanCloseStamp(stamp);
    }
    QString error;
    // After a crash the book is read page by page at the open, whatever its size: a long read
    // shows how far it has got.
    std::unique_ptr<QProgressDialog> checking;
    QElapsedTimer checkTime;
    checkTime.start();
    m_database.SetCheckProgress([&](qint64 done, qint64 total) {
        if (!checking) {
            if (done >= total || checkTime.elapsed() < kCheckQuietMs) return;
            checking = std::make_unique<QProgressDialog>(
                QStringLiteral("本程序上次没有正常关闭，正在检查数据文件，请稍候……"), QString(), 0,
                1000);
            checking->setWindowTitle(ProductTitle() + QStringLiteral("提示"));
            checking->setCancelButton(nullptr);
            checking->setMinimumDuration(0);
            checking->setMinimumWidth(360);
            checking->show();
        }
        checking->setValue(int(qMin<qint64>(1000, total > 0 ? done * 1000 / total : 1000)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const bool opened = m_database.OpenDatabase(&error);
    m_database.SetCheckProgress(nullptr);
    checking.reset();
    // Asked before the tables are seen to, which mark the sums to be checked on every open: a
    // later start of the day would otherwise find the book changed and copy all of it again.
    m_bDayCopyHeld =
        opened && CAutoBackup(m_database.ProgramFolder()).HoldsTheBook(m_database.m_db);
    if (!opened || !m_database.CreateTable(&error)) {
        logLine(QStringLiteral("TQBMain 启动失败：%1").arg(error));
        QTextStream(stderr) << error << Qt::endl;
        m_database.CloseDatabase();
        m_bStartFailed = true;
        m_bShutDown = true;
        // The box gives way to the end of the session (OnSessionEnd closes it) and the
        // process still ends as a failed start.
        CSessionEnd::SetForcedExitCode(CZelMainApp::StartFailedCode);
        if (!m_bEndRequested) SkinMessageBox(ProductTitle(), error, 0x30, 0);
        return false;
    }
    m_bDatabasesOpen = true;
    SetPageHost(this);

    if (m_bEndRequested || !m_fnLogin || !m_fnLogin(*this)) {
        CloseForGood();
        m_bShutDown = true;
        return false;
    }

    m_pHomePanel = new CHomePanelDlg(this);
    CSysBLL sys;
    try {
        sys.GetUserGUID(BusinessDatabase(), m_strUserGuid, QStringLiteral("TQB"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CZelMainDlg::OnInitDialog GUID %1").arg(e.errorMessage()));
    }
    setWindowTitle(WindowTitleText());
    LoadDecimalSettings();
    resize(kMinWidth, kMinHeight);
    LayoutFrameButtons();

    QString welcome;
    try {
        welcome = sys.GetSysSetting(BusinessDatabase(), QStringLiteral("testWelcome"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CZelMainDlg::OnInitDialog testWelcome %1").arg(e.errorMessage()));
    }
    if (welcome == QLatin1String("0")) {
        m_bWelcome = 1;
        m_btnStart->show();
        m_btnWelcomePic->show();
        m_tabCtrl->hide();
        m_btnSettings->setEnabled(false);
    } else {
        AddFourTabs();
    }
    m_tmLastUsed = CClock::Now();
    AutoBackup(0);
    m_pTray = new CTrayIcon(this, true);
    connect(m_pTray, &CTrayIcon::MenuCommand, this, &CZelMainDlg::OnTrayCommand);
    m_pTray->AddTrayIcon();
    StartServices();
    return true;
}

void CZelMainDlg::AutoBackup(int cleanup, QDeadlineTimer deadline) {
    if (!m_database.m_db.isOpen()) return;
    CAutoBackup backup(m_database.ProgramFolder());
    if (cleanup == 0) {
        if (!m_bCopyAfterPaint) {
            // The first paint starts it: the user sees the window before the copy's first step.
            m_bCopyAfterPaint = true;
            update();
            return;
        }
        m_bCopyAfterPaint = false;
        if (std::exchange(m_bDayCopyHeld, false)) return;
        if (m_database.YearSumsWorker().IsRunning() &&
            CProductBLL::YearSumsStateOf(m_database.m_db) == CProductBLL::YearSumsState::Building) {
            m_bCopyAfterSums = true;
            return;
        }
        backup.StartAutoBackup(m_database.m_db, m_autoCopy);
        return;
    }
    m_bCopyAfterPaint = false;
    m_bCopyAfterSums = false;
    m_bDayCopyHeld = false;
    // Neither the sums' thread nor a stepped copy writes or reads beside the copy at exit.
    m_database.StopYearSums();
    m_autoCopy.Abandon();
    backup.AutoBackup(m_database.m_db, cleanup, deadline);
}

void CZelMainDlg::OnTrayCommand(int id) {
    switch (id) {
        case CTrayIcon::CmdShowMain:
            if (m_pTray) m_pTray->ShowWindow();
            break;
        case CTrayIcon::CmdExit:
            m_bExitNoAsk = 1;
            OnClose();
            break;
        case 4113:
            Restart();
            break;
        default:
            break;
    }
}

// ---- Background services

void CZelMainDlg::StartServices() {
    if (m_pServices) return;
    m_pServices = new CMainServices(*this);
    m_pServices->Start();
}

void CZelMainDlg::StopServices() {
    if (m_pServices) m_pServices->Stop();
}

void CZelMainDlg::AddFourTabs() {
    AddPageTab(QStringLiteral("收入"), 0, m_pTabIcon[0], m_pTabIcon[1]);
    AddPageTab(QStringLiteral("支出"), 0, m_pTabIcon[2], m_pTabIcon[3]);
    AddPageTab(QStringLiteral("报表"), 0, m_pTabIcon[4], m_pTabIcon[5]);
    AddPageTab(QStringLiteral("设置"), 1, m_pTabIcon[6], m_pTabIcon[7]);
    m_tabCtrl->SelectItem(QStringLiteral("收入"));
}

void CZelMainDlg::AddPageTab(const QString& name, int closable, CSkinImage* iconNormal,
                             CSkinImage* iconSelected) {
    m_tabCtrl->AddItem(name, QString(), closable, iconNormal, iconSelected);
}

QFont CZelMainDlg::SharedFontOf(SharedFont which) const {
    const int i = int(which);
    return i >= 0 && i < 9 ? m_fonts[i] : DefaultFont(which);
}

// ---- Shared services

void CZelMainDlg::LoadDecimalSettings() {
    int price = 2, count = 2;
    try {
        ReadDecimalSettings(BusinessDatabase(), price, count);
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CZelMainDlg::LoadDecimalSettings %1").arg(e.errorMessage()));
        price = count = 2;
    }
    // Only the places the settings page offers: prices 2 to 6, quantities 0 to 6.
    m_nPriceDecimal = std::clamp(price, 2, 6);
    m_nCountDecimal = std::clamp(count, 0, 6);
}

QString CZelMainDlg::DetailState(bool income) const {
    return income ? m_strIncomeDetailState : m_strPayoutDetailState;
}

void CZelMainDlg::SetDetailState(bool income, const QString& state) {
    (income ? m_strIncomeDetailState : m_strPayoutDetailState) = state;
}

void CZelMainDlg::GuideTip(int step) {
    const QRect strip(m_tabCtrl->mapToGlobal(QPoint(0, 0)), m_tabCtrl->size());
    const QRect last = CGuideTips::Run(
        step, strip, [this](const QString& name) { m_tabCtrl->SelectItem(name); },
        // Posted: the page that asked is still on the stack.
        [this] { QTimer::singleShot(0, this, [this] { Restart(); }); });
    if (!last.isEmpty()) update(QRect(mapFromGlobal(last.topLeft()), last.size()));
}

void CZelMainDlg::ShowShade(bool show) {
    if (!m_pShade) {
        m_pShade = new CShadeDlg(this);
        m_pShade->hide();
    }
    if (show)
        m_pShade->Cover();
    else
        m_pShade->hide();
}

void CZelMainDlg::AddPopup(QWidget* popup) {
    if (popup && !m_arrPopups.contains(popup)) m_arrPopups.append(popup);
}

void CZelMainDlg::RemovePopup(QWidget* popup) {
    const qsizetype i = m_arrPopups.indexOf(popup);
    if (i >= 0) m_arrPopups.removeAt(i);
}

void CZelMainDlg::ArrangePopups() {
    QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!scr) return;
    const QRect full = scr->geometry();
    const QRect work = scr->availableGeometry();
    // The taskbar's share of the screen's bottom.
    const int margin = full.bottom() - work.bottom();
    m_arrPopups.removeAll(nullptr);
    int i = 0;
    for (const QPointer<QWidget>& p : m_arrPopups) {
        const QSize s = p->size();
        p->move(full.left() + full.width() - s.width(),
                full.top() + full.height() - margin - s.height() - 124 * i);
        p->raise();
        ++i;
    }
}

// ---- Tabs and pages

QString CZelMainDlg::TabName(IPageHost::PageTab tab) {
    switch (tab) {
        case IPageHost::TabIncome:
            return QStringLiteral("收入");
        case IPageHost::TabPayout:
            return QStringLiteral("支出");
        case IPageHost::TabReport:
            return QStringLiteral("报表");
        case IPageHost::TabSettings:
            return QStringLiteral("设置");
    }
    return {};
}

QString CZelMainDlg::FeatureCodeOf(const QString& tabName) {
    if (tabName == u"收入") return QStringLiteral("1002");
    if (tabName == u"支出") return QStringLiteral("1013");
    if (tabName == u"报表") return QStringLiteral("2001");
    return {};
}

QWidget* CZelMainDlg::GetCurrentPage() const { return m_tabCtrl->GetCurrentPage(); }

void CZelMainDlg::SelectTab(IPageHost::PageTab tab) { m_tabCtrl->SelectItem(TabName(tab)); }

void CZelMainDlg::OpenTab(IPageHost::PageTab tab) {
    if (tab == IPageHost::TabSettings) {
        OnButtonSettings();
        return;
    }
    m_tabCtrl->SelectItem(TabName(tab));
}

void CZelMainDlg::CloseTab(IPageHost::PageTab tab) { m_tabCtrl->CloseItem(TabName(tab)); }

void CZelMainDlg::OnSelectPage(const QString& name) {
    HidePickers();
    TabItem* item = name.isEmpty() ? nullptr : m_tabCtrl->FindItem(name);
    if (!name.isEmpty() && !item) return;  // closed meanwhile; its successor follows
    if (!item) {
        if (m_pHomePanel) {
            m_pHomePanel->setGeometry(PageArea(size()));
            m_pHomePanel->show();
        }
        return;
    }
    if (item != m_tabCtrl->CurrentItem()) return;  // another selection is on its way
    if (item->pPage) {
        if (m_pHomePanel) m_pHomePanel->hide();
        LayoutFrameButtons();
        item->pPage->show();
        item->pPage->setFocus();
        const QString code = FeatureCodeOf(name);
        if (auto* page = dynamic_cast<ITabPage*>(item->pPage.data()))
            page->OnPageShown(false, code);
        if (!code.isEmpty()) RecordFuncUse(code);
        emit PageShown(name, false);
        return;
    }
    IPageHost::PageTab tab = IPageHost::TabIncome;
    for (auto t :
         {IPageHost::TabIncome, IPageHost::TabPayout, IPageHost::TabReport, IPageHost::TabSettings})
        if (TabName(t) == name) tab = t;
    QWidget* page = m_pPages ? m_pPages->CreatePage(tab, this) : nullptr;
    if (!page) {
        logLine(QStringLiteral("CZelMainDlg::OnSelectPage 无法创建页面 %1").arg(name));
        return;
    }
    page->setParent(this);
    item->pPage = page;
    PlacePage();
    if (tab == IPageHost::TabSettings) update();
    if (auto* p = dynamic_cast<ITabPage*>(page)) p->OnPageShown(true, QString());
    emit PageShown(name, true);
}

QList<QRect> CZelMainDlg::FlightPath(const QRect& from, const QRect& target) {
    // Twentieths of the way, in steps that slow down toward the end.
    const int dl = (target.left() - from.left()) / 20;
    const int dt = (from.top() - target.top()) / 20;
    const int db = (from.bottom() - target.bottom()) / 20;
    const int dr = (target.right() - from.right()) / 20;
    QList<QRect> path;
    QRect r = from;
    for (int w : {10, 5, 2, 1, 1, 1}) {
        r.setLeft(r.left() + dl * w);
        r.setRight(r.right() + dr * w);
        r.setTop(r.top() - dt * w);
        r.setBottom(r.bottom() - db * w);
        path << r;
    }
    return path;
}

void CZelMainDlg::OnTabFlyBack(TabItem* item) {
    m_bAnimating = 1;
    const QRect from = item->rc.translated(m_tabCtrl->pos());
    const QRect target = m_rcSettingsBtn;
    const QRect P(QPoint(std::min(from.left(), target.left()) - 5, target.top() - 5),
                  QPoint(std::max(from.right(), target.right()) + 10, from.bottom() + 10));
    m_pFlyOverlay->setGeometry(P);
    m_pFlyOverlay->raise();
    m_pFlyOverlay->show();
    for (const QRect& step : FlightPath(from, target)) {
        m_rcAnim = step;
        m_pFlyOverlay->repaint();
        // Long enough for the eye to follow the six steps.
        if (isVisible() && QGuiApplication::platformName() != QLatin1String("offscreen"))
            QThread::msleep(25);
    }
    if (item->pPage) {
        if (auto* page = dynamic_cast<ITabPage*>(item->pPage.data())) page->ClosePopups();
        delete item->pPage.data();
    }
    m_bAnimating = 0;
    m_pFlyOverlay->hide();
    update(P);
}

// ---- Frame

void CZelMainDlg::InitFrameControls() {
    m_pFrameImage =
        CSkinImageCache::GetInstance()->GetImage(QStringLiteral("\\picfile\\main\\mainFrame.bmp"));
    m_pFlyImage =
        CSkinImageCache::GetInstance()->GetImage(QStringLiteral("\\picfile\\main\\222222.png"));
    m_btnSettings->SetBitmaps(Skin("\\picfile\\Button\\btn_set_normal.bmp"),
                              Skin("\\picfile\\Button\\btn_set_on.bmp"),
                              Skin("\\picfile\\Button\\btn_set_press.bmp"),
                              Skin("\\picfile\\Button\\btn_set_normal.bmp"));
    const QString title = Skin("\\picfile\\SourceFile\\mainTittle.bmp");
    m_btnWelcomePic->SetBitmaps(title, title, title, title);
    m_btnWelcomePic->SetCursor(nullptr);
    m_btnClose->SetBitmaps(Skin("\\picfile\\main\\btn_close_normal.bmp"),
                           Skin("\\picfile\\main\\btn_close_on.bmp"),
                           Skin("\\picfile\\main\\btn_close_press.bmp"),
                           Skin("\\picfile\\main\\btn_close_normal.bmp"));
    m_btnClose->SetToolTipText(QStringLiteral("关闭"));
    SetMaxButtonBitmaps(false);
    m_btnMaxRestore->SetToolTipText(QStringLiteral("最大化或恢复窗口大小"));
    m_btnHide->SetBitmaps(
        Skin("\\picfile\\Button\\btn_min_normal.bmp"), Skin("\\picfile\\Button\\btn_min_on.bmp"),
        Skin("\\picfile\\Button\\btn_min_press.bmp"), Skin("\\picfile\\Button\\btn_min_on.bmp"));
    m_btnHide->SetToolTipText(QStringLiteral("最小化窗口"));
    m_btnQQ->SetBitmaps(Skin("\\picfile\\Button\\qq_logo_normal.bmp"),
                        Skin("\\picfile\\Button\\qq_logo_on.bmp"),
                        Skin("\\picfile\\Button\\qq_logo_press.bmp"),
                        Skin("\\picfile\\Button\\qq_logo_normal.bmp"));
    m_btnQQ->SetToolTipText(QStringLiteral("QQ号码:") + QLatin1String(kSupportAccount));
    if (m_hLogo.isNull()) {
        m_hLogo = CSkinDraw::LoadImageBitmap(Skin("\\picfile\\Big.bmp"));
        if (!m_hLogo.isNull())
            setWindowIcon(QIcon(CSkinDraw::Keyed(m_hLogo, CSkinDraw::KeyColor())));
    }
}

void CZelMainDlg::SetMaxButtonBitmaps(bool maximized) {
    const QString base = maximized ? QStringLiteral("\\picfile\\Button\\restore_")
                                   : QStringLiteral("\\picfile\\Button\\btn_max_");
    m_btnMaxRestore->SetBitmaps(Skin(base + "normal.bmp"), Skin(base + "on.bmp"),
                                Skin(base + "press.bmp"), Skin(base + "on.bmp"));
}

QRect CZelMainDlg::PageArea(const QSize& size) {
    return QRect(QPoint(6, 77), QPoint(size.width() - 5 - 1, size.height() - 32 - 1));
}

void CZelMainDlg::LayoutFrameButtons() {
    if (!m_pHomePanel) return;
    const int W = width(), H = height();
    // Caption buttons from the right edge.
    setWidgetRect(m_btnClose, W - 2 - 28, 2, W - 2, 2 + 21);
    setWidgetRect(m_btnMaxRestore, W - 2 - 56, 2, W - 2 - 28, 2 + 21);
    setWidgetRect(m_btnHide, W - 2 - 84, 2, W - 2 - 56, 2 + 21);
    const int setRight = W - 2 - 84 - 5;
    setWidgetRect(m_btnSettings, setRight - 58, 3, setRight, 25);
    m_rcSettingsBtn = QRect(QPoint(setRight - 58, 3), QPoint(setRight - 1, 24));
    const int qqRight = setRight - 58 - 5;
    setWidgetRect(m_btnQQ, qqRight - 80, 3, qqRight, 25);
    setWidgetRect(m_tabCtrl, 6, 40, W - 5, 77);
    m_rcAnim = m_tabCtrl->geometry();
    const int picLeft = (W - 211) / 2 - 30;
    const int picTop = (H - 142) / 2 - 20;
    setWidgetRect(m_btnWelcomePic, picLeft, picTop, picLeft + 89, picTop + 95);
    m_rcWelcomeText =
        QRect(QPoint(picLeft + 89 + 20, picTop + 30), QPoint(W - 5 - 1, picTop + 30 + 26 - 1));
    const int startLeft = m_rcWelcomeText.left() + 40;
    const int startTop = picTop + 30 + 26 + 16;
    setWidgetRect(m_btnStart, startLeft, startTop, startLeft + 100, startTop + 32);
    const QRect area = PageArea(size());
    m_pHomePanel->setGeometry(area);
    if (QWidget* page = GetCurrentPage()) page->setGeometry(area);
}

void CZelMainDlg::PlacePage() {
    QWidget* page = GetCurrentPage();
    if (!page) return;
    page->hide();
    page->setGeometry(PageArea(size()));
    page->show();
}

QImage CZelMainDlg::RenderFrame(qreal ratio) const {
    QImage img = CSkinCanvas::Create(size(), ratio, CSkinDraw::KeyColor());
    if (img.isNull()) return img;
    QPainter p(&img);
    const QRect R = rect();
    p.fillRect(R.adjusted(6, 6, -6, -6), Qt::white);
    if (m_pFrameImage) m_pFrameImage->DrawFrame(&p, 0, 0, R.width(), R.height(), 10, 5, 240, 48);
    if (!m_hLogo.isNull())
        CSkinDraw::DrawAlphaBitmap(&p, m_hLogo, QRect(8, 7, 20, 20), CSkinDraw::KeyColor(), 255);
    p.setFont(m_fonts[FontSong14]);
    p.setPen(QColor(0x5A, 0x5A, 0x5A));
    const QFontMetrics fm(p.font());
    p.drawText(QPoint(15, R.height() - 22 + fm.ascent()),
               QStringLiteral("版本号：%1").arg(ProgramVersion()));
    p.drawText(QPoint(35, 10 + fm.ascent()), ProductTitle());
    if (m_bWelcome)
        p.drawText(m_rcWelcomeText, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QStringLiteral("这是一个崭新的账本，请开始体验吧～"));
    return img;
}

void CZelMainDlg::paintEvent(QPaintEvent*) {
    const qreal ratio = CSkinCanvas::RatioOf(this);
    const QImage img = RenderFrame(ratio);
    if (img.isNull()) return;
    // The shape is cut at ratio 1; above it only a new size needs a new cut.
    if (ratio == 1.0 || m_szShaped != size())
        CSkinShape::ApplyMask(this, CSkinShape::CornerRegion(ratio == 1.0 ? img : RenderFrame(1.0),
                                                             CSkinDraw::KeyColor(), kCornerSquare));
    m_szShaped = size();
    QPainter p(this);
    CSkinCanvas::Show(&p, this, img);
    if (m_bCopyAfterPaint)
        QTimer::singleShot(0, this, [this] {
            if (!m_bCopyAfterPaint || !m_bDatabasesOpen || m_bShutDown) return;
            // The sums are checked (or built) once the window shows, on their own thread.
            m_database.StartYearSums();
            AutoBackup(0);
        });
}

void CZelMainDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutFrameButtons();
    if (m_pShade && m_pShade->isVisible()) m_pShade->Cover();
    update();
}

Qt::Edges CZelMainDlg::HitTest(const QPoint& pt, const QSize& size) {
    const int W = size.width(), H = size.height();
    const int x = pt.x(), y = pt.y();
    if (x <= 2) {
        if (y <= 6) return Qt::TopEdge | Qt::LeftEdge;
        if (y < H - 6) return Qt::LeftEdge;
        return Qt::BottomEdge | Qt::LeftEdge;
    }
    if (x >= W - 2) {
        if (y <= 2) return Qt::TopEdge | Qt::RightEdge;
        if (y < H - 6) return Qt::RightEdge;
        return Qt::BottomEdge | Qt::RightEdge;
    }
    if (y <= 2) return Qt::TopEdge;
    if (y >= H - 2) return Qt::BottomEdge;
    return {};
}

namespace {
Qt::CursorShape cursorFor(Qt::Edges e) {
    if (e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    if (e & (Qt::LeftEdge | Qt::RightEdge)) return Qt::SizeHorCursor;
    if (e & (Qt::TopEdge | Qt::BottomEdge)) return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
}  // namespace

void CZelMainDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const Qt::Edges edges =
        m_bMaximized ? Qt::Edges() : HitTest(event->position().toPoint(), size());
    if (edges) {
        if (windowHandle() && windowHandle()->startSystemResize(edges)) return;
        m_resizeEdges = edges;
        m_rcResizeStart = geometry();
        m_ptResizeStart = event->globalPosition().toPoint();
        return;
    }
    CWindowDrag::Begin(this, event->globalPosition().toPoint());
}

void CZelMainDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!m_resizeEdges) {
        if (!(event->buttons() & Qt::LeftButton)) {
            const Qt::Edges e =
                m_bMaximized ? Qt::Edges() : HitTest(event->position().toPoint(), size());
            setCursor(cursorFor(e));
        }
        return;
    }
    const QPoint d = event->globalPosition().toPoint() - m_ptResizeStart;
    QRect r = m_rcResizeStart;
    if (m_resizeEdges & Qt::LeftEdge)
        r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - kMinWidth));
    if (m_resizeEdges & Qt::RightEdge)
        r.setRight(std::max(r.right() + d.x(), r.left() + kMinWidth - 1));
    if (m_resizeEdges & Qt::TopEdge)
        r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - kMinHeight));
    if (m_resizeEdges & Qt::BottomEdge)
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinHeight - 1));
    setGeometry(r);
}

void CZelMainDlg::mouseReleaseEvent(QMouseEvent* event) {
    m_resizeEdges = {};
    QWidget::mouseReleaseEvent(event);
}

void CZelMainDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnButtonMaxRestore();
}

void CZelMainDlg::OnButtonMaxRestore() {
    if (m_bMaximized) {
        m_bMaximized = 0;
        SetMaxButtonBitmaps(false);
        m_btnMaxRestore->SetToolTipText(QStringLiteral("最大化"));
        setGeometry(m_rcRestore);
    } else {
        m_rcRestore = geometry();
        QScreen* scr = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect work = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
        m_bMaximized = 1;
        SetMaxButtonBitmaps(true);
        m_btnMaxRestore->SetToolTipText(QStringLiteral("还原"));
        // The thin border falls outside the work area.
        setGeometry(work.adjusted(-2, -2, 2, 2));
    }
    if (QWidget* page = GetCurrentPage()) page->setFocus();
}

void CZelMainDlg::OnButtonStart() {
    CSysBLL sys;
    try {
        sys.UpdateSysSetting(BusinessDatabase(), QStringLiteral("testWelcome"),
                             QStringLiteral("1"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CZelMainDlg::OnButtonStart %1").arg(e.errorMessage()));
    }
    m_btnStart->hide();
    m_btnWelcomePic->hide();
    m_tabCtrl->show();
    AddFourTabs();
    m_bWelcome = 0;
    update();
    m_btnSettings->setEnabled(true);
}

void CZelMainDlg::OnButtonSettings() {
    AddPageTab(QStringLiteral("设置"), 1, m_pTabIcon[6], m_pTabIcon[7]);
    m_tabCtrl->SelectItem(QStringLiteral("设置"));
    update();
}

QString CZelMainDlg::ContactUrl() {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("uin"), QLatin1String(kSupportAccount));
    q.addQueryItem(QStringLiteral("Site"), QLatin1String(kMakerSite));
    q.addQueryItem(QStringLiteral("Menu"), QStringLiteral("yes"));
    QUrl url(QStringLiteral("tencent://message/"));
    url.setQuery(q);
    return url.toString();
}

void CZelMainDlg::OnButtonQQ() { QDesktopServices::openUrl(QUrl(ContactUrl())); }

void CZelMainDlg::OnButtonHide() {
    // Without a tray icon to bring it back, hiding falls back to minimising.
    if (m_pTray)
        m_pTray->HideToTray();
    else
        showMinimized();
}

// ---- Popups and presses

void CZelMainDlg::ClosePagePopups() {
    if (auto* page = dynamic_cast<ITabPage*>(GetCurrentPage())) page->ClosePopups();
}

bool CZelMainDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pFlyOverlay) {
        if (event->type() == QEvent::Paint) {
            if (m_bAnimating && m_pFlyImage) {
                QPainter p(m_pFlyOverlay);
                const QRect r = m_rcAnim.translated(-m_pFlyOverlay->pos());
                m_pFlyImage->DrawFrameTransparent(&p, r.left(), r.top(), r.right() + 1,
                                                  r.bottom() + 1, 30, 5, 30, 5);
            }
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        // A press that a child ignores reaches its parents as a copy with the same moment.
        if (me->timestamp() == m_nLastPressTime && m_nLastPressTime != 0) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Once per press, and only for presses in this window itself: a press inside one of
        // the page's popups must leave that popup open.
        if (me->button() == Qt::LeftButton && w && w->window() == this) {
            m_nLastPressTime = me->timestamp();
            ClosePagePopups();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Ending

void CZelMainDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnClose();
}

void CZelMainDlg::OnClose() {
    if (m_bShutDown) return;
    // The exit path never runs inside a dialog's own loop: the dialog is answered first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        if (m_pTray) m_pTray->ShowWindow();
        modal->raise();
        modal->activateWindow();
        return;
    }
    int decision = CCloseAskDlg::ResultExit;
    if (!m_bExitNoAsk) {
        const CIniFile ini(CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini"));
        if (ini.GetInt(QStringLiteral("SYSCONFIG"), QStringLiteral("ExitMode"), 0) == 0) {
            CCloseAskDlg ask;
            ask.DoModal();
            decision = ask.m_nResult;
        } else {
            decision = ini.GetInt(QStringLiteral("SYSCONFIG"), QStringLiteral("ExitValue"), 0) == 0
                           ? CCloseAskDlg::ResultHide
                           : CCloseAskDlg::ResultExit;
        }
    }
    if (decision == CCloseAskDlg::ResultCancelled) return;
    if (decision == CCloseAskDlg::ResultHide) {
        OnButtonHide();
        return;
    }
    ExitProgram();
}

void CZelMainDlg::OnSessionEnd() {
    m_bEndRequested = true;
    // The book being kept is written first: the end waits for it (as the watchdog does).
    if (m_database.KeepUnderWay()) {
        QTimer::singleShot(kKeepPaintMs, this, &CZelMainDlg::OnSessionEnd);
        return;
    }
    // Each open dialog answers "cancel", the start-failure box and the login included; the
    // exit follows once their loops have ended.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->close();
        QTimer::singleShot(10, this, &CZelMainDlg::OnSessionEnd);
        return;
    }
    // During the start OnInitDialog ends the run itself once its dialog has answered.
    if (m_bShutDown || !m_pTray) return;
    ExitProgram();
}

void CZelMainDlg::OnBookReplaced() {
    if (!TellBookReplaced()) return;
    // As at the end of a session: open dialogs answer "cancel" first.
    OnSessionEnd();
}

bool CZelMainDlg::TellBookReplaced() {
    if (std::exchange(m_bReplacedTold, true)) return false;
    // The file now at the book's name is not the book: the exit writes nothing (no copy, no
    // closing stamp, no counters), so that the next start judges that file as it finds it.
    m_bNoExitWrites = true;
    if (m_pServices) m_pServices->ForbidDataWrites();
    m_autoCopy.Abandon();
    m_bCopyAfterSums = false;
    // The book the program holds goes into a file of its own first: the message names it.
    m_database.KeepHeldBook();
    for (;;) {
        const QString text = m_database.ReplacedText();
        m_strReplacedTold = text;
        QTextStream(stderr) << text << Qt::endl;
        if (m_bShutDown || m_bEndRequested) {
            // No message shows at the end of the session: the log keeps what it would have said.
            logLine(QStringLiteral("CZelMainDlg::TellBookReplaced %1").arg(text));
            break;
        }
        if (!m_database.SavesAtRisk()) {
            SkinMessageBox(ProductTitle(), text, 0x30, 0);
            break;
        }
        // The saves are in this process alone until they are written: the owner makes room on
        // the disk and tries again, or gives them up knowingly.
        if (SkinMessageBox(ProductTitle(), text, 0x30, -1, QStringLiteral("重试"),
                           QStringLiteral("仍然关闭")) != 1)
            break;
        m_database.KeepHeldBook();
    }
    return true;
}

void CZelMainDlg::ShowKeepProgress(qint64 done, qint64 total) {
    if (done >= total) {
        m_keepTime.invalidate();
        delete m_pKeepProgress.data();
        m_pKeepBar = nullptr;
        return;
    }
    if (!m_keepTime.isValid()) m_keepTime.start();
    // Nobody looks at the end of the session. What runs meanwhile (a timer, the end of the
    // session itself) waits for the keep where it would end the program (OnSessionEnd).
    if (m_bEndRequested || m_bShutDown) return;
    if (!m_pKeepProgress) {
        if (m_keepTime.elapsed() < kCheckQuietMs) return;
        m_pKeepProgress = new QProgressDialog(
            QStringLiteral("数据文件在本程序运行时被换成了另一个文件，或者被移走、删除了。\r\n"
                           "本程序正在把账本连同已保存的全部账目写进新文件，请稍候……"),
            QString(), 0, 1000);
        m_pKeepProgress->setWindowTitle(ProductTitle() + QStringLiteral("提示"));
        m_pKeepProgress->setCancelButton(nullptr);
        m_pKeepProgress->setMinimumDuration(0);
        m_pKeepProgress->setMinimumWidth(360);
        // Its bar is moved directly: the dialog's own setValue would let the owner's input run
        // in the middle of the keep. Modal, it is the box a refused write in a timer finds up.
        m_pKeepBar = new QProgressBar(m_pKeepProgress);
        m_pKeepBar->setRange(0, 1000);
        m_pKeepProgress->setBar(m_pKeepBar);
        m_pKeepProgress->setWindowModality(Qt::ApplicationModal);
        m_pKeepProgress->show();
        logLine(QStringLiteral("CZelMainDlg::ShowKeepProgress 正在写出账本"));
    } else if (m_keepShown.isValid() && m_keepShown.elapsed() < kKeepPaintMs) {
        return;
    }
    m_pKeepBar->setValue(total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
    m_keepShown.start();
}

void CZelMainDlg::BringToFront() {
    if (m_pTray)
        m_pTray->ShowWindow();
    else
        CTrayIcon::BringBack(this);
    // A dialog of the window stays in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        CTrayIcon::BringBack(modal);
}

void CZelMainDlg::ExitProgram() {
    // What the progress of a keep lets run ends the program only once the book is written.
    if (m_database.KeepUnderWay()) {
        QTimer::singleShot(kKeepPaintMs, this, &CZelMainDlg::ExitProgram);
        return;
    }
    m_bExitNoAsk = 1;
    // A book replaced while nothing was saved (the window in the tray) is found here at the
    // latest: the exit then writes nothing either, and the owner is told.
    if (!m_bShutDown && m_bDatabasesOpen && !m_bNoExitWrites && !m_database.CheckBookInPlace()) {
        TellBookReplaced();
        // The end of the session may have ended the run while the message waited.
        if (m_bShutDown) return;
    }
    if (!m_bShutDown && m_bDatabasesOpen && !m_bNoExitWrites) {
        CSysBLL sys;
        // The running-time counter adds the minutes since it last counted when it stops;
        // without it the whole session is counted here.
        const QDateTime now = CClock::Now();
        if (m_pServices)
            StopServices();
        else if (m_tmLastUsed.isValid())
            sys.AddUsedHour(BusinessDatabase(), (m_tmLastUsed.secsTo(now) / 60) / 60.0);
        m_tmLastUsed = now;
        sys.updateFuncStauts(BusinessDatabase(), QStringLiteral("收入商品明细"),
                             m_strIncomeDetailState);
        sys.updateFuncStauts(BusinessDatabase(), QStringLiteral("支出商品明细"),
                             m_strPayoutDetailState);
        RecordFuncUse(QStringLiteral("1024"));
        // The copy reads the whole book: the window is gone before it starts.
        hide();
        // At the end of the session only a copy that is done before the watchdog ends the
        // process: one cut off would be lost time, and the next start makes it.
        const int left = CSessionEnd::RemainingMs();
        AutoBackup(1, left < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                               : QDeadlineTimer(qMax(0, left - kExitAfterCopyMs)));
    }
    if (m_pTray) m_pTray->RemoveTrayIcon();
    Shutdown();
    hide();
    emit ProgramEnded();
}

void CZelMainDlg::Shutdown() {
    if (m_bShutDown) return;
    m_bShutDown = true;
    // Timers, the worker and the offline report go before the popups and the databases.
    StopServices();
    // Each popup once: the list is emptied before any of them goes, so a popup that removes
    // itself while it is deleted finds nothing left to remove.
    const QList<QPointer<QWidget>> popups = std::exchange(m_arrPopups, {});
    for (const QPointer<QWidget>& p : popups) delete p.data();
    ClosePagePopups();
    HidePickers();
    // The pages let go of the databases before these close.
    for (int i = m_tabCtrl->ItemCount() - 1; i >= 0; --i) {
        TabItem* item = m_tabCtrl->ItemAt(i);
        delete item->pPage.data();
    }
    delete m_pShade.data();
    CloseForGood();
    if (PageHost() == this) SetPageHost(nullptr);
}

void CZelMainDlg::CloseForGood() {
    const bool wasOpen = m_bDatabasesOpen;
    // The stamp says the file is the book as this program closed it: a file put in its place
    // meanwhile is checked whole by the next start.
    const bool inPlace = wasOpen && m_database.BookInPlace() && !m_database.BookReplaced();
    // After a restore or a clear the book is the next instance's, to be checked when it opens.
    if (CloseDatabases() && inPlace && !m_bNoExitWrites) {
        const QString stamp = CAppDatabase::FileStamp(m_database.DataFile());
        if (!stamp.isEmpty())
            CIniFile(IniFile()).WriteString(QStringLiteral("SYSCONFIG"), kCleanCloseKey, stamp);
    }
}

bool CZelMainDlg::CloseDatabases() {
    // Its reader would keep the book's write-ahead log beside a file about to be replaced, and
    // so would the connection of the sums' thread.
    m_autoCopy.Abandon();
    m_bCopyAfterSums = false;
    m_database.StopYearSums();
    bool ok = true;
    for (CppSQLite3DB* db : {&m_database.m_db, &m_database.m_dbWeb}) {
        if (!db->isOpen()) continue;
        if (!db->isAutoCommit()) {
            ok = false;
            logLine(QStringLiteral("CZelMainDlg::CloseDatabases 未完成的事务已回滚：%1")
                        .arg(db->fileName()));
            try {
                db->execDML(QStringLiteral("rollback transaction;"));
            } catch (const CppSQLite3Exception& e) {
                logLine(QStringLiteral("CZelMainDlg::CloseDatabases %1").arg(e.errorMessage()));
            }
        }
    }
    // A fold of the log under way ends first: its connection would otherwise be the book's
    // last, and fold the log and delete it (by name) beside a book a restore has just put there.
    m_database.CloseDatabase();
    m_bDatabasesOpen = false;
    return ok;
}

bool CZelMainDlg::ReopenDatabases() {
    CloseDatabases();
    QString error;
    if (!m_database.OpenDatabase(&error) || !m_database.CreateTable(&error)) {
        logLine(QStringLiteral("CZelMainDlg::ReopenDatabases %1").arg(error));
        return false;
    }
    m_bDatabasesOpen = true;
    // The book opened again waits for its sums' check (or build) as at a start: without the
    // thread its long views would read the movements for the rest of the session.
    m_database.StartYearSums();
    for (int i = 0; i < m_tabCtrl->ItemCount(); ++i)
        if (auto* page = dynamic_cast<ITabPage*>(m_tabCtrl->ItemAt(i)->pPage.data()))
            page->ReloadPage();
    return true;
}

bool CZelMainDlg::CheckBookInPlace() {
    // Closed (a reopen that failed), it has no file to compare with.
    return !m_database.m_db.isOpen() || m_database.CheckBookInPlace();
}

void CZelMainDlg::Restart() {
    CIniFile ini(CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini"));
    ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"), QStringLiteral("1"));
    hide();
    // The new process waits until this one has given up the program's name.
    // The restore or the clear that asked for the restart made the data file what the new
    // instance is to find.
    m_bNoExitWrites = true;
    if (m_pServices) m_pServices->ForbidDataWrites();
    if (!QProcess::startDetached(CPlatform::ExecutablePath(),
                                 QCoreApplication::arguments().mid(1))) {
        logLine(QStringLiteral("CZelMainDlg::Restart 无法启动新进程"));
        ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"),
                        QStringLiteral("0"));
        SkinMessageBox(ProductTitle(), QStringLiteral("程序无法自动重新启动，请手动打开本程序。"),
                       0x30, 0);
    }
    ExitProgram();
}
