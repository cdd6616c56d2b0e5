/*
 * Keeps one skin object per menu window, found from the menu through a dynamic property that holds
 * its address. The frame image, its keyed copy and the shape region are rebuilt together. This
 * happens in OnSize, and also lazily from FrameImage and Region whenever the stored image's size
 * differs from the window's, so callers need not size it first. DrawFrame paints only the band
 * outside ClientRect, while PaintBody fills the client area white and stretches the background
 * bitmap's inner parts over it. Both read the bitmap from the CSkinMenu singleton.
 */
#include "CSkinMenuWnd.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QVariant>

#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinMenu.h"
#include "CSkinShape.h"

namespace {
const char* const kProperty = "CSkinMenuSB";
}

CSkinMenuWnd::CSkinMenuWnd(QMenu* menu) : m_hWnd(menu), m_font(CSkinDraw::SkinFont(12)) {
    // The raw address is stored as a void pointer, and Of reads it back.
    menu->setProperty(kProperty, QVariant::fromValue<void*>(this));
}

CSkinMenuWnd::~CSkinMenuWnd() {
    // The property is cleared only while it still names this object, so a newer skin object
    // attached to the same menu keeps its link.
    if (m_hWnd && Of(m_hWnd) == this) m_hWnd->setProperty(kProperty, QVariant());
}

CSkinMenuWnd* CSkinMenuWnd::Of(const QMenu* menu) {
    // A menu without the property yields an invalid QVariant, whose void-pointer value is null.
    return menu ? static_cast<CSkinMenuWnd*>(menu->property(kProperty).value<void*>()) : nullptr;
}

const QPixmap& CSkinMenuWnd::Background() const {
    return CSkinMenu::GetInstance()->BackgroundBitmap();
}

void CSkinMenuWnd::OnCreate() {
    // The program's own menus open at once; other programs are not touched.
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, false);
    QApplication::setEffectEnabled(Qt::UI_FadeMenu, false);
    // Opacity is set only below 255. For example, nAlpha 128 gives 128/255, about 0.50.
    if (m_settings.nAlpha < 255)
        m_hWnd->setWindowOpacity(qBound(0, m_settings.nAlpha, 255) / 255.0);
}

QRect CSkinMenuWnd::ClientRect() const {
    const QMargins& f = m_settings.frame;
    // For example, a 200×100 window with 3-pixel frame edges and nExtraTop 0 gives QRect(3, 3,
    // 194, 94).
    return m_hWnd->rect().adjusted(f.left(), f.top() + m_settings.nExtraTop, -f.right(),
                                   -f.bottom());
}

QImage CSkinMenuWnd::CreateFrameBitmap() const {
    const int W = m_hWnd->width(), H = m_hWnd->height();
    // A window with no area gets a null image, which DrawFrame and UpdateRegion both check.
    if (W <= 0 || H <= 0) return QImage();
    QImage image(W, H, QImage::Format_RGB32);
    // White underneath means that with no background bitmap the frame is plain white.
    image.fill(m_crFill);
    const QPixmap& bg = Background();
    if (bg.isNull()) return image;
    const int BW = bg.width(), BH = bg.height();
    QPainter p(&image);
    // The border strips of the bitmap without their corners, laid unscaled along each band;
    // the last piece is cut to what remains.
    auto vertical = [&](int dx, int sx) {
        // Each tile is the bitmap's side strip without its 6-pixel corners. For example, BH 40 and
        // H 100 give piece 28 and end 94, so tiles start at y 6, 34, 62 and 90, the last cut to 4
        // pixels.
        const int piece = BH - 12, end = H - 6;
        // A bitmap 12 pixels or less in that direction yields no strip on those sides, though the
        // corners are still copied.
        if (piece <= 0) return;
        for (int y = 6; y < end; y += piece)
            p.drawPixmap(dx, y, bg, sx, 6, 3, qMin(piece, end - y));
    };
    auto horizontal = [&](int dy, int sy) {
        const int piece = BW - 12, end = W - 6;
        if (piece <= 0) return;
        for (int x = 6; x < end; x += piece)
            p.drawPixmap(x, dy, bg, 6, sy, qMin(piece, end - x), 3);
    };
    vertical(0, 0);
    vertical(W - 3, BW - 3);
    horizontal(0, 0);
    horizontal(H - 3, BH - 3);
    // The four corners are copied 6×6 and unscaled from the bitmap's own corners.
    p.drawPixmap(0, 0, bg, 0, 0, 6, 6);
    p.drawPixmap(W - 6, 0, bg, BW - 6, 0, 6, 6);
    p.drawPixmap(0, H - 6, bg, 0, BH - 6, 6, 6);
    p.drawPixmap(W - 6, H - 6, bg, BW - 6, BH - 6, 6, 6);
    return image;
}

void CSkinMenuWnd::RebuildFrameBitmap() {
    m_frameImage = CreateFrameBitmap();
    m_frameKeyed = CSkinDraw::Keyed(QPixmap::fromImage(m_frameImage), m_settings.crKey).toImage();
}

void CSkinMenuWnd::UpdateRegion() {
    const int W = m_hWnd->width(), H = m_hWnd->height();
    // The region starts as the full rectangle and stays so with no bitmap or no frame image.
    m_region = QRegion(0, 0, W, H);
    if (Background().isNull() || m_frameImage.isNull()) return;
    // Only the frame bands are scanned: the outer 3 pixels of each side and the one next to them.
    const QColor& key = m_settings.crKey;
    // The side scans are 4 pixels wide over the full height. The top and bottom scans skip the 4
    // columns at each end that the side scans already cover.
    m_region -= CSkinShape::KeyPixels(m_frameImage, key, QRect(0, 0, 4, H));
    m_region -= CSkinShape::KeyPixels(m_frameImage, key, QRect(W - 4, 0, 4, H));
    m_region -= CSkinShape::KeyPixels(m_frameImage, key, QRect(4, 0, W - 8, 4));
    m_region -= CSkinShape::KeyPixels(m_frameImage, key, QRect(4, H - 4, W - 8, 4));
}

void CSkinMenuWnd::OnSize() {
    RebuildFrameBitmap();
    UpdateRegion();
}

const QImage& CSkinMenuWnd::FrameImage() {
    // The frame is rebuilt on demand here, so a resize that arrives before OnSize still draws a
    // frame of the right size.
    if (m_frameImage.size() != m_hWnd->size()) OnSize();
    return m_frameImage;
}

QRegion CSkinMenuWnd::Region() {
    if (m_frameImage.size() != m_hWnd->size()) OnSize();
    return m_region;
}

void CSkinMenuWnd::DrawFrame(QPainter* p) {
    const QImage& frame = FrameImage();
    if (frame.isNull()) return;
    p->save();
    // The frame image is white inside the band, so clipping to the band keeps it from painting
    // over the body.
    p->setClipRegion(QRegion(m_hWnd->rect()) - QRegion(ClientRect()));
    if (CSkinCanvas::IsScaled(p)) {
        // Scaled, the key colour's pixels no longer fall on the shape's edge: they are left
        // out before the frame is smoothed, so none shows pink inside the shape.
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(0, 0, m_frameKeyed);
    } else {
        p->drawImage(0, 0, frame);
    }
    p->restore();
}

void CSkinMenuWnd::PaintBody(QPainter* p) {
    const QRect client = ClientRect();
    const int CW = client.width(), CH = client.height();
    if (CW <= 0 || CH <= 0) return;
    p->save();
    p->translate(client.topLeft());
    p->fillRect(QRect(0, 0, CW, CH), m_crFill);
    const QPixmap& bg = Background();
    if (!bg.isNull()) {
        // Every source rectangle starts 3 pixels in from the bitmap's edges, skipping its frame
        // band, and is shifted down by nExtraTop. For example, BW 60 with inner left 26 and right
        // 6 gives a 22-pixel-wide top source, stretched to CW − 32.
        const int BW = bg.width(), BH = bg.height(), e = m_settings.nExtraTop;
        const int l = m_settings.inner.left(), t = m_settings.inner.top(),
                  r = m_settings.inner.right(), b = m_settings.inner.bottom();
        auto part = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
            // A part with no area is skipped, such as the middle of a client narrower than the
            // left and right insets together.
            if (dw > 0 && dh > 0 && sw > 0 && sh > 0)
                CSkinDraw::DrawBitmapPart(p, QRect(dx, dy, dw, dh), bg, QRect(sx, sy + e, sw, sh));
        };
        // Stretched edges and centre first, the unscaled corners last.
        part(l, 0, CW - l - r, t, 3 + l, 3, BW - 6 - l - r, t);                // top
        part(l, CH - b, CW - l - r, b, 3 + l, BH - 3 - b, BW - 6 - l - r, b);  // bottom
        part(0, t, l, CH - t - b, 3, 3 + t, l, BH - 6 - t - b);                // left
        part(CW - r, t, r, CH - t - b, BW - 3 - r, 3 + t, r, BH - 6 - t - b);  // right
        part(l, t, CW - l - r, CH - t - b, 3 + l, 3 + t, BW - 6 - l - r, BH - 6 - t - b);
        // The corners' source and destination sizes are equal, so they are drawn unscaled over the
        // stretched parts' ends.
        part(0, 0, l, t, 3, 3, l, t);
        part(CW - r, 0, r, t, BW - 3 - r, 3, r, t);
        part(0, CH - b, l, b, 3, BH - 3 - b, l, b);
        part(CW - r, CH - b, r, b, BW - 3 - r, BH - 3 - b, r, b);
    }
    p->restore();
}
