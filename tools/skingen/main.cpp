// skingen OUTPUT_DIR [--list]
// Draws every skin image of the program into OUTPUT_DIR (picfile/... and Skin2/...).
// With --list it prints the table (path, width x height) instead.
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include "SkinCanvas.h"
#include "SkinCatalog.h"

int main(int argc, char** argv) {
    // The offscreen platform is chosen unless the caller set one, so the tool can run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: skingen OUTPUT_DIR [--list]\n");
        return 2;
    }
    const QDir out(args.at(1));
    // --list is looked for among all arguments, but OUTPUT_DIR is still read from the first one.
    const bool listOnly = args.contains(QStringLiteral("--list"));
    int failures = 0;
    const std::vector<SkinFile> files = SkinCatalog();
    for (const SkinFile& f : files) {
        if (listOnly) {
            std::printf("%s %dx%d\n", qPrintable(f.path), f.width, f.height);
            continue;
        }
        SkinCanvas canvas(f.width, f.height);
        {
            // The painter lives in its own block, so it has finished with the image before save
            // reads it.
            QPainter p(&canvas.image());
            p.setRenderHint(QPainter::Antialiasing);
            f.paint(p, QRectF(0, 0, f.width, f.height));
        }
        // A failed write is counted and the loop goes on with the next image; any failure makes
        // the exit status 1.
        if (!canvas.save(out.filePath(f.path), f.kind, f.matte)) {
            std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(out.filePath(f.path)));
            ++failures;
        }
    }
    // The count is the catalog size, failed images included.
    if (!listOnly) std::printf("skingen: %zu images in %s\n", files.size(), qPrintable(out.path()));
    return failures == 0 ? 0 : 1;
}
