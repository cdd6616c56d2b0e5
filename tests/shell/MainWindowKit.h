#pragma once

// Helpers for the tests of the main window: the skin images in the test's program folder, a
// page factory whose pages record what the main window tells them, and user-like input.

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

#include "CImageTextBtn.h"
#include "CMainTabCtrl.h"
#include "CMsgLeadDlg.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSkinBtn.h"
#include "CZelMainDlg.h"
#include "IPageFactory.h"
#include "ITabPage.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

inline bool LinkSkinImages() {
    const QString folder = TestProgramFolder();
    const QString link = folder + QStringLiteral("picfile");
    if (!QFileInfo::exists(link)) QFile::link(QStringLiteral(TQB_BUILD_DIR "/picfile"), link);
    return QFileInfo::exists(folder + QStringLiteral("picfile/main/mainFrame.bmp"));
}

// A page that counts what the main window tells it.
class RecordingPage : public QWidget, public ITabPage {
public:
    RecordingPage(IPageFactory::PageTab tab, QWidget* parent) : QWidget(parent), m_tab(tab) {}
    ~RecordingPage() override {
        if (onDestroy) onDestroy();
    }
    void OnPageShown(bool firstTime, const QString& featureCode) override {
        (firstTime ? shownFirst : shownAgain)++;
        lastCode = featureCode;
    }
    void ClosePopups() override { ++popupCloses; }
    void ReloadPage() override { ++reloads; }

    IPageFactory::PageTab m_tab;
    int shownFirst = 0;
    int shownAgain = 0;
    int popupCloses = 0;
    int reloads = 0;
    QString lastCode;
    std::function<void()> onDestroy;
};

class RecordingFactory : public IPageFactory {
public:
    QWidget* CreatePage(PageTab tab, QWidget* parent) override {
        auto* page = new RecordingPage(tab, parent);
        ++made[tab];
        last[tab] = page;
        if (onMake) onMake(page);
        return page;
    }
    int made[4] = {};
    RecordingPage* last[4] = {};
    std::function<void(RecordingPage*)> onMake;
};

// A left click in the middle of a tab's clickable rectangle, with the mouse moved there first
// (the strip highlights the tab under the mouse before it takes a click).
inline void ClickTab(CMainTabCtrl* strip, int position, bool twice = false) {
    const QPoint pt = CMainTabCtrl::ClickRect(strip->rect(), position).center();
    QTest::mouseMove(strip, pt);
    if (twice)
        QTest::mouseDClick(strip, Qt::LeftButton, {}, pt);
    else
        QTest::mouseClick(strip, Qt::LeftButton, {}, pt);
}

inline void ClickAt(CMainTabCtrl* strip, const QPoint& pt) {
    QTest::mouseMove(strip, pt);
    QTest::mouseClick(strip, Qt::LeftButton, {}, pt);
}

// A test of the real main window on a new book: no data files left by an earlier test, the
// skin images in place and the offscreen platform's mask warnings quiet.
class FreshBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        QuietMaskWarnings();
        ASSERT_TRUE(LinkSkinImages());
        RemoveTestBook();
    }
};

// Passes the welcome screen with 开始体验, then reads and closes the first page's first-use
// tip, as a user does. Left open, that modal tip (it comes a moment after the page shows) would
// hold the test in its own loop whenever it came up during one of the test's later waits.
inline void PassWelcome(CZelMainDlg& dlg) {
    bool failed = false;
    const ModalWait tip = WhenModal<CMsgLeadDlg>(
        [](CMsgLeadDlg* d) {
            QTest::mouseClick(d->findChildren<CSkinBtn*>().last(), Qt::LeftButton);
        },
        &failed);
    QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
    TQB_TRY_VERIFY(dlg.GetCurrentPage() != nullptr);
    TQB_TRY_VERIFY(tip.Done());
    EXPECT_FALSE(failed);
}

// Shows the main window and passes its welcome screen.
inline void StartMainWindow(CZelMainDlg& dlg) {
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    PassWelcome(dlg);
}

// A sale (income) or a purchase of one day with one product row of the product "0088" in 盒,
// saved as the entry pages save it: the entry, the product, the row and the stock movement.
inline void ProductEntry(CppSQLite3DB& db, bool income, const QString& day, const QString& customer,
                         const QString& product, double quantity, double price) {
    static int bill = 1700000000;
    const QString table = income ? "Income" : "Payout";
    db.execDML(
        QString("insert into %1(project,money,%2,customer,createDate,billCode) "
                "values('%3',%4,'%5','%6','%5 09:00:00','%7');")
            .arg(table, income ? "incomeDate" : "payoutDate", income ? "卖货收款" : "进货支出")
            .arg(quantity * price)
            .arg(day, customer, QString(income ? "SRD_%1" : "ZCD_%1").arg(++bill)));
    const int id = db.execScalar(QString(" SELECT  MAX(id) FROM  %1 ;").arg(table));
    CProductBLL().addProduct(db, product, "0088", quantity, income ? 0 : price, income ? price : 0,
                             "盒", "", income ? 1 : 2, 0, 1);
    CSaleBill sale;
    if (income) {
        sale.addIncomeDetail(db, id, product, "0088", "盒", quantity, price, quantity * price, "");
        sale.AddStockOut(db, id);
    } else {
        sale.addPayoutDetail(db, id, product, "0088", "盒", quantity, price, quantity * price, "");
        sale.AddStockIn(db, id);
    }
}
