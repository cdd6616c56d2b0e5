/*
 * Asks what the main window's close button should do and records the answer. It builds the
 * dialog's controls and then reads the saved choice from the [SYSCONFIG] section of the ini file
 * into the check box and the radio pair. OK writes both keys back, sets m_nResult and accepts;
 * Cancel rejects and leaves m_nResult at ResultCancelled. OnDrawExtras paints the info icon and
 * places every control, so the layout follows the dialog's width.
 */
#include "CCloseAskDlg.h"

#include <QPainter>

#include "CGrapChexBox.h"
#include "CGrapRadioBox.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CPlatform.h"
#include "CSkinDraw.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CWindowSkin.h"
#include "ProductTitle.h"

namespace {
const QString kSection = QStringLiteral("SYSCONFIG");
}

// An empty iniFile falls back to TQBMain.ini in the program folder; OnInitDialog and OnOK both
// read this path.
CCloseAskDlg::CCloseAskDlg(QWidget* parent, const QString& iniFile)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_strIni(iniFile.isEmpty() ? CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini")
                                 : iniFile) {
    setObjectName(QStringLiteral("CCloseAskDlg"));
    m_lblQuestion = new CSkinStatic(QStringLiteral("您点击了关闭按钮，您是想要："), this);
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new CImageTextBtn(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_chkNoAsk = new CGrapChexBox(0, this);
    m_chkNoAsk->setText(QStringLiteral("不再提醒"));
    m_radMinimize = new CGrapRadioBox(this);
    m_radMinimize->setText(QStringLiteral("最小化到托盘，不退出本程序"));
    m_radExit = new CGrapRadioBox(this);
    m_radExit->setText(QStringLiteral("退出本程序"));
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &CCloseAskDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click on the box is turned into a call to the box's own ToggleCheck.
    connect(m_chkNoAsk, &QPushButton::clicked, m_chkNoAsk, [this] { m_chkNoAsk->ToggleCheck(); });
    // The two radios are made exclusive here by hand: each handler checks its own radio and clears
    // the other.
    connect(m_radMinimize, &QPushButton::clicked, this, &CCloseAskDlg::OnRadioMinimize);
    connect(m_radExit, &QPushButton::clicked, this, &CCloseAskDlg::OnRadioExit);
    resize(300, 220);
    m_lblQuestion->setGeometry(60, 45, 230, 20);
    // Runs last, because it reads the ini file into controls that must already exist.
    OnInitDialog();
}

CCloseAskDlg::~CCloseAskDlg() = default;

int CCloseAskDlg::DoModal() { return exec(); }

void CCloseAskDlg::OnInitDialog() {
    setWindowTitle(ProductTitle() + QStringLiteral("提示"));
    m_hInfoBitmap = CSkinImageCache::GetInstance()->GetBitmap(QStringLiteral("\\Skin2\\info.bmp"));
    const CIniFile ini(m_strIni);
    // A missing ExitMode reads as 1, so the box starts checked unless the file holds another
    // value.
    m_chkNoAsk->SetCheckState(ini.GetInt(kSection, QStringLiteral("ExitMode"), 1) == 1 ? 1 : 0);
    // Only an ExitValue of 1 selects exit; a missing key or any other value leaves "minimize to
    // the tray" checked.
    const bool exit = ini.GetInt(kSection, QStringLiteral("ExitValue"), 0) == 1;
    m_radExit->SetCheck(exit ? 1 : 0);
    m_radMinimize->SetCheck(exit ? 0 : 1);
    InstallWindowSkin(this, 1, 0);
    // The skin is installed first so that CWindowSkin::Of finds it; from then on, every skinned
    // paint calls OnDrawExtras.
    if (CWindowSkin* skin = CWindowSkin::Of(this))
        connect(skin, &CWindowSkin::PaintExtras, this, &CCloseAskDlg::OnDrawExtras);
    // Until the first paint places them, the controls stand where that paint puts them.
    OnDrawExtras(nullptr, rect());
}

void CCloseAskDlg::OnRadioMinimize() {
    m_radMinimize->SetCheck(1);
    m_radExit->SetCheck(0);
}

void CCloseAskDlg::OnRadioExit() {
    m_radExit->SetCheck(1);
    m_radMinimize->SetCheck(0);
}

void CCloseAskDlg::OnOK() {
    CIniFile ini(m_strIni);
    // Stored as the strings "1" and "0", which OnInitDialog reads back with GetInt.
    ini.WriteString(kSection, QStringLiteral("ExitMode"),
                    m_chkNoAsk->GetCheck() ? QStringLiteral("1") : QStringLiteral("0"));
    if (m_radExit->GetCheck()) {
        ini.WriteString(kSection, QStringLiteral("ExitValue"), QStringLiteral("1"));
        m_nResult = ResultExit;
    } else {
        ini.WriteString(kSection, QStringLiteral("ExitValue"), QStringLiteral("0"));
        m_nResult = ResultHide;
    }
    accept();
}

// The call from OnInitDialog passes a null painter, so only the controls are placed.
void CCloseAskDlg::OnDrawExtras(QPainter* p, const QRect& rect) {
    if (p && !m_hInfoBitmap.isNull()) {
        // Centres the icon vertically, 10 px above the middle: for a height of 220 and a 32 px
        // bitmap, top = 110 - 16 - 10 = 84.
        const int top = rect.height() / 2 - m_hInfoBitmap.height() / 2 - 10;
        CSkinDraw::DrawAlphaBitmap(p, m_hInfoBitmap, QRect(QPoint(20, top), m_hInfoBitmap.size()),
                                   CSkinDraw::KeyColor());
    }
    // R is the exclusive right edge: at width 300, Cancel spans 210..290 and OK spans 120..200.
    const int R = rect.right() + 1;
    const auto place = [](QWidget* w, int l, int t, int r, int b) {
        // Takes an exclusive right and bottom; the geometry is set only when it differs, so
        // repeated paints do not resize the controls again and again.
        const QRect want(QPoint(l, t), QPoint(r - 1, b - 1));
        if (w->geometry() != want) w->setGeometry(want);
    };
    place(m_radMinimize, 60, 75, 240, 95);
    place(m_radExit, 60, 105, 140, 125);
    place(m_chkNoAsk, 20, 187, 90, 202);
    place(m_btnCancel, R - 90, 182, R - 10, 207);
    place(m_btnOK, R - 180, 182, R - 100, 207);
}
