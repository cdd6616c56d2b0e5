// Times the record list on the ten-year shop book: reloading one month (query, total and grid
// fill) and the whole history of one project, each against plain SQL read by column plus a
// bare fill of a grid with the same texts. One BENCHROW line per goal. Only the work itself is
// timed. A long list fills in steps between events; its reload is timed to the last row, and the
// longest time the window could not answer (the first step, any later one, or the freeing of the
// old rows afterwards) is reported for a load after a short list and for a reload over itself.
//
//   bench_recordlist [folder [scale]]
//
// A folder that already holds a generated book (data.info) is reused.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CProductBLL.h"
#include "CRecordListDlg.h"
#include "CSaleBill.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "IPageHost.h"

#include "BenchBook.h"
#include "BenchPageHost.h"

using namespace bench;

namespace {

// What a reload cannot do without: the entries of the period in the list's order, read by
// column with plain SQL, their total, and the same texts written into a plain grid. limit > 0
// reads only the first that many entries (a first screen). Gives the number of rows read.
int BareReload(CppSQLite3DB& db, CSpreadGrid& grid, const QString& from, const QString& to,
               const QString& project, int limit = 0) {
    const QString where =
        QStringLiteral("incomeDate>='%1' and incomeDate<='%2'%3")
            .arg(from, to,
                 project.isEmpty() ? QString() : QStringLiteral(" and project='%1'").arg(project));
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("select incomeDate,project,money,customer,id from Income where %1 order by "
                       "incomeDate desc,id desc%2;")
            .arg(where, limit > 0 ? QStringLiteral(" limit %1").arg(limit) : QString()));
    int row = 0;
    while (!q.eof()) {
        ++row;
        if (row > grid.GetMaxRows()) grid.SetMaxRows(row * 2);
        grid.SetCellText(2, row, QString::number(row));
        grid.SetCellText(3, row, q.getStringField(0));
        grid.SetCellText(4, row, q.getStringField(1));
        grid.SetCellText(5, row, q.getStringField(2));
        grid.SetCellText(6, row, q.getStringField(3));
        grid.SetCellText(9, row, q.getStringField(4));
        q.nextRow();
    }
    q.finalize();
    db.execScalarStr(QStringLiteral("select sum(money) from Income where %1;").arg(where));
    grid.repaint();
    return row;
}

// A load as the user waits for it: start (LoadList by default), then the events until the
// last row is in. stall gets the longest single stretch the event loop was kept from running.
void ReloadToEnd(CRecordListDlg& list, double* stall, const std::function<void()>& start = {}) {
    QElapsedTimer t;
    t.start();
    if (start)
        start();
    else
        list.LoadList();
    double longest = double(t.nsecsElapsed()) / 1e6;
    while (list.IsFilling()) {
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
    }
    if (stall) *stall = longest;
}

// Runs what is still queued once the list is full (such as the old rows' storage, freed in
// steps) and gives the longest of those events.
double Drain() {
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    double longest = 0;
    for (int i = 0; i < 100000; ++i) {
        QElapsedTimer step;
        step.start();
        const bool ran = events->processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        if (!ran) break;
    }
    return longest;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir temp;
    const QString folder = BookFolder(argc, argv, temp);
    const std::unique_ptr<CAppDatabase> opened =
        OpenBook(folder, BookPlan().Scaled(BookScale(argc, argv)));
    if (!opened) return 1;
    CAppDatabase& app = *opened;
    BenchHost host(app);
    const QString last = app.m_db.execScalarStr("select max(incomeDate) from Income");
    const QString from = last.left(8) + QStringLiteral("01");
    const QString project = app.m_db.execScalarStr(
        "select project from Income group by project order by count(*) desc limit 1");
    std::printf(
        "month %s..%s: %d entries; project %s: %d entries\n", qPrintable(from), qPrintable(last),
        app.m_db.execScalar(QStringLiteral("select count(*) from Income where incomeDate "
                                           ">= '%1' and incomeDate <= '%2'")
                                .arg(from, last)),
        qPrintable(project),
        app.m_db.execScalar(
            QStringLiteral("select count(*) from Income where project = '%1'").arg(project)));

    CRecordListDlg list(1);
    list.resize(850, 420);
    list.show();
    CSpreadGrid bare;
    bare.SetMaxCols(9);
    bare.SetMaxRows(13);
    bare.resize(850, 360);
    bare.show();

    list.OnDateRange(from, last);
    int monthRows = 0;
    const TimesPair month = MeasurePair(
        50, [&] { ReloadToEnd(list, nullptr); },
        [&] { monthRows = BareReload(app.m_db, bare, from, last, QString()); }, {},
        [&] { bare.ClearRange(1, 1, 9, bare.GetMaxRows()); });
    std::printf("  check: %d rows listed (plain SQL %d), total %s\n", list.RowCount(), monthRows,
                qPrintable(list.SummaryText(3)));
    RowWithin(QStringLiteral("record list: reload a month"), month.ours, &month.reference, 100,
              list.RowCount() == monthRows);

    // The whole history of the busiest project: the first screen (LoadList, then painted),
    // and the longest the window is kept from answering until the last row is in.
    list.OnFilterPicked(QStringLiteral("project"), project);
    list.OnDateRange(QStringLiteral("1900-01-01"), QStringLiteral("2999-12-31"));
    const int allRuns = 11;
    const Times firstScreen = Measure(
        allRuns,
        [&] {
            list.LoadList();
            list.repaint();
        },
        [&] {
            while (list.IsFilling()) QCoreApplication::processEvents();
            Drain();
        });
    while (list.IsFilling()) QCoreApplication::processEvents();
    Drain();
    const Times firstScreenLib = Measure(
        allRuns,
        [&] {
            BareReload(app.m_db, bare, QStringLiteral("1900-01-01"), QStringLiteral("2999-12-31"),
                       project, 20);
        },
        [&] { bare.ClearRange(1, 1, 9, bare.GetMaxRows()); });
    RowWithin(QStringLiteral("record list: all time of one project, first screen"), firstScreen,
              &firstScreenLib, 100);
    // Loaded after the month (as when the user picks the period), and loaded again over its
    // own rows (after a save, or the same filter picked again): the second has the long list's
    // old rows to throw away first.
    const QString allFrom = QStringLiteral("1900-01-01"), allTo = QStringLiteral("2999-12-31");
    std::vector<double> loadStalls;
    for (int i = 0; i < allRuns; ++i) {
        list.OnDateRange(from, last);
        while (list.IsFilling()) QCoreApplication::processEvents();
        Drain();
        double stall = 0;
        ReloadToEnd(list, &stall, [&] { list.OnDateRange(allFrom, allTo); });
        loadStalls.push_back(std::max(stall, Drain()));
    }
    std::vector<double> stalls;
    std::vector<double> toLastRow;
    for (int i = 0; i < allRuns; ++i) {
        QElapsedTimer t;
        t.start();
        double stall = 0;
        ReloadToEnd(list, &stall);
        toLastRow.push_back(double(t.nsecsElapsed()) / 1e6);
        stalls.push_back(std::max(stall, Drain()));
    }
    const Times allList = Percentiles(toLastRow);
    int allRows = 0;
    const Times allLib = Measure(
        allRuns,
        [&] {
            allRows = BareReload(app.m_db, bare, QStringLiteral("1900-01-01"),
                                 QStringLiteral("2999-12-31"), project);
        },
        [&] { bare.ClearRange(1, 1, 9, bare.GetMaxRows()); });
    Print("all time of one project, to the last row", allList, allLib);
    RowWithin(QStringLiteral("record list: all time of one project, longest hold of the window"),
              Percentiles(loadStalls), nullptr, 100, list.RowCount() == allRows);
    RowWithin(QStringLiteral("record list: reload the all-time list of one project, longest hold"),
              Percentiles(stalls), nullptr, 100, list.RowCount() == allRows);
    std::printf("  check: %d rows listed (plain SQL %d), total %s\n", list.RowCount(), allRows,
                qPrintable(list.SummaryText(3)));

    // A click on a row of the long list moves the highlight; it must not repaint every row.
    int clicked = 0;
    const Times click = Measure(20,
                                [&] {
                                    clicked = clicked % 1000 + 1;
                                    emit list.Grid()->Click(3, clicked);
                                },
                                {});
    RowWithin(QStringLiteral("record list: click a row of the long list"), click, nullptr, 100);
    return 0;
}
