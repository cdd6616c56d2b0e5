// The income list's period inside the real main window, chosen as a user does: the date drop
// button of the filter bar opens the two-calendar popup, days are stepped and picked with the
// mouse and the keys, and only OK answers, once, with both dates; Esc, Cancel and a press
// elsewhere leave the list as it was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "CDateRangeDlg.h"
#include "CImageTextBtn.h"
#include "CListFilterDlg.h"
#include "CLunarCalendarCtrl.h"
#include "CNumberEdit.h"
#include "CPageFactory.h"
#include "CRecordEntryDlg.h"
#include "CRecordListDlg.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSpreadGrid.h"
#include "CZelMainDlg.h"
#include "MainWindowKit.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

class RecordFilterInMainWindow : public FreshBookTest {
protected:
    void SetUp() override {
        FreshBookTest::SetUp();
        PinToday(QDate(2011, 5, 20));
    }
    void TearDown() override { PinToday(QDate()); }

    static QPoint DayPoint(CLunarCalendarCtrl* cal, int day) {
        const QDate shown = cal->GetShowDate();
        const int index = QDate(shown.year(), shown.month(), 1).dayOfWeek() % 7 + day - 1;
        return cal->CellRect(index % 7, index / 7 + 1).center();
    }
    static void ClickDay(CDateRangeDlg* popup, int side, int day) {
        QTest::mouseClick(popup->Calendar(side), Qt::LeftButton, {},
                          DayPoint(popup->Calendar(side), day));
    }
    // A key for the popup's own focus, which its window keeps while the platform moves the
    // activation around.
    static void PressKey(CDateRangeDlg* popup, int key) {
        QWidget* target = popup->focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key));
    }
    // Opens the popup with the mouse on the date drop button; it takes the keys.
    static CDateRangeDlg* OpenPopup(CListFilterDlg* bar) {
        QTest::mouseClick(bar->DateDropButton(), Qt::LeftButton);
        CDateRangeDlg* popup = bar->DatePopup();
        if (!popup || !QTest::qWaitForWindowActive(popup)) return nullptr;
        return popup;
    }
    static QString Edit(CDateRangeDlg* popup, int side) { return popup->DateEdit(side)->text(); }
};

}  // namespace

TEST_F(RecordFilterInMainWindow, PeriodIsChosenWithTheRangePickerAndAnsweredOnce) {
    CPageFactory pages;
    CZelMainDlg dlg(&pages);
    ASSERT_TRUE(dlg.OnInitDialog());
    for (const char* row :
         {"'卖货收款',10,'张三','2011-05-20'", "'卖货收款',20,'李四','2011-05-03'",
          "'服务费',30,'张三','2011-04-10'", "'服务费',40,'王五','2011-03-31'"})
        dlg.BusinessDatabase().execDML(
            QStringLiteral("insert into Income(project,money,customer,incomeDate) values(%1);")
                .arg(QString::fromUtf8(row)));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    PassWelcome(dlg);
    if (HasFatalFailure()) return;
    auto* page = qobject_cast<CRecordEntryDlg*>(dlg.GetCurrentPage());
    ASSERT_TRUE(page);
    auto* list = page->findChild<CRecordListDlg*>();
    ASSERT_TRUE(list);
    CListFilterDlg* bar = list->FilterBar();
    TQB_TRY_COMPARE(list->RowCount(), 2);
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-05-01 至 2011-05-20"));
    // Every reply of the popup is one reload of the list.
    QSignalSpy replies(bar, &CListFilterDlg::DateRangePicked);

    // The first period: the first side a month back, its 10th clicked, then a day back with
    // Left; the last side's 16th clicked and a day on with Right. Nothing reaches the list
    // until Enter on the calendar confirms the two dates.
    CDateRangeDlg* popup = OpenPopup(bar);
    ASSERT_TRUE(popup);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年05月01日"));
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月20日"));
    EXPECT_TRUE(popup->OkButton()->isVisible());
    EXPECT_TRUE(popup->CancelButton()->isVisible());
    // Right under the period's header.
    const QWidget* header = bar->Header(3);
    EXPECT_EQ(popup->geometry().top(), header->mapToGlobal(QPoint(0, header->height())).y());
    EXPECT_TRUE(SaveShapedShot(popup, QStringLiteral("recordlist_range_picker.png")));
    {
        // The window as the user sees it, the popup over it in its place.
        QImage shot = dlg.grab().toImage();
        QPainter p(&shot);
        p.setClipRegion(popup->mask().translated(popup->pos() - dlg.pos()));
        p.drawPixmap(popup->pos() - dlg.pos(), popup->grab());
        p.end();
        EXPECT_TRUE(shot.save(ScreenshotPath("recordlist_range_picker_in_window.png")));
    }
    QTest::mouseClick(popup->MonthStepper(0, 0), Qt::LeftButton);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年04月01日"));
    ClickDay(popup, 0, 10);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年04月10日"));
    PressKey(popup, Qt::Key_Left);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年04月09日"));
    ClickDay(popup, 1, 16);
    PressKey(popup, Qt::Key_Right);
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月17日"));
    EXPECT_EQ(replies.count(), 0);
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-05-01 至 2011-05-20"));
    PressKey(popup, Qt::Key_Return);
    ASSERT_EQ(replies.count(), 1);
    EXPECT_EQ(replies.at(0).at(0).toString(), QStringLiteral("2011-04-09"));
    EXPECT_EQ(replies.at(0).at(1).toString(), QStringLiteral("2011-05-17"));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-04-09 至 2011-05-17"));
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->SummaryText(3), QStringLiteral("50.00元"));

    // The second: the popup comes back as it was; Up twice walks a week back each time (into
    // March), and a click on OK answers.
    ASSERT_EQ(OpenPopup(bar), popup);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年04月09日"));
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月17日"));
    popup->Calendar(0)->setFocus();
    PressKey(popup, Qt::Key_Up);
    PressKey(popup, Qt::Key_Up);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年03月26日"));
    QTest::mouseClick(popup->OkButton(), Qt::LeftButton);
    ASSERT_EQ(replies.count(), 2);
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-03-26 至 2011-05-17"));
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->SummaryText(3), QStringLiteral("90.00元"));
    // The filter lists cover the new period.
    EXPECT_EQ(bar->DateFrom(), QStringLiteral("2011-03-26"));

    // Esc and Cancel close it without an answer; opened again, it shows the list's period,
    // not the dates that were given up.
    ASSERT_EQ(OpenPopup(bar), popup);
    ClickDay(popup, 0, 5);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年03月05日"));
    PressKey(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    ASSERT_EQ(OpenPopup(bar), popup);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年03月26日"));
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月17日"));
    ClickDay(popup, 1, 2);
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月02日"));
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(replies.count(), 2);
    ASSERT_EQ(OpenPopup(bar), popup);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年03月26日"));
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月17日"));
    EXPECT_EQ(popup->Calendar(1)->GetShowDate().month(), 5);
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-03-26 至 2011-05-17"));

    // A press elsewhere in the window closes it for good; the next one starts from the
    // list's period.
    ASSERT_EQ(OpenPopup(bar), popup);
    ClickDay(popup, 0, 7);
    QPointer<CDateRangeDlg> gone = popup;
    QTest::mouseClick(page->AmountEdit(), Qt::LeftButton);
    EXPECT_EQ(bar->DatePopup(), nullptr);
    TQB_TRY_VERIFY(gone.isNull());
    popup = OpenPopup(bar);
    ASSERT_TRUE(popup);
    EXPECT_EQ(Edit(popup, 0), QStringLiteral("2011年03月26日"));
    EXPECT_EQ(Edit(popup, 1), QStringLiteral("2011年05月17日"));
    QTest::mouseClick(popup->CancelButton(), Qt::LeftButton);
    EXPECT_EQ(replies.count(), 2);
    EXPECT_EQ(list->SummaryText(0), QStringLiteral("2011-03-26 至 2011-05-17"));
    dlg.ExitProgram();
}
