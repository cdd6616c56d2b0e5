#pragma once

#include <QDate>
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

class CppSQLite3DB;
class CSteppedCopy;

// The daily automatic copy of the business database: "Backup/Auto/AT<yyyymmdd>.bak" in the
// program folder, one per calendar day (a later copy of the same day replaces the earlier).
// The copy is made as every copy of the book is (CDataFileCopy::Backup, or in steps at start-up):
// a checked temporary file renamed over the day's name, so a failure never leaves a damaged copy
// and never touches the older ones. Old copies are removed only after today's copy was made: files
// named exactly AT<8 digits>.bak whose date is more than KeepDays days before today, keeping the
// KeepNewest newest whatever their age. Dates come from the program's clock.
class CAutoBackup {
public:
    enum { KeepDays = 12, KeepNewest = 3 };

    // folder: the program folder (with or without its trailing separator).
    explicit CAutoBackup(const QString& programFolder);

    // Makes today's copy of db; with cleanup set, then removes the old copies. True when
    // today's copy was made and checked, or when today's copy was written after the book last
    // changed (it holds what a new copy would: a second start on a day does not copy the book
    // again). A failure is logged and leaves every file as it was. With a deadline (the end
    // of the session), a copy that cannot be done by then is not made, or given up: the day's
    // earlier copy stays, and the next start copies the book.
    bool AutoBackup(CppSQLite3DB& db, int cleanup,
                    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Starts today's copy of db as steps of copy (CSteppedCopy), unless today's copy already
    // holds the book. True when a copy was started; false when none is needed or the copy
    // could not start (logged).
    bool StartAutoBackup(CppSQLite3DB& db, CSteppedCopy& copy);
    // Whether today's copy already holds db: written after the book last changed, with nothing
    // written to the book since.
    bool HoldsTheBook(CppSQLite3DB& db) const;
    // Removes the automatic copies that are too old, judged against today; the names removed.
    QStringList DeleteOldBackups(const QDate& today);

    QString BackupFolder() const;
    // The file of a day: "AT20120305.bak".
    static QString FileNameOf(const QDate& date);
    // The day in the name of an automatic copy; an invalid date for any other name.
    static QDate DateOfName(const QString& name);
    // The error of the last failed copy (empty after a success).
    QString LastError() const { return m_strError; }

private:
    static bool holdsTheBook(CppSQLite3DB& db, const QString& copy);

    QString m_strFolder;
    QString m_strError;
};
