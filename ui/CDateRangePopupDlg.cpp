/*
 * Shows a frameless Qt popup holding two QDateEdit pickers joined by a label, for picking a start
 * and an end date. The constructor builds the children and runs OnInitDialog. That sets the
 * pickers to the first of today's month and to today, and only then connects them, so RangeChanged
 * reports later changes with both dates as "yyyy-MM-dd" texts. ShowUnder places the popup below an
 * anchor. Each resize lays the three children out in a row and reshapes the rounded mask, and each
 * paint draws the frame picture.
 */
#include "CDateRangePopupDlg.h"

#include <QDateEdit>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "CClock.h"
#include "CSkinCanvas.h"
#include "CSkinShape.h"
#include "IMainWindowHost.h"

namespace {

// The corner radius of the frame pieces.
constexpr int kCornerRadius = 4;
const quint32 kLineColor = 0xB2B2B2;

QString DashText(const QDate& d) {
    return QString::asprintf("%d-%02d-%02d", d.year(), d.month(), d.day());
}

}  // namespace

// The Qt::Popup flag makes the dialog close when a click lands outside it.
CDateRangePopupDlg::CDateRangePopupDlg(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint) {
    m_dtpStart = new QDateEdit(this);
    m_lblTo = new QLabel(QStringLiteral("至"), this);
    m_dtpEnd = new QDateEdit(this);
    m_lblTo->setAlignment(Qt::AlignCenter);
    OnInitDialog();
}

CDateRangePopupDlg::~CDateRangePopupDlg() = default;

bool CDateRangePopupDlg::OnInitDialog() {
    CSkinDraw::LoadPopupFrame(m_hFrame);
    const QFont font = HostFont(IMainWindowHost::FontSong12b);
    for (QDateEdit* picker : {m_dtpStart, m_dtpEnd}) {
        picker->setFont(font);
        // A Qt popup of its own: opening it keeps this popup open, as it is nested in it.
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_lblTo->setFont(font);
    const QDate today = CClock::Today();
    m_tmStart = QDate(today.year(), today.month(), 1);
    m_tmEnd = today;
    m_dtpStart->setDate(m_tmStart);
    m_dtpEnd->setDate(m_tmEnd);
    // Connected after the first values are in, so only the user's changes are reported.
    for (QDateEdit* picker : {m_dtpStart, m_dtpEnd})
        connect(picker, &QDateEdit::dateChanged, this, &CDateRangePopupDlg::OnDateTimeChange);
    // The width fits both pickers and the label side by side.
    resize(2 * kPickerWidth + kLabelWidth, kHeight);
    return true;
}

void CDateRangePopupDlg::ShowUnder(QWidget* anchor) {
    m_pAnchor = anchor;
    if (anchor) {
        const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // A narrow anchor still gets both pickers whole.
        const int w = qMax(a.width() + 90, 2 * kPickerWidth + kLabelWidth);
        QRect r(a.left() - 5, a.top() + a.height(), w, kHeight);
        if (QScreen* screen = anchor->screen()) {
            const QRect avail = screen->availableGeometry();
            // A popup that would pass the screen's bottom is moved above the anchor. The left edge
            // is then kept on screen, pinned to the screen's left edge when the popup is wider
            // than the screen.
            if (r.bottom() > avail.bottom()) r.moveBottom(a.top() - 1);
            r.moveLeft(qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() - w)));
        }
        // Without an anchor the last geometry is kept.
        setGeometry(r);
    }
    show();
}

void CDateRangePopupDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ArrangeControls();
    // The mask is rebuilt from the new size, so the corners stay rounded at any size.
    CSkinShape::ApplyMask(this, CSkinShape::RoundedRegion(size(), kCornerRadius));
}

void CDateRangePopupDlg::ArrangeControls() {
    m_dtpStart->setGeometry(0, 0, kPickerWidth, kHeight - 1);
    m_lblTo->setGeometry(kPickerWidth, 0, kLabelWidth, kHeight - 1);
    m_dtpEnd->setGeometry(kPickerWidth + kLabelWidth, 0, kPickerWidth, kHeight - 1);
}

QImage CDateRangePopupDlg::RenderPicture(qreal ratio) const {
    QImage image = CSkinCanvas::Create(size(), ratio, CSkinDraw::FromColorRef(0xFAFAFA));
    if (image.isNull()) return image;
    QPainter p(&image);
    CSkinDraw::DrawPopupFrame(&p, m_hFrame, width(), height());
    p.setPen(QPen(CSkinDraw::FromColorRef(kLineColor), 1));
    CSkinCanvas::HairLine(&p, 1, height() - 46, width() - 2, height() - 46);
    return image;
}

// The picture is rendered afresh at the widget's device ratio on each paint.
void CDateRangePopupDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    CSkinCanvas::Show(&p, this, RenderPicture(CSkinCanvas::RatioOf(this)));
}

void CDateRangePopupDlg::OnDateTimeChange() {
    // Both dates are read and sent together, whichever picker changed. They go out as the pickers
    // hold them, even when the start is after the end.
    m_tmStart = m_dtpStart->date();
    m_tmEnd = m_dtpEnd->date();
    emit RangeChanged(DashText(m_tmStart), DashText(m_tmEnd));
}
