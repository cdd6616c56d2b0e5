/*
 * Shows a frameless guidance popup whose outline is cut by a key colour. SetContent stores the
 * geometry, text and labels, and the first show runs OnInitDialog, which loads the skin, lays out
 * the buttons and cuts the window mask. Both the mask and every paint come from RenderPicture: the
 * bubble stretched in nine pieces, with the lead picture and text on top. Ending through either
 * button clears m_bInitDone and drops the bubble, so a later show rebuilds the skin from the
 * latest SetContent.
 */
#include "CMsgLeadDlg.h"

#include <QPainter>

#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinShape.h"
#include "IMainWindowHost.h"

CMsgLeadDlg::CMsgLeadDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_pLeadImage(CSkinImageCache::GetInstance()->GetImage(
          QStringLiteral("\\picfile\\Picture\\Pic_msglead.png"))) {
    resize(374, 198);
    // These captions are replaced by the SetContent labels in InitSkin.
    m_btnOK = new CSkinBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new CSkinBtn(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    setTabOrder(m_btnOK, m_btnCancel);
    connect(m_btnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CMsgLeadDlg::~CMsgLeadDlg() = default;

void CMsgLeadDlg::SetContent(const QRect& rect, const QString& text, const QString& button2,
                             const QString& button1, int style) {
    m_rcWindow = rect;
    m_strText = text;
    m_strButton2 = button2;
    m_strButton1 = button1;
    m_nStyle = style;
}

int CMsgLeadDlg::DoModal() { return exec(); }

QPoint CMsgLeadDlg::PicturePos(int style) {
    return style == 0 ? QPoint(14, 8) : style == 1 ? QPoint(8, 14) : QPoint(-1, -1);
}

QPoint CMsgLeadDlg::TextPos(int style) {
    return style == 0 ? QPoint(36, 8) : style == 1 ? QPoint(30, 14) : QPoint(-1, -1);
}

void CMsgLeadDlg::showEvent(QShowEvent* event) {
    // Setup waits for the first show, so the fields SetContent fills after construction are
    // already in place.
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

bool CMsgLeadDlg::OnInitDialog() {
    // An invalid rectangle, the default, keeps the 374x198 size set in the constructor.
    if (m_rcWindow.isValid()) setGeometry(m_rcWindow);
    InitSkin();
    LayoutButtons();
    (m_btnOK->isHidden() ? m_btnCancel : m_btnOK)->setFocus(Qt::TabFocusReason);
    UpdateShape();
    return true;
}

void CMsgLeadDlg::InitSkin() {
    const QString bubble = m_nStyle == 0   ? QStringLiteral("\\picfile\\SourceFile\\MsgLead.bmp")
                           : m_nStyle == 1 ? QStringLiteral("\\picfile\\SourceFile\\MsgLeadUP.bmp")
                                           : QString();
    m_hBubble =
        bubble.isEmpty() ? QPixmap() : CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath(bubble));
    const QString normal =
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\saveBTN_noFont_normal.bmp"));
    const QString hover =
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\saveBTN_noFont_on.bmp"));
    const QString pressed =
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\saveBTN_noFont_press.bmp"));
    for (CSkinBtn* b : {m_btnOK, m_btnCancel}) {
        b->SetBitmaps(normal, hover, pressed, normal);
        b->SetTextColors(Qt::white, Qt::white);
    }
    m_btnCancel->setText(m_strButton2);
    m_btnOK->setText(m_strButton1);
    // A hidden left button is also left out of the window shape in UpdateShape.
    m_btnOK->setVisible(!m_strButton1.isEmpty());
}

void CMsgLeadDlg::LayoutButtons() {
    const int W = width(), H = height();
    const QFontMetrics fm(CSkinDraw::SkinFont(13));
    // Each button is as wide as its text in SkinFont(13) plus 10. For example, a text 40 pixels
    // wide gives a 50-pixel button.
    const int w2 = fm.horizontalAdvance(m_strButton2) + 10;
    const int w1 = fm.horizontalAdvance(m_strButton1) + 10;
    // Buttons are 20 pixels high and end 12 pixels above the bottom. The right one ends 12 pixels
    // from the right edge, and the left one sits 10 pixels to its left.
    const int bottom = H - 12, top = bottom - 20;
    const QRect rc2(QPoint(W - 12 - w2, top), QPoint(W - 12 - 1, bottom - 1));
    const QRect rc1(QPoint(rc2.left() - 10 - w1, top), QPoint(rc2.left() - 10 - 1, bottom - 1));
    m_btnCancel->setGeometry(rc2);
    m_btnOK->setGeometry(rc1);
}

void CMsgLeadDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutButtons();
    // Before the first show the skin is not loaded, so the mask waits for OnInitDialog.
    if (m_bInitDone) UpdateShape();
}

void CMsgLeadDlg::DrawBubble(QPainter* p) const {
    if (m_hBubble.isNull()) return;
    const int W = width(), H = height();
    const int BW = m_hBubble.width(), BH = m_hBubble.height();
    // Each piece maps a destination given as left, top, right, bottom to a source given as x, y,
    // width, height.
    auto piece = [&](int l, int t, int r, int b, int sx, int sy, int sw, int sh) {
        CSkinDraw::DrawAlphaBitmapPart(p, m_hBubble, QRect(l, t, r - l, b - t),
                                       QRect(sx, sy, sw, sh), CSkinDraw::KeyColor());
    };
    // Nine-slice stretch: the corners keep their bitmap size, the edges stretch along one axis and
    // the centre along both, so any window size fits. For example, with W = 374 the top edge
    // covers x 32 to 359, drawn from the bitmap's middle BW - 45 columns.
    piece(0, 0, 32, 30, 0, 0, 32, 30);                        // top left
    piece(0, 30, 32, H - 15, 0, 30, 32, BH - 45);             // left
    piece(0, H - 15, 32, H, 0, BH - 15, 32, 15);              // bottom left
    piece(32, 0, W - 15, 30, 32, 0, BW - 45, 30);             // top
    piece(32, 30, W - 15, H - 15, 32, 30, BW - 45, BH - 45);  // centre
    piece(32, H - 15, W - 15, H, 32, BH - 15, BW - 45, 15);   // bottom
    piece(W - 15, 0, W, 30, BW - 15, 0, 15, 30);              // top right
    piece(W - 15, 30, W, H - 15, BW - 15, 30, 15, BH - 45);   // right
    piece(W - 15, H - 15, W, H, BW - 15, BH - 15, 15, 15);    // bottom right
}

int CMsgLeadDlg::DrawTextLines(QPainter* p, int x, int y, const QString& text, int extraSpacing) {
    const QFontMetrics fm = p->fontMetrics();
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        p->drawText(QRect(x, y, qMax(1, fm.horizontalAdvance(line) + 1), fm.height()),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += fm.height() + extraSpacing;
    }
    // A text with one "\n" answers 1, and a text without any, including an empty one, answers 0.
    return int(lines.size()) - 1;
}

QImage CMsgLeadDlg::RenderPicture(qreal ratio) const {
    // The canvas is created with the key colour; pixels left in that colour are cut out by
    // UpdateShape.
    QImage image = CSkinCanvas::Create(size(), ratio, CSkinDraw::KeyColor());
    if (image.isNull()) return image;
    QPainter p(&image);
    DrawBubble(&p);
    p.setFont(HostFont(IMainWindowHost::FontSong13));
    p.setPen(Qt::black);
    // Only styles 0 and 1 have picture and text positions, so any other style skips both.
    if (!m_strText.isEmpty() && (m_nStyle == 0 || m_nStyle == 1)) {
        const QPoint pic = PicturePos(m_nStyle), text = TextPos(m_nStyle);
        if (m_pLeadImage) m_pLeadImage->DrawImage(&p, pic.x(), pic.y());
        DrawTextLines(&p, text.x(), text.y(), m_strText, 2);
    }
    p.end();
    return image;
}

void CMsgLeadDlg::UpdateShape() {
    // The mask is rendered at ratio 1.0, in widget pixels, while paintEvent renders at the
    // widget's own ratio.
    const QImage picture = RenderPicture();
    if (picture.isNull()) return;
    // Visible: what the picture does not key out, and the buttons wherever they are.
    QRegion shape = CSkinShape::KeyedRegion(picture, CSkinDraw::KeyColor());
    for (CSkinBtn* b : {m_btnOK, m_btnCancel})
        if (!b->isHidden()) shape += b->geometry();
    CSkinShape::ApplyMask(this, shape);
}

void CMsgLeadDlg::paintEvent(QPaintEvent*) {
    const QImage picture = RenderPicture(CSkinCanvas::RatioOf(this));
    if (picture.isNull()) return;
    QPainter p(this);
    CSkinCanvas::Show(&p, this, picture);
}

void CMsgLeadDlg::OnOK() {
    m_nResult = 1;
    QDialog::done(QDialog::Accepted);
    // Clearing the flag makes the next show run OnInitDialog again, which reloads the bubble
    // dropped here.
    m_bInitDone = false;
    m_hBubble = QPixmap();
}

void CMsgLeadDlg::OnCancel() {
    m_nResult = 2;
    QDialog::done(QDialog::Rejected);
    m_bInitDone = false;
    m_hBubble = QPixmap();
}
