/*
 * Lays out and draws a small HTML-like markup in two passes over the same text. MeasureHtml
 * prepares the text and runs LayoutBody with m_bMeasuring set. That pass records each line's
 * width, height, alignment and space count, and the point where each run was cut (m_arrSteps).
 * DrawHtml repeats the layout with a painter; it reads these records back to align and justify
 * lines and to cut runs exactly as measured, so it must follow a MeasureHtml of the same text.
 * Tags that carry a style push the current CHtmlStyle on a stack, and their closing tags pop it.
 * Link areas collected while drawing serve hit tests, hovering and clicks.
 */
#include "CHtmlDrawer.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

// Function-local static, so every drawer in the process shares one picture table, created on first
// use.
QMap<int, QImage>& PictureTable() {
    static QMap<int, QImage> table;
    return table;
}

QMap<int, QString>& StringTable() {
    static QMap<int, QString> table;
    return table;
}

// Only plain spaces count; justification spreads extra width over exactly these.
int CountSpaces(const QString& s) { return int(s.count(QLatin1Char(' '))); }

// The count of "br=3" and "t=2": the parameters less their first character.
int TagCount(const QString& params) {
    // A bare "<br>" or "<t>" counts 1. Non-numeric parameters give 0, which NewLine and the tab
    // code both raise to 1. For example, "=3" leaves "3" and gives 3; values above kMaxCount are
    // cut to it.
    if (params.isEmpty()) return 1;
    bool ok = false;
    const int n = params.mid(1).trimmed().toInt(&ok);
    if (!ok) return 0;
    return std::clamp(n, 0, CHtmlDrawer::kMaxCount);
}

}  // namespace

CHtmlDrawer::CHtmlDrawer() {
    InitTags();
    InitColorNames();
    // Colour used instead of any font, hr or text colour while the drawer is disabled.
    m_crDisabled = TipFromQColor(QGuiApplication::palette().color(QPalette::Dark));
    SetDefaultStyleSheet();
}

CHtmlDrawer::~CHtmlDrawer() = default;

// ReadToken reads "<<" as a literal "<", so doubling each "<" keeps it out of tag parsing. For
// example, "a<b" becomes "a<<b". A lone ">" needs no escaping because it is plain text outside a
// tag.
QString CHtmlDrawer::EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('<'))
            out += QStringLiteral("<<");
        else
            out += c;
    }
    return out;
}

void CHtmlDrawer::InitTags() {
    // Several names may share a code. A non-empty style name makes ProcessTag push and pop a style
    // for the tag; an empty one makes it an action tag handled in ProcessTag's switch.
    auto add = [this](const char* name, int code, const char* style) {
        m_mapTags.insert(QString::fromLatin1(name), {code, QString::fromLatin1(style)});
    };
    add("b", TagBold, "bold");
    add("i", TagItalic, "italic");
    add("em", TagItalic, "italic");
    add("u", TagUnderline, "underline");
    add("s", TagStrike, "strikeout");
    add("strike", TagStrike, "strikeout");
    add("font", TagFont, "font");
    add("hr", TagHr, "");
    add("br", TagBr, "");
    add("\n", TagBr, "");
    add("t", TagTab, "");
    add("\t", TagTab, "");
    add("left", TagLeft, "left");
    add("center", TagCenter, "center");
    add("right", TagRight, "right");
    add("justify", TagJustify, "justify");
    add("baseline", TagBaseline, "baseline");
    add("top", TagTop, "top");
    add("vcenter", TagVCenter, "vcenter");
    add("middle", TagVCenter, "vcenter");
    add("bottom", TagBottom, "bottom");
    add("bmp", TagBmp, "");
    add("icon", TagIcon, "");
    add("ilst", TagIlst, "");
    add("string", TagString, "");
    // Each rule tag applies the style rule of its own name, for example "h1".
    for (const char* rule :
         {"body", "h1", "h2", "h3", "h4", "h5", "h6", "code", "pre", "big", "small", "sub", "sup"})
        add(rule, TagRule, rule);
    add("span", TagSpan, "span");
    add("a", TagLink, "link");
}

void CHtmlDrawer::SetReplacement(const QString& text, const QString& replacement) {
    // An empty text is never stored as a replacement key.
    if (!text.isEmpty()) m_mapReplacements[text] = replacement;
}

void CHtmlDrawer::RegisterPicture(int id, const QImage& image) { PictureTable()[id] = image; }
void CHtmlDrawer::UnregisterPicture(int id) { PictureTable().remove(id); }
QImage CHtmlDrawer::Picture(int id) { return PictureTable().value(id); }
void CHtmlDrawer::RegisterString(int id, const QString& text) { StringTable()[id] = text; }
// Id 0 always yields an empty string without looking up the table.
QString CHtmlDrawer::StringResource(int id) { return id ? StringTable().value(id) : QString(); }

QString CHtmlDrawer::GetStringResourceLine(int id, int line) {
    const QStringList lines = StringResource(id).split(QLatin1Char('\n'));
    // A negative line or one past the last line yields an empty string.
    return line >= 0 && line < lines.size() ? lines.at(line) : QString();
}

QString CHtmlDrawer::PrepareText(const QString& text) const {
    QString s = text;
    // Replacements run in the map's key order and before newline conversion, so a replacement that
    // inserts "\n" still becomes "<br>".
    for (auto it = m_mapReplacements.cbegin(); it != m_mapReplacements.cend(); ++it)
        s.replace(it.key(), it.value());
    s.remove(QLatin1Char('\r'));
    // For example, with conversion on, "a\nb\tc" becomes "a<br>b<t>c"; with it off, the same text
    // becomes "abc".
    if (m_bNewlineConversion) {
        s.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        s.replace(QLatin1Char('\t'), QStringLiteral("<t>"));
    } else {
        s.remove(QLatin1Char('\n'));
        s.remove(QLatin1Char('\t'));
    }
    return s;
}

CHtmlStyle CHtmlDrawer::BodyStyle() {
    CHtmlStyle s;
    ApplyStyleRule(QStringLiteral("body"), s);
    return s;
}

// The prepared text is kept in m_strText for the following DrawHtml, and the layout uses
// m_nMaxWidth as the frame width (0 meaning no wrapping). A zero result clears the text, so
// DrawHtml then draws nothing.
QSize CHtmlDrawer::MeasureHtml(const QPaintDevice* device, const QString& text) {
    m_pDevice = device;
    m_pPainter = nullptr;
    m_strText = PrepareText(text);
    if (m_strText.isEmpty()) return {0, 0};
    m_bMeasuring = true;
    m_arrTables.clear();
    QSize size = LayoutBody(QRect(0, 0, m_nMaxWidth, 0));
    if (size.width() == 0 && size.height() == 0) {
        m_strText.clear();
        return size;
    }
    // The width is capped before the extra pixel is added. For example, a maximum of 200 with 230
    // measured returns a width of 201.
    if (m_nMaxWidth != 0 && size.width() > m_nMaxWidth) size.setWidth(m_nMaxWidth);
    return {size.width() + 1, size.height() + 1};
}

// Draws the text stored by the last MeasureHtml into rect. save/restore keeps the font and pen
// changes of the layout off the caller's painter.
void CHtmlDrawer::DrawHtml(QPainter& painter, const QRect& rect) {
    if (m_strText.isEmpty()) return;
    m_pPainter = &painter;
    m_pDevice = painter.device();
    m_bMeasuring = false;
    painter.save();
    LayoutBody(rect);
    painter.restore();
    m_pPainter = nullptr;
}

// Measures against the painter's own device so that both passes use the same font metrics.
QSize CHtmlDrawer::DrawHtmlAt(QPainter& painter, const QString& text, const QPoint& pt) {
    const QSize size = MeasureHtml(painter.device(), text);
    if (size.width() == 0 || size.height() == 0) return size;
    DrawHtml(painter, QRect(pt, size));
    return size;
}

// Returns the index of the close tag that balances an open already passed at `from`. Each further
// open raises the depth, and a block starting with skipOpen is skipped whole through recursion.
// Without a close, it returns the text length. For example, for "<table><table></table></table>"
// from 6, the inner open sets depth 1, the close at 14 lowers it to 0, and 22 is returned.
int CHtmlDrawer::FindMatching(const QString& text, int from, const QString& open,
                              const QString& close, const QString& skipOpen,
                              const QString& skipClose) const {
    int depth = 0, pos = from;
    while (pos < text.size()) {
        const int o = text.indexOf(open, pos, Qt::CaseInsensitive);
        const int c = text.indexOf(close, pos, Qt::CaseInsensitive);
        int s = skipOpen.isEmpty() ? -1 : text.indexOf(skipOpen, pos, Qt::CaseInsensitive);
        if (c < 0) return int(text.size());
        if (s >= 0 && s < c && (o < 0 || s < o)) {
            // A nested block of another kind is skipped whole.
            const int e = FindMatching(text, s + int(skipOpen.size()), skipOpen, skipClose);
            pos = e + int(skipClose.size());
            continue;
        }
        if (o >= 0 && o < c) {
            ++depth;
            pos = o + int(open.size());
            continue;
        }
        if (depth == 0) return c;
        --depth;
        pos = c + int(close.size());
    }
    return int(text.size());
}

// Resets every per-pass counter so that the drawing pass numbers lines, links and steps the same
// way as measuring. Lines and steps are cleared only while measuring, because the drawing pass
// reads them back. The text is split into plain fragments and table blocks that are stacked
// vertically: their heights add up and their widths take the maximum. While drawing, the rect's
// top moves down past each block.
QSize CHtmlDrawer::LayoutBody(QRect rect) {
    if (m_bMeasuring) {
        m_arrLinks.clear();
        m_arrLines.clear();
        m_arrAnims.clear();
    } else {
        // Link areas belong to one drawing; repaints must not pile them up.
        m_arrLinks.clear();
    }
    m_arrPieces.clear();
    if (m_bMeasuring) m_arrSteps.clear();
    m_nStep = 0;
    m_nLineCounter = 0;
    m_nTableIndex = -1;
    m_nLinkCounter = -1;
    m_nAnimCounter = -1;
    m_nDepth = 0;
    m_arrStack.clear();
    m_style.Reset();
    ApplyStyleRule(QStringLiteral("body"), m_style);
    SelectFont();

    QSize size(0, 0);
    int pos = 0;
    const QString& text = m_strText;
    auto accumulate = [&](const QSize& s) {
        size = QSize(std::max(size.width(), s.width()), size.height() + s.height());
        if (!m_bMeasuring) rect.setTop(rect.top() + s.height());
    };
    while (pos < text.size()) {
        int start = pos;
        int table = -1;
        while ((start = int(text.indexOf(QLatin1String("<table"), start))) >= 0) {
            // A "<table" preceded by "<" is escaped text, not a table.
            if (start == 0 || text.at(start - 1) != QLatin1Char('<')) {
                table = start;
                break;
            }
            ++start;
        }
        const int fragEnd = table < 0 ? int(text.size()) : table;
        if (fragEnd > pos) accumulate(LayoutFragment(text.mid(pos, fragEnd - pos), rect));
        if (table < 0) break;
        // The search starts after the six characters of "<table". The table gets the text up to
        // its matching "</table"; that close tag begins the next fragment, where "table" is no
        // known tag and is skipped.
        const int end =
            FindMatching(text, table + 6, QStringLiteral("<table"), QStringLiteral("</table"));
        accumulate(LayoutTable(text.mid(table, end - table), rect));
        pos = end;
    }
    m_arrStack.clear();
    // The line opened after the last close holds nothing.
    if (m_bMeasuring && int(m_arrLines.size()) > m_nLineCounter)
        m_arrLines.resize(size_t(m_nLineCounter));
    return size;
}

QSize CHtmlDrawer::LayoutFragment(const QString& fragment, const QRect& rect) {
    // The fragment lies inside "<body>" and "</body>", given as tags so that a "<" at its end
    // stays a "<".
    const QString& src = fragment;
    // While measuring, the rect has height 0, so m_nBottom equals m_nTop.
    m_nLeft = rect.left();
    m_nTop = rect.top();
    m_nRight = rect.left() + rect.width();
    m_nBottom = rect.top() + rect.height();
    m_nLineWidth = m_nRight - m_nLeft;
    m_x = m_nLeft;
    m_y = m_nTop;
    m_nFragmentWidth = 0;
    // Only this fragment's lines are checked below for percentage widths.
    const int firstLine = m_nLineCounter;
    LineStart(m_nLeft);
    ProcessTag(QStringLiteral("body"));
    int pos = 0;
    while (pos < src.size()) {
        QString run, tag;
        bool hasTag = false;
        ReadToken(src, pos, run, tag, hasTag);
        ProcessRun(run);
        if (hasTag) ProcessTag(tag);
    }
    ProcessTag(QStringLiteral("/body"));
    // A line with content but no closing break is counted and measured here.
    if (m_x != m_nLineStartX) NewLine(1, false);
    int width = m_nFragmentWidth;
    for (int i = firstLine; i < m_nLineCounter && i < int(m_arrLines.size()); ++i) {
        const CHtmlLineInfo& line = m_arrLines[size_t(i)];
        // A line holding a percentage hr must be wide enough for its fixed part plus that share of
        // the fragment. For example, a line width of 60 with 100 percent on a width of 100 gives
        // 160.
        if (line.extraPercent)
            width = std::max(width, line.width + MulDiv(line.extraPercent, width, 100));
    }
    return {width, m_y - m_nTop};
}

// Appends the text before the next "<" to run. "<<", or a "<" at the very end, adds a literal "<"
// and returns without a tag; a "<" with no ">" after it is dropped. Otherwise the text between the
// brackets is returned as the tag.
void CHtmlDrawer::ReadToken(const QString& text, int& pos, QString& run, QString& tag,
                            bool& hasTag) const {
    hasTag = false;
    const int lt = int(text.indexOf(QLatin1Char('<'), pos));
    if (lt < 0) {
        run += text.mid(pos);
        pos = int(text.size());
        return;
    }
    run += text.mid(pos, lt - pos);
    if (lt + 1 >= text.size() || text.at(lt + 1) == QLatin1Char('<')) {
        run += QLatin1Char('<');
        pos = lt + 2;
        return;
    }
    const int gt = int(text.indexOf(QLatin1Char('>'), lt + 1));
    if (gt < 0) {
        pos = lt + 1;
        return;
    }
    tag = text.mid(lt + 1, gt - lt - 1);
    hasTag = true;
    pos = gt + 1;
}

// Names start at the first letter, digit or "." and end at a space or "=". Values are quoted (an
// unclosed quote runs to the end) or end at a space, and a name without "=" gets an empty value.
// For example, `face="Arial Black" size=12` gives (face, Arial Black) and (size, 12).
std::vector<CHtmlDrawer::Attr> CHtmlDrawer::ParseAttributes(const QString& params) {
    std::vector<Attr> out;
    const int n = int(params.size());
    int i = 0;
    while (i < n) {
        while (i < n && !params.at(i).isLetterOrNumber() && params.at(i) != QLatin1Char('.')) ++i;
        if (i >= n) break;
        const int nameStart = i;
        while (i < n && params.at(i) != QLatin1Char(' ') && params.at(i) != QLatin1Char('=')) ++i;
        Attr a;
        a.name = params.mid(nameStart, i - nameStart);
        while (i < n && params.at(i) == QLatin1Char(' ')) ++i;
        if (i < n && params.at(i) == QLatin1Char('=')) {
            while (i < n && (params.at(i) == QLatin1Char(' ') || params.at(i) == QLatin1Char('=')))
                ++i;
            if (i < n && (params.at(i) == QLatin1Char('"') || params.at(i) == QLatin1Char('\''))) {
                const QChar q = params.at(i++);
                const int end = int(params.indexOf(q, i));
                const int stop = end < 0 ? n : end;
                a.value = params.mid(i, stop - i);
                i = stop + 1;
            } else {
                const int start = i;
                while (i < n && params.at(i) != QLatin1Char(' ')) ++i;
                a.value = params.mid(start, i - start);
            }
        }
        out.push_back(a);
    }
    return out;
}

// Builds the font from the current style; the family is limited to 31 characters and the pixel
// size and weight to 1..1000. Metrics come from the device when one is set, so measuring and
// drawing agree.
void CHtmlDrawer::SelectFont() {
    m_font = QFont();
    m_font.setFamily(m_style.face.left(31));
    m_font.setPixelSize(std::clamp(m_style.size, 1, 1000));
    m_font.setWeight(QFont::Weight(std::clamp(m_style.weight, 1, 1000)));
    m_font.setItalic(m_style.italic != 0);
    m_font.setUnderline(m_style.underline != 0);
    m_font.setStrikeOut(m_style.strikeout != 0);
    m_font.setKerning(false);
    const QFontMetrics fm = m_pDevice ? QFontMetrics(m_font, m_pDevice) : QFontMetrics(m_font);
    m_tmHeight = fm.height();
    m_tmAscent = fm.ascent();
}

int CHtmlDrawer::TextWidth(const QString& text) const {
    const QFontMetrics fm = m_pDevice ? QFontMetrics(m_font, m_pDevice) : QFontMetrics(m_font);
    return fm.horizontalAdvance(text);
}

void CHtmlDrawer::LineStart(int left) {
    if (m_bMeasuring) {
        m_line = CHtmlLineInfo();
        m_line.align = m_style.horzAlign;
        m_arrLines.resize(size_t(m_nLineCounter));
        m_arrLines.push_back(m_line);
        m_x = left;
    } else {
        m_line = m_nLineCounter < int(m_arrLines.size()) ? m_arrLines[size_t(m_nLineCounter)]
                                                         : CHtmlLineInfo();
        const int fw = m_nLineWidth;
        // A percentage hr's share is known only now, from the frame width.
        if (m_line.extraPercent) m_line.width += MulDiv(m_line.extraPercent, fw, 100);
        if (m_line.align == CHtmlStyle::AlignCenter)
            m_x = left + (fw - m_line.width) / 2;
        else if (m_line.align == CHtmlStyle::AlignRight)
            m_x = left + fw - m_line.width;
        else
            m_x = left;
        m_nLineLeft = m_line.width;
        m_nSpacesLeft = m_line.spaces;
    }
    m_nLineStartX = m_x;
}

// While measuring, the line's width and height (ascent plus descent) are stored, and an empty line
// takes the font height. y moves by count times the line height, with count held to 1..kMaxCount.
// For example, a height of 16 with "<br=2>" moves down 32.
void CHtmlDrawer::NewLine(int count, bool wrapped) {
    m_line.wrapped = wrapped ? 1 : 0;
    m_nFragmentWidth = std::max(m_nFragmentWidth, m_x - m_nLeft);
    if (m_bMeasuring) {
        if (m_line.ascent == 0) m_line.ascent = m_tmHeight;
        m_line.width = m_x - m_nLeft;
        m_line.ascent += m_line.descent;
        if (m_nLineCounter < int(m_arrLines.size())) m_arrLines[size_t(m_nLineCounter)] = m_line;
    }
    ++m_nLineCounter;
    m_y += std::clamp(count, 1, kMaxCount) * m_line.ascent;
    LineStart(m_nLeft);
}

// While measuring, this grows the line's ascent and descent and returns m_y. While drawing, it
// returns the text top for the vertical alignment; for a baseline, that is the line's baseline
// minus the font ascent. For example, line height 16, descent 3 and ascent 12 give m_y + 1.
int CHtmlDrawer::PlaceText(int cy) {
    if (m_bMeasuring) {
        m_line.descent = std::max(m_line.descent, cy - m_tmAscent);
        m_line.ascent = std::max(m_line.ascent, m_tmAscent);
        return m_y;
    }
    switch (m_style.vertAlign) {
        case CHtmlStyle::VAlignTop:
            return m_y;
        case CHtmlStyle::VAlignMiddle:
            return m_y + (m_line.ascent - m_tmHeight) / 2;
        case CHtmlStyle::VAlignBottom:
            return m_y + m_line.ascent - m_tmAscent;
        default:
            return m_y + m_line.ascent - m_line.descent - m_tmAscent;
    }
}

// Works like PlaceText for an object of height h. While measuring, an object only raises the
// ascent, so on a baseline it sits entirely above the descent.
int CHtmlDrawer::PlaceObject(int h) {
    if (m_bMeasuring) {
        m_line.ascent = std::max(m_line.ascent, h);
        return m_y;
    }
    switch (m_style.vertAlign) {
        case CHtmlStyle::VAlignTop:
            return m_y;
        case CHtmlStyle::VAlignMiddle:
            return m_y + (m_line.ascent - h) / 2;
        case CHtmlStyle::VAlignBottom:
            return m_y + m_line.ascent - h;
        default:
            return m_y + m_line.ascent - m_line.descent - h;
    }
}

// Takes the last break character (index 1 or more) whose prefix fits in remaining. The piece keeps
// that character less trailing spaces, and the rest loses its leading spaces. For example, "hello
// world" with room for "hello" gives "hello" and leaves "world". An empty result tells the caller
// to move the whole run to the next line.
QString CHtmlDrawer::BreakWord(QString& run, int lineWidth, int remaining) {
    static const QString kBreaks = QStringLiteral(" -.,!:;)}]?");
    int lastFit = -1;
    for (int i = 1; i < run.size(); ++i) {
        if (!kBreaks.contains(run.at(i))) continue;
        if (TextWidth(run.left(i)) > remaining) break;
        lastFit = i;
    }
    QString piece;
    if (lastFit >= 0) {
        piece = run.left(lastFit + 1);
        while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
        run = run.mid(lastFit + 1);
        int lead = 0;
        while (lead < run.size() && run.at(lead) == QLatin1Char(' ')) ++lead;
        run = run.mid(lead);
        return piece;
    }
    // Only a line that is still empty, or has its full width left, cuts inside a word; otherwise
    // the word moves to a new line first.
    if (remaining >= lineWidth || m_x == m_nLineStartX) {
        // A word longer than the line is broken between characters, one at least.
        int n = 1;
        while (n < run.size() && TextWidth(run.left(n + 1)) <= remaining) ++n;
        piece = run.left(n);
        run = run.mid(n);
        return piece;
    }
    return QString();
}

void CHtmlDrawer::ProcessRun(QString run) {
    if (run.isEmpty()) return;
    // Transform 1 upper-cases and 2 lower-cases. 3 lower-cases, then upper-cases each ASCII letter
    // at the start or after a space.
    switch (m_style.textTransform) {
        case 1:
            run = run.toUpper();
            break;
        case 2:
            run = run.toLower();
            break;
        case 3:
            run = run.toLower();
            for (int i = 0; i < run.size(); ++i) {
                const QChar c = run.at(i);
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z') &&
                    (i == 0 || run.at(i - 1) == QLatin1Char(' ')))
                    run[i] = c.toUpper();
            }
            break;
        default:
            break;
    }
    while (!run.isEmpty()) {
        const int cx = TextWidth(run);
        const int y = PlaceText(m_tmHeight);
        // Measured from where the line began, so that aligned lines break as measured.
        const int remaining = m_nLineWidth - (m_x - m_nLineStartX);
        QString piece;
        int width;
        if (m_bMeasuring) {
            // Cuts only when a maximum width is set and the run overflows the line. Each piece
            // records a pair: its length and the characters it took from the run, dropped spaces
            // included. The pair (-1, 0) means the whole run.
            if (m_nMaxWidth != 0 && m_nLineWidth != 0 && cx > remaining) {
                const qsizetype before = run.size();
                piece = BreakWord(run, m_nLineWidth, remaining);
                width = TextWidth(piece);
                m_arrSteps.push_back(int(piece.size()));
                m_arrSteps.push_back(int(before - run.size()));
            } else {
                piece = run;
                width = cx;
                run.clear();
                m_arrSteps.push_back(-1);
                m_arrSteps.push_back(0);
            }
        } else {
            // The drawing pass cuts every run where the measuring pass did.
            const int length = NextStep(-1), consumed = NextStep(0);
            if (length >= 0 && length <= run.size() && consumed <= run.size()) {
                piece = run.left(length);
                run = run.mid(consumed);
                width = TextWidth(piece);
            } else {
                piece = run;
                width = cx;
                run.clear();
            }
        }
        if (m_bMeasuring) {
            m_line.align = m_style.horzAlign;
            m_line.spaces += CountSpaces(piece);
            m_arrPieces.push_back({piece, QRect(m_x, y, width, m_tmHeight), m_style});
        } else if (width != 0) {
            QString shown = piece;
            // A piece that reaches the line's end neither draws nor counts its trailing spaces for
            // justification.
            if (width >= m_nLineLeft) {
                while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
                m_nLineLeft -= width - TextWidth(shown);
                m_nSpacesLeft = CountSpaces(shown);
            }
            QFont font = m_font;
            const int lineRemaining = m_nLineWidth - (m_x - m_nLeft);
            // Spreads the spare width of a wrapped justified line over its remaining spaces. For
            // example, 15 spare pixels over 3 spaces adds 5 pixels of word spacing.
            if (m_line.align == CHtmlStyle::AlignJustify && m_line.wrapped && m_nSpacesLeft > 0)
                font.setWordSpacing(qreal(std::max(0, lineRemaining - m_nLineLeft)) /
                                    m_nSpacesLeft);
            m_nLineLeft -= width;
            const QFontMetrics fm(font, m_pDevice);
            const int drawn = fm.horizontalAdvance(shown);
            const QRect r(m_x, y, drawn, m_tmHeight);
            if (m_style.linkType != CHtmlStyle::LinkNone) AddLinkArea(r);
            QPainter& p = *m_pPainter;
            if (m_style.bkMode == CHtmlStyle::BkOpaque) p.fillRect(r, TipQColor(m_style.crBkgnd));
            p.setFont(font);
            p.setPen(TipQColor(m_style.crText));
            p.drawText(QPoint(m_x, y + m_tmAscent), shown);
            // The overline is drawn at the top edge of the text, 2 pixels thick for weights of 700
            // and up.
            if (m_style.overline)
                CDrawEffects::DrawStyledLine(p, m_x, y, m_x + drawn, y, m_style.crText, 1,
                                             m_style.weight >= 700 ? 2 : 1);
            m_nSpacesLeft -= CountSpaces(shown);
            m_arrPieces.push_back({shown, r, m_style});
            // x moves by the wider of the measured and the drawn width, so extra word spacing is
            // not overdrawn.
            width = std::max(width, drawn);
        }
        m_x += width;
        // What is left of the run continues on a new line marked as wrapped.
        if (!run.isEmpty()) NewLine(1, true);
    }
}

// Returns the next recorded step, or def once the steps measured are used up.
int CHtmlDrawer::NextStep(int def) {
    return m_nStep < int(m_arrSteps.size()) ? m_arrSteps[size_t(m_nStep++)] : def;
}

void CHtmlDrawer::PushStyle(const QString& name) {
    m_style.name = name;
    m_arrStack.push_back(m_style);
}

// The style is restored only when the top of the stack carries the same name, so an unmatched
// close leaves the style as it is.
void CHtmlDrawer::PopStyle(const QString& name) {
    m_style.name = name;
    if (!m_arrStack.empty() && m_arrStack.back().name == name) {
        m_style = m_arrStack.back();
        m_arrStack.pop_back();
    }
    m_style.name.clear();
    SelectFont();
}

// The name ends at the first space or "=", so "br=3" has the name "br" and the parameters "=3".
// Unknown names are ignored. A closing style tag pops only a stack top with the same style name,
// so "</b>" without an open "<b>" changes nothing.
void CHtmlDrawer::ProcessTag(const QString& tagText) {
    if (tagText.isEmpty()) return;
    int split = 0;
    while (split < tagText.size() && tagText.at(split) != QLatin1Char(' ') &&
           tagText.at(split) != QLatin1Char('='))
        ++split;
    QString name = tagText.left(split);
    QString params = tagText.mid(split);
    int lead = 0;
    while (lead < params.size() && params.at(lead) == QLatin1Char(' ')) ++lead;
    params = params.mid(lead);
    const bool closing = name.startsWith(QLatin1Char('/'));
    if (closing) name = name.mid(1);
    const auto it = m_mapTags.constFind(name);
    if (it == m_mapTags.cend()) return;
    const CHtmlTagInfo& tag = it.value();
    if (!tag.styleName.isEmpty()) {
        if (closing) {
            m_style.name = tag.styleName;
            if (!m_arrStack.empty() && m_arrStack.back().name == tag.styleName) {
                m_style = m_arrStack.back();
                m_arrStack.pop_back();
                m_style.name.clear();
                SelectFont();
            }
            m_style.name.clear();
            return;
        }
        PushStyle(tag.styleName);
        ApplyTagChange(tag.code, name, params);
        m_style.name.clear();
        SelectFont();
        return;
    }
    switch (tag.code) {
        case TagHr:
            DoHr(params);
            break;
        case TagBr:
            NewLine(TagCount(params), false);
            break;
        case TagTab: {
            const int count = std::max(1, TagCount(params));
            if (m_nTabSize <= 0) break;
            for (int i = 0; i < count; ++i)
                m_x = m_nLeft + ((m_x - m_nLeft) / m_nTabSize + 1) * m_nTabSize;
            break;
        }
        case TagString:
            DoString(params);
            break;
        case TagBmp:
        case TagIcon:
        case TagIlst:
            DoImage(tag.code, params);
            break;
        default:
            break;
    }
}

void CHtmlDrawer::ApplyTagChange(int code, const QString& name, const QString& params) {
    switch (code) {
        case TagBold:
            // Bold doubles the weight, up to 900: 400 becomes 800, and a nested bold becomes 900.
            m_style.weight = std::min(900, m_style.weight * 2);
            break;
        case TagItalic:
            // Italic, underline and strike toggle, so a nested pair turns the effect off again.
            m_style.italic = !m_style.italic;
            break;
        case TagUnderline:
            m_style.underline = !m_style.underline;
            break;
        case TagStrike:
            m_style.strikeout = !m_style.strikeout;
            break;
        case TagFont:
            ApplyFontAttributes(params);
            break;
        case TagLeft:
        case TagCenter:
        case TagRight:
        case TagJustify:
            // The alignment is the code's offset from TagLeft, so these four codes must keep the
            // order of the style's alignment values.
            m_style.horzAlign = code - TagLeft;
            break;
        case TagBaseline:
            m_style.vertAlign = CHtmlStyle::VAlignBaseline;
            break;
        case TagTop:
            m_style.vertAlign = CHtmlStyle::VAlignTop;
            break;
        case TagVCenter:
            m_style.vertAlign = CHtmlStyle::VAlignMiddle;
            break;
        case TagBottom:
            m_style.vertAlign = CHtmlStyle::VAlignBottom;
            break;
        case TagRule:
            ApplyStyleRule(name, m_style);
            break;
        case TagSpan:
            // A span applies the rule named "." plus its class.
            for (const Attr& a : ParseAttributes(params))
                if (a.name == QLatin1String("class"))
                    ApplyStyleRule(QLatin1Char('.') + a.value, m_style);
            break;
        case TagLink: {
            // Without href or msg, the link is a message link with an empty target, which clicking
            // ignores; the last href or msg attribute wins.
            m_style.linkType = CHtmlStyle::LinkMessage;
            m_style.linkTarget.clear();
            for (const Attr& a : ParseAttributes(params)) {
                if (a.name == QLatin1String("href")) {
                    m_style.linkType = CHtmlStyle::LinkOpen;
                    m_style.linkTarget = a.value;
                } else if (a.name == QLatin1String("msg")) {
                    m_style.linkType = CHtmlStyle::LinkMessage;
                    m_style.linkTarget = a.value;
                }
            }
            // Links are numbered in document order and the count restarts with each layout, so the
            // index matches the hovered link recorded by SetLinkCursor.
            ++m_nLinkCounter;
            ApplyStyleRule(m_nLinkCounter == m_nHoverLink ? QStringLiteral("a:hover")
                                                          : QStringLiteral("a:link"),
                           m_style);
            break;
        }
        default:
            break;
    }
}

void CHtmlDrawer::ApplyFontAttributes(const QString& params) {
    for (const Attr& a : ParseAttributes(params)) {
        if (a.name == QLatin1String("face")) {
            if (!a.value.isEmpty()) m_style.face = a.value;
        } else if (a.name == QLatin1String("size")) {
            m_style.size = ReadLength(a.value, m_style.size, true);
        } else if (a.name == QLatin1String("color")) {
            m_style.crText = m_bEnabled ? ReadColor(a.value, m_style.crText) : m_crDisabled;
        } else if (a.name == QLatin1String("style")) {
            // "-" makes the next letter clear its effect and "+" makes it set it, and each letter
            // resets to setting. For example, "b-i" turns bold on and italic off.
            bool clear = false;
            for (const QChar c : a.value) {
                switch (c.unicode()) {
                    case '-':
                        clear = true;
                        continue;
                    case '+':
                        clear = false;
                        continue;
                    case 'b':
                        m_style.weight = clear ? 400 : 700;
                        break;
                    case 'i':
                        m_style.italic = clear ? 0 : 1;
                        break;
                    case 'u':
                        m_style.underline = clear ? 0 : 1;
                        break;
                    case 's':
                        m_style.strikeout = clear ? 0 : 1;
                        break;
                    case 'o':
                        m_style.overline = clear ? 0 : 1;
                        break;
                    default:
                        continue;
                }
                clear = false;
            }
        } else if (a.name == QLatin1String("weight")) {
            ParseStyleProperties(QStringLiteral("font-weight:") + a.value, m_style);
        } else if (a.name == QLatin1String("bkgnd")) {
            // A disabled drawer never paints text backgrounds.
            if (a.value == QLatin1String("transparent") || a.value.isEmpty() || !m_bEnabled) {
                m_style.bkMode = CHtmlStyle::BkTransparent;
            } else {
                m_style.bkMode = CHtmlStyle::BkOpaque;
                m_style.crBkgnd = ReadColor(a.value, m_style.crBkgnd);
            }
        }
    }
}

// The hr rule is applied to a copy, so it does not change the text style around the rule. Width
// takes a percentage of the frame (100 by default) or a length; size gives the thickness.
void CHtmlDrawer::DoHr(const QString& params) {
    CHtmlStyle copy = m_style;
    copy.borderWidth = 1;
    ApplyStyleRule(QStringLiteral("hr"), copy);
    int percent = 100, width = 0, thickness = copy.borderWidth;
    COLORREF color = copy.crText;
    for (const Attr& a : ParseAttributes(params)) {
        if (a.name == QLatin1String("width")) {
            if (a.value.endsWith(QLatin1Char('%'))) {
                percent = std::clamp(a.value.chopped(1).toInt(), 0, 1000);
            } else {
                percent = 0;
                width = std::clamp(ReadLength(a.value, 100), 0, 100000);
            }
        } else if (a.name == QLatin1String("size")) {
            thickness = std::clamp(ReadLength(a.value, copy.borderWidth), 0, 1000);
        } else if (a.name == QLatin1String("color")) {
            color = m_bEnabled ? ReadColor(a.value, copy.crText) : m_crDisabled;
        }
    }
    // While measuring, a percentage is added to the line's extra share and takes 1 pixel, and the
    // line height becomes at least the thickness plus 8.
    if (m_bMeasuring) {
        if (percent) {
            m_line.extraPercent += percent;
            width = 1;
        }
        m_line.ascent = std::max(m_line.ascent, thickness + 8);
        m_line.align = m_style.horzAlign;
    } else {
        // For example, width="50%" in a 300-pixel frame draws 150 pixels, centred vertically in
        // the line.
        if (percent) width = MulDiv(m_nLineWidth, percent, 100);
        const int y = m_y + m_line.ascent / 2;
        if (thickness > 0 && width > 0)
            CDrawEffects::DrawStyledLine(*m_pPainter, m_x, y, m_x + width, y, color, 1, thickness);
    }
    m_x += width;
}

void CHtmlDrawer::DoString(const QString& params) {
    QString text;
    // The first idres or iddll attribute that yields a non-empty string is used. That text is
    // placed and drawn whole, without line breaking.
    for (const Attr& a : ParseAttributes(params))
        if (a.name == QLatin1String("idres") || a.name == QLatin1String("iddll"))
            if (text.isEmpty()) text = StringResource(a.value.toInt());
    if (text.isEmpty()) return;
    const int cx = TextWidth(text);
    const int y = PlaceText(m_tmHeight);
    if (m_bMeasuring) {
        m_line.align = m_style.horzAlign;
    } else {
        const QRect r(m_x, y, cx, m_tmHeight);
        if (m_style.linkType != CHtmlStyle::LinkNone) AddLinkArea(r);
        m_pPainter->setFont(m_font);
        m_pPainter->setPen(TipQColor(m_style.crText));
        m_pPainter->drawText(QPoint(m_x, y + m_tmAscent), text);
    }
    m_x += cx;
}

// right and bottom are left plus width and top plus height, and FindLinkAt includes both edges.
// For example, rect (10, 5, 20, 12) gives right 30, and x = 30 still hits.
void CHtmlDrawer::AddLinkArea(const QRect& r) {
    CHtmlLinkArea area;
    area.left = r.left();
    area.top = r.top();
    area.right = r.left() + r.width();
    area.bottom = r.top() + r.height();
    area.type = unsigned(m_style.linkType);
    area.index = unsigned(m_nLinkCounter);
    area.target = m_style.linkTarget;
    m_arrLinks.push_back(area);
}

// Returns the index of the first recorded area containing the point, or -1.
int CHtmlDrawer::FindLinkAt(const QPoint& pt) const {
    for (size_t i = 0; i < m_arrLinks.size(); ++i) {
        const CHtmlLinkArea& a = m_arrLinks[i];
        if (pt.x() >= a.left && pt.x() <= a.right && pt.y() >= a.top && pt.y() <= a.bottom)
            return int(i);
    }
    return -1;
}

// Open links go to the m_openLink callback when one is set, or else to OpenLink; message links go
// only to m_linkNotify. An empty target does nothing.
void CHtmlDrawer::ClickLinkAt(const QPoint& pt) {
    const int i = FindLinkAt(pt);
    if (i < 0) return;
    const CHtmlLinkArea a = m_arrLinks[size_t(i)];
    if (a.target.isEmpty()) return;
    if (a.type == CHtmlStyle::LinkOpen) {
        if (m_openLink)
            m_openLink(a.target);
        else
            OpenLink(a.target);
    } else if (a.type == CHtmlStyle::LinkMessage && m_linkNotify) {
        m_linkNotify(a.target);
    }
}

// Returns true when the point is over a link with a target. The hover index becomes the link's
// number, or -2 off any link, and a repaint is requested only when it changes.
bool CHtmlDrawer::SetLinkCursor(const QPoint& pt) {
    const int i = FindLinkAt(pt);
    if (i >= 0) {
        const CHtmlLinkArea a = m_arrLinks[size_t(i)];
        if (int(a.index) != m_nHoverLink) {
            m_nHoverLink = int(a.index);
            RequestRepaint();
        }
        return !a.target.isEmpty();
    }
    if (m_nHoverLink != -2) {
        m_nHoverLink = -2;
        RequestRepaint();
    }
    return false;
}

void CHtmlDrawer::RequestRepaint() {
    if (m_repaintNotify) m_repaintNotify(m_nHoverLink);
}

bool CHtmlDrawer::OpenLink(const QString& link) {
    // Only web and mail addresses are handed on; nothing is ever run as a command.
    const QUrl url(link, QUrl::StrictMode);
    // StrictMode rejects malformed text, and the scheme is compared in lower case.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto")))
        return false;
    return QDesktopServices::openUrl(url);
}

// Each animation with frames advances one frame every `speed` calls and wraps to 0. For example, a
// speed of 3 changes frames on the third and sixth calls. Returns true when any frame changed.
bool CHtmlDrawer::StepAnimations() {
    bool changed = false;
    for (CHtmlAnimation& a : m_arrAnims) {
        if (a.frames <= 0) continue;
        if (++a.tick >= a.speed) {
            a.tick = 0;
            if (++a.frame >= a.frames) a.frame = 0;
            changed = true;
        }
    }
    return changed;
}
