#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "CIniFile.h"
#include "CInstanceChannel.h"
#include "CZelMainApp.h"
#include "CppSQLite3DB.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// The program itself, run in a program folder of the test's own, on the offscreen platform and
// with a decimal-comma locale.
class Program {
public:
    explicit Program(const TestFolder& dir) : m_dir(dir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TQB_PROGRAM_DIR", dir.path());
        env.insert("TQB_AUTO_LOGIN", "1");
        env.insert("LC_ALL", "de_DE.UTF-8");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    void start() {
        m_process.start(QStringLiteral(TQB_BUILD_DIR "/app/TQBMain"), {});
        m_process.waitForStarted(30000);
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // The exit code, or -1 when it did not end normally in time.
    int waitForExit(int ms = 60000) {
        if (!m_process.waitForFinished(ms)) return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    const TestFolder& m_dir;
    QProcess m_process;
};

QString nameOf(const TestFolder& dir) { return CZelMainApp::InstanceName(dir.path()); }

QString logOf(const TestFolder& dir) {
    QString all;
    for (const char* f : {"log1.txt", "log2.txt", "log3.txt"}) {
        const QByteArray bytes = dir.read(QLatin1String(f));
        if (bytes.size() >= 2)
            all += QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                      (bytes.size() - 2) / 2);
    }
    return all;
}

// The program has shown its main window for the given time in this folder and takes commands
// from its event loop.
bool isUp(const TestFolder& dir, int times = 1) {
    return logOf(dir).count("主窗口已显示") >= times && CInstanceChannel::IsHeld(nameOf(dir));
}

QString iniValue(const TestFolder& dir, const char* key) {
    return CIniFile(dir.file("TQBMain.ini")).GetString("SYSCONFIG", QLatin1String(key));
}

TEST(MainProcess, RunsUntilAskedToQuitAndKeepsItsDataAcrossStarts) {
    TestFolder dir;
    {
        Program first(dir);
        first.start();
        TQB_TRY_VERIFY_T(isUp(dir), 60000);
        EXPECT_TRUE(first.running());
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
        EXPECT_EQ(first.waitForExit(), 0);
    }
    EXPECT_FALSE(CInstanceChannel::IsHeld(nameOf(dir)));
    EXPECT_TRUE(logOf(dir).contains("CZelMainApp::OnCommand quit"));
    EXPECT_EQ(iniValue(dir, "RESTART"), "0");
    const QString detail = iniValue(dir, "DetailInfo");
    bool number = false;
    const int drawn = detail.toInt(&number);
    EXPECT_TRUE(number && drawn >= 0 && drawn <= 99) << detail.toStdString();
    {
        CppSQLite3DB db;
        db.open(dir.file("data.info"));
        EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
        db.execDML("insert into Income(project, money) values('x', 1.5);");
        CppSQLite3DB web;
        web.open(dir.file("web.info"));
        EXPECT_TRUE(web.tableExists("funcUseDetail"));
    }
    Program again(dir);
    again.start();
    TQB_TRY_VERIFY_T(isUp(dir, 2), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
    EXPECT_EQ(again.waitForExit(), 0);
    CppSQLite3DB db;
    db.open(dir.file("data.info"));
    EXPECT_EQ(db.execScalar("select count(*) from Unit;"), 11);
    EXPECT_EQ(db.execScalarStr("select money from Income;"), QString("1.5"));
    // Drawn once for the installation.
    EXPECT_EQ(iniValue(dir, "DetailInfo"), detail);
}

TEST(MainProcess, ASecondStartShowsTheFirstAndEnds) {
    TestFolder dir;
    Program first(dir);
    first.start();
    TQB_TRY_VERIFY_T(isUp(dir), 60000);
    Program second(dir);
    second.start();
    EXPECT_EQ(second.waitForExit(), 0);
    EXPECT_TRUE(first.running());
    TQB_TRY_VERIFY_T(logOf(dir).contains("CZelMainApp::OnCommand show"), 10000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
    EXPECT_EQ(first.waitForExit(), 0);
}

TEST(MainProcess, ARestartWaitsUntilItsPredecessorHasEnded) {
    TestFolder dir;
    Program first(dir);
    first.start();
    TQB_TRY_VERIFY_T(isUp(dir), 60000);
    // The first program has taken its own start's mark off before it asks for a restart.
    TQB_TRY_COMPARE_T(iniValue(dir, "RESTART"), QString("0"), 60000);
    ASSERT_TRUE(CIniFile(dir.file("TQBMain.ini")).WriteString("SYSCONFIG", "RESTART", "1"));
    Program successor(dir);
    successor.start();
    // It neither runs beside the first nor gives up while the first still runs.
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
    EXPECT_EQ(first.waitForExit(), 0);
    TQB_TRY_COMPARE_T(iniValue(dir, "RESTART"), QString("0"), 60000);
    EXPECT_TRUE(successor.running());
    TQB_TRY_VERIFY_T(isUp(dir, 2), 60000);
    EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
    EXPECT_EQ(successor.waitForExit(), 0);
}

// A value written by hand is kept, and only the exact text "50" turns detailed counting on at
// the first start: each use is a row of its own (the exit's "1024" among them) instead of the
// day's counter.
TEST(MainProcess, OnlyADetailValueOf50CountsEachUseOnItsOwn) {
    struct Case {
        const char* value;
        bool detailed;
    };
    for (const Case& c : {Case{"50", true}, Case{"050", false}}) {
        SCOPED_TRACE(c.value);
        TestFolder dir;
        ASSERT_TRUE(
            CIniFile(dir.file("TQBMain.ini")).WriteString("SYSCONFIG", "DetailInfo", c.value));
        Program p(dir);
        p.start();
        TQB_TRY_VERIFY_T(isUp(dir), 60000);
        EXPECT_TRUE(CInstanceChannel::Send(nameOf(dir), CInstanceChannel::CommandQuit, 5000));
        EXPECT_EQ(p.waitForExit(), 0);
        EXPECT_EQ(iniValue(dir, "DetailInfo"), c.value);
        CppSQLite3DB web;
        web.open(dir.file("web.info"));
        EXPECT_EQ(web.execScalar("select count(*) from funcUseDetail where FunNo = '1024';"),
                  c.detailed ? 1 : 0);
        EXPECT_EQ(web.execScalar("select count(*) from OperateInfo where FunNo = '1024';"),
                  c.detailed ? 0 : 1);
    }
}

}  // namespace
