/*
 * A skinned dialog that either changes the given user's password or renames that user, depending
 * on the mode passed to the constructor. In password mode the name is painted onto the skin and
 * three password boxes are shown. Leaving any of these boxes updates a per-box mark in m_nMark,
 * and RenderWindow draws that mark beside the box. OK runs SavePassword or SaveUserName, which
 * check the input through CSysBLL against the host's business database. The first field that fails
 * gets a balloon, and the dialog is accepted only when the save succeeds.
 */
#include "CModifyUserDlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "CFieldHint.h"
#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "IMainWindowHost.h"
#include "IPageHost.h"

namespace {
constexpr int kTemplateId = 259;
}

CModifyUserDlg::CModifyUserDlg(int mode, const QString& userName, QWidget* parent)
    : CSkinDlg(1, kTemplateId, parent), m_nMode(mode), m_strUser(userName) {
    m_btnClose = new CSkinBtn(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_labelName = new CSkinStatic(QStringLiteral("用户名："), this);
    m_editName = new CSkinEdit(this);
    m_labelOld = new CSkinStatic(QStringLiteral("旧密码："), this);
    m_editOld = new CSkinEdit(this);
    m_labelNew = new CSkinStatic(QStringLiteral("新密码："), this);
    m_editNew = new CSkinEdit(this);
    m_labelConfirm = new CSkinStatic(QStringLiteral("确认新密码："), this);
    m_editConfirm = new CSkinEdit(this);
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    // The three password boxes get this dialog as event filter so their FocusOut reaches
    // OnLeaveBox; the name box is not filtered.
    for (CSkinEdit* e : {m_editOld, m_editNew, m_editConfirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->installEventFilter(this);
    }
    // Only the new and confirm boxes are limited to 20 characters; the old password box keeps its
    // default limit.
    m_editNew->SetMaxLength(20);
    m_editConfirm->SetMaxLength(20);
    for (CSkinStatic* s : {m_labelName, m_labelOld, m_labelNew, m_labelConfirm}) {
        s->SetTextColor(QColor(80, 80, 80));
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool password = m_nMode == ModePassword;
    m_editName->setVisible(!password);
    // m_labelName is left visible in both modes: in password mode it labels the name drawn by
    // RenderWindow instead of the hidden edit.
    for (QWidget* w : {static_cast<QWidget*>(m_labelOld), static_cast<QWidget*>(m_editOld),
                       static_cast<QWidget*>(m_labelNew), static_cast<QWidget*>(m_editNew),
                       static_cast<QWidget*>(m_labelConfirm), static_cast<QWidget*>(m_editConfirm)})
        w->setVisible(password);
    // Enter does nothing in this dialog, not even on a focused button.
    m_btnOK->setAutoDefault(false);
    m_btnClose->setAutoDefault(false);
    connect(m_btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_btnOK, &QPushButton::clicked, this, &CModifyUserDlg::OnOK);
    // The password layout needs four rows (name plus three boxes), so it is taller than the
    // single-row rename layout.
    resize(380, password ? 245 : 180);
    setWindowTitle(password ? QStringLiteral("修改密码") : QStringLiteral("修改用户名"));
    if (!password) m_editName->setText(m_strUser);
}

// The balloon is hidden before OnDestroy so it does not outlive the box it points at.
CModifyUserDlg::~CModifyUserDlg() {
    HideFieldHint();
    OnDestroy();
}

bool CModifyUserDlg::OnInitDialog() {
    CSkinDlg::OnInitDialog();
    m_btnClose->SetBitmaps(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\main\\btn_close_normal.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\main\\btn_close_on.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\main\\btn_close_press.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\main\\btn_close_normal.bmp")));
    // Layout runs here as well as in resizeEvent, so the widgets are placed before the dialog
    // first shows.
    Layout();
    (m_nMode == ModePassword ? m_editOld : m_editName)->setFocus();
    return true;
}

void CModifyUserDlg::Layout() {
    const int r = width(), b = height();
    // Takes exclusive right and bottom edges and subtracts 1 for QRect's inclusive corner. At
    // width 380 the close button spans 351..378 across and 1..21 down.
    auto place = [](QWidget* w, int l, int t, int rr, int bb) {
        w->setGeometry(QRect(QPoint(l, t), QPoint(rr - 1, bb - 1)));
    };
    place(m_btnClose, r - 29, 1, r - 1, 22);
    if (m_nMode == ModePassword) {
        place(m_labelName, 63, 50, 115, 76);
        place(m_labelOld, 63, 86, 115, 112);
        // Password boxes end 80 pixels short of the right edge, leaving room for the mark icon and
        // word RenderWindow draws just right of each box.
        place(m_editOld, 115, 86, r - 80, 112);
        place(m_labelNew, 63, 122, 115, 148);
        place(m_editNew, 115, 122, r - 80, 148);
        place(m_labelConfirm, 37, 158, 115, 184);
        place(m_editConfirm, 115, 158, r - 80, 184);
    } else {
        place(m_labelName, 40, 70, 100, 96);
        place(m_editName, 100, 70, r - 40, 96);
    }
    place(m_btnOK, r - 90, b - 30, r - 10, b - 5);
}

void CModifyUserDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    Layout();
}

QImage CModifyUserDlg::RenderWindow(qreal ratio) const {
    QImage image = RenderSkin(ratio);
    if (image.isNull() || m_nMode != ModePassword) return image;
    QPainter p(&image);
    p.setFont(HostFont(IMainWindowHost::FontSong13Bold));
    p.setPen(QColor(80, 80, 80));
    // The name starts at x 115 like the boxes, and its width() - 195 makes it end at width - 80,
    // the boxes' right edge.
    p.drawText(QRect(115, 50, width() - 195, 26), Qt::AlignLeft | Qt::AlignVCenter, m_strUser);
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    p.setPen(QColor(203, 0, 0));
    const CSkinEdit* boxes[3] = {m_editOld, m_editNew, m_editConfirm};
    static const char* const kWords[3] = {"不正确", "不可为空", "不一致"};
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    for (int i = 0; i < 3; ++i) {
        // A mark of -1 draws nothing, 0 draws the warning icon plus the box's word, and 1 draws
        // the ok icon.
        if (m_nMark[i] < 0) continue;
        const QRect g = boxes[i]->geometry();
        const int x = g.right() + 1;
        if (m_nMark[i] == 0) {
            cache->GetImage(QStringLiteral("\\picfile\\Picture\\Pic_warn.png"))
                ->DrawImage(&p, x, g.top());
            // The word sits 25 pixels right of the icon; its baseline is 6 pixels below the box
            // top plus the font ascent.
            p.drawText(QPoint(x + 25, g.top() + 6 + p.fontMetrics().ascent()),
                       QString::fromUtf8(kWords[i]));
        } else {
            cache->GetImage(QStringLiteral("\\picfile\\Picture\\Pic_ok.png"))
                ->DrawImage(&p, x, g.top());
        }
    }
    return image;
}

QString CModifyUserDlg::Cleaned(const CSkinEdit* edit) {
    QString text = edit->text();
    // GetSafeString works on the copy in place, so every check and save sees the same cleaned
    // text.
    CSysBLL::GetSafeString(text);
    return text;
}

bool CModifyUserDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_editOld)
            OnLeaveBox(0);
        else if (watched == m_editNew)
            OnLeaveBox(1);
        else if (watched == m_editConfirm)
            OnLeaveBox(2);
    }
    return CSkinDlg::eventFilter(watched, event);
}

void CModifyUserDlg::OnLeaveBox(int box) {
    IPageHost* host = PageHost();
    const QString oldText = Cleaned(m_editOld);
    const QString newText = Cleaned(m_editNew);
    const QString confirm = Cleaned(m_editConfirm);
    if (box == 0) {
        // Box 0 is marked correct only when a page host exists and ValidateLogin2 accepts the old
        // password for m_strUser.
        m_nMark[0] =
            host && CSysBLL().ValidateLogin2(host->BusinessDatabase(), m_strUser, oldText) ? 1 : 0;
    } else if (box == 1) {
        m_nMark[1] = newText.isEmpty() ? 0 : 1;
        // A confirm mark already set is re-checked against the new text. With confirm "abc",
        // changing the new box from "abc" to "abd" turns mark 2 from 1 to 0.
        if (!newText.isEmpty() && m_nMark[2] != -1) m_nMark[2] = confirm == newText ? 1 : 0;
    } else {
        // With the new box empty, an empty confirm box clears its mark (-1), while any confirm
        // text is marked wrong (0).
        if (!newText.isEmpty())
            m_nMark[2] = confirm == newText ? 1 : 0;
        else
            m_nMark[2] = confirm.isEmpty() ? -1 : 0;
    }
    // UpdateShape and update make the changed marks appear, since they are painted into the window
    // image rather than shown as widgets.
    UpdateShape();
    update();
}

void CModifyUserDlg::ShowHint(QWidget* box, const QString& text) {
    box->setFocus();
    // The box takes focus first, so the balloon appears on the field the user must correct.
    ShowFieldHint(box, text, FieldHintSpot::TopLeft(5, 5, 3000, true));
}

bool CModifyUserDlg::SavePassword() {
    IPageHost* host = PageHost();
    // Without a page host the save fails silently, with no hint or message.
    if (!host) return false;
    CSysBLL sys;
    // The checks run in order (old password, new not empty, confirm equal) and stop at the first
    // failure, so only one balloon shows at a time.
    if (!sys.ValidateLogin2(host->BusinessDatabase(), m_strUser, Cleaned(m_editOld))) {
        ShowHint(m_editOld, QStringLiteral("原始密码错误！"));
        return false;
    }
    const QString newText = Cleaned(m_editNew);
    if (newText.isEmpty()) {
        ShowHint(m_editNew, QStringLiteral("密码不能为空！"));
        return false;
    }
    const QString confirm = Cleaned(m_editConfirm);
    if (confirm.isEmpty() || confirm != newText) {
        ShowHint(m_editConfirm, QStringLiteral("两次密码输入不一样,请重新输入！"));
        return false;
    }
    if (sys.ChangePassword(host->BusinessDatabase(), m_strUser, newText)) {
        SkinMessageBox(QStringLiteral("提示信息"), QStringLiteral("恭喜您！密码设置成功！"), 0x10,
                       0, QString(), QString(), this);
        return true;
    }
    SkinMessageBox(QStringLiteral("提示信息"), QStringLiteral("密码设置失败！"), 0x40, 0, QString(),
                   QString(), this);
    return false;
}

bool CModifyUserDlg::SaveUserName() {
    IPageHost* host = PageHost();
    if (!host) return false;
    const QString name = Cleaned(m_editName);
    if (name.isEmpty()) {
        ShowHint(m_editName, QStringLiteral("用户名不能为空！"));
        return false;
    }
    CSysBLL sys;
    // An unchanged name counts as saved: the dialog is accepted without any database write.
    if (name == m_strUser) return true;
    // Two users of one name could no longer be told apart at the login.
    {
        QStringList users;
        sys.GetLocalUsers(host->BusinessDatabase(), users);
        for (const QString& u : users) {
            // Each entry from GetLocalUsers is compared by its text before the first ';' against
            // the new name.
            if (u.section(u';', 0, 0) == name) {
                ShowHint(m_editName, QStringLiteral("该用户名已被其他用户使用！"));
                return false;
            }
        }
    }
    if (sys.ChangeUsername(host->BusinessDatabase(), m_strUser, name)) {
        // m_strUser follows the rename so later checks use the new name.
        m_strUser = name;
        return true;
    }
    SkinMessageBox(QStringLiteral("提示信息"), QStringLiteral("用户名修改失败！"), 0x40, 0,
                   QString(), QString(), this);
    return false;
}

void CModifyUserDlg::OnOK() {
    // Any balloon from an earlier attempt is removed before the new checks can show one.
    HideFieldHint();
    const bool saved = m_nMode == ModePassword ? SavePassword() : SaveUserName();
    if (saved) accept();
}

void CModifyUserDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc do nothing here: only OK and the close button end the dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return event->accept();
    CSkinDlg::keyPressEvent(event);
}
