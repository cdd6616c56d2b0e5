/*
 * Tests CSysBLL's print-template, print-data and search-history queries against an OuterDb
 * database. AddTemplates seeds four note types, their fields, printed values and one test-data
 * row. Results are read back through CppSQLite3Query cursors. The checks cover quotes in user
 * text, template ordering and filtering, the switch between live and test print data, and the
 * counting and limiting of search history. They also cover how failures surface: an error string,
 * the error reporter hook, the log, or an exception.
 */
#include <gtest/gtest.h>

#include "CErrorReporter.h"
#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// 进货单 is the only note with a non-empty FPrintSetup, and 退货单 is the only one with FInUse 0.
void AddTemplates(OuterDb& o) {
    o.db.execDML(
        "insert into NoteType(FCode,FNoteTypeName,FPrintSetup,FIsEdited,FInUse,FOrderNO) values"
        "('XS','销售单','',0,1,2),('JH','进货单','A4',1,1,1),('TH','退货单','',0,0,3),"
        "('SK','收款单','',3,1,4);"
        "insert into NoteCitation(FNoteType,FCode,FCitationName,FIsMoney) values"
        "('XS','Amount','金额',1),('XS','Name','@货品',0),('JH','Amount','金额',1);"
        "insert into SysPrintData values"
        "('Amount','10.00','N','销售单',0),('Amount','20.00','N','销售单',1),"
        "('Name','可乐','S','销售单',0),('Amount','99.00','N','进货单',0);"
        "insert into SysPrintTestData values('Amount','1.23','N','销售单',0);");
}

// Joins each row's value with its money flag, e.g. "10.00/1", so one comparison checks both. It
// consumes the cursor.
QStringList Values(CppSQLite3Query q) {
    QStringList out;
    for (; !q.eof(); q.nextRow())
        out << q.getStringField("KeyWordValue") + "/" + q.getStringField("FIsMoney");
    return out;
}

}  // namespace

TEST(Print, SetupStoredAsGiven) {
    OuterDb o;
    AddTemplates(o);
    CSysBLL bll;
    // Only a non-empty stored setup gives true: the empty setup of 销售单 and the missing 没有 both
    // give false.
    EXPECT_FALSE(bll.ISPrintSetupNull(o.db, "销售单"));
    EXPECT_FALSE(bll.ISPrintSetupNull(o.db, "没有"));
    EXPECT_TRUE(bll.ISPrintSetupNull(o.db, "进货单"));
    const QString setup = "page='A5'; margin=\"1\"";
    // Quotes in both text arguments and a negative top offset must come back unchanged.
    EXPECT_EQ(bll.UpdatePrintSetup(o.db, setup, 8, "销售单", 12, -3, "it's"), 0);
    EXPECT_TRUE(bll.ISPrintSetupNull(o.db, "销售单"));
    CppSQLite3Query q = bll.GetPrintSetup(o.db, "销售单");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getStringField("FPrintSetup"), setup);
    EXPECT_EQ(q.getIntField("FEntrysPerNote"), 8);
    EXPECT_EQ(q.getIntField("FLeft"), 12);
    EXPECT_EQ(q.getIntField("FTop"), -3);
    EXPECT_EQ(q.getStringField("OtherPrintSet"), "it's");
}

TEST(Print, TemplatesAndFields) {
    OuterDb o;
    AddTemplates(o);
    CSysBLL bll;
    EXPECT_EQ(bll.UpdateNote(o.db, "没有", 1), -1);
    // A name carrying quotes and an or-clause is taken as one literal name, so it matches nothing
    // and returns -1.
    EXPECT_EQ(bll.UpdateNote(o.db, "销售单' or '1'='1", 1), -1);
    EXPECT_EQ(o.count("select count(*) from NoteType where FIsEdited=1"), 1);
    EXPECT_EQ(bll.UpdateNote(o.db, "销售单", 1), 0);

    QStringList edited, plain;
    for (CppSQLite3Query q = bll.GetNoteInfo(o.db, 1); !q.eof(); q.nextRow())
        edited << q.getStringField("FCode");
    for (CppSQLite3Query q = bll.GetNoteInfo(o.db, 0); !q.eof(); q.nextRow())
        plain << q.getStringField("FCode");
    // With 1, the in-use notes come back in FOrderNO order (1, 2, 4), and the unused 退货单 is
    // absent. With 0, nothing comes back.
    EXPECT_EQ(edited, QStringList({"JH", "XS", "SK"}));
    EXPECT_TRUE(plain.isEmpty());

    int count = -1;
    QString err = "untouched";
    QStringList fields;
    for (CppSQLite3Query q = bll.AddKeyWords(o.db, "销售单", count, err); !q.eof(); q.nextRow())
        fields << q.getStringField("FCitationName");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(fields, QStringList({"金额", "@货品"}));
    // On success, count gets the number of fields and err is left as it was.
    EXPECT_EQ(err, "untouched");
}

TEST(Print, ValuesOfOneFieldOrEntry) {
    OuterDb o;
    AddTemplates(o);
    CSysBLL bll;
    QString err;
    // An entry of -1 returns every entry and 1 returns that one only. The last argument 1 reads
    // SysPrintTestData instead.
    EXPECT_EQ(Values(bll.GetQueryData(o.db, "销售单", "金额", 0, -1, 0, err)),
              QStringList({"10.00/1", "20.00/1"}));
    EXPECT_EQ(Values(bll.GetQueryData(o.db, "销售单", "金额", 0, 1, 0, err)),
              QStringList({"20.00/1"}));
    // The field name 货品 finds the citation stored as @货品.
    EXPECT_EQ(Values(bll.GetQueryData(o.db, "销售单", "货品", 0, -1, 0, err)),
              QStringList({"可乐/0"}));
    EXPECT_EQ(Values(bll.GetQueryData(o.db, "销售单", "金额", 0, -1, 1, err)),
              QStringList({"1.23/1"}));
    EXPECT_TRUE(Values(bll.GetQueryData(o.db, "销售单' --", "金额", 0, -1, 0, err)).isEmpty());
    EXPECT_TRUE(err.isEmpty());
    // With the test table dropped, the cursor is empty and err carries the SQLite message.
    o.db.execDML("drop table SysPrintTestData;");
    EXPECT_TRUE(bll.GetQueryData(o.db, "销售单", "金额", 0, -1, 1, err).eof());
    EXPECT_EQ(err, "no such table: SysPrintTestData");
}

TEST(Print, SearchHistory) {
    OuterDb o;
    CSysBLL bll;
    // An empty keyword stores nothing yet still returns 0.
    EXPECT_EQ(bll.SaveSearchHistory(o.db, ""), 0);
    EXPECT_EQ(o.count("select count(*) from SearchHistory"), 0);
    const char* searches[] = {"可乐", "可乐", "可乐", "it's", "雪碧", "可口", "50%"};
    for (const char* s : searches) EXPECT_EQ(bll.SaveSearchHistory(o.db, QString::fromUtf8(s)), 0);
    for (int i = 0; i < 12; ++i) bll.SaveSearchHistory(o.db, QStringLiteral("词%1").arg(i));
    // Repeats raise Hits rather than adding rows, so 可乐 ends at 3 and there are 17 distinct
    // keywords.
    EXPECT_EQ(o.count("select Hits from SearchHistory where Keyword='可乐'"), 3);
    EXPECT_EQ(o.count("select Hits from SearchHistory where Keyword='it''s'"), 1);

    int count = 0;
    CppSQLite3Query top = bll.GetTop10SearchHistory(o.db, "", count);
    // count is the total number of matches, while the cursor stops at 10 rows with the most hits
    // first.
    EXPECT_EQ(count, 17);
    int rows = 0;
    ASSERT_FALSE(top.eof());
    EXPECT_EQ(top.getStringField("Keyword"), "可乐");
    for (; !top.eof(); top.nextRow()) ++rows;
    EXPECT_EQ(rows, 10);

    QStringList found;
    for (CppSQLite3Query q = bll.GetTop10SearchHistory(o.db, "可", count); !q.eof(); q.nextRow())
        found << q.getStringField("Keyword");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(found, QStringList({"可乐", "可口"}));
    // A lone quote finds "it's", so the filter matches anywhere in the keyword, not only at its
    // start.
    bll.GetTop10SearchHistory(o.db, "'", count);
    EXPECT_EQ(count, 1);
}

TEST(Print, SearchHistoryFailuresAreReported) {
    OuterDb o;
    o.db.execDML("drop table SearchHistory;");
    QStringList reported;
    CErrorReporter::SetHook([&](const QString& text) { reported << text; });
    CSysBLL bll;
    int count = 5;
    EXPECT_TRUE(bll.GetTop10SearchHistory(o.db, "x", count).eof());
    EXPECT_EQ(bll.SaveSearchHistory(o.db, "x"), 0);
    // Reset before the local list goes out of scope, so later reports do not write through a
    // dangling reference.
    CErrorReporter::SetHook(nullptr);
    EXPECT_EQ(reported,
              QStringList({"no such table: SearchHistory", "no such table: SearchHistory"}));
}

TEST(Print, TemplateFailures) {
    OuterDb o;
    o.db.execDML("drop table NoteType;");
    CSysBLL bll;
    EXPECT_EQ(bll.UpdateNote(o.db, "x", 1), -1);
    EXPECT_TRUE(bll.GetNoteInfo(o.db, 0).eof());
    int count = 4;
    QString err;
    EXPECT_TRUE(bll.AddKeyWords(o.db, "x", count, err).eof());
    EXPECT_EQ(count, 4);
    EXPECT_EQ(err, "no such table: NoteType");
    // Unlike the other three, which return an error value, this call lets the SQLite exception
    // escape.
    EXPECT_THROW(bll.ISPrintSetupNull(o.db, "x"), CppSQLite3Exception);
    const QString log = LogText();
    // Failures of UpdateNote and GetNoteInfo go to the log as "<name> Err:<message>".
    EXPECT_TRUE(log.contains("UpdateNote Err:no such table: NoteType"));
    EXPECT_TRUE(log.contains("GetNoteInfo Err:no such table: NoteType"));
}
