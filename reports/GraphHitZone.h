#pragma once

#include <QRect>

// A hot zone of the chart: where a point or a bar was drawn, and its value.
struct GraphHitZone {
    QRect rect;
    double value = 0;
};
