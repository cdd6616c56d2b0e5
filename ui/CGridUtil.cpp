/*
 * Turns per-column fractions into pixel widths on a CSpreadGrid, applies one fixed set of colours
 * and options to a grid, and reads cells back as trimmed text without money signs. Both width
 * setters go through ApplyWidths and differ only in what they subtract from the grid width;
 * GetGridColWidth repeats the same arithmetic without touching a grid.
 */
#include "CGridUtil.h"

#include "CSpreadGrid.h"

namespace {

constexpr int kScrollBarWidth = 16;

QString StripMoneySigns(QString text) {
    text.remove(u'$');
    text.remove(QChar(0xFFE5));  // ￥
    text.remove(u',');
    return text;
}

}  // namespace

void CGridUtil::ApplyWidths(CSpreadGrid* grid, int usable, int count, const double* fractions) {
    if (!grid || !fractions) return;
    int sum = 0;
    int rest = -1;
    for (int i = 0; i < count; ++i) {
        const double f = fractions[i];
        if (f >= 0) {
            // Truncates toward zero: 0.25 of 784 (an 800-pixel grid less 16) gives 196.
            const int w = static_cast<int>(f * usable);
            grid->SetColWidthInPixels(i, w);
            sum += w;
            // A closed column also has its user-resize setting changed, so it cannot be dragged
            // open.
            if (f == 0) grid->SetColUserResize(i, 2);
        } else {
            // When several fractions are negative, the last one becomes the rest column.
            rest = i;
        }
    }
    // The rest column takes what the others leave, never less than nothing.
    if (rest > 0) grid->SetColWidthInPixels(rest, qMax(0, usable - sum));
}

void CGridUtil::SetGridColWidths(CSpreadGrid* grid, int width, int count, const double* fractions) {
    ApplyWidths(grid, width - kScrollBarWidth, count, fractions);
}

void CGridUtil::SetGridColWidthsEx(CSpreadGrid* grid, int width, int count, const double* fractions,
                                   int margin) {
    ApplyWidths(grid, width - margin, count, fractions);
}

int CGridUtil::GetGridColWidth(int index, int width, int count, const double* fractions) {
    if (!fractions || index < 0 || index >= count) return 0;
    const int usable = width - kScrollBarWidth;
    // Same truncation as ApplyWidths, so the two agree to the pixel.
    if (fractions[index] >= 0) return qMax(0, static_cast<int>(fractions[index] * usable));
    int sum = 0;
    for (int i = 0; i < count; ++i)
        if (fractions[i] >= 0) sum += static_cast<int>(fractions[i] * usable);
    // Fractions {0.25, 0.25, -1} at width 800: usable 784, the others take 196 + 196, and the rest
    // column gets 392.
    return qMax(0, usable - sum);
}

void CGridUtil::StyleGrid(CSpreadGrid* grid, bool first, bool headerFont) {
    if (!grid) return;
    // The grid paints its own cells, header and scroll bars, so the program's style sheet has
    // nothing in it to leave alone.
    if (first) {
        grid->SetBool(13, true);
    } else {
        grid->SetModeValue(2);
        grid->SetSelColor(0xFFEBE1, 0);
    }
    grid->SetBool(15, true);
    grid->SetAreaColors(0xFFFFFF, 0xFFFFFF);
    grid->SetBackColorStyle(1);
    grid->SetShadowColor(0xF0F0F0, 0, 0xB2B2B2, 0xF0F0F0);
    grid->SetScrollBarColor(0xFFF0E6, 0xFFF0E6);
    grid->SetTextTip(1, 30, nullptr, 0xFFFDFA, 0xA50000);
    if (headerFont) {
        grid->SetFont(-1, 1, CSpreadGrid::GridFont(13, 600, QStringLiteral("宋体_GB2312")), true);
        grid->SetCellsOption(-1, 1);
        grid->SetColor(-1, 1, 0xF0F0F0, 0);
    }
}

QString CGridUtil::GetGridCellText(CSpreadGrid* grid, int col, int row, int length) {
    if (!grid || length <= 1) return QString();
    QString text = grid->GetCellData(col, row);
    // With length 255 at most 254 characters are kept; if index 253 holds a high surrogate, the
    // cut moves to 253 so the pair stays whole.
    if (text.size() > length - 1) {
        qsizetype cut = length - 1;
        // Never leave half of a character outside the basic plane.
        if (text.at(cut - 1).isHighSurrogate()) --cut;
        text.truncate(cut);
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    text.truncate(end);
    // Signs are stripped after trimming, so "1,234 " becomes "1234".
    return StripMoneySigns(text);
}

QString CGridUtil::GetGridCellNumberText(CSpreadGrid* grid, int col, int row) {
    QString text = GetGridCellText(grid, col, row, 255);
    text.remove(u',');
    text.remove(QChar(0xFFE5));
    // A cell that is empty, or holds nothing but signs and trailing blanks, such as "￥", reads as
    // "0".
    return text.isEmpty() ? QStringLiteral("0") : text;
}
