#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QRectF>
#include <QString>

#include "SkinCanvas.h"

// One image file of the skin: where it goes (relative to the program folder, '/' separated),
// its size, how it is stored and how it is drawn.
struct SkinFile {
    QString path;
    int width = 0;
    int height = 0;
    SkinCanvas::Kind kind = SkinCanvas::KeyedBmp;
    QColor matte;
    std::function<void(QPainter&, const QRectF&)> paint;
};

// Every image file the program names, with its look.
std::vector<SkinFile> SkinCatalog();
