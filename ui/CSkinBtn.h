#pragma once

#include <cstddef>

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QString>

// The bitmap push button of every dialog and page: close, minimise and tool buttons,
// link-like text buttons, the report tabs of the statistics page, and the base of the image
// check and radio boxes. It draws one of four state bitmaps (normal, hover, pressed, disabled)
// stretched over itself in three parts (the caps keep their width), optionally an icon, a
// foreground picture, a small report arrow and a rounded border, and then its caption in one
// of three colours. It shows a hand cursor, a tooltip when it has a text, tells listeners when
// the mouse enters and leaves, and offers a check mode that toggles between two picture pairs.
//
// Paths are full paths (program folder + "\picfile\..."); '\' and '/' are both accepted and a
// name in another letter case is found. Missing files leave their picture undrawn.
class CSkinBtn : public QPushButton {
    Q_OBJECT
public:
    enum { StateNormal = 0, StateHover = 1, StatePressed = 2, StateDisabled = 3 };

    explicit CSkinBtn(QWidget* parent = nullptr);
    explicit CSkinBtn(const QString& text, QWidget* parent = nullptr);
    ~CSkinBtn() override;

    // The four state bitmaps; loaded only when neither the normal nor the hover path is
    // empty, otherwise the button is left without state bitmaps (caption only).
    void SetBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                    const QString& disabled);
    // The skinned dialogs' close button: its three pictures from the program folder.
    void SetCloseBitmaps();
    void SetBitmapHandles(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                          const QPixmap& disabled);
    void SetTextColors(const QColor& normal, const QColor& hover);
    void SetTextOffset(int dx, int dy);
    // The cursor shown over the button (a hand by default); nullptr removes it.
    bool SetCursor(const QCursor& cursor);
    bool SetCursor(std::nullptr_t);
    // Caption weight (0 = normal; 600 and 700 bold) and underline, from the next paint.
    void SetFontStyle(int weight, int underline);
    // Caption height in pixels when greater than 0, from the next paint.
    void SetFontHeight(int height);
    // A bold, left-aligned caption 7 pixels in, and a small arrow 7 pixels from the right
    // edge that points down while hovered or pressed.
    void SetReportStyle(int weight, int arrow);
    void SetTextAlignLeft(int flag);
    // A right-aligned caption (a left alignment set as well wins).
    void SetRightAlign(int flag);
    void SetToolTipText(const QString& text);
    QString GetToolTipText() const { return m_strToolTip; }
    // The font and the box the caption is painted in (longer captions end in "…").
    virtual QFont TextFont() const { return CaptionFont(); }
    virtual QRect TextRect() const;

    // Check mode: the checked and unchecked picture pairs (normal, hover) as foreground.
    void SetCheckBitmaps(const QString& checkedNormal, const QString& checkedHover,
                         const QString& uncheckedNormal, const QString& uncheckedHover,
                         int initial);
    void ToggleCheck();
    void SetCheckState(int state);
    virtual int GetCheck() const;
    int GetCheckState() const { return CSkinBtn::GetCheck(); }

    void SetHoverFrame(const QString& path, int flag);
    void SetForegroundBitmaps(const QPixmap& normal, const QPixmap& hover, int left, int top,
                              int bottom);
    void SetForegroundImages(const QString& normal, const QString& hover, int left, int top,
                             int bottom);
    void SetIconFiles(const QString& icon, const QString& hoverIcon, int size);
    void SetIconHandles(const QPixmap& icon, const QPixmap& hoverIcon, int size);
    void SetIconPos(int left, int top);
    void SetTransparentColor(const QColor& key);
    // The key read from the normal bitmap: 0 pixel (1, 1), 1 (w-1, 1), 2 (1, h-1),
    // 3 (w-1, h-1), other values the centre; white without a normal bitmap.
    void SetTransparentColorFromCorner(int corner);
    void SetBorder(bool on);
    void ResetBackground();
    QRect GetRectInParent() const;

    // The state the button shows now: disabled, pressed, hover (also while it has the focus)
    // or normal.
    int CurrentState() const;
    bool IsHovering() const { return m_bHovering; }
    QColor TextColor(int state) const;

signals:
    // The mouse entered the enabled button (once per stay) and left it again.
    void MouseEntered();
    void MouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    virtual void PaintButton(QPainter& p);
    QFont CaptionFont() const;
    void DrawCaption(QPainter& p, const QRect& rect, const QString& text, const QColor& colour,
                     int alignment) const;

    QPixmap m_hBitmaps[4];
    QColor m_crText[3];
    QColor m_crKey;
    bool m_bHovering = false;
    bool m_bCheckMode = false;

private:
    void Init();
    void LoadCheckPair(bool checked);
    void SetHovering(bool hovering);

    QString m_strCheckPaths[4];  // checked normal, checked hover, unchecked normal, unchecked hover
    QPixmap m_hForeground[2];
    QPixmap m_hHoverFrame;
    QPixmap m_hReportArrow[2];
    QPixmap m_hIcon;
    QPixmap m_hHoverIcon;
    QString m_strToolTip;
    QCursor m_cursor;
    QFont m_font;
    QPoint m_ptTextOffset;
    QPoint m_ptIcon{1, 1};
    int m_nCapWidth = 10;
    int m_nIconSize = 16;
    int m_nForeLeft = 2;
    int m_nWeight = 0;
    int m_nFontHeight = 0;
    int m_nCheck = 0;
    bool m_bForeBottom = true;
    bool m_bAlignLeft = false;
    bool m_bAlignRight = false;
    bool m_bUnderline = false;
    bool m_bReportArrow = false;
    bool m_bHoverFrame = false;
    bool m_bBorder = false;
    bool m_bHasCursor = true;
};
