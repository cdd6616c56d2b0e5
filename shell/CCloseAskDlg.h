#pragma once

#include <QDialog>
#include <QPixmap>

class CGrapChexBox;
class CGrapRadioBox;
class CImageTextBtn;
class CSkinStatic;
class QPainter;

// What the close button of the main window is to do: hide the program into the tray or end
// it, and whether to ask again. The answer goes into [SYSCONFIG] of TQBMain.ini (ExitMode "1":
// do not ask again; ExitValue "1": end, "0": hide); the caller reads m_nResult afterwards:
// 0 cancelled, 1 hide to the tray, 2 end the program.
class CCloseAskDlg : public QDialog {
    Q_OBJECT
public:
    enum { ResultCancelled = 0, ResultHide = 1, ResultExit = 2 };

    // iniFile: the program's TQBMain.ini (empty: the one in the program folder).
    explicit CCloseAskDlg(QWidget* parent = nullptr, const QString& iniFile = QString());
    ~CCloseAskDlg() override;

    int DoModal();

    int m_nResult = ResultCancelled;

    CGrapChexBox* NoAskBox() const { return m_chkNoAsk; }
    CGrapRadioBox* MinimizeRadio() const { return m_radMinimize; }
    CGrapRadioBox* ExitRadio() const { return m_radExit; }
    CImageTextBtn* OkButton() const { return m_btnOK; }
    CImageTextBtn* CancelButton() const { return m_btnCancel; }

protected:
    void OnInitDialog();
    void OnOK();
    void OnRadioMinimize();
    void OnRadioExit();
    void OnDrawExtras(QPainter* p, const QRect& rect);

private:
    QString m_strIni;
    CSkinStatic* m_lblQuestion;
    CImageTextBtn* m_btnOK;
    CImageTextBtn* m_btnCancel;
    CGrapChexBox* m_chkNoAsk;
    CGrapRadioBox* m_radMinimize;
    CGrapRadioBox* m_radExit;
    QPixmap m_hInfoBitmap;
};
