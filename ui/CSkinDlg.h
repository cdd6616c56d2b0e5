#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPixmap>

// The base of the program's caption-less popup dialogs that draw their own frame from one skin
// bitmap ("\picfile\dialog\windowbk.bmp"): a 25-pixel top band, 2-pixel sides, a 50-pixel
// bottom band and a stretched middle; an optional 20 x 20 face picture in the top-left corner;
// the window title as the caption; corners cut where the frame is magenta; and dragging by
// any free point of the dialog.
//
// A derived dialog sets itself up in OnInitDialog (run each time the dialog is shown after it
// ended), calling this one first or LoadSkinBitmaps itself, and frees the bitmaps in OnDestroy
// (run when the dialog ends and when it is deleted).
class CSkinDlg : public QDialog {
    Q_OBJECT
public:
    // showIcon: draw the face picture; templateId: the dialog's template number, kept for the
    // derived dialog (which sizes itself from it).
    CSkinDlg(int showIcon, int templateId, QWidget* parent = nullptr);
    ~CSkinDlg() override;

    // Runs the dialog modally; callers read the dialog's own result members afterwards.
    int DoModal();

    // Loads the frame and face bitmaps from the program folder, replacing earlier ones.
    void LoadSkinBitmaps();
    // Drops both bitmaps; harmless when they are gone already.
    void FreeBitmaps();
    // The frame over the whole dialog rectangle; nothing when the frame bitmap is missing.
    void DrawFrame(QPainter* p) const;

    bool HasFrameBitmap() const { return !m_hBmpFrame.isNull(); }
    bool HasIconBitmap() const { return !m_hBmpIcon.isNull(); }
    int TemplateId() const { return m_nTemplateId; }

    // Size in pixels of a dialog-template size in dialog units (the template font's base
    // units are 8 x 16 pixels).
    static QSize DialogUnits(int cx, int cy);

    // Where the caption is drawn, for a dialog of the given width.
    static QRect CaptionRect(int width) { return QRect(QPoint(32, 10), QPoint(width - 61, 29)); }
    // The start of the caption's baseline in that box: the ink of its characters begins at
    // the box's top whatever the font's ascent, so a line of text stays inside the 25-pixel
    // title band, clear of the band's bottom line.
    static QPoint CaptionOrigin(const QFont& font, int width);
    // The face picture's box; the picture keeps its visible part inside the title band.
    static QRect IconRect() { return QRect(5, 7, 20, 20); }

protected:
    virtual bool OnInitDialog();
    virtual void OnDestroy();

    // The frame, the face picture and the caption into an image of the dialog's size at the
    // device pixel ratio (see CSkinCanvas).
    QImage RenderSkin(qreal ratio) const;
    // Everything the dialog draws itself, as one image of its size at the ratio; the corner
    // shape of the dialog is cut from it drawn at ratio 1. A dialog that draws more than the
    // skin overrides it.
    virtual QImage RenderWindow(qreal ratio) const { return RenderSkin(ratio); }
    // Sets the dialog's shape from what it draws now.
    void UpdateShape();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void done(int result) override;

    QPixmap m_hBmpFrame;
    QPixmap m_hBmpIcon;
    int m_bShowIcon;

private:
    int m_nTemplateId;
    bool m_bInitDone = false;
};
