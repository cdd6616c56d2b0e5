// How long the program takes to keep the book it holds in a file of its own once data.info has
// been deleted (CAppDatabase::KeepHeldBook, as the program calls it, with its progress told):
// the book copied through the program's own connection, synced, checked whole and put under
// its name. The end of a session waits for it, so its time is what a log-off may wait.
//
//   bench_keep [folder]
//
// The book is data.info in the folder (the ten-year book, built when missing); each run opens a
// copy of it in the folder's scratch/ through the program's admission, deletes that copy's
// data.info and keeps the book. The goal is the rate the program assumes for a copy with its
// check and its sync (CDataFileCopy::BytesPerMsAtLeast).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "BenchBook.h"
#include "BenchRow.h"
#include "CDataFileCopy.h"

namespace {

constexpr int kRuns = 3;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = bench::BookFolder(argc, argv, temp);
    {
        if (!bench::OpenBook(folder, BookPlan())) return 1;
    }
    const qint64 bytes = QFileInfo(folder + QStringLiteral("data.info")).size();
    std::printf("keeping a book of %.1f MB\n", bytes / 1048576.0);
    std::fflush(stdout);
    std::vector<double> ms;
    bool kept = true;
    for (int run = 0; run < kRuns && kept; ++run) {
        auto book = bench::OpenScratchCopy(folder);
        if (!book) return 1;
        // Only the keep is timed: the sums' thread and the folds are not running, as after a
        // start has settled.
        book->SetKeepProgress([](qint64, qint64) {});
        const QString scratch = book->ProgramFolder();
        if (!QFile::remove(book->DataFile())) return 1;
        QElapsedTimer t;
        t.start();
        kept = book->KeepHeldBook();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        const QStringList made = QDir(scratch).entryList({QStringLiteral("data-保存于*.info")});
        kept = kept && made.size() == 1 &&
               CDataFileCopy::VerifyBackupFile(scratch + made.value(0), QString()) ==
                   CDataFileCopy::Valid;
        std::printf("  run %d: %.0f ms%s\n", run + 1, ms.back(), kept ? "" : " (NOT KEPT)");
        std::fflush(stdout);
        book.reset();
        QDir(scratch).removeRecursively();
    }
    const bench::Times t = bench::Percentiles(ms);
    const double limitMs = double(bytes) / CDataFileCopy::BytesPerMsAtLeast;
    bench::Row(QString::asprintf("keep of the held book (%.0f MB), copied, synced, checked",
                                 bytes / 1048576.0),
               bench::Ms(t), QStringLiteral("-"), QStringLiteral("-"),
               QString::asprintf("p95 <= %.0f ms (64 KiB/ms)", limitMs), kept && t.p95 <= limitMs);
    return kept ? 0 : 1;
}
