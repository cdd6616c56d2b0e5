/*
 * Copies the program built as TQB_STANDIN into a folder as TQBMain, starts it there with a mode
 * argument and waits for it to print "ready". Ready, Running, WaitEnded and Pid report on that
 * process, and the destructor kills it if it still runs.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <memory>

// A stand-in main program running as <folder>/TQBMain in one of its modes ("quit", "term",
// "stubborn"); killed when the object goes, whatever the test did.
class StandIn {
public:
    StandIn(const QString& folder, const QString& mode) {
        // Nothing is put between folder and name, so folder must end with a separator.
        m_path = folder + QStringLiteral("TQBMain");
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(m_path);
        // If the copy fails there is no process, so Running is false and Pid is 0.
        if (!QFile::copy(QStringLiteral(TQB_STANDIN), m_path)) return;
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process = std::make_unique<QProcess>();
        m_process->setWorkingDirectory(folder);
        m_process->start(m_path, {mode});
        if (!m_process->waitForStarted(10000)) return;
        // Reads output until a chunk contains "ready" or 20 seconds pass with nothing new.
        while (!m_ready && m_process->waitForReadyRead(20000))
            m_ready = m_process->readAllStandardOutput().contains("ready");
    }
    ~StandIn() {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    bool Ready() const { return m_ready; }
    bool Running() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // The second Running check covers waitForFinished returning false for a process that had
    // already ended.
    bool WaitEnded(int ms) { return !Running() || m_process->waitForFinished(ms) || !Running(); }
    qint64 Pid() const { return m_process ? m_process->processId() : 0; }

private:
    QString m_path;
    std::unique_ptr<QProcess> m_process;
    bool m_ready = false;
};
