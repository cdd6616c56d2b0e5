#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The program's file and folder dialogs: Qt's own dialog, never the desktop's, and one that
// tells each listed file's type and icon from its name alone. A dialog that reads a file to
// learn its type opens and closes it, and on Linux closing any descriptor of a file drops
// every lock the process holds on it: shown the program folder, such a dialog would drop
// SQLite's locks on the book, and the next program to open and close the book would take
// itself for its last user and delete the log with the latest saves.
class CFileChooser {
public:
    // As QFileDialog's functions of the same name; empty when cancelled.
    static QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter);
    static QString GetExistingDirectory(QWidget* parent, const QString& caption,
                                        const QString& dir = QString());
    // Makes a dialog built by its caller one of the program's; called before it is shown.
    static void Prepare(QFileDialog& dialog);
};
