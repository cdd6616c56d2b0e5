// TQBMain's first act: an upgrade's install that was cut short is undone (before its main
// program went in) or finished (after) before anything is opened, also when its record or its
// unpacked files were damaged by hand. The owner is told when the upgrade did not take place,
// when an install runs at that moment and the start must wait, or which file could not go in
// and what to do; the log tells every case.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "CInstallAtStart.h"
#include "CSkinMsgDlg.h"
#include "InstallKit.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"

using namespace InstallKit;

namespace {

// What may have become of an install cut short before the start comes.
enum Tamper {
    Untouched,
    Blocked,            // a folder with files in it where the new data file goes
    RecordDamaged,      // the record overwritten
    UnpackedGone,       // the unpacked files removed by hand
    RecordAndUnpacked,  // both
    LibraryGone         // the new library removed by hand after it went in
};

TEST(InstallAtStart, AnInstallCutShortIsUndoneOrFinished) {
    struct Case {
        const char* name;
        bool committed;   // the cut came after the main program went in
        bool installing;  // another process holds the folder right now
        Tamper tamper;
        bool starts;
        const char* box;  // part of the owner's message (empty: none)
        const char* log;
        const char* main;  // the main program afterwards
        bool dataFile;     // the new data file is in place afterwards
        bool left;         // the install waits for the next start
    } cases[] = {
        {"cut before the commit", false, false, Untouched, true, "程序已恢复为原来的", "已撤销",
         "old main", false, false},
        {"cut after the commit", true, false, Untouched, true, "", "已完成", "new main", true,
         false},
        {"installing now", false, true, Untouched, false, "正在安装", "另一个进程正在安装",
         "old main", false, true},
        // The new main program is whole: it runs, and the owner learns what is missing.
        {"cut after the commit, not to be finished", true, false, Blocked, true, "template/x.xlsx",
         "未能完成", "new main", false, true},
        {"record damaged before the commit", false, false, RecordDamaged, true,
         "程序已恢复为原来的", "已撤销", "old main", false, false},
        {"record damaged after the commit", true, false, RecordDamaged, true, "", "已完成",
         "new main", true, false},
        {"unpacked files gone after the commit", true, false, UnpackedGone, true, "template/x.xlsx",
         "未能完成", "new main", false, false},
        {"record damaged and unpacked files gone", true, false, RecordAndUnpacked, true, "journal",
         "已放弃", "new main", false, false},
        // The new main program lacks a file of its own: it opens nothing until it is back.
        {"the new library gone after the commit", true, false, LibraryGone, false, "libNew.so.2",
         "未能完成", "new main", true, true},
    };
    ASSERT_TRUE(LinkGeneratedSkin());
    const QString folder = TestProgramFolder();
    const QString work = folder + "Upgrade/installing/";
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteCutInstall(folder, c.committed));
        if (c.tamper == Blocked) {
            ASSERT_TRUE(WriteFile(folder + "template/x.xlsx/in the way", "the owner's"));
        }
        if (c.tamper == RecordDamaged || c.tamper == RecordAndUnpacked) {
            ASSERT_TRUE(WriteFile(work + "journal", "TQB-INSTALL 2\nfrom 1.0"));
        }
        if (c.tamper == UnpackedGone || c.tamper == RecordAndUnpacked) {
            ASSERT_TRUE(QDir(work + "new").removeRecursively());
        }
        if (c.tamper == LibraryGone) {
            ASSERT_TRUE(QFile::remove(folder + "libNew.so.2"));
        }
        const int fd = ::open(QFile::encodeName(folder + "Upgrade").constData(), O_RDONLY);
        if (c.installing) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }

        QString text;
        ModalWait box = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
            text = d->Text();
            d->grab().save(ScreenshotPath(QStringLiteral("install_at_start_%1.png").arg(++shot)));
            QTest::mouseClick(d->findChild<QWidget*>("btnOK"), Qt::LeftButton);
        });
        const qsizetype logged = TestLogText().size();
        EXPECT_EQ(CInstallAtStart::Run(folder), c.starts);
        box = ModalWait();
        ::close(fd);
        EXPECT_TRUE(c.box[0] ? text.contains(QString::fromUtf8(c.box)) : text.isEmpty())
            << text.toStdString();
        const QString log = TestLogText().mid(logged);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.log))) << log.toStdString();
        // Nothing is said to be finished that is not.
        EXPECT_EQ(log.contains(QString::fromUtf8("已完成")), c.dataFile && !c.left)
            << log.toStdString();
        EXPECT_EQ(ReadFile(folder + "TQBMain"), c.main);
        const bool changed = c.committed || c.installing;
        EXPECT_EQ(ReadFile(folder + "upgrade"), changed ? "new upgrade" : "old upgrade");
        EXPECT_EQ(QFile::exists(folder + "libNew.so.2"), changed && c.tamper != LibraryGone);
        EXPECT_EQ(QFileInfo(folder + "template/x.xlsx").isFile(), c.dataFile);
        // What is left to do waits for the next start.
        EXPECT_EQ(QFile::exists(work + "journal"), c.left);

        // The next start does as this one did; one that finds nothing left says nothing.
        // Where the main program lacks a file of its own, the start after it is back runs.
        if (!c.installing) {
            text.clear();
            ModalWait again = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
                text = d->Text();
                QTest::mouseClick(d->findChild<QWidget*>("btnOK"), Qt::LeftButton);
            });
            EXPECT_EQ(CInstallAtStart::Run(folder), c.starts);
            again = ModalWait();
            EXPECT_EQ(text.isEmpty(), !c.left) << text.toStdString();
            if (!c.starts) {
                ASSERT_TRUE(WriteFile(folder + "libNew.so.2", "new library"));
                text.clear();
                const ModalWait back = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
                    text = d->Text();
                    QTest::mouseClick(d->findChild<QWidget*>("btnOK"), Qt::LeftButton);
                });
                EXPECT_TRUE(CInstallAtStart::Run(folder));
                EXPECT_TRUE(text.isEmpty()) << text.toStdString();
                EXPECT_FALSE(QFile::exists(work + "journal"));
            }
        }

        RemoveCutInstall(folder);
        QDir(folder + "template/x.xlsx").removeRecursively();
    }
}

}  // namespace
