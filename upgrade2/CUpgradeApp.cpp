#include "CUpgradeApp.h"

#include <QDir>
#include <QTextStream>

#include "CInstanceChannel.h"
#include "CPlatform.h"
#include "CSkinMessageBox.h"
#include "CUpgradeDlg.h"
#include "CUpgradeInstaller.h"
#include "CUpgradePackage.h"
#include "CZazizIva.h"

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

QString CUpgradeApp::AlreadyRunningText(const QString& programDir) {
    return QString::fromUtf8(
               "程序目录“%1”的升级程序已经在运行，但无法通知它显示窗口。\r\n"
               "请在任务栏中找到正在运行的升级程序；如果它是由其他用户打开的，"
               "请等该用户关闭升级程序后再启动。")
        .arg(QDir::toNativeSeparators(programDir));
}

QString CUpgradeApp::LockBlockedText(const QString& lockPath) {
    return QString::fromUtf8(
               "“%1”占用了升级程序锁文件的名称，而且无法替换，所以无法确定升级程序是否已在运行，"
               "升级程序没有启动。\r\n请把它移走或删除后再启动升级程序。")
        .arg(QDir::toNativeSeparators(lockPath));
}

int CUpgradeApp::Run(const QStringList& arguments) {
    // One upgrade program at a time per program folder, found by its name whatever its window
    // is called: a second start brings the first one to the front.
    CInstanceChannel channel;
    const QString name = CUpgradePackage::UpgradeServerName(CPlatform::ProgramFolder());
    if (!channel.Claim(name) && !channel.Blocking().isEmpty()) {
        const QString text = LockBlockedText(channel.Blocking());
        CZazizIva::WriteLog(QStringLiteral("upgrade：%1").arg(text), CZazizIva::enLogLevel1, true);
        QTextStream(stderr) << text << Qt::endl;
        SkinMessageBox(QString::fromUtf8("提示信息"), text, 0x30, 0);
        return 1;
    }
    if (!channel.IsClaimed()) {
        if (CInstanceChannel::Send(name, CInstanceChannel::CommandShow, 2000)) return 0;
        // Another user's copy, or one that takes no commands: the user learns that it runs
        // rather than see nothing happen.
        const QString text = AlreadyRunningText(CPlatform::ProgramFolder());
        CZazizIva::WriteLog(QStringLiteral("upgrade：无法通知正在运行的升级程序"),
                            CZazizIva::enLogLevel1, true);
        QTextStream(stderr) << text << Qt::endl;
        SkinMessageBox(QString::fromUtf8("提示信息"), text, 0x30, 0);
        return 1;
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
