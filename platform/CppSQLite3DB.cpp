/*
 * Wraps one SQLite connection. openWith closes any earlier connection, opens the file, records its
 * identity, and gives the connection a fresh statement cache, a rollback hook and the stored busy
 * timeout. It then reads the schema and closes again if that fails. SQL reaches SQLite through
 * compile, or through sqlite3_exec in execDML, and both refuse work once a transaction is lost.
 * compile takes a prepared statement from the cache before preparing one, and queries and
 * statements made here share that cache. The rollback hook, the m_bOwnRollback flag set by execDML
 * and the unit count from enterUnit/leaveUnit together decide when a transaction counts as lost.
 * Static helpers compare file identities and read the main file and the log through SQLite's own
 * handles.
 */
#include "CppSQLite3DB.h"

#include <QFile>

#include "CppSQLite3QueryState.h"
#include "CppSQLite3StatementCache.h"
#include "TqbNumber.h"

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB() { close(); }

// Closing first lets the object be reopened on another file; the old cache goes with the old
// connection.
void CppSQLite3DB::openWith(const QString& fileName, int flags, bool keepLog) {
    close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails; its message is more specific
        // than the generic text for rc, and the handle must still be closed (sqlite3_close_v2
        // accepts null).
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw CppSQLite3Exception(rc, msg);
    }
    m_pDB = db;
    // SQLite has the file open from here on: what the name names now is what it opened.
    m_fileId = CPlatform::FileIdOf(fileName);
    // Before the first read: a failure below closes the connection again.
    if (keepLog) setKeepLogOnClose(true);
    // A fresh cache per connection, since prepared statements belong to the connection that made
    // them.
    m_cache = std::make_shared<CppSQLite3StatementCache>();
    m_strFile = fileName;
    // Plain result codes only, so errorCode() compares directly against values like SQLITE_BUSY or
    // SQLITE_IOERR.
    sqlite3_extended_result_codes(m_pDB, 0);
    sqlite3_rollback_hook(m_pDB, &CppSQLite3DB::onRollback, this);
    // Applies the stored timeout, 3000 ms unless set earlier, because setBusyTimeout on a closed
    // object only stores it.
    setBusyTimeout(m_nBusyTimeoutMs);
    // Reading the schema proves the file is a database we can read; a foreign or damaged
    // file fails here, before any statement could write to it.
    try {
        execScalar(QStringLiteral("select count(*) from sqlite_master;"));
        // Triggers that keep something right must also see the rows a REPLACE deletes, which
        // SQLite passes them by otherwise.
        execDML(QStringLiteral("PRAGMA recursive_triggers = ON;"));
    } catch (...) {
        // Closing before rethrowing leaves isOpen() false and both identities invalid after a
        // refused file.
        close();
        throw;
    }
}

void CppSQLite3DB::open(const QString& fileName, bool keepLog) {
    openWith(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, keepLog);
}

void CppSQLite3DB::openReadOnly(const QString& fileName, bool oneThread) {
    // Without SQLITE_OPEN_CREATE a missing file fails in sqlite3_open_v2; keepLog stays false
    // here.
    openWith(fileName, SQLITE_OPEN_READONLY | (oneThread ? SQLITE_OPEN_NOMUTEX : 0));
}

void CppSQLite3DB::close() {
    if (m_pDB) {
        // Queries still alive keep their statements; SQLite frees the handle after them.
        m_cache->Close();
        m_cache.reset();
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
        // fileId() and logId() read invalid until the next open.
        m_fileId = {};
        m_logId = {};
    }
}

void CppSQLite3DB::checkDB() const {
    if (!m_pDB) throw CppSQLite3Exception(SQLITE_MISUSE, QStringLiteral("Database not open"));
}

// Reads the connection's latest error, so it must run right after the failing call, before another
// call on m_pDB replaces it.
void CppSQLite3DB::throwError(int rc) const {
    throw CppSQLite3Exception(rc, QString::fromUtf8(sqlite3_errmsg(m_pDB)));
}

bool CppSQLite3DB::tableExists(const QString& table) {
    // The name is bound, not spliced into the SQL; no row or a count of 0 reads as false.
    CppSQLite3Statement stmt = compileStatement(
        QStringLiteral("select count(*) from sqlite_master where type='table' and name=?;"));
    stmt.bind(1, table);
    CppSQLite3Query q = stmt.execQuery();
    const bool exists = !q.eof() && q.getIntField(0) > 0;
    q.finalize();
    return exists;
}

namespace {
// Leading space and case are ignored, so "  ROLLBACK TO sp" counts as a rollback and "release sp"
// does not.
bool IsRollback(const QString& sql) {
    return sql.trimmed().startsWith(QLatin1String("rollback"), Qt::CaseInsensitive);
}
}  // namespace

// SQLite calls this for every rollback, including those run through execDML; m_bOwnRollback tells
// the two apart.
void CppSQLite3DB::onRollback(void* self) {
    auto* db = static_cast<CppSQLite3DB*>(self);
    // A rollback nobody asked for, while a unit runs: SQLite gave the transaction up.
    if (!db->m_bOwnRollback && db->m_nUnits > 0) db->m_bTxLost = true;
}

void CppSQLite3DB::refuseWhenLost(const QString& sql) const {
    // Checked before any text reaches SQLite, in execDML and compile alike; rollbacks pass so the
    // units can still end.
    if (m_bTxLost && !IsRollback(sql))
        throw CppSQLite3Exception(SQLITE_ABORT,
                                  QStringLiteral("事务已被数据库回滚，本次操作未保存"));
}

void CppSQLite3DB::enterUnit() { ++m_nUnits; }

void CppSQLite3DB::leaveUnit() {
    // Clamped at zero. The lost flag clears only when the outermost unit ends: with two enters, a
    // lost transaction and one leave, statements stay refused until the second leave.
    if (m_nUnits > 0) --m_nUnits;
    if (m_nUnits == 0) m_bTxLost = false;
}

int CppSQLite3DB::execDML(const QString& sql) {
    checkDB();
    refuseWhenLost(sql);
    char* err = nullptr;
    const bool own = IsRollback(sql);
    // Marks this rollback as the object's own for the length of sqlite3_exec, so the hook it fires
    // leaves m_bTxLost alone; the flag is cleared again before any throw.
    if (own) m_bOwnRollback = true;
    const QByteArray text = sql.toUtf8();
    // sqlite3_exec steps statements itself and bypasses CppSQLite3Step, so the vector state is
    // cleaned here.
    CppSQLite3CleanVectorState();
    const int rc = sqlite3_exec(m_pDB, text.constData(), nullptr, nullptr, &err);
    if (own) m_bOwnRollback = false;
    if (rc != SQLITE_OK) {
        // The message sqlite3_exec allocated wins over the generic text for rc and is freed before
        // the throw.
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw CppSQLite3Exception(rc, msg);
    }
    return 0;
}

sqlite3_stmt* CppSQLite3DB::compile(const QString& sql) {
    checkDB();
    refuseWhenLost(sql);
    const QByteArray utf8 = sql.toUtf8();
    // Keyed by the exact UTF-8 text: the same SQL with different spacing prepares a new statement.
    if (sqlite3_stmt* kept = m_cache->Take(utf8)) return kept;
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement in sql is prepared; no tail pointer is asked for, so any text after
    // it is ignored.
    const int rc = sqlite3_prepare_v2(m_pDB, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) throwError(rc);
    // Blank or comment-only text prepares to SQLITE_OK with a null statement, refused here.
    if (!stmt) throw CppSQLite3Exception(SQLITE_ERROR, QStringLiteral("Empty statement"));
    return stmt;
}

CppSQLite3Query CppSQLite3DB::execQuery(const QString& sql) {
    auto state = std::make_shared<CppSQLite3Query::State>();
    state->db = m_pDB;
    state->stmt = compile(sql);
    state->cache = m_cache;
    // The first step runs now, so the query returned sits on its first row, or is eof on
    // SQLITE_DONE.
    const int rc = CppSQLite3Step(state->stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        state->eof = (rc == SQLITE_DONE);
        return CppSQLite3Query(state);
    }
    // The message is taken before release, which hands the statement to the cache or finalizes it.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(m_pDB));
    state->release();
    throw CppSQLite3Exception(rc, msg);
}

int CppSQLite3DB::execScalar(const QString& sql) {
    CppSQLite3Query q = execQuery(sql);
    if (q.eof() || q.numFields() < 1) return 0;
    // The field is read as text and parsed, e.g. count(*) of 42 gives "42" and then 42.
    return TqbNumber::leadingInt(q.getStringField(0));
}

QString CppSQLite3DB::execScalarStr(const QString& sql) {
    CppSQLite3Query q = execQuery(sql);
    if (q.eof() || q.numFields() < 1) return {};
    return q.getStringField(0);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const QString& sql) {
    return CppSQLite3Statement(m_pDB, compile(sql), m_cache);
}

qint64 CppSQLite3DB::lastRowId() const {
    checkDB();
    return sqlite3_last_insert_rowid(m_pDB);
}

int CppSQLite3DB::changes() const {
    checkDB();
    return sqlite3_changes(m_pDB);
}

bool CppSQLite3DB::isAutoCommit() const {
    checkDB();
    return sqlite3_get_autocommit(m_pDB) != 0;
}

bool CppSQLite3DB::isReadOnly() const {
    checkDB();
    // sqlite3_db_readonly gives 1 for read-only, 0 for writable, -1 for an unknown name; only 1
    // counts.
    return sqlite3_db_readonly(m_pDB, "main") == 1;
}

void CppSQLite3DB::setKeepLogOnClose(bool keep) {
    checkDB();
    sqlite3_db_config(m_pDB, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

void CppSQLite3DB::noteLogId() {
    checkDB();
    m_logId = execScalarStr(QStringLiteral("PRAGMA journal_mode;")) == QLatin1String("wal")
                  ? CPlatform::FileIdOf(m_strFile + QStringLiteral("-wal"))
                  : CFileId{};
}

bool CppSQLite3DB::StillNames(const QString& fileName, CFileId file, CFileId log) {
    // A file put in its place since has another identity and fails here.
    if (CPlatform::FileIdOf(fileName) != file) return false;
    // A log deleted from beside the book is one too: the saves since the last fold are then
    // only in the file the connection still has open, and go with the process, and another
    // connection would open a new, empty log by the name.
    return !log.IsValid() || CPlatform::FileIdOf(fileName + QStringLiteral("-wal")) == log;
}

QByteArray CppSQLite3DB::ReadFileHead(sqlite3* db, int bytes) {
    sqlite3_file* file = nullptr;
    // SQLITE_FCNTL_FILE_POINTER yields SQLite's own sqlite3_file for the main database; null
    // pMethods means it is not open.
    if (!db || bytes <= 0 ||
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return {};
    QByteArray head(bytes, '\0');
    // A file shorter than asked for reads as far as it goes, the rest zeroes.
    const int rc = file->pMethods->xRead(file, head.data(), bytes, 0);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return {};
    return head;
}

std::optional<QByteArray> CppSQLite3DB::ReadLogAt(sqlite3* db, qint64 offset, int bytes) {
    sqlite3_file* file = nullptr;
    if (!db || bytes <= 0 || offset < 0 ||
        sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods)
        return QByteArray();
    QByteArray read(bytes, '\0');
    const int rc = file->pMethods->xRead(file, read.data(), bytes, offset);
    // Empty for bytes past the end and nullopt for a failed read, so callers can tell a short log
    // from an I/O error.
    if (rc == SQLITE_IOERR_SHORT_READ) return QByteArray();
    if (rc != SQLITE_OK) return std::nullopt;
    return read;
}

bool CppSQLite3DB::checkpoint(int mode) {
    checkDB();
    // A refusing guard ends the call with no checkpoint and no call to m_fnWrote.
    if (m_fnMayWrite && !m_fnMayWrite(m_pDB)) return false;
    const int rc = sqlite3_wal_checkpoint_v2(m_pDB, "main", mode, nullptr, nullptr);
    // Runs after every attempted checkpoint, whatever rc was.
    if (m_fnWrote) m_fnWrote(m_pDB);
    return rc == SQLITE_OK;
}

void CppSQLite3DB::setBusyTimeout(int ms) {
    m_nBusyTimeoutMs = ms;
    // Stored even when closed; openWith applies it to each new connection.
    if (m_pDB) sqlite3_busy_timeout(m_pDB, ms);
}

void CppSQLite3DB::backupTo(const QString& fileName) {
    checkDB();
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &dest,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(dest);
        throw CppSQLite3Exception(rc, msg);
    }
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", m_pDB, "main");
    if (!backup) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        rc = sqlite3_errcode(dest);
        sqlite3_close_v2(dest);
        throw CppSQLite3Exception(rc, msg);
    }
    // -1 copies every page in one step; only SQLITE_DONE counts as success.
    rc = sqlite3_backup_step(backup, -1);
    // Finishing before the check frees the backup on every path, and finish leaves any backup
    // error on dest, where the message is read.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close_v2(dest);
        throw CppSQLite3Exception(rc, msg.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : msg);
    }
    // Closing dest can fail too, and that failure is thrown as well.
    rc = sqlite3_close_v2(dest);
    if (rc != SQLITE_OK) throw CppSQLite3Exception(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}
