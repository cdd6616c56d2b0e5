/*
 * Implements the skinned label: the setters store a look or a state and ask for a repaint, and
 * paintEvent draws by the current draw mode and then adds the required mark, except in frame mode.
 * SetLink or SetMailLink turns link mode on, and ApplyLinkLook then sets the cursor and the
 * tooltip. Hover events swap the text colour, and a left release inside the label opens the link
 * before Clicked is emitted. The progress state is a position from 0 to 100, which
 * ProgressSegments turns into a count of fixed-width segments.
 */
#include "CSkinStatic.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "CSkinCanvas.h"
#include "CCommonUtil.h"
#include "CSkinDraw.h"
#include "CSkinImageCache.h"

namespace {

// Room left of a left-aligned text for the required-field mark.
constexpr int kMarkIndent = 7;

}  // namespace

CSkinStatic::CSkinStatic(QWidget* parent) : QLabel(parent) { Init(); }

CSkinStatic::CSkinStatic(const QString& text, QWidget* parent) : QLabel(text, parent) { Init(); }

CSkinStatic::~CSkinStatic() = default;

void CSkinStatic::Init() {
    // The skin font at 13 is kept in m_font as well as set on the label, because painting uses
    // m_font.
    m_font = CSkinDraw::SkinFont(13);
    QLabel::setFont(m_font);
    m_mark = CSkinImageCache::GetInstance()->GetBitmap(
        QStringLiteral("\\picfile\\Picture\\Pic_std_Notnull.bmp"));
    // Hover follows enter and leave events; the mouse is never grabbed.
    setAttribute(Qt::WA_Hover);
}

void CSkinStatic::SetTextColor(const QColor& colour) {
    m_crText = colour;
    update();
}

void CSkinStatic::SetHoverColor(const QColor& colour) {
    m_crHover = colour;
    update();
}

void CSkinStatic::SetBkMode(int mode) { m_nBkMode = mode; }

void CSkinStatic::SetRequiredMark(int flag) {
    m_nRequired = flag;
    update();
}

void CSkinStatic::SetRightAlign(int flag) {
    m_nRightAlign = flag;
    update();
}

void CSkinStatic::SetMultiLine(int flag) {
    m_nMultiLine = flag;
    update();
}

void CSkinStatic::SetLink(const QString& link) {
    m_strLink = link;
    m_bLinkMode = true;
    ApplyLinkLook();
}

int CSkinStatic::SetMailLink(const QString& address) {
    // The prefix test ignores letter case: "MailTo:a@b" is kept as it is, while "a@b" becomes
    // "mailto:a@b".
    m_strLink = address.left(7).toLower() == QLatin1String("mailto:")
                    ? address
                    : QStringLiteral("mailto:") + address;
    // The at-sign test looks at the address as passed. Without one, the link is cleared and link
    // mode goes off, even if it was on before.
    if (!address.contains(u'@')) {
        m_bLinkMode = false;
        m_strLink.clear();
        ApplyLinkLook();
        return 0;
    }
    m_bLinkMode = true;
    ApplyLinkLook();
    return 1;
}

void CSkinStatic::SetTipText(const QString& text) {
    // An empty text returns at once, so a tip text, once set, cannot be cleared this way.
    if (text.isEmpty()) return;
    m_strTip = text;
    ApplyLinkLook();
}

int CSkinStatic::SetLinkCursor(const QCursor& cursor) {
    m_linkCursor = cursor;
    ApplyLinkLook();
    return 1;
}

void CSkinStatic::ApplyLinkLook() {
    if (m_bLinkMode) {
        setCursor(m_linkCursor);
        setToolTip(m_strTip.isEmpty() ? m_strLink : m_strTip);
    } else {
        unsetCursor();
        setToolTip(QString());
    }
    update();
}

void CSkinStatic::SetFont(const QFont& font) {
    m_font = font;
    QLabel::setFont(m_font);
    update();
}

int CSkinStatic::SetFontStyle(int height, int bold, int underline) {
    // A height of 0 keeps the size, but weight and underline are always set, so bold 0 clears
    // bold.
    if (height != 0) m_font.setPixelSize(height);
    m_font.setWeight(bold ? QFont::Bold : QFont::Normal);
    m_font.setUnderline(underline != 0);
    SetFont(m_font);
    return 1;
}

int CSkinStatic::SetFontFace(const QString& face) {
    m_font.setFamilies({face, CSkinDraw::SkinFont(12).family()});
    SetFont(m_font);
    return 1;
}

void CSkinStatic::SetBitmap(const QPixmap& picture, const QColor& key) {
    if (picture.isNull()) return;
    m_picture = picture;
    m_crPictureKey = key;
    update();
}

int CSkinStatic::LoadBitmapFile(const QString& path, const QColor& key) {
    // The file is opened only to see that it can be read; the picture is then loaded by the
    // resolved name. On either failure the old picture stays.
    QFile file(CSkinDraw::ResolveFile(path));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    file.close();
    const QPixmap picture = CSkinDraw::LoadImageBitmap(file.fileName());
    if (picture.isNull()) return 0;
    SetBitmap(picture, key);
    return 1;
}

void CSkinStatic::SetDrawMode(int mode, const QString& caption) {
    m_nDrawMode = mode;
    // The caption is replaced only in progress mode; the other modes keep it.
    if (mode == ModeProgress) m_strCaption = caption;
    update();
}

void CSkinStatic::SetFrameMode(const QColor& text, const QColor& background, const QColor& frame,
                               int rounded) {
    if (text.isValid()) m_crText = text;
    if (background.isValid()) m_crBack = background;
    if (frame.isValid()) m_crFrame = frame;
    m_nRounded = rounded;
    m_nDrawMode = ModeFrame;
    update();
}

void CSkinStatic::SetProgressMode(const QColor& text) {
    m_nDrawMode = ModeProgress;
    if (text.isValid()) m_crText = text;
    update();
}

void CSkinStatic::SetProgressPos(int pos) {
    if (pos < 0 || pos > 100) return;
    m_nPos = pos;
    update();
}

void CSkinStatic::StepProgress(int step) {
    // At 100 nothing changes and no repaint is asked for. A step outside 0..100 leaves the
    // position alone but still repaints. Example: 95 plus 10 stops at 100.
    if (m_nPos >= 100) return;
    if (step >= 0 && step <= 100) m_nPos = qMin(100, m_nPos + step);
    update();
}

void CSkinStatic::ShowProgressText(int flag) {
    m_nShowPercent = flag;
    update();
}

void CSkinStatic::MoveTo(int x, int y) { move(x, y); }

void CSkinStatic::RedrawParentArea() {
    if (QWidget* parent = parentWidget()) parent->update(geometry());
}

void CSkinStatic::RefreshPosition() {
    setGeometry(geometry());
    repaint();
}

QPixmap CSkinStatic::GrabParentBackground() const {
    CCommonUtil util;
    const QImage image = util.GrabParentBkgnd(this);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

QColor CSkinStatic::CurrentTextColor() const {
    // The hover colour is used only for a link; a plain label keeps its text colour under the
    // pointer.
    return m_bLinkMode && m_bHovering ? m_crHover : m_crText;
}

void CSkinStatic::SetHovering(bool hovering) {
    if (m_bHovering == hovering) return;
    m_bHovering = hovering;
    update();
}

void CSkinStatic::enterEvent(QEnterEvent* event) {
    SetHovering(true);
    QLabel::enterEvent(event);
}

void CSkinStatic::leaveEvent(QEvent* event) {
    SetHovering(false);
    QLabel::leaveEvent(event);
}

void CSkinStatic::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A press that is dragged out of the label and released outside does not count as a click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (m_bLinkMode && !m_strLink.isEmpty()) {
        // Hover is reset first, so the label paints in its normal colour.
        SetHovering(false);
        QUrl url(m_strLink);
        // A link without a scheme, such as a bare host name, is turned into a URL by
        // fromUserInput.
        if (url.scheme().isEmpty()) url = QUrl::fromUserInput(m_strLink);
        QDesktopServices::openUrl(url);
    }
    emit Clicked();
}

int CSkinStatic::ProgressSegments() const {
    // Example: a width of 198 leaves 192 inside, which is 16 units of 12 (segment 10 plus gap 2),
    // so r is about 0.16. Position 1 gives 0 plus 1, one segment, so any position above 0 shows at
    // least one.
    if (m_nDrawMode != ModeProgress || m_nPos <= 0 || m_nPos > 100) return 0;
    const int inner = width() - 6;
    const int u = inner / (m_nSegment + m_nGap);
    const float r = float(u / 100.0);
    // The product is taken in double precision, so 50 % of 16 segments gives 7, not 8.
    const int n = int(double(m_nPos) * double(r));
    return n + 1;
}

QString CSkinStatic::ProgressText() const {
    QString caption = m_strCaption;
    // At 100, a non-empty caption is swapped for the fixed one. An empty caption stays empty and
    // leaves a leading space, as in " 100%".
    if (m_nPos == 100 && !caption.isEmpty()) caption = QStringLiteral("完成");
    return QStringLiteral("%1 %2%").arg(caption).arg(m_nPos);
}

void CSkinStatic::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    switch (m_nDrawMode) {
        case ModeLabel:
            DrawLabel(p, r);
            break;
        case ModeFrame:
            DrawFrame(p, r);
            // Frame mode returns here, so a frame never shows the required mark.
            return;
        case ModeProgress:
            DrawProgress(p, r);
            break;
        default:
            break;
    }
    DrawRequiredMark(p, r);
}

QRect CSkinStatic::TextRect() const {
    QRect textRect = rect();
    // The indent applies only when the mark is really drawn and the text is left-aligned;
    // right-aligned text keeps the full width.
    if (m_nRequired && !m_mark.isNull() && !m_nRightAlign) textRect.setLeft(kMarkIndent);
    return textRect;
}

void CSkinStatic::DrawLabel(QPainter& p, const QRect& r) {
    if (!m_picture.isNull()) CSkinDraw::DrawAlphaBitmap(&p, m_picture, r, m_crPictureKey, 255);
    QFont font = m_font;
    p.setFont(font);
    p.setPen(CurrentTextColor());
    const QString t = text();
    const QRect textRect = TextRect();
    QString shown;
    // Right alignment wins over multi-line, so such a text is always a single elided line.
    if (m_nRightAlign) {
        shown = QFontMetrics(font).elidedText(t, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    } else if (m_nMultiLine) {
        shown = CSkinDraw::ElideWrapped(font, textRect.size(), t);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    } else {
        shown = QFontMetrics(font).elidedText(t, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    CSkinDraw::TipWhenElided(this, shown != t, t);
}

void CSkinStatic::DrawFrame(QPainter& p, const QRect& r) {
    const QString t = text();
    const QFontMetrics fm(m_font);
    // The frame runs through the middle of the caption, so the caption sits whole inside the
    // control; the caption is measured in the label's own font.
    const int captionHeight = t.isEmpty() ? 0 : fm.height();
    // The top of the frame drops by half the caption height: a 16-pixel font line moves it down 8
    // pixels.
    QRect frame = r.adjusted(0, captionHeight / 2, 0, 0);
    QRect band;
    if (!t.isEmpty())
        band = QRect(r.left() + 15, r.top(), fm.horizontalAdvance(t) + 6, captionHeight);

    p.save();
    // Clipping out the caption band keeps the frame line from crossing the caption.
    if (!band.isNull()) p.setClipRegion(QRegion(r).subtracted(QRegion(band)));
    p.setRenderHint(QPainter::Antialiasing, m_nRounded != 0);
    p.setBrush(Qt::NoBrush);
    // Pure black selects two palette lines instead of the frame colour: Mid outside, then Light
    // one pixel inside it.
    if (m_crFrame == QColor(Qt::black)) {
        p.setPen(palette().color(QPalette::Mid));
        CSkinCanvas::HairRect(&p, frame.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        CSkinCanvas::HairRect(&p, frame.adjusted(1, 1, -2, -2));
    } else if (m_nRounded) {
        p.setPen(QPen(m_crFrame, 1));
        CSkinCanvas::HairRoundedRect(&p, frame, 10);
    } else {
        p.setPen(m_crFrame);
        CSkinCanvas::HairRect(&p, frame.adjusted(0, 0, -1, -1));
    }
    p.restore();
    if (band.isNull()) return;
    p.setFont(m_font);
    p.setPen(m_crText);
    p.drawText(band, Qt::AlignCenter, t);
}

void CSkinStatic::DrawProgress(QPainter& p, const QRect& r) {
    // A position above 100 draws nothing at all.
    if (m_nPos > 100) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xD0, 0xD0, 0xD0), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.restore();
    // At 0, only the empty white track is drawn, with no segments and no text.
    if (m_nPos == 0) return;

    const QRect inner = r.adjusted(3, 2, -3, -2);
    const int segments = ProgressSegments();
    const QColor fill(0x00, 0xFF, 0x0A);
    for (int i = 0; i < segments; ++i) {
        const int x = inner.left() + i * (m_nSegment + m_nGap);
        int end = x + m_nSegment;
        // A segment running past the inner width is cut at the inner right edge, and one with no
        // width left is skipped.
        if (end >= inner.width()) end = inner.left() + inner.width();
        if (end > x) p.fillRect(QRect(x, inner.top(), end - x, inner.height()), fill);
    }
    if (!m_nShowPercent) return;
    p.setFont(m_font);
    p.setPen(m_crText);
    p.drawText(inner, Qt::AlignCenter, ProgressText());
}

void CSkinStatic::DrawRequiredMark(QPainter& p, const QRect& r) {
    if (!m_nRequired || m_mark.isNull()) return;
    // The 5×6 mark is centred vertically and raised 1 pixel: in a 20-pixel label its top is
    // (20−6)/2−1 = 6.
    const int top = r.top() + (r.height() - 6) / 2 - 1;
    CSkinDraw::DrawAlphaBitmap(&p, m_mark, QRect(r.left(), top, 5, 6), CSkinDraw::KeyColor(), 255);
}
