/*
 * Tests RecordFuncUse, which counts uses of a function code through whatever IUsageHost is
 * registered. FakeMainWindow opens the test usage database, creates its tables and registers
 * itself as the host. Each time it lends the database, it records the busy flag's value, so a test
 * can check both the rows written and that the flag is set during the write and cleared after it.
 * g_bDetailInfo picks per-day counts in OperateInfo or one row per use in funcUseDetail. The
 * destructor unregisters and empties both tables, so each test starts clean.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QFile>

#include "CAppDatabase.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "IUsageHost.h"
#include "RecordFuncUse.h"
#include "TestFolder.h"

namespace {

// Stands in for the main window: its usage database and busy flag.
class FakeMainWindow : public IUsageHost {
public:
    FakeMainWindow() : m_data(TestProgramFolder()) {
        EXPECT_TRUE(m_data.OpenDatabase());
        EXPECT_TRUE(m_data.CreateTable());
        // Registered only after the tables exist, so no call reaches the host before the database
        // is ready.
        SetUsageHost(this);
    }
    ~FakeMainWindow() override {
        // Unregistered before the database closes, so no later call reaches a closed connection.
        SetUsageHost(nullptr);
        m_data.m_dbWeb.execDML("DELETE FROM OperateInfo;");
        m_data.m_dbWeb.execDML("DELETE FROM funcUseDetail;");
        m_data.CloseDatabase();
    }
    CppSQLite3DB& UsageDatabase() override {
        // The tests expect 1 here: RecordFuncUse raises the flag before it asks for the database.
        busyDuringWrite = busy.load();
        ++lends;
        return m_data.m_dbWeb;
    }
    std::atomic<int>& BusyFlag() override { return busy; }

    CppSQLite3DB& web() { return m_data.m_dbWeb; }
    int count(const QString& sql) {
        CppSQLite3Query q = web().execQuery(sql);
        // -1 marks "no row" (or a NULL field), so it cannot be mistaken for a real count of 0.
        return q.eof() ? -1 : q.getIntField(0, -1);
    }

    std::atomic<int> busy{0};
    int busyDuringWrite = -1;
    int lends = 0;

private:
    CAppDatabase m_data;
};

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }


}  // namespace

TEST(RecordFuncUse, CountsPerDayAndCode) {
    FakeMainWindow window;
    g_bDetailInfo = 0;
    // "1002" three times and "1013" once give two OperateInfo rows for today, with UseTimes 3 and
    // 1, and four lends, one per call.
    for (const char* code : {"1002", "1002", "1013", "1002"}) RecordFuncUse(code);
    EXPECT_EQ(window.count("SELECT UseTimes FROM OperateInfo WHERE UseDate='" + today() +
                           "' AND FunNo='1002'"),
              3);
    EXPECT_EQ(window.count("SELECT UseTimes FROM OperateInfo WHERE FunNo='1013'"), 1);
    EXPECT_EQ(window.count("SELECT COUNT(*) FROM OperateInfo"), 2);
    EXPECT_EQ(window.count("SELECT COUNT(*) FROM funcUseDetail"), 0);
    EXPECT_EQ(window.busyDuringWrite, 1);
    EXPECT_EQ(window.busy.load(), 0);
    EXPECT_EQ(window.lends, 4);
}

TEST(RecordFuncUse, OneDetailRowPerUseWhenDetailed) {
    FakeMainWindow window;
    // The global outlives the test, so it is reset to 0 before the checks.
    g_bDetailInfo = 1;
    RecordFuncUse("2001");
    RecordFuncUse("2001");
    RecordFuncUse("3013");
    g_bDetailInfo = 0;
    EXPECT_EQ(window.count("SELECT COUNT(*) FROM funcUseDetail WHERE FunNo='2001'"), 2);
    EXPECT_EQ(window.count("SELECT COUNT(*) FROM funcUseDetail WHERE UseDate LIKE '" + today() +
                           " __:__:__'"),
              3);
    EXPECT_EQ(window.count("SELECT COUNT(*) FROM OperateInfo"), 0);
    EXPECT_EQ(window.busy.load(), 0);
}

TEST(RecordFuncUse, ADatabaseErrorIsLoggedAndTheFlagStillClears) {
    FakeMainWindow window;
    g_bDetailInfo = 0;
    // The renamed table makes the write fail. It is renamed back afterwards so the destructor's
    // DELETE still finds it.
    window.web().execDML("ALTER TABLE OperateInfo RENAME TO OperateInfoAway;");
    RecordFuncUse("1024");
    EXPECT_EQ(window.busyDuringWrite, 1);
    EXPECT_EQ(window.busy.load(), 0);
    EXPECT_TRUE(TestLogText().contains("RecordFuncUse 1024 SQLError")) << TestLogText().toStdString();
    window.web().execDML("ALTER TABLE OperateInfoAway RENAME TO OperateInfo;");
}

TEST(RecordFuncUse, WithoutAMainWindowNothingHappens) {
    SetUsageHost(nullptr);
    RecordFuncUse("1001");
    EXPECT_EQ(GetUsageHost(), nullptr);
}
