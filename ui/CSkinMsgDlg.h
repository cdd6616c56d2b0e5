#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>

#include "CSkinDlg.h"

class CImageTextBtn;
class CSkinBtn;
class QScrollBar;

// The program's modal message box: a skinned caption-less box with a small logo and the title
// "VeltraneBrivo提示" (whatever caption the caller passes), an icon on the left, the message
// word-wrapped and centred vertically, one or two image buttons at the lower right and a close
// button at the upper right. It opens centred on the screen and is dragged by any free point.
// A text too tall for the screen scrolls beside a slim scroll bar, by the wheel and by the
// keys Up, Down, Page Up, Page Down, Home and End.
//
// The caller fills it with SetContent, runs DoModal and reads m_nResult: 1 after OK (the left
// button, Enter on it, or the time-out), 2 after Cancel (the right button, the close button,
// Esc, Enter on one of those), 0 while it has not ended.
class CSkinMsgDlg : public CSkinDlg {
    Q_OBJECT
public:
    // Icon codes.
    enum {
        IconInfo = 0,
        IconPass = 0x10,
        IconQuestion = 0x20,
        IconWarning = 0x30,
        IconStop = 0x40,
        IconInfo2 = 0x60
    };
    // Button sets: 0 one "确 定" (as Cancel), 1 "确 定"/"取 消", 4 "是"/"否", -1 the caller's
    // texts (an empty second text hides the right button), other values "确定"/"取消".
    enum { ButtonsOk = 0, ButtonsOkCancel = 1, ButtonsYesNo = 4, ButtonsCustom = -1 };

    explicit CSkinMsgDlg(QWidget* parent = nullptr);
    ~CSkinMsgDlg() override;

    // Called once before DoModal. The caption is not shown. timeoutMs > 0 ends the box as OK
    // after that time, with the two buttons disabled until then. Loads the icon at once.
    void SetContent(const QString& caption, const QString& text, int iconFlag, int buttonType,
                    const QString& button1, const QString& button2, int timeoutMs);

    // The icon file ("\picfile\SourceFile\...") of an icon code; empty for no icon.
    static QString IconFileFor(int iconFlag);

    const QString& Title() const { return m_strTitle; }
    const QString& Text() const { return m_strText; }
    bool HasIcon() const { return !m_hIcon.isNull(); }
    // Where the message shows, wrapped, in dialog coordinates; a text taller than the box
    // scrolls inside it.
    QRect TextBox() const;

    // Ending the dialog any other way is OK or Cancel too.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    int m_nResult = 0;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    virtual void OnOK();
    virtual void OnCancel();
    void OnCloseButton();
    void OnTimer();

    QImage RenderWindow(qreal ratio) const override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupButtons();
    void LayoutButtons();
    // Where the text goes in a box of the given size, before it is centred in it.
    QRect TextArea(const QSize& size) const;
    // The height of the text wrapped to the width.
    int TextHeight(int width) const;
    // Makes the box large enough for its whole text where the screen allows.
    void FitText();
    // Shows the scroll bar beside a text taller than the box, hides it when the text fits.
    void LayoutScrollBar();
    // Scrolls a long text by the key; false for another key or a text that fits.
    bool ScrollByKey(int key);
    void FreeContentBitmaps();
    QFont TextFont() const;

    QString m_strText;
    QString m_strTitle;
    int m_nButtonType = 0;
    CImageTextBtn* m_btnCancel;  // control 2, the right-hand button
    CImageTextBtn* m_btnOK;      // control 1, the left-hand button
    CSkinBtn* m_btnClose;        // the close button
    QScrollBar* m_pScrollBar;
    QPixmap m_hIcon;
    QPixmap m_hLogo;
    int m_nTimeout = 0;
    QString m_strButton1;
    QString m_strButton2;
    QTimer m_timer;
};
