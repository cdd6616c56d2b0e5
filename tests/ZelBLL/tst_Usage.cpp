/*
 * Exercises the usage methods of CSysBLL on the SchemaTest fixture's web and db connections: day
 * counters in OperateInfo, one row per use in funcUseDetail, and the stored state of named grids.
 * counters() turns OperateInfo into day|code|times lines so a test can compare the whole table
 * with one list. today uses the same yyyy-MM-dd text the counters store. In the shared query, list
 * and clear calls, the mode argument 0 or 1 picks the counters or the detail rows.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "CAppDatabase.h"
#include "CSysBLL.h"
#include "SchemaTest.h"
#include "TestFolder.h"

namespace {


// Counters live in the usage database; the grid states in the business database.
class Usage : public SchemaTest {
protected:
    // "day|code|times" of every OperateInfo row, in stored order.
    QStringList counters() {
        QStringList out;
        // rowid follows insertion order here, so a row added for a new day appears after the older
        // ones.
        for (CppSQLite3Query q = web.execQuery("select * from OperateInfo order by rowid");
             !q.eof(); q.nextRow())
            out << q.fieldValue("UseDate") + '|' + q.fieldValue("FunNo") + '|' +
                       q.fieldValue("UseTimes");
        return out;
    }
    static QStringList column(CppSQLite3Query q, const char* name) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) out << q.fieldValue(name);
        return out;
    }

    CSysBLL sys;
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
};

TEST_F(Usage, CountsPerDayAndCode) {
    EXPECT_EQ(sys.AddOperateInfo(web, "1001", false), 0);
    EXPECT_EQ(counters(), QStringList({today + "|1001|1"}));
    sys.AddOperateInfo(web, "1001", false);
    sys.AddOperateInfo(web, "2023", false);
    EXPECT_EQ(counters(), QStringList({today + "|1001|2", today + "|2023|1"}));
    // With true nothing is counted, yet 0 is still returned.
    EXPECT_EQ(sys.AddOperateInfo(web, "1001", true), 0);
    EXPECT_EQ(counters(), QStringList({today + "|1001|2", today + "|2023|1"}));

    // Yesterday's counts stay apart from today's.
    web.execDML("update OperateInfo set UseDate='2000-01-01';");
    // The count is keyed by day and code: after all rows move to an old day, the next call starts
    // a fresh row for today at 1.
    sys.AddOperateInfo(web, "1001", false);
    EXPECT_EQ(counters(),
              QStringList({"2000-01-01|1001|2", "2000-01-01|2023|1", today + "|1001|1"}));
    // A row of the day that counts 0 is left beside the new one.
    web.execDML("update OperateInfo set UseTimes=0 where UseDate='" + today + "';");
    // A today row counting 0 is not raised; a second row at 1 is inserted beside it, which
    // group_concat shows as 0,1.
    sys.AddOperateInfo(web, "1001", false);
    EXPECT_EQ(web.execScalarStr("select group_concat(UseTimes) from OperateInfo where "
                                "UseDate='" +
                                today + "'"),
              "0,1");
}

TEST_F(Usage, DaysListedQueriedAndCleared) {
    QStringList dates{"old"};
    // The list starts as old to show that it is cleared; each day then appears once, in ascending
    // order.
    sys.GetOperateInfoDateList(web, dates, 0);
    EXPECT_TRUE(dates.isEmpty());
    web.execDML(
        "insert into OperateInfo values('2024-01-02','1001',3);"
        "insert into OperateInfo values('2024-01-02','1024',1);"
        "insert into OperateInfo values('2024-01-03','1001',1);");
    sys.GetOperateInfoDateList(web, dates, 0);
    EXPECT_EQ(dates, QStringList({"2024-01-02", "2024-01-03"}));
    EXPECT_EQ(column(sys.QueryOperateInfo(web, "2024-01-02", 0), "FunNo"),
              QStringList({"1001", "1024"}));
    // An empty day means every row, and ClearOperateInfo returns how many rows it deleted.
    EXPECT_EQ(column(sys.QueryOperateInfo(web, "", 0), "FunNo").size(), 3);
    EXPECT_EQ(sys.ClearOperateInfo(web, "2024-01-02", 0), 2);
    EXPECT_EQ(counters(), QStringList({"2024-01-03|1001|1"}));
    EXPECT_EQ(sys.ClearOperateInfo(web, "", 0), 1);
    EXPECT_TRUE(counters().isEmpty());
}

TEST_F(Usage, DetailRowsOnePerUse) {
    QString latest = "kept";
    // With no detail rows the result is at its end and latest is set to empty.
    EXPECT_TRUE(sys.QueryOperateDetailInfo(web, latest).eof());
    EXPECT_EQ(latest, "");

    EXPECT_EQ(sys.AddUserDetaiInfo(web, "1001"), 0);
    EXPECT_EQ(sys.AddUserDetaiInfo(web, "1001"), 0);
    EXPECT_EQ(web.execScalar("select count(*) from funcUseDetail where UseDate like '" + today +
                             " __:__:__'"),
              2);
    web.execDML(
        "delete from funcUseDetail;"
        "insert into funcUseDetail values('2023-12-31 23:59:59','1');"
        "insert into funcUseDetail values('2024-01-01 00:00:00','2');"
        "insert into funcUseDetail values('2024-01-15 12:00:00','3');"
        "insert into funcUseDetail values('2024-01-31 23:59:59','4');"
        "insert into funcUseDetail values('2024-02-01 00:00:00','5');");
    // Detail rows come newest first, and latest takes the newest time stamp.
    EXPECT_EQ(column(sys.QueryOperateDetailInfo(web, latest), "FunNo"),
              QStringList({"5", "4", "3", "2", "1"}));
    EXPECT_EQ(latest, "2024-02-01 00:00:00");
    // In mode 1 the day argument is compared with the whole time stamp, so a bare day finds
    // nothing.
    EXPECT_EQ(column(sys.QueryOperateInfo(web, "2024-01-15 12:00:00", 1), "FunNo"),
              QStringList({"3"}));
    EXPECT_TRUE(sys.QueryOperateInfo(web, "2024-01-15", 1).eof());
    QStringList dates;
    sys.GetOperateInfoDateList(web, dates, 1);
    EXPECT_EQ(dates.size(), 5);

    // The later bound comes first and both bounds are inclusive, so the three January rows go and
    // the rows one second outside them stay.
    EXPECT_EQ(sys.ClearOperateDetail(web, "2024-01-31 23:59:59", "2024-01-01 00:00:00"), 3);
    EXPECT_EQ(column(sys.QueryOperateInfo(web, "", 1), "FunNo"), QStringList({"5", "1"}));
    EXPECT_EQ(sys.ClearOperateInfo(web, "2024-02-01 00:00:00", 1), 1);
    EXPECT_EQ(sys.ClearOperateInfo(web, "", 1), 1);
}

// Both named grids are seeded with 收起. Once FuncStatus is dropped, updateFuncStauts logs and
// returns -1, while QueryFuncStatusByName throws.
TEST_F(Usage, GridStatesInTheBusinessDatabase) {
    EXPECT_EQ(column(sys.QueryFuncStatusByName(db, "收入商品明细"), "status"),
              QStringList({"收起"}));
    EXPECT_EQ(sys.updateFuncStauts(db, "收入商品明细", "展开"), 0);
    EXPECT_EQ(column(sys.QueryFuncStatusByName(db, "收入商品明细"), "status"),
              QStringList({"展开"}));
    EXPECT_EQ(column(sys.QueryFuncStatusByName(db, "支出商品明细"), "status"),
              QStringList({"收起"}));
    db.execDML("drop table FuncStatus;");
    EXPECT_EQ(sys.updateFuncStauts(db, "收入商品明细", "收起"), -1);
    EXPECT_TRUE(TestLogText().contains("更新功能状态失败"));
    EXPECT_THROW(sys.QueryFuncStatusByName(db, "收入商品明细"), CppSQLite3Exception);
}

// Every counter call lets CppSQLite3Exception reach the caller except QueryOperateDetailInfo. It
// catches the exception, gives an empty result and leaves latest as it was, unlike the empty-table
// case, which sets latest to empty.
TEST_F(Usage, CounterErrorsReachTheCaller) {
    web.execDML("drop table OperateInfo; drop table funcUseDetail;");
    QStringList dates;
    EXPECT_THROW(sys.AddOperateInfo(web, "1001", false), CppSQLite3Exception);
    EXPECT_THROW(sys.AddUserDetaiInfo(web, "1001"), CppSQLite3Exception);
    EXPECT_THROW(sys.QueryOperateInfo(web, "", 0), CppSQLite3Exception);
    EXPECT_THROW(sys.GetOperateInfoDateList(web, dates, 1), CppSQLite3Exception);
    EXPECT_THROW(sys.ClearOperateInfo(web, "", 0), CppSQLite3Exception);
    EXPECT_THROW(sys.ClearOperateDetail(web, "b", "a"), CppSQLite3Exception);
    QString latest = "kept";
    EXPECT_TRUE(sys.QueryOperateDetailInfo(web, latest).eof());
    EXPECT_EQ(latest, "kept");
}

}  // namespace
