#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include "CAppDatabase.h"
#include "CDataFileCopy.h"
#include "CrashedSaves.h"
#include "TestFolder.h"

namespace {

mode_t modeOf(const QString& file) {
    struct stat st {};
    ::stat(QFile::encodeName(file).constData(), &st);
    return st.st_mode & 07777;
}

}  // namespace

// A data.info that is a link to a book kept elsewhere behaves as the book itself: after a
// crash its committed entries (in the log beside the real file) are all there, and a restore
// writes the real file, leaves the link a link and keeps the file's mode.
TEST(BookFiles, ALinkedBookOpensWholeAfterACrashAndARestoreKeepsTheLink) {
    TestFolder program;
    TestFolder disk;
    const QString real = disk.file("book.info");
    {
        CAppDatabase made(disk.path());
        ASSERT_TRUE(made.OpenDatabase(nullptr) && made.CreateTable(nullptr));
    }
    ASSERT_TRUE(QFile::rename(disk.file("data.info"), real));
    QFile::remove(disk.file("web.info"));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0644), 0);
    const QString link = program.file("data.info");
    ASSERT_TRUE(QFile::link(real, link));
    CommitAndCrash(link, 3000);
    ASSERT_GT(QFileInfo(real + "-wal").size(), 0);
    ASSERT_FALSE(QFileInfo::exists(link + "-wal"));

    const QString backup = program.file("copy.bak");
    {
        CAppDatabase app(program.path());
        QString err;
        ASSERT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
        EXPECT_EQ(app.m_db.execScalar("select count(*) from Income;"), 3000);
        ASSERT_TRUE(CDataFileCopy::Backup(app.m_db, backup, &err)) << err.toStdString();
        app.m_db.execDML("delete from Income where id > 10;");
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The restore's steps: a checked copy beside the real file put in its place.
    QString err;
    const QString folder = QFileInfo(CDataFileCopy::RealFile(link)).absolutePath();
    EXPECT_EQ(folder, QFileInfo(real).absolutePath());
    const QString temp = CDataFileCopy::CopyToTemp(backup, folder, "restore", &err);
    ASSERT_FALSE(temp.isEmpty()) << err.toStdString();
    ASSERT_TRUE(CDataFileCopy::MakeSelfContained(temp, &err));
    ASSERT_EQ(CDataFileCopy::VerifyBackupFile(temp, QString(), &err), CDataFileCopy::Valid);
    ASSERT_TRUE(CDataFileCopy::ReplaceBook(temp, link, &err)) << err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(modeOf(real), mode_t(0644));
    CAppDatabase restored(program.path());
    ASSERT_TRUE(restored.OpenDatabase(&err)) << err.toStdString();
    EXPECT_EQ(restored.m_db.execScalar("select count(*) from Income;"), 3000);
}

// The start does not make a new book where daily copies show there was one; it names the
// newest copy instead and leaves the folder as it was. Without copies it is a first start.
TEST(BookFiles, AMissingBookBesideDailyCopiesIsNotMadeAnew) {
    TestFolder program;
    ASSERT_TRUE(program.write("Backup/Auto/AT20261201.bak", "older"));
    ASSERT_TRUE(program.write("Backup/Auto/AT20261210.bak", "newest"));
    {
        CAppDatabase app(program.path());
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains("不见了")) << err.toStdString();
        EXPECT_TRUE(err.contains("2026-12-10")) << err.toStdString();
        EXPECT_TRUE(err.contains(program.file("Backup/Auto/AT20261210.bak"))) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(program.file("data.info")));
        EXPECT_FALSE(QFileInfo::exists(program.file("web.info")));
    }
    // A link whose book is not there (a disk not mounted) is as missing.
    TestFolder disk;
    ASSERT_TRUE(QFile::link(disk.file("gone.info"), program.file("data.info")));
    {
        CAppDatabase app(program.path());
        QString err;
        EXPECT_FALSE(app.OpenDatabase(&err));
        EXPECT_TRUE(err.contains("不见了")) << err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(disk.file("gone.info")));
    }
    EXPECT_EQ(program.read("Backup/Auto/AT20261210.bak"), QByteArray("newest"));
    TestFolder first;
    CAppDatabase app(first.path());
    QString err;
    EXPECT_TRUE(app.OpenDatabase(&err) && app.CreateTable(&err)) << err.toStdString();
}
