/*
 * Exercises the reminder calls of CSysBLL, each test on a fresh OuterDb: time text conversion and
 * month lengths, which reminders are due for a user at a given moment, day and month listings,
 * settling (ignore or read) one-off and repeating reminders, editing, toggling, deleting and error
 * handling. Add stores a reminder through SaveActiveNote, and Row flattens one stored row into a
 * single string, so most expectations compare exact text. Settling a repeating reminder marks the
 * old row and inserts its next occurrence, whose key is then the largest ActiveNoteID.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// Parses minute-precision text such as "2012-02-28 09:30"; any other shape gives an invalid
// QDateTime.
QDateTime At(const char* text) {
    return QDateTime::fromString(QString::fromUtf8(text), "yyyy-MM-dd HH:mm");
}

// Stores a reminder and returns its key.
int Add(OuterDb& o, const QString& time, int frequency, int ahead = 0, const QString& user = "老板",
        const QString& text = "交房租") {
    CSysBLL bll;
    CAcctiveNoteInfo n;
    n.m_strActiveNoteTime = time;
    n.m_strActiveContent = text;
    n.m_iActiveNoteType = 4;
    n.m_iIsActive = 1;
    n.m_iAheadtime = ahead;
    n.m_iFrequency = frequency;
    n.m_strUserName = user;
    QString err;
    // A save that returns anything but 0 fails the current test and prints the error text, but the
    // key is still read afterwards.
    EXPECT_EQ(bll.SaveActiveNote(o.db, n, err), 0) << err.toStdString();
    // The largest key is the new one, since each test starts from its own OuterDb and inserts in
    // order.
    return o.count("select max(ActiveNoteID) from ActiveNotes");
}

QString Row(OuterDb& o, int id) {
    // Joins the flags IsLost, IsCancel and IsRead with no separator, so "110" means lost and
    // cancelled but unread, and "101" means lost and read.
    return o.text(QString("select ActiveNoteTime||'|'||WeekDay||'|'||IsLost||IsCancel||IsRead||'|'"
                          "||Frequency||'|'||ActiveContent||'|'||Aheadtime||'|'||ActiveNoteType "
                          "from ActiveNotes where ActiveNoteID=%1")
                      .arg(id));
}

}  // namespace

TEST(ReminderTime, TextsAndMonths) {
    CSysBLL bll;
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"2012-02-28 10:00", "2012-02-28 10:00"},
        {"1969-12-31 10:00", "1970-12-31 10:00"},
        {"2050-01-02 08:05", "2038-01-02 08:05"},
        {"2012-1-5 9:30", "2012-01-05 09:30"},
        {"2012-01-05", "2012-01-05 00:00"},
        {"1234567", "1970-01-01 00:00"},
        {"", "1970-01-01 00:00"},
        {"2012-02-30 10:00", "2012-03-01 10:00"},  // rolled over
        {"2012-02-28 25:00", "2012-02-29 01:00"},
    };
    // Round trips each text through CString2LongCTime and back: years below 1970 become 1970 and
    // years after 2038 become 2038, short fields are padded, a missing time is midnight, empty or
    // unparsable text gives the epoch, and overflowing days or hours roll forward, as 2012-02-30
    // to 2012-03-01 and hour 25 to 01:00 the next day.
    for (const Case& c : cases)
        EXPECT_EQ(bll.LongCTime2CString(bll.CString2LongCTime(QString::fromUtf8(c.in))),
                  QString::fromUtf8(c.out))
            << c.in;
    // A year with fewer than four digits gives an invalid time instead of being padded or clamped.
    EXPECT_FALSE(bll.CString2LongCTime("203-01-01 10:00").isValid());
    EXPECT_FALSE(bll.CString2LongCTime("2-01-01 10:00").isValid());

    struct Month {
        int year, month, days;
    };
    // Covers the leap rules, with 2000 a leap year and 1900 not, plus months of 30 and 31 days.
    const Month months[] = {{2000, 2, 29}, {2012, 2, 29}, {2011, 2, 28}, {2013, 2, 28},
                            {1900, 2, 28}, {2012, 4, 30}, {2012, 1, 31}, {2012, 12, 31}};
    for (const Month& m : months)
        EXPECT_EQ(bll.GetMonthDays(QDateTime(QDate(m.year, m.month, 1), QTime(0, 0))), m.days)
            << m.year << "-" << m.month;
}

TEST(Reminders, DueByLeadTimeAndDay) {
    OuterDb o;
    CSysBLL bll;
    // Rent at 10:00 with a 30 minute lead becomes due at 09:30, so one minute earlier nothing is
    // listed.
    const int rent = Add(o, "2012-02-28 10:00", 0, 30);
    Add(o, "2012-02-29 00:10", 0, 20, "老板", "明天");
    // Belongs to another user, so it never shows in 老板's list.
    Add(o, "2012-02-28 09:00", 0, 0, "店员", "别人的");
    QStringList due;
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-02-28 09:29"), due), 0);
    EXPECT_TRUE(due.isEmpty());
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-02-28 09:30"), due), 1);
    EXPECT_EQ(due, QStringList({QString("%1~交房租~2012-02-28 09:30").arg(rent)}));
    // Tomorrow's reminder is not listed late tonight although its lead time has begun.
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-02-28 23:55"), due), 1);
    // An unread reminder of last week stays due.
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-03-06 08:00"), due), 2);
    // The query form ignores the lead time and the switch.
    o.db.execDML("update ActiveNotes set IsActive=0;");
    int rows = 0;
    // With IsActive cleared, the query form still returns one row for that day: the 10:00 rent
    // note, while the other user's 09:00 note is not counted.
    for (CppSQLite3Query q = bll.GetActiveNotes(o.db, "老板", At("2012-02-28 00:00")); !q.eof();
         q.nextRow())
        ++rows;
    EXPECT_EQ(rows, 1);
    // The counting form does respect IsActive, so nothing is due once the switch is cleared.
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-02-28 12:00"), due), 0);
}

TEST(Reminders, DayAndMonthLists) {
    OuterDb o;
    CSysBLL bll;
    Add(o, "2012-02-28 18:00", 0);
    Add(o, "2012-02-28 08:00", 0, 0, "老板", "早");
    Add(o, "2012-02-03 08:00", 0);
    Add(o, "2012-03-01 08:00", 0);
    // A user name containing quotes is matched as plain text and must not be counted for 老板.
    Add(o, "2012-02-28 08:00", 0, 0, "店员' or '1'='1");
    long count = -1;
    QStringList texts;
    // The day listing is ordered by time, so 08:00 comes before 18:00, and count receives the
    // number of rows.
    for (CppSQLite3Query q = bll.GetActiveNotesByDate(o.db, "2012-02-28", "老板", count); !q.eof();
         q.nextRow())
        texts << q.getStringField("ActiveContent");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(texts, QStringList({"早", "交房租"}));
    // February holds three of 老板's notes, on the 3rd and two on the 28th; the March note lies
    // outside the month.
    bll.GetCurMonthActiveNotes(o.db, "2012-02-15", "老板", count);
    EXPECT_EQ(count, 3);
    // Quotes in the user argument are matched literally, so no row matches.
    bll.GetActiveNotesByDate(o.db, "2012-02-28", "x' or '1'='1", count);
    EXPECT_EQ(count, 0);
}

TEST(Reminders, SettlingOnceOnly) {
    OuterDb o;
    CSysBLL bll;
    const int a = Add(o, "2012-02-28 09:00", 0);
    const int b = Add(o, "2012-02-28 09:00", 0);
    // Frequency 0 does not repeat, so settling only flags each row and adds none.
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, a), 0);
    EXPECT_EQ(bll.ReadActiveNoteByID(o.db, b), 0);
    EXPECT_EQ(Row(o, a), "2012-02-28 09:00|0|110|0|交房租|0|4");
    EXPECT_EQ(Row(o, b), "2012-02-28 09:00|0|101|0|交房租|0|4");
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 2);
    // An unknown key still returns 0 and inserts nothing.
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, 999), 0);
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 2);
}

TEST(Reminders, SettlingRepeatsFromTheOldTime) {
    struct Case {
        const char* time;
        int frequency;
        bool ignore;
        const char* next;
        int weekDay;
    };
    // The next occurrence counts from the stored time, not from now: weekly adds seven days, daily
    // one day, monthly one month, and 2012-01-31 plus a month overflows the 29 days of February
    // 2012 by two days to 2012-03-02. WeekDay counts Sunday as 1, so Tuesday 2012-03-06 is 3.
    const Case cases[] = {
        {"2012-02-28 09:00", 2, true, "2012-03-06 09:00", 3},
        {"2012-02-28 09:00", 2, false, "2012-03-06 09:00", 3},
        {"2012-02-28 09:00", 1, true, "2012-02-29 09:00", 4},
        {"2012-01-31 09:00", 3, false, "2012-03-02 09:00", 6},
        {"2012-02-15 09:00", 3, true, "2012-03-15 09:00", 5},
        {"2012-12-31 23:30", 1, true, "2013-01-01 23:30", 3},
    };
    for (const Case& c : cases) {
        OuterDb o;
        CSysBLL bll;
        // Each case gets its own database, so the largest key after settling belongs to the new
        // occurrence.
        const int old = Add(o, c.time, c.frequency, 15);
        EXPECT_EQ(
            c.ignore ? bll.IgnoreActiveNoteByID(o.db, old) : bll.ReadActiveNoteByID(o.db, old), 0);
        // Ignoring and reading both leave the old row lost and read, not cancelled, with its
        // frequency and 15 minute lead kept.
        EXPECT_EQ(Row(o, old), QString("%1|0|101|%2|交房租|15|4").arg(c.time).arg(c.frequency))
            << c.time;
        const int next = o.count("select max(ActiveNoteID) from ActiveNotes");
        ASSERT_NE(next, old);
        // The copy starts unsettled with the same content, frequency, lead and type.
        EXPECT_EQ(Row(o, next),
                  QString("%1|%2|000|%3|交房租|15|4").arg(c.next).arg(c.weekDay).arg(c.frequency))
            << c.time;
    }
}

TEST(Reminders, RepetitionAlwaysMovesOnAndEnds) {
    OuterDb o;
    CSysBLL bll;
    // The last day a reminder can have: its next day would read back as an earlier time.
    const int last = Add(o, "2038-12-31 09:00", 1);
    // The next day, 2039-01-01, would clamp back into 2038, so settling returns 0, adds no row,
    // marks the row ignored and logs its key.
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, last), 0);
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 1);
    EXPECT_EQ(Row(o, last), "2038-12-31 09:00|0|110|1|交房租|0|4");
    // A time that names no year ends the repetition as well, and can be settled.
    const int bad = Add(o, "2-01-01 10:00", 3);
    QStringList due;
    // Only the malformed reminder is still unsettled, and it is listed as due.
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-01-01 00:00"), due), 1);
    // No next time can be computed for it, so it is flagged read and no row is added, leaving two
    // rows in all.
    EXPECT_EQ(bll.ReadAllActiveNote(o.db, At("2012-01-01 00:00"), "老板"), 0);
    EXPECT_EQ(Row(o, bad), "2-01-01 10:00|0|101|3|交房租|0|4");
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 2);
    EXPECT_TRUE(LogText().contains("IgnoreActiveNoteByID Err:ID" + QString::number(last)));

    // Settling a daily chain again and again steps through the days and stops in 2038.
    OuterDb chain;
    // Starting on 2038-12-25, each IgnoreAllActiveNote settles the current day and adds the next,
    // until 12-31 adds none; six rounds leave seven rows, all lost.
    Add(chain, "2038-12-25 09:00", 1);
    int rounds = 0;
    // The cap of 100 rounds ends the loop should repetition ever stop moving on.
    while (rounds < 100 && bll.IgnoreAllActiveNote(chain.db, At("2038-12-31 23:59"), "老板") == 0 &&
           bll.GetActiveNotes(chain.db, "老板", At("2038-12-31 23:59"), due) > 0)
        ++rounds;
    EXPECT_EQ(rounds, 6);
    EXPECT_EQ(chain.count("select count(*) from ActiveNotes"), 7);
    EXPECT_EQ(chain.count("select count(*) from ActiveNotes where IsLost=0"), 0);
}

TEST(Reminders, UnknownRepetitionChangesNothing) {
    OuterDb o;
    CSysBLL bll;
    // Frequency 4 is not a handled value, so every settling call returns -1 and leaves the row
    // untouched.
    const int id = Add(o, "2012-02-28 09:00", 4);
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, id), -1);
    EXPECT_EQ(bll.ReadActiveNoteByID(o.db, id), -1);
    EXPECT_EQ(Row(o, id), "2012-02-28 09:00|0|000|4|交房租|0|4");
    // IgnoreAllActiveNote returns -1 and logs the key it could not settle.
    EXPECT_EQ(bll.IgnoreAllActiveNote(o.db, At("2012-03-01 00:00"), "老板"), -1);
    EXPECT_TRUE(LogText().contains(QString("IgnoreAllActiveNote Err:ID%1,忽略备忘失败！").arg(id)));
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 1);
}

TEST(Reminders, SettleAllInOrder) {
    OuterDb o;
    CSysBLL bll;
    const int once = Add(o, "2012-02-27 09:00", 0);
    const int weekly = Add(o, "2012-02-28 09:00", 2);
    Add(o, "2012-02-28 20:00", 0);  // not due yet at noon
    // A user with no reminders settles nothing and still returns 0.
    EXPECT_EQ(bll.IgnoreAllActiveNote(o.db, At("2012-02-28 12:00"), "nobody"), 0);
    // At noon the two morning reminders are settled, while the 20:00 one is not yet due.
    EXPECT_EQ(bll.IgnoreAllActiveNote(o.db, At("2012-02-28 12:00"), "老板"), 0);
    EXPECT_EQ(Row(o, once), "2012-02-27 09:00|0|110|0|交房租|0|4");
    EXPECT_EQ(Row(o, weekly), "2012-02-28 09:00|0|101|2|交房租|0|4");
    // What stays unsettled is the 20:00 note and the new weekly occurrence on 2012-03-06.
    EXPECT_EQ(o.count("select count(*) from ActiveNotes where IsLost=0"), 2);
}

TEST(Reminders, SaveUpdateToggleDelete) {
    OuterDb o;
    CSysBLL bll;
    // The quote and the percent sign must be stored verbatim.
    const int id = Add(o, "2012-02-28 09:00", 0, 0, "老板", "it's 50%");
    EXPECT_EQ(
        o.text(QString("select ActiveContent from ActiveNotes where ActiveNoteID=%1").arg(id)),
        "it's 50%");
    // CreateDate is written with minute precision, 16 characters as in "yyyy-MM-dd HH:mm".
    EXPECT_EQ(
        o.text(QString("select length(CreateDate) from ActiveNotes where ActiveNoteID=%1").arg(id)),
        "16");
    bll.IgnoreActiveNoteByID(o.db, id);

    // Saving it again makes it unsettled, unread and not cancelled.
    CppSQLite3Query q = bll.GetActiveNoteByID(o.db, id);
    // Saving with an existing key updates that row and resets all three flags to 0 whatever the
    // object holds, while fields left unset, such as type and lead time, are stored as 0.
    CAcctiveNoteInfo n;
    n.m_iActiveNoteID = id;
    n.m_strActiveNoteTime = q.getStringField("ActiveNoteTime");
    n.m_strActiveContent = "改了";
    n.m_iIsLost = n.m_iIsCancel = n.m_iIsRead = 1;
    n.m_strUserName = "老板";
    // Ends the read before the write on the same connection.
    q.finalize();
    QString err;
    EXPECT_EQ(bll.SaveActiveNote(o.db, n, err), 0);
    EXPECT_EQ(Row(o, id), "2012-02-28 09:00|0|000|0|改了|0|0");

    // Sets time, content, type and user; WeekDay is recomputed as 6 for Friday 2012-03-02.
    EXPECT_EQ(bll.UpdateActiveNote(o.db, id, "2012-03-02 10:00", "x'y", 2, "店员"), 0);
    EXPECT_EQ(Row(o, id), "2012-03-02 10:00|6|000|0|x'y|0|2");

    // Each call flips IsCancel between 0 and 1, and an unknown key returns -1.
    EXPECT_EQ(bll.UpdateIsCancelActiveNote(o.db, id), 0);
    EXPECT_EQ(o.count(QString("select IsCancel from ActiveNotes where ActiveNoteID=%1").arg(id)),
              1);
    EXPECT_EQ(bll.UpdateIsCancelActiveNote(o.db, id), 0);
    EXPECT_EQ(o.count(QString("select IsCancel from ActiveNotes where ActiveNoteID=%1").arg(id)),
              0);
    EXPECT_EQ(bll.UpdateIsCancelActiveNote(o.db, 999), -1);

    EXPECT_EQ(bll.DeleteActiveNote(o.db, id), 0);
    EXPECT_EQ(o.count("select count(*) from ActiveNotes"), 0);
}

TEST(Reminders, FailuresAreLoggedNotThrown) {
    OuterDb o;
    // With the table gone every call fails, and the expectations are logged errors and return
    // values, not exceptions.
    o.db.execDML("drop table ActiveNotes;");
    CSysBLL bll;
    long count = 7;
    // On failure the count argument keeps its old value.
    EXPECT_TRUE(bll.GetActiveNotesByDate(o.db, "2012-02-28", "老板", count).eof());
    EXPECT_EQ(count, 7);
    QStringList due = {"old"};
    // The due list is cleared even when the query fails.
    EXPECT_EQ(bll.GetActiveNotes(o.db, "老板", At("2012-02-28 12:00"), due), 0);
    EXPECT_TRUE(due.isEmpty());
    QString err;
    EXPECT_EQ(bll.SaveActiveNote(o.db, CAcctiveNoteInfo(), err), -1);
    EXPECT_EQ(err, "SaveActiveNote Err:no such table: ActiveNotes");
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, 1), -1);
    EXPECT_EQ(bll.ReadActiveNoteByID(o.db, 1), -1);
    EXPECT_EQ(bll.UpdateIsCancelActiveNote(o.db, 1), -1);
    EXPECT_EQ(bll.DeleteActiveNote(o.db, 1), -1);
    EXPECT_EQ(bll.UpdateActiveNote(o.db, 1, "2012-01-01 00:00", "a", 0, "b"), -1);
    const QString log = LogText();
    for (const char* line :
         {"GetActiveNotesByDate Err:no such table", "CSysBLL::GetActiveNotes Error:no such table",
          "SaveActiveNote Err:no such table", "IgnoreActiveNoteByID Err:no such table",
          "ReadActiveNoteByID Err:no such table", "UpdateIsCancelActiveNote Err:no such table",
          "DeleteActiveNote Err:no such table", "UpdateActiveNote Err:no such table"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
}

TEST(Reminders, NextOccurrenceNotLostWhenItCannotBeStored) {
    OuterDb o;
    CSysBLL bll;
    const int id = Add(o, "2012-02-28 09:00", 1);
    // The trigger aborts every insert, so storing the next occurrence fails.
    o.db.execDML(
        "create trigger stop before insert on ActiveNotes begin select raise(abort,'full'); "
        "end;");
    // Settling returns -1 and the old row keeps its unsettled flags, so flagging and inserting
    // succeed or fail together.
    EXPECT_EQ(bll.IgnoreActiveNoteByID(o.db, id), -1);
    EXPECT_EQ(Row(o, id), "2012-02-28 09:00|0|000|1|交房租|0|4");
}
