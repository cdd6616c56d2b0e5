#pragma once

#include <QColor>
#include <QMargins>

// The menu metrics of the popup-menu skin, set once and copied into every skinned menu window.
struct CSkinMenuSettings {
    int nSliceWidth = 5;                           // caps of the hot-item and separator bitmaps
    QColor crKey = QColor(0xFF, 0x00, 0xFF);       // transparent colour of every menu bitmap
    QColor crText = QColor(0, 0, 0);               // item text
    QColor crHotText = QColor(0, 0, 0);            // text of the selected item
    QColor crGrayText = QColor(0x80, 0x80, 0x80);  // text of disabled items
    QMargins frame{3, 3, 3, 3};                    // widths of the popup's frame edges
    QMargins corner{6, 6, 6, 6};                   // frame corners taken unscaled from the bitmap
    // Inner area of the background bitmap; the left value is also the icon column's width.
    QMargins inner{26, 6, 6, 6};
    int nExtraTop = 0;  // added to the top frame edge
    int nAlpha = 255;   // opacity of the popup windows
};
