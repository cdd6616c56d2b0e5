#pragma once

// Opening the ten-year benchmark book the page benchmarks share: the folder named on the
// command line (or a temporary one) becomes the program folder, and a book that holds no
// entries yet is built there first, so later runs reuse it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "CAppDatabase.h"
#include "CBookGenerator.h"

namespace bench {

// The folder of the book: the first argument, else the temporary folder; with a final '/'.
inline QString BookFolder(int argc, char** argv, const QTemporaryDir& temp) {
    const QString folder =
        argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + u'/' : temp.path() + u'/';
    QDir().mkpath(folder);
    return folder;
}

// The scale of the book: the second argument, else 1.
inline double BookScale(int argc, char** argv) {
    return argc > 2 ? QByteArray(argv[2]).toDouble() : 1.0;
}

// Opens the book in folder (the program folder from now on), building it with plan when it has
// no entries; nullptr, after saying why, when it cannot be opened.
inline std::unique_ptr<CAppDatabase> OpenBook(const QString& folder, const BookPlan& plan) {
    qputenv("TQB_PROGRAM_DIR", folder.toLocal8Bit());
    auto book = std::make_unique<CAppDatabase>(folder);
    QString error;
    if (!book->OpenDatabase(&error) || !book->CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(book->DataFile()),
                     qPrintable(error));
        return nullptr;
    }
    if (book->m_db.execScalar("select count(*) from Income;") == 0) {
        std::printf("building the book in %s ...\n", qPrintable(folder));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        int shown = -1;
        CBookGenerator(plan).Build(book->m_db, [&t, &shown](double share) {
            if (int(share * 10) == shown) return;
            shown = int(share * 10);
            std::printf("  %3d%%  %6.1f s\n", shown * 10, t.elapsed() / 1000.0);
            std::fflush(stdout);
        });
    }
    return book;
}

// A copy of the book in folder, in its subfolder "scratch/" on the same disk, opened: the
// benchmarks that save entries write there, so the book stays as built for the others.
// nullptr, after saying why, when it cannot be made.
inline std::unique_ptr<CAppDatabase> OpenScratchCopy(const QString& folder) {
    const QString scratch = folder + QStringLiteral("scratch/");
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    for (const char* name : {"data.info", "web.info"}) {
        const QString from = folder + QLatin1String(name);
        if (QFile::exists(from) && !QFile::copy(from, scratch + QLatin1String(name))) {
            std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(from), qPrintable(scratch));
            return nullptr;
        }
    }
    auto book = std::make_unique<CAppDatabase>(scratch);
    QString error;
    if (!book->OpenDatabase(&error) || !book->CreateTable(&error)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(book->DataFile()),
                     qPrintable(error));
        return nullptr;
    }
    return book;
}

}  // namespace bench
