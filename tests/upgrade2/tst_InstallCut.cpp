// A real package of this build installed over a real program folder of this build, cut short
// at many moments: before each change up to a little after the main program went in, then at
// ever wider gaps up to the last change, and killed with its whole process group at random
// moments while it unpacks. After each cut every program file is wholly the old one or wholly
// the new one, the owner's files are as they were, and TQBMain starts and shows its login (its
// first act finishing or undoing the install); afterwards the folder is one version, whole.
//
// The new version is this build with another version number: its libraries' names, the names
// its programs ask the loader for, and the version marker of every binary, so that an old
// TQBMain that met only the new libraries (or the reverse) would not start.
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CElfFile.h"
#include "CInstallJournal.h"
#include "CPlatform.h"
#include "CUpgradeInstaller.h"
#include "InstallKit.h"
#include "TestFolder.h"

using namespace InstallKit;

namespace {

using FileMap = QMap<QString, QByteArray>;

// The program files of a staged program folder.
QStringList ElfFiles(const QString& stage) {
    QStringList files;
    QDirIterator it(stage, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (CElfFile::LooksLikeElf(path)) files << path;
    }
    return files;
}

bool RunTool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok =
        p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// The same length as the version, so the binaries can be changed in place.
QString OtherVersion(const QString& version) {
    QString other = version;
    other[other.size() - 1] = other.endsWith(u'9') ? u'8' : QChar(other.back().unicode() + 1);
    return other;
}

class InstallCutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new TestFolder;
        const QString old = s_dir->path() + "old";
        const QString stage = s_dir->path() + "new";
        QString out;
        ASSERT_TRUE(RunTool(TQB_CMAKE, {"--install", TQB_BUILD_DIR, "--prefix", old}, &out))
            << out.toStdString();
        // Debugging data only makes the package big.
        for (const QString& elf : ElfFiles(old)) RunTool("strip", {"--strip-debug", elf});
        ASSERT_TRUE(CopyTree(old, stage));
        const QString v = CPlatform::BuildVersion();
        s_newVersion = OtherVersion(v);
        const QByteArray from = ".so." + v.toLatin1(), to = ".so." + s_newVersion.toLatin1();
        const QByteArray mark = "@@TQB_FILE_VERSION=";
        for (const QString& elf : ElfFiles(stage)) {
            QByteArray bytes = ReadFile(elf);
            bytes.replace(from, to);
            bytes.replace(mark + v.toLatin1() + "@@", mark + s_newVersion.toLatin1() + "@@");
            const QString name = QFileInfo(elf).fileName();
            const QString renamed =
                QFileInfo(elf).path() + u'/' +
                QString(name).replace(QString::fromLatin1(from), QString::fromLatin1(to));
            ASSERT_TRUE(QFile::remove(elf));
            ASSERT_TRUE(WriteFile(renamed, bytes, true));
        }
        // Data files the new version brings, put in after the main program.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(
                WriteFile(stage + QStringLiteral("/template/new%1/%2.txt").arg(i % 4).arg(i),
                          "new data " + QByteArray::number(i)));
        s_oldFiles = new FileMap(Files(old));
        s_newFiles = new FileMap(Files(stage));
        QProcess pack;
        pack.start("sh", {TQB_PACKAGE_SCRIPT, "--stage", stage, "--version", s_newVersion, "--out",
                          s_dir->path() + "package"});
        ASSERT_TRUE(pack.waitForFinished(600000));
        ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();
        s_package = new QString(
            QString::fromLocal8Bit(pack.readAllStandardOutput()).split('\n').value(0).trimmed());

        // The old program folder as its owner has it: the programs, and the books and settings
        // of a first start.
        s_template = new QString(s_dir->path() + "template/");
        ASSERT_TRUE(CopyTree(old, *s_template));
        QString shown;
        ASSERT_TRUE(StartMain(*s_template, &shown)) << shown.toStdString();
        ASSERT_TRUE(QFileInfo::exists(*s_template + "data.info"));
        s_owner = new FileMap(Files(*s_template));
        for (const QString& p : s_oldFiles->keys()) s_owner->remove(p);
        s_known = new FileMap;
        s_templateIds = new FileMap;
        for (const QString& p : s_oldFiles->keys())
            s_templateIds->insert(Identity(*s_template + p, false), s_oldFiles->value(p));
    }
    static void TearDownTestSuite() {
        delete s_package;
        delete s_template;
        delete s_oldFiles;
        delete s_newFiles;
        delete s_owner;
        delete s_known;
        delete s_templateIds;
        delete s_dir;
    }

    // TQBMain of the folder, started the way the start-up probe starts it: true when it showed
    // its login window.
    static bool StartMain(const QString& folder, QString* output) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TQB_PROGRAM_DIR");  // the folder of the program, as in a shop
        env.remove("TQB_INSTALL_CUT_AT");
        env.insert("TQB_STARTUP_PROBE", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(folder + "TQBMain", {});
        const bool ended = p.waitForFinished(600000);
        *output = QString::fromUtf8(p.readAll());
        if (!ended) p.kill();
        return ended && p.exitStatus() == QProcess::NormalExit &&
               output->contains("TQB_STARTUP login-shown");
    }

    QString Folder() const { return m_dir.path() + "folder/"; }

    // The files of the folder with their checksums. A file read before is not read again: one
    // of the template's program files (its number is the template's as long as the template
    // lives), or one read earlier in this cut; either unchanged since (size and times).
    static FileMap Hashed(const QString& folder, const QStringList& skip = {}) {
        FileMap files;
        const QDir root(folder);
        QDirIterator it(folder, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = root.relativeFilePath(path);
            bool skipped = false;
            for (const QString& s : skip) skipped = skipped || rel.startsWith(s + u'/');
            if (skipped) continue;
            const QByteArray id = Identity(path, false);
            if (const auto t = s_templateIds->constFind(id); t != s_templateIds->cend()) {
                files.insert(rel, t.value());
                continue;
            }
            const QByteArray now = Identity(path, true);
            auto known = s_known->constFind(now);
            if (known == s_known->cend()) known = s_known->insert(now, Sha(ReadFile(path)));
            files.insert(rel, known.value());
        }
        return files;
    }
    // A file's number, size and modification time, and with `changed` the time its name or
    // links last changed (a file made anew under a freed number never has the same one).
    static QByteArray Identity(const QString& path, bool changed) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
        QByteArray id = QByteArray::number(qulonglong(st.st_ino)) + ' ' +
                        QByteArray::number(qlonglong(st.st_size)) + ' ' +
                        QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                        QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
        if (changed)
            id += ' ' + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
                  QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
        return id;
    }

    // After a cut: each program file is the old one or the new one (or not there where one
    // version has none), and the owner's files are as they were. Copies of new files waiting
    // beside a folder's files are the install's.
    void ExpectWholeFiles(FileMap now) {
        now.removeIf([](const auto& file) {
            return QFileInfo(file.key()).fileName().startsWith(".tqb-new-");
        });
        const QStringList wrong = MixedFiles(now, *s_oldFiles, *s_newFiles, *s_owner);
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
    }
    // After the start: the program files of one version, whole; nothing of the install left.
    void ExpectOneVersion(bool newVersion) {
        const FileMap now = Hashed(Folder());
        EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
        FileMap programs;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (s_oldFiles->contains(it.key()) || s_newFiles->contains(it.key()))
                programs.insert(it.key(), it.value());
        EXPECT_TRUE(programs == (newVersion ? *s_newFiles : *s_oldFiles))
            << (newVersion ? "not the new version" : "not the old version");
    }

    struct Cut {
        bool ended = false;      // the install ran to its end before the cut
        bool committed = false;  // the new main program was in place after the cut
        qint64 ms = 0;           // how long the install ran
    };
    // How an install is cut: before change `cutAt` (0: none), there by its own end or by a
    // SIGKILL of its process group (`killed`), or by a SIGKILL of the group from outside
    // `killAfterMs` after it began; and which program starts first afterwards.
    struct How {
        int cutAt = 0;
        bool killed = false;
        int killAfterMs = -1;
        bool upgradeFirst = false;
        QString elsewhere;  // where template/ lies instead, a link in its place (empty: not)
    };
    Cut CutAndStart(int cutAt, int killAfterMs = -1) {
        How how;
        how.cutAt = cutAt;
        how.killAfterMs = killAfterMs;
        return CutAndStart(how);
    }
    // One cut. Checks the folder after the cut, the start (the upgrade program's, then the main
    // program's, or the main program's alone), and the folder after the start.
    Cut CutAndStart(const How& how) {
        const int cutAt = how.cutAt, killAfterMs = how.killAfterMs;
        // The program files are the template's own (an install only ever renames them); the
        // owner's files are copies, which the start may change.
        s_known->clear();
        EXPECT_TRUE(CopyTree(*s_template, Folder(), true));
        for (auto it = s_owner->begin(); it != s_owner->end(); ++it) {
            QFile::remove(Folder() + it.key());
            EXPECT_TRUE(QFile::copy(*s_template + it.key(), Folder() + it.key()));
        }
        if (!how.elsewhere.isEmpty()) {
            // The owner keeps the folder on another disk.
            EXPECT_TRUE(CopyTree(Folder() + "template", how.elsewhere + "template"));
            EXPECT_TRUE(QDir(Folder() + "template").removeRecursively());
            EXPECT_EQ(::symlink(QFile::encodeName(how.elsewhere + "template").constData(),
                                QFile::encodeName(Folder() + "template").constData()),
                      0);
        }
        QProcess runner;
        QProcessEnvironment env = RunnerEnvironment(cutAt);
        if (how.killed) env.insert("TQB_INSTALL_CUT_KILL", "1");
        runner.setProcessEnvironment(env);
        runner.setProcessChannelMode(QProcess::MergedChannels);
        // A group of its own, as the upgrade program and the package's processes have.
        runner.setChildProcessModifier([] { ::setpgid(0, 0); });
        QElapsedTimer timer;
        timer.start();
        runner.start(TQB_INSTALL_RUNNER, {"install", *s_package, Folder()});
        EXPECT_TRUE(runner.waitForStarted(60000));
        if (killAfterMs >= 0) {
            runner.waitForReadyRead(60000);
            QThread::msleep(ulong(killAfterMs));
            ::kill(-pid_t(runner.processId()), SIGKILL);
        }
        EXPECT_TRUE(runner.waitForFinished(600000));
        Cut cut;
        cut.ms = timer.elapsed();
        cut.ended = runner.exitStatus() == QProcess::NormalExit && runner.exitCode() == 0;
        if (!cut.ended && how.killed) {
            EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << runner.readAll().toStdString();
        } else if (!cut.ended && killAfterMs < 0) {
            EXPECT_EQ(runner.exitCode(), CUpgradeInstaller::CutExitCode)
                << runner.readAll().toStdString();
        }
        WaitUntilUnlocked(Folder() + "Upgrade");
        const FileMap now = Hashed(Folder(), {"Upgrade/installing"});
        ExpectWholeFiles(now);
        const bool journal = QFileInfo::exists(Folder() + "Upgrade/installing/journal");
        cut.committed = now.value("TQBMain") == s_newFiles->value("TQBMain");
        if (how.upgradeFirst) {
            ExpectUpgradeMends(journal, cut.committed);
            ExpectOneVersion(cut.committed);
        }
        QString output;
        EXPECT_TRUE(StartMain(Folder(), &output)) << output.toStdString();
        // The owner hears of an upgrade that did not happen, and of nothing else.
        EXPECT_EQ(output.contains("TQB_STARTUP message"),
                  journal && !cut.committed && !how.upgradeFirst)
            << output.toStdString();
        ExpectOneVersion(cut.committed);
        return cut;
    }
    // The upgrade program of the folder, started as the owner starts it after a cut, finishes
    // or undoes the install first thing and says so in the log.
    void ExpectUpgradeMends(bool journal, bool committed) {
        QProcess upgrade;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TQB_PROGRAM_DIR");
        env.remove("TQB_INSTALL_CUT_AT");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        upgrade.setProcessEnvironment(env);
        // Nothing listens there: its window stays open until it is ended.
        upgrade.start(Folder() + "upgrade", {"http://127.0.0.1:1/version.xml"});
        ASSERT_TRUE(upgrade.waitForStarted(60000));
        const QString work = Folder() + "Upgrade/installing";
        const QDeadlineTimer deadline(300000);
        while (QFileInfo::exists(work) && !deadline.hasExpired() &&
               upgrade.state() != QProcess::NotRunning)
            upgrade.waitForFinished(50);
        WaitUntilUnlocked(Folder() + "Upgrade");
        EXPECT_FALSE(QFileInfo::exists(work)) << upgrade.readAll().toStdString();
        EXPECT_EQ(upgrade.state(), QProcess::Running) << upgrade.readAll().toStdString();
        upgrade.kill();
        upgrade.waitForFinished(10000);
        if (!journal) return;
        const QString log = LogTextOf(Folder());
        EXPECT_TRUE(log.contains(committed ? QString::fromUtf8("上次被中断的安装已完成")
                                           : QString::fromUtf8("上次被中断的安装已撤销")))
            << log.right(2000).toStdString();
    }
    // The processes a kill of the group ended let go of the Upgrade folder as they end.
    static void WaitUntilUnlocked(const QString& dir) {
        const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        const QDeadlineTimer deadline(120000);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && !deadline.hasExpired()) QThread::msleep(10);
        ::close(fd);
    }

    TestFolder m_dir;
    static TestFolder* s_dir;
    static QString* s_package;
    static QString* s_template;
    static QString s_newVersion;
    static FileMap* s_oldFiles;
    static FileMap* s_newFiles;
    static FileMap* s_owner;        // the owner's files of the template: path -> checksum
    static FileMap* s_known;        // files read in this cut: identity -> checksum
    static FileMap* s_templateIds;  // the template's program files: identity -> checksum
};

TestFolder* InstallCutTest::s_dir = nullptr;
QString* InstallCutTest::s_package = nullptr;
QString* InstallCutTest::s_template = nullptr;
QString InstallCutTest::s_newVersion;
FileMap* InstallCutTest::s_oldFiles = nullptr;
FileMap* InstallCutTest::s_newFiles = nullptr;
FileMap* InstallCutTest::s_owner = nullptr;
FileMap* InstallCutTest::s_known = nullptr;
FileMap* InstallCutTest::s_templateIds = nullptr;

// The moments of the cuts: the first changes one by one, then at ever wider gaps until the main
// program is in, the changes just before and after it, then at ever wider gaps until the
// install runs to its end, and its last changes.
TEST_F(InstallCutTest, CutBeforeAnyChangeTheFolderStarts) {
    ASSERT_FALSE(s_package->isEmpty());
    QMap<int, Cut> cuts;
    auto at = [&](int n) {
        if (!cuts.contains(n)) {
            SCOPED_TRACE("cut at " + std::to_string(n));
            cuts.insert(n, CutAndStart(n));
        }
        return cuts.value(n);
    };
    // The first moment after a run of n whose cuts all answer `before` (from lo on).
    auto firstAfter = [&](int lo, auto before) {
        int hi = lo;
        for (int gap = 1; before(at(hi)) && !HasFailure(); gap *= 2) {
            lo = hi;
            hi += gap;
        }
        while (hi - lo > 1 && !HasFailure()) {
            const int mid = (lo + hi) / 2;
            (before(at(mid)) ? lo : hi) = mid;
        }
        return hi;
    };
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(at(n).committed || at(n).ended);
    const int commit = firstAfter(3, [](const Cut& c) { return !c.committed && !c.ended; });
    ASSERT_FALSE(at(commit).ended) << "the install ended before the main program went in";
    for (int n = commit - 2; n <= commit + 1; ++n) at(n);
    const int end = firstAfter(commit + 1, [](const Cut& c) { return !c.ended; });
    for (int n = end - 2; n < end; ++n) EXPECT_FALSE(at(n).ended);
    EXPECT_TRUE(at(commit).committed);
    EXPECT_FALSE(at(commit - 1).committed);
}

// The changes of the install as its record lists them, each at the number of the program
// folder's change it begins with: the record itself is the first two (written, then put in
// place), a replaced file takes two (kept, then replaced), every other step one; the removal
// of the record and of the work folder are the last two.
struct Plan {
    CInstallJournal journal;
    QList<int> at;  // per step
    int end = 0;    // the removal of the record
};

// Killed with its whole process group (SIGKILL) at named moments of a real install, then
// started by the main program or by the upgrade program first: whichever starts finishes the
// install after the main program went in and undoes it before, and the folder starts.
TEST_F(InstallCutTest, KilledAtEachMomentTheNextStartFinishesOrUndoes) {
    ASSERT_FALSE(s_package->isEmpty());
    // The record, read where a cut right after it was put in place left it.
    Plan plan;
    {
        s_known->clear();
        ASSERT_TRUE(CopyTree(*s_template, Folder(), true));
        QProcess runner;
        runner.setProcessEnvironment(RunnerEnvironment(3));
        runner.start(TQB_INSTALL_RUNNER, {"install", *s_package, Folder()});
        ASSERT_TRUE(runner.waitForFinished(600000));
        ASSERT_EQ(runner.exitCode(), CUpgradeInstaller::CutExitCode);
        ASSERT_TRUE(plan.journal.Parse(ReadFile(Folder() + "Upgrade/installing/journal")));
        int n = 3;
        for (const CInstallJournal::Step& step : plan.journal.m_steps) {
            plan.at << n;
            n += step.kind == CInstallJournal::Swap ? 2 : 1;
        }
        plan.end = n;
        ASSERT_TRUE(QDir(Folder()).removeRecursively());
    }
    auto nth = [&](CInstallJournal::Kind kind, int which) {
        int seen = 0;
        for (qsizetype i = 0; i < plan.journal.m_steps.size(); ++i)
            if (plan.journal.m_steps.at(i).kind == kind && seen++ == which) return plan.at.at(i);
        return -1;
    };
    auto named = [&](const QString& path) {
        for (qsizetype i = 0; i < plan.journal.m_steps.size(); ++i)
            if (plan.journal.m_steps.at(i).path == path) return plan.at.at(i);
        return -1;
    };
    const int moves = int(std::count_if(
        plan.journal.m_steps.begin(), plan.journal.m_steps.end(),
        [](const CInstallJournal::Step& s) { return s.kind == CInstallJournal::Move; }));
    using K = CInstallJournal::Kind;
    struct Moment {
        const char* name;
        int at;  // the change it comes before; -1 where this install has no such moment
        bool committed;
    };
    const Moment moments[] = {
        {"unpacked, before the record is written", 1, false},
        {"the record written, before it is put in place", 2, false},
        {"the record in place, before the first change", 3, false},
        {"before the second new library", nth(K::Add, 1), false},
        {"before the old upgrade program is kept", named("upgrade"), false},
        {"the old upgrade program kept, before the new one goes in", named("upgrade") + 1, false},
        {"the new upgrade program in, before the main program", nth(K::Commit, 0), false},
        {"the main program in, before the first data file", nth(K::Commit, 0) + 1, true},
        {"among the data files", nth(K::Move, moves / 2), true},
        {"before the first old library is removed", nth(K::Drop, 0), true},
        {"all in place, before the record is removed", plan.end, true},
        {"the record removed, before the work folder is", plan.end + 1, true},
    };
    bool upgradeFirst = true;
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.name) + " (change " + std::to_string(m.at) + ")");
        ASSERT_GT(m.at, 0) << "this install has no such moment";
        How how;
        how.cutAt = m.at;
        how.killed = true;
        how.upgradeFirst = upgradeFirst;
        SCOPED_TRACE(upgradeFirst ? "the upgrade program starts first" : "the main program starts");
        const Cut cut = CutAndStart(how);
        EXPECT_FALSE(cut.ended);
        EXPECT_EQ(cut.committed, m.committed);
        if (HasFailure()) return;
        upgradeFirst = !upgradeFirst;
    }
}

// The data folder template/ is a link to a folder on another file system, where no file of
// the package goes in by one rename from the work folder. Installed whole, or killed at named
// moments around the copies it makes there and its commit point, the folder is left so that
// every start after it undoes or finishes the install and opens the book, the link still a
// link and nothing of the install left in the linked folder.
TEST_F(InstallCutTest, ADataFolderOnAnotherFileSystem) {
    ASSERT_FALSE(s_package->isEmpty());
    const OtherFileSystemFolder elsewhere(s_dir->path());
    if (elsewhere.path().isEmpty()) GTEST_SKIP() << elsewhere.Why();
    // The record, read where a cut right after it was put in place left it: the files under
    // template/ are copied first, one change each, then the steps go in as in any install.
    CInstallJournal journal;
    {
        How how;
        how.elsewhere = elsewhere.path();
        s_known->clear();
        ASSERT_TRUE(CopyTree(*s_template, Folder(), true));
        ASSERT_TRUE(CopyTree(Folder() + "template", how.elsewhere + "template"));
        ASSERT_TRUE(QDir(Folder() + "template").removeRecursively());
        ASSERT_EQ(::symlink(QFile::encodeName(how.elsewhere + "template").constData(),
                            QFile::encodeName(Folder() + "template").constData()),
                  0);
        QProcess runner;
        runner.setProcessEnvironment(RunnerEnvironment(3));
        runner.start(TQB_INSTALL_RUNNER, {"install", *s_package, Folder()});
        ASSERT_TRUE(runner.waitForFinished(600000));
        ASSERT_EQ(runner.exitCode(), CUpgradeInstaller::CutExitCode);
        ASSERT_TRUE(journal.Parse(ReadFile(Folder() + "Upgrade/installing/journal")));
    }
    int copies = 0;
    for (const CInstallJournal::Step& step : journal.m_steps)
        if (step.path.startsWith("template/")) ++copies;
    ASSERT_GT(copies, 0);
    int commit = 3 + copies;
    for (const CInstallJournal::Step& step : journal.m_steps) {
        if (step.kind == CInstallJournal::Commit) break;
        commit += step.kind == CInstallJournal::Swap ? 2 : 1;
    }
    const struct Moment {
        const char* name;
        int at;  // 0: not cut
        bool committed;
    } moments[] = {
        {"not cut", 0, true},
        {"among the copies", 3 + copies / 2, false},
        {"the copies made, before the first change", 3 + copies, false},
        {"before the main program", commit, false},
        {"the main program in, before the data files", commit + 1, true},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        How how;
        how.cutAt = m.at;
        how.killed = m.at > 0;
        how.elsewhere = elsewhere.path();
        const Cut cut = CutAndStart(how);
        EXPECT_EQ(cut.ended, m.at == 0);
        EXPECT_EQ(cut.committed, m.committed);
        EXPECT_TRUE(QFileInfo(Folder() + "template").isSymLink());
        const QStringList left =
            QDir(how.elsewhere + "template").entryList({".tqb-new-*"}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        EXPECT_EQ(QFileInfo::exists(how.elsewhere + "template/new0/0.txt"), m.committed);
        // Every start after it opens the book.
        QString output;
        EXPECT_TRUE(StartMain(Folder(), &output)) << output.toStdString();
        EXPECT_FALSE(output.contains("TQB_STARTUP message")) << output.toStdString();
        if (HasFailure()) return;
    }
}

TEST_F(InstallCutTest, KilledWithItsProcessGroupWhileItUnpacks) {
    ASSERT_FALSE(s_package->isEmpty());
    const Cut whole = CutAndStart(0);
    ASSERT_TRUE(whole.ended);
    // The kills fall somewhere inside an install as long as the whole one took here.
    QRandomGenerator random(52);
    for (int round = 0; round < 4; ++round) {
        const int after = int(random.bounded(qMax<qint64>(whole.ms, 10)));
        SCOPED_TRACE("killed after " + std::to_string(after) + " ms");
        CutAndStart(0, after);
        if (HasFailure()) return;
    }
}

}  // namespace
