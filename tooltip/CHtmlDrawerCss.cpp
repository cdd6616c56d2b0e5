// The style sheet of the HTML drawer: selectors, CSS-like properties and the value syntax of
// lengths and colours that tags and table attributes share.
#include <QColor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "CHtmlDrawer.h"

namespace {

// Word starts for SetStyleSheet and ParseStyleProperties; the dot lets a class selector such as
// ".cpp-comment" begin a word, while spaces, braces, semicolons and CR/LF are skipped as
// separators.
bool IsWordStart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('.'); }

// strtoul with base 0: "0x" hexadecimal, a leading "0" octal, else decimal; stops at the first
// character that is no digit of the base.
quint32 ReadUnsignedAuto(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    // "0x" counts as hexadecimal only when a hex digit follows, so "0x" alone falls to the octal
    // branch and reads as 0, stopping at the 'x'.
    if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X')) && i + 2 < n &&
        isxdigit(text.at(i + 2).toLatin1())) {
        base = 16;
        i += 2;
    } else if (i < n && text.at(i) == QLatin1Char('0')) {
        // The leading zero stays in the digits and adds nothing, so "017" gives 15, while "09"
        // stops at the 9 and gives 0.
        base = 8;
    }
    quint64 v = 0;
    for (; i < n; ++i) {
        const int c = text.at(i).toLatin1();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // A digit outside the base ends the number as any other character does, so "0x1g" gives 1.
        if (d >= base) break;
        // Saturates at 0xFFFFFFFF so that a long run of digits cannot wrap the 64-bit accumulator.
        v = std::min<quint64>(v * quint64(base) + quint64(d), 0xFFFFFFFFull);
    }
    // A minus sign negates modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? quint32(0u - quint32(v)) : quint32(v);
}

// atoi: an optional sign and the decimal digits at the start.
int ReadLeadingInt(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 v = 0;
    for (; i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        v = std::min<qint64>(v * 10 + (text.at(i).unicode() - '0'), 0x7FFFFFFF);
    return int(negative ? -v : v);
}

}  // namespace

// a*b/c on a 64-bit product, rounded half away from zero; a zero divisor gives 0. MulDiv(75, 3,
// 100) = (225 + 50) / 100 = 2, and MulDiv(-3, 1, 2) = -((3 + 1) / 2) = -2.
int CHtmlDrawer::MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    const qint64 p = qint64(a) * b;
    const qint64 half = std::abs(qint64(c)) / 2;
    // The result is positive when the product and the divisor have the same sign; a zero product
    // lands in this branch and stays 0.
    const qint64 r = ((p >= 0) == (c > 0)) ? (std::abs(p) + half) / std::abs(qint64(c))
                                           : -((std::abs(p) + half) / std::abs(qint64(c)));
    // Quotients beyond the int range, which a divisor of ±1 can produce, are clamped.
    return int(std::clamp<qint64>(r, INT_MIN, INT_MAX));
}

// Fills m_mapColors with the SVG names and with system colour names taken from the application
// palette. Palette values are read once, at this call, and stored in COLORREF form.
void CHtmlDrawer::InitColorNames() {
    // The HTML list: the SVG names without their "grey" spellings, "lightgrey" excepted.
    for (const QString& name : QColor::colorNames()) {
        // "transparent" has no colour to give, and "lightgray" is dropped in favour of
        // "lightgrey".
        if (name == QLatin1String("transparent") || name == QLatin1String("lightgray")) continue;
        if (name.contains(QLatin1String("grey")) && name != QLatin1String("lightgrey")) continue;
        m_mapColors.insert(name, TipFromQColor(QColor::fromString(name)));
    }
    // The table pairs each system colour name with a palette group and role. "graytext" is the
    // only one taken from the Disabled group, and the "inactive" names are the only ones taken
    // from Inactive.
    const QPalette pal = QGuiApplication::palette();
    const struct {
        const char* name;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    } system[] = {
        {"activeborder", QPalette::Active, QPalette::Window},
        {"activecaption", QPalette::Active, QPalette::Highlight},
        {"appworkspace", QPalette::Active, QPalette::Mid},
        {"background", QPalette::Active, QPalette::Window},
        {"buttonface", QPalette::Active, QPalette::Button},
        {"buttonhighlight", QPalette::Active, QPalette::Light},
        {"buttonshadow", QPalette::Active, QPalette::Dark},
        {"buttontext", QPalette::Active, QPalette::ButtonText},
        {"captiontext", QPalette::Active, QPalette::HighlightedText},
        {"graytext", QPalette::Disabled, QPalette::Text},
        {"highlight", QPalette::Active, QPalette::Highlight},
        {"highlighttext", QPalette::Active, QPalette::HighlightedText},
        {"inactiveborder", QPalette::Inactive, QPalette::Window},
        {"inactivecaption", QPalette::Inactive, QPalette::Highlight},
        {"inactivecaptiontext", QPalette::Inactive, QPalette::HighlightedText},
        {"infobackground", QPalette::Active, QPalette::ToolTipBase},
        {"infotext", QPalette::Active, QPalette::ToolTipText},
        {"menu", QPalette::Active, QPalette::Window},
        {"menutext", QPalette::Active, QPalette::WindowText},
        {"scrollbar", QPalette::Active, QPalette::Button},
        {"threeddarkshadow", QPalette::Active, QPalette::Shadow},
        {"threedface", QPalette::Active, QPalette::Button},
        {"threedhighlight", QPalette::Active, QPalette::Light},
        {"threedlightshadow", QPalette::Active, QPalette::Midlight},
        {"threedshadow", QPalette::Active, QPalette::Dark},
        {"window", QPalette::Active, QPalette::Base},
        {"windowframe", QPalette::Active, QPalette::Shadow},
        {"windowtext", QPalette::Active, QPalette::Text},
    };
    for (const auto& s : system)
        m_mapColors.insert(QString::fromLatin1(s.name), TipFromQColor(pal.color(s.group, s.role)));
}

// A disabled drawer answers m_crDisabled for every name. Otherwise the lookup is exact and
// case-sensitive, and an unknown name gives def.
COLORREF CHtmlDrawer::ColorFromName(const QString& name, COLORREF def) const {
    if (!m_bEnabled) return m_crDisabled;
    return m_mapColors.value(name, def);
}

// Replaces every selector, including those added by SetStyleRule. A selector runs from a word
// start to the next space or '{', so "a:link" keeps its colon, and "h1, h2 {x}" is stored only
// under "h1,".
void CHtmlDrawer::SetStyleSheet(const QString& text) {
    m_mapSelectors.clear();
    m_strStyleSheet = text;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        while (i < n && !IsWordStart(text.at(i))) ++i;
        if (i >= n) break;
        const int selStart = i;
        while (i < n && text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char('{')) ++i;
        const QString selector = text.mid(selStart, i - selStart).toLower();
        const int open = int(text.indexOf(QLatin1Char('{'), i));
        // A missing '{' or '}' ends parsing; the rules read before it are kept.
        if (open < 0) break;
        // Braces do not nest: the first '}' closes the rule.
        const int close = int(text.indexOf(QLatin1Char('}'), open + 1));
        if (close < 0) break;
        const QString props = text.mid(open + 1, close - open - 1);
        i = close + 1;
        // A rule with an empty body, "{}", is skipped and does not remove an earlier rule for that
        // selector.
        if (selector.isEmpty() || props.isEmpty()) continue;
        // A selector given twice keeps its last body.
        m_mapSelectors[selector] = props;
    }
}

// Each rule is followed by CRLF, which the separator skipping in SetStyleSheet passes over. The
// quoted "Courier" goes through the quoted-value branch of ParseStyleProperties, and the
// percentages scale the size that is current when the rule is applied.
void CHtmlDrawer::SetDefaultStyleSheet() {
    static const char* const kRules[] = {
        "body {font-size: 10pt; color:black; font-family:Verdana}",
        "p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
        "h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}",
        "h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
        "h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}",
        "h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}",
        "h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}",
        "h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}",
        "pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}",
        "code {color:#990000; font-family:Arial}",
        "a:link {text-decoration:none; color:blue}",
        "a:hover {text-decoration:underline; color:blue}",
        "sub {font-size:65%; vertical-align:bottom}",
        "sup {font-size:65%; vertical-align:top}",
        "big {font-size:125%}",
        "small {font-size:75%}",
        ".cpp-comment {color:green; font-style:italic}",
    };
    QString sheet;
    for (const char* rule : kRules) sheet += QString::fromLatin1(rule) + QStringLiteral("\r\n");
    SetStyleSheet(sheet);
}

// Stores the properties unparsed, as given; they are lowercased and read only when ApplyStyleRule
// runs. Unlike SetStyleSheet, an empty body is stored too.
void CHtmlDrawer::SetStyleRule(const QString& selector, const QString& properties) {
    m_mapSelectors[selector.toLower()] = properties;
}

void CHtmlDrawer::RemoveSelector(const QString& selector) {
    m_mapSelectors.remove(selector.toLower());
}

bool CHtmlDrawer::HasSelector(const QString& selector) const {
    return m_mapSelectors.contains(selector.toLower());
}

// An unknown selector leaves the style unchanged.
void CHtmlDrawer::ApplyStyleRule(const QString& selector, CHtmlStyle& style) {
    const auto it = m_mapSelectors.constFind(selector.toLower());
    if (it != m_mapSelectors.cend()) ParseStyleProperties(it.value(), style);
}

// The whole text is lowercased first, so quoted values such as font names arrive in lower case.
// Unknown property names are read and then ignored.
void CHtmlDrawer::ParseStyleProperties(const QString& properties, CHtmlStyle& style) {
    const QString text = properties.toLower();
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        while (i < n && !IsWordStart(text.at(i))) ++i;
        if (i >= n) break;
        const int nameStart = i;
        while (i < n && text.at(i) != QLatin1Char(' ') && text.at(i) != QLatin1Char(':')) ++i;
        const QString name = text.mid(nameStart, i - nameStart);
        while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
        QString value;
        // A name with no colon keeps an empty value. For most properties an empty value means the
        // default, so "font-weight" alone sets 400.
        if (i < n && text.at(i) == QLatin1Char(':')) {
            ++i;
            while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char(';'))) ++i;
            // A quoted value ends at the next quote and keeps any semicolons inside it; an
            // unterminated quote drops the rest of the text.
            if (i < n && text.at(i) == QLatin1Char('"')) {
                const int close = int(text.indexOf(QLatin1Char('"'), i + 1));
                if (close >= 0) {
                    value = text.mid(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    i = n;
                }
            } else {
                // An unquoted value runs up to the next ';' and is not trimmed.
                const int semi = int(text.indexOf(QLatin1Char(';'), i));
                const int stop = semi < 0 ? n : semi;
                value = text.mid(i, stop - i);
                i = stop;
            }
        }
        const bool empty = value.isEmpty();
        if (name == QLatin1String("font-size")) {
            // With fontSize true, a bare 1 to 7 selects an HTML font size (see ReadLength).
            style.size = ReadLength(value, style.size, true);
        } else if (name == QLatin1String("font-family")) {
            if (!empty) style.face = value;
        } else if (name == QLatin1String("font-style")) {
            // An unrecognised value leaves italic as it was; most of the keyword properties below
            // follow the same rule.
            if (empty || value == QLatin1String("normal"))
                style.italic = 0;
            else if (value == QLatin1String("italic") || value == QLatin1String("oblique"))
                style.italic = 1;
        } else if (name == QLatin1String("font-weight")) {
            // Any other value is read as a leading integer clamped to 0–1000, so "600" gives 600
            // and "heavy" gives 0.
            if (empty || value == QLatin1String("normal"))
                style.weight = 400;
            else if (value == QLatin1String("bold"))
                style.weight = 700;
            else if (value == QLatin1String("bolder"))
                style.weight = 900;
            else if (value == QLatin1String("lighter"))
                style.weight = 100;
            else
                style.weight = std::clamp(ReadLeadingInt(value), 0, 1000);
        } else if (name == QLatin1String("text-align")) {
            if (empty || value == QLatin1String("left"))
                style.horzAlign = CHtmlStyle::AlignLeft;
            else if (value == QLatin1String("center"))
                style.horzAlign = CHtmlStyle::AlignCenter;
            else if (value == QLatin1String("right"))
                style.horzAlign = CHtmlStyle::AlignRight;
        } else if (name == QLatin1String("text-transform")) {
            if (empty || value == QLatin1String("none"))
                style.textTransform = 0;
            else if (value == QLatin1String("uppercase"))
                style.textTransform = 1;
            else if (value == QLatin1String("lowercase"))
                style.textTransform = 2;
            else if (value == QLatin1String("capitalize"))
                style.textTransform = 3;
        } else if (name == QLatin1String("color")) {
            // In a disabled drawer, every colour becomes m_crDisabled.
            style.crText = m_bEnabled ? ReadColor(value, style.crText) : m_crDisabled;
        } else if (name == QLatin1String("background-color")) {
            // A disabled drawer paints no text background at all.
            if (empty || value == QLatin1String("transparent") || !m_bEnabled) {
                style.bkMode = CHtmlStyle::BkTransparent;
            } else {
                style.bkMode = CHtmlStyle::BkOpaque;
                style.crBkgnd = ReadColor(value, style.crBkgnd);
            }
        } else if (name == QLatin1String("text-decoration")) {
            // Words split on spaces and commas are applied in order: "none" clears all three
            // lines, so "underline none" ends with no lines and "none underline" with an underline
            // only.
            const QStringList words =
                (empty ? QStringLiteral("none") : value)
                    .split(QRegularExpression(QStringLiteral("[ ,]")), Qt::SkipEmptyParts);
            for (const QString& w : words) {
                if (w == QLatin1String("none"))
                    style.underline = style.strikeout = style.overline = 0;
                else if (w == QLatin1String("underline"))
                    style.underline = 1;
                else if (w == QLatin1String("line-through"))
                    style.strikeout = 1;
                else if (w == QLatin1String("overline"))
                    style.overline = 1;
            }
        } else if (name == QLatin1String("vertical-align")) {
            if (empty || value == QLatin1String("baseline"))
                style.vertAlign = CHtmlStyle::VAlignBaseline;
            else if (value == QLatin1String("middle") || value == QLatin1String("vcenter"))
                style.vertAlign = CHtmlStyle::VAlignMiddle;
            else if (value == QLatin1String("top"))
                style.vertAlign = CHtmlStyle::VAlignTop;
            else if (value == QLatin1String("bottom"))
                style.vertAlign = CHtmlStyle::VAlignBottom;
        } else if (name == QLatin1String("border-color")) {
            // One colour serves both the light and the dark border edge.
            const COLORREF c = m_bEnabled ? ReadColor(value, style.crBorderLight) : m_crDisabled;
            style.crBorderLight = style.crBorderDark = c;
        } else if (name == QLatin1String("border-width") || name == QLatin1String("size")) {
            // "size" is read as border-width. "thin" and "thick" scale the current width rather
            // than setting one: width 4 gives MulDiv(75, 4, 100) = 3 and MulDiv(125, 4, 100) = 5;
            // "medium" keeps it.
            if (value == QLatin1String("thin"))
                style.borderWidth = MulDiv(75, style.borderWidth, 100);
            else if (value == QLatin1String("thick"))
                style.borderWidth = MulDiv(125, style.borderWidth, 100);
            else if (value != QLatin1String("medium"))
                style.borderWidth = std::clamp(ReadLength(value, style.borderWidth), 0, 1000);
            // Keeps width and style consistent: a zero width turns the border off, and a nonzero
            // width with no style turns on style 1 (solid).
            if (style.borderWidth == 0)
                style.borderStyle = 0;
            else if (style.borderStyle == 0)
                style.borderStyle = 1;
        } else if (name == QLatin1String("border-style")) {
            if (empty || value == QLatin1String("none"))
                style.borderStyle = 0;
            else if (value == QLatin1String("solid"))
                style.borderStyle = 1;
            else if (value == QLatin1String("dashed"))
                style.borderStyle = 2;
            else if (value == QLatin1String("dotted"))
                style.borderStyle = 3;
            else if (value == QLatin1String("double"))
                style.borderStyle = 6;
            // The reverse rule: a border style set on a zero width gets a width of 1.
            if (style.borderStyle != 0 && style.borderWidth == 0) style.borderWidth = 1;
        } else if (name == QLatin1String("margin")) {
            // Note the mapping as coded: "margin" sets cellPadding and "padding" sets cellSpacing,
            // both clamped to 0–1000.
            style.cellPadding = std::clamp(ReadLength(value, style.cellPadding), 0, 1000);
        } else if (name == QLatin1String("padding")) {
            style.cellSpacing = std::clamp(ReadLength(value, style.cellSpacing), 0, 1000);
        }
    }
}

// Converts a CSS-like length to pixels. An empty input keeps base, and a percentage is taken of
// base: "65%" of 10 is MulDiv(10, 65, 100) = 7.
int CHtmlDrawer::ReadLength(const QString& input, int base, bool fontSize) {
    if (input.isEmpty()) return base;
    if (input.endsWith(QLatin1Char('%')))
        return MulDiv(base, ReadLeadingInt(input.chopped(1)), 100);
    QString text = input;
    // A sign is dropped, so "-5px" gives 5; only the percentage form can return a negative value.
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) text = text.mid(1);
    const int number = ReadLeadingInt(text);
    // The unit is the last two characters. The number before it is read as decimal, but a value
    // with no unit is read with ReadUnsignedAuto, so "010px" gives 10 while "010" gives 8.
    if (text.size() > 1) {
        const QString unit = text.right(2);
        if (unit == QLatin1String("px")) return number;
        if (unit == QLatin1String("ex") || unit == QLatin1String("em"))
            return int(std::clamp<qint64>(qint64(number) * m_tmHeight, 0, 1000000));
        // Without a paint device, 96 dpi is assumed. At 96 dpi, "12pt" gives 12 * 96 / 72 = 16 and
        // "2cm" gives 192 / 2.54 = 75, truncated.
        const int dpi = m_pDevice ? m_pDevice->logicalDpiY() : 96;
        const qint64 product = qint64(number) * dpi;
        qint64 r = -1;
        if (unit == QLatin1String("in"))
            r = product;
        else if (unit == QLatin1String("cm"))
            r = qint64(double(product) / 2.54);
        else if (unit == QLatin1String("mm"))
            r = qint64(double(product) / 25.4);
        else if (unit == QLatin1String("pt"))
            r = product / 72;
        else if (unit == QLatin1String("pc"))
            r = product / 6;
        // An unknown unit leaves r at -1 and falls through to the plain-number reading.
        if (r >= 0) return int(std::min<qint64>(r, 1000000));
    }
    const quint32 v = ReadUnsignedAuto(text);
    // HTML sizes apply only to font sizes and only with no unit: font-size "3" gives 12, but "3px"
    // gives 3.
    if (fontSize && v >= 1 && v <= 7) {
        static const int kHtmlSizes[] = {8, 10, 12, 14, 18, 24, 36};
        return kHtmlSizes[v - 1];
    }
    return int(std::min<quint32>(v, 0x7FFFFFFF));
}

// Accepts three forms: "#rrggbb" (exactly seven characters, so "#fff" gives def), a number
// starting with a digit, or a colour name.
COLORREF CHtmlDrawer::ReadColor(const QString& text, COLORREF def) const {
    if (text.isEmpty()) return def;
    if (text.startsWith(QLatin1Char('#'))) {
        if (text.size() != 7) return def;
        bool ok1, ok2, ok3;
        const int r = text.mid(1, 2).toInt(&ok1, 16);
        const int g = text.mid(3, 2).toInt(&ok2, 16);
        const int b = text.mid(5, 2).toInt(&ok3, 16);
        return ok1 && ok2 && ok3 ? TipRgb(r, g, b) : def;
    }
    // A numeric colour such as "0xff" or "255" is read with C base rules and keeps only its low 24
    // bits.
    if (text.at(0).isDigit()) return ReadUnsignedAuto(text) & 0xFFFFFFu;
    // A name lookup, which in a disabled drawer yields m_crDisabled whatever the name.
    return ColorFromName(text, def);
}
