// The upgrade program `upgrade`.
#include <QApplication>

#include "CUpgradeApp.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("upgrade"));
    return CUpgradeApp::Run(QApplication::arguments());
}
