#pragma once

// What the tests of the installer share: program folders described by their files' checksums,
// small ELF files with chosen libraries, packages in the old format (no list of files), and the
// installer run in a process of its own that a test may cut or kill.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <utility>

#include <sys/stat.h>

#include "CInstallJournal.h"

namespace InstallKit {

inline QByteArray Sha(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    return true;
}

// Every file under a folder (relative path -> SHA-256), leaving out the folders named; with
// `throughLinks` also those in folders that a link in it leads to.
inline QMap<QString, QByteArray> Files(const QString& folder, const QStringList& skip = {},
                                       bool throughLinks = false) {
    QMap<QString, QByteArray> files;
    const QDir root(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    throughLinks ? QDirIterator::Subdirectories | QDirIterator::FollowSymlinks
                                 : QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = root.relativeFilePath(it.next());
        bool skipped = false;
        for (const QString& s : skip) skipped = skipped || rel.startsWith(s + u'/');
        if (!skipped) files.insert(rel, Sha(ReadFile(it.filePath())));
    }
    return files;
}

// What is wrong with a program folder cut in the middle of an install (path -> checksum):
// a program file that is neither the old version's nor the new one's (where one version has
// none it may be missing), an owner's file that changed, and a file of neither kind. Empty
// when there is nothing.
using Checksums = QMap<QString, QByteArray>;
inline QStringList MixedFiles(const Checksums& now, const Checksums& oldFiles,
                              const Checksums& newFiles, const Checksums& owner) {
    QStringList wrong;
    for (auto it = owner.begin(); it != owner.end(); ++it)
        if (now.value(it.key()) != it.value()) wrong << QStringLiteral("changed ") + it.key();
    QSet<QString> paths;
    for (const QString& p : oldFiles.keys()) paths << p;
    for (const QString& p : newFiles.keys()) paths << p;
    for (const QString& p : paths) {
        const QByteArray h = now.value(p);
        const bool ok = (oldFiles.contains(p) && h == oldFiles.value(p)) ||
                        (newFiles.contains(p) && h == newFiles.value(p)) ||
                        (h.isEmpty() && (!oldFiles.contains(p) || !newFiles.contains(p)));
        if (!ok) wrong << QStringLiteral("neither version's ") + p;
    }
    for (const QString& p : now.keys())
        if (!paths.contains(p) && !owner.contains(p)) wrong << QStringLiteral("stray ") + p;
    return wrong;
}

// A copy of the folder `from` under the name `to` (whatever was there before goes); with
// `linked` its files are second names of the originals, not copies.
inline bool CopyTree(const QString& from, const QString& to, bool linked = false) {
    const QString dest = QDir::cleanPath(to);
    QProcess cp;
    QDir(dest).removeRecursively();
    QDir().mkpath(QFileInfo(dest).path());
    cp.start(QStringLiteral("cp"),
             {linked ? QStringLiteral("-al") : QStringLiteral("-a"), QDir::cleanPath(from), dest});
    return cp.waitForFinished(600000) && cp.exitCode() == 0;
}

// A small, whole 64-bit ELF shared object that names the libraries it needs (DT_NEEDED) and
// its own name (DT_SONAME), followed by the payload (a version marker, say). Its section
// headers come last, as a linker puts them, so any cut of the file shows.
inline QByteArray MakeElf(const QStringList& needed, const QString& soname,
                          const QByteArray& payload) {
    auto put = [](QByteArray& b, quint64 at, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i) b[qsizetype(at) + i] = char((value >> (8 * i)) & 0xff);
    };
    auto align = [](QByteArray& b) {
        while (b.size() % 8) b.append('\0');
    };
    QByteArray file(64 + 2 * 56, '\0');
    const quint64 strOff = quint64(file.size());
    QByteArray strings(1, '\0');
    QList<quint64> neededAt;
    for (const QString& n : needed) {
        neededAt << quint64(strings.size());
        strings += n.toUtf8() + '\0';
    }
    const quint64 sonameAt = quint64(strings.size());
    strings += soname.toUtf8() + '\0';
    file += strings;
    align(file);
    const quint64 dynOff = quint64(file.size());
    QByteArray dyn;
    auto entry = [&](quint64 tag, quint64 value) {
        QByteArray e(16, '\0');
        put(e, 0, tag, 8);
        put(e, 8, value, 8);
        dyn += e;
    };
    for (const quint64 at : neededAt) entry(1, at);
    if (!soname.isEmpty()) entry(14, sonameAt);
    entry(5, strOff);
    entry(10, quint64(strings.size()));
    entry(0, 0);
    file += dyn;
    file += payload;
    align(file);
    const quint64 shOff = quint64(file.size());
    file += QByteArray(3 * 64, '\0');
    std::memcpy(file.data(),
                "\x7f"
                "ELF\x02\x01\x01",
                7);
    put(file, 16, 3, 2);   // ET_DYN
    put(file, 18, 62, 2);  // x86-64
    put(file, 20, 1, 4);
    put(file, 32, 64, 8);     // e_phoff
    put(file, 40, shOff, 8);  // e_shoff
    put(file, 52, 64, 2);
    put(file, 54, 56, 2);
    put(file, 56, 2, 2);
    put(file, 58, 64, 2);
    put(file, 60, 3, 2);
    // PT_LOAD of everything before the section headers, PT_DYNAMIC of the entries.
    put(file, 64, 1, 4);
    put(file, 64 + 32, shOff, 8);
    put(file, 64 + 40, shOff, 8);
    put(file, 120, 2, 4);
    put(file, 120 + 8, dynOff, 8);
    put(file, 120 + 16, dynOff, 8);
    put(file, 120 + 32, quint64(dyn.size()), 8);
    put(file, 120 + 40, quint64(dyn.size()), 8);
    // Sections: none, .dynstr, .dynamic.
    put(file, shOff + 64 + 4, 3, 4);
    put(file, shOff + 64 + 24, strOff, 8);
    put(file, shOff + 64 + 32, quint64(strings.size()), 8);
    put(file, shOff + 128 + 4, 6, 4);
    put(file, shOff + 128 + 24, dynOff, 8);
    put(file, shOff + 128 + 32, quint64(dyn.size()), 8);
    return file;
}

// A package in the format made before packages carried a list of their files: a shell script
// that unpacks the tar archive behind it into --prefix, like the CPack script does.
inline bool MakeTarPackage(const QString& stage, const QString& package) {
    QProcess tar;
    tar.setWorkingDirectory(stage);
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("cf"), QStringLiteral("-"), QStringLiteral(".")});
    if (!tar.waitForFinished(600000) || tar.exitCode() != 0) return false;
    const QByteArray head =
        "#!/bin/sh\n"
        "for a in \"$@\"; do case \"$a\" in --prefix=*) prefix=\"${a#--prefix=}\" ;; esac; done\n"
        "[ -d \"$prefix\" ] || exit 1\n"
        "tail -n +6 \"$0\" | (cd \"$prefix\" && tar xf -) || exit 1\n"
        "exit 0\n";
    return WriteFile(package, head + tar.readAllStandardOutput());
}

// An install cut short in the program folder, as a start finds it: the new library and the
// new upgrade program are in (the old one kept), the new main program is in after the commit
// point, and a data file waits in the staging folder for after it. With `checksums` false the
// record is of the kind written before steps carried them.
inline bool WriteCutInstall(const QString& folder, bool committed, bool checksums = true) {
    const QString work = folder + QStringLiteral("Upgrade/installing/");
    CInstallJournal journal;
    journal.m_strFrom = QStringLiteral("1.0.0.1");
    journal.m_strTo = QStringLiteral("1.0.0.2");
    journal.m_steps = {
        {CInstallJournal::Add, QStringLiteral("libNew.so.2"), Sha("new library")},
        {CInstallJournal::Swap, QStringLiteral("upgrade"), Sha("new upgrade")},
        {CInstallJournal::Commit, QStringLiteral("TQBMain"), Sha("new main")},
        {CInstallJournal::Move, QStringLiteral("template/x.xlsx"), Sha("new template")}};
    // The package's list of files, as every package made by scripts/package.sh has it.
    QByteArray list = "TQB-PACKAGE 1\nversion 1.0.0.2\n";
    for (const auto& [path, bytes] :
         {std::pair{"libNew.so.2", "new library"}, std::pair{"upgrade", "new upgrade"},
          std::pair{"TQBMain", "new main"}, std::pair{"template/x.xlsx", "new template"}})
        list +=
            "file " + Sha(bytes) + ' ' + QByteArray::number(qstrlen(bytes)) + " 644 " + path + '\n';
    QByteArray record = journal.ToText();
    if (!checksums) {
        for (const CInstallJournal::Step& s : journal.m_steps) record.replace(s.sha256 + ' ', "");
        record.replace("TQB-INSTALL 2", "TQB-INSTALL 1");
    }
    return WriteFile(folder + QStringLiteral("TQBMain"), committed ? "new main" : "old main",
                     true) &&
           WriteFile(folder + QStringLiteral("upgrade"), "new upgrade", true) &&
           WriteFile(folder + QStringLiteral("libNew.so.2"), "new library") &&
           WriteFile(work + QStringLiteral("old/upgrade"), "old upgrade", true) &&
           (committed || WriteFile(work + QStringLiteral("new/TQBMain"), "new main", true)) &&
           WriteFile(work + QStringLiteral("new/template/x.xlsx"), "new template") &&
           WriteFile(work + QStringLiteral("new/TQBManifest.txt"), list) &&
           WriteFile(work + QStringLiteral("journal"), record);
}

// Removes what WriteCutInstall and the start after it left.
inline void RemoveCutInstall(const QString& folder) {
    QDir(folder + QStringLiteral("Upgrade")).removeRecursively();
    for (const char* f : {"TQBMain", "upgrade", "libNew.so.2", "template/x.xlsx"})
        QFile::remove(folder + QLatin1String(f));
}

// A fresh folder on another file system than `near` (tmpfs under /dev/shm), removed with the
// object. Where there is none, Why() says so and path() is empty.
class OtherFileSystemFolder {
public:
    explicit OtherFileSystemFolder(const QString& near)
        : m_dir(QStringLiteral("/dev/shm/tqb-test-XXXXXX")) {
        struct stat here {
        }, there{};
        if (!m_dir.isValid())
            m_why = "no folder can be made under /dev/shm";
        else if (::stat(QFile::encodeName(near).constData(), &here) != 0 ||
                 ::stat(QFile::encodeName(m_dir.path()).constData(), &there) != 0)
            m_why = "the folders cannot be looked at";
        else if (here.st_dev == there.st_dev)
            m_why = "/dev/shm is on the same file system as the test's folders";
    }
    QString path() const { return m_why.empty() ? m_dir.path() + u'/' : QString(); }
    const std::string& Why() const { return m_why; }

private:
    QTemporaryDir m_dir;
    std::string m_why;
};

// The installer in a process of its own (tests/support/InstallRunner.cpp, named by
// TQB_INSTALL_RUNNER). cutAt: the change of the program folder before which it ends (0: none).
struct RunResult {
    int exitCode = -1;
    QString output;
};
inline QProcessEnvironment RunnerEnvironment(int cutAt) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TQB_INSTALL_CUT_AT"));
    if (cutAt > 0) env.insert(QStringLiteral("TQB_INSTALL_CUT_AT"), QString::number(cutAt));
    return env;
}
#ifdef TQB_INSTALL_RUNNER
inline RunResult RunInstaller(const QStringList& args, int cutAt = 0) {
    QProcess p;
    p.setProcessEnvironment(RunnerEnvironment(cutAt));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TQB_INSTALL_RUNNER), args);
    RunResult r;
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exitCode = p.exitCode();
    r.output = QString::fromUtf8(p.readAll());
    return r;
}
#endif

}  // namespace InstallKit
