#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "CppSQLite3DB.h"

// Whether data.info still names the file the book's connection has open. A file put in its
// place while the program runs (a copy taken back by hand, a sync tool, a copy from another
// PC) is not the book: from then on every save is refused before it is reported done, the log
// is folded into no file but the book's own, and the handler is called once, on the window's
// thread, to tell the owner (ReplacedText) and end the run.
class CBookWatch {
public:
    CBookWatch(CppSQLite3DB& book, const QString& dataFile);
    CBookWatch(const CBookWatch&) = delete;
    CBookWatch& operator=(const CBookWatch&) = delete;

    // The book's connection has just been opened and accepted: its commits are watched.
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

private:
    static int onCommitCheck(void* self);
    void bookReplaced(quint64 opened);

    CppSQLite3DB& m_db;
    QString m_strDataFile;
    // Where reports from other threads are delivered: the window's thread.
    QObject m_context;
    std::atomic<bool> m_bReplaced{false};
    bool m_bReplacedTold = false;
    quint64 m_nOpened = 0;  // the book's opens so far: which one a report is about
    std::function<void()> m_fnReplaced;
};
