#pragma once

#include <QColor>
#include <QtGlobal>

// Colours of the tooltip and its drawer travel as 0x00BBGGRR values (red in the low byte), the
// form the style sheets, table attributes and colour tables are written in.
using COLORREF = quint32;

constexpr COLORREF TipRgb(int r, int g, int b) {
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int TipRed(COLORREF c) { return int(c & 0xFF); }
constexpr int TipGreen(COLORREF c) { return int((c >> 8) & 0xFF); }
constexpr int TipBlue(COLORREF c) { return int((c >> 16) & 0xFF); }
inline QColor TipQColor(COLORREF c) { return QColor(TipRed(c), TipGreen(c), TipBlue(c)); }
inline COLORREF TipFromQColor(const QColor& c) { return TipRgb(c.red(), c.green(), c.blue()); }
// The same colour as a 32-bit pixel value 0xAARRGGBB with alpha 0 (blue in the low byte).
constexpr quint32 TipPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
