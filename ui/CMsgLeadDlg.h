#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>

class CSkinBtn;
class CSkinImage;

// The speech-bubble popup of the first-use guidance: a short hint with a small picture and one
// or two buttons, shown modally at a rectangle of the screen. Its shape is cut out of the bubble
// image by the magenta key, so it has no rectangular frame and clicks on the cut pixels reach
// the windows below.
//
// Control 1 (left, "现在试试") ends it with m_nResult 1 and is shown only when it has a text;
// control 2 (right, "我知道了", "稍后再试") and Esc end it with 2; m_nResult is -1 until then.
class CMsgLeadDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMsgLeadDlg(QWidget* parent = nullptr);
    ~CMsgLeadDlg() override;

    // Called once before DoModal. rect: screen coordinates. button2: the right-hand button;
    // button1: the left-hand one. style: 0 the bubble pointing up-left, 1 pointing up, any
    // other value no bubble.
    void SetContent(const QRect& rect, const QString& text, const QString& button2,
                    const QString& button1, int style);
    int DoModal();

    // Draws the text line by line at (x, y), each line the font's height plus extraSpacing
    // below the one before; lines break at "\n" only. Answers the number of line feeds.
    static int DrawTextLines(QPainter* p, int x, int y, const QString& text, int extraSpacing);

    // Where the picture and the text start for a bubble style; (-1, -1) for none.
    static QPoint PicturePos(int style);
    static QPoint TextPos(int style);
    bool HasBubble() const { return !m_hBubble.isNull(); }

    // Ending the dialog any other way is OK or Cancel too.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

    int m_nResult = -1;

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitSkin();
    void LayoutButtons();
    void UpdateShape();
    QImage RenderPicture(qreal ratio = 1.0) const;
    void DrawBubble(QPainter* p) const;

    CSkinBtn* m_btnOK;      // control 1
    CSkinBtn* m_btnCancel;  // control 2
    QPixmap m_hBubble;
    QString m_strButton2;
    QString m_strButton1;
    QString m_strText;
    QRect m_rcWindow;
    int m_nStyle = 0;
    CSkinImage* m_pLeadImage;
    bool m_bInitDone = false;
};
