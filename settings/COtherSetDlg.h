#pragma once

#include <QString>
#include <QWidget>

#include "ISetCenterPage.h"

class CGrapChexBox;
class CIconComboBox;
class CImageTextBtn;
class CSkinStatic;

// The page "其它设置" of the settings centre: decimal places of quantities and prices (in the
// business database, held by the main window), what closing the main window does (TQBMain.ini)
// and starting with the desktop session (an XDG autostart entry). "确定" stores all four and
// raises the flags by which the pages that show amounts reread the decimal places.
class COtherSetDlg : public QWidget, public ISetCenterPage {
    Q_OBJECT
public:
    explicit COtherSetDlg(QWidget* parent = nullptr);
    ~COtherSetDlg() override;

    // Called by the settings centre after making the page and every time it shows it.
    void LoadSettings();
    // The settings centre refreshes the page at each showing.
    void Refresh() override { LoadSettings(); }
    void OnButtonOK();

    // The autostart entry of the desktop session: ~/.config/autostart/TQBMain.desktop (or
    // under $XDG_CONFIG_HOME).
    static QString AutoRunFile();
    // 1 when the entry is there and not switched off, else 0.
    static int IsAutoRunSet();
    // Writes (flag 1) or removes (flag 0) the entry; false with the reason in error.
    static bool SetAutoRun(int flag, QString* error = nullptr);

    CIconComboBox* CountCombo() const { return m_comboCount; }
    CIconComboBox* PriceCombo() const { return m_comboPrice; }
    CIconComboBox* ExitCombo() const { return m_comboExit; }
    CGrapChexBox* AutoRunBox() const { return m_chkAutoRun; }
    CImageTextBtn* OkButton() const { return m_btnOK; }
    CSkinStatic* CountExample() const { return m_labelCountExample; }
    CSkinStatic* PriceExample() const { return m_labelPriceExample; }

signals:
    // A finished action's text for the settings centre's title band ("设置成功").
    void StatusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateExamples();
    QString IniPath() const;

    CSkinStatic* m_labelCount;
    CIconComboBox* m_comboCount;
    CSkinStatic* m_labelCountExample;
    CSkinStatic* m_labelPrice;
    CIconComboBox* m_comboPrice;
    CSkinStatic* m_labelPriceExample;
    CSkinStatic* m_labelExit;
    CIconComboBox* m_comboExit;
    CGrapChexBox* m_chkAutoRun;
    CImageTextBtn* m_btnOK;
    int m_nExitIndex = 0;
    int m_nAutoRun = 0;
};
