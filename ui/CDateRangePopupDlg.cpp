#include "CDateRangePopupDlg.h"

#include <QDateEdit>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "CSkinDraw.h"
#include "CClock.h"
#include "IMainWindowHost.h"

namespace {

constexpr int kMargin = 4;
constexpr int kLabelWidth = 20;

QString DashText(const QDate& d) {
    return QString::asprintf("%d-%02d-%02d", d.year(), d.month(), d.day());
}

}  // namespace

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
    resize(240, m_dtpStart->sizeHint().height() + 2 * kMargin);
    return true;
}

void CDateRangePopupDlg::ShowUnder(QWidget* anchor) {
    m_pAnchor = anchor;
    if (anchor) {
        const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // As wide as the anchor plus 90, and never narrower than two readable pickers.
        const int pickerWidth = m_dtpStart->sizeHint().width();
        const int w = qMax(a.width() + 90, 2 * pickerWidth + kLabelWidth + 2 * kMargin);
        const int h = m_dtpStart->sizeHint().height() + 2 * kMargin;
        QRect r(a.left() - 5, a.top() + a.height(), w, h);
        if (QScreen* screen = anchor->screen()) {
            const QRect avail = screen->availableGeometry();
            if (r.bottom() > avail.bottom()) r.moveBottom(a.top() - 1);
            r.moveLeft(qBound(avail.left(), r.left(), qMax(avail.left(), avail.right() - w)));
        }
        setGeometry(r);
    }
    show();
}

void CDateRangePopupDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ArrangeControls();
}

void CDateRangePopupDlg::ArrangeControls() {
    // The two pickers share the width the popup really has.
    const int inner = width() - 2 * kMargin;
    const int pickerWidth = qMax(0, (inner - kLabelWidth) / 2);
    const int h = height() - 2 * kMargin;
    m_dtpStart->setGeometry(kMargin, kMargin, pickerWidth, h);
    m_lblTo->setGeometry(kMargin + pickerWidth, kMargin, kLabelWidth, h);
    m_dtpEnd->setGeometry(kMargin + pickerWidth + kLabelWidth, kMargin,
                          inner - pickerWidth - kLabelWidth, h);
}

void CDateRangePopupDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), CSkinDraw::FromColorRef(0xFAFAFA));
    p.setPen(CSkinDraw::FromColorRef(0xB2B2B2));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CDateRangePopupDlg::OnDateTimeChange() {
    m_tmStart = m_dtpStart->date();
    m_tmEnd = m_dtpEnd->date();
    emit RangeChanged(DashText(m_tmStart), DashText(m_tmEnd));
}
