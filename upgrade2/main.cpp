// The upgrade program `upgrade`.
#include <QApplication>

#include "CUiFonts.h"
#include "CUpgradeApp.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("upgrade"));
    CUiFonts::Install();
    return CUpgradeApp::Run(QApplication::arguments());
}
