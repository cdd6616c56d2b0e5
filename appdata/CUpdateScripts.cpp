#include "CUpdateScripts.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <array>

#include <sqlite3.h>

#include "CBase64.h"
#include "CCodePage.h"
#include "CProductBLL.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

namespace {

void logLine(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// What an update script may not do: end the runner's transaction (its work stays all or
// nothing with the stored version), reach other files (ATTACH, DETACH, extensions) or change
// how the file is kept (pragmas that set something). Such a statement is refused when it is
// compiled and counts as a failing one. Everything else a script may do to the book, its
// tables dropped, renamed or rebuilt included, is undone with the script if it cannot finish.
struct ScriptGuard {
    QString refused;
    // The runner's own BEGIN when a script starts over.
    bool runnerOwnsTransaction = false;
};

int scriptAuthorizer(void* data, int action, const char* a1, const char* a2, const char*,
                     const char*) {
    auto* guard = static_cast<ScriptGuard*>(data);
    switch (action) {
        case SQLITE_TRANSACTION:
            if (guard->runnerOwnsTransaction) return SQLITE_OK;
            guard->refused = QString::fromUtf8(a1 ? a1 : "");
            return SQLITE_DENY;
        case SQLITE_ATTACH:
        case SQLITE_DETACH:
            guard->refused = QStringLiteral("ATTACH/DETACH");
            return SQLITE_DENY;
        case SQLITE_PRAGMA: {
            // Reading a table's layout is harmless; no pragma may set anything.
            static const char* const kReading[] = {"table_info", "table_xinfo", "index_list",
                                                   "index_info", "foreign_key_list"};
            for (const char* name : kReading)
                if (a1 && qstricmp(a1, name) == 0) return SQLITE_OK;
            guard->refused = QStringLiteral("PRAGMA %1").arg(QString::fromUtf8(a1 ? a1 : ""));
            return SQLITE_DENY;
        }
        case SQLITE_FUNCTION:
            if (a2 && qstricmp(a2, "load_extension") == 0) {
                guard->refused = QStringLiteral("load_extension");
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

// Failures of the file or the machine rather than of the statement: the script's work could
// not be kept whatever it says, so it is undone and waits for the next start.
bool isFileFailure(int code) {
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_CORRUPT:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_NOTADB:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool CUpdateScripts::IsNewerBook(const QString& bookVersion, const QString& programVersion) {
    return !bookVersion.isEmpty() && !programVersion.isEmpty() &&
           CompareVersion(bookVersion + QStringLiteral(".0"),
                          programVersion + QStringLiteral(".0")) > 0;
}

int CUpdateScripts::CompareVersion(const QString& first, const QString& second) {
    if (first.size() < 3 || second.size() < 3) return -99;
    auto parts = [](const QString& v) {
        // Cut at the first three dots; a missing dot leaves its part empty.
        QString p[4];
        int from = 0;
        for (int i = 0; i < 3; ++i) {
            const int dot = int(v.indexOf(u'.', from));
            if (dot < 0) continue;
            p[i] = v.mid(from, dot - from);
            from = dot + 1;
        }
        p[3] = v.mid(from);
        std::array<int, 4> n{};
        for (int i = 0; i < 4; ++i) n[i] = TqbNumber::leadingInt(p[i]);
        return n;
    };
    const auto a = parts(first);
    const auto b = parts(second);
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

QString CUpdateScripts::NormalizeScriptName(const QString& name) {
    if (name.isEmpty()) return {};
    const QStringList pieces = name.split(u'.');
    if (pieces.size() != 5) return name;
    return QStringLiteral("%1.%2.%3.%4.0.sql").arg(pieces[0], pieces[1], pieces[2], pieces[3]);
}

int CUpdateScripts::CompareScriptVersion(const QString& x, const QString& y) {
    auto parts = [](const QString& v) {
        std::array<int, 5> n{};
        int from = 0;
        for (int i = 0; i < 4; ++i) {
            const int dot = int(v.indexOf(u'.', from));
            if (dot < 0) {
                n[i] = i == 0 ? TqbNumber::leadingInt(v.mid(from)) : 0;
                if (i == 0) from = int(v.size());
                continue;
            }
            n[i] = TqbNumber::leadingInt(v.mid(from, dot - from));
            from = dot + 1;
        }
        n[4] = TqbNumber::leadingInt(v.mid(from));
        return n;
    };
    const auto a = parts(x);
    const auto b = parts(y);
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return a[4] < b[4] ? -1 : 1;
}

namespace {
QString scriptKey(const QString& name) {
    return CUpdateScripts::NormalizeScriptName(name).chopped(
        qMin<qsizetype>(4, CUpdateScripts::NormalizeScriptName(name).size()));
}
}  // namespace

void CUpdateScripts::InsertScriptSorted(QStringList& sorted, const QString& name) {
    const QString key = scriptKey(name);
    for (int i = 0; i < sorted.size(); ++i) {
        if (CompareScriptVersion(key, scriptKey(sorted[i])) < 0) {
            sorted.insert(i, name);
            return;
        }
    }
    sorted.append(name);
}

void CUpdateScripts::SortScriptNames(const QStringList& found, QStringList& sorted) {
    sorted.clear();
    for (const QString& name : found) InsertScriptSorted(sorted, name);
}

bool CUpdateScripts::RunUpdateScripts(CppSQLite3DB& db, const QString& programFolder,
                                      const QString& storedVersion, const QString& programVersion,
                                      QString* error) {
    const QString folder = programFolder + QStringLiteral("UpdateScripts/");
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::NoSort)) {
        if (name.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) found << name;
    }
    QStringList sorted;
    SortScriptNames(found, sorted);
    CSysBLL sys;
    for (const QString& name : sorted) {
        const QString version = name.chopped(4);
        // Only scripts between the stored data and this program: a script for a newer
        // program would change the data under a program that does not know it, and run a
        // second time when that program comes (its version was never stored).
        if (CompareVersion(version, storedVersion) <= 0 ||
            CompareVersion(version, programVersion) > 0)
            continue;
        db.execDML(QStringLiteral(" begin transaction;"));
        logLine(QStringLiteral("执行脚本：%1").arg(name));
        QString reason;
        bool done = ExecSrciptFile(db, folder + name, &reason);
        if (done) {
            // The script's version goes with its work: a stop between two scripts never runs
            // a finished one again.
            try {
                // What a script did to the ledger may have passed the triggers of the sums by
                // (a REPLACE, a table rebuilt): they are made anew after the start.
                CProductBLL::ForgetYearSums(db);
                sys.SaveNewAppVersion(db, version);
                if (!db.isAutoCommit()) db.execDML(QStringLiteral(" Commit  transaction ;"));
            } catch (const CppSQLite3Exception& e) {
                reason = e.errorMessage();
                done = false;
            }
        }
        if (!done) {
            if (!db.isAutoCommit()) db.execDML(QStringLiteral(" rollback transaction;"));
            logLine(QStringLiteral("CUpdateScripts::RunUpdateScripts 脚本 %1 无法写入，已撤销：%2")
                        .arg(name, reason));
            if (error)
                *error = QStringLiteral(
                             "数据升级失败：升级脚本“%1”的结果无法写入数据文件（%2）。\r\n"
                             "本次升级已撤销，数据保持原样，请稍后重新启动本程序。")
                             .arg(name, reason);
            return false;
        }
    }
    sys.SaveNewAppVersion(db, programVersion);
    return true;
}

QString CUpdateScripts::DecodeScriptLine(const QString& line, bool* ok) {
    *ok = false;
    QByteArray clean;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u == ' ' || (u >= 7 && u <= 13)) continue;
        const bool alpha = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || u == '+' || u == '/' || u == '=';
        if (!alpha) return {};
        clean += char(u);
    }
    if (clean.isEmpty()) {
        *ok = true;
        return {};
    }
    // Padding only at the end, and whole groups of four.
    const qsizetype pad = clean.indexOf('=');
    if (clean.size() % 4 != 0) return {};
    if (pad >= 0 && (pad < clean.size() - 2 || clean.mid(pad).count('=') != clean.size() - pad))
        return {};
    CBase64 codec;
    codec.Decode(clean.constData(), int(clean.size()));
    QByteArray bytes(reinterpret_cast<const char*>(codec.GetDecoded()));  // up to the first zero
    bool good = false;
    const QString text = CCodePage::FromCP936(bytes, &good);
    if (!good) return {};
    *ok = true;
    return text;
}

QStringList CUpdateScripts::SplitStatements(const QString& text) {
    QStringList statements;
    QString current;
    for (const QChar c : text) {
        current += c;
        if (c != u';') continue;
        // A ";" inside quotes, brackets or a comment does not end the statement.
        if (!sqlite3_complete(current.toUtf8().constData())) continue;
        const QString statement = current.trimmed();
        if (statement != QLatin1String(";")) statements << statement;
        current.clear();
    }
    const QString rest = current.trimmed();
    if (!rest.isEmpty()) statements << rest + u';';
    return statements;
}

bool CUpdateScripts::ExecSrciptFile(CppSQLite3DB& db, const QString& path, QString* reason) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile FileError %1").arg(path));
        return true;
    }
    QByteArray raw = f.readAll();
    f.close();
    int start = 0;
    if (raw.size() >= 2 && ((uchar(raw[0]) == 0xFF && uchar(raw[1]) == 0xFE) ||
                            (uchar(raw[0]) == 0xFE && uchar(raw[1]) == 0xFF)))
        start = 2;
    // 16-bit text always has an even length: an odd one was cut short somewhere, and its
    // last statement may be a harmful piece of the one meant (a delete without its where).
    if ((raw.size() - start) % 2 != 0) {
        logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile FileError %1").arg(path));
        return true;
    }
    // Always little-endian 16-bit units.
    QString text;
    text.reserve((raw.size() - start) / 2);
    for (qsizetype i = start; i + 1 < raw.size(); i += 2)
        text += QChar(char16_t(uchar(raw[i]) | (uchar(raw[i + 1]) << 8)));
    // A line that cannot be decoded is skipped.
    QStringList statements;
    for (const QString& line : text.split(u'\n')) {
        bool ok = false;
        const QString decoded = DecodeScriptLine(line, &ok);
        if (ok) statements << SplitStatements(decoded);
    }

    // The usual way to change a table (build it anew, copy the rows, drop the old one,
    // rename the new one into its place) fails at the rename while a view or trigger names
    // the table, unless the rename leaves their text alone, as it did in older versions.
    sqlite3_exec(db.handle(), "PRAGMA legacy_alter_table = ON;", nullptr, nullptr, nullptr);
    ScriptGuard guard;
    sqlite3_set_authorizer(db.handle(), scriptAuthorizer, &guard);
    struct Unguard {
        sqlite3* db;
        ~Unguard() {
            sqlite3_set_authorizer(db, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA legacy_alter_table = OFF;", nullptr, nullptr, nullptr);
        }
    } unguard{db.handle()};
    QSet<int> skipped;  // statements that took the script's transaction with them
    QSet<int> logged;
    for (int i = 0; i < statements.size(); ++i) {
        if (skipped.contains(i)) continue;
        guard.refused.clear();
        QString failure;
        try {
            db.execDML(statements[i]);
        } catch (const CppSQLite3Exception& e) {
            if (isFileFailure(e.errorCode())) {
                logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile SQLError %1\r")
                            .arg(e.errorMessage()));
                if (reason) *reason = e.errorMessage();
                return false;
            }
            failure =
                guard.refused.isEmpty()
                    ? e.errorMessage()
                    : QStringLiteral("%1（不允许的语句 %2）").arg(e.errorMessage(), guard.refused);
        }
        if (failure.isEmpty()) continue;
        if (!logged.contains(i)) {
            logged.insert(i);
            logLine(QStringLiteral("CZelMainDlg::ExecSrciptFile SQLError %1\r").arg(failure));
        }
        if (db.isAutoCommit()) {
            // The statement's conflict rule or a trigger rolled the whole transaction back:
            // the script starts over without it, so its work stays all or nothing.
            skipped.insert(i);
            guard.runnerOwnsTransaction = true;
            try {
                db.execDML(QStringLiteral(" begin transaction;"));
            } catch (const CppSQLite3Exception& e) {
                if (reason) *reason = e.errorMessage();
                return false;
            }
            guard.runnerOwnsTransaction = false;
            i = -1;
        }
    }
    return true;
}
