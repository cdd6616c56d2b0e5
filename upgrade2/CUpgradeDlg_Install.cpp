// The second half of the upgrade window: the download, the question, installing at once or
// keeping the package for later.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CMainProgramStopper.h"
#include "CSkinBtn.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CUpgradeDlg.h"
#include "CUpgradePackage.h"
#include "ProductTitle.h"

namespace {

const QString kCaption = QString::fromUtf8("提示信息");

QString Failed() { return ProductTitle() + QString::fromUtf8("软件升级失败!"); }

QString WithDetail(const QString& text, const QString& detail) {
    // An empty detail leaves the text as it is; otherwise the detail follows on its own line after
    // a CR LF.
    return detail.isEmpty() ? text : text + QStringLiteral("\r\n") + detail;
}

// Moves a file over an existing one; false when the old one cannot go or the move fails.
bool MoveReplacing(const QString& from, const QString& to) {
    // With the same path there is nothing to move, so success only means the file is there; going
    // on would remove the only copy before renaming it.
    if (from == to) return QFileInfo::exists(from);
    // QFile::rename does not overwrite, so an existing target must go first; when it cannot be
    // removed, the source is left untouched.
    if (QFileInfo::exists(to) && !QFile::remove(to)) return false;
    return QFile::rename(from, to);
}

}  // namespace

void CUpgradeDlg::OnButtonStart() {
    // Only an offered version with no worker running starts a download, so a second click during a
    // transfer does nothing.
    if (m_eState != StateOffered || m_pWorker) return;
    const QString folder = CUpgradePackage::FolderOf(ProgramDir());
    // The download goes to a .tmp name in the package folder and gets its real name only after it
    // has passed the checks.
    m_strTempFile = folder + m_strPackage + QStringLiteral(".tmp");
    m_lblProgress->show();
    m_barProgress->SetProgressPos(0);
    m_barProgress->show();
    m_btnStart->hide();
    // The state changes before the folder is made, so a folder failure takes the same path as a
    // failed transfer and ends in StateDownloadFailed.
    m_eState = StateDownloading;
    if (!QDir().mkpath(folder)) {
        m_strError = QString::fromUtf8("无法创建文件夹：%1").arg(folder);
        OnDownloadFinished(false);
        return;
    }
    // The worker captures its own copies of the address and the path, so it does not read these
    // members while it runs.
    const QString url = m_strUrl;
    const QString path = m_strTempFile;
    // The shared results are reset before the thread starts. The worker writes them, and the
    // window's thread reads them only after finished.
    m_bAbort = false;
    m_nPercent = -1;
    m_bWorkOk = false;
    m_nWorkStatus = 0;
    m_strWorkError.clear();
    m_pWorker = QThread::create([this, url, path] {
        CCommonUtil util;
        // The transfer watches m_bAbort, so setting it from the window's thread stops the
        // download.
        util.SetAbortFlag(&m_bAbort);
        util.SetProgressHandler([this](qint64 received, qint64 total) {
            // Without a declared length the bar stays where it is.
            if (total <= 0) return;
            // Example: 512 of 2048 bytes gives 25. The clamp keeps the bar at 100 when a server
            // sends more than it declared.
            const int percent = int(std::clamp<qint64>(received * 100 / total, 0, 100));
            // exchange stores the new percent and returns the old one, so more chunks within the
            // same percent post nothing.
            if (m_nPercent.exchange(percent) == percent) return;
            // The bar lives on the window's thread, so it is moved by a queued call rather than
            // from the worker.
            QMetaObject::invokeMethod(
                this, [this, percent] { m_barProgress->SetProgressPos(percent); },
                Qt::QueuedConnection);
        });
        m_bWorkOk = util.DownloadFile(url, path);
        m_strWorkError = util.LastHttpError();
        m_nWorkStatus = util.LastHttpStatus();
    });
    // The worker emits finished from its own thread, so with this window as context the handler
    // runs queued on the window's thread; it does nothing when m_pWorker is already cleared.
    connect(m_pWorker, &QThread::finished, this, [this] {
        if (!m_pWorker) return;
        // wait makes sure the thread has fully returned before its object is deleted.
        m_pWorker->wait();
        delete m_pWorker;
        m_pWorker = nullptr;
        // An aborted download is not judged, so a cancel brings neither a failure message nor the
        // install question.
        if (!m_bAbort) DownloadDone();
    });
    m_pWorker->start();
}

bool CUpgradeDlg::CheckGivenPackage() {
    // The given package is used only when its SHA-256 matches the published one; on a mismatch
    // m_strError holds the reason.
    if (CUpgradePackage::Sha256Matches(m_strInstaller, m_info.m_strSha256, &m_strError))
        return true;
    // Both sides are canonical, so relative forms and links compare equal. An empty canonical
    // folder removes nothing, and a package outside the Upgrade folder is left alone.
    const QString folder = QDir(CUpgradePackage::FolderOf(ProgramDir())).canonicalPath();
    if (!folder.isEmpty() && QFileInfo(m_strInstaller).canonicalPath() == folder)
        QFile::remove(m_strInstaller);
    return false;
}

void CUpgradeDlg::DownloadDone() {
    bool ok = m_bWorkOk;
    m_strError = ok ? QString() : m_strWorkError;
    // 404 and 410 mean the package is not on the server, and they get that text instead of the
    // transfer's error.
    if (!ok && (m_nWorkStatus == 404 || m_nWorkStatus == 410))
        m_strError = QString::fromUtf8("升级服务器上没有找到安装包");
    // A transfer reported as done but leaving an empty or missing file counts as failed.
    if (ok && QFileInfo(m_strTempFile).size() <= 0) {
        ok = false;
        m_strError = QString::fromUtf8("下载的安装包是空文件");
    }
    if (ok && !CUpgradePackage::Sha256Matches(m_strTempFile, m_strSha256, &m_strError)) ok = false;
    // Nothing half-made or unchecked stays behind.
    if (!ok) QFile::remove(m_strTempFile);
    // The bar is set to 100 here, because without a declared length the progress handler never
    // moves it.
    if (ok) m_barProgress->SetProgressPos(100);
    OnDownloadFinished(ok);
}

// OnButtonStart also calls this directly when the folder cannot be made, with m_strError already
// set.
void CUpgradeDlg::OnDownloadFinished(bool ok) {
    if (!ok) {
        m_eState = StateDownloadFailed;
        m_lblProgress->hide();
        m_barProgress->hide();
        SkinMessageBox(kCaption, WithDetail(Failed(), m_strError), 0x30, 0, QString(), QString(),
                       this);
        return;
    }
    m_eState = StateReady;
    const QString question = QString::fromUtf8("升级程序下载完成！\r\n安装前需要关闭") +
                             ProductTitle() + QString::fromUtf8("软件。\r\n是否立即安装？");
    // Only an answer of 1 installs now; any other answer keeps the package for later.
    if (SkinMessageBox(kCaption, question, 0x60, 1, QString(), QString(), this) == 1)
        InstallNow();
    else
        Postpone();
}

bool CUpgradeDlg::KeepPackage(QString* keptPath) {
    // In installer mode the package already lies at the given path, so it is neither moved nor
    // renamed.
    if (!m_strInstaller.isEmpty()) {
        *keptPath = m_strInstaller;
        return true;
    }
    // The kept name carries the new version, and an older file with that name is replaced.
    const QString kept = CUpgradePackage::FolderOf(ProgramDir()) +
                         CUpgradePackage::KeptName(m_strPackage, m_strNewVersion);
    if (!MoveReplacing(m_strTempFile, kept)) {
        m_strError = QString::fromUtf8("无法保存安装包：%1").arg(kept);
        return false;
    }
    *keptPath = kept;
    return true;
}

bool CUpgradeDlg::WriteOptions(const QString& filePath, bool postponed) {
    // In installer mode no download has made the folder yet, so it is made here before the INI
    // file is opened.
    QDir().mkpath(CUpgradePackage::FolderOf(ProgramDir()));
    CIniFile ini(CUpgradePackage::SettingsFileOf(ProgramDir()));
    const QString section = QStringLiteral("Options");
    // Postponing writes DownLoadOK=1, install=0 and filePath=<kept path>; a finished install
    // writes only DownLoadOK=1. The && chain skips the later writes once one write fails.
    bool ok = ini.WriteString(section, QStringLiteral("DownLoadOK"), QStringLiteral("1"));
    if (postponed) {
        ok = ok && ini.WriteString(section, QStringLiteral("install"), QStringLiteral("0"));
        ok = ok && ini.WriteString(section, QStringLiteral("filePath"), filePath);
    }
    if (!ok) m_strError = QString::fromUtf8("无法写入升级设置：%1").arg(ini.fileName());
    return ok;
}

// Both outcomes close the window with Rejected; a failure only adds its message first.
void CUpgradeDlg::Postpone() {
    QString kept;
    if (!KeepPackage(&kept) || !WriteOptions(kept, true)) {
        SkinMessageBox(kCaption, WithDetail(Failed(), m_strError), 0x30, 0, QString(), QString(),
                       this);
        Finish(QDialog::Rejected);
        return;
    }
    Finish(QDialog::Rejected);
}

void CUpgradeDlg::InstallNow() {
    m_eState = StateInstalling;
    const QString p = ProductTitle();
    // The window cannot be cancelled, closed or minimised while the main program is stopped and
    // the package runs.
    for (QWidget* w : {static_cast<QWidget*>(m_btnCancel), static_cast<QWidget*>(m_btnClose),
                       static_cast<QWidget*>(m_btnMin)})
        w->setEnabled(false);
    m_lblResult->setText(QString::fromUtf8("正在关闭%1软件，请稍候……").arg(p));
    // repaint draws the text at once, because the steps that follow keep the event loop busy.
    repaint();

    CMainProgramStopper stopper(ProgramDir(), m_strProgram);
    CMainProgramStopper::Timing timing;
    timing.quitWaitMs = m_nQuitWaitMs;
    timing.termWaitMs = m_nTermWaitMs;
    stopper.SetTiming(timing);
    // During the waits, events other than user input are processed, so the window stays drawn but
    // takes no clicks.
    stopper.SetIdle([] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    m_nStopResult = stopper.Stop();
    // While the main program still runs, nothing is installed. The package is kept for later when
    // that works, and the message says which case applies.
    if (m_nStopResult == CMainProgramStopper::StillRunning) {
        QString kept;
        const bool keptOk = KeepPackage(&kept) && WriteOptions(kept, true);
        m_strError = QString::fromUtf8("%1软件仍在运行，无法安装。\r\n请先退出%1软件").arg(p) +
                     (keptOk ? QString::fromUtf8("，安装包已保存，下次启动时将提示安装。")
                             : QString::fromUtf8("后重新升级。"));
        SkinMessageBox(kCaption, m_strError, 0x30, 0, QString(), QString(), this);
        Finish(QDialog::Rejected);
        return;
    }

    // In installer mode the given package runs where it is; otherwise the .tmp file is renamed to
    // the package name in the Upgrade folder.
    QString package = m_strInstaller;
    if (package.isEmpty()) {
        package = CUpgradePackage::FolderOf(ProgramDir()) + m_strPackage;
        if (!MoveReplacing(m_strTempFile, package)) {
            m_strError = QString::fromUtf8("无法移动安装包：%1").arg(package);
            SkinMessageBox(kCaption, WithDetail(Failed(), m_strError), 0x30, 0, QString(),
                           QString(), this);
            Finish(QDialog::Rejected);
            return;
        }
    }
    m_lblResult->setText(QString::fromUtf8("正在安装，请稍候……"));
    repaint();
    QString error;
    // m_nInstallTimeoutMs is how long the package may run, ten minutes unless a test shortens it.
    if (!CUpgradePackage::RunPackage(package, ProgramDir(), m_nInstallTimeoutMs, &error)) {
        m_strError = error;
        SkinMessageBox(kCaption, WithDetail(Failed(), error), 0x30, 0, QString(), QString(), this);
        Finish(QDialog::Rejected);
        return;
    }
    // Only the download path records DownLoadOK here, without install or filePath; installer mode
    // writes nothing.
    if (m_strInstaller.isEmpty() && !WriteOptions(QString(), false)) {
        // The program is installed; only the note for the main program is missing.
        SkinMessageBox(kCaption, m_strError, 0x30, 0, QString(), QString(), this);
    }
    // LastError stays empty after a successful install, even when only the settings note could not
    // be written.
    m_strError.clear();
    SkinMessageBox(kCaption, QString::fromUtf8("%1软件升级成功！").arg(p), 0x60, 0, QString(),
                   QString(), this);
    Finish(QDialog::Accepted);
}
