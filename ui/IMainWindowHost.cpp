/*
 * Supplies the shared fonts and holds the one registered main-window host. HostFont asks the
 * registered host when there is one and otherwise builds the font itself through DefaultFont, so
 * callers get a font with or without a main window.
 */
#include "IMainWindowHost.h"

#include "CSkinDraw.h"
#include "CUiFonts.h"

namespace {
IMainWindowHost* g_pHost = nullptr;

QFont Tahoma(int pixelHeight, int weight) {
    return CUiFonts::Font(QStringLiteral("Tahoma"), pixelHeight, weight);
}
}  // namespace

// Both 12-pixel entries return the same font. A value outside the listed cases leaves the switch
// and gets the 12-pixel skin font below.
QFont IMainWindowHost::DefaultFont(SharedFont which) {
    switch (which) {
        case FontSong12:
        case FontSong12b:
            return CSkinDraw::SkinFont(12);
        case FontSong14:
            return CSkinDraw::SkinFont(14);
        case FontSong13:
            return CSkinDraw::SkinFont(13);
        case FontSong13Bold:
            return CSkinDraw::SkinFont(13, 700);
        case FontSong14Bold:
            return CSkinDraw::SkinFont(14, 700);
        case FontTahoma14:
            return Tahoma(14, 400);
        case FontTahoma16Bold:
            return Tahoma(16, 700);
        case FontTahoma18Bold:
            return Tahoma(18, 700);
    }
    return CSkinDraw::SkinFont(12);
}

// Only the pointer is stored; the host must clear it with null before it is destroyed.
void SetMainWindowHost(IMainWindowHost* host) { g_pHost = host; }

IMainWindowHost* MainWindowHost() { return g_pHost; }

QFont HostFont(IMainWindowHost::SharedFont which) {
    return g_pHost ? g_pHost->SharedFontOf(which) : IMainWindowHost::DefaultFont(which);
}
