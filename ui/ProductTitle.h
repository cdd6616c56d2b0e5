#pragma once

#include <QString>

// The product title: the maker's name directly followed by the product's name. Window titles
// are built from it ("VeltraneBrivo提示", "VeltraneBrivo升级提醒", ...).
inline QString ProductTitle() { return QStringLiteral("VeltraneBrivo"); }
