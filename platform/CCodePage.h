#pragma once

#include <QByteArray>
#include <QString>

#include "PlatformGlobal.h"

// Conversions between UTF-16 text and the Chinese code page 936 (GBK), fixed in code and
// never taken from the user's locale.
class TQBPLATFORM_EXPORT CCodePage {
public:
    // Text to code-page-936 bytes; a character the code page lacks becomes '?'.
    static QByteArray ToCP936(const QString& text);
    // Code-page-936 bytes to text. ok is false (and the result empty) when the bytes are not
    // valid code-page-936 text.
    static QString FromCP936(const QByteArray& bytes, bool* ok = nullptr);
    // Generic iconv conversion between two encodings named as iconv names them ("UTF-8",
    // "CP936", "UTF-16LE", ...); ok false when the encoding is unknown or the input invalid.
    static QByteArray Convert(const QByteArray& in, const char* from, const char* to, bool* ok);
};
