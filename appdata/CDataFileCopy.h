#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>

class CppSQLite3DB;
struct sqlite3;

// Copies of the business database that never leave a file half-written: a copy is made into a
// temporary file beside its target and renamed over it only when complete, and a file is
// accepted as a backup of this program only after it has been checked as a whole.
class CDataFileCopy {
public:
    // What a check of a file found.
    enum Verdict {
        Valid = 0,
        NotBackup,     // no SQLite file, damaged, or without the program's tables or rows
        ForeignFile,   // a database of the right shape whose identifier lacks the marker
        NewerVersion,  // made by a newer version of the program than the one running
        Unreadable     // the disk or the system failed while reading it: nothing is known
    };

    // The marker that every installation identifier of this program carries.
    static QString InstallationMarker() { return QStringLiteral("TQB"); }

    // Copies the open database into target through SQLite's online backup (consistent while
    // the database stays open, a busy source retried briefly), by way of a temporary file in
    // target's folder that must pass CheckBook (the restore's own rule) before it replaces
    // target in one rename. false with the reason in error; target is then as it was and no
    // temporary file is left.
    // With a deadline, a copy that would surely not be done by then is not begun (judged by
    // the book's size against BytesPerMsAtLeast), and one still running when it comes is
    // given up.
    static bool Backup(CppSQLite3DB& db, const QString& target, QString* error = nullptr,
                       QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // What a copy with its check and its sync takes at the least on the computers the program
    // runs on: bytes of the book per millisecond.
    static constexpr qint64 BytesPerMsAtLeast = 64 * 1024;

    // Checks a file without changing it by CheckBook.
    static Verdict VerifyBackupFile(const QString& path, const QString& programVersion,
                                    QString* error = nullptr);
    // The one rule by which a file is a book of this program, for every copy the program
    // makes and for every file it takes back: it reads as SQLite, "quick_check" passes,
    // SystemInfo has a row with Version and SysGUID, the start would take it as its own book
    // (CBookSchema::IsOwnBook), and its version is not newer than programVersion (no version
    // check when empty). db is an open connection on the file.
    static Verdict CheckBook(sqlite3* db, const QString& programVersion, QString* error = nullptr);

    // Copies source byte for byte into a new temporary file in folder (named after prefix);
    // its path, or empty with the reason in error.
    static QString CopyToTemp(const QString& source, const QString& folder, const QString& prefix,
                              QString* error = nullptr);
    // Whether a write-ahead log with content lies beside source: then the file alone is an
    // older state of the book.
    static bool HasLogBeside(const QString& source);
    // Copies the book at source, with what its write-ahead log holds, through SQLite into a new
    // temporary file in folder; source, its log and its folder's other files are not written
    // (SQLite may add the log's index file beside them). Its path, or empty with the reason.
    static QString CopyBookToTemp(const QString& source, const QString& folder,
                                  const QString& prefix, QString* error = nullptr);

    // Renames from over to in one step (the old to is gone only when from took its place).
    static bool ReplaceFile(const QString& from, const QString& to, QString* error = nullptr);
    // Renames from to the name to only when nothing is there, and syncs the folder, so that the
    // new name lasts through a power cut. false with the reason (EEXIST when to exists).
    static bool PublishNew(const QString& from, const QString& to, QString* error = nullptr,
                           int* code = nullptr);

    // Writes the book that db holds into a new file at target through db's own connection,
    // never by the file's name (which may name another file by now): synced, checked by
    // CheckBook, and put under its name only when nothing is there. A copy the check finds
    // damaged (the book the program holds was, as a bad sector leaves one) is the most there
    // is of the book and is kept all the same, under damagedTarget, with what the check found
    // in *damage. false with the reason when no copy could be written (and code EEXIST when
    // the name was taken); no temporary file is left. The copy is made in a work folder
    // (CWorkFolder) in target's folder: one cut short by the end of the process is removed
    // by the next start. progress, when given, is told how far the copy and its check have got
    // (done of total) from time to time, and done == total once at the end.
    static bool KeepBook(CppSQLite3DB& db, const QString& target, const QString& damagedTarget,
                         QString* error = nullptr, int* code = nullptr, QString* damage = nullptr,
                         const std::function<void(qint64 done, qint64 total)>& progress = {});
    // Copies the file at source byte for byte into a new file at target, synced and put under
    // its name only when nothing is there. false with the reason, as KeepBook, and made the
    // same way.
    static bool KeepFile(const QString& source, const QString& target, QString* error = nullptr,
                         int* code = nullptr);

    // A copy of a book in write-ahead-log mode says so in its header, and SQLite would then
    // open a "-wal" file beside the copy. Marks a closed copy (nothing beside it) as a file of
    // the rollback journal, so that it stays one self-contained file wherever it is opened;
    // and syncs it.
    static bool MakeSelfContained(const QString& file, QString* error = nullptr);

    // Puts from in the place of the closed book at dataFile. The book's write-ahead log and
    // journal go first: left beside the new file, SQLite would replay them into it. A dataFile
    // that is a link stays one: the file it names is replaced; the file keeps its mode. from
    // must lie in the folder of RealFile(dataFile).
    static bool ReplaceBook(const QString& from, const QString& dataFile, QString* error = nullptr);
    // The file a path names, through a symbolic link (also one whose file is not there yet);
    // the path itself when it is no link.
    static QString RealFile(const QString& path);

    // A read-only connection of its own on db's file through the same file system layer, for
    // a copy to read from; nullptr when db is closed or has a transaction open.
    static sqlite3* OpenReader(CppSQLite3DB& db);
    // A new empty file in folder, named after prefix, that stays; empty path on failure.
    static QString NewTempFile(const QString& folder, const QString& prefix,
                               QString* error = nullptr);

    // Removes from folder the temporary files that copies named after prefix (the same name
    // with any other date or time in it) left when they were cut short: the process ended
    // during the copy. A file changed in the last minute may be a running copy's: it stays, as
    // does every file of another name. The names removed. Every new temporary file of a copy
    // does this first.
    static QStringList RemoveLeftoverTemps(const QString& folder, const QString& prefix);

    // Both paths name the same file (links, second names and relative parts resolved).
    static bool SameFile(const QString& a, const QString& b);
    // path names the book at dataFile or one of the files SQLite keeps beside it (its log, the
    // log's index, its journal).
    static bool IsFileOfBook(const QString& path, const QString& dataFile);
};
