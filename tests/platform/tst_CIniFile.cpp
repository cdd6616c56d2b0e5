#include <gtest/gtest.h>

#include "CIniFile.h"
#include "TestFolder.h"

TEST(CIniFile, ReadsCaseInsensitivelyWithDefaults) {
    TestFolder dir;
    dir.write("a.ini",
              "; comment\r\n[SysConfig]\r\nRestart = 1 \r\nName=\"quoted\"\r\nBad=x12\r\n");
    CIniFile ini(dir.file("a.ini"));
    EXPECT_EQ(ini.GetString("SYSCONFIG", "restart"), QString("1"));
    EXPECT_EQ(ini.GetString("sysconfig", "name"), QString("quoted"));
    EXPECT_EQ(ini.GetString("sysconfig", "missing", "dflt"), QString("dflt"));
    EXPECT_EQ(ini.GetString("nosection", "restart", "d"), QString("d"));
    EXPECT_EQ(ini.GetInt("SYSCONFIG", "Restart", 7), 1);
    EXPECT_EQ(ini.GetInt("SYSCONFIG", "Bad", 7), 0);
    EXPECT_EQ(ini.GetInt("SYSCONFIG", "Missing", 7), 7);
    CIniFile none(dir.file("none.ini"));
    EXPECT_EQ(none.GetString("a", "b", "c"), QString("c"));
}

TEST(CIniFile, WritesKeepOtherLinesUntouched) {
    TestFolder dir;
    const QByteArray original = "; keep me\r\n[A]\r\nx=1\r\n# and me\r\ny=2\r\n\r\n[B]\r\nz=3\r\n";
    dir.write("a.ini", original);
    CIniFile ini(dir.file("a.ini"));
    ASSERT_TRUE(ini.WriteString("a", "Y", "二"));
    ASSERT_TRUE(ini.WriteString("A", "new", "n"));
    ASSERT_TRUE(ini.WriteString("C", "k", "v"));
    EXPECT_EQ(
        dir.read("a.ini"),
        QByteArray("; keep me\r\n[A]\r\nx=1\r\n# and me\r\nY=二\r\nnew=n\r\n\r\n[B]\r\nz=3\r\n"
                   "\r\n[C]\r\nk=v\r\n"));
    EXPECT_EQ(ini.GetString("a", "y"), QString::fromUtf8("二"));
    EXPECT_EQ(ini.Keys("A"), QStringList({"x", "Y", "new"}));
    ASSERT_TRUE(ini.DeleteKey("A", "x"));
    EXPECT_FALSE(ini.HasKey("A", "x"));
    ASSERT_TRUE(ini.DeleteSection("b"));
    EXPECT_EQ(ini.Sections(), QStringList({"A", "C"}));
}

TEST(CIniFile, WriteFailsCleanlyInAMissingFolder) {
    TestFolder dir;
    CIniFile ini(dir.file("no/such/folder/a.ini"));
    EXPECT_FALSE(ini.WriteString("A", "b", "c"));
}
