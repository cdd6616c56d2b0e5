#pragma once

#include <QString>

#include <vector>

#include "TipColor.h"

// The records the two passes of the HTML drawer share.

// One laid-out line.
struct CHtmlLineInfo {
    int width = 0;    // content extent in pixels
    int ascent = 0;   // the line height once the line is closed
    int descent = 0;  // largest descent of its text pieces
    int extraPercent = 0;
    int align = 0;
    int spaces = 0;
    int wrapped = 0;  // ended because the next piece did not fit: justified
};

// One drawn piece of hyperlink content.
struct CHtmlLinkArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    unsigned type = 0;
    unsigned index = 0;
    QString target;
};

struct CHtmlTagInfo {
    int code = 0;
    QString styleName;  // empty for object tags
};

struct CHtmlCellInfo {
    int colspan = 0;  // -1: covered by another cell's span
    int rowspan = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    int width = 0;
    int height = 0;
    int fixed = 0;
};

struct CHtmlTableInfo {
    int rows = 0;
    int cols = 0;
    std::vector<CHtmlCellInfo> cells;  // rows x cols, row by row
    std::vector<int> colWidths;
    std::vector<int> rowHeights;
    std::vector<int> fixedCols;
    CHtmlCellInfo& Cell(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
};

struct CHtmlImageAttrs {
    int index = 0;
    int idres = 0;
    int iddll = 0;
    int handle = 0;
    int cx = 0;
    int cy = 0;
    int width = 100;
    int height = 100;
    int speed = 0;
    unsigned style = 0;
    unsigned hotStyle = 0;
    int mask = 0;
    int widthPercent = 1;
    int heightPercent = 1;
    COLORREF crMask = 0xFF00FF;
    QString file;
    QString srcdll;
};

struct CHtmlAnimation {
    int frame = 0;
    int frames = 0;
    int tick = 0;
    int speed = 0;
};
