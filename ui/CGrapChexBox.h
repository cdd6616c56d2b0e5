#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>

#include "CSkinBtn.h"

// The image check box of the dialogs ("记住密码", "不再提醒", "全选") and, with the radio
// flag, the image radio box. It draws a 13 x 13 picture at its top-left corner and its caption
// in black 宋体 12 to the right of it, over whatever its parent painted. A check box keeps its
// state in the button's check state and takes its picture from the strip
// "\picfile\radio_png\Graph_ChexBox.bmp"; a radio box keeps a stored state and takes its
// picture from the six frames "\picfile\radio_png\1.png" .. "6.png".
//
// Owners change the state themselves in their click handler: ToggleCheck for a check box,
// SetCheck(1) on the clicked radio box and SetCheck(0) on the others of its group.
class CGrapChexBox : public CSkinBtn {
    Q_OBJECT
public:
    explicit CGrapChexBox(int radio = 0, QWidget* parent = nullptr);
    ~CGrapChexBox() override;

    // Radio box: stores the state and redraws the picture column. Check box: the button's
    // check state.
    void SetCheck(int state);
    int GetCheck() const override;
    // As SetCheck; a radio box without a window yet only stores the state.
    void SetChecked(int state);
    // Invalidates the control's area (a radio box only its left 18 pixels).
    void Redraw(int erase = 1);

    bool IsRadio() const { return m_bRadio; }
    bool IsPressed() const { return m_bPressed; }
    bool IsHovered() const { return m_bHover; }
    // What the next paint shows: the strip cell's x for a check box, the frame number 1..6
    // for a radio box.
    int PictureIndex() const;
    QFont TextFont() const override { return m_captionFont; }
    // Right of the picture.
    QRect TextRect() const override;
    // The least height that shows the picture and the whole caption, the lower strokes of
    // its glyphs included, in whatever font the caption is drawn with.
    int FitHeight() const;

protected:
    void PaintButton(QPainter& p) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void LoadImages();

    QPixmap m_hStrip;
    QImage m_frames[6];
    QFont m_captionFont;
    int m_nState = 0;
    bool m_bPressed = false;
    bool m_bHover = false;
    bool m_bRadio = false;
};
