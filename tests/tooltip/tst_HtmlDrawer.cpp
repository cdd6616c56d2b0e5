/*
 * Checks CHtmlDrawer's markup handling end to end: each test measures an HTML string on a white
 * 400×300 image, then inspects the pieces, lines, tables and link areas the drawer keeps,
 * sometimes drawing with a QPainter afterwards. MeasureHtml comes first in every test, since
 * drawing, hovering and clicking work from the layout it leaves behind. Link hovering and clicking
 * use the areas that DrawHtml records. The Measured helper bundles the measuring step with an
 * optional maximum width.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "CHtmlDrawer.h"

namespace {

QImage Device() {
    QImage img(400, 300, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// Measures once in the constructor, so Pieces() and size are ready as soon as the object exists; a
// maxWidth of 0 means no wrapping, as the nowrap case shows.
struct Measured {
    CHtmlDrawer drawer;
    QImage device = Device();
    QSize size;
    explicit Measured(const QString& html, int maxWidth = 0) {
        drawer.SetMaxWidth(maxWidth);
        size = drawer.MeasureHtml(&device, html);
    }
    // Joins every piece's text, giving what is shown once the markup is gone.
    QString Text() const {
        QString s;
        for (const auto& p : drawer.Pieces()) s += p.text;
        return s;
    }
    // Returns the style of the first piece whose text equals the argument; if none matches it
    // records a non-fatal failure and hands back a shared default style, so the caller's checks
    // still run.
    const CHtmlStyle& StyleOf(const QString& text) const {
        for (const auto& p : drawer.Pieces())
            if (p.text == text) return p.style;
        static CHtmlStyle none;
        ADD_FAILURE() << "no piece " << text.toStdString();
        return none;
    }
};

}  // namespace

TEST(HtmlDrawer, TokensAndEscapes) {
    const struct {
        const char* html;
        const char* shown;
    } cases[] = {
        {"a<<b", "a<b"},
        {"a<", "a<"},
        {"a<B>b</B>c", "abc"},
        {"x<unknown tag>y", "xy"},
        {"a>b", "a>b"},
        {"a<b", "ab"},  // an unterminated tag: the "<" vanishes, the rest is text
        {"a<>b", "ab"},
        {"<<table>x", "<table>x"},
    };
    // Each case pairs markup with the joined text of its pieces: a doubled "<" yields a literal
    // one, and unknown or empty tags vanish.
    for (const auto& c : cases) {
        Measured m(QString::fromUtf8(c.html));
        EXPECT_EQ(m.Text(), QString::fromUtf8(c.shown)) << c.html;
    }
    // Escaped user text shows as written, tags and tables included.
    const QString user = QStringLiteral("<b>张三</b> & <table><tr><td>x</td></tr></table> <");
    // EscapeText makes user text literal: it shows exactly as typed and builds no table, and only
    // the label's own <b> is bold, so every later piece keeps the normal weight 400.
    Measured m(QStringLiteral("<b>客户：</b>") + CHtmlDrawer::EscapeText(user));
    EXPECT_EQ(m.Text(), QStringLiteral("客户：") + user);
    EXPECT_TRUE(m.drawer.Tables().empty());
    for (size_t i = 1; i < m.drawer.Pieces().size(); ++i)
        EXPECT_EQ(m.drawer.Pieces()[i].style.weight, 400);
}

TEST(HtmlDrawer, TagStylesNestAndRestore) {
    // A closing tag that is not the innermost open one changes nothing: </b> under <i> leaves y
    // bold and italic, and only </i> restores the upright style for z while bold stays on.
    Measured m(QStringLiteral("<b><i>x</b>y</i>z"));
    EXPECT_EQ(m.StyleOf("x").weight, 800);
    EXPECT_EQ(m.StyleOf("x").italic, 1);
    EXPECT_EQ(m.StyleOf("y").italic, 1);
    EXPECT_EQ(m.StyleOf("y").weight, 800);
    EXPECT_EQ(m.StyleOf("z").italic, 0);
    EXPECT_EQ(m.StyleOf("z").weight, 800);

    // A repeated <b> raises the weight again (800, then 900), and each close steps back one level.
    Measured w(QStringLiteral("<b>x<b>y</b>z</b>w<i><i>v</i></i>"));
    EXPECT_EQ(w.StyleOf("x").weight, 800);
    EXPECT_EQ(w.StyleOf("y").weight, 900);
    EXPECT_EQ(w.StyleOf("z").weight, 800);
    EXPECT_EQ(w.StyleOf("w").weight, 400);
    EXPECT_EQ(w.StyleOf("v").italic, 0);  // a second "i" toggles italic off

    // <font size=4> gives 14 while size=8 stays 8 pixels, and 12pt scales by 96/72 to 16.
    const struct {
        const char* html;
        const char* piece;
        int size;
        int weight;
        COLORREF color;
    } cases[] = {
        {"x", "x", 13, 400, 0},
        {"<font size=4>x</font>", "x", 14, 400, 0},
        {"<font size=8>x</font>", "x", 8, 400, 0},
        {"<font size=12pt>x</font>", "x", 16, 400, 0},
        {"<font color=red>x</font>", "x", 13, 400, 0x0000FF},
        {"<font color=#0000ff>x</font>", "x", 13, 400, 0xFF0000},
        {"<font color=0x0000ff>x</font>", "x", 13, 400, 0x0000FF},
        {"<font style=b>x</font>", "x", 13, 700, 0},
        {"<b><font style=-b>x</font></b>", "x", 13, 400, 0},
        {"<font weight=bolder>x</font>", "x", 13, 900, 0},
        {"<h1>x</h1>", "x", 18, 700, 0},
        {"<h2>x</h2>", "x", 17, 700, TipRgb(0xff, 0x99, 0)},
        {"<h6>x</h6>", "x", 8, 400, TipRgb(0x62, 0x62, 0x62)},
        {"<big>x</big>", "x", 16, 400, 0},
        {"<small>x</small>", "x", 10, 400, 0},
        {"<span class=CPP-Comment>x</span>", "x", 13, 400, TipRgb(0, 0x80, 0)},
        {"<a href=http://127.0.0.1/>x</a>", "x", 13, 400, TipRgb(0, 0, 0xFF)},
    };
    // Colours are compared in the stored order, where red is 0x0000FF: a "#" value is read as RGB
    // and reordered, while a "0x" value is taken as it stands.
    for (const auto& c : cases) {
        Measured m(QString::fromUtf8(c.html));
        const CHtmlStyle& s = m.StyleOf(QString::fromUtf8(c.piece));
        EXPECT_EQ(s.size, c.size) << c.html;
        EXPECT_EQ(s.weight, c.weight) << c.html;
        EXPECT_EQ(s.crText, c.color) << c.html;
    }
    Measured body(QStringLiteral("x"));
    EXPECT_EQ(body.StyleOf("x").face, QStringLiteral("verdana"));
    EXPECT_EQ(body.StyleOf("x").bkMode, CHtmlStyle::BkTransparent);
    // An empty face keeps the body's verdana, and a background colour switches the piece from
    // transparent to opaque.
    Measured face(QStringLiteral("<font face=\"\">x</font><font bkgnd=red>y</font>"));
    EXPECT_EQ(face.StyleOf("x").face, QStringLiteral("verdana"));
    EXPECT_EQ(face.StyleOf("y").bkMode, CHtmlStyle::BkOpaque);
    EXPECT_EQ(face.StyleOf("y").crBkgnd, 0x0000FFu);
    Measured link(QStringLiteral("<u><a>x</a></u>"));
    EXPECT_EQ(link.StyleOf("x").underline, 0);  // "a:link" clears the inherited underline
}

TEST(HtmlDrawer, LinesBreaksAndWrapping) {
    Measured one(QStringLiteral("line"));
    ASSERT_EQ(one.drawer.Lines().size(), 1u);
    // One line measures its ascent plus one pixel, and the later heights are built from this h.
    const int h = one.drawer.Lines()[0].ascent;
    EXPECT_EQ(one.size.height(), h + 1);

    // Both <br> and </br> break the line, giving three lines.
    Measured two(QStringLiteral("a<br>b</br>c"));
    EXPECT_EQ(two.size.height(), 3 * h + 1);
    // <br=3> breaks three times: four line heights of space, yet only two line records.
    Measured three(QStringLiteral("a<br=3>b"));
    EXPECT_EQ(three.size.height(), 4 * h + 1);
    EXPECT_EQ(three.drawer.Lines().size(), 2u);
    // A huge count is cut to kMaxCount breaks.
    Measured huge(QStringLiteral("a<br=999999999>b"));
    EXPECT_EQ(huge.size.height(), (CHtmlDrawer::kMaxCount + 1) * h + 1);

    Measured nl(QStringLiteral("a\nb"));
    EXPECT_EQ(nl.size.height(), 2 * h + 1);
    // With newline conversion off, "\n" no longer breaks, so the text stays on one line.
    CHtmlDrawer off;
    off.SetNewlineConversion(false);
    QImage dev = Device();
    EXPECT_EQ(off.MeasureHtml(&dev, QStringLiteral("a\nb")).height(), h + 1);

    // The tab stops every 32 pixels.
    Measured tab(QStringLiteral("<t>x<t=2>y"));
    // x starts at 32 and ends before 64, so <t=2> moves two stops: 64, then 96.
    EXPECT_EQ(tab.drawer.Pieces()[0].rect.left(), 32);
    EXPECT_EQ(tab.drawer.Pieces()[1].rect.left(), 96);

    // Without a maximum width nothing wraps; with one, words move and long words break.
    Measured nowrap(QStringLiteral("one two three four five six seven eight nine ten"));
    EXPECT_EQ(nowrap.drawer.Lines().size(), 1u);
    Measured wrap(QStringLiteral("one two three four five six seven eight nine ten"), 80);
    EXPECT_GT(wrap.drawer.Lines().size(), 2u);
    // The width may reach the maximum plus the extra pixel that every measured size carries.
    EXPECT_LE(wrap.size.width(), 81);
    for (const auto& p : wrap.drawer.Pieces()) EXPECT_FALSE(p.text.startsWith(' '));
    // A word wider than 30 pixels is split, never leaving an empty piece.
    Measured longWord(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 30);
    EXPECT_GT(longWord.drawer.Lines().size(), 2u);
    for (const auto& p : longWord.drawer.Pieces()) EXPECT_GE(p.text.size(), 1);
    // With a width of 1, each letter is still placed, one per line.
    Measured tiny(QStringLiteral("abc"), 1);
    EXPECT_EQ(tiny.drawer.Lines().size(), 3u);
}

TEST(HtmlDrawer, DrawingPassGivesTheMeasuredLines) {
    const char* texts[] = {
        "<center>one two three four five six seven eight nine ten eleven twelve</center>",
        "<justify>one two three four five six seven eight nine ten eleven twelve</justify>",
        "<right>alpha beta<br>gamma</right><hr width=50%>x<hr size=3 color=red>",
    };
    // DrawHtml reuses the measured layout: after drawing, the pieces carry the same trimmed texts,
    // and every rectangle is shifted by the origin 5 and stays within the measured width plus one
    // pixel.
    for (const char* t : texts) {
        CHtmlDrawer d;
        d.SetMaxWidth(120);
        QImage img = Device();
        const QSize size = d.MeasureHtml(&img, QString::fromUtf8(t));
        std::vector<QString> measured;
        for (const auto& p : d.Pieces()) measured.push_back(p.text.trimmed());
        QPainter p(&img);
        d.DrawHtml(p, QRect(QPoint(5, 5), size));
        std::vector<QString> drawn;
        for (const auto& piece : d.Pieces()) drawn.push_back(piece.text.trimmed());
        EXPECT_EQ(drawn, measured) << t;
        for (const auto& piece : d.Pieces()) {
            EXPECT_GE(piece.rect.left(), 5) << t;
            EXPECT_LE(piece.rect.right(), 5 + size.width() + 1) << t;
        }
    }
}

TEST(HtmlDrawer, LinksHoverAndClick) {
    CHtmlDrawer d;
    QImage img = Device();
    const QString html =
        QStringLiteral("<a href=\"http://127.0.0.1/x\">one</a> <a msg=\"go\">two</a> <a>three</a>");
    // -3 is never sent by the notification, so a changed value proves a call happened.
    int repaints = 0, hovered = -3;
    QString message;
    d.SetRepaintNotify([&](int h) {
        ++repaints;
        hovered = h;
    });
    d.SetLinkNotify([&](const QString& t) { message = t; });
    QStringList opened;
    d.SetOpenLinkHandler([&](const QString& t) {
        opened << t;
        return true;
    });
    const QSize size = d.MeasureHtml(&img, html);
    // Each drawing records link areas; the assertion below checks that they replace the earlier
    // ones rather than adding to them.
    for (int i = 0; i < 3; ++i) {
        QPainter p(&img);
        d.DrawHtml(p, QRect(QPoint(0, 0), size));
    }
    // Repeated drawings do not pile up link areas.
    ASSERT_EQ(d.LinkAreas().size(), 3u);
    const auto center = [&](int i) {
        const CHtmlLinkArea& a = d.LinkAreas()[size_t(i)];
        return QPoint((a.left + a.right) / 2, (a.top + a.bottom) / 2);
    };
    // Entering a link fires one repaint with its index; staying on the same link fires none.
    EXPECT_TRUE(d.SetLinkCursor(center(0)));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(hovered, 0);
    EXPECT_TRUE(d.SetLinkCursor(center(0)));
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(d.SetLinkCursor(center(1)));
    EXPECT_EQ(hovered, 1);
    // A link with neither href nor msg still becomes the hovered one (index 2) but gets no hand
    // cursor; leaving all links reports -2, for four repaints in all.
    EXPECT_FALSE(d.SetLinkCursor(center(2)));  // no target: no hand
    EXPECT_EQ(hovered, 2);
    EXPECT_FALSE(d.SetLinkCursor(QPoint(-50, -50)));
    EXPECT_EQ(hovered, -2);
    EXPECT_EQ(repaints, 4);

    // A click opens an href through the handler, passes a msg to the link notifier, and does
    // nothing for the bare third link.
    d.ClickLinkAt(center(0));
    d.ClickLinkAt(center(1));
    d.ClickLinkAt(center(2));
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1/x")});
    EXPECT_EQ(message, QStringLiteral("go"));
    // Only web and mail addresses are opened.
    EXPECT_FALSE(CHtmlDrawer::OpenLink(QStringLiteral("file:///bin/sh")));
    EXPECT_FALSE(CHtmlDrawer::OpenLink(QStringLiteral("calc.exe")));
    EXPECT_FALSE(CHtmlDrawer::OpenLink(QStringLiteral("\"; rm -rf /")));

    // The hovered link takes the "a:hover" style.
    d.SetLinkCursor(center(0));
    // The hover style is applied while measuring, so the layout is rebuilt after SetLinkCursor to
    // see the first link's underline.
    d.MeasureHtml(&img, html);
    EXPECT_EQ(d.Pieces()[0].style.underline, 1);
    EXPECT_EQ(d.Pieces()[2].style.underline, 0);
}
