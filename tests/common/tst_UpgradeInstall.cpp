// Installing a package so that a cut at any moment leaves a folder of whole files that starts:
// the ELF check, the package's list of files, the install cut before each of its changes (and
// the recovery cut before each of its own), packages that are damaged or not installable, one
// install at a time, and an upgrade program killed while the package unpacks.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QSet>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CElfFile.h"
#include "CInstallJournal.h"
#include "CPackageManifest.h"
#include "CPlatform.h"
#include "CUpgradeInstaller.h"
#include "CZazizIva.h"
#include "InstallKit.h"
#include "PermissionsBind.h"
#include "TestFolder.h"

using namespace InstallKit;

namespace {

// One version of a small program folder: file -> bytes, and the libraries each program or
// library needs (what the loader looks for beside it).
struct Version {
    QMap<QString, QByteArray> files;
    QMap<QString, QStringList> needs;
    void Elf(const QString& name, const QStringList& needed, const QByteArray& payload) {
        needs.insert(name, needed);
        files.insert(name, MakeElf(needed, name.startsWith("lib") ? name : QString(), payload));
    }
};

// The programs and libraries of one version (the libraries named with its number), and the
// data files both versions have.
Version ProgramsOf(const QString& number, const QByteArray& which) {
    Version v;
    const QString business = "libZelBLL.so." + number, platform = "libTQBPlatform.so." + number;
    v.Elf("TQBMain", {business, platform, "libSame.so", "libc.so.6"},
          "@@TQB_FILE_VERSION=" + number.toLatin1() + "@@ " + which + " main");
    v.Elf("upgrade", {platform, "libSame.so"}, which + " upgrade");
    v.Elf(business, {platform}, which + " business");
    v.Elf(platform, {}, which + " platform");
    v.Elf("libSame.so", {}, which + " same-named library");
    v.files.insert("picfile/a.bmp", which + " a");
    v.files.insert("picfile/same.bmp", "the same in both");
    return v;
}

Version OldVersion() {
    Version v = ProgramsOf("1.0.0.1", "old");
    v.files.insert("template/old-only.xlsx", "only the old version has it");
    v.files.insert("UpdateScripts/1.0.0.1.sql", "old script");
    return v;
}

Version NewVersion() {
    Version v = ProgramsOf("1.0.0.2", "new");
    v.files.insert("picfile/new/b.bmp", "new b");
    v.files.insert("UpdateScripts/1.0.0.2.sql", "new script");
    v.files.insert("translations/qtbase_zh_CN.qm", "new catalogue");
    return v;
}

// The owner's files, which no install may touch (the kept package lies in Upgrade/ too).
QMap<QString, QByteArray> OwnerFiles() {
    return {{"data.info", "the books"},
            {"data.info-wal", "the latest saves"},
            {"web.info", "usage"},
            {"TQBMain.ini", "[SYSCONFIG]\nLASTUSER=1\n"},
            {"ZazizIva.ini", "[ZazizIva]\nLogLevel=1\n"},
            {"log1.txt", "the log"},
            {"Backup/Auto/AT20250101.bak", "a daily copy"},
            {"Upgrade/upgrade.ini", "[Options]\nDownLoadOK=1\n"},
            {"Upgrade/TQBSetup1.0.0.2.sh", "the kept package"}};
}

QMap<QString, QByteArray> Hashed(const QMap<QString, QByteArray>& files) {
    QMap<QString, QByteArray> out;
    for (auto it = files.begin(); it != files.end(); ++it) out.insert(it.key(), Sha(it.value()));
    return out;
}

// Every folder under a folder, as relative paths (the install's work folder left out): an empty
// one made where an owner's file belongs shows here, not among the files.
QStringList Folders(const QString& folder) {
    QStringList dirs;
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(folder).relativeFilePath(it.next());
        if (!rel.startsWith("Upgrade/installing")) dirs << rel;
    }
    dirs.sort();
    return dirs;
}

// A package's list of files (as scripts/package.sh writes it) made by hand, for files that
// the script would not pack.
QByteArray ListOf(const QMap<QString, QByteArray>& files) {
    QByteArray list = "TQB-PACKAGE 1\nversion 1.0.0.2\n";
    for (auto it = files.begin(); it != files.end(); ++it)
        list += "file " + Sha(it.value()) + ' ' + QByteArray::number(it.value().size()) + " 755 " +
                it.key().toUtf8() + '\n';
    return list;
}

// What this process logs from here on. The installer's processes that a test runs write to the
// same log: this process first moves to its end, then marks where its own lines begin.
class LogFromHere {
public:
    LogFromHere() : m_strMark(QStringLiteral("-- mark %1 --").arg(++s_nMarks)) {
        CZazizIva::OpenLogFile();
        CZazizIva::WriteLog(m_strMark, CZazizIva::enLogLevel1, true);
    }
    // The rest of the log file that holds the mark.
    QString Text() const {
        for (int i = 1; i <= 3; ++i) {
            const QByteArray bytes =
                ReadFile(TestProgramFolder() + QStringLiteral("log%1.txt").arg(i)).mid(2);
            const QString text = QString::fromUtf16(
                reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
            if (text.contains(m_strMark)) return text.mid(text.lastIndexOf(m_strMark));
        }
        return {};
    }

private:
    static inline int s_nMarks = 0;
    QString m_strMark;
};

bool WriteVersion(const QString& folder, const QMap<QString, QByteArray>& files) {
    for (auto it = files.begin(); it != files.end(); ++it) {
        const bool program = it.key() == "TQBMain" || it.key() == "upgrade";
        if (!WriteFile(folder + it.key(), it.value(), program)) return false;
    }
    return true;
}

class UpgradeInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_old = OldVersion();
        m_new = NewVersion();
        // The new version's libraries replace the old ones; other old files stay.
        QMap<QString, QByteArray> all = m_old.files;
        all.remove("libZelBLL.so.1.0.0.1");
        all.remove("libTQBPlatform.so.1.0.0.1");
        all.insert(m_new.files);
        m_wholeOld = Hashed(m_old.files);
        m_wholeOld.insert(Hashed(OwnerFiles()));
        m_wholeNew = Hashed(all);
        m_wholeNew.insert(Hashed(OwnerFiles()));
    }

    QString Folder() const { return m_dir.path() + "folder/"; }
    void ResetFolder() {
        QDir(Folder()).removeRecursively();
        ASSERT_TRUE(WriteVersion(Folder(), m_old.files));
        ASSERT_TRUE(WriteVersion(Folder(), OwnerFiles()));
    }
    // A package of the new version made by scripts/package.sh.
    QString MakePackage(const QMap<QString, QByteArray>& files, const QString& version) {
        const QString stage = m_dir.path() + "stage-" + version + "/";
        const QString out = m_dir.path() + "out-" + version;
        QDir(stage).removeRecursively();
        EXPECT_TRUE(WriteVersion(stage, files));
        QProcess p;
        p.start("sh", {TQB_PACKAGE_SCRIPT, "--stage", stage, "--version", version, "--out", out});
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            ADD_FAILURE() << p.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n').value(0).trimmed();
    }

    // Every program file is wholly the old one or wholly the new one (or not there where its
    // version has none), the owner's files are as they were, nothing else lies about but what
    // an install cut short keeps (its work folder, copies waiting beside a folder's files), and
    // both programs find every library they need beside them.
    void ExpectWholeFiles(const char* when) {
        SCOPED_TRACE(when);
        QMap<QString, QByteArray> now = Files(Folder(), {"Upgrade/installing"}, true);
        now.removeIf([](const auto& file) {
            return QFileInfo(file.key()).fileName().startsWith(".tqb-new-");
        });
        const QStringList wrong =
            MixedFiles(now, Hashed(m_old.files), Hashed(m_new.files), Hashed(OwnerFiles()));
        EXPECT_TRUE(wrong.isEmpty()) << wrong.join(", ").toStdString();
        for (const char* program : {"TQBMain", "upgrade"}) ExpectLoads(program, now);
    }
    // The libraries of the program, found beside it the way the loader finds them ($ORIGIN);
    // those not of this program folder (the C library) are the system's.
    void ExpectLoads(const QString& program, const QMap<QString, QByteArray>& now) {
        QStringList queue = {program};
        while (!queue.isEmpty()) {
            const QString name = queue.takeFirst();
            const Version& v = now.value(name) == Sha(m_new.files.value(name)) ? m_new : m_old;
            ASSERT_TRUE(now.contains(name))
                << program.toStdString() << " misses " << name.toStdString();
            for (const QString& lib : v.needs.value(name))
                if (lib != "libc.so.6") queue << lib;
        }
    }
    // The start's recovery of an install cut short, itself cut before each of its changes in
    // turn until one runs to its end: every file stays whole after each cut, and the recovery
    // that ends undoes or finishes the install (counted in undone or finished).
    void RecoverThroughCuts(int* undone, int* finished) {
        for (int m = 1;; ++m) {
            ASSERT_LT(m, 200);
            const RunResult recover = RunInstaller({"recover", Folder()}, m);
            ExpectWholeFiles("after the recovery");
            if (recover.exitCode == 0) {
                const int outcome = recover.output.section(' ', 0, 0).toInt();
                EXPECT_NE(outcome, CUpgradeInstaller::Failed) << recover.output.toStdString();
                if (outcome == CUpgradeInstaller::Undone) ++*undone;
                if (outcome == CUpgradeInstaller::Finished) ++*finished;
                return;
            }
            ASSERT_EQ(recover.exitCode, CUpgradeInstaller::CutExitCode);
        }
    }
    // After the start that finishes or undoes it: the one version or the other, whole.
    bool IsWhollyOld() const { return Files(Folder(), {}, true) == m_wholeOld; }
    bool IsWhollyNew() const { return Files(Folder(), {}, true) == m_wholeNew; }
    // The new version whole, and the old libraries it does not need still beside it (an
    // install finished without its record does not know them).
    bool IsNewWithOldLibraries() const {
        QMap<QString, QByteArray> files = Files(Folder(), {}, true);
        for (const char* lib : {"libZelBLL.so.1.0.0.1", "libTQBPlatform.so.1.0.0.1"})
            if (files.take(lib) != Sha(m_old.files.value(lib))) return false;
        return files == m_wholeNew;
    }

    // Moves the folder `name` of the program folder into `elsewhere` and leaves a link to it in
    // its place, as an owner does who keeps the pictures on another disk.
    void LinkAway(const QString& name, const QString& elsewhere) {
        ASSERT_TRUE(CopyTree(Folder() + name, elsewhere + name));
        ASSERT_TRUE(QDir(Folder() + name).removeRecursively());
        ASSERT_EQ(::symlink(QFile::encodeName(elsewhere + name).constData(),
                            QFile::encodeName(Folder() + name).constData()),
                  0);
    }

    // The number of the change before which an install of the package is cut so that its main
    // program is the last thing that went in (`after`) or the next thing to go in.
    int CommitCut(const QString& package, bool after) {
        for (int n = 3; n < 200; ++n) {
            ResetFolder();
            const RunResult cut = RunInstaller({"install", package, Folder()}, n);
            EXPECT_EQ(cut.exitCode, CUpgradeInstaller::CutExitCode) << "the install ended";
            if (cut.exitCode != CUpgradeInstaller::CutExitCode) return 0;
            if (!QFileInfo::exists(Folder() + "Upgrade/installing/new/TQBMain"))
                return after ? n : n - 1;
        }
        ADD_FAILURE() << "the main program never went in";
        return 0;
    }
    // The program folder as an install of the package left it, cut before change n.
    void CutAt(const QString& package, int n) {
        ResetFolder();
        ASSERT_EQ(RunInstaller({"install", package, Folder()}, n).exitCode,
                  CUpgradeInstaller::CutExitCode);
        ASSERT_TRUE(QFileInfo::exists(Folder() + "Upgrade/installing/journal"));
    }

    TestFolder m_dir;
    Version m_old, m_new;
    QMap<QString, QByteArray> m_wholeOld, m_wholeNew;
};

TEST(ElfFile, WholeOnlyUntilCutShort) {
    const QByteArray elf = MakeElf({"libZelBLL.so.1.2.0.0", "libc.so.6"}, "libOwn.so.1", "body");
    TestFolder dir;
    ASSERT_TRUE(dir.write("lib", elf));
    CElfFile f;
    ASSERT_TRUE(f.Read(dir.file("lib")));
    EXPECT_TRUE(f.IsWhole());
    EXPECT_EQ(f.Needed(), QStringList({"libZelBLL.so.1.2.0.0", "libc.so.6"}));
    EXPECT_EQ(f.SoName(), "libOwn.so.1");
    // Cut at every length: never whole.
    for (qsizetype n = 0; n < elf.size(); ++n) {
        ASSERT_TRUE(dir.write("cut", elf.left(n)));
        EXPECT_FALSE(f.Read(dir.file("cut")) && f.IsWhole()) << n;
    }
    ASSERT_TRUE(dir.write("text", "#!/bin/sh\necho not a program\n"));
    EXPECT_FALSE(f.Read(dir.file("text")));
    EXPECT_FALSE(CElfFile::LooksLikeElf(dir.file("text")));
}

// A real program of this build: whole, and cut short at any of a few points, not. The
// libraries of this build that its programs load are named with the version, so two
// versions' libraries can lie side by side.
TEST(ElfFile, ThisBuildsProgramsAndLibraries) {
    // This build's libraries, by the name before ".so".
    QSet<QString> built;
    QDirIterator libs(TQB_BUILD_DIR, {"lib*.so"}, QDir::Files, QDirIterator::Subdirectories);
    while (libs.hasNext()) built << QFileInfo(libs.next()).fileName().chopped(3);
    const QString self = QCoreApplication::applicationFilePath();
    CElfFile f;
    for (const QString& program : {QString(TQB_BUILD_DIR "/app/TQBMain"),
                                   QString(TQB_BUILD_DIR "/upgrade2/upgrade"), self}) {
        SCOPED_TRACE(program.toStdString());
        ASSERT_TRUE(f.Read(program));
        EXPECT_TRUE(f.IsWhole());
        int own = 0;
        for (const QString& lib : f.Needed()) {
            if (!built.contains(lib.section(".so", 0, 0))) continue;
            ++own;
            EXPECT_TRUE(lib.endsWith(".so." + CPlatform::BuildVersion())) << lib.toStdString();
        }
        EXPECT_GT(own, 0) << f.Needed().join(' ').toStdString();
    }
    ASSERT_TRUE(f.Read(self));
    const QByteArray bytes = ReadFile(self);
    TestFolder dir;
    for (const qsizetype n : {bytes.size() - 1, bytes.size() / 2, qsizetype(4096), qsizetype(64)}) {
        ASSERT_TRUE(dir.write("cut", bytes.left(n)));
        EXPECT_TRUE(CElfFile::LooksLikeElf(dir.file("cut")));
        EXPECT_FALSE(f.Read(dir.file("cut")) && f.IsWhole()) << n;
    }
}

TEST(PackageManifest, OnlyProgramFilesMayBeInstalled) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"TQBMain", true},
        {"libZelBLL.so.1.2.0.0", true},
        {"picfile/Button/open_close_normal.bmp", true},
        {"UpdateScripts/1.2.0.0.sql", true},
        {"data.info", false},
        {"data.info-wal", false},
        {"web.info-shm", false},
        {"TQBMain.ini", false},
        {"template/ZazizIva.INI", false},
        {"log1.txt", false},
        {"log2.txt", false},
        {"x.log", false},
        {"Backup/Auto/AT20250101.bak", false},
        {"picfile/backup/x.bak", false},
        {"Upgrade/upgrade.ini", false},
        {"Upgrade/x.sh", false},
        {".TQB-4A7C.lock", false},
        {"TQBManifest.txt", false},
        // A folder under an owner's name would keep the program from writing that file.
        {"data.info-wal/x.bmp", false},
        {"data.info-journal/x", false},
        {"TQBMain.ini/x", false},
        {"log3.txt/x", false},
        {".TQB-4A7C.lock/x", false},
        {"Backup", false},
        {"Upgrade", false},
        {"upgrade", true},
        {"../TQBMain", false},
        {"picfile/../../x", false},
        {"/etc/passwd", false},
        {"picfile//a.bmp", false},
        {"picfile/", false},
        {"a\\b", false},
        {"a\nb", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPackageManifest::IsInstallablePath(QString::fromUtf8(c.path)), c.ok) << c.path;
}

TEST(PackageManifest, ReadsItsOwnFormatOnly) {
    const QByteArray sha(64, 'a');
    const QByteArray good = "TQB-PACKAGE 1\nversion 1.2.0.0\nfile " + sha +
                            " 12 755 TQBMain\nfile " + sha + " 3 644 picfile/a b.bmp\n";
    CPackageManifest m;
    QString error;
    ASSERT_TRUE(m.Parse(good, &error)) << error.toStdString();
    EXPECT_EQ(m.Version(), "1.2.0.0");
    ASSERT_EQ(m.Entries().size(), 2);
    EXPECT_EQ(m.Entries().at(0).mode, 0755);
    EXPECT_EQ(m.Entries().at(0).size, 12);
    EXPECT_EQ(m.Entries().at(1).path, "picfile/a b.bmp");
    for (const QByteArray& bad :
         {QByteArray("TQB-PACKAGE 2\n"), QByteArray(""),
          "TQB-PACKAGE 1\nfile " + sha.left(63) + " 1 644 a\n",
          "TQB-PACKAGE 1\nfile " + sha + " x 644 a\n", "TQB-PACKAGE 1\nfile " + sha + " 1 9 a\n",
          "TQB-PACKAGE 1\nfile " + sha + " 1 644\n",
          "TQB-PACKAGE 1\nfile " + sha + " 1 644 data.info\n",
          "TQB-PACKAGE 1\nfile " + sha + " 1 644 a\nfile " + sha + " 1 644 a\n",
          QByteArray("TQB-PACKAGE 1\nsomething else\n")}) {
        EXPECT_FALSE(m.Parse(bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(InstallJournal, WholeRecordsOnly) {
    CInstallJournal j;
    j.m_strFrom = "1.0.0.1";
    j.m_strTo = "1.0.0.2";
    const QByteArray sha = Sha("new main");
    j.m_steps = {{CInstallJournal::Add, "libZelBLL.so.1.0.0.2", Sha("library")},
                 {CInstallJournal::Swap, "upgrade", Sha("upgrade")},
                 {CInstallJournal::Commit, "TQBMain", sha},
                 {CInstallJournal::Move, "picfile/a b.bmp", Sha("picture")},
                 {CInstallJournal::Drop, "libZelBLL.so.1.0.0.1", {}}};
    const QByteArray text = j.ToText();
    CInstallJournal back;
    ASSERT_TRUE(back.Parse(text));
    EXPECT_EQ(back.ToText(), text);
    EXPECT_EQ(back.CommitPath(), "TQBMain");
    EXPECT_EQ(back.m_steps.at(2).sha256, sha);
    EXPECT_TRUE(back.m_steps.at(4).sha256.isEmpty());
    // Any record cut short is not taken.
    for (qsizetype n = 0; n + 1 < text.size(); ++n) EXPECT_FALSE(back.Parse(text.left(n))) << n;
    const struct Case {
        const char* name;
        QByteArray from, to;
        bool taken;
    } cases[] = {
        {"an owner's file", "move " + Sha("picture") + " picfile/a b.bmp", "drop - data.info",
         false},
        {"a checksum cut short", "commit " + sha, "commit " + sha.left(63), false},
        {"a checksum in capitals", "commit " + sha, "commit " + sha.toUpper(), false},
        {"no checksum", "commit " + sha + " TQBMain", "commit TQBMain", false},
        {"an unknown checksum", "commit " + sha, "commit -", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray changed = text;
        ASSERT_TRUE(changed.contains(c.from));
        changed.replace(c.from, c.to);
        EXPECT_EQ(back.Parse(changed), c.taken);
    }
    // A record an earlier installer wrote, without checksums, is still read.
    ASSERT_TRUE(
        back.Parse("TQB-INSTALL 1\nfrom 1.0.0.1\nto 1.0.0.2\nswap upgrade\n"
                   "commit TQBMain\nmove picfile/a b.bmp\nend\n"));
    ASSERT_EQ(back.m_steps.size(), 3);
    EXPECT_EQ(back.m_steps.at(2).path, "picfile/a b.bmp");
    EXPECT_TRUE(back.m_steps.at(2).sha256.isEmpty());
    EXPECT_EQ(back.CommitPath(), "TQBMain");
}

// The package made by scripts/package.sh lists every file it brings, the owner's files left
// out, with the checksum, size and mode the installer checks.
TEST_F(UpgradeInstallTest, ThePackageListsItsFiles) {
    QMap<QString, QByteArray> files = m_new.files;
    files.insert(OwnerFiles());
    const QString package = MakePackage(files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const QString unpacked = m_dir.path() + "unpacked";
    QDir().mkpath(unpacked);
    QProcess sh;
    sh.start("sh", {package, "--prefix=" + unpacked, "--skip-license", "--exclude-subdir"});
    ASSERT_TRUE(sh.waitForFinished(120000));
    ASSERT_EQ(sh.exitCode(), 0) << sh.readAll().toStdString();
    CPackageManifest m;
    QString error;
    ASSERT_TRUE(m.Parse(ReadFile(unpacked + "/TQBManifest.txt"), &error)) << error.toStdString();
    EXPECT_EQ(m.Version(), "1.0.0.2");
    QStringList listed;
    for (const CPackageManifest::Entry& e : m.Entries()) {
        listed << e.path;
        EXPECT_EQ(e.sha256, Sha(m_new.files.value(e.path))) << e.path.toStdString();
        EXPECT_EQ(e.size, m_new.files.value(e.path).size());
        const bool program = e.path == "TQBMain" || e.path == "upgrade";
        EXPECT_EQ(e.mode & 0100, program ? 0100 : 0) << e.path.toStdString();
    }
    QStringList expected = m_new.files.keys();
    expected.sort();
    listed.sort();
    EXPECT_EQ(listed, expected);
    ASSERT_TRUE(m.ReadStaged(unpacked, &error)) << error.toStdString();

    // A link cannot be checked as a file: such a stage is not packed.
    const QString stage = m_dir.path() + "stage-link/";
    ASSERT_TRUE(WriteVersion(stage, m_new.files));
    ASSERT_EQ(::symlink("libSame.so", QFile::encodeName(stage + "libLink.so").constData()), 0);
    QProcess p;
    p.start("sh", {TQB_PACKAGE_SCRIPT, "--stage", stage, "--version", "1.0.0.3", "--out",
                   m_dir.path() + "out-link"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_NE(p.exitCode(), 0);
}

TEST_F(UpgradeInstallTest, InstallsTheNewVersionWhole) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    ResetFolder();
    QString error, version;
    ASSERT_TRUE(CUpgradeInstaller::Install(package, Folder(), 120000, &error, &version))
        << error.toStdString();
    EXPECT_EQ(version, "1.0.0.2");
    EXPECT_TRUE(IsWhollyNew());
    EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
    EXPECT_EQ(QFileInfo(Folder() + "TQBMain").permissions() & QFile::ExeOwner, QFile::ExeOwner);
    // The same package once more changes nothing but the main program's name.
    ASSERT_TRUE(CUpgradeInstaller::Install(package, Folder(), 120000, &error))
        << error.toStdString();
    EXPECT_TRUE(IsWhollyNew());
    EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Nothing);
}

// The install cut before each of its changes, as a power cut or a kill would: every file stays
// whole, both programs find their libraries, and the next start undoes the install (before the
// main program went in) or finishes it (after), also when that start is itself cut before each
// of its changes. Running the package again after the cut installs it whole.
TEST_F(UpgradeInstallTest, EveryCutLeavesAWholeFolderThatTheNextStartMendsOrTheNextInstall) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const QString snapshot = m_dir.path() + "cut";
    int undone = 0, finished = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("install cut at " + std::to_string(n));
        ASSERT_LT(n, 200) << "the install never ran to its end";
        ResetFolder();
        const RunResult cut = RunInstaller({"install", package, Folder()}, n);
        if (cut.exitCode == 0) {
            EXPECT_TRUE(IsWhollyNew());
            break;
        }
        ASSERT_EQ(cut.exitCode, CUpgradeInstaller::CutExitCode) << cut.output.toStdString();
        ExpectWholeFiles("after the cut");
        ASSERT_TRUE(CopyTree(Folder(), snapshot));
        const bool committed = !QFileInfo::exists(Folder() + "Upgrade/installing/new/TQBMain");

        ASSERT_NO_FATAL_FAILURE(RecoverThroughCuts(&undone, &finished));
        EXPECT_TRUE(committed ? IsWhollyNew() : IsWhollyOld()) << "committed " << committed;

        ASSERT_TRUE(CopyTree(snapshot, m_dir.path() + "folder"));
        const RunResult again = RunInstaller({"install", package, Folder()});
        EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
        EXPECT_TRUE(IsWhollyNew());
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
}

// A package made before packages carried a list: installed when its programs are whole ELF
// files, refused (the folder as it was) when one of them is cut short.
TEST_F(UpgradeInstallTest, AnOlderPackageWithoutAList) {
    const QString stage = m_dir.path() + "stage-old/";
    ASSERT_TRUE(WriteVersion(stage, m_new.files));
    ASSERT_TRUE(MakeTarPackage(stage, m_dir.file("old.sh")));
    ResetFolder();
    QString error;
    ASSERT_TRUE(CUpgradeInstaller::Install(m_dir.file("old.sh"), Folder(), 120000, &error))
        << error.toStdString();
    EXPECT_TRUE(IsWhollyNew());
}

TEST_F(UpgradeInstallTest, ADamagedOrForeignPackageChangesNothing) {
    const QByteArray main = m_new.files.value("TQBMain");
    struct Case {
        const char* name;
        bool listed;                       // with a list of files (hand-made here)
        QMap<QString, QByteArray> change;  // files put in (an empty value: left out)
        const char* afterListing;          // a file changed after the list was made
        QByteArray becomes;                // its new bytes (empty: removed)
        const char* because;               // part of the error
    } cases[] = {
        {"listed file missing", true, {}, "picfile/a.bmp", "", "picfile/a.bmp"},
        {"listed file damaged",
         true,
         {},
         "picfile/same.bmp",
         "the same in b0th",
         "picfile/same.bmp"},
        {"listed file longer", true, {}, "upgrade", m_new.files.value("upgrade") + "x", "upgrade"},
        {"owner's file listed", true, {{"data.info", "the packer's books"}}, "", "", "data.info"},
        {"no main program", true, {{"TQBMain", ""}}, "", "", "TQBMain"},
        {"no upgrade program", true, {{"upgrade", ""}}, "", "", "upgrade"},
        {"main program cut short",
         false,
         {{"TQBMain", main.left(main.size() - 1)}},
         "",
         "",
         "TQBMain"},
        {"upgrade cut short",
         false,
         {{"upgrade", m_new.files.value("upgrade").left(100)}},
         "",
         "",
         "upgrade"},
        {"a library cut short",
         false,
         {{"libSame.so", m_new.files.value("libSame.so").left(200)}},
         "",
         "",
         "libSame.so"},
        {"no upgrade program, unlisted", false, {{"upgrade", ""}}, "", "", "upgrade"},
        {"owner's file unlisted", false, {{"Backup/x.bak", "a backup"}}, "", "", "Backup/x.bak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString stage = m_dir.path() + "stage-bad/";
        QDir(stage).removeRecursively();
        QMap<QString, QByteArray> files = m_new.files;
        for (auto it = c.change.begin(); it != c.change.end(); ++it) {
            if (it.value().isEmpty())
                files.remove(it.key());
            else
                files.insert(it.key(), it.value());
        }
        ASSERT_TRUE(WriteVersion(stage, files));
        if (c.listed) {
            ASSERT_TRUE(WriteFile(stage + "TQBManifest.txt", ListOf(files)));
        }
        if (*c.afterListing) {
            if (c.becomes.isEmpty())
                ASSERT_TRUE(QFile::remove(stage + c.afterListing));
            else
                ASSERT_TRUE(WriteFile(stage + c.afterListing, c.becomes));
        }
        ASSERT_TRUE(MakeTarPackage(stage, m_dir.file("bad.sh")));
        ResetFolder();
        const QMap<QString, QByteArray> before = Files(Folder());
        const QStringList beforeFolders = Folders(Folder());
        QString error;
        EXPECT_FALSE(CUpgradeInstaller::Install(m_dir.file("bad.sh"), Folder(), 120000, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.because))) << error.toStdString();
        EXPECT_EQ(Files(Folder()), before);
        EXPECT_EQ(Folders(Folder()), beforeFolders);
        EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
    }

    // A package that fails as it runs, and a folder where a package file would go.
    ASSERT_TRUE(WriteFile(m_dir.file("fails.sh"), "#!/bin/sh\necho 'cannot unpack' >&2\nexit 3\n"));
    const QString good = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_TRUE(QDir().mkpath(Folder() + "translations/qtbase_zh_CN.qm"));
    const QMap<QString, QByteArray> before = Files(Folder());
    for (const QString& package : {m_dir.file("fails.sh"), good}) {
        QString error;
        EXPECT_FALSE(CUpgradeInstaller::Install(package, Folder(), 120000, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(Files(Folder()), before);
        EXPECT_TRUE(QFileInfo(Folder() + "translations/qtbase_zh_CN.qm").isDir());
    }
}

// The package is run with a folder beside the program files as its prefix, never the folder
// itself; a package that leaves no program there installs nothing.
TEST_F(UpgradeInstallTest, ThePackageUnpacksBesideTheProgramFiles) {
    ResetFolder();
    const QString args = m_dir.file("args.txt");
    ASSERT_TRUE(WriteFile(m_dir.file("probe.sh"),
                          "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args.toUtf8() +
                              "'\npwd >> '" + args.toUtf8() + "'\n"));
    const QMap<QString, QByteArray> before = Files(Folder());
    QString error;
    EXPECT_FALSE(CUpgradeInstaller::Install(m_dir.file("probe.sh"), Folder(), 120000, &error));
    EXPECT_TRUE(error.contains("TQBMain")) << error.toStdString();
    const QString staging = QDir(Folder()).absolutePath() + "/Upgrade/installing/new";
    EXPECT_EQ(QString::fromUtf8(ReadFile(args)),
              "--prefix=" + staging + "\n--skip-license\n--exclude-subdir\n" + staging + "\n");
    EXPECT_EQ(Files(Folder()), before);
}

// One install per folder at a time: while another process holds the folder (also before it
// made anything there), an install is refused and a start leaves the folder alone; and no
// install runs under a main program that was started after it was asked to quit.
TEST_F(UpgradeInstallTest, OneInstallAtATime) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ResetFolder();
    const int fd =
        ::open(QFile::encodeName(Folder() + "Upgrade").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    QString error;
    EXPECT_FALSE(CUpgradeInstaller::Install(package, Folder(), 120000, &error));
    EXPECT_EQ(error, QString::fromUtf8("另一个升级正在安装，请稍后再试"));
    for (const bool begun : {false, true}) {
        if (begun) {
            ASSERT_TRUE(QDir().mkpath(Folder() + "Upgrade/installing/new"));
        }
        const CUpgradeInstaller::Recovery busy = CUpgradeInstaller::Recover(Folder());
        EXPECT_EQ(busy.outcome, CUpgradeInstaller::Busy) << begun;
        EXPECT_FALSE(CUpgradeInstaller::RecoveryText(busy).isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(Folder() + "Upgrade/installing/new"));
    ::close(fd);
    EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Nothing);
    EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
    EXPECT_TRUE(IsWhollyOld());

    // A process that runs the folder's main program.
    ASSERT_TRUE(QFile::remove(Folder() + "TQBMain"));
    ASSERT_TRUE(QFile::copy("/bin/sleep", Folder() + "TQBMain"));
    QProcess main;
    main.start(Folder() + "TQBMain", {"600"});
    ASSERT_TRUE(main.waitForStarted(10000));
    const QMap<QString, QByteArray> before = Files(Folder());
    EXPECT_FALSE(CUpgradeInstaller::Install(package, Folder(), 120000, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8("主程序仍在运行"))) << error.toStdString();
    EXPECT_EQ(Files(Folder()), before);
    main.kill();
    main.waitForFinished(10000);
}

// The upgrade program killed alone while its package unpacks: the unpacking goes on and keeps
// the folder locked until it ends, then the next start clears what it left; the program files
// were never touched.
TEST_F(UpgradeInstallTest, AnUnpackingThatOutlivesTheUpgradeProgram) {
    ResetFolder();
    const QString fifo = m_dir.file("go");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString stage = m_dir.path() + "stage-slow/";
    ASSERT_TRUE(WriteVersion(stage, m_new.files));
    ASSERT_TRUE(MakeTarPackage(stage, m_dir.file("tar.sh")));
    // The package waits for the test before it unpacks.
    ASSERT_TRUE(WriteFile(m_dir.file("slow.sh"), "#!/bin/sh\ntouch '" +
                                                     m_dir.file("waiting").toUtf8() + "'\ncat '" +
                                                     fifo.toUtf8() + "' >/dev/null\nexec sh '" +
                                                     m_dir.file("tar.sh").toUtf8() + "' \"$@\"\n"));
    QProcess runner;
    runner.setProcessEnvironment(RunnerEnvironment(0));
    runner.start(TQB_INSTALL_RUNNER, {"install", m_dir.file("slow.sh"), Folder()});
    const QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(m_dir.file("waiting")) && !deadline.hasExpired())
        runner.waitForFinished(20);
    ASSERT_TRUE(QFileInfo::exists(m_dir.file("waiting")));
    runner.kill();
    runner.waitForFinished(10000);

    EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Busy);
    {
        QFile go(fifo);
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    }
    CUpgradeInstaller::Recovery r;
    while ((r = CUpgradeInstaller::Recover(Folder())).outcome == CUpgradeInstaller::Busy &&
           !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(r.outcome, CUpgradeInstaller::Nothing);
    EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
    EXPECT_TRUE(IsWhollyOld());
}

// A package that would put a folder (or a file) under the name of an owner's file that is not
// there at the moment (the book's journal is there only while the book is open, the backups
// folder only after the first copy): refused, and the name stays free for the owner's file.
TEST_F(UpgradeInstallTest, AnOwnersNameStaysFree) {
    const struct Case {
        const char* path;
        const char* absent;
    } cases[] = {
        {"data.info-wal/x.bmp", "data.info-wal"},
        {"TQBMain.ini/x", "TQBMain.ini"},
        {"log1.txt/x", "log1.txt"},
        {"Backup", "Backup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString stage = m_dir.path() + "stage-name/";
        QDir(stage).removeRecursively();
        QMap<QString, QByteArray> files = m_new.files;
        files.insert(c.path, "in the owner's way");
        ASSERT_TRUE(WriteVersion(stage, files));
        ASSERT_TRUE(WriteFile(stage + "TQBManifest.txt", ListOf(files)));
        ASSERT_TRUE(MakeTarPackage(stage, m_dir.file("name.sh")));
        ResetFolder();
        QDir(Folder() + c.absent).removeRecursively();
        QFile::remove(Folder() + c.absent);
        const QMap<QString, QByteArray> before = Files(Folder());
        const QStringList beforeFolders = Folders(Folder());
        QString error;
        EXPECT_FALSE(CUpgradeInstaller::Install(m_dir.file("name.sh"), Folder(), 120000, &error));
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        EXPECT_EQ(Files(Folder()), before);
        EXPECT_EQ(Folders(Folder()), beforeFolders);
        EXPECT_FALSE(QFileInfo::exists(Folder() + c.absent));
    }
}

// A listed file reached through a link in the unpacked package lies outside it: the install
// would take it from where the link leads. Such a package is refused and nothing moves.
TEST_F(UpgradeInstallTest, APackageFileBehindALinkIsRefused) {
    const QString outside = m_dir.path() + "outside/";
    ASSERT_TRUE(WriteFile(outside + "keep.txt", "not the package's"));
    const QString stage = m_dir.path() + "stage-link/";
    ASSERT_TRUE(WriteVersion(stage, m_new.files));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(stage + "x").constData()),
              0);
    QMap<QString, QByteArray> listed = m_new.files;
    listed.insert("x/keep.txt", "not the package's");
    ASSERT_TRUE(WriteFile(stage + "TQBManifest.txt", ListOf(listed)));
    ASSERT_TRUE(MakeTarPackage(stage, m_dir.file("link.sh")));
    ResetFolder();
    const QMap<QString, QByteArray> before = Files(Folder());
    const QStringList beforeFolders = Folders(Folder());
    QString error;
    EXPECT_FALSE(CUpgradeInstaller::Install(m_dir.file("link.sh"), Folder(), 120000, &error));
    EXPECT_TRUE(error.contains("x/keep.txt")) << error.toStdString();
    EXPECT_EQ(ReadFile(outside + "keep.txt"), "not the package's");
    EXPECT_EQ(Files(Folder()), before);
    EXPECT_EQ(Folders(Folder()), beforeFolders);
}

// Something other than a folder where an install keeps its work, left by whatever: a start
// and an install clear the name only, never what it leads to, and the install goes ahead.
TEST_F(UpgradeInstallTest, AWorkFolderThatIsNotAFolder) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const QString work = Folder() + "Upgrade/installing";
    struct Case {
        const char* name;
        bool install;  // an install finds it (else a start)
        std::function<bool()> make;
    } cases[] = {
        {"a link to the owner's backups", false,
         [&] {
             return ::symlink(QFile::encodeName(Folder() + "Backup/Auto").constData(),
                              QFile::encodeName(work).constData()) == 0;
         }},
        {"a link to the owner's backups, at an install", true,
         [&] {
             return ::symlink(QFile::encodeName(Folder() + "Backup/Auto").constData(),
                              QFile::encodeName(work).constData()) == 0;
         }},
        {"a link to the program folder", false,
         [&] { return ::symlink("..", QFile::encodeName(work).constData()) == 0; }},
        {"a link to nowhere", true,
         [&] { return ::symlink("gone", QFile::encodeName(work).constData()) == 0; }},
        {"a file", true, [&] { return WriteFile(work, "a file"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFolder();
        ASSERT_TRUE(c.make());
        if (c.install) {
            QString error;
            EXPECT_TRUE(CUpgradeInstaller::Install(package, Folder(), 120000, &error))
                << error.toStdString();
            EXPECT_TRUE(IsWhollyNew());
        } else {
            EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Nothing);
            EXPECT_TRUE(IsWhollyOld());
        }
        struct stat st {};
        EXPECT_NE(::lstat(QFile::encodeName(work).constData(), &st), 0);
    }
}

// The record with the checksum of the step that puts `path` in place changed to another one.
std::function<QByteArray(const QByteArray&)> OtherChecksum(const QString& path) {
    return [path](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        for (QByteArray& line : lines) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words.at(2) == path.toUtf8())
                line = words.at(0) + ' ' + Sha("damaged " + line) + ' ' + words.at(2);
        }
        return lines.join('\n');
    };
}

// The record without the step that puts `path` in place.
std::function<QByteArray(const QByteArray&)> WithoutStep(const QString& path) {
    return [path](const QByteArray& text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([&](const QByteArray& line) { return line.endsWith(' ' + path.toUtf8()); });
        return lines.join('\n');
    };
}

// The record with its steps in reverse order (the header and the last line where they were).
QByteArray Reversed(const QByteArray& text) {
    QList<QByteArray> lines = text.trimmed().split('\n');
    std::reverse(lines.begin() + 3, lines.end() - 1);
    return lines.join('\n') + '\n';
}

// A record of the install damaged by hand (emptied, cut short, overwritten) before or after the
// main program went in: the start makes it again from what the work folder holds and undoes or
// finishes the install, and says which in the log. Where the unpacked files are gone as well,
// nothing can be done: the install is given up, the owner is told about the record, and the
// start after it finds nothing.
TEST_F(UpgradeInstallTest, ADamagedRecordIsMadeAgainFromTheWorkFolder) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const int before = CommitCut(package, false), after = CommitCut(package, true);
    ASSERT_GT(before, 0);
    const QString journal = Folder() + "Upgrade/installing/journal";
    const struct Case {
        const char* name;
        bool committed;
        bool unpackedGone;
        std::function<QByteArray(const QByteArray&)> damage;
    } cases[] = {
        {"emptied", false, false, [](const QByteArray&) { return QByteArray(); }},
        {"cut short", false, false, [](const QByteArray& t) { return t.left(t.size() / 2); }},
        {"overwritten", false, false, [](const QByteArray& t) { return QByteArray(t.size(), 0); }},
        {"emptied", true, false, [](const QByteArray&) { return QByteArray(); }},
        {"cut short", true, false, [](const QByteArray& t) { return t.left(t.size() / 2); }},
        {"overwritten", true, false, [](const QByteArray& t) { return QByteArray(t.size(), 0); }},
        {"the main program's checksum changed", true, false, OtherChecksum("TQBMain")},
        {"the upgrade program's checksum changed", true, false, OtherChecksum("upgrade")},
        {"a new library's checksum changed", true, false, OtherChecksum("libZelBLL.so.1.0.0.2")},
        {"a data file's checksum changed", true, false, OtherChecksum("picfile/a.bmp")},
        {"the main program's checksum changed", false, false, OtherChecksum("TQBMain")},
        {"the upgrade program's checksum changed", false, false, OtherChecksum("upgrade")},
        {"a data file's step taken out", true, false, WithoutStep("picfile/a.bmp")},
        {"the steps in reverse order", true, false, Reversed},
        {"the steps in reverse order", false, false, Reversed},
        {"overwritten, unpacked files gone", false, true,
         [](const QByteArray& t) { return QByteArray(t.size(), 'x'); }},
        {"overwritten, unpacked files gone", true, true,
         [](const QByteArray& t) { return QByteArray(t.size(), 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.committed ? ", after the commit" : ", before"));
        CutAt(package, c.committed ? after : before);
        ASSERT_TRUE(WriteFile(journal, c.damage(ReadFile(journal))));
        if (c.unpackedGone) {
            ASSERT_TRUE(QDir(Folder() + "Upgrade/installing/new").removeRecursively());
        }
        const LogFromHere logged;
        const CUpgradeInstaller::Recovery r = CUpgradeInstaller::Recover(Folder());
        const QString log = logged.Text();
        EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
        ExpectWholeFiles("after the start");
        if (c.unpackedGone) {
            EXPECT_EQ(r.outcome, CUpgradeInstaller::Failed);
            EXPECT_TRUE(r.mainProgramWhole);
            EXPECT_TRUE(CUpgradeInstaller::RecoveryText(r).contains("journal"))
                << CUpgradeInstaller::RecoveryText(r).toStdString();
            EXPECT_FALSE(log.contains(QString::fromUtf8("已完成"))) << log.toStdString();
        } else {
            EXPECT_EQ(r.outcome,
                      c.committed ? CUpgradeInstaller::Finished : CUpgradeInstaller::Undone)
                << r.error.toStdString();
            // A record made again does not know the old libraries; one read whole removes them.
            EXPECT_TRUE(c.committed ? IsNewWithOldLibraries() || IsWhollyNew() : IsWhollyOld());
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.committed ? "已完成" : "已撤销")))
                << log.toStdString();
        }
        EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Nothing);
    }
}

// The unpacked files removed by hand after the main program went in: the data files still to
// come are lost, the new version's update script among them. Nothing is logged as finished; the
// owner is told which file is missing and to install the package again, and the main program
// opens no book meanwhile (without its script the book would store the new version without its
// changes). Installing the package again, from the folder as the start left it or as the cut
// did, puts the new version in whole. Before the commit point the same undoes the install.
TEST_F(UpgradeInstallTest, TheUnpackedFilesRemovedByHand) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "after the commit" : "before the commit");
        CutAt(package, CommitCut(package, committed));
        CInstallJournal journal;
        ASSERT_TRUE(journal.Parse(ReadFile(Folder() + "Upgrade/installing/journal")));
        QString firstMove;
        for (const CInstallJournal::Step& s : journal.m_steps)
            if (s.kind == CInstallJournal::Move && firstMove.isEmpty()) firstMove = s.path;
        ASSERT_FALSE(firstMove.isEmpty());
        ASSERT_TRUE(QDir(Folder() + "Upgrade/installing/new").removeRecursively());
        const QString snapshot = m_dir.path() + "left";
        ASSERT_TRUE(CopyTree(Folder(), snapshot));
        const LogFromHere logged;
        const CUpgradeInstaller::Recovery r = CUpgradeInstaller::Recover(Folder());
        const QString log = logged.Text();
        ExpectWholeFiles("after the start");
        if (committed) {
            EXPECT_EQ(r.outcome, CUpgradeInstaller::Failed);
            EXPECT_TRUE(r.committed);
            EXPECT_TRUE(r.lost);
            EXPECT_FALSE(r.mainProgramWhole) << "its update script is missing";
            const QString text = CUpgradeInstaller::RecoveryText(r);
            EXPECT_TRUE(text.contains(firstMove)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8("重新安装"))) << text.toStdString();
            EXPECT_FALSE(log.contains(QString::fromUtf8("已完成"))) << log.toStdString();
            EXPECT_EQ(ReadFile(Folder() + "TQBMain"), m_new.files.value("TQBMain"));
            EXPECT_FALSE(QFileInfo::exists(Folder() + "UpdateScripts/1.0.0.2.sql"));
            // Every start says the same until the package is installed again.
            EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Failed);
            QString error;
            EXPECT_TRUE(CUpgradeInstaller::Install(package, Folder(), 120000, &error))
                << error.toStdString();
            EXPECT_TRUE(IsWhollyNew());
        } else {
            EXPECT_EQ(r.outcome, CUpgradeInstaller::Undone) << r.error.toStdString();
            EXPECT_TRUE(IsWhollyOld());
        }
        EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
        EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Nothing);

        // Installing the package again, as the owner is told, from the folder as it was left.
        ASSERT_TRUE(CopyTree(snapshot, m_dir.path() + "folder"));
        QString error;
        EXPECT_TRUE(CUpgradeInstaller::Install(package, Folder(), 120000, &error))
            << error.toStdString();
        EXPECT_TRUE(IsWhollyNew());
    }
}

// An old library that cannot be removed at the end (something else took its name: a folder
// with files in it) is left where it is: the new version is whole, and the install finishes.
TEST_F(UpgradeInstallTest, AnOldLibraryThatCannotGoIsLeft) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    CutAt(package, CommitCut(package, true));
    const QString lib = "libZelBLL.so.1.0.0.1";
    ASSERT_TRUE(QFile::remove(Folder() + lib));
    ASSERT_TRUE(WriteFile(Folder() + lib + "/in the way", "not a library"));
    const LogFromHere logged;
    const CUpgradeInstaller::Recovery r = CUpgradeInstaller::Recover(Folder());
    EXPECT_EQ(r.outcome, CUpgradeInstaller::Finished) << r.error.toStdString();
    EXPECT_TRUE(logged.Text().contains(lib));
    QMap<QString, QByteArray> files = Files(Folder());
    EXPECT_EQ(files.take(lib + "/in the way"), Sha("not a library"));
    EXPECT_TRUE(files == m_wholeNew) << QStringList(files.keys()).join(", ").toStdString();
}

// A record whose unpacked files are gone (cleared by hand, say) looks as if the main program
// went in. Without checksums nothing tells what went in, and the install is given up; with
// them the start sees the old main program and undoes it. Neither removes a library that the
// main program in the folder loads: the old one would no longer start.
TEST_F(UpgradeInstallTest, ARecordWithoutItsUnpackedFilesLeavesTheProgramsTheirLibraries) {
    for (const bool checksums : {false, true}) {
        SCOPED_TRACE(checksums ? "with checksums" : "without");
        ResetFolder();
        auto sha = [&](const QString& path) {
            return checksums ? Sha(m_new.files.value(path)) : QByteArray();
        };
        CInstallJournal journal;
        journal.m_strFrom = "1.0.0.1";
        journal.m_strTo = "1.0.0.2";
        journal.m_steps = {
            {CInstallJournal::Add, "libZelBLL.so.1.0.0.2", sha("libZelBLL.so.1.0.0.2")},
            {CInstallJournal::Swap, "upgrade", sha("upgrade")},
            {CInstallJournal::Commit, "TQBMain", sha("TQBMain")},
            {CInstallJournal::Drop, "libTQBPlatform.so.1.0.0.1", {}},
            {CInstallJournal::Drop, "libZelBLL.so.1.0.0.1", {}}};
        ASSERT_TRUE(WriteFile(Folder() + "Upgrade/installing/journal", journal.ToText()));
        EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome,
                  checksums ? CUpgradeInstaller::Undone : CUpgradeInstaller::Failed);
        ExpectWholeFiles("after the start");
        EXPECT_TRUE(IsWhollyOld());
    }
}

// The pictures' folder is a link to a folder on another file system, where no file goes in by
// one rename from the work folder. The install puts its files there all the same; cut before
// any of its changes it leaves whole files, and the next start (itself cut before any of its
// own) undoes or finishes it with nothing of the install left beside the pictures.
TEST_F(UpgradeInstallTest, AFolderOnAnotherFileSystem) {
    const OtherFileSystemFolder elsewhere(m_dir.path());
    if (elsewhere.path().isEmpty()) GTEST_SKIP() << elsewhere.Why();
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    int undone = 0, finished = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("install cut at " + std::to_string(n));
        ASSERT_LT(n, 200) << "the install never ran to its end";
        ResetFolder();
        LinkAway("picfile", elsewhere.path());
        const RunResult cut = RunInstaller({"install", package, Folder()}, n);
        if (cut.exitCode == 0) {
            EXPECT_TRUE(IsWhollyNew());
            EXPECT_TRUE(QFileInfo(Folder() + "picfile").isSymLink());
            break;
        }
        ASSERT_EQ(cut.exitCode, CUpgradeInstaller::CutExitCode) << cut.output.toStdString();
        ExpectWholeFiles("after the cut");
        const bool committed = !QFileInfo::exists(Folder() + "Upgrade/installing/new/TQBMain");
        ASSERT_NO_FATAL_FAILURE(RecoverThroughCuts(&undone, &finished));
        EXPECT_TRUE(committed ? IsWhollyNew() : IsWhollyOld()) << "committed " << committed;
        if (HasFailure()) return;
    }
    EXPECT_GT(undone, 0);
    EXPECT_GT(finished, 0);
}

// Something where a package file or a folder on its way must go that cannot become one: the
// install is refused before anything changes, naming what stands in the way.
TEST_F(UpgradeInstallTest, SomethingInTheWayIsNamed) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const struct Case {
        const char* name;
        const char* blocking;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"a link to a folder that is gone", "picfile",
         [](const QString& at) {
             return QDir(at).removeRecursively() &&
                    ::symlink("gone", QFile::encodeName(at).constData()) == 0;
         }},
        {"a file where a folder goes", "picfile/new",
         [](const QString& at) { return WriteFile(at, "a file"); }},
        {"a folder where a file goes", "translations/qtbase_zh_CN.qm",
         [](const QString& at) { return QDir().mkpath(at + "/x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFolder();
        ASSERT_TRUE(c.make(Folder() + c.blocking));
        const QMap<QString, QByteArray> before = Files(Folder());
        const QStringList beforeFolders = Folders(Folder());
        QString error;
        EXPECT_FALSE(CUpgradeInstaller::Install(package, Folder(), 120000, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8("“%1”").arg(c.blocking)))
            << error.toStdString();
        EXPECT_EQ(Files(Folder()), before);
        EXPECT_EQ(Folders(Folder()), beforeFolders);
        EXPECT_FALSE(QFileInfo::exists(Folder() + "Upgrade/installing"));
    }
}

// An install that an installer of an earlier version left after its commit point, with a data
// file whose folder is a link to another file system: the start copies the file across and
// finishes the install.
TEST(UpgradeInstallAcrossFileSystems, AnEarlierInstallersRecordIsFinished) {
    TestFolder dir;
    const QString folder = dir.path();
    const OtherFileSystemFolder elsewhere(folder);
    if (elsewhere.path().isEmpty()) GTEST_SKIP() << elsewhere.Why();
    const QString linked = elsewhere.path() + "template";
    for (const bool checksums : {false, true}) {
        SCOPED_TRACE(checksums ? "with checksums" : "without");
        ASSERT_TRUE(QDir().mkpath(linked));
        ASSERT_EQ(::symlink(QFile::encodeName(linked).constData(),
                            QFile::encodeName(folder + "template").constData()),
                  0);
        ASSERT_TRUE(WriteCutInstall(folder, true, checksums));
        const CUpgradeInstaller::Recovery r = CUpgradeInstaller::Recover(folder);
        EXPECT_EQ(r.outcome, CUpgradeInstaller::Finished) << r.error.toStdString();
        EXPECT_EQ(ReadFile(linked + "/x.xlsx"), "new template");
        EXPECT_EQ(QDir(linked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"x.xlsx"});
        EXPECT_FALSE(QFileInfo::exists(folder + "Upgrade/installing"));
        RemoveCutInstall(folder);
        ASSERT_TRUE(QFile::remove(folder + "template"));
        ASSERT_TRUE(QDir(linked).removeRecursively());
    }
}

// The same where file permissions bind (skipped where they cannot be made to).
class UpgradeInstallWherePermissionsBind : public UpgradeInstallTest {};

// A program folder, or a folder a file goes into, that may not be written (also one that a link
// leads to, elsewhere): found before anything changes. The install is refused with the file
// named, and the folder stays the old version.
TEST_F(UpgradeInstallWherePermissionsBind, AFolderThatMayNotBeWritten) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    const QString outside = m_dir.path() + "pictures elsewhere/";
    const struct Case {
        const char* folder;  // the folder that may not be written
        bool linked;         // picfile is a link to it
        const char* error;
    } cases[] = {
        {"", false, "程序保持原来的版本"},
        {"picfile", false, "picfile/"},
        {"picfile", true, "picfile/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.linked ? " (a link)" : ""));
        ResetFolder();
        if (c.linked) {
            LinkAway("picfile", outside);
        }
        const QString locked = c.linked ? outside + "picfile" : Folder() + c.folder;
        ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        QString error;
        CUpgradeInstaller::Recovery still;
        const bool ran = RunWherePermissionsBind([&] {
            EXPECT_FALSE(CUpgradeInstaller::Install(package, Folder(), 120000, &error));
            still = CUpgradeInstaller::Recover(Folder());
        });
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8("程序保持原来的版本"))) << error.toStdString();
        EXPECT_EQ(still.outcome, CUpgradeInstaller::Nothing);
        EXPECT_TRUE(IsWhollyOld());
    }
}

// A folder that stops taking writes after the main program went in (its owner changed it while
// the install ran): the install waits, the start tells the owner which file and folder, and
// the main program runs meanwhile; the start after the folder is writable again finishes it.
TEST_F(UpgradeInstallWherePermissionsBind, AFolderThatStopsTakingWritesAfterTheCommit) {
    const QString package = MakePackage(m_new.files, "1.0.0.2");
    ASSERT_FALSE(package.isEmpty());
    CutAt(package, CommitCut(package, true));
    const QString locked = Folder() + "picfile";
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    CUpgradeInstaller::Recovery still;
    const bool ran = RunWherePermissionsBind([&] { still = CUpgradeInstaller::Recover(Folder()); });
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    EXPECT_EQ(still.outcome, CUpgradeInstaller::Failed);
    EXPECT_TRUE(still.committed);
    EXPECT_TRUE(still.mainProgramWhole);
    const QString text = CUpgradeInstaller::RecoveryText(still);
    EXPECT_TRUE(text.contains("picfile/a.bmp") && text.contains(QString::fromUtf8("可以写入")))
        << text.toStdString();
    ExpectWholeFiles("while the folder takes no writes");
    EXPECT_TRUE(QFileInfo::exists(Folder() + "Upgrade/installing/journal"));
    EXPECT_EQ(CUpgradeInstaller::Recover(Folder()).outcome, CUpgradeInstaller::Finished);
    EXPECT_TRUE(IsWhollyNew());
}

}  // namespace
