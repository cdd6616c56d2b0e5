// Times the record list on the ten-year shop book: reloading one month (query, total and grid
// fill) and the whole history of one project, each against the library queries plus a bare
// fill of a grid with the same texts. Only the work itself is timed. A long list fills in
// steps between events; its reload is timed to the last row, and the longest time the window
// could not answer (the first step, or any later one) is reported too.
//
//   bench_recordlist [folder [scale]]
//
// A folder that already holds a generated book (data.info) is reused.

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

#include "BenchPageHost.h"

using namespace bench;

namespace {

// The library's part of a reload: the list query read to its end, the total, and the same
// texts written into a plain grid.
void BareReload(CppSQLite3DB& db, CSpreadGrid& grid, const QString& from, const QString& to,
                const QString& project) {
    CSaleBill bill;
    CppSQLite3Query q = bill.QueryIncomeList(db, from, to, project, QString());
    int row = 0;
    while (!q.eof()) {
        ++row;
        if (row > grid.GetMaxRows()) grid.SetMaxRows(row * 2);
        grid.SetCellText(2, row, QString::number(row));
        grid.SetCellText(3, row, q.getStringField(QStringLiteral("incomeDate")));
        grid.SetCellText(4, row, q.getStringField(QStringLiteral("project")));
        grid.SetCellText(5, row, q.getStringField(QStringLiteral("money")));
        grid.SetCellText(6, row, q.getStringField(QStringLiteral("customer")));
        grid.SetCellText(9, row, q.getStringField(QStringLiteral("id")));
        q.nextRow();
    }
    q.finalize();
    bill.queryTotalMoney(db, from, to, project, QString(), 1);
}

// A reload as the user waits for it: LoadList, then the events until the last row is in.
// stall gets the longest single stretch the event loop was kept from running.
void ReloadToEnd(CRecordListDlg& list, double* stall) {
    QElapsedTimer t;
    t.start();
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const double scale = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1.0;
    QDir().mkpath(folder);
    const bool reuse = QFileInfo::exists(folder + "/data.info");
    CAppDatabase app(folder + QLatin1Char('/'));
    QString err;
    if (!app.OpenDatabase(&err) || !app.CreateTable(&err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    const BookPlan plan = BookPlan().Scaled(scale, 20);
    CBookGenerator gen(plan);
    if (!reuse) {
        QElapsedTimer t;
        t.start();
        gen.Build(app.m_db);
        std::printf("book built in %.1f s\n", t.elapsed() / 1000.0);
    }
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
    const Times monthList = Measure(50, [&] { ReloadToEnd(list, nullptr); }, {});
    const Times monthLib = Measure(
        50, [&] { BareReload(app.m_db, bare, from, last, QString()); },
        [&] { bare.ClearRange(1, 1, 9, bare.GetMaxRows()); });
    Print("reload a month", monthList, monthLib);
    std::printf("  check: %d rows listed, total %s\n", list.RowCount(),
                qPrintable(list.SummaryText(3)));

    list.OnFilterPicked(QStringLiteral("project"), project);
    list.OnDateRange(QStringLiteral("1900-01-01"), QStringLiteral("2999-12-31"));
    std::vector<double> stalls;
    const Times allList = Measure(5,
                                  [&] {
                                      double stall = 0;
                                      ReloadToEnd(list, &stall);
                                      stalls.push_back(stall);
                                  },
                                  {});
    const Times allLib = Measure(
        5,
        [&] {
            BareReload(app.m_db, bare, QStringLiteral("1900-01-01"), QStringLiteral("2999-12-31"),
                       project);
        },
        [&] { bare.ClearRange(1, 1, 9, bare.GetMaxRows()); });
    Print("all time of one project", allList, allLib);
    std::sort(stalls.begin(), stalls.end());
    std::printf("  longest stall of the window while filling: p50 %.3f ms, max %.3f ms\n",
                stalls[stalls.size() / 2], stalls.back());
    std::printf("  check: %d rows listed, total %s\n", list.RowCount(),
                qPrintable(list.SummaryText(3)));

    // A click on a row of the long list moves the highlight; it must not repaint every row.
    int clicked = 0;
    const Times click = Measure(20,
                                [&] {
                                    clicked = clicked % 1000 + 1;
                                    emit list.Grid()->Click(3, clicked);
                                },
                                {});
    std::printf("%-36s p50 %8.3f p95 %8.3f ms\n", "click a row of the long list", click.p50,
                click.p95);
    return 0;
}
