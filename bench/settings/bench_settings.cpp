// Times the product page of the settings centre with 20,000 products and the import of
// 20,000 products from an .xlsx file, each against what it cannot do without:
//   - opening the page (made, refreshed and painted, as the settings centre shows it, with one
//     turn of the event loop) and a search by pinyin initials, against the product list read
//     with plain SQL plus a bare fill of a grid with the same cells for every row (so the
//     reference fills a widget too); a long list fills in steps between events after its first
//     screen, so the longest time the window cannot answer from the open to the last row is a
//     goal of its own;
//   - the suggestions shown while typing the initials, against the library's name query;
//   - the import, against reading every cell of the file plus plain inserts of the same rows
//     (statements prepared once) in one transaction; both must leave the same rows.
// Only the work itself is timed; the checks run outside. One BENCHROW line per goal.
//
//   bench_settings [products [runs [page|import]]]

#include <QApplication>
#include <QDir>
#include <QSet>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "CAppDatabase.h"
#include "CBookGenerator.h"
#include "CFlatEdit.h"
#include "CProductBLL.h"
#include "CProductInfoDlg.h"
#include "CSheetImport.h"
#include "CSheetReader.h"
#include "CSheetWriter.h"
#include "CSpreadGrid.h"
#include "CSuggestListDlg.h"
#include "CSysBLL.h"
#include "CppSQLite3Statement.h"
#include "CppSQLite3Transaction.h"

#include "BenchPageHost.h"

using namespace bench;

namespace {

// A fresh program folder with the program's schema and seed rows.
std::unique_ptr<CAppDatabase> FreshBook(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    auto app = std::make_unique<CAppDatabase>(folder + QLatin1Char('/'));
    QString err;
    if (!app->OpenDatabase(&err) || !app->CreateTable(&err)) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return nullptr;
    }
    return app;
}

bool WriteFixture(const QString& path, const std::vector<CBookGenerator::Product>& products) {
    CSheetWriter sheet;
    const QStringList header = CSheetImport::Header(CSheetImport::Products).split(u',');
    for (int c = 0; c < header.size(); ++c) sheet.SetText(1, c + 1, header[c]);
    int row = 2;
    for (const auto& p : products) {
        sheet.SetText(row, 1, p.name);
        sheet.SetText(row, 2, p.code);
        sheet.SetText(row, 3, p.unit);
        sheet.SetNumber(row, 4, double(row % 97));
        sheet.SetNumber(row, 5, p.inPrice);
        sheet.SetNumber(row, 6, p.outPrice);
        ++row;
    }
    if (!sheet.Save(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(sheet.ErrorText()));
        return false;
    }
    return true;
}

// The product list in plain SQL: the products not deleted whose name, barcode or initials hold
// the filter, in the library's order, every field the page shows read by its column (barcode,
// name, unit, stock, purchase price, sale price, deleted flag, id).
QList<QStringList> QueryRows(CppSQLite3DB& db, const QString& filter) {
    QList<QStringList> rows;
    CppSQLite3Statement st = db.compileStatement(QStringLiteral(
        "select productCode,productName,unit,curStock,inPrice,outPrice,isDelete,id from Product "
        "where (productName like ?1 or productCode like ?1 or searchCode like ?1) and isDelete "
        "<> 1 order by searchCode,productName;"));
    st.bind(1, QStringLiteral("%") + filter + QStringLiteral("%"));
    CppSQLite3Query q = st.execQuery();
    for (; !q.eof(); q.nextRow()) {
        QStringList f;
        for (int c = 0; c < 8; ++c) f << q.getStringField(c);
        rows.append(f);
    }
    q.finalize();
    return rows;
}

// The ids of rows, in order, and the same of the page's rows (id is the eighth field of both).
QStringList Ids(const QList<QStringList>& rows) {
    QStringList ids;
    for (const QStringList& f : rows) ids << f.value(7);
    return ids;
}
QStringList Ids(const QStringList& rowTexts) {
    QStringList ids;
    for (const QString& t : rowTexts) ids << t.section(u'~', 7, 7);
    return ids;
}

// What an import leaves in the book: its products, their opening rows and the units, figures
// to six places (a plain insert may store 52.699999999999996 where the library writes 52.7).
QString Digest(CppSQLite3DB& db) {
    QString text;
    for (const char* sql :
         {"select productName,productCode,unit,searchCode,printf('%.6f',curStock),"
          "printf('%.6f',inPrice),printf('%.6f',outPrice),isDelete,remark from Product order by "
          "productName;",
          "select BillType,BillDate,ProductName,ProductCode,SearchCode,UnitName,"
          "printf('%.6f',LastCount),printf('%.6f',LastPrice),printf('%.6f',LastAmount),IsSystem,"
          "IsVirtual,IsCale,CreateDate,SortID from Stocks order by ProductName;",
          "select unitName,searchCode from Unit order by unitName;"})
        for (CppSQLite3Query q = db.execQuery(QString::fromLatin1(sql)); !q.eof(); q.nextRow()) {
            for (int c = 0; c < q.numFields(); ++c) text += q.fieldValue(c) + u'|';
            text += u'\n';
        }
    return text;
}

// The plain way of the import: every cell of the file read, then the same rows written with
// statements prepared once, in one transaction. The search codes are worked out once a name.
void PlainImport(CppSQLite3DB& db, const QString& xlsx) {
    CSheetReader sheet;
    sheet.Open(xlsx);
    std::vector<QStringList> rows;
    for (int r = sheet.FirstRow() + 1; r <= sheet.RowCount(); ++r) {
        QStringList f;
        for (int c = 0; c < 6; ++c) f << sheet.CellText(r, sheet.FirstColumn() + c);
        rows.push_back(f);
    }
    auto searchCode = [](const QString& text) {
        QString code;
        CSysBLL().GetFirstPY(text, code);
        return code;
    };
    CppSQLite3Transaction tx(db);
    QSet<QString> units;
    for (CppSQLite3Query q = db.execQuery(QStringLiteral("select unitName from Unit;")); !q.eof();
         q.nextRow())
        units.insert(q.getStringField(0));
    CppSQLite3Statement addUnit =
        db.compileStatement(QStringLiteral("insert into Unit(unitName,searchCode,createDate) "
                                           "values(?,?,datetime('now','localtime'));"));
    CppSQLite3Statement addProduct = db.compileStatement(QStringLiteral(
        "insert into Product(productName,productCode,unit,searchCode,curStock,inPrice,outPrice,"
        "isDelete,createDate,remark) values(?,?,?,?,?,?,?,0,datetime('now','localtime'),'');"));
    CppSQLite3Statement addOpening = db.compileStatement(QStringLiteral(
        "insert into Stocks(BillType,BillDate,ProductName,ProductCode,SearchCode,UnitName,"
        "LastCount,LastPrice,LastAmount,IsSystem,IsVirtual,IsCale,CreateDate,LastUpdateDate,"
        "SortID) values('期初','1970-01-01',?,?,?,?,?,?,?,1,0,1,'1970-01-01',"
        "strftime('%Y-%m-%d %H:%M:%S','now','localtime'),1);"));
    for (const QStringList& f : rows) {
        const QString code = searchCode(f[0]);
        const double count = f[3].toDouble(), inPrice = f[4].toDouble();
        if (!f[2].isEmpty() && !units.contains(f[2])) {
            addUnit.bind(1, f[2]);
            addUnit.bind(2, searchCode(f[2]));
            addUnit.execDML();
            units.insert(f[2]);
        }
        addProduct.bind(1, f[0]);
        addProduct.bind(2, f[1]);
        addProduct.bind(3, f[2]);
        addProduct.bind(4, code);
        addProduct.bind(5, count);
        addProduct.bind(6, inPrice);
        addProduct.bind(7, f[5].toDouble());
        addProduct.execDML();
        addOpening.bind(1, f[0]);
        addOpening.bind(2, f[1]);
        addOpening.bind(3, code);
        addOpening.bind(4, f[2]);
        addOpening.bind(5, count);
        addOpening.bind(6, inPrice);
        addOpening.bind(7, count * inPrice);
        addOpening.execDML();
    }
    tx.commit();
}

// The same cells as the page's grid, written into a plain grid of that many rows, painted.
void BareFill(CSpreadGrid* grid, const QList<QStringList>& rows) {
    grid->SetMaxCols(12);
    grid->SetMaxRows(int(rows.size()));
    int r = 1;
    for (const QStringList& f : rows) {
        grid->SetCellText(1, r, QStringLiteral("0"));
        grid->SetCellText(2, r, QString::number(r));
        for (int i = 0; i < 8; ++i) grid->SetCellText(3 + i + (i >= 6 ? 2 : 0), r, f[i]);
        ++r;
    }
    QApplication::processEvents();
    grid->viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : kRuns;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir temp;
    BookPlan plan;
    plan.products = count;
    CBookGenerator gen(plan);
    const auto& products = gen.Catalogue();
    const QString xlsx = temp.path() + QStringLiteral("/products.xlsx");
    if (!WriteFixture(xlsx, products)) return 1;
    std::printf("fixture: %d products in %s\n", int(products.size()), qPrintable(xlsx));

    std::unique_ptr<CAppDatabase> book;
    if (only != QLatin1String("page")) {
        // ---- Import into an empty book.
        int added = 0;
        const Times importPage = Measure(
            runs,
            [&] {
                const CSheetImport::Result r =
                    CSheetImport::Run(book->m_db, xlsx, CSheetImport::Products);
                added = r.added;
            },
            [&] {
                book.reset();
                book = FreshBook(temp.path() + QStringLiteral("/import"));
            });
        std::printf("  check: %d added, %d products stored\n", added,
                    book->m_db.execScalar("select count(*) from Product"));
        const QString imported = Digest(book->m_db);
        const Times importLib = Measure(
            runs, [&] { PlainImport(book->m_db, xlsx); },
            [&] {
                book.reset();
                book = FreshBook(temp.path() + QStringLiteral("/library"));
            });
        const bool same = Digest(book->m_db) == imported;
        RowRatio(QStringLiteral("import of %1 products (.xlsx)").arg(count), importPage, importLib,
                 2.0, same, QStringLiteral("reader + plain prepared inserts"));
    }
    if (only == QLatin1String("import")) return 0;

    // ---- The product page on the imported book.
    book = FreshBook(temp.path() + QStringLiteral("/page"));
    CSheetImport::Run(book->m_db, xlsx, CSheetImport::Products);
    BenchHost host(*book);
    QWidget window;
    window.resize(900, 600);
    window.show();
    QApplication::processEvents();
    const QRect area(0, 0, 880, 560);
    const int pageRuns = runs * 4;

    std::unique_ptr<CProductInfoDlg> page;
    const Times openPage = Measure(
        pageRuns,
        [&] {
            page = std::make_unique<CProductInfoDlg>(&window);
            page->setGeometry(area);
            page->Refresh();
            page->show();
            QApplication::processEvents();
            page->repaint();
        },
        [&] {
            page.reset();
            QApplication::processEvents();
        });
    while (page->IsFilling()) QApplication::processEvents();
    std::printf("  check: the page lists %d products\n", page->RowCount());
    std::unique_ptr<CSpreadGrid> grid;
    auto freshGrid = [&] {
        grid = std::make_unique<CSpreadGrid>(&window);
        grid->setGeometry(0, 112, 879, 448);
        grid->show();
        QApplication::processEvents();
    };
    QList<QStringList> referenceRows;
    const Times openLib = Measure(
        pageRuns,
        [&] {
            referenceRows = QueryRows(book->m_db, QString());
            BareFill(grid.get(), referenceRows);
        },
        freshGrid);
    grid.reset();
    const bool openSame = Ids(page->Rows()) == Ids(referenceRows);
    std::printf("  check: the page shows the reference's rows in its order: %s\n",
                openSame ? "yes" : "NO");
    RowWithin(QStringLiteral("open the product page (%1 products)").arg(count), openPage, &openLib,
              100, openSame);

    // From the open to the last row: the longest single stretch the event loop was kept from
    // running (the open itself or any step after it), and the time to the last row.
    std::vector<double> holds, toLastRow;
    for (int i = 0; i < pageRuns; ++i) {
        page.reset();
        QApplication::processEvents();
        QElapsedTimer all;
        all.start();
        page = std::make_unique<CProductInfoDlg>(&window);
        page->setGeometry(area);
        page->Refresh();
        page->show();
        page->repaint();
        double longest = double(all.nsecsElapsed()) / 1e6;
        while (page->IsFilling()) {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents();
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        }
        toLastRow.push_back(double(all.nsecsElapsed()) / 1e6);
        holds.push_back(longest);
    }
    std::printf("  check: the page lists %d products, its title counts %d\n", page->RowCount(),
                page->ListedRows());
    Print("open the product page, to the last row", Percentiles(toLastRow), openLib);
    RowWithin(QStringLiteral("open the product page (%1 products), longest hold until the last row")
                  .arg(count),
              Percentiles(holds), nullptr, 100);

    // A search by the pinyin initials of 矿泉水 after the whole list was shown: until the list
    // is painted, and until the use of the search is counted as well.
    const QString initials = QStringLiteral("kqs");
    const Times searchPage = Measure(
        pageRuns,
        [&] {
            page->Search();
            page->repaint();
        },
        [&] {
            QApplication::processEvents();
            page->SearchEdit()->setText(initials);
        });
    QApplication::processEvents();
    while (page->IsFilling()) QApplication::processEvents();
    std::printf("  check: the search lists %d products\n", page->RowCount());
    const Times searchCounted = Measure(
        pageRuns,
        [&] {
            page->Search();
            page->repaint();
            QApplication::processEvents();
        },
        [&] { page->SearchEdit()->setText(initials); });
    const Times searchLib = Measure(
        pageRuns,
        [&] {
            referenceRows = QueryRows(book->m_db, initials);
            BareFill(grid.get(), referenceRows);
        },
        freshGrid);
    grid.reset();
    bool searchSame = false;
    {
        // The page orders a search's rows by where the text stands; the rows are the same.
        QStringList ours = Ids(page->Rows()), theirs = Ids(referenceRows);
        ours.sort();
        theirs.sort();
        searchSame = ours == theirs;
        std::printf("  check: the search shows the reference's rows: %s\n",
                    searchSame ? "yes" : "NO");
    }
    RowWithin(QStringLiteral("product page: search by pinyin initials"), searchPage, &searchLib,
              100, searchSame);
    RowWithin(QStringLiteral("product page: the same, the use counted"), searchCounted, &searchLib,
              100, searchSame);

    // The suggestions while the initials are typed.
    // The reference: the names the list offers, as one plain statement prepared once.
    CppSQLite3Statement suggest = book->m_db.compileStatement(QStringLiteral(
        "select productName,id from Product where (productName like ?1 or productCode like ?1 "
        "or searchCode like ?1) and isDelete<>1 order by searchCode,productName;"));
    QStringList plainNames;
    const auto suggestPlain = [&] {
        plainNames.clear();
        suggest.bind(1, QStringLiteral("%") + initials + QStringLiteral("%"));
        CppSQLite3Query q = suggest.execQuery();
        for (; !q.eof(); q.nextRow()) plainNames << q.getStringField(0);
        q.finalize();
        suggest.reset();
    };
    const TimesPair suggestions = MeasurePair(
        pageRuns,
        [&] {
            page->ShowSuggestions(false);
            QApplication::processEvents();
        },
        suggestPlain,
        [&] {
            if (page->SuggestList()) page->SuggestList()->hide();
            page->SearchEdit()->setText(initials);
        });
    const Times &suggestPage = suggestions.ours, &suggestLib = suggestions.reference;
    bool suggestSame = false;
    {
        QString err;
        QStringList names;
        CppSQLite3Query q = CProductBLL().QueryProductName(book->m_db, initials, err);
        for (; !q.eof(); q.nextRow()) names << q.getStringField("productName");
        suggestSame = names == plainNames && !names.isEmpty();
        std::printf("  check: the library suggests the reference's %lld names in its order: %s\n",
                    qlonglong(plainNames.size()), suggestSame ? "yes" : "NO");
    }
    RowWithin(QStringLiteral("product page: suggestions for the initials"), suggestPage,
              &suggestLib, 100, suggestSame);
    page.reset();
    return 0;
}
