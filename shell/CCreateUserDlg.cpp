/*
 * A skinned dialog that works in one of two modes. Create mode sets a user name, a password and,
 * for the admin user, an optional e-mail address, saving them in the database. Retrieve mode mails
 * the stored passwords to the stored address through the portal server named in the ini file. The
 * constructor builds the controls, and OnInitDialog fills them from the database. ShowControls and
 * PlaceControls then pick the controls and their layout for m_nMode. Focus leaving the confirm or
 * e-mail edit sets a mark that RenderWindow draws, and OK dispatches to CreateUser or
 * RetrievePassword.
 */
#include "CCreateUserDlg.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "CCommonUtil.h"
#include "CFieldHint.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSavepoint.h"
#include "CSqlText.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CXmlDoc.h"
#include "CZazizIva.h"
#include "CommonHelpers.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Exception.h"
#include "IMainWindowHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

constexpr int kTemplateId = 224;
// The maker's support account on the instant-messaging service, its enterprise number, the
// product site for the contact link, and that service's mail domain.
const char* const kSupportAccount = "800012345";
const char* const kEnterpriseAccount = "800012345";
const char* const kMakerSite = "https://www.veltrane.example";
const char* const kQqMailDomain = "qq.com";
const QColor kMarkRed(0xCB, 0x00, 0x00);

// Resolves a skin-relative bitmap path through CSkinDraw::ProgramPath.
QString Skin(const char* relative) { return CSkinDraw::ProgramPath(QString::fromLatin1(relative)); }

// Takes an exclusive right and bottom: (90, 76, 230, 102) gives x 90, y 76, width 140, height 26.
void setRect(QWidget* w, int l, int t, int r, int b) {
    w->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
}

QRect makeRect(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

// Returns a copy passed through GetSafeString; every typed value is cleaned this way before it is
// compared or stored.
QString cleaned(const QString& text) {
    QString s = text;
    CSysBLL::GetSafeString(s);
    return s;
}

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Loads the reply as XML, enters the root and returns the text of its returnCode element. An
// unparseable reply or a missing element yields an empty string, which SendPasswordMail counts as
// a failure.
QString portalReturnCode(const QString& reply) {
    CXmlDoc doc;
    if (!doc.LoadFromString(reply)) return QString();
    doc.EnterElement();
    if (!doc.FindNextElement(u"returnCode")) return QString();
    return doc.GetElementText();
}

}  // namespace

CCreateUserDlg::CCreateUserDlg(CppSQLite3DB& db, int mode, const QString& userName, QWidget* parent,
                               const QString& iniFile)
    : CSkinDlg(1, kTemplateId, parent),
      m_strUserName(userName),
      m_nMode(mode),
      m_db(db),
      m_strIni(iniFile.isEmpty() ? CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini")
                                 : iniFile) {
    setObjectName(QStringLiteral("CCreateUserDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_lblNameHint = new CSkinStatic(QStringLiteral("汉字，字母或数字"), this);
    m_lblRequired = new CSkinStatic(QStringLiteral(" 为必填项"), this);
    m_editUserName = new CSkinEdit(this);
    m_btnSupport = new CSkinBtn(this);
    // Shown only in retrieve mode, by OnInitDialog.
    m_btnSupport->hide();
    m_lblEmailHint =
        new CSkinStatic(QStringLiteral("请填写有效电子邮箱，便于找回密码（可不填）"), this);
    m_btnClose = new CSkinBtn(this);
    m_lblConfirm = new CSkinStatic(QStringLiteral(" 确认密码："), this);
    m_lblEmail = new CSkinStatic(QStringLiteral(" 邮箱："), this);
    m_lblPassword = new CSkinStatic(QStringLiteral(" 密码："), this);
    m_lblPwdHint = new CSkinStatic(QStringLiteral("字母，数字或特殊字符"), this);
    m_lblUserName = new CSkinStatic(QStringLiteral(" 用户名："), this);
    m_editEmail = new CSkinEdit(this);
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_editConfirm = new CSkinEdit(this);
    m_editConfirm->setEchoMode(QLineEdit::Password);
    m_editPassword = new CSkinEdit(this);
    m_editPassword->setEchoMode(QLineEdit::Password);
    // In retrieve mode, this timer rejects the dialog 3 s after a mail was sent.
    m_pCloseTimer = new QTimer(this);
    m_pCloseTimer->setSingleShot(true);
    m_pCloseTimer->setTimerType(Qt::PreciseTimer);
    // With auto-default off, Enter never goes to these two buttons; OK is the default button.
    for (QPushButton* b : std::initializer_list<QPushButton*>{m_btnSupport, m_btnClose})
        b->setAutoDefault(false);
    m_btnOK->setDefault(true);
    setTabOrder(m_editUserName, m_editPassword);
    setTabOrder(m_editPassword, m_editConfirm);
    setTabOrder(m_editConfirm, m_editEmail);

    connect(m_btnOK, &QPushButton::clicked, this, &CCreateUserDlg::OnOK);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnSupport, &QPushButton::clicked, this, &CCreateUserDlg::OnContactSupport);
    connect(m_pCloseTimer, &QTimer::timeout, this, &QDialog::reject);
    // The filter watches for focus leaving these two edits, which updates the password and e-mail
    // marks.
    m_editConfirm->installEventFilter(this);
    m_editEmail->installEventFilter(this);

    // Placed in the middle of the screen, shorter for retrieval.
    const int height = m_nMode == ModeCreate ? 290 : 220;
    resize(380, height);
    if (QScreen* screen = this->screen()) {
        const QRect s = screen->geometry();
        // Centres the dialog 5 px above the middle: on a 1920x1080 screen in create mode, it is
        // moved to (770, 390).
        move(s.left() + (s.width() - 380) / 2, s.top() + (s.height() - height) / 2 - 5);
    }
    OnInitDialog();
}

CCreateUserDlg::~CCreateUserDlg() { HideFieldHint(); }

bool CCreateUserDlg::OnInitDialog() {
    CSkinDlg::OnInitDialog();
    // The base class's OnInitDialog runs on every call, but the controls are set up only once.
    if (m_bInit) return true;
    m_bInit = true;
    for (CSkinStatic* l : {m_lblUserName, m_lblPassword, m_lblConfirm, m_lblRequired})
        l->SetRequiredMark(1);
    // The labels' columns are narrow: the small face keeps "确认密码：" whole beside its mark.
    for (CSkinStatic* l : {m_lblUserName, m_lblPassword, m_lblConfirm, m_lblRequired, m_lblEmail,
                           m_lblNameHint, m_lblPwdHint, m_lblEmailHint})
        l->SetFont(HostFont(IMainWindowHost::FontSong12));
    m_btnClose->SetBitmaps(Skin("\\picfile\\main\\btn_close_normal.bmp"),
                           Skin("\\picfile\\main\\btn_close_on.bmp"),
                           Skin("\\picfile\\main\\btn_close_press.bmp"),
                           Skin("\\picfile\\main\\btn_close_normal.bmp"));
    m_btnSupport->SetBitmaps(Skin("\\picfile\\Button\\qq_logo_normal.bmp"),
                             Skin("\\picfile\\Button\\qq_logo_on.bmp"),
                             Skin("\\picfile\\Button\\qq_logo_press.bmp"),
                             Skin("\\picfile\\Button\\qq_logo_normal.bmp"));
    m_btnSupport->SetToolTipText(QStringLiteral("QQ号码:") + QLatin1String(kSupportAccount));
    setWindowTitle(QStringLiteral("创建用户名及密码"));
    m_editPassword->SetMaxLength(20);
    m_editConfirm->SetMaxLength(20);
    m_editPassword->setMaxLength(20);
    m_editConfirm->setMaxLength(20);
    m_editEmail->setFont(HostFont(IMainWindowHost::FontSong12));
    CSysBLL sys;
    if (m_nMode == ModeRetrieve) {
        // The stored address, else the stored QQ number (its mailbox gets the mail).
        QString address = sys.GetEmail(m_db);
        // A bare QQ number is later turned into a mail address by RetrievePassword, which appends
        // the service's mail domain.
        if (address.isEmpty()) address = sys.GetSafeQQ(m_db);
        m_editEmail->SetValueText(address);
        m_lblEmail->setText(QStringLiteral("找回密码邮箱："));
        // The address cannot be edited here, and Balloon does not try to focus it while it is
        // disabled.
        m_editEmail->setEnabled(false);
        m_btnSupport->show();
    } else {
        m_editEmail->SetValueText(sys.GetEmail(m_db));
        m_editUserName->SetValueText(m_strUserName);
    }
    ShowControls();
    PlaceControls();
    return true;
}

void CCreateUserDlg::OnDestroy() {
    HideFieldHint();
    CSkinDlg::OnDestroy();
}

void CCreateUserDlg::ShowControls() {
    if (m_nMode == ModeCreate) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_lblUserName, m_lblPassword, m_lblConfirm, m_lblEmail, m_lblPwdHint,
                 m_editPassword, m_editConfirm, m_editEmail, m_lblEmailHint})
            w->show();
        // Only the admin user is offered the e-mail field, matching the check in CreateUser.
        if (!CSysBLL().IsAdminUser(m_db, m_strUserName)) {
            m_lblEmail->hide();
            m_editEmail->hide();
            m_lblEmailHint->hide();
        }
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_lblUserName, m_lblPassword, m_lblConfirm, m_lblPwdHint, m_editPassword,
                 m_editConfirm, m_lblEmailHint, m_editUserName, m_lblRequired, m_lblNameHint})
            w->hide();
        m_lblEmail->show();
        m_editEmail->show();
    }
}

// Visibility is applied again before the base class shows the window, so each showing matches the
// mode and the user.
void CCreateUserDlg::showEvent(QShowEvent* event) {
    ShowControls();
    CSkinDlg::showEvent(event);
    if (m_nMode == ModeCreate) m_editUserName->setFocus();
}

void CCreateUserDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    PlaceControls();
}

void CCreateUserDlg::PlaceControls() {
    const int R = width(), B = height();
    setRect(m_btnClose, R - 29, 1, R - 1, 22);
    setRect(m_lblRequired, 90, 45, 170, 71);
    setRect(m_lblUserName, 30, 76, 90, 102);
    setRect(m_lblPassword, 43, 107, 90, 133);
    setRect(m_lblConfirm, 17, 138, 90, 164);
    setRect(m_editUserName, 90, 76, 230, 102);
    setRect(m_editPassword, 90, 107, 230, 133);
    setRect(m_editConfirm, 90, 138, 230, 164);
    // The password mark spans from the right of the confirm edit to the dialog's edge;
    // RenderWindow draws in it and update() repaints it.
    m_rcPwdMark = makeRect(231, 138, R - 1, 164);
    setRect(m_lblNameHint, 240, 76, R - 5, 102);
    setRect(m_lblPwdHint, 240, 107, R - 5, 133);
    if (m_nMode == ModeCreate) {
        setRect(m_lblEmailHint, 90, 179, R - 10, 205);
        setRect(m_lblEmail, 43, 210, 90, 236);
        setRect(m_editEmail, 92, 210, 232, 236);
        m_rcEmailMark = makeRect(233, 210, R - 1, 236);
    } else {
        setRect(m_lblEmail, 27, 77, 122, 103);
        // The top-left corner of the help text that RenderWindow draws in retrieve mode.
        m_ptHelpText = QPoint(47, 128);
        setRect(m_editEmail, 124, 77, 334, 103);
        setRect(m_btnSupport, 234, 123, 314, 145);
    }
    // OK is anchored to the bottom-right corner: in a 380x290 dialog, it spans x 280..369 and y
    // 260..283.
    setRect(m_btnOK, R - 100, B - 30, R - 10, B - 6);
}

// Draws the texts and marks on top of the skin's image; a null image is returned as it is.
QImage CCreateUserDlg::RenderWindow(qreal ratio) const {
    QImage image = RenderSkin(ratio);
    if (image.isNull()) return image;
    QPainter p(&image);
    p.setFont(HostFont(IMainWindowHost::FontSong13));
    const QFontMetrics fm(p.font());
    const auto text = [&](int x, int y, const QString& s, const QColor& c) {
        p.setPen(c);
        // y is the top of the text, so the baseline is placed one ascent lower.
        p.drawText(x, y + fm.ascent(), s);
    };
    if (m_nMode == ModeRetrieve) {
        text(m_ptHelpText.x(), m_ptHelpText.y(), QStringLiteral("温馨提示："), QColor(0xFF, 0, 0));
        text(m_ptHelpText.x() + 70, m_ptHelpText.y(), QStringLiteral("如需帮助，请点击"),
             Qt::black);
    }
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    CSkinImage* warn = cache->GetImage(QStringLiteral("\\picfile\\Picture\\Pic_warn.png"));
    CSkinImage* ok = cache->GetImage(QStringLiteral("\\picfile\\Picture\\Pic_OK.png"));
    // State 1 draws the warning icon and a red message, and state 2 draws the OK icon; state 0
    // draws nothing.
    const auto mark = [&](int state, const QRect& r, const QString& message) {
        if (state == 1) {
            if (warn) warn->DrawImage(&p, r.left() + 5, r.top() + 4);
            text(r.left() + 25, r.top() + 6, message, kMarkRed);
        } else if (state == 2 && ok) {
            ok->DrawImage(&p, r.left() + 1, r.top() + 4);
        }
    };
    mark(m_nPwdMark, m_rcPwdMark, QStringLiteral("两次密码不一致"));
    // The e-mail mark is drawn only while the field is visible, that is, for the admin user in
    // create mode.
    if (m_nMode == ModeCreate && m_editEmail->isVisible())
        mark(m_nEmailMark, m_rcEmailMark, QStringLiteral("邮箱格式不正确！"));
    return image;
}

bool CCreateUserDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_editConfirm) OnConfirmKillFocus();
        // In retrieve mode the e-mail edit is disabled, so its address is not checked here.
        if (watched == m_editEmail && m_nMode == ModeCreate) OnEmailKillFocus();
    }
    return CSkinDlg::eventFilter(watched, event);
}

void CCreateUserDlg::keyPressEvent(QKeyEvent* event) {
    // Enter is always consumed here, but calls OnOK only while OK is enabled, so a mail that is
    // being sent cannot be sent twice.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (m_btnOK->isEnabled()) OnOK();
        return;
    }
    CSkinDlg::keyPressEvent(event);
}

void CCreateUserDlg::OnConfirmKillFocus() {
    const QString a = cleaned(m_editPassword->text());
    const QString b = cleaned(m_editConfirm->text());
    // If both texts are empty the state is 0; "abc" against "abd" gives 1; two equal, non-empty
    // texts give 2.
    m_nPwdMark = (a.isEmpty() && b.isEmpty()) ? 0 : (a == b ? 2 : 1);
    update(m_rcPwdMark);
}

void CCreateUserDlg::OnEmailKillFocus() {
    const QString address = cleaned(m_editEmail->text());
    m_nEmailMark = address.isEmpty() ? 0 : (IsValidEmail(address) ? 2 : 1);
    update(m_rcEmailMark);
}

void CCreateUserDlg::Balloon(QWidget* field, const QString& text, const FieldHintSpot& spot) {
    ShowFieldHint(field, text, spot);
    // Focus goes to the field only if it can take it.
    if (field->isEnabled()) field->setFocus();
}

void CCreateUserDlg::OnOK() {
    // Any hint from an earlier attempt is cleared before the new checks run.
    HideFieldHint();
    if (m_nMode == ModeRetrieve)
        RetrievePassword();
    else
        CreateUser();
}

void CCreateUserDlg::CreateUser() {
    CSysBLL sys;
    const QString name = cleaned(m_editUserName->text());
    // The checks run in order: name, password, confirm, then e-mail. The first failure shows its
    // hint and stops the save.
    if (name.isEmpty()) return Balloon(m_editUserName, QStringLiteral("用户名不能为空！"));
    const QString password = cleaned(m_editPassword->text());
    if (password.isEmpty()) return Balloon(m_editPassword, QStringLiteral("密码不能为空！"));
    const QString confirm = cleaned(m_editConfirm->text());
    if (confirm.isEmpty() || confirm != password)
        return Balloon(m_editConfirm, QStringLiteral("两次密码输入不一样,请重新输入！"));
    QString address;
    // The admin test uses the name the dialog was opened with, not the newly typed one.
    if (sys.IsAdminUser(m_db, m_strUserName)) {
        address = cleaned(m_editEmail->text());
        if (!address.isEmpty() && !IsValidEmail(address))
            return Balloon(m_editEmail, QStringLiteral("Email邮箱格式不正确，请重新输入！"),
                           FieldHintSpot::TopLeft(5, 10, 3000, true));
    }
    try {
        // The uniqueness query runs only when the name changed. If it throws, the error is logged
        // and the save goes ahead.
        if (name != m_strUserName &&
            m_db.execScalar(QStringLiteral("Select count(1) from [User] Where UserName = '%1'")
                                .arg(CSqlText::Esc(name))) > 0)
            return Balloon(m_editUserName, QStringLiteral("该用户名已被使用，请换一个！"));
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CCreateUserDlg::OnOK %1").arg(e.errorMessage()));
    }

    // The new name and the password are stored together or not at all.
    bool ok = false;
    try {
        CSavepoint sp(m_db);
        // Short-circuit order matters: the rename is skipped when the name is unchanged, and
        // ChangePassword runs under the new name, so it must come after the rename.
        ok = (name == m_strUserName || sys.ChangeUsername(m_db, m_strUserName, name)) &&
             sys.ChangePassword(m_db, name, password);
        if (ok && !address.isEmpty()) sys.UpdateSafeEmail(m_db, address);
        // Releasing keeps all writes; rolling back also undoes a rename that succeeded before the
        // password failed.
        if (ok)
            sp.release();
        else
            sp.rollback();
    } catch (const CppSQLite3Exception& e) {
        logLine(QStringLiteral("CCreateUserDlg::OnOK %1").arg(e.errorMessage()));
        ok = false;
    }
    if (!ok) {
        SkinMessageBox(QStringLiteral("提示信息"), QStringLiteral("密码设置失败！"), 0x40, 0);
        return;
    }
    // After a successful save, the caller can read back the new name and e-mail address.
    m_strUserName = name;
    if (!address.isEmpty()) m_strEmail = address;
    SkinMessageBox(QStringLiteral("提示信息"), QStringLiteral("恭喜您！密码设置成功！"), 0x10, 0);
    accept();
}

QString CCreateUserDlg::MailSubject() { return ProductTitle() + QStringLiteral("客服中心！"); }

// Builds the HTML body from fixed paragraphs. The title and the password list are HTML-escaped, so
// characters such as < in a password do not alter the markup.
QString CCreateUserDlg::MailBody(const QString& passwordList) {
    const QString open = QStringLiteral(
        "<p class=MsoNormal><span style='font-size:10.0pt;font-family:宋体;color:black'>");
    const QString close = QStringLiteral("<o:p></o:p></span></p>");
    const QString title = ProductTitle().toHtmlEscaped();
    QString body = QStringLiteral(
        "<html><body lang=ZH-CN link=blue vlink=purple "
        "style='text-justify-trim:punctuation'><div class=Section1>");
    body += open + QStringLiteral("尊敬的%1用户：").arg(title) + close;
    body += open + QStringLiteral("您好！") + close;
    body += open + QStringLiteral("您的%1登陆密码如下：").arg(title) + QStringLiteral("</p>");
    body += open + passwordList.toHtmlEscaped() + QStringLiteral(" 。") + close;
    body += open + QStringLiteral("请登录后在\"系统\"菜单修改密码！如有任何问题，请加企业QQ：") +
            QLatin1String(kEnterpriseAccount) + QStringLiteral(",由客服人员为您处理。") + close;
    body += QStringLiteral("<p class=MsoNormal><span lang=EN-US><o:p>&nbsp;</o:p></span></p>");
    body += open + QStringLiteral("此邮件为系统自动发送，请不要回复！") + close;
    body += QStringLiteral("</div></body></html>");
    return body;
}

QByteArray CCreateUserDlg::MailForm(const QString& to, const QString& subject, const QString& text,
                                    const QString& cc) {
    CCommonUtil util;
    // Each value is converted to UTF-8 and then URL-encoded.
    const auto enc = [&](const QString& s) { return util.UrlEncode(util.ToUtf8(s)); };
    // Every value is encoded, so an address cannot add fields of its own.
    const QString form = QStringLiteral("action=sendEmail&to=%1&subject=%2&text=%3&cc=%4")
                             .arg(enc(to), enc(subject), enc(text), enc(cc));
    // Latin-1 is enough here, because the percent-encoded form holds only ASCII.
    return form.toLatin1();
}

int CCreateUserDlg::SendPasswordMail(const QString& to, const QString& subject, const QString& text,
                                     const QString& cc) {
    // The server comes from [NETWORK] PortalServer. The request is posted only for a valid http or
    // https URL with a host; otherwise the reply stays empty and the result is 0.
    const QUrl base(
        CIniFile(m_strIni).GetString(QStringLiteral("NETWORK"), QStringLiteral("PortalServer")));
    const QByteArray form = MailForm(to, subject, text, cc);
    QString reply;
    const bool secure = base.scheme() == QLatin1String("https");
    if (base.isValid() && (secure || base.scheme() == QLatin1String("http")) &&
        !base.host().isEmpty()) {
        CCommonUtil util;
        // When the URL names no port, 443 is used for https and 80 for http.
        util.HttpPost(base.host(), QStringLiteral("/api/portal.do?"), form, &reply, secure,
                      quint16(base.port(secure ? 443 : 80)));
    }
    // Returns 1 only when returnCode is "0"; any other outcome logs the reply and the form, and
    // returns 0.
    if (portalReturnCode(reply) == QLatin1String("0")) return 1;
    logLine(QStringLiteral("failed to send mail！\r\n") + reply);
    logLine(QStringLiteral("！\r\n") + QString::fromLatin1(form));
    return 0;
}

namespace {
// The retrieval's answers point near the bottom of the e-mail box.
const FieldHintSpot kRetrieveHint = FieldHintSpot::BottomLeft(5, 10, 3000, true);
}  // namespace

void CCreateUserDlg::RetrievePassword() {
    CSysBLL sys;
    QString address = m_editEmail->text();
    // A result of 0 means the address does not match the stored one; the field is cleared and
    // nothing is sent.
    if (sys.ValidateSafeEmail(m_db, address) == 0) {
        Balloon(m_editEmail, QStringLiteral("您输入的邮箱不正确"), kRetrieveHint);
        m_editEmail->clear();
        return;
    }
    address = cleaned(address);
    // An address without '@' is taken as a QQ number and gets the service's mail domain appended.
    if (!address.contains(u'@')) address += u'@' + QLatin1String(kQqMailDomain);
    const QString list = sys.GetUserPsw(m_db);
    // OK stays disabled after a successful send until the timer closes the dialog, and is enabled
    // again only on failure.
    m_btnOK->setEnabled(false);
    if (SendPasswordMail(address, MailSubject(), MailBody(list), QString())) {
        ShowFieldHint(m_editEmail, QStringLiteral("密码已发送到您的邮箱，请及时查收！"),
                      kRetrieveHint);
        RecordFuncUse(QStringLiteral("3025"));
        m_pCloseTimer->start(3000);
    } else {
        ShowFieldHint(m_editEmail, QStringLiteral("找回密码失败，请联系客户服务中心解决问题！"),
                      kRetrieveHint);
        m_btnOK->setEnabled(true);
    }
}

void CCreateUserDlg::OnContactSupport() {
    const QString link = QStringLiteral("tencent://message/?uin=%1&Site=%2&Menu=yes")
                             .arg(QLatin1String(kSupportAccount), QLatin1String(kMakerSite));
    // If the instant-messaging link cannot be opened, a message giving the account to add by hand
    // appears 500 ms later.
    if (!QDesktopServices::openUrl(QUrl(link)))
        QTimer::singleShot(500, this, [] {
            SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                           QStringLiteral("自动添加QQ好友失败，请手动添加。\r\nQQ：") +
                               QLatin1String(kSupportAccount),
                           0x60, 0);
        });
}
