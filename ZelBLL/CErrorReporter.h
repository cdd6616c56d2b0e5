#pragma once

#include <QString>

#include <functional>

#include "ZelBLLGlobal.h"

// Where the library tells the user about a failure it cannot return (the program installs a
// message box here; without one the text goes to the log). The library never shows a window.
class ZELBLL_EXPORT CErrorReporter {
public:
    using Hook = std::function<void(const QString& text)>;
    static void SetHook(Hook hook);
    static void Report(const QString& text);
};
