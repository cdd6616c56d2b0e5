#pragma once

#include <QString>

#include "TipColor.h"

// The text formatting in force at one point of a balloon's HTML: every tag changes it and
// every closing tag restores the copy saved at its opening tag.
struct CHtmlStyle {
    enum HAlign { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustify = 3 };
    enum VAlign { VAlignTop = 0, VAlignMiddle = 1, VAlignBottom = 2, VAlignBaseline = 3 };
    enum LinkType { LinkNone = 0, LinkOpen = 1, LinkMessage = 2 };
    enum BkMode { BkTransparent = 1, BkOpaque = 2 };

    QString name;   // the name it was saved under, matched by closing tags
    int size = 16;  // font height in pixels
    int weight = 400;
    int italic = 0;
    int underline = 0;
    int strikeout = 0;
    int overline = 0;
    QString face = QStringLiteral("Verdana");
    COLORREF crText = 0;
    COLORREF crBkgnd = 0xFFFFFF;
    COLORREF crBorderLight = 0;
    COLORREF crBorderDark = 0;
    COLORREF crMidBkgnd = 0xFFFFFF;
    COLORREF crEndBkgnd = 0xFFFFFF;
    int bkMode = BkTransparent;
    int bkEffect = -1;
    QString bkImage;
    int horzAlign = AlignLeft;
    int vertAlign = VAlignBaseline;
    int borderStyle = 0;
    int borderWidth = 0;
    int width = 0;
    int height = 0;
    int textTransform = 0;  // 0 none, 1 upper, 2 lower, 3 capitalise
    int cellPadding = 2;
    int cellSpacing = 0;
    int linkType = LinkNone;
    QString linkTarget;

    // The defaults of every pass; width and height are kept.
    void Reset() {
        const int w = width, h = height;
        *this = CHtmlStyle();
        width = w;
        height = h;
    }
};
