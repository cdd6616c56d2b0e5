/*
 * Searches the folders in order for the catalogue file, loads the first that exists and loads, and
 * installs it in the application; a static pointer remembers the installed translator.
 */
#include "CQtCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

#include "CPlatform.h"

QString CQtCatalogue::FileName() { return QStringLiteral("qtbase_zh_CN.qm"); }

QStringList CQtCatalogue::Folders() {
    return {QDir(CPlatform::ProgramFolder()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool CQtCatalogue::Install() {
    // Set only after a successful install, so later calls return true at once, while a failed call
    // leaves the next one free to search again.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>();
    for (const QString& folder : Folders()) {
        if (!QFileInfo::exists(QDir(folder).filePath(FileName()))) continue;
        if (!translator->load(FileName(), folder)) continue;
        if (!QCoreApplication::installTranslator(translator.get())) return false;
        // The application keeps it for as long as it runs.
        translator->setParent(QCoreApplication::instance());
        installed = translator.release();
        return true;
    }
    return false;
}
