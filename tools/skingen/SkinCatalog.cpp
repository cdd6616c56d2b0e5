/*
 * Builds the list of every skin image file as descriptions: each entry holds a path, a pixel size,
 * an output kind, a matte and a painter, and nothing is drawn here. Catalog collects entries in
 * call order, and its states() turns one state-aware painter into one file per state by binding
 * each State into its own closure. Shared helpers (ghost, closeButton, windowFrame, tab,
 * framePiece and others) build on the SkinArt primitives, so buttons of one family look alike
 * across states. SkinCatalog() runs the add* groups in a fixed order and moves the finished list
 * out.
 */
#include "SkinCatalog.h"

#include <QLinearGradient>

#include "SkinArt.h"

using namespace SkinArt;

namespace {

using Paint = std::function<void(QPainter&, const QRectF&)>;
using Kind = SkinCanvas::Kind;

// Backgrounds the pictures usually sit on; keyed edges are blended towards them.
const QColor kCaptionMatte(0xEE, 0xF4, 0xFC);  // main window title area
const QColor kTitleMatte(0xEA, 0xF2, 0xFC);    // dialog title band
const QColor kBannerMatte(0x34, 0x7B, 0xDA);   // login banner, top right
const QColor kPageMatte(0xFA, 0xFA, 0xFA);     // pages and lists
const QColor kStripMatte(0xE5, 0xEE, 0xFA);    // tab strip
const QColor kBandMatte(0xF2, 0xF5, 0xF9);     // filter bar band

// Ties a file-name suffix to the State given to the painter; a list of these sets both how many
// files a control gets and their names.
struct StateName {
    const char* suffix;
    State state;
};

// Gathers SkinFile entries in the order they are added; paths are not checked, so each add call
// yields its own entry.
class Catalog {
public:
    // The painter is moved into the entry; the size, kind and matte are stored as given.
    void add(const QString& path, int w, int h, Kind kind, const QColor& matte, Paint paint) {
        m_files.push_back({path, w, h, kind, matte, std::move(paint)});
    }
    // One file per state: base + suffix + ".bmp".
    void states(const QString& base, std::initializer_list<StateName> names, int w, int h,
                Kind kind, const QColor& matte,
                const std::function<void(QPainter&, const QRectF&, State)>& paint,
                const QString& ext = QStringLiteral(".bmp")) {
        // Example: base "picfile/main/btn_close" with kOnPress yields btn_close_normal.bmp,
        // btn_close_on.bmp and btn_close_press.bmp, in that order.
        for (const StateName& n : names) {
            // The state is copied into each closure so every file keeps its own state; paint is
            // captured by copy because it is a reference parameter that ends with this call.
            const State s = n.state;
            add(base + QLatin1String(n.suffix) + ext, w, h, kind, matte,
                [paint, s](QPainter& p, const QRectF& r) { paint(p, r, s); });
        }
    }
    // Leaves m_files moved-from, so it belongs after all groups have been added.
    std::vector<SkinFile> take() { return std::move(m_files); }

private:
    std::vector<SkinFile> m_files;
};

// Three-state set whose pressed file ends in "_press".
const std::initializer_list<StateName> kOnPress = {
    {"_normal", State::Normal}, {"_on", State::Hover}, {"_press", State::Pressed}};
// kOnPress plus a disabled file.
const std::initializer_list<StateName> kOnPressDisable = {{"_normal", State::Normal},
                                                          {"_on", State::Hover},
                                                          {"_press", State::Pressed},
                                                          {"_disable", State::Disabled}};
// Like kOnPress but the pressed file ends in "_down".
const std::initializer_list<StateName> kOnDown = {
    {"_normal", State::Normal}, {"_on", State::Hover}, {"_down", State::Pressed}};

// Normal leaves the switch and falls to Pal::Glyph; the other states get darker blues or a light
// grey.
QColor glyphColour(State s) {
    switch (s) {
        case State::Hover:
            return Pal::AccentDark;
        case State::Pressed:
            return QColor(0x17, 0x52, 0x9E);
        case State::Disabled:
            return QColor(0xBE, 0xBE, 0xBE);
        case State::Normal:
            break;
    }
    return Pal::Glyph;
}

// A flat button that shows only its glyph until the mouse comes.
void ghost(QPainter& p, const QRectF& r, State s, qreal inset = 1) {
    // Normal and Disabled paint nothing, so in a keyed BMP only the glyph survives and the rest
    // becomes key colour; the inset keeps the highlight off the image edge, and callers pass 0 to
    // fill it fully.
    if (s == State::Hover || s == State::Pressed)
        panel(p, r.adjusted(inset, inset, -inset, -inset), paleLook(s));
}

// The close button of a title bar: red under the mouse.
void closeButton(QPainter& p, const QRectF& r, State s, qreal half) {
    // The glyph turns white only when the red fill is behind it; Normal and Disabled keep the grey
    // glyph on the keyed background.
    QColor glyph = Pal::Glyph;
    if (s == State::Hover || s == State::Pressed) {
        fillRounded(p, r.adjusted(1, 1, -1, -1),
                    s == State::Hover ? Pal::Red : QColor(0xC4, 0x3C, 0x2B), 3);
        glyph = Pal::White;
    }
    cross(p, r.center(), half, glyph, 1.5);
}

void fieldWithChevron(QPainter& p, const QRectF& r, State s) {
    panel(p, r, fieldLook(s));
    // The chevron sits 13 px in from the right and the divider 9 px further left: for a 150-px
    // field the chevron is centred at x 137 and the divider at x 128.
    const qreal x = r.right() - 13;
    vLine(p, x - 9, r.top() + 6, r.bottom() - 6, QColor(0xE3, 0xE3, 0xE3));
    chevron(p, QPointF(x, r.center().y() + 0.5), 3.5, Dir::Down,
            s == State::Normal ? QColor(0x80, 0x80, 0x80) : Pal::Accent, 1.5);
}

void dropButton(QPainter& p, const QRectF& r, State s) {
    Look look = fieldLook(s);
    // Only Normal swaps in a white-to-grey face with radius 2; the other states keep fieldLook, so
    // hover, press and disable follow the field colours.
    if (s == State::Normal) look = {Pal::White, QColor(0xF1, 0xF4, 0xF8), Pal::Frame, 2};
    panel(p, r, look);
    // Disabled grey, Normal mid grey, hovered and pressed the accent.
    const QColor c = s == State::Disabled ? QColor(0xC4, 0xC4, 0xC4)
                     : s == State::Normal ? QColor(0x70, 0x70, 0x70)
                                          : Pal::Accent;
    chevron(p, QPointF(r.center().x(), r.center().y() + 0.5), 3.5, Dir::Down, c, 1.5);
}

// A window frame: a border of one colour with rounded corners, a title band with a soft
// gradient and a line under it, a white body and a pale band for the buttons at the bottom.
void windowFrame(QPainter& p, const QRectF& r, qreal titleH, qreal footerH, qreal radius,
                 qreal bottomRadius) {
    // Every path built here rounds all four corners unless the two radii differ.
    const int corners = AllCorners;
    QPainterPath outline = rounded(r, radius, corners);
    // With two radii the outline is the union of a top half with rounded top corners and a bottom
    // half with rounded bottom corners; the top half runs radius rows past the middle so the two
    // overlap and leave no seam. For 320 x 200 with radii 4 and 2: rows 0 to 104 and rows 100 to
    // 200.
    if (bottomRadius != radius) {
        outline = rounded(QRectF(r.left(), r.top(), r.width(), r.height() / 2 + radius), radius,
                          TopCorners)
                      .united(rounded(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2),
                                      bottomRadius, BL | BR));
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Everything filled below is clipped to the outline, so the corners outside it stay unpainted
    // and become key colour.
    p.setClipPath(outline);
    p.fillRect(r, Pal::White);
    vGradient(p, QRectF(r.left(), r.top(), r.width(), titleH), Pal::HeaderTop,
              QColor(0xE6, 0xEF, 0xFA));
    // The title line lands on the band's last row: titleH 25 puts it at top + 24.
    hLine(p, r.left(), r.right(), r.top() + titleH - 1, Pal::HeaderLine);
    // A footer height of 0 leaves the body white to the bottom.
    if (footerH > 0) {
        p.fillRect(QRectF(r.left(), r.bottom() - footerH, r.width(), footerH),
                   QColor(0xF4, 0xF7, 0xFA));
        hLine(p, r.left(), r.right(), r.bottom() - footerH, QColor(0xE1, 0xE7, 0xEE));
    }
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Pal::WindowBorder, 1));
    // The two-radius outline is stroked on its own edges, half inside and half outside the image.
    if (bottomRadius != radius) p.drawPath(outline.translated(0, 0));
    p.restore();
    // With equal radii the frame is stroked half a pixel inside with the radius reduced by half a
    // pixel, so the 1-px pen covers exactly the outermost pixel ring.
    if (bottomRadius == radius) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Pal::WindowBorder, 1));
        p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, corners));
        p.restore();
    }
}

// Browser-like tab: slanted sides inside the 30-pixel corners, open at the bottom.
QPainterPath tabShape(const QRectF& r) {
    // Starts at the bottom-left, curves up to 4 px below the top within the first 27 px, runs
    // straight and curves back down symmetrically; closeSubpath shuts it along the bottom. A
    // 157-px tab has a flat top from x 27 to x 130.
    QPainterPath path;
    const qreal top = r.top() + 4, bottom = r.bottom();
    path.moveTo(r.left(), bottom);
    path.cubicTo(r.left() + 12, bottom, r.left() + 13, top, r.left() + 27, top);
    path.lineTo(r.right() - 27, top);
    path.cubicTo(r.right() - 13, top, r.right() - 12, bottom, r.right(), bottom);
    path.closeSubpath();
    return path;
}

void tab(QPainter& p, const QRectF& r, State s, bool income) {
    // Only the pressed tab changes the border colour; hovered and normal tabs share it.
    QColor top, bottom, border = QColor(0xB9, 0xCB, 0xE3);
    switch (s) {
        case State::Pressed:  // the current tab: merges with the page below
            top = Pal::White;
            // The pressed tab's gradient ends in the page colour so its bottom joins the page
            // without a step.
            bottom = kPageMatte;
            border = QColor(0xAF, 0xC3, 0xDE);
            break;
        case State::Hover:
            top = QColor(0xF7, 0xFA, 0xFE);
            bottom = QColor(0xE9, 0xF1, 0xFC);
            break;
        default:
            top = QColor(0xEC, 0xF2, 0xFA);
            bottom = QColor(0xDC, 0xE7, 0xF5);
            break;
    }
    const QPainterPath shape = tabShape(r);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(shape);
    // The outline without its bottom edge.
    QPainterPath edge;
    // Same curve as tabShape shifted half a pixel in so the 1-px pen lands on whole pixels, and
    // left unclosed so no line is drawn along the bottom.
    edge.moveTo(r.left(), r.bottom() - 0.5);
    const qreal t = r.top() + 4.5;
    edge.cubicTo(r.left() + 12, r.bottom() - 0.5, r.left() + 13, t, r.left() + 27, t);
    edge.lineTo(r.right() - 27, t);
    edge.cubicTo(r.right() - 13, t, r.right() - 12, r.bottom() - 0.5, r.right(), r.bottom() - 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(border, 1));
    p.drawPath(edge);
    if (s == State::Pressed) {
        // The current tab carries the accent along its top edge.
        p.setPen(QPen(income ? Pal::Accent : Pal::AccentLight, 2, Qt::SolidLine, Qt::FlatCap));
        // 2-px flat-capped line spanning the flat top between the two curves, half a pixel below
        // the outline at top + 4.5.
        p.drawLine(QPointF(r.left() + 27, r.top() + 5.5), QPointF(r.right() - 27, r.top() + 5.5));
    }
    p.restore();
}

void bubble(QPainter& p, const QRectF& r, bool up) {
    // Style 0 points left from the top-left corner piece, style 1 points up from it.
    const QRectF body = up ? r.adjusted(1, 8, -2, -2) : r.adjusted(8, 1, -2, -2);
    QPainterPath path = rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 6);
    QPolygonF tail;
    if (up)
        tail << QPointF(14, body.top() + 1) << QPointF(20, 1.5) << QPointF(27, body.top() + 1);
    else
        tail << QPointF(body.left() + 1, 10) << QPointF(1.5, 15) << QPointF(body.left() + 1, 21);
    QPainterPath tp;
    tp.addPolygon(tail);
    tp.closeSubpath();
    // Uniting tail and body makes one outline, so no border line is drawn across the tail's base.
    path = path.united(tp);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6F, 0xAE, 0xF0), 1));
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Pal::White);
    g.setColorAt(1, QColor(0xF1, 0xF7, 0xFE));
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

// A piece of the popup frame: a #B2B2B2 border along the given sides (1 top, 2 bottom,
// 4 left, 8 right) or around one rounded corner. Inside is left unpainted (the key) or, for
// the pieces drawn with black as their key, painted black.
void framePiece(QPainter& p, const QRectF& r, int sides, int roundCorner, bool blackInside) {
    // Filled before the frame so the frame line is drawn over the black.
    if (blackInside) p.fillRect(r, Qt::black);
    p.save();
    // A nonzero roundCorner draws only the corner arc and its edges; sides is then not used.
    if (roundCorner) {
        p.setRenderHint(QPainter::Antialiasing);
        // A large rounded box placed so that only its corner falls into the piece.
        QRectF big = r;
        // The box grows 40 px sideways and 60 px vertically away from the chosen corner, so only
        // that corner and the first stretch of its two edges stay inside the piece and the rest
        // falls outside the image. An 8 x 26 top-left piece gets a 48 x 86 box.
        if (roundCorner & (TL | BL)) big.setRight(r.right() + 40);
        if (roundCorner & (TR | BR)) big.setLeft(r.left() - 40);
        if (roundCorner & (TL | TR)) big.setBottom(r.bottom() + 60);
        if (roundCorner & (BL | BR)) big.setTop(r.top() - 60);
        p.setPen(QPen(Pal::Frame, 1));
        p.setBrush(Qt::NoBrush);
        // Only the chosen corner is rounded, so the other corners of the box would be square even
        // if they showed.
        p.drawPath(rounded(big.adjusted(0.5, 0.5, -0.5, -0.5), 4, roundCorner));
    } else {
        if (sides & 1) hLine(p, r.left(), r.right(), r.top(), Pal::Frame);
        // Bottom and right edges sit on the last pixel row or column, not on the rect's outer
        // edge.
        if (sides & 2) hLine(p, r.left(), r.right(), r.bottom() - 1, Pal::Frame);
        if (sides & 4) vLine(p, r.left(), r.top(), r.bottom(), Pal::Frame);
        if (sides & 8) vLine(p, r.right() - 1, r.top(), r.bottom(), Pal::Frame);
    }
    p.restore();
}

void homeArrow(QPainter& p, QPointF a, QPointF b) {
    // Shared colour, width 2 and a 4-px head for every home flow arrow.
    arrow(p, a, b, QColor(0x9D, 0xB8, 0xD9), 2, 4);
}

void calendarCell(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border) {
    // Top and bottom colours are the same, so the cell is flat.
    panel(p, r.adjusted(0, 0, 0, 0), {fill, fill, border, 3});
}

void addMainWindow(Catalog& c) {
    // The frame: corner sizes 10 (left), 5 (top), 240 (right), 48 (bottom); the middle is
    // stretched both ways, so the header gradient and the side bands stay soft at any size.
    c.add("picfile/main/mainFrame.bmp", 850, 600, Kind::KeyedBmp, kCaptionMatte,
          [](QPainter& p, const QRectF& r) {
              // The frame is clipped to a radius-4 outline so the four corners outside it are
              // keyed out.
              QPainterPath outline = rounded(r, 4);
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              p.setClipPath(outline);
              // The header gradient covers the top 77 rows; below it the body is flat Pal::Header,
              // and the bottom 48 rows get a second gradient (rows 552 to 600 at this size).
              QLinearGradient g(r.topLeft(), QPointF(r.left(), r.top() + 77));
              g.setColorAt(0, Pal::HeaderTop);
              g.setColorAt(1, Pal::Header);
              p.fillRect(r, Pal::Header);
              p.fillRect(QRectF(r.left(), r.top(), r.width(), 77), g);
              vGradient(p, QRectF(r.left(), r.bottom() - 48, r.width(), 48), Pal::Header,
                        QColor(0xDC, 0xE7, 0xF6));
              p.setClipping(false);
              p.setPen(QPen(Pal::WindowBorder, 1));
              p.setBrush(Qt::NoBrush);
              // The dark border runs on the outermost pixel ring, and a translucent white ring one
              // pixel further in gives an inner highlight.
              p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 3.5));
              p.setPen(QPen(QColor(255, 255, 255, 150), 1));
              p.drawPath(rounded(r.adjusted(1.5, 1.5, -1.5, -1.5), 2.5));
              p.restore();
          });
    // A translucent overlay in the tab's own shape, inset half a pixel at the sides and bottom;
    // PNG keeps the alpha, so the tab beneath stays visible.
    c.add("picfile/main/222222.png", 157, 37, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(QColor(0x2F, 0x7F, 0xE0, 160), 1));
              p.setBrush(QColor(0x5B, 0x9E, 0xEE, 90));
              p.drawPath(tabShape(r.adjusted(0.5, 0, -0.5, -0.5)));
              p.restore();
          });
    // Opaque strip filler; its bottom line uses the same colour as the pressed tab's border so the
    // strip and the current tab meet on one line.
    c.add("picfile/main/tab_back.bmp", 40, 37, Kind::OpaqueBmp, kStripMatte,
          [](QPainter& p, const QRectF& r) {
              p.fillRect(r, kStripMatte);
              hLine(p, r.left(), r.right(), r.bottom() - 1, QColor(0xAF, 0xC3, 0xDE));
          });
    c.add("picfile/main/tab_home_logo.bmp", 40, 37, Kind::KeyedBmp, kStripMatte,
          [](QPainter& p, const QRectF& r) {
              // 18 x 18 centred: in a 40 x 37 image the icon box starts at (11, 9.5).
              homeIcon(p, QRectF(r.center().x() - 9, r.center().y() - 9, 18, 18), Pal::Accent);
          });
    // Two tab families that differ only in the accent colour of the current tab; they use "_over"
    // in their file names.
    for (const bool income : {true, false}) {
        const QString base = income ? "picfile/main/tab_main" : "picfile/main/tab_other";
        c.states(base,
                 {{"_normal", State::Normal}, {"_over", State::Hover}, {"_down", State::Pressed}},
                 157, 37, Kind::KeyedBmp, kStripMatte,
                 [income](QPainter& p, const QRectF& r, State s) { tab(p, r, s, income); });
    }
    c.states("picfile/main/tab_item_close", {{"_normal", State::Normal}, {"_over", State::Hover}},
             9, 9, Kind::KeyedBmp, Pal::White, [](QPainter& p, const QRectF& r, State s) {
                 // A 9 x 9 disc with radius 4.5 is a full circle; the normal cross is larger
                 // because it has no disc behind it.
                 if (s == State::Hover) {
                     fillRounded(p, r, Pal::Red, 4.5);
                     cross(p, r.center(), 2, Pal::White, 1.3);
                 } else {
                     cross(p, r.center(), 2.8, QColor(0x8A, 0x96, 0xA5), 1.3);
                 }
             });
    c.states("picfile/main/tab_arrow",
             {{"_normal", State::Normal}, {"_over", State::Hover}, {"_down", State::Pressed}}, 22,
             23, Kind::KeyedBmp, kStripMatte, [](QPainter& p, const QRectF& r, State s) {
                 // Only Normal gets its own blue-grey face; hover and press use the pale
                 // highlight.
                 Look look = s == State::Normal
                                 ? Look{QColor(0xF4, 0xF8, 0xFD), QColor(0xE3, 0xEC, 0xF8),
                                        QColor(0xB9, 0xCB, 0xE3), 3}
                                 : paleLook(s);
                 panel(p, r.adjusted(0, 1, 0, -1), look);
                 // A small triangle in the bottom-right corner, centred at (17, 18) in a 22 x 23
                 // image.
                 triangle(p, QPointF(r.right() - 5, r.bottom() - 5), 2.5, Dir::Down, Pal::Glyph);
             });
    // The menu background: a 3-pixel frame band, 6-pixel corners and a 26-pixel icon column
    // whose divider is its last column (x 28), so the stretched body from x 29 on is plain.
    c.add("picfile/main/menu_item_background.bmp", 64, 48, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              p.setClipPath(rounded(r, 4));
              p.fillRect(r, Pal::White);
              // The icon column fills x 3 to 29 inside the 3-px frame band, and the divider is
              // drawn on its last column.
              p.fillRect(QRectF(3, 3, 26, r.height() - 6), QColor(0xF2, 0xF6, 0xFB));
              vLine(p, 28, 3, r.height() - 3, QColor(0xE1, 0xE8, 0xF1));
              p.setClipping(false);
              p.setPen(QPen(Pal::Frame, 1));
              p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 3.5));
              p.restore();
          });
    c.add("picfile/main/menu_item_hot.bmp", 40, 24, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Inset by 1 so the highlight keeps a key-coloured gap to the menu frame.
              panel(p, r.adjusted(1, 1, -1, -1),
                    {QColor(0xE8, 0xF3, 0xFE), QColor(0xDA, 0xEB, 0xFC), QColor(0xA9, 0xD0, 0xF6),
                     3});
          });
    c.add("picfile/main/menu_sep.bmp", 40, 7, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Row 3 is the middle of the 7 rows; the line stops 5 px short of each end.
              hLine(p, 5, r.right() - 5, 3, QColor(0xE0, 0xE4, 0xEA));
          });
    c.add("picfile/main/menu_item_pup.bmp", 8, 9, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Drawn in the menu's text colour by the menu itself, hence plain black.
              p.save();
              // Antialiasing off keeps the triangle's edges as whole pixels, with no half-covered
              // pixels to be keyed out or blended with the matte.
              p.setRenderHint(QPainter::Antialiasing, false);
              p.setPen(Qt::NoPen);
              p.setBrush(Qt::black);
              p.drawPolygon(QPolygonF() << QPointF(2, 1) << QPointF(6, 4.5) << QPointF(2, 8));
              p.restore();
          });
    // Same close look as the caption buttons, on the main window's caption colour.
    c.states("picfile/main/btn_close", kOnPress, 28, 21, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) { closeButton(p, r, s, 4); });
}

void addCaptionButtons(Catalog& c) {
    // Maximise, restore and minimise share the ghost face and take the glyph colour from the
    // state.
    c.states("picfile/Button/btn_max", kOnPress, 28, 21, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 glyphMaximise(p, r.center(), glyphColour(s));
             });
    c.states("picfile/Button/restore", kOnPress, 28, 21, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 glyphRestore(p, r.center(), glyphColour(s));
             });
    c.states("picfile/Button/btn_min", kOnPress, 28, 21, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 glyphMinimise(p, r.center(), glyphColour(s));
             });
    c.states("picfile/Button/btn_set", kOnPress, 58, 22, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 // The gear turns accent in every non-normal state, while the caption beside it
                 // follows glyphColour.
                 glyphGear(p, QPointF(15, 11), 6, s == State::Normal ? Pal::Glyph : Pal::Accent);
                 text(p, QRectF(24, 0, 32, 22), QStringLiteral("设置"), 12, glyphColour(s), false,
                      Qt::AlignLeft | Qt::AlignVCenter);
             });
    c.states("picfile/Button/qq_logo", kOnPress, 80, 22, Kind::KeyedBmp, kCaptionMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 // The chat glyph sits in a 15 x 13 box; like the gear, it is accent in every
                 // non-normal state.
                 glyphChat(p, QRectF(7, 5, 15, 13), s == State::Normal ? Pal::Glyph : Pal::Accent);
                 text(p, QRectF(26, 0, 52, 22), QStringLiteral("在线客服"), 12, glyphColour(s),
                      false, Qt::AlignLeft | Qt::AlignVCenter);
             });
    // The dialog close button, matted to the dialog title band instead of the main caption.
    c.states("picfile/Button/open_close", kOnPress, 28, 21, Kind::KeyedBmp, kTitleMatte,
             [](QPainter& p, const QRectF& r, State s) { closeButton(p, r, s, 4); });
    // The login dialog's caption buttons sit on its blue banner.
    for (const bool isClose : {true, false}) {
        c.states(isClose ? "picfile/Button/Btn_close" : "picfile/Button/Btn_mini", kOnDown, 34, 24,
                 Kind::KeyedBmp, kBannerMatte, [isClose](QPainter& p, const QRectF& r, State s) {
                     // Normal paints only the white mark, so the banner shows through the keyed
                     // background.
                     if (s != State::Normal) {
                         QColor fill =
                             isClose ? (s == State::Hover ? Pal::Red : QColor(0xC4, 0x3C, 0x2B))
                                     : (s == State::Hover ? QColor(0x55, 0x93, 0xE3)
                                                          : QColor(0x26, 0x63, 0xB6));
                         // Hover and press fill the whole rect without rounding.
                         p.fillRect(r, fill);
                     }
                     // The minimise bar is 11 px wide and 1.6 px tall, 2 px below centre: in 34 x
                     // 24 it spans x 11.5 to 22.5 and y 14 to 15.6.
                     if (isClose)
                         cross(p, r.center(), 4.5, Pal::White, 1.6);
                     else
                         p.fillRect(QRectF(r.center().x() - 5.5, r.center().y() + 2, 11, 1.6),
                                    Pal::White);
                 });
    }
}

void addButtons(Catalog& c) {
    // Light command buttons: dark captions on a white-to-grey face.
    c.states("picfile/SourceFile/btn_login", kOnPress, 80, 30, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) { panel(p, r, lightLook(s)); });
    // The disabled face is a separate file outside the state set.
    c.add("picfile/SourceFile/btn_disable.bmp", 80, 30, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { panel(p, r, lightLook(State::Disabled)); });
    c.states("picfile/SourceFile/btn_Gird", kOnPress, 60, 24, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) { panel(p, r, lightLook(s)); });
    c.states("picfile/activenote/btn", kOnPress, 60, 24, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) { panel(p, r, lightLook(s)); });
    // The print split button: a left half with the caption, a right half with an arrow.
    const std::initializer_list<StateName> print = {{"_normal", State::Normal},
                                                    {"_over", State::Hover},
                                                    {"_down", State::Pressed},
                                                    {"_disable", State::Disabled}};
    // The left half rounds only its left corners and draws its own right border, which becomes the
    // seam.
    c.states("picfile/SourceFile/btn_print_left", print, 60, 26, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) { panel(p, r, lightLook(s), LeftCorners); });
    c.states("picfile/SourceFile/btn_print_right", print, 22, 26, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 p.save();
                 p.setClipRect(r);
                 // Shifting the panel 1 px left under a clip drops its left border, so the seam
                 // shows only the left half's border line.
                 panel(p, r.adjusted(-1, 0, 0, 0), lightLook(s), RightCorners);
                 p.restore();
                 triangle(p, QPointF(r.center().x() - 0.5, r.center().y() + 1), 3.5, Dir::Down,
                          s == State::Disabled ? QColor(0xBE, 0xBE, 0xBE) : Pal::Glyph);
             });
    // Blue buttons with white captions.
    c.states("picfile/Button/saveBTN", kOnPress, 150, 32, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 panel(p, r, primaryLook(s));
                 // The caption moves down 1 px when pressed.
                 text(p, r.adjusted(0, s == State::Pressed ? 1 : 0, 0, 0), QStringLiteral("保 存"),
                      15, Pal::White, true);
             });
    c.states("picfile/Button/saveBTN_noFont", kOnPress, 60, 24, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) { panel(p, r, primaryLook(s)); });
    c.add("picfile/Button/button_manage.bmp", 80, 24, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) {
              // A single face with a light-blue frame; this file has no other states.
              panel(p, r, {Pal::White, QColor(0xF3, 0xF8, 0xFE), QColor(0xA6, 0xC5, 0xEE), 3});
          });
    c.add("picfile/Button/var_btn.bmp", 18, 25, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(Qt::NoPen);
              p.setBrush(QColor(0xB4, 0xBE, 0xCA));
              // Three dots 5 px apart around the centre: in 18 x 25 at y 7.5, 12.5 and 17.5.
              for (int i = -1; i <= 1; ++i)
                  p.drawEllipse(QPointF(r.center().x(), r.center().y() + i * 5), 1.4, 1.4);
              p.restore();
          });
    // Field-like buttons of the entry page: the project and the date, and the customer drop.
    c.states("picfile/Button/project", kOnPress, 150, 30, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) { fieldWithChevron(p, r, s); });
    c.states("picfile/Button/date", kOnPress, 150, 30, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 panel(p, r, fieldLook(s));
                 // In a 150-px date button the divider is at x 119 and the 14-px calendar icon
                 // spans x 128 to 142.
                 vLine(p, r.right() - 31, r.top() + 6, r.bottom() - 6, QColor(0xE3, 0xE3, 0xE3));
                 calendarIcon(p, QRectF(r.right() - 22, r.center().y() - 7, 14, 14),
                              s == State::Normal ? QColor(0x7A, 0xA7, 0xDE) : Pal::Accent);
             });
    c.states("picfile/Button/customer_btn", kOnPress, 31, 30, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) { dropButton(p, r, s); });
    // The two dropArrow sets share dropButton and differ in size only.
    c.states("picfile/SourceFile/dropArrow", kOnPressDisable, 18, 24, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) { dropButton(p, r, s); });
    c.states("picfile/new/dropArrow", kOnPressDisable, 18, 22, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) { dropButton(p, r, s); });
    c.states("picfile/Button/dropArrow", kOnPressDisable, 16, 22, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 // Inset 0 lets the hover highlight fill the whole image; ghost paints nothing for
                 // Disabled, so that state differs only by the chevron colour.
                 ghost(p, r, s, 0);
                 chevron(p, QPointF(r.center().x(), r.center().y() + 0.5), 3.5, Dir::Down,
                         s == State::Disabled ? QColor(0xC4, 0xC4, 0xC4)
                         : s == State::Normal ? QColor(0x80, 0x80, 0x80)
                                              : Pal::Accent,
                         1.5);
             });
    // Small close marks.
    c.states("picfile/new/close", kOnPressDisable, 16, 16, Kind::KeyedBmp, kPageMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 // On a 16 x 16 image radius 8 makes the red fill a full disc; Normal and Disabled
                 // show only a larger grey cross.
                 if (s == State::Hover || s == State::Pressed) {
                     fillRounded(p, r, s == State::Hover ? Pal::Red : QColor(0xC4, 0x3C, 0x2B), 8);
                     cross(p, r.center(), 3, Pal::White, 1.5);
                 } else {
                     cross(
                         p, r.center(), 3.5,
                         s == State::Disabled ? QColor(0xC8, 0xC8, 0xC8) : QColor(0x8A, 0x96, 0xA5),
                         1.5);
                 }
             });
    c.states("picfile/SourceFile/close",
             {{"_normal", State::Normal}, {"_over", State::Hover}, {"_down", State::Pressed}}, 16,
             16, Kind::KeyedBmp, Pal::White, [](QPainter& p, const QRectF& r, State s) {
                 // No disabled file here, so every non-normal state gets the red disc.
                 if (s != State::Normal) {
                     fillRounded(p, r, s == State::Hover ? Pal::Red : QColor(0xC4, 0x3C, 0x2B), 8);
                     cross(p, r.center(), 3, Pal::White, 1.5);
                 } else {
                     cross(p, r.center(), 3.5, QColor(0x8A, 0x96, 0xA5), 1.5);
                 }
             });
    c.add("picfile/Button/save_ok_font_bg.bmp", 172, 25, Kind::KeyedBmp, QColor(0xEA, 0xF7, 0xED),
          [](QPainter& p, const QRectF& r) {
              // Radius 12 on a 25-px height rounds the ends almost into half circles; the matte is
              // the pale green the image sits on.
              panel(p, r, {Pal::White, QColor(0xF5, 0xFC, 0xF7), QColor(0xA8, 0xDC, 0xB6), 12});
          });
    for (const bool up : {true, false})
        c.add(up ? "picfile/Button/incomeDetail_up.bmp" : "picfile/Button/incomeDetail_down.bmp", 8,
              9, Kind::KeyedBmp, kPageMatte, [up](QPainter& p, const QRectF& r) {
                  // The chevron is centred in the 8 x 9 image.
                  chevron(p, QPointF(4, 4.5), 3, up ? Dir::Up : Dir::Down, Pal::Accent, 1.6);
              });
    c.add("picfile/Button/file.bmp", 12, 14, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { fileIcon(p, r, QColor(0x7C, 0x8C, 0xA0)); });
}

void addStatisticsPage(Catalog& c) {
    // The title strip: rounded top corners, a header gradient and the line above the band.
    c.add("picfile/childtitle.bmp", 40, 70, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              // Clipping to a shape rounded only at the top keeps the top corners keyed and the
              // bottom square.
              p.setClipPath(rounded(r, 4, TopCorners));
              vGradient(p, r, Pal::HeaderTop, QColor(0xEC, 0xF2, 0xFA));
              p.setClipping(false);
              p.setPen(QPen(Pal::HeaderLine, 1));
              p.setBrush(Qt::NoBrush);
              // The path's bottom is moved half a pixel below the image, so no border is drawn
              // along the bottom.
              p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, 0.5), 3.5, TopCorners));
              p.restore();
              hLine(p, 0, r.right(), 44, Pal::HeaderLine);
          });
    // The filter band and its buttons share the band image as their normal look.
    c.states("picfile/Button/Btn_sel", kOnDown, 70, 24, Kind::KeyedBmp, kBandMatte,
             [](QPainter& p, const QRectF& r, State s) {
                 // Every state starts with the band gradient and its bottom line, so the normal
                 // button is identical to the band.
                 vGradient(p, r, QColor(0xF7, 0xF9, 0xFC), QColor(0xEE, 0xF2, 0xF7));
                 hLine(p, r.left(), r.right(), r.bottom() - 1, QColor(0xD9, 0xE1, 0xEA));
                 if (s != State::Normal) panel(p, r.adjusted(1, 2, -1, -2), paleLook(s));
             });
    // Only two files; the "_down" file is drawn with Hover, and both non-normal looks use the
    // accent.
    c.states("picfile/Picture/Report_btn", {{"_normal", State::Normal}, {"_down", State::Hover}},
             10, 7, Kind::KeyedBmp, kBandMatte, [](QPainter& p, const QRectF& r, State s) {
                 triangle(p, QPointF(5, 3.5), 4, Dir::Down,
                          s == State::Normal ? QColor(0x8A, 0x8A, 0x8A) : Pal::Accent);
             });
    // The three view tabs: not selected light, selected solid blue with a white caption.
    struct Part {
        const char* name;
        int corners;
        // True only for the left part; the center and right parts are shifted 1 px left under a
        // clip, dropping their left border so they share the neighbour's right border.
        bool ownLeftEdge;
    };
    for (const Part part : {Part{"left", LeftCorners, true}, Part{"center", NoCorners, false},
                            Part{"right", RightCorners, false}}) {
        c.states(QStringLiteral("picfile/Button/Btn_report_%1").arg(part.name), kOnDown, 90, 25,
                 Kind::KeyedBmp, kPageMatte, [part](QPainter& p, const QRectF& r, State s) {
                     // The selected tab takes the normal blue look whatever the pressed variant
                     // would be; the other states use the light look.
                     const Look look =
                         s == State::Pressed ? primaryLook(State::Normal) : lightLook(s);
                     p.save();
                     p.setClipRect(r);
                     panel(p, part.ownLeftEdge ? r : r.adjusted(-1, 0, 0, 0), look, part.corners);
                     p.restore();
                 });
    }
    c.add("picfile/Picture/Graph_range_blue.bmp", 15, 60, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0x7B, 0xB4, 0xF4), QColor(0x3C, 0x85, 0xE2));
              // Darker 1-px sides at x 0 and x 14 frame the opaque gradient.
              vLine(p, 0, 0, r.bottom(), QColor(0x34, 0x77, 0xCD));
              vLine(p, r.right() - 1, 0, r.bottom(), QColor(0x34, 0x77, 0xCD));
          });
    c.add("picfile/Picture/Graph_range_green.bmp", 15, 60, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xA2, 0xD3, 0x5E), QColor(0x66, 0xA6, 0x1C));
              vLine(p, 0, 0, r.bottom(), QColor(0x5A, 0x94, 0x16));
              vLine(p, r.right() - 1, 0, r.bottom(), QColor(0x5A, 0x94, 0x16));
          });
    c.add("picfile/Picture/Graph_range_red.bmp", 15, 60, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xF4, 0x86, 0x7A), QColor(0xD6, 0x43, 0x38));
              vLine(p, 0, 0, r.bottom(), QColor(0xBE, 0x38, 0x2E));
              vLine(p, r.right() - 1, 0, r.bottom(), QColor(0xBE, 0x38, 0x2E));
          });
    const std::pair<const char*, QColor> points[] = {{"red", QColor(0xD6, 0x43, 0x38)},
                                                     {"blue", QColor(0x6E, 0xAA, 0xF0)},
                                                     {"green", QColor(0x82, 0xB4, 0x0A)}};
    for (const auto& [name, colour] : points) {
        // Copied because C++17 lambdas cannot capture structured bindings.
        const QColor col = colour;
        c.add(QStringLiteral("picfile/Picture/Graph_point_%1.png").arg(name), 18, 16, Kind::Png,
              QColor(), [col](QPainter& p, const QRectF&) {
                  p.save();
                  p.setRenderHint(QPainter::Antialiasing);
                  p.setPen(QPen(col, 2.4));
                  p.setBrush(Pal::White);
                  p.drawEllipse(QPointF(9, 8), 5, 5);
                  p.restore();
              });
    }
}

void addDialogs(Catalog& c) {
    // The skinned dialog base: a 25-pixel title band, 2-pixel sides, a 50-pixel footer; the
    // bottom corners lie in the 2-pixel side pieces, hence their small radius.
    c.add("picfile/dialog/windowbk.bmp", 320, 200, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { windowFrame(p, r, 25, 50, 4, 2); });
    // The upgrade program's frame: nine-slice with margins 25, 40, 10, 50.
    c.add("picfile/SourceFile/windowbk.bmp", 320, 200, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { windowFrame(p, r, 30, 50, 5, 5); });
    // Popups skinned by subclassing: nine-slice with margins 25, 40, 10, 50.
    c.add("picfile/standard/windowbk.bmp", 200, 160, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { windowFrame(p, r, 30, 0, 5, 5); });
    // An opaque white-to-grey gradient with no frame.
    c.add("picfile/standard/ChildbkDown.bmp", 40, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, Pal::White, QColor(0xF2, 0xF5, 0xF9));
          });
    // The login dialog: a blue banner over the top 130 rows, white middle, pale footer.
    c.add("picfile/dialog/BK_Login.bmp", 380, 268, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setRenderHint(QPainter::Antialiasing);
              const QPainterPath outline = rounded(r, 5);
              p.setClipPath(outline);
              p.fillRect(r, Pal::White);
              // Runs diagonally from top-left to bottom-right of the top 130 rows.
              const QRectF banner(0, 0, r.width(), 130);
              QLinearGradient g(banner.topLeft(), banner.bottomRight());
              g.setColorAt(0, QColor(0x4B, 0x98, 0xEE));
              g.setColorAt(1, QColor(0x23, 0x67, 0xC8));
              p.fillRect(banner, g);
              p.setPen(Qt::NoPen);
              // Four white circles growing smaller and more opaque as they move up and left, from
              // centre (300, 120), radius 90, alpha 12 to centre (180, 45), radius 54, alpha 27;
              // the parts below the banner are white on white and do not show.
              for (int i = 0; i < 4; ++i) {
                  p.setBrush(QColor(255, 255, 255, 12 + 5 * i));
                  p.drawEllipse(QPointF(300 - 40 * i, 120 - 25 * i), 90 - 12 * i, 90 - 12 * i);
              }
              // The footer is painted after the circles, so it covers anything that reached it.
              p.fillRect(QRectF(0, r.height() - 50, r.width(), 50), QColor(0xF4, 0xF7, 0xFA));
              hLine(p, 0, r.width(), r.height() - 50, QColor(0xE1, 0xE7, 0xEE));
              p.setClipping(false);
              p.setPen(QPen(QColor(0x6F, 0x93, 0xC2), 1));
              p.setBrush(Qt::NoBrush);
              p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 4.5));
              p.restore();
              // Logo and the two text lines are drawn after restore, outside the clip, on top of
              // the banner.
              logo(p, QRectF(28, 40, 44, 44));
              text(p, QRectF(84, 36, 280, 30), QStringLiteral("VeltraneBrivo"), 22, Pal::White,
                   true, Qt::AlignLeft | Qt::AlignVCenter);
              text(p, QRectF(85, 66, 280, 22), QStringLiteral("小店记账本 · 收支一目了然"), 13,
                   QColor(0xDC, 0xEB, 0xFD), false, Qt::AlignLeft | Qt::AlignVCenter);
          });
    c.add("picfile/dialog/BK_gray.bmp", 60, 60, Kind::KeyedBmp, Pal::PageBg,
          [](QPainter& p, const QRectF& r) {
              // A flat white panel on the page background colour.
              panel(p, r, {Pal::White, Pal::White, QColor(0xD9, 0xDE, 0xE5), 6});
          });
    c.add("picfile/dialog/ComSelet_list_bk.bmp", 100, 100, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Filled with the page colour, then framed by a 1-px rectangle set half a pixel in
              // so it covers the outermost pixels.
              p.fillRect(r, kPageMatte);
              p.setPen(QPen(QColor(0xC8, 0xC8, 0xC8), 1));
              p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
          });
    c.add("picfile/dialog/income_up_bg2.bmp", 20, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, Pal::White, QColor(0xF2, 0xF6, 0xFB));
              hLine(p, 0, r.right(), r.bottom() - 1, QColor(0xE0, 0xE7, 0xF0));
          });
    c.add("picfile/dialog/income_down_bg.bmp", 40, 40, Kind::OpaqueBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) {
              // Opaque BMP has no key, so the corners outside the rounded panel are pre-filled
              // with the page colour instead.
              p.fillRect(r, kPageMatte);
              panel(p, r, {Pal::White, Pal::White, QColor(0xDB, 0xDB, 0xDB), 4});
          });
    c.add("picfile/dialog/income_save_ok_bg.bmp", 20, 60, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xF1, 0xFA, 0xF3), QColor(0xE3, 0xF4, 0xE7));
              hLine(p, 0, r.right(), 0, QColor(0xCB, 0xE8, 0xD2));
              hLine(p, 0, r.right(), r.bottom() - 1, QColor(0xCB, 0xE8, 0xD2));
          });
    // The eight pieces of the popup frame (suggestion lists, pickers, date popup).
    c.add("picfile/dialog/frame_topleft.bmp", 8, 26, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 0, TL, false); });
    c.add("picfile/dialog/frame_topright.bmp", 8, 26, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 0, TR, false); });
    c.add("picfile/dialog/frame_bottomleft.bmp", 8, 40, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 0, BL, false); });
    c.add("picfile/dialog/frame_bottomright.bmp", 8, 40, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 0, BR, false); });
    c.add("picfile/dialog/frame_topmid.bmp", 4, 26, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 1, 0, true); });
    c.add("picfile/dialog/frame_bottommid.bmp", 4, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 2, 0, true); });
    c.add("picfile/dialog/frame_leftmid.bmp", 5, 4, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 4, 0, false); });
    c.add("picfile/dialog/frame_rightmid.bmp", 5, 4, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { framePiece(p, r, 8, 0, false); });
    // Speech bubbles of the first-use guidance (corner pieces 32/30 left-top, 15 right-bottom).
    c.add("picfile/SourceFile/MsgLead.bmp", 140, 80, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { bubble(p, r, false); });
    // Same bubble with the tail on top instead of the left.
    c.add("picfile/SourceFile/MsgLeadUP.bmp", 140, 80, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { bubble(p, r, true); });
    // Drop-down list of the skinned combo box.
    c.add("picfile/SourceFile/bg.bmp", 40, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { p.fillRect(r, Pal::White); });
    c.add("picfile/SourceFile/List_Sel.bmp", 40, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.fillRect(r, Pal::White);
              // White first so the 2-px margin around the inset highlight is white, not matte.
              panel(p, r.adjusted(2, 2, -2, -2),
                    {QColor(0xE6, 0xF2, 0xFE), QColor(0xDA, 0xEB, 0xFC), QColor(0xAE, 0xD3, 0xF6),
                     2});
          });
    // Rows of the selection list: selected (white text) and hot.
    c.add("picfile/Picture/ComSelet_on.bmp", 100, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0x4C, 0x96, 0xEE), Pal::Accent);
          });
    c.add("picfile/Picture/ComSelet_press.bmp", 100, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xEC, 0xF5, 0xFE), QColor(0xDE, 0xED, 0xFC));
          });
    c.add("picfile/Picture/Btn_close_ComSelect.png", 12, 12, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) {
              // Inset half a pixel on 12 px, radius 5.5 makes a full 11-px disc.
              fillRounded(p, r.adjusted(0.5, 0.5, -0.5, -0.5), QColor(0xA9, 0xB4, 0xC1), 5.5);
              cross(p, r.center(), 2.4, Pal::White, 1.4);
          });
}

void addPictures(Catalog& c) {
    // Message box pictures.
    c.add("picfile/SourceFile/info.bmp", 48, 48, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { badgeInfo(p, r.adjusted(4, 4, -4, -4)); });
    c.add("picfile/SourceFile/question.bmp", 48, 48, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { badgeQuestion(p, r.adjusted(4, 4, -4, -4)); });
    c.add("picfile/SourceFile/pass.bmp", 48, 48, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { badgePass(p, r.adjusted(4, 4, -4, -4)); });
    // The triangle gets a wider, lower box than the round badges: 44 x 44 starting 3 px down.
    c.add("picfile/SourceFile/warning.bmp", 48, 48, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { badgeWarning(p, r.adjusted(2, 3, -2, -1)); });
    c.add("picfile/SourceFile/Warning.bmp", 64, 64, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { badgeWarning(p, r.adjusted(3, 4, -3, -2)); });
    // The close question draws it at x 20, left of its radio boxes at x 60.
    c.add("Skin2/info.bmp", 36, 36, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { badgeInfo(p, r.adjusted(2, 2, -2, -2)); });
    // Small marks.
    c.add("picfile/Picture/Pic_ok.png", 16, 16, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) { badgePass(p, r.adjusted(0.5, 0.5, -0.5, -0.5)); });
    c.add("picfile/Picture/Pic_warn.png", 16, 16, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) {
              badgeDot(p, r.adjusted(0.5, 0.5, -0.5, -0.5), Pal::Orange, QStringLiteral("!"));
          });
    c.add("picfile/Picture/Pic_msglead.png", 18, 18, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) { bulb(p, r); });
    // The required-field mark: a small red asterisk of the size the labels draw it at.
    c.add("picfile/Picture/Pic_std_Notnull.bmp", 5, 6, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) {
              // A vertical stroke and two diagonals crossing at the centre, each diagonal 2.4 px
              // tall, with round caps.
              const QPointF mid = r.center();
              p.setRenderHint(QPainter::Antialiasing);
              p.setPen(QPen(Pal::Red, 1.2, Qt::SolidLine, Qt::RoundCap));
              p.drawLine(QPointF(mid.x(), r.top() + 0.6), QPointF(mid.x(), r.bottom() - 0.6));
              p.drawLine(QPointF(r.left() + 0.4, mid.y() - 1.2),
                         QPointF(r.right() - 0.4, mid.y() + 1.2));
              p.drawLine(QPointF(r.left() + 0.4, mid.y() + 1.2),
                         QPointF(r.right() - 0.4, mid.y() - 1.2));
          });
    // Matted to the pale green of the save confirmation band.
    c.add("picfile/Picture/save_ok.bmp", 17, 17, Kind::KeyedBmp, QColor(0xEC, 0xF8, 0xEF),
          [](QPainter& p, const QRectF& r) { badgePass(p, r.adjusted(0.5, 0.5, -0.5, -0.5)); });
    c.add("picfile/Picture/file.bmp", 12, 14, Kind::KeyedBmp, kPageMatte,
          [](QPainter& p, const QRectF& r) { fileIcon(p, r, Pal::Accent); });
    // The program's mark, drawn 20 x 20 in title bars.
    c.add("picfile/Big.bmp", 20, 20, Kind::KeyedBmp, kTitleMatte,
          [](QPainter& p, const QRectF& r) { logo(p, r); });
    // The skinned dialogs draw their face picture from row 7 of a 25-row title band: the mark
    // fills the picture's top 16 rows only, so it ends above the band's bottom line.
    c.add("picfile/Picture/Pic_face.bmp", 20, 20, Kind::KeyedBmp, kTitleMatte,
          [](QPainter& p, const QRectF& r) { logo(p, QRectF(r.left() + 2, r.top(), 16, 16)); });
    // Tab icons, normal and selected.
    using IconFn = void (*)(QPainter&, const QRectF&, const QColor&);
    const std::pair<const char*, IconFn> icons[] = {
        {"In", incomeIcon},
        {"out", expenseIcon},
        {"report", chartIcon},
        {"set", [](QPainter& p, const QRectF& r, const QColor& col) {
             glyphGear(p, r.center(), 7.5, col);
         }}};
    for (const auto& [name, fn] : icons) {
        // Copied for the same reason as col above: a C++17 lambda cannot capture a structured
        // binding.
        const IconFn draw = fn;
        c.add(QStringLiteral("picfile/Picture/Tabctrl_%1_normal.bmp").arg(name), 23, 22,
              Kind::KeyedBmp, QColor(0xE8, 0xF0, 0xFA), [draw](QPainter& p, const QRectF& r) {
                  // 3 px by 2 px margins leave a 17 x 18 icon box; normal icons are grey on the
                  // strip colour, the "_on" files accent on a near-white matte.
                  draw(p, r.adjusted(3, 2, -3, -2), QColor(0x84, 0x96, 0xAD));
              });
        c.add(QStringLiteral("picfile/Picture/Tabctrl_%1_on.bmp").arg(name), 23, 22, Kind::KeyedBmp,
              QColor(0xFC, 0xFD, 0xFE), [draw](QPainter& p, const QRectF& r) {
                  draw(p, r.adjusted(3, 2, -3, -2), Pal::Accent);
              });
    }
    // Larger pictures.
    c.add("picfile/SourceFile/mainTittle.bmp", 89, 95, Kind::KeyedBmp, QColor(0xFC, 0xFC, 0xFC),
          [](QPainter& p, const QRectF& r) { ledgerIllustration(p, r); });
    c.add("picfile/SourceFile/UserName.png", 96, 96, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) { userAvatar(p, r); });
    c.add("picfile/SourceFile/Calenter.png", 16, 15, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) { calendarIcon(p, r, Pal::Accent); });
    c.add("picfile/Picture/cleardata_logo.png", 80, 80, Kind::Png, QColor(),
          [](QPainter& p, const QRectF& r) { trashIllustration(p, r); });
    // JPEG has no alpha, so the picture is laid over white.
    c.add("picfile/upgradeleft.jpg", 160, 300, Kind::Jpg, Pal::White,
          [](QPainter& p, const QRectF& r) { upgradeIllustration(p, r); });
}

void addCheckAndRadio(Catalog& c) {
    // The check box strip: 13 x 13 cells at x 0 (unchecked), 13 (unchecked pressed), 26 (not
    // drawn by the program), 39 (checked), 52 (checked pressed).
    c.add(
        "picfile/radio_png/Graph_ChexBox.bmp", 65, 13, Kind::OpaqueBmp, Pal::White,
        [](QPainter& p, const QRectF&) {
            // Cells in strip order: unchecked, unchecked pressed, a hover-style cell, checked,
            // checked pressed.
            const Look cells[] = {
                {Pal::White, QColor(0xF2, 0xF4, 0xF7), QColor(0x9A, 0x9A, 0x9A), 2},
                {QColor(0xE3, 0xF1, 0xFD), QColor(0xD2, 0xE8, 0xFB), QColor(0x36, 0xA2, 0xE4), 2},
                {Pal::White, QColor(0xF2, 0xF8, 0xFE), Pal::HoverFrame, 2},
                {QColor(0x4C, 0x96, 0xEE), Pal::Accent, QColor(0x24, 0x69, 0xC2), 2},
                {QColor(0x27, 0x6E, 0xCC), QColor(0x1F, 0x66, 0xC2), QColor(0x1C, 0x5A, 0xAB), 2}};
            for (int i = 0; i < 5; ++i) {
                const QRectF cell(13 * i, 0, 13, 13);
                panel(p, cell, cells[i]);
                // Only the two checked cells get a white mark, inset 2.5 px to an 8 x 8 box.
                if (i >= 3) checkMark(p, cell.adjusted(2.5, 2.5, -2.5, -2.5), Pal::White, 1.7);
            }
        });
    // Radio frames 1..6: unchecked hovered, pressed, plain; checked hovered, pressed, plain.
    struct Radio {
        int number;
        bool checked;
        State state;
    };
    for (const Radio radio : {Radio{1, false, State::Hover}, Radio{2, false, State::Pressed},
                              Radio{3, false, State::Normal}, Radio{4, true, State::Hover},
                              Radio{5, true, State::Pressed}, Radio{6, true, State::Normal}}) {
        c.add(QStringLiteral("picfile/radio_png/%1.png").arg(radio.number), 13, 13, Kind::Png,
              QColor(), [radio](QPainter& p, const QRectF& r) {
                  p.save();
                  p.setRenderHint(QPainter::Antialiasing);
                  QColor ring = QColor(0x9A, 0x9A, 0x9A), fill = Pal::White;
                  // Hover and press only change the ring, press also tints the fill; a checked
                  // normal radio gets the accent ring instead of grey.
                  if (radio.state == State::Hover) ring = Pal::HoverFrame;
                  if (radio.state == State::Pressed) {
                      ring = QColor(0x36, 0xA2, 0xE4);
                      fill = QColor(0xDE, 0xEE, 0xFC);
                  }
                  if (radio.checked && radio.state == State::Normal) ring = Pal::Accent;
                  p.setPen(QPen(ring, 1));
                  p.setBrush(fill);
                  p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
                  if (radio.checked) {
                      p.setPen(Qt::NoPen);
                      // The dot has radius 3.2 at the centre, darker while pressed.
                      p.setBrush(radio.state == State::Pressed ? Pal::AccentDark : Pal::Accent);
                      p.drawEllipse(r.center(), 3.2, 3.2);
                  }
                  p.restore();
              });
    }
    // The date box frame, drawn in three parts with 4-pixel caps.
    for (const bool hot : {false, true})
        c.add(hot ? "picfile/radio_png/edit_on_grid.png" : "picfile/radio_png/edit_normal_grid.png",
              60, 24, Kind::Png, QColor(), [hot](QPainter& p, const QRectF& r) {
                  // PNG so the rounded corners keep real alpha; the hot variant uses the hover
                  // field look.
                  panel(p, r, fieldLook(hot ? State::Hover : State::Normal));
              });
}

void addCalendar(Catalog& c) {
    c.states("picfile/activenote/btn_prev", kOnPress, 21, 22, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 // Previous and next share the ghost face and differ only in chevron direction.
                 chevron(p, r.center(), 4, Dir::Left, glyphColour(s), 1.6);
             });
    c.states("picfile/activenote/btn_next", kOnPress, 21, 22, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) {
                 ghost(p, r, s);
                 chevron(p, r.center(), 4, Dir::Right, glyphColour(s), 1.6);
             });
    c.states("picfile/activenote/btn_Calender", kOnPress, 60, 22, Kind::KeyedBmp, Pal::White,
             [](QPainter& p, const QRectF& r, State s) {
                 // Inset 1 px top and bottom; Normal has its own grey-blue face and other states
                 // the pale highlight.
                 panel(p, r.adjusted(0, 1, 0, -1),
                       s == State::Normal
                           ? Look{Pal::White, QColor(0xF3, 0xF6, 0xFA), QColor(0xD2, 0xDA, 0xE4), 3}
                           : paleLook(s));
                 triangle(p, QPointF(r.right() - 6, r.center().y() + 0.5), 2.5, Dir::Down,
                          glyphColour(s));
             });
    // A single normal-state face with a light-blue frame.
    c.add("picfile/activenote/btn_allmonth_normal.bmp", 120, 22, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              panel(p, r.adjusted(0, 1, 0, -1),
                    {QColor(0xF4, 0xF9, 0xFF), QColor(0xE6, 0xF1, 0xFD), QColor(0xB5, 0xD2, 0xF3),
                     3});
          });
    c.add("picfile/activenote/clrWeekyNormal.bmp", 40, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { p.fillRect(r, Pal::White); });
    c.add("picfile/activenote/clrWeekyHeadBg.bmp", 40, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xEE, 0xF3, 0xFA), QColor(0xE4, 0xEC, 0xF7));
          });
    c.add("picfile/activenote/clrDayHeadBg.bmp", 40, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              vGradient(p, r, QColor(0xF8, 0xFA, 0xFD), QColor(0xF0, 0xF4, 0xF9));
          });
    c.add("picfile/activenote/clrBg.bmp", 40, 30, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) { p.fillRect(r, Pal::White); });
    c.add("picfile/activenote/clrSelBg.bmp", 40, 30, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Selected, today and today-selected cells are keyed so their rounded corners fall
              // away; today-selected takes the selected fill with a stronger orange border.
              calendarCell(p, r, QColor(0xD9, 0xE9, 0xFB), QColor(0x7D, 0xB0, 0xEC));
          });
    c.add("picfile/activenote/clrTodayBg.BMP", 40, 30, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              calendarCell(p, r, QColor(0xFF, 0xF5, 0xE0), QColor(0xF2, 0xC4, 0x6D));
          });
    c.add("picfile/activenote/clrTodaySelBg.BMP", 40, 30, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              calendarCell(p, r, QColor(0xD9, 0xE9, 0xFB), QColor(0xF0, 0xA8, 0x36));
          });
}

void addSettingsAndHome(Catalog& c) {
    c.add("picfile/setcenter_title.bmp", 40, 40, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // An opaque header gradient with the header line on the last row.
              vGradient(p, r, Pal::HeaderTop, QColor(0xE9, 0xF0, 0xF9));
              hLine(p, 0, r.right(), r.bottom() - 1, Pal::HeaderLine);
          });
    struct Task {
        const char* name;
        QColor top, bottom, text;
        bool border;
    };
    for (const Task& t : {Task{"setcenter_task_item", kPageMatte, kPageMatte, QColor(), true},
                          Task{"setcenter_task_item_on", QColor(0xF0, 0xF6, 0xFE),
                               QColor(0xE5, 0xF0, 0xFC), QColor(), true},
                          Task{"setcenter_task_item_checked", QColor(0x45, 0x91, 0xEC),
                               QColor(0x2C, 0x74, 0xD6), QColor(), false}}) {
        const Task task = t;
        c.add(QStringLiteral("picfile/%1.bmp").arg(task.name), 60, 30, Kind::OpaqueBmp, Pal::White,
              [task](QPainter& p, const QRectF& r) {
                  vGradient(p, r, task.top, task.bottom);
                  // Plain and hovered rows get grey lines top and bottom plus a grey divider on
                  // the right; the checked row gets blue lines and a 3-px dark blue stripe on the
                  // left instead.
                  const QColor line =
                      task.border ? QColor(0xE3, 0xE3, 0xE3) : QColor(0x25, 0x68, 0xC4);
                  hLine(p, 0, r.right(), 0, line);
                  hLine(p, 0, r.right(), r.bottom() - 1, line);
                  if (task.border) vLine(p, r.right() - 1, 0, r.bottom(), QColor(0xC8, 0xC8, 0xC8));
                  if (!task.border)
                      p.fillRect(QRectF(0, 0, 3, r.height()), QColor(0x1B, 0x5C, 0xB8));
              });
    }
    for (const char* path : {"picfile/item.bk.bmp", "picfile/list_item_bk.bmp"}) {
        // Both paths share one painter; the name decides the height, 60 for list_item_bk.bmp and
        // 20 for item.bk.bmp.
        const bool tall = QString::fromLatin1(path).contains("list_item");
        c.add(path, 60, tall ? 60 : 20, Kind::KeyedBmp, Pal::White,
              [](QPainter& p, const QRectF& r) {
                  panel(p, r,
                        {QColor(0xF1, 0xF7, 0xFE), QColor(0xE6, 0xF1, 0xFD),
                         QColor(0xC3, 0xDC, 0xF6), 6});
              });
    }
    // The arrows of the home overview's flow diagram.
    c.add("picfile/horiz_right.bmp", 60, 14, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              // Starting and ending 1 to 2 px inside the image leaves room for the round cap and
              // head; y 7 is the middle of 14 rows.
              homeArrow(p, QPointF(2, 7), QPointF(r.right() - 1, 7));
          });
    c.add("picfile/horiz_left.bmp", 60, 14, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              homeArrow(p, QPointF(r.right() - 2, 7), QPointF(1, 7));
          });
    c.add("picfile/vert_bottom.bmp", 14, 50, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              homeArrow(p, QPointF(7, 2), QPointF(7, r.bottom() - 1));
          });
    c.add("picfile/vert_top.bmp", 14, 50, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              homeArrow(p, QPointF(7, r.bottom() - 2), QPointF(7, 1));
          });
    c.add(
        "picfile/right_top.bmp", 60, 50, Kind::KeyedBmp, Pal::White,
        [](QPainter& p, const QRectF& r) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x9D, 0xB8, 0xD9), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // In 60 x 50 the line runs along y 43 to x 48 and then up to y 14; the arrow from y 16
            // to 2 overlaps it by 2 px so the two join.
            p.drawPolyline(QPolygonF()
                           << QPointF(2, r.bottom() - 7) << QPointF(r.right() - 12, r.bottom() - 7)
                           << QPointF(r.right() - 12, 14));
            p.restore();
            homeArrow(p, QPointF(r.right() - 12, 16), QPointF(r.right() - 12, 2));
        });
    c.add(
        "picfile/right_bottom.bmp", 60, 50, Kind::KeyedBmp, Pal::White,
        [](QPainter& p, const QRectF& r) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x9D, 0xB8, 0xD9), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Mirror of right_top: along y 7, then down to y 36, with the arrow from y 34 to 48.
            p.drawPolyline(QPolygonF() << QPointF(2, 7) << QPointF(r.right() - 12, 7)
                                       << QPointF(r.right() - 12, r.bottom() - 14));
            p.restore();
            homeArrow(p, QPointF(r.right() - 12, r.bottom() - 16),
                      QPointF(r.right() - 12, r.bottom() - 2));
        });
}

void addSkin2(Catalog& c) {
    // The face of the skin-mode combo box: a left part stretched over the whole box, a middle,
    // a right cap and the drop mark.
    c.add("Skin2/scedleft.bmp", 8, 24, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setClipRect(r);
              // The panel is 8 px wider than the piece and clipped, so only the left corners and
              // left border show and the top and bottom lines run to the edge to meet the middle.
              panel(p, r.adjusted(0, 0, 8, 0), fieldLook(State::Normal), LeftCorners);
              p.restore();
          });
    c.add("Skin2/scedmid.bmp", 4, 24, Kind::OpaqueBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.fillRect(r, Pal::White);
              // The middle repeats only the top and bottom frame rows over white.
              hLine(p, 0, r.right(), 0, Pal::Frame);
              hLine(p, 0, r.right(), r.bottom() - 1, Pal::Frame);
          });
    c.add("Skin2/scedright.bmp", 8, 24, Kind::KeyedBmp, Pal::White,
          [](QPainter& p, const QRectF& r) {
              p.save();
              p.setClipRect(r);
              // Widened 8 px to the left and clipped, so only the right corners and right border
              // remain.
              panel(p, r.adjusted(-8, 0, 0, 0), fieldLook(State::Normal), RightCorners);
              p.restore();
          });
    c.add("Skin2/sc.bmp", 16, 18, Kind::KeyedBmp, Pal::White, [](QPainter& p, const QRectF& r) {
        // The drop mark sits half a pixel below the centre of the 16 x 18 image.
        chevron(p, QPointF(r.center().x(), r.center().y() + 0.5), 4, Dir::Down,
                QColor(0x70, 0x70, 0x70), 1.6);
    });
}

}  // namespace

std::vector<SkinFile> SkinCatalog() {
    // The groups run in this order, and the returned list keeps the order in which their files
    // were added.
    Catalog c;
    addMainWindow(c);
    addCaptionButtons(c);
    addButtons(c);
    addStatisticsPage(c);
    addDialogs(c);
    addPictures(c);
    addCheckAndRadio(c);
    addCalendar(c);
    addSettingsAndHome(c);
    addSkin2(c);
    return c.take();
}
