// The product purchase and sale statistics of the statistics page and the movements of one
// product, driven as a user would on a small fixed book: the table of a period with its totals,
// the product filter, the details with their header filters and step buttons, the exports read
// back, a list longer than a screen written in steps.

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

#include "CBaseDataPickerDlg.h"
#include "CGridUtil.h"
#include "CImageTextBtn.h"
#include "CProductBLL.h"
#include "CReportDlg.h"
#include "CSaleBill.h"
#include "CSelectListCtrl.h"
#include "CSheetExport.h"
#include "CSheetReader.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinImageCache.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CStockDetailDlg.h"
#include "CStockStatDlg.h"
#include "CppSQLite3DB.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "UiWait.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Text typed through the input method, as Chinese is typed.
void Compose(QWidget* w, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

struct Line {
    const char* product;
    const char* code;
    double quantity, price;
};

// The page as the product tab shows it, over the small fixed book of March 2024.
class StockPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(LinkGeneratedSkin());
        CSkinImageCache::ReleaseInstance();
    }
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        host.SetDecimals(2, 2);
        host.Window()->resize(850, 600);
    }
    void TearDown() override { SetExportFileOpener({}); }

    CppSQLite3DB& db() { return host.BusinessDatabase(); }

    // An entry with its product rows and their movements, as the entry pages save one.
    void Entry(bool income, const char* date, const char* customer,
               std::initializer_list<Line> lines) {
        CProductBLL product;
        CSaleBill bill;
        const QString table = income ? "Income" : "Payout";
        db().execDML(QString("insert into %1(project,money,%2,customer,createDate,billCode) "
                             "values('%3',0,'%4','%5',dateTime('now','localtime'),'%6');")
                         .arg(table, income ? "incomeDate" : "payoutDate",
                              income ? "卖货收款" : "进货支出", date, QString::fromUtf8(customer),
                              QString(income ? "SRD_%1" : "ZCD_%1").arg(++m_nBill + 1700000000)));
        const int id = db().execScalar(QString(" SELECT  MAX(id) FROM  %1 ;").arg(table));
        for (const Line& l : lines) {
            const QString name = QString::fromUtf8(l.product);
            product.addProduct(db(), name, l.code, l.quantity, income ? 0 : l.price,
                               income ? l.price : 0, "瓶", "", income ? 1 : 2, 0, 1);
            if (income)
                bill.addIncomeDetail(db(), id, name, l.code, "瓶", l.quantity, l.price,
                                     l.quantity * l.price, "");
            else
                bill.addPayoutDetail(db(), id, name, l.code, "瓶", l.quantity, l.price,
                                     l.quantity * l.price, "");
        }
        if (income)
            bill.AddStockOut(db(), id);
        else
            bill.AddStockIn(db(), id);
    }
    void FillBook() {
        // A product with nothing but its opening stock.
        CProductBLL().addProduct(db(), "芬达", "0690009", 0, 2, 3, "瓶", "", 3, 5, 0);
        Entry(false, "2024-03-01", "批发部",
              {{"可乐", "0690001", 10, 1}, {"雪碧", "0690002", 5, 1.2}});
        Entry(true, "2024-03-02", "张三", {{"可乐", "0690001", 3, 2}});
        Entry(true, "2024-03-05", "李四", {{"可乐", "0690001", 2, 2.5}, {"茶_1", "", 1, 4}});
        Entry(true, "2024-03-06", "张三", {{"可乐", "0690001", 1, 2}});
        Entry(true, "2024-04-01", "张三", {{"雪碧", "0690002", 1, 3}, {"茶A1", "", 2, 4}});
    }
    void MakePage() {
        page = new CReportDlg(host.Window());
        page->setGeometry(6, 77, 838, 517);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        page->OnPageShown(true, QString());
        QTest::mouseClick(page->TabButton(1), Qt::LeftButton);
        stat = page->findChild<CStockStatDlg*>();
        detail = page->findChild<CStockDetailDlg*>();
        ASSERT_TRUE(stat && detail);
        ASSERT_SOON(stat->isVisible());
    }
    void Period(const char* from, const char* to) {
        page->OnDateRange(2, QStringLiteral("%1~%2").arg(from, to));
    }
    // The list as the user reads it: barcode, name, unit and the four figures of each row.
    QList<QStringList> Table(CSpreadGrid* grid, int rows, int columns) {
        QList<QStringList> table;
        for (int r = 1; r <= rows; ++r) {
            QStringList row;
            for (int c = 1; c <= columns; ++c) row << grid->GetCellData(c, r);
            table << row;
        }
        return table;
    }
    QStringList Totals(CSpreadGrid* totals, std::initializer_list<int> columns) {
        QStringList row;
        for (int c : columns) row << totals->GetCellData(c, 1);
        return row;
    }
    void ClickCell(CSpreadGrid* grid, int col, int row) {
        QRect cell;
        ASSERT_TRUE(grid->GetCellRect(col, row, &cell));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          cell.center() - grid->viewport()->geometry().topLeft());
    }
    int RowOf(const QString& name) {
        for (int r = 1; r <= stat->RowCount(); ++r)
            if (stat->Grid()->GetCellData(CStockStatDlg::ColName, r) == name) return r;
        return -1;
    }
    void OpenDetails(const QString& name) {
        const int row = RowOf(name);
        ASSERT_GT(row, 0) << name.toStdString();
        ClickCell(stat->Grid(), CStockStatDlg::ColDetails, row);
        ASSERT_SOON(detail->isVisible() && !page->IsSliding() && detail->geometry().left() < 10);
    }
    // Picks a row of a header list opened by its arrow.
    void PickFromList(CSkinBtn* arrow, CBaseDataPickerDlg* (CStockDetailDlg::*list)() const,
                      const QString& text) {
        QTest::mouseClick(arrow, Qt::LeftButton);
        CBaseDataPickerDlg* picker = (detail->*list)();
        ASSERT_TRUE(picker);
        ASSERT_SOON(picker->isVisible());
        const int row = int(picker->RowTexts().indexOf(text));
        ASSERT_GE(row, 0) << text.toStdString();
        QListWidget* rows = picker->List();
        const QRect r = rows->visualItemRect(rows->item(row));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_SOON(!picker->isVisible());
    }
    // Exports through the save dialog into the test folder; the path written.
    QString ExportTo(QPushButton* button, const QString& name) {
        SetExportFileOpener([](const QString&) { return true; });
        const QString path = TestProgramFolder() + name;
        QFile::remove(path);
        {
            const ModalWait dialog = WhenModal<QFileDialog>([path](QFileDialog* d) {
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(edit);
                offered = edit->text();
                edit->setText(path);
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
            });
            QTest::mouseClick(button, Qt::LeftButton);
        }
        return path;
    }
    // "n" for a number cell, "s" for a text cell, "" for none.
    static QString CellType(const QString& path, const QString& ref) {
        QProcess unzip;
        unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
        unzip.waitForFinished();
        const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
        const auto m =
            QRegularExpression(QStringLiteral("<c r=\"%1\"([^>]*)>").arg(ref)).match(xml);
        if (!m.hasMatch() || m.captured(1).endsWith(u'/')) return QString();
        const QString attrs = m.captured(1);
        return attrs.contains("t=\"s\"") || attrs.contains("t=\"str\"") ||
                       attrs.contains("t=\"inlineStr\"")
                   ? "s"
                   : "n";
    }

    TestPageHost host;
    CReportDlg* page = nullptr;
    CStockStatDlg* stat = nullptr;
    CStockDetailDlg* detail = nullptr;
    int m_nBill = 0;
    static inline QString offered;
};

}  // namespace

TEST_F(StockPage, PurchasesAndSalesOfAPeriodWithTotals) {
    FillBook();
    MakePage();
    Period("2024-03-01", "2024-03-31");
    EXPECT_EQ(stat->FromDate(), "2024-03-01");
    ASSERT_EQ(stat->RowCount(), 3);
    // Barcode, name, unit, bought, amount bought, sold, amount sold (the query's name order).
    const QList<QStringList> expected = {
        {"0690001", "可乐", "瓶", "10.00", "10.00", "6.00", "13.00"},
        {"", "茶_1", "瓶", "0.00", "0.00", "1.00", "4.00"},
        {"0690002", "雪碧", "瓶", "5.00", "6.00", "0.00", "0.00"},
    };
    QList<QStringList> table = Table(stat->Grid(), 3, 7);
    std::sort(table.begin(), table.end());
    QList<QStringList> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(table, sorted);
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"15.00", "16.00", "7.00", "17.00"}));
    EXPECT_EQ(stat->TotalsGrid()->GetCellData(0, 1), "合计");
    EXPECT_EQ(stat->Grid()->GetCellData(4, CSpreadGrid::kHeaderRow1), "进货");
    EXPECT_EQ(stat->Grid()->GetCellData(5, CSpreadGrid::kHeaderRow2), "进货总额");
    EXPECT_TRUE(page->grab().save(ScreenshotPath("StockStat_list.png")));

    // A period that holds the opening stock: the product that only has its opening row is not
    // listed, and no sale is counted for it.
    Period("1970-01-01", "2024-03-31");
    EXPECT_EQ(stat->RowCount(), 3);
    EXPECT_EQ(RowOf("芬达"), -1);
    // April alone.
    Period("2024-04-01", "2024-04-30");
    EXPECT_EQ(stat->RowCount(), 2);
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"0.00", "0.00", "3.00", "11.00"}));
    // The row left over from the longer list is empty, and its details cell does nothing.
    EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColName, 3), "");
    ClickCell(stat->Grid(), CStockStatDlg::ColDetails, 3);
    QTest::qWait(50);
    EXPECT_FALSE(page->IsSliding());
    EXPECT_FALSE(detail->isVisible() && detail->x() < 10);
    // Nothing moved: empty list, zero totals.
    Period("2023-01-01", "2023-01-31");
    EXPECT_EQ(stat->RowCount(), 0);
    EXPECT_EQ(stat->Grid()->GetCellData(2, 1), "");
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"0.00", "0.00", "0.00", "0.00"}));
}

// A list longer than a screen: the screen and the totals are there at once, the rest follows
// between events; a new period drops what an earlier list still had to write, and the details
// of a row see every product of the list.
TEST_F(StockPage, ALongListShowsItsFirstScreenAtOnceAndTheRestSoon) {
    FillBook();
    CProductBLL product;
    for (int i = 0; i < 400; ++i) {
        const QString name = QStringLiteral("饼干%1").arg(i, 3, 10, QLatin1Char('0'));
        product.addProduct(db(), name, QString(), 0, 1, 2, "包", "", 3, 0, 0);
        db().execDML(QStringLiteral("insert into Stocks(BillType,BillDate,ProductName,"
                                    "ProductCode,UnitName,OutCount,SalePrice,SaleAmount) "
                                    "values('出货','2024-03-10','%1','','包',1,2,2);")
                         .arg(name));
    }
    MakePage();
    Period("2024-03-01", "2024-03-31");
    ASSERT_EQ(stat->RowCount(), 403);
    // Names in the order of their characters' codes: the biscuits come last.
    EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColName, 1), "可乐");
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"15.00", "16.00", "407.00", "817.00"}));
    ASSERT_SOON(stat->Grid()->GetCellData(CStockStatDlg::ColName, 403) == "饼干399");
    EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColOutMoney, 400), "2.00");

    // The long list again and at once a short one: no row of the long one comes back.
    Period("2024-03-01", "2024-03-31");
    Period("2024-04-01", "2024-04-30");
    ASSERT_EQ(stat->RowCount(), 2);
    QTest::qWait(100);
    for (int r : {3, 150, 403}) EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColName, r), "");

    // The details of a row opened before the list is whole step through all its products.
    Period("2024-03-01", "2024-03-31");
    ClickCell(stat->Grid(), CStockStatDlg::ColDetails, 1);
    ASSERT_SOON(detail->isVisible() && detail->ProductIndex() == 1);
    for (int i = 1; i < 403; ++i) detail->StepNext();
    EXPECT_EQ(detail->ProductIndex(), 403);
    EXPECT_EQ(detail->Title()->text(), "商品: 饼干399");
}

TEST_F(StockPage, ProductFilterByKeyboardAndPicker) {
    FillBook();
    MakePage();
    Period("2024-03-01", "2024-04-30");
    ASSERT_EQ(stat->RowCount(), 4);
    CSkinEdit* edit = stat->FilterEdit();
    EXPECT_EQ(edit->text(), "全部商品");

    // "_" is a character of the name, not a wildcard: 茶A1 stays out.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "_");
    ASSERT_SOON(stat->Picker() && stat->Picker()->isVisible());
    EXPECT_EQ(stat->Picker()->RowTexts(), QStringList({"茶_1"}));
    stat->Picker()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(stat->RowCount(), 1);
    EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColName, 1), "茶_1");
    edit->selectAll();
    QTest::keyClicks(edit, "%");
    stat->Picker()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(stat->RowCount(), 0);

    // A typed part of a name opens the list; Down and Enter pick from it.
    edit->selectAll();
    Compose(edit, "乐");
    ASSERT_SOON(stat->Picker()->isVisible());
    EXPECT_EQ(stat->Picker()->RowTexts(), QStringList({"可乐"}));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_SOON(!stat->Picker()->isVisible());
    EXPECT_EQ(edit->text(), "可乐");
    ASSERT_EQ(stat->RowCount(), 1);
    EXPECT_EQ(stat->TotalsGrid()->GetCellData(6, 1), "6.00");

    // The arrow offers every product under "全部商品"; choosing it lists all again.
    QTest::mouseClick(stat->DropButton(), Qt::LeftButton);
    ASSERT_SOON(stat->Picker()->isVisible());
    EXPECT_EQ(stat->Picker()->RowTexts().value(0), "全部商品");
    EXPECT_GE(stat->Picker()->RowTexts().size(), 5);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_SOON(!stat->Picker()->isVisible());
    EXPECT_EQ(stat->RowCount(), 4);
    // An emptied filter reads "全部商品" again once the field is left.
    edit->clear();
    stat->Picker()->hide();
    stat->ExportButton()->setFocus();
    EXPECT_SOON(edit->text() == "全部商品");
}

TEST_F(StockPage, DetailsFilterByBusinessAndCustomerAndStep) {
    FillBook();
    MakePage();
    Period("1970-01-01", "2024-03-31");
    ASSERT_EQ(stat->RowCount(), 3);
    OpenDetails("可乐");
    EXPECT_EQ(detail->ProductName(), "可乐");
    EXPECT_EQ(detail->Title()->text(), "商品: 可乐");
    EXPECT_EQ(detail->FromDate(), "1970-01-01");
    // The opening row is no movement of the period.
    ASSERT_EQ(detail->RowCount(), 4);
    const QList<QStringList> rows = {
        {"2024-03-01", "批发部", "进货", "10.00", "1.00", "10.00", "", "", ""},
        {"2024-03-02", "张三", "出货", "", "", "", "3.00", "2.00", "6.00"},
        {"2024-03-05", "李四", "出货", "", "", "", "2.00", "2.50", "5.00"},
        {"2024-03-06", "张三", "出货", "", "", "", "1.00", "2.00", "2.00"},
    };
    EXPECT_EQ(Table(detail->Grid(), 4, 9), rows);
    EXPECT_EQ(Totals(detail->TotalsGrid(), {4, 5, 6, 7, 8, 9}),
              QStringList({"10.00", "", "10.00", "6.00", "", "13.00"}));
    EXPECT_EQ(detail->Customers(), "批发部~张三~李四~张三~");
    EXPECT_TRUE(page->grab().save(ScreenshotPath("StockDetail_all.png")));

    // The customer list: each customer once, in the order first met, no empty one.
    QTest::mouseClick(detail->CustomerArrow(), Qt::LeftButton);
    ASSERT_SOON(detail->CustomerList() && detail->CustomerList()->isVisible());
    EXPECT_EQ(detail->CustomerList()->RowTexts(),
              QStringList({"全部客户", "批发部", "张三", "李四"}));
    // A click elsewhere closes it.
    ClickCell(detail->Grid(), 1, 6);
    EXPECT_SOON(!detail->CustomerList()->isVisible());

    PickFromList(detail->BusinessArrow(), &CStockDetailDlg::BusinessList, "出货");
    EXPECT_EQ(detail->BusinessFilter(), "出货");
    EXPECT_EQ(detail->Grid()->GetCellData(3, CSpreadGrid::kHeaderRow2), "出货");
    ASSERT_EQ(detail->RowCount(), 3);
    EXPECT_EQ(Totals(detail->TotalsGrid(), {4, 6, 7, 9}),
              QStringList({"0.00", "0.00", "6.00", "13.00"}));
    EXPECT_TRUE(detail->BusinessArrow()->text().isEmpty());
    PickFromList(detail->CustomerArrow(), &CStockDetailDlg::CustomerList, "张三");
    ASSERT_EQ(detail->RowCount(), 2);
    EXPECT_EQ(detail->Grid()->GetCellData(2, 1), "张三");
    EXPECT_EQ(detail->Grid()->GetCellData(2, 2), "张三");
    EXPECT_EQ(detail->TotalsGrid()->GetCellData(9, 1), "8.00");
    EXPECT_TRUE(page->grab().save(ScreenshotPath("StockDetail_filtered.png")));
    PickFromList(detail->BusinessArrow(), &CStockDetailDlg::BusinessList, "进货");
    EXPECT_EQ(detail->RowCount(), 0);
    PickFromList(detail->CustomerArrow(), &CStockDetailDlg::CustomerList, "全部客户");
    EXPECT_EQ(detail->RowCount(), 1);

    // Steps along the list of the statistics; each step shows all rows again.
    const int first = RowOf("可乐");
    const int count = stat->RowCount();
    EXPECT_EQ(detail->ProductIndex(), first);
    while (detail->PreviousButton()->isEnabled()) {
        QTest::mouseClick(detail->PreviousButton(), Qt::LeftButton);
        EXPECT_EQ(detail->CustomerFilter(), "");
        EXPECT_EQ(detail->Grid()->GetCellData(2, CSpreadGrid::kHeaderRow2), "全部客户");
        EXPECT_EQ(detail->Grid()->GetCellData(3, CSpreadGrid::kHeaderRow2), "全部");
    }
    EXPECT_EQ(detail->ProductIndex(), 1);
    EXPECT_TRUE(detail->NextButton()->isEnabled());
    EXPECT_EQ(detail->ProductName(), stat->Grid()->GetCellData(CStockStatDlg::ColName, 1));
    for (int i = 1; i < count; ++i) QTest::mouseClick(detail->NextButton(), Qt::LeftButton);
    EXPECT_EQ(detail->ProductIndex(), count);
    EXPECT_FALSE(detail->NextButton()->isEnabled());
    EXPECT_TRUE(detail->PreviousButton()->isEnabled());
    EXPECT_EQ(detail->ProductName(), stat->Grid()->GetCellData(CStockStatDlg::ColName, count));
    EXPECT_EQ(detail->Title()->text(), "商品: " + detail->ProductName());
    // Enter on a focused step button steps as a click does.
    detail->PreviousButton()->setFocus();
    QTest::keyClick(detail->PreviousButton(), Qt::Key_Return);
    EXPECT_EQ(detail->ProductIndex(), count - 1);

    // Back to the list.
    QTest::mouseClick(detail->BackButton(), Qt::LeftButton);
    ASSERT_SOON(!page->IsSliding() && stat->geometry().left() < 10 && stat->isVisible());

    // A list of one product: both step buttons off.
    stat->FilterEdit()->SetValueText("雪碧");
    stat->LoadStocks();
    ASSERT_EQ(stat->RowCount(), 1);
    OpenDetails("雪碧");
    EXPECT_FALSE(detail->PreviousButton()->isEnabled());
    EXPECT_FALSE(detail->NextButton()->isEnabled());
    EXPECT_EQ(detail->RowCount(), 1);
}

TEST_F(StockPage, ExportsReadBack) {
    FillBook();
    CProductBLL().addProduct(db(), "A/B:C*", "0012", 0, 1, 2, "个", "", 2, 0, 0);
    Entry(false, "2024-03-09", "批发部", {{"A/B:C*", "0012", 4, 0.5}});
    Entry(false, "2024-04-09", "批发部", {{"特级茉莉花茶叶礼盒装五百克", "", 1, 50}});
    MakePage();
    Period("2024-03-01", "2024-03-31");
    ASSERT_EQ(stat->RowCount(), 4);
    const QString path = ExportTo(stat->ExportButton(), "stock_stat.xlsx");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(offered.startsWith("商品进出统计_")) << offered.toStdString();
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path));
    // Two header rows, four products, the totals.
    EXPECT_EQ(sheet.RowCount(), 7);
    EXPECT_EQ(sheet.CellText(1, 1), "行号");
    EXPECT_EQ(sheet.CellText(1, 2), "商品条码");
    EXPECT_EQ(sheet.CellText(1, 5), "进货");
    EXPECT_EQ(sheet.CellText(1, 7), "销售");
    EXPECT_EQ(sheet.CellText(2, 5), "数量");
    EXPECT_EQ(sheet.CellText(2, 8), "销售总额");
    int cola = 0, tea = 0;
    for (int r = 3; r <= 6; ++r) {
        if (sheet.CellText(r, 3) == "可乐") cola = r;
        if (sheet.CellText(r, 3) == "A/B:C*") tea = r;
    }
    ASSERT_GT(cola, 0);
    ASSERT_GT(tea, 0);
    EXPECT_EQ(sheet.CellText(cola, 2), "0690001");
    EXPECT_EQ(sheet.CellText(tea, 2), "0012");
    EXPECT_EQ(sheet.CellText(cola, 5).toDouble(), 10);
    EXPECT_EQ(sheet.CellText(cola, 8).toDouble(), 13);
    EXPECT_EQ(sheet.CellText(7, 1), "合计");
    EXPECT_EQ(sheet.CellText(7, 5).toDouble(), 19);
    EXPECT_EQ(sheet.CellText(7, 8).toDouble(), 17);
    // Barcodes stay text (leading zeros kept), the figures are numbers.
    EXPECT_EQ(CellType(path, QStringLiteral("B%1").arg(tea)), "s");
    EXPECT_EQ(CellType(path, QStringLiteral("E%1").arg(cola)), "n");
    EXPECT_EQ(CellType(path, QStringLiteral("H%1").arg(cola)), "n");
    EXPECT_EQ(CellType(path, "E7"), "n");

    // The details of a product whose name no file name can hold.
    OpenDetails("A/B:C*");
    const QString detailPath = ExportTo(detail->ExportButton(), "stock_detail.xlsx");
    EXPECT_TRUE(offered.startsWith("A_B_C_资料_")) << offered.toStdString();
    EXPECT_FALSE(offered.contains('/') || offered.contains(':') || offered.contains('*'));
    ASSERT_TRUE(sheet.Open(detailPath));
    EXPECT_EQ(sheet.RowCount(), 4);
    EXPECT_EQ(sheet.CellText(1, 2), "日期");
    EXPECT_EQ(sheet.CellText(1, 5), "进货");
    EXPECT_EQ(sheet.CellText(1, 8), "销售");
    EXPECT_EQ(sheet.CellText(2, 6), "进货价");
    EXPECT_EQ(sheet.CellText(3, 2), "2024-03-09");
    EXPECT_EQ(sheet.CellText(3, 3), "批发部");
    EXPECT_EQ(sheet.CellText(3, 5).toDouble(), 4);
    EXPECT_EQ(sheet.CellText(4, 1), "合计");
    EXPECT_EQ(sheet.CellText(4, 7).toDouble(), 2);
    EXPECT_EQ(CellType(detailPath, "E3"), "n");
    EXPECT_EQ(CellType(detailPath, "G4"), "n");

    QTest::mouseClick(detail->BackButton(), Qt::LeftButton);
    ASSERT_SOON(!page->IsSliding() && stat->x() < 10);
    Period("2024-03-01", "2024-04-30");
    // A long product name gives its first ten characters to the title.
    OpenDetails("特级茉莉花茶叶礼盒装五百克");
    ExportTo(detail->ExportButton(), "stock_long.xlsx");
    EXPECT_TRUE(offered.startsWith("特级茉莉花茶叶礼盒装资料_")) << offered.toStdString();
    QTest::mouseClick(detail->BackButton(), Qt::LeftButton);
    ASSERT_SOON(!page->IsSliding() && stat->x() < 10);
}

// A period of a quarter or more, read whole before it is shown: the list shows the rows of the
// statement in its order, with the same totals; a product that moved only before the period
// is not listed, and a long period without movements lists none.
TEST_F(StockPage, LongPeriodsListTheRowsOfOneStatementInItsOrder) {
    FillBook();
    Entry(true, "2022-05-05", "王五", {{"旧货", "0690020", 2, 5}});
    Entry(false, "2024-07-01", "批发部", {{"矿泉水", "0690021", 24, 1}, {"可乐", "0690001", 6, 1}});
    MakePage();
    Period("2023-06-01", "2024-12-31");
    ASSERT_EQ(stat->RowCount(), 5);
    QStringList single;
    for (CppSQLite3Query q =
             CProductBLL().queryStocksByName(db(), QString(), "2023-06-01", "2024-12-31", 0);
         !q.eof(); q.nextRow())
        single << q.getStringField(QStringLiteral("ProductName"));
    QStringList shown;
    for (int r = 1; r <= stat->RowCount(); ++r)
        shown << stat->Grid()->GetCellData(CStockStatDlg::ColName, r);
    EXPECT_EQ(shown, single);
    EXPECT_EQ(RowOf("旧货"), -1);
    const QList<QStringList> expected = {
        {"0690001", "可乐", "瓶", "16.00", "16.00", "6.00", "13.00"},
        {"0690021", "矿泉水", "瓶", "24.00", "24.00", "0.00", "0.00"},
    };
    for (const QStringList& row : expected)
        EXPECT_EQ(Table(stat->Grid(), stat->RowCount(), 7).at(RowOf(row.at(1)) - 1), row);
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"45.00", "46.00", "10.00", "28.00"}));

    // Periods over three years read the book's sums per product and year, alone (whole
    // years) and with the movements of the days they leave out or hold of their first and
    // last year: the list shows what the movements sum to, in name order.
    Entry(false, "2019-08-08", "批发部", {{"可乐", "0690001", 7, 0.5}, {"旧货", "0690020", 3, 2}});
    for (const auto& [from, to] :
         {std::pair{"2019-01-01", "2024-12-31"}, std::pair{"2019-08-08", "2024-07-01"}}) {
        Period(from, to);
        QList<QStringList> plain;
        for (CppSQLite3Query q = db().execQuery(
                 QStringLiteral("select S.ProductCode, S.ProductName, S.UnitName, sum(InCount), "
                                "sum(InAmount), sum(OutCount), sum(SaleAmount) from Stocks S "
                                "join Product P on P.productName = S.ProductName where BillDate "
                                ">= '%1' and BillDate <= '%2' and BillType <> '期初' group by "
                                "S.ProductName;")
                     .arg(from, to));
             !q.eof(); q.nextRow()) {
            QStringList row;
            for (int f = 0; f < 3; ++f) row << q.getStringField(f);
            for (int f = 3; f < 7; ++f) row << QString::number(q.getFloatField(f), 'f', 2);
            plain << row;
        }
        ASSERT_EQ(stat->RowCount(), plain.size()) << from << " .. " << to;
        QList<QStringList> shownRows = Table(stat->Grid(), stat->RowCount(), 7);
        // In the order of the library's statement.
        QStringList order, named;
        for (CppSQLite3Query q = CProductBLL().queryStocksByName(db(), QString(), from, to, 0);
             !q.eof(); q.nextRow())
            order << q.getStringField(QStringLiteral("ProductName"));
        for (const QStringList& row : shownRows) named << row.at(1);
        EXPECT_EQ(named, order) << from << " .. " << to;
        const auto byName = [](const QStringList& x, const QStringList& y) { return x[1] < y[1]; };
        std::sort(shownRows.begin(), shownRows.end(), byName);
        std::sort(plain.begin(), plain.end(), byName);
        EXPECT_EQ(shownRows, plain) << from << " .. " << to;
    }
    EXPECT_TRUE(page->grab().save(ScreenshotPath("StockStat_long_period.png")));

    Period("2030-01-01", "2031-12-31");
    EXPECT_EQ(stat->RowCount(), 0);
    EXPECT_EQ(stat->Grid()->GetCellData(CStockStatDlg::ColName, 1), "");
    EXPECT_EQ(Totals(stat->TotalsGrid(), {4, 5, 6, 7}),
              QStringList({"0.00", "0.00", "0.00", "0.00"}));
}
