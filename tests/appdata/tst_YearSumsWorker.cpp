// The sums per product and year made and checked on a thread of their own while the program
// saves on its own connection: every save goes through, the sums end equal to the movements,
// a stop leaves the book to a later run, and closing the book stops the thread first.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <vector>

#include "BillDetailRow.h"
#include "CAppDatabase.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CYearSumsWorker.h"
#include "CppSQLite3Query.h"
#include "TestFolder.h"

namespace {

using State = CProductBLL::YearSumsState;

// Runs the event loop until the condition holds; false when it never does.
template <typename Condition>
bool Soon(Condition condition) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 120000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class YearSumsWorker : public ::testing::Test {
protected:
    void SetUp() override {
        Open();
        // Three years of sales and purchases of twenty products: many ranges of a few rows.
        for (int day = 0; day < 60; ++day)
            Save(day, QStringLiteral("品%1").arg(day % 20), QStringLiteral("品%1").arg(day % 7));
        // A book of an earlier version: no sums yet.
        CProductBLL::ForgetYearSums(db());
        Open();
        ASSERT_EQ(CProductBLL::YearSumsStateOf(db()), State::Building);
    }

    void Open() {
        app.reset();
        app = std::make_unique<CAppDatabase>(dir.path());
        QString err;
        ASSERT_TRUE(app->OpenDatabase(&err) && app->CreateTable(&err)) << err.toStdString();
    }
    CppSQLite3DB& db() { return app->m_db; }

    // An income entry as the entry page saves it, on the program's own connection.
    void Save(int day, const QString& sold, const QString& alsoSold) {
        const QString date = QDate(2021, 1, 1).addDays(day * 17).toString(Qt::ISODate);
        const std::vector<BillDetailRow> rows{
            {QString(), sold, QStringLiteral("个"), QStringLiteral("2"), QStringLiteral("1.5"),
             QStringLiteral("3"), QString()},
            {QString(), alsoSold, QStringLiteral("个"), QStringLiteral("1"), QStringLiteral("4"),
             QStringLiteral("4"), QString()}};
        int p = -1, j = -1, c = -1;
        CSaleBill().addIncome(db(), QStringLiteral("卖货收款"), QStringLiteral("7"), date, p, j, c,
                              QStringLiteral("零售客户"), rows,
                              QStringLiteral("SRD_%1").arg(day + 1000));
    }

    QStringList Lines(const QString& sql) {
        QStringList out;
        for (CppSQLite3Query q = db().execQuery(sql); !q.eof(); q.nextRow()) {
            QStringList cols;
            for (int i = 0; i < q.numFields(); ++i) cols << q.getStringField(i);
            out << cols.join(u'|');
        }
        return out;
    }
    // The sums of the whole book from the sums, and from the movements.
    QStringList FromSums() {
        return Lines(
            "select ProductName, Movements, OutCount, SaleAmount from "
            "StocksYearTotalSales order by ProductName;");
    }
    QStringList FromMovements() {
        return Lines(
            "select ProductName, count(*), sum(OutCount), sum(SaleAmount) from Stocks "
            "where OutCount <> 0 and BillType is not '期初' group by ProductName order "
            "by ProductName;");
    }

    bool Finish(CYearSumsWorker& worker, bool* ok = nullptr) {
        bool done = false;
        auto c = QObject::connect(&worker, &CYearSumsWorker::Finished, [&](bool okay) {
            done = true;
            if (ok) *ok = okay;
        });
        const bool ended = Soon([&] { return done; });
        QObject::disconnect(c);
        return ended;
    }

    TestFolder dir;
    std::unique_ptr<CAppDatabase> app;
};

// Holds the thread before a step until the test lets it go (or it is stopping).
void Hold(QSemaphore& reached, QSemaphore& go, const std::atomic<bool>& stopping) {
    reached.release();
    while (!stopping && !go.tryAcquire(1, 5)) {
    }
}

TEST_F(YearSumsWorker, SavesDuringTheBuildAllGoThroughAndEndInRightSums) {
    CYearSumsWorker& worker = app->YearSumsWorker();
    worker.SetBatchRows(3);
    // Saves and steps take turns, whatever the scheduling of the threads.
    QSemaphore reached, go;
    worker.SetBeforeStep([&](const std::atomic<bool>& stopping) { Hold(reached, go, stopping); });
    app->StartYearSums();
    int saves = 0;
    ASSERT_TRUE(Soon([&] {
        if (!worker.IsRunning()) return true;
        if (!reached.tryAcquire(1, 5)) return false;
        // While the sums are built: a product of a range made already, one of a range still to
        // come, and a new one; one save between two steps, one while a step runs.
        const bool building = CProductBLL::YearSumsStateOf(db()) == State::Building;
        for (int turn = 0; turn < 2; ++turn) {
            if (turn == 1) go.release();
            if (!building) continue;
            Save(200 + saves, QStringLiteral("品%1").arg(saves % 20),
                 QStringLiteral("新品%1").arg(saves));
            ++saves;
        }
        return false;
    }));
    EXPECT_GT(saves, 3);
    EXPECT_GT(worker.LastWork().ranges, 3);
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db()), State::Ready);
    ASSERT_TRUE(CProductBLL::FreshYearSums(db()));
    EXPECT_EQ(FromSums(), FromMovements());
    EXPECT_EQ(db().execScalar("select count(*) from StocksYearTotalSales where ProductName like "
                              "'新品%';"),
              saves);
}

TEST_F(YearSumsWorker, AStoppedBuildIsTakenUpByTheNextRun) {
    CYearSumsWorker& worker = app->YearSumsWorker();
    worker.SetBatchRows(3);
    QSemaphore reached, go;
    worker.SetBeforeStep([&](const std::atomic<bool>& stopping) { Hold(reached, go, stopping); });
    app->StartYearSums();
    // Two ranges made; the thread stops before the third.
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(reached.tryAcquire(1, 60000));
        if (step < 2) go.release();
    }
    app->StopYearSums();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.LastWork().ranges, 2);
    // The rest waits, and the views read the movements meanwhile.
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db()), State::Building);
    EXPECT_FALSE(CProductBLL::FreshYearSums(db()));
    // The next start goes on where the book says.
    Open();
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db()), State::Building);
    app->StartYearSums();
    bool ok = false;
    ASSERT_TRUE(Finish(app->YearSumsWorker(), &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(CProductBLL::YearSumsStateOf(db()), State::Ready);
    EXPECT_EQ(FromSums(), FromMovements());
}

TEST_F(YearSumsWorker, ClosingTheBookStopsTheThreadFirst) {
    CYearSumsWorker& worker = app->YearSumsWorker();
    QSemaphore reached, go;
    worker.SetBeforeStep([&](const std::atomic<bool>& stopping) { Hold(reached, go, stopping); });
    app->StartYearSums();
    ASSERT_TRUE(reached.tryAcquire(1, 60000));
    app->CloseDatabase();
    EXPECT_FALSE(worker.IsRunning());
    // No connection of the program holds the book: its log is folded in and gone.
    EXPECT_FALSE(QFile::exists(dir.file("data.info-wal")));
}

}  // namespace
