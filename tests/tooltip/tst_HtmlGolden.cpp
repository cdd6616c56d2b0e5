// Rendered balloon texts compared with the committed pictures. They are drawn with the widget
// tests' own font whatever the machine has installed (support/main_gui.cpp). With
// TQB_UPDATE_GOLDEN set the pictures are written again instead (look at them before committing).
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "CHtmlDrawer.h"
#include "TestFolder.h"

namespace {

const bool kFixedDpi = (qputenv("QT_FONT_DPI", "96"), true);

struct Golden {
    const char* name;
    const char* html;
};

const Golden kGolden[] = {
    {"plain", "金额不能为空！"},
    {"styles",
     "<b>粗体</b> <i>斜体</i> <u>下划线</u> <s>删除线</s> <font color=red size=4>红色</font><br>"
     "<h1>标题一</h1> <h3>标题三</h3> <code>code()</code> <small>小</small> <big>大</big><br>"
     "<a href=\"http://127.0.0.1/\">链接</a> <font style=o>上划线</font> "
     "<font bkgnd=yellow>底色</font> x<sub>2</sub>"},
    {"table",
     "<table border=2 cellpadding=3 bordercolorlight=#a0b0d0 bordercolordark=#405070>"
     "<tr bgcolor=#dde8f8><td colspan=2><b>商品明细</b></td><td>数量</td></tr>"
     "<tr><td rowspan=2 valign=middle>饮料</td><td>矿泉水</td><td align=right>12</td></tr>"
     "<tr><td>可乐</td><td align=right bgcolor=#ffe0e0>0</td></tr></table>"},
    {"effects",
     "<table cellpadding=6><tr><td bgeffect=hgradient bgcolor=#ffffff bgendcolor=#4080ff>横向"
     "</td><td bgeffect=vcgradient bgcolor=#ffffff bgendcolor=#40c040>竖向</td>"
     "<td bgeffect=hshade bgcolor=#ffffff bgmidcolor=#c0c0ff bgendcolor=#4040a0>阴影</td>"
     "<td bgeffect=softbump bgcolor=#fff0c0 bgmidcolor=#ffc040 bgendcolor=#a06000>凸起</td>"
     "<td bgeffect=metal bgcolor=#f0f0f0 bgmidcolor=#b0b0b0 bgendcolor=#606060>金属</td>"
     "</tr></table>"},
    {"rules",
     "<center>居中的一行文字</center><br><hr width=50%><br><right>右对齐</right><br>"
     "<hr size=3 color=blue><br><t>制表<t=2>两格<br><justify>两端对齐的文字</justify>"},
};

QImage Render(const QString& html) {
    CHtmlDrawer drawer;
    QImage probe(1, 1, QImage::Format_ARGB32);
    const QSize size = drawer.MeasureHtml(&probe, html);
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    drawer.DrawHtml(p, QRect(QPoint(0, 0), size));
    return img;
}

// Pixels that differ by more than a little in any channel, over the common area.
double DifferentShare(const QImage& a, const QImage& b) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    if (w == 0 || h == 0) return 1.0;
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                ++bad;
        }
    }
    return double(bad) / (double(w) * h);
}

}  // namespace

TEST(HtmlGolden, RenderingsMatchThePictures) {
    ASSERT_TRUE(kFixedDpi);
    const QString dir = QStringLiteral(TQB_TEST_DATA_DIR "/golden/");
    const bool update = qEnvironmentVariableIsSet("TQB_UPDATE_GOLDEN");
    for (const Golden& g : kGolden) {
        const QImage img = Render(QString::fromUtf8(g.html));
        const QString name = QString::fromLatin1(g.name) + QStringLiteral(".png");
        img.save(ScreenshotPath(QStringLiteral("golden_") + name));
        if (update) {
            QDir().mkpath(dir);
            img.save(dir + name);
            continue;
        }
        const QImage expected = QImage(dir + name).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << g.name;
        EXPECT_LE(std::abs(img.width() - expected.width()), 2) << g.name;
        EXPECT_LE(std::abs(img.height() - expected.height()), 2) << g.name;
        EXPECT_LT(DifferentShare(img, expected), 0.03) << g.name;
    }
}

// Every family the samples and the default style sheet name comes out in the tests' font, so no
// picture depends on what the machine maps those names to.
TEST(HtmlGolden, EveryFamilyOfTheSamplesDrawsWithTheTestsFont) {
    for (const char* family : {"Verdana", "Arial", "Courier", "宋体"}) {
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(16);
        EXPECT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("WenQuanYi Micro Hei")))
            << family << " -> " << QFontInfo(font).family().toStdString();
    }
}

TEST(HtmlGolden, RenderingIsRepeatable) {
    for (const Golden& g : kGolden)
        EXPECT_EQ(Render(QString::fromUtf8(g.html)), Render(QString::fromUtf8(g.html))) << g.name;
}
