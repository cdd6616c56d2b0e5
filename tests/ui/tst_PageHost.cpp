/*
 * Checks the test page host from outside. While one TestPageHost is alive, it answers the
 * page-host, main-window-host and usage-host lookups, and all three go back to null once it is
 * destroyed. Each host opens a fresh copy of the real schema, so rows written by one host are gone
 * for the next. The host reads decimal places from the system settings, tracks picker widgets, and
 * closes and reopens its databases so a file can be replaced in between.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>

#include "CSysBLL.h"
#include "IPageHost.h"
#include "TestPageHost.h"

TEST(PageHost, OneRegistrationServesEveryHost) {
    {
        TestPageHost host;
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        // The same object answers all three lookups; they only return to null after the scope
        // closes.
        EXPECT_EQ(PageHost(), &host);
        EXPECT_EQ(MainWindowHost(), &host);
        EXPECT_EQ(GetUsageHost(), &host);
        EXPECT_EQ(MainWindowHost()->HostWindow(), host.Window());
        // The real schema with its seed rows.
        EXPECT_EQ(host.BusinessDatabase().execScalar("select count(*) from Unit;"), 11);
        EXPECT_GT(host.UsageDatabase().execScalar(
                      "select count(*) from sqlite_master where type = 'table';"),
                  0);
    }
    EXPECT_EQ(PageHost(), nullptr);
    EXPECT_EQ(MainWindowHost(), nullptr);
    EXPECT_EQ(GetUsageHost(), nullptr);
}

TEST(PageHost, StartsFromFreshDatabases) {
    {
        TestPageHost host;
        ASSERT_TRUE(host.Ready());
        host.BusinessDatabase().execDML("insert into Income(project, money) values('x', 1);");
    }
    // A second host sees no Income rows even though the first one inserted a row.
    TestPageHost again;
    ASSERT_TRUE(again.Ready());
    EXPECT_EQ(again.BusinessDatabase().execScalar("select count(*) from Income;"), 0);
}

TEST(PageHost, DecimalPlacesComeFromTheSettings) {
    TestPageHost host;
    ASSERT_TRUE(host.Ready());
    CSysBLL sys;
    struct Case {
        const char* price;
        const char* count;
        int wantPrice;
        int wantCount;
    };
    // "3" and "1" are used as written. An empty price falls back to 2, but a non-numeric "abc"
    // gives 0, and an empty count also gives 2. Money decimals stay at 2 throughout.
    for (const Case& c : {Case{"3", "1", 3, 1}, Case{"", "4", 2, 4}, Case{"abc", "", 0, 2}}) {
        sys.UpdateSysSetting(host.BusinessDatabase(), "PriceDecimalDot", c.price);
        sys.UpdateSysSetting(host.BusinessDatabase(), "CountDecimalDot", c.count);
        host.LoadDecimalSettings();
        EXPECT_EQ(host.PriceDecimal(), c.wantPrice) << c.price;
        EXPECT_EQ(host.CountDecimal(), c.wantCount) << c.count;
    }
    EXPECT_EQ(host.MoneyDecimal(), 2);
}

TEST(PageHost, HidePickersHidesTheLiveOnesAndForgetsTheGone) {
    TestPageHost host;
    auto* kept = new QLabel("kept", host.Window());
    auto* gone = new QLabel("gone", host.Window());
    host.AddPicker(kept);
    host.AddPicker(gone);
    // Adding kept a second time is not counted, so the count is 2.
    host.AddPicker(kept);
    host.Window()->show();
    EXPECT_EQ(host.PickerCount(), 2);
    // Deleting the widget drops it from the list without RemovePicker being called.
    delete gone;
    EXPECT_EQ(host.PickerCount(), 1);
    EXPECT_TRUE(kept->isVisible());
    // Choosing the report tab hides the remaining picker and records "select 2" as the tab
    // command.
    host.SelectTab(IPageHost::TabReport);
    EXPECT_FALSE(kept->isVisible());
    EXPECT_EQ(host.TabCommands(), QStringList{"select 2"});
    host.RemovePicker(kept);
    EXPECT_EQ(host.PickerCount(), 0);
}

TEST(PageHost, DatabasesCloseAndReopenAroundARestore) {
    TestPageHost host;
    ASSERT_TRUE(host.Ready());
    host.BusinessDatabase().execDML("insert into Income(project, money) values('before', 1);");
    // The databases are closed before the file is copied and written by a separate connection.
    ASSERT_TRUE(host.CloseDatabases());
    // A restore replaces the file while the databases are closed.
    const QString data = host.App().DataFile();
    ASSERT_TRUE(QFile::copy(data, data + ".bak"));
    {
        CppSQLite3DB db;
        db.open(data);
        db.execDML("insert into Income(project, money) values('restored', 2);");
    }
    ASSERT_TRUE(host.ReopenDatabases());
    // Two rows: "before", written ahead of the close, and "restored", written while the databases
    // were closed.
    EXPECT_EQ(host.BusinessDatabase().execScalar("select count(*) from Income;"), 2);
    EXPECT_EQ(host.Reopens(), 1);
}
