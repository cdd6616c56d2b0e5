#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "CPlatform.h"
#include "PlatformGlobal.h"

#include "CppSQLite3Exception.h"
#include "CppSQLite3Query.h"
#include "CppSQLite3Statement.h"

struct sqlite3;
class CppSQLite3StatementCache;

// An open SQLite database. Every failure is thrown as CppSQLite3Exception.
class TQBPLATFORM_EXPORT CppSQLite3DB {
public:
    CppSQLite3DB();
    ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens (creating when missing) and checks that the file is a readable database, so a
    // damaged or foreign file is refused here, before anything writes to it. With keepLog
    // closing the connection leaves the file and its write-ahead log as they are (see
    // setKeepLogOnClose), from the first read on.
    void open(const QString& fileName, bool keepLog = false);
    // Opens an existing file without the right to write; never creates one. With oneThread
    // the connection is used by one thread only and takes no locks of its own.
    void openReadOnly(const QString& fileName, bool oneThread = false);
    void close();
    bool isOpen() const { return m_pDB != nullptr; }
    QString fileName() const { return m_strFile; }
    // The file this connection opened, as the file name named it when it did: a file put in
    // its place since has another identity.
    CFileId fileId() const { return m_fileId; }
    // The write-ahead log this connection uses, as its name named it when noteLogId ran;
    // invalid without one. SQLite opens the log by its name at the first read and keeps it
    // open: a log put in its place since has another identity.
    CFileId logId() const { return m_logId; }
    // Notes which file is the connection's log, once it has read the file (or set it to the
    // write-ahead log).
    void noteLogId();
    // Whether the name still names the file that a connection opened, and the log it noted
    // (if any) still lies beside it. Another connection opened by that name may then be
    // taken for one on the same book once it has read it, and not before: it opens the log
    // at its first read.
    static bool StillNames(const QString& fileName, CFileId file, CFileId log);
    // The first bytes of the main file that the connection db has open, read through SQLite's
    // own handle on it; empty when they cannot be read. Opening the file again by its name and
    // closing that descriptor would drop every lock the process holds on the file (POSIX
    // locks belong to the process, and any close lets go of them), and another program that
    // then closes the book would take itself for its last user and fold and delete the log.
    static QByteArray ReadFileHead(sqlite3* db, int bytes);
    // bytes bytes at offset of the write-ahead log that the connection db has open, read
    // through SQLite's own handle on it, as ReadFileHead reads the main file; empty when the
    // connection has no log open or the log ends before them, nothing when the read failed.
    // For a book kept on the rollback journal it reads that journal while one is open (in a
    // transaction, or always with the exclusive locking mode): callers there look for the
    // log's magic number or read only outside a transaction.
    static std::optional<QByteArray> ReadLogAt(sqlite3* db, qint64 offset, int bytes);

    bool tableExists(const QString& table);
    // Runs one or more statements that return no rows; 0 when they ran.
    int execDML(const QString& sql);
    CppSQLite3Query execQuery(const QString& sql);
    // First column of the first row: as an int read from its leading digits ("0.5" gives 0),
    // or as text. A query with no row gives 0 or the empty text.
    int execScalar(const QString& sql);
    QString execScalarStr(const QString& sql);
    CppSQLite3Statement compileStatement(const QString& sql);

    qint64 lastRowId() const;
    int changes() const;        // rows changed by the last statement
    bool isAutoCommit() const;  // true when no transaction is open
    bool isReadOnly() const;    // true when SQLite could open the file only for reading
    // On: the last connection to close folds nothing of the write-ahead log into the file and
    // deletes no log, as SQLite otherwise does. For a file not yet known to be the one meant,
    // and for a second connection that must never be the one to end the log.
    void setKeepLogOnClose(bool keep);
    void setBusyTimeout(int ms);
    // Folds the write-ahead log into the file (SQLITE_CHECKPOINT_PASSIVE .. _TRUNCATE). With a
    // guard set, only when its check allows a write into the file now, and it is told once
    // the write is done. false when the guard refused or SQLite failed.
    // The guard is given the connection that writes, to read the file through.
    bool checkpoint(int mode);
    void setCheckpointGuard(std::function<bool(sqlite3*)> mayWrite,
                            std::function<void(sqlite3*)> wrote) {
        m_fnMayWrite = std::move(mayWrite);
        m_fnWrote = std::move(wrote);
    }
    // Copies the whole database into another file through SQLite's online backup.
    void backupTo(const QString& fileName);
    sqlite3* handle() const { return m_pDB; }

    // Units of work (a transaction, a savepoint) say where they begin and end. When SQLite
    // rolls the whole transaction back by itself (an I/O error, a full disk), every statement
    // but a rollback is refused until the outermost unit has ended: what the units would
    // still write would land outside any transaction and keep part of a unit reported lost.
    void enterUnit();
    void leaveUnit();
    bool transactionLost() const { return m_bTxLost; }

private:
    static void onRollback(void* self);
    void refuseWhenLost(const QString& sql) const;
    void checkDB() const;
    [[noreturn]] void throwError(int rc) const;
    sqlite3_stmt* compile(const QString& sql);
    void openWith(const QString& fileName, int flags, bool keepLog = false);
    sqlite3* m_pDB = nullptr;
    // The statements that have run, to run again (see CppSQLite3StatementCache).
    std::shared_ptr<CppSQLite3StatementCache> m_cache;
    QString m_strFile;
    CFileId m_fileId;
    CFileId m_logId;
    std::function<bool(sqlite3*)> m_fnMayWrite;
    std::function<void(sqlite3*)> m_fnWrote;
    int m_nBusyTimeoutMs = 3000;
    int m_nUnits = 0;
    bool m_bTxLost = false;
    bool m_bOwnRollback = false;
};
