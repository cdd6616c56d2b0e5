#include "CUpgradeApp.h"

#include <QDir>

#include "CInstanceChannel.h"
#include "CPlatform.h"
#include "CSkinMessageBox.h"
#include "CUpgradeDlg.h"
#include "CUpgradeInstaller.h"
#include "CUpgradePackage.h"

CUpgradeApp::Arguments CUpgradeApp::ParseArguments(const QStringList& arguments) {
    Arguments result;
    if (arguments.size() < 2) return result;
    QString arg = arguments.at(1).trimmed();
    while (arg.endsWith(u'\r') || arg.endsWith(u'\n')) arg.chop(1);
    if (arg.isEmpty()) return result;
    if (arg.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        arg.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        result.versionUrl = arg;
    else
        result.installerPath = QDir::current().absoluteFilePath(arg);
    return result;
}

int CUpgradeApp::Run(const QStringList& arguments) {
    // One upgrade program at a time per program folder, found by its name whatever its window
    // is called: a second start brings the first one to the front.
    CInstanceChannel channel;
    const QString name = CUpgradePackage::UpgradeServerName(CPlatform::ProgramFolder());
    if (!channel.Claim(name)) {
        CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 2000);
        return 0;
    }
    // An install cut short is finished or undone before this program looks at the versions.
    // One that runs right now is left alone: installing again reports it.
    const CUpgradeInstaller::Recovery recovery =
        CUpgradeInstaller::Recover(CPlatform::ProgramFolder());
    if (recovery.outcome != CUpgradeInstaller::Busy) {
        const QString text = CUpgradeInstaller::RecoveryText(recovery);
        if (!text.isEmpty()) SkinMessageBox(QString::fromUtf8("提示信息"), text, 0x60, 0);
    }
    const Arguments args = ParseArguments(arguments);
    CUpgradeDlg dlg;
    if (!args.versionUrl.isEmpty()) dlg.SetVersionUrl(args.versionUrl);
    if (!args.installerPath.isEmpty()) dlg.SetInstallerPath(args.installerPath);
    QObject::connect(&channel, &CInstanceChannel::CommandReceived, &dlg, [&dlg](const QString& c) {
        if (c != QLatin1String(CInstanceChannel::CommandShow)) return;
        dlg.showNormal();
        dlg.raise();
        dlg.activateWindow();
    });
    dlg.exec();
    return 0;
}
