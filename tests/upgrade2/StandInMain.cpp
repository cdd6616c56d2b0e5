// Stands in for the main program in tests of the stop sequence. It claims the main program's
// channel for its own folder, prints "ready", and then by its first argument
//   quit      ends on the "quit" command (and on SIGTERM),
//   term      ignores the command and ends on SIGTERM,
//   stubborn  ignores both.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include "CInstanceChannel.h"
#include "CUpgradePackage.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("quit");
    if (mode == QStringLiteral("stubborn")) std::signal(SIGTERM, SIG_IGN);
    CInstanceChannel channel;
    if (!channel.Claim(CUpgradePackage::MainServerName(QCoreApplication::applicationDirPath())))
        return 3;
    QObject::connect(&channel, &CInstanceChannel::CommandReceived, &app,
                     [&app, mode](const QString& command) {
                         if (command == QLatin1String(CInstanceChannel::CommandQuit) &&
                             mode == QStringLiteral("quit"))
                             app.quit();
                     });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
