#pragma once

#include <QColor>
#include <QFont>
#include <QPushButton>

class CSkinImage;

// The large command button of the dialogs ("登录", the message box's OK and Cancel, the save
// and confirm buttons of the pages, the two halves of the print split button). It stretches
// one of five cached skin images over itself as a nine-slice frame (10-pixel corners, magenta
// left out) and writes its caption centred, in a colour per state. The images come from the
// image cache and are shared by every button that shows them.
class CImageTextBtn : public QPushButton {
    Q_OBJECT
public:
    enum { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3, StateFocus = 4 };

    explicit CImageTextBtn(QWidget* parent = nullptr);
    explicit CImageTextBtn(const QString& text, QWidget* parent = nullptr);
    ~CImageTextBtn() override;

    // Part 0: the left half of the print button, any other value: the right half.
    void SetPrintImages(int part);
    // 0: normal, hover and focus show the part's "_down" image; other values restore them.
    void SetPrintDown(int flag);

    int CurrentState() const;
    CSkinImage* StateImage(int state) const { return m_pImages[state]; }
    QColor StateTextColor(int state) const { return m_crText[state]; }
    bool IsHovering() const { return m_bHover; }
    bool IsPressed() const { return m_bPressed; }
    QFont TextFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Init();

    CSkinImage* m_pImages[5] = {};
    QColor m_crText[5];
    QFont m_font;
    int m_nPrintPart = 0;
    bool m_bHover = false;
    bool m_bPressed = false;
};
