#include <QTest>

#include "BookFixture.h"
#include "CBaseDataPickerDlg.h"
#include "CNumberEdit.h"
#include "CRecordEntryDlg.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"

namespace {

using Col = CRecordEntryDlg::Column;

class ProductGridTest : public BookFixture {
protected:
    ProductGridTest() {
        addProduct(QStringLiteral("可乐 330ml"), QStringLiteral("6901"), 1.5, 3);
        m_page = new CRecordEntryDlg(QStringLiteral("收入"), m_host.Window());
        m_page->resize(850, 520);
        m_host.Window()->show();
        m_page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_host.Window()));
        if (!m_page->IsDetailShown()) m_page->OnExpandDetail(0);
        m_grid = m_page->DetailGrid();
    }
    ~ProductGridTest() override { delete m_page; }

    QString cell(int col, int row) { return m_grid->GetCellData(col, row); }
    QPoint active() {
        int col = 0, row = 0;
        m_grid->GetActiveCell(&col, &row);
        return QPoint(col, row);
    }
    void lookUp(int row, const QString& code) {
        TypeInCell(m_grid, Col::ColCode, row, code);
        PressKey(Qt::Key_Return);
    }

    CRecordEntryDlg* m_page = nullptr;
    CSpreadGrid* m_grid = nullptr;
};

}  // namespace

// Enter walks a typed row cell by cell and goes on to the next row's barcode; a looked-up
// product fixes the unit, so the walk steps over it.
TEST_F(ProductGridTest, EnterWalk) {
    struct Step {
        const char* what;
        QString typed;
        QPoint expected;
    } typedRow[] = {
        {"name to unit", "水", QPoint(Col::ColUnit, 1)},
        {"unit to quantity", "kg", QPoint(Col::ColQuantity, 1)},
        {"quantity to price", "2", QPoint(Col::ColPrice, 1)},
        {"price to amount", "5", QPoint(Col::ColMoney, 1)},
        {"amount to next barcode", "", QPoint(Col::ColCode, 2)},
    };
    m_grid->setFocus();
    m_grid->SetActiveCell(Col::ColName, 1);
    for (const Step& s : typedRow) {
        TypeText(m_grid, s.typed);
        PressKey(Qt::Key_Return);
        EXPECT_EQ(active(), s.expected) << s.what;
    }
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColMoney, 1)), 10.0);

    // Row 2: a typed name of a known product goes straight to the quantity.
    TypeInCell(m_grid, Col::ColName, 2, QStringLiteral("可乐 330ml"));
    if (m_page->ProductPicker()) m_page->ProductPicker()->hide();
    PressKey(Qt::Key_Return);
    EXPECT_EQ(cell(Col::ColCode, 2), QStringLiteral("6901"));
    EXPECT_EQ(active(), QPoint(Col::ColQuantity, 2));
    // Its unit cannot be entered: the active cell goes to the row header.
    QRect unit;
    m_grid->GetCellRect(Col::ColUnit, 2, &unit);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                      unit.center() - m_grid->viewport()->pos());
    EXPECT_EQ(active().x(), 0);
}

TEST_F(ProductGridTest, UpAndDownWrap) {
    const int last = m_grid->GetMaxRows();
    m_grid->setFocus();
    m_grid->SetActiveCell(Col::ColCode, 1);
    PressKey(Qt::Key_Up);
    EXPECT_EQ(active(), QPoint(Col::ColCode, last));
    PressKey(Qt::Key_Down);
    EXPECT_EQ(active(), QPoint(Col::ColCode, 1));
    PressKey(Qt::Key_Down);
    EXPECT_EQ(active(), QPoint(Col::ColCode, 2));
}

TEST_F(ProductGridTest, BarcodeChangesAndLeavingAnEmptyRow) {
    lookUp(1, QStringLiteral("6901"));
    ASSERT_EQ(cell(Col::ColName, 1), QStringLiteral("可乐 330ml"));
    // The same barcode again changes nothing.
    m_grid->SetCellText(Col::ColQuantity, 1, QStringLiteral("4"));
    lookUp(1, QString());
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColQuantity, 1)), 4.0);
    // A barcode of no product in a row that held one: the row is emptied, with a hint.
    m_grid->SetActiveCell(Col::ColCode, 1);
    m_grid->SetCellText(Col::ColCode, 1, QStringLiteral("0000"));
    EXPECT_EQ(m_page->LookupProductByCode(), 0);
    EXPECT_TRUE(cell(Col::ColName, 1).isEmpty());
    EXPECT_EQ(BookHost::CurrentHintText(),
              QStringLiteral("该货品代码没有对应的货品，请修改货品代码\r\n"
                             "或在品名规格字段直接录入以新增该货品！  \r\n"));
    // In an empty row an unknown barcode just stays.
    lookUp(3, QStringLiteral("123"));
    EXPECT_EQ(cell(Col::ColCode, 3), QStringLiteral("123"));
    // Leaving a row without a name wipes it, barcode included.
    QRect other;
    m_grid->GetCellRect(Col::ColRemark, 5, &other);
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                      other.center() - m_grid->viewport()->pos());
    EXPECT_TRUE(cell(Col::ColCode, 3).isEmpty());
}

TEST_F(ProductGridTest, RowMenuCommands) {
    lookUp(1, QStringLiteral("6901"));
    m_grid->SetCellText(Col::ColName, 2, QStringLiteral("手写"));
    m_grid->SetCellText(Col::ColQuantity, 2, QStringLiteral("2"));
    m_grid->SetCellText(Col::ColMoney, 2, QStringLiteral("8"));
    m_page->RecalcTotals();
    EXPECT_EQ(m_page->AmountEdit()->text(), QStringLiteral("11.00"));

    // Copy row 1 into the row after the filled ones, without its product id.
    m_grid->SetActiveCell(Col::ColName, 1);
    m_page->OnCopyRow();
    EXPECT_EQ(cell(Col::ColName, 3), QStringLiteral("可乐 330ml"));
    EXPECT_TRUE(cell(Col::ColId, 3).isEmpty());
    EXPECT_EQ(m_page->CountDetailRows(), 3);
    EXPECT_EQ(m_page->AmountEdit()->text(), QStringLiteral("14.00"));

    // Delete row 1: the rows below move up.
    m_grid->SetActiveCell(Col::ColName, 1);
    m_page->OnDeleteRow();
    EXPECT_EQ(cell(Col::ColName, 1), QStringLiteral("手写"));
    EXPECT_EQ(cell(Col::ColName, 2), QStringLiteral("可乐 330ml"));
    EXPECT_TRUE(cell(Col::ColName, 3).isEmpty());
    EXPECT_EQ(m_grid->GetMaxRows(), CRecordEntryDlg::kInitialRows);

    // An amount typed in a row without quantity leaves the price alone (no division by 0).
    m_grid->SetCellText(Col::ColQuantity, 1, QString());
    m_grid->SetCellText(Col::ColPrice, 1, QStringLiteral("3"));
    m_grid->setFocus();
    m_grid->SetActiveCell(Col::ColMoney, 1);
    TypeText(m_grid, QStringLiteral("9"));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(TqbNumber::leadingDouble(cell(Col::ColPrice, 1)), 3.0);

    // Clearing all rows opens the amount again and keeps the row count.
    m_page->OnClearRows();
    EXPECT_EQ(m_page->CountDetailRows(), 0);
    EXPECT_TRUE(m_page->AmountEdit()->isEnabled());
    EXPECT_TRUE(m_page->AmountEdit()->text().isEmpty());
    EXPECT_EQ(m_grid->GetMaxRows(), CRecordEntryDlg::kInitialRows);
}

// Tab goes its own way between the fields, Esc never closes the page.
TEST_F(ProductGridTest, TabChainAndEsc) {
    m_page->ProjectButton()->setFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_page->AmountEdit()->hasFocus());
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_page->DateButton()->hasFocus());
    m_page->CustomerEdit()->setFocus();
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(active(), QPoint(Col::ColCode, 1));
    PressKey(Qt::Key_Tab);
    EXPECT_TRUE(m_page->ProjectButton()->hasFocus());
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(m_page->isVisible());
}
