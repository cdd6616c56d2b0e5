#pragma once

// TQBMain started by a test in a program folder of its own, on the offscreen platform and
// logging in by itself; killed when the object goes, whatever the test did. The file that
// includes this is built with TQB_BUILD_DIR, the build folder that holds app/TQBMain.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

#include <functional>

class ProgramStart : public QProcess {
public:
    // inChild runs in the new process before the program does (limits, capabilities).
    explicit ProgramStart(const QString& folder, const std::function<void()>& inChild = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TQB_PROGRAM_DIR", folder);
        env.insert("TQB_AUTO_LOGIN", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        setProcessEnvironment(env);
        if (inChild) setChildProcessModifier(inChild);
        start(QStringLiteral(TQB_BUILD_DIR "/app/TQBMain"), {});
        waitForStarted(30000);
    }
    ~ProgramStart() override {
        if (state() == NotRunning) return;
        kill();
        waitForFinished(10000);
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    bool IsRunning() const { return state() == Running; }
    // All it has written to its standard error.
    QString Errors() {
        m_errors += readAllStandardError();
        return QString::fromUtf8(m_errors);
    }
    // Waits until it has written the text to its standard error or ended; all it wrote there.
    QString ErrorsOnceSaid(const QString& text) {
        (void)QTest::qWaitFor([&] { return Errors().contains(text) || !IsRunning(); }, 60000);
        return Errors();
    }
    // How it ended once it has: its exit code, or -1 for a crash or no end in time.
    int Ended() {
        if (state() != NotRunning && !waitForFinished(60000)) return -1;
        return exitStatus() == NormalExit ? exitCode() : -1;
    }
    // Ends it as the end of the session does; its exit code, -1 for a crash.
    int End() {
        terminate();
        return Ended();
    }

private:
    QByteArray m_errors;
};
