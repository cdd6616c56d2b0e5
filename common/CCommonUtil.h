#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class QPainter;
class QWindow;

// The program's toolbox: program folder and file versions, skin images drawn with a key colour
// and a constant alpha, window regions cut from a key colour, colour blends, a few file and
// shell calls, text encodings (UTF-8, code page 936, URL and hex codecs, GUID text) and the
// HTTP client. Apart from the abort flag of the HTTP methods no method uses the object's
// state, so any object serves; a stack object per call is the usual way.
//
// Colours are QColor values. Code that holds a Windows-style 0x00BBGGRR value converts it
// with FromColorRef; the skin key 0xFF00FF (magenta) is the same either way.
//
// Settings read from TQBMain.ini in the program folder, section [NETWORK]:
//   ConnectCheckUrl  address that the GET methods try (a plain TCP connect, 3 s at most) when
//                    the machine shows no network connection of its own; empty or missing
//                    means such a machine counts as offline. Example: http://example.com/
//   ExtraCaFile      a PEM file of further certificate authorities trusted for HTTPS besides
//                    the system's (a path relative to the program folder or absolute). The
//                    peer's certificate and host name are always verified.
class CCommonUtil {
public:
    CCommonUtil() = default;
    virtual ~CCommonUtil() = default;
    CCommonUtil(const CCommonUtil&) = default;
    CCommonUtil& operator=(const CCommonUtil&) = default;

    // ---- Program, files and system

    // The program folder without a trailing separator; empty when it cannot be found.
    // Backslashes are the Windows way of doubling separators for escaping; on this system a
    // path needs no escaping, so the doubled form is the same text.
    QString GetExeDir(bool doubled = false);
    // "a.b.c.d" of the version embedded in the binary (the running program for an empty
    // path); empty when the file carries none.
    QString GetFileVersion(const QString& path = QString());
    // The name of the operating system and a detail line; 1.
    int GetOsVersionText(QString* name, QString* detail);
    // Gives the owner write permission back, keeping the other permissions; nothing for a
    // missing file.
    void ClearReadOnly(const QString& path);
    // Writes length bytes at the offset (no seek for a negative offset) with an fopen mode;
    // the length when all was written, else -1.
    int WriteFileBytes(const QString& path, const void* data, int length, const char* mode,
                       long offset);
    // Reads up to length bytes from the offset (no seek for a negative offset); the number
    // read, or -1.
    int ReadFileBytes(const QString& path, void* buffer, int length, long offset);
    // Opens the address with the desktop's handler, falling back to xdg-open; true when one
    // of them accepted it.
    bool OpenUrl(const QString& address);
    // Window animation in the manner of AnimateWindow: blocks for the time given. Flags are
    // the Windows values (AW_HIDE 0x10000, AW_ACTIVATE 0x20000, AW_BLEND 0x80000, AW_CENTER
    // 0x10, AW_SLIDE 0x40000, AW_HOR_POSITIVE 1, AW_HOR_NEGATIVE 2, AW_VER_POSITIVE 4,
    // AW_VER_NEGATIVE 8): a blend fades, the others reveal or cover the window from the
    // given side or the centre. 1 when done, 0 without a window.
    int AnimateWindow(QWindow* window, int timeMs, quint32 flags);
    // Toggles the window's see-through state and sets its constant alpha (0 to 255) while
    // the state is on; a second call turns it off (opaque again). 1, or 0 without a window.
    int SetLayeredAlpha(QWindow* window, int alpha);
    // Reads "%d-%d-%d %d:%d:%d" in local time; numbers missing at the end count as 0, and a
    // text without a valid date gives an invalid QDateTime.
    QDateTime ParseDateTimeText(const QString& text);
    // The text between "格价：" and the next "元", or "0.0".
    QString ExtractPriceText(const QString& text);
    // The characters after the key up to the next double quote (or the end), the key
    // searched from the anchor on; empty when the anchor or the key is missing.
    QString ExtractQuotedValue(const QString& text, const QString& anchor, const QString& key);
    // Removes every self-closing element (such as <a x="1"/>) from the XML text in place.
    void RemoveSelfClosingTags(QString* xml);
    // The same as SplitString (CommonHelpers.h).
    int SplitByChar(const QString& text, QChar separator, QStringList* out);
    int SplitByChar(const QString& text, QChar separator, QStringList& out) {
        return SplitByChar(text, separator, &out);
    }

    // ---- Images and drawing (key colour transparent, alpha 0 to 255)

    // The image from a file of any format Qt reads, detected from the content; a null image
    // when the file is missing or unreadable.
    QImage LoadImageBitmap(const QString& path);
    // As LoadImageBitmap, in a format ready for painting on the painter's device.
    QImage LoadImageBitmapForDC(QPainter* painter, const QString& path);
    // The image at (x, y) in its own size when it is not null, else the bitmap stretched
    // into (x, y)-(right, bottom) with key magenta and alpha 255.
    void DrawSkinImage(QPainter* painter, const QImage& image, const QImage& bitmap, int x, int y,
                       int right, int bottom);
    // The whole bitmap stretched into the rectangle, pixels of the key colour left out.
    void DrawAlphaBitmap(QPainter* painter, const QImage& bitmap, const QRect& dest,
                         const QColor& key, int alpha);
    // The same for a source rectangle of the bitmap.
    void DrawAlphaBitmapPart(QPainter* painter, const QImage& bitmap, const QRect& dest,
                             const QRect& source, const QColor& key, int alpha);
    // Left cap, stretched middle, right cap: the bitmap's first and last cap columns keep
    // their width at both ends of the rectangle, the columns between fill the rest.
    void DrawThreePartBitmap(QPainter* painter, const QImage& bitmap, const QRect& dest,
                             const QColor& key, int alpha, int cap);
    // The same along the height: top cap, stretched middle, bottom cap.
    void DrawThreePartBitmapV(QPainter* painter, const QImage& bitmap, const QRect& dest,
                              const QColor& key, int alpha, int cap);
    // The whole bitmap stretched into the rectangle, copied as it is.
    void DrawBitmap(QPainter* painter, int x, int y, int width, int height, const QImage& bitmap);
    // A part of the bitmap stretched into the rectangle, copied as it is.
    void DrawBitmapPart(QPainter* painter, int x, int y, int width, int height,
                        const QImage& bitmap, int srcX, int srcY, int srcWidth, int srcHeight);
    // Nine-slice: the bitmap's corners (margins wide and high) copied unscaled to the corners of
    // the rectangle, its edges and centre stretched between them; the margins are the same in
    // the bitmap and the rectangle. Always true.
    bool DrawBitmapFrame(QPainter* painter, const QImage& bitmap, const QRect& dest,
                         const QMargins& margins);
    // The icon at size x size.
    void DrawIconSquare(QPainter* painter, const QIcon& icon, int x, int y, int size);
    // 129 bands from the start colour towards the end colour, down the height (vertical) or
    // along the width.
    void FillGradient(QPainter* painter, bool vertical, const QRect& rect, const QColor& start,
                      const QColor& end);
    QSize GetBitmapSize(const QImage& bitmap);
    // The pixel's colour; black for a null bitmap or a point outside it.
    QColor GetBitmapPixel(const QImage& bitmap, int x, int y);
    // Writes a 32-bit BMP file; 0, or 1 when the file cannot be written.
    int SaveBitmapToFile(const QImage& bitmap, const QString& path);
    // Per channel a x (1 - w/256) + b x w/256, truncated; w is taken modulo 256.
    QColor BlendColor(const QColor& a, const QColor& b, int weight);
    // A Windows COLORREF (0x00BBGGRR) as a colour.
    static QColor FromColorRef(quint32 colorRef);

    // ---- Windows and regions

    // The rectangle (0, 0, size) less every pixel of the key colour found in the four
    // corner squares of the painted picture; a corner size of 0 or less means 36.
    QRegion CornerRegion(const QImage& painted, const QSize& size, const QColor& key,
                         int corner = 36);
    // Sets that region as the window's mask; nothing without a window or a picture.
    void SetCornerRegion(QWindow* window, const QImage& painted, const QColor& key,
                         int corner = 36);
    // A copy of a rectangle of a picture; a null image for an empty rectangle.
    QImage CopyDCRect(const QImage& source, const QRect& rect);

    // Widget helpers. They are templates so that this library needs no widget module; any
    // QWidget works. The parent is drawn without its children, so a child that calls them
    // from its own paint event does not draw itself again.
    //
    // What the parent shows under the child's rectangle; null without a parent.
    template <class Widget>
    QImage GrabParentBkgnd(Widget* child) {
        if (!child || !child->parentWidget()) return QImage();
        return renderParent(child, child->geometry());
    }
    // The same, sized to the child's client area.
    template <class Widget>
    QImage CopyParentBkgnd(Widget* child) {
        if (!child || !child->parentWidget()) return QImage();
        return renderParent(child, QRect(child->mapToParent(QPoint(0, 0)), child->size()));
    }
    // The same for a rectangle in the child's coordinates, the source taken 2 pixels lower.
    template <class Widget>
    QImage CopyParentBkgndRect(Widget* child, const QRect& rect) {
        if (!child || !child->parentWidget() || rect.isEmpty()) return QImage();
        return renderParent(child, rect.translated(child->mapToParent(QPoint(0, 2))));
    }
    // Repaints every child widget.
    template <class Widget>
    void InvalidateChildren(Widget* window) {
        if (!window) return;
        for (auto* child : window->template findChildren<Widget*>(Qt::FindDirectChildrenOnly))
            child->update();
    }
    // Moves every child widget by (dx, dy) inside its parent.
    template <class Widget>
    void OffsetChildren(Widget* window, int dx, int dy) {
        if (!window) return;
        for (auto* child : window->template findChildren<Widget*>(Qt::FindDirectChildrenOnly))
            child->move(child->pos() + QPoint(dx, dy));
    }
    // The first child that is a pop-up window, or null.
    template <class Widget>
    Widget* FindPopupChild(Widget* window) {
        if (!window) return nullptr;
        for (auto* child : window->template findChildren<Widget*>(Qt::FindDirectChildrenOnly))
            if ((child->windowFlags() & Qt::WindowType_Mask) == Qt::Popup) return child;
        return nullptr;
    }

    // ---- Text encodings, URL and hex codecs
    // Code page 936 serves as both the "OEM" and the "ANSI" code page of the original
    // system, fixed in code and never taken from the locale.

    // The UTF-8 bytes of the text up to its first NUL character.
    std::string ToUtf8(const QString& text);
    // ASCII letters and digits kept, a blank as "+", every other byte as "%" and two
    // upper-case hexadecimal digits ("-", "_", "." and "~" included).
    std::string UrlEncodeStd(const std::string& bytes);
    QString UrlEncode(const std::string& bytes);
    // URL-encodes the code-page-936 bytes of the text.
    QString UrlEncodeOem(const QString& text);
    // URL-encodes the text directly: ASCII letters and digits kept, white space as "+", any
    // other character as its UTF-8 bytes in "%XX" form.
    QString UrlEncodeText(const QString& text);
    // "+" to blank and "%XX" to its byte (a "%" without two hex digits is dropped), then the
    // bytes read as UTF-8 and each character kept as its low eight bits.
    std::string UrlDecodeUtf8(const std::string& text);
    // One UTF-8 sequence from the position, which moves past it. A byte that cannot begin a
    // sequence, or a sequence cut off by the end, gives '?' (63) and moves one byte.
    int DecodeUtf8Char(std::string_view bytes, std::size_t* pos);
    // The number of code-page-936 bytes of the text.
    int GetOemLength(const QString& text);
    // The text in code page 936 (a character the code page lacks becomes '?').
    QByteArray WideToOem(const QString& text);
    // Code-page-936 bytes (up to the first NUL) as text; a byte sequence that is not valid
    // in the code page becomes '?'.
    QString AnsiToText(const QByteArray& bytes);
    QString AnsiToText(const char* bytes);
    // One character to at most two code-page-936 bytes; the number of bytes written.
    int CharToAnsi(QChar c, char out[2]);
    // Two code-page-936 bytes (one double-byte character) to one character; the number of
    // characters written (0 when the pair is not a character of the code page).
    int AnsiToChar(const char in[2], QChar* out);
    // The UTF-8 bytes of the text shown as code-page-936 characters.
    QString Utf8AsAnsiText(const QString& text);
    // The code-page-936 bytes of the text read as UTF-8.
    QString OemBytesAsUtf8(const QString& text);
    // 16-bit characters from byte pairs, high byte first, up to the first NUL byte; a last
    // lone byte becomes a character of its own.
    QString BytePairsToText(const QByteArray& bytes);
    // Two lower-case hexadecimal digits per byte.
    std::string BytesToHex(const void* bytes, std::size_t count);
    // count pairs of digits (fewer when the text ends first), each pair 16 x first + second
    // with the values of HexDigitValue, kept to eight bits.
    QByteArray HexToBytes(std::string_view hex, std::size_t count);
    // "0".."9" to 0..9, "a".."f" to 10..15; anything else, upper case included, -1.
    int HexDigitValue(char c);
    // 0..9 to "0".."9", others to value + 55 ("A" for 10).
    char HexDigitUpper(int value);
    // 1 when every character is an ASCII letter or digit (an empty text too), else 0.
    int IsAlnumText(const QString& text);
    // A new GUID as "%x-%x-%x-%02x%02x-%02x%02x%02x%02x%02x%02x", then "-" and the suffix
    // (cut to 10 characters) when one is given.
    QString NewGuidText(const QString& suffix = QString());
    static QString FormatGuidText(const QUuid& guid, const QString& suffix);
    // Seconds since 1970-01-01 00:00 of the date and time as they read, without any
    // time-zone shift.
    qint64 TimeToSeconds(const QDateTime& time);
    // The inverse: "%d-%d-%d %d:%d:%d" without leading zeros.
    QString SecondsToDateText(quint64 seconds);

    // ---- Base64 over code page 936

    // The first length bytes of the text's code-page-936 form as Base64 text.
    QString Base64Encode(const QString& text, int length);
    // Decodes the first length bytes of the text's code-page-936 form and reads the bytes
    // (up to the first NUL) as code-page-936 text.
    QString Base64Decode(const QString& text, int length);

    // ---- HTTP client
    // Each call opens and closes its own connection and blocks the calling thread until the
    // reply is complete, a time-out passes or the abort flag is raised. Redirects are
    // followed by the GET methods only, and only to http and https addresses.

    static constexpr const char* kHttpError = "Error";
    static constexpr const char* kHttpOffline = "Offline";

    // Every call is bounded: an overall time-out, a size cap on replies held in memory, and
    // for downloads a lowest speed over a while plus a generous overall cap. A redirect never
    // leads from https to plain http. After each call LastHttpStatus() and LastHttpError()
    // tell what happened.
    struct HttpLimits {
        long serviceTotalMs = 15000;        // a whole GET (HttpGet) or POST
        qint64 replyCap = 4 * 1024 * 1024;  // bytes of a GET reply held in memory
        long downloadLowSpeedBytes = 1024;  // a download slower than this per second ...
        long downloadLowSpeedSeconds = 30;  // ... for this long fails
        long downloadTotalMs = 30 * 60 * 1000;
    };
    static void SetHttpLimits(const HttpLimits& limits);  // tests shorten them
    static HttpLimits GetHttpLimits();

    // GET bounded by the time-out as a whole (connect, wait and read). The reply is at most
    // its declared length, or 32768 bytes when no length is declared, decoded from UTF-8
    // (ansi 0) or code page 936 up to its first NUL byte. "Offline" without a connection,
    // "Error" on failure, for a status outside 2xx and for a declared length of 0.
    QString HttpGetAsync(const QString& url, int ansi, quint32 timeoutMs);
    // GET bounded by the service time-out; the whole reply (up to the size cap; a larger one
    // is an error), decoded as above; "Offline" or "Error" as above.
    QString HttpGet(const QString& url, int ansi);
    // POST of the body's exact bytes as a form over HTTPS; 1 when the server answered 200
    // (reply set to the first 262144 bytes decoded from UTF-8), else 0 with reply unchanged.
    int HttpsPost(const QString& host, quint16 port, const QString& path, const QByteArray& body,
                  QString* reply);
    // The same over plain HTTP on the port, or over HTTPS on port 443 when secure is set.
    int HttpPost(const QString& host, const QString& path, const QByteArray& body, QString* reply,
                 bool secure, quint16 port);
    // Saves the reply of a 200 answer as the file: written to a temporary file and renamed
    // only when the whole reply arrived (its declared length, when one was sent); false on
    // any failure, the old file then left as it was.
    bool DownloadFile(const QString& url, const QString& path);
    // The HTTP status of the last call's answer (0 when no answer came) and, when the call
    // failed, why, as a text for the user (empty after a success).
    long LastHttpStatus() const { return m_lLastHttpStatus; }
    QString LastHttpError() const { return m_strLastHttpError; }
    // True when the last GET failed because the reply was larger than it may be.
    bool LastReplyTooLarge() const { return m_bLastReplyTooLarge; }

    // A flag that a worker raises to stop the running request of this object at once.
    void SetAbortFlag(const std::atomic<bool>* flag) { m_pAbort = flag; }
    // Told, on the downloading thread, the bytes a download has saved so far and the length
    // the server declared (0 while unknown); called often, also without new bytes.
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;
    void SetProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }

    // Connection state: true when a network interface other than loopback is up; flags get
    // 2 for such an interface and 4 when a proxy is configured (0 when neither).
    using ConnectionProbe = std::function<bool(quint32* flags)>;
    static bool GetConnectedState(quint32* flags);
    // Replaces the connection-state query (tests); an empty probe restores the real one.
    static void SetConnectionProbe(ConnectionProbe probe);

private:
    template <class Widget>
    static QImage renderParent(Widget* child, const QRect& inParent) {
        QImage image(inParent.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        child->parentWidget()->render(&image, QPoint(0, 0), QRegion(inParent),
                                      Widget::DrawWindowBackground);
        return image;
    }
    // The connectivity check shared by the GET methods; true when a request may go out.
    bool connectivityCheck(bool modemBusyIsOffline, long checkTimeoutMs);
    int postForm(const QString& host, quint16 port, const QString& path, const QByteArray& body,
                 QString* reply, bool secure);

    const std::atomic<bool>* m_pAbort = nullptr;
    ProgressHandler m_progress;
    long m_lLastHttpStatus = 0;
    QString m_strLastHttpError;
    bool m_bLastReplyTooLarge = false;
    // Records the outcome of a call; returns ok.
    bool httpOutcome(long status, const QString& error);
};
