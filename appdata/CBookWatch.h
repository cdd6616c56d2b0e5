#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

#include "CClock.h"
#include "CppSQLite3DB.h"

struct sqlite3;

// Whether data.info is still the book the program holds: the name still names the file the
// book's connection has open, beside its own log, and its content is still the book's own. A
// file put in its place while the program runs (a copy taken back by hand, a sync tool, a
// copy from another PC), or another book copied over it, is not the book: from then on every save
// is refused before it is reported done, nothing is written to the file at the name, the book the
// program holds is kept in a file of its own (KeepHeldBook), and the handler is called once, on the
// window's thread, to tell the owner (ReplacedText) and end the run.
class CBookWatch {
public:
    // While the book is open and no save is under way, it is looked at this often (by names and
    // its header through SQLite's own handle, nothing opened): a book deleted, moved or
    // replaced while the program idles is kept while it still runs, and the owner told.
    static constexpr int IdleCheckMs = 2000;

    CBookWatch(CppSQLite3DB& book, const QString& dataFile);
    CBookWatch(const CBookWatch&) = delete;
    CBookWatch& operator=(const CBookWatch&) = delete;

    // The book's connection has just been opened and accepted: its commits are watched, and
    // the file as it is now is the program's own last write.
    void Opened();
    // The book has been closed: what was found about it is forgotten.
    void Closed();
    // Which open of the book a report is about.
    quint64 Opens() const { return m_nOpened; }

    bool BookInPlace() const;
    bool Replaced() const { return m_bReplaced; }
    // BookInPlace for one about to write to data.info or to end the run as if it were the
    // book: when it is no longer in place, the book is taken for replaced from now on (every
    // save refused, the handler called), as a refused save does.
    bool CheckBookInPlace();
    // From any thread: the book of the given open was found replaced (the handler runs on the
    // window's thread, unless that open has ended since).
    void ReportReplaced(quint64 opened);
    void SetReplacedHandler(std::function<void()> handler) { m_fnReplaced = std::move(handler); }
    QString ReplacedText() const;

    // Around a write of the program's own into data.info (a fold of the log), from any thread,
    // with the connection that writes. BeginOwnWrite is false, and the write must not be
    // made, when the file is no longer the book's own (another book copied over it);
    // EndOwnWrite checks the file again once the write is done and is false, the book taken
    // for replaced, when the file the write went into was not the book's.
    bool BeginOwnWrite(sqlite3* writer);
    bool EndOwnWrite(sqlite3* writer);
    // A mark the program is about to give the book's first page (CLogFold::markRound), at
    // the start of a round of the log: a file that carries it is the book, and so is one that
    // carries the mark before it until the file has shown the new one. UndoMark: the mark
    // was not given after all.
    void NoteMark(quint32 mark);
    void UndoMark();

    // Once data.info is no longer the book (and no save is under way): writes the book the
    // program holds, with every save it has reported done, to a new file of its own in the
    // program folder, or, when its file was written over, the log of the saves not yet in it.
    // Done once; true when nothing is left to keep or it was kept. The end of the session
    // waits for it (CExitHold). A call while it writes (from what its progress lets run) does
    // nothing and is false.
    bool KeepHeldBook();
    bool Keeping() const { return m_bKeeping; }
    // Told how far the writing of the whole book has got (CDataFileCopy::KeepBook).
    void SetKeepProgress(std::function<void(qint64 done, qint64 total)> progress) {
        m_fnKeepProgress = std::move(progress);
    }
    // Whether the saves are held by nothing but this running program: the book's file is
    // gone and KeepHeldBook could not write them. Closing the book loses them.
    bool SavesAtRisk() const;
    // Leaves the book's log as the close must: folded into the book's own file when that is
    // still the book or is where the saves are (the end of the session waits for that fold,
    // CExitHold), otherwise kept as it is; call just before the book's connection closes, when
    // the book is no longer in place.
    void BeforeClose();

private:
    // What became of the book once data.info was no longer it.
    enum class Fate {
        InPlace,      // still the book
        LogGone,      // the book is in place, its log was deleted or replaced
        Elsewhere,    // the name names another file, or none: the book was moved or deleted
        Overwritten,  // another program wrote into the book's own file
    };
    Fate Judge() const;
    static int onCommitCheck(void* self);
    void idleCheck();
    void bookReplaced(quint64 opened);
    // Whether the content of the file the book's connection has open is the book's own: no
    // other book was copied over it. Another program's reads and writes through SQLite (a
    // fold of the book's log among them) leave it the book's.
    bool contentIsTheBooks() const;
    // Whether the header of the file that the connection via has open carries a mark the
    // book's file may carry now (CLogFold::markRound): the newest one the program gave it, or
    // the ones before that one until the file has shown it. A new round of the log starts
    // only once the whole log is in the file, so no file of the book carries an older one.
    bool headerIsTheBooks(sqlite3* via) const;
    // The file the book's connection has open, by a name that reaches it whatever became of
    // its own (a descriptor of this process); empty when none is found.
    QString heldPath(CFileId file) const;
    // Makes the book's file, through SQLite's own handle, as large as the book is with its
    // log; false when the disk has no room for every page a fold of the log writes into it.
    bool roomForTheFold();
    QString keptName(const QDateTime& at, const QString& suffix, int attempt) const;

    CppSQLite3DB& m_db;
    QString m_strDataFile;
    // Where reports from other threads are delivered: the window's thread.
    QObject m_context;
    CClockTimer m_idleCheck;
    std::atomic<bool> m_bReplaced{false};
    bool m_bReplacedTold = false;
    quint64 m_nOpened = 0;  // the book's opens so far: which one a report is about
    std::function<void()> m_fnReplaced;
    mutable std::mutex m_markLock;
    // The marks the file may carry: the newest one the program gave (none yet: the marks
    // that the file and the copies of the first page in its log carried at the open are the
    // ones before it), and whether the file has shown it since.
    struct Marks {
        bool given = false;
        quint32 newest = 0;
        QList<quint32> before;
        bool shown = false;
    };
    mutable Marks m_marks;
    Marks m_marksBeforeNote;  // as they were before the last NoteMark, for UndoMark
    // A write of the program's own went into a file that was not the book's.
    std::atomic<bool> m_bWroteIntoOther{false};
    // What KeepHeldBook found and did.
    bool m_bJudged = false;
    Fate m_fate = Fate::InPlace;
    bool m_bKeepDone = false;
    QString m_strKept;
    QString m_strKeptDamage;  // what the check of the kept book found damaged in it
    QString m_strKeepError;
    QString m_strMovedTo;  // where the book's own file is now, when it still has a name
    bool m_bKeeping = false;
    std::function<void(qint64, qint64)> m_fnKeepProgress;
};
