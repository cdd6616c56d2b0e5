#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The record of an install in progress: which version replaces which, and every change the
// install makes to the program folder, in order. It is written whole before the first change,
// so a start after a cut knows what was meant and can finish or undo it:
//   TQB-INSTALL 2
//   from 1.1.0.0
//   to 1.2.0.0
//   add <sha256> libZelBLL.so.1.2.0.0
//   swap <sha256> upgrade
//   commit <sha256> TQBMain
//   move <sha256> picfile/logo.png
//   drop - libZelBLL.so.1.1.0.0
//   end
// Paths are relative to the program folder; the SHA-256 is that of the file the step puts in
// place ("-" where there is none), so a start can tell a file put in from one that is lost.
// Records of the first kind (TQB-INSTALL 1: no checksums) are still read. A record without
// its last line is not taken.
class CInstallJournal {
public:
    enum Kind {
        Add,     // a new file where there was none (a library under a new name)
        Swap,    // a file replaced before the commit; the old one is kept until the end
        Commit,  // the main program: once it is in, the install goes forward, never back
        Move,    // a file put in place after the commit
        Drop     // an old library no program of the new version needs, removed at the end
    };
    struct Step {
        Kind kind = Move;
        QString path;
        QByteArray sha256;  // hexadecimal, lower case; empty where the record does not say
    };

    QString m_strFrom;
    QString m_strTo;
    QList<Step> m_steps;

    QByteArray ToText() const;
    // False when the text is not a whole record of this kind.
    bool Parse(const QByteArray& text);
    // The path of the commit step; empty when there is none.
    QString CommitPath() const;
};
