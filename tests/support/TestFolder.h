#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh, empty folder for one test, removed when the test ends.
class TestFolder {
public:
    TestFolder();
    QString path() const;                     // with a trailing '/'
    QString file(const QString& name) const;  // path() + name
    bool write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// The folder that CPlatform::ProgramFolder() names for this test process.
QString TestProgramFolder();
// Leaves the test's program folder without a book: data.info, web.info and the daily copies of
// the book they held and the books kept there (either would keep a new book from being made).
void RemoveTestBook();
// The text of the log files log1.txt .. log3.txt of the program folder, in that order (lines
// logged without a flush request may still wait in the log's buffer).
QString TestLogText();
// The same of another program folder (with a trailing '/').
QString LogTextOf(const QString& folder);
// Where GUI tests save their screenshots (created on demand).
QString ScreenshotPath(const QString& name);

// RUN_ALL_TESTS for a test program under CTest: a program whose every test that ran was skipped
// ends with TQB_TEST_SKIPPED_CODE (CTest's "not run"); one whose filter chose no test fails.
int RunTestsForCTest();
