#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "CAppDatabase.h"
#include "CHomePanelDlg.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CMainTabCtrl.h"
#include "CPageFactory.h"
#include "CShadeDlg.h"
#include "CSkinBtn.h"
#include "CSkinMsgDlg.h"
#include "CSysBLL.h"
#include "CZelMainDlg.h"
#include "CrashedSaves.h"
#include "HeldWrite.h"
#include "IUsageHost.h"
#include "MainWindowKit.h"
#include "PopupTestKit.h"
#include "ProductTitle.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool quiet = (QuietMaskWarnings(), true);
        (void)quiet;
        ASSERT_TRUE(LinkSkinImages());
        RemoveTestBook();
    }
    // Starts a main window through its start-up and shows it, as the application does.
    void start(CZelMainDlg& dlg) {
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }
    void pressStart(CZelMainDlg& dlg) {
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        TQB_TRY_VERIFY(dlg.GetCurrentPage() != nullptr);
    }
    int usageOf(CZelMainDlg& dlg, const char* code) {
        return dlg.UsageDatabase().execScalar(
            QStringLiteral("select coalesce(sum(UseTimes),0) from OperateInfo where FunNo='%1';")
                .arg(QLatin1String(code)));
    }
};

TEST_F(MainWindow, WelcomeScreenThenTheFourTabsWithIncomeSelected) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    EXPECT_EQ(dlg.windowTitle(), CZelMainDlg::WindowTitleText());
    EXPECT_TRUE(dlg.windowTitle().startsWith(ProductTitle()));
    EXPECT_EQ(dlg.size(), QSize(850, 600));
    EXPECT_TRUE(dlg.IsWelcome());
    EXPECT_TRUE(dlg.StartButton()->isVisible());
    EXPECT_EQ(dlg.StartButton()->text(), QStringLiteral("开始体验"));
    EXPECT_TRUE(dlg.WelcomePicture()->isVisible());
    EXPECT_FALSE(dlg.TabCtrl()->isVisible());
    EXPECT_FALSE(dlg.SettingsButton()->isEnabled());
    EXPECT_EQ(dlg.TabCtrl()->ItemCount(), 0);
    EXPECT_TRUE(dlg.RenderFrame().rect().contains(dlg.WelcomeTextRect()));
    SaveShapedShot(&dlg, "main_welcome.png");

    pressStart(dlg);
    EXPECT_FALSE(dlg.IsWelcome());
    EXPECT_FALSE(dlg.StartButton()->isVisible());
    EXPECT_TRUE(dlg.TabCtrl()->isVisible());
    EXPECT_TRUE(dlg.SettingsButton()->isEnabled());
    EXPECT_EQ(dlg.TabCtrl()->ItemNames(), QStringList({"收入", "支出", "报表", "设置"}));
    EXPECT_EQ(dlg.TabCtrl()->CurrentItem()->strName, QStringLiteral("收入"));
    EXPECT_EQ(dlg.GetCurrentPage()->objectName(), QStringLiteral("pageIncome"));
    EXPECT_EQ(dlg.GetCurrentPage()->geometry(), CZelMainDlg::PageArea(dlg.size()));
    CSysBLL sys;
    EXPECT_EQ(sys.GetSysSetting(dlg.BusinessDatabase(), "testWelcome"), QStringLiteral("1"));
    SaveShapedShot(&dlg, "main_tabs.png");
}

TEST_F(MainWindow, AKnownBookStartsStraightOnTheTabs) {
    {
        CPageFactory pages;
        CZelMainDlg dlg(&pages);
        start(dlg);
        pressStart(dlg);
        dlg.ExitProgram();
    }
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    EXPECT_FALSE(dlg.IsWelcome());
    EXPECT_FALSE(dlg.StartButton()->isVisible());
    TQB_TRY_VERIFY(dlg.GetCurrentPage() != nullptr);
    EXPECT_EQ(dlg.TabCtrl()->CurrentItem()->strName, QStringLiteral("收入"));
}

TEST_F(MainWindow, SwitchingTabsMakesEachPageOnceAndRecordsLaterShowings) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    CMainTabCtrl* strip = dlg.TabCtrl();
    struct Step {
        int position;
        const char* name;
        const char* code;  // recorded when the page is shown again
    };
    const Step steps[] = {{1, "支出", "1013"}, {2, "报表", "2001"}, {0, "收入", "1002"},
                          {1, "支出", "1013"}, {3, "设置", ""},     {2, "报表", "2001"}};
    int shownAgain[4] = {};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const int before = usageOf(dlg, s.code);
        const bool existed = strip->ItemAt(s.position)->pPage != nullptr;
        ClickTab(strip, s.position);
        TQB_TRY_COMPARE(strip->CurrentItem()->strName, QString::fromUtf8(s.name));
        TQB_TRY_VERIFY(dlg.GetCurrentPage() && dlg.GetCurrentPage()->isVisible());
        auto* page = static_cast<RecordingPage*>(dlg.GetCurrentPage());
        if (existed) {
            const int want = ++shownAgain[page->m_tab];
            TQB_TRY_COMPARE(page->shownAgain, want);
            EXPECT_EQ(page->lastCode, QString::fromLatin1(s.code));
            EXPECT_EQ(usageOf(dlg, s.code), before + (*s.code ? 1 : 0));
        } else {
            EXPECT_EQ(page->shownFirst, 1);
            EXPECT_EQ(usageOf(dlg, s.code), before);
        }
        // Only the current page is visible.
        for (int i = 0; i < strip->ItemCount(); ++i) {
            QWidget* other = strip->ItemAt(i)->pPage;
            EXPECT_TRUE(!other || other == page || !other->isVisible()) << i;
        }
    }
    for (int made : pages.made) EXPECT_EQ(made, 1);
    // Clicking the current tab does nothing.
    auto* report = pages.last[IPageHost::TabReport];
    const int again = report->shownAgain;
    ClickTab(strip, 2);
    QTest::qWait(0);
    QApplication::processEvents();
    EXPECT_EQ(report->shownAgain, again);
}

TEST_F(MainWindow, ClosingSettingsFliesBackAndTheButtonReopensAFreshPage) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    CMainTabCtrl* strip = dlg.TabCtrl();
    ClickTab(strip, 1);  // 支出
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("支出"));
    ClickTab(strip, 3);  // 设置
    TQB_TRY_VERIFY(pages.last[IPageHost::TabSettings] != nullptr);
    QPointer<RecordingPage> settings = pages.last[IPageHost::TabSettings];
    SaveShapedShot(&dlg, "main_settings_tab.png");

    // A click on the drawn close mark closes the tab; the previous tab comes back.
    const QRect mark = CMainTabCtrl::CloseMarkRect(CMainTabCtrl::SlotRect(strip->rect(), 3));
    ClickAt(strip, mark.center());
    TQB_TRY_VERIFY(settings.isNull());
    EXPECT_EQ(strip->ItemNames(), QStringList({"收入", "支出", "报表"}));
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("支出"));
    TQB_TRY_VERIFY(dlg.GetCurrentPage()->isVisible());
    EXPECT_FALSE(dlg.IsAnimating());

    QTest::mouseClick(dlg.SettingsButton(), Qt::LeftButton);
    TQB_TRY_COMPARE(pages.made[IPageHost::TabSettings], 2);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("设置"));
    TQB_TRY_VERIFY(dlg.GetCurrentPage() == pages.last[IPageHost::TabSettings]);

    // The close spot left of the mark closes it too; the tab current before it returns.
    ClickAt(strip, CMainTabCtrl::CloseSpot(CMainTabCtrl::ClickRect(strip->rect(), 3)).center());
    TQB_TRY_COMPARE(strip->ItemCount(), 3);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("支出"));

    // Double-clicking closes 设置 even when it is not current.
    dlg.OpenTab(IPageHost::TabSettings);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("设置"));
    ClickTab(strip, 0);
    TQB_TRY_COMPARE(strip->CurrentItem()->strName, QStringLiteral("收入"));
    ClickTab(strip, 3, true);
    TQB_TRY_COMPARE(strip->ItemCount(), 3);
    TQB_TRY_VERIFY(dlg.GetCurrentPage() && dlg.GetCurrentPage()->isVisible());
    // No tab still points at the closed one.
    for (int i = 0; i < strip->ItemCount(); ++i) {
        const TabItem* prev = strip->ItemAt(i)->pPrev;
        EXPECT_TRUE(prev == nullptr || strip->PositionOf(prev) >= 0);
    }
}

TEST_F(MainWindow, PressesInTheWindowClosePagePopupsButPressesInAPopupDoNot) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    auto* page = static_cast<RecordingPage*>(dlg.GetCurrentPage());
    const int before = page->popupCloses;
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(page->popupCloses, before + 1);
    QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(300, 15));
    EXPECT_EQ(page->popupCloses, before + 2);

    // A picker-like popup of the page: a window of its own.
    QWidget popup(page, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    popup.resize(120, 80);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(page->popupCloses, before + 2);

    // Pickers are hidden on a change of tab and forgotten once gone.
    dlg.AddPicker(&popup);
    auto* gone = new QWidget(nullptr, Qt::Tool);
    dlg.AddPicker(gone);
    delete gone;
    EXPECT_EQ(dlg.PickerCount(), 1);
    ClickTab(dlg.TabCtrl(), 1);
    TQB_TRY_VERIFY(!popup.isVisible());
    dlg.RemovePicker(&popup);
    EXPECT_EQ(dlg.PickerCount(), 0);
}

TEST_F(MainWindow, StartUpOrderAroundTheLogin) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    bool ran = false;
    dlg.SetLoginHandler([&](CZelMainDlg& d) {
        ran = true;
        // Databases and schema are ready; nothing of the logged-in window exists yet.
        EXPECT_TRUE(d.BusinessDatabase().isOpen());
        EXPECT_TRUE(d.UsageDatabase().isOpen());
        EXPECT_EQ(d.BusinessDatabase().execScalar("select count(*) from SysSetting;"), 11);
        EXPECT_TRUE(d.UsageDatabase().tableExists("funcUseDetail"));
        EXPECT_EQ(d.HomePanel(), nullptr);
        EXPECT_TRUE(d.windowTitle().isEmpty());
        EXPECT_EQ(d.TabCtrl()->ItemCount(), 0);
        EXPECT_EQ(d.PriceDecimal(), 4);
        return CZelMainDlg::DefaultLogin(d);
    });
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(ran);
    EXPECT_EQ(dlg.LoginUser(), QStringLiteral("老板"));
    EXPECT_NE(dlg.HomePanel(), nullptr);
    EXPECT_EQ(dlg.windowTitle(), CZelMainDlg::WindowTitleText());
    EXPECT_EQ(dlg.PriceDecimal(), 2);
    EXPECT_EQ(dlg.CountDecimal(), 2);
    EXPECT_FALSE(dlg.UserGuid().isEmpty());
    EXPECT_EQ(GetUsageHost(), &dlg);
}

TEST_F(MainWindow, ACancelledLoginClosesTheDatabasesAndEndsTheStart) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    dlg.SetLoginHandler([](CZelMainDlg&) { return false; });
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_FALSE(dlg.StartFailed());
    EXPECT_FALSE(dlg.BusinessDatabase().isOpen());
    EXPECT_FALSE(dlg.UsageDatabase().isOpen());
    EXPECT_EQ(dlg.HomePanel(), nullptr);
    EXPECT_EQ(dlg.TabCtrl()->ItemCount(), 0);
}

// A damaged copy put in the book's place while the login waits, and the login cancelled: the
// closing stamp, which spares a book the program closed cleanly its check at the next start,
// is not written for the file now at the book's name; the next open checks it and refuses it.
TEST_F(MainWindow, AFilePutInTheBooksPlaceDuringTheLoginIsCheckedByTheNextStart) {
    TestFolder otherFolder;
    {
        CAppDatabase other(otherFolder.path());
        ASSERT_TRUE(other.OpenDatabase() && other.CreateTable());
    }
    ASSERT_NO_FATAL_FAILURE(DamageUnitTable(otherFolder.file("data.info")));
    const QString data = TestProgramFolder() + "data.info";
    const QString aside = TestProgramFolder() + "aside.info";
    QFile::remove(aside);
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    dlg.SetLoginHandler([&](CZelMainDlg&) {
        EXPECT_TRUE(QFile::rename(data, aside));
        EXPECT_TRUE(QFile::copy(otherFolder.file("data.info"), data));
        return false;
    });
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_FALSE(dlg.BusinessDatabase().isOpen());

    CAppDatabase next(TestProgramFolder());
    next.SetCleanCloseStamp(
        CIniFile(TestProgramFolder() + "TQBMain.ini").GetString("SYSCONFIG", "DataCloseStamp"));
    QString error;
    EXPECT_FALSE(next.OpenDatabase(&error));
    EXPECT_TRUE(error.contains("已损坏")) << error.toStdString();
    QFile::remove(data);
    ASSERT_TRUE(QFile::rename(aside, data));
}

TEST_F(MainWindow, DecimalPlacesAreReadSafelyAndKeptToTheOfferedRange) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    CSysBLL sys;
    struct Case {
        const char* price;
        const char* count;
        int wantPrice;
        int wantCount;
    } cases[] = {{"3", "0", 3, 0}, {"6", "6", 6, 6},   {"9", "12", 6, 6}, {"abc", "abc", 2, 0},
                 {"", "", 2, 2},   {"-1", "-3", 2, 0}, {"4", "1", 4, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.price) + "/" + c.count);
        sys.UpdateSysSetting(dlg.BusinessDatabase(), "PriceDecimalDot", c.price);
        sys.UpdateSysSetting(dlg.BusinessDatabase(), "CountDecimalDot", c.count);
        dlg.LoadDecimalSettings();
        EXPECT_EQ(dlg.PriceDecimal(), c.wantPrice);
        EXPECT_EQ(dlg.CountDecimal(), c.wantCount);
        EXPECT_EQ(dlg.MoneyDecimal(), 2);
    }
    // A settings table that cannot be read: 2 places, no exception.
    dlg.BusinessDatabase().execDML("drop table SysSetting;");
    dlg.LoadDecimalSettings();
    EXPECT_EQ(dlg.PriceDecimal(), 2);
    EXPECT_EQ(dlg.CountDecimal(), 2);
}

TEST_F(MainWindow, ADataFileThatCannotBeUsedIsShownAndLeftAsItWas) {
    QByteArray junk(3000, 'J');
    junk.prepend("SQLite format 3");
    QFile f(TestProgramFolder() + "data.info");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
    f.close();
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    QString shown;
    bool failed = false;
    ModalWait box = AnswerMessageBox(true, &shown, &failed);
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_FALSE(failed);
    EXPECT_TRUE(box.Done());
    EXPECT_TRUE(dlg.StartFailed());
    EXPECT_TRUE(shown.contains("data.info")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("损坏")) << shown.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
    EXPECT_EQ(pages.made[0], 0);
}

TEST_F(MainWindow, AtExitPopupsGoOnceAndPagesGoBeforeTheDatabasesClose) {
    RecordingFactory pages;
    auto dlg = std::make_unique<CZelMainDlg>(&pages);
    start(*dlg);
    pressStart(*dlg);
    CZelMainDlg* raw = dlg.get();
    int pageReads = 0;
    // A page still reads the book while it is taken down.
    pages.last[IPageHost::TabIncome]->onDestroy = [&] {
        pageReads = raw->BusinessDatabase().execScalar("select count(*) from Unit;");
    };
    // Notification popups that take themselves off the list when they go.
    struct Popup : QWidget {
        Popup(CZelMainDlg* host, int* deaths) : m_host(host), m_deaths(deaths) {
            host->AddPopup(this);
        }
        ~Popup() override {
            ++*m_deaths;
            m_host->RemovePopup(this);
        }
        CZelMainDlg* m_host;
        int* m_deaths;
    };
    int deaths = 0;
    new Popup(raw, &deaths);
    new Popup(raw, &deaths);
    raw->ArrangePopups();
    raw->ExitProgram();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pageReads, 11);
    EXPECT_FALSE(raw->BusinessDatabase().isOpen());
    EXPECT_FALSE(raw->UsageDatabase().isOpen());
    dlg.reset();
    EXPECT_EQ(deaths, 2);
}

TEST_F(MainWindow, FrameResizesFromItsEdgesOnlyDownToItsSmallestSizeAndMaximises) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    const QSize s(850, 600);
    struct Hit {
        QPoint pt;
        Qt::Edges want;
    } hits[] = {
        {{0, 0}, Qt::TopEdge | Qt::LeftEdge},
        {{2, 6}, Qt::TopEdge | Qt::LeftEdge},
        {{2, 7}, Qt::LeftEdge},
        {{2, 593}, Qt::LeftEdge},
        {{2, 594}, Qt::BottomEdge | Qt::LeftEdge},
        {{3, 300}, {}},
        {{848, 2}, Qt::TopEdge | Qt::RightEdge},
        {{848, 3}, Qt::RightEdge},
        {{849, 594}, Qt::BottomEdge | Qt::RightEdge},
        {{847, 300}, {}},
        {{400, 2}, Qt::TopEdge},
        {{400, 3}, {}},
        {{400, 598}, Qt::BottomEdge},
        {{400, 597}, {}},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(QString("%1,%2").arg(h.pt.x()).arg(h.pt.y()).toStdString());
        EXPECT_EQ(CZelMainDlg::HitTest(h.pt, s), h.want);
    }
    // Growing from the right edge, then shrinking past the smallest size from the left edge.
    dlg.move(100, 100);
    const QRect before = dlg.geometry();
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(849, 300));
    QTest::mouseMove(&dlg, QPoint(949, 300));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(949, 300));
    TQB_TRY_COMPARE(dlg.width(), 950);
    EXPECT_EQ(dlg.geometry().left(), before.left());
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(0, 300));
    QTest::mouseMove(&dlg, QPoint(400, 300));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(400, 300));
    TQB_TRY_COMPARE(dlg.width(), 850);
    EXPECT_EQ(dlg.geometry().right(), before.right() + 100);
    // The caption buttons, the strip and the page follow the size.
    EXPECT_EQ(dlg.CloseButton()->geometry(), QRect(850 - 30, 2, 28, 21));
    EXPECT_EQ(dlg.TabCtrl()->geometry(), QRect(6, 40, 839, 37));
    EXPECT_EQ(dlg.TabCtrl()->VisibleCount(), 4);
    EXPECT_EQ(dlg.GetCurrentPage()->geometry(), CZelMainDlg::PageArea(dlg.size()));

    // Maximised by its button over the work area plus 2 pixels; restored exactly.
    const QRect normal = dlg.geometry();
    QTest::mouseClick(dlg.MaxRestoreButton(), Qt::LeftButton);
    EXPECT_TRUE(dlg.IsMaximized());
    EXPECT_EQ(dlg.MaxRestoreButton()->GetToolTipText(), QStringLiteral("还原"));
    const QRect work = dlg.screen()->availableGeometry();
    EXPECT_EQ(dlg.pos(), work.topLeft() - QPoint(2, 2));
    EXPECT_EQ(dlg.size(), QSize(std::max(work.width() + 4, 850), std::max(work.height() + 4, 600)));
    EXPECT_EQ(CZelMainDlg::HitTest(QPoint(0, 300), dlg.size()), Qt::LeftEdge);
    SaveShapedShot(&dlg, "main_maximised.png");
    QTest::mouseDClick(&dlg, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_FALSE(dlg.IsMaximized());
    EXPECT_EQ(dlg.geometry(), normal);
    EXPECT_EQ(dlg.MaxRestoreButton()->GetToolTipText(), QStringLiteral("最大化"));

    // Dragged by a free spot of the title area.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(&dlg, QPoint(340, 50));
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(340, 50));
    TQB_TRY_COMPARE(dlg.pos(), normal.topLeft() + QPoint(40, 30));
    EXPECT_EQ(dlg.size(), normal.size());
    EXPECT_EQ(dlg.CloseButton()->GetToolTipText(), QStringLiteral("关闭"));
    EXPECT_EQ(dlg.HideButton()->GetToolTipText(), QStringLiteral("最小化窗口"));
    EXPECT_TRUE(dlg.ContactButton()->GetToolTipText().startsWith(QStringLiteral("QQ号码:")));
    EXPECT_TRUE(CZelMainDlg::ContactUrl().startsWith("tencent://message/?uin="));
}

TEST_F(MainWindow, ShadeAndReopenedDatabasesServeThePages) {
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    EXPECT_EQ(PageHost(), &dlg);
    EXPECT_EQ(MainWindowHost(), &dlg);
    dlg.ShowShade(false);
    auto* shade = dlg.findChild<CShadeDlg*>();
    ASSERT_NE(shade, nullptr);
    EXPECT_FALSE(shade->isVisible());
    dlg.ShowShade(true);
    dlg.ShowShade(true);
    EXPECT_EQ(dlg.findChildren<CShadeDlg*>().size(), 1);
    EXPECT_TRUE(shade->isVisible());
    EXPECT_EQ(shade->geometry(), dlg.rect());
    dlg.ShowShade(false);
    EXPECT_FALSE(shade->isVisible());

    auto* income = pages.last[IPageHost::TabIncome];
    ASSERT_TRUE(dlg.CloseDatabases());
    EXPECT_FALSE(dlg.BusinessDatabase().isOpen());
    ASSERT_TRUE(dlg.ReopenDatabases());
    EXPECT_EQ(dlg.BusinessDatabase().execScalar("select count(*) from Unit;"), 11);
    EXPECT_EQ(income->reloads, 1);
    // A transaction left open is rolled back, and said so.
    dlg.BusinessDatabase().execDML("begin; insert into Unit(unitName) values('half');");
    EXPECT_FALSE(dlg.CloseDatabases());
    ASSERT_TRUE(dlg.ReopenDatabases());
    EXPECT_EQ(dlg.BusinessDatabase().execScalar("select count(*) from Unit;"), 11);

    dlg.GuideTip(3);
    ClickTab(dlg.TabCtrl(), 2);
    TQB_TRY_COMPARE(dlg.TabCtrl()->CurrentItem()->strName, QStringLiteral("报表"));
    dlg.GuideTip(3);
    TQB_TRY_COMPARE(dlg.TabCtrl()->CurrentItem()->strName, QStringLiteral("收入"));
}

}  // namespace

// The log is folded into the book on a thread of its own, from a connection of its own. Closing
// the databases (before a restore replaces the book, or at exit) waits for a fold under way:
// otherwise that connection is the book's last, folds the log and deletes it and its index by
// name while the restored book's own may lie there, and the book's stamp at a clean close is
// taken while the file is still being written.
TEST_F(MainWindow, ClosingTheDatabasesWaitsForAFoldOfTheLogUnderWay) {
    const QString data = TestProgramFolder() + "data.info";
    // A fold's first write into the book waits until the test lets it go on.
    HeldWrite fold([](const char* file) { return QByteArray(file).endsWith("/data.info"); });
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    start(dlg);
    pressStart(dlg);
    // The sums' thread folds what it wrote too: only the fold after the save is held.
    TQB_TRY_VERIFY_T(!dlg.Databases().YearSumsWorker().IsRunning(), 60000);
    fold.Arm();
    dlg.BusinessDatabase().execDML("insert into Unit(unitName) values('箱');");
    // The pause after the save folds the log.
    TQB_TRY_VERIFY_T(fold.IsHeld(), 60000);
    bool logLeft = true;
    EXPECT_FALSE(fold.HeldThroughout([&] {
        dlg.CloseDatabases();
        logLeft = QFileInfo::exists(data + "-wal");
    }));
    EXPECT_FALSE(logLeft);
    ASSERT_TRUE(dlg.ReopenDatabases());
    EXPECT_EQ(dlg.BusinessDatabase().execScalar("select count(*) from Unit where unitName='箱';"),
              1);
}

TEST_F(MainWindow, ACleanCloseSparesTheNextStartTheFullCheckOfAnUnchangedBook) {
    const QString ini = TestProgramFolder() + "TQBMain.ini";
    const QString data = TestProgramFolder() + "data.info";
    auto remembered = [&] { return CIniFile(ini).GetString("SYSCONFIG", "DataCloseStamp"); };
    {
        RecordingFactory pages;
        CZelMainDlg dlg(&pages);
        start(dlg);
        dlg.ExitProgram();
    }
    EXPECT_EQ(remembered(), CAppDatabase::FileStamp(data));
    {
        // While the program runs nothing is remembered: a run that ends in a crash leaves the
        // next start to check the book. A cancelled login is a clean close too.
        RecordingFactory pages;
        CZelMainDlg dlg(&pages);
        QString during = "unset";
        dlg.SetLoginHandler([&](CZelMainDlg&) {
            during = remembered();
            return false;
        });
        EXPECT_FALSE(dlg.OnInitDialog());
        EXPECT_EQ(during, QString());
    }
    EXPECT_EQ(remembered(), CAppDatabase::FileStamp(data));

    // A page damaged after that close, keeping the size: the next start finds it.
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), 4 * 4096);
    f.seek(2 * 4096);
    f.write(QByteArray(4096, '\xFF'));
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    RecordingFactory pages;
    CZelMainDlg dlg(&pages);
    QString shown;
    bool failed = false;
    ModalWait box = AnswerMessageBox(true, &shown, &failed);
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_TRUE(box.Done());
    EXPECT_TRUE(dlg.StartFailed());
    EXPECT_TRUE(shown.contains("损坏")) << shown.toStdString();
    EXPECT_EQ(remembered(), QString());
}
