#include <QApplication>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include "TestFolder.h"

#include <cstdio>

namespace {

// The one font the widget tests draw with: the set-up installs it, and it holds every Latin and
// Chinese character the program shows, so no glyph falls back to another font.
const char* const kFontFiles[] = {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};

// Widths, elisions and pictures depend on the fonts fontconfig offers and on how it renders
// them. The tests hide the machine's fonts and settings behind a configuration of their own (no
// font folder, fixed hinting) and load their font from its file. Fontconfig reads its
// configuration once, when Qt first asks for fonts; programs the tests start get the machine's
// own configuration back.
class PinnedFonts {
public:
    PinnedFonts()
        : m_hadConfig(qEnvironmentVariableIsSet("FONTCONFIG_FILE")),
          m_machineConfig(qgetenv("FONTCONFIG_FILE")) {
        // A test entry that tries the fonts fully hinted asks for it by name.
        const bool fullHinting = qgetenv("TQB_TEST_FONT_HINTING") == "full";
        qputenv("FONTCONFIG_FILE",
                fullHinting ? TQB_TEST_FONTS_CONF_FULL_HINTING : TQB_TEST_FONTS_CONF);
    }

    // Call with the application made.
    bool Load() {
        QFontDatabase::families();
        bool ok = true;
        for (const char* file : kFontFiles) {
            if (QFontDatabase::addApplicationFont(QString::fromUtf8(file)) < 0) {
                std::fprintf(stderr, "The tests' font %s is missing: run scripts/setup.sh test\n",
                             file);
                ok = false;
            }
        }
        if (m_hadConfig)
            qputenv("FONTCONFIG_FILE", m_machineConfig);
        else
            qunsetenv("FONTCONFIG_FILE");
        return ok;
    }

private:
    bool m_hadConfig;
    QByteArray m_machineConfig;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sizes in pixels as the tests expect them, whatever scaling the user's session asks for.
    qputenv("QT_FONT_DPI", "96");
    for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                                "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        qunsetenv(scaling);
    // A test entry that walks the screens scaled asks for it by name.
    if (const QByteArray scale = qgetenv("TQB_TEST_SCALE_FACTOR"); !scale.isEmpty())
        qputenv("QT_SCALE_FACTOR", scale);
    PinnedFonts fonts;
    QApplication app(argc, argv);
    if (!fonts.Load()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RunTestsForCTest();
}
