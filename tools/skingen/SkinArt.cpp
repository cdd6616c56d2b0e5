/*
 * Paints the skin's pieces with QPainter. The Look functions map each control kind and state to
 * two gradient colours, a border colour and a corner radius. panel and rounded turn a Look into an
 * antialiased shape whose corners can be rounded one by one. The other helpers draw glyphs,
 * badges, icons and illustrations whose sizes are fractions of the rectangle or the half-size they
 * are given. Each helper that sets a pen, brush, render hint or clip does so between save and
 * restore, so the caller's painter state comes back unchanged; helpers that call text, arrow or
 * checkMark make those calls after their own restore.
 */
#include "SkinArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

namespace SkinArt {

namespace {

// Qt tries the families in the listed order and uses the first one installed. A pixel size keeps
// glyph height independent of screen DPI, and turning hinting off keeps glyph shapes the same at
// every size.
QFont cjkFont(int px, bool bold) {
    QFont f;
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans SC"), QStringLiteral("Droid Sans Fallback")});
    f.setPixelSize(px);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Round caps and joins give the open strokes drawn with this pen (chevrons, ticks, crosses, arrow
// shafts) rounded ends and bends instead of square ones.
QPen roundPen(const QColor& c, qreal w) {
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

// Hover, Pressed and Disabled each return their own colours. Normal breaks out of the switch, so
// the return after it serves Normal. In every state the radius is 3.
Look lightLook(State s) {
    switch (s) {
        case State::Hover:
            return {QColor(0xF6, 0xFB, 0xFF), QColor(0xE2, 0xF2, 0xFE), Pal::HoverFrame, 3};
        case State::Pressed:
            return {QColor(0xD4, 0xEA, 0xFB), QColor(0xE6, 0xF3, 0xFD), QColor(0x36, 0xA2, 0xE4),
                    3};
        case State::Disabled:
            return {QColor(0xEE, 0xEE, 0xEE), Pal::Disabled, QColor(0xD0, 0xD0, 0xD0), 3};
        case State::Normal:
            break;
    }
    return {Pal::White, QColor(0xEC, 0xF0, 0xF5), Pal::Frame, 3};
}

// Follows the same pattern as lightLook, with a radius of 4 in every state.
Look primaryLook(State s) {
    switch (s) {
        case State::Hover:
            return {QColor(0x62, 0xA6, 0xF3), QColor(0x3F, 0x8C, 0xE8), QColor(0x2B, 0x72, 0xCC),
                    4};
        case State::Pressed:
            return {QColor(0x27, 0x6E, 0xCC), QColor(0x2F, 0x7F, 0xE0), QColor(0x1C, 0x5A, 0xAB),
                    4};
        case State::Disabled:
            return {QColor(0xC8, 0xD8, 0xEC), QColor(0xBC, 0xCF, 0xE6), QColor(0xAE, 0xC3, 0xDC),
                    4};
        case State::Normal:
            break;
    }
    return {QColor(0x4C, 0x96, 0xEE), Pal::Accent, QColor(0x24, 0x69, 0xC2), 4};
}

// Every state gives equal top and bottom colours, so the field fill is flat; the radius is 2 in
// every state.
Look fieldLook(State s) {
    switch (s) {
        case State::Hover:
            return {Pal::White, Pal::White, Pal::HoverFrame, 2};
        case State::Pressed:
            return {QColor(0xF1, 0xF8, 0xFF), QColor(0xF1, 0xF8, 0xFF), QColor(0x36, 0xA2, 0xE4),
                    2};
        case State::Disabled:
            return {QColor(0xF3, 0xF3, 0xF3), QColor(0xF3, 0xF3, 0xF3), QColor(0xD0, 0xD0, 0xD0),
                    2};
        case State::Normal:
            break;
    }
    return {Pal::White, Pal::White, Pal::Frame, 2};
}

// Only Hover and Pressed are visible. default covers Normal and Disabled: all three colours are
// transparent, so panel paints an invisible fill and skips the border because its alpha is 0.
Look paleLook(State s) {
    switch (s) {
        case State::Hover:
            return {QColor(0xE4, 0xF0, 0xFD), QColor(0xDA, 0xEA, 0xFC), QColor(0xB9, 0xD6, 0xF6),
                    3};
        case State::Pressed:
            return {QColor(0xCB, 0xE0, 0xF8), QColor(0xD4, 0xE6, 0xFA), QColor(0x9D, 0xC3, 0xEE),
                    3};
        default:
            break;
    }
    return {Qt::transparent, Qt::transparent, Qt::transparent, 3};
}

// corners is a bit mask of TL, TR, BR and BL. A corner missing from the mask gets radius 0 and
// stays square. The outline runs clockwise from the top edge, and each arc sits in a box of side
// 2*radius with a negative (clockwise) sweep. Example: r=(0,0,20,10), radius 3, only TR set: start
// at (0,0), line to (17,0), arc in box (14,0,6,6) from 90° to 0° ending at (20,3), then lines to
// (20,10), (0,10) and back to (0,0).
QPainterPath rounded(const QRectF& r, qreal radius, int corners) {
    QPainterPath path;
    const qreal d = 2 * radius;
    const qreal tl = (corners & TL) ? radius : 0;
    const qreal tr = (corners & TR) ? radius : 0;
    const qreal br = (corners & BR) ? radius : 0;
    const qreal bl = (corners & BL) ? radius : 0;
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
    path.closeSubpath();
    return path;
}

// The fill covers r with radius+0.5. The 1-px border follows r inset by half a pixel with radius,
// so it covers exactly one pixel row inside r, and both arcs share a centre. Example:
// r=(0,0,80,24), radius 3: the fill corner box is (0,0,7,7) and the border box is (0.5,0.5,6,6),
// both centred on (3.5,3.5).
void panel(QPainter& p, const QRectF& r, const Look& look, int corners) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, look.top);
    g.setColorAt(1, look.bottom);
    const QRectF line = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(rounded(r, look.radius + 0.5, corners));
    if (look.border.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.border, 1));
        p.drawPath(rounded(line, look.radius, corners));
    }
    p.restore();
}

// Same outline as panel, but with one flat colour and no border.
void fillRounded(QPainter& p, const QRectF& r, const QColor& c, qreal radius, int corners) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(rounded(r, radius, corners));
    p.restore();
}

// Uses fillRect with a gradient brush, so no pen, brush or hint of the painter is touched and no
// save is needed.
void vGradient(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

// The line is a filled rectangle one unit high, not a pen stroke, so the painter's pen has no
// effect; the span runs from x1 to x2, and x2 - x1 is its length.
void hLine(QPainter& p, qreal x1, qreal x2, qreal y, const QColor& c) {
    p.fillRect(QRectF(x1, y, x2 - x1, 1), c);
}

// The vertical counterpart of hLine: one unit wide, from y1 to y2.
void vLine(QPainter& p, qreal x, qreal y1, qreal y2, const QColor& c) {
    p.fillRect(QRectF(x, y1, 1, y2 - y1), c);
}

// flags go straight to drawText to align s inside r; the font always comes from cjkFont.
void text(QPainter& p, const QRectF& r, const QString& s, int px, const QColor& c, bool bold,
          int flags) {
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(cjkFont(px, bold));
    p.setPen(c);
    p.drawText(r, flags, s);
    p.restore();
}

// half is half the width across the opening and k = half/2 is the depth on each side of c.
// Example: Down, c=(10,10), half 4 gives the points (6,8), (10,12), (14,8).
void chevron(QPainter& p, QPointF c, qreal half, Dir d, const QColor& col, qreal width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(col, width));
    const qreal h = half, k = half / 2;
    QPolygonF pts;
    switch (d) {
        case Dir::Down:
            pts << QPointF(c.x() - h, c.y() - k) << QPointF(c.x(), c.y() + k)
                << QPointF(c.x() + h, c.y() - k);
            break;
        case Dir::Up:
            pts << QPointF(c.x() - h, c.y() + k) << QPointF(c.x(), c.y() - k)
                << QPointF(c.x() + h, c.y() + k);
            break;
        case Dir::Left:
            pts << QPointF(c.x() + k, c.y() - h) << QPointF(c.x() - k, c.y())
                << QPointF(c.x() + k, c.y() + h);
            break;
        case Dir::Right:
            pts << QPointF(c.x() - k, c.y() - h) << QPointF(c.x() + k, c.y())
                << QPointF(c.x() - k, c.y() + h);
            break;
    }
    p.drawPolyline(pts);
    p.restore();
}

// A filled triangle whose depth on each side of c is 0.6*half. Example: Right, c=(10,10), half 5
// gives (7,5), (7,15), (13,10).
void triangle(QPainter& p, QPointF c, qreal half, Dir d, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    const qreal h = half, k = half * 0.6;
    QPolygonF t;
    switch (d) {
        case Dir::Down:
            t << QPointF(c.x() - h, c.y() - k) << QPointF(c.x() + h, c.y() - k)
              << QPointF(c.x(), c.y() + k);
            break;
        case Dir::Up:
            t << QPointF(c.x() - h, c.y() + k) << QPointF(c.x() + h, c.y() + k)
              << QPointF(c.x(), c.y() - k);
            break;
        case Dir::Left:
            t << QPointF(c.x() + k, c.y() - h) << QPointF(c.x() + k, c.y() + h)
              << QPointF(c.x() - k, c.y());
            break;
        case Dir::Right:
            t << QPointF(c.x() - k, c.y() - h) << QPointF(c.x() - k, c.y() + h)
              << QPointF(c.x() + k, c.y());
            break;
    }
    p.drawPolygon(t);
    p.restore();
}

// Two diagonals of the square of side 2*half centred on c.
void cross(QPainter& p, QPointF c, qreal half, const QColor& col, qreal width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(col, width));
    p.drawLine(QPointF(c.x() - half, c.y() - half), QPointF(c.x() + half, c.y() + half));
    p.drawLine(QPointF(c.x() + half, c.y() - half), QPointF(c.x() - half, c.y() + half));
    p.restore();
}

// The three points are fractions of r, so the tick scales with the box. In a 20x20 box at the
// origin they are (2.4,10.4), (8,16), (17.6,4.4).
void checkMark(QPainter& p, const QRectF& r, const QColor& col, qreal width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(col, width));
    QPolygonF pts;
    pts << QPointF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.52)
        << QPointF(r.left() + r.width() * 0.40, r.top() + r.height() * 0.80)
        << QPointF(r.left() + r.width() * 0.88, r.top() + r.height() * 0.22);
    p.drawPolyline(pts);
    p.restore();
}

// u is the unit direction and n its normal. The shaft stops at base, 1.4*head short of the tip,
// and the filled head spans 2*head across base. Example: from (0,10) to (0,0), head 2: u=(0,-1),
// base=(0,2.8), head points (0,0), (2,2.8), (-2,2.8).
void arrow(QPainter& p, QPointF from, QPointF to, const QColor& col, qreal width, qreal head) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QLineF line(from, to);
    const qreal len = line.length();
    // A zero-length line has no direction and would divide by zero. This early return still
    // restores the painter, so save and restore stay paired.
    if (len <= 0) {
        p.restore();
        return;
    }
    const QPointF u = (to - from) / len;
    const QPointF n(-u.y(), u.x());
    const QPointF base = to - u * head * 1.4;
    p.setPen(roundPen(col, width));
    p.drawLine(from, base);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    QPolygonF tip;
    tip << to << base + n * head << base - n * head;
    p.drawPolygon(tip);
    p.restore();
}

// A 10 by 1.6 bar centred horizontally on c and 2 units below it; it uses fillRect, so no state is
// saved.
void glyphMinimise(QPainter& p, QPointF c, const QColor& col) {
    p.fillRect(QRectF(c.x() - 5, c.y() + 2, 10, 1.6), col);
}

// A 9 by 8 outline with a 1.6-high filled strip over its top edge.
void glyphMaximise(QPainter& p, QPointF c, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(col, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 8));
    p.fillRect(QRectF(c.x() - 4.5, c.y() - 4, 9, 1.6), col);
    p.restore();
}

// The rear window is only a polyline of its top and right edges, so it does not cross the front
// rectangle drawn over it.
void glyphRestore(QPainter& p, QPointF c, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(col, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(
        QPolygonF() << QPointF(c.x() - 2.5, c.y() - 3.5) << QPointF(c.x() - 2.5, c.y() - 5.5)
                    << QPointF(c.x() + 5.5, c.y() - 5.5) << QPointF(c.x() + 5.5, c.y() + 1.5)
                    << QPointF(c.x() + 3.5, c.y() + 1.5));
    p.drawRect(QRectF(c.x() - 5, c.y() - 3, 8, 7.5));
    p.restore();
}

// Traces 16 steps of pi/8 (22.5°). Even steps run at the outer radius (a tooth) and odd steps at
// 0.74*r (a gap). The lineTo that moves from one step to the next changes radius and forms the
// tooth's flank, giving 8 teeth. The centre hole is subtracted from the path, so it stays
// see-through instead of being painted over.
void glyphGear(QPainter& p, QPointF c, qreal r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath gear;
    const int teeth = 8;
    const qreal outer = r, inner = r * 0.74;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal a0 = (i - 0.5) * M_PI / teeth, a1 = (i + 0.5) * M_PI / teeth;
        const qreal rad = (i % 2 == 0) ? outer : inner;
        const QPointF p0(c.x() + rad * qCos(a0), c.y() + rad * qSin(a0));
        const QPointF p1(c.x() + rad * qCos(a1), c.y() + rad * qSin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(c, r * 0.36, r * 0.36);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPath(gear.subtracted(hole));
    p.restore();
}

// The body takes the top 76% of r with a corner radius of 45% of its height, and the tail triangle
// is merged into it. Three white dots sit 0.24 of the width apart, with a radius of at least 1.
void glyphChat(QPainter& p, const QRectF& r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bubble;
    const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.76);
    bubble.addRoundedRect(body, body.height() * 0.45, body.height() * 0.45);
    QPolygonF tail;
    tail << QPointF(r.left() + r.width() * 0.25, body.bottom() - 1)
         << QPointF(r.left() + r.width() * 0.22, r.bottom())
         << QPointF(r.left() + r.width() * 0.48, body.bottom() - 1);
    QPainterPath tp;
    tp.addPolygon(tail);
    bubble = bubble.united(tp);
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    p.drawPath(bubble);
    p.setBrush(Pal::White);
    const qreal cy = body.center().y(), dr = qMax<qreal>(1.0, r.width() / 14);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(body.center().x() + i * r.width() * 0.24, cy), dr, dr);
    p.restore();
}

// The radial gradient's centre sits up and to the left of the middle, where a 122% lighter tint
// makes a highlight. The symbol is drawn after restore at 62% of the badge height, raised by 2% of
// the height.
void badgeDot(QPainter& p, const QRectF& r, const QColor& c, const QString& symbol) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(r.center() - QPointF(r.width() * 0.18, r.height() * 0.22), r.width() * 0.75);
    g.setColorAt(0, c.lighter(122));
    g.setColorAt(1, c);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
    if (!symbol.isEmpty())
        text(p, r.adjusted(0, -r.height() * 0.02, 0, 0), symbol, qRound(r.height() * 0.62),
             Pal::White, true);
}

// The dot of the "i" sits at 28% of the width from the top, and its stem runs from 42% to 78%;
// every position scales with r's width.
void badgeInfo(QPainter& p, const QRectF& r) {
    badgeDot(p, r, Pal::Accent, QString());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::White);
    const qreal w = r.width();
    p.drawEllipse(QPointF(r.center().x(), r.top() + w * 0.28), w * 0.07, w * 0.07);
    p.drawRoundedRect(QRectF(r.center().x() - w * 0.065, r.top() + w * 0.42, w * 0.13, w * 0.36),
                      w * 0.05, w * 0.05);
    p.restore();
}

void badgeQuestion(QPainter& p, const QRectF& r) {
    badgeDot(p, r, QColor(0x3A, 0x9B, 0xD9), QStringLiteral("?"));
}

// The tick goes in r inset by roughly a quarter on each side, with a stroke width of at least 1.6.
void badgePass(QPainter& p, const QRectF& r) {
    badgeDot(p, r, Pal::Green, QString());
    const qreal w = r.width();
    checkMark(p, r.adjusted(w * 0.24, w * 0.26, -w * 0.22, -w * 0.24), Pal::White,
              qMax<qreal>(1.6, w * 0.09));
}

// The orange edge uses round joins so the triangle's corners are soft. The exclamation bar spans
// 34%–64% of the height and its dot sits at 74%.
void badgeWarning(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top() + h * 0.06);
    tri.lineTo(r.right() - w * 0.04, r.bottom() - h * 0.1);
    tri.lineTo(r.left() + w * 0.04, r.bottom() - h * 0.1);
    tri.closeSubpath();
    QPen edge(Pal::Orange, qMax<qreal>(1.5, w * 0.09));
    edge.setJoinStyle(Qt::RoundJoin);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xFF, 0xC0, 0x4D));
    g.setColorAt(1, Pal::Orange);
    p.setPen(edge);
    p.setBrush(g);
    p.drawPath(tri);
    p.setPen(Qt::NoPen);
    p.setBrush(Pal::White);
    p.drawRoundedRect(QRectF(r.center().x() - w * 0.055, r.top() + h * 0.34, w * 0.11, h * 0.30),
                      w * 0.04, w * 0.04);
    p.drawEllipse(QPointF(r.center().x(), r.top() + h * 0.74), w * 0.065, w * 0.065);
    p.restore();
}

void logo(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x5C, 0xA4, 0xF5));
    g.setColorAt(1, QColor(0x1F, 0x66, 0xC2));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), w * 0.22, w * 0.22);
    // An open ledger: two white pages and a spine.
    const QRectF book = r.adjusted(w * 0.18, w * 0.26, -w * 0.18, -w * 0.24);
    p.setBrush(Pal::White);
    QPainterPath left, right;
    left.moveTo(book.center().x() - w * 0.02, book.top() + w * 0.05);
    left.quadTo(book.left() + book.width() * 0.25, book.top() - w * 0.04, book.left(),
                book.top() + w * 0.03);
    left.lineTo(book.left(), book.bottom());
    left.quadTo(book.left() + book.width() * 0.25, book.bottom() - w * 0.07,
                book.center().x() - w * 0.02, book.bottom() + w * 0.02);
    left.closeSubpath();
    // Translating by twice the book's centre x and then scaling x by -1 maps x to 2*cx - x,
    // mirroring the left page about the spine. Example: cx=16 sends x=10 to x=22.
    right = QTransform().translate(book.center().x() * 2, 0).scale(-1, 1).map(left);
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0x9C, 0xC3, 0xF3), qMax<qreal>(0.8, w * 0.04)));
    // i=1 and i=2 put one ruled line on each page at 45% and 70% of the book's height.
    for (int i = 1; i <= 2; ++i) {
        const qreal y = book.top() + book.height() * (0.2 + 0.25 * i);
        p.drawLine(QPointF(book.left() + w * 0.06, y), QPointF(book.center().x() - w * 0.08, y));
        p.drawLine(QPointF(book.center().x() + w * 0.08, y), QPointF(book.right() - w * 0.06, y));
    }
    p.restore();
}

// The body starts 1.5 below r's top so the two binder tabs stick out above it. The header band is
// the top 32% of the body, with only its top corners rounded to match the body's 1.5 radius. Two
// rows of three grey squares follow, in cells a quarter of the body wide.
void calendarIcon(QPainter& p, const QRectF& r, const QColor& head) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = r.adjusted(0.5, 1.5, -0.5, -0.5);
    p.setPen(QPen(head.darker(115), 1));
    p.setBrush(Pal::White);
    p.drawRoundedRect(body, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(head);
    p.drawPath(rounded(QRectF(body.left(), body.top(), body.width(), body.height() * 0.32), 1.5,
                       TopCorners));
    p.setBrush(head.darker(120));
    p.drawRect(QRectF(r.left() + r.width() * 0.26, r.top(), 1.4, r.height() * 0.25));
    p.drawRect(QRectF(r.right() - r.width() * 0.26 - 1.4, r.top(), 1.4, r.height() * 0.25));
    p.setBrush(QColor(0x9A, 0xA7, 0xB6));
    const qreal top = body.top() + body.height() * 0.45;
    const qreal cw = body.width() / 4, ch = (body.bottom() - top) / 2.4;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(
                QRectF(body.left() + cw * (col + 0.55), top + ch * row * 1.1, cw * 0.6, ch * 0.7));
    p.restore();
}

// fold is the size of the turned-down corner, 38% of the width. The outline sits on half-pixel
// coordinates so 1-px lines stay sharp, and the two text lines sit at 55% and 75% of the height.
void fileIcon(QPainter& p, const QRectF& r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal fold = r.width() * 0.38;
    QPainterPath page;
    page.moveTo(r.left() + 0.5, r.top() + 0.5);
    page.lineTo(r.right() - fold, r.top() + 0.5);
    page.lineTo(r.right() - 0.5, r.top() + fold);
    page.lineTo(r.right() - 0.5, r.bottom() - 0.5);
    page.lineTo(r.left() + 0.5, r.bottom() - 0.5);
    page.closeSubpath();
    p.setPen(QPen(col, 1));
    p.setBrush(Pal::White);
    p.drawPath(page);
    p.drawPolyline(QPolygonF() << QPointF(r.right() - fold, r.top() + 0.5)
                               << QPointF(r.right() - fold, r.top() + fold)
                               << QPointF(r.right() - 0.5, r.top() + fold));
    p.setPen(QPen(col.lighter(130), 1));
    for (int i = 0; i < 2; ++i) {
        const qreal y = r.top() + r.height() * (0.55 + 0.2 * i);
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
    }
    p.restore();
}

void userAvatar(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x7B, 0xB6, 0xF6));
    g.setColorAt(1, Pal::Accent);
    p.setPen(QPen(Pal::White, r.width() * 0.04));
    p.setBrush(g);
    const QRectF disc =
        r.adjusted(r.width() * 0.03, r.width() * 0.03, -r.width() * 0.03, -r.width() * 0.03);
    p.drawEllipse(disc);
    QPainterPath clip;
    clip.addEllipse(disc);
    // The shoulders ellipse reaches 1.22*w below the top, well past the disc. The clip cuts it at
    // the disc's edge, and restore removes the clip again.
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 235));
    const qreal w = r.width();
    p.drawEllipse(QPointF(r.center().x(), r.top() + w * 0.40), w * 0.17, w * 0.17);
    p.drawEllipse(QRectF(r.center().x() - w * 0.32, r.top() + w * 0.62, w * 0.64, w * 0.6));
    p.restore();
}

void trashIllustration(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFD, 0xEC, 0xEA));
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    // The can is a trapezoid that narrows by 0.04*w on each side toward the bottom; the lid and
    // handle are drawn over its top afterwards.
    const QRectF can(r.left() + w * 0.3, r.top() + w * 0.34, w * 0.4, w * 0.44);
    QLinearGradient g(can.topLeft(), can.topRight());
    g.setColorAt(0, QColor(0xF2, 0x7A, 0x66));
    g.setColorAt(1, QColor(0xD9, 0x4B, 0x3A));
    QPainterPath body;
    body.moveTo(can.left(), can.top());
    body.lineTo(can.right(), can.top());
    body.lineTo(can.right() - w * 0.04, can.bottom());
    body.lineTo(can.left() + w * 0.04, can.bottom());
    body.closeSubpath();
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(QColor(0xC8, 0x3E, 0x2F));
    p.drawRoundedRect(QRectF(r.left() + w * 0.25, r.top() + w * 0.26, w * 0.5, w * 0.07), 2, 2);
    p.drawRoundedRect(QRectF(r.left() + w * 0.42, r.top() + w * 0.2, w * 0.16, w * 0.08), 2, 2);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 200), qMax<qreal>(1.2, w * 0.035), Qt::SolidLine,
                  Qt::RoundCap));
    for (int i = -1; i <= 1; ++i) {
        const qreal x = can.center().x() + i * w * 0.1;
        p.drawLine(QPointF(x, can.top() + w * 0.07), QPointF(x, can.bottom() - w * 0.07));
    }
    p.restore();
}

void bulb(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    QRadialGradient g(r.center() - QPointF(w * 0.1, w * 0.15), w * 0.5);
    g.setColorAt(0, QColor(0xFF, 0xE8, 0x8A));
    g.setColorAt(1, QColor(0xF6, 0xB4, 0x1E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The globe and the neck share one gradient brush, so they read as one shape; the two grey
    // rounded bands below form the screw base.
    p.drawEllipse(QRectF(r.left() + w * 0.18, r.top() + w * 0.04, w * 0.64, w * 0.64));
    p.drawRect(QRectF(r.left() + w * 0.36, r.top() + w * 0.55, w * 0.28, w * 0.18));
    p.setBrush(QColor(0x8A, 0x96, 0xA5));
    p.drawRoundedRect(QRectF(r.left() + w * 0.34, r.top() + w * 0.74, w * 0.32, w * 0.1), 1, 1);
    p.drawRoundedRect(QRectF(r.left() + w * 0.38, r.top() + w * 0.86, w * 0.24, w * 0.1), 1, 1);
    p.restore();
}

void ledgerIllustration(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    // A soft round backdrop, an open cash book and a coin.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0xF1, 0xFC));
    // Both sides of the backdrop use w, so it stays a circle even when r is not square.
    p.drawEllipse(QRectF(r.left() + w * 0.02, r.top() + h * 0.1, w * 0.96, w * 0.96));
    const QRectF book(r.left() + w * 0.12, r.top() + h * 0.3, w * 0.7, h * 0.5);
    p.setBrush(QColor(0x2F, 0x7F, 0xE0));
    p.drawRoundedRect(book.adjusted(-2, 2, 2, 4), 4, 4);
    p.setBrush(Pal::White);
    p.setPen(QPen(QColor(0xC9, 0xD8, 0xEA), 1));
    QPainterPath lp, rp;
    lp.moveTo(book.center().x(), book.top() + 4);
    lp.quadTo(book.left() + book.width() * 0.2, book.top() - 4, book.left(), book.top() + 2);
    lp.lineTo(book.left(), book.bottom());
    lp.quadTo(book.left() + book.width() * 0.2, book.bottom() - 6, book.center().x(),
              book.bottom() + 1);
    lp.closeSubpath();
    rp = QTransform().translate(book.center().x() * 2, 0).scale(-1, 1).map(lp);
    p.drawPath(lp);
    p.drawPath(rp);
    p.setPen(QPen(QColor(0xB5, 0xCB, 0xE6), 1.2));
    for (int i = 0; i < 4; ++i) {
        const qreal y = book.top() + book.height() * (0.25 + 0.17 * i);
        p.drawLine(QPointF(book.left() + 5, y), QPointF(book.center().x() - 5, y));
        // On the right page every odd line ends 8 units shorter, so the rows look unevenly
        // written.
        p.drawLine(QPointF(book.center().x() + 5, y), QPointF(book.right() - 5 - (i % 2) * 8, y));
    }
    const QRectF coin(r.right() - w * 0.36, r.bottom() - h * 0.36, w * 0.3, w * 0.3);
    QRadialGradient cg(coin.center() - QPointF(3, 3), coin.width() * 0.7);
    cg.setColorAt(0, QColor(0xFF, 0xDD, 0x6E));
    cg.setColorAt(1, QColor(0xF2, 0xA8, 0x1D));
    p.setPen(QPen(QColor(0xE0, 0x92, 0x10), 1.2));
    p.setBrush(cg);
    p.drawEllipse(coin);
    p.restore();
    // The yen sign is drawn after restore, into the same rectangle as the coin, so it is centred
    // on the coin.
    text(p, QRectF(r.right() - w * 0.36, r.bottom() - h * 0.36, w * 0.3, w * 0.3),
         QStringLiteral("¥"), qRound(w * 0.18), QColor(0xB8, 0x6A, 0x00), true);
}

void upgradeIllustration(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    vGradient(p, r, QColor(0x4A, 0x96, 0xEE), QColor(0x1E, 0x5E, 0xB8));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // Five translucent circles with alpha rising from 14 to 38 and radius shrinking from
        // 0.35*w, stepping up and to the right.
        p.setBrush(QColor(255, 255, 255, 14 + 6 * i));
        p.drawEllipse(QPointF(r.left() + w * (0.1 + 0.22 * i), r.top() + h * (0.85 - 0.13 * i)),
                      w * (0.35 - 0.04 * i), w * (0.35 - 0.04 * i));
    }
    // A cloud with an upward arrow.
    const QPointF c(r.center().x(), r.top() + h * 0.38);
    const qreal s = w * 0.26;
    QPainterPath cloud;
    // With winding fill the overlapping ellipses and the rounded rectangle merge into one solid
    // cloud; odd-even fill would leave holes where they overlap.
    cloud.setFillRule(Qt::WindingFill);
    cloud.addEllipse(QPointF(c.x() - s * 0.55, c.y() + s * 0.1), s * 0.5, s * 0.45);
    cloud.addEllipse(QPointF(c.x() + s * 0.05, c.y() - s * 0.18), s * 0.62, s * 0.6);
    cloud.addEllipse(QPointF(c.x() + s * 0.65, c.y() + s * 0.12), s * 0.45, s * 0.42);
    cloud.addRoundedRect(QRectF(c.x() - s * 1.0, c.y() + s * 0.05, s * 2.05, s * 0.5), s * 0.25,
                         s * 0.25);
    p.setBrush(QColor(255, 255, 255, 240));
    p.drawPath(cloud);
    p.restore();
    // The arrow runs from the cloud's lower edge up past its top, so it is drawn after restore on
    // top of the cloud.
    arrow(p, QPointF(c.x(), c.y() + s * 0.5), QPointF(c.x(), c.y() - s * 0.55), Pal::Accent,
          s * 0.22, s * 0.28);
    text(p, QRectF(r.left(), r.top() + h * 0.6, w, h * 0.1), QStringLiteral("在线升级"),
         qRound(w * 0.12), Pal::White, true);
    text(p, QRectF(r.left(), r.top() + h * 0.7, w, h * 0.08), QStringLiteral("新功能 · 更稳定"),
         qRound(w * 0.075), QColor(0xDC, 0xEB, 0xFD));
}

void incomeIcon(QPainter& p, const QRectF& r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    p.setPen(QPen(col, 1.4));
    p.setBrush(Qt::NoBrush);
    // tray is an open box (left, bottom and right sides) in the lower part of r; the arrow points
    // down into it, and expenseIcon's points up out of it.
    const QRectF tray(r.left() + w * 0.12, r.top() + r.height() * 0.55, w * 0.76, r.height() * 0.3);
    p.drawPolyline(QPolygonF() << tray.topLeft() << tray.bottomLeft() << tray.bottomRight()
                               << tray.topRight());
    p.restore();
    arrow(p, QPointF(r.center().x(), r.top() + 2), QPointF(r.center().x(), tray.bottom() - 3), col,
          1.6, 3.2);
}

void expenseIcon(QPainter& p, const QRectF& r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    p.setPen(QPen(col, 1.4));
    const QRectF tray(r.left() + w * 0.12, r.top() + r.height() * 0.55, w * 0.76, r.height() * 0.3);
    p.drawPolyline(QPolygonF() << tray.topLeft() << tray.bottomLeft() << tray.bottomRight()
                               << tray.topRight());
    p.restore();
    arrow(p, QPointF(r.center().x(), tray.bottom() - 3), QPointF(r.center().x(), r.top() + 1), col,
          1.6, 3.2);
}

// Four bars 0.16*w wide, placed every 0.2*w, with only their top corners rounded (radius 1),
// standing on a 1-unit baseline.
void chartIcon(QPainter& p, const QRectF& r, const QColor& col) {
    const qreal w = r.width(), h = r.height();
    const qreal base = r.bottom() - h * 0.14;
    const qreal bw = w * 0.16;
    const qreal heights[] = {0.32, 0.58, 0.44, 0.72};
    for (int i = 0; i < 4; ++i) {
        const qreal x = r.left() + w * 0.12 + i * w * 0.2;
        fillRounded(p, QRectF(x, base - h * heights[i], bw, h * heights[i]), col, 1, TopCorners);
    }
    hLine(p, r.left() + w * 0.06, r.right() - w * 0.06, base, col);
}

void homeIcon(QPainter& p, const QRectF& r, const QColor& col) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width(), h = r.height();
    p.setPen(Qt::NoPen);
    p.setBrush(col);
    QPolygonF roof;
    roof << QPointF(r.center().x(), r.top() + h * 0.1)
         << QPointF(r.right() - w * 0.06, r.top() + h * 0.5)
         << QPointF(r.left() + w * 0.06, r.top() + h * 0.5);
    p.drawPolygon(roof);
    // The walls start at 48% of the height, above the roof's base at 50%, so no gap shows between
    // roof and walls; the white door is painted over them.
    p.drawRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.48, w * 0.6, h * 0.42));
    p.setBrush(Pal::White);
    p.drawRect(QRectF(r.center().x() - w * 0.09, r.top() + h * 0.62, w * 0.18, h * 0.28));
    p.restore();
}

}  // namespace SkinArt
