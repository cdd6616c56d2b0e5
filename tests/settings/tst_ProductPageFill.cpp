// The product page on a few thousand products, opened from the settings centre: the first
// screen shows at once, the rest comes in steps between events, and what the user does while
// it comes (search, edit, delete, select all, a backup closing the book) never mixes lists.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include "CFlatEdit.h"
#include "CPanleforSp.h"
#include "CProductInfoDlg.h"
#include "CSetCenterDlg.h"
#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "PopupTestKit.h"
#include "SettingsTestKit.h"
#include "SkinTestTree.h"
#include "TestPageHost.h"
#include "UiWait.h"

namespace {

constexpr int kProducts = 3000;
constexpr int kDeleted = 40;

struct Listed {
    QString id, code, name, unit;
};

class ProductPageFill : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Ready()) << host.Error().toStdString();
        ASSERT_TRUE(LinkGeneratedSkin());
        CSysBLL().UpdateSysSetting(db(), QStringLiteral("testSetCenter"), QStringLiteral("1"));
        // Ids in one order, the list (search code, then name) in another; a few deleted.
        CppSQLite3Transaction tx(db());
        for (int i = 0; i < kProducts + kDeleted; ++i) {
            const int k = (i * 7919) % (kProducts + kDeleted);
            const QString name = QStringLiteral("货品%1").arg(k, 4, 10, QChar(u'0'));
            QString initials;
            CSysBLL().GetFirstPY(name, initials);
            db().execDML(QStringLiteral("insert into Product(productName,productCode,unit,"
                                        "searchCode,curStock,inPrice,outPrice,isDelete,"
                                        "createDate) values('%1','69%2','%3','%4',%5,1.5,2.5,"
                                        "%6,'2024-01-01');")
                             .arg(name)
                             .arg(i, 6, 10, QChar(u'0'))
                             .arg(i % 3 ? QStringLiteral("个") : QStringLiteral("箱"), initials)
                             .arg(i % 50)
                             .arg(i < kDeleted ? 1 : 0));
        }
        tx.commit();
        host.Window()->resize(900, 620);
        centre = new CSetCenterDlg(host.Window());
        centre->setGeometry(0, 0, 900, 620);
        host.Window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.Window()));
    }
    void TearDown() override { HideFieldHint(); }

    CppSQLite3DB& db() { return host.BusinessDatabase(); }
    // Opens "商品资料" as the user does; the page's fill has not had an event yet.
    CProductInfoDlg* Open() {
        QTest::mouseClick(centre, Qt::LeftButton, {},
                          centre->TaskRect(CSetCenterDlg::TaskProducts).center());
        return qobject_cast<CProductInfoDlg*>(centre->Page(CSetCenterDlg::TaskProducts));
    }
    // Lets the fill go on until at least rows rows are in, without letting it end.
    void FillUntil(CProductInfoDlg* page, int rows) {
        while (page->IsFilling() && page->RowCount() < rows) QApplication::processEvents();
    }
    // The products the list shows, in its order, as the book holds them now.
    QList<Listed> Expected(const QString& where = QStringLiteral("1")) {
        QList<Listed> rows;
        CppSQLite3Query q = db().execQuery(
            QStringLiteral("select id,productCode,productName,unit from Product where isDelete "
                           "<> 1 and %1 order by searchCode,productName;")
                .arg(where));
        for (; !q.eof(); q.nextRow())
            rows.append({q.getStringField(0), q.getStringField(1), q.getStringField(2),
                         q.getStringField(3)});
        return rows;
    }
    // Every grid row against the book, row numbers included, and nothing below the list.
    void ExpectShows(CProductInfoDlg* page, const QList<Listed>& want) {
        CSpreadGrid* g = page->Grid();
        ASSERT_EQ(page->RowCount(), want.size());
        EXPECT_EQ(page->ListedRows(), want.size());
        int wrong = 0;
        for (int r = 1; r <= want.size() && wrong < 5; ++r) {
            const Listed& w = want[r - 1];
            const bool same = g->GetCellData(2, r) == QString::number(r) &&
                              g->GetCellData(3, r) == w.code && g->GetCellData(4, r) == w.name &&
                              g->GetCellData(5, r) == w.unit && g->GetCellData(12, r) == w.id;
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "row " << r << " shows " << g->GetCellData(4, r).toStdString()
                              << ", the book lists " << w.name.toStdString();
            }
        }
        for (int r = int(want.size()) + 1; r <= qMin(g->GetMaxRows(), int(want.size()) + 30); ++r)
            EXPECT_TRUE(g->GetCellData(4, r).isEmpty()) << "row " << r;
    }

    TestPageHost host;
    CSetCenterDlg* centre = nullptr;
};

TEST_F(ProductPageFill, FirstScreenAtOnceThenEveryRowAndTheWholeCountFromTheStart) {
    CProductInfoDlg* page = Open();
    ASSERT_NE(page, nullptr);
    const QList<Listed> want = Expected();
    ASSERT_EQ(want.size(), kProducts);
    // The first screen is there before any event ran; the title counts the whole list, and
    // the scroll bar has the whole list's range.
    ASSERT_TRUE(page->IsFilling());
    const int first = page->RowCount();
    EXPECT_GE(first, 20);
    EXPECT_LT(first, kProducts);
    EXPECT_EQ(page->ListedRows(), kProducts);
    EXPECT_GE(page->Grid()->GetMaxRows(), kProducts);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(page->Grid()->GetCellData(4, r), want[r - 1].name) << r;
        EXPECT_EQ(page->Grid()->GetCellData(2, r), QString::number(r)) << r;
    }
    Shot(host.Window(), QStringLiteral("settings_product_fill_first.png"));
    TQB_TRY_VERIFY(!page->IsFilling());
    ExpectShows(page, want);
    // Stock and prices in their formats in a row of a later step.
    EXPECT_EQ(page->Grid()->GetCellData(7, kProducts), QStringLiteral("1.50"));
    EXPECT_EQ(page->Grid()->GetCellData(8, kProducts), QStringLiteral("2.50"));
    page->Grid()->ShowCell(3, kProducts, 6);
    Shot(host.Window(), QStringLiteral("settings_product_fill_last.png"));
}

TEST_F(ProductPageFill, ASearchTypedWhileTheListComesShowsOnlyItsOwnRows) {
    CProductInfoDlg* page = Open();
    ASSERT_NE(page, nullptr);
    page->SetFillStep(100, 0);
    FillUntil(page, 600);
    ASSERT_TRUE(page->IsFilling());
    TypeInto(page->SearchEdit(), QStringLiteral("12"));
    QTest::keyClick(page->SearchEdit(), Qt::Key_Escape);
    QTest::mouseClick(page->findChild<QWidget*>("btnSearch"), Qt::LeftButton);
    TQB_TRY_VERIFY(!page->IsFilling());
    const QList<Listed> want =
        Expected(QStringLiteral("(productName like '%12%' or productCode like '%12%')"));
    ASSERT_GT(want.size(), 300);
    ASSERT_EQ(page->RowCount(), want.size());
    EXPECT_EQ(page->ListedRows(), want.size());
    QStringList shown, listed;
    int lastAt = 0;
    for (int r = 1; r <= page->RowCount(); ++r) {
        const QString name = page->Grid()->GetCellData(4, r);
        shown << name;
        EXPECT_EQ(page->Grid()->GetCellData(2, r), QString::number(r));
        // Names holding the text first, the earlier the sooner; barcode matches last.
        const int at = name.indexOf(QStringLiteral("12")) < 0 ? 99 : name.indexOf(u"12");
        EXPECT_GE(at, lastAt) << "row " << r << " " << name.toStdString();
        lastAt = at;
    }
    for (const Listed& l : want) listed << l.name;
    shown.sort();
    listed.sort();
    EXPECT_EQ(shown, listed);
    // Below the search's rows the long list left nothing behind.
    for (int r = page->RowCount() + 1; r <= 1000; r += 7)
        EXPECT_TRUE(page->Grid()->GetCellData(4, r).isEmpty()) << r;
}

TEST_F(ProductPageFill, RowsOfLaterStepsAreEditedDeletedAndTickedLikeTheFirst) {
    CProductInfoDlg* page = Open();
    ASSERT_NE(page, nullptr);
    page->SetFillStep(100, 0);
    FillUntil(page, 1200);
    ASSERT_TRUE(page->IsFilling());
    ASSERT_GT(page->RowCount(), 900);

    // Edit a row the first screen did not hold while the rest still comes.
    const int row = 900;
    const QString id = page->Grid()->GetCellData(12, row);
    page->Grid()->ShowCell(3, row, 0);
    QApplication::processEvents();
    ClickCell(page->Grid(), 9, row);
    CPanleforSp* ed = page->RowEditor();
    ASSERT_TRUE(ed && ed->isVisible());
    EXPECT_EQ(ed->Field(1)->text(), page->Grid()->GetCellData(4, row));
    TypeInto(ed->Field(0), QStringLiteral("8800900"));
    QTest::keyClick(ed->Field(0), Qt::Key_Return);
    EXPECT_EQ(page->Grid()->GetCellData(3, row), QStringLiteral("8800900"));
    EXPECT_EQ(db().execScalarStr(
                  QStringLiteral("select productCode from Product where id = %1;").arg(id)),
              QStringLiteral("8800900"));
    TQB_TRY_VERIFY(!page->IsFilling());
    ExpectShows(page, Expected());

    // "全选" while the list comes: the rows still to come arrive ticked.
    page->Refresh();
    page->SetFillStep(100, 0);
    FillUntil(page, 500);
    ASSERT_TRUE(page->IsFilling());
    QTest::mouseClick(page->findChild<QWidget*>("chkSelectAll"), Qt::LeftButton);
    TQB_TRY_VERIFY(!page->IsFilling());
    int ticked = 0;
    for (int r = 1; r <= page->RowCount(); ++r)
        if (page->Grid()->GetCellData(1, r) == QLatin1String("1")) ++ticked;
    EXPECT_EQ(ticked, kProducts);

    // Delete a row of a later step: the list comes again without it.
    page->Refresh();
    page->SetFillStep(100, 0);
    FillUntil(page, 1600);
    ASSERT_TRUE(page->IsFilling());
    const int gone = 1500;
    const QString goneName = page->Grid()->GetCellData(4, gone);
    page->Grid()->ShowCell(3, gone, 0);
    QApplication::processEvents();
    {
        QString asked;
        auto answer = AnswerMessageBox(true, &asked);
        ClickCell(page->Grid(), 10, gone);
        EXPECT_SOON(answer.Done());
        EXPECT_EQ(asked, QStringLiteral("您确定要删除该记录吗？"));
    }
    EXPECT_EQ(db().execScalar(QStringLiteral("select count(*) from Product where productName = "
                                             "'%1';")
                                  .arg(goneName)),
              0);
    TQB_TRY_VERIFY(!page->IsFilling());
    const QList<Listed> want = Expected();
    ASSERT_EQ(want.size(), kProducts - 1);
    ExpectShows(page, want);
}

TEST_F(ProductPageFill, ABackupClosingTheBookPausesTheFillWhichThenEnds) {
    CProductInfoDlg* page = Open();
    ASSERT_NE(page, nullptr);
    page->SetFillStep(100, 0);
    FillUntil(page, 700);
    ASSERT_TRUE(page->IsFilling());
    const int before = page->RowCount();
    ASSERT_TRUE(host.CloseDatabases());
    QTest::qWait(150);
    // Nothing is read while the book is closed; the list waits where it was.
    EXPECT_EQ(page->RowCount(), before);
    EXPECT_TRUE(page->IsFilling());
    ASSERT_TRUE(host.ReopenDatabases());
    TQB_TRY_VERIFY(!page->IsFilling());
    ExpectShows(page, Expected());
}

}  // namespace
