#pragma once

#include <QString>
#include <QStringList>

// Qt's own texts (the file dialogs, the edit boxes' context menus, standard buttons) in the
// program's language, Chinese, whatever the desktop's locale: the program speaks nothing else.
// The catalogue is Debian's qtbase_zh_CN.qm (qt6-translations-l10n); a program folder carries
// its own copy in "translations", which is tried first.
class CQtCatalogue {
public:
    // Loads the catalogue and installs it in the application, once, after the application
    // object exists and before any window. False when no catalogue was found: Qt's texts then
    // stay English and the program runs on.
    static bool Install();

    // The folders searched, in order.
    static QStringList Folders();
    // The catalogue's file name.
    static QString FileName();
};
