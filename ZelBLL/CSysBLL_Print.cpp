/*
 * Serves the print side of note types: each note type's print setup and edited flag in NoteType,
 * its citations in NoteCitation, the values to print from the live or test print tables, and a
 * keyword search history with hit counts. Methods that return a CppSQLite3Query hand the open
 * cursor to the caller. On a caught database error they return an empty default-constructed query
 * and pass the message through errText, the log or CErrorReporter.
 */
#include "CSysBLL.h"

#include "CBoundSql.h"
#include "CErrorReporter.h"
#include "CSafeQuery.h"
#include "CSqlText.h"
#include "CZazizIva.h"

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

}  // namespace

int CSysBLL::UpdatePrintSetup(CppSQLite3DB& db, QString printSetup, int entrysPerNote,
                              QString noteTypeName, int left, int top, QString otherPrintSet) {
    // The binding order follows the placeholders, so the note type name goes last to fill the
    // WHERE clause.
    return CBoundSql::Exec(
        db,
        QStringLiteral("UPDATE NoteType SET FPrintSetup = ?,FEntrysPerNote=?,"
                       "FLeft=?,FTop=?,OtherPrintSet=? WHERE FNoteTypeName = ? "),
        {printSetup, entrysPerNote, left, top, otherPrintSet, noteTypeName});
}

CppSQLite3Query CSysBLL::GetPrintSetup(CppSQLite3DB& db, QString noteTypeName) {
    return CBoundSql::Query(db,
                            QStringLiteral("select FPrintSetup,FEntrysPerNote,FLeft,FTop,"
                                           "OtherPrintSet from NoteType where FNoteTypeName =?"),
                            {noteTypeName});
}

// False when the note type is absent, or when its FPrintSetup is empty or null.
bool CSysBLL::ISPrintSetupNull(CppSQLite3DB& db, QString noteTypeName) {
    CppSQLite3Query q = CBoundSql::Query(
        db, QStringLiteral("select FPrintSetup from NoteType where FNoteTypeName =?"),
        {noteTypeName});
    bool hasSetup = false;
    // The last row decides.
    for (; !q.eof(); q.nextRow())
        hasSetup = !q.getStringField(QStringLiteral("FPrintSetup"), QString()).isEmpty();
    return hasSetup;
}

// Checks that the note type exists first, so -1 means either an unknown name or a database error.
// Otherwise it returns the status of the FIsEdited update.
int CSysBLL::UpdateNote(CppSQLite3DB& db, QString noteTypeName, int edited) {
    try {
        CppSQLite3Query q = CBoundSql::Query(
            db, QStringLiteral("select FNoteTypeName from NoteType where FNoteTypeName = ?"),
            {noteTypeName});
        if (q.eof()) return -1;
        q.finalize();
        return CBoundSql::Exec(
            db, QStringLiteral("update NoteType set FIsEdited = ? where FNoteTypeName = ?"),
            {edited, noteTypeName});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("UpdateNote Err:%1").arg(e.errorMessage()));
        return -1;
    }
}

// Any non-zero edited value picks the note types with FIsEdited set; zero picks the untouched
// ones. Either way only types in use are returned, ordered by FOrderNO.
CppSQLite3Query CSysBLL::GetNoteInfo(CppSQLite3DB& db, int edited) {
    return CSafeQuery::Run(
        db,
        edited != 0 ? QStringLiteral("select *from NoteType where FIsEdited <> 0 and FInUse = 1 "
                                     "order by FOrderNO")
                    : QStringLiteral("select *from NoteType where FIsEdited = 0 and FInUse = 1 "
                                     "order by FOrderNO"),
        nullptr, QStringLiteral("GetNoteInfo Err:"));
}

// Gives the caller both the number of citations of a note type, through count, and a cursor over
// them ordered by FID. When a query throws, the message goes to errText and an empty query comes
// back.
CppSQLite3Query CSysBLL::AddKeyWords(CppSQLite3DB& db, QString noteTypeName, int& count,
                                     QString& errText) {
    try {
        CppSQLite3Query q = CBoundSql::Query(
            db,
            QStringLiteral("select count(*) as RowCount from NoteCitation where FNoteType in "
                           "(select FCode from NoteType where FNoteTypeName = ?)"),
            {noteTypeName});
        // count(*) always yields exactly one row, so this loop sets count once.
        for (; !q.eof(); q.nextRow()) count = q.getIntField(QStringLiteral("RowCount"), 0);
        q.finalize();
        return CBoundSql::Query(
            db,
            QStringLiteral("select *from NoteCitation where FNoteType in (select FCode from "
                           "NoteType where FNoteTypeName = ?) order by FID"),
            {noteTypeName});
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        return {};
    }
}

// A non-zero test reads SysPrintTestData instead of SysPrintData. A citation is matched under its
// plain name or with a leading '@', so "Total" matches both "Total" and "@Total". A negative
// entryNo returns every entry; any other value returns only that EntryNo.
CppSQLite3Query CSysBLL::GetQueryData(CppSQLite3DB& db, QString noteTypeName, QString citationName,
                                      long /*unused*/, long entryNo, int test, QString& errText) {
    QString sql = test != 0 ? QStringLiteral(
                                  " SELECT t.KeyWordValue,t.KeyWordType,a.FIsMoney,"
                                  "a.FCitationName FROM SysPrintTestData t")
                            : QStringLiteral(
                                  " SELECT t.KeyWordValue,t.KeyWordType,a.FIsMoney,"
                                  "a.FCitationName FROM SysPrintData t");
    sql += QStringLiteral(
        ",NoteCitation a, NoteType b where a.FNoteType = b.FCode and t.KeyWordName = a.FCode and "
        "t.BillType = b.FNoteTypeName and b.FNoteTypeName=? and (a.FCitationName = ? or "
        "a.FCitationName = ?)");
    const QString marked = QStringLiteral("@") + citationName;
    try {
        if (entryNo < 0) return CBoundSql::Query(db, sql, {noteTypeName, citationName, marked});
        return CBoundSql::Query(db, sql + QStringLiteral(" and EntryNo = ?"),
                                {noteTypeName, citationName, marked, qint64(entryNo)});
    } catch (const CppSQLite3Exception& e) {
        errText = e.errorMessage();
        return {};
    }
}

// The typed text goes through CSqlText::LikeLiteral and is wrapped in '%' on both sides, with
// backslash declared as the escape character. The cursor holds at most the ten matches with the
// most Hits. The count is a single aggregate row, so the LIMIT does not cap it: it is the number
// of all matching keywords.
CppSQLite3Query CSysBLL::GetTop10SearchHistory(CppSQLite3DB& db, QString text, int& count) {
    try {
        count =
            CBoundSql::Scalar(db,
                              QStringLiteral("Select count(1) from [SearchHistory] Where "
                                             "[Keyword] like '%' || ? || '%' escape '\\' ORDER BY "
                                             "[Hits] DESC LIMIT 10"),
                              {CSqlText::LikeLiteral(text)});
        return CBoundSql::Query(
            db,
            QStringLiteral("Select * from [SearchHistory] Where [Keyword] like "
                           "'%' || ? || '%' escape '\\' ORDER BY [Hits] DESC LIMIT 10"),
            {CSqlText::LikeLiteral(text)});
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
        return {};
    }
}

// Empty text is never stored. A known keyword gains one hit; a new one is inserted with Hits 1,
// which relies on the table's column order being keyword, then hits. Errors are reported rather
// than thrown, and the result is always 0.
int CSysBLL::SaveSearchHistory(CppSQLite3DB& db, QString text) {
    if (text.isEmpty()) return 0;
    try {
        if (CBoundSql::Scalar(
                db, QStringLiteral("Select count(1) from [SearchHistory] Where [Keyword] = ?"),
                {text}) > 0)
            CBoundSql::Exec(
                db, QStringLiteral("UPDATE [SearchHistory] SET Hits=Hits+1 Where [Keyword] = ?"),
                {text});
        else
            CBoundSql::Exec(db, QStringLiteral("INSERT INTO [SearchHistory] VALUES(?, 1)"), {text});
    } catch (const CppSQLite3Exception& e) {
        CErrorReporter::Report(e.errorMessage());
    }
    return 0;
}
