#include "CSkinMsgDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextLayout>
#include <QWheelEvent>

#include <utility>

#include "CImageTextBtn.h"
#include "CSkinBtn.h"
#include "CSkinCanvas.h"
#include "CSkinDraw.h"
#include "ProductTitle.h"

namespace {
constexpr int kTemplateId = 212;
// The scroll bar of a long text, and its distance from the text.
constexpr int kScrollBarWidth = 10;
constexpr int kScrollBarGap = 4;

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
    // Slim and flat in the box's colours, like the lists' bars. It never takes the focus, so
    // Enter and Esc stay with the buttons; the box passes it the wheel and the keys.
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setObjectName(QStringLiteral("scrollText"));
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    m_pScrollBar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 10px; background: #EEF1F5; margin: 0; border: none;"
        " border-radius: 5px; }"
        "QScrollBar::handle:vertical { background: #C5CFDB; border-radius: 4px;"
        " min-height: 24px; margin: 1px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed"
        " { background: #A9B6C6; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this] { update(); });
    setTabOrder(m_btnOK, m_btnCancel);
    setTabOrder(m_btnCancel, m_btnClose);
    for (QWidget* button : {static_cast<QWidget*>(m_btnOK), static_cast<QWidget*>(m_btnCancel),
                            static_cast<QWidget*>(m_btnClose)})
        button->installEventFilter(this);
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
    m_pScrollBar->setValue(0);
    LayoutScrollBar();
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
    LayoutScrollBar();
}

void CSkinMsgDlg::LayoutScrollBar() {
    const QRect area = TextArea(size());
    const bool scrolls = TextHeight(area.width()) > area.height();
    // Hidden first: the text box leaves the bar its room only while it shows.
    m_pScrollBar->setHidden(!scrolls);
    if (!scrolls) {
        m_pScrollBar->setValue(0);
        return;
    }
    const QRect box = TextBox();
    // Beside the text, stopping short of the frame's 50-pixel bottom band.
    const int bottom = qMin(box.bottom(), height() - 50 - 3);
    m_pScrollBar->setGeometry(box.right() + 1 + kScrollBarGap, box.top(), kScrollBarWidth,
                              bottom - box.top() + 1);
    m_pScrollBar->setRange(0, qMax(0, TextHeight(box.width()) - box.height()));
    m_pScrollBar->setPageStep(box.height());
    m_pScrollBar->setSingleStep(QFontMetrics(TextFont()).lineSpacing());
}

void CSkinMsgDlg::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls a long text wherever the mouse is over the box.
    if (m_pScrollBar->isHidden()) {
        CSkinDlg::wheelEvent(event);
        return;
    }
    QCoreApplication::sendEvent(m_pScrollBar, event);
    event->accept();
}

bool CSkinMsgDlg::ScrollByKey(int key) {
    static const std::pair<int, QAbstractSlider::SliderAction> kScrollKeys[] = {
        {Qt::Key_Up, QAbstractSlider::SliderSingleStepSub},
        {Qt::Key_Down, QAbstractSlider::SliderSingleStepAdd},
        {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
        {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
        {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
        {Qt::Key_End, QAbstractSlider::SliderToMaximum}};
    if (m_pScrollBar->isHidden()) return false;
    for (const auto& [scrollKey, action] : kScrollKeys)
        if (key == scrollKey) {
            m_pScrollBar->triggerAction(action);
            return true;
        }
    return false;
}

void CSkinMsgDlg::keyPressEvent(QKeyEvent* event) {
    if (!ScrollByKey(event->key())) CSkinDlg::keyPressEvent(event);
}

bool CSkinMsgDlg::eventFilter(QObject* watched, QEvent* event) {
    // The buttons would move the focus with Up and Down: over a long text these keys scroll it
    // from whichever button has the focus, which keeps it.
    if (event->type() == QEvent::KeyPress && ScrollByKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return CSkinDlg::eventFilter(watched, event);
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
    // most of the screen, and scrolls beyond that: cut off, it would hide what the user is
    // asked to do.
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
    if (!m_pScrollBar->isHidden()) box.setRight(box.right() - kScrollBarGap - kScrollBarWidth);
    const int h = TextHeight(box.width());
    const int shrink = (box.height() - h) / 2;
    box.adjust(0, shrink, 0, -shrink);
    if (box.top() < 30) box.translate(0, 35);
    // A text taller than the box starts at the box's top and ends at its bottom (where it
    // scrolls), rather than running up over the title.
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
    layout.draw(&p, box.topLeft() - QPoint(0, m_pScrollBar->value()));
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
