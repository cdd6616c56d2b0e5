// Fuzz target for the HTML drawer of the balloons and its style sheet: the text is measured and
// drawn, links are hovered and clicked, animations stepped, and the CSS readers fed. The drawing
// pass must lay out exactly the pieces the measuring pass recorded.
//
// Input layout: byte 0 holds options (bit 0: newline conversion, bits 1-2: a maximum width,
// bit 3: the style-sheet part replaces the default sheet, bit 4: disabled drawer); byte 1 the
// length of the style-sheet part; the rest is the HTML text (UTF-8).

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "CHtmlDrawer.h"

namespace {

std::vector<QString> DrawnTexts(const CHtmlDrawer& d) {
    std::vector<QString> out;
    for (const auto& p : d.Pieces()) {
        // What a piece shows: spaces and invisible characters apart.
        QString t;
        for (const QChar c : p.text)
            if (c.isPrint() && !c.isSpace()) t += c;
        if (t.isEmpty() || p.rect.width() <= 0) continue;
        // Pieces whose visible part takes no room are not drawn (tiny fonts).
        QFont font(p.style.face.left(31));
        font.setPixelSize(std::clamp(p.style.size, 1, 1000));
        font.setWeight(QFont::Weight(std::clamp(p.style.weight, 1, 1000)));
        font.setItalic(p.style.italic);
        font.setKerning(false);
        if (QFontMetrics(font).horizontalAdvance(p.text.trimmed()) > 0) out.push_back(t);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    QImage pic(12, 8, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    CHtmlDrawer::RegisterPicture(1, pic);
    QImage strip(40, 10, QImage::Format_RGB32);
    strip.fill(Qt::red);
    CHtmlDrawer::RegisterPicture(2, strip);
    CHtmlDrawer::RegisterString(3, QStringLiteral("第一行\n第二行"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t options = data[0];
    const size_t cssLen = std::min<size_t>(size - 2, data[1]);
    const QString css =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(cssLen));
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data + 2 + cssLen),
                                           qsizetype(size - 2 - cssLen));
    static const int kWidths[] = {0, 1, 37, 200};

    CHtmlDrawer d;
    d.SetNewlineConversion(options & 1);
    d.SetMaxWidth(kWidths[(options >> 1) & 3]);
    d.SetOpenLinkHandler([](const QString&) { return true; });
    d.SetLinkNotify([](const QString&) {});
    if (options & 8)
        d.SetStyleSheet(css);
    else
        d.SetStyleRule(QStringLiteral("td"), css);
    d.SetEnabled(!(options & 16));
    CHtmlStyle style;
    d.ParseStyleProperties(css, style);
    d.ReadLength(css, 16, true);
    d.ReadColor(css, 0);

    QImage probe(1, 1, QImage::Format_ARGB32);
    const QSize measured = d.MeasureHtml(&probe, html);
    const std::vector<QString> pieces = DrawnTexts(d);
    if (measured.isEmpty()) return 0;
    QImage canvas(std::min(measured.width(), 1500), std::min(measured.height(), 1500),
                  QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        d.DrawHtml(p, QRect(QPoint(0, 0), measured));
    }
    if (DrawnTexts(d) != pieces) {
        std::fprintf(stderr, "the drawing pass laid out other pieces than the measuring pass\n");
        for (const QString& t : pieces) std::fprintf(stderr, "measured [%s]\n", qPrintable(t));
        for (const QString& t : DrawnTexts(d)) std::fprintf(stderr, "drawn [%s]\n", qPrintable(t));
        std::abort();
    }
    for (const CHtmlLinkArea& a : std::vector<CHtmlLinkArea>(d.LinkAreas())) {
        const QPoint pt((a.left + a.right) / 2, (a.top + a.bottom) / 2);
        d.SetLinkCursor(pt);
        d.ClickLinkAt(pt);
    }
    d.SetLinkCursor(QPoint(-1, -1));
    for (int i = 0; i < 3; ++i) d.StepAnimations();
    {
        QPainter p(&canvas);
        d.DrawHtml(p, QRect(QPoint(0, 0), measured));
    }
    return 0;
}
