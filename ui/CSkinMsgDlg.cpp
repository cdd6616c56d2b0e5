#include "CSkinMsgDlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "ProductTitle.h"

namespace {
constexpr int kTemplateId = 212;

// Lays the text out wrapped to the width (at word boundaries, or anywhere for a word longer
// than a line) and answers its height.
int LayoutWrapped(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return qCeil(y);
}

// Callers break lines with "\r\n"; the layout breaks at line separators.
QString WithLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}
}  // namespace

CSkinMsgDlg::CSkinMsgDlg(QWidget* parent) : CSkinDlg(1, kTemplateId, parent) {
    resize(DialogUnits(187, 102));
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_btnCancel = new CImageTextBtn(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnClose = new CSkinBtn(this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    setTabOrder(m_btnOK, m_btnCancel);
    setTabOrder(m_btnCancel, m_btnClose);
    connect(m_btnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_btnClose, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

CSkinMsgDlg::~CSkinMsgDlg() = default;

QString CSkinMsgDlg::IconFileFor(int iconFlag) {
    switch (iconFlag) {
        case 0:
        case 0x60:
            return QStringLiteral("\\picfile\\SourceFile\\info.bmp");
        case 0x10:
            return QStringLiteral("\\picfile\\SourceFile\\pass.bmp");
        case 0x20:
            return QStringLiteral("\\picfile\\SourceFile\\question.bmp");
        case 0x30:
        case 0x40:
            return QStringLiteral("\\picfile\\SourceFile\\warning.bmp");
        default:
            return QString();
    }
}

void CSkinMsgDlg::SetContent(const QString& /*caption*/, const QString& text, int iconFlag,
                             int buttonType, const QString& button1, const QString& button2,
                             int timeoutMs) {
    m_strText = text;
    m_nButtonType = buttonType;
    m_strButton1 = button1;
    m_strButton2 = button2;
    m_nTimeout = timeoutMs;
    const QString icon = IconFileFor(iconFlag);
    m_hIcon = icon.isEmpty() ? QPixmap() : CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath(icon));
}

bool CSkinMsgDlg::OnInitDialog() {
    CSkinDlg::OnInitDialog();
    m_strTitle = ProductTitle() + QStringLiteral("提示");
    setWindowTitle(m_strTitle);
    m_hLogo =
        CSkinDraw::LoadImageBitmap(CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Big.bmp")));
    m_btnClose->SetCloseBitmaps();
    SetupButtons();
    const bool timed = m_nTimeout > 0;
    m_btnOK->setEnabled(!timed);
    m_btnCancel->setEnabled(!timed);
    if (timed) m_timer.start(m_nTimeout);
    FitText();
    // Centred on the screen, not on the parent.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->geometry().center() - rect().center());
    LayoutButtons();
    // The first usable tab stop takes the focus.
    for (QWidget* w : {static_cast<QWidget*>(m_btnOK), static_cast<QWidget*>(m_btnCancel),
                       static_cast<QWidget*>(m_btnClose)}) {
        if (!w->isHidden() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void CSkinMsgDlg::SetupButtons() {
    m_btnOK->setVisible(true);
    m_btnCancel->setVisible(true);
    switch (m_nButtonType) {
        case ButtonsOk:
            m_btnOK->setVisible(false);
            m_btnCancel->setText(QStringLiteral("确 定"));
            break;
        case ButtonsOkCancel:
            m_btnOK->setText(QStringLiteral("确 定"));
            m_btnCancel->setText(QStringLiteral("取 消"));
            break;
        case ButtonsYesNo:
            m_btnOK->setText(QStringLiteral("是"));
            m_btnCancel->setText(QStringLiteral("否"));
            break;
        case ButtonsCustom:
            m_btnOK->setText(m_strButton1);
            m_btnCancel->setText(m_strButton2);
            m_btnCancel->setVisible(!m_strButton2.isEmpty());
            break;
        default:
            m_btnOK->setText(QStringLiteral("确定"));
            m_btnCancel->setText(QStringLiteral("取消"));
            break;
    }
}

void CSkinMsgDlg::LayoutButtons() {
    const int W = width(), H = height();
    int w1 = 75, w2 = 75;
    if (m_nButtonType == ButtonsCustom) {
        // Measured in the dialog's own font, 16 pixels high, wider than the buttons' 12-pixel
        // captions: a caption keeps room on both sides instead of touching the frame.
        const QFontMetrics fm(CSkinDraw::SkinFont(16));
        w1 = fm.horizontalAdvance(m_strButton1) + 10;
        w2 = fm.horizontalAdvance(m_strButton2) + 10;
    }
    const int bottom = H - 3, top = bottom - 26;
    const QRect rc2(QPoint(W - 10 - w2, top), QPoint(W - 10 - 1, bottom - 1));
    const QRect rc1(QPoint(rc2.left() - 10 - w1, top), QPoint(rc2.left() - 10 - 1, bottom - 1));
    m_btnCancel->setGeometry(rc2);
    m_btnOK->setGeometry(rc1);
    m_btnClose->setGeometry(W - 29, 1, 28, 21);
    m_btnOK->raise();
    m_btnCancel->raise();
}

void CSkinMsgDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    LayoutButtons();
}

QFont CSkinMsgDlg::TextFont() const { return CSkinDraw::SkinFont(13); }

QRect CSkinMsgDlg::TextArea(const QSize& size) const {
    const int left = m_hIcon.isNull() ? 15 : 90;
    QRect box(QPoint(left, 39), QPoint(size.width() - 5 - 1, size.height() - 47 - 1));
    return box.adjusted(2, 2, -2, -2);
}

int CSkinMsgDlg::TextHeight(int width) const {
    QTextLayout layout(WithLineSeparators(m_strText), TextFont());
    return LayoutWrapped(layout, width);
}

void CSkinMsgDlg::FitText() {
    // A text longer than the box has room for widens the box, then makes it taller, up to
    // most of the screen: cut off, it would hide what the user is asked to do.
    const auto fits = [this](const QSize& size) {
        const QRect area = TextArea(size);
        return TextHeight(area.width()) <= area.height();
    };
    QSize size = this->size();
    if (fits(size)) return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int widest = qMax(size.width(), qMin(room.width() * 9 / 10, size.width() * 8 / 5));
    const int tallest = qMax(size.height(), room.height() * 9 / 10);
    while (size.width() < widest && !fits(size)) size.setWidth(qMin(widest, size.width() + 20));
    if (!fits(size)) {
        const QRect area = TextArea(size);
        size.setHeight(qMin(tallest, size.height() + TextHeight(area.width()) - area.height()));
    }
    resize(size);
}

QRect CSkinMsgDlg::TextBox() const {
    const int H = height();
    QRect box = TextArea(size());
    const int h = TextHeight(box.width());
    const int shrink = (box.height() - h) / 2;
    box.adjust(0, shrink, 0, -shrink);
    if (box.top() < 30) box.translate(0, 35);
    // A text taller than the box starts at the box's top and is cut at its bottom, rather
    // than running up over the title.
    if (box.top() < 41) box.setTop(41);
    if (box.bottom() + 1 > H - 48) box.setBottom(H - 48 - 1);
    return box;
}

QImage CSkinMsgDlg::RenderWindow(qreal ratio) const {
    const int W = width(), H = height();
    QImage image = CSkinCanvas::Create(size(), ratio, CSkinDraw::KeyColor());
    if (image.isNull()) return image;
    QPainter p(&image);
    p.fillRect(QRect(QPoint(1, 10), QPoint(W - 2, H - 2)), CSkinDraw::FromColorRef(0xFFFCF7));
    DrawFrame(&p);
    p.setFont(TextFont());
    p.setPen(Qt::black);
    if (!m_hLogo.isNull())
        CSkinDraw::DrawAlphaBitmap(&p, m_hLogo, QRect(5, 5, 20, 20), CSkinDraw::KeyColor());
    const QRect titleBox(QPoint(32, 10), QPoint(W - 120 - 1, 30 - 1));
    // Drawn from the top of its box, as a multi-line-capable caption is, which keeps it inside
    // the frame's title band.
    p.drawText(titleBox, Qt::AlignLeft | Qt::AlignTop,
               p.fontMetrics().elidedText(m_strTitle, Qt::ElideRight, titleBox.width()));
    const QRect box = TextBox();
    QTextLayout layout(WithLineSeparators(m_strText), TextFont());
    LayoutWrapped(layout, box.width());
    p.save();
    p.setClipRect(box);
    layout.draw(&p, box.topLeft());
    p.restore();
    if (!m_hIcon.isNull()) {
        const int cx = m_hIcon.width(), cy = m_hIcon.height();
        CSkinDraw::DrawAlphaBitmap(&p, m_hIcon, QRect(20, H / 2 - cy / 2 - 10, cx, cy),
                                   CSkinDraw::KeyColor());
    }
    p.end();
    return image;
}

void CSkinMsgDlg::FreeContentBitmaps() {
    m_hIcon = QPixmap();
    m_hLogo = QPixmap();
}

void CSkinMsgDlg::OnOK() {
    m_timer.stop();
    m_nResult = 1;
    FreeContentBitmaps();
    CSkinDlg::done(QDialog::Accepted);
}

void CSkinMsgDlg::OnCancel() {
    m_timer.stop();
    m_nResult = 2;
    FreeContentBitmaps();
    CSkinDlg::done(QDialog::Rejected);
}

void CSkinMsgDlg::OnCloseButton() {
    m_nResult = 2;
    OnCancel();
}

void CSkinMsgDlg::OnTimer() {
    m_timer.stop();
    OnOK();
}

void CSkinMsgDlg::OnDestroy() { FreeBitmaps(); }
