#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "CYearSumsWorker.h"
#include "CppSQLite3DB.h"

struct sqlite3;

// The program's two databases: data.info (business data, users, settings) and web.info
// (feature-use counters), opened in the program folder, brought up to date by the versioned
// update scripts and given every missing table with its seed rows. The main window owns one
// and lends both handles to every page.
class CAppDatabase {
public:
    explicit CAppDatabase(const QString& programFolder);
    ~CAppDatabase();
    CAppDatabase(const CAppDatabase&) = delete;
    CAppDatabase& operator=(const CAppDatabase&) = delete;

    CppSQLite3DB m_db;     // data.info
    CppSQLite3DB m_dbWeb;  // web.info

    // Opens both files and runs the update scripts that are due. A file that cannot be used
    // (unreadable, locked, read-only, not a database) is left exactly as it was: false, with
    // a message for the user naming the file in error.
    bool OpenDatabase(QString* error = nullptr);
    // Creates every missing table with its seed rows, in one transaction per database; on
    // any failure both are rolled back (the next start tries again) and false is returned.
    bool CreateTable(QString* error = nullptr);
    void CloseDatabase();

    // The size and last change of a file as one text; empty when there is no such file.
    static QString FileStamp(const QString& file);
    // The stamp data.info had when the program last closed it cleanly. A data file that still
    // has it is as the program left it, and the next OpenDatabase skips reading it page by
    // page (that check is for a file a crash, a copy or another program may have damaged).
    // Good for one OpenDatabase: a reopen in the same run checks again.
    void SetCleanCloseStamp(const QString& stamp) { m_strCleanStamp = stamp; }

    // Runs every update script newer than the stored version and not newer than the program,
    // oldest first, each in its own transaction that also stores the script's version, then
    // stores the program's version. A statement that fails or may not run is logged and
    // skipped; the script goes on. False, with a message for the user, only when the file
    // could not take a script's work (disk full, locked, damaged): that script is rolled
    // back, the stored version stays at the last script done and the next start goes on.
    bool RunUpdateScripts(const QString& storedVersion, QString* error = nullptr);
    // Runs the statements of one script on the business database inside the runner's
    // transaction, the ones that drop, rename or rebuild the book's tables included. A line
    // that cannot be decoded is skipped; a statement that fails is logged
    // ("CZelMainDlg::ExecSrciptFile SQLError %s") and skipped, and so is one that would end
    // the runner's transaction, attach or detach a file, set a pragma or load an extension.
    // A file that cannot be read, or is cut short, is logged and runs nothing. False, with
    // the reason, only when the file failed under the work (see RunUpdateScripts); the runner
    // rolls back then.
    bool ExecSrciptFile(const QString& path, QString* reason = nullptr);
    // The statements of one decoded script line, each ending with ";", split where SQLite
    // sees a statement end (never at a ";" inside quotes). A last piece without ";" gets one.
    static QStringList SplitStatements(const QString& text);

    // 1 when the first version is newer, -1 older, 0 equal, -99 for a text under 3 characters.
    static int CompareVersion(const QString& first, const QString& second);
    // Whether a book that stores bookVersion was made by a program newer than programVersion.
    // Such a book may hold what this program does not know: it is neither opened for work nor
    // taken back from a copy. False when either version is unknown (empty).
    static bool IsNewerBook(const QString& bookVersion, const QString& programVersion);
    static QString NormalizeScriptName(const QString& name);
    static int CompareScriptVersion(const QString& x, const QString& y);
    static void InsertScriptSorted(QStringList& sorted, const QString& name);
    static void SortScriptNames(const QStringList& found, QStringList& sorted);
    // The text of one line of a script: Base64 of code-page-936 text. Empty and ok false
    // when the line is not clean Base64 or not valid code-page-936 text.
    static QString DecodeScriptLine(const QString& line, bool* ok);

    // The business tables this program creates, and the "Table.column" pairs of those that the
    // file holds whose columns it lacks (a file of another program, or one a script damaged).
    static QStringList ProgramTables();
    static QStringList MissingColumns(CppSQLite3DB& db);
    static QStringList MissingColumns(sqlite3* db);
    // Whether the file is a book of this program: one without any table yet (a first start
    // fills it), or one holding at least one table of ours with all its columns (an older
    // book that lacks newer tables or columns is still ours).
    static bool IsOwnBook(CppSQLite3DB& db);
    static bool IsOwnBook(sqlite3* db);
    // The newest daily copy in Backup/Auto of the program folder; empty when there is none.
    static QString NewestAutoBackup(const QString& programFolder);

    QString ProgramFolder() const { return m_strFolder; }
    QString DataFile() const { return m_strFolder + QStringLiteral("data.info"); }
    QString WebFile() const { return m_strFolder + QStringLiteral("web.info"); }
    // The running program's four-part version (tests may set another).
    QString ProgramVersion() const { return m_strProgramVersion; }
    void SetProgramVersion(const QString& version) { m_strProgramVersion = version; }

    // Pages in data.info's write-ahead log after which a commit has them folded into the file
    // at once; below it they are folded in when the program has been idle for IdleCheckpointMs.
    // Folding writes and syncs the book, on a thread of its own: with other writes under way
    // (the day's copy) a sync can wait on the disk for a good part of a second.
    // The same pause brings the book's sums per product and year up to date with the saves
    // before it, so that a long view seldom has to.
    enum { CheckpointPages = 20000, IdleCheckpointMs = 1500 };

    // The check and the build of the book's sums per product and year, on a thread of their
    // own (CYearSumsWorker); the main window starts them once it has painted itself. From then
    // on, until the book is closed, the pause after a save also starts them again when more
    // years are noted than the pause sums itself. Closing the book stops them first.
    void StartYearSums();
    void StopYearSums();
    CYearSumsWorker& YearSumsWorker() { return m_yearSums; }

    // Whether data.info still names the file the book's connection has open. A file put in its
    // place while the program runs (a copy taken back by hand, a sync tool, a copy from another
    // PC) is not the book: from then on every save is refused before it is reported done, the
    // log is folded into no file but the book's own, and the handler is called once, on the
    // window's thread, to tell the owner (ReplacedText) and end the run.
    bool BookInPlace() const;
    bool BookReplaced() const { return m_bReplaced; }
    // BookInPlace for one about to write to data.info or to end the run as if it were the
    // book: when it is no longer in place, the book is taken for replaced from now on (every
    // save refused, the handler called), as a refused save does.
    bool CheckBookInPlace();
    void SetReplacedHandler(std::function<void()> handler) { m_fnReplaced = std::move(handler); }
    QString ReplacedText() const;

private:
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
    // Removes the check folders (.tqb-check-*) that starts cut short during their check left in
    // the program folder: those that hold nothing but copies of the book bookName names and
    // their journals.
    void removeLeftoverChecks(const QString& bookName) const;
    // Removes the files a check made (a book's log and its index, a new book) that are still
    // empty.
    static void removeMade(const QStringList& made);
    static int onCommit(void* self, struct sqlite3* db, const char* name, int pages);
    static int onCommitCheck(void* self);
    void bookReplaced(quint64 opened);
    void idleCheckpoint();
    // Starts folding the log into the book on the folding thread (again after the fold under
    // way, when one is); waitForFold waits for it to end.
    void foldLog();
    void waitForFold();
    void createBusinessTables(bool* created);
    void createUsageTables();
    void ensureSystemInfoRow();
    QString systemInfoSeed() const;

    QString m_strFolder;
    QString m_strProgramVersion;
    QString m_strCleanStamp;
    // What the checks of a start made beside the files that passed them, for a start refused
    // later to remove again.
    QStringList m_madeByCheck;
    QTimer m_checkpointTimer;
    std::mutex m_foldLock;
    bool m_bFolding = false;    // the folding thread runs
    bool m_bFoldAgain = false;  // and folds once more before it ends
    std::thread m_foldThread;
    CYearSumsWorker m_yearSums;
    bool m_bYearSumsStarted = false;
    std::atomic<bool> m_bReplaced{false};
    bool m_bReplacedTold = false;
    quint64 m_nOpened = 0;  // the book's opens so far: which one a report is about
    std::function<void()> m_fnReplaced;
};
