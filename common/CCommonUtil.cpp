/*
 * Implements the file, system, shell and text helpers of CCommonUtil on top of Qt and the C
 * standard library. File reads and writes go through fopen with the platform's encoding of the
 * path, and each returns a byte count or -1. Window animation runs as a blocking loop that steps
 * opacity or a mask region until the requested time has passed, then puts the window's opacity and
 * mask back. The text helpers search plain substrings and return fixed fallback values when a
 * marker is missing.
 */
#include "CCommonUtil.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <cstdio>

#include "CPlatform.h"
#include "CommonHelpers.h"

// The doubled flag has no effect; trailing slashes are chopped, but a lone "/" is kept because the
// loop stops at one character.
QString CCommonUtil::GetExeDir(bool doubled) {
    Q_UNUSED(doubled);
    QString dir = CPlatform::ProgramFolder();
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

QString CCommonUtil::GetFileVersion(const QString& path) {
    return CPlatform::FileVersionOf(path.isEmpty() ? CPlatform::ExecutablePath() : path);
}

// The name gets a trailing space and the detail ends with a newline; the return value is 1 in
// every case.
int CCommonUtil::GetOsVersionText(QString* name, QString* detail) {
    if (name) *name = QSysInfo::prettyProductName() + u' ';
    if (detail)
        *detail = QStringLiteral("%1 (Build %2)\n")
                      .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    return 1;
}

void CCommonUtil::ClearReadOnly(const QString& path) {
    QFile file(path);
    if (!file.exists()) return;
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
}

namespace {

// QFile::encodeName turns the path into the platform's 8-bit file-name bytes for fopen.
FILE* openFile(const QString& path, const char* mode) {
    return std::fopen(QFile::encodeName(path).constData(), mode);
}

}  // namespace

int CCommonUtil::WriteFileBytes(const QString& path, const void* data, int length, const char* mode,
                                long offset) {
    if (length < 0 || (!data && length > 0) || !mode) return -1;
    FILE* f = openFile(path, mode);
    if (!f) return -1;
    int result = -1;
    if (offset < 0 || std::fseek(f, offset, SEEK_SET) == 0) {
        if (std::fwrite(data, 1, size_t(length), f) == size_t(length)) result = length;
    }
    // A failing fclose also yields -1, since buffered data is only flushed when the file is
    // closed.
    if (std::fclose(f) != 0) result = -1;
    return result;
}

int CCommonUtil::ReadFileBytes(const QString& path, void* buffer, int length, long offset) {
    if (length < 0 || (!buffer && length > 0)) return -1;
    FILE* f = openFile(path, "rb");
    if (!f) return -1;
    int result = -1;
    if (offset < 0 || std::fseek(f, offset, SEEK_SET) == 0) {
        const size_t got = std::fread(buffer, 1, size_t(length), f);
        // A short read at end of file still counts as success and returns the bytes read; only a
        // stream error gives -1.
        if (!std::ferror(f)) result = int(got);
    }
    std::fclose(f);
    return result;
}

bool CCommonUtil::OpenUrl(const QString& address) {
    if (address.isEmpty()) return false;
    // fromUserInput turns a bare host such as "example.com" into an http URL; the desktop service
    // is only tried when a GUI application object exists.
    const QUrl url = QUrl::fromUserInput(address);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        QDesktopServices::openUrl(url))
        return true;
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}

namespace {

constexpr quint32 kAwHorPositive = 0x1, kAwHorNegative = 0x2, kAwVerPositive = 0x4,
                  kAwVerNegative = 0x8, kAwCenter = 0x10, kAwHide = 0x10000, kAwActivate = 0x20000,
                  kAwBlend = 0x80000;

// The part of a window of the given size that is visible at progress t (0 to 1) of a reveal.
QRegion revealRegion(const QSize& size, quint32 flags, double t) {
    const int w = size.width(), h = size.height();
    const int vw = int(w * t), vh = int(h * t);
    if (flags & kAwCenter) return QRegion((w - vw) / 2, (h - vh) / 2, vw, vh);
    QRect r(0, 0, w, h);
    if (flags & kAwHorPositive) r.setWidth(vw);
    if (flags & kAwHorNegative) r.setLeft(w - vw);
    if (flags & kAwVerPositive) r.setHeight(vh);
    if (flags & kAwVerNegative) r.setTop(h - vh);
    return QRegion(r);
}

}  // namespace

// A show first sets the window to the fully hidden state (opacity 0 or an empty reveal) before
// making it visible, so it never flashes fully drawn. Each step processes pending events except
// user input and sleeps 10 ms; a time of 0 or less runs a single step at t 1.
int CCommonUtil::AnimateWindow(QWindow* window, int timeMs, quint32 flags) {
    if (!window) return 0;
    const bool hide = flags & kAwHide;
    const bool blend = flags & kAwBlend;
    const qreal startOpacity = window->opacity();
    const QRegion startMask = window->mask();
    auto maskAt = [&](double shown) {
        const QRegion r = revealRegion(window->size(), flags, shown);
        // The reveal is intersected with the window's own starting mask, so a shaped window keeps
        // its shape during the animation.
        const QRegion visible = startMask.isEmpty() ? r : r.intersected(startMask);
        // An empty mask would mean no mask at all, so nothing shown is done by opacity.
        window->setOpacity(visible.isEmpty() ? 0.0 : startOpacity);
        if (!visible.isEmpty()) window->setMask(visible);
    };
    if (!hide) {
        if (blend)
            window->setOpacity(0.0);
        else
            maskAt(0.0);
        window->setVisible(true);
        if (flags & kAwActivate) window->requestActivate();
    }
    QElapsedTimer clock;
    clock.start();
    const int total = qMax(timeMs, 0);
    for (;;) {
        const double t = total > 0 ? qMin(1.0, double(clock.elapsed()) / total) : 1.0;
        const double shown = hide ? 1.0 - t : t;
        if (blend)
            window->setOpacity(startOpacity * shown);
        else
            maskAt(shown);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (t >= 1.0) break;
        QThread::msleep(10);
    }
    if (hide) window->setVisible(false);
    // The window keeps no trace of the animation once it has ended.
    window->setOpacity(startOpacity);
    if (!blend) window->setMask(startMask);
    return 1;
}

int CCommonUtil::SetLayeredAlpha(QWindow* window, int alpha) {
    if (!window) return 0;
    static const char* const kLayered = "tqbLayered";
    // The property records the state per window; the first call turns it on with alpha clamped to
    // 0 to 255 (128 gives about 0.50 opacity), and the next call turns it off at opacity 1.
    const bool layered = !window->property(kLayered).toBool();
    window->setProperty(kLayered, layered);
    window->setOpacity(layered ? qBound(0, alpha, 255) / 255.0 : 1.0);
    return 1;
}

QDateTime CCommonUtil::ParseDateTimeText(const QString& text) {
    int v[6] = {0, 0, 0, 0, 0, 0};
    // sscanf stops at the first field that does not match, leaving the remaining fields at 0; text
    // that is not Latin-1 is converted lossily first.
    std::sscanf(text.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5]);
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time, Qt::LocalTime);
}

QString CCommonUtil::ExtractPriceText(const QString& text) {
    static const QString kBegin = QString::fromUtf8("格价：");
    static const QString kEnd = QString::fromUtf8("元");
    // Either marker missing gives "0.0"; markers that stand next to each other give an empty text.
    const qsizetype at = text.indexOf(kBegin);
    if (at < 0) return QStringLiteral("0.0");
    const qsizetype from = at + kBegin.size();
    const qsizetype end = text.indexOf(kEnd, from);
    if (end < 0) return QStringLiteral("0.0");
    return text.mid(from, end - from);
}

QString CCommonUtil::ExtractQuotedValue(const QString& text, const QString& anchor,
                                        const QString& key) {
    const qsizetype at = text.indexOf(anchor);
    if (at < 0 || key.isEmpty()) return QString();
    // The key is searched from the anchor's position on, so an occurrence of the key before the
    // anchor is ignored.
    const qsizetype k = text.indexOf(key, at);
    if (k < 0) return QString();
    const qsizetype from = k + key.size();
    const qsizetype quote = text.indexOf(u'"', from);
    return quote < 0 ? text.mid(from) : text.mid(from, quote - from);
}

void CCommonUtil::RemoveSelfClosingTags(QString* xml) {
    if (!xml) return;
    // Every pass removes at least the "/>" it found, so the loop ends.
    for (qsizetype at; (at = xml->indexOf(QStringLiteral("/>"), 2)) >= 0;) {
        const QString before = xml->left(at);
        const qsizetype open = before.lastIndexOf(u'<');
        const QString element = (open < 0 ? before : before.mid(open)) + QStringLiteral("/>");
        // QString::remove deletes every occurrence of that exact element text, not just the one
        // that was found.
        xml->remove(element);
    }
}

// Forwards to SplitString and returns its result unchanged.
int CCommonUtil::SplitByChar(const QString& text, QChar separator, QStringList* out) {
    return SplitString(text, separator, out);
}
