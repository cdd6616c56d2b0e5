/*
 * Exercises CZazizIva's logging end to end. Each test deletes the three log files and the ini,
 * reloads the library, writes lines with WriteLog, and reads the files back as raw bytes or as
 * UTF-16 text. The checks cover the line format and byte order mark, buffering until a flush or a
 * full buffer, the choice among log1 to log3 by file length, configuration checking, and a bounded
 * buffer while no file can be opened. Tests that change files or the ini call Reload afterwards,
 * before writing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "CZazizIva.h"
#include "TestFolder.h"

namespace {

QString folder() { return TestProgramFolder(); }

// A file that cannot be opened reads as an empty array, so a missing log has size 0.
QByteArray bytesOf(const QString& name) {
    QFile f(folder() + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Decodes a log as UTF-16 in host byte order after the two-byte FF FE mark. An odd trailing byte
// is dropped by the integer division. A file without the mark yields an empty string, so such
// files must be checked as raw bytes.
QString textOf(const QString& name) {
    const QByteArray b = bytesOf(name);
    if (!b.startsWith("\xFF\xFE")) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2),
                              (b.size() - 2) / 2);
}

// ASSERT_TRUE in a void helper returns only from this helper on failure, and the calling test
// carries on.
void writeFile(const QString& name, const QByteArray& bytes) {
    QFile f(folder() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every test starts as a newly loaded library in an empty program folder.
struct Log : ::testing::Test {
    // Reload follows the removals so the library starts with no leftover log content or ini
    // settings.
    void SetUp() override {
        for (const char* n : {"log1.txt", "log2.txt", "log3.txt", "ZazizIva.ini"})
            QFile::remove(folder() + n);
        CZazizIva::Reload();
    }
};

}  // namespace

TEST_F(Log, LinesAreStampedUtf16WithAByteOrderMark) {
    // Each line is flushed. Level 1 and level 0 lines carry only a timestamp and the text, while
    // an error line gets the "Error! " prefix, and every line ends in CRLF.
    CZazizIva::WriteLog(QString::fromUtf8("普通一行"), CZazizIva::enLogLevel1, true);
    CZazizIva::WriteLog(QStringLiteral("level zero"), CZazizIva::enLogLevel0, true);
    CZazizIva::WriteLog(u"出错了", CZazizIva::enLogError, true);
    const QByteArray raw = bytesOf("log1.txt");
    ASSERT_TRUE(raw.startsWith("\xFF\xFE"));
    const QString text = textOf("log1.txt");
    // Anchored at both ends, so the file must hold exactly these three lines and nothing else.
    const QRegularExpression re(
        QString::fromUtf8("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 普通一行\r\n"
                          "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d level zero\r\n"
                          "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Error! 出错了\r\n$"));
    EXPECT_TRUE(re.match(text).hasMatch()) << text.toStdString();
    // A null text given to the char16_t overload returns -1.
    EXPECT_EQ(
        CZazizIva::WriteLog(static_cast<const char16_t*>(nullptr), CZazizIva::enLogLevel1, true),
        -1);
}

TEST_F(Log, UnflushedLinesWaitUntilTheBufferIsFull) {
    // The size before the unflushed write; with no file yet it is 0.
    const qint64 start = bytesOf("log1.txt").size();
    CZazizIva::WriteLog(QStringLiteral("waiting"), CZazizIva::enLogLevel1, false);
    EXPECT_EQ(bytesOf("log1.txt").size(), start);
    EXPECT_TRUE(CZazizIva::GetBufferedText().endsWith("waiting\r\n"));
    // An empty text adds no line but still writes out what waits.
    CZazizIva::WriteLog(QString(), CZazizIva::enLogLevel1, true);
    EXPECT_TRUE(textOf("log1.txt").endsWith(" waiting\r\n"));
    EXPECT_TRUE(CZazizIva::GetBufferedText().isEmpty());
    // More than 3073 characters go out without a flush request.
    const QString chunk(1000, QChar('x'));
    for (int i = 0; i < 3; ++i) CZazizIva::WriteLog(chunk, CZazizIva::enLogLevel1, false);
    EXPECT_FALSE(textOf("log1.txt").contains(chunk));
    CZazizIva::WriteLog(chunk, CZazizIva::enLogLevel1, false);
    // A count of 4 shows the three waiting lines went out together with the fourth.
    EXPECT_EQ(textOf("log1.txt").count(chunk), 4);
}

TEST_F(Log, RotationFollowsTheFileLengthsAtOpen) {
    // Both sizes include the two mark bytes: atLimit is 5242880 bytes in all, and over is one byte
    // more.
    const QByteArray atLimit = "\xFF\xFE" + QByteArray(5242880 - 2, 'a');
    const QByteArray over = "\xFF\xFE" + QByteArray(5242881 - 2, 'b');
    struct Case {
        const char* what;
        QByteArray log1, log2, log3;
        const char* used;
    };
    // A file exactly at the limit is still used, and one byte over moves on to the next file. With
    // all three over, writing wraps back to log1.
    const Case cases[] = {
        {"exactly at the limit", atLimit, {}, {}, "log1.txt"},
        {"one byte over", over, {}, {}, "log2.txt"},
        {"first two over", over, over, {}, "log3.txt"},
        {"all three over", over, over, over, "log1.txt"},
    };
    for (const Case& c : cases) {
        for (const char* n : {"log1.txt", "log2.txt", "log3.txt"}) QFile::remove(folder() + n);
        if (!c.log1.isEmpty()) writeFile("log1.txt", c.log1);
        if (!c.log2.isEmpty()) writeFile("log2.txt", c.log2);
        if (!c.log3.isEmpty()) writeFile("log3.txt", c.log3);
        CZazizIva::Reload();
        CZazizIva::WriteLog(QStringLiteral("marker"), CZazizIva::enLogLevel1, true);
        for (const char* n : {"log1.txt", "log2.txt", "log3.txt"}) {
            const QByteArray b = bytesOf(n);
            // The length 12 is given because the UTF-16 zero bytes would end a C string early.
            const bool hasMarker = b.contains(QByteArray("m\0a\0r\0k\0e\0r\0", 12));
            EXPECT_EQ(hasMarker, QString(n) == c.used) << c.what << " " << n;
        }
        if (QString(c.what) == "all three over") {
            // Fewer than 200 bytes shows the old 5 MiB of log1 was dropped rather than appended
            // to, while log2 keeps its size.
            EXPECT_LT(bytesOf("log1.txt").size(), 200) << "log1.txt is started afresh";
            EXPECT_TRUE(bytesOf("log1.txt").startsWith("\xFF\xFE"));
            EXPECT_EQ(bytesOf("log2.txt").size(), over.size());
        }
    }
}

TEST_F(Log, AnExistingFileWithoutByteOrderMarkGetsNone) {
    QFile::remove(folder() + "log1.txt");
    // A 10-byte UTF-16 file with no mark, so textOf would return empty and raw bytes are compared
    // instead.
    writeFile("log1.txt", QByteArray("o\0l\0d\0\r\0\n\0", 10));
    CZazizIva::Reload();
    CZazizIva::WriteLog(QStringLiteral("new"), CZazizIva::enLogLevel1, true);
    const QByteArray b = bytesOf("log1.txt");
    EXPECT_TRUE(b.startsWith(QByteArray("o\0l\0d\0", 6)));
    EXPECT_TRUE(b.endsWith(QByteArray("n\0e\0w\0\r\0\n\0", 10)));
}

TEST_F(Log, ConfigurationValuesAreCheckedButFilterNothing) {
    struct Case {
        const char* ini;
        const char* error;
        int level;
    };
    // LogLevel=7 and MaxLogFileLen=30720 are rejected with an error line and leave level 1.
    // MaxLogFileLen=30721 is accepted.
    const Case cases[] = {
        {"[ZazizIva]\r\nLogLevel=7\r\n", "Error! 日志级别配置非法。", 1},
        {"[ZazizIva]\r\nMaxLogFileLen=30720\r\n", "Error! 最大文件长度配置非法。", 1},
        {"[ZazizIva]\r\nLogLevel=0\r\nMaxLogFileLen=30721\r\n", nullptr, 0},
        {"[ZazizIva]\r\nLogLevel=2\r\n", nullptr, 2},
    };
    for (const Case& c : cases) {
        for (const char* n : {"log1.txt", "log2.txt", "log3.txt"}) QFile::remove(folder() + n);
        writeFile("ZazizIva.ini", c.ini);
        CZazizIva::Reload();
        // A level-0 line is written whatever level is configured, which is the "filter nothing"
        // part.
        CZazizIva::WriteLog(QStringLiteral("still written"), CZazizIva::enLogLevel0, true);
        const QString text = textOf("log1.txt");
        if (c.error)
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.error))) << c.ini;
        else
            EXPECT_FALSE(text.contains("Error!")) << c.ini;
        EXPECT_TRUE(text.contains("still written")) << c.ini;
        EXPECT_EQ(CZazizIva::GetLogLevel(), c.level) << c.ini;
        // The shared-memory copy of the level must match the one the library reports.
        EXPECT_EQ(CZazizIva::GetLogLevelShareMem(), c.level) << c.ini;
    }
}

TEST_F(Log, LinesWaitBoundedWhileNoFileCanBeOpened) {
    // A folder where the log file should be makes every open fail.
    for (const char* n : {"log1.txt", "log2.txt", "log3.txt"}) {
        QFile::remove(folder() + n);
        QDir(folder()).mkdir(n);
    }
    CZazizIva::Reload();
    // With a directory at every log path, Reload ends in the error status.
    EXPECT_EQ(CZazizIva::GetStatus(), CZazizIva::enStatusError);
    const QString chunk(100000, QChar('z'));
    // Thirty flushed lines of 100000 characters, about 3 million in all, exceed 1 << 20 = 1048576.
    // The buffer must therefore drop some text but still hold some.
    for (int i = 0; i < 30; ++i) CZazizIva::WriteLog(chunk, CZazizIva::enLogLevel1, true);
    EXPECT_LE(CZazizIva::GetBufferedText().size(), 1 << 20);
    EXPECT_GT(CZazizIva::GetBufferedText().size(), 0);
    for (const char* n : {"log1.txt", "log2.txt", "log3.txt"}) QDir(folder()).rmdir(n);
    // Once a file can be opened again, what waited reaches it.
    CZazizIva::OpenLogFile();
    CZazizIva::Flush();
    EXPECT_GT(bytesOf("log1.txt").size(), 100000);
}
