#pragma once

// The POSIX locks of processes, as /proc/locks shows them: SQLite's locks on a book tell which
// processes have it open and are reading or writing it.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include "CPlatform.h"

// Whether the process pid holds a POSIX lock on the file.
inline bool HoldsLockOn(qint64 pid, const QString& file) {
    const CFileId id = CPlatform::FileIdOf(file);
    QFile locks(QStringLiteral("/proc/locks"));
    if (!id.IsValid() || !locks.open(QIODevice::ReadOnly)) return false;
    const QByteArray inode = ':' + QByteArray::number(qulonglong(id.inode));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 6 && f.at(1) == "POSIX" && f.at(4) == QByteArray::number(pid) &&
            f.at(5).endsWith(inode))
            return true;
    }
    return false;
}
