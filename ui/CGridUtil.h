#pragma once

#include <QString>

class CSpreadGrid;

// The program's shared grid helpers: column widths from fractions, the common grid look and
// reading cells as plain text.
class CGridUtil {
public:
    // Column widths from fractions of the usable width (the grid width less the 16 pixels of the
    // vertical scroll bar), one fraction per column from column 0: 0.25 a quarter, 0 a closed
    // column the user cannot drag open, a negative value the one column that takes the rest.
    static void SetGridColWidths(CSpreadGrid* grid, int width, int count, const double* fractions);
    // The same with the usable width being the grid width less the given margin.
    static void SetGridColWidthsEx(CSpreadGrid* grid, int width, int count, const double* fractions,
                                   int margin);
    // The width SetGridColWidths gives one column.
    static int GetGridColWidth(int index, int width, int count, const double* fractions);

    // The program's look for a grid. Every page passes (true, false).
    static void StyleGrid(CSpreadGrid* grid, bool first, bool headerFont);

    // A cell as text of at most length - 1 characters (the size of the caller's buffer, its end
    // mark included), blanks at the right end trimmed and every "$", "￥" and "," removed, so
    // that a money cell reads as a plain number.
    static QString GetGridCellText(CSpreadGrid* grid, int col, int row, int length = 255);
    // A cell as a number text: "0" when empty.
    static QString GetGridCellNumberText(CSpreadGrid* grid, int col, int row);

private:
    static void ApplyWidths(CSpreadGrid* grid, int usable, int count, const double* fractions);
};
