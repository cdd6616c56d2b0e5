/*
 * Keeps each user's reminders in ActiveNotes. Due times are stored as "yyyy-MM-dd HH:mm" text,
 * with flags for active, read, cancelled and settled, a Frequency from 0 (once) to 3 (monthly),
 * and a lead time in minutes. GetActiveNotes finds the reminders that are due, counting the lead
 * time. Ignoring or reading a reminder goes through SettleActiveNote, which closes the current
 * occurrence and, for a repeating reminder, saves the next one through SaveActiveNote inside one
 * savepoint; SettleAllDue does this for every due reminder. CString2LongCTime reads stored times
 * back, limits years to 1970–2038 and returns an invalid QDateTime when the year is unreadable;
 * the settle path treats that as the end of a repetition.
 */
#include "CSysBLL.h"

#include "CBoundSql.h"
#include "CClock.h"
#include "CSafeQuery.h"
#include "CSavepoint.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// Minute precision only, so seconds are lost on a round trip through text.
const char* const kTimeFormat = "yyyy-MM-dd HH:mm";

QString Now() { return CClock::Now().toString(QString::fromUtf8(kTimeFormat)); }

// 1 Sunday .. 7 Saturday.
int WeekDayOf(const QDateTime& time) { return time.date().dayOfWeek() % 7 + 1; }

// The single-reminder lookup is shared by NoteById, which lets exceptions through, and by
// GetActiveNoteByID, which goes through CSafeQuery.
QString NoteByIdSql() {
    return QStringLiteral("select * from ActiveNotes where ActiveNoteID = ?;");
}

CppSQLite3Query NoteById(CppSQLite3DB& db, int id) {
    return CBoundSql::Query(db, NoteByIdSql(), {id});
}

// The reminders of the date's day or month: the rows, then their number.
CppSQLite3Query NotesOfPeriod(CppSQLite3DB& db, const char* period, const QString& date,
                              const QString& userName, long& count, const char* logHead) {
    // Both %1 take the same strftime period, so "%Y-%m-%d" matches the same day and "%Y-%m" the
    // same month. For example, a stored "…-05-17 09:30" and a date "…-05-01" match under the month
    // period but not under the day period.
    const QString where = QStringLiteral(
                              "from ActiveNotes where strftime('%1', [ActiveNoteTime]) = "
                              "strftime('%1',?) and UserName = ? ")
                              .arg(QString::fromUtf8(period));
    // Left default-constructed when the row query throws. If only the count throws, the rows are
    // still returned, but count keeps its old value.
    CppSQLite3Query rows;
    try {
        rows = CBoundSql::Query(
            db, QStringLiteral("select *") + where + QStringLiteral("order by ActiveNoteTime"),
            {date, userName});
        count = CBoundSql::Scalar(db, QStringLiteral("select count(*) ") + where, {date, userName});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("%1 Err:%2").arg(QString::fromUtf8(logHead), e.errorMessage()));
    }
    return rows;
}

}  // namespace

QString CSysBLL::LongCTime2CString(const QDateTime& time) {
    return time.toString(QString::fromUtf8(kTimeFormat));
}

// Text of seven characters or fewer reads as the local epoch. The date is taken from the first ten
// characters and the time from the last five, so a full 16-character "yyyy-MM-dd HH:mm" splits
// cleanly, while date-only text has no colon and reads as midnight.
QDateTime CSysBLL::CString2LongCTime(QString text) {
    if (text.size() <= 7) return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QString datePart = text.left(10);
    const QString timePart = text.right(5);
    const int dash1 = datePart.indexOf(u'-');
    QString yearText = dash1 < 0 ? datePart : datePart.left(dash1);
    // These comparisons are lexical, not numeric: "1969" becomes "1970", and "99" compares above
    // "2038", so it becomes 2038.
    if (yearText < QStringLiteral("1970")) yearText = QStringLiteral("1970");
    if (yearText > QStringLiteral("2038")) yearText = QStringLiteral("2038");
    const int year = TqbNumber::leadingInt(yearText);
    // A year text such as "203" passes the text clamp but names no year a reminder can have.
    if (year < 1970 || year > 2038) return QDateTime();
    int month = 0, day = 0;
    if (dash1 >= 0) {
        month = TqbNumber::leadingInt(datePart.mid(dash1 + 1));
        const int dash2 = datePart.indexOf(u'-', dash1 + 1);
        if (dash2 >= 0) day = TqbNumber::leadingInt(datePart.mid(dash2 + 1));
    }
    int hour = 0, minute = 0;
    const int colon = timePart.indexOf(u':');
    if (colon >= 0) {
        hour = TqbNumber::leadingInt(timePart.left(colon));
        minute = TqbNumber::leadingInt(timePart.mid(colon + 1));
    }
    // Fields out of range roll over into the next ones, as the C library's mktime does.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return QDateTime(date, QTime(0, 0), Qt::LocalTime)
        .addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
}

// Applies the Gregorian leap-year rule: February of 2000 has 29 days and February of 1900 has 28.
int CSysBLL::GetMonthDays(const QDateTime& time) {
    const int year = time.date().year();
    switch (time.date().month()) {
        case 2:
            return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

CppSQLite3Query CSysBLL::GetActiveNotesByDate(CppSQLite3DB& db, QString date, QString userName,
                                              long& count) {
    // Same-day reminders, in due-time order, with their number returned in count.
    return NotesOfPeriod(db, "%Y-%m-%d", date, userName, count, "GetActiveNotesByDate");
}

CppSQLite3Query CSysBLL::GetCurMonthActiveNotes(CppSQLite3DB& db, QString date, QString userName,
                                                long& count) {
    // Same-month reminders, picked by year and month only.
    return NotesOfPeriod(db, "%Y-%m", date, userName, count, "GetCurMonthActiveNotes");
}

CppSQLite3Query CSysBLL::GetActiveNoteByID(CppSQLite3DB& db, int id) {
    return CSafeQuery::RunBound(db, NoteByIdSql(), {id}, QStringLiteral("GetActiveNoteByID Err:"));
}

// Fills notes with "id~content~moment" for each active, unread, uncancelled reminder of the user
// that is due by moment. The rows fetched are those whose time text sorts before a bound one day
// on from moment, rebuilt through CTime2CString and CString2CTime. A fetched reminder is kept only
// once moment reaches its due time minus Aheadtime minutes; for example, due at 10:00 with
// Aheadtime 15 means it shows from 09:45. On a database error the list is emptied and 0 is
// returned.
int CSysBLL::GetActiveNotes(CppSQLite3DB& db, QString userName, const QDateTime& moment,
                            QStringList& notes) {
    notes.clear();
    const QString momentText = LongCTime2CString(moment);
    const QString bound = LongCTime2CString(CString2CTime(CTime2CString(moment)).addDays(1));
    try {
        CppSQLite3Query q = CBoundSql::Query(
            db,
            QStringLiteral("select * from ActiveNotes where UserName = ? AND [ActiveNoteTime] < ? "
                           "AND IsActive=1 AND IsRead=0 AND IsCancel=0 order by ActiveNoteTime"),
            {userName, bound});
        for (; !q.eof(); q.nextRow()) {
            const QString id = q.getStringField(QStringLiteral("ActiveNoteID"), QStringLiteral(""));
            const QString content =
                q.getStringField(QStringLiteral("ActiveContent"), QStringLiteral(""));
            const QDateTime due = CString2LongCTime(
                q.getStringField(QStringLiteral("ActiveNoteTime"), QStringLiteral("")));
            const int ahead = q.getIntField(QStringLiteral("Aheadtime"), 0);
            // A time that cannot be read is shown as due, so that it can be settled at all.
            if (due.isValid() && moment < due.addSecs(-qint64(ahead) * 60)) continue;
            notes << id + u'~' + content + u'~' + momentText;
        }
        return int(notes.size());
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("CSysBLL::GetActiveNotes Error:%1").arg(e.errorMessage()));
        notes.clear();
        return 0;
    }
}

// The cursor form uses the same bound but skips both the IsActive filter and the lead-time check,
// so it can return reminders that the list form leaves out.
CppSQLite3Query CSysBLL::GetActiveNotes(CppSQLite3DB& db, QString userName,
                                        const QDateTime& moment) {
    const QString bound = LongCTime2CString(CString2CTime(CTime2CString(moment)).addDays(1));
    return CSafeQuery::RunBound(
        db,
        QStringLiteral("select * from ActiveNotes where UserName = ? AND [ActiveNoteTime] < ? "
                       "AND IsRead=0 AND IsCancel=0 order by ActiveNoteTime"),
        {userName, bound}, QStringLiteral("CSysBLL::GetActiveNotes Error:"));
}

// When no row has the note's ID, inserts it with every field from note. Otherwise it updates that
// row and leaves ActiveNoteID unchanged. Both paths stamp CreateDate with the current time. On a
// database error it returns -1 and also puts the message in errText and the log.
int CSysBLL::SaveActiveNote(CppSQLite3DB& db, CAcctiveNoteInfo note, QString& errText) {
    const QString written = Now();
    try {
        if (CBoundSql::Scalar(db,
                              QStringLiteral("select count(*) from ActiveNotes where "
                                             "ActiveNoteID =?"),
                              {note.m_iActiveNoteID}) < 1)
            return CBoundSql::Exec(
                db,
                QStringLiteral("insert into ActiveNotes([ActiveNoteTime], [ActiveContent] , "
                               "[ActiveNoteType] , [IsActive] , [IsLost] , [IsCancel] , [WeekDay] "
                               ", [Aheadtime] , [Frequency] , [IsRead] , [UserName] , "
                               "[CreateDate]) values(?,?,?,?,?,?,?,?,?,?,?,?);"),
                {note.m_strActiveNoteTime, note.m_strActiveContent, note.m_iActiveNoteType,
                 note.m_iIsActive, note.m_iIsLost, note.m_iIsCancel, note.m_iWeekDay,
                 note.m_iAheadtime, note.m_iFrequency, note.m_iIsRead, note.m_strUserName,
                 written});
        // Saving a reminder again makes it unread, not cancelled and not settled.
        return CBoundSql::Exec(
            db,
            QStringLiteral("update ActiveNotes set [ActiveNoteTime] =?, [ActiveContent] =?, "
                           "[ActiveNoteType] =?, [IsActive] =?, [IsLost] =0, [IsCancel] = 0, "
                           "[WeekDay] = ?, [Aheadtime] = ?, [Frequency] = ?, [IsRead] = 0, "
                           "[UserName] =?, [CreateDate] =? where ActiveNoteID = ?"),
            {note.m_strActiveNoteTime, note.m_strActiveContent, note.m_iActiveNoteType,
             note.m_iIsActive, note.m_iWeekDay, note.m_iAheadtime, note.m_iFrequency,
             note.m_strUserName, written, note.m_iActiveNoteID});
    } catch (const CppSQLite3Exception& e) {
        errText = QStringLiteral("SaveActiveNote Err:%1").arg(e.errorMessage());
        Log(errText);
        return -1;
    }
}

// Stores the time text even when it cannot be read; in that case WeekDay keeps its old value.
int CSysBLL::UpdateActiveNote(CppSQLite3DB& db, int id, QString time, QString content, int type,
                              QString userName) {
    try {
        // The due time and the text are the columns every other member reads; the day of
        // the week follows the time.
        const QDateTime due = CString2LongCTime(time);
        if (due.isValid())
            return CBoundSql::Exec(
                db,
                QStringLiteral("update ActiveNotes set ActiveNoteTime = ?,ActiveContent = ?, "
                               "ActiveNoteType = ?,UserName = ?,WeekDay = ? where "
                               "ActiveNoteID = ?;"),
                {time, content, type, userName, WeekDayOf(due), id});
        return CBoundSql::Exec(db,
                               QStringLiteral("update ActiveNotes set ActiveNoteTime = ?,"
                                              "ActiveContent = ?, ActiveNoteType = ?,UserName = ? "
                                              "where ActiveNoteID = ?;"),
                               {time, content, type, userName, id});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("UpdateActiveNote Err:%1").arg(e.errorMessage()));
        return -1;
    }
}

int CSysBLL::DeleteActiveNote(CppSQLite3DB& db, int id) {
    try {
        return CBoundSql::Exec(
            db, QStringLiteral("delete from ActiveNotes where ActiveNoteID = ?;"), {id});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("DeleteActiveNote Err:%1").arg(e.errorMessage()));
        return -1;
    }
}

// Flips the cancel flag: 0 becomes 1, and any non-zero value becomes 0. Returns -1 when no
// reminder has this ID.
int CSysBLL::UpdateIsCancelActiveNote(CppSQLite3DB& db, int id) {
    try {
        CppSQLite3Query q = NoteById(db, id);
        if (q.eof()) return -1;
        const int cancel = q.getIntField(QStringLiteral("IsCancel"), 0) == 0 ? 1 : 0;
        q.finalize();
        return CBoundSql::Exec(
            db, QStringLiteral("update ActiveNotes set [IsCancel] =? where ActiveNoteID = ?;"),
            {cancel, id});
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("UpdateIsCancelActiveNote Err:%1").arg(e.errorMessage()));
        return -1;
    }
}

namespace {

// Settles one occurrence: ignored (it is cancelled) or read. A repeating reminder closes this
// occurrence and gets the next one, counted from the old due time. The next one must lie
// strictly after the old one as it will be read back; when it cannot (a time that does not
// read, or the end of the years a reminder can have), the repetition ends here, so settling
// a chain always moves forward and always ends.
int SettleActiveNote(CSysBLL& bll, CppSQLite3DB& db, int id, bool ignore, const char* logHead) {
    // Both forms mark the occurrence settled (IsLost); ignoring also cancels it, while reading
    // marks it read.
    const QString closeOnce =
        ignore
            ? QStringLiteral("update ActiveNotes set IsLost = 1,IsCancel=1 where ActiveNoteID = ?;")
            : QStringLiteral(
                  "update ActiveNotes set IsLost = 1,IsRead = 1 where ActiveNoteID = ?;");
    try {
        CppSQLite3Query q = NoteById(db, id);
        // An unknown ID counts as nothing to settle and returns 0, not an error.
        if (q.eof()) return 0;
        const int frequency = q.getIntField(QStringLiteral("Frequency"), 0);
        if (frequency == 0) {
            q.finalize();
            return CBoundSql::Exec(db, closeOnce, {id});
        }
        // A frequency outside 0–3 is left untouched and reported as -1.
        if (frequency < 0 || frequency > 3) return -1;

        CAcctiveNoteInfo next;
        // ID 0 makes SaveActiveNote's existence check find no row, so it takes the insert path,
        // provided no stored reminder has ID 0.
        next.m_iActiveNoteID = 0;
        next.m_iActiveNoteType = q.getIntField(QStringLiteral("ActiveNoteType"), 0);
        next.m_iIsActive = q.getIntField(QStringLiteral("IsActive"), 0);
        next.m_iAheadtime = q.getIntField(QStringLiteral("Aheadtime"), 0);
        next.m_iFrequency = frequency;
        next.m_strActiveContent =
            q.getStringField(QStringLiteral("ActiveContent"), QStringLiteral(""));
        next.m_strUserName = q.getStringField(QStringLiteral("UserName"), QStringLiteral(""));
        const QString oldText =
            q.getStringField(QStringLiteral("ActiveNoteTime"), QStringLiteral(""));
        q.finalize();

        const QDateTime old = bll.CString2LongCTime(oldText);
        QDateTime due;
        if (old.isValid()) {
            // Frequency 1 repeats daily and 2 weekly. Frequency 3 adds the number of days in the
            // old due time's month, so day 31 of a 31-day month followed by a 28-day month lands
            // on day 3 of the month after that.
            const int days = frequency == 1 ? 1 : frequency == 2 ? 7 : bll.GetMonthDays(old);
            due = old.addDays(days);
        }
        // Reading the new time back through its text catches the year clamp. For example, stepping
        // past the end of 2038 writes a 2039 year, which reads back clamped to 2038 and so no
        // later than the old time; that ends the chain.
        const QDateTime readBack =
            due.isValid() ? bll.CString2LongCTime(bll.LongCTime2CString(due)) : QDateTime();
        if (!old.isValid() || !readBack.isValid() || readBack <= old) {
            Log(QStringLiteral("%1 Err:ID%2,提醒时间\"%3\"无法重复,本次提醒之后不再提醒")
                    .arg(QString::fromUtf8(logHead))
                    .arg(id)
                    .arg(oldText));
            return CBoundSql::Exec(db, closeOnce, {id});
        }
        next.m_strActiveNoteTime = bll.LongCTime2CString(due);
        next.m_iWeekDay = WeekDayOf(due);

        // The next occurrence and the closing of this one stand or fall together.
        CSavepoint unit(db);
        QString scratch;
        // SaveActiveNote catches its own database errors and reports them as -1, so a failed
        // insert shows up here as a return value, not as an exception.
        if (bll.SaveActiveNote(db, next, scratch) < 0) return -1;
        const int status = CBoundSql::Exec(
            db,
            QStringLiteral("update ActiveNotes set IsLost = 1,IsRead = 1 where ActiveNoteID = ?;"),
            {id});
        unit.release();
        return status;
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("%1 Err:%2").arg(QString::fromUtf8(logHead), e.errorMessage()));
        return -1;
    }
}

}  // namespace

// Settles one reminder as ignored.
int CSysBLL::IgnoreActiveNoteByID(CppSQLite3DB& db, int id) {
    return SettleActiveNote(*this, db, id, true, "IgnoreActiveNoteByID");
}

// Settles one reminder as read.
int CSysBLL::ReadActiveNoteByID(CppSQLite3DB& db, int id) {
    return SettleActiveNote(*this, db, id, false, "ReadActiveNoteByID");
}

namespace {

// Settles every reminder due at the moment, one by one, and stops at the first that fails
// (logged as failedLine with its id). An error while listing them is logged after errHead.
int SettleAllDue(CSysBLL& bll, CppSQLite3DB& db, const QDateTime& moment, const QString& userName,
                 bool ignore, const QString& failedLine, const QString& errHead) {
    try {
        QStringList due;
        // Nothing due, or a failed listing that GetActiveNotes has already logged, both return 0
        // without settling anything.
        if (bll.GetActiveNotes(db, userName, moment, due) <= 0) return 0;
        int result = 0;
        for (const QString& note : due) {
            // The ID is the first '~'-separated field of the item built by GetActiveNotes.
            const int id = TqbNumber::leadingInt(note.section(u'~', 0, 0));
            result = ignore ? bll.IgnoreActiveNoteByID(db, id) : bll.ReadActiveNoteByID(db, id);
            if (result < 0) {
                Log(failedLine.arg(id));
                break;
            }
        }
        // The status of the last reminder settled, or its negative status when the loop stopped
        // early.
        return result;
    } catch (const CppSQLite3Exception& e) {
        Log(errHead + e.errorMessage());
        return -1;
    }
}

}  // namespace

int CSysBLL::IgnoreAllActiveNote(CppSQLite3DB& db, const QDateTime& moment, QString userName) {
    return SettleAllDue(*this, db, moment, userName, true,
                        QStringLiteral("IgnoreAllActiveNote Err:ID%1,忽略备忘失败！"),
                        QStringLiteral("IgnoreAllActiveNote Err:"));
}

// With an empty errHead, a listing error logs only the database message.
int CSysBLL::ReadAllActiveNote(CppSQLite3DB& db, const QDateTime& moment, QString userName) {
    return SettleAllDue(*this, db, moment, userName, false,
                        QStringLiteral("ReadAllActiveNote Err:ID%1,已读备忘失败！"), QString());
}
