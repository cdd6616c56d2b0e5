/*
 * Stores and applies the grid's appearance. Colours, borders and fonts of body cells go into
 * layers held by the model, header cells go through the model's header setters, and settings for
 * the whole grid (selection, tip, header shading, area and scroll-bar colours, cursors, options
 * and mode) live in members that painting and the input code read. Addresses use -1 for a whole
 * column or row, and rows that HeaderIndex maps to a header row are sent to the header widget.
 * CellBack, CellFore and HasOwnBack resolve what a cell shows, letting the active row's selection
 * colours override the layers in modes 2 and 3. Each setter repaints the viewport or the header
 * after changing state.
 */
#include "CSpreadGrid.h"

#include <QLineEdit>
#include <QScrollBar>

#include "CSpreadGridHeader.h"

namespace {

constexpr int kScrollBarSize = 16;  // the width the column fractions leave for the scroll bar

}  // namespace

// The look of the grid: colours, fonts, borders, options and the scroll bars.

bool CSpreadGrid::SetColor(int col, int row, quint32 back, quint32 fore) {
    // For a header row, col -1 spreads the colours over every column from 0 to MaxCols, and the
    // header widget repaints instead of the viewport.
    const int header = m_model->HeaderIndex(row);
    const CSpreadGridModel::Colors colors{back, fore};
    if (header >= 0) {
        const int c1 = col == -1 ? 0 : col, c2 = col == -1 ? m_model->MaxCols() : col;
        for (int c = c1; c <= c2; ++c) m_model->SetHeaderColors(c, header, colors);
        m_header->viewport()->update();
        return true;
    }
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row > m_model->MaxRows()) return false;
    m_model->ColorLayer().Set(col, row, colors);
    viewport()->update();
    return true;
}

bool CSpreadGrid::GetColor(int col, int row, quint32* back, quint32* fore) const {
    const int header = m_model->HeaderIndex(row);
    // Starts from the header colours, which a header cell without colours of its own reports.
    CSpreadGridModel::Colors c{CSpreadGridModel::ToRef(m_headerBack),
                               CSpreadGridModel::ToRef(m_headerText)};
    if (header >= 0) {
        if (const auto h = m_model->HeaderColors(col, header)) c = *h;
    } else if (m_model->IsDataCell(col, row)) {
        c = {CSpreadGridModel::ToRef(CellBack(col, row)),
             CSpreadGridModel::ToRef(CellFore(col, row))};
    } else {
        // Neither a header nor a data cell: the outputs stay untouched.
        return false;
    }
    // Either pointer may be null to fetch only one colour.
    if (back) *back = c.back;
    if (fore) *fore = c.fore;
    return true;
}

bool CSpreadGrid::SetColorRange(int col1, int row1, int col2, int row2, quint32 back,
                                quint32 fore) {
    const CSpreadGridModel::Colors colors{back, fore};
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    auto& layer = m_model->ColorLayer();
    // -1 in either row bound colours whole columns, -1 in either column bound whole rows, and both
    // store the single (-1, -1) entry. Bounds may come in either order and are clamped, columns to
    // 0..MaxCols and rows to 1..MaxRows; example: columns 5 to 2 with rows 0 to 3 set columns 2..5
    // of rows 1..3.
    if (row1 == -1 || row2 == -1) {
        if (col1 == -1 || col2 == -1) {
            layer.Set(-1, -1, colors);
        } else {
            for (int c = qMax(0, qMin(col1, col2)); c <= qMin(qMax(col1, col2), maxCols); ++c)
                layer.Set(c, -1, colors);
        }
    } else if (col1 == -1 || col2 == -1) {
        for (int r = qMax(1, qMin(row1, row2)); r <= qMin(qMax(row1, row2), maxRows); ++r)
            layer.Set(-1, r, colors);
    } else {
        for (int r = qMax(1, qMin(row1, row2)); r <= qMin(qMax(row1, row2), maxRows); ++r)
            for (int c = qMax(0, qMin(col1, col2)); c <= qMin(qMax(col1, col2), maxCols); ++c)
                layer.Set(c, r, colors);
    }
    viewport()->update();
    // True even when clamping leaves nothing to set.
    return true;
}

bool CSpreadGrid::SetBorder(int col, int row, int kinds, int style, quint32 color) {
    // Unlike SetColor and SetFont, row 0 is refused here.
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row == 0 || row > m_model->MaxRows())
        return false;
    auto& layer = m_model->BorderLayer();
    CSpreadGridModel::Borders b;
    // Starts from this address's own borders, else the ones found for the address clamped to
    // column 0 and row 1, else default Borders, so sides left out of kinds keep their current
    // values.
    if (const auto* exact = layer.Exact(col, row))
        b = *exact;
    else if (const auto* inherited = layer.Find(qMax(col, 0), qMax(row, 1)))
        b = *inherited;
    // kinds is a bit mask over the four sides: bit 1 selects index 0, 2 index 1, 4 index 2 and 8
    // index 3; kinds = 5 changes indices 0 and 2.
    static constexpr int kBits[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        if (!(kinds & kBits[i])) continue;
        // style is clamped into the 0..255 byte range.
        b.style[i] = quint8(qBound(0, style, 255));
        b.color[i] = color;
    }
    layer.Set(col, row, b);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetFont(int col, int row, const QFont& font, bool deleteFont) {
    // The grid keeps its own copy of the font, so who deletes the caller's does not matter.
    Q_UNUSED(deleteFont);
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        const int c1 = col == -1 ? 0 : col, c2 = col == -1 ? m_model->MaxCols() : col;
        for (int c = c1; c <= c2; ++c) m_model->SetHeaderFont(c, header, font);
        m_header->viewport()->update();
        return true;
    }
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row > m_model->MaxRows()) return false;
    m_model->FontLayer().Set(col, row, font);
    viewport()->update();
    return true;
}

QFont CSpreadGrid::GetFont(int col, int row) const {
    // The widget font applies when the font layer has no entry for the cell.
    if (const QFont* f = m_model->FontLayer().Find(col, row)) return *f;
    return font();
}

bool CSpreadGrid::SetCursor(int kind, const QCursor& cursor) {
    m_cursors.insert(kind, cursor);
    // Applied at once at the current mouse position, without waiting for the next move.
    UpdateCursorAt(viewport()->mapFromGlobal(QCursor::pos()));
    return true;
}

bool CSpreadGrid::SetBool(int option, bool value) {
    m_bools.insert(option, value);
    return true;
}

// Options never set read as false.
bool CSpreadGrid::GetBool(int option) const { return m_bools.value(option, false); }

bool CSpreadGrid::SetShadowColor(quint32 header, quint32 headerText, quint32 dark, quint32 light) {
    m_headerBack = CSpreadGridModel::ToColor(header);
    m_headerText = CSpreadGridModel::ToColor(headerText);
    m_headerDark = CSpreadGridModel::ToColor(dark);
    m_headerLight = CSpreadGridModel::ToColor(light);
    m_header->SetColors(m_headerBack, m_headerText, m_headerDark, m_headerLight);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetBackColorStyle(int style) {
    m_backColorStyle = style;
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetSelColor(quint32 back, quint32 fore) {
    m_selBack = CSpreadGridModel::ToColor(back);
    m_selFore = CSpreadGridModel::ToColor(fore);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetTextTip(int status, int delay, const QFont* font, quint32 back, quint32 fore) {
    m_tipStatus = status;
    // A negative delay becomes 0 before it reaches the tip timer.
    m_tipDelay = qMax(0, delay);
    // A null font means a copy of the grid's font now; later font changes on the grid do not reach
    // the tips.
    m_tipFont = font ? *font : this->font();
    m_tipBack = CSpreadGridModel::ToColor(back);
    m_tipFore = CSpreadGridModel::ToColor(fore);
    // Any open tip hides so it does not keep the old look.
    HideTip();
    return true;
}

bool CSpreadGrid::SetCellsOption(int col, int row) {
    Q_UNUSED(col);
    Q_UNUSED(row);
    return true;
}

bool CSpreadGrid::SetAreaColors(quint32 back, quint32 fore) {
    m_areaBack = CSpreadGridModel::ToColor(back);
    m_areaFore = CSpreadGridModel::ToColor(fore);
    ApplyAreaColors();
    return true;
}

bool CSpreadGrid::SetModeValue(int mode) {
    m_mode = mode;
    // Modes 1 and 3 are read-only, so an open editor closes before the model is told; modes 2 and
    // 3 also colour the whole active row.
    const bool readOnly = mode == 1 || mode == 3;
    if (readOnly && m_editor) EndEdit(true);
    m_model->SetReadOnly(readOnly);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetScrollBarColor(quint32 track, quint32 buttons) {
    m_scrollTrack = CSpreadGridModel::ToColor(track);
    m_scrollButtons = CSpreadGridModel::ToColor(buttons);
    ApplyScrollBarStyle();
    return true;
}

void CSpreadGrid::ApplyScrollBarStyle() {
    // darker(f) divides the brightness by f/100, so the handle keeps about 74% and the hovered
    // handle about 61% of the buttons colour, and the edge is a slightly darker track.
    const QColor handle = m_scrollButtons.darker(135);
    const QColor hover = m_scrollButtons.darker(165);
    const QColor edge = m_scrollTrack.darker(108);
    // The first arg call fills %1 to %4 with colour names and the second fills %5 with
    // kScrollBarSize, the width and height of both bars.
    const QString css =
        QStringLiteral(
            "QScrollBar:vertical { background: %1; width: %5px; margin: 0px; border: none;"
            " border-left: 1px solid %4; }"
            "QScrollBar:horizontal { background: %1; height: %5px; margin: 0px; border: none;"
            " border-top: 1px solid %4; }"
            "QScrollBar::handle:vertical { background: %2; min-height: 28px;"
            " margin: 2px 3px 2px 3px; border-radius: 4px; }"
            "QScrollBar::handle:horizontal { background: %2; min-width: 28px;"
            " margin: 3px 2px 3px 2px; border-radius: 4px; }"
            "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover"
            " { background: %3; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px;"
            " border: none; background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(m_scrollTrack.name(), handle.name(), hover.name(), edge.name())
            .arg(kScrollBarSize);
    verticalScrollBar()->setStyleSheet(css);
    horizontalScrollBar()->setStyleSheet(css);
    // The corner widget, if there is one, takes the track colour; the selector matches only a
    // widget named tqbGridCorner.
    if (QWidget* corner = cornerWidget())
        corner->setStyleSheet(
            QStringLiteral("QWidget#tqbGridCorner { background: %1; }").arg(m_scrollTrack.name()));
}

void CSpreadGrid::ApplyAreaColors() {
    // Base, Window and Text take the area colours, and the viewport repaints with them.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_areaBack);
    pal.setColor(QPalette::Window, m_areaBack);
    pal.setColor(QPalette::Text, m_areaFore);
    setPalette(pal);
    viewport()->update();
}

QColor CSpreadGrid::CellBack(int col, int row) const {
    // In modes 2 and 3 every data column of the active row takes the selection colours, overriding
    // any layer colour.
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow && col >= 1) return m_selBack;
    if (const auto* c = m_model->ColorLayer().Find(col, row))
        return CSpreadGridModel::ToColor(c->back);
    // White back and black text apply when no colour is found for the cell.
    return Qt::white;
}

QColor CSpreadGrid::CellFore(int col, int row) const {
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow && col >= 1) return m_selFore;
    if (const auto* c = m_model->ColorLayer().Find(col, row))
        return CSpreadGridModel::ToColor(c->fore);
    return Qt::black;
}

bool CSpreadGrid::HasOwnBack(int col, int row) const {
    // Unlike CellBack this does not test col, so column 0 of the active row counts as well.
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow) return true;
    return m_model->ColorLayer().Find(col, row) != nullptr;
}

bool CSpreadGrid::GetCellRect(int col, int row, QRect* rect) const {
    // A null rect fails before any lookup.
    if (!rect) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        if (col < 0 || col > m_model->MaxCols()) return false;
        const QRect r = m_header->CellRect(col, header);
        *rect = r.translated(m_header->geometry().topLeft());
        return true;
    }
    if (!m_model->IsDataCell(col, row)) return false;
    *rect = visualRect(m_model->index(row - 1, col)).translated(viewport()->geometry().topLeft());
    return true;
}
