// A start judges the book as one state of it: another program that writes to the book while
// the program starts (a sync tool, a SQLite shell, a second program of the owner's) may grow it
// between any two reads of the start, and a sound book is never refused for it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

#include <poll.h>
#include <sqlite3.h>
#include <unistd.h>

#include "CAppDatabase.h"
#include "ProcessLocks.h"
#include "TestFolder.h"

namespace {

// What the other program adds to the book with each write: a row of a few pages.
constexpr const char* kGrowingRow =
    "insert into Income(project, money, billCode) values('外', 1, printf('%.10000d', 1));";

// Whether what started this process has written to its input or closed it.
bool inputWaiting() {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    return ::poll(&in, 1, 0) != 0;
}

// Takes the next line of this process's input, and nothing of the line after it; false at
// the input's end.
bool nextInputLine() {
    for (char c = 0; c != '\n';)
        if (::read(STDIN_FILENO, &c, 1) != 1) return false;
    return true;
}

// Whether a start has begun to copy the book beside it to check it there (its work folder is
// made for that).
bool startCopiesTheBook(const QString& book) {
    return !QDir(QFileInfo(book).absolutePath())
                .entryList({QStringLiteral(".tqb-check-*")}, QDir::Dirs | QDir::Hidden)
                .isEmpty();
}

}  // namespace

// What another program does with the book, when this test program is started as one (see the
// test below); nothing in a run of the tests. Each write opens the book, adds a row and closes
// it again, with SQLite's defaults (its last close folds the log into the file and deletes
// it). It writes every few milliseconds until its input ends, or, step by step, once a line of
// its input asks for it, ending the write only once the program that started it has begun to
// read the book. It tells when a write is under way and the rows written so far. On the
// rollback journal (as a program that switched the book to it saves), each write has the
// journal beside the book while it lasts, and a write step by step ends once the start has
// begun to copy the book and that journal.
TEST(AnotherProgram, GrowsTheBookUntilItsInputEnds) {
    const QByteArray path = qgetenv("TQB_GROWING_WRITER_BOOK");
    if (path.isEmpty()) GTEST_SKIP() << "another program's part, run by the tests below only";
    const bool stepwise = qgetenv("TQB_GROWING_WRITER_STEPWISE") == "1";
    const bool rollback = qgetenv("TQB_GROWING_WRITER_ROLLBACK") == "1";
    const QString book = QFile::decodeName(path);
    for (int written = 1; stepwise ? nextInputLine() : !inputWaiting(); ++written) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        if (rollback)
            ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = OFF;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_exec(db, "begin immediate;", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_exec(db, kGrowingRow, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        if (stepwise) {
            std::printf("writing\n");
            std::fflush(stdout);
            while (!(rollback ? startCopiesTheBook(book) : HoldsLockOn(getppid(), book)) &&
                   !inputWaiting())
                ::usleep(100);
        }
        ASSERT_EQ(sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        std::printf("wrote %d\n", written);
        std::fflush(stdout);
        // As often as a program that saves on every change does.
        if (!stepwise) ::usleep(2000);
    }
}

// Starts of the program, each through the admission as the program makes it, its tables and
// its close, while another program grows the book write after write: every start is admitted,
// and the book is whole with every row of both afterwards. A write under way as a start opens
// the book ends in the log once the start has read the book: the start then meets a book that
// has grown beyond its file while nothing was in the log when it began. A save on the rollback
// journal under way as a start looks at the book ends while the start copies the book with
// that journal to check it, as it checks a book a crash left with one: the copy is not the
// book then (a mixture of the file before and after the save, or the journal gone).
TEST(BookAdmission, AStartWhileAnotherProgramGrowsTheBookIsAdmitted) {
    const struct {
        const char* what;
        bool stepwise;
        bool rollback;
        int starts;
    } cases[] = {
        {"another program writes every few milliseconds", false, false, 40},
        {"another program's write ends as the start reads the book", true, false, 10},
        {"another program's save on the rollback journal ends as the start copies the book", true,
         true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder dir;
        {
            CAppDatabase app(dir.path());
            ASSERT_TRUE(app.OpenDatabase() && app.CreateTable());
            // Large enough that the end of the save comes while the file is being copied.
            if (c.rollback)
                app.m_db.execDML(
                    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500)"
                    " insert into Income(project, money, billCode)"
                    " select '填充', 0, printf('%.10000d', i) from n;");
        }
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TQB_GROWING_WRITER_BOOK", dir.file("data.info"));
        env.insert("TQB_GROWING_WRITER_STEPWISE", c.stepwise ? "1" : "0");
        env.insert("TQB_GROWING_WRITER_ROLLBACK", c.rollback ? "1" : "0");
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=AnotherProgram.GrowsTheBookUntilItsInputEnds"});
        ASSERT_TRUE(writer.waitForStarted(30000));
        int written = 0;
        QByteArray said;
        // Reads what the other program says up to a line that begins with what; false when it
        // ended first (or said nothing for a minute).
        const auto heard = [&](const QByteArray& what) {
            for (;;) {
                if (!writer.canReadLine() && !writer.waitForReadyRead(60000)) return false;
                while (writer.canReadLine()) {
                    const QByteArray line = writer.readLine();
                    said += line;
                    if (line.startsWith("wrote ")) written = line.mid(6).trimmed().toInt();
                    if (line.startsWith(what)) return true;
                }
            }
        };

        QStringList refused;
        for (int start = 1; start <= c.starts; ++start) {
            if (c.stepwise) writer.write("go\n");
            // Each start meets the other program at work.
            ASSERT_TRUE(heard(c.stepwise ? "writing" : "wrote ")) << "the other program:\n"
                                                                  << said.toStdString();
            {
                CAppDatabase app(dir.path());
                QString error;
                if (!app.OpenDatabase(&error) || !app.CreateTable(&error))
                    refused << QStringLiteral("start %1: %2").arg(start).arg(error);
            }
            if (c.stepwise) ASSERT_TRUE(heard("wrote ")) << said.toStdString();
        }
        writer.closeWriteChannel();
        ASSERT_TRUE(writer.waitForFinished(120000));
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            said += line + '\n';
            if (line.startsWith("wrote ")) written = line.mid(6).trimmed().toInt();
        }
        ASSERT_TRUE(writer.exitStatus() == QProcess::NormalExit && writer.exitCode() == 0)
            << said.toStdString() << writer.readAllStandardError().toStdString();
        EXPECT_TRUE(refused.isEmpty())
            << refused.size() << " of " << c.starts << " starts refused:\n"
            << refused.join('\n').toStdString();

        CAppDatabase app(dir.path());
        QString error;
        ASSERT_TRUE(app.OpenDatabase(&error) && app.CreateTable(&error)) << error.toStdString();
        EXPECT_EQ(app.m_db.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Income where project = '外';"),
                  written);
    }
}
