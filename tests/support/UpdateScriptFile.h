#pragma once

// Update scripts as an installation ships them: 16-bit little-endian text, each line the
// Base64 of code-page-936 SQL.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "CCodePage.h"

// One script line holding the given SQL.
inline QString ScriptLine(const QString& sql) {
    return QString::fromLatin1(CCodePage::ToCP936(sql).toBase64());
}

// The bytes of a script file of those lines (with the byte-order mark unless told otherwise).
inline QByteArray ScriptFile(const QStringList& lines, bool bom = true) {
    QByteArray out;
    if (bom) out += "\xFF\xFE";
    const QString text = lines.join("\r\n");
    for (const QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}
