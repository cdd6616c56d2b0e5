/*
 * Paints one numeric series as bars or as a filled line with markers, with a ten-step value axis,
 * an optional list of names on the right and a value box that follows the mouse. SetData splits
 * the "~"-joined values, reads them once as doubles and caches the top and lower bound. PaintAll
 * then draws the frame, the chart for the kind, the list, the axis lines, the markers and the box,
 * in that order. Each painting rebuilds the hit zones, axis labels and line points, which
 * OnMouseMove and the accessors read afterwards, so nothing hovers before the first painting.
 * Label layouts and dotted grid rows are cached across paintings, and Render runs the same
 * painting into an image.
 */
#include "CGraphCtrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "IMainWindowHost.h"
#include "TqbNumber.h"

namespace {

// kBack also clears the margins of the line chart, so the trimmed strips only vanish while it
// equals the background fill.
const QColor kBack(250, 250, 250);
const QColor kFrame(178, 178, 178);
const QColor kGrid(200, 220, 230);
const QColor kArea(233, 248, 250);
const QColor kLineBlue(110, 170, 240);
const QColor kLineGreen(130, 180, 10);
const QColor kCaption(120, 120, 120);

// Text with its top-left corner at (x, y), as the labels are placed. Drawn at its baseline:
// a chart repaints at every query and every move of the value box, and laying each label out
// in a rectangle cost more than the query behind the chart.
void textAt(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text) {
    p.drawText(QPoint(x, y + fm.ascent()), text);
}

// The exact decimal form of value / divisor with the unit after it: 20500 gives 2.05万.
QString unitForm(qint64 value, qint64 divisor, const QString& unit) {
    QString text = QString::number(value / divisor);
    qint64 rest = value % divisor;
    if (rest != 0) {
        text += QLatin1Char('.');
        // Each round drops one digit from the divisor and appends the next decimal digit, stopping
        // as soon as the rest is zero, so no trailing zeros appear. Tracing 20500 / 10000: "2"
        // with rest 500; divisor 1000 gives 0, then divisor 100 gives 5 with rest 0, so "2.05".
        while (rest != 0 && divisor > 1) {
            divisor /= 10;
            text += QString::number(rest / divisor);
            rest %= divisor;
        }
    }
    return text + unit;
}

}  // namespace

// The height the ten grid steps cover; values are scaled to it, so a bar or a point meets the
// grid line of its value exactly.
int CGraphCtrl::plotHeight(const Plot& plot) { return (plot.bottom - plot.top) / 10 * 10; }

// Mouse tracking makes move events arrive without a pressed button, which the value box needs; the
// opaque-paint attribute fits PaintAll, which fills the whole rectangle first.
CGraphCtrl::CGraphCtrl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A missing image is tolerated: DrawMarkers and DrawBarChart skip drawing when the pointer is
    // null.
    CSkinImageCache* cache = CSkinImageCache::GetInstance();
    m_pPointRed = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_point_red.png"));
    m_pPointBlue = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_point_blue.png"));
    m_pPointGreen = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_point_green.png"));
    m_pRangeRed = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_range_red.bmp"));
    m_pRangeBlue = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_range_blue.bmp"));
    m_pRangeGreen = cache->GetImage(QStringLiteral("/picfile/Picture/Graph_range_green.bmp"));
}

CGraphCtrl::~CGraphCtrl() = default;

void CGraphCtrl::SetData(const QString& yCaption, const QString& xCaption, const QString& values,
                         int colorFlag, const QString& names, int kind, int pointCount) {
    m_strYCaption = yCaption;
    m_strXCaption = xCaption;
    m_nColorFlag = colorFlag;
    m_strNames = names;
    m_nKind = kind;
    // An empty values text still splits into one empty item, so the count is at least 1 after any
    // call and the chart draws a single zero value.
    m_arrValues = values.split(QLatin1Char('~'));
    m_nValueCount = int(m_arrValues.size());
    // Read once here; every painting and every move of the mouse needs them as numbers.
    m_values.clear();
    for (const QString& text : std::as_const(m_arrValues)) {
        bool whole = false;
        double v = text.toDouble(&whole);
        if (!whole) v = TqbNumber::leadingDouble(text.trimmed());  // "12abc" reads as 12
        // Infinite or NaN values become 0 so the axis arithmetic and the integer casts in
        // GetValueRange stay finite.
        m_values.push_back(std::isfinite(v) ? v : 0);
    }
    // Only the line chart uses the point count; a count past the values is cut down, e.g. 40 with
    // 31 values gives 31, and a negative count gives 0.
    m_nPointCount = std::clamp(pointCount, 0, m_nValueCount);
    // Worked out once here; DrawLineChart may later move m_nLowerBound down to a whole axis step
    // when it is negative.
    m_nTopValue = GetValueRange(m_nLowerBound);
}

void CGraphCtrl::SetGridLines(int show, int solid) {
    m_bShowGrid = show;
    m_bSolidGrid = solid;
}

void CGraphCtrl::SetListTitle(const QString& title, int width, int show) {
    m_strListTitle = title;
    m_nListWidth = width;
    m_bShowList = show;
}

double CGraphCtrl::ValueAt(int index) const {
    return index >= 0 && index < int(m_values.size()) ? m_values[size_t(index)] : 0;
}

// The top comes from absolute values and the bottom from signed ones, and the lower bound stays 0
// unless some value is negative. The casts truncate toward zero: values 3.5 and -2.2 give top 4
// (from 4.5) and lower bound -3 (from -3.2). With no values the top is 1.
qint64 CGraphCtrl::GetValueRange(qint64& lowerBound) const {
    double largest = 0, smallest = 0;
    bool negative = false;
    for (int i = 0; i < m_nValueCount; ++i) {
        const double v = ValueAt(i);
        if (i == 0) {
            largest = std::fabs(v);
            smallest = v;
        } else {
            largest = std::max(largest, std::fabs(v));
            smallest = std::min(smallest, v);
        }
        if (v < 0) negative = true;
    }
    lowerBound = negative ? static_cast<qint64>(smallest - 1) : 0;
    return static_cast<qint64>(largest + 1);
}

// Every result is a multiple of 10, so the ten axis steps are whole. Examples: 50 gives 100, 350
// gives 400, 4200 gives 5000. From 10000 up the unit is 5 times 10^(digits-2), so 10000 gives
// (2+1)*5000 = 15000 and 123456 gives (2+1)*50000 = 150000.
qint64 CGraphCtrl::AxisSpan(qint64 range) {
    if (range <= 100) return 100;
    if (range <= 1000) return (range + 99) / 100 * 100;
    if (range < 10000) return (range + 999) / 1000 * 1000;
    int digits = 0;
    for (qint64 x = range; x > 0; x /= 10) ++digits;
    qint64 unit = 5;
    for (int i = 0; i < digits - 2; ++i) unit *= 10;
    return (range / unit + 1) * unit;
}

QString CGraphCtrl::FormatAxisValue(qint64 value) {
    if (value < 0) {
        // Negative values read like positive ones, so -15000 is -1.5万 and not a long number.
        const QString magnitude = FormatAxisValue(-value);
        return QLatin1Char('-') + magnitude;
    }
    if (value < 10000) return QString::number(value);
    const qint64 hundredMillion = 100000000;
    // Exactly 10^8 still uses 万 and reads 10000万; anything above switches to 亿, so 150000000 reads
    // 1.5亿.
    if (value <= hundredMillion) return unitForm(value, 10000, QStringLiteral("万"));
    return unitForm(value, hundredMillion, QStringLiteral("亿"));
}

// The bottom becomes j whole steps below zero, j being the least count that reaches the original
// lower bound, and at least 1. Trace top 95, lower -3: span AxisSpan(98) = 100, step 10, lower
// -10, but -10 + 100 = 90 < 95. So span becomes AxisSpan(105) = 200, step 20, lower -20, and 180
// covers 95. The loop is capped at 64 rounds.
void CGraphCtrl::SignedAxis(qint64 top, qint64& lower, qint64& span) {
    const qint64 start = lower;
    span = AxisSpan(top - start);
    // Moving the bottom down to a whole step may push the top of the axis below the largest
    // value; then the span grows and the bottom is placed again with the new step.
    for (int round = 0; round < 64; ++round) {
        const qint64 step = std::max<qint64>(span / 10, 1);
        qint64 j = (-start + step - 1) / step;
        if (j < 1) j = 1;
        lower = -j * step;
        if (lower + span >= top) return;
        span = AxisSpan(top - lower);
    }
}

// An unchanged position returns at once. The old box area is repainted first to erase it, then the
// tip is taken from the hit zones of the last painting. The loop does not stop at a match, so
// where zones overlap the last one wins; the value shows with two decimals.
void CGraphCtrl::OnMouseMove(int x, int y) {
    if (QPoint(x, y) == m_ptHover) return;
    if (!m_strTip.isEmpty()) update(TipRect(m_ptHover, m_strTip));
    m_ptHover = QPoint(x, y);
    m_strTip.clear();
    for (const GraphHitZone& zone : m_lstHitZones) {
        if (zone.rect.contains(m_ptHover)) m_strTip = QString::asprintf("%0.2f", zone.value);
    }
    if (!m_strTip.isEmpty()) update(TipRect(m_ptHover, m_strTip));
}

// Offset (8, -12) and padded by 6, this encloses the box DrawTip paints from (9, -11) to (cx + 11,
// cy - 9) including its pen, so repainting it erases the whole box; the two must change together.
QRect CGraphCtrl::TipRect(const QPoint& at, const QString& tip) const {
    const QFontMetrics fm(HostFont(IMainWindowHost::FontSong12));
    return QRect(at.x() + 8, at.y() - 12, fm.horizontalAdvance(tip) + 6, fm.height() + 6);
}

void CGraphCtrl::mouseMoveEvent(QMouseEvent* event) {
    // position() is fractional in Qt 6; toPoint rounds it to whole pixels for the hit zones.
    const QPoint pos = event->position().toPoint();
    OnMouseMove(pos.x(), pos.y());
    QWidget::mouseMoveEvent(event);
}

void CGraphCtrl::leaveEvent(QEvent* event) {
    // The box goes with the mouse; a box left behind would show a value nobody points at.
    if (!m_strTip.isEmpty()) update(TipRect(m_ptHover, m_strTip));
    m_strTip.clear();
    m_ptHover = QPoint();
    QWidget::leaveEvent(event);
}

QImage CGraphCtrl::Render() {
    // The image starts uninitialised, but PaintAll fills every pixel first; painting here also
    // rebuilds the hit zones and axis labels, as a screen painting would.
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    PaintAll(p);
    return image;
}

void CGraphCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintAll(p);
}

void CGraphCtrl::PaintAll(QPainter& p) {
    const QRect client = rect();
    const int l = client.left(), t = client.top();
    const int r = l + client.width(), b = t + client.height();
    p.fillRect(client, kBack);
    p.setPen(QPen(kFrame, 1));
    // r and b are one past the last pixel, hence the -1 on the frame corners.
    p.drawPolyline(QPolygon(
        {QPoint(l, t), QPoint(l, b - 1), QPoint(r - 1, b - 1), QPoint(r - 1, t), QPoint(l, t)}));
    // The plot leaves 50 pixels on the left for the value labels, 30 on top for the caption, 22 at
    // the bottom for the category labels and the list width on the right.
    const Plot plot{l + 50, t + 30, r - m_nListWidth, b - 22};
    // Cleared on every painting so the mouse, the markers and the accessors see only what this
    // painting drew; with an unknown kind they stay empty.
    m_lstHitZones.clear();
    m_arrAxisLabels.clear();
    m_linePoints.clear();
    if (m_nValueCount > 0) {
        if (m_nKind == 0)
            DrawBarChart(p, plot);
        else if (m_nKind == 1)
            DrawLineChart(p, plot, client);
        if (m_bShowList) DrawList(p, client);
    }
    // The axis lines come after the chart so fills and cleared margins do not cover them; the
    // right border of the plot exists only when the list is shown.
    p.setPen(QPen(kFrame, 1));
    p.drawLine(l + 50, t, l + 50, b - 22);
    if (m_bShowList) {
        p.drawLine(l, b - 22, r - m_nListWidth, b - 22);
        p.drawLine(r - m_nListWidth, b - 22, r - m_nListWidth, t);
    } else {
        p.drawLine(l, b - 22, r, b - 22);
    }
    // The points go over the axes, so that a point at zero or on the first day shows whole.
    DrawMarkers(p);
    DrawTip(p);
}

void CGraphCtrl::DrawGridLines(QPainter& p, const QVector<QLine>& lines) {
    if (m_bSolidGrid) {
        p.setPen(QPen(kGrid, 1));
        p.drawLines(lines);
        return;
    }
    // Dotted: every other pixel, copied from a dotted row or column made once per length; a
    // dotted pen is stroked dot by dot and cost more than the rest of the chart.
    for (const QLine& line : lines) {
        // Only horizontal and vertical lines come in: a line with no height counts as across, any
        // other as down.
        const bool across = line.dy() == 0;
        const int length = across ? std::abs(line.dx()) + 1 : std::abs(line.dy()) + 1;
        QImage& dots = across ? m_dotsAcross : m_dotsDown;
        // Each orientation keeps one image, rebuilt only when the length changes; the lines
        // DrawAxis and DrawLineChart pass share one length per orientation, so it is built once
        // per size. Pixels 0, 2, 4 and on get the grid colour, the rest stay transparent.
        if ((across ? dots.width() : dots.height()) != length) {
            dots = QImage(across ? length : 1, across ? 1 : length,
                          QImage::Format_ARGB32_Premultiplied);
            dots.fill(Qt::transparent);
            for (int i = 0; i < length; i += 2)
                dots.setPixelColor(across ? i : 0, across ? 0 : i, kGrid);
        }
        // Drawn from the top-left end, so the dots line up whichever order the line's end points
        // come in.
        p.drawImage(QPoint(std::min(line.x1(), line.x2()), std::min(line.y1(), line.y2())), dots);
    }
}

const CGraphCtrl::CachedLabel& CGraphCtrl::Label(const QPainter& p, const QString& text) {
    // A font change makes every cached layout and width stale, so the cache is emptied and keyed
    // to the new font.
    if (p.font() != m_labelFont) {
        m_labels.clear();
        m_labelFont = p.font();
    }
    auto it = m_labels.find(text);
    if (it == m_labels.end()) {
        // The axis labels change with the span; the cache stays small all the same.
        if (m_labels.size() > 512) m_labels.clear();
        CachedLabel label;
        label.text.setText(text);
        label.text.setTextFormat(Qt::PlainText);
        label.text.prepare(QTransform(), m_labelFont);
        label.width = QFontMetrics(m_labelFont).horizontalAdvance(text);
        it = m_labels.insert(text, label);
    }
    // The reference points into the hash and may move with the next insert or clear, so callers
    // use it at once.
    return *it;
}

int CGraphCtrl::LabelWidth(const QPainter& p, const QString& text) { return Label(p, text).width; }

void CGraphCtrl::DrawLabel(QPainter& p, int x, int y, const QString& text) {
    // Laid out once and kept: the chart repaints at every query and every move of the value
    // box with the same few labels.
    p.drawStaticText(QPoint(x, y), Label(p, text).text);
}

qint64 CGraphCtrl::DrawAxis(QPainter& p, const Plot& plot, qint64 range, qint64& step) {
    const qint64 span = AxisSpan(range);
    step = span / 10;
    // Line i lies i*pixelStep+1 above the bottom; leftover rows of a height not divisible by 10
    // stay at the top, e.g. a 205-high plot gives 20-pixel steps and 5 unused rows.
    const int pixelStep = (plot.bottom - plot.top) / 10;
    if (m_bShowGrid) {
        QVector<QLine> lines;
        for (int i = 1; i <= 10; ++i) {
            const int y = plot.bottom - i * pixelStep - 1;
            lines << QLine(plot.left, y, plot.right, y);
        }
        DrawGridLines(p, lines);
    }
    return span;
}

void CGraphCtrl::DrawYLabels(QPainter& p, const Plot& plot, qint64 lower, qint64 step) {
    const int pixelStep = (plot.bottom - plot.top) / 10;
    const QFontMetrics fm = p.fontMetrics();
    const int half = fm.height() / 2;
    p.setPen(Qt::black);
    for (int i = 1; i <= 10; ++i) {
        // Label i names grid line i, so the bottom edge gets none: with lower -20 and step 20 the
        // labels read 0, 20, up to 180.
        const QString label = FormatAxisValue(lower + i * step);
        m_arrAxisLabels.append(label);
        // Centred on its grid line.
        const int y = plot.bottom - i * pixelStep - 1 - half;
        DrawLabel(p, plot.left - LabelWidth(p, label) - 2, y, label);
    }
}

void CGraphCtrl::DrawLineChart(QPainter& p, const Plot& plot, const QRect& client) {
    p.save();
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    qint64 step = 0, span = 0;
    // Without negatives the axis starts at 0. Otherwise SignedAxis writes the rounded bottom back
    // into m_nLowerBound, which the points, the labels and LowerBound() then use. DrawAxis is
    // called there only for the grid lines, whose positions do not depend on the span it returns.
    if (m_nLowerBound >= 0) {
        span = DrawAxis(p, plot, m_nTopValue, step);
    } else {
        SignedAxis(m_nTopValue, m_nLowerBound, span);
        qint64 unused = 0;
        DrawAxis(p, plot, span, unused);
        step = span / 10;
    }
    p.setPen(kCaption);
    DrawLabel(p, plot.left - LabelWidth(p, m_strYCaption) - 2, plot.top - 20, m_strYCaption);
    DrawLabel(p, plot.left - LabelWidth(p, m_strXCaption) - 12, plot.bottom + 4, m_strXCaption);

    // Points start on the left axis, xStep apart; PaintAll only gets here with at least one value,
    // so the division has a non-zero divisor.
    const int xStep = (plot.right - plot.left) / m_nValueCount;
    QPolygon points;
    for (int i = 0; i < m_nPointCount; ++i) {
        const double v = ValueAt(i);
        // Height is measured from the lower bound, not from zero. Trace lower -20, span 200, plot
        // 200 high, value 95: (95 + 20) * 200 / 200 = 115 pixels. A non-zero value under one pixel
        // is lifted to 2 so it still shows.
        double height = (v - double(m_nLowerBound)) * plotHeight(plot) / double(span);
        if (height < 1 && v != 0) height = 2;
        const int x = plot.left + i * xStep;
        const int y = plot.bottom - int(height);
        points << QPoint(x, y);
        // The zone runs from 5 pixels left of and above the point to 9 right of and below it,
        // inclusive.
        m_lstHitZones.push_back({QRect(QPoint(x - 5, y - 5), QPoint(x + 9, y + 9)), v});
    }
    if (!points.isEmpty()) {
        // The area closes straight down to the plot bottom under the last and first point.
        QPolygon area = points;
        area << QPoint(points.last().x(), plot.bottom) << QPoint(points.first().x(), plot.bottom);
        QPainterPath path;
        path.addPolygon(area);
        path.setFillRule(Qt::WindingFill);
        p.fillPath(path, kArea);
    }
    if (m_bShowGrid) {
        QVector<QLine> lines;
        for (int j = 1; j <= m_nValueCount; ++j) {
            const int x = plot.left + j * xStep;
            lines << QLine(x, plot.bottom, x, plot.top);
        }
        DrawGridLines(p, lines);
    }
    // Antialiasing is on only for the thick line; grid, fills and labels stay pixel-aligned.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(
        QPen(m_nColorFlag ? kLineGreen : kLineBlue, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (points.size() > 1) p.drawPolyline(points);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Kept for DrawMarkers, which PaintAll calls after the axis lines.
    m_linePoints = points;
    // The line and the area that reach outside the plot are trimmed off by clearing the margins.
    p.fillRect(QRect(QPoint(client.left() + 1, plot.top), QPoint(plot.left - 1, plot.bottom)),
               kBack);
    p.fillRect(
        QRect(QPoint(plot.left - 7, plot.bottom + 1), QPoint(plot.right - 2, client.bottom() - 1)),
        kBack);
    // The labels follow the clearing, which would otherwise wipe them.
    DrawYLabels(p, plot, m_nLowerBound, step);
    p.setPen(Qt::black);
    // Category labels 01, 02 and on are centred under each point.
    for (int i = 1; i <= m_nValueCount; ++i) {
        const QString label = QString::asprintf("%02d", i);
        DrawLabel(p, plot.left + (i - 1) * xStep - LabelWidth(p, label) / 2, plot.bottom + 4,
                  label);
    }
    p.restore();
}

void CGraphCtrl::DrawMarkers(QPainter& p) {
    for (int i = 0; i < m_linePoints.size(); ++i) {
        CSkinImage* marker =
            ValueAt(i) < 0 ? m_pPointRed : (m_nColorFlag ? m_pPointGreen : m_pPointBlue);
        if (marker) marker->DrawImage(&p, m_linePoints[i].x() - 9, m_linePoints[i].y() - 8);
    }
}

void CGraphCtrl::DrawBarChart(QPainter& p, const Plot& plot) {
    p.save();
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    qint64 step = 0;
    const qint64 span = DrawAxis(p, plot, m_nTopValue, step);
    // Bars always stand on zero at the plot bottom; m_nLowerBound is not used here.
    DrawYLabels(p, plot, 0, step);
    p.setPen(kCaption);
    DrawLabel(p, plot.left - LabelWidth(p, m_strYCaption) - 2, plot.top - 20, m_strYCaption);
    DrawLabel(p, plot.left - LabelWidth(p, m_strXCaption) - 2, plot.bottom + 2, m_strXCaption);
    p.setPen(Qt::black);

    // The width is cut into 2n slots; bar i takes the odd slot 2i-1 and the even ones stay as
    // gaps. Trace 620 pixels, 31 values: slot 10, bar width min(15, 10) = 10, bar 1 centred 15
    // pixels right of the left axis.
    const int slot = (plot.right - plot.left) / (2 * m_nValueCount);
    // A bar never spills into its neighbour's gap, however narrow the chart.
    const int barWidth = std::max(1, std::min(m_nBarWidth, slot));
    // Starting far to the left lets the first label always be drawn.
    int lastLabelRight = plot.left - 1000;
    for (int i = 1; i <= m_nValueCount; ++i) {
        const QString label = QString::asprintf("%02d", i);
        const int w = LabelWidth(p, label);
        const int slotLeft = plot.left + (2 * i - 1) * slot;
        const int x = slotLeft + (slot - w) / 2;
        // Labels that would run into each other on a narrow chart are left out, not overlapped.
        if (x >= lastLabelRight + 2) {
            DrawLabel(p, x, plot.bottom + 2, label);
            lastLabelRight = x + w;
        }
        const double v = ValueAt(i - 1);
        // Truncated to whole pixels: a plot 200 high, span 100 and value 37.5 give 75.
        int height = int(double(plotHeight(plot)) * v / double(span));
        // A negative value is drawn upward by its magnitude in red, at least 1 pixel high.
        if (v < 0) {
            height = -height;
            if (height < 1) height = 1;
        } else if (height < 1 && v != 0) {
            height = 2;
        }
        const int c = slotLeft + slot / 2;
        const QRect bar(QPoint(c - barWidth / 2, plot.bottom - height),
                        QPoint(c - barWidth / 2 + barWidth - 1, plot.bottom - 1));
        CSkinImage* image = v < 0 ? m_pRangeRed : (m_nColorFlag ? m_pRangeGreen : m_pRangeBlue);
        if (height > 0 && image)
            image->DrawFrame(&p, bar.left(), bar.top(), bar.right() + 1, bar.bottom() + 1, 0, 0, 0,
                             0);
        // A zero value leaves a rect with no height, which contains no point, so it never shows a
        // box.
        m_lstHitZones.push_back({bar, v});
    }
    p.restore();
}

void CGraphCtrl::DrawList(QPainter& p, const QRect& client) {
    p.save();
    // The list fills the reserved strip at the right edge of the client area.
    const int x0 = client.left() + client.width() - m_nListWidth;
    p.setPen(Qt::black);
    p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
    const QFontMetrics titleMetrics = p.fontMetrics();
    QString title = m_strListTitle;
    // Titles over 15 characters are cut to 15 and end in "...".
    if (title.size() > 15) title = title.left(15) + QStringLiteral("...");
    textAt(p, titleMetrics, x0 + 15, client.top() + 10, title);
    p.setFont(HostFont(IMainWindowHost::FontSong13));
    const QFontMetrics fm = p.fontMetrics();
    // Without names a placeholder text fills the list.
    if (m_strNames.isEmpty()) {
        textAt(p, fm, x0 + 20, client.top() + 30, QStringLiteral("暂无商品"));
    } else {
        const QStringList names = m_strNames.split(QLatin1Char('~'));
        for (int i = 0; i < names.size(); ++i) {
            const QString& name = names.at(i);
            const QString line = name.size() > 15
                                     ? QString::asprintf("%02d. ", i + 1) + name.left(15) + "..."
                                     : QString::asprintf("%02d. ", i + 1) + name;
            // A name that still does not fit the list is cut at its edge with "...".
            const QString shown =
                fm.elidedText(line, Qt::ElideRight, std::max(20, m_nListWidth - 28));
            // Rows are 21 pixels apart, starting 30 below the top, numbered from 01.
            textAt(p, fm, x0 + 20, client.top() + 30 + 21 * i, shown);
        }
    }
    p.restore();
}

void CGraphCtrl::DrawTip(QPainter& p) {
    // leaveEvent resets the hover point to (0, 0), which hides the box; a pointer on column or row
    // 0 therefore shows none either.
    if (m_strTip.isEmpty() || m_ptHover.x() == 0 || m_ptHover.y() == 0) return;
    p.save();
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    const QFontMetrics fm = p.fontMetrics();
    const int x = m_ptHover.x(), y = m_ptHover.y();
    const int cx = fm.horizontalAdvance(m_strTip), cy = fm.height();
    const QRect box(QPoint(x + 9, y - 11), QPoint(x + cx + 11, y + cy - 9));
    p.fillRect(box, Qt::white);
    p.setPen(QPen(kFrame, 1));
    p.drawRect(box);
    // Negative values show in red, matching the red markers and bars.
    p.setPen(m_strTip.startsWith(QLatin1Char('-')) ? QColor(255, 0, 0) : QColor(Qt::black));
    textAt(p, fm, x + 10, y - 10, m_strTip);
    p.restore();
}
