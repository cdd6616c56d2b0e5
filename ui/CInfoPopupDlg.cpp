/*
 * Skinned popup with a read-only text box and a close button that rejects the dialog. SetContent
 * stores the window rectangle, title and text. OnInitDialog applies them, loads the close button's
 * pictures and lays out the children, and every resize lays them out again. RenderWindow paints
 * the title band, the title text and two separating lines over the skin image.
 */
#include "CInfoPopupDlg.h"

#include <QPainter>

#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "CSkinTextEdit.h"
#include "IMainWindowHost.h"

namespace {
constexpr int kTemplateId = 248;
}

CInfoPopupDlg::CInfoPopupDlg(QWidget* parent) : CSkinDlg(0, kTemplateId, parent) {
    resize(300, 140);
    m_btnClose = new CSkinBtn(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    m_editText = new CSkinTextEdit(this);
    m_editText->setObjectName(QStringLiteral("editText"));
    // An explanation to read, not to change; it wraps inside the popup.
    m_editText->setReadOnly(true);
    m_editText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

CInfoPopupDlg::~CInfoPopupDlg() { OnDestroy(); }

void CInfoPopupDlg::SetContent(int left, int top, int right, int bottom, const QString& title,
                               const QString& text) {
    // Edges become a size: (100, 200, 400, 340) gives 300 × 140 at (100, 200).
    m_rcWindow = QRect(left, top, right - left, bottom - top);
    m_strTitle = title;
    m_strText = text;
}

bool CInfoPopupDlg::OnInitDialog() {
    // An empty or inverted rectangle keeps the 300 × 140 size set in the constructor.
    if (m_rcWindow.isValid()) setGeometry(m_rcWindow);
    CSkinDlg::OnInitDialog();
    m_editText->setFont(HostFont(IMainWindowHost::FontSong13));
    m_editText->SetValueText(m_strText);
    m_btnClose->SetBitmaps(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\new\\close_normal.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\new\\close_on.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\new\\close_press.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\new\\close_disable.bmp")));
    LayoutChildren();
    return true;
}

void CInfoPopupDlg::LayoutChildren() {
    const int R = width(), B = height();
    // QRect(QPoint, QPoint) includes its far corner, hence the −1s. The text box fills the area
    // below the title band with 3-pixel sides and a 5-pixel bottom margin. The close button is 16
    // × 16; at width 300 it spans x 282 to 297 and y 3 to 18.
    m_editText->setGeometry(QRect(QPoint(3, 25), QPoint(R - 3 - 1, B - 5 - 1)));
    m_btnClose->setGeometry(QRect(QPoint(R - 18, 3), QPoint(R - 2 - 1, 19 - 1)));
}

void CInfoPopupDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    LayoutChildren();
}

QImage CInfoPopupDlg::RenderWindow(qreal ratio) const {
    QImage image = RenderSkin(ratio);
    // Without a skin image there is nothing to draw on, so the null image goes back as it is.
    if (image.isNull()) return image;
    const int W = width(), R = width();
    QPainter p(&image);
    // The grey band stops 18 pixels short of the right edge, leaving the close button's corner
    // uncovered.
    p.fillRect(QRect(1, 1, W - 19, 20), CSkinDraw::FromColorRef(0xE4E4E4));
    const QFont bold = HostFont(IMainWindowHost::FontSong13Bold);
    p.setFont(bold);
    p.setPen(Qt::black);
    // The title width is kept at 1 or more, even in a very narrow window.
    p.drawText(QRect(5, 5, qMax(1, W - 28), QFontMetrics(bold).height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_strTitle);
    p.setPen(QPen(CSkinDraw::FromColorRef(0x646464), 1));
    CSkinCanvas::HairLine(&p, 0, 22, W - 1, 22);
    CSkinCanvas::HairLine(&p, R - 1, 3, R - 1, 25);
    // Painting has to end before the image is returned.
    p.end();
    return image;
}
