#pragma once

#include <QRect>
#include <QString>

#include "CSkinDlg.h"
#include "CFieldHint.h"

class CppSQLite3DB;
class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;
class QTimer;

// One form in two modes. Create (0): the local user gets a name and a password and, when an
// administrator, a safety e-mail address; both changes are stored together or not at all.
// Retrieve (1): the passwords of all users are mailed through the maker's API portal to the
// stored safety address (or the stored QQ number's mailbox). After Accepted the caller reads
// m_strUserName and m_strEmail; retrieve mode never answers Accepted.
class CCreateUserDlg : public CSkinDlg {
    Q_OBJECT
public:
    enum { ModeCreate = 0, ModeRetrieve = 1 };

    // iniFile: TQBMain.ini with the portal's address ([NETWORK] PortalServer); empty: the one
    // in the program folder.
    CCreateUserDlg(CppSQLite3DB& db, int mode, const QString& userName, QWidget* parent = nullptr,
                   const QString& iniFile = QString());
    ~CCreateUserDlg() override;

    QString m_strUserName;
    QString m_strEmail;
    int m_nMode;
    int m_nPwdMark = 0;    // 0 none, 1 mismatch, 2 match
    int m_nEmailMark = 0;  // 0 none, 1 bad format, 2 good

    CSkinEdit* UserNameEdit() const { return m_editUserName; }
    CSkinEdit* PasswordEdit() const { return m_editPassword; }
    CSkinEdit* ConfirmEdit() const { return m_editConfirm; }
    CSkinEdit* EmailEdit() const { return m_editEmail; }
    CImageTextBtn* OkButton() const { return m_btnOK; }
    CSkinBtn* CloseButton() const { return m_btnClose; }
    CSkinBtn* SupportButton() const { return m_btnSupport; }

    // The password mail as it goes to the portal: the form body of action=sendEmail.
    static QByteArray MailForm(const QString& to, const QString& subject, const QString& text,
                               const QString& cc);
    // The mail text for a password list (names and passwords still raw).
    static QString MailBody(const QString& passwordList);
    static QString MailSubject();
    // Sends the mail through the portal of the settings file; 1 when the portal answered "0".
    int SendPasswordMail(const QString& to, const QString& subject, const QString& text,
                         const QString& cc);

    void OnOK();

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    QImage RenderWindow(qreal ratio) const override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceControls();
    void ShowControls();
    void CreateUser();
    void RetrievePassword();
    void OnConfirmKillFocus();
    void OnEmailKillFocus();
    void OnContactSupport();
    // The dialog's balloons hang below their point, 3000 ms; most point at (5, 5) of the field.
    void Balloon(QWidget* field, const QString& text,
                 const FieldHintSpot& spot = FieldHintSpot::TopLeft(5, 5, 3000, true));

    CppSQLite3DB& m_db;
    QString m_strIni;
    CSkinStatic* m_lblNameHint;
    CSkinStatic* m_lblRequired;
    CSkinEdit* m_editUserName;
    CSkinBtn* m_btnSupport;
    CSkinStatic* m_lblEmailHint;
    CSkinBtn* m_btnClose;
    CSkinStatic* m_lblConfirm;
    CSkinStatic* m_lblEmail;
    CSkinStatic* m_lblPassword;
    CSkinStatic* m_lblPwdHint;
    CSkinStatic* m_lblUserName;
    CSkinEdit* m_editEmail;
    CImageTextBtn* m_btnOK;
    CSkinEdit* m_editConfirm;
    CSkinEdit* m_editPassword;
    QPoint m_ptHelpText;
    QRect m_rcPwdMark;
    QRect m_rcEmailMark;
    QTimer* m_pCloseTimer;
    bool m_bInit = false;
};
