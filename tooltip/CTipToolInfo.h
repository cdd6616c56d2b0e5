#pragma once

#include <QRect>
#include <QString>

#include "TipColor.h"

// One tool of the balloon tooltip: an area of a window and the HTML text shown for it. For
// every mask bit that is clear the tooltip's default is copied in before display.
struct CTipToolInfo {
    enum Mask : quint32 {
        MaskStyle = 0x01,
        MaskEffect = 0x02,
        MaskColors = 0x04,
        MaskDirection = 0x08,
        MaskBehaviour = 0x10,
        MaskTransparency = 0x20,
    };

    quint32 id = 0;
    QRect rect;  // client coordinates of the tool's window; empty in an only tool: everywhere
    QString text;
    quint32 mask = 0;
    qint32 style = 0;
    qint32 direction = 0;
    qint32 effect = 0;
    quint32 behaviour = 0;
    quint8 granularity = 0;
    quint8 transparency = 0;
    COLORREF colorBegin = 0;
    COLORREF colorMid = 0;
    COLORREF colorEnd = 0;
};
