/*
 * Runs the upgrade window. On the first show it reads the [MainApp] settings and loads the skin
 * images; half a second later it fetches the version description on a worker thread. The reply is
 * checked and parsed back on the GUI thread, which moves m_eState to up to date, check failed,
 * offered or, in installer mode, ready or download failed. The frameless window paints its own
 * frame image, cuts its corners where that image shows the key colour, and starts a drag on a left
 * press that reaches it. Cancel and close stop the worker first, and both are refused while
 * installing.
 */
#include "CUpgradeDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include "CAboutDlg.h"
#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CServiceAddresses.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDlg.h"
#include "CSkinDraw.h"
#include "CSkinLink.h"
#include "CSkinMessageBox.h"
#include "CSkinShape.h"
#include "CSkinStatic.h"
#include "CSkinTextEdit.h"
#include "CUpgradePackage.h"
#include "CWindowDrag.h"
#include "CXmlDoc.h"
#include "ProductTitle.h"

namespace {

// Values in the form CSkinDraw::FromColorRef takes. The text colour serves the labels, the title
// button and the web link; the offer colour marks the offered version.
const quint32 kTextColour = 0x643C2A;
const quint32 kOfferColour = 0xFF0000;
const QString kCaption = QString::fromUtf8("提示信息");

// A version description is a few kilobytes; anything far beyond is no description.
constexpr qsizetype kMaxDescriptionChars = 256 * 1024;

// A value of the [MainApp] section as the program reads it: at most 63 characters.
QString MainAppValue(const QString& iniPath, const char* key, int chars = 63) {
    // Longer values are cut; for example, a 70-character Title keeps its first 63 characters.
    return CIniFile(iniPath).GetString(QStringLiteral("MainApp"), QLatin1String(key)).left(chars);
}

QString Pic(const char* relative) { return CSkinDraw::ProgramPath(QLatin1String(relative)); }

}  // namespace

QString CUpgradeDlg::DefaultVersionUrl() {
    return CUpgradePackage::VersionUrl(CPlatform::ProgramFolder());
}

QString CUpgradeDlg::DefaultWebUrl() { return QLatin1String(CServiceAddresses::kWebSite); }

CUpgradeDlg::CUpgradeDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint),
      m_strUrl(DefaultVersionUrl()) {
    QFont font(QString::fromUtf8("宋体"));
    font.setPointSize(9);
    setFont(font);
    // The size must be set before CreateControls, which lays out from width().
    setFixedSize(CSkinDlg::DialogUnits(369, 224));
    CreateControls();
}

// A check still running would keep writing into this object's members; StopWorker raises the abort
// flag and waits for the thread to end.
CUpgradeDlg::~CUpgradeDlg() { StopWorker(); }

QString CUpgradeDlg::ProgramDir() const { return CPlatform::ProgramFolder(); }

void CUpgradeDlg::SetStopWaits(int quitMs, int termMs) {
    m_nQuitWaitMs = quitMs;
    m_nTermWaitMs = termMs;
}

void CUpgradeDlg::CreateControls() {
    const QString welcome = QString::fromUtf8("欢迎使用在线升级功能！");
    m_btnTitle = new CSkinBtn(welcome, this);
    m_lnkHidden = new CSkinLink(welcome, this);
    m_lnkHidden->hide();
    m_lblCurVer = new CSkinStatic(QString::fromUtf8("您的当前版本是"), this);
    m_lblResult = new CSkinStatic(this);
    m_lblHeading = new CSkinStatic(QString::fromUtf8("最新升级功能说明："), this);
    m_edtDesc = new CSkinTextEdit(this);
    m_edtDesc->setReadOnly(true);
    m_edtDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lnkWeb = new CSkinLink(
        QString::fromUtf8("更多内容，请访问%1网：%2").arg(ProductTitle(), DefaultWebUrl()), this);
    m_lblProgress = new CSkinStatic(QString::fromUtf8("下载进度："), this);
    // A static control that InitDialog switches to progress mode.
    m_barProgress = new CSkinStatic(QStringLiteral("Static"), this);
    m_btnPicture = new CSkinBtn(this);
    m_btnStart = new CSkinBtn(QString::fromUtf8("开始升级"), this);
    m_btnCancel = new CSkinBtn(QString::fromUtf8("取   消"), this);
    m_btnMin = new CSkinBtn(this);
    m_btnClose = new CSkinBtn(this);
    m_btnStart->setObjectName(QStringLiteral("btnStart"));
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_btnMin->setObjectName(QStringLiteral("btnMin"));
    // Start and cancel are kept from acting as the dialog's default button.
    m_btnStart->setDefault(false);
    m_btnStart->setAutoDefault(false);
    m_btnCancel->setAutoDefault(false);

    // Places the frame does not lay out on every paint: right of the picture, top to bottom.
    const int left = 160, right = width() - 20;
    // Each row spans from x 160 to width minus 20. For example, a width of 600 gives rows 420
    // wide, and the progress bar starts at 240 and is 340 wide.
    m_btnTitle->setGeometry(left, 50, right - left, 28);
    m_lblCurVer->setGeometry(left, 92, right - left, 20);
    m_lblResult->setGeometry(left, 118, right - left, 20);
    m_lblHeading->setGeometry(left, 150, right - left, 20);
    m_edtDesc->setGeometry(left, 174, right - left, 160);
    m_lnkWeb->setGeometry(left, 342, right - left, 18);
    m_lnkHidden->setGeometry(left, 342, right - left, 18);
    m_lblProgress->setGeometry(left, 366, 80, 20);
    m_barProgress->setGeometry(left + 80, 366, right - left - 80, 20);
    // Controls anchored to the right and bottom edges are placed by LayoutControls, which
    // resizeEvent calls again.
    LayoutControls();

    connect(m_btnStart, &QPushButton::clicked, this, &CUpgradeDlg::OnButtonStart);
    connect(m_btnCancel, &QPushButton::clicked, this, &CUpgradeDlg::OnButtonCancel);
    // The frame's close button takes the same path as cancel, including its refusal while
    // installing.
    connect(m_btnClose, &QPushButton::clicked, this, &CUpgradeDlg::OnButtonCancel);
    connect(m_btnMin, &QPushButton::clicked, this, &CUpgradeDlg::OnButtonMin);
}

void CUpgradeDlg::LayoutControls() {
    const int R = width(), B = height();
    // Measured from the current size. At width 600 the close button covers x 571 to 598 and
    // minimise 543 to 570, side by side at the top right.
    m_btnClose->setGeometry(R - 29, 1, 28, 21);
    m_btnMin->setGeometry(R - 57, 1, 28, 21);
    m_btnPicture->setGeometry(20, 40, 120, 215);
    // Cancel ends 10 pixels from the right and 5 from the bottom edge; start ends 10 pixels to the
    // left of cancel.
    m_btnCancel->setGeometry(R - 87, B - 29, 77, 24);
    m_btnStart->setGeometry(R - 174, B - 29, 77, 24);
}

void CUpgradeDlg::InitDialog() {
    // The bar starts at 0 and, together with its label, starts hidden.
    m_barProgress->SetProgressMode(QColor(0xB2, 0xB2, 0xB2));
    m_barProgress->ShowProgressText(1);
    m_barProgress->SetProgressPos(0);
    m_barProgress->hide();
    m_lblProgress->hide();

    // Title, Web, Link and Program come from the [MainApp] section of the program folder's
    // settings file. An empty Title falls back to the product title followed by "升级程序".
    const QString ini = CUpgradePackage::SettingsFileOf(ProgramDir());
    const QString title = MainAppValue(ini, "Title");
    setWindowTitle(title.isEmpty() ? ProductTitle() + QString::fromUtf8("升级程序") : title);
    m_strWeb = MainAppValue(ini, "Web");
    m_strLink = MainAppValue(ini, "Link");
    m_strProgram = MainAppValue(ini, "Program");

    m_btnClose->SetBitmaps(
        Pic("picfile/Button/open_close_normal.bmp"), Pic("picfile/Button/open_close_on.bmp"),
        Pic("picfile/Button/open_close_press.bmp"), Pic("picfile/Button/open_close_normal.bmp"));
    m_btnMin->SetBitmaps(
        Pic("picfile/Button/btn_min_normal.bmp"), Pic("picfile/Button/btn_min_on.bmp"),
        Pic("picfile/Button/btn_min_press.bmp"), Pic("picfile/Button/btn_min_normal.bmp"));
    const QString left = Pic("picfile/upgradeleft.jpg");
    m_btnPicture->SetBitmaps(left, left, left, left);
    m_btnPicture->SetCursor(nullptr);
    for (CSkinBtn* b : {m_btnStart, m_btnCancel})
        b->SetBitmaps(Pic("picfile/SourceFile/btn_login_normal.bmp"),
                      Pic("picfile/SourceFile/btn_login_on.bmp"),
                      Pic("picfile/SourceFile/btn_login_press.bmp"),
                      Pic("picfile/SourceFile/btn_login_normal.bmp"));
    // RenderFrame stretches this image on every paint.
    m_bmpFrame = CSkinDraw::LoadImageBitmap(Pic("picfile/SourceFile/windowbk.bmp"));
    const QPixmap mark = CSkinDraw::LoadImageBitmap(Pic("picfile/Picture/Pic_face.bmp"));
    // Set only when the face picture loads; its key colour is keyed out for the icon.
    if (!mark.isNull()) setWindowIcon(QIcon(CSkinDraw::Keyed(mark, CSkinDraw::KeyColor())));

    const QColor text = CSkinDraw::FromColorRef(kTextColour);
    m_btnTitle->SetFontStyle(800, 0);
    m_btnTitle->SetFontHeight(16);
    m_btnTitle->SetTextColors(text, text);
    m_btnTitle->setText(QString::fromUtf8("欢迎使用在线升级功能！"));
    m_btnTitle->SetCursor(nullptr);
    m_btnTitle->setFocusPolicy(Qt::NoFocus);
    for (CSkinStatic* s : {m_lblCurVer, m_lblResult, m_lblProgress, m_lblHeading})
        s->SetTextColor(text);

    // An empty Web value keeps the default text, and an empty Link sends clicks to the default web
    // site.
    if (!m_strWeb.isEmpty()) m_lnkWeb->setText(m_strWeb);
    m_lnkWeb->SetLinkColor(text);
    m_lnkWeb->SetURL(m_strLink.isEmpty() ? DefaultWebUrl() : m_strLink);

    // The main program's version, read from its file without running it.
    QString program =
        CIniFile(ini).GetString(QStringLiteral("MainApp"), QStringLiteral("Program")).left(259);
    // An empty name, or one holding a '/', is replaced by the default main program name before its
    // file version is read.
    if (program.isEmpty() || program.contains(u'/'))
        program = QLatin1String(CUpgradePackage::MainProgramName);
    m_strCurVersion = CPlatform::FileVersionOf(ProgramDir() + program);
    SetLabel(m_lblCurVer, QString::fromUtf8("您的当前版本是：V%1").arg(m_strCurVersion));

    // The check is queued on the event loop, so the window is already shown when it starts.
    QTimer::singleShot(500, this, &CUpgradeDlg::CheckVersion);
}

void CUpgradeDlg::showEvent(QShowEvent* event) {
    // InitDialog runs on the first show only; every show recomputes the corner mask from a freshly
    // rendered frame.
    if (!m_bInitDone) {
        m_bInitDone = true;
        InitDialog();
    }
    CSkinShape::ApplyMask(this, CSkinShape::CornerRegion(RenderFrame(), CSkinDraw::KeyColor()));
    QDialog::showEvent(event);
}

void CUpgradeDlg::SetLabel(CSkinStatic* label, const QString& text) {
    label->setText(text);
    label->RedrawParentArea();
}

// ---- The version check

void CUpgradeDlg::CheckVersion() {
    // Only one check at a time, and only from the starting state; a call after any result does
    // nothing.
    if (m_pWorker || m_eState != StateStarting) return;
    const QString url = m_strUrl;
    // The abort flag and result members are reset before the thread starts. The thread writes
    // them, and the GUI thread reads them only after finished.
    m_bAbort = false;
    m_strWorkReply.clear();
    m_bWorkTooLarge = false;
    m_pWorker = QThread::create([this, url] {
        CCommonUtil util;
        util.SetAbortFlag(&m_bAbort);
        m_strWorkReply = util.HttpGet(url, 0);
        m_bWorkTooLarge = util.LastReplyTooLarge();
    });
    // Runs on the GUI thread. If StopWorker has already taken and deleted the thread, m_pWorker is
    // null and nothing happens; an aborted run leaves its reply unused.
    connect(m_pWorker, &QThread::finished, this, [this] {
        if (!m_pWorker) return;
        m_pWorker->wait();
        delete m_pWorker;
        m_pWorker = nullptr;
        if (!m_bAbort) ApplyVersionReply(m_strWorkReply, m_bWorkTooLarge);
    });
    m_pWorker->start();
}

QString CUpgradeDlg::ReplyProblem(const QString& reply, bool tooLarge) {
    // A reply longer than 256K characters counts as too large even when the transfer did not flag
    // it; for example, 300000 characters gives the "too large" text.
    if (tooLarge || reply.size() > kMaxDescriptionChars)
        return QString::fromUtf8("升级服务器返回的版本信息过大，请稍后重试!");
    // An empty reply or one of the two transfer markers is no problem at this stage; m_info.Parse
    // judges it below.
    if (reply.trimmed().isEmpty() || reply == QLatin1String(CCommonUtil::kHttpError) ||
        reply == QLatin1String(CCommonUtil::kHttpOffline))
        return QString();
    CXmlDoc doc;
    doc.LoadFromString(reply);
    // Only well-formedness is checked here; whether the needed content is present is decided by
    // Parse.
    if (!doc.CheckWellFormed())
        return QString::fromUtf8("升级服务器返回的版本信息格式有误，请稍后重试!");
    return QString();
}

QString CUpgradeDlg::IncompleteText() {
    return QString::fromUtf8("升级服务器提供的升级信息不完整，请稍后重试!");
}

void CUpgradeDlg::ApplyVersionReply(const QString& reply, bool tooLarge) {
    const bool installerMode = !m_strInstaller.isEmpty();
    const int icon = installerMode ? 0x60 : 0x40;
    const QString problem = ReplyProblem(reply, tooLarge);
    if (!problem.isEmpty()) {
        FailCheck(problem, icon);
        return;
    }
    const bool ok = m_info.Parse(reply);
    // The description is shown whenever Parse produced one, even when parsing failed overall.
    if (!m_info.m_strDescription.isEmpty()) m_edtDesc->SetValueText(m_info.m_strDescription);
    if (!ok) {
        FailCheck(installerMode
                      ? QString::fromUtf8("连接升级服务器失败，请确认网络连接后重试！")
                      : QString::fromUtf8("连接升级服务器失败，请确认网络连接正常后重试!"),
                  icon);
        return;
    }
    const QString newVersion = m_info.m_strNew;
    // Only a newer version is offered, in both modes: never a downgrade.
    if (CUpgradePackage::CompareVersion(newVersion, m_strCurVersion) <= 0) {
        ShowUpToDate(installerMode);
        return;
    }
    // Without the package's checksum nothing can be installed from this description.
    if (!CUpgradePackage::IsSha256(m_info.m_strSha256)) {
        FailCheck(IncompleteText(), icon);
        return;
    }
    // The download mode also needs an http or https link and a package name made from the file
    // name and the link; installer mode already has its package.
    if (!installerMode) {
        const QString link = m_info.m_strLink;
        const bool isAddress = link.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
                               link.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
        m_strPackage = CUpgradePackage::PackageName(m_info.m_strFileName, link);
        if (!isAddress || m_strPackage.isEmpty()) {
            FailCheck(IncompleteText(), icon);
            return;
        }
    }
    // The offer colour stays on this label; ShowUpToDate sets the text colour back.
    m_lblResult->SetTextColor(CSkinDraw::FromColorRef(kOfferColour));
    SetLabel(m_lblResult, QString::fromUtf8("您可以升级至：V%1").arg(newVersion));
    if (installerMode || m_strWeb.isEmpty())
        SetLabel(m_lblHeading,
                 QString::fromUtf8("%1V%2最新升级功能说明：").arg(ProductTitle(), newVersion));
    else
        SetLabel(m_lblHeading, QString::fromUtf8("最新版本V%1最新升级功能说明：").arg(newVersion));
    m_strNewVersion = newVersion;
    m_strSha256 = m_info.m_strSha256;
    if (installerMode) {
        // The given package is offered at once, once it proves to be the published one.
        m_btnStart->hide();
        const bool ok = CheckGivenPackage();
        m_eState = ok ? StateReady : StateDownloadFailed;
        // The state is set at once, but OnDownloadFinished is queued, so it runs after this
        // handler returns.
        QTimer::singleShot(0, this, [this, ok] { OnDownloadFinished(ok); });
        return;
    }
    // From here on m_strUrl holds the package link instead of the version address, and the offered
    // state keeps CheckVersion from running again.
    m_strUrl = m_info.m_strLink;
    m_eState = StateOffered;
    m_btnStart->show();
    setFocus();
}

void CUpgradeDlg::ShowUpToDate(bool installerMode) {
    m_eState = StateUpToDate;
    m_lblResult->SetTextColor(CSkinDraw::FromColorRef(kTextColour));
    if (installerMode || m_strWeb.isEmpty())
        SetLabel(m_lblResult,
                 QString::fromUtf8("您的%1软件已经是最新版本，无需升级").arg(ProductTitle()));
    else
        SetLabel(m_lblResult, QString::fromUtf8("您的软件已经是最新版本，无需升级"));
    m_btnStart->hide();
    const QString shown =
        installerMode ? m_strCurVersion : CUpgradePackage::MajorMinor(m_strCurVersion);
    SetLabel(m_lblHeading, QString::fromUtf8("%1V%2新增功能说明：").arg(ProductTitle(), shown));
    setFocus();
}

void CUpgradeDlg::FailCheck(const QString& text, int icon) {
    m_eState = StateCheckFailed;
    m_strError = text;
    m_btnStart->hide();
    // m_strError keeps the text; the message box is parented to this dialog.
    SkinMessageBox(kCaption, text, icon, 0, QString(), QString(), this);
}

// ---- Buttons, closing and the worker

void CUpgradeDlg::OnButtonCancel() {
    // While installing, the cancel button, the frame's close button and reject all do nothing.
    if (m_eState == StateInstalling) return;
    StopWorker();
    Finish(QDialog::Rejected);
}

void CUpgradeDlg::OnButtonMin() { showMinimized(); }

// Escape and every other reject take the cancel path, so they too are refused while installing.
void CUpgradeDlg::reject() { OnButtonCancel(); }

void CUpgradeDlg::closeEvent(QCloseEvent* event) {
    // The close is ignored during installation; otherwise the worker is stopped before the dialog
    // closes.
    if (m_eState == StateInstalling) {
        event->ignore();
        return;
    }
    StopWorker();
    QDialog::closeEvent(event);
}

void CUpgradeDlg::StopWorker() {
    if (!m_pWorker) return;
    // The transfer notices the flag within a moment; its partial file goes with it.
    m_bAbort = true;
    // The member is cleared before waiting, so the finished handler, which checks m_pWorker, does
    // nothing for this thread.
    QThread* worker = m_pWorker;
    m_pWorker = nullptr;
    worker->wait();
    delete worker;
}

void CUpgradeDlg::Finish(int result) {
    m_eState = StateFinished;
    done(result);
}

// ---- Painting

QImage CUpgradeDlg::RenderFrame(qreal ratio) const {
    // A fresh canvas for the current size and device-pixel ratio, filled with the background
    // colour; a null image means it could not be made, and callers skip painting.
    QImage image = CSkinCanvas::Create(size(), ratio, CSkinDraw::FromColorRef(0xFFFCF7));
    if (image.isNull()) return image;
    QPainter p(&image);
    // Scaled, the frame is smoothed with its key colour left out, so no magenta bleeds in.
    const bool scaled = ratio != 1.0;
    p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    CCommonUtil().DrawBitmapFrame(
        &p, (scaled ? CSkinDraw::Keyed(m_bmpFrame, CSkinDraw::KeyColor()) : m_bmpFrame).toImage(),
        rect(), QMargins(25, 40, 10, 50));
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QString title = windowTitle();
    if (!title.isEmpty()) {
        QFont font(QString::fromUtf8("宋体"));
        font.setPointSize(10);
        p.setFont(font);
        p.setPen(CSkinDraw::FromColorRef(0x643728));
        // The box runs from (32, 9) to (width minus 120, 29). At width 600 the title is elided to
        // 449 pixels.
        const QRect box(QPoint(32, 9), QPoint(width() - 120, 29));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(title, Qt::ElideRight, box.width()));
    }
    return image;
}

QImage CUpgradeDlg::RenderWindow(qreal ratio) const {
    QImage image = CSkinCanvas::Create(size(), ratio, Qt::transparent);
    if (image.isNull()) return image;
    QPainter p(&image);
    // Renders the window's background and children into a transparent image, clipped to the mask,
    // or to the whole rect when no mask is set. The const_cast is there because QWidget::render is
    // not const.
    p.setClipRegion(mask().isEmpty() ? QRegion(rect()) : mask());
    const_cast<CUpgradeDlg*>(this)->render(&p, QPoint(), QRegion(),
                                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

void CUpgradeDlg::paintEvent(QPaintEvent*) {
    const qreal ratio = CSkinCanvas::RatioOf(this);
    const QImage image = RenderFrame(ratio);
    if (image.isNull()) return;
    // At a ratio other than 1, a second frame is rendered at 1.0 because the mask is in widget
    // coordinates; at 1.0 the painted image serves for both.
    CSkinShape::ApplyMask(this, CSkinShape::CornerRegion(ratio == 1.0 ? image : RenderFrame(1.0),
                                                         CSkinDraw::KeyColor()));
    QPainter p(this);
    CSkinCanvas::Show(&p, this, image);
}

void CUpgradeDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CUpgradeDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only left presses start a window drag; other buttons go on to QDialog.
        CWindowDrag::Begin(this, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CUpgradeDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The context menu offers only the about box.
    menu.addAction(QString::fromUtf8("关于 upgrade(&A)..."), this, &CUpgradeDlg::ShowAbout);
    menu.exec(event->globalPos());
}

void CUpgradeDlg::ShowAbout() {
    // Modal over this dialog; as its parent, this window lends the box its icon.
    CAboutDlg about(this);
    about.exec();
}
