#include "CSteppedCopy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include "CDataFileCopy.h"
#include "CppSQLite3DB.h"

CSteppedCopy::CSteppedCopy(QObject* parent) : QObject(parent) {}

CSteppedCopy::~CSteppedCopy() { Abandon(); }

bool CSteppedCopy::Start(CppSQLite3DB& db, const QString& target, QString* error) {
    Abandon();
    m_nSteps = 0;
    m_nRestarts = 0;
    m_nRemaining = -1;
    m_dLongestStepMs = 0;
    m_pSource = CDataFileCopy::OpenReader(db);
    if (!m_pSource) {
        if (error) *error = QStringLiteral("数据库未打开");
        return false;
    }
    const QFileInfo info(target);
    m_strTemp = CDataFileCopy::NewTempFile(info.absolutePath(), info.fileName(), error);
    if (m_strTemp.isEmpty() || !openTarget() ||
        !(m_pBackup = sqlite3_backup_init(m_pTarget, "main", m_pSource, "main"))) {
        if (error && m_pTarget) *error = QString::fromUtf8(sqlite3_errmsg(m_pTarget));
        release();
        return false;
    }
    m_pDb = &db;
    m_pBook = db.handle();
    m_strTarget = target;
    m_state = Copying;
    m_pThread = new QThread;
    m_pThread->setObjectName(QStringLiteral("CSteppedCopy"));
    m_pOnThread = new QObject;
    m_pOnThread->moveToThread(m_pThread);
    m_pThread->start();
    // The first step is sent once the event loop runs: the caller's own work comes first.
    QMetaObject::invokeMethod(
        this,
        [this, run = m_nRun] {
            if (run == m_nRun) sendStep();
        },
        Qt::QueuedConnection);
    return true;
}

bool CSteppedCopy::openTarget() {
    // No journal and no sync for the temporary file: a broken copy is thrown away whole, and
    // the sync of all its pages comes with the check, after the last step.
    return sqlite3_open_v2(QFile::encodeName(m_strTemp).constData(), &m_pTarget,
                           SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
           sqlite3_exec(m_pTarget, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr,
                        nullptr, nullptr) == SQLITE_OK;
}

void CSteppedCopy::sendStep() {
    if (m_state != Copying) return;
    // Read through the book's own connection, the copy must not outlive that connection.
    if (!m_pSource && (!m_pDb->isOpen() || m_pDb->handle() != m_pBook)) {
        finish(false, QStringLiteral("数据库已关闭"));
        return;
    }
    QMetaObject::invokeMethod(
        m_pOnThread,
        [this, run = m_nRun] {
            const Step step = copyStep();
            QMetaObject::invokeMethod(
                this, [this, run, step] { stepDone(run, step); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

CSteppedCopy::Step CSteppedCopy::copyStep() {
    Step step;
    QElapsedTimer t;
    t.start();
    const int pages = m_nPagesPerStep;
    const int sliceMs = m_nSliceMs;
    do {
        step.rc = sqlite3_backup_step(m_pBackup, pages);
        // A save through another connection sends the copy back to the first page: a piece
        // then leaves at least as many pages to copy as the one before it.
        const int remaining = sqlite3_backup_remaining(m_pBackup);
        if (step.rc == SQLITE_OK && m_pSource && m_nRemaining >= 0 && remaining >= m_nRemaining)
            ++step.restarts;
        m_nRemaining = remaining;
    } while (step.rc == SQLITE_OK && t.elapsed() < sliceMs);
    step.ms = t.nsecsElapsed() / 1e6;
    // The restarts of the steps before are counted already: the event loop counts a step's
    // before it sends the next.
    if (step.rc == SQLITE_OK && m_pSource && m_nRestarts + step.restarts >= MaxRestarts &&
        !readThroughBook()) {
        step.error = m_pTarget ? QString::fromUtf8(sqlite3_errmsg(m_pTarget))
                               : QStringLiteral("无法写入备份文件");
        return step;
    }
    if (step.rc == SQLITE_BUSY || step.rc == SQLITE_LOCKED) {
        // The book is being written this moment: the next step tries again, a moment later
        // rather than at once.
        QThread::msleep(2);
        return step;
    }
    if (step.rc == SQLITE_OK) return step;
    sqlite3_backup_finish(m_pBackup);
    m_pBackup = nullptr;
    if (step.rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(m_pTarget);
        step.error = QString::fromUtf8(code != SQLITE_OK ? sqlite3_errmsg(m_pTarget)
                                                         : sqlite3_errstr(step.rc));
    }
    if (sqlite3_close(m_pTarget) != SQLITE_OK && step.error.isEmpty())
        step.error = QString::fromUtf8(sqlite3_errmsg(m_pTarget));
    m_pTarget = nullptr;
    sqlite3_close(m_pSource);
    m_pSource = nullptr;
    if (step.error.isEmpty()) step.rc = SQLITE_DONE;
    return step;
}

void CSteppedCopy::stepDone(quint64 run, const Step& step) {
    if (run != m_nRun || m_state != Copying) return;
    ++m_nSteps;
    m_nRestarts += step.restarts;
    m_dLongestStepMs = qMax(m_dLongestStepMs, step.ms);
    if (!step.error.isEmpty()) {
        finish(false, step.error);
        return;
    }
    if (step.rc != SQLITE_DONE) {
        sendStep();
        return;
    }
    // Marking, syncing and checking read or write every page of the copy: on a big book that
    // takes seconds. The connection (opened here, so that an abandon can interrupt it) reads
    // nothing before the copy's thread uses it, and is that thread's alone until it reports.
    if (sqlite3_open_v2(QFile::encodeName(m_strTemp).constData(), &m_pCheck, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        finish(false, QStringLiteral("备份文件校验失败"));
        return;
    }
    m_state = Checking;
    QMetaObject::invokeMethod(
        m_pOnThread,
        [this, run, check = m_pCheck, temp = m_strTemp] {
            // The restore's own rule: a daily copy it would refuse is no copy.
            const bool ok = CDataFileCopy::MakeSelfContained(temp) &&
                            CDataFileCopy::CheckBook(check, QString()) == CDataFileCopy::Valid;
            QMetaObject::invokeMethod(
                this, [this, run, ok] { checkDone(run, ok); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool CSteppedCopy::readThroughBook() {
    // The book's own connection fills its cache with the pages it copies (which is why the
    // copy reads through a connection of its own first), but its saves change the copy as they
    // change the book, instead of sending the copy back to the first page.
    sqlite3_backup_finish(m_pBackup);
    m_pBackup = nullptr;
    sqlite3_close(m_pSource);
    m_pSource = nullptr;
    m_nRemaining = -1;
    // The pages copied so far are of no use to the new copy; it begins on an empty file.
    sqlite3_close(m_pTarget);
    m_pTarget = nullptr;
    return QFile::resize(m_strTemp, 0) && openTarget() &&
           (m_pBackup = sqlite3_backup_init(m_pTarget, "main", m_pBook, "main")) != nullptr;
}

void CSteppedCopy::checkDone(quint64 run, bool ok) {
    if (run != m_nRun || m_state != Checking) return;
    sqlite3_close(m_pCheck);
    m_pCheck = nullptr;
    QString error;
    if (!ok)
        finish(false, QStringLiteral("备份文件校验失败"));
    else if (!CDataFileCopy::ReplaceFile(m_strTemp, m_strTarget, &error))
        finish(false, error);
    else {
        m_strTemp.clear();
        finish(true, QString());
    }
}

void CSteppedCopy::finish(bool ok, const QString& error) {
    release();
    emit Finished(ok, error);
}

void CSteppedCopy::Abandon() {
    // A check stops at its next page; a step ends with its piece.
    if (m_state == Checking && m_pCheck) sqlite3_interrupt(m_pCheck);
    release();
}

void CSteppedCopy::release() {
    // What the thread still reports of this copy is dropped.
    ++m_nRun;
    if (m_pThread) {
        m_pThread->quit();
        m_pThread->wait();
        delete m_pOnThread;
        m_pOnThread = nullptr;
        delete m_pThread;
        m_pThread = nullptr;
    }
    if (m_pBackup) sqlite3_backup_finish(m_pBackup);
    m_pBackup = nullptr;
    for (sqlite3** db : {&m_pTarget, &m_pSource, &m_pCheck}) {
        sqlite3_close(*db);
        *db = nullptr;
    }
    if (!m_strTemp.isEmpty()) {
        QFile::remove(m_strTemp);
        // A journal the copy's own transaction may have left.
        QFile::remove(m_strTemp + QStringLiteral("-journal"));
    }
    m_strTemp.clear();
    m_strTarget.clear();
    m_pDb = nullptr;
    m_pBook = nullptr;
    m_state = Idle;
}
