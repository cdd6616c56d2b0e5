#pragma once

#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <atomic>

#include "CVersionInfo.h"

class CSkinBtn;
class CSkinLink;
class CSkinStatic;
class CSkinTextEdit;
class QThread;

// The upgrade program's one window. Half a second after it opens it reads the published version
// description and compares it with the installed main program. In the normal mode it then
// offers to download the package (on a worker thread, with a progress bar and a cancel that
// stops the transfer), and when the package is complete and checked it either stops the main
// program and installs it at once, or keeps it for later under a name with the new version and
// records that in Upgrade/upgrade.ini. In the installer mode (a package path on the command
// line) it offers the given package at once when the published version is newer.
//
// It draws its own frame from "\picfile\SourceFile\windowbk.bmp", cuts its corners by the key
// colour and can be dragged by any free point.
class CUpgradeDlg : public QDialog {
    Q_OBJECT
public:
    // What the window shows, for the program's own logic and for tests.
    enum State {
        StateStarting,     // before the check
        StateCheckFailed,  // no usable description: only closing is left
        StateUpToDate,     // nothing newer
        StateOffered,      // a newer version; the start button waits
        StateDownloading,
        StateDownloadFailed,
        StateReady,       // the package is complete: the question is up
        StateInstalling,  // stopping the main program and running the package
        StateFinished     // installed, kept for later or failed for good; the window ends
    };

    // The address of the version description built in when none is given on the command line.
    static QString DefaultVersionUrl();
    static QString DefaultWebUrl();

    explicit CUpgradeDlg(QWidget* parent = nullptr);
    ~CUpgradeDlg() override;

    void SetVersionUrl(const QString& url) { m_strUrl = url; }
    void SetInstallerPath(const QString& path) { m_strInstaller = path; }
    // How long the package may run (tests shorten it).
    void SetInstallTimeout(int ms) { m_nInstallTimeoutMs = ms; }
    // Waits of the stop sequence, in milliseconds (tests shorten them).
    void SetStopWaits(int quitMs, int termMs);

    State GetState() const { return m_eState; }
    QString CurrentVersion() const { return m_strCurVersion; }
    QString NewVersion() const { return m_strNewVersion; }
    QString PackageName() const { return m_strPackage; }
    QString TempFilePath() const { return m_strTempFile; }
    // How the main program was stopped before the install (a CMainProgramStopper result; -1
    // before any attempt).
    int LastStopResult() const { return m_nStopResult; }
    // The last failure told to the user (empty when none).
    QString LastError() const { return m_strError; }

    // The controls, for the window's layout and for tests.
    CSkinBtn* m_btnTitle = nullptr;        // 1014
    CSkinLink* m_lnkHidden = nullptr;      // 1010
    CSkinStatic* m_lblCurVer = nullptr;    // 1011
    CSkinStatic* m_lblResult = nullptr;    // 1004
    CSkinStatic* m_lblHeading = nullptr;   // 1007
    CSkinTextEdit* m_edtDesc = nullptr;    // 1005
    CSkinLink* m_lnkWeb = nullptr;         // 1012
    CSkinStatic* m_lblProgress = nullptr;  // 1006
    CSkinStatic* m_barProgress = nullptr;  // 1013
    CSkinBtn* m_btnPicture = nullptr;      // 1002
    CSkinBtn* m_btnStart = nullptr;        // 1000
    CSkinBtn* m_btnCancel = nullptr;       // 1001
    CSkinBtn* m_btnMin = nullptr;          // 1009
    CSkinBtn* m_btnClose = nullptr;        // 1008

    // The whole window as drawn (frame, title, children), as the user sees it.
    QImage RenderWindow(qreal ratio = 1.0) const;
    // Opens the about box (the window's context menu offers it).
    void ShowAbout();

public slots:
    void CheckVersion();
    void OnButtonStart();
    void OnButtonCancel();
    void OnButtonMin();
    void OnDownloadFinished(bool ok);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void InitDialog();
    void LayoutControls();
    QImage RenderFrame(qreal ratio = 1.0) const;
    void SetLabel(CSkinStatic* label, const QString& text);
    void ApplyVersionReply(const QString& reply, bool tooLarge);
    // Why a reply cannot be a version description (too large, not well-formed); empty when
    // it may be one, or when it is a network failure (which has its own text).
    static QString ReplyProblem(const QString& reply, bool tooLarge);
    static QString IncompleteText();
    // Whether the package given on the command line is the published one; one that is not is
    // removed when it lies in the folder Upgrade, so it is not offered again.
    bool CheckGivenPackage();
    void FailCheck(const QString& text, int icon);
    void ShowUpToDate(bool installerMode);
    void DownloadDone();
    void InstallNow();
    void Postpone();
    bool KeepPackage(QString* keptPath);
    bool WriteOptions(const QString& filePath, bool postponed);
    void Finish(int result);
    void StopWorker();
    QString ProgramDir() const;

    State m_eState = StateStarting;
    QString m_strUrl;
    QString m_strInstaller;
    QString m_strTempFile;
    QString m_strCurVersion;
    QString m_strNewVersion;
    QString m_strFileName;
    QString m_strPackage;
    QString m_strSha256;
    QString m_strWeb;
    QString m_strLink;
    QString m_strProgram;
    QString m_strError;
    CVersionInfo m_info;
    QPixmap m_bmpFrame;
    bool m_bInitDone = false;
    int m_nInstallTimeoutMs = 10 * 60 * 1000;
    int m_nQuitWaitMs = 20000;
    int m_nTermWaitMs = 8000;
    int m_nStopResult = -1;

    // The worker of the check or the download, and what it hands back.
    QThread* m_pWorker = nullptr;
    std::atomic<bool> m_bAbort{false};
    std::atomic<int> m_nPercent{-1};
    bool m_bWorkOk = false;
    bool m_bWorkTooLarge = false;
    long m_nWorkStatus = 0;
    QString m_strWorkReply;
    QString m_strWorkError;
};
