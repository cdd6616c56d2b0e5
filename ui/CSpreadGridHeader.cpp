/*
 * Paints the horizontal header itself, while QHeaderView keeps the section widths and the resizing
 * of columns. paintEvent stacks the model's header rows from the top and draws each header span
 * once, as a raised cell. The model supplies the row count, heights, spans, texts, colours and
 * fonts, and every headerDataChanged it emits repaints the viewport. HeightsChanged must be called
 * after header rows or heights change, so the fixed widget height follows HeaderTotalHeight; a
 * total of zero hides the header. The colours set by SetColors are defaults that per-cell header
 * colours override.
 */
#include "CSpreadGridHeader.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>

#include "CSkinCanvas.h"
#include "CSpreadGridModel.h"

CSpreadGridHeader::CSpreadGridHeader(CSpreadGridModel* model, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_model(model) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
    // A minimum section size of 0 lets a column close to zero width. SpanRect then skips it.
    setMinimumSectionSize(0);
    setDefaultSectionSize(64);
    setStretchLastSection(false);
    setFocusPolicy(Qt::NoFocus);
    // Any header change from the model repaints everything, whatever range it names.
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { viewport()->update(); });
}

void CSpreadGridHeader::SetColors(const QColor& back, const QColor& text, const QColor& dark,
                                  const QColor& light) {
    m_back = back;
    m_text = text;
    m_dark = dark;
    m_light = light;
    viewport()->update();
}

// Must run after header rows or their heights change. Otherwise the fixed height keeps its old
// value.
void CSpreadGridHeader::HeightsChanged() {
    const int h = m_model->HeaderTotalHeight();
    setFixedHeight(h);
    setVisible(h > 0);
    updateGeometry();
    viewport()->update();
}

QSize CSpreadGridHeader::sizeHint() const {
    return QSize(QHeaderView::sizeHint().width(), m_model->HeaderTotalHeight());
}

// Horizontally, the span runs from its first to its last column that is visible and wider than
// zero. For example, a span over columns 2–4 with column 3 hidden runs from column 2's position to
// the end of column 4. This relies on visual order matching logical order, which holds because
// sections cannot be moved. Vertically, the top is the sum of the heights of the header rows
// above, and the height is the sum over the span's rows. An empty rect means nothing is visible.
QRect CSpreadGridHeader::SpanRect(int col, int row, int cols, int rows) const {
    int left = -1, right = -1;
    for (int c = col; c < col + cols && c < count(); ++c) {
        if (isSectionHidden(c) || sectionSize(c) <= 0) continue;
        const int x = sectionViewportPosition(c);
        if (left < 0) left = x;
        right = x + sectionSize(c);
    }
    if (left < 0) return QRect();
    int top = 0;
    for (int i = 0; i < row; ++i) top += m_model->HeaderHeight(i);
    int height = 0;
    for (int i = row; i < row + rows; ++i) height += m_model->HeaderHeight(i);
    if (height <= 0) return QRect();
    return QRect(left, top, right - left, height);
}

QRect CSpreadGridHeader::CellRect(int col, int index) const {
    const CSpreadGridModel::Span s = m_model->HeaderSpanAt(col, index);
    return SpanRect(s.col, s.row, s.cols, s.rows);
}

void CSpreadGridHeader::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    // The whole damaged area is filled with the default back first, so area that no cell covers is
    // painted too.
    p.fillRect(event->rect(), m_back);
    const int rows = m_model->HeaderRows();
    if (rows == 0 || count() == 0) return;
    // visualIndexAt returns -1 outside the sections. A missing first index starts at 0, and a
    // missing last one runs to the final section.
    int first = visualIndexAt(event->rect().left());
    int last = visualIndexAt(event->rect().right());
    if (first < 0) first = 0;
    if (last < 0) last = count() - 1;
    // A span drawn once even when several of its cells are in the damaged area.
    QSet<quint64> drawn;
    for (int index = 0; index < rows; ++index) {
        for (int v = first; v <= last; ++v) {
            const int col = logicalIndex(v);
            const CSpreadGridModel::Span s = m_model->HeaderSpanAt(col, index);
            // Spans are identified by their anchor cell, so a span three columns wide is met three
            // times but drawn once.
            const quint64 key = (quint64(quint32(s.row)) << 32) | quint32(s.col);
            if (drawn.contains(key)) continue;
            drawn.insert(key);
            const QRect r = SpanRect(s.col, s.row, s.cols, s.rows);
            if (r.isEmpty() || !r.intersects(event->rect())) continue;
            PaintCell(p, r, s.col, s.row);
        }
    }
    // The line under the header closes it against the first data row.
    const int bottom = m_model->HeaderTotalHeight() - 1;
    p.setPen(m_dark);
    CSkinCanvas::HairLine(&p, event->rect().left(), bottom, event->rect().right(), bottom);
}

void CSpreadGridHeader::PaintCell(QPainter& p, const QRect& r, int col, int index) const {
    QColor back = m_back;
    QColor text = m_text;
    // Per-cell colours replace both the default back and text colours.
    if (const auto c = m_model->HeaderColors(col, index)) {
        back = CSpreadGridModel::ToColor(c->back);
        text = CSpreadGridModel::ToColor(c->fore);
    }
    p.fillRect(r, back);
    // A light edge above and left, the dark one below and right, as a raised header reads.
    if (m_light != back) {
        p.setPen(m_light);
        CSkinCanvas::HairLine(&p, r.left(), r.top(), r.right() - 1, r.top());
        CSkinCanvas::HairLine(&p, r.left(), r.top(), r.left(), r.bottom() - 1);
    }
    p.setPen(m_dark);
    CSkinCanvas::HairLine(&p, r.right(), r.top(), r.right(), r.bottom());
    CSkinCanvas::HairLine(&p, r.left(), r.bottom(), r.right(), r.bottom());

    const QString caption = m_model->HeaderText(col, index);
    if (caption.isEmpty()) return;
    // Without a font set for this cell, the header widget's own font is used.
    const QFont font = m_model->HeaderFont(col, index).value_or(this->font());
    p.setFont(font);
    p.setPen(text);
    // Captions are inset 3 px on the left, 4 px on the right and 1 px at the bottom, and elided to
    // fit.
    const QRect textRect = r.adjusted(3, 0, -4, -1);
    const QString shown = QFontMetrics(font).elidedText(caption, Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// The double click is accepted and not passed to QHeaderView, so the base class's double-click
// handling never runs.
void CSpreadGridHeader::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
