/*
 * Tests the upgrade check. Parse reads a version description in XML into a VersionInfo,
 * KeptPackageName works out the local name a downloaded package is kept under, and Decide combines
 * the running version, that info and the Upgrade folder beneath the test folder into one of three
 * outcomes. The fixture writes packages and the upgrade.ini install flag into that folder before
 * Decide runs, so each case sets up the disk first and then checks both the outcome and whether
 * the kept file is still there. Further tests cover the readiness check under binding permissions,
 * the stored buy address and the fixed prompt texts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "CIniFile.h"
#include "CUpgradeCheck.h"
#include "PermissionsBind.h"
#include "TestFolder.h"

namespace {

// The SHA-256 of the kept test package "#!/bin/sh\n".
const char* const kKeptSha = "a8076d3d28d21e02012b20eaf7dbf75409a6277134439025f282e368e3305abf";

QString description(const QString& newVersion, const QString& fileName = "setup.sh",
                    const QString& link = "http://127.0.0.1/pkg/setup.sh",
                    const QString& buyUrl = QString(), const QString& sha = QString()) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><ver><old>1.0.0.1</old>"
               "<new>%1</new><filename>%2</filename><link>%3</link><description>d</description>"
               "<sha256>%5</sha256></ver><msg><buyurl>%4</buyurl></msg></root>")
        .arg(newVersion, fileName, link, buyUrl, sha);
}

// The fixture's TestFolder is the program folder passed to Decide; keep and setInstalled both
// write into its Upgrade subfolder, creating it first.
struct Upgrade : ::testing::Test {
    TestFolder dir;
    // Writes exactly the bytes whose SHA-256 is kKeptSha, so a description publishing kKeptSha
    // matches the kept file.
    void keep(const QString& name) {
        QDir(dir.path()).mkpath("Upgrade");
        QFile f(QDir(dir.path()).filePath("Upgrade/" + name));
        // ASSERT_TRUE in a void helper only returns from keep, so a failed open leaves the calling
        // test running without the package.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
    }
    // Sets Options/install in upgrade.ini; in ThreeOutcomes, 0 leaves a kept package offered,
    // while 1 makes Decide delete it.
    void setInstalled(int value) {
        QDir(dir.path()).mkpath("Upgrade");
        CIniFile(QDir(dir.path()).filePath("Upgrade/upgrade.ini"))
            .WriteString("Options", "install", QString::number(value));
    }
};

}  // namespace

TEST_F(Upgrade, ReadsTheDescription) {
    // An empty file name and link parse without complaint; the buy URL is read from the msg
    // element, outside ver.
    const auto info = CUpgradeCheck::Parse(description("1.0.3.12", "", "", "http://b.example/x"));
    EXPECT_EQ(info.oldVersion, "1.0.0.1");
    EXPECT_EQ(info.newVersion, "1.0.3.12");
    EXPECT_EQ(info.description, "d");
    EXPECT_EQ(info.buyUrl, "http://b.example/x");
    // Input that is not XML gives an empty newVersion, which Decide treats as nothing to offer
    // (see ThreeOutcomes).
    EXPECT_TRUE(CUpgradeCheck::Parse("not xml").newVersion.isEmpty());
}

TEST_F(Upgrade, KeptPackageNames) {
    struct Case {
        const char* fileName;
        const char* link;
        const char* expected;
    } cases[] = {
        {"setup.sh", "", "setup1.0.3.12.sh"},
        {"", "http://127.0.0.1/a/b/setup.sh", "setup1.0.3.12.sh"},
        {"", "http://127.0.0.1/a/tqb.sh?x=1", "tqb1.0.3.12.sh"},
        {"../../evil.sh", "", ""},
        {"a/b.sh", "", ""},
        {"a\\b.sh", "", ""},
        {"setup.exe", "", ""},
        {"readme.txt", "", ""},
        {"", "http://127.0.0.1/a/", ""},
    };
    for (const Case& c : cases) {
        CUpgradeCheck::VersionInfo info;
        info.newVersion = "1.0.3.12";
        info.fileName = c.fileName;
        info.link = c.link;
        EXPECT_EQ(CUpgradeCheck::KeptPackageName(info), QString(c.expected))
            << c.fileName << c.link;
    }
    // The version is checked as well: a newVersion containing / and .. gives no name, even with an
    // acceptable file name.
    CUpgradeCheck::VersionInfo odd;
    odd.newVersion = "1.0/../x";
    odd.fileName = "setup.sh";
    EXPECT_TRUE(CUpgradeCheck::KeptPackageName(odd).isEmpty());
}

TEST_F(Upgrade, ThreeOutcomes) {
    QString name;
    // Same version or older: nothing.
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12",
                                    CUpgradeCheck::Parse(description("1.0.3.12")), &name),
              CUpgradeCheck::kNothing);
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12",
                                    CUpgradeCheck::Parse(description("1.0.2.0")), &name),
              CUpgradeCheck::kNothing);
    // An empty new version also counts as nothing newer.
    EXPECT_EQ(
        CUpgradeCheck::Decide(dir.path(), "1.0.3.12", CUpgradeCheck::Parse(description("")), &name),
        CUpgradeCheck::kNothing);
    // Newer without a kept package: the reminder.
    const auto newer = CUpgradeCheck::Parse(
        description("1.0.4.0", "setup.sh", "http://127.0.0.1/pkg/setup.sh", "", kKeptSha));
    EXPECT_EQ(newer.sha256, kKeptSha);
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12", newer, &name),
              CUpgradeCheck::kShowReminder);
    // Decide fills name with the kept name even though no such file exists yet.
    EXPECT_EQ(name, "setup1.0.4.0.sh");
    // Newer with a kept package: the question.
    keep("setup1.0.4.0.sh");
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12", newer, &name),
              CUpgradeCheck::kAskInstallKept);
    // An install flag of 0 keeps the question.
    setInstalled(0);
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12", newer, &name),
              CUpgradeCheck::kAskInstallKept);
    // A package installed already is removed and the reminder shown instead.
    setInstalled(1);
    // An install flag of 1 marks the kept package as installed: Decide deletes it and falls back
    // to the reminder.
    EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12", newer, &name),
              CUpgradeCheck::kShowReminder);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("Upgrade/setup1.0.4.0.sh")));
}

// The question comes only when the published checksum equals the file's, in either letter case. A
// missing or malformed checksum gives the reminder but keeps the file. A well-formed 64-digit
// checksum that differs deletes the file.
TEST_F(Upgrade, AKeptPackageIsOfferedOnlyWithItsPublishedChecksum) {
    const QString kept = QDir(dir.path()).filePath("Upgrade/setup1.0.4.0.sh");
    struct Case {
        const char* name;
        QString sha;
        CUpgradeCheck::Outcome outcome;
        bool stays;
    } cases[] = {
        {"matches", kKeptSha, CUpgradeCheck::kAskInstallKept, true},
        {"upper case", QString(kKeptSha).toUpper(), CUpgradeCheck::kAskInstallKept, true},
        {"none published", "", CUpgradeCheck::kShowReminder, true},
        {"not a checksum", "abc", CUpgradeCheck::kShowReminder, true},
        {"another package", QString(64, u'0'), CUpgradeCheck::kShowReminder, false},
    };
    for (const Case& c : cases) {
        // Rewritten on each pass, because the mismatch case deletes it.
        keep("setup1.0.4.0.sh");
        QString name;
        const auto info = CUpgradeCheck::Parse(
            description("1.0.4.0", "setup.sh", "http://127.0.0.1/pkg/setup.sh", "", c.sha));
        EXPECT_EQ(CUpgradeCheck::Decide(dir.path(), "1.0.3.12", info, &name), c.outcome) << c.name;
        EXPECT_EQ(QFile::exists(kept), c.stays) << c.name;
    }
}

// The superuser's check runs where file permissions bind it as they bind the user, and is
// skipped where they cannot be made to.
struct UpgradeWherePermissionsBind : Upgrade {};

// A package the user cannot write counts as not ready (0). Permissions are restored before a
// possible skip; after that, the writable file counts as ready (1) and a missing one as not ready.
TEST_F(UpgradeWherePermissionsBind, ReadOnlyPackageIsNotReady) {
    keep("setup1.0.4.0.sh");
    const QString path = QDir(dir.path()).filePath("Upgrade/setup1.0.4.0.sh");
    QFile::setPermissions(path, QFile::ReadOwner);
    const bool ran = RunWherePermissionsBind(
        [&] { EXPECT_EQ(CUpgradeCheck::IsUpgradePackageReady(dir.path(), "setup1.0.4.0.sh"), 0); });
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    EXPECT_EQ(CUpgradeCheck::IsUpgradePackageReady(dir.path(), "setup1.0.4.0.sh"), 1);
    EXPECT_EQ(CUpgradeCheck::IsUpgradePackageReady(dir.path(), "missing.sh"), 0);
}

// Decide stores buyUrl under SYSCONFIG/BUYURL in TQBMain.ini for the http and https addresses
// below. The javascript scheme, an embedded newline and a 600-character path leave the key empty.
TEST_F(Upgrade, BuyUrlIsStoredOnlyWhenClean) {
    struct Case {
        QString url;
        bool stored;
    } cases[] = {
        {"http://127.0.0.1/buy?x=1", true},
        {"https://127.0.0.1/buy", true},
        {"javascript:alert(1)", false},
        {"http://127.0.0.1/a\nEvil=1", false},
        {"http://127.0.0.1/" + QString(600, 'a'), false},
    };
    const QString ini = QDir(dir.path()).filePath("TQBMain.ini");
    for (const Case& c : cases) {
        // Removing the ini first means an empty key can only come from this pass refusing the
        // address.
        QFile::remove(ini);
        CUpgradeCheck::VersionInfo info;
        info.buyUrl = c.url;
        // A null name pointer is accepted; only the buy address side effect is checked here.
        CUpgradeCheck::Decide(dir.path(), "1.0.0.0", info, nullptr);
        EXPECT_EQ(CIniFile(ini).GetString("SYSCONFIG", "BUYURL"), c.stored ? c.url : QString())
            << c.url.toStdString();
    }
}

// Texts are compared byte for byte; the reminder puts the version after a V and contains a CRLF.
TEST_F(Upgrade, Texts) {
    EXPECT_EQ(
        CUpgradeCheck::QuestionText(),
        "您的VeltraneBrivo软件需要更新！执行更新过程会关闭VeltraneBrivo。请确认是否立即更新？");
    EXPECT_EQ(CUpgradeCheck::ReminderText("1.0.4.0"),
              "VeltraneBrivo最新版本:V1.0.4.0  \r\n升级不会影响当前数据,并让您享受更优越性能."
              "您是否现在升级？");
    EXPECT_EQ(CUpgradeCheck::ReminderTitle(), "VeltraneBrivo升级提醒");
}
