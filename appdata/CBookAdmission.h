#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "CppSQLite3DB.h"

// Decides whether the program may work on data.info and web.info, and sets them up for the
// work once it may. Until a file has passed every check nothing is written to it or to the
// logs beside it: a start it refuses leaves every file as it found it.
class CBookAdmission {
public:
    // programFolder with its trailing '/'.
    CBookAdmission(const QString& programFolder, const QString& programVersion);

    void SetProgramVersion(const QString& version) { m_strProgramVersion = version; }
    // See CAppDatabase::SetCleanCloseStamp.
    void SetCleanCloseStamp(const QString& stamp) { m_strCleanStamp = stamp; }

    // Checks both files and opens book on data.info and usage on web.info for the program's
    // work. A file that cannot be used (unreadable, locked, read-only, not a book, another
    // book's log beside it) is left exactly as it was: false, with a message for the user
    // naming the file in error, and both closed.
    bool Admit(CppSQLite3DB& book, CppSQLite3DB& usage, QString* error);

    // The size and last change of a file as one text; empty when there is no such file.
    static QString FileStamp(const QString& file);
    // The newest daily copy in Backup/Auto of the program folder; empty when there is none.
    static QString NewestAutoBackup(const QString& programFolder);
    // The newest book the program kept in a file of its own in the program folder once
    // data.info was no longer its book (data-保存于<date>-<time>….info): by the time its name
    // gives, then by the file's time. Empty when there is none.
    static QString NewestKeptBook(const QString& programFolder);
    // The log and its index beside the file at real that are there, each quoted for a message.
    static QStringList QuotedLogsBeside(const QString& real);
    // Whether the write-ahead log beside the file at real may have been written on it; false
    // when its pages show that it was written on another file (a copy put back from an earlier
    // day beside the log of the book it replaced). A log SQLite would read nothing from fits.
    static bool LogFitsBook(const QString& real);
    // The marks (CLogFold::markRound) that the copies of the first page in the write-ahead log
    // of the connection db carry, up to the log's last commit: what a fold may put into the
    // file. Read through SQLite's own handle on the log.
    static QList<quint32> LogMarks(sqlite3* db);

    // Told how far a check that reads every page of data.info has got (pages read, pages in
    // all), from time to time while it runs and once when it ends: one that takes longer than
    // a moment (after a crash, on a large book) can show its progress.
    void SetCheckProgress(std::function<void(qint64 done, qint64 total)> progress) {
        m_fnProgress = std::move(progress);
    }

private:
    QString DataFile() const { return m_strFolder + QStringLiteral("data.info"); }
    QString WebFile() const { return m_strFolder + QStringLiteral("web.info"); }
    // A zero-byte or missing data.info beside daily copies, or beside a log that holds saves,
    // is a book that was lost, not a new one: opening it would make an empty book (SQLite
    // deletes the logs of a file without pages) whose copies then replace the real ones. The
    // message names it, the logs kept beside it and the newest copy, and how to put the copy
    // back; empty when the file may be opened (or made).
    QString LostBookBesideCopies() const;
    // A write-ahead log that lies beside a data.info it was not written on (a copy put back
    // by hand while the lost book's log stayed): opened, SQLite would play it into the copy.
    // The message names both; empty when there is no such log.
    QString LogOfAnotherBook() const;
    // The logs beside a book's real file: every one there as shown to the user, and a line
    // for each that holds part of the book.
    static void LogsBeside(const QString& real, QStringList* beside, QStringList* kept);
    // The message for a file that is damaged or not a book: beside a log that holds saves, it
    // says that the log is kept and how to get the book back without losing them.
    QString DamagedBookText(const QString& file) const;
    // For a data.info that cannot be used while a book the program kept lies in the program
    // folder: names that book, says what it holds and how to take it back once book (the file
    // at data.info, empty when there is none) and logs (its logs, quoted) are moved aside.
    static QString KeptBookText(const QString& keptBook, const QString& book,
                                const QStringList& logs);
    // KeptBookText for the newest kept book and the files beside data.info, followed by the
    // words that lead on to the other ways back; empty when no kept book lies there.
    QString KeptBookFirst() const;
    // Opens one file and checks that the program can work on it. Nothing is written to it or
    // its logs meanwhile, and closing it leaves them as they were until acceptOne.
    bool checkOne(CppSQLite3DB& db, const QString& file, QString* error);
    // The checks of checkOne that do not open the file itself: whether it may be written, and,
    // beside a rollback journal a crash left (onCopy), the checks on a copy.
    bool precheck(const QString& file, QString* error, bool* onCopy = nullptr);
    // Sets a checked file up for the program's work (its journal, its syncs, its cache).
    bool acceptOne(CppSQLite3DB& db, const QString& file, QString* error);
    // The checks of checkOne, on the file at path (shown and judged as file), leaving db open
    // on it when it passes them, with the log still kept on close.
    bool inspect(CppSQLite3DB& db, const QString& path, const QString& file, QString* error);
    // The checks on a copy of the file and its logs, made in the program folder: a rollback
    // journal left beside it is played back into the copy, not into the file.
    bool inspectCopy(const QString& file, const QString& real, QString* error);
    // Removes the work folders (CWorkFolder) that starts cut short during their check, or runs
    // cut short while they kept the book, left in the program folder: those that hold nothing
    // but copies of the book bookName names, kept books and their journals. Also the temporary
    // files that keeps of earlier versions left beside the book.
    void removeLeftoverChecks(const QString& bookName) const;
    // Removes the files a check made (a book's log and its index, a new book) that are still
    // empty.
    static void removeMade(const QStringList& made);
    // Reads every page of the file db has open (with the log and journal beside it), telling
    // the progress when told; throws what it finds damaged.
    void fullCheck(CppSQLite3DB& db, qint64 pages, bool told);
    // The bytes this process has read from files so far.
    static qint64 ProcessBytesRead();

    QString m_strFolder;
    QString m_strProgramVersion;
    QString m_strCleanStamp;
    // What the checks of a start made beside the files that passed them, for a start refused
    // later to remove again.
    QStringList m_madeByCheck;
    // The book with the journal a crash left passed the checks on a copy: the file itself,
    // once SQLite has played the journal back into it, is not read page by page again.
    bool m_bCopyPassed = false;
    std::function<void(qint64, qint64)> m_fnProgress;
};
