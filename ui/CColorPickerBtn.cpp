/*
 * Shows a colour swatch and drives a CColorPaletteWnd that is made on the first open and reused
 * after that. While the palette is open, the button filters application events so that a press
 * elsewhere closes it. It also forwards its own press, drag and release, so that one
 * press-drag-release gesture picks a colour. The palette answers through OnPaletteColor, which
 * closes it. A new colour then goes through SetColor, which updates the mirror widget and emits
 * ColorChanged.
 */
#include "CColorPickerBtn.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "CColorPaletteWnd.h"

CColorPickerBtn::CColorPickerBtn(QWidget* parent)
    : QAbstractButton(parent), m_crColor(QColor(0xF0, 0xF0, 0xF0)) {
    setFocusPolicy(Qt::StrongFocus);
}

// Removes the application-wide filter in case the button is destroyed while the palette is still
// open.
CColorPickerBtn::~CColorPickerBtn() { qApp->removeEventFilter(this); }

void CColorPickerBtn::SetTextWnd(QWidget* widget) { m_pTextWnd = widget; }

QString CColorPickerBtn::ColorText(const QColor& c) {
    return QString::asprintf("#%02X%02X%02X", c.red(), c.green(), c.blue());
}

void CColorPickerBtn::SetColor(const QColor& colour) {
    m_crColor = colour;
    if (m_pTextWnd) {
        // A QLineEdit gets setText; any other widget gets its "text" property set, which covers a
        // QLabel.
        if (auto* edit = qobject_cast<QLineEdit*>(m_pTextWnd.data()))
            edit->setText(GetColorText());
        else
            m_pTextWnd->setProperty("text", GetColorText());
    }
    update();
    emit ColorChanged(colour);
}

bool CColorPickerBtn::OpenPalette() {
    if (m_bPaletteOpen) return true;
    if (!m_pPalette) m_pPalette = new CColorPaletteWnd(this);
    const QRect button(mapToGlobal(QPoint(0, 0)), size());
    const QScreen* screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int w = CColorPaletteWnd::kWidth, h = CColorPaletteWnd::kHeight;
    // Clamped to the available area: with an area ending at x 1919, a button at x 1800 puts the
    // palette at 1729.
    const int left = qBound(area.left(), button.left(), area.right() + 1 - w);
    int top = button.bottom();
    // Without room below, the palette opens above the button, still on the screen.
    if (top + h > area.bottom() + 1) top = qMax(area.top(), button.top() - h);
    m_pPalette->move(left, top);
    m_pPalette->SetStartColor(m_crColor);
    m_pPalette->show();
    m_bPaletteOpen = true;
    qApp->installEventFilter(this);
    update();
    return true;
}

void CColorPickerBtn::ClosePalette() {
    if (!m_bPaletteOpen) return;
    qApp->removeEventFilter(this);
    m_pPalette->hide();
    m_bPaletteOpen = false;
    // Clearing the drag keeps a later release on the button from being forwarded to the hidden
    // palette.
    m_bDragging = false;
    update();
}

void CColorPickerBtn::OpenColorDialog() {
    ClosePalette();
    const QColor chosen = QColorDialog::getColor(m_crColor, this);
    if (chosen.isValid()) SetColor(chosen);
}

void CColorPickerBtn::OnPaletteColor(const QColor& colour) {
    ClosePalette();
    // An unchanged colour only repaints, so ColorChanged is not emitted.
    if (colour == m_crColor)
        update();
    else
        SetColor(colour);
}

void CColorPickerBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A second press on the button closes the palette, because the event filter leaves presses on
    // the button alone.
    if (m_bPaletteOpen) {
        ClosePalette();
        return;
    }
    if (!OpenPalette()) return;
    m_bDragging = true;
    m_pPalette->PressAt(event->globalPosition().toPoint());
}

void CColorPickerBtn::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging && m_bPaletteOpen) m_pPalette->TrackAt(event->globalPosition().toPoint());
}

void CColorPickerBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bDragging || !m_bPaletteOpen || event->button() != Qt::LeftButton) return;
    m_bDragging = false;
    const QPoint global = event->globalPosition().toPoint();
    // A plain click leaves the palette open for a second click on a cell.
    m_pPalette->TrackAt(global);
    // HasMoved is true once any tracked point differed from the press point, so only a real drag
    // picks a colour on release.
    if (m_pPalette->HasMoved()) m_pPalette->ReleaseAt(global);
}

void CColorPickerBtn::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_bPaletteOpen) {
        ClosePalette();
        return;
    }
    // Space and Down open the palette and are consumed. Other keys, including Esc with no palette
    // open, go to QAbstractButton.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Down) && !m_bPaletteOpen) {
        OpenPalette();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool CColorPickerBtn::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && m_bPaletteOpen) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool inPalette = m_pPalette->frameGeometry().contains(global);
        // Because the base result is returned, the press that closes the palette still reaches the
        // widget it was aimed at.
        const bool inButton = rect().contains(mapFromGlobal(global));
        if (!inPalette && !inButton) ClosePalette();
    }
    return QAbstractButton::eventFilter(watched, event);
}

void CColorPickerBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    const QColor face(0xF0, 0xF0, 0xF0);
    p.fillRect(r, face);
    // A raised border, or a sunken one while the palette is open.
    const QColor light = Qt::white, dark(0x8A, 0x8A, 0x8A);
    p.setPen(m_bPaletteOpen ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(m_bPaletteOpen ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    if (hasFocus()) {
        p.setPen(QColor(0x57, 0xC7, 0xFF));
        p.drawRect(r.adjusted(1, 1, -2, -2));
    }
    // The swatch is inset with a sunken edge, dark at the top-left and light at the bottom-right,
    // the reverse of the raised button border.
    const QRect swatch = r.adjusted(3, 3, -4, -4);
    p.fillRect(swatch, m_crColor);
    p.setPen(dark);
    p.drawLine(swatch.topLeft(), swatch.topRight());
    p.drawLine(swatch.topLeft(), swatch.bottomLeft());
    p.setPen(light);
    p.drawLine(swatch.bottomLeft(), swatch.bottomRight());
    p.drawLine(swatch.topRight(), swatch.bottomRight());
    // The notch at the bottom-right with its small down-arrow.
    const QRect notch(swatch.right() - 6, swatch.bottom() - 4, 7, 5);
    p.fillRect(notch, face);
    p.setPen(Qt::black);
    const int x = notch.left() + 1, y = notch.top() + 1;
    p.drawLine(x, y, x + 4, y);
    p.drawLine(x + 1, y + 1, x + 3, y + 1);
    p.drawPoint(x + 2, y + 2);
}
