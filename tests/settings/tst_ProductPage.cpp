/*
 * Tests for the product page run against a real page in a test host window: the add row, search
 * and suggestions, the grid's rows and buttons, single and batch deletes, the row editor, the unit
 * picker, decimal places and usage records. Each test gets a fresh page on a 900 by 600 window and
 * then drives it with clicks and key presses. Tests that need data fast write it straight through
 * CProductBLL or CSaleBill in a committed transaction and then call Refresh. Message boxes are
 * answered by BoxSequence, which polls on a timer, or by the kit's AnswerMessageBox and WhenModal
 * helpers. Grid cells are addressed as column then row: row 0 holds the captions and row 1 the
 * first product.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "CBaseDataPickerDlg.h"
#include "CFieldHint.h"
#include "CFlatEdit.h"
#include "CGrapChexBox.h"
#include "CImageTextBtn.h"
#include "CNumberEdit.h"
#include "CPanleforSp.h"
#include "CProductBLL.h"
#include "CIniFile.h"
#include "CProductInfoDlg.h"
#include "CSaleBill.h"
#include "CSelectListCtrl.h"
#include "CppSQLite3Transaction.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSuggestListDlg.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

// The window with a popup drawn where it stands on the screen (it is a window of its own).
void ShotWithPopup(QWidget* window, QWidget* popup, const QString& name) {
    // Handles pending events, such as the popup's show and move, before anything is grabbed, so
    // the positions mapped below are the current ones.
    QApplication::processEvents();
    QPixmap shot = window->grab();
    QPainter p(&shot);
    // The popup is a top-level window, so the window's own grab leaves it out. Its origin is
    // mapped to the screen and back into the window's coordinates, and its own grab is painted
    // there. For example, a popup at screen (500, 300) over a window whose content starts at (400,
    // 200) is drawn at (100, 100).
    p.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    // Ends painting on the pixmap before it is saved.
    p.end();
    shot.save(ScreenshotPath(name));
}

// Answers the skinned message boxes that open one after another, each with the next answer
// (true the left-hand button), and keeps their texts in order.
class BoxSequence {
public:
    // Polls every 5 ms. The timer fires inside the local event loops that modal boxes run, so it
    // can answer a box that is blocking a click. It stops only when the object is destroyed, which
    // is why the tests keep each BoxSequence inside its own block.
    explicit BoxSequence(QList<bool> answers) : m_answers(std::move(answers)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    QStringList Texts() const { return m_texts; }
    // True once every answer has been used, that is, once as many boxes as answers have been seen.
    bool Done() const { return m_answers.isEmpty(); }

private:
    // Skips the tick when no skinned box is modal, when the box is hidden, when it is the box
    // already answered (a box that has been clicked but is not yet closed can still be seen on the
    // next tick), or when no answers are left.
    void Poll() {
        auto* d = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d == m_last || m_answers.isEmpty()) return;
        m_last = d;
        m_texts.append(d->Text());
        // Answers are used in order: with {true, false} the first box gets its OK button and the
        // second its Cancel button.
        const bool ok = m_answers.takeFirst();
        auto* wanted =
            d->findChild<QWidget*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"));
        auto* other =
            d->findChild<QWidget*>(ok ? QStringLiteral("btnCancel") : QStringLiteral("btnOK"));
        // Falls back to the other button when the wanted one is missing or hidden, for example on
        // a box that shows only one button. The answer is still used up.
        QTest::mouseClick(wanted && wanted->isVisible() ? wanted : other, Qt::LeftButton);
    }

    QTimer m_timer;
    // Being a QPointer, this becomes null when the answered box is destroyed, so a later box
    // created at the same address is not mistaken for it.
    QPointer<CSkinMsgDlg> m_last;
    QStringList m_texts;
    QList<bool> m_answers;
};

// The page is created with the host's window as its Qt parent, and the fixture never deletes it
// itself.
class ProductPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        ASSERT_TRUE(LinkGeneratedSkin());
        // Window 900 by 600 and page 880 by 560 at the origin; the caption test shrinks both
        // later.
        host.Window()->resize(900, 600);
        page = new CProductInfoDlg(host.Window());
        page->setGeometry(0, 0, 880, 560);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        // Loads the products only after the window is exposed. Tests that insert rows directly
        // into the database call Refresh again afterwards.
        page->Refresh();
    }
    // Hides any balloon left over, so CurrentFieldHintText in the next test cannot read a stale
    // hint.
    void TearDown() override { HideFieldHint(); }

    CppSQLite3DB& db() { return host.BusinessDatabase(); }
    // execScalar gives the first column of the first row as an int, so this serves both for counts
    // and for single values such as curStock or an id.
    int Count(const char* sql) { return db().execScalar(sql); }
    // Clicks btnAdd only when the add row is closed, because after a store the add row stays open.
    // Empty arguments type empty text, which clears whatever was in that field. Return in the name
    // edit submits the whole row.
    void Add(const QString& name, const QString& code = {}, const QString& stock = {},
             const QString& price = {}) {
        if (!page->AddRowShown())
            QTest::mouseClick(page->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
        TypeInto(page->NameEdit(), name);
        TypeInto(page->CodeEdit(), code);
        TypeInto(page->StockEdit(), stock);
        TypeInto(page->OutPriceEdit(), price);
        QTest::keyClick(page->NameEdit(), Qt::Key_Return);
    }
    // Reads the grid by column first; row 0 is the caption row.
    QString Cell(int col, int row) { return page->Grid()->GetCellData(col, row); }

    TestPageHost host;
    CProductInfoDlg* page = nullptr;
};

TEST_F(ProductPage, AddRowStoresProductsAndRefusesEmptyAndTakenNames) {
    Add(QStringLiteral("可口可乐500ml"), QStringLiteral("6901"), QStringLiteral("12"),
        QStringLiteral("3.5"));
    // One query checks all four typed values, stock 12, price 3.5 and code 6901, on the same row.
    EXPECT_EQ(Count("select count(*) from Product where productName = '可口可乐500ml' and "
                    "curStock = 12 and outPrice = 3.5 and productCode = '6901';"),
              1);
    // The ledger holds the opening stock, so stock and movements agree.
    EXPECT_EQ(Count("select count(*) from Stocks where ProductName = '可口可乐500ml';"), 1);
    // The name is shown in column 4 of grid row 1.
    EXPECT_EQ(page->RowCount(), 1);
    EXPECT_EQ(Cell(4, 1), QStringLiteral("可口可乐500ml"));
    // The add row stays open, empty, with the focus in the name.
    EXPECT_TRUE(page->AddRowShown());
    EXPECT_TRUE(page->NameEdit()->text().isEmpty());

    // A name of spaces alone is refused like an empty one.
    Add(QStringLiteral("  "));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("品名及规格不能为空！"));
    // The refused name stays in the edit, which is checked below.
    Add(QStringLiteral("可口可乐500ml"), {}, QStringLiteral("99"));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("品名及规格已经存在！"));
    // The taken name keeps its stock: nothing bypasses the ledger.
    EXPECT_EQ(Count("select curStock from Product where productName = '可口可乐500ml';"), 12);
    EXPECT_EQ(page->NameEdit()->text(), QStringLiteral("可口可乐500ml"));
    Shot(host.Window(), QStringLiteral("settings_product_addrow.png"));
}

// Five products are added; 矿泉水 gets the code KL99, so it can match "kl" only through its barcode.
TEST_F(ProductPage, SearchFindsByNameBarcodeAndInitialsNameMatchesFirst) {
    for (const char* n : {"雪碧", "可乐", "百事可乐", "冰红茶"}) Add(QString::fromUtf8(n));
    Add(QStringLiteral("矿泉水"), QStringLiteral("KL99"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    TypeInto(page->SearchEdit(), QStringLiteral("可乐"));
    // Escape comes first, so the search is started by the button rather than by a pick from the
    // suggestion list that typing opens.
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    // "可乐" matches 可乐 and 百事可乐 by substring; 雪碧, 冰红茶 and 矿泉水 do not match.
    ASSERT_EQ(page->RowCount(), 2);
    EXPECT_EQ(Cell(4, 1), QStringLiteral("可乐"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("百事可乐"));
    // Pinyin initials: names first, barcode-only matches after them.
    TypeInto(page->SearchEdit(), QStringLiteral("kl"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    // "kl" matches the initials of 可乐 (ke le) and of 百事可乐 (bai shi ke le), plus 矿泉水 through its
    // code KL99. That gives 3 rows, with the barcode match last.
    ASSERT_EQ(page->RowCount(), 3);
    EXPECT_EQ(Cell(4, 1), QStringLiteral("可乐"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("百事可乐"));
    EXPECT_EQ(Cell(4, 3), QStringLiteral("矿泉水"));
    // Typing offers suggestions; the whole list again with "全部商品".
    TypeInto(page->SearchEdit(), QStringLiteral("雪"));
    ASSERT_TRUE(page->SuggestList() && page->SuggestList()->isVisible());
    ShotWithPopup(host.Window(), page->SuggestList(),
                  QStringLiteral("settings_product_suggest.png"));
    // Return takes the suggestion 雪碧 into the edit and filters the grid to its single row.
    QTest::keyClick(page->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(page->SearchEdit()->text(), QStringLiteral("雪碧"));
    EXPECT_EQ(page->RowCount(), 1);
    TypeInto(page->SearchEdit(), QStringLiteral("全部商品"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    // "全部商品" lists every product again: all 5.
    EXPECT_EQ(page->RowCount(), 5);
}

// Inserts 40 numbered products plus 特别款 in one transaction, for 41 rows.
TEST_F(ProductPage, ALongListThenAShortOneLeavesEmptyRowsBelowWithoutButtons) {
    {
        CppSQLite3Transaction tx(db());
        for (int i = 0; i < 40; ++i)
            CProductBLL().addProduct(db(), QStringLiteral("货品%1").arg(i, 2, 10, QChar(u'0')), {},
                                     i, 1, 2, QStringLiteral("个"), {}, 2, i, 0);
        CProductBLL().addProduct(db(), QStringLiteral("特别款"), {}, 0, 0, 0, {}, {}, 2, 0, 0);
        tx.commit();
    }
    page->Refresh();
    // The model has no caption row, so grid row r is model row r - 1.
    auto shown = [this](int col, int row) {
        return page->Grid()->model()->index(row - 1, col).data().toString();
    };
    auto ticked = [this](int row) {
        return page->Grid()->model()->index(row - 1, 1).data(Qt::CheckStateRole);
    };
    ASSERT_EQ(page->RowCount(), 41);
    // The grid may hold more rows than there are products, to fill the page.
    EXPECT_GE(page->GridRows(), 41);
    // Column 9 holds the edit button, column 10 the delete button, column 1 the tick box and
    // column 2 the row number.
    EXPECT_EQ(shown(9, 41), QStringLiteral("修改"));
    EXPECT_EQ(shown(10, 41), QStringLiteral("删除"));
    EXPECT_EQ(ticked(41).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(Cell(2, 41), QStringLiteral("41"));

    TypeInto(page->SearchEdit(), QStringLiteral("特别"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(page->RowCount(), 1);
    EXPECT_EQ(Cell(4, 1), QStringLiteral("特别款"));
    // The grid keeps its rows; below the one product they are empty, with no box or button.
    EXPECT_GE(page->Grid()->GetMaxRows(), 41);
    EXPECT_EQ(shown(9, 1), QStringLiteral("修改"));
    for (int row : {2, 20, 41}) {
        EXPECT_TRUE(shown(9, row).isEmpty()) << row;
        EXPECT_TRUE(shown(10, row).isEmpty()) << row;
        EXPECT_FALSE(ticked(row).isValid()) << row;
        EXPECT_TRUE(Cell(4, row).isEmpty()) << row;
    }
    // A taller page gives the grid more rows; they are empty too.
    TypeInto(page->SearchEdit(), QStringLiteral("全部商品"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(page->RowCount(), 41);
    // At 1400 pixels high the page gets more than 45 rows. The last one is blank, while row 41
    // keeps its edit button.
    page->resize(880, 1400);
    const int last = page->Grid()->GetMaxRows();
    ASSERT_GT(last, 45);
    EXPECT_TRUE(shown(9, last).isEmpty());
    EXPECT_FALSE(ticked(last).isValid());
    EXPECT_EQ(shown(9, 41), QStringLiteral("修改"));
}

TEST_F(ProductPage, BatchDeleteWarnsOnceAboutStockAsASingleDeleteDoes) {
    // 甲 sold and still in stock, 乙 sold out, 丙 never sold.
    for (const char* n : {"甲", "乙", "丙"})
        CProductBLL().addProduct(db(), QString::fromUtf8(n), {}, 3, 1, 2, {}, {}, 2, 3, 0);
    {
        // The sale is committed in its own transaction before the page is refreshed.
        CppSQLite3Transaction tx(db());
        int a = -1, b = -1, c = -1;
        const std::vector<BillDetailRow> rows = {{{},
                                                  QStringLiteral("甲"),
                                                  {},
                                                  QStringLiteral("1"),
                                                  QStringLiteral("2"),
                                                  QStringLiteral("2"),
                                                  {}},
                                                 {{},
                                                  QStringLiteral("乙"),
                                                  {},
                                                  QStringLiteral("3"),
                                                  QStringLiteral("2"),
                                                  QStringLiteral("6"),
                                                  {}}};
        CSaleBill().addIncome(db(), QStringLiteral("卖货收款"), QStringLiteral("8"),
                              QStringLiteral("2024-05-01"), a, b, c, QStringLiteral("零售客户"),
                              rows, QStringLiteral("SRD_1"));
        tx.commit();
    }
    page->Refresh();
    // Select all below ticks all three products.
    ASSERT_EQ(page->RowCount(), 3);
    QTest::mouseClick(page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
    {
        // Confirms the delete, then refuses the stock question.
        BoxSequence boxes({true, false});
        QTest::mouseClick(page->findChild<QWidget*>("btnDeleteSelected"), Qt::LeftButton);
        EXPECT_SOON(boxes.Done());
        EXPECT_EQ(boxes.Texts(), QStringList({QStringLiteral("您确定要删除所选记录吗？"),
                                              QStringLiteral("选中的商品中有1条当前数量不为零，"
                                                             "确定要删除吗？")}));
    }
    // Refused: nothing went, the ticks stay.
    EXPECT_EQ(Count("select count(*) from Product where isDelete = 0;"), 3);
    EXPECT_EQ(page->RowCount(), 3);
    // A ticked row holds "1" in column 1.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1"));
    {
        // This time both the delete and the stock question are confirmed.
        BoxSequence boxes({true, true});
        QTest::mouseClick(page->findChild<QWidget*>("btnDeleteSelected"), Qt::LeftButton);
        EXPECT_SOON(boxes.Done());
    }
    EXPECT_EQ(page->RowCount(), 0);
    // Sold products stay for their entries, marked deleted with no stock; 丙 is gone.
    EXPECT_EQ(Count("select count(*) from Product where isDelete = 1 and curStock = 0 and "
                    "productName in ('甲', '乙');"),
              2);
    // 丙 has no sales entries, so its row is removed from the table outright.
    EXPECT_EQ(Count("select count(*) from Product where productName = '丙';"), 0);
}

// Adds a product with a 13-digit barcode so the barcode column has long content to fit.
TEST_F(ProductPage, CaptionsStayWholeOnASmallWindow) {
    Add(QStringLiteral("可口可乐500ml"), QStringLiteral("6901234567890"), QStringLiteral("12"),
        QStringLiteral("3.5"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    // The settings centre's page on the smallest main window.
    host.Window()->resize(700, 560);
    page->resize(680, 520);
    const QFontMetrics fm(page->Grid()->font());
    // Each of columns 3 to 8 must be at least its caption's text width plus 8 pixels at this size.
    for (int col = 3; col <= 8; ++col) {
        int width = 0;
        // GetColWidthInPixels reports failure through its return value, so the width is trusted
        // only after it succeeds.
        ASSERT_TRUE(page->Grid()->GetColWidthInPixels(col, &width));
        const QString caption = page->Grid()->GetCellData(col, 0);
        EXPECT_GE(width, fm.horizontalAdvance(caption) + 8) << caption.toStdString();
    }
    EXPECT_EQ(page->Grid()->model()->index(0, 3).data().toString(),
              QStringLiteral("6901234567890"));
    int barcode = 0;
    page->Grid()->GetColWidthInPixels(3, &barcode);
    // The barcode column must also fit the full 13-digit code with the same 8-pixel margin.
    EXPECT_GE(barcode, fm.horizontalAdvance(QStringLiteral("6901234567890")) + 8);
    Shot(page, QStringLiteral("settings_product_narrow.png"));
}

// The stock and price columns start at two places: 12.00 and 3.50.
TEST_F(ProductPage, NewDecimalPlacesRebuildTheGridOnceAtTheNextShowing) {
    Add(QStringLiteral("可乐"), {}, QStringLiteral("12"), QStringLiteral("3.5"));
    EXPECT_EQ(Cell(6, 1), QStringLiteral("12.00"));
    EXPECT_EQ(Cell(8, 1), QStringLiteral("3.50"));
    const QString ini = TestProgramFolder() + QStringLiteral("TQBMain.ini");
    // Report=1 in the OTHERSET section of the ini is the mark that asks the page to rebuild its
    // grid.
    CIniFile::WritePrivateProfileString(QStringLiteral("OTHERSET"), QStringLiteral("Report"),
                                        QStringLiteral("1"), ini);
    // After SetDecimals(3, 1) the price column shows three places (3.500) and the stock column one
    // (12.0).
    host.SetDecimals(3, 1);
    page->Refresh();
    EXPECT_EQ(Cell(6, 1), QStringLiteral("12.0"));
    EXPECT_EQ(Cell(8, 1), QStringLiteral("3.500"));
    // Refresh uses the mark up, writing Report back to 0.
    EXPECT_EQ(CIniFile::GetPrivateProfileString(QStringLiteral("OTHERSET"),
                                                QStringLiteral("Report"), QString(), ini),
              QStringLiteral("0"));
    // Without the mark the grid stays as it is.
    host.SetDecimals(2, 2);
    // No mark, so the new places are not applied and the price keeps its three places.
    page->Refresh();
    EXPECT_EQ(Cell(8, 1), QStringLiteral("3.500"));
}

// 甲 starts with 5 in stock and sells 1, so 4 are left when it is deleted.
TEST_F(ProductPage, SingleDeleteAsksAboutStockAndFeatureCodesAreRecorded) {
    Add(QStringLiteral("甲"), {}, QStringLiteral("5"));
    Add(QStringLiteral("乙"), {}, QStringLiteral("1"));
    {
        CppSQLite3Transaction tx(db());
        int a = -1, b = -1, c = -1;
        const std::vector<BillDetailRow> rows = {{{},
                                                  QStringLiteral("甲"),
                                                  {},
                                                  QStringLiteral("1"),
                                                  QStringLiteral("2"),
                                                  QStringLiteral("2"),
                                                  {}}};
        CSaleBill().addIncome(db(), QStringLiteral("卖货收款"), QStringLiteral("2"),
                              QStringLiteral("2024-05-01"), a, b, c, QStringLiteral("零售客户"),
                              rows, QStringLiteral("SRD_2"));
        tx.commit();
    }
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    TypeInto(page->SearchEdit(), QStringLiteral("甲"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(page->RowCount(), 1);
    // Sold and still in stock: the stock question with its own buttons; 取消 keeps it.
    {
        // Refuses the stock question; the product stays listed.
        BoxSequence boxes({false});
        ClickCell(page->Grid(), 10, 1);
        EXPECT_SOON(boxes.Done());
        EXPECT_EQ(boxes.Texts(),
                  QStringList{QStringLiteral("该货品当前数量不为零，确定要删除吗？")});
    }
    EXPECT_EQ(page->RowCount(), 1);
    QString okText;
    {
        // Reads the OK button's text before clicking it, to check the label of the stock
        // question's own button.
        auto wait = WhenModal<CSkinMsgDlg>([&okText](CSkinMsgDlg* d) {
            auto* ok = d->findChild<QAbstractButton*>(QStringLiteral("btnOK"));
            okText = ok ? ok->text() : QString();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        ClickCell(page->Grid(), 10, 1);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(okText, QStringLiteral("库存清零并删除"));
    // Deleting after the stock question zeroes curStock and marks 甲 deleted rather than removing
    // the row.
    EXPECT_EQ(Count("select count(*) from Product where productName = '甲' and isDelete = 1 and "
                    "curStock = 0;"),
              1);
    EXPECT_EQ(page->RowCount(), 0);
    // Add, search and delete were each recorded once.
    CppSQLite3DB& web = host.UsageDatabase();
    // The test made two adds, one search and one completed delete. One usage code is expected
    // twice and the others once.
    for (const char* code : {"3036", "3037", "3043"})
        EXPECT_EQ(web.execScalar(QStringLiteral("select sum(UseTimes) from OperateInfo where "
                                                "FunNo = '%1';")
                                     .arg(QLatin1String(code))),
                  code == std::string("3036") ? 2 : 1)
            << code;
}

TEST_F(ProductPage, RowEditorFollowsItsRowAndAsksWhenTheRowScrollsAway) {
    {
        CppSQLite3Transaction tx(db());
        // Sixty products, so the grid can scroll.
        for (int i = 0; i < 60; ++i)
            CProductBLL().addProduct(db(), QStringLiteral("货品%1").arg(i, 2, 10, QChar(u'0')), {},
                                     1, 1, 2, {}, {}, 2, 1, 0);
        tx.commit();
    }
    page->Refresh();
    // Column 9 is the edit button; clicking it on row 5 opens the row editor over that row.
    ClickCell(page->Grid(), 9, 5);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    const int top = ed->y();
    QScrollBar* bar = page->Grid()->verticalScrollBar();
    // Two scroll steps move the editor up by 48 pixels, that is 24 pixels per step.
    bar->setValue(bar->value() + 2);
    QApplication::processEvents();
    ASSERT_EQ(page->RowEditor(), ed);
    EXPECT_EQ(ed->y(), top - 2 * 24);
    // A changed row scrolled out of sight: the question, then the save.
    TypeInto(ed->Field(0), QStringLiteral("8801"));
    QString asked;
    {
        auto wait = AnswerMessageBox(true, &asked);
        // Twenty more steps scroll row 5 out of sight, which raises the save question while the
        // helper answers yes.
        bar->setValue(bar->value() + 20);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要保存已修改的记录吗？"));
    EXPECT_EQ(Count("select count(*) from Product where productCode = '8801';"), 1);
    EXPECT_SOON(!ed->isVisible());
}

// Column 2 holds the row number and column 5 the unit.
TEST_F(ProductPage, RowNumberAndUnitCellsTakeNoTyping) {
    Add(QStringLiteral("牛奶"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    for (int col : {2, 5}) {
        ClickCell(page->Grid(), col, 1);
        // Typing "77" and pressing Return must change neither cell and must open no line edit.
        QTest::keyClicks(page->Grid(), QStringLiteral("77"));
        QTest::keyClick(page->Grid(), Qt::Key_Return);
        EXPECT_EQ(Cell(2, 1), QStringLiteral("1")) << col;
        EXPECT_TRUE(Cell(5, 1).isEmpty()) << col;
        EXPECT_FALSE(page->Grid()->findChild<QLineEdit*>() &&
                     page->Grid()->findChild<QLineEdit*>()->isVisible())
            << col;
    }
    // The product's unit stays empty in the database as well.
    EXPECT_EQ(Count("select count(*) from Product where unit = '';"), 1);
}

TEST_F(ProductPage, RowEditorSavesInPlaceAndRefusesATakenName) {
    Add(QStringLiteral("牛奶"), QStringLiteral("111"), QStringLiteral("5"));
    Add(QStringLiteral("面包"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    // Finds 牛奶's grid row instead of assuming the list order.
    const int row = Cell(4, 1) == QStringLiteral("牛奶") ? 1 : 2;
    ClickCell(page->Grid(), 9, row);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    // Field 1 holds the name; field 3 is the stock.
    EXPECT_EQ(ed->Field(1)->text(), QStringLiteral("牛奶"));
    Shot(host.Window(), QStringLiteral("settings_product_roweditor.png"));
    // Saving unchanged only hides.
    QTest::keyClick(ed->Field(0), Qt::Key_Return);
    EXPECT_FALSE(ed->isVisible());
    ClickCell(page->Grid(), 9, row);
    ed = page->RowEditor();
    TypeInto(ed->Field(1), QStringLiteral("面包"));
    QTest::keyClick(ed->Field(1), Qt::Key_Return);
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("品名及规格已经存在"));
    EXPECT_TRUE(ed->isVisible());
    // The name of a deleted product stays taken, and the balloon says why.
    CProductBLL().addProduct(db(), QStringLiteral("旧货"), {}, 0, 0, 0, {}, {}, 2, 0, 0);
    const int oldId = Count("select id from Product where productName = '旧货';");
    // DeleteProduct returns 0 here; the deleted row keeps its name in the table.
    ASSERT_EQ(CProductBLL().DeleteProduct(db(), oldId, QStringLiteral("旧货"), 1), 0);
    TypeInto(ed->Field(1), QStringLiteral("旧货"));
    QTest::keyClick(ed->Field(1), Qt::Key_Return);
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("该品名属于已删除的商品，请换一个名称"));
    EXPECT_TRUE(ed->isVisible());
    TypeInto(ed->Field(1), QStringLiteral("纯牛奶"));
    TypeInto(ed->Field(3), QStringLiteral("8"));
    QTest::keyClick(ed->Field(3), Qt::Key_Return);
    // The success message shows first; the editor hides later, hence the wait.
    EXPECT_EQ(ed->Message(), QStringLiteral("保存成功"));
    EXPECT_EQ(Cell(4, row), QStringLiteral("纯牛奶"));
    EXPECT_EQ(Count("select curStock from Product where productName = '纯牛奶';"), 8);
    EXPECT_SOON(!ed->isVisible());
}

TEST_F(ProductPage, AddRowUnitComesFromTheUnitPickerWhichAddsNewUnits) {
    QTest::mouseClick(page->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
    TypeInto(page->NameEdit(), QStringLiteral("啤酒"));
    QTest::mouseClick(page->UnitButton(), Qt::LeftButton);
    CBaseDataPickerDlg* units = page->UnitList();
    ASSERT_TRUE(units && units->isVisible());
    const QStringList rows = units->RowTexts();
    ASSERT_GE(rows.size(), 2);
    ShotWithPopup(host.Window(), units, QStringLiteral("settings_product_addrow_units.png"));
    // Clicks the centre of the second item, in viewport coordinates.
    QRect second = units->List()->visualItemRect(units->List()->item(1));
    QTest::mouseClick(units->List()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_FALSE(units->isVisible());
    EXPECT_EQ(page->UnitButton()->text(), rows[1]);
    QTest::keyClick(page->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(Count(qPrintable(QStringLiteral("select count(*) from Product where productName = "
                                              "'啤酒' and unit = '%1';")
                                   .arg(rows[1]))),
              1);
    // The add row is empty again; a unit not listed yet is typed into the list's add bar.
    EXPECT_EQ(page->UnitButton()->text(), QStringLiteral("单位"));
    TypeInto(page->NameEdit(), QStringLiteral("矿泉水"));
    page->UnitButton()->setFocus();
    // Return on the focused unit button opens the list, just as a click does.
    QTest::keyClick(page->UnitButton(), Qt::Key_Return);
    ASSERT_TRUE(units->isVisible());
    // The add button opens the list's name edit; Return stores the new unit in the Unit table and
    // picks it.
    QTest::mouseClick(units->AddButton(), Qt::LeftButton);
    TypeInto(units->NameEdit(), QStringLiteral("提"));
    QTest::keyClick(units->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(page->UnitButton()->text(), QStringLiteral("提"));
    EXPECT_EQ(Count("select count(*) from Unit where unitName = '提';"), 1);
    QTest::keyClick(page->NameEdit(), Qt::Key_Return);
    EXPECT_EQ(Count("select count(*) from Product where productName = '矿泉水' and unit = '提';"),
              1);
    // A click on the page closes the list.
    QTest::mouseClick(page->UnitButton(), Qt::LeftButton);
    ASSERT_TRUE(units->isVisible());
    // A click on the page at (400, 5) closes the list.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(400, 5));
    EXPECT_FALSE(units->isVisible());
}

TEST_F(ProductPage, RowEditorUnitComesFromTheUnitPicker) {
    Add(QStringLiteral("牛奶"), {}, QStringLiteral("5"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    ClickCell(page->Grid(), 9, 1);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    ASSERT_TRUE(ed->Field(0)->hasFocus());
    // Tab from the name reaches the unit field, and the unit list drops under it.
    QTest::keyClick(ed->Field(0), Qt::Key_Tab);
    QTest::keyClick(ed->Field(1), Qt::Key_Tab);
    CBaseDataPickerDlg* units = ed->UnitList();
    ASSERT_TRUE(units && units->isVisible());
    QApplication::processEvents();
    ASSERT_TRUE(ed->Field(2)->hasFocus());
    const QStringList rows = units->RowTexts();
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(units->CurrentText(), rows[0]);
    // The list's top edge sits exactly at the unit field's bottom edge on screen.
    EXPECT_EQ(units->mapToGlobal(QPoint(0, 0)).y(),
              ed->Field(2)->mapToGlobal(QPoint(0, ed->Field(2)->height())).y());
    ShotWithPopup(host.Window(), units, QStringLiteral("settings_product_roweditor_units.png"));
    // Down twice and Enter take the third unit; the field keeps the focus and the list closes.
    QTest::keyClick(ed->Field(2), Qt::Key_Down);
    QTest::keyClick(ed->Field(2), Qt::Key_Down);
    QTest::keyClick(ed->Field(2), Qt::Key_Return);
    EXPECT_FALSE(units->isVisible());
    EXPECT_EQ(ed->Field(2)->text(), rows[2]);
    EXPECT_TRUE(ed->Field(2)->hasFocus());
    QApplication::processEvents();
    // The list stays closed even after pending events are handled, with the focus still in the
    // field.
    EXPECT_FALSE(units->isVisible());
    // Enter with the list closed saves the row.
    QTest::keyClick(ed->Field(2), Qt::Key_Return);
    EXPECT_EQ(ed->Message(), QStringLiteral("保存成功"));
    EXPECT_EQ(Count(qPrintable(QStringLiteral("select count(*) from Product where productName = "
                                              "'牛奶' and unit = '%1';")
                                   .arg(rows[2]))),
              1);
    EXPECT_EQ(Cell(5, 1), rows[2]);

    // A unit that is not listed yet: typed into the picker's add bar, stored and taken.
    ClickCell(page->Grid(), 9, 1);
    ed = page->RowEditor();
    // The list is fetched again from the new editor.
    units = nullptr;
    QTest::keyClick(ed->Field(0), Qt::Key_Tab);
    QTest::keyClick(ed->Field(1), Qt::Key_Tab);
    units = ed->UnitList();
    ASSERT_TRUE(units && units->isVisible());
    QTest::mouseClick(units->AddButton(), Qt::LeftButton);
    ASSERT_TRUE(units->NameEdit()->isVisible());
    TypeInto(units->NameEdit(), QStringLiteral("箱12"));
    QTest::keyClick(units->NameEdit(), Qt::Key_Return);
    EXPECT_FALSE(units->isVisible());
    EXPECT_EQ(ed->Field(2)->text(), QStringLiteral("箱12"));
    EXPECT_EQ(Count("select count(*) from Unit where unitName = '箱12';"), 1);
    QApplication::processEvents();
    EXPECT_FALSE(units->isVisible());
    // Return in field 3 saves the row with the new unit.
    QTest::keyClick(ed->Field(3), Qt::Key_Return);
    EXPECT_EQ(Count("select count(*) from Product where productName = '牛奶' and unit = '箱12';"),
              1);
}

TEST_F(ProductPage, RowEditorAsksOnBackgroundClickAndTabRules) {
    Add(QStringLiteral("牛奶"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    ClickCell(page->Grid(), 4, 1, true);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    // Tab from field 5 leads to the save button.
    QTest::keyClick(ed->Field(5), Qt::Key_Tab);
    EXPECT_TRUE(ed->SaveButton()->hasFocus());
    TypeInto(ed->Field(0), QStringLiteral("999"));
    QString asked;
    {
        auto wait = AnswerMessageBox(true, &asked);
        // A click on the page background at (400, 40) with an unsaved change raises the save
        // question.
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(400, 40));
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要保存已修改的记录吗？"));
    EXPECT_EQ(Count("select count(*) from Product where productCode = '999';"), 1);
}

TEST_F(ProductPage, DeleteOneAndBatchDeleteWithProgressBand) {
    for (const char* n : {"甲", "乙", "丙", "丁"})
        Add(QString::fromUtf8(n), {}, QStringLiteral("1"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    ASSERT_EQ(page->RowCount(), 4);
    QString asked;
    {
        auto wait = AnswerMessageBox(true, &asked);
        ClickCell(page->Grid(), 10, 1);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要删除该记录吗？"));
    // Deleting row 1 removes the product from the table, leaving 3.
    EXPECT_EQ(page->RowCount(), 3);
    EXPECT_EQ(Count("select count(*) from Product;"), 3);

    // Nothing ticked: a balloon, nothing deleted.
    QTest::mouseClick(page->findChild<QWidget*>("btnDeleteSelected"), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("请选择要删除的项"));
    QTest::mouseClick(page->findChild<QWidget*>("btnExportSelected"), Qt::LeftButton);
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("请选择要导出的项"));

    // Clicking column 1 ticks the row.
    ClickCell(page->Grid(), 1, 1);
    ClickCell(page->Grid(), 1, 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1"));
    {
        auto wait = AnswerMessageBox(true, &asked);
        QTest::mouseClick(page->findChild<QWidget*>("btnDeleteSelected"), Qt::LeftButton);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要删除所选记录吗？"));
    EXPECT_EQ(page->RowCount(), 1);
    EXPECT_EQ(Count("select count(*) from Product;"), 1);
    // The progress band is empty again and the search edit is back once the batch delete is done.
    EXPECT_TRUE(page->BandText().isEmpty());
    EXPECT_TRUE(page->SearchEdit()->isVisible());

    // Select all ticks every row; twice clears them.
    QTest::mouseClick(page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1"));
    QTest::mouseClick(page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("0"));
    Shot(host.Window(), QStringLiteral("settings_product_list.png"));
}

}  // namespace
