#pragma once

#include <QRect>
#include <QString>

#include "CSkinDlg.h"

class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;

// The small dialog that changes the local user's name (mode 1, "修改用户名") or password
// (mode 2, "修改密码", the old one first, the new one twice). Wrong entries are marked beside
// their boxes as the user moves on and shown as a balloon on OK. Ends with Accepted only
// after a change was stored.
class CModifyUserDlg : public CSkinDlg {
    Q_OBJECT
public:
    enum { ModeName = 1, ModePassword = 2 };

    CModifyUserDlg(int mode, const QString& userName, QWidget* parent = nullptr);
    ~CModifyUserDlg() override;

    bool SavePassword();
    bool SaveUserName();
    void OnOK();

    int Mode() const { return m_nMode; }
    QString UserName() const { return m_strUser; }
    // Mark of the old password, the new password and the confirmation: -1 none, 0 fault, 1 good.
    int Mark(int box) const { return m_nMark[box]; }
    CSkinEdit* NameEdit() const { return m_editName; }
    CSkinEdit* OldEdit() const { return m_editOld; }
    CSkinEdit* NewEdit() const { return m_editNew; }
    CSkinEdit* ConfirmEdit() const { return m_editConfirm; }
    CImageTextBtn* OkButton() const { return m_btnOK; }
    CSkinBtn* CloseButton() const { return m_btnClose; }

protected:
    bool OnInitDialog() override;
    QImage RenderWindow(qreal ratio) const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void OnLeaveBox(int box);
    void ShowHint(QWidget* box, const QString& text);
    static QString Cleaned(const CSkinEdit* edit);

    int m_nMode;
    QString m_strUser;
    int m_nMark[3] = {-1, -1, -1};
    CSkinBtn* m_btnClose;
    CSkinStatic* m_labelName;
    CSkinEdit* m_editName;
    CSkinStatic* m_labelOld;
    CSkinEdit* m_editOld;
    CSkinStatic* m_labelNew;
    CSkinEdit* m_editNew;
    CSkinStatic* m_labelConfirm;
    CSkinEdit* m_editConfirm;
    CImageTextBtn* m_btnOK;
};
