#include "CSteppedCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include "CDataFileCopy.h"
#include "CppSQLite3DB.h"

CSteppedCopy::CSteppedCopy(QObject* parent) : QObject(parent) {
    // Zero: the next step waits only for the events already queued (paints, input, a save).
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CSteppedCopy::step);
}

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
    m_timer.start();
    return true;
}

bool CSteppedCopy::openTarget() {
    // No journal and no sync for the temporary file: a broken copy is thrown away whole, and
    // the sync of all its pages comes on the check's thread, not in the last step.
    return sqlite3_open_v2(QFile::encodeName(m_strTemp).constData(), &m_pTarget,
                           SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
           sqlite3_exec(m_pTarget, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;", nullptr,
                        nullptr, nullptr) == SQLITE_OK;
}

void CSteppedCopy::step() {
    if (m_state != Copying) {
        m_timer.stop();
        return;
    }
    QElapsedTimer t;
    t.start();
    // Read through the book's own connection, the copy must not outlive that connection.
    if (!m_pSource && (!m_pDb->isOpen() || m_pDb->handle() != m_pBook)) {
        finish(false, QStringLiteral("数据库已关闭"));
        return;
    }
    int rc;
    do {
        rc = sqlite3_backup_step(m_pBackup, m_nPagesPerStep);
        // A save through another connection sends the copy back to the first page: a piece
        // then leaves at least as many pages to copy as the one before it.
        const int remaining = sqlite3_backup_remaining(m_pBackup);
        if (rc == SQLITE_OK && m_pSource && m_nRemaining >= 0 && remaining >= m_nRemaining)
            ++m_nRestarts;
        m_nRemaining = remaining;
    } while (rc == SQLITE_OK && t.elapsed() < m_nSliceMs);
    ++m_nSteps;
    m_dLongestStepMs = qMax(m_dLongestStepMs, t.nsecsElapsed() / 1e6);
    if (rc == SQLITE_OK && m_pSource && m_nRestarts >= MaxRestarts && !readThroughBook()) {
        finish(false, m_pTarget ? QString::fromUtf8(sqlite3_errmsg(m_pTarget))
                                : QStringLiteral("无法写入备份文件"));
        return;
    }
    // Busy or locked: the book is being written this moment; the next step tries again.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return;
    m_timer.stop();
    sqlite3_backup_finish(m_pBackup);
    m_pBackup = nullptr;
    QString error;
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(m_pTarget);
        error =
            QString::fromUtf8(code != SQLITE_OK ? sqlite3_errmsg(m_pTarget) : sqlite3_errstr(rc));
    }
    if (sqlite3_close(m_pTarget) != SQLITE_OK && error.isEmpty())
        error = QString::fromUtf8(sqlite3_errmsg(m_pTarget));
    m_pTarget = nullptr;
    sqlite3_close(m_pSource);
    m_pSource = nullptr;
    if (!error.isEmpty()) {
        finish(false, error);
        return;
    }
    // Marking, syncing and checking read or write every page of the copy: on a big book that
    // takes seconds, away from the window's thread. The connection (opened here, so that an
    // abandon can interrupt it) reads nothing before the thread uses it, and is the thread's
    // alone until it ends.
    if (sqlite3_open_v2(QFile::encodeName(m_strTemp).constData(), &m_pCheck, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK) {
        finish(false, QStringLiteral("备份文件校验失败"));
        return;
    }
    m_state = Checking;
    m_bCheckOk = false;
    sqlite3* check = m_pCheck;
    const QString temp = m_strTemp;
    m_pChecker = QThread::create([this, check, temp] {
        // The restore's own rule: a daily copy it would refuse is no copy.
        m_bCheckOk = CDataFileCopy::MakeSelfContained(temp) &&
                     CDataFileCopy::CheckBook(check, QString()) == CDataFileCopy::Valid;
    });
    connect(m_pChecker, &QThread::finished, this, &CSteppedCopy::checkDone, Qt::QueuedConnection);
    m_pChecker->start();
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

void CSteppedCopy::checkDone() {
    if (m_state != Checking || !m_pChecker || !m_pChecker->isFinished()) return;
    m_pChecker->wait();
    delete m_pChecker;
    m_pChecker = nullptr;
    sqlite3_close(m_pCheck);
    m_pCheck = nullptr;
    QString error;
    if (!m_bCheckOk)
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
    if (m_pChecker) {
        // The check stops at its next page; the thread then ends at once.
        sqlite3_interrupt(m_pCheck);
        m_pChecker->wait();
        delete m_pChecker;
        m_pChecker = nullptr;
    }
    release();
}

void CSteppedCopy::release() {
    m_timer.stop();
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
