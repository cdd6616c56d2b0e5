/*
 * Gives each test its own temporary folder with file helpers, and adds helpers for the process's
 * program folder: removing a book left there, reading its logs, naming screenshot paths, and
 * turning gtest's outcome into the exit code CTest expects.
 */
#include "TestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>

// QTemporaryDir replaces the XXXXXX tail with a unique suffix, so parallel tests never share a
// folder, and it removes the folder with the TestFolder.
TestFolder::TestFolder() : m_dir(QDir::tempPath() + QStringLiteral("/tqb-case.XXXXXX")) {}

QString TestFolder::path() const { return m_dir.path() + u'/'; }

QString TestFolder::file(const QString& name) const { return path() + name; }

bool TestFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    // Names may hold subfolders, such as "a/b.txt"; the parents are made first so the open can
    // succeed.
    QDir().mkpath(QFileInfo(f).absolutePath());
    // A short write counts as a failure, as well as a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray TestFolder::read(const QString& name) const {
    QFile f(file(name));
    // A missing or unreadable file reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestProgramFolder() { return CPlatform::ProgramFolder(); }

void RemoveTestBook() {
    QFile::remove(TestProgramFolder() + "data.info");
    QFile::remove(TestProgramFolder() + "web.info");
    QDir(TestProgramFolder() + "Backup/Auto").removeRecursively();
    // A book an earlier test kept there (its file lost while it ran) keeps a new one from
    // being made, as a copy does.
    const QDir folder(TestProgramFolder());
    for (const QString& kept : folder.entryList({QStringLiteral("data-保存于*")}, QDir::Files))
        QFile::remove(folder.filePath(kept));
}

QString ScreenshotPath(const QString& name) {
#ifdef TQB_SCREENSHOT_DIR
    const QString dir = QStringLiteral(TQB_SCREENSHOT_DIR);
#else
    const QString dir = QDir::tempPath() + QStringLiteral("/tqb-screenshots");
#endif
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

QString TestLogText() { return LogTextOf(CPlatform::ProgramFolder()); }

QString LogTextOf(const QString& folder) {
    QString all;
    for (int i = 1; i <= 3; ++i) {
        QFile f(folder + QStringLiteral("log%1.txt").arg(i));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray b = f.readAll();
        // Each log starts with a two-byte byte-order mark, skipped here; the rest is read as
        // 16-bit units, so an odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 characters.
        if (b.size() > 2)
            all += QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData() + 2),
                                      (b.size() - 2) / 2);
    }
    return all;
}

int RunTestsForCTest() {
    const int result = RUN_ALL_TESTS();
    if (result != 0 || ::testing::GTEST_FLAG(list_tests)) return result;
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    // Otherwise a filter that matched no test would pass with nothing run.
    if (run.test_to_run_count() == 0) {
        std::fprintf(stderr, "No test matched the filter: nothing was checked.\n");
        return 1;
    }
    // This holds only when nothing passed and something was skipped; a run with both passes and
    // skips returns 0.
    if (run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        return TQB_TEST_SKIPPED_CODE;
    return 0;
}
