// Recording entries on the income and expense tabs of the real main window, as a user does:
// the welcome screen, the tabs, typing the amount and pressing Enter.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "CAppDatabase.h"
#include "CIniFile.h"
#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CSkinBtn.h"
#include "CSkinMsgDlg.h"
#include "CSysBLL.h"
#include "CNumberEdit.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Acknowledges every guidance bubble as it comes, with its right-hand button, while it lives.
struct BubbleCloser {
    BubbleCloser() {
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            auto* d = qobject_cast<CMsgLeadDlg*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            if (closed == 0) d->grab().save(ScreenshotPath("journey_saved_entry_tip.png"));
            ++closed;
            QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
        });
        poll.start(5);
    }
    QTimer poll;
    int closed = 0;
};

class EntryInMainWindow : public FreshBookTest {
protected:
    static void typeInto(QWidget* w, const QString& text) {
        // The main window is the active window again once a tip or popup has gone.
        w->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
        w->setFocus();
        QTest::keyClicks(w, text);
    }
    static void pressEnter() {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QTest::keyClick(target, Qt::Key_Return);
    }
};

TEST_F(EntryInMainWindow, IncomeAndExpenseAreRecordedFromTheirTabs) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The first page shows its first-use tip; it is read and closed as a user would.
    bool tipShown = false;
    const ModalWait tipWait = WhenModal<CMsgLeadDlg>([&](CMsgLeadDlg* d) {
        tipShown = d->HasBubble();
        d->grab().save(ScreenshotPath("journey_first_use_tip.png"));
        QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
    });
    QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
    TQB_TRY_VERIFY(dlg.GetCurrentPage() != nullptr);
    TQB_TRY_VERIFY(tipWait.Done());
    EXPECT_TRUE(tipShown);

    auto* income = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(income);
    EXPECT_EQ(income->ModeText(), QStringLiteral("收入"));
    typeInto(income->AmountEdit(), QStringLiteral("88.8"));
    // The first saved entry points at its row in the list, and the main window's next tips
    // follow; the user acknowledges each.
    BubbleCloser bubbles;
    pressEnter();
    TQB_TRY_VERIFY(bubbles.closed >= 1);
    CppSQLite3DB& db = dlg.BusinessDatabase();
    // Acknowledged with its button, it does not come again.
    EXPECT_EQ(CSysBLL().GetSysSetting(db, QStringLiteral("testIncome")), QStringLiteral("1"));
    EXPECT_EQ(db.execScalar("select count(*) from Income"), 1);
    EXPECT_EQ(db.execQuery("select money from Income").getFloatField("money"), 88.8);
    EXPECT_TRUE(income->AmountEdit()->text().isEmpty());
    // The amount edit takes the keys again once the main window is the active one.
    EXPECT_EQ(dlg.focusWidget(), income->AmountEdit());
    SaveShapedShot(&dlg, "journey_income_saved.png");

    // The expense tab, chosen with the mouse on its tab.
    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickAt(strip, CMainTabCtrl::ClickRect(strip->rect(), 1).center());
    TQB_TRY_VERIFY(dlg.GetCurrentPage() && dlg.GetCurrentPage() != income);
    auto* payout = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(payout);
    EXPECT_EQ(payout->ModeText(), QStringLiteral("支出"));
    typeInto(payout->AmountEdit(), QStringLiteral("20"));
    pressEnter();
    EXPECT_EQ(db.execScalar("select count(*) from Payout"), 1);
    EXPECT_EQ(db.execQuery("select money from Payout").getFloatField("money"), 20.0);
    EXPECT_EQ(db.execScalar("select count(*) from Income"), 1);
    SaveShapedShot(&dlg, "journey_payout_saved.png");
}

// Each tab's product-detail grid opens the way it was left: the exit stores the state of both
// (clicking alone stores nothing), each under its own name.
TEST_F(EntryInMainWindow, TheExitStoresWhetherEachDetailGridIsOpen) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    StartMainWindow(dlg);
    if (HasFatalFailure()) return;
    BubbleCloser bubbles;
    CppSQLite3DB& db = dlg.BusinessDatabase();
    // The expense grid was left open the last time, the income grid closed.
    CSysBLL().updateFuncStauts(db, QStringLiteral("支出商品明细"), QStringLiteral("展开"));
    auto stored = [](CppSQLite3DB& book, const char* grid) {
        return book.execScalarStr(
            QStringLiteral("select status from FuncStatus where funcName = '%1';")
                .arg(QString::fromUtf8(grid)));
    };
    auto toggle = [](CRecordEntryDlg* page) {
        auto* list = page->findChild<CRecordListDlg*>();
        ASSERT_TRUE(list);
        QTest::mouseClick(list->DetailButton(), Qt::LeftButton);
    };

    auto* income = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(income);
    EXPECT_FALSE(income->IsDetailShown());
    toggle(income);
    EXPECT_TRUE(income->IsDetailShown());

    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickAt(strip, CMainTabCtrl::ClickRect(strip->rect(), 1).center());
    TQB_TRY_VERIFY(dlg.GetCurrentPage() && dlg.GetCurrentPage() != income);
    auto* payout = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(payout);
    EXPECT_TRUE(payout->IsDetailShown());
    toggle(payout);
    EXPECT_FALSE(payout->IsDetailShown());
    EXPECT_EQ(stored(db, "收入商品明细"), QStringLiteral("收起"));
    EXPECT_EQ(stored(db, "支出商品明细"), QStringLiteral("展开"));

    // The close button ends the program without asking.
    CIniFile ini(TestProgramFolder() + "TQBMain.ini");
    ASSERT_TRUE(ini.WriteString("SYSCONFIG", "ExitMode", "1"));
    ASSERT_TRUE(ini.WriteString("SYSCONFIG", "ExitValue", "1"));
    QTest::mouseClick(dlg.CloseButton(), Qt::LeftButton);
    ASSERT_TRUE(dlg.HasShutDown());
    CppSQLite3DB book;
    book.open(TestProgramFolder() + "data.info");
    EXPECT_EQ(stored(book, "收入商品明细"), QStringLiteral("展开"));
    EXPECT_EQ(stored(book, "支出商品明细"), QStringLiteral("收起"));
}

}  // namespace

// data.info replaced by rename while the program runs (a copy taken back by hand, a sync
// tool): the next entry the owner saves is refused, not reported saved into a file that is no
// longer the book; the book the program holds, with the entry saved before, is written to a
// file of its own in the program folder, which the message names with what to do, and the run
// ends without writing anything more. The file put in place is left as it came.
TEST_F(EntryInMainWindow, ABookReplacedWhileTheProgramRunsIsToldAndTakesNoMoreSaves) {
    TestFolder otherFolder;
    {
        CAppDatabase other(otherFolder.path());
        ASSERT_TRUE(other.OpenDatabase() && other.CreateTable());
        other.m_db.execDML("insert into Income(project, money) values('其他', 7);");
    }
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    PassWelcome(dlg);
    auto* income = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(income);
    typeInto(income->AmountEdit(), QStringLiteral("88.8"));
    {
        BubbleCloser bubbles;
        pressEnter();
        TQB_TRY_VERIFY(bubbles.closed >= 1);
    }
    ASSERT_EQ(dlg.BusinessDatabase().execScalar("select count(*) from Income"), 1);

    const QString data = TestProgramFolder() + "data.info";
    const QString aside = TestProgramFolder() + "aside.info";
    QFile::remove(aside);
    ASSERT_TRUE(QFile::rename(data, aside));
    ASSERT_TRUE(QFile::copy(otherFolder.file("data.info"), data));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray replacement = bytes(data);

    // Every message box is read and answered as it comes.
    QStringList said;
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, &boxes, [&] {
        auto* box = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        said << box->Text();
        if (box->Text().contains(QStringLiteral("被换成了另一个文件"))) {
            box->repaint();
            SaveShapedShot(box, "book_replaced_while_running.png");
        }
        auto* ok = box->findChild<QWidget*>(QStringLiteral("btnOK"));
        QTest::mouseClick(
            ok && ok->isVisible() ? ok : box->findChild<QWidget*>(QStringLiteral("btnCancel")),
            Qt::LeftButton);
    });
    boxes.start(5);
    typeInto(income->AmountEdit(), QStringLiteral("20"));
    pressEnter();
    TQB_TRY_VERIFY(dlg.HasShutDown());
    boxes.stop();
    const QString told = said.filter(QStringLiteral("被换成了另一个文件")).value(0);
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(data))) << said.join("\n").toStdString();
    const QStringList kept = QDir(TestProgramFolder()).entryList({"data-保存于*.info"});
    ASSERT_EQ(kept.size(), 1) << said.join("\n").toStdString();
    const QString keptFile = TestProgramFolder() + kept.first();
    for (const QString& part :
         {QStringLiteral("写进了新文件“%1”").arg(QDir::toNativeSeparators(keptFile)),
          QStringLiteral("改名为 data.info"), QStringLiteral("重新启动本程序")})
        EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in " << told.toStdString();
    EXPECT_FALSE(dlg.isVisible());
    {
        CppSQLite3DB held;
        held.openReadOnly(keptFile);
        EXPECT_EQ(held.execScalarStr("pragma integrity_check;"), QString("ok"));
        EXPECT_EQ(held.execScalar("select count(*) from Income;"), 1);
        EXPECT_EQ(held.execQuery("select money from Income").getFloatField("money"), 88.8);
    }
    QFile::remove(keptFile);

    EXPECT_EQ(bytes(data), replacement) << "the file put in place is as it came";
    CppSQLite3DB set;
    set.openReadOnly(aside);
    EXPECT_EQ(set.execScalarStr("pragma integrity_check;"), QString("ok"));
    EXPECT_EQ(set.execScalar("select count(*) from Income;"), 1);
    EXPECT_EQ(set.execQuery("select money from Income").getFloatField("money"), 88.8);
}
