#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "ISetCenterPage.h"

#include <functional>

class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;

// The page "修改用户名及密码" of the settings centre: the local user (the first enabled one),
// whether it has a password, and the safety e-mail through which a forgotten password is
// retrieved. Without a password it offers to set one (the create-user dialog of the shell);
// with one, links change the name or the password (CModifyUserDlg).
class CAccountSafeDlg : public QWidget, public ISetCenterPage {
    Q_OBJECT
public:
    // Runs the shell's create-user dialog in its set-password mode for the user, modally;
    // true when it stored a name and password, with the stored name and e-mail.
    using SetPasswordDialog =
        std::function<bool(QWidget* parent, const QString& user, QString* name, QString* email)>;
    // The shell registers its dialog once at start-up.
    static void SetSetPasswordDialog(SetPasswordDialog dialog);

    explicit CAccountSafeDlg(QWidget* parent = nullptr);
    ~CAccountSafeDlg() override;

    // Called by the settings centre after making the page and every time it shows it.
    void Refresh() override;
    void LoadUserInfo();
    void ShowEmailRow();
    void LayoutButtons();

    void OnButtonSetPassword();
    void OnButtonChangePassword();
    void OnButtonChangeName();
    void OnButtonSaveEmail();
    void OnButtonChangeEmail();

    QString UserName() const { return m_strUser; }
    QString Email() const { return m_strEmail; }
    int PasswordFlag() const { return m_nPwdFlag; }
    CImageTextBtn* SetPasswordButton() const { return m_btnSetPassword; }
    CSkinBtn* ChangeNameLink() const { return m_btnChangeName; }
    CSkinBtn* ChangePasswordLink() const { return m_btnChangePassword; }
    CSkinEdit* EmailEdit() const { return m_editEmail; }
    CImageTextBtn* SaveEmailButton() const { return m_btnSaveEmail; }
    CSkinStatic* EmailLabel() const { return m_labelEmail; }
    CSkinBtn* ChangeEmailLink() const { return m_btnChangeEmail; }

signals:
    // A finished action's text for the settings centre's title band ("邮箱设置成功").
    void StatusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RunModifyDialog(int mode);
    void PlaceEmailRow();

    CImageTextBtn* m_btnSetPassword;
    CSkinBtn* m_btnChangeName;
    CSkinBtn* m_btnChangePassword;
    CSkinEdit* m_editEmail;
    CImageTextBtn* m_btnSaveEmail;
    CSkinStatic* m_labelEmail;
    CSkinBtn* m_btnChangeEmail;
    QString m_strUser;
    QString m_strPassword;
    QString m_strEmail;
    int m_nPwdFlag = 0;
    QPoint m_ptSeparator;
};
