// The upgrade program `upgrade`.
#include <QApplication>

#include "CQtCatalogue.h"
#include "CUiFonts.h"
#include "CUpgradeApp.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("upgrade"));
    CUiFonts::Install();
    CQtCatalogue::Install();
    // Run gets the arguments as Qt holds them, after the fonts and the catalogue are installed.
    return CUpgradeApp::Run(QApplication::arguments());
}
