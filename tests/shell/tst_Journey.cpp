// One owner's day with the real program, from the first start in an empty program folder to
// the exit: login, welcome, entries with product rows, a product added on the way, the list
// filtered and an entry corrected, the month's statistics, a backup, a restore, clearing the
// data and the automatic backup at exit. The program runs as TQBMain runs it (the application
// object, its login and its event loop); every step is taken with the mouse and the keys, and
// the data file is checked after each one. A restart the program asks for is a new run of the
// application object in this process; the copy of itself it starts only leaves a mark.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include "../settings/BoxAnswerer.h"
#include "../ZelBLL/LedgerChecks.h"
#include "CAddProductDlg.h"
#include "CBaseDataPickerDlg.h"
#include "CCloseAskDlg.h"
#include "CClearDataDlg.h"
#include "CDataBackupDlg.h"
#include "CEntryEditDlg.h"
#include "CFundStatDlg.h"
#include "CGrapChexBox.h"
#include "CGrapRadioBox.h"
#include "CGraphCtrl.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CListFilterDlg.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CNumberEdit.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CReportDlg.h"
#include "CSelectListCtrl.h"
#include "CSetCenterDlg.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSkinStatic.h"
#include "CSpreadGrid.h"
#include "CSuggestListDlg.h"
#include "CUserLoginDlg.h"
#include "CZelMainApp.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "TqbNumber.h"
#include "UiWait.h"

namespace {

// Set for the copies of this program that a restart starts: they leave their mark and end.
constexpr const char* kRestartedCopy = "TQB_JOURNEY_RESTARTED_COPY";
constexpr const char* kRestartMark = "restarted-copies.txt";

using ListCol = CRecordListDlg::Column;

QString Folder() { return TestProgramFolder(); }
QString DataFile() { return Folder() + QStringLiteral("data.info"); }
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A connection of its own to a data file, for the checks after each step.
struct Book {
    explicit Book(const QString& file = DataFile()) { db.open(file); }
    int count(const QString& sql) { return db.execScalar(sql); }
    double number(const QString& sql) { return TqbNumber::leadingDouble(db.execScalarStr(sql)); }
    CppSQLite3DB db;
};

// The file is sound and the stock adds up.
void ExpectSoundBook(const QString& step, const QString& file = DataFile()) {
    const QStringList broken = LedgerViolationsOfFile(file);
    EXPECT_TRUE(broken.isEmpty()) << step.toStdString() << ": "
                                  << broken.join(QStringLiteral("; ")).toStdString();
}

// The screen as the user sees it: the main window with the popups, tips and dialogs that
// stand over it, each inside its shape.
void Shot(QWidget* main, const QString& name) {
    const int margin = 16;
    QImage out = ShapedShot(main, margin);
    QPainter p(&out);
    const QPoint origin = main->mapToGlobal(QPoint(0, 0)) - QPoint(margin, margin);
    QWidgetList tops;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && w->width() > 1 && !w->inherits("QMenu")) tops << w;
    // The modal dialog goes over everything else.
    std::stable_sort(tops.begin(), tops.end(),
                     [](QWidget* a, QWidget* b) { return !a->isModal() && b->isModal(); });
    for (QWidget* w : tops) {
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin;
        p.save();
        p.translate(at);
        if (!w->mask().isEmpty()) p.setClipRegion(w->mask());
        p.drawPixmap(0, 0, w->grab());
        p.restore();
    }
    p.end();
    EXPECT_TRUE(out.save(ScreenshotPath(QStringLiteral("journey_") + name + ".png")));
}

// Keys as a keyboard (or an input method, for Chinese) delivers them: one character at a time
// to whatever has the focus then.
void TypeText(const QString& text) {
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        const int key = ch.unicode() < 128 ? QChar(ch).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target,
                                &release);
    }
}

void Press(int key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key(key));
}

// The main window is the active window again once a tip or popup has gone, as it is for a
// user who clicks into it.
// Asked again while it is not: a window that went away a moment ago (a dialog, a tip) may
// still hand the activation on after the first request, on a busy machine.
void Activate(QWidget* w) {
    QWidget* window = w->window();
    for (int tries = 0; tries < 50 && QApplication::activeWindow() != window; ++tries) {
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 100)) break;
    }
    EXPECT_EQ(QApplication::activeWindow(), window);
}

// A click into a field, its text then selected as a double click would.
void ClickInto(QLineEdit* edit) {
    Activate(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    if (!edit->hasFocus()) edit->setFocus();
    edit->selectAll();
}

void ClickCell(CSpreadGrid* grid, int col, int row) {
    Activate(grid);
    QRect r;
    ASSERT_TRUE(grid->GetCellRect(col, row, &r)) << col << "," << row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      r.center() - grid->viewport()->geometry().topLeft());
}

// A name in a picker's list, clicked.
void PickRow(CBaseDataPickerDlg* picker, const QString& text) {
    ASSERT_TRUE(picker && picker->isVisible());
    const int row = picker->RowTexts().indexOf(text);
    ASSERT_GE(row, 0) << text.toStdString() << " not in "
                      << picker->RowTexts().join('|').toStdString();
    const QRect r = picker->List()->visualItemRect(picker->List()->item(row));
    QTest::mouseClick(picker->List()->viewport(), Qt::LeftButton, {}, QPoint(20, r.center().y()));
}

// The first-use tips and guidance bubbles, answered as a user who follows them would: "现在试试"
// where offered, else "我知道了". Each is photographed with the screen under it. It also ends
// any dialog left unanswered, as a failure.
class TipAnswerer {
public:
    explicit TipAnswerer(QWidget* main) : m_main(main) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    QStringList Answers() const { return m_answers; }

private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        // A dialog that nobody answers would hold the journey for ever: after as long as any
        // wait of a step may last, it fails the test and is closed.
        if (modal != m_waiting) {
            m_waiting = modal;
            m_since.start();
        } else if (modal && m_since.elapsed() > kTqbWaitMs) {
            auto* box = qobject_cast<CSkinMsgDlg*>(modal);
            ADD_FAILURE() << "a dialog nobody answered: " << modal->metaObject()->className() << " "
                          << (box ? box->Text().toStdString() : std::string());
            modal->close();
            m_since.start();
            return;
        }
        auto* tip = qobject_cast<CMsgLeadDlg*>(modal);
        if (!tip || !tip->isVisible() || tip == m_last) return;
        m_last = tip;
        QPushButton* chosen = nullptr;
        for (const char* wanted : {"现在试试", "我知道了"}) {
            for (auto* b : tip->findChildren<QPushButton*>())
                if (!chosen && b->isVisible() && b->text() == QString::fromUtf8(wanted)) chosen = b;
        }
        if (!chosen) {
            for (auto* b : tip->findChildren<QPushButton*>())
                if (b->isVisible() && !b->text().isEmpty()) chosen = b;
        }
        Shot(m_main, QStringLiteral("tip_%1").arg(++m_count));
        m_answers << (chosen ? chosen->text() : QStringLiteral("(closed)"));
        if (chosen)
            QTest::mouseClick(chosen, Qt::LeftButton);
        else
            tip->reject();
    }

    QWidget* m_main;
    QTimer m_timer;
    QPointer<CMsgLeadDlg> m_last;
    QPointer<QWidget> m_waiting;
    QElapsedTimer m_since;
    QStringList m_answers;
    int m_count = 0;
};

CZelMainDlg* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = qobject_cast<CZelMainDlg*>(w)) return dlg;
    return nullptr;
}

template <class T>
T* PageOf(CZelMainDlg& w) {
    return dynamic_cast<T*>(w.GetCurrentPage());
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkSkinImages());
        ASSERT_FALSE(QFile::exists(DataFile())) << "the program folder is not fresh";
        // A restart starts this program again: that copy only leaves its mark.
        qputenv(kRestartedCopy, "1");
    }

    // One start of the program as the user makes it: the login answered with one click, then
    // `steps` on the main window. Answers the run's exit code; the run ends when the program
    // ends (a failed step ends it the normal way).
    int Run(const QString& name, const std::function<void(CZelMainDlg&)>& steps) {
        auto* app = qobject_cast<CZelMainApp*>(QCoreApplication::instance());
        EXPECT_NE(app, nullptr);
        if (!app) return -1;
        CPageFactory pages;
        bool loginFailed = false;
        QString loginGreeting;
        const ModalWait login = WhenModal<CUserLoginDlg>(
            [&](CUserLoginDlg* d) {
                loginGreeting = d->UserNameLabel()->text();
                EXPECT_FALSE(d->PasswordEdit()->isVisible());
                SaveShapedShot(d, QStringLiteral("journey_%1_login.png").arg(name));
                QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
            },
            &loginFailed);
        bool started = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CZelMainDlg* w = MainWindow();
            if (started || !w || !w->isVisible() || QApplication::activeModalWidget()) return;
            started = true;
            poll.stop();
            steps(*w);
            if (!w->HasShutDown()) {
                ADD_FAILURE() << name.toStdString() << ": the program was still running";
                for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i)
                    QApplication::activeModalWidget()->close();
                w->ExitProgram();
            }
        });
        poll.start(10);
        const int code = app->InitInstance(&pages);
        EXPECT_TRUE(login.Done());
        EXPECT_FALSE(loginFailed);
        EXPECT_TRUE(started) << name.toStdString() << ": no main window";
        EXPECT_TRUE(loginGreeting.startsWith(QStringLiteral("亲爱的用户,点击登录即可使用")))
            << loginGreeting.toStdString();
        return code;
    }

    // The copies of the program the restarts started so far.
    static int RestartedCopies() {
        QFile f(Folder() + kRestartMark);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return f.readAll().count('\n');
    }

    static void SelectTab(CZelMainDlg& w, int position, const QString& name) {
        ClickTab(w.TabCtrl(), position);
        TQB_TRY_COMPARE(w.TabCtrl()->CurrentItem()->strName, name);
        TQB_TRY_VERIFY(w.GetCurrentPage() && w.GetCurrentPage()->isVisible());
    }

    static CRecordListDlg* ListOf(CRecordEntryDlg* page) {
        return page->findChild<CRecordListDlg*>();
    }

    static void OpenProductRows(CRecordEntryDlg* page) {
        if (!page->IsDetailShown()) QTest::mouseClick(ListOf(page)->DetailButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(page->IsDetailShown() && !QApplication::activeModalWidget());
        TQB_TRY_VERIFY(page->DetailGrid()->isVisible());
    }

    // One product row typed cell by cell, Enter after each, as the grid's walk leads.
    static void TypeRow(CRecordEntryDlg* page, int row, const QString& name, const QString& unit,
                        const QString& quantity, const QString& price) {
        CSpreadGrid* grid = page->DetailGrid();
        ClickCell(grid, CRecordEntryDlg::ColName, row);
        TypeText(name);
        Press(Qt::Key_Return);
        for (const QString& value : {unit, quantity, price}) {
            if (value.isEmpty()) continue;
            int col = 0, at = 0;
            grid->GetActiveCell(&col, &at);
            ASSERT_EQ(at, row);
            TypeText(value);
            Press(Qt::Key_Return);
        }
    }

    // ---- The steps

    void FirstStartAndWelcome(CZelMainDlg& w) {
        // The program made its files in the empty folder.
        EXPECT_TRUE(QFile::exists(DataFile()));
        EXPECT_TRUE(QFile::exists(Folder() + "web.info"));
        const CIniFile ini(Folder() + "TQBMain.ini");
        EXPECT_EQ(ini.GetString("SYSCONFIG", "RESTART"), "0");
        EXPECT_FALSE(ini.GetString("SYSCONFIG", "DetailInfo").isEmpty());
        EXPECT_EQ(Book().count("select count(*) from [User]"), 1);
        ExpectSoundBook("first start");
        ASSERT_TRUE(w.IsWelcome());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.StartButton()->isVisible());
        Shot(&w, "01_welcome");
        QTest::mouseClick(w.StartButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(PageOf<CRecordEntryDlg>(w) && !QApplication::activeModalWidget());
        EXPECT_FALSE(w.IsWelcome());
        EXPECT_EQ(w.TabCtrl()->CurrentItem()->strName, QStringLiteral("收入"));
    }

    // A sale of two products not yet known: the rows name them, the amount is their total.
    void IncomeWithProductRows(CZelMainDlg& w) {
        auto* page = PageOf<CRecordEntryDlg>(w);
        ASSERT_TRUE(page);
        OpenProductRows(page);
        TypeRow(page, 1, QStringLiteral("可乐 330ml"), QStringLiteral("瓶"), "2", "3.5");
        TypeRow(page, 2, QStringLiteral("薯片"), QStringLiteral("袋"), "1", "6");
        EXPECT_EQ(page->AmountEdit()->text(), QStringLiteral("13.00"));
        Shot(&w, "02_income_rows");
        CRecordListDlg* list = ListOf(page);
        QTest::mouseClick(list->SaveButton(), Qt::LeftButton);
        // The guidance after the first income leads on to the expense tab ("现在试试").
        TQB_TRY_COMPARE(w.TabCtrl()->CurrentItem()->strName, QStringLiteral("支出"));
        Book b;
        EXPECT_EQ(b.count("select count(*) from Income"), 1);
        EXPECT_EQ(b.number("select money from Income"), 13);
        EXPECT_EQ(b.count("select count(*) from IncomeDetail"), 2);
        EXPECT_EQ(b.number("select curStock from Product where productName='可乐 330ml'"), -2);
        EXPECT_EQ(b.number("select curStock from Product where productName='薯片'"), -1);
        ExpectSoundBook("income");
        EXPECT_EQ(list->RowCount(), 1);
        EXPECT_EQ(list->SummaryText(3), QStringLiteral("13.00元"));
        EXPECT_TRUE(page->DetailGrid()->GetCellData(CRecordEntryDlg::ColName, 1).isEmpty());
    }

    // A purchase of a new product, added with the quick add-product dialog from the product
    // list, and of more of a known one.
    void ExpenseThatAddsAProduct(CZelMainDlg& w) {
        TQB_TRY_VERIFY(PageOf<CRecordEntryDlg>(w) &&
                       PageOf<CRecordEntryDlg>(w)->ModeText() == QStringLiteral("支出") &&
                       PageOf<CRecordEntryDlg>(w)->isVisible() &&
                       !QApplication::activeModalWidget());
        auto* page = PageOf<CRecordEntryDlg>(w);
        OpenProductRows(page);
        CSpreadGrid* grid = page->DetailGrid();
        // The arrow of the name cell lists the products, with the button that adds one.
        ClickCell(grid, CRecordEntryDlg::ColNameArrow, 1);
        CBaseDataPickerDlg* picker = page->ProductPicker();
        TQB_TRY_VERIFY(picker && picker->isVisible());
        EXPECT_TRUE(picker->RowTexts().join('|').contains(QStringLiteral("可乐 330ml")))
            << picker->RowTexts().join('|').toStdString();
        Shot(&w, "03_product_list");
        ASSERT_TRUE(picker->AddButton()->isVisible());
        bool failed = false;
        {
            const ModalWait wait = WhenModal<CAddProductDlg>(
                [&](CAddProductDlg* d) {
                    Shot(&w, "04_add_product");
                    ClickInto(d->NameEdit());
                    TypeText(QStringLiteral("雪碧 500ml"));
                    ClickInto(d->CodeEdit());
                    TypeText(QStringLiteral("6902"));
                    ClickInto(d->UnitEdit());
                    TypeText(QStringLiteral("瓶"));
                    for (auto [edit, value] :
                         {std::pair{d->InPriceEdit(), "2"}, std::pair{d->OutPriceEdit(), "3.5"},
                          std::pair{d->QuantityEdit(), "24"}}) {
                        ClickInto(edit);
                        TypeText(QString::fromLatin1(value));
                    }
                    Shot(&w, "05_add_product_filled");
                    QTest::mouseClick(d->findChildren<CImageTextBtn*>().first(), Qt::LeftButton);
                },
                &failed);
            QTest::mouseClick(picker->AddButton(), Qt::LeftButton);
            TQB_TRY_VERIFY(wait.Done());
        }
        EXPECT_FALSE(failed);
        TQB_TRY_VERIFY(!QApplication::activeModalWidget());
        EXPECT_EQ(grid->GetCellData(CRecordEntryDlg::ColName, 1), QStringLiteral("雪碧 500ml"));
        EXPECT_EQ(Book().count("select count(*) from Product where productName='雪碧 500ml'"), 1);
        // More of a known product: its name finds it, its unit comes with it.
        ClickCell(grid, CRecordEntryDlg::ColName, 2);
        TypeText(QStringLiteral("可乐 330ml"));
        Press(Qt::Key_Return);
        EXPECT_EQ(grid->GetCellData(CRecordEntryDlg::ColUnit, 2), QStringLiteral("瓶"));
        ClickCell(grid, CRecordEntryDlg::ColQuantity, 2);
        TypeText("12");
        Press(Qt::Key_Return);
        TypeText("1.5");
        Press(Qt::Key_Return);
        EXPECT_EQ(page->AmountEdit()->text(), QStringLiteral("66.00"));
        Shot(&w, "06_expense_rows");
        QTest::mouseClick(ListOf(page)->SaveButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(!QApplication::activeModalWidget());
        Book b;
        EXPECT_EQ(b.count("select count(*) from Payout"), 1);
        EXPECT_EQ(b.number("select money from Payout"), 66);
        EXPECT_EQ(b.count("select count(*) from PayoutDetail"), 2);
        EXPECT_EQ(b.number("select curStock from Product where productName='雪碧 500ml'"), 24);
        EXPECT_EQ(b.number("select curStock from Product where productName='可乐 330ml'"), 10);
        ExpectSoundBook("expense");
        EXPECT_EQ(ListOf(page)->SummaryText(3), QStringLiteral("66.00元"));
    }

    // A second income from a new customer; the list filtered by customer and back; the sale of
    // cola corrected to three bottles.
    void ListFilteredAndEntryEdited(CZelMainDlg& w) {
        SelectTab(w, 0, QStringLiteral("收入"));
        auto* page = PageOf<CRecordEntryDlg>(w);
        ASSERT_TRUE(page);
        CRecordListDlg* list = ListOf(page);
        // The customer row is part of the detail area, closed after the first entry.
        OpenProductRows(page);
        ClickInto(page->CustomerEdit());
        TypeText(QStringLiteral("张三"));
        ClickInto(page->AmountEdit());
        TypeText("20");
        Press(Qt::Key_Return);
        TQB_TRY_COMPARE(list->RowCount(), 2);
        EXPECT_EQ(Book().count("select count(*) from Income where customer='张三'"), 1);
        // The detail area closed again, the list has the room.
        QTest::mouseClick(list->DetailButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(!page->IsDetailShown() && list->Grid()->isVisible());

        CListFilterDlg* bar = list->FilterBar();
        QTest::mouseClick(bar->CustomerDropButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(bar->CustomerPicker() && bar->CustomerPicker()->isVisible());
        Shot(&w, "07_filter_customers");
        PickRow(bar->CustomerPicker(), QStringLiteral("张三"));
        TQB_TRY_COMPARE(list->RowCount(), 1);
        EXPECT_EQ(list->SummaryText(2), QStringLiteral("张三"));
        EXPECT_EQ(list->SummaryText(3), QStringLiteral("20.00元"));
        Shot(&w, "08_filtered");
        QTest::mouseClick(bar->CustomerDropButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(bar->CustomerPicker()->isVisible());
        PickRow(bar->CustomerPicker(), bar->CustomerPicker()->RowTexts().value(0));
        TQB_TRY_COMPARE(list->RowCount(), 2);
        EXPECT_EQ(list->SummaryText(3), QStringLiteral("33.00元"));

        // The entry of 13.00 opens in the edit panel; its cola row becomes three bottles.
        CSpreadGrid* rows = list->Grid();
        int target = 0;
        for (int r = 1; r <= list->RowCount(); ++r)
            if (TqbNumber::leadingDouble(rows->GetCellData(ListCol::ColMoney, r)) == 13) target = r;
        ASSERT_GT(target, 0);
        ClickCell(rows, ListCol::ColEdit, target);
        TQB_TRY_VERIFY(list->IsPanelOpen());
        CEntryEditDlg* panel = list->EditPanel();
        ASSERT_EQ(panel->Grid()->GetCellData(CEntryEditDlg::ColName, 1),
                  QStringLiteral("可乐 330ml"));
        ClickCell(panel->Grid(), CEntryEditDlg::ColQuantity, 1);
        TypeText("3");
        Press(Qt::Key_Tab);
        TQB_TRY_COMPARE(panel->AmountEdit()->text(), QStringLiteral("16.50"));
        Shot(&w, "09_edit_panel");
        QTest::mouseClick(panel->SaveButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(!list->IsPanelOpen());
        EXPECT_EQ(list->SummaryText(3), QStringLiteral("36.50元"));
        Book b;
        EXPECT_EQ(b.number("select money from Income where customer<>'张三'"), 16.5);
        EXPECT_EQ(b.number("select quantity from IncomeDetail where productName='可乐 330ml'"), 3);
        EXPECT_EQ(b.number("select curStock from Product where productName='可乐 330ml'"), 9);
        ExpectSoundBook("edited entry");
        Shot(&w, "10_list_after_edit");
    }

    // The month's statistics: today's income on the chart, then both sides in the table.
    void StatisticsOfTheMonth(CZelMainDlg& w) {
        SelectTab(w, 2, QStringLiteral("报表"));
        auto* report = PageOf<CReportDlg>(w);
        ASSERT_TRUE(report);
        TQB_TRY_COMPARE(report->PageState(), 2);
        CGraphCtrl* chart = report->FundStatView()->Chart();
        TQB_TRY_VERIFY(chart->isVisible());
        const int day = QDate::currentDate().day();
        EXPECT_EQ(chart->Values().value(day - 1), QStringLiteral("36.50"));
        TQB_TRY_COMPARE(report->HeaderTexts(),
                        (QStringList{QStringLiteral("收入总计"), QStringLiteral(" 36.50元")}));
        Shot(&w, "11_report_chart");

        // The view list: 图形 → 表格, with the keys the list takes from its button.
        CSkinBtn* view = report->FilterButton(1582);
        ASSERT_TRUE(view && view->isVisible());
        QTest::mouseClick(view, Qt::LeftButton);
        CSuggestListDlg* choices = report->List(CReportDlg::PopupView);
        TQB_TRY_VERIFY(choices && choices->isVisible());
        Shot(&w, "12_report_view_list");
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        CSpreadGrid* table = report->FundStatView()->Grid();
        TQB_TRY_VERIFY(table->isVisible());
        EXPECT_EQ(table->GetCellData(CFundStatDlg::ColDate, 1), Today());
        EXPECT_DOUBLE_EQ(table->GetCellData(CFundStatDlg::ColIncome, 1).toDouble(), 36.5);
        EXPECT_DOUBLE_EQ(table->GetCellData(CFundStatDlg::ColPayout, 1).toDouble(), 66);
        EXPECT_TRUE(table->GetCellData(CFundStatDlg::ColDate, 2).isEmpty());
        TQB_TRY_COMPARE(report->HeaderTexts(),
                        (QStringList{QStringLiteral("收入总计"), QStringLiteral(" 36.50元"),
                                     QStringLiteral("支出总计"), QStringLiteral(" 66.00元"),
                                     QStringLiteral("收支差额"), QStringLiteral(" -29.50元")}));
        Shot(&w, "13_report_table");
        ExpectSoundBook("statistics");
    }

    CDataBackupDlg* OpenBackupPage(CZelMainDlg& w) {
        SelectTab(w, 3, QStringLiteral("设置"));
        auto* centre = PageOf<CSetCenterDlg>(w);
        EXPECT_TRUE(centre);
        if (!centre) return nullptr;
        EXPECT_SOON(!centre->TipPending() && !QApplication::activeModalWidget());
        QTest::mouseClick(centre, Qt::LeftButton, {},
                          centre->TaskRect(CSetCenterDlg::TaskBackup).center());
        auto* page = qobject_cast<CDataBackupDlg*>(centre->ShownPage());
        EXPECT_TRUE(page && page->isVisible());
        return page;
    }

    QString ManualBackup(CZelMainDlg& w) {
        CDataBackupDlg* page = OpenBackupPage(w);
        if (!page) return {};
        Shot(&w, "14_backup_page");
        QSignalSpy status(page, &CDataBackupDlg::StatusText);
        QTest::mouseClick(page->BackupButton(), Qt::LeftButton);
        EXPECT_SOON(status.count() == 1);
        const QString file = page->LastBackupFile();
        EXPECT_EQ(QFileInfo(file).absolutePath(), Folder() + "Backup/Self");
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith("MT")) << file.toStdString();
        EXPECT_EQ(PageOf<CSetCenterDlg>(w)->StatusText(), QStringLiteral("备份成功"));
        Shot(&w, "15_backup_done");
        // The copy is a sound book with the day's entries.
        ExpectSoundBook("backup copy", file);
        EXPECT_EQ(Book(file).count("select count(*) from Income"), 2);
        EXPECT_EQ(Book(file).count("select count(*) from Payout"), 1);
        ExpectSoundBook("after the backup");
        return file;
    }

    void AnotherEntry(CZelMainDlg& w, const QString& amount, int incomes) {
        SelectTab(w, 0, QStringLiteral("收入"));
        auto* page = PageOf<CRecordEntryDlg>(w);
        ASSERT_TRUE(page);
        ClickInto(page->AmountEdit());
        TypeText(amount);
        Press(Qt::Key_Return);
        TQB_TRY_COMPARE(Book().count("select count(*) from Income"), incomes);
        Shot(&w, QStringLiteral("entry_%1").arg(amount));
        ExpectSoundBook("another entry");
    }

    void RestoreBackup(CZelMainDlg& w, const QString& file) {
        CDataBackupDlg* page = OpenBackupPage(w);
        ASSERT_TRUE(page);
        QTest::mouseClick(page->FileRadio(), Qt::LeftButton);
        ASSERT_EQ(page->Mode(), 1);
        ClickInto(page->FileEdit());
        TypeText(file);
        Shot(&w, "16_restore_chosen");
        BoxAnswerer boxes(true);
        QTest::mouseClick(page->RestoreButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(w.HasShutDown());
        ASSERT_EQ(boxes.Texts().size(), 2) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(boxes.Texts()[0],
                  QStringLiteral("本次操作将覆盖原来的数据！请确认是否进行恢复数据操作？"));
        EXPECT_EQ(boxes.Texts()[1],
                  QStringLiteral("数据恢复成功！\r\n\r\n\r\n 需要重新登录软件才能使用！"));
    }

    void ClearData(CZelMainDlg& w) {
        SelectTab(w, 3, QStringLiteral("设置"));
        auto* centre = PageOf<CSetCenterDlg>(w);
        ASSERT_TRUE(centre);
        TQB_TRY_VERIFY(!centre->TipPending() && !QApplication::activeModalWidget());
        QTest::mouseClick(centre, Qt::LeftButton, {},
                          centre->TaskRect(CSetCenterDlg::TaskClearData).center());
        auto* page = qobject_cast<CClearDataDlg*>(centre->ShownPage());
        ASSERT_TRUE(page && page->isVisible());
        EXPECT_FALSE(page->ClearButton()->isEnabled());
        QTest::mouseClick(page->ConfirmBox(), Qt::LeftButton);
        ASSERT_TRUE(page->ClearButton()->isEnabled());
        Shot(&w, "18_clear_ticked");
        BoxAnswerer boxes(true);
        QTest::mouseClick(page->ClearButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(w.HasShutDown());
        ASSERT_EQ(boxes.Texts().size(), 1) << boxes.Texts().join('|').toStdString();
        EXPECT_EQ(boxes.Texts()[0],
                  QStringLiteral("数据清空成功！\r\n\r\n\r\n需要重新登录软件才能使用！"));
    }

    void ExitFromTheCloseButton(CZelMainDlg& w) {
        bool failed = false;
        const ModalWait ask = WhenModal<CCloseAskDlg>(
            [&](CCloseAskDlg* d) {
                Shot(&w, "20_close_question");
                QTest::mouseClick(d->ExitRadio(), Qt::LeftButton);
                QTest::mouseClick(d->OkButton(), Qt::LeftButton);
            },
            &failed);
        QTest::mouseClick(w.CloseButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(ask.Done());
        EXPECT_FALSE(failed);
        TQB_TRY_VERIFY(w.HasShutDown());
    }
};

TEST_F(Journey, FromTheFirstStartToTheExit) {
    QString backup;
    // ---- First run: the books of a day, a backup, one more entry, then the restore.
    const int first = Run("1", [&](CZelMainDlg& w) {
        TipAnswerer tips(&w);
        const std::function<void(CZelMainDlg&)> steps[] = {
            [&](CZelMainDlg& m) { FirstStartAndWelcome(m); },
            [&](CZelMainDlg& m) { IncomeWithProductRows(m); },
            [&](CZelMainDlg& m) { ExpenseThatAddsAProduct(m); },
            [&](CZelMainDlg& m) { ListFilteredAndEntryEdited(m); },
            [&](CZelMainDlg& m) { StatisticsOfTheMonth(m); },
            [&](CZelMainDlg& m) { backup = ManualBackup(m); },
            [&](CZelMainDlg& m) { AnotherEntry(m, "50", 3); },
            [&](CZelMainDlg& m) { RestoreBackup(m, backup); },
        };
        for (const auto& step : steps) {
            step(w);
            if (HasFatalFailure()) return;
        }
        EXPECT_TRUE(tips.Answers().contains(QStringLiteral("现在试试")))
            << tips.Answers().join('|').toStdString();
    });
    EXPECT_EQ(first, 0);
    ASSERT_FALSE(HasFatalFailure());
    // The restore brought the backup's book back: the entry of 50 is gone, the rest is there.
    {
        Book b;
        EXPECT_EQ(b.count("select count(*) from Income"), 2);
        EXPECT_EQ(b.count("select count(*) from Income where money=50"), 0);
        EXPECT_EQ(b.count("select count(*) from Payout"), 1);
        EXPECT_EQ(b.number("select curStock from Product where productName='可乐 330ml'"), 9);
    }
    ExpectSoundBook("restore");
    EXPECT_EQ(CIniFile(Folder() + "TQBMain.ini").GetString("SYSCONFIG", "RESTART"), "1");
    EXPECT_SOON(RestartedCopies() == 1);

    // ---- Second run, the restart: the user logs in again and clears the data.
    const int second = Run("2", [&](CZelMainDlg& w) {
        TipAnswerer tips(&w);
        EXPECT_FALSE(w.IsWelcome());
        TQB_TRY_VERIFY(PageOf<CRecordEntryDlg>(w) && !QApplication::activeModalWidget());
        auto* page = PageOf<CRecordEntryDlg>(w);
        TQB_TRY_COMPARE(ListOf(page)->RowCount(), 2);
        Shot(&w, "17_after_restore");
        ClearData(w);
    });
    EXPECT_EQ(second, 0);
    ASSERT_FALSE(HasFatalFailure());
    {
        Book b;
        EXPECT_EQ(b.count("select count(*) from Income"), 0);
        EXPECT_EQ(b.count("select count(*) from Payout"), 0);
        EXPECT_EQ(b.count("select count(*) from IncomeDetail"), 0);
        EXPECT_EQ(b.count("select count(*) from Stocks"), 0);
        EXPECT_EQ(b.count("select count(*) from [User]"), 1);
    }
    ExpectSoundBook("clear data");
    EXPECT_EQ(QDir(Folder() + "Backup/Safe").entryList({"CL*.bak"}, QDir::Files).size(), 1);
    EXPECT_SOON(RestartedCopies() == 2);

    // ---- Third run: one entry in the empty book, then the exit, which keeps the day's copy.
    const int third = Run("3", [&](CZelMainDlg& w) {
        TipAnswerer tips(&w);
        if (w.IsWelcome()) QTest::mouseClick(w.StartButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(PageOf<CRecordEntryDlg>(w) && !QApplication::activeModalWidget());
        Shot(&w, "19_after_clear");
        AnotherEntry(w, "7", 1);
        if (HasFatalFailure()) return;
        ExitFromTheCloseButton(w);
    });
    EXPECT_EQ(third, 0);
    const QString autoCopy = Folder() + "Backup/Auto/AT" +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + ".bak";
    ASSERT_TRUE(QFile::exists(autoCopy));
    ExpectSoundBook("automatic backup", autoCopy);
    // Made at the exit: it holds the entry of the last run.
    EXPECT_EQ(Book(autoCopy).count("select count(*) from Income where money=7"), 1);
    ExpectSoundBook("exit");
    EXPECT_EQ(RestartedCopies(), 2);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kRestartedCopy)) {
        // A copy started by the program's restart: the run goes on in the test's process.
        QFile mark(TestProgramFolder() + kRestartMark);
        if (mark.open(QIODevice::Append)) mark.write("restarted\n");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    CZelMainApp app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RunTestsForCTest();
}
