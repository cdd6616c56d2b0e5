#pragma once

#include <QString>

#include "ZelBLLGlobal.h"

class QFile;

// The one log of the whole system: UTF-16LE lines with a time stamp, buffered in memory and
// appended to log1.txt .. log3.txt in the program folder. Every member is static; the
// library's single static object opens the file when the library is loaded.
class ZELBLL_EXPORT CZazizIva {
public:
    enum enLogInfoLevel { enLogLevel0 = 0, enLogLevel1 = 1, enLogError = 2 };
    enum enLogStatus {
        enStatusNotOpened = 0,
        enStatusOpen = 1,
        enStatusClosing = 2,
        enStatusClosed = 3,
        enStatusError = 4
    };

    CZazizIva();
    ~CZazizIva();

    static int WriteLog(const QString& text, enLogInfoLevel level, bool flush);
    static int WriteLog(const char16_t* text, enLogInfoLevel level, bool flush);
    static int OpenLogFile();
    static int WriteLogToFile();
    static int WriteUnicodeHeadToFile(QFile* file);
    static const QString& GetCurTimeStr();
    static int OperaterConfig(int write);
    static int GetLogLevelShareMem();
    static int SetLogLevelShareMem(int level);
    static int CheckLogLevel();

    // What the log holds, for the program and the tests.
    static int GetStatus();
    static int GetLogLevel();
    static QString GetBufferedText();
    // Writes out whatever waits in the buffer (the program calls it as it ends).
    static void Flush();
    // Closes the file and runs the load-time sequence again (open, configuration, shared
    // level), as a newly started process would.
    static void Reload();
};
