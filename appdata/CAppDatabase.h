#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "CBookAdmission.h"
#include "CBookLock.h"
#include "CBookWatch.h"
#include "CLogFold.h"
#include "CYearSumsWorker.h"
#include "CppSQLite3DB.h"

// The program's two databases: data.info (business data, users, settings) and web.info
// (feature-use counters), opened in the program folder, brought up to date by the versioned
// update scripts and given every missing table with its seed rows. The main window owns one
// and lends both handles to every page. The work is done by the parts it owns: the admission
// of the files (CBookAdmission), the schema (CBookSchema), the update scripts
// (CUpdateScripts), the folding of the log (CLogFold) and the watch over the book's file
// (CBookWatch).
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
    static QString FileStamp(const QString& file) { return CBookAdmission::FileStamp(file); }
    // The stamp data.info had when the program last closed it cleanly. A data file that still
    // has it is as the program left it, and the next OpenDatabase skips reading it page by
    // page (that check is for a file a crash, a copy or another program may have damaged).
    // Good for one OpenDatabase: a reopen in the same run checks again.
    void SetCleanCloseStamp(const QString& stamp) { m_admission.SetCleanCloseStamp(stamp); }

    // The update scripts (CUpdateScripts) due for a book that stores storedVersion, on m_db.
    bool RunUpdateScripts(const QString& storedVersion, QString* error = nullptr);
    bool ExecSrciptFile(const QString& path, QString* reason = nullptr);

    QString ProgramFolder() const { return m_strFolder; }
    QString DataFile() const { return m_strFolder + QStringLiteral("data.info"); }
    QString WebFile() const { return m_strFolder + QStringLiteral("web.info"); }
    // The running program's four-part version (tests may set another).
    QString ProgramVersion() const { return m_strProgramVersion; }
    void SetProgramVersion(const QString& version);

    // See CLogFold.
    enum {
        CheckpointPages = CLogFold::CheckpointPages,
        IdleCheckpointMs = CLogFold::IdleCheckpointMs
    };

    // The check and the build of the book's sums per product and year, on a thread of their
    // own (CYearSumsWorker); the main window starts them once it has painted itself. From then
    // on, until the book is closed, the pause after a save also starts them again when more
    // years are noted than the pause sums itself. Closing the book stops them first.
    void StartYearSums();
    void StopYearSums();
    CYearSumsWorker& YearSumsWorker() { return m_yearSums; }

    // See CBookWatch.
    bool BookInPlace() const { return m_watch.BookInPlace(); }
    bool BookReplaced() const { return m_watch.Replaced(); }
    bool CheckBookInPlace() { return m_watch.CheckBookInPlace(); }
    void SetReplacedHandler(std::function<void()> handler) { m_fnReplaced = std::move(handler); }
    QString ReplacedText() const { return m_watch.ReplacedText(); }
    // Once data.info is no longer the book: stops the work on it and keeps the book the
    // program holds in a file of its own (CBookWatch::KeepHeldBook). The handler has it done
    // before it is called, and so does the close.
    bool KeepHeldBook();
    // A keep is being written now (see CBookWatch::KeepHeldBook): what its progress lets run
    // must not close the book or end the program meanwhile.
    bool KeepUnderWay() const { return m_watch.Keeping(); }
    // Told how far the writing of the whole book has got (CDataFileCopy::KeepBook).
    void SetKeepProgress(std::function<void(qint64 done, qint64 total)> progress) {
        m_watch.SetKeepProgress(std::move(progress));
    }
    // Whether the saves are held by nothing but this running program (CBookWatch).
    bool SavesAtRisk() const { return m_watch.SavesAtRisk(); }

    // Told how far a check of every page at the open has got (CBookAdmission).
    void SetCheckProgress(std::function<void(qint64 done, qint64 total)> progress) {
        m_admission.SetCheckProgress(std::move(progress));
    }

private:
    void onReplaced();

    QString m_strFolder;
    QString m_strProgramVersion;
    CBookAdmission m_admission;
    CBookWatch m_watch;
    CBookLock m_lock;
    CLogFold m_fold;
    CYearSumsWorker m_yearSums;
    bool m_bYearSumsStarted = false;
    std::function<void()> m_fnReplaced;
    // Where the work after a save that is still under way is put off to.
    QObject m_context;
};
