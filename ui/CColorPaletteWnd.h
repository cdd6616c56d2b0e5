#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>

#include "CFocuslessPopup.h"

class CColorPickerBtn;

// The palette popup of the colour-picker button: a column of greys and the 216 colours of the
// six-level cube in 9 x 9 cells, and a band below with a swatch of the colour under the mouse
// and its "#RRGGBB" text. Colours come from the cells themselves, never from screen pixels.
class CColorPaletteWnd : public CFocuslessPopup {
    Q_OBJECT
public:
    static constexpr int kWidth = 191;
    static constexpr int kHeight = 150;
    static constexpr int kGridHeight = 120;

    explicit CColorPaletteWnd(CColorPickerBtn* button);
    ~CColorPaletteWnd() override;

    // Current and starting colour.
    void SetStartColor(const QColor& colour);
    QColor GetCurrentColor() const { return m_crCurrent; }
    int GetHoveredCell() const { return m_nHovered; }
    // The cell at a point of the palette (row x 19 + column), or -1.
    static int CellAt(const QPoint& local);
    // A cell's colour (invalid for -1) and its rectangle.
    static QColor CellColor(int cell);
    static QRect CellRect(int cell);

    // The mouse at a screen point: a press starts a pick, moves follow it, a release ends it.
    void PressAt(const QPoint& global);
    void TrackAt(const QPoint& global);
    // Delivers the colour when the mouse moved since the press or was released where it was
    // pressed; returns whether it did.
    bool ReleaseAt(const QPoint& global);
    bool HasMoved() const { return m_bMoved; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CColorPickerBtn* m_pButton;
    QColor m_crCurrent;
    QColor m_crStart;
    QPoint m_ptPress;
    bool m_bMoved = false;
    int m_nHovered = -1;
    QFont m_font;
};
