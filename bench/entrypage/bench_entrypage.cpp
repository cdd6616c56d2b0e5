// Times the record-entry page on the ten-year shop book against plain SQL doing the same reads
// and writes: opening the income page, saving one entry with five product rows, and a barcode
// look-up among the book's products. The two sides take turns run by run. Only the work
// itself is timed; every check runs outside.
//
//   bench_entrypage [folder [scale]]
//
// A folder that already holds a generated book (data.info) is reused; the saves go to a copy
// of it (folder/scratch/). One BENCHROW line per goal.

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
#include "CRecordEntryDlg.h"
#include "CSaleBill.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "IPageHost.h"

#include "BenchBook.h"
#include "BenchPageHost.h"

using namespace bench;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir temp;
    const QString folder = BookFolder(argc, argv, temp);
    const BookPlan plan = BookPlan().Scaled(BookScale(argc, argv));
    if (!OpenBook(folder, plan)) return 1;
    // The saves go to a copy, so the book stays as it was built for the other benchmarks.
    const std::unique_ptr<CAppDatabase> copy = OpenScratchCopy(folder);
    if (!copy) return 1;
    CAppDatabase& app = *copy;
    CBookGenerator gen(plan);
    CSysBLL().UpdateSysSetting(app.m_db, QStringLiteral("testIncProduct"), QStringLiteral("1"));
    std::printf("book: %d entries, %d product rows, %d products\n",
                app.m_db.execScalar("select (select count(*) from Income)+(select count(*) from "
                                    "Payout)"),
                app.m_db.execScalar("select (select count(*) from IncomeDetail)+(select count(*) "
                                    "from PayoutDetail)"),
                app.m_db.execScalar("select count(*) from Product"));
    BenchHost host(app);
    const auto& products = gen.Catalogue();
    const int runs = 200;

    // Opening the income page: made and shown, as the main window does at the first selection;
    // the reference reads the two settings the page reads, as plain statements.
    CppSQLite3Statement funcStatus = app.m_db.compileStatement(
        QStringLiteral("select * from FuncStatus where funcName='收入商品明细';"));
    CppSQLite3Statement setting = app.m_db.compileStatement(
        QStringLiteral("select SettingVal from SysSetting where SettingType='testIncProduct';"));
    const auto readOnce = [](CppSQLite3Statement& st) {
        CppSQLite3Query q = st.execQuery();
        if (!q.eof()) q.fieldValue(0);
        q.finalize();
        st.reset();
    };
    const TimesPair open = MeasurePair(
        50,
        [] {
            CRecordEntryDlg page(QStringLiteral("收入"));
            page.OnPageShown();
        },
        [&] {
            readOnce(funcStatus);
            readOnce(setting);
        });
    RowWithin(QStringLiteral("open the income page"), open.ours, &open.reference, 100);

    // Saving one entry with five rows of known products.
    CRecordEntryDlg page(QStringLiteral("收入"));
    page.resize(850, 520);
    CSpreadGrid* grid = page.DetailGrid();
    int n = 0;
    auto fiveRows = [&](int base) {
        std::vector<BillDetailRow> rows;
        for (int i = 0; i < 5; ++i) {
            const auto& p = products[(base * 5 + i) % products.size()];
            rows.push_back({p.code, p.name, p.unit, "2.00", QString::number(p.outPrice, 'f', 2),
                            QString::number(2 * p.outPrice, 'f', 2), QString()});
        }
        return rows;
    };
    // The reference: the same rows into the same tables with statements prepared once.
    PlainSave plainSave(app.m_db);
    std::vector<BillDetailRow> plainRows;
    const auto fillPage = [&] {
        const auto rows = fiveRows(++n);
        for (int i = 0; i < 5; ++i) {
            grid->SetCellText(CRecordEntryDlg::ColCode, i + 1, rows[i].productCode);
            grid->SetCellText(CRecordEntryDlg::ColName, i + 1, rows[i].productName);
            grid->SetCellText(CRecordEntryDlg::ColUnit, i + 1, rows[i].unit);
            grid->SetCellText(CRecordEntryDlg::ColQuantity, i + 1, rows[i].quantity);
            grid->SetCellText(CRecordEntryDlg::ColPrice, i + 1, rows[i].price);
            grid->SetCellText(CRecordEntryDlg::ColMoney, i + 1, rows[i].money);
        }
        page.RecalcTotals();
    };
    const TimesPair save = MeasurePair(
        runs, [&] { page.OnSaveEntry(0); },
        [&] {
            plainSave.Save(QStringLiteral("PLAIN_%1").arg(n), QStringLiteral("2024-12-31"), 10.0,
                           plainRows);
        },
        fillPage, [&] { plainRows = fiveRows(++n); });
    const Times& savePage = save.ours;
    const Times& saveLib = save.reference;
    // Checked after the timing: the page's last saved entry has its five rows, as the
    // reference's have.
    const int lastId = app.m_db.execScalar(
        "select max(id) from Income where billCode is null or billCode not like 'PLAIN_%'");
    const int lastRows = app.m_db.execScalar(
        QStringLiteral("select count(*) from IncomeDetail where incomeID=%1").arg(lastId));
    std::printf("  check: the page's last entry has %d detail rows\n", lastRows);
    RowWithin(QStringLiteral("income page: save an entry with 5 product rows"), savePage, &saveLib,
              100, lastRows == 5);

    // A barcode look-up in row 1 among the products.
    int k = 0;
    CppSQLite3Statement byCode = app.m_db.compileStatement(QStringLiteral(
        "select productName,productCode,unit,curStock,inPrice,outPrice from Product where "
        "productCode=? and isDelete<>1;"));
    const TimesPair code = MeasurePair(
        runs, [&] { page.LookupProductByCode(); },
        [&] {
            byCode.bind(1, products[(k++ * 7919) % products.size()].code);
            CppSQLite3Query q = byCode.execQuery();
            for (; !q.eof(); q.nextRow())
                for (int c = 0; c < q.numFields(); ++c) q.fieldValue(c);
            q.finalize();
            byCode.reset();
        },
        [&] {
            page.OnClearRows();
            grid->SetActiveCell(CRecordEntryDlg::ColCode, 1);
            grid->SetCellText(CRecordEntryDlg::ColCode, 1,
                              products[(k++ * 7919) % products.size()].code);
        });
    std::printf("  check: the look-up filled the name \"%s\"\n",
                qPrintable(grid->GetCellData(CRecordEntryDlg::ColName, 1)));
    RowWithin(QStringLiteral("income page: barcode look-up"), code.ours, &code.reference, 100,
              !grid->GetCellData(CRecordEntryDlg::ColName, 1).isEmpty());
    QDir(folder + QStringLiteral("scratch")).removeRecursively();
    return 0;
}
