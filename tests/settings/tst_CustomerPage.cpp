/*
 * Tests the customer page's add row, search ordering, row editor and deletion against the business
 * database. SetUp sizes the host window to 900×600, places the page at 880×560 inside it, shows it
 * and calls Refresh, after which the grid holds no rows. Add opens the add row only when it is
 * hidden, fills the name, person and mobile edits, and presses Return to submit. Scalar reads one
 * value from the database, and Cell reads the grid by column and then by 1-based row. TearDown
 * hides the field hint so a message from one test does not carry into the next.
 */
#include <gtest/gtest.h>

#include "CCustomerInfoDlg.h"
#include "CFieldHint.h"
#include "CFlatEdit.h"
#include "CPanleforSp.h"
#include "CSkinEdit.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

class CustomerPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        ASSERT_TRUE(LinkGeneratedSkin());
        host.Window()->resize(900, 600);
        // The host window is the page's parent, and nothing here deletes it, so a plain pointer is
        // kept.
        page = new CCustomerInfoDlg(host.Window());
        page->setGeometry(0, 0, 880, 560);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
        page->Refresh();
    }
    void TearDown() override { HideFieldHint(); }
    void Add(const QString& name, const QString& person = {}, const QString& mobile = {}) {
        // The add row stays open after each Return, so repeated Add calls click btnAdd only the
        // first time.
        if (!page->AddRowShown())
            QTest::mouseClick(page->findChild<QWidget*>("btnAdd"), Qt::LeftButton);
        TypeInto(page->NameEdit(), name);
        TypeInto(page->PersonEdit(), person);
        TypeInto(page->MobileEdit(), mobile);
        QTest::keyClick(page->PersonEdit(), Qt::Key_Return);
    }
    QString Scalar(const QString& sql) { return host.BusinessDatabase().execScalarStr(sql); }
    QString Cell(int col, int row) { return page->Grid()->GetCellData(col, row); }

    TestPageHost host;
    CCustomerInfoDlg* page = nullptr;
};

TEST_F(CustomerPage, AddKeepsMobileAsTextAndHidesBuiltInCustomers) {
    EXPECT_EQ(page->RowCount(), 0);
    // A plus sign, spaces and a leading zero are stored as typed, and column 6 of the grid shows
    // the mobile number.
    Add(QStringLiteral("张三商店"), QStringLiteral("张三"), QStringLiteral("+86 0138-0000"));
    EXPECT_EQ(Scalar("select mobilephone from Customer where customerName = '张三商店';"),
              QStringLiteral("+86 0138-0000"));
    EXPECT_EQ(page->RowCount(), 1);
    EXPECT_EQ(Cell(6, 1), QStringLiteral("+86 0138-0000"));
    Add(QString());
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("客户名称不能为空"));
    // Thirty characters of a mobile number are kept, leading zeros and all.
    Add(QStringLiteral("王五"), {}, QStringLiteral("+86 ") + QString(40, u'0'));
    // The typed value is "+86 " plus 40 zeros, 44 characters; the stored value is the first 30 of
    // them, "+86 " plus 26 zeros.
    EXPECT_EQ(Scalar("select mobilephone from Customer where customerName = '王五';"),
              QStringLiteral("+86 ") + QString(26, u'0'));
    Add(QStringLiteral("张三商店"));
    EXPECT_EQ(CurrentFieldHintText(), QStringLiteral("客户名称已经存在"));
    Shot(host.Window(), QStringLiteral("settings_customer_addrow.png"));
}

TEST_F(CustomerPage, SearchOrdersNameMatchesByPosition) {
    // Rows are ordered by where "AB" appears in the name: position 0 (AB), 1 (XAB), 2 (XXAB). 其他
    // matches only through its contact person and comes last, and 无关 does not match, giving 4
    // rows.
    for (const char* n : {"XXAB", "XAB", "AB", "无关"}) Add(QString::fromUtf8(n));
    Add(QStringLiteral("其他"), QStringLiteral("AB"));
    TypeInto(page->SearchEdit(), QStringLiteral("AB"));
    // Escape is pressed before the search button, and the search still uses the typed "AB".
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    ASSERT_EQ(page->RowCount(), 4);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("AB"));
    EXPECT_EQ(Cell(3, 2), QStringLiteral("XAB"));
    EXPECT_EQ(Cell(3, 3), QStringLiteral("XXAB"));
    EXPECT_EQ(Cell(3, 4), QStringLiteral("其他"));
}

TEST_F(CustomerPage, RowEditorTabJumpsToRemarkAndSaves) {
    Add(QStringLiteral("张三商店"), QStringLiteral("张三"));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    // Clicking column 8 of row 1 opens the row editor for that customer.
    ClickCell(page->Grid(), 8, 1);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    EXPECT_FALSE(ed->Field(4)->isVisible());
    TypeInto(ed->Field(3), QStringLiteral("0138 000") + QString(30, u'9'));
    // "0138 000" is 8 characters, and with 30 nines 38 are typed, but only 30 are kept.
    EXPECT_EQ(ed->Field(3)->text().size(), 30);
    TypeInto(ed->Field(3), QStringLiteral("0138 000"));
    QTest::keyClick(ed->Field(3), Qt::Key_Tab);
    // Tab from field 3 lands on field 5, passing over field 4, which is hidden.
    EXPECT_TRUE(ed->Field(5)->hasFocus());
    QTest::keyClicks(ed->Field(5), QStringLiteral("VIP"));
    Shot(host.Window(), QStringLiteral("settings_customer_roweditor.png"));
    QTest::keyClick(ed->Field(5), Qt::Key_Return);
    EXPECT_EQ(Scalar("select mobilephone || '|' || remark from Customer where customerName = "
                     "'张三商店';"),
              QStringLiteral("0138 000|VIP"));
    EXPECT_EQ(Cell(7, 1), QStringLiteral("VIP"));
    // Empty name: the message, nothing stored.
    ClickCell(page->Grid(), 8, 1);
    ed = page->RowEditor();
    TypeInto(ed->Field(0), QString());
    QTest::keyClick(ed->Field(0), Qt::Key_Return);
    EXPECT_EQ(ed->Message(), QStringLiteral("保存失败:客户名称为空"));
    // After the empty-name message the editor closes, and the stored name is unchanged.
    EXPECT_SOON(!ed->isVisible());
    EXPECT_EQ(Scalar("select count(*) from Customer where customerName = '张三商店';"),
              QStringLiteral("1"));
}

TEST_F(CustomerPage, DeleteOneAndTicked) {
    for (const char* n : {"甲", "乙", "丙"}) Add(QString::fromUtf8(n));
    QTest::mouseClick(page->findChild<QWidget*>("btnCancelAdd"), Qt::LeftButton);
    QString asked;
    {
        auto wait = AnswerMessageBox(true, &asked);
        // Column 9 deletes one row after the question is answered, taking the grid from 3 rows to
        // 2.
        ClickCell(page->Grid(), 9, 1);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(asked, QStringLiteral("您确定要删除该客户资料吗？"));
    EXPECT_EQ(page->RowCount(), 2);
    QTest::mouseClick(page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
    // Unticking one row unticks "全选".
    ClickCell(page->Grid(), 1, 2);
    // The second click ticks row 2 again, so both remaining rows are selected when the selected
    // rows are deleted.
    ClickCell(page->Grid(), 1, 2);
    {
        auto wait = AnswerMessageBox(true, &asked);
        QTest::mouseClick(page->findChild<QWidget*>("btnDeleteSelected"), Qt::LeftButton);
        EXPECT_SOON(wait.Done());
    }
    EXPECT_EQ(page->RowCount(), 0);
    // The query counts customers with ids above 2 still flagged isDelete = 0; none may remain.
    EXPECT_EQ(Scalar("select count(*) from Customer where id > 2 and isDelete = 0;"),
              QStringLiteral("0"));
}

}  // namespace
