/*
 * Draws a 191 x 150 grid of 228 cells (a grey column plus the 6 x 6 x 6 cube) above a band that
 * previews the colour under the mouse. Cell numbers, colours and rectangles are pure functions of
 * the layout, so hit-testing, painting and picking agree. A pick runs PressAt, then TrackAt on
 * each move, then ReleaseAt, which hands m_crCurrent to the button. The button also makes these
 * calls itself during a drag that began on it.
 */
#include "CColorPaletteWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "CColorPickerBtn.h"
#include "CSkinDraw.h"

namespace {

// The six channel values of the cube; every cube cell indexes this table once for each channel.
constexpr int kLevels[6] = {0, 51, 102, 153, 204, 255};
constexpr int kColumns = 19;  // the grey column and 18 cube columns
constexpr int kRows = 12;

}  // namespace

CColorPaletteWnd::CColorPaletteWnd(CColorPickerBtn* button)
    : CFocuslessPopup(button), m_pButton(button), m_font(CSkinDraw::SkinFont(12)) {
    SetKeyboardOwner(button);
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Palatte"));
}

CColorPaletteWnd::~CColorPaletteWnd() = default;

void CColorPaletteWnd::SetStartColor(const QColor& colour) {
    m_crCurrent = m_crStart = colour;
    update();
}

// Cells are 10 pixels apart with 9-pixel bodies, so (25, 13) is column 2, row 1, cell 1 x 19 + 2 =
// 21. Any x of 190 or more falls past the last column.
int CColorPaletteWnd::CellAt(const QPoint& p) {
    if (p.x() < 0 || p.y() < 0 || p.y() >= kGridHeight) return -1;
    // The grid lines lie on every tenth pixel; they belong to no cell.
    if (p.x() % 10 == 9 || p.y() % 10 == 9) return -1;
    const int column = p.x() / 10, row = p.y() / 10;
    if (column >= kColumns || row >= kRows) return -1;
    return row * kColumns + column;
}

QColor CColorPaletteWnd::CellColor(int cell) {
    if (cell < 0 || cell >= kRows * kColumns) return QColor();
    const int row = cell / kColumns, column = cell % kColumns;
    if (column == 0) {
        // Greys step down from 255 by 23 per row (row 9 is 48), then 23 and 0 in the last two
        // rows.
        const int grey = row < 10 ? 255 - 23 * row : (row == 10 ? 23 : 0);
        return QColor(grey, grey, grey);
    }
    // The 18 cube columns and two six-row blocks give the red index as block x 3 + k / 6, green as
    // k % 6 and blue as the row in its block. Cell 227 (row 11, column 18) has k 17 and block 1,
    // so it is white.
    const int k = column - 1, block = row / 6, i = row % 6;
    return QColor(kLevels[block * 3 + k / 6], kLevels[k % 6], kLevels[i]);
}

QRect CColorPaletteWnd::CellRect(int cell) {
    if (cell < 0 || cell >= kRows * kColumns) return QRect();
    return QRect((cell % kColumns) * 10, (cell / kColumns) * 10, 9, 9);
}

// Keeps the starting point so that TrackAt can tell a drag from a click.
void CColorPaletteWnd::PressAt(const QPoint& global) {
    m_ptPress = global;
    m_bMoved = false;
    update();
}

void CColorPaletteWnd::TrackAt(const QPoint& global) {
    if (global != m_ptPress) m_bMoved = true;
    const QPoint local = mapFromGlobal(global);
    const int cell = rect().contains(local) ? CellAt(local) : -1;
    // Off the cells the preview falls back to the start colour rather than keeping the last cell.
    m_crCurrent = cell >= 0 ? CellColor(cell) : m_crStart;
    if (cell != m_nHovered) m_nHovered = cell;
    update();
}

bool CColorPaletteWnd::ReleaseAt(const QPoint& global) {
    // Tracking first makes the delivered colour that of the release point.
    TrackAt(global);
    if (!m_bMoved && global != m_ptPress) return false;
    if (m_pButton) m_pButton->OnPaletteColor(m_crCurrent);
    return true;
}

void CColorPaletteWnd::mousePressEvent(QMouseEvent* event) {
    PressAt(event->globalPosition().toPoint());
    event->accept();
}

void CColorPaletteWnd::mouseMoveEvent(QMouseEvent* event) {
    TrackAt(event->globalPosition().toPoint());
    if (m_pButton) m_pButton->update();
}

void CColorPaletteWnd::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) ReleaseAt(event->globalPosition().toPoint());
}

void CColorPaletteWnd::leaveEvent(QEvent* event) {
    m_nHovered = -1;
    m_crCurrent = m_crStart;
    update();
    CFocuslessPopup::leaveEvent(event);
}

void CColorPaletteWnd::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // Grid lines between the cells, then the cells.
    p.fillRect(QRect(0, 0, kWidth, kGridHeight), QColor(0x30, 0x30, 0x30));
    for (int cell = 0; cell < kRows * kColumns; ++cell) p.fillRect(CellRect(cell), CellColor(cell));
    if (m_nHovered >= 0) {
        // Grown by one pixel and then stroked, the white frame lies on the grid lines around the
        // hovered cell.
        const QRect r = CellRect(m_nHovered).adjusted(-1, -1, 1, 1);
        p.setPen(Qt::white);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    const QRect band(0, kGridHeight, kWidth, kHeight - kGridHeight);
    p.fillRect(band, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0xB2, 0xB2, 0xB2));
    p.drawRect(QRect(4, 124, 37, 20));
    p.fillRect(QRect(5, 125, 35, 18), m_crCurrent);
    p.setFont(m_font);
    p.setPen(QColor(0x32, 0x32, 0x32));
    p.drawText(QRect(80, 122, kWidth - 84, 26), Qt::AlignLeft | Qt::AlignVCenter,
               CColorPickerBtn::ColorText(m_crCurrent));
    p.setPen(QColor(0x8F, 0xA8, 0xC6));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
