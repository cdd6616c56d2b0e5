#pragma once

#include <QApplication>
#include <QString>

#include "CInstanceChannel.h"

class CZelMainDlg;
class IPageFactory;

// The application object of the main program: prepares the process (program folder, numbers
// kept locale-free, one running copy per program folder, the usage-sampling value, the menu
// skin) and runs the main window in the application's event loop until the window ends it.
class CZelMainApp : public QApplication {
    Q_OBJECT
public:
    // The text of the single-instance name, a GUID in braces.
    static constexpr const char* kInstanceGuid = "{4A7C19E2_6B30_4F85_A1D4_2E9C70B3F516}";
    // How long a restarted program waits for its predecessor to end.
    static constexpr int kRestartWaitMs = 30000;
    // The exit code of a start that could not open the books or the program folder.
    static constexpr int StartFailedCode = 2;

    CZelMainApp(int& argc, char** argv);
    ~CZelMainApp() override;

    // The whole run; the process exit code.
    int InitInstance(IPageFactory* pages);
    int ExitInstance(int code);

    // The program folder, with a trailing '/'.
    static QString GetModuleDir();
    static QString InstanceName(const QString& programDir);
    // Why files cannot be created in the program folder, for the user; empty when they can.
    static QString ProgramFolderProblem(const QString& programDir);
    // For a start that finds another copy running that it cannot tell to show itself.
    static QString AlreadyRunningText(const QString& programDir);
    // For a start that finds something under the name of the program folder's lock that it can
    // neither lock nor replace (a folder with files in it), given its path.
    static QString LockBlockedText(const QString& lockPath);
    // A second start's "show": the main window whatever hid it (the tray, minimising), raised
    // and active; before the main window is up, the dialog that is open.
    static void ShowProgramWindow(CZelMainDlg* mainDlg);
    // Fills g_bDetailInfo from the key DetailInfo, drawing and keeping a value 0 to 99 once.
    void InitDetailInfo();

    QString g_strAppDir;

    // Every event, with a safety net: a failure that a page or a timer did not handle (a save
    // the book refuses, a disk that fails) ends that event's work, is logged and told, and
    // the program goes on to end as it would, instead of being aborted with the entry typed.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void TellUnhandled(const QString& what);

    void OnCommand(const QString& command);
    // SIGTERM, SIGHUP, the session manager: open dialogs answer "cancel", then the program
    // ends on its normal path (with the start-failure code while a start-failure box was up).
    void OnSessionEnd();
    // The upgrade program's "quit" and the session's end: open dialogs answer "cancel", then
    // the program ends on its normal path.
    void EndProgram();

    CInstanceChannel m_channel;
    CZelMainDlg* m_pMainDlg = nullptr;
    bool m_bEndRequested = false;
};
