#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

// The label of the skinned dialogs. It paints itself over its parent's background (no
// rectangle of its own) in one of three modes: a label (left- or right-aligned single line
// with an ellipsis, or word-wrapped; an optional picture under the text and a red
// required-field mark at the left), a frame with a caption, or a segmented progress bar with
// its percentage. In link mode a click opens the link through the desktop (hand cursor,
// hover colour, the link or an own text as tooltip). The text is the label's text().
class CSkinStatic : public QLabel {
    Q_OBJECT
public:
    enum DrawMode { ModeLabel = 0, ModeFrame = 1, ModeProgress = 2 };

    explicit CSkinStatic(QWidget* parent = nullptr);
    explicit CSkinStatic(const QString& text, QWidget* parent = nullptr);
    ~CSkinStatic() override;

    void SetTextColor(const QColor& colour);
    void SetHoverColor(const QColor& colour);
    void SetBkMode(int mode);
    void SetRequiredMark(int flag);
    void SetRightAlign(int flag);
    void SetMultiLine(int flag);
    // The address a click opens; link mode on.
    void SetLink(const QString& link);
    // "mailto:" put in front unless the address has it in any letter case. An address without
    // an at sign switches link mode off and returns 0; otherwise 1.
    int SetMailLink(const QString& address);
    // The tooltip over a link instead of the link itself; an empty text is ignored.
    void SetTipText(const QString& text);
    // The pointer over a link (a hand by default); returns 1.
    int SetLinkCursor(const QCursor& cursor);
    void SetFont(const QFont& font);
    // Height in pixels when not 0, bold (700) or normal, underline; returns 1.
    int SetFontStyle(int height, int bold, int underline);
    int SetFontFace(const QString& face);
    // A picture stretched under the label's text; pixels of the key colour stay transparent.
    void SetBitmap(const QPixmap& picture, const QColor& key);
    // 0 when the file cannot be read (the old picture stays), else 1.
    int LoadBitmapFile(const QString& path, const QColor& key);
    // For the progress mode the caption becomes the text in front of the percentage.
    void SetDrawMode(int mode, const QString& caption = QString());
    // Frame mode; each valid colour replaces the current one (an invalid colour for the frame
    // keeps it; black selects the system colours).
    void SetFrameMode(const QColor& text, const QColor& background, const QColor& frame,
                      int rounded);
    // Progress mode; a valid colour becomes the text colour.
    void SetProgressMode(const QColor& text = QColor());
    // 0..100; other values are ignored.
    void SetProgressPos(int pos);
    int GetProgressPos() const { return m_nPos; }
    // Adds a step of 0..100, stopping at 100.
    void StepProgress(int step);
    void ShowProgressText(int flag);
    void MoveTo(int x, int y);
    // Repaints the parent under the label (after a change the parent draws around it).
    void RedrawParentArea();
    void RefreshPosition();
    // What the parent shows under the label; null without a parent.
    QPixmap GrabParentBackground() const;

    // State as the user sees it.
    bool IsHovering() const { return m_bHovering; }
    bool IsLink() const { return m_bLinkMode; }
    QString GetLink() const { return m_strLink; }
    int GetDrawMode() const { return m_nDrawMode; }
    // The label's text as painted: its font, its box, and whether it wraps in the box (else
    // a longer text ends in "…").
    QFont TextFont() const { return m_font; }
    QRect TextRect() const;
    bool WrapsText() const { return m_nMultiLine != 0 && !m_nRightAlign; }
    // The number of bar segments the progress mode draws now, and its text.
    int ProgressSegments() const;
    QString ProgressText() const;
    QColor CurrentTextColor() const;

signals:
    // A left click released over the label (links open before it is emitted).
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Init();
    void SetHovering(bool hovering);
    void ApplyLinkLook();
    void DrawLabel(QPainter& p, const QRect& r);
    void DrawFrame(QPainter& p, const QRect& r);
    void DrawProgress(QPainter& p, const QRect& r);
    void DrawRequiredMark(QPainter& p, const QRect& r);

    QString m_strLink;
    bool m_bHovering = false;
    QColor m_crText{0, 0, 0};
    QColor m_crBack{0xF2, 0xF4, 0xFF};
    QColor m_crHover{0x00, 0x00, 0xFF};
    QColor m_crFrame{0x00, 0xFF, 0x19};
    int m_nBkMode = 1;
    QFont m_font;
    QCursor m_linkCursor{Qt::PointingHandCursor};
    int m_nDrawMode = ModeLabel;
    int m_nShowPercent = 1;
    int m_nRounded = 1;
    int m_nRightAlign = 0;
    QPixmap m_picture;
    QString m_strCaption = QStringLiteral("下载进度");
    int m_nRequired = 0;
    QPixmap m_mark;
    QString m_strTip;
    bool m_bLinkMode = false;
    int m_nPos = 1;
    int m_nSegment = 10;
    int m_nGap = 2;
    QColor m_crPictureKey;
    int m_nMultiLine = 0;
};
