/*
 * Converts between byte encodings with iconv and uses UTF-8 as the bridge to and from code page
 * 936. Convert grows its output buffer whenever iconv reports it full. On any other failure it
 * returns an empty array with ok false. ToCP936 tries the whole text once and, only if that fails,
 * converts it character by character, putting '?' for each piece that fails.
 */
#include "CCodePage.h"

#include <iconv.h>

#include <cerrno>

QByteArray CCodePage::Convert(const QByteArray& in, const char* from, const char* to, bool* ok) {
    if (ok) *ok = false;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray out;
    // Starts at four output bytes per input byte plus slack; E2BIG doubles the buffer and keeps
    // the bytes already written.
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    bool good = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            good = false;
            break;
        }
    }
    // A flush call, so a stateful target encoding can write its closing shift sequence.
    if (good) iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    iconv_close(cd);
    if (!good) return {};
    out.resize(dst - out.data());
    if (ok) *ok = true;
    return out;
}

QByteArray CCodePage::ToCP936(const QString& text) {
    bool whole = false;
    const QByteArray all = Convert(text.toUtf8(), "UTF-8", "CP936", &whole);
    if (whole) return all;
    QByteArray out;
    out.reserve(text.size() * 2);
    // Character by character, so one the code page lacks becomes '?' and the rest survive.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate that has a following unit is converted together with it, so a surrogate
        // pair stays one character.
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray utf8 = text.mid(i, len).toUtf8();
        bool ok = false;
        const QByteArray gbk = Convert(utf8, "UTF-8", "CP936", &ok);
        out += ok ? gbk : QByteArray("?");
        i += len - 1;
    }
    return out;
}

QString CCodePage::FromCP936(const QByteArray& bytes, bool* ok) {
    bool good = false;
    const QByteArray utf8 = Convert(bytes, "CP936", "UTF-8", &good);
    if (ok) *ok = good;
    return good ? QString::fromUtf8(utf8) : QString();
}
