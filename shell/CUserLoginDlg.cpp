/*
 * A frameless, always-on-top login dialog painted from skin images. After the controls are built,
 * InitControls, LoadLocalUser and UpdateLoginView run in that order. They set the limits and read
 * LASTUSER, load the local user into m_strUserName and m_bNeedPassword, and from those choose the
 * password view or the no-password view. OnOK validates through CSysBLL, writes the last user to
 * the ini file and accepts. RefreshUserState re-reads the user after the create form. Every way
 * out passes through done, which removes the tray icon.
 */
#include "CUserLoginDlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "CCreateUserDlg.h"
#include "CFieldHint.h"
#include "CGrapChexBox.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CPlatform.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinShape.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CTrayIcon.h"
#include "CZazizIva.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

const QString kSection = QStringLiteral("SYSCONFIG");
const QColor kKey(0xFF, 0x00, 0xFF);
const QColor kLinkColor(0x1C, 0x60, 0xD4);

// Skin file names are written with backslashes, relative to the program folder, and resolved by
// CSkinDraw::ProgramPath.
QString Skin(const char* relative) { return CSkinDraw::ProgramPath(QString::fromLatin1(relative)); }

// Takes exclusive right and bottom edges, the way the layout numbers are written: setRect(w, 10,
// 20, 110, 50) makes a 100 x 30 box at (10, 20).
void setRect(QWidget* w, int l, int t, int r, int b) {
    w->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

}  // namespace

CUserLoginDlg::CUserLoginDlg(CppSQLite3DB& db, QWidget* parent, const QString& iniFile)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_db(db),
      m_strIni(iniFile.isEmpty() ? CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini")
                                 : iniFile) {
    setObjectName(QStringLiteral("CUserLoginDlg"));
    setWindowTitle(ProductTitle());
    m_btnMinimize = new CSkinBtn(this);
    m_chkRemember = new CGrapChexBox(0, this);
    m_chkRemember->setText(QStringLiteral("记住密码"));
    m_btnCreateUser = new CSkinBtn(QStringLiteral("创建用户名及密码"), this);
    m_editPassword = new CSkinEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_lblPassword = new CSkinStatic(QStringLiteral("密  码："), this);
    m_lblUserName = new CSkinStatic(QStringLiteral("用户名："), this);
    m_lblAdvice = new CSkinStatic(QStringLiteral("为保证数据安全，建议您立即"), this);
    m_btnLogin = new CImageTextBtn(QStringLiteral("登录"), this);
    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setDefault(true);
    m_btnRetrieve = new CSkinBtn(QStringLiteral("找回密码"), this);
    m_btnClose = new CSkinBtn(this);
    // This tray icon has no menu; it serves only to hide the dialog and bring it back.
    m_pTray = new CTrayIcon(this, false);
    // Only "登录" stays a default button, so Enter never presses one of these.
    for (QPushButton* b : std::initializer_list<QPushButton*>{
             m_btnMinimize, m_btnCreateUser, m_btnRetrieve, m_btnClose, m_chkRemember})
        b->setAutoDefault(false);

    connect(m_btnLogin, &QPushButton::clicked, this, &CUserLoginDlg::OnOK);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnMinimize, &QPushButton::clicked, this, &CUserLoginDlg::OnMinimizeToTray);
    connect(m_btnCreateUser, &QPushButton::clicked, this, &CUserLoginDlg::OnCreateUser);
    connect(m_btnRetrieve, &QPushButton::clicked, this, &CUserLoginDlg::OnRetrievePassword);
    connect(m_lblAdvice, &CSkinStatic::Clicked, this, &CUserLoginDlg::OnClickAdvice);
    // Each click flips the box's own check state through ToggleCheck; OnOK reads that state with
    // GetCheck.
    connect(m_chkRemember, &QPushButton::clicked, m_chkRemember,
            [this] { m_chkRemember->ToggleCheck(); });

    m_pBkImage =
        CSkinImageCache::GetInstance()->GetImage(QStringLiteral("\\picfile\\dialog\\BK_Login.bmp"));
    m_pWarnImage = CSkinImageCache::GetInstance()->GetImage(
        QStringLiteral("\\picfile\\Picture\\Pic_warn.png"));

    // The order matters. LoadLocalUser fills the password edit after its length limit is set, and
    // UpdateLoginView reads the m_bNeedPassword that LoadLocalUser sets.
    InitControls();
    LoadLocalUser();
    UpdateLoginView();
    // The resize runs resizeEvent and so the first layout. The dialog is then centred in the
    // available area of its screen.
    resize(380, 268);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// A field hint that is still showing is taken down along with the dialog.
CUserLoginDlg::~CUserLoginDlg() { HideFieldHint(); }

int CUserLoginDlg::DoModal() { return exec(); }

void CUserLoginDlg::InitControls() {
    m_btnClose->SetBitmaps(Skin("\\picfile\\Button\\Btn_close_normal.bmp"),
                           Skin("\\picfile\\Button\\Btn_close_on.bmp"),
                           Skin("\\picfile\\Button\\Btn_close_down.bmp"),
                           Skin("\\picfile\\Button\\Btn_close_normal.bmp"));
    m_btnMinimize->SetBitmaps(Skin("\\picfile\\Button\\Btn_mini_normal.bmp"),
                              Skin("\\picfile\\Button\\Btn_mini_on.bmp"),
                              Skin("\\picfile\\Button\\Btn_mini_down.bmp"),
                              Skin("\\picfile\\Button\\Btn_mini_normal.bmp"));
    for (CSkinBtn* link : {m_btnCreateUser, m_btnRetrieve}) {
        link->SetFontStyle(80, 1);
        link->SetTextColors(kLinkColor, kLinkColor);
        link->SetTextAlignLeft(1);
    }
    m_editPassword->SetMaxLength(20);
    // The edit's own limit refuses the 21st typed character whatever order its signals come in.
    m_editPassword->setMaxLength(20);
    // A missing LASTUSER key reads as 0.
    m_nLastUser = CIniFile(m_strIni).GetInt(kSection, QStringLiteral("LASTUSER"), 0);
}

void CUserLoginDlg::LoadLocalUser() {
    // The user's own columns: a password may hold any character, ";" included.
    m_bNeedPassword = 0;
    CSysBLL sys;
    QString password;
    int remember = 0;
    try {
        CppSQLite3Query q = sys.GetLocalUsers(m_db, 0);
        if (q.eof()) return;
        m_strUserName = q.fieldValue(QStringLiteral("UserName"));
        password = q.fieldValue(QStringLiteral("Password"));
        remember = q.getIntField(QStringLiteral("IsRemPwd"), 0);
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("CUserLoginDlg::LoadLocalUser %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        return;
    }
    // A password is asked for only when both the name and the stored password are non-empty.
    m_bNeedPassword = (!m_strUserName.isEmpty() && !password.isEmpty()) ? 1 : 0;
    // The remembered password is filled in, and the box checked, only when IsRemPwd is exactly 1.
    if (m_bNeedPassword && remember == 1) {
        m_editPassword->SetValueText(password);
        m_chkRemember->SetCheckState(1);
    }
    // The e-mail is read only for a named user. UpdateLoginView shows "找回密码" only when the e-mail
    // is non-empty.
    if (!m_strUserName.isEmpty()) m_strEmail = sys.GetEmail(m_db);
}

void CUserLoginDlg::UpdateLoginView() {
    if (m_bNeedPassword)
        m_lblUserName->setText(QStringLiteral("用户名：  ") + m_strUserName);
    else
        m_lblUserName->setText(QStringLiteral("亲爱的用户,点击登录即可使用") + ProductTitle() +
                               QStringLiteral("!"));
    const bool need = m_bNeedPassword != 0;
    m_lblPassword->setVisible(need);
    m_editPassword->setVisible(need);
    m_chkRemember->setVisible(need);
    m_lblAdvice->setVisible(!need);
    m_btnCreateUser->setVisible(!need);
    m_btnRetrieve->setVisible(need && !m_strEmail.isEmpty());
    update();
}

void CUserLoginDlg::LayoutControls() {
    const QRect rc = rect();
    const int L = rc.left(), T = rc.top(), R = rc.right() + 1, B = rc.bottom() + 1;
    // Centres a 240-pixel column: at the 380-pixel width, x0 = 70.
    const int x0 = L + (rc.width() - 240) / 2;
    // Close and minimise are 34 x 24 boxes in the top-right corner, with close outermost.
    setRect(m_btnClose, R - 34, T, R, T + 24);
    setRect(m_btnMinimize, R - 68, T, R - 34, T + 24);
    setRect(m_lblUserName, x0, T + 140, x0 + 270, T + 166);
    setRect(m_lblPassword, x0, T + 171, x0 + 60, T + 193);
    setRect(m_editPassword, x0 + 60, T + 171, x0 + 240, T + 193);
    // The caption ends above the footer's top line; the box grows upwards as its font needs.
    setRect(m_chkRemember, x0 + 60, B - 51 - m_chkRemember->FitHeight(), x0 + 240, B - 51);
    setRect(m_lblAdvice, x0, B - 100, x0 + 170, B - 74);
    setRect(m_btnCreateUser, x0 + 170, B - 100, x0 + 275, B - 74);
    setRect(m_btnRetrieve, R - 120, B - 70, R - 40, B - 44);
    setRect(m_btnLogin, R - 120, B - 38, R - 20, B - 8);
}

void CUserLoginDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // While the dialog is minimised the layout is skipped, so the controls keep their positions
    // from the shown size.
    if (!isMinimized()) LayoutControls();
}

QImage CUserLoginDlg::RenderWindow(qreal ratio) const {
    QImage image = CSkinCanvas::Create(size(), ratio, kKey);
    if (image.isNull()) return image;
    QPainter p(&image);
    if (m_pBkImage) m_pBkImage->DrawFrame(&p, 0, 0, width(), height(), 10, 130, 10, 50);
    // The warning picture appears only in the no-password view, beside the invitation to set a
    // password.
    if (!m_bNeedPassword && m_pWarnImage) m_pWarnImage->DrawImage(&p, 48, 143);
    return image;
}

void CUserLoginDlg::paintEvent(QPaintEvent*) {
    const qreal ratio = CSkinCanvas::RatioOf(this);
    const QImage image = RenderWindow(ratio);
    // A null canvas paints nothing and leaves the window mask as it was.
    if (image.isNull()) return;
    CSkinShape::ApplyMask(
        this, CSkinShape::CornerRegion(ratio == 1.0 ? image : RenderWindow(1.0), kKey, 4));
    QPainter p(this);
    CSkinCanvas::Show(&p, this, image);
}

void CUserLoginDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bDragging = true;
        // Storing the grab point's offset from the frame's top-left keeps that point under the
        // cursor while the dialog moves.
        m_ptDrag = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void CUserLoginDlg::mouseMoveEvent(QMouseEvent* event) {
    // The dialog moves only while the left button stays pressed; any other move ends the drag.
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_ptDrag);
    else
        m_bDragging = false;
    QDialog::mouseMoveEvent(event);
}

void CUserLoginDlg::keyPressEvent(QKeyEvent* event) {
    // Enter logs in from any field, as the default button would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        // Returning here keeps QDialog from pressing the default button as well, which would run
        // OnOK a second time.
        return;
    }
    QDialog::keyPressEvent(event);
}

void CUserLoginDlg::writeLastUser() {
    const int id = m_strUserID.toInt();
    // A user ID that is not a positive number is written as 0: "12" gives 12, while "" or "-1"
    // gives 0.
    CIniFile(m_strIni).WriteString(kSection, QStringLiteral("LASTUSER"),
                                   QString::number(id > 0 ? id : 0));
}

void CUserLoginDlg::OnOK() {
    // The previous hint goes first, so a new failure shows a fresh one.
    HideFieldHint();
    try {
        CSysBLL sys;
        const QString password = m_editPassword->text();
        int id = -1;
        // The password is passed only when the view asks for one; otherwise an empty string goes.
        // The remember flag is passed as 1 or 0.
        if (sys.ValidateLogin(m_db, m_strUserName, m_bNeedPassword ? password : QString(), id,
                              m_bIsAdmin, m_bFirstUse, m_chkRemember->GetCheck() ? 1 : 0)) {
            m_strUserID = QString::number(id);
            writeLastUser();
            RecordFuncUse(QStringLiteral("1001"));
            accept();
            return;
        }
        // Without a password, a failed validation still accepts the dialog. m_strUserID stays as
        // it was and no LASTUSER is written.
        if (!m_bNeedPassword) {
            accept();
            return;
        }
        ShowFieldHint(m_editPassword, QStringLiteral("密码错误！请确认用户身份和密码是否正确?"),
                      FieldHintSpot::BottomLeft(5, 10, 5000));
        // Focus returns to the edit with its text selected, so the next keystrokes replace the
        // wrong password.
        m_editPassword->setFocus();
        m_editPassword->selectAll();
    } catch (const CppSQLite3Exception& e) {
        // A database error or any other exception is logged, and the dialog stays open.
        CZazizIva::WriteLog(
            QStringLiteral("CUserLoginDlg::OnButtonLogin() %1").arg(e.errorMessage()),
            CZazizIva::enLogLevel1, true);
    } catch (...) {
        CZazizIva::WriteLog(QStringLiteral("CUserLoginDlg::OnButtonLogin() 未知异常."),
                            CZazizIva::enLogLevel1, true);
    }
}

void CUserLoginDlg::OnCreateUser() {
    RecordFuncUse(QStringLiteral("3008"));
    CCreateUserDlg dlg(m_db, CCreateUserDlg::ModeCreate, m_strUserName);
    // Only an accepted form changes the user; a cancelled one leaves the view as it was.
    if (dlg.DoModal() == QDialog::Accepted) {
        m_strUserName = dlg.m_strUserName;
        m_strEmail = dlg.m_strEmail;
        RefreshUserState(m_strUserName);
    }
}

void CUserLoginDlg::OnClickAdvice() {
    // The same form as the link beside it, with the same outcome.
    OnCreateUser();
}

void CUserLoginDlg::OnRetrievePassword() {
    CCreateUserDlg dlg(m_db, CCreateUserDlg::ModeRetrieve, m_strUserName);
    // The form's result is not used, and the login view stays as it was.
    dlg.DoModal();
}

void CUserLoginDlg::RefreshUserState(const QString& name) {
    CSysBLL sys;
    // The label text is set whatever follows; it shows only in the no-password view.
    m_lblAdvice->setText(QStringLiteral("用户\"%1\"还没有设置密码").arg(name));
    m_lblAdvice->RedrawParentArea();
    try {
        m_bNeedPassword = sys.IsPwdEmpty(m_db, name) ? 0 : 1;
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(
            QStringLiteral("CUserLoginDlg::RefreshUserState %1").arg(e.errorMessage()),
            CZazizIva::enLogLevel1, true);
    }
    if (m_bNeedPassword) {
        // A new password is typed, not the one a remembered login filled in.
        m_editPassword->clear();
        m_chkRemember->SetCheckState(0);
    }
    UpdateLoginView();
    // This runs after UpdateLoginView and narrows its choice. The retrieve link shows only when a
    // safe e-mail or QQ is stored, the name is an admin user and a password is needed.
    if (!(sys.IsHaveSafeEmailQQ(m_db) != 0 && sys.IsAdminUser(m_db, name)))
        m_btnRetrieve->hide();
    else if (m_bNeedPassword)
        m_btnRetrieve->show();
    if (m_bNeedPassword) m_editPassword->setFocus();
}

void CUserLoginDlg::OnMinimizeToTray() {
    HideFieldHint();
    // The hint is taken down before the dialog hides into the tray, or minimises where there is no
    // tray.
    m_pTray->HideToTray();
}

void CUserLoginDlg::done(int result) {
    HideFieldHint();
    // accept and reject both come through here, so the tray icon never outlives the dialog.
    m_pTray->RemoveTrayIcon();
    QDialog::done(result);
}
