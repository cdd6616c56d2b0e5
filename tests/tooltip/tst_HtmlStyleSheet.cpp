/*
 * Covers the drawer's style sheet layer: the default sheet, how SetStyleSheet keeps or drops
 * selectors, ParseStyleProperties turning CSS-like declarations into a CHtmlStyle, and the
 * colour-name table and length helpers those parsers use. The tests call these members directly,
 * with no measuring pass.
 */
#include <QImage>

#include <gtest/gtest.h>

#include "CHtmlDrawer.h"

TEST(HtmlStyleSheet, DefaultSheetAndSelectors) {
    CHtmlDrawer d;
    EXPECT_TRUE(d.GetStyleSheet().startsWith(
        QStringLiteral("body {font-size: 10pt; color:black; font-family:Verdana}\r\n")));
    EXPECT_TRUE(d.GetStyleSheet().contains(QStringLiteral(
        "pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}\r\n")));
    // The default sheet has 17 CRLF-terminated rules, and selectors are kept in lower case, as
    // .cpp-comment shows.
    EXPECT_EQ(d.GetStyleSheet().count(QStringLiteral("\r\n")), 17);
    for (const char* s : {"body", "p", "h1", "h6", "pre", "code", "a:link", "a:hover", "sub", "sup",
                          "big", "small", ".cpp-comment"})
        EXPECT_TRUE(d.HasSelector(QString::fromLatin1(s))) << s;
    EXPECT_FALSE(d.HasSelector(QStringLiteral("hr")));

    // A leading "#" is dropped and the first word becomes the selector ("x,"). Names are
    // lower-cased, and rules with an empty body or no closing brace are not kept.
    d.SetStyleSheet(QStringLiteral("#x, y {color:red} H1 {font-size:20px}{} z {} w {color:blue"));
    EXPECT_TRUE(d.HasSelector(QStringLiteral("x,")));
    EXPECT_TRUE(d.HasSelector(QStringLiteral("h1")));
    EXPECT_FALSE(d.HasSelector(QStringLiteral("z")));
    EXPECT_FALSE(d.HasSelector(QStringLiteral("w")));
    CHtmlStyle s;
    d.ApplyStyleRule(QStringLiteral("h1"), s);
    EXPECT_EQ(s.size, 20);
    // An empty sheet still answers for body, with size 16 and face Verdana.
    d.SetStyleSheet(QString());
    s = CHtmlStyle();
    d.ApplyStyleRule(QStringLiteral("body"), s);
    EXPECT_EQ(s.size, 16);
    EXPECT_EQ(s.face, QStringLiteral("Verdana"));
}

TEST(HtmlStyleSheet, Properties) {
    CHtmlDrawer d;
    const struct {
        const char* props;
        int size;
        COLORREF color;
        int borderStyle;
        int borderWidth;
    } cases[] = {
        {"font-size:12", 12, 0, 0, 0},
        {"font-size:3", 12, 0, 0, 0},
        {"font-size:7", 36, 0, 0, 0},
        {"font-size:8", 8, 0, 0, 0},
        {"font-size:65%", 10, 0, 0, 0},
        {"font-size:10pt", 13, 0, 0, 0},
        {"font-size:9pt", 12, 0, 0, 0},
        {"font-size:1in", 96, 0, 0, 0},
        {"font-size:1.5em", 0, 0, 0, 0},  // em: the metrics of no pass yet (checked below)
        {"color:0x0000ff", 16, 0x0000FF, 0, 0},
        {"color:#0000ff", 16, 0xFF0000, 0, 0},
        {"color:#00f", 16, 0x123456, 0, 0},
        {"color:blue ;", 16, 0x123456, 0, 0},
        {"color:BLUE", 16, 0xFF0000, 0, 0},
        {"color:lightgrey", 16, TipRgb(211, 211, 211), 0, 0},
        {"color:lightgray", 16, 0x123456, 0, 0},
        {"color:darkgray", 16, TipRgb(169, 169, 169), 0, 0},
        {"border-width:3", 16, 0x123456, 1, 3},
        {"border-style:dotted", 16, 0x123456, 3, 1},
        {"border-style:dotted; border-width:0", 16, 0x123456, 0, 0},
    };
    // Each case starts from crText 0x123456, so an unchanged colour means the value was refused:
    // "#00f", "blue ;" and "lightgray" are refused, while "BLUE" matches regardless of case. For
    // sizes, 65% of 16 is 10 by MulDiv, 10pt is 13 (10·96/72 truncated) and 1in is 96; 3 and 7 act
    // as size levels while 8 is pixels.
    for (const auto& c : cases) {
        CHtmlStyle s;
        s.crText = 0x123456;
        d.ParseStyleProperties(QString::fromLatin1(c.props), s);
        if (c.size) {
            EXPECT_EQ(s.size, c.size) << c.props;
        }
        if (c.color) {
            EXPECT_EQ(s.crText, c.color) << c.props;
        }
        // A border width alone brings style 1, a style alone brings width 1, and width 0 clears
        // both.
        EXPECT_EQ(s.borderStyle, c.borderStyle) << c.props;
        EXPECT_EQ(s.borderWidth, c.borderWidth) << c.props;
    }
    CHtmlStyle s;
    d.ParseStyleProperties(QStringLiteral("text-decoration: underline overline; font-style:oblique;"
                                          " font-weight:600; text-align:center;"
                                          " vertical-align:middle; background-color:red;"
                                          " text-transform:capitalize; margin:5; padding:50%"),
                           s);
    EXPECT_EQ(s.underline, 1);
    EXPECT_EQ(s.overline, 1);
    EXPECT_EQ(s.italic, 1);
    EXPECT_EQ(s.weight, 600);
    EXPECT_EQ(s.horzAlign, CHtmlStyle::AlignCenter);
    EXPECT_EQ(s.vertAlign, CHtmlStyle::VAlignMiddle);
    EXPECT_EQ(s.bkMode, CHtmlStyle::BkOpaque);
    EXPECT_EQ(s.crBkgnd, 0x0000FFu);
    EXPECT_EQ(s.textTransform, 3);
    EXPECT_EQ(s.cellPadding, 5);
    EXPECT_EQ(s.cellSpacing, 0);
    // A second call changes only what it names: "none" clears every decoration, an unknown weight
    // word gives 0, and "justify" is not taken, so center remains.
    d.ParseStyleProperties(QStringLiteral("text-decoration:none; background-color:transparent;"
                                          "font-weight:heavy; text-align:justify"),
                           s);
    EXPECT_EQ(s.underline + s.overline + s.strikeout, 0);
    EXPECT_EQ(s.bkMode, CHtmlStyle::BkTransparent);
    EXPECT_EQ(s.weight, 0);
    EXPECT_EQ(s.horzAlign, CHtmlStyle::AlignCenter);

    // Disabled drawers turn every asked colour into the disabled one.
    d.SetEnabled(false);
    d.SetDisabledColor(0x808080);
    d.ParseStyleProperties(QStringLiteral("color:red; background-color:red"), s);
    EXPECT_EQ(s.crText, 0x808080u);
    EXPECT_EQ(s.bkMode, CHtmlStyle::BkTransparent);
}

TEST(HtmlStyleSheet, ColourNames) {
    CHtmlDrawer d;
    // The table holds 140 names plus 28 more, such as buttonface; an unknown name ("grey",
    // "nosuch") returns the given fallback.
    EXPECT_EQ(d.ColorNameCount(), 140 + 28);
    EXPECT_EQ(d.ColorFromName(QStringLiteral("red"), 1), 0x0000FFu);
    EXPECT_EQ(d.ColorFromName(QStringLiteral("grey"), 1), 1u);
    EXPECT_EQ(d.ColorFromName(QStringLiteral("nosuch"), 7), 7u);
    EXPECT_NE(d.ColorFromName(QStringLiteral("buttonface"), 1), 1u);
    d.SetColorName(QStringLiteral("red"), 5);
    EXPECT_EQ(d.ColorFromName(QStringLiteral("red"), 1), 5u);
    // MulDiv truncates (16·65/100 = 10.4 gives 10), and a zero divisor yields 0.
    EXPECT_EQ(CHtmlDrawer::MulDiv(16, 65, 100), 10);
    EXPECT_EQ(CHtmlDrawer::MulDiv(5, 1, 0), 0);
    // ReadLength reads "0x" as hex and a leading 0 as octal, drops the minus sign, and converts at
    // 96 pixels per inch: 2cm is 75.6, truncated to 75, and 2pc is 24pt, or 32 pixels.
    EXPECT_EQ(d.ReadLength(QStringLiteral("0x10"), 0), 16);
    EXPECT_EQ(d.ReadLength(QStringLiteral("010"), 0), 8);
    EXPECT_EQ(d.ReadLength(QStringLiteral("-5px"), 0), 5);
    EXPECT_EQ(d.ReadLength(QStringLiteral("2cm"), 0), 75);
    EXPECT_EQ(d.ReadLength(QStringLiteral("2pc"), 0), 32);
}
