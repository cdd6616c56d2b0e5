// The chart: its axis (spans, labels, negative values), bars and line, the value box, and
// pictures of both kinds to judge the look.

#include <QFontMetrics>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

#include "CGraphCtrl.h"
#include "IMainWindowHost.h"
#include "CSkinImageCache.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

namespace {

// Every test in this suite needs the generated skin linked. The image cache is released once,
// before the first test runs.
class GraphCtrl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LinkGeneratedSkin());
        CSkinImageCache::ReleaseInstance();
    }
};

// Writes each value with two decimals and joins them with '~', the list form SetData takes; {350,
// -125.5} gives "350.00~-125.50".
QString joined(const QList<double>& values) {
    QStringList texts;
    for (double v : values) texts << QString::asprintf("%0.2f", v);
    return texts.join(QLatin1Char('~'));
}

}  // namespace

// Ranges up to 100 take a span of 100, and 101 goes up to 200, 1001 to 2000. From 10000 on, the
// steps are halves of a power of ten, and an exact power moves up a step: 10000 gives 15000, 12345
// gives 15000, 100000 gives 150000.
TEST_F(GraphCtrl, AxisSpanRoundsUpToItsUnit) {
    struct Case {
        qint64 range, span;
    };
    for (const Case& c :
         {Case{0, 100}, Case{4, 100}, Case{100, 100}, Case{101, 200}, Case{1000, 1000},
          Case{1001, 2000}, Case{9999, 10000}, Case{10000, 15000}, Case{12345, 15000},
          Case{99999, 100000}, Case{100000, 150000}, Case{1234567, 1500000}})
        EXPECT_EQ(CGraphCtrl::AxisSpan(c.range), c.span) << c.range;
}

// From 10000 on, labels are written in 万, ten thousand, and 100000000 still reads 10000万. Above
// that, 亿, a hundred million, is used with as many decimals as needed, so 100000001 keeps all
// eight.
TEST_F(GraphCtrl, AxisLabelsUseWanAndYi) {
    struct Case {
        qint64 value;
        const char* text;
    };
    for (const Case& c : {Case{0, "0"}, Case{9999, "9999"}, Case{-50, "-50"}, Case{10000, "1万"},
                          Case{15000, "1.5万"}, Case{20500, "2.05万"}, Case{100000000, "10000万"},
                          Case{150000000, "1.5亿"}, Case{100000001, "1.00000001亿"},
                          Case{-10000, "-1万"}, Case{-15000, "-1.5万"}, Case{-250000000, "-2.5亿"}})
        EXPECT_EQ(CGraphCtrl::FormatAxisValue(c.value), QString::fromUtf8(c.text)) << c.value;
}

// For "1~2~3", GetValueRange returns 4, one above the largest value, and sets lower to 0. Once
// rendered, the axis spans 100 in ten labels of 10.
TEST_F(GraphCtrl, ValueRangeAndLabels) {
    CGraphCtrl chart;
    chart.resize(600, 300);
    chart.SetData("金额", "日期", "1~2~3", 0, "", 0, 0);
    qint64 lower = -1;
    EXPECT_EQ(chart.GetValueRange(lower), 4);
    EXPECT_EQ(lower, 0);
    chart.Render();
    EXPECT_EQ(chart.AxisLabels(),
              QStringList({"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));

    // 12344 renders a span of 15000, so the labels step by 1500 and switch to 万 at 10500.
    chart.SetData("金额", "日期", "12344", 0, "", 0, 0);
    chart.Render();
    EXPECT_EQ(chart.AxisLabels(), QStringList({"1500", "3000", "4500", "6000", "7500", "9000",
                                               "1.05万", "1.2万", "1.35万", "1.5万"}));
    // Text that is no number counts as 0; an empty text is one value.
    chart.SetData("", "", "", 0, "", 0, 0);
    EXPECT_EQ(chart.Values().size(), 1);
    EXPECT_EQ(chart.TopValue(), 1);
}

// Before Render, "-50~100" gives a top of 101 and a bottom of -51. Render lowers the bottom to
// -60, a multiple of the step 20, so the ten labels run from -40 to 140.
TEST_F(GraphCtrl, NegativeLineMovesTheBottomToWholeSteps) {
    CGraphCtrl chart;
    chart.resize(600, 300);
    chart.SetData("金额", "月份", "-50~100", 1, "", 1, 2);
    EXPECT_EQ(chart.TopValue(), 101);
    EXPECT_EQ(chart.LowerBound(), -51);
    chart.Render();
    EXPECT_EQ(chart.LowerBound(), -60);
    EXPECT_EQ(chart.AxisLabels(),
              QStringList({"-40", "-20", "0", "20", "40", "60", "80", "100", "120", "140"}));
    // A bottom moved down by almost a step must not leave the top value above the axis.
    struct Case {
        qint64 top, lower;
    };
    // For each pair, SignedAxis may only move lower down, must reach top, and must leave lower on
    // a multiple of a tenth of the span.
    for (const Case& c : {Case{101, -51}, Case{950, -91}, Case{96, -9}, Case{14001, -1001},
                          Case{1, -99999}, Case{5001, -5001}}) {
        qint64 lower = c.lower, span = 0;
        CGraphCtrl::SignedAxis(c.top, lower, span);
        EXPECT_LE(lower, c.lower) << c.top;
        EXPECT_GE(lower + span, c.top) << c.top << " " << c.lower;
        EXPECT_EQ(lower % (span / 10), 0);
    }
}

TEST_F(GraphCtrl, BarsLineAndValueBox) {
    CGraphCtrl chart;
    chart.resize(700, 300);
    QList<double> days(31, 0.0);
    days[2] = 350;
    days[16] = -125.5;
    chart.SetData("金额", "日期", joined(days), 1, "", 0, 0);
    chart.Render();
    ASSERT_EQ(chart.HitZones().size(), 31u);
    // Here slot is the width after the 50-pixel label margin over twice the 31 days: (700 - 50) /
    // 62 = 10 pixels. No zone may be wider than that.
    const int slot = (700 - 50) / 62;
    for (const GraphHitZone& zone : chart.HitZones()) EXPECT_LE(zone.rect.width(), slot);
    const QRect bar3 = chart.HitZones()[2].rect;
    const QRect bar17 = chart.HitZones()[16].rect;
    EXPECT_GT(bar3.height(), bar17.height());
    EXPECT_GT(bar17.height(), 0) << "a negative bar stands upward";
    // Negative and positive bars rise from one shared baseline, so their bottoms match, and a zero
    // day's zone has height 0.
    EXPECT_EQ(bar17.bottom(), bar3.bottom());
    EXPECT_EQ(chart.HitZones()[0].rect.height(), 0);

    // Hovering over a bar's centre sets the tip to its value with two decimals; the Leave event
    // below clears the tip again.
    chart.OnMouseMove(bar17.center().x(), bar17.center().y());
    EXPECT_EQ(chart.Tip(), "-125.50");
    chart.OnMouseMove(bar3.center().x(), bar3.center().y());
    EXPECT_EQ(chart.Tip(), "350.00");
    chart.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    EXPECT_TRUE(chart.grab().save(ScreenshotPath("GraphCtrl_bars.png")));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&chart, &leave);
    EXPECT_TRUE(chart.Tip().isEmpty());

    // The months of a year: a line through the first five, twelve labels.
    chart.SetData("金额", "月份", joined({1200, 5300, 800, 15000, 9100, 0, 0, 0, 0, 0, 0, 0}), 0,
                  "", 1, 5);
    chart.Render();
    // Screen y grows downward, so month 4 at 15000 has a smaller zone top than month 2 at 5300.
    ASSERT_EQ(chart.HitZones().size(), 5u);
    EXPECT_LT(chart.HitZones()[3].rect.top(), chart.HitZones()[1].rect.top());
    const QPoint p4 = chart.HitZones()[3].rect.center();
    chart.OnMouseMove(p4.x(), p4.y());
    EXPECT_EQ(chart.Tip(), "15000.00");
    chart.update();
    EXPECT_TRUE(chart.grab().save(ScreenshotPath("GraphCtrl_line.png")));
    // A mouse at x or y 0 shows no box.
    chart.OnMouseMove(0, p4.y());
    EXPECT_TRUE(chart.Tip().isEmpty());

    // No points: grid and labels, no zones.
    chart.SetData("金额", "月份", joined(QList<double>(12, 0.0)), 0, "", 1, 0);
    chart.Render();
    EXPECT_TRUE(chart.HitZones().empty());
    EXPECT_EQ(chart.AxisLabels().size(), 10);
}

// However large the values, every axis label fits the margin left of the plot, reads in its
// unit, and the labels stand apart from each other.
TEST_F(GraphCtrl, LargeValuesKeepTheirLabelsInsideTheMargin) {
    CGraphCtrl chart;
    chart.resize(700, 300);
    const QFontMetrics fm(HostFont(IMainWindowHost::FontSong12));
    // The values run from hundreds up to about 9.9e10, plus one negative. Each must render ten
    // labels that fit the 50-pixel margin with 2 pixels to spare, measured in the host's Song 12
    // font.
    for (const double top :
         {99.0, 12344.0, 987654.32, 99999998.0, 123456789.0, 98765432109.0, -45678.9}) {
        QList<double> days(31, 0.0);
        days[5] = top;
        days[6] = top / 3;
        chart.SetData("金额", "日期", joined(days), 1, "", 0, 0);
        chart.Render();
        ASSERT_EQ(chart.AxisLabels().size(), 10) << top;
        for (const QString& label : chart.AxisLabels()) {
            EXPECT_LE(fm.horizontalAdvance(label) + 2, 50) << label.toStdString();
            // At 10亿, that is 1e9, and above, every label is expected in 亿.
            if (std::fabs(top) >= 100000000 * 10.0) {
                EXPECT_TRUE(label.endsWith(QStringLiteral("亿")));
            }
        }
        // The top label is at least the largest value: the bar never rises above the axis.
        const QRect bar = chart.HitZones()[5].rect;
        // A bar top at y 30 or lower shows the axis covers the value; the negative case rises
        // upward as well.
        EXPECT_GE(bar.top(), 30) << top;
    }
    chart.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    EXPECT_TRUE(chart.grab().save(ScreenshotPath("GraphCtrl_large.png")));
}

// With 230 pixels given to the list title on the right, every zone must end at or left of x 570.
// Only three names are given for the fifteen values.
TEST_F(GraphCtrl, RankingListWithNames) {
    CGraphCtrl chart;
    chart.resize(800, 360);
    chart.SetGridLines(1, 1);
    chart.SetListTitle("销售TOP15的商品", 230, 1);
    QList<double> values(15, 0.0);
    values[0] = 980;
    values[1] = 640;
    values[2] = 120;
    chart.SetData("销售额", "排名", joined(values), 1,
                  "可口可乐~矿泉水550ml~一个很长很长很长很长的商品名称啊", 0, 0);
    chart.Render();
    EXPECT_EQ(chart.HitZones().size(), 15u);
    for (const GraphHitZone& zone : chart.HitZones()) EXPECT_LE(zone.rect.right(), 800 - 230);
    chart.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart));
    EXPECT_TRUE(chart.grab().save(ScreenshotPath("GraphCtrl_ranking.png")));
}
