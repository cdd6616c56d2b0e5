/*
 * Drives the income and expense entry page end to end against the fixture's database. It covers
 * the defaults and save path, the ordered input checks with their balloon hints, and the detail
 * grid filled by barcode, by name through the product list and by typing. It also checks what a
 * save writes to the bill, detail, stock and product tables. open builds the page in the host
 * window, waits for it to be exposed, calls OnPageShown and, if asked, expands the detail grid.
 * Keys go through PressKey and TypeText to whatever holds focus, so where Enter moves the focus is
 * part of what each test checks. Further tests cover long product names, quick add, the detail
 * area's saved state, the date popup and rebuilding the grid for new decimal places.
 */
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>

#include "BookFixture.h"
#include "CAddProductDlg.h"
#include "CBaseDataPickerDlg.h"
#include "CDateRangeDlg.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CNumberEdit.h"
#include "CRecordEntryDlg.h"
#include "CSaleBill.h"
#include "CSelectListCtrl.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinMsgDlg.h"
#include "PopupTestKit.h"

namespace {

using Col = CRecordEntryDlg::Column;

class EntryPageTest : public BookFixture {
protected:
    // OnPageShown runs only after the window is exposed. OnExpandDetail(0) toggles the detail
    // area, so it is called only when the area is hidden; otherwise it would close it.
    void open(const QString& mode, bool detail = true) {
        m_page = new CRecordEntryDlg(mode, m_host.Window());
        m_page->resize(850, 520);
        m_host.Window()->show();
        m_page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_host.Window()));
        m_page->OnPageShown();
        if (detail && !m_page->IsDetailShown()) m_page->OnExpandDetail(0);
    }
    // Deleting a null page, when open was never called, does nothing.
    ~EntryPageTest() override { delete m_page; }

    // selectAll comes first so the typed amount replaces any earlier text instead of being
    // appended to it.
    void typeAmount(const QString& amount) {
        m_page->AmountEdit()->setFocus();
        m_page->AmountEdit()->selectAll();
        TypeText(m_page->AmountEdit(), amount);
    }
    QString cell(int col, int row) { return m_page->DetailGrid()->GetCellData(col, row); }
    // Enter in the grid, with the grid's own key path.
    void gridEnter() { PressKey(Qt::Key_Return); }

    CRecordEntryDlg* m_page = nullptr;
};

}  // namespace

TEST_F(EntryPageTest, PlainIncomeIsStoredAndThePageIsReadyForTheNext) {
    open(QStringLiteral("收入"), false);
    // A fresh income page starts with the default project, the retail customer and today's date.
    EXPECT_EQ(m_page->ProjectButton()->text(), QStringLiteral("卖货收款"));
    EXPECT_EQ(m_page->CustomerEdit()->text(), QStringLiteral("零售客户"));
    EXPECT_EQ(m_page->DateText(), QDate::currentDate().toString("yyyy-MM-dd"));
    SaveShapedShot(m_page, QStringLiteral("entry_income_page.png"), 0);
    QSignalSpy saved(m_page, &CRecordEntryDlg::EntrySaved);
    typeAmount(QStringLiteral("12.5"));
    // Return in the amount field saves the entry, and EntrySaved carries the page's mode as its
    // first argument.
    PressKey(Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), QStringLiteral("收入"));
    EXPECT_EQ(count("select count(*) from Income"), 1);
    EXPECT_EQ(number("select money from Income"), 12.5);
    EXPECT_EQ(text("select project from Income"), QStringLiteral("卖货收款"));
    EXPECT_EQ(text("select customer from Income"), QStringLiteral("零售客户"));
    // Income bill codes start with SRD_; expense bills use ZCD_, as a later test shows.
    EXPECT_TRUE(text("select billCode from Income").startsWith("SRD_"));
    // Amount emptied and focused; date, project and customer kept.
    EXPECT_TRUE(m_page->AmountEdit()->text().isEmpty());
    EXPECT_TRUE(m_page->AmountEdit()->hasFocus());
    EXPECT_EQ(m_page->ProjectButton()->text(), QStringLiteral("卖货收款"));
    EXPECT_EQ(m_page->CustomerEdit()->text(), QStringLiteral("零售客户"));

    // A second save within the same second gets its own bill number.
    typeAmount(QStringLiteral("-3"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_EQ(count("select count(distinct billCode) from Income"), 2);
}

// The checks in their order, each with its hint, the focus on the field and nothing stored.
TEST_F(EntryPageTest, ChecksStopTheSaveWithTheirHints) {
    // The cases run in order on one page, and each first overwrites all three fields, so no
    // earlier case decides a later one. Blanking both customer and project yields the customer
    // hint, which proves the customer is checked before the project. OnSaveEntry returns −1 when a
    // check refuses.
    open(QStringLiteral("支出"));
    struct Case {
        const char* what;
        QString amount, customer, project, hint;
        QWidget* (*field)(CRecordEntryDlg*);
    } cases[] = {
        {"no amount", "", "零散供应商", "进货付款", "金额不能为空！",
         [](CRecordEntryDlg* p) -> QWidget* { return p->AmountEdit(); }},
        {"blank customer", "5", "   ", "进货付款", "客户不能为空！",
         [](CRecordEntryDlg* p) -> QWidget* { return p->CustomerEdit(); }},
        {"customer before project", "5", "", "", "客户不能为空！",
         [](CRecordEntryDlg* p) -> QWidget* { return p->CustomerEdit(); }},
        {"blank project", "5", "老王", "  ", "项目不能为空！",
         [](CRecordEntryDlg* p) -> QWidget* { return p->ProjectButton(); }},
    };
    for (const Case& c : cases) {
        m_page->AmountEdit()->SetValue(c.amount);
        m_page->CustomerEdit()->SetValueText(c.customer);
        m_page->ProjectButton()->setText(c.project);
        EXPECT_EQ(m_page->OnSaveEntry(0), -1) << c.what;
        EXPECT_EQ(BookHost::CurrentHintText(), c.hint) << c.what;
        EXPECT_TRUE(c.field(m_page)->hasFocus()) << c.what;
        // The page's balloons point near the field's bottom-left corner and go after 2 s.
        QWidget* field = c.field(m_page);
        // For a field 30 pixels high the balloon points at (20, 20) in the field's own
        // coordinates, mapped to the screen.
        EXPECT_EQ(CurrentFieldHintPoint(), field->mapToGlobal(QPoint(20, field->height() - 10)))
            << c.what;
        EXPECT_EQ(CurrentFieldHintAutoPop(), 2000u) << c.what;
    }
    EXPECT_EQ(count("select count(*) from Payout"), 0);
}

TEST_F(EntryPageTest, IncomeWithRowsByBarcodeAndByName) {
    addProduct(QStringLiteral("可乐 330ml"), QStringLiteral("6901"), 1.5, 3);
    addProduct(QStringLiteral("薯片 大"), QStringLiteral("6902"), 4, 7.5, QStringLiteral("袋"));
    open(QStringLiteral("收入"));
    CSpreadGrid* grid = m_page->DetailGrid();
    // Row 1 by barcode: Enter fills it and moves to the barcode of row 2.
    TypeInCell(grid, Col::ColCode, 1, QStringLiteral("6901"));
    gridEnter();
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("可乐 330ml"));
    EXPECT_EQ(cell(Col::ColUnit, 1), QStringLiteral("个"));
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColPrice, 1)), 3.0);
    int col = 0, row = 0;
    grid->GetActiveCell(&col, &row);
    EXPECT_EQ(col, int(Col::ColCode));
    // After the fill, Enter leaves the row and lands on the barcode cell of row 2.
    EXPECT_EQ(row, 2);
    // Row 2 by name: typing opens the list, Enter takes its row and walks past the fixed unit.
    TypeInCell(grid, Col::ColName, 2, QStringLiteral("sp"));
    ASSERT_TRUE(m_page->ProductPicker());
    QTRY_VERIFY(m_page->ProductPicker()->isVisible());
    // Typing in the name cell opens the product list with the matches, and Enter takes the current
    // row. Because the chosen product fixes the unit, the cursor skips the unit cell and goes
    // straight to the quantity.
    EXPECT_EQ(m_page->ProductPicker()->RowTexts(), QStringList({"薯片 大"}));
    SaveShapedShot(m_page->ProductPicker(), QStringLiteral("entry_product_picker.png"));
    gridEnter();
    EXPECT_EQ(cell(Col::ColName, 2), QStringLiteral("薯片 大"));
    EXPECT_EQ(cell(Col::ColCode, 2), QStringLiteral("6902"));
    grid->GetActiveCell(&col, &row);
    EXPECT_EQ(col, int(Col::ColQuantity));
    EXPECT_EQ(row, 2);
    // Quantity 3 makes the amount; the amount edit shows the sum and is closed to typing.
    TypeText(grid, QStringLiteral("3"));
    gridEnter();
    // Worked: 3 × 7.5 = 22.5 for row 2. The amount edit shows row 1's 3.00 plus 22.50 = 25.50 with
    // two decimals, and it is disabled while rows decide the total.
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColMoney, 2)), 22.5);
    EXPECT_EQ(m_page->AmountEdit()->text(), QStringLiteral("25.50"));
    EXPECT_FALSE(m_page->AmountEdit()->isEnabled());
    SaveShapedShot(m_page, QStringLiteral("entry_income_rows.png"), 0);

    // A successful save returns 0 and writes one detail row and one 出货 stock row for each product,
    // and the product's stock is updated.
    EXPECT_EQ(m_page->OnSaveEntry(0), 0);
    EXPECT_EQ(number("select money from Income"), 25.5);
    EXPECT_EQ(count("select count(*) from IncomeDetail"), 2);
    EXPECT_EQ(number("select quantity from IncomeDetail where productName='薯片 大'"), 3.0);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='出货'"), 2);
    EXPECT_EQ(number("select curStock from Product where productName='薯片 大'"), 7.0);
    // The grid is emptied and the amount open again.
    EXPECT_TRUE(cell(Col::ColName, 1).isEmpty());
    EXPECT_TRUE(m_page->AmountEdit()->isEnabled());
}

// A product whose name is longer than the list under the name cell: its row shows the name cut
// short after a whole character with "…", and hovering it shows the whole name as its tip, at
// the scale the test's entry asks for (100 % and 150 %).
TEST_F(EntryPageTest, ALongNameInTheProductListEndsInAnEllipsisWithItsTip) {
    const QString name = QStringLiteral("农夫山泉天然矿泉水 550ml×24瓶 整箱装（含运费）");
    addProduct(name, QStringLiteral("6921168509256"), 30, 45.5, QStringLiteral("箱"));
    addProduct(QStringLiteral("农夫果园"), QStringLiteral("6921168500000"), 3, 5);
    open(QStringLiteral("收入"));
    CSpreadGrid* grid = m_page->DetailGrid();
    TypeInCell(grid, Col::ColName, 1, QStringLiteral("农夫"));
    CBaseDataPickerDlg* picker = m_page->ProductPicker();
    ASSERT_TRUE(picker);
    // The list under the name cell shows both matches; row finds the long name wherever it sorts.
    TQB_TRY_VERIFY(picker->isVisible());
    ASSERT_EQ(picker->RowTexts().size(), 2);
    const int row = int(picker->RowTexts().indexOf(name));
    ASSERT_GE(row, 0);
    CSelectListCtrl* list = picker->List();

    // ShownText is what the row draws. For the long name it ends with … (U+2026), everything
    // before the … is a prefix of the full name, and more than five characters are kept.
    const QString shown = list->ShownText(row);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_GT(shown.size(), 5) << shown.toStdString();
    EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
    // The short name shows whole.
    EXPECT_EQ(list->ShownText(1 - row), picker->RowTexts()[1 - row]);

    // What the row keeps, drawn where it shows, inks nothing past the right edge of its place
    // nor of the list, so no character is cut there.
    const QRect place = list->TextRect(list->visualItemRect(list->item(row)));
    ASSERT_LE(place.right(), list->viewport()->rect().right());
    const qreal ratio = list->devicePixelRatioF();
    // Room for all of it, however long.
    const QSize room(place.right() + QFontMetrics(list->font()).horizontalAdvance(shown) + 20,
                     list->viewport()->height());
    // The image is sized in device pixels and carries the list's ratio, so it draws the same
    // pixels the screen would at 100 % or 150 %.
    QImage ink(room * ratio, QImage::Format_ARGB32_Premultiplied);
    ink.setDevicePixelRatio(ratio);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        p.setFont(list->font());
        p.setPen(Qt::black);
        // TextDontClip lets any overflow paint past place, where the loop below can count it.
        p.drawText(place, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                   shown);
    }
    // The first device column past place: with place.right() = 199 at ratio 1.5 it is ceil(200 ×
    // 1.5) = 300. Rounding up keeps a column that is only partly inside place out of the count.
    const int edge = int(std::ceil((place.right() + 1) * ratio));
    int inkedPast = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = edge; x < ink.width(); ++x) inkedPast += qAlpha(ink.pixel(x, y)) != 0;
    EXPECT_EQ(inkedPast, 0);

    // The mouse over the row: its tip is the whole name; over the short name, no tip.
    auto hover = [&](int r) {
        const QPoint over = list->visualItemRect(list->item(r)).center();
        QTest::mouseMove(list->viewport(), over);
        QHelpEvent help(QEvent::ToolTip, over, list->viewport()->mapToGlobal(over));
        QApplication::sendEvent(list->viewport(), &help);
    };
    hover(row);
    EXPECT_SOON(QToolTip::isVisible() && QToolTip::text() == name);

    // The page with the list under the cell, as the user sees them.
    const QString scale = qEnvironmentVariable("TQB_TEST_SCALE_FACTOR");
    const QString suffix = scale.isEmpty() ? QString() : QLatin1Char('_') + scale;
    QImage shot = m_page->grab().toImage();
    {
        QPainter p(&shot);
        // The picker is its own window, so the page's grab does not include it. The picker's grab
        // is drawn at its offset from the page, clipped to its mask when it is shaped and to its
        // rect otherwise.
        const QPoint at = picker->mapToGlobal(QPoint(0, 0)) - m_page->mapToGlobal(QPoint(0, 0));
        p.setClipRegion(picker->mask().isEmpty() ? QRegion(picker->rect().translated(at))
                                                 : picker->mask().translated(at));
        p.drawPixmap(at, picker->grab());
    }
    EXPECT_TRUE(
        shot.save(ScreenshotPath(QStringLiteral("entry_long_name_list%1.png").arg(suffix))));
    EXPECT_TRUE(SaveShapedShot(picker, QStringLiteral("entry_long_name_picker%1.png").arg(suffix)));
    // Over the short name, which shows whole, any open tip goes away and no new one appears.
    hover(1 - row);
    EXPECT_SOON(!QToolTip::isVisible());
}

// When two products share a barcode, Enter opens the list with both and fills nothing until a row
// is chosen; Down moves to the second row and Enter takes it.
TEST_F(EntryPageTest, ABarcodeOfTwoProductsOpensTheList) {
    addProduct(QStringLiteral("毛巾 白"), QStringLiteral("777"), 5, 9);
    addProduct(QStringLiteral("毛巾 蓝"), QStringLiteral("777"), 5, 9);
    open(QStringLiteral("收入"));
    TypeInCell(m_page->DetailGrid(), Col::ColCode, 1, QStringLiteral("777"));
    gridEnter();
    ASSERT_TRUE(m_page->ProductPicker());
    EXPECT_TRUE(m_page->ProductPicker()->isVisible());
    EXPECT_EQ(m_page->ProductPicker()->RowTexts(), QStringList({"毛巾 白", "毛巾 蓝"}));
    EXPECT_TRUE(cell(Col::ColName, 1).isEmpty());
    PressKey(Qt::Key_Down);
    gridEnter();
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("毛巾 蓝"));
}

// With no matching product, Enter walks from name to unit, then to quantity, then to price.
// Worked: 2 × 40 = 80 in the money cell.
TEST_F(EntryPageTest, ExpenseCreatesATypedProduct) {
    open(QStringLiteral("支出"));
    CSpreadGrid* grid = m_page->DetailGrid();
    TypeInCell(grid, Col::ColName, 1, QStringLiteral("新茶"));
    gridEnter();  // to the unit
    TypeText(grid, QStringLiteral("kg"));
    gridEnter();
    TypeText(grid, QStringLiteral("2"));
    gridEnter();
    TypeText(grid, QStringLiteral("40"));
    gridEnter();
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColMoney, 1)), 80.0);
    EXPECT_EQ(m_page->OnSaveEntry(0), 0);
    // Saving an expense creates the typed product with its unit and sets its stock to the typed
    // quantity of 2. It also writes one detail row and one 进货 stock row.
    EXPECT_TRUE(text("select billCode from Payout").startsWith("ZCD_"));
    EXPECT_EQ(count("select count(*) from Product where productName='新茶' and unit='kg'"), 1);
    EXPECT_EQ(number("select curStock from Product where productName='新茶'"), 2.0);
    EXPECT_EQ(count("select count(*) from PayoutDetail"), 1);
    EXPECT_EQ(count("select count(*) from Stocks where BillType='进货'"), 1);
    // Feature use: a new product, an entry with rows.
    CppSQLite3DB& web = m_host.UsageDatabase();
    // The usage database gets exactly two rows for the two listed codes and none for the third.
    EXPECT_EQ(web.execScalar("select count(*) from OperateInfo where FunNo in ('1035','1017')"), 2);
    EXPECT_EQ(web.execScalar("select count(*) from OperateInfo where FunNo='1014'"), 0);
}

// The row checks before a save, each with its hint; nothing is stored.
TEST_F(EntryPageTest, RowChecksRefuseTheSave) {
    // Each case empties the grid with OnClearRows, fills the rows by setting cells directly and
    // sets the amount to 1 so the amount check passes; only the row check can then refuse. The
    // same name with two units, or with two different barcodes, is refused.
    open(QStringLiteral("支出"));
    CSpreadGrid* grid = m_page->DetailGrid();
    struct Row {
        QString name, unit, quantity, code;
    };
    struct Case {
        const char* what;
        QList<Row> rows;
        QString hint;
        int col;       // the cell the balloon points at, in row 1
        int up;        // pixels above the cell's top
        unsigned pop;  // its auto-pop time
    } cases[] = {
        {"zero quantity", {{"米", "袋", "0", ""}}, "请输入非零数值", Col::ColQuantity, 10, 2000},
        {"empty quantity", {{"米", "袋", "", ""}}, "请输入非零数值", Col::ColQuantity, 10, 2000},
        {"two units",
         {{"米", "袋", "1", ""}, {"米", "斤", "1", ""}},
         "同一件商品只支持一个单位",
         Col::ColName,
         0,
         3000},
        {"two barcodes",
         {{"米", "袋", "1", "1"}, {"米", "袋", "1", "2"}},
         "同一件商品，商品条码必须一致",
         Col::ColName,
         0,
         3000},
    };
    for (const Case& c : cases) {
        m_page->OnClearRows();
        for (int i = 0; i < c.rows.size(); ++i) {
            grid->SetCellText(Col::ColName, i + 1, c.rows[i].name);
            grid->SetCellText(Col::ColUnit, i + 1, c.rows[i].unit);
            grid->SetCellText(Col::ColQuantity, i + 1, c.rows[i].quantity);
            grid->SetCellText(Col::ColCode, i + 1, c.rows[i].code);
        }
        m_page->AmountEdit()->SetValue(QStringLiteral("1"));
        EXPECT_EQ(m_page->OnSaveEntry(0), -1) << c.what;
        EXPECT_EQ(BookHost::CurrentHintText(), c.hint) << c.what;
        QRect cellRect;
        ASSERT_TRUE(grid->GetCellRect(c.col, 1, &cellRect));
        // The balloon sits at 80 % of the cell's width and c.up pixels above its top. Worked: a
        // cell at left 100 that is 50 wide with up 10 gives (140, top − 10) in grid coordinates,
        // then mapped to the screen.
        EXPECT_EQ(CurrentFieldHintPoint(),
                  grid->mapToGlobal(QPoint(cellRect.left() + qRound(0.8 * cellRect.width()),
                                           cellRect.top() - c.up)))
            << c.what;
        EXPECT_EQ(CurrentFieldHintAutoPop(), c.pop) << c.what;
        if (QString(c.what) == "two units")
            ShotWithHint(m_page, QStringLiteral("entry_row_check_hint.png"));
    }
    // None of the refused saves wrote a bill or created a product.
    EXPECT_EQ(count("select count(*) from Payout"), 0);
    EXPECT_EQ(count("select count(*) from Product"), 0);
}

TEST_F(EntryPageTest, ADatabaseErrorKeepsWhatWasTyped) {
    open(QStringLiteral("收入"));
    // The trigger aborts every insert into Income, so the save fails inside the database.
    db().execDML(
        "create trigger refuse before insert on Income begin "
        "select raise(abort, 'disk full'); end;");
    m_page->DetailGrid()->SetCellText(Col::ColName, 1, QStringLiteral("面包"));
    m_page->DetailGrid()->SetCellText(Col::ColQuantity, 1, QStringLiteral("2"));
    m_page->RecalcTotals();
    m_page->AmountEdit()->SetValue(QStringLiteral("8"));
    QString message;
    bool failed = false;
    {
        auto wait = AnswerMessageBox(true, &message, &failed);
        // Even on a database failure OnSaveEntry returns 0. It shows the failure message and keeps
        // the grid and customer as typed; no product row is left behind, and the retail customer
        // exists exactly once.
        EXPECT_EQ(m_page->OnSaveEntry(0), 0);
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(message, QStringLiteral("保存失败，请重试！"));
    EXPECT_EQ(count("select count(*) from Product"), 0);
    EXPECT_EQ(count("select count(*) from Customer where customerName='零售客户'"), 1);
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("面包"));
    EXPECT_EQ(m_page->CustomerEdit()->text(), QStringLiteral("零售客户"));
}

// While the customer list is open its keys are its own: Enter takes a row, it does not save.
TEST_F(EntryPageTest, CustomerListTakesEnter) {
    for (const char* name : {"陈一", "陈二"})
        CSaleBill().addCustomer(db(), QString::fromUtf8(name), 0, {}, {}, {}, {}, {}, {}, {}, {},
                                {}, {}, {}, {});
    open(QStringLiteral("收入"));
    m_page->AmountEdit()->SetValue(QStringLiteral("9"));
    m_page->CustomerEdit()->setFocus();
    m_page->CustomerEdit()->clear();
    // Typing into the customer edit opens the customer list, while the keyboard stays with the
    // edit.
    TypeText(m_page->CustomerEdit(), QStringLiteral("陈"));
    ASSERT_TRUE(m_page->CustomerPicker());
    EXPECT_TRUE(m_page->CustomerPicker()->isVisible());
    EXPECT_TRUE(m_page->CustomerEdit()->hasFocus());
    const QStringList rows = m_page->CustomerPicker()->RowTexts();
    ASSERT_EQ(rows.size(), 2);
    PressKey(Qt::Key_Down);
    // The first Return takes the current list row, hides the list and saves nothing. Only the
    // second Return, with the list closed, saves the bill with that customer.
    PressKey(Qt::Key_Return);
    EXPECT_EQ(m_page->CustomerEdit()->text(), rows[1]);
    EXPECT_FALSE(m_page->CustomerPicker()->isVisible());
    EXPECT_EQ(count("select count(*) from Income"), 0);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(text("select customer from Income"), rows[1]);
}

TEST_F(EntryPageTest, QuickAddFillsTheRow) {
    addProduct(QStringLiteral("其它"), QString(), 1, 1);
    open(QStringLiteral("收入"));
    CSpreadGrid* grid = m_page->DetailGrid();
    // The barcode 880 matches no product, so Enter moves on to the name cell. ShowProductPicker
    // then opens the list carrying that code.
    TypeInCell(grid, Col::ColCode, 1, QStringLiteral("880"));
    gridEnter();  // no product: on to the name
    m_page->ShowProductPicker(QString(), QStringLiteral("880"), true);
    CBaseDataPickerDlg* picker = m_page->ProductPicker();
    ASSERT_TRUE(picker && picker->isVisible());
    bool failed = false;
    {
        // The callback runs while the add dialog is modal, started by the click on the list's add
        // button. Within it, the code 880 has carried over, and an empty name is refused with a
        // hint before the name and price are filled and OnOK accepts. wait is limited to the
        // click's block.
        auto wait = WhenModal<CAddProductDlg>(
            [](CAddProductDlg* dlg) {
                EXPECT_EQ(dlg->CodeEdit()->text(), QStringLiteral("880"));
                EXPECT_EQ(dlg->LabelText(6), QStringLiteral("本次销售数"));
                SaveShapedShot(dlg, QStringLiteral("quick_add_product.png"));
                QTest::mouseClick(dlg->findChildren<CImageTextBtn*>().first(), Qt::LeftButton);
                EXPECT_EQ(BookHost::CurrentHintText(), QStringLiteral("品名及规格不能为空！"));
                dlg->NameEdit()->setText(QStringLiteral("酸奶 原味"));
                dlg->OutPriceEdit()->setText(QStringLiteral("6"));
                dlg->OnOK();
            },
            &failed);
        QTest::mouseClick(picker->AddButton(), Qt::LeftButton);
    }
    EXPECT_FALSE(failed);
    EXPECT_EQ(count("select count(*) from Product where productName='酸奶 原味'"), 1);
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("酸奶 原味"));
    // No quantity typed in the dialog: one piece.
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColQuantity, 1)), 1.0);
    // Worked: one piece at 6 gives 6 in the money cell.
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColMoney, 1)), 6.0);
}

TEST_F(EntryPageTest, DetailAreaStateAndFirstUseBubble) {
    // A testIncProduct setting of 0 and a stored expanded state make the first showing open the
    // detail area and raise a modal bubble. The bubble is rejected, after which the setting reads
    // 1.
    CSysBLL().UpdateSysSetting(db(), QStringLiteral("testIncProduct"), QStringLiteral("0"));
    db().execDML("update FuncStatus set status='展开' where funcName='收入商品明细'");
    bool failed = false;
    {
        auto wait = WhenModal<QDialog>([](QDialog* bubble) { bubble->reject(); }, &failed);
        open(QStringLiteral("收入"), false);
        EXPECT_TRUE(m_page->IsDetailShown());
        QTRY_COMPARE(CSysBLL().GetSysSetting(db(), QStringLiteral("testIncProduct")),
                     QStringLiteral("1"));
    }
    EXPECT_FALSE(failed);
    QSignalSpy toggled(m_page, &CRecordEntryDlg::DetailToggled);
    // OnExpandDetail(0) toggles the open area closed, stores 收起 and emits DetailToggled.
    // OnExpandDetail(1) on the already closed area changes nothing and emits nothing, so the count
    // stays at one.
    m_page->OnExpandDetail(0);
    EXPECT_FALSE(m_page->IsDetailShown());
    EXPECT_EQ(m_host.DetailState(true), QStringLiteral("收起"));
    m_page->OnExpandDetail(1);  // closes only when open
    EXPECT_FALSE(m_page->IsDetailShown());
    EXPECT_EQ(toggled.count(), 1);
}

TEST_F(EntryPageTest, DatePopupSetsTheEntryDate) {
    open(QStringLiteral("支出"), false);
    // A picked date goes straight onto the date button. The popup's today button closes the popup
    // and sets today, and a later pick is the date the saved bill carries.
    m_page->OnDatePicked(QStringLiteral("2024-03-05"));
    EXPECT_EQ(m_page->DateButton()->text(), QStringLiteral("2024-03-05"));
    QTest::mouseClick(m_page->DateButton(), Qt::LeftButton);
    ASSERT_TRUE(m_page->DatePopup());
    EXPECT_TRUE(m_page->DatePopup()->isVisible());
    SaveShapedShot(m_page->DatePopup(), QStringLiteral("entry_date_popup.png"));
    QTest::mouseClick(m_page->DatePopup()->TodayButton(), Qt::LeftButton);
    EXPECT_FALSE(m_page->DatePopup()->isVisible());
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    EXPECT_EQ(m_page->DateText(), today);
    m_page->OnDatePicked(QStringLiteral("2024-03-05"));
    m_page->AmountEdit()->SetValue(QStringLiteral("7"));
    EXPECT_EQ(m_page->OnSaveEntry(0), 0);
    EXPECT_EQ(text("select payoutDate from Payout"), QStringLiteral("2024-03-05"));
}

// New decimal places from the other settings rebuild the grid once, at the next showing.
TEST_F(EntryPageTest, NewDecimalPlacesRebuildTheGridOnce) {
    open(QStringLiteral("收入"));
    m_page->DetailGrid()->SetCellText(Col::ColName, 1, QStringLiteral("留着"));
    const QString ini = CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini");
    // The ini flag set to 1 together with new decimal places means the next OnPageShown rebuilds
    // the grid. That call emits PageShown with 2, gives price and quantity 4 and 3 decimals, keeps
    // the typed cell and writes the flag back to 0. The following showing then emits 0.
    CIniFile::WritePrivateProfileString(QStringLiteral("OTHERSET"), QStringLiteral("Funincome"),
                                        QStringLiteral("1"), ini);
    m_host.SetDecimals(4, 3);
    QSignalSpy shown(m_page, &CRecordEntryDlg::PageShown);
    m_page->OnPageShown();
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown[0][0].toInt(), 2);
    EXPECT_EQ(m_page->DetailGrid()->GridModel()->TypeAt(Col::ColPrice, 1).decimals, 4);
    EXPECT_EQ(m_page->DetailGrid()->GridModel()->TypeAt(Col::ColQuantity, 1).decimals, 3);
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("留着"));
    EXPECT_EQ(CIniFile::GetPrivateProfileString(QStringLiteral("OTHERSET"),
                                                QStringLiteral("Funincome"), QString(), ini),
              QStringLiteral("0"));
    m_page->OnPageShown();
    EXPECT_EQ(shown[1][0].toInt(), 0);
}
