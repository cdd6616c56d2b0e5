#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "BookFixture.h"
#include "CBaseDataPickerDlg.h"
#include "CDateEditDlg.h"
#include "CDateRangeDlg.h"
#include "CEntryEditDlg.h"
#include "CGrapChexBox.h"
#include "CImageTextBtn.h"
#include "CListFilterDlg.h"
#include "CMsgLeadDlg.h"
#include "CNumberEdit.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CSaleBill.h"
#include "CppSQLite3Transaction.h"
#include "CSelectListCtrl.h"
#include "CSheetExport.h"
#include "CSheetReader.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinTextEdit.h"
#include "PopupTestKit.h"
#include "UiWait.h"

namespace {

using LC = CRecordListDlg::Column;
using EC = CEntryEditDlg::Column;

class RecordListTest : public BookFixture {
protected:
    RecordListTest() {
        CSysBLL sys;
        // The first-use bubbles have their own test.
        for (const char* key : {"testIncome", "testPayout", "testFrist"})
            sys.UpdateSysSetting(db(), QString::fromLatin1(key), QStringLiteral("1"));
        m_today = QDate::currentDate();
    }
    ~RecordListTest() override {
        delete m_page;
        SetExportFileOpener({});
    }

    void open(bool income = true) {
        m_page = new CRecordEntryDlg(income ? QStringLiteral("收入") : QStringLiteral("支出"),
                                     m_host.Window());
        m_list = new CRecordListDlg(income ? 1 : 0);
        m_list->SetEntryPage(m_page);
        m_host.Window()->resize(860, 560);
        m_page->resize(850, 540);
        m_host.Window()->show();
        m_page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.Window()));
        m_page->OnPageShown();
        if (m_page->IsDetailShown()) m_page->OnExpandDetail(0);
    }

    // An income stored as the library stores one, dated days before today.
    int addIncome(const QString& project, double money, const QString& customer, int daysAgo,
                  const std::vector<BillDetailRow>& rows = {}) {
        int a = -1, b = -1, c = -1;
        CSaleBill().addIncome(db(), project, QString::number(money), day(daysAgo), a, b, c,
                              customer, rows, QStringLiteral("SRD_%1").arg(++m_nBill));
        return count("select max(id) from Income");
    }
    QString day(int daysAgo) const {
        return m_today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
    }

    CSpreadGrid* grid() { return m_list->Grid(); }
    QString cell(int col, int row) { return grid()->GetCellData(col, row); }
    QPoint cellCenter(CSpreadGrid* g, int col, int row) {
        QRect r;
        EXPECT_TRUE(g->GetCellRect(col, row, &r));
        return r.center() - g->viewport()->geometry().topLeft();
    }
    void clickCell(CSpreadGrid* g, int col, int row) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, col, row));
    }
    void pickRow(CBaseDataPickerDlg* picker, const QString& text) {
        ASSERT_TRUE(picker && picker->isVisible());
        const int row = picker->RowTexts().indexOf(text);
        ASSERT_GE(row, 0) << text.toStdString();
        const QRect r = picker->List()->visualItemRect(picker->List()->item(row));
        QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {},
                          QPoint(20, r.center().y()));
    }
    QStringList projectsShown() {
        QStringList out;
        for (int r = 1; r <= m_list->RowCount(); ++r) out << cell(LC::ColProject, r);
        return out;
    }

    // Confirms the question, then answers the message that follows it, keeping its text.
    [[nodiscard]] ModalWait ConfirmThenRead(QString* message, ModalWait* second) {
        return WhenModal<CSkinMsgDlg>([message, second](CSkinMsgDlg* d) {
            *second = AnswerMessageBox(true, message);
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
    }

    QDate m_today;
    int m_nBill = 0;
    CRecordEntryDlg* m_page = nullptr;
    CRecordListDlg* m_list = nullptr;
};

}  // namespace

// The save button drives the page's save; the list reloads, shows the banner for a moment and
// the total with the money decimal places.
TEST_F(RecordListTest, SaveButtonStoresTheEntryAndTheListShowsIt) {
    addIncome(QStringLiteral("卖货收款"), 20, QStringLiteral("零售客户"), 0);
    open();
    EXPECT_EQ(m_list->RowCount(), 1);
    EXPECT_EQ(m_list->SummaryText(0),
              QStringLiteral("%1 至 %2").arg(m_today.toString("yyyy-MM-01"), day(0)));
    EXPECT_EQ(m_list->SummaryText(1), QStringLiteral("全部项目"));
    EXPECT_EQ(m_list->SummaryText(2), QStringLiteral("全部客户"));
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("20.00元"));
    // A short list shows no scroll bar, and the 操作 header ends where its columns end,
    // short of the scroll bar's strip.
    CSpreadGrid* grid = m_list->Grid();
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    const QRect ops = m_list->FilterBar()->Header(7)->geometry();
    int w7 = 0, w8 = 0, left = 0;
    grid->GetColWidthInPixels(7, &w7);
    grid->GetColWidthInPixels(8, &w8);
    for (int c = 1; c <= 6; ++c) {
        int w = 0;
        grid->GetColWidthInPixels(c, &w);
        left += w;
    }
    EXPECT_LE(ops.right(), left + w7 + w8 + 4);

    m_page->AmountEdit()->setFocus();
    TypeText(m_page->AmountEdit(), QStringLiteral("12.5"));
    QTest::mouseClick(m_list->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_TRUE(m_list->IsBannerShown());
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_banner.png")));
    EXPECT_EQ(m_list->RowCount(), 2);
    EXPECT_EQ(cell(LC::ColMoney, 1), QStringLiteral("12.50"));
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("32.50元"));
    ASSERT_SOON(!m_list->IsBannerShown());
    m_page->grab().save(ScreenshotPath(QStringLiteral("recordlist_page.png")));

    // A failed check stores nothing and the list stays as it was.
    m_page->AmountEdit()->clear();
    QTest::mouseClick(m_list->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_FALSE(m_list->IsBannerShown());
}

// A database without any income shows the picture and the tip; a period without entries shows
// the empty grid with the total 0.00.
TEST_F(RecordListTest, EmptyStates) {
    open();
    EXPECT_EQ(m_list->ListState(), 1);
    EXPECT_TRUE(m_list->EmptyPicture()->isVisible());
    EXPECT_TRUE(
        m_list->EmptyTip()->toPlainText().contains(QStringLiteral("\n\n1.项目是指您的收入类型")));
    EXPECT_FALSE(m_list->Grid()->isVisible());
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_empty.png")));

    addIncome(QStringLiteral("卖货收款"), 5, QStringLiteral("零售客户"), 400);
    m_list->LoadList();
    EXPECT_EQ(m_list->ListState(), 2);
    EXPECT_FALSE(m_list->EmptyPicture()->isVisible());
    EXPECT_TRUE(m_list->Grid()->isVisible());
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("0.00元"));
}

// Project, customer and period filters through the filter bar's popups; only the first rows
// clear a filter, so a project named "全部门店" filters like any other.
TEST_F(RecordListTest, FiltersByProjectCustomerAndPeriod) {
    addIncome(QStringLiteral("卖货收款"), 10, QStringLiteral("张三"), 0);
    addIncome(QStringLiteral("全部门店"), 20, QStringLiteral("李四"), 0);
    addIncome(QStringLiteral("服务费"), 30, QStringLiteral("张三"), 40);
    open();
    CListFilterDlg* bar = m_list->FilterBar();
    QTest::mouseClick(bar->ProjectDropButton(), Qt::LeftButton);
    CBaseDataPickerDlg* projects = bar->ProjectPicker();
    ASSERT_SOON(projects && projects->isVisible());
    EXPECT_EQ(projects->RowTexts().value(0), QStringLiteral("全部收入"));
    EXPECT_TRUE(projects->RowTexts().contains(QStringLiteral("全部门店")));
    projects->grab().save(ScreenshotPath(QStringLiteral("recordlist_project_filter.png")));
    pickRow(projects, QStringLiteral("全部门店"));
    EXPECT_EQ(m_list->ProjectFilter(), QStringLiteral("全部门店"));
    EXPECT_EQ(projectsShown(), QStringList{QStringLiteral("全部门店")});
    EXPECT_EQ(m_list->SummaryText(1), QStringLiteral("全部门店"));
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("20.00元"));

    QTest::mouseClick(bar->ProjectDropButton(), Qt::LeftButton);
    pickRow(bar->ProjectPicker(), QStringLiteral("全部收入"));
    EXPECT_TRUE(m_list->ProjectFilter().isEmpty());
    EXPECT_EQ(m_list->RowCount(), 2);

    QTest::mouseClick(bar->CustomerDropButton(), Qt::LeftButton);
    ASSERT_SOON(bar->CustomerPicker() && bar->CustomerPicker()->isVisible());
    pickRow(bar->CustomerPicker(), QStringLiteral("张三"));
    EXPECT_EQ(projectsShown(), QStringList{QStringLiteral("卖货收款")});
    EXPECT_EQ(m_list->SummaryText(2), QStringLiteral("张三"));

    // The period: two months back brings the older entry of 张三 in, once OK confirms it.
    QSignalSpy replies(bar, &CListFilterDlg::DateRangePicked);
    QTest::mouseClick(bar->DateDropButton(), Qt::LeftButton);
    CDateRangeDlg* range = bar->DatePopup();
    ASSERT_SOON(range && range->isVisible());
    for (int i = 0; i < 2; ++i) QTest::mouseClick(range->MonthStepper(0, 0), Qt::LeftButton);
    EXPECT_EQ(replies.count(), 0);
    QTest::mouseClick(range->OkButton(), Qt::LeftButton);
    EXPECT_EQ(replies.count(), 1);
    const QDate from = QDate(m_today.year(), m_today.month(), 1).addMonths(-2);
    EXPECT_EQ(m_list->DateFrom(), from.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(m_list->DateTo(), day(0));
    EXPECT_EQ(projectsShown(), (QStringList{QStringLiteral("卖货收款"), QStringLiteral("服务费")}));
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("40.00元"));
    EXPECT_FALSE(range->isVisible());
}

// The list shows what is stored: keys typed into an amount cell, of a listed row or of an
// empty row below the list, change neither the screen nor the book. Every cell of a row is
// drawn in the row's font.
TEST_F(RecordListTest, CellsTakeNoTypingAndShareTheRowFont) {
    addIncome(QStringLiteral("卖货收款"), 12.5, QStringLiteral("张三"), 0);
    addIncome(QStringLiteral("服务费"), 1234.5, QStringLiteral("李四"), 0);
    open();
    ASSERT_EQ(m_list->RowCount(), 2);
    const int emptyRow = 4;
    for (int row : {1, emptyRow}) {
        clickCell(grid(), LC::ColMoney, row);
        ASSERT_EQ(QApplication::focusWidget(), grid()) << row;
        TypeText(grid(), QStringLiteral("99"));
        PressKey(Qt::Key_Return);
        clickCell(grid(), LC::ColProject, row);
    }
    EXPECT_EQ(cell(LC::ColMoney, 1), QStringLiteral("1,234.50"));
    EXPECT_TRUE(cell(LC::ColMoney, emptyRow).isEmpty());
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_EQ(number("select sum(money) from Income"), 1247.0);
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("1247.00元"));
    EXPECT_FALSE(m_list->IsPanelOpen());

    const QFont rowFont = grid()->GetFont(LC::ColNumber, 1);
    for (int row : {1, 2, emptyRow})
        for (int col = LC::ColCheck; col <= LC::ColId; ++col)
            EXPECT_EQ(grid()->GetFont(col, row), rowFont) << col << "," << row;
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_rows.png")));
}

// One row: the question, then the entry, its rows and their stock are gone. A failed delete
// leaves everything, says so and reloads.
TEST_F(RecordListTest, DeletesOneRowAndSurvivesAFailure) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("零售客户"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()}});
    addIncome(QStringLiteral("服务费"), 5, QStringLiteral("零售客户"), 0);
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 7);
    open();
    ASSERT_EQ(m_list->RowCount(), 2);
    QString asked;
    {
        const ModalWait box = AnswerMessageBox(true, &asked);
        clickCell(grid(), LC::ColDelete, 2);
        EXPECT_SOON(box.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要删除该记录吗？"));
    EXPECT_EQ(count("select count(*) from Income"), 1);
    EXPECT_EQ(count("select count(*) from IncomeDetail"), 0);
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 10);
    EXPECT_EQ(projectsShown(), QStringList{QStringLiteral("服务费")});

    db().execDML(
        "create trigger nodelete before delete on Income begin "
        "select raise(abort, 'locked'); end;");
    QString failure;
    {
        ModalWait message;
        const ModalWait yes = ConfirmThenRead(&failure, &message);
        EXPECT_FALSE(m_list->DeleteRecord(cell(LC::ColId, 1).toInt()));
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("删除失败")));
    EXPECT_EQ(count("select count(*) from Income"), 1);
    EXPECT_EQ(m_list->RowCount(), 1);
}

// Batch mode: the check boxes, nothing checked means a hint, delete of the checked rows in one
// go, and a failing batch deletes none.
TEST_F(RecordListTest, BatchDeleteOfTheCheckedRows) {
    for (int i = 1; i <= 4; ++i)
        addIncome(QStringLiteral("项目%1").arg(i), i, QStringLiteral("零售客户"), 0);
    open();
    QTest::mouseClick(m_list->BatchButton(), Qt::LeftButton);
    EXPECT_TRUE(m_list->IsBatchMode());
    EXPECT_TRUE(m_list->DeleteSelectedButton()->isVisible());
    QTest::mouseClick(m_list->DeleteSelectedButton(), Qt::LeftButton);
    EXPECT_EQ(BookHost::CurrentHintText(), QStringLiteral("请选择要操作的行"));
    clickCell(grid(), LC::ColCheck, 1);
    clickCell(grid(), LC::ColCheck, 3);
    EXPECT_EQ(cell(LC::ColCheck, 1), QStringLiteral("1"));
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_batch.png")));
    {
        const ModalWait box = AnswerMessageBox(true);
        QTest::mouseClick(m_list->DeleteSelectedButton(), Qt::LeftButton);
    }
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_EQ(projectsShown(), (QStringList{QStringLiteral("项目3"), QStringLiteral("项目1")}));

    db().execDML(
        "create trigger nodelete before delete on Income when old.project='项目1' begin "
        "select raise(abort, 'locked'); end;");
    m_list->OnSelectAll();
    QString failure;
    {
        ModalWait message;
        const ModalWait yes = ConfirmThenRead(&failure, &message);
        QTest::mouseClick(m_list->DeleteSelectedButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(failure.contains(QStringLiteral("删除失败")));
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_EQ(m_list->RowCount(), 2);

    QTest::mouseClick(m_list->CloseBatchButton(), Qt::LeftButton);
    EXPECT_FALSE(m_list->IsBatchMode());
    EXPECT_FALSE(m_list->DeleteSelectedButton()->isVisible());
}

// The checked entries go out with their product rows; the file is read back.
TEST_F(RecordListTest, ExportsTheCheckedEntries) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()}});
    addIncome(QStringLiteral("服务费"), 5, QStringLiteral("李四"), 0);
    open();
    QTest::mouseClick(m_list->BatchButton(), Qt::LeftButton);
    QTest::mouseClick(m_list->SelectAllBox(), Qt::LeftButton);
    EXPECT_EQ(cell(LC::ColCheck, 2), QStringLiteral("1"));
    QStringList opened;
    SetExportFileOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    const QString path = TestProgramFolder() + QStringLiteral("收入明细.xlsx");
    {
        const ModalWait dialog = WhenModal<QFileDialog>([path](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(path);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        QTest::mouseClick(m_list->ExportSelectedButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path));
    EXPECT_EQ(sheet.CellText(1, 1), QStringLiteral("日期"));
    EXPECT_EQ(sheet.CellText(1, 5), QStringLiteral("品名及规格"));
    EXPECT_EQ(sheet.RowCount(), 3);
    QStringList names = {sheet.CellText(2, 5), sheet.CellText(3, 5)};
    EXPECT_TRUE(names.contains(QStringLiteral("苹果")));
    QStringList customers = {sheet.CellText(2, 3), sheet.CellText(3, 3)};
    EXPECT_TRUE(customers.contains(QStringLiteral("李四")));
}

// The edit panel: opened by 修改 over the row, a quantity change moves the stock and keeps the
// bill code; Esc and 取消 discard; a date that is no date is refused at the date box.
TEST_F(RecordListTest, EditPanelSavesInPlace) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()}});
    addIncome(QStringLiteral("服务费"), 5, QStringLiteral("李四"), 0);
    const QString code = text("select billCode from Income where project='卖货收款'");
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 7);
    open();
    ASSERT_EQ(cell(LC::ColProject, 2), QStringLiteral("卖货收款"));
    clickCell(grid(), LC::ColEdit, 2);
    CEntryEditDlg* panel = m_list->EditPanel();
    ASSERT_TRUE(m_list->IsPanelOpen());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(grid()->isVisible());
    EXPECT_EQ(panel->ProjectEdit()->text(), QStringLiteral("卖货收款"));
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("9.00"));
    EXPECT_FALSE(panel->AmountEdit()->isEnabled());
    EXPECT_EQ(panel->Grid()->GetCellData(EC::ColName, 1), QStringLiteral("苹果"));
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_edit_panel.png")));

    // Esc discards what was typed.
    panel->ProjectEdit()->setFocus();
    panel->ProjectEdit()->selectAll();
    TypeText(panel->ProjectEdit(), QStringLiteral("改了"));
    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(m_list->IsPanelOpen());
    EXPECT_EQ(count("select count(*) from Income where project='改了'"), 0);

    clickCell(grid(), LC::ColEdit, 2);
    ASSERT_TRUE(m_list->IsPanelOpen());
    EXPECT_EQ(panel->ProjectEdit()->text(), QStringLiteral("卖货收款"));
    // Enter in a field does not end the panel.
    panel->ProjectEdit()->setFocus();
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(m_list->IsPanelOpen());

    // Not a date: the hint at the date box and nothing stored.
    panel->DateBox()->MonthField()->setText(QStringLiteral("02"));
    panel->DateBox()->DayField()->setText(QStringLiteral("31"));
    QSignalSpy saved(panel, &CEntryEditDlg::Saved);
    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(BookHost::CurrentHintText().isEmpty());
    panel->DateBox()->SetDate(day(0));

    TypeInCell(panel->Grid(), EC::ColQuantity, 1, QStringLiteral("5"));
    PressKey(Qt::Key_Tab);
    EXPECT_SOON(panel->Grid()->GetCellData(EC::ColMoney, 1).toDouble() == 15);
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("15.00"));
    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(m_list->IsPanelOpen());
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 5);
    EXPECT_EQ(number("select money from Income where billCode='" + code + "'"), 15);
    EXPECT_EQ(number("select quantity from IncomeDetail"), 5);
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("20.00元"));

    clickCell(grid(), LC::ColEdit, 1);
    ASSERT_TRUE(m_list->IsPanelOpen());
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(m_list->IsPanelOpen());
}

TEST_F(RecordListTest, EditPanelRowOperations) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addProduct(QStringLiteral("梨"), QStringLiteral("B1"), 1, 2);
    addIncome(QStringLiteral("卖货收款"), 13, QStringLiteral("张三"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()},
               {QStringLiteral("B1"), QStringLiteral("梨"), QStringLiteral("个"),
                QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("4"), QString()}});
    open();
    m_list->OpenRowForEdit(1);
    CEntryEditDlg* panel = m_list->EditPanel();
    CSpreadGrid* g = panel->Grid();
    panel->RowOperation(1, 1);
    EXPECT_TRUE(g->GetCellData(EC::ColName, 1).isEmpty());
    EXPECT_EQ(g->GetCellData(EC::ColName, 2), QStringLiteral("苹果"));
    EXPECT_EQ(g->GetCellData(EC::ColName, 3), QStringLiteral("梨"));
    panel->RowOperation(2, 2);
    EXPECT_EQ(g->GetCellData(EC::ColName, 4), QStringLiteral("苹果"));
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("22.00"));
    panel->RowOperation(4, 3);
    EXPECT_TRUE(g->GetCellData(EC::ColName, 4).isEmpty());
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("13.00"));
    panel->RowOperation(1, 4);
    EXPECT_EQ(panel->CountDetailRows(), 0);
    EXPECT_TRUE(panel->AmountEdit()->isEnabled());
    // Cancel discards: the stored rows are untouched.
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(count("select count(*) from IncomeDetail"), 2);
}

// The panel's own pickers answer the panel only; a barcode typed in the grid fills its row;
// Tab walks the field row.
TEST_F(RecordListTest, EditPanelPickersAndLookups) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0);
    addIncome(QStringLiteral("服务费"), 5, QStringLiteral("李四"), 0);
    open();
    m_list->OpenRowForEdit(1);
    CEntryEditDlg* panel = m_list->EditPanel();
    ASSERT_TRUE(m_list->IsPanelOpen());
    const QString before = panel->ProjectEdit()->text();
    const QString other =
        before == QStringLiteral("服务费") ? QStringLiteral("卖货收款") : QStringLiteral("服务费");
    panel->ProjectEdit()->setFocus();
    panel->ProjectEdit()->selectAll();
    TypeText(panel->ProjectEdit(), other.left(1));
    CBaseDataPickerDlg* picker = panel->ProjectPicker();
    ASSERT_SOON(picker && picker->isVisible());
    pickRow(picker, other);
    EXPECT_EQ(panel->ProjectEdit()->text(), other);
    EXPECT_TRUE(m_list->ProjectFilter().isEmpty());
    EXPECT_EQ(m_list->RowCount(), 2);

    // Tab leaves the date box for the project, then walks to the customer (the amount is open
    // for an entry without rows), 保存 and 取消.
    emit panel->DateBox()->TabOut();
    EXPECT_TRUE(panel->ProjectEdit()->hasFocus());
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(panel->AmountEdit()->hasFocus());
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(panel->CustomerEdit()->hasFocus());
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(panel->SaveButton()->hasFocus());

    TypeInCell(panel->Grid(), EC::ColCode, 1, QStringLiteral("A1"));
    PressKey(Qt::Key_Tab);
    EXPECT_SOON(panel->Grid()->GetCellData(EC::ColName, 1) == QStringLiteral("苹果"));
    EXPECT_EQ(panel->Grid()->GetCellData(EC::ColUnit, 1), QStringLiteral("个"));
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("3.00"));
    EXPECT_FALSE(panel->AmountEdit()->isEnabled());
    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(m_list->IsPanelOpen());
    EXPECT_EQ(count("select count(*) from Income where project='" + other + "'"), 2);
    EXPECT_EQ(count("select count(*) from IncomeDetail"), 1);
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 9);
}

// The edit panel's grid walks as the entry page's does: a barcode and Enter fill a row and go
// to the next one, the arrow opens the product list, the unit arrow the unit list, Enter walks
// quantity, price and amount into the next row, and the row menu inserts a blank row. The
// pickers answer the panel only; the save moves the stock.
TEST_F(RecordListTest, EditPanelGridWalksByKeys) {
    QuietMaskWarnings();
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addProduct(QStringLiteral("梨"), QStringLiteral("B1"), 1, 2);
    addProduct(QStringLiteral("桃"), QStringLiteral("C1"), 4, 5, QStringLiteral("斤"));
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()}});
    open();
    clickCell(grid(), LC::ColEdit, 1);
    CEntryEditDlg* panel = m_list->EditPanel();
    ASSERT_TRUE(m_list->IsPanelOpen());
    CSpreadGrid* g = panel->Grid();
    auto active = [g] {
        int col = 0, row = 0;
        g->GetActiveCell(&col, &row);
        return QPoint(col, row);
    };
    auto value = [g](int col, int row) {
        return TqbNumber::leadingDouble(g->GetCellData(col, row));
    };

    // A barcode and Enter: the row is filled and the walk goes on to the next barcode.
    TypeInCell(g, EC::ColCode, 2, QStringLiteral("B1"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(g->GetCellData(EC::ColName, 2), QStringLiteral("梨"));
    EXPECT_EQ(value(EC::ColPrice, 2), 2.0);
    EXPECT_EQ(active(), QPoint(EC::ColCode, 3));

    // The arrow opens the product list under the name; a product chosen there fills the row
    // and the walk stands on its quantity.
    clickCell(g, EC::ColNameArrow, 3);
    CBaseDataPickerDlg* products = panel->ProductPicker();
    ASSERT_SOON(products && products->isVisible());
    EXPECT_GE(products->RowTexts().size(), 3);
    SaveShapedShot(products, QStringLiteral("recordlist_edit_product_picker.png"));
    pickRow(products, QStringLiteral("桃"));
    EXPECT_EQ(g->GetCellData(EC::ColName, 3), QStringLiteral("桃"));
    EXPECT_EQ(g->GetCellData(EC::ColUnit, 3), QStringLiteral("斤"));
    EXPECT_EQ(active(), QPoint(EC::ColQuantity, 3));
    g->setFocus();
    struct Step {
        const char* what;
        QString typed;
        QPoint expected;
    } walk[] = {
        {"quantity to price", "4", QPoint(EC::ColPrice, 3)},
        {"price to amount", "", QPoint(EC::ColMoney, 3)},
        {"amount to the next row's barcode", "", QPoint(EC::ColCode, 4)},
    };
    for (const Step& step : walk) {
        TypeText(g, step.typed);
        PressKey(Qt::Key_Return);
        EXPECT_EQ(active(), step.expected) << step.what;
    }
    EXPECT_EQ(value(EC::ColMoney, 3), 20.0);

    // A new product typed by name: Enter goes to its unit, which the unit list fills.
    TypeInCell(g, EC::ColName, 4, QStringLiteral("新品"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(active(), QPoint(EC::ColUnit, 4));
    clickCell(g, EC::ColUnitArrow, 4);
    CBaseDataPickerDlg* units = panel->UnitPicker();
    ASSERT_SOON(units && units->isVisible());
    pickRow(units, QStringLiteral("斤"));
    EXPECT_EQ(g->GetCellData(EC::ColUnit, 4), QStringLiteral("斤"));
    g->setFocus();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(active(), QPoint(EC::ColQuantity, 4));
    for (const QString& typed : {QStringLiteral("2"), QStringLiteral("5"), QString()}) {
        TypeText(g, typed);
        PressKey(Qt::Key_Return);
    }
    EXPECT_EQ(active(), QPoint(EC::ColCode, 5));
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("41.00"));
    EXPECT_FALSE(panel->AmountEdit()->isEnabled());

    // The row menu of row 1: a blank row goes in above it.
    QString chosenText;
    auto* poll = new QTimer(panel);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &chosenText] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        menu->grab().save(ScreenshotPath(QStringLiteral("recordlist_edit_row_menu.png")));
        for (QAction* a : menu->actions()) {
            if (a->text().trimmed() == QStringLiteral("插入空白行")) {
                chosenText = a->text().trimmed();
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    poll->start(5);
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, cellCenter(g, EC::ColRemark, 1));
    EXPECT_SOON(!poll->isActive());
    EXPECT_EQ(chosenText, QStringLiteral("插入空白行"));
    EXPECT_TRUE(g->GetCellData(EC::ColName, 1).isEmpty());
    const QStringList names = {QStringLiteral("苹果"), QStringLiteral("梨"), QStringLiteral("桃"),
                               QStringLiteral("新品")};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(g->GetCellData(EC::ColName, i + 2), names[i]) << i;
    panel->grab().save(ScreenshotPath(QStringLiteral("recordlist_edit_panel_grid.png")));

    // The list's filters never heard of the panel's pickers.
    EXPECT_TRUE(m_list->ProjectFilter().isEmpty());
    EXPECT_TRUE(m_list->CustomerFilter().isEmpty());
    EXPECT_EQ(m_list->RowCount(), 1);

    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(m_list->IsPanelOpen());
    EXPECT_EQ(number("select money from Income"), 41);
    EXPECT_EQ(count("select count(*) from IncomeDetail"), 4);
    EXPECT_EQ(text("select unit from IncomeDetail where productName='新品'"), QStringLiteral("斤"));
    // Stock: the apple row kept its quantity, the others went out of stock.
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 7);
    EXPECT_EQ(number("select curStock from Product where productName='梨'"), 9);
    EXPECT_EQ(number("select curStock from Product where productName='桃'"), 6);
    EXPECT_EQ(count("select count(*) from Product where productName='新品'"), 1);
    EXPECT_EQ(cell(LC::ColMoney, 1), QStringLiteral("41.00"));
}

// A long list (all time of a busy project) fills in steps: LoadList returns with the first
// rows and the whole total, the window answers events while the rest comes in, a reload in the
// middle drops the old fill, and the list ends with every row in order.
TEST_F(RecordListTest, LongListFillsInSteps) {
    constexpr int kEntries = 1500;
    {
        CppSQLite3Transaction tx(db());
        for (int i = 1; i <= kEntries; ++i)
            addIncome(i % 3 == 0 ? QStringLiteral("服务费") : QStringLiteral("卖货收款"), i,
                      QStringLiteral("张三"), i % 300);
        tx.commit();
    }
    open();
    // Small steps, so that the fill surely takes several whatever the machine's speed.
    m_list->SetFillStep(100, 0);
    m_list->OnDateRange(day(400), day(0));
    // The first load already showed the month; this one is the whole range.
    EXPECT_TRUE(m_list->IsFilling());
    EXPECT_LT(m_list->RowCount(), kEntries);
    EXPECT_EQ(m_list->ListedRows(), kEntries);
    EXPECT_TRUE(m_list->Grid()->verticalScrollBar()->isVisible());
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("%1.00元").arg(kEntries * (kEntries + 1) / 2));

    // The window is not frozen: a queued event runs before the fill has ended.
    bool answered = false;
    int rowsWhenAnswered = 0;
    QTimer::singleShot(0, m_list, [&] {
        answered = true;
        rowsWhenAnswered = m_list->RowCount();
    });
    ASSERT_SOON(answered);
    EXPECT_LT(rowsWhenAnswered, kEntries);

    // A filter chosen while the rows still come in: the list shows that filter's rows only.
    m_list->OnFilterPicked(QStringLiteral("project"), QStringLiteral("服务费"));
    EXPECT_SOON(!m_list->IsFilling());
    EXPECT_EQ(m_list->RowCount(), kEntries / 3);
    for (int r : {1, kEntries / 3})
        EXPECT_EQ(cell(LC::ColProject, r), QStringLiteral("服务费")) << r;
    EXPECT_TRUE(cell(LC::ColProject, kEntries / 3 + 1).isEmpty());

    m_list->OnFilterPicked(QStringLiteral("project"), QStringLiteral("全部收入"));
    QSignalSpy filled(m_list, &CRecordListDlg::ListFilled);
    ASSERT_SOON(filled.count() == 1);
    EXPECT_EQ(m_list->RowCount(), kEntries);
    EXPECT_EQ(cell(LC::ColNumber, kEntries), QString::number(kEntries));
    // Newest first: the entry of today (daysAgo 0) heads the list, the oldest ends it.
    EXPECT_EQ(cell(LC::ColDate, 1), day(0));
    EXPECT_EQ(cell(LC::ColDate, kEntries), day(299));
    EXPECT_FALSE(cell(LC::ColId, kEntries).isEmpty());
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("%1.00元").arg(kEntries * (kEntries + 1) / 2));
    // Batch mode's select-all reaches every row.
    m_list->OnButtonBatch();
    m_list->OnSelectAll();
    EXPECT_EQ(m_list->CollectCheckedIds().split(u',').size(), kEntries);
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_long_list.png")));
}

// 全选 while a long list still comes in ticks every entry of the list, not only the rows that
// are in so far: the export writes every entry and the batch delete removes every one, though
// each starts while the grid holds a part of the list.
TEST_F(RecordListTest, SelectAllWhileTheListFillsActsOnEveryEntry) {
    constexpr int kEntries = 3000;
    {
        CppSQLite3Transaction tx(db());
        for (int i = 1; i <= kEntries; ++i)
            addIncome(QStringLiteral("卖货收款"), i, QStringLiteral("张三"), i % 300);
        tx.commit();
    }
    open();
    // Small steps, so that the fill surely takes many whatever the machine's speed.
    m_list->SetFillStep(50, 0);
    m_list->OnDateRange(day(400), day(0));
    QTest::mouseClick(m_list->BatchButton(), Qt::LeftButton);
    QTest::mouseClick(m_list->SelectAllBox(), Qt::LeftButton);
    ASSERT_TRUE(m_list->IsFilling());
    EXPECT_LT(m_list->RowCount(), kEntries);
    EXPECT_EQ(cell(LC::ColCheck, 1), QStringLiteral("1"));
    m_list->grab().save(ScreenshotPath(QStringLiteral("recordlist_select_all_long.png")));

    SetExportFileOpener([](const QString&) { return true; });
    const QString path = TestProgramFolder() + QStringLiteral("收入明细_全部.xlsx");
    {
        const ModalWait dialog = WhenModal<QFileDialog>([path](QFileDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(path);
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->click();
        });
        QTest::mouseClick(m_list->ExportSelectedButton(), Qt::LeftButton);
    }
    CSheetReader sheet;
    ASSERT_TRUE(sheet.Open(path));
    ASSERT_EQ(sheet.RowCount(), kEntries + 1);
    EXPECT_EQ(sheet.CellText(1, 9), QStringLiteral("金额"));
    // Each entry once: the amounts are 1 .. kEntries.
    QSet<int> amounts;
    for (int r = 2; r <= kEntries + 1; ++r) amounts.insert(qRound(sheet.CellText(r, 9).toDouble()));
    EXPECT_EQ(amounts.size(), kEntries);
    EXPECT_TRUE(amounts.contains(1) && amounts.contains(kEntries));
    // The ticks are on every row of the grid as well.
    EXPECT_EQ(m_list->RowCount(), kEntries);
    EXPECT_EQ(cell(LC::ColCheck, kEntries), QStringLiteral("1"));

    // The list comes again; the user takes the ticks off and puts them on while it fills.
    m_list->OnDateRange(day(400), day(0));
    QTest::mouseClick(m_list->SelectAllBox(), Qt::LeftButton);
    QTest::mouseClick(m_list->SelectAllBox(), Qt::LeftButton);
    ASSERT_TRUE(m_list->IsFilling());
    EXPECT_LT(m_list->RowCount(), kEntries);
    {
        const ModalWait box = AnswerMessageBox(true);
        QTest::mouseClick(m_list->DeleteSelectedButton(), Qt::LeftButton);
    }
    EXPECT_EQ(count("select count(*) from Income"), 0);
    EXPECT_EQ(m_list->RowCount(), 0);
}

// The book is closed and opened again (as around a backup) while a long list still fills:
// the steps in between read nothing and keep their place, and once the book is back the list
// goes on to its end with every row once, in the order of the library's list, and the total.
TEST_F(RecordListTest, LongListGoesOnAfterTheBookIsClosedAndReopenedMidFill) {
    constexpr int kEntries = 900;
    {
        CppSQLite3Transaction tx(db());
        // Many entries on each day, so that pages end in the middle of a day.
        for (int i = 1; i <= kEntries; ++i)
            addIncome(QStringLiteral("卖货收款"), i, QStringLiteral("张三"), i % 40);
        tx.commit();
    }
    QStringList expected;
    {
        CppSQLite3Query q =
            CSaleBill().QueryIncomeList(db(), day(400), day(0), QString(), QString());
        for (; !q.eof(); q.nextRow()) expected << q.fieldValue(QStringLiteral("id"));
    }
    ASSERT_EQ(expected.size(), kEntries);
    // The list alone: the entry page has timers of its own that read the book.
    auto list = std::make_unique<CRecordListDlg>(1);
    list->resize(850, 420);
    list->show();
    m_list = list.get();
    m_list->SetFillStep(70, 0);
    m_list->OnDateRange(day(400), day(0));
    ASSERT_TRUE(m_list->IsFilling());
    // The first screen is there when the load returns.
    const int first = m_list->RowCount();
    EXPECT_GE(first, 70);
    EXPECT_EQ(cell(LC::ColId, 1), expected.first());
    EXPECT_EQ(m_list->SummaryText(3), QStringLiteral("%1.00元").arg(kEntries * (kEntries + 1) / 2));

    ASSERT_TRUE(m_host.CloseDatabases());
    for (int i = 0; i < 5; ++i) QTest::qWait(60);
    EXPECT_TRUE(m_list->IsFilling());
    EXPECT_EQ(m_list->RowCount(), first) << "no rows while the book is closed";
    ASSERT_TRUE(m_host.ReopenDatabases());
    EXPECT_SOON(!m_list->IsFilling());
    ASSERT_EQ(m_list->RowCount(), kEntries);
    QStringList shown;
    for (int r = 1; r <= kEntries; ++r) shown << cell(LC::ColId, r);
    EXPECT_EQ(shown, expected);
    for (int r : {1, 70, 71, kEntries}) EXPECT_EQ(cell(LC::ColNumber, r), QString::number(r));
    EXPECT_TRUE(cell(LC::ColId, kEntries + 1).isEmpty());
    m_list = nullptr;
}

// The expense list: its filter lists start with "全部支出" and "全部客户", the filter bar's
// headers stand over the grid's columns in both modes, and the list's actions leave their
// feature codes in the usage database.
TEST_F(RecordListTest, ExpenseListHeadersFirstRowsAndFeatureCodes) {
    for (int i = 1; i <= 3; ++i) {
        int a = -1, b = -1, c = -1;
        CSaleBill().addPayout(db(), i == 3 ? QStringLiteral("房租") : QStringLiteral("进货付款"),
                              QString::number(i * 10), day(0), a, b, c, QStringLiteral("王五"), {},
                              QStringLiteral("ZCD_%1").arg(i));
    }
    open(false);
    ASSERT_EQ(m_list->RowCount(), 3);
    CListFilterDlg* bar = m_list->FilterBar();
    auto headersLineUp = [&](const char* mode) {
        // Each header starts within a few pixels of its grid column (the bar's own gaps).
        for (int c = LC::ColNumber; c <= LC::ColCustomer; ++c) {
            QRect cellRect;
            ASSERT_TRUE(grid()->GetCellRect(c, 1, &cellRect));
            const int gridX = grid()->viewport()->mapTo(m_list, cellRect.topLeft()).x();
            const int barX = bar->Header(c)->mapTo(m_list, QPoint(0, 0)).x();
            EXPECT_NEAR(barX, gridX, 8) << mode << " column " << c;
        }
    };
    headersLineUp("normal");
    EXPECT_EQ(bar->Header(LC::ColNumber)->x(), 4);

    QTest::mouseClick(bar->ProjectDropButton(), Qt::LeftButton);
    ASSERT_SOON(bar->ProjectPicker() && bar->ProjectPicker()->isVisible());
    const QStringList projects = bar->ProjectPicker()->RowTexts();
    EXPECT_EQ(projects.value(0), QStringLiteral("全部支出"));
    EXPECT_EQ(projects.size(), 3);
    EXPECT_TRUE(projects.contains(QStringLiteral("房租")));
    bar->HidePopups();
    QTest::mouseClick(bar->CustomerDropButton(), Qt::LeftButton);
    ASSERT_SOON(bar->CustomerPicker() && bar->CustomerPicker()->isVisible());
    EXPECT_EQ(bar->CustomerPicker()->RowTexts().value(0), QStringLiteral("全部客户"));
    bar->HidePopups();
    // Enter and Esc in the bar change nothing.
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Return);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(m_list->RowCount(), 3);

    CppSQLite3DB& web = m_host.UsageDatabase();
    auto uses = [&web](const char* code) {
        return web.execScalar(
            QStringLiteral("select count(*) from OperateInfo where FunNo='%1'").arg(code));
    };
    // A filter changed outside batch mode is not counted; in batch mode it is.
    m_list->OnFilterPicked(QStringLiteral("project"), QStringLiteral("房租"));
    EXPECT_EQ(uses("1019"), 0);
    QTest::mouseClick(m_list->BatchButton(), Qt::LeftButton);
    headersLineUp("batch");
    EXPECT_GT(bar->Header(LC::ColNumber)->x(), 4);
    m_list->OnFilterPicked(QStringLiteral("project"), QStringLiteral("全部支出"));
    EXPECT_EQ(uses("1019"), 1);
    EXPECT_EQ(m_list->RowCount(), 3);
    QTest::mouseClick(m_list->CloseBatchButton(), Qt::LeftButton);

    // Edit and save: 1020; delete one: 1021.
    m_list->OpenRowForEdit(1);
    QTest::mouseClick(m_list->EditPanel()->SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(m_list->IsPanelOpen());
    EXPECT_EQ(uses("1020"), 1);
    {
        const ModalWait yes = AnswerMessageBox(true);
        clickCell(grid(), LC::ColDelete, 1);
        EXPECT_TRUE(yes.Done());
    }
    EXPECT_EQ(uses("1021"), 1);
    EXPECT_EQ(count("select count(*) from Payout"), 2);
}

// A save the database refuses: rolled back, the panel stays open with what was typed, the list
// is not told, and the stored entry and its stock are as before.
TEST_F(RecordListTest, EditPanelSaveThatFailsKeepsTheEntry) {
    addProduct(QStringLiteral("苹果"), QStringLiteral("A1"), 2, 3);
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0,
              {{QStringLiteral("A1"), QStringLiteral("苹果"), QStringLiteral("个"),
                QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("9"), QString()}});
    open();
    m_list->OpenRowForEdit(1);
    CEntryEditDlg* panel = m_list->EditPanel();
    TypeInCell(panel->Grid(), EC::ColQuantity, 1, QStringLiteral("5"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("15.00"));
    db().execDML(
        "create trigger refuse before insert on Income begin "
        "select raise(abort, 'refused'); end;");
    QSignalSpy saved(panel, &CEntryEditDlg::Saved);
    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(m_list->IsPanelOpen());
    EXPECT_EQ(panel->AmountEdit()->text(), QStringLiteral("15.00"));
    EXPECT_EQ(count("select count(*) from Income"), 1);
    EXPECT_EQ(number("select money from Income"), 9);
    EXPECT_EQ(number("select quantity from IncomeDetail"), 3);
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 7);
    db().execDML("drop trigger refuse;");
    QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(number("select curStock from Product where productName='苹果'"), 5);
}

// The panel's checks come in their order, each with its hint at its field, and nothing is
// stored; a customer of blanks is empty, a project of blanks is not.
TEST_F(RecordListTest, EditPanelChecksInOrder) {
    addIncome(QStringLiteral("卖货收款"), 9, QStringLiteral("张三"), 0);
    open();
    m_list->OpenRowForEdit(1);
    CEntryEditDlg* panel = m_list->EditPanel();
    struct Case {
        const char* what;
        QString amount, project, customer, hint;
        QWidget* field;
    } cases[] = {
        {"all empty", "", "", "", "金额不能为空！", panel->AmountEdit()},
        {"no project", "5", "", "", "项目不能为空！", panel->ProjectEdit()},
        {"customer of blanks", "5", "  ", "   ", "客户不能为空！", panel->CustomerEdit()},
    };
    QSignalSpy saved(panel, &CEntryEditDlg::Saved);
    for (const Case& c : cases) {
        panel->AmountEdit()->SetValue(c.amount);
        panel->ProjectEdit()->SetValueText(c.project);
        panel->CustomerEdit()->SetValueText(c.customer);
        QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
        EXPECT_EQ(BookHost::CurrentHintText(), c.hint) << c.what;
        EXPECT_EQ(QApplication::focusWidget(), c.field) << c.what;
        EXPECT_TRUE(m_list->IsPanelOpen()) << c.what;
    }
    ShotWithHint(m_list, QStringLiteral("recordlist_edit_check_hint.png"));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(number("select money from Income"), 9);
    EXPECT_EQ(text("select customer from Income"), QStringLiteral("张三"));
}

// The first saved income: the save asks for the first-use path, the bubble points at the new
// row, and once acknowledged it does not come again and the main window shows its next tip.
TEST_F(RecordListTest, FirstSavedEntryShowsTheGuidance) {
    addIncome(QStringLiteral("卖货收款"), 1, QStringLiteral("零售客户"), 0);
    CSysBLL().UpdateSysSetting(db(), QStringLiteral("testIncome"), QStringLiteral("0"));
    open();
    m_page->AmountEdit()->setFocus();
    TypeText(m_page->AmountEdit(), QStringLiteral("8"));
    {
        const ModalWait bubble = WhenModal<CMsgLeadDlg>([](CMsgLeadDlg* d) {
            d->grab().save(ScreenshotPath(QStringLiteral("recordlist_first_use.png")));
            d->reject();
        });
        QTest::mouseClick(m_list->SaveButton(), Qt::LeftButton);
        EXPECT_TRUE(bubble.Done());
    }
    EXPECT_EQ(count("select count(*) from Income"), 2);
    EXPECT_EQ(CSysBLL().GetSysSetting(db(), QStringLiteral("testIncome")), QStringLiteral("1"));
    EXPECT_EQ(m_host.GuideSteps(), QList<int>{0});
}
