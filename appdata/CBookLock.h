#pragma once

#include <QString>

#include "CPlatform.h"

// Another program's SQLite takes itself for the book's last user, folds the log into the file
// and deletes it with its index (and a program that opens the index first starts it over),
// unless a process that has the book open holds a shared lock on the file and one on the
// index's "dead man switch" byte. SQLite holds both as POSIX locks for as long as its
// connection is open; but Linux drops every POSIX lock a process holds on a file as soon as
// the process closes any descriptor of that file, whoever in the process closes it (a library
// that reads the file to learn its type, a file the owner chose to import). The book's log,
// with the latest saves in it, would then be deleted under the running program.
//
// This holds the same two locks a second time, as locks of open file descriptions of its own,
// which no close elsewhere drops and which SQLite's locks in every program honour: while they
// are held no other program gets the book's file to itself, exactly as while SQLite's own locks
// stand. Nothing more: every read, write and fold of the book goes on as before.
class CBookLock {
public:
    CBookLock() = default;
    CBookLock(const CBookLock&) = delete;
    CBookLock& operator=(const CBookLock&) = delete;
    ~CBookLock() { Release(); }

    // Takes the locks on dataFile, the file book on the write-ahead log that a connection of
    // the process has open, and on its log's index. false when a lock could not be taken (then
    // the process relies on SQLite's own locks alone). Never for a book on the rollback
    // journal: SQLite holds its lock only while it reads or writes, and a save needs the file
    // to itself for a moment, which a lock held here would refuse it.
    bool Take(const QString& dataFile, CFileId book);
    // Lets them go: called before the book's last connection of the process closes, which
    // needs the file to itself to fold the log and remove it.
    void Release();
    bool Held() const { return m_nHeld > 0; }

    // Where SQLite's own locks lie: a shared lock on the database file is a read lock on these
    // bytes, and the index's dead man switch is one byte.
    static constexpr qint64 SharedFirst = 0x40000000 + 2;
    static constexpr qint64 SharedSize = 510;
    static constexpr qint64 IndexDeadManSwitch = 128;

private:
    struct Lock {
        int fd = -1;
        qint64 start = 0;
        qint64 length = 0;
    };
    bool lock(const QString& file, const CFileId* expected, qint64 start, qint64 length);

    Lock m_locks[2];
    int m_nHeld = 0;
};
