// What the main program and the upgrade program share about an upgrade: version order, package
// names, the kept-package check, the version description, the checksum and running a package.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CCommonUtil.h"
#include "CIniFile.h"
#include "CServiceAddresses.h"
#include "CUpgradePackage.h"
#include "CVersionInfo.h"
#include "InstallKit.h"
#include "PermissionsBind.h"
#include "TestFolder.h"

namespace {

// One comparison with its expected sign: 1 when a is newer, -1 when it is older, 0 when both name
// the same version.
struct VersionCase {
    const char* a;
    const char* b;
    int result;
};

TEST(UpgradeVersion, ComparedPartByPartAsNumbers) {
    const VersionCase cases[] = {
        {"1.0.10.0", "1.0.2.0", 1},  // numbers, not texts
        {"1.0.2.0", "1.0.10.0", -1},
        {"1.0.0.6", "1.0.0.5", 1},
        {"1.0.0.5", "1.0.0.5", 0},
        {"2.0.0.0", "1.9.9.9", 1},
        {"1.10.0.0", "1.9.0.0", 1},
        {"1.0.0.10", "1.0.0.9", 1},
        {"1.2", "1.2.0.0", 0},  // missing parts are 0
        {"1.2.0.1", "1.2", 1},
        {"1.0.0.5", "", 1},  // a main program without a version is older than anything
        {"", "", 0},
        {"1.0.0.5 ", "1.0.0.5", 0},  // blanks and trailing text ignored
        {"1.0.0.5b", "1.0.0.5", 0},
        {"99999999999.0.0.0", "1.0.0.0", 1},  // no overflow into negatives
    };
    // Each case runs in both directions, so the comparison must be antisymmetric; for the equal
    // cases the negated result is still 0.
    for (const VersionCase& c : cases) {
        EXPECT_EQ(CUpgradePackage::CompareVersion(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(CUpgradePackage::CompareVersion(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST(UpgradeVersion, MajorMinorIsCutAtTheSecondDot) {
    EXPECT_EQ(CUpgradePackage::MajorMinor("1.0.0.5"), "1.0");
    EXPECT_EQ(CUpgradePackage::MajorMinor("1.10.2.0"), "1.10");
    EXPECT_EQ(CUpgradePackage::MajorMinor("12.3"), "12.3");
    EXPECT_EQ(CUpgradePackage::MajorMinor(""), "");
}

// An explicit file name wins when it is a bare name ending in .sh. A name holding a path, "..sh"
// or a wrong extension gives an empty result instead of falling back to the link. Without a name,
// the link's query and fragment are dropped, the path is percent-decoded and cleaned, and only its
// last part is kept; that part must end in .sh and be more than ".sh" alone.
TEST(UpgradePackageName, BaseNameOfTheLinkWithTheRightExtension) {
    struct Case {
        const char* fileName;
        const char* link;
        const char* name;
    } cases[] = {
        {"", "http://h/pkg/TQBSetup1.2.0.0.sh", "TQBSetup1.2.0.0.sh"},
        {"", "https://h/a/b/setup.sh?token=1&x=/evil.sh", "setup.sh"},
        {"", "http://h/setup.sh#frag", "setup.sh"},
        {"", "http://h/dir%2F..%2Fsetup.sh", "setup.sh"},  // decoded first, then cut
        {"", "http://h/../../setup.sh", "setup.sh"},  // the path is cleaned, only the last part
        {"named.sh", "http://h/other.sh", "named.sh"},
        {"../x.sh", "http://h/other.sh", ""},
        {"a/b.sh", "http://h/other.sh", ""},
        {"..sh", "http://h/other.sh", ""},
        {"", "http://h/setup.exe", ""},  // not a package of this system
        {"", "http://h/", ""},
        {"", "", ""},
        {"", "http://h/.sh", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpgradePackage::PackageName(c.fileName, c.link), QString::fromUtf8(c.name))
            << c.fileName << " | " << c.link;
}

// The version is put before the extension unless the package name already holds that exact version
// text; a name carrying a different version still gets the new one added, as the last case shows.
TEST(UpgradePackageName, KeptNameCarriesTheVersionOnce) {
    struct Case {
        const char* package;
        const char* version;
        const char* kept;
    } cases[] = {
        {"setup.sh", "1.0.3.12", "setup1.0.3.12.sh"},
        {"TQBSetup.sh", "1.2.0.0", "TQBSetup1.2.0.0.sh"},
        {"TQBSetup1.1.0.1.sh", "1.1.0.1", "TQBSetup1.1.0.1.sh"},  // the link's own name
        {"TQBSetup-1.1.0.1-linux.sh", "1.1.0.1", "TQBSetup-1.1.0.1-linux.sh"},
        {"TQBSetup1.1.0.0.sh", "1.1.0.1", "TQBSetup1.1.0.01.1.0.1.sh"},  // another version's
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpgradePackage::KeptName(c.package, c.version), QString::fromUtf8(c.kept))
            << c.package;
}

// IsPackageReady answers 1 only while the kept package exists in the upgrade folder and the
// settings do not mark it installed.
TEST(UpgradePackageReady, KeptPackageAndTheInstallFlag) {
    TestFolder dir;
    const QString kept = "setup1.2.0.0.sh";
    EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 0);  // missing
    // FolderOf names the same Upgrade folder that dir.write fills, with a trailing separator,
    // because the package path below is built by plain concatenation.
    ASSERT_TRUE(QDir().mkpath(CUpgradePackage::FolderOf(dir.path())));
    const QString path = CUpgradePackage::FolderOf(dir.path()) + kept;
    ASSERT_TRUE(dir.write("Upgrade/" + kept, "#!/bin/sh\n"));
    // With no settings file the install flag counts as 0, so a present package is ready.
    EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 1);  // no settings: install 0
    CIniFile ini(CUpgradePackage::SettingsFileOf(dir.path()));
    ini.WriteString("Options", "install", "0");
    EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 1);
    ini.WriteString("Options", "install", "1");
    // With install set to 1 the check answers 0 and also deletes the kept package, which the next
    // line confirms.
    EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 0);
    EXPECT_FALSE(QFile::exists(path)) << "an installed package is removed";
}

// A package the user may not write is not ready; the superuser's check runs where file
// permissions bind it as they bind the user, and is skipped where they cannot be made to.
TEST(UpgradePackageWherePermissionsBind, AReadOnlyPackageIsNotReady) {
    TestFolder dir;
    const QString kept = "setup1.2.0.0.sh";
    ASSERT_TRUE(dir.write("Upgrade/" + kept, "#!/bin/sh\n"));
    CIniFile(CUpgradePackage::SettingsFileOf(dir.path())).WriteString("Options", "install", "0");
    const QString path = CUpgradePackage::FolderOf(dir.path()) + kept;
    ASSERT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 1);
    // The owner may now only read. RunWherePermissionsBind returns whether the check inside it
    // could run at all.
    QFile::setPermissions(path, QFile::ReadOwner);
    const bool ran = RunWherePermissionsBind(
        [&] { EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 0); });
    // Write permission is restored before the possible skip, so the file is writable again either
    // way and the last check sees it ready once more.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    if (!ran) TQB_SKIP_WHERE_PERMISSIONS_DO_NOT_BIND;
    EXPECT_EQ(CUpgradePackage::IsPackageReady(dir.path(), kept), 1);
}

// The whole ver block is read and text values are trimmed, as the padded new version shows; an
// empty filename stays empty.
TEST(UpgradeVersionInfo, ReadsTheDescription) {
    CVersionInfo info;
    ASSERT_TRUE(info.Parse(QString::fromUtf8(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><ver><old>1.0.0.0</old>"
        "<new> 1.2.0.0 </new><filename></filename><link>http://h/p/TQBSetup.sh</link>"
        "<description>修正了若干问题</description><sha256>ABCD</sha256></ver>"
        "<msg><buyurl>http://h/buy</buyurl></msg></root>")));
    EXPECT_EQ(info.m_strOld, "1.0.0.0");
    EXPECT_EQ(info.m_strNew, "1.2.0.0");
    EXPECT_EQ(info.m_strFileName, "");
    EXPECT_EQ(info.m_strLink, "http://h/p/TQBSetup.sh");
    EXPECT_EQ(info.m_strDescription, QString::fromUtf8("修正了若干问题"));
    EXPECT_EQ(info.m_strSha256, "ABCD");
    EXPECT_EQ(info.m_strBuyUrl, "http://h/buy");

    // Each bad input is parsed into the object that just held a good result, so the m_strNew check
    // shows that a failed Parse clears the earlier new version. A block without new and a cut-off
    // document both fail.
    for (const char* bad : {"", "Error", "Offline", "<html><body>404</body></html>",
                            "<root><ver><old>1</old></ver></root>", "<root><ver><new>1.2"}) {
        EXPECT_FALSE(info.Parse(QString::fromUtf8(bad))) << bad;
        EXPECT_TRUE(info.m_strNew.isEmpty());
    }
}

TEST(UpgradeChecksum, Sha256OfTheFile) {
    TestFolder dir;
    ASSERT_TRUE(dir.write("p.sh", "abc"));
    // The expected digest of the three-byte file written above, in lower-case hex.
    const QString good = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    QString error;
    EXPECT_TRUE(CUpgradePackage::Sha256Matches(dir.file("p.sh"), good, &error));
    // Surrounding blanks, a trailing newline and upper-case digits are accepted in the published
    // value.
    EXPECT_TRUE(
        CUpgradePackage::Sha256Matches(dir.file("p.sh"), " " + good.toUpper() + "\n", &error));
    // Nothing published, or no checksum at all: never a match.
    for (const QString& unusable : {QString(), QString("  "), good.left(63), good + "0",
                                    good.left(63) + "g", good.left(63) + QString::fromUtf8("０")}) {
        // An empty value, blanks, 63 or 65 characters, a non-hex letter and a full-width digit all
        // fail both the format check and the match, and each failure must leave an error message.
        error.clear();
        EXPECT_FALSE(CUpgradePackage::Sha256Matches(dir.file("p.sh"), unusable, &error))
            << unusable.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(CUpgradePackage::IsSha256(unusable));
    }
    error.clear();
    // Sixty-four zeros are well-formed hex, so this fails on the comparison itself, still with an
    // error.
    EXPECT_FALSE(CUpgradePackage::Sha256Matches(dir.file("p.sh"), QString(64, u'0'), &error));
    EXPECT_FALSE(error.isEmpty());
    // A missing file is a failure, not a match.
    EXPECT_FALSE(CUpgradePackage::Sha256Matches(dir.file("missing.sh"), good, &error));
}

// RunPackage decides success by the package's exit status; a failure message carries the exit code
// and what the script wrote to standard error.
TEST(UpgradeRunPackage, ExitCodeDecides) {
    TestFolder dir;
    // A whole package of the older kind (no list of files): the two programs as ELF files.
    const QString stage = dir.path() + "stage/";
    for (const char* program : {"TQBMain", "upgrade"})
        ASSERT_TRUE(
            InstallKit::WriteFile(stage + program, InstallKit::MakeElf({}, {}, program), true));
    // The stage folder is packed into ok.sh; running it fills the program folder passed to
    // RunPackage, as the byte comparison of the upgrade program below checks.
    ASSERT_TRUE(InstallKit::MakeTarPackage(stage, dir.file("ok.sh")));
    ASSERT_TRUE(dir.write("bad.sh", "#!/bin/sh\necho broken >&2\nexit 3\n"));
    const QString folder = dir.path() + "program/";
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    EXPECT_TRUE(CUpgradePackage::RunPackage(dir.file("ok.sh"), folder, 30000, &error))
        << error.toStdString();
    EXPECT_EQ(InstallKit::ReadFile(folder + "upgrade"), InstallKit::ReadFile(stage + "upgrade"));
    EXPECT_FALSE(CUpgradePackage::RunPackage(dir.file("bad.sh"), folder, 30000, &error));
    EXPECT_TRUE(error.contains("3")) << error.toStdString();
    EXPECT_TRUE(error.contains("broken")) << error.toStdString();
    // A package that does not exist fails as well.
    EXPECT_FALSE(CUpgradePackage::RunPackage(dir.file("none.sh"), folder, 30000, &error));
}

// Read gives built-in addresses when TQBMain.ini lacks the keys; the environment variable
// suppresses them.
TEST(ServiceAddresses, BuiltInUnlessTheSettingsSayOtherwise) {
    TestFolder dir;
    // The test runs keep every program off the maker's services; this test looks at the
    // addresses a shop gets.
    ASSERT_TRUE(qEnvironmentVariableIsSet("TQB_NO_BUILTIN_SERVICES"));
    EXPECT_TRUE(CServiceAddresses::Read(dir.path()).VersionUrl().isEmpty());
    // The variable is cleared for a single Read and set again at once, before any expectation
    // runs, so later tests still see it.
    qunsetenv("TQB_NO_BUILTIN_SERVICES");
    const CServiceAddresses none = CServiceAddresses::Read(dir.path());
    qputenv("TQB_NO_BUILTIN_SERVICES", "1");
    EXPECT_EQ(none.download, "https://download.veltranebrivo.example");
    EXPECT_EQ(none.portal, "https://portal.veltranebrivo.example");
    EXPECT_EQ(none.log, "https://log.veltranebrivo.example");
    EXPECT_EQ(none.status, "https://status.veltranebrivo.example");
    // Every built-in address uses https.
    for (const QString& a : {none.download, none.portal, none.log, none.status})
        EXPECT_TRUE(a.startsWith("https://")) << a.toStdString();
    // Both programs build the description's address from the same place.
    EXPECT_EQ(none.VersionUrl(), "https://download.veltranebrivo.example/qln/mini/version.xml");

    // Settings keys override each address. A trailing slash is dropped, an empty value or a scheme
    // other than http(s) turns the service off, and scheme and host are lower-cased with path and
    // query cut while the port stays.
    CIniFile ini(dir.file("TQBMain.ini"));
    ini.WriteString("SYSCONFIG", "UpgradeServer", "http://127.0.0.1:9/");
    ini.WriteString("NETWORK", "PortalServer", "");               // off
    ini.WriteString("NETWORK", "LogServer", "ftp://127.0.0.1/");  // not http(s): off
    ini.WriteString("NETWORK", "StatusServer", "HTTPS://Status.Example:8443/x?y");
    // The extra slash after the folder path still finds the same settings file.
    const CServiceAddresses set = CServiceAddresses::Read(dir.path() + "/");
    EXPECT_EQ(set.download, "http://127.0.0.1:9");
    EXPECT_EQ(CUpgradePackage::VersionUrl(dir.path()), "http://127.0.0.1:9/qln/mini/version.xml");
    EXPECT_TRUE(set.portal.isEmpty());
    EXPECT_TRUE(set.log.isEmpty());
    EXPECT_EQ(set.status, "https://status.example:8443");
    // An empty UpgradeServer gives no version address at all, not the built-in one.
    ini.WriteString("SYSCONFIG", "UpgradeServer", "");
    EXPECT_TRUE(CUpgradePackage::VersionUrl(dir.path()).isEmpty());
}

// The 5-pixel margins keep the corners at their bitmap size while the edges and the centre stretch
// to fill the target.
TEST(DrawBitmapFrame, CornersKeepTheirSizeEdgesStretch) {
    // A 30 x 30 bitmap: red corners of 5 x 5, green edges, blue centre.
    QImage bmp(30, 30, QImage::Format_RGB32);
    bmp.fill(Qt::blue);
    QPainter bp(&bmp);
    // The two green bands form a cross; the blue centre and the red corners painted after it leave
    // green only on the four edge strips.
    bp.fillRect(0, 5, 30, 20, Qt::green);
    bp.fillRect(5, 0, 20, 30, Qt::green);
    bp.fillRect(5, 5, 20, 20, Qt::blue);
    for (QPoint c : {QPoint(0, 0), QPoint(25, 0), QPoint(0, 25), QPoint(25, 25)})
        bp.fillRect(QRect(c, QSize(5, 5)), Qt::red);
    bp.end();
    QImage out(100, 60, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    // On a 100 x 60 target with 5-pixel margins, the bottom-right corner covers x 95 to 99 and y
    // 55 to 59, so (95,55) is its first red pixel and (5,5) the first centre pixel.
    EXPECT_TRUE(CCommonUtil().DrawBitmapFrame(&p, bmp, out.rect(), QMargins(5, 5, 5, 5)));
    p.end();
    EXPECT_EQ(out.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(95, 55), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(out.pixelColor(50, 2), QColor(Qt::green));
    // Points at mid-height on the left and right lie in the stretched edge strips, so they are
    // green.
    EXPECT_EQ(out.pixelColor(2, 30), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(97, 30), QColor(Qt::green));
    EXPECT_EQ(out.pixelColor(50, 30), QColor(Qt::blue));
}

}  // namespace
