// Runs the installer in a process of its own, so tests can cut it (TQB_INSTALL_CUT_AT) or kill
// it at any moment:
//   tqb_install_runner install <package> <program folder>   exit 0 installed, 1 failed
//   tqb_install_runner recover <program folder>             prints the outcome, exit 0
// A cut ends it with CUpgradeInstaller::CutExitCode. It prints "unpacking" as it starts.
#include <QCoreApplication>

#include <cstdio>

#include "CUpgradeInstaller.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QStringLiteral("install")) {
        std::printf("unpacking\n");
        std::fflush(stdout);
        QString error;
        if (CUpgradeInstaller::Install(args.at(2), args.at(3), 10 * 60 * 1000, &error)) return 0;
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    if (args.size() == 3 && args.at(1) == QStringLiteral("recover")) {
        const CUpgradeInstaller::Recovery r = CUpgradeInstaller::Recover(args.at(2));
        std::printf("%d %s\n", int(r.outcome), r.error.toUtf8().constData());
        return 0;
    }
    std::fprintf(stderr, "usage: install <package> <folder> | recover <folder>\n");
    return 2;
}
