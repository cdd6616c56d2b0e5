#pragma once

#include <QObject>
#include <QString>

#include <atomic>

struct sqlite3;
struct sqlite3_backup;
class CppSQLite3DB;
class QThread;

// A copy of the open book that never holds the window: SQLite's online backup, from a
// connection of its own, in steps of a few hundred pages. Each step runs on a thread of the
// copy's own (writing hundreds of megabytes, a write can wait on the system for a good part of a
// second), and the next is sent from the event loop when the last one is reported, so that the
// copy goes at the pace of the window and the user saves between its steps (a save restarts the
// copy at the next step, which then copies what the save wrote). A copy that saves keep
// restarting goes on from the book's own connection, whose saves the copy takes in as they are
// made instead of starting again: it ends however often the user saves. The finished copy is
// checked by the restore's own rule (CDataFileCopy::CheckBook) on the same thread, marked
// self-contained, and renamed over its target in one step. A failed or abandoned copy leaves no
// file behind and target as it was.
class CSteppedCopy : public QObject {
    Q_OBJECT
public:
    // A step copies pages in pieces of PagesPerStep until it has taken SliceMs; then it is
    // reported to the event loop, which sends the next.
    enum { DefaultPagesPerStep = 64, DefaultSliceMs = 8 };
    // Restarts by saves before the copy reads through the book's own connection.
    enum { MaxRestarts = 3 };

    explicit CSteppedCopy(QObject* parent = nullptr);
    ~CSteppedCopy() override;
    CSteppedCopy(const CSteppedCopy&) = delete;
    CSteppedCopy& operator=(const CSteppedCopy&) = delete;

    // Starts copying db into target; the event loop sends the first step. False, with the
    // reason in error, when the copy cannot start (db closed or in a transaction, target's
    // folder not writable); nothing is left behind then. A copy still running is abandoned.
    bool Start(CppSQLite3DB& db, const QString& target, QString* error = nullptr);
    // Stops a running copy and removes its temporary file; target stays as it was. Waits
    // for a step or a check under way to stop. Finished is not emitted.
    void Abandon();
    bool IsRunning() const { return m_state != Idle; }
    // Still copying pages: a save now is in the copy, unless its last step has just ended on
    // the copy's thread and is not reported yet.
    bool IsCopying() const { return m_state == Copying; }

    void SetPagesPerStep(int pages) { m_nPagesPerStep = pages > 0 ? pages : -1; }
    // 0: one piece per step.
    void SetSliceMs(int ms) { m_nSliceMs = qMax(0, ms); }
    // Of the last copy: the steps reported and the longest of them (milliseconds).
    int Steps() const { return m_nSteps; }
    // Of the last copy: the times saves made it start again.
    int Restarts() const { return m_nRestarts; }
    double LongestStepMs() const { return m_dLongestStepMs; }
    // The temporary file of a running copy (empty when none).
    QString TempFile() const { return m_strTemp; }

signals:
    // Once per copy that was not abandoned: ok when target now holds the checked copy.
    void Finished(bool ok, const QString& error);

private:
    enum State { Idle, Copying, Checking };

    // What a step on the copy's thread did.
    struct Step {
        int rc = 0;  // of the last piece; SQLITE_DONE once the copy is whole and closed
        int restarts = 0;
        double ms = 0;
        QString error;  // the copy failed
    };

    void sendStep();
    void stepDone(quint64 run, const Step& step);
    void checkDone(quint64 run, bool ok);
    void finish(bool ok, const QString& error);
    void release();
    // On the copy's thread.
    Step copyStep();
    bool openTarget();
    bool readThroughBook();

    State m_state = Idle;
    // A step (or the check) is on the copy's thread: what it uses is not touched here meanwhile.
    QThread* m_pThread = nullptr;
    QObject* m_pOnThread = nullptr;
    // Each copy's own number: what the thread reports of an abandoned copy is dropped.
    quint64 m_nRun = 0;
    CppSQLite3DB* m_pDb = nullptr;
    sqlite3* m_pBook = nullptr;    // m_pDb's connection when the copy began
    sqlite3* m_pSource = nullptr;  // the copy's own reader; null once it reads through m_pBook
    sqlite3* m_pTarget = nullptr;
    sqlite3_backup* m_pBackup = nullptr;
    sqlite3* m_pCheck = nullptr;
    QString m_strTemp;
    QString m_strTarget;
    std::atomic<int> m_nPagesPerStep{DefaultPagesPerStep};
    std::atomic<int> m_nSliceMs{DefaultSliceMs};
    int m_nSteps = 0;
    int m_nRestarts = 0;
    int m_nRemaining = -1;  // pages left after the last piece
    double m_dLongestStepMs = 0;
};
