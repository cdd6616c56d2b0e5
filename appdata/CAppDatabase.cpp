#include "CAppDatabase.h"

#include <QTimer>

#include <sqlite3.h>

#include "CBookSchema.h"
#include "CPlatform.h"
#include "CProductBLL.h"
#include "CSysBLL.h"
#include "CUpdateScripts.h"
#include "CZazizIva.h"

namespace {
QString withSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}
}  // namespace

CAppDatabase::CAppDatabase(const QString& programFolder)
    : m_strFolder(withSlash(programFolder)),
      m_strProgramVersion(CPlatform::BuildVersion()),
      m_admission(m_strFolder, m_strProgramVersion),
      m_watch(m_db, DataFile()),
      m_fold(m_db, m_watch) {
    // A few product-years per save, summed again in a moment the user does not wait on; a
    // failure leaves them noted for the next view, and more than a few are the thread's.
    m_fold.SetBeforeIdleFold([this] {
        if (!CProductBLL::FreshYearSums(m_db) && m_bYearSumsStarted) StartYearSums();
    });
    // The sums' thread folds what it wrote as the program's own writes.
    m_yearSums.SetWriteGuard([this](sqlite3* writer) { return m_watch.BeginOwnWrite(writer); },
                             [this](sqlite3* writer) { m_watch.EndOwnWrite(writer); });
    m_watch.SetReplacedHandler([this] { onReplaced(); });
}

void CAppDatabase::onReplaced() {
    // A save under way when the book was found replaced is refused at its commit: the book is
    // kept once it has ended.
    if (m_db.isOpen() && !m_db.isAutoCommit()) {
        QTimer::singleShot(100, &m_context, [this] { onReplaced(); });
        return;
    }
    KeepHeldBook();
    if (m_fnReplaced) m_fnReplaced();
}

bool CAppDatabase::KeepHeldBook() {
    // Neither the sums' thread nor a fold reads or writes beside the copy.
    StopYearSums();
    m_fold.Stop();
    return m_watch.KeepHeldBook();
}

CAppDatabase::~CAppDatabase() { CloseDatabase(); }

void CAppDatabase::SetProgramVersion(const QString& version) {
    m_strProgramVersion = version;
    m_admission.SetProgramVersion(version);
}

void CAppDatabase::StartYearSums() {
    if (!m_db.isOpen()) return;
    m_bYearSumsStarted = true;
    m_yearSums.Start(m_db.fileName(), m_db.fileId(), m_db.logId());
}

void CAppDatabase::StopYearSums() {
    m_bYearSumsStarted = false;
    m_yearSums.Stop();
}

void CAppDatabase::CloseDatabase() {
    // The thread's connection goes before the book is closed (or replaced, by a restore).
    StopYearSums();
    // The book's own connection is the last to close, so that it folds the log and removes it.
    m_fold.Stop();
    if (m_db.isOpen() && (m_watch.Replaced() || !m_watch.BookInPlace())) {
        // What a save left open is not the book's: the copy of the book reads what is.
        if (!m_db.isAutoCommit())
            sqlite3_exec(m_db.handle(), "rollback;", nullptr, nullptr, nullptr);
        m_watch.BeforeClose();
    }
    // The book's last connection folds the log and removes it only with the file to itself.
    m_lock.Release();
    m_db.close();
    m_dbWeb.close();
    m_watch.Closed();
}

bool CAppDatabase::OpenDatabase(QString* error) {
    CloseDatabase();
    if (!m_admission.Admit(m_db, m_dbWeb, error)) return false;
    m_fold.Attach();
    m_watch.Opened();
    // SQLite's own locks on the book stand only until something in the process closes a
    // descriptor of its files: the same locks are held once more where no close reaches them.
    // A book kept on the rollback journal has none that last between saves, and each save
    // needs the file to itself: held for it, they would refuse every save of every program.
    if (m_db.logId().IsValid()) m_lock.Take(m_db.fileName(), m_db.fileId());
    // A new installation has no SystemInfo yet, and a profile table without its row lost
    // nothing a script could bring up to date: the tables about to be made are the current
    // ones, and the row comes back with the program's version.
    try {
        if (m_db.tableExists(QStringLiteral("SystemInfo")) &&
            m_db.execScalar(QStringLiteral("select count(*) from SystemInfo;")) > 0) {
            CSysBLL sys;
            const QString stored = sys.GetAppVersion(m_db);
            if (CUpdateScripts::CompareVersion(m_strProgramVersion + QStringLiteral(".0"),
                                               stored + QStringLiteral(".0")) > 0 &&
                !RunUpdateScripts(stored, error)) {
                CloseDatabase();
                return false;
            }
        }
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(
            QStringLiteral("CAppDatabase::OpenDatabase UpdateError %1").arg(e.errorMessage()),
            CZazizIva::enLogLevel1, true);
        if (error)
            *error = QStringLiteral("数据升级失败：%1\r\n数据保持原样，请稍后重新启动本程序。")
                         .arg(e.errorMessage());
        CloseDatabase();
        return false;
    }
    return true;
}

bool CAppDatabase::CreateTable(QString* error) {
    if (!CBookSchema::CreateTables(m_db, m_dbWeb, m_strProgramVersion, error)) return false;
    // With the open's other writes: whether today's copy still holds the book is asked before
    // them, while the log is still empty.
    m_fold.MarkOpen();
    return true;
}

bool CAppDatabase::RunUpdateScripts(const QString& storedVersion, QString* error) {
    return CUpdateScripts::RunUpdateScripts(m_db, m_strFolder, storedVersion, m_strProgramVersion,
                                            error);
}

bool CAppDatabase::ExecSrciptFile(const QString& path, QString* reason) {
    return CUpdateScripts::ExecSrciptFile(m_db, path, reason);
}
