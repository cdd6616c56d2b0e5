/*
 * Draws a frameless dialog from a skin bitmap and gives it the shape that the bitmap's key colour
 * marks. On its first show after ending, it runs OnInitDialog, which loads the frame and face
 * bitmaps; done frees them again, so each showing loads them afresh. Painting renders the skin,
 * through the overridable RenderWindow, into an image at the screen's pixel ratio, while the
 * window mask is always cut from a rendering at ratio 1. A left press anywhere hands the window to
 * CWindowDrag.
 */
#include "CSkinDlg.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinShape.h"
#include "CWindowDrag.h"
#include "IMainWindowHost.h"

CSkinDlg::CSkinDlg(int showIcon, int templateId, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_bShowIcon(showIcon),
      m_nTemplateId(templateId) {}

CSkinDlg::~CSkinDlg() = default;

// Each value comes out exactly doubled: DialogUnits(100, 50) is 200 x 100 pixels.
QSize CSkinDlg::DialogUnits(int cx, int cy) { return QSize(cx * 8 / 4, cy * 16 / 8); }

int CSkinDlg::DoModal() { return exec(); }

bool CSkinDlg::OnInitDialog() {
    LoadSkinBitmaps();
    return true;
}

void CSkinDlg::OnDestroy() { FreeBitmaps(); }

void CSkinDlg::LoadSkinBitmaps() {
    m_hBmpFrame = CSkinDraw::LoadImageBitmap(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\dialog\\windowbk.bmp")));
    m_hBmpIcon = CSkinDraw::LoadImageBitmap(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Picture\\Pic_face.bmp")));
}

void CSkinDlg::FreeBitmaps() {
    m_hBmpFrame = QPixmap();
    m_hBmpIcon = QPixmap();
}

QPoint CSkinDlg::CaptionOrigin(const QFont& font, int width) {
    const QRect box = CaptionRect(width);
    // A wide CJK character stands for the caption's ink; the fonts' ascents differ by several
    // pixels, their glyphs much less.
    const QFontMetrics fm(font);
    const QRect ink = fm.tightBoundingRect(QStringLiteral("国"));
    // tightBoundingRect is measured from the baseline, so its top is negative and -ink.top() is
    // the ink's height above it: with the box top at 10 and ink.top() at -11, the baseline lands
    // on 21 and the ink starts on row 10. A font without the glyph gives an empty rect, and the
    // ascent is used instead.
    return QPoint(box.left(), box.top() + (ink.isEmpty() ? fm.ascent() : -ink.top()));
}

void CSkinDlg::DrawFrame(QPainter* p) const {
    if (m_hBmpFrame.isNull()) return;
    const int L = 0, T = 0, R = width(), B = height();
    const int W = m_hBmpFrame.width(), H = m_hBmpFrame.height();
    auto piece = [&](int l, int t, int r, int b, int sx, int sy, int sw, int sh) {
        CSkinDraw::DrawBitmapPart(p, QRect(l, t, r - l, b - t), m_hBmpFrame, QRect(sx, sy, sw, sh));
    };
    // The bitmap's top band is stretched across with no separate top-right corner, and its middle
    // rows are stretched between y 25 and B - 50: a 300 x 200 bitmap on a 400 x 300 dialog draws
    // source (2, 25, 296, 120) into (2, 25, 396, 225).
    piece(L, T, L + 25, T + 25, 0, 0, 25, 25);                  // top-left corner
    piece(L + 25, T, R, T + 25, 25, 0, W - 25, 25);             // rest of the top band
    piece(L, T + 25, L + 2, B - 50, 0, 25, 2, H - 80);          // left side
    piece(L + 2, T + 25, R - 2, B - 50, 2, 25, W - 4, H - 80);  // centre
    piece(R - 2, T + 25, R, B - 50, W - 2, 25, 2, H - 80);      // right side
    piece(L, B - 50, L + 2, B, 0, H - 50, 2, 50);               // bottom-left
    piece(L + 2, B - 50, R - 2, B, 2, H - 50, W - 4, 50);       // bottom centre
    piece(R - 2, B - 50, R, B, W - 2, H - 50, 2, 50);           // bottom-right
}

QImage CSkinDlg::RenderSkin(qreal ratio) const {
    // Without a frame bitmap the dialog is a plain white pane rather than the key colour.
    QImage image = CSkinCanvas::Create(
        size(), ratio, m_hBmpFrame.isNull() ? QColor(Qt::white) : CSkinDraw::KeyColor());
    if (image.isNull()) return image;
    QPainter p(&image);
    DrawFrame(&p);
    if (m_bShowIcon && !m_hBmpIcon.isNull())
        CSkinDraw::DrawAlphaBitmap(&p, m_hBmpIcon, IconRect(), CSkinDraw::KeyColor());
    const QString caption = windowTitle();
    if (!caption.isEmpty()) {
        const QFont font = HostFont(IMainWindowHost::FontSong14);
        const QRect box = CaptionRect(width());
        p.setFont(font);
        p.setPen(CSkinDraw::FromColorRef(0x505050));
        p.setClipRect(box);
        p.drawText(CaptionOrigin(font, width()),
                   QFontMetrics(font).elidedText(caption, Qt::ElideRight, box.width()));
        p.setClipping(false);
    }
    p.end();
    return image;
}

void CSkinDlg::showEvent(QShowEvent* event) {
    // m_bInitDone limits OnInitDialog to one run per showing; done clears it.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    // Shaped before the first paint, so the cut corners never flash.
    UpdateShape();
    QDialog::showEvent(event);
}

void CSkinDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (isVisible()) UpdateShape();
}

void CSkinDlg::UpdateShape() {
    const QImage image = RenderWindow(1.0);
    if (!image.isNull())
        CSkinShape::ApplyMask(this, CSkinShape::CornerRegion(image, CSkinDraw::KeyColor()));
}

void CSkinDlg::paintEvent(QPaintEvent*) {
    const qreal ratio = CSkinCanvas::RatioOf(this);
    // At ratio 1 this image is the one the shape is cut from; at any other ratio UpdateShape
    // renders one more image at ratio 1 for the shape.
    const QImage image = RenderWindow(ratio);
    if (image.isNull()) return;
    // The shape follows what was just drawn, so it always matches the frame bitmap.
    if (ratio == 1.0)
        CSkinShape::ApplyMask(this, CSkinShape::CornerRegion(image, CSkinDraw::KeyColor()));
    else
        UpdateShape();
    QPainter p(this);
    CSkinCanvas::Show(&p, this, image);
}

void CSkinDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        CWindowDrag::Begin(this, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CSkinDlg::done(int result) {
    QDialog::done(result);
    // The flag is cleared after the base class ends the dialog, so the next show runs OnInitDialog
    // and reloads the bitmaps that OnDestroy frees next.
    m_bInitDone = false;
    OnDestroy();
}
