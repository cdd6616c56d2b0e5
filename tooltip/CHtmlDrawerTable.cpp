// Tables, pictures, image strips and animations of the HTML drawer.
#include <QIcon>
#include <QPainter>

#include <algorithm>

#include "CHtmlDrawer.h"

namespace {

// Tables never grow a grid beyond these, whatever spans the text asks for.
constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 1024;
// The base size for icon percentages: width="50%" requests 16 pixels.
constexpr int kSystemIconSize = 32;

// Finds "<table" at or after from; an occurrence preceded by another '<' is passed over, and the
// search resumes one character later. The match is case-sensitive.
int FindTableTag(const QString& text, int from) {
    int start = from;
    while ((start = int(text.indexOf(QLatin1String("<table"), start))) >= 0) {
        if (start == 0 || text.at(start - 1) != QLatin1Char('<')) return start;
        ++start;
    }
    return -1;
}

// The parameters of the tag that opens the text ("<td width=3>" gives " width=3"), and where
// the tag ends.
QString TagParams(const QString& text, int prefix, int* end = nullptr) {
    // The '>' is searched from the start of the text, not from prefix, where prefix is the length
    // of the tag name (3 for "<td" or "<tr", 6 for "<table"). If there is no '>', everything after
    // the name counts as parameters, and end is the text size.
    const int gt = int(text.indexOf(QLatin1Char('>')));
    const int stop = gt < 0 ? int(text.size()) : gt;
    if (end) *end = gt < 0 ? int(text.size()) : gt + 1;
    return prefix < stop ? text.mid(prefix, stop - prefix) : QString();
}

// Maps a background effect name to its index 0–15 in kNames, "transparent" to -1, and anything
// else to -2, so that the caller can try a number instead.
int EffectByName(const QString& v) {
    static const char* const kNames[] = {"solid",      "hgradient",  "vgradient",  "hcgradient",
                                         "vcgradient", "3hgradient", "3vgradient", "noise",
                                         "diagshade",  "hshade",     "vshade",     "hbump",
                                         "vbump",      "softbump",   "hardbump",   "metal"};
    if (v == QLatin1String("transparent")) return -1;
    for (int i = 0; i < 16; ++i)
        if (v == QLatin1String(kNames[i])) return i;
    return -2;
}

// Uses the same codes as the style sheet's border-style; an unknown word keeps current.
int BorderStyleByName(const QString& v, int current) {
    if (v.isEmpty() || v == QLatin1String("none")) return 0;
    if (v == QLatin1String("solid")) return 1;
    if (v == QLatin1String("dashed")) return 2;
    if (v == QLatin1String("dotted")) return 3;
    if (v == QLatin1String("double")) return 6;
    return current;
}

// A span that is not a number gives 1, and numbers are clamped to 1..kMaxSpan, so "0" also gives
// 1.
int SpanValue(const QString& v) {
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::clamp(n, 1, CHtmlDrawer::kMaxSpan) : 1;
}

}  // namespace

// Applies the attributes of a table, tr or td tag to m_style. Cell padding, spacing and a
// background image are read only in tableMode, and the spans are written only where the caller
// passes a pointer.
void CHtmlDrawer::ReadTableAttributes(const QString& params, bool tableMode, int* colspan,
                                      int* rowspan) {
    CHtmlStyle& s = m_style;
    for (const Attr& a : ParseAttributes(params)) {
        const QString& n = a.name;
        const QString& v = a.value;
        if (tableMode && n == QLatin1String("cellpadding")) {
            s.cellPadding = std::clamp(ReadLength(v, s.cellPadding), 0, 1000);
        } else if (tableMode && n == QLatin1String("cellspacing")) {
            s.cellSpacing = std::clamp(ReadLength(v, s.cellSpacing), 0, 1000);
        } else if (tableMode && n == QLatin1String("background")) {
            s.bkImage = v;
        } else if (n == QLatin1String("rowspan")) {
            if (rowspan) *rowspan = SpanValue(v);
        } else if (n == QLatin1String("colspan")) {
            if (colspan) *colspan = SpanValue(v);
        } else if (n == QLatin1String("border")) {
            // The border attribute is clamped to 0–100, not the 1000 the style sheet allows.
            s.borderWidth = std::clamp(ReadLength(v, s.borderWidth), 0, 100);
            if (s.borderWidth == 0)
                s.borderStyle = 0;
            else if (s.borderStyle == 0)
                s.borderStyle = 1;
        } else if (n == QLatin1String("borderstyle")) {
            s.borderStyle = BorderStyleByName(v, s.borderStyle);
            if (s.borderStyle != 0 && s.borderWidth == 0) s.borderWidth = 1;
        } else if (n == QLatin1String("bordercolor")) {
            s.crBorderLight = s.crBorderDark =
                m_bEnabled ? ReadColor(v, s.crBorderLight) : m_crDisabled;
        } else if (n == QLatin1String("bordercolorlight")) {
            s.crBorderLight = m_bEnabled ? ReadColor(v, s.crBorderLight) : m_crDisabled;
        } else if (n == QLatin1String("bordercolordark")) {
            s.crBorderDark = m_bEnabled ? ReadColor(v, s.crBorderDark) : m_crDisabled;
        } else if (n == QLatin1String("bgcolor")) {
            // A disabled drawer ignores bgcolor entirely, effect included.
            if (!m_bEnabled) continue;
            s.crBkgnd = ReadColor(v, s.crBkgnd);
            // A colour turns "no effect" (-1) into effect 0 (solid), so FillBackground paints it.
            if (s.bkEffect < 0) s.bkEffect = 0;
        } else if (n == QLatin1String("bgmidcolor")) {
            if (m_bEnabled) s.crMidBkgnd = ReadColor(v, s.crMidBkgnd);
        } else if (n == QLatin1String("bgendcolor")) {
            if (m_bEnabled) s.crEndBkgnd = ReadColor(v, s.crEndBkgnd);
        } else if (n == QLatin1String("bgeffect")) {
            if (!m_bEnabled || v.isEmpty()) continue;
            const int e = EffectByName(v);
            // A name wins when found, "transparent" included; otherwise the value is read as a
            // length, so "3" gives effect 3 and "99" is clamped to 15.
            s.bkEffect = e >= -1 ? e : std::clamp(ReadLength(v, s.bkEffect), -1, 15);
        } else if (n == QLatin1String("align")) {
            if (v.isEmpty() || v == QLatin1String("left"))
                s.horzAlign = CHtmlStyle::AlignLeft;
            else if (v == QLatin1String("center"))
                s.horzAlign = CHtmlStyle::AlignCenter;
            else if (v == QLatin1String("right"))
                s.horzAlign = CHtmlStyle::AlignRight;
        } else if (n == QLatin1String("valign")) {
            if (v.isEmpty() || v == QLatin1String("baseline"))
                s.vertAlign = CHtmlStyle::VAlignBaseline;
            else if (v == QLatin1String("middle") || v == QLatin1String("vcenter"))
                s.vertAlign = CHtmlStyle::VAlignMiddle;
            else if (v == QLatin1String("top"))
                s.vertAlign = CHtmlStyle::VAlignTop;
            else if (v == QLatin1String("bottom"))
                s.vertAlign = CHtmlStyle::VAlignBottom;
        } else if (n == QLatin1String("width")) {
            s.width = std::clamp(ReadLength(v, s.width), 0, 10000);
        } else if (n == QLatin1String("height")) {
            s.height = std::clamp(ReadLength(v, s.height), 0, 10000);
        }
    }
    // Either zero turns the whole border off. Any style other than solid is drawn 1 pixel wide:
    // border=3 with borderstyle=dashed ends with width 1.
    if (s.borderStyle == 0 || s.borderWidth == 0) {
        s.borderStyle = 0;
        s.borderWidth = 0;
    } else if (s.borderStyle != 1) {
        s.borderWidth = 1;
    }
    // Rows and cells never keep a border wider than 1.
    if (!tableMode && s.borderWidth) s.borderWidth = 1;
}

// Paints either the effect background or, for tables only, a tiled image. A disabled drawer or an
// empty rectangle paints nothing.
void CHtmlDrawer::FillBackground(const QRect& r, const CHtmlStyle& style, bool table) {
    if (!m_bEnabled || r.isEmpty()) return;
    // Any effect index of 0 or more takes precedence over a background image.
    if (style.bkEffect >= 0) {
        m_effects.FillRectEffect(*m_pPainter, style.bkEffect, r, style.crBkgnd, style.crMidBkgnd,
                                 style.crEndBkgnd, 5, 5);
        return;
    }
    // bkImage has the form "kind:value" and must be longer than five characters: "file:a.png"
    // loads a file and "idres:12" loads picture 12.
    if (!table || style.bkImage.size() <= 5) return;
    const int colon = int(style.bkImage.indexOf(QLatin1Char(':')));
    if (colon < 0) return;
    const QString kind = style.bkImage.left(colon), value = style.bkImage.mid(colon + 1);
    QImage image;
    if (kind == QLatin1String("file"))
        image = QImage(value);
    else if (kind == QLatin1String("idres"))
        image = Picture(value.toInt());
    if (!image.isNull()) CDrawEffects::TileBitmap(*m_pPainter, r, image, image.rect());
}

// Measuring pass only: counts the rows and, for each row, the sum of its colspans, then appends an
// empty grid of rows × widest row to m_arrTables. Cells that rowspans from above cover are not in
// a row's text, so such a row counts fewer columns; the widest row sets the count.
void CHtmlDrawer::CountTable(const QString& table) {
    CHtmlTableInfo info;
    std::vector<int> rowSums;
    int pos = 0;
    // Rows beyond kMaxRows are not counted and so are never laid out.
    while (int(rowSums.size()) < kMaxRows) {
        const int tr = int(table.indexOf(QLatin1String("<tr"), pos));
        if (tr < 0) break;
        const int rowEnd =
            FindMatching(table, tr + 3, QStringLiteral("<tr"), QStringLiteral("</tr"),
                         QStringLiteral("<table"), QStringLiteral("</table"));
        const QString row = table.mid(tr, rowEnd - tr);
        int sum = 0, cpos = 0;
        while (true) {
            const int td = int(row.indexOf(QLatin1String("<td"), cpos));
            if (td < 0) break;
            const int cellEnd =
                FindMatching(row, td + 3, QStringLiteral("<td"), QStringLiteral("</td"),
                             QStringLiteral("<table"), QStringLiteral("</table"));
            int colspan = 1;
            for (const Attr& a : ParseAttributes(TagParams(row.mid(td), 3)))
                if (a.name == QLatin1String("colspan")) colspan = SpanValue(a.value);
            // Example: a row with a colspan=2 cell and a plain cell sums to 3. The sum is capped
            // at kMaxColumns.
            sum = std::min(kMaxColumns, sum + colspan);
            // Taking the max with td + 3 keeps the search moving forward even if FindMatching
            // returns a position at or before the tag.
            cpos = std::max(cellEnd, td + 3);
        }
        rowSums.push_back(sum);
        pos = std::max(rowEnd, tr + 3);
    }
    info.rows = int(rowSums.size());
    info.cols = rowSums.empty() ? 0 : *std::max_element(rowSums.begin(), rowSums.end());
    // Every grid entry, width and height starts out zeroed or default; the other passes fill them
    // in.
    info.cells.assign(size_t(info.rows) * size_t(info.cols), CHtmlCellInfo());
    info.colWidths.assign(size_t(info.cols), 0);
    info.rowHeights.assign(size_t(info.rows), 0);
    info.fixedCols.assign(size_t(info.cols), 0);
    m_arrTables.push_back(std::move(info));
}

// Runs in both passes. m_nTableIndex counts tables in document order, so the drawing pass must
// meet tables in the same order as the measuring pass, which appends each table's grid first.
QSize CHtmlDrawer::LayoutTable(const QString& table, const QRect& rect) {
    ++m_nTableIndex;
    if (m_bMeasuring) CountTable(table);
    // The index has already advanced, so a table that is skipped here, or one that nests too deep,
    // keeps later tables matched to their own grids.
    if (m_nTableIndex >= int(m_arrTables.size()) || m_nDepth > 16) return {0, 0};
    ++m_nDepth;
    const int tableIndex = m_nTableIndex;
    // Works on a copy that is written back at the end; this keeps it valid while nested tables
    // append to m_arrTables.
    CHtmlTableInfo info = m_arrTables[size_t(tableIndex)];

    PushStyle(QStringLiteral("table"));
    ApplyStyleRule(QStringLiteral("table"), m_style);
    int tagEnd = 0;
    ReadTableAttributes(TagParams(table, 6, &tagEnd), true);
    m_style.name.clear();
    SelectFont();
    const CHtmlStyle tableStyle = m_style;
    const int spacing = tableStyle.cellSpacing;
    // frame is the border on both sides together: 6 for the double style, otherwise twice the
    // width.
    const int frame =
        tableStyle.borderStyle == CDrawEffects::BorderDouble ? 6 : 2 * tableStyle.borderWidth;
    auto totalWidth = [&] {
        // Width is spacing + Σ(column + spacing) + one pixel between neighbouring columns + frame.
        // For columns of 40 and 60, spacing 2 and border 1: 3 + 42 + 62 + 2 = 109.
        int w = spacing + std::max(0, info.cols - 1);
        for (int c = 0; c < info.cols; ++c) w += info.colWidths[size_t(c)] + spacing;
        return w + frame;
    };
    auto totalHeight = [&] {
        int h = spacing + std::max(0, info.rows - 1);
        for (int r = 0; r < info.rows; ++r) h += info.rowHeights[size_t(r)] + spacing;
        return h + frame;
    };

    QRect tableRect;
    QRect inner;
    // Drawing pass: widen the table to the rectangle, paint it, then lay out the rows inside its
    // frame.
    if (!m_bMeasuring) {
        int W = totalWidth();
        const int H = totalHeight();
        int left = rect.left();
        // Spare width is shared among the columns without a fixed width. Dividing by a shrinking
        // count hands the remainder to the last column: 10 pixels over 3 columns gives 3, 3 and 4.
        if (W < rect.width()) {
            int free = 0;
            for (int c = 0; c < info.cols; ++c) free += info.fixedCols[size_t(c)] ? 0 : 1;
            int extra = rect.width() - W;
            for (int c = 0; c < info.cols && free > 0; ++c) {
                if (info.fixedCols[size_t(c)]) continue;
                const int share = extra / free--;
                info.colWidths[size_t(c)] += share;
                extra -= share;
                W += share;
            }
            // When any column is free, the shares add up exactly to the gap, so alignment matters
            // only when every column is fixed.
            if (W < rect.width()) {
                if (tableStyle.horzAlign == CHtmlStyle::AlignCenter)
                    left += (rect.width() - W) / 2;
                else if (tableStyle.horzAlign == CHtmlStyle::AlignRight)
                    left = rect.left() + rect.width() - W;
            }
        }
        tableRect = QRect(left, rect.top(), W, H);
        FillBackground(tableRect, tableStyle, true);
        if (tableStyle.borderWidth > 0) {
            const COLORREF light = m_bEnabled ? tableStyle.crBorderLight : m_crDisabled;
            const COLORREF dark = m_bEnabled ? tableStyle.crBorderDark : m_crDisabled;
            CDrawEffects::DrawBorderRect(*m_pPainter, tableRect, light, dark,
                                         tableStyle.borderStyle, tableStyle.borderWidth);
        }
        // inner leaves out half the frame on each side. In the measuring pass it stays an empty
        // rectangle.
        const int in = frame / 2;
        inner = tableRect.adjusted(in, in, -in, -in);
    }

    // Rows are searched after the table tag and are never more than the measuring pass counted.
    int pos = tagEnd, rowIndex = 0;
    while (rowIndex < info.rows) {
        const int tr = int(table.indexOf(QLatin1String("<tr"), pos));
        if (tr < 0) break;
        const int rowEnd =
            FindMatching(table, tr + 3, QStringLiteral("<tr"), QStringLiteral("</tr"),
                         QStringLiteral("<table"), QStringLiteral("</table"));
        LayoutRow(table.mid(tr, rowEnd - tr), inner, info, rowIndex++);
        pos = std::max(rowEnd, tr + 3);
    }

    QSize size;
    // Column widths are settled by span, narrowest spans first, so that a wider cell adds only
    // what its columns still lack.
    if (m_bMeasuring) {
        for (int n = 1; n <= info.cols; ++n) {
            for (int r = 0; r < info.rows; ++r) {
                for (int c = 0; c < info.cols; ++c) {
                    const CHtmlCellInfo& cell = info.Cell(r, c);
                    if (cell.colspan != n) continue;
                    // A single-column cell sets its column to at least its own width and, if it
                    // had a width attribute, fixes that column.
                    if (n == 1) {
                        info.colWidths[size_t(c)] = std::max(info.colWidths[size_t(c)], cell.width);
                        if (cell.fixed) info.fixedCols[size_t(c)] = 1;
                        continue;
                    }
                    int sum = 0;
                    for (int k = c; k < c + n; ++k) {
                        sum += info.colWidths[size_t(k)];
                        if (cell.fixed) info.fixedCols[size_t(k)] = 1;
                    }
                    // The shortfall is split evenly, with the remainder going to the last spanned
                    // column: 7 over 3 columns gives 2, 2 and 3. The gaps between spanned columns
                    // are not counted toward the cell.
                    if (sum < cell.width) {
                        const int d = cell.width - sum;
                        for (int k = c; k < c + n; ++k) info.colWidths[size_t(k)] += d / n;
                        info.colWidths[size_t(c + n - 1)] += d % n;
                    }
                }
            }
        }
        // Heights follow the same scheme. Cells with colspan below 1, such as those marked -1 as
        // covered, are skipped, and the remainder of a deficit goes to the first spanned row.
        for (int n = 1; n <= info.rows; ++n) {
            for (int r = 0; r < info.rows; ++r) {
                for (int c = 0; c < info.cols; ++c) {
                    const CHtmlCellInfo& cell = info.Cell(r, c);
                    if (cell.rowspan != n || cell.colspan < 1) continue;
                    int sum = 0;
                    for (int k = r; k < r + n; ++k) sum += info.rowHeights[size_t(k)];
                    if (sum < cell.height) {
                        const int d = cell.height - sum;
                        for (int k = r; k < r + n; ++k) info.rowHeights[size_t(k)] += d / n;
                        info.rowHeights[size_t(r)] += d % n;
                    }
                }
            }
        }
        size = QSize(totalWidth(), totalHeight());
    } else {
        size = tableRect.size();
    }
    // The measured or widened sizes are what the next pass reads.
    m_arrTables[size_t(tableIndex)] = std::move(info);
    PopStyle(QStringLiteral("table"));
    --m_nDepth;
    return size;
}

// Lays out the cells of one row, moving a column cursor past grid positions that spans from
// earlier cells cover.
void CHtmlDrawer::LayoutRow(const QString& row, const QRect& inner, CHtmlTableInfo& info,
                            int rowIndex) {
    PushStyle(QStringLiteral("tr"));
    ApplyStyleRule(QStringLiteral("tr"), m_style);
    ReadTableAttributes(TagParams(row, 3), false);
    m_style.name.clear();
    SelectFont();
    const int spacing = m_style.cellSpacing;
    int col = 0, pos = 3;
    while (true) {
        const int td = int(row.indexOf(QLatin1String("<td"), pos));
        if (td < 0) break;
        const int cellEnd = FindMatching(row, td + 3, QStringLiteral("<td"), QStringLiteral("</td"),
                                         QStringLiteral("<table"), QStringLiteral("</table"));
        pos = std::max(cellEnd, td + 3);
        while (col < info.cols && info.Cell(rowIndex, col).colspan == -1) ++col;
        // A cell beyond the last column has no place in the grid.
        if (col >= info.cols) continue;
        QRect cellRect;
        if (!m_bMeasuring) {
            const CHtmlCellInfo& cell = info.Cell(rowIndex, col);
            const int cs = std::clamp(cell.colspan, 1, info.cols - col);
            const int rs = std::clamp(cell.rowspan, 1, info.rows - rowIndex);
            // Positions add each earlier column's width, the spacing and one pixel, matching
            // totalWidth in LayoutTable.
            int left = inner.left() + spacing, top = inner.top() + spacing;
            for (int c = 0; c < col; ++c) left += info.colWidths[size_t(c)] + spacing + 1;
            for (int r = 0; r < rowIndex; ++r) top += info.rowHeights[size_t(r)] + spacing + 1;
            // A spanned cell also takes the gaps between its columns and rows.
            int w = (cs - 1) * (spacing + 1), h = (rs - 1) * (spacing + 1);
            for (int c = col; c < col + cs; ++c) w += info.colWidths[size_t(c)];
            for (int r = rowIndex; r < rowIndex + rs; ++r) h += info.rowHeights[size_t(r)];
            cellRect = QRect(left, top, w, h);
        }
        int colspan = 1;
        // LayoutCell reports the span it used, and the cursor skips that many columns.
        LayoutCell(row.mid(td, cellEnd - td), cellRect, info, rowIndex, col, colspan);
        col += colspan;
    }
    PopStyle(QStringLiteral("tr"));
}

// Measures a cell in the measuring pass (recording its span, size and fixed flag) or paints it in
// the drawing pass. Either way it lays out its text pieces and nested tables one below the other.
// The returned size is always empty.
QSize CHtmlDrawer::LayoutCell(const QString& cell, const QRect& cellRect, CHtmlTableInfo& info,
                              int row, int col, int& colspan) {
    PushStyle(QStringLiteral("td"));
    ApplyStyleRule(QStringLiteral("td"), m_style);
    // Cleared so that a cell does not take the width or height of the table or row.
    m_style.width = 0;
    m_style.height = 0;
    int cs = 1, rs = 1, tagEnd = 0;
    ReadTableAttributes(TagParams(cell, 3, &tagEnd), false, &cs, &rs);
    m_style.name.clear();
    SelectFont();
    // Spans are clamped to the room left in the grid.
    cs = std::clamp(cs, 1, info.cols - col);
    rs = std::clamp(rs, 1, info.rows - row);
    const CHtmlStyle cellStyle = m_style;
    // Content sits inside the padding and border on each side.
    const int inset = cellStyle.cellPadding + cellStyle.borderWidth;
    QRect content;
    int contentWidth = 0, contentHeight = 0;
    if (m_bMeasuring) {
        CHtmlCellInfo& c = info.Cell(row, col);
        c.colspan = cs;
        c.rowspan = rs;
        c.contentWidth = cellStyle.width;
        c.contentHeight = 0;
        // A cell with a width attribute marks its columns as fixed, which keeps spare table width
        // out of them.
        c.fixed = cellStyle.width > 0 ? 1 : 0;
        contentWidth = cellStyle.width;
        content = QRect(0, 0, cellStyle.width, 0);
    } else {
        // The drawing pass uses the span recorded while measuring rather than rereading the
        // attribute.
        cs = std::clamp(info.Cell(row, col).colspan, 1, info.cols - col);
        FillBackground(cellRect, cellStyle, false);
        if (cellStyle.borderStyle != 0) {
            const COLORREF light = m_bEnabled ? cellStyle.crBorderLight : m_crDisabled;
            const COLORREF dark = m_bEnabled ? cellStyle.crBorderDark : m_crDisabled;
            // The cell border passes the dark and light colours in the opposite order from the
            // table frame and is always 1 pixel wide.
            CDrawEffects::DrawBorderRect(*m_pPainter, cellRect, dark, light, cellStyle.borderStyle,
                                         1);
        }
        content = cellRect.adjusted(inset, inset, -inset, -inset);
        // Vertical alignment uses the content height recorded while measuring: with a 100-pixel
        // content area and 40 measured, middle moves the top down by 30.
        const int measured = info.Cell(row, col).contentHeight;
        if (cellStyle.vertAlign == CHtmlStyle::VAlignMiddle)
            content.setTop(content.top() + (content.height() - measured) / 2);
        else if (cellStyle.vertAlign == CHtmlStyle::VAlignBottom)
            content.setTop(content.bottom() + 1 - measured);
    }
    int pos = tagEnd;
    // Text before a nested table goes to LayoutFragment, the table to LayoutTable, and each piece
    // lowers the top of content by its height.
    while (pos < cell.size()) {
        const int table = FindTableTag(cell, pos);
        const int end = table < 0 ? int(cell.size()) : table;
        QSize piece(0, 0);
        if (end > pos) {
            piece = LayoutFragment(cell.mid(pos, end - pos), content);
            content.setTop(content.top() + piece.height());
            if (m_bMeasuring) {
                contentWidth = std::max(contentWidth, piece.width());
                contentHeight += piece.height();
            }
        }
        if (table < 0) break;
        const int tEnd =
            FindMatching(cell, table + 6, QStringLiteral("<table"), QStringLiteral("</table"));
        piece = LayoutTable(cell.mid(table, tEnd - table), content);
        content.setTop(content.top() + piece.height());
        if (m_bMeasuring) {
            contentWidth = std::max(contentWidth, piece.width());
            contentHeight += piece.height();
        }
        pos = tEnd;
    }
    if (m_bMeasuring) {
        CHtmlCellInfo& c = info.Cell(row, col);
        c.contentWidth = contentWidth;
        c.contentHeight = contentHeight;
        // Cell size is the larger of its content and its attribute, plus the inset on both sides:
        // content 50, width 80, padding 2 and border 1 give 86.
        c.width = std::max(contentWidth, cellStyle.width) + 2 * inset;
        c.height = std::max(contentHeight, cellStyle.height) + 2 * inset;
        // The other cells under the span are marked -1, so LayoutRow skips them and the height
        // pass ignores them.
        for (int r = row; r < row + rs; ++r)
            for (int k = col; k < col + cs; ++k)
                if (r != row || k != col) info.Cell(r, k).colspan = info.Cell(r, k).rowspan = -1;
    }
    colspan = cs;
    PopStyle(QStringLiteral("td"));
    return {};
}

// Turns style letters into state flags: g gray, d darker, l lighter, s shadow. The shadow flag is
// set only when a shadow offset is nonzero, and the blurred shadow is chosen when m_nShadowMode is
// set; other letters are ignored.
unsigned CHtmlDrawer::StateLetters(const QString& text) const {
    unsigned flags = 0;
    for (const QChar c : text) {
        switch (c.unicode()) {
            case 'g':
                flags |= CDrawEffects::StateGray;
                break;
            case 'd':
                flags |= CDrawEffects::StateDarker;
                break;
            case 'l':
                flags |= CDrawEffects::StateLighter;
                break;
            case 's':
                if (m_nShadowDX || m_nShadowDY)
                    flags |=
                        m_nShadowMode ? CDrawEffects::StateBlurShadow : CDrawEffects::StateShadow;
                break;
            default:
                break;
        }
    }
    return flags;
}

// Collects the image tag's attributes. When an attribute is repeated, the last one wins.
CHtmlImageAttrs CHtmlDrawer::ReadImageAttributes(const QString& params) {
    CHtmlImageAttrs a;
    for (const Attr& at : ParseAttributes(params)) {
        const QString& n = at.name;
        const QString& v = at.value;
        // Numbers use C base rules ("0x" hexadecimal, a leading "0" octal); text that does not
        // parse gives 0, and the result is clamped to -1..100000.
        auto number = [&] { return int(std::clamp<qint64>(v.toLongLong(nullptr, 0), -1, 100000)); };
        if (n == QLatin1String("index")) {
            a.index = number();
        } else if (n == QLatin1String("idres")) {
            a.idres = number();
        } else if (n == QLatin1String("iddll")) {
            a.iddll = number();
        } else if (n == QLatin1String("handle")) {
            // The handle keeps only its low 31 bits, so it is never negative.
            a.handle = int(v.toLongLong(nullptr, 0) & 0x7FFFFFFF);
        } else if (n == QLatin1String("file")) {
            if (!v.isEmpty()) a.file = v;
        } else if (n == QLatin1String("srcdll")) {
            if (!v.isEmpty()) a.srcdll = v;
        } else if (n == QLatin1String("mask")) {
            a.crMask = ReadColor(v, a.crMask);
            // mask is turned on even when the colour falls back to its default.
            a.mask = 1;
        } else if (n == QLatin1String("style")) {
            // style also sets hotStyle, so a hotstyle given before style is overwritten:
            // "hotstyle=d style=g" leaves both as gray.
            a.style = a.hotStyle = StateLetters(v);
        } else if (n == QLatin1String("hotstyle")) {
            a.hotStyle = StateLetters(v);
        } else if (n == QLatin1String("cx")) {
            a.cx = std::clamp(number(), 0, 10000);
        } else if (n == QLatin1String("cy")) {
            a.cy = std::clamp(number(), 0, 10000);
        } else if (n == QLatin1String("width") || n == QLatin1String("height")) {
            // A percentage keeps its raw number, which DoImage later scales by the image's own
            // size; other values are lengths measured from 0.
            const bool percent = v.endsWith(QLatin1Char('%'));
            const int value =
                std::clamp(percent ? v.chopped(1).toInt() : ReadLength(v, 0), 0, 10000);
            if (n == QLatin1String("width")) {
                a.width = value;
                a.widthPercent = percent;
            } else {
                a.height = value;
                a.heightPercent = percent;
            }
        } else if (n == QLatin1String("speed")) {
            a.speed = std::clamp(number(), 0, 10000);
        }
    }
    return a;
}

// Tries idres, then the file, then handle; a source that fails falls through to the next one.
QImage CHtmlDrawer::LoadBitmap(const CHtmlImageAttrs& a) const {
    if (a.idres) {
        const QImage img = Picture(a.idres);
        if (!img.isNull()) return img;
    }
    if (!a.file.isEmpty()) {
        const QImage img(a.file);
        if (!img.isNull()) return img;
    }
    if (a.handle) return Picture(a.handle);
    return {};
}

// The measuring pass decides whether the object wraps and records that in m_arrSteps; the drawing
// pass replays the record through NextStep, so both passes break lines in the same places.
void CHtmlDrawer::PlaceImage(int roomW, int roomH, int drawW, int drawH, bool placeByRoom,
                             const std::function<void(int, int, unsigned)>& draw) {
    bool wrap;
    if (m_bMeasuring) {
        const int remaining = m_nLineWidth - (m_x - m_nLineStartX);
        // Wraps only when a maximum width is set, the object is wider than what is left of the
        // line, and the line already holds something.
        wrap = m_nMaxWidth != 0 && m_nLineWidth != 0 && roomW > remaining && m_x != m_nLineStartX;
        m_arrSteps.push_back(wrap ? 1 : 0);
    } else {
        wrap = NextStep(0) == 1;
    }
    if (wrap) NewLine(1, true);
    // Image strips and list images are placed by their room, including the shadow; bitmaps and
    // icons by their drawn height.
    const int h = placeByRoom ? roomH : drawH;
    const int y = PlaceObject(h);
    if (m_bMeasuring) {
        m_line.align = m_style.horzAlign;
    } else if (drawW > 0 && drawH > 0) {
        // The link area covers the room, shadow included.
        if (m_style.linkType != CHtmlStyle::LinkNone) AddLinkArea(QRect(m_x, y, roomW, roomH));
        draw(m_x, y, 0);
    }
    // The cursor advances even when nothing was drawn.
    m_x += roomW;
}

void CHtmlDrawer::DoImage(int code, const QString& params) {
    const CHtmlImageAttrs a = ReadImageAttributes(params);
    // An image is hot when it is inside a link whose counter equals the hovered link.
    const bool hot = m_style.linkType != CHtmlStyle::LinkNone && m_nLinkCounter == m_nHoverLink;
    unsigned flags = hot ? a.hotStyle : a.style;
    // Shadow room is reserved when either state has a shadow, so hovering does not shift the
    // layout.
    const bool shadow =
        ((a.style | a.hotStyle) & (CDrawEffects::StateShadow | CDrawEffects::StateBlurShadow)) != 0;
    COLORREF color = m_crShadow;
    // A disabled image keeps only its shadow bits, adds StateFill, and is drawn in m_crDisabled.
    if (!m_bEnabled) {
        flags = (flags & (CDrawEffects::StateShadow | CDrawEffects::StateBlurShadow)) |
                CDrawEffects::StateFill;
        color = m_crDisabled;
    }
    // A percentage scales the image's own size: a 64-pixel bitmap with width="50%" is 32 wide.
    auto sized = [](int own, int value, int percent) {
        return percent ? MulDiv(own, value, 100) : value;
    };
    auto room = [&](int w, int h) {
        return shadow && w > 0 && h > 0 ? QSize(w + m_nShadowDX, h + m_nShadowDY) : QSize(w, h);
    };
    const bool hasSource = a.idres || a.iddll || a.handle || !a.file.isEmpty();
    const int dx = m_nShadowDX, dy = m_nShadowDY, bx = m_nShadowBlurX, by = m_nShadowBlurY;

    // An ilst tag with no source falls through to the drawer's own image list at the end.
    if (code == TagBmp || (code == TagIlst && hasSource)) {
        if (!hasSource) return;
        const QImage bmp = LoadBitmap(a);
        if (bmp.isNull()) return;
        if (code == TagBmp) {
            const int w = sized(bmp.width(), a.width, a.widthPercent);
            const int h = sized(bmp.height(), a.height, a.heightPercent);
            const QSize r = room(w, h);
            PlaceImage(r.width(), r.height(), w, h, false, [&](int x, int y, unsigned) {
                m_effects.DrawBitmapState(*m_pPainter, x, y, w, h, bmp, a.mask, a.crMask, flags,
                                          shadow, dx, dy, bx, by, color);
            });
            return;
        }
        int fw = a.cx, fh = a.cy;
        // Without cx or cy, frames are squares the size of the shorter side: a 160×32 strip gives
        // 32×32 frames, five of them; if only one is given, it is copied to the other.
        if (fw == 0 && fh == 0) fw = fh = std::min(bmp.width(), bmp.height());
        if (fw == 0) fw = fh;
        if (fh == 0) fh = fw;
        if (fw <= 0 || fh <= 0) return;
        // Partial frames at the right or bottom edge are dropped.
        const int cols = bmp.width() / fw, rows = bmp.height() / fh;
        const int frames = cols * rows;
        int frame = a.index;
        // An animation is registered while measuring; when drawing, its current frame is looked up
        // by counter, so animations must come in the same order in both passes.
        if (a.speed > 0) {
            if (m_bMeasuring) {
                m_arrAnims.push_back({a.index, frames, 0, a.speed});
            } else {
                ++m_nAnimCounter;
                if (m_nAnimCounter < int(m_arrAnims.size()))
                    frame = m_arrAnims[size_t(m_nAnimCounter)].frame;
            }
        }
        if (frame < 0 || frame >= frames || cols == 0 || rows == 0) return;
        const int w = sized(fw, a.width, a.widthPercent);
        const int h = sized(fh, a.height, a.heightPercent);
        const QSize r = room(w, h);
        PlaceImage(r.width(), r.height(), w, h, true, [&](int x, int y, unsigned) {
            m_effects.DrawImageListItem(*m_pPainter, x, y, w, h, bmp, frame, fw, fh, a.mask,
                                        a.crMask, flags, shadow, dx, dy, bx, by, color);
        });
        return;
    }
    if (code == TagIcon) {
        if (!hasSource) return;
        // The requested size starts from kSystemIconSize when a percentage is used; plain numbers
        // are taken as they stand.
        const QSize requested(sized(kSystemIconSize, a.width, a.widthPercent),
                              sized(kSystemIconSize, a.height, a.heightPercent));
        QImage icon;
        if (a.idres) {
            const QImage img = Picture(a.idres);
            if (!img.isNull() && !requested.isEmpty())
                icon = img.scaled(requested, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else if (!a.file.isEmpty()) {
            if (!requested.isEmpty()) icon = QIcon(a.file).pixmap(requested).toImage();
        } else if (a.handle) {
            // A handle names a picture at its own size.
            icon = Picture(a.handle);
        }
        if (icon.isNull()) return;
        // Placement uses the size actually obtained, not the requested one.
        const int w = icon.width(), h = icon.height();
        const QSize r = room(w, h);
        PlaceImage(r.width(), r.height(), w, h, false, [&](int x, int y, unsigned) {
            m_effects.DrawIconState(*m_pPainter, x, y, w, h, icon, flags, shadow, dx, dy, bx, by,
                                    color);
        });
        return;
    }
    // An image of the drawer's list.
    if (m_imageList.isNull() || m_nImageWidth <= 0 || m_nImageHeight <= 0) return;
    if (a.index < 0 || a.index >= m_nImageCount) return;
    const int w = sized(m_nImageWidth, a.width, a.widthPercent);
    const int h = sized(m_nImageHeight, a.height, a.heightPercent);
    // List images run in rows of cols: with 5 columns, index 7 is taken from x = 2 * width, y = 1
    // * height.
    const int cols = m_imageList.width() / m_nImageWidth;
    if (cols <= 0) return;
    const QImage icon =
        m_imageList.copy((a.index % cols) * m_nImageWidth, (a.index / cols) * m_nImageHeight,
                         m_nImageWidth, m_nImageHeight);
    const QSize r = room(w, h);
    PlaceImage(r.width(), r.height(), w, h, true, [&](int x, int y, unsigned) {
        m_effects.DrawIconState(*m_pPainter, x, y, w, h, icon, flags, shadow, dx, dy, bx, by,
                                color);
    });
}

// Clears the old list first, so a null bitmap or a nonpositive frame size leaves no list at all.
void CHtmlDrawer::SetImageList(const QImage& bitmap, int width, int height, int count,
                               COLORREF mask) {
    m_imageList = QImage();
    m_nImageWidth = m_nImageHeight = m_nImageCount = 0;
    if (bitmap.isNull() || width <= 0 || height <= 0) return;
    QImage img = bitmap.convertToFormat(QImage::Format_ARGB32);
    // Pixels whose RGB matches the mask become fully transparent; the pixel's alpha is ignored in
    // the comparison.
    const quint32 key = TipPixel(mask);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
    }
    m_imageList = img;
    m_nImageWidth = width;
    m_nImageHeight = height;
    const int cells = (img.width() / width) * (img.height() / height);
    // count caps the number of frames the bitmap holds; zero or a negative count takes all of
    // them.
    m_nImageCount = count > 0 ? std::min(count, cells) : cells;
}

void CHtmlDrawer::SetImageShadowParams(int dx, int dy, int percent, int mode, int blurX,
                                       int blurY) {
    m_nShadowDX = dx;
    m_nShadowDY = dy;
    // Only the low byte of percent is used, capped at 100.
    m_nShadowPercent = std::min(100, percent & 0xFF);
    m_nShadowMode = mode;
    m_nShadowBlurX = blurX;
    m_nShadowBlurY = blurY;
    // The shadow is a gray that darkens as percent grows: 60 gives MulDiv(255, 40, 100) = 102.
    const int g = MulDiv(255, 100 - m_nShadowPercent, 100);
    m_crShadow = TipRgb(g, g, g);
}
