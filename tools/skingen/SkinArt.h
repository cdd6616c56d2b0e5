#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// The drawing vocabulary of the skin: one light palette with a blue accent, a few button
// looks in four states, and the glyphs and pictures the windows show.
namespace SkinArt {

// Colours of the theme. The form colours (text, frame, hovered frame, disabled, list
// background) are those the controls themselves paint with, so images and code agree.
namespace Pal {
inline const QColor Ink{0x32, 0x32, 0x32};
inline const QColor Frame{0xB2, 0xB2, 0xB2};
inline const QColor HoverFrame{0x57, 0xC7, 0xFF};
inline const QColor Disabled{0xE6, 0xE6, 0xE6};
inline const QColor ListBg{0xFA, 0xFA, 0xFA};
inline const QColor PageBg{0xF5, 0xF5, 0xF5};
inline const QColor White{0xFF, 0xFF, 0xFF};
inline const QColor Accent{0x2F, 0x7F, 0xE0};
inline const QColor AccentDark{0x1F, 0x66, 0xC2};
inline const QColor AccentLight{0x5B, 0x9E, 0xEE};
inline const QColor AccentPale{0xEA, 0xF3, 0xFD};
inline const QColor AccentPale2{0xD6, 0xE7, 0xFA};
inline const QColor HeaderTop{0xF5, 0xF9, 0xFE};
inline const QColor Header{0xE5, 0xEE, 0xFA};
inline const QColor HeaderLine{0xC6, 0xD6, 0xEA};
inline const QColor WindowBorder{0x8F, 0xA8, 0xC6};
inline const QColor Glyph{0x5E, 0x6E, 0x82};
inline const QColor Green{0x3C, 0xA5, 0x5C};
inline const QColor Red{0xE0, 0x53, 0x3F};
inline const QColor Orange{0xF0, 0x9A, 0x1E};
}  // namespace Pal

enum class State { Normal, Hover, Pressed, Disabled };

// Rounded corners to draw: bit 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
enum Corners {
    TL = 1,
    TR = 2,
    BR = 4,
    BL = 8,
    AllCorners = 15,
    LeftCorners = TL | BL,
    RightCorners = TR | BR,
    TopCorners = TL | TR,
    NoCorners = 0
};

struct Look {
    QColor top, bottom, border;
    qreal radius = 3;
};

Look lightLook(State s);
Look primaryLook(State s);
Look fieldLook(State s);
Look paleLook(State s);  // a flat highlight: hovered rows, ghost buttons

QPainterPath rounded(const QRectF& r, qreal radius, int corners = AllCorners);
// A filled, framed shape; the frame is a crisp 1-px line inside r.
void panel(QPainter& p, const QRectF& r, const Look& look, int corners = AllCorners);
void fillRounded(QPainter& p, const QRectF& r, const QColor& c, qreal radius,
                 int corners = AllCorners);
void vGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom);
void hLine(QPainter& p, qreal x1, qreal x2, qreal y, const QColor& c);
void vLine(QPainter& p, qreal x, qreal y1, qreal y2, const QColor& c);

// Text in the interface's CJK font, pixel size px.
void text(QPainter& p, const QRectF& r, const QString& s, int px, const QColor& c,
          bool bold = false, int flags = Qt::AlignCenter);

enum class Dir { Left, Right, Up, Down };
void chevron(QPainter& p, QPointF c, qreal half, Dir d, const QColor& col, qreal width = 1.5);
void triangle(QPainter& p, QPointF c, qreal half, Dir d, const QColor& col);
void cross(QPainter& p, QPointF c, qreal half, const QColor& col, qreal width = 1.5);
void checkMark(QPainter& p, const QRectF& r, const QColor& col, qreal width = 2);
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& col, qreal width = 2,
           qreal head = 5);

// Caption-bar glyphs centred on c.
void glyphMinimise(QPainter& p, QPointF c, const QColor& col);
void glyphMaximise(QPainter& p, QPointF c, const QColor& col);
void glyphRestore(QPainter& p, QPointF c, const QColor& col);
void glyphGear(QPainter& p, QPointF c, qreal r, const QColor& col);
void glyphChat(QPainter& p, const QRectF& r, const QColor& col);

// Round badges with a symbol, for message boxes and hints.
void badgeInfo(QPainter& p, const QRectF& r);
void badgeQuestion(QPainter& p, const QRectF& r);
void badgePass(QPainter& p, const QRectF& r);
void badgeWarning(QPainter& p, const QRectF& r);  // rounded triangle
void badgeDot(QPainter& p, const QRectF& r, const QColor& c, const QString& symbol);

// Pictures.
void logo(QPainter& p, const QRectF& r);  // the program's mark: a blue ledger
void calendarIcon(QPainter& p, const QRectF& r, const QColor& head);
void fileIcon(QPainter& p, const QRectF& r, const QColor& col);
void userAvatar(QPainter& p, const QRectF& r);
void trashIllustration(QPainter& p, const QRectF& r);
void bulb(QPainter& p, const QRectF& r);
void ledgerIllustration(QPainter& p, const QRectF& r);
void upgradeIllustration(QPainter& p, const QRectF& r);
void incomeIcon(QPainter& p, const QRectF& r, const QColor& col);
void expenseIcon(QPainter& p, const QRectF& r, const QColor& col);
void chartIcon(QPainter& p, const QRectF& r, const QColor& col);
void homeIcon(QPainter& p, const QRectF& r, const QColor& col);

}  // namespace SkinArt
