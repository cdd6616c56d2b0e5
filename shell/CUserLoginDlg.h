#pragma once

#include <QDialog>
#include <QString>

class CppSQLite3DB;
class CGrapChexBox;
class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;
class CSkinImage;
class CSkinStatic;
class CTrayIcon;

// The first window of a run: the local user (the first enabled user of the user table) logs
// in. With a password it asks only for the password (at most 20 characters, remembered when
// the user wants it); without one a single click on "登录" logs in and the dialog invites the
// user to set a name and password. It offers the retrieval of a forgotten password by e-mail
// and can wait hidden in the tray. DoModal answers Accepted after a login, Rejected when the
// user closed it (the program then ends).
class CUserLoginDlg : public QDialog {
    Q_OBJECT
public:
    // db: the open business database; iniFile: the program's TQBMain.ini (empty: the one in
    // the program folder).
    explicit CUserLoginDlg(CppSQLite3DB& db, QWidget* parent = nullptr,
                           const QString& iniFile = QString());
    ~CUserLoginDlg() override;

    int DoModal();

    QString m_strUserName;
    QString m_strUserID;
    bool m_bIsAdmin = false;
    bool m_bFirstUse = false;
    int m_nLastUser = 0;
    int m_bNeedPassword = 0;
    QString m_strEmail;

    // What the user sees, for the main window and the tests.
    CSkinEdit* PasswordEdit() const { return m_editPassword; }
    CGrapChexBox* RememberBox() const { return m_chkRemember; }
    CImageTextBtn* LoginButton() const { return m_btnLogin; }
    CSkinBtn* RetrieveButton() const { return m_btnRetrieve; }
    CSkinBtn* CreateUserButton() const { return m_btnCreateUser; }
    CSkinBtn* MinimizeButton() const { return m_btnMinimize; }
    CSkinBtn* CloseButton() const { return m_btnClose; }
    CSkinStatic* UserNameLabel() const { return m_lblUserName; }
    CSkinStatic* AdviceLabel() const { return m_lblAdvice; }
    CTrayIcon* Tray() const { return m_pTray; }

    // Steps of the dialog, also run by its buttons.
    void OnOK();
    void OnCreateUser();
    void OnClickAdvice();
    void OnRetrievePassword();
    void OnMinimizeToTray();
    void RefreshUserState(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void InitControls();
    void LoadLocalUser();
    void UpdateLoginView();
    void LayoutControls();
    QImage RenderWindow(qreal ratio = 1.0) const;
    void writeLastUser();

    CppSQLite3DB& m_db;
    QString m_strIni;
    CSkinBtn* m_btnMinimize;
    CGrapChexBox* m_chkRemember;
    CSkinBtn* m_btnCreateUser;
    CSkinEdit* m_editPassword;
    CSkinStatic* m_lblPassword;
    CSkinStatic* m_lblUserName;
    CSkinStatic* m_lblAdvice;
    CImageTextBtn* m_btnLogin;
    CSkinBtn* m_btnRetrieve;
    CSkinBtn* m_btnClose;
    CSkinImage* m_pBkImage = nullptr;
    CSkinImage* m_pWarnImage = nullptr;
    CTrayIcon* m_pTray;
    QPoint m_ptDrag;
    bool m_bDragging = false;
};
