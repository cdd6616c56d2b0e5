#pragma once

#include <QString>
#include <QStringList>

#include "CppSQLite3DB.h"

// The versioned update scripts in UpdateScripts/ of the program folder, and the comparison of
// the four-part versions they are named after.
class CUpdateScripts {
public:
    // Runs every update script newer than the stored version and not newer than the program,
    // oldest first, each in its own transaction that also stores the script's version, then
    // stores the program's version. A statement that fails or may not run is logged and
    // skipped; the script goes on. False, with a message for the user, only when the file
    // could not take a script's work (disk full, locked, damaged): that script is rolled
    // back, the stored version stays at the last script done and the next start goes on.
    static bool RunUpdateScripts(CppSQLite3DB& db, const QString& programFolder,
                                 const QString& storedVersion, const QString& programVersion,
                                 QString* error = nullptr);
    // Runs the statements of one script on the business database inside the runner's
    // transaction, the ones that drop, rename or rebuild the book's tables included. A line
    // that cannot be decoded is skipped; a statement that fails is logged
    // ("CZelMainDlg::ExecSrciptFile SQLError %s") and skipped, and so is one that would end
    // the runner's transaction, attach or detach a file, set a pragma or load an extension.
    // A file that cannot be read, or is cut short, is logged and runs nothing. False, with
    // the reason, only when the file failed under the work (see RunUpdateScripts); the runner
    // rolls back then.
    static bool ExecSrciptFile(CppSQLite3DB& db, const QString& path, QString* reason = nullptr);
    // The statements of one decoded script line, each ending with ";", split where SQLite
    // sees a statement end (never at a ";" inside quotes). A last piece without ";" gets one.
    static QStringList SplitStatements(const QString& text);
    // The text of one line of a script: Base64 of code-page-936 text. Empty and ok false
    // when the line is not clean Base64 or not valid code-page-936 text.
    static QString DecodeScriptLine(const QString& line, bool* ok);

    // 1 when the first version is newer, -1 older, 0 equal, -99 for a text under 3 characters.
    static int CompareVersion(const QString& first, const QString& second);
    // Whether a book that stores bookVersion was made by a program newer than programVersion.
    // Such a book may hold what this program does not know: it is neither opened for work nor
    // taken back from a copy. False when either version is unknown (empty).
    static bool IsNewerBook(const QString& bookVersion, const QString& programVersion);
    static QString NormalizeScriptName(const QString& name);
    static int CompareScriptVersion(const QString& x, const QString& y);
    static void InsertScriptSorted(QStringList& sorted, const QString& name);
    static void SortScriptNames(const QStringList& found, QStringList& sorted);
};
