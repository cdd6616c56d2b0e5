/*
 * Runs the account-safety page of the settings centre. Each Refresh reads the first local user
 * from the business database, splits it on ';' into name and password, and derives m_nPwdFlag.
 * That flag decides whether the set-password button or the two change links show, and which half
 * of paintEvent draws. The e-mail row swaps between an edit with a confirm button and a label with
 * a change link, and all four share two rectangles pinned to the page's bottom edge. The
 * set-password dialog is a process-wide callback registered through SetSetPasswordDialog, while
 * the modify dialogs run modally under the host's shade.
 */
#include "CAccountSafeDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "CFieldHint.h"
#include "CImageTextBtn.h"
#include "CModifyUserDlg.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CommonHelpers.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

const QColor kLinkColour(28, 96, 212);

// The registered dialog lives in a function-local static, so it is built on first use and shared
// by every page. An empty std::function means nothing was registered, and OnButtonSetPassword then
// does nothing.
CAccountSafeDlg::SetPasswordDialog& setPasswordDialog() {
    static CAccountSafeDlg::SetPasswordDialog dialog;
    return dialog;
}

// Makes a push button look like a hyperlink: left-aligned text in kLinkColour for both colour
// states, flat, with the pointing-hand cursor.
void styleLink(CSkinBtn* b) {
    b->SetTextAlignLeft(1);
    b->SetTextColors(kLinkColour, kLinkColour);
    b->SetFontStyle(400, 1);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

// Replaces whatever dialog was registered before; the argument is moved in, so the caller's copy
// is left empty.
void CAccountSafeDlg::SetSetPasswordDialog(SetPasswordDialog dialog) {
    setPasswordDialog() = std::move(dialog);
}

CAccountSafeDlg::CAccountSafeDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CAccountSafeDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(600, 430);
    m_btnSetPassword = new CImageTextBtn(QStringLiteral("立即设置"), this);
    m_btnChangeName = new CSkinBtn(QStringLiteral("修改用户名"), this);
    m_btnChangePassword = new CSkinBtn(QStringLiteral("修改密码"), this);
    m_editEmail = new CSkinEdit(this);
    m_editEmail->setObjectName(QStringLiteral("editEmail"));
    m_btnSaveEmail = new CImageTextBtn(QStringLiteral("确定"), this);
    m_labelEmail = new CSkinStatic(this);
    m_btnChangeEmail = new CSkinBtn(QStringLiteral("[更改邮箱]"), this);
    for (CSkinBtn* b : {m_btnChangeName, m_btnChangePassword, m_btnChangeEmail}) styleLink(b);
    m_editEmail->setFont(HostFont(IMainWindowHost::FontSong12));
    m_labelEmail->SetTextColor(QColor(80, 80, 80));

    connect(m_btnSetPassword, &QPushButton::clicked, this, &CAccountSafeDlg::OnButtonSetPassword);
    connect(m_btnChangePassword, &QPushButton::clicked, this,
            &CAccountSafeDlg::OnButtonChangePassword);
    connect(m_btnChangeName, &QPushButton::clicked, this, &CAccountSafeDlg::OnButtonChangeName);
    connect(m_btnSaveEmail, &QPushButton::clicked, this, &CAccountSafeDlg::OnButtonSaveEmail);
    connect(m_btnChangeEmail, &QPushButton::clicked, this, &CAccountSafeDlg::OnButtonChangeEmail);
    // Refresh runs here so the page is loaded and laid out before the settings centre first shows
    // it; it needs every control made above.
    Refresh();
}

CAccountSafeDlg::~CAccountSafeDlg() = default;

void CAccountSafeDlg::Refresh() {
    LoadUserInfo();
    ShowEmailRow();
    LayoutButtons();
    update();
}

// Uses only the first entry GetLocalUsers returns and needs at least three ';'-separated parts.
// With no host, no users or fewer parts, the flag drops to 0 while the cached name, password and
// e-mail stay as they were. With parts present, the flag is 1 only when both name and password are
// non-empty, so an empty password part gives 0 even with a name.
void CAccountSafeDlg::LoadUserInfo() {
    IPageHost* host = PageHost();
    QStringList users;
    CSysBLL sys;
    if (host) sys.GetLocalUsers(host->BusinessDatabase(), users);
    QStringList parts;
    if (!users.isEmpty()) sys.splitString(users.first(), ';', parts);
    if (parts.size() < 3) {
        m_nPwdFlag = 0;
    } else {
        m_strUser = parts[0];
        m_strPassword = parts[1];
        m_nPwdFlag = !m_strUser.isEmpty() && !m_strPassword.isEmpty() ? 1 : 0;
        // host cannot be null here: without a host, users stays empty and parts has fewer than
        // three entries.
        if (!m_strUser.isEmpty()) m_strEmail = sys.GetEmail(host->BusinessDatabase());
    }
    m_btnChangeName->setVisible(m_nPwdFlag == 1);
    m_btnChangePassword->setVisible(m_nPwdFlag == 1);
    m_btnSetPassword->setVisible(m_nPwdFlag == 0);
}

// Shows exactly one pair: the edit and save button when there is no e-mail, otherwise the label
// and change link. The edit also receives the address, so switching to it starts from the stored
// text.
void CAccountSafeDlg::ShowEmailRow() {
    const bool none = m_strEmail.isEmpty();
    m_labelEmail->setVisible(!none);
    m_btnChangeEmail->setVisible(!none);
    m_editEmail->setVisible(none);
    m_btnSaveEmail->setVisible(none);
    if (!none) {
        m_labelEmail->setText(m_strEmail);
        m_editEmail->setText(m_strEmail);
    }
}

// Swaps the label pair for the edit pair in the same rectangles. The edit starts from the label
// text, fully selected so typing replaces it; a successful save swaps back.
void CAccountSafeDlg::OnButtonChangeEmail() {
    m_editEmail->setText(m_labelEmail->text());
    m_labelEmail->hide();
    m_btnChangeEmail->hide();
    m_editEmail->show();
    m_btnSaveEmail->show();
    m_editEmail->selectAll();
    m_editEmail->setFocus();
}

// Rectangles are given as left, top, right, bottom with exclusive right and bottom, hence the
// minus one in place. The set-password button overlaps the change-name link, which works because
// LoadUserInfo shows only one of them. m_ptSeparator is the top of the 20-pixel line paintEvent
// draws in the gap at x 210 between the two links.
void CAccountSafeDlg::LayoutButtons() {
    auto place = [](QWidget* w, int l, int t, int r, int b) {
        w->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    };
    place(m_btnChangeName, 140, 85, 205, 105);
    m_ptSeparator = QPoint(210, 85);
    place(m_btnChangePassword, 215, 85, 270, 105);
    place(m_btnSetPassword, 125, 85, 205, 110);
    PlaceEmailRow();
}

// The row is measured from the bottom edge: on a 430-high page the boxes run from y 380 to 404,
// inside the rounded panel paintEvent draws. resizeEvent reruns only this, because nothing else
// here depends on the height.
void CAccountSafeDlg::PlaceEmailRow() {
    const int b = height();
    const QRect box(QPoint(60, b - 50), QPoint(259, b - 26));
    const QRect button(QPoint(270, b - 50), QPoint(349, b - 26));
    m_editEmail->setGeometry(box);
    m_labelEmail->setGeometry(box);
    m_btnSaveEmail->setGeometry(button);
    m_btnChangeEmail->setGeometry(button);
}

void CAccountSafeDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceEmailRow();
}

// The trimmed text is validated before the database is touched; an invalid address shows a hint at
// the edit and keeps focus there. Only a result of 1 from SaveSystemInfo counts as stored, and
// anything else leaves the edit open.
void CAccountSafeDlg::OnButtonSaveEmail() {
    HideFieldHint();
    const QString text = m_editEmail->text().trimmed();
    if (!IsValidEmail(text)) {
        ShowFieldHint(m_editEmail, QStringLiteral("请输入您的有效邮箱地址！"),
                      FieldHintSpot::TopLeft(5, 5, 5000));
        m_editEmail->setFocus();
        return;
    }
    IPageHost* host = PageHost();
    if (!host) return;
    if (CSysBLL().SaveSystemInfo(host->BusinessDatabase(), QStringLiteral("Email"), text) != 1) {
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       QStringLiteral("邮箱保存失败，请稍后再试！"), 0x30, 0, QString(), QString(),
                       this);
        return;
    }
    // The cached and shown address change only after the store succeeded. update repaints the
    // panel, whose colour and texts come from the stored Email value.
    m_strEmail = text;
    m_labelEmail->setText(text);
    emit StatusText(QStringLiteral("邮箱设置成功"));
    RecordFuncUse(QStringLiteral("3010"));
    m_editEmail->hide();
    m_btnSaveEmail->hide();
    m_labelEmail->show();
    m_btnChangeEmail->show();
    update();
}

// Returns silently when no dialog is registered. The shade is taken down before the result is
// checked, so it also goes away on cancel. On success the returned name and e-mail replace the
// cached ones before Refresh, and they stay if the database has no complete entry.
void CAccountSafeDlg::OnButtonSetPassword() {
    IPageHost* host = PageHost();
    if (!setPasswordDialog()) return;
    if (host) host->ShowShade(true);
    QString name;
    QString email;
    const bool stored = setPasswordDialog()(this, m_strUser, &name, &email);
    if (host) host->ShowShade(false);
    if (!stored) return;
    m_strUser = name;
    m_strEmail = email;
    Refresh();
}

void CAccountSafeDlg::OnButtonChangePassword() { RunModifyDialog(CModifyUserDlg::ModePassword); }

void CAccountSafeDlg::OnButtonChangeName() { RunModifyDialog(CModifyUserDlg::ModeName); }

// The dialog runs modally on the stack. Only an accepted dialog reloads the user and repaints; the
// e-mail row and layout are left as they are.
void CAccountSafeDlg::RunModifyDialog(int mode) {
    IPageHost* host = PageHost();
    CModifyUserDlg dlg(mode, m_strUser, this);
    if (host) host->ShowShade(true);
    const bool changed = dlg.DoModal() == QDialog::Accepted;
    if (changed) {
        LoadUserInfo();
        update();
    }
    if (host) host->ShowShade(false);
}

// Return or Enter acts as the set-password button only while no password is set; with one it is
// swallowed, as is Escape, so neither reaches the parent. Every other key goes to QWidget.
void CAccountSafeDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_nPwdFlag == 0) OnButtonSetPassword();
        return event->accept();
    }
    if (event->key() == Qt::Key_Escape) return event->accept();
    QWidget::keyPressEvent(event);
}

// Paints one of two halves chosen by m_nPwdFlag, then the e-mail panel. The panel reads the stored
// Email from the database on every paint rather than using m_strEmail: yellow means nothing is
// stored, grey means an address is stored.
void CAccountSafeDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int l = 0, t = 0, r = width(), b = height();
    p.fillRect(rect(), QColor(245, 245, 245));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    p.setPen(QColor(80, 80, 80));
    if (m_nPwdFlag == 1) {
        cache->GetImage(QStringLiteral("\\picfile\\SourceFile\\UserName.png"))
            ->DrawImage(&p, l + 30, t + 30);
        p.setFont(HostFont(IMainWindowHost::FontSong14));
        p.drawText(QRect(QPoint(l + 140, t + 55), QPoint(l + 195, t + 75)), flags,
                   QStringLiteral("用户名:"));
        p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
        p.drawText(QRect(QPoint(l + 195, t + 55), QPoint(r - 50, t + 75)), flags, m_strUser);
        p.setPen(kLinkColour);
        p.drawLine(m_ptSeparator, m_ptSeparator + QPoint(0, 20));
    } else {
        cache->GetImage(QStringLiteral("\\picfile\\SourceFile\\Warning.bmp"))
            ->DrawFrameTransparent(&p, l + 50, t + 50, l + 114, t + 114, 15, 15, 15, 15);
        p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
        const QString prompt =
            QStringLiteral("您还没有为%1设置密码，为保证数据安全，建议您立即设置密码")
                .arg(ProductTitle());
        const QRect line(QPoint(l + 125, t + 55), QPoint(r - 50, t + 75));
        // A narrow page breaks the prompt rather than cutting it off.
        if (p.fontMetrics().horizontalAdvance(prompt) <= line.width())
            p.drawText(line, flags, prompt);
        else
            p.drawText(QRect(QPoint(l + 125, t + 40), QPoint(r - 20, t + 80)),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, prompt);
    }
    IPageHost* host = PageHost();
    const QString stored =
        host ? CSysBLL().GetSystemInfo(host->BusinessDatabase(), QStringLiteral("Email"))
             : QString();
    QPainterPath box;
    // The half-pixel offsets put the 1-pixel antialiased outline on pixel centres so it draws
    // sharp. Antialiasing is switched off again before the text.
    box.addRoundedRect(QRectF(QPointF(l + 5.5, b - 114.5), QPointF(r - 5.5, b - 10.5)), 4, 4);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(box, stored.isEmpty() ? QColor(255, 251, 221) : QColor(242, 242, 242));
    p.setPen(QPen(QColor(153, 153, 153), 1));
    p.drawPath(box);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
    p.setPen(QColor(102, 102, 102));
    p.drawText(QRect(QPoint(20, b - 105), QPoint(r - 15, b - 85)), flags,
               stored.isEmpty() ? QStringLiteral("您还没有启动密码保护，无法使用找回密码功能")
                                : QStringLiteral("您已启动密码保护，可以使用找回密码功能"));
    p.setFont(HostFont(IMainWindowHost::FontSong13));
    p.setPen(QColor(80, 80, 80));
    p.drawText(QRect(QPoint(20, b - 75), QPoint(r - 15, b - 55)), flags,
               stored.isEmpty()
                   ? QStringLiteral("请填写有效的邮箱，忘记密码时，您可以通过此邮箱找回密码")
                   : QStringLiteral("忘记密码时，您可以通过此邮箱找回密码"));
    p.drawText(QRect(QPoint(20, b - 45), QPoint(55, b - 25)), flags, QStringLiteral("邮箱"));
}
