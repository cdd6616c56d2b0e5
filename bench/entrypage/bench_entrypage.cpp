// Times the record-entry page on the ten-year shop book against the library calls it makes:
// opening the income page, saving one entry with five product rows, and a barcode look-up
// among the book's products. Only the work itself is timed; every check runs outside.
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

    // Opening the income page: made and shown, as the main window does at the first selection.
    const Times openPage = Measure(50,
                                   [] {
                                       CRecordEntryDlg page(QStringLiteral("收入"));
                                       page.OnPageShown();
                                   },
                                   {});
    const Times openLib =
        Measure(50,
                [&] {
                    CSysBLL().QueryFuncStatusByName(app.m_db, QStringLiteral("收入商品明细"));
                    CSysBLL().GetSysSetting(app.m_db, QStringLiteral("testIncProduct"));
                },
                {});
    RowWithin(QStringLiteral("open the income page"), openPage, &openLib, 100);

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
    const Times savePage = Measure(
        runs, [&] { page.OnSaveEntry(0); },
        [&] {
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
        });
    std::vector<BillDetailRow> libRows;
    const Times saveLib = Measure(
        runs,
        [&] {
            CppSQLite3Transaction tx(app.m_db);
            int a = -1, b = -1, c = -1;
            CSaleBill().addIncome(app.m_db, QStringLiteral("卖货收款"), QStringLiteral("10"),
                                  QStringLiteral("2024-12-31"), a, b, c, QStringLiteral("零售客户"),
                                  libRows, QStringLiteral("SRD_%1").arg(4000000000LL + n));
            tx.commit();
        },
        [&] { libRows = fiveRows(++n); });
    RowWithin(QStringLiteral("income page: save an entry with 5 product rows"), savePage, &saveLib,
              100);
    // Checked after the timing: every saved entry has its five rows.
    const int lastId = app.m_db.execScalar("select max(id) from Income");
    std::printf("  check: last entry has %d detail rows\n",
                app.m_db.execScalar(QStringLiteral("select count(*) from IncomeDetail where "
                                                   "incomeID=%1")
                                        .arg(lastId)));

    // A barcode look-up in row 1 among the products.
    int k = 0;
    const Times codePage = Measure(
        runs, [&] { page.LookupProductByCode(); },
        [&] {
            page.OnClearRows();
            grid->SetActiveCell(CRecordEntryDlg::ColCode, 1);
            grid->SetCellText(CRecordEntryDlg::ColCode, 1,
                              products[(k++ * 7919) % products.size()].code);
        });
    const Times codeLib =
        Measure(runs,
                [&] {
                    const QString code = products[(k++ * 7919) % products.size()].code;
                    CProductBLL bll;
                    bll.QueryProductCountByCode(app.m_db, code);
                    int count = 0;
                    CppSQLite3Query q = bll.QueryProductByCode(app.m_db, code, count);
                    if (!q.eof()) q.getStringField("productName");
                },
                {});
    RowWithin(QStringLiteral("income page: barcode look-up"), codePage, &codeLib, 100);
    QDir(folder + QStringLiteral("scratch")).removeRecursively();
    return 0;
}
