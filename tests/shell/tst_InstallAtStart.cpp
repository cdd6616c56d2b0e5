// TQBMain's first act: an upgrade's install that was cut short is undone (before its main
// program went in) or finished (after) before anything is opened. The owner is told when the
// upgrade did not take place, or when an install runs at that moment and the start must wait;
// the log tells every case.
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

TEST(InstallAtStart, AnInstallCutShortIsUndoneOrFinished) {
    struct Case {
        const char* name;
        bool committed;   // the cut came after the main program went in
        bool installing;  // another process holds the folder right now
        bool blocked;     // a folder with files in it where the new data file goes
        bool starts;
        const char* box;  // part of the owner's message (empty: none)
        const char* log;
        const char* main;  // the main program afterwards
    } cases[] = {
        {"cut before the commit", false, false, false, true, "程序已恢复为原来的", "已撤销",
         "old main"},
        {"cut after the commit", true, false, false, true, "", "已完成", "new main"},
        {"installing now", false, true, false, false, "正在安装", "另一个进程正在安装", "old main"},
        // The new main program without all its files opens no book.
        {"cut after the commit, not to be finished", true, false, true, false, "未能完成或撤销",
         "未能完成", "new main"},
    };
    ASSERT_TRUE(LinkGeneratedSkin());
    const QString folder = TestProgramFolder();
    const QString work = folder + "Upgrade/installing/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteCutInstall(folder, c.committed));
        if (c.blocked) {
            ASSERT_TRUE(WriteFile(folder + "template/x.xlsx/in the way", "the owner's"));
        }
        const int fd = ::open(QFile::encodeName(folder + "Upgrade").constData(), O_RDONLY);
        if (c.installing) {
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        }

        QString text;
        const ModalWait box = WhenModal<CSkinMsgDlg>([&](CSkinMsgDlg* d) {
            text = d->Text();
            d->grab().save(ScreenshotPath(QStringLiteral("install_at_start_%1.png")
                                              .arg(c.installing ? "busy"
                                                   : c.blocked  ? "failed"
                                                                : "undone")));
            QTest::mouseClick(d->findChild<QWidget*>("btnOK"), Qt::LeftButton);
        });
        EXPECT_EQ(CInstallAtStart::Run(folder), c.starts);
        ::close(fd);
        EXPECT_TRUE(c.box[0] ? text.contains(QString::fromUtf8(c.box)) : text.isEmpty())
            << text.toStdString();
        EXPECT_TRUE(TestLogText().contains(QString::fromUtf8(c.log)));
        EXPECT_EQ(ReadFile(folder + "TQBMain"), c.main);
        const bool changed = c.committed || c.installing;
        EXPECT_EQ(ReadFile(folder + "upgrade"), changed ? "new upgrade" : "old upgrade");
        EXPECT_EQ(QFile::exists(folder + "libNew.so.2"), changed);
        EXPECT_EQ(QFileInfo(folder + "template/x.xlsx").isFile(), c.committed && !c.blocked);
        // What is left to do waits for the next start.
        EXPECT_EQ(QFile::exists(work + "journal"), c.installing || c.blocked);

        RemoveCutInstall(folder);
        QDir(folder + "template/x.xlsx").removeRecursively();
    }
}

}  // namespace
