#pragma once

#include <QColor>
#include <QHeaderView>
#include <QRect>

class CSpreadGridModel;

// The column header of a CSpreadGrid: one or more header rows with cells that span columns and
// rows, painted from the grid model's header texts. Column widths and the user's dragging of
// column borders stay QHeaderView's own.
class CSpreadGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit CSpreadGridHeader(CSpreadGridModel* model, QWidget* parent = nullptr);

    void SetColors(const QColor& back, const QColor& text, const QColor& dark, const QColor& light);
    // Where header cell (col, header-row index) lies in the header's viewport; empty when the
    // column is closed or the header row has no height.
    QRect CellRect(int col, int index) const;
    // Called when the header rows or their heights changed.
    void HeightsChanged();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Widths come from the pages' fractions; a double click on a border must not refit one.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect SpanRect(int col, int row, int cols, int rows) const;
    void PaintCell(QPainter& p, const QRect& r, int col, int index) const;

    CSpreadGridModel* m_model;
    QColor m_back{0xF0, 0xF0, 0xF0};
    QColor m_text{Qt::black};
    QColor m_dark{0xB2, 0xB2, 0xB2};
    QColor m_light{Qt::white};
};
