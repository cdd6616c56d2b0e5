/*
 * Checks CIniFile: lookups ignore the case of section and key, values are trimmed and unquoted,
 * and defaults apply. Writes change only the lines they must and keep every other byte and line
 * end. A file that cannot be read is never rewritten. Files live in a TestFolder; the last test
 * forks so that it can run as an ordinary user.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // A present but non-numeric value reads as 0; only a missing key gives the default 7.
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
    // An existing key keeps its place but takes the spelling written ("Y"). A new key goes after
    // the section's last key, before the blank line. A new section is appended after a blank line.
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
    // Section names match without case, so "b" deletes [B].
    ASSERT_TRUE(ini.DeleteSection("b"));
    EXPECT_EQ(ini.Sections(), QStringList({"A", "C"}));
}

TEST(CIniFile, WriteFailsCleanlyInAMissingFolder) {
    TestFolder dir;
    CIniFile ini(dir.file("no/such/folder/a.ini"));
    // The write fails rather than creating the missing folders.
    EXPECT_FALSE(ini.WriteString("A", "b", "c"));
}

TEST(CIniFile, UntouchedLinesKeepTheirBytes) {
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    // Each case writes x=2 into [A]. An unterminated last line gets an end only when a new line
    // follows it, using the file's "\r\n".
    const Case cases[] = {
        {"code page 936 text and a stray byte stay",
         "[A]\r\nname=\xC4\xE3\xBA\xC3\r\nbad=\xFF\xFE\r\nx=1\r\n",
         "[A]\r\nname=\xC4\xE3\xBA\xC3\r\nbad=\xFF\xFE\r\nx=2\r\n"},
        {"line feeds stay line feeds", "[A]\nx=1\n[B]\ny=\xB0\n", "[A]\nx=2\n[B]\ny=\xB0\n"},
        {"a last line without its end gets one only when a line follows", "[B]\ny=1\n[A]\nx=1",
         "[B]\ny=1\n[A]\nx=2"},
        {"a new key after a last line without its end", "[A]\r\nq=1", "[A]\r\nq=1\r\nx=2\r\n"},
        {"mixed ends stay as they were", "[A]\r\nz=\x81\nx=1\r\n", "[A]\r\nz=\x81\nx=2\r\n"},
    };
    for (const Case& c : cases) {
        TestFolder dir;
        ASSERT_TRUE(dir.write("a.ini", c.before));
        CIniFile ini(dir.file("a.ini"));
        ASSERT_TRUE(ini.WriteString("A", "x", "2")) << c.what;
        EXPECT_EQ(dir.read("a.ini"), c.after) << c.what;
    }
}

TEST(CIniFile, AnUnreadableFileIsNeverRewritten) {
    TestFolder dir;
    const QByteArray original = "[A]\r\nkeep=1\r\nx=1\r\n";
    ASSERT_TRUE(dir.write("a.ini", original));
    const QByteArray file = dir.file("a.ini").toLocal8Bit();
    // Mode 0 makes the file unreadable to anyone but root.
    ASSERT_EQ(chmod(file.constData(), 0), 0);
    // Root reads any file: the writes then run as an ordinary user in a child process, in a
    // folder that user may write to.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0) {
            chmod(QFile::encodeName(dir.path()).constData(), 0777);
            // Exit code 9 marks a failed switch to user and group 65534.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
        }
        CIniFile ini(QString::fromLocal8Bit(file));
        const bool wrote = ini.WriteString("A", "x", "2") || ini.DeleteKey("A", "keep") ||
                           ini.DeleteSection("A") || ini.WriteString("B", "y", "1");
        // Exit 0 only if all four writes failed.
        _exit(wrote ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(chmod(file.constData(), 0644), 0);
    // With reading allowed again, the bytes must equal the original.
    EXPECT_EQ(dir.read("a.ini"), original);
}
