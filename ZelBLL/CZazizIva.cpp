/*
 * Keeps a process-wide log. WriteLog adds time-stamped lines to an in-memory buffer, and
 * WriteLogToFile appends the buffer to the open file as UTF-16LE. The buffer and file state are
 * changed under one recursive mutex, so a locked method can call another that locks again. A
 * static object runs OpenLogFile, OperaterConfig and SetLogLevelShareMem at load time, Reload
 * repeats that sequence, and OpenLogFile rotates through three file names when one grows too long.
 * The level comes from ZazizIva.ini and is shared with other processes of the same program folder
 * through a shared memory block.
 */
#include "CZazizIva.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QtEndian>

#include <mutex>

#include "CIniFile.h"
#include "CPlatform.h"

namespace {
// Level texts first, then the three file names: the level's text is entry (level), the file
// name entry (4 + count mod 3).
const char16_t* const kNames[7] = {u"0", u"1", u"2", u"3", u"log1.txt", u"log2.txt", u"log3.txt"};
// A file longer than this many bytes is not appended to; OpenLogFile moves on to the next name
// instead.
constexpr qint64 kRotateLength = 5242880;
// Once the buffer holds more than this many characters, WriteLog writes it out even without a
// flush request.
constexpr int kFlushChars = 3073;
// While no file is open the buffer keeps at most this many characters (the newest).
constexpr int kBufferCap = 1 << 20;
constexpr int kDefaultMaxLen = 5242880;

std::recursive_mutex g_lock;
QString g_buffer;
QFile* g_file = nullptr;
// Holds an enLogStatus value. WriteLogToFile writes only while the status is open or closing.
int g_status = CZazizIva::enStatusNotOpened;
// Counts file opens since load or Reload. Its value modulo 3 picks the next name, and from 3 on a
// newly picked file is truncated.
int g_openCount = 0;
int g_level = 1;
int g_maxLen = kDefaultMaxLen;
QSharedMemory* g_shared = nullptr;
// Set once this process has created or attached to the shared block. Until then the level comes
// from g_level alone.
bool g_sharedAttached = false;
// Backs the reference that GetCurTimeStr returns; each call overwrites it.
QString g_stamp;

QString levelText(int level) {
    // Values outside 0 to 3 fall back to the text 1.
    return (level >= 0 && level <= 3) ? QString::fromUtf16(kNames[level]) : QStringLiteral("1");
}

QByteArray toUtf16Le(const QString& text) {
    // Writes two bytes per UTF-16 code unit, low byte first whatever the host order, to match the
    // byte order mark at the start of each file.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    auto* p = reinterpret_cast<uchar*>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), p + 2 * i);
    return out;
}

void closeFile() {
    if (g_file) {
        g_file->close();
        delete g_file;
        g_file = nullptr;
    }
}

bool openNamed(const QString& folder, bool truncate) {
    // Example: with g_openCount 4 the index is 4 + 4 % 3 = 5, which is log2.txt.
    const QString name = QString::fromUtf16(kNames[4 + g_openCount % 3]);
    ++g_openCount;
    auto* f = new QFile(folder + name);
    const QIODevice::OpenMode mode =
        truncate ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::ReadWrite);
    // On failure g_file stays null and the status turns to error. The next OpenLogFile then steps
    // the counter back.
    if (!f->open(mode)) {
        delete f;
        g_file = nullptr;
        g_status = CZazizIva::enStatusError;
        return false;
    }
    g_file = f;
    // The byte order mark goes only into an empty file, so appending to an existing log does not
    // repeat it.
    CZazizIva::WriteUnicodeHeadToFile(g_file);
    return true;
}

// The library's single log object: opened when the library is loaded.
CZazizIva g_theLog;
}  // namespace

// The file is opened before the configuration is read, so the warnings OperaterConfig logs for bad
// values can reach it.
CZazizIva::CZazizIva() {
    OpenLogFile();
    OperaterConfig(0);
    SetLogLevelShareMem(g_level);
}

CZazizIva::~CZazizIva() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // What still waits in the buffer reaches the file before it closes.
    if (g_status == enStatusOpen) WriteLogToFile();
    g_status = enStatusClosing;
    closeFile();
    if (g_shared) {
        g_shared->detach();
        delete g_shared;
        g_shared = nullptr;
    }
}

const QString& CZazizIva::GetCurTimeStr() {
    // The trailing space separates the stamp from the text WriteLog appends after it.
    g_stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
    return g_stamp;
}

int CZazizIva::WriteLog(const QString& text, enLogInfoLevel level, bool flush) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!text.isEmpty()) {
        g_buffer += GetCurTimeStr();
        if (level == enLogError) g_buffer += QStringLiteral("Error! ");
        g_buffer += text;
        g_buffer += QStringLiteral("\r\n");
    }
    // The buffer is written only when a flush is requested or it passes kFlushChars. Without an
    // open file the text stays buffered.
    if (flush || g_buffer.size() > kFlushChars) WriteLogToFile();
    // Example: with no open file and 1,048,600 characters buffered, the oldest 24 are dropped so
    // that the newest 1,048,576 remain.
    if (g_status != enStatusOpen && g_buffer.size() > kBufferCap)
        g_buffer.remove(0, g_buffer.size() - kBufferCap);
    return 0;
}

int CZazizIva::WriteLog(const char16_t* text, enLogInfoLevel level, bool flush) {
    // A null pointer returns -1 and writes nothing.
    if (!text) return -1;
    return WriteLog(QString::fromUtf16(text), level, flush);
}

int CZazizIva::WriteLogToFile() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_file || g_buffer.isEmpty() || g_status == enStatusNotOpened ||
        g_status == enStatusClosed || g_status == enStatusError)
        return 0;
    const QByteArray bytes = toUtf16Le(g_buffer);
    // A short write or a failed flush sets the status to error, which stops later writes until a
    // reopen. The buffer is cleared either way, so that text is dropped.
    if (g_file->write(bytes) != bytes.size() || !g_file->flush()) g_status = enStatusError;
    g_buffer.clear();
    return 0;
}

int CZazizIva::WriteUnicodeHeadToFile(QFile* file) {
    if (!file) return -1;
    if (file->size() == 0) {
        if (file->write("\xFF\xFE", 2) != 2 || !file->flush()) return -1;
    }
    return 0;
}

int CZazizIva::OpenLogFile() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // After an error the counter steps back one, so the same file name is tried again rather than
    // the next one.
    if (g_status == enStatusError && g_openCount != 0) {
        --g_openCount;
        closeFile();
    }
    const QString folder = CPlatform::ProgramFolder();
    // Without a program folder there is nowhere to write: the status becomes error and the buffer
    // keeps at most kBufferCap characters.
    if (folder.isEmpty()) {
        g_status = enStatusError;
        return g_status;
    }
    // Example: log1.txt over the limit is closed and log2.txt opened; if log2 is too big, log3.txt
    // is opened; if log3 is too big as well, the fourth open truncates log1.txt, leaving only the
    // byte order mark.
    for (int pass = 0; pass < 3; ++pass) {
        if (!g_file && !openNamed(folder, false)) return g_status;
        if (g_file->size() <= kRotateLength) break;
        closeFile();
        // From the fourth open on, the file is started afresh.
        if (!openNamed(folder, g_openCount >= 3)) return g_status;
    }
    // Writing continues at the end of whichever file was chosen.
    g_file->seek(g_file->size());
    g_status = enStatusOpen;
    return g_status;
}

int CZazizIva::OperaterConfig(int write) {
    const QString folder = CPlatform::ProgramFolder();
    if (folder.isEmpty()) {
        WriteLog(QStringLiteral("GetModuleFileName失败。"), enLogError, true);
        return -1;
    }
    CIniFile ini(folder + QStringLiteral("ZazizIva.ini"));
    // A non-zero write stores the current level and length instead of reading them.
    if (write) {
        ini.WriteString(QStringLiteral("ZazizIva"), QStringLiteral("LogLevel"), levelText(g_level));
        ini.WriteString(QStringLiteral("ZazizIva"), QStringLiteral("MaxLogFileLen"),
                        QString::number(g_maxLen));
        return 0;
    }
    const int level = ini.GetInt(QStringLiteral("ZazizIva"), QStringLiteral("LogLevel"), 1);
    // Only levels 0 to 2 are accepted; any other value is logged and replaced by 1.
    if (level < 0 || level > 2) {
        WriteLog(QStringLiteral("日志级别配置非法。"), enLogError, true);
        g_level = 1;
    } else {
        g_level = level;
    }
    const int maxLen =
        ini.GetInt(QStringLiteral("ZazizIva"), QStringLiteral("MaxLogFileLen"), kDefaultMaxLen);
    // Lengths from 30721 to 1073741824 bytes are accepted; any other value is logged and replaced
    // by kDefaultMaxLen.
    if (maxLen < 30721 || maxLen > 1073741824) {
        WriteLog(QStringLiteral("最大文件长度配置非法。"), enLogError, true);
        g_maxLen = kDefaultMaxLen;
    } else {
        g_maxLen = maxLen;
    }
    return 0;
}

namespace {

// The level block is shared by the processes of one program folder; installations in other
// folders (and test runs side by side) keep levels of their own.
QString SharedBlockKey() {
    // The absolute folder path is hashed, and the first 12 hex digits of its SHA-1 end the key, so
    // each folder gets its own block.
    const QByteArray folder = QFileInfo(CPlatform::ProgramFolder()).absoluteFilePath().toUtf8();
    return QStringLiteral("ZazizIvaShareMem-") +
           QString::fromLatin1(
               QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(12));
}

}  // namespace

int CZazizIva::GetLogLevelShareMem() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    if (!g_shared) g_shared = new QSharedMemory(SharedBlockKey());
    if (!g_sharedAttached) {
        // The process that creates the 1024-byte block writes its own level into it as UTF-16 text
        // padded with NULs to 512 units.
        if (g_shared->create(1024)) {
            g_sharedAttached = true;
            g_shared->lock();
            const QString t = levelText(g_level);
            auto* p = static_cast<char16_t*>(g_shared->data());
            std::fill(p, p + 512, u'\0');
            std::copy(t.utf16(), t.utf16() + t.size(), p);
            g_shared->unlock();
        } else if (g_shared->error() == QSharedMemory::AlreadyExists && g_shared->attach()) {
            g_sharedAttached = true;
            g_shared->lock();
            const QString held =
                QString::fromUtf16(static_cast<const char16_t*>(g_shared->constData()));
            g_shared->unlock();
            WriteLog(held, enLogLevel0, true);
        } else {
            WriteLog(QStringLiteral("创建共享内存失败。"), enLogError, true);
        }
    }
    // Without the block, the process answers with its own level.
    if (!g_sharedAttached) return g_level;
    g_shared->lock();
    const QString held = QString::fromUtf16(static_cast<const char16_t*>(g_shared->constData()));
    g_shared->unlock();
    // Any text other than 0 or 2 reads as level 1.
    if (held == QLatin1String("0")) return 0;
    if (held == QLatin1String("2")) return 2;
    return 1;
}

int CZazizIva::SetLogLevelShareMem(int level) {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    // Attaching first means a process that has never read the block still joins it before writing.
    if (!g_sharedAttached) GetLogLevelShareMem();
    if (g_sharedAttached) {
        const QString t = levelText(level);
        g_shared->lock();
        auto* p = static_cast<char16_t*>(g_shared->data());
        std::fill(p, p + 512, u'\0');
        std::copy(t.utf16(), t.utf16() + t.size(), p);
        g_shared->unlock();
    }
    return 0;
}

int CZazizIva::CheckLogLevel() {
    const int shared = GetLogLevelShareMem();
    // When another process has changed the shared level, this process adopts it and writes it to
    // ZazizIva.ini through OperaterConfig(1).
    if (shared != g_level) {
        SetLogLevelShareMem(shared);
        g_level = shared;
        OperaterConfig(1);
    }
    return 0;
}

int CZazizIva::GetStatus() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_status;
}

// Reads g_level without taking the lock.
int CZazizIva::GetLogLevel() { return g_level; }

QString CZazizIva::GetBufferedText() {
    std::lock_guard<std::recursive_mutex> lock(g_lock);
    return g_buffer;
}

void CZazizIva::Reload() {
    {
        std::lock_guard<std::recursive_mutex> lock(g_lock);
        if (g_status == enStatusOpen) WriteLogToFile();
        closeFile();
        g_status = enStatusNotOpened;
        // Resetting the counter makes the reopen start again from log1.txt.
        g_openCount = 0;
    }
    // The same three steps as in the constructor then run in the same order.
    OpenLogFile();
    OperaterConfig(0);
    SetLogLevelShareMem(g_level);
}

// An empty text adds no line, so this only writes out what is already buffered.
void CZazizIva::Flush() { WriteLog(QString(), enLogLevel1, true); }
