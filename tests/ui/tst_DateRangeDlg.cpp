// The date popup in both forms, driven with the mouse and the keyboard as a user would: the
// replies to its owners, month stepping with clamped days, today, and its place on the screen.
#include <QApplication>
#include <QListWidget>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "CDateRangeDlg.h"
#include "CImageTextBtn.h"
#include "CLunarCalendarCtrl.h"
#include "CSkinBtn.h"
#include "CSkinEdit.h"
#include "CSelectListCtrl.h"
#include "CSuggestListDlg.h"
#include "PinnedToday.h"
#include "PopupTestKit.h"
#include "SkinTestTree.h"
#include "TestFolder.h"
#include "UiWait.h"

namespace {

// Finds the centre of a day's cell in the shown month. Columns start at Sunday, because
// dayOfWeek() gives Monday 1 to Sunday 7 and % 7 turns Sunday into 0. The first of the month sits
// in that column and later days follow on, with rows counted from 1. Example: May 2011 begins on a
// Sunday, so day 17 gives index 16, which is column 2, row 3. June 2011 begins on a Wednesday, so
// day 3 gives index 5, which is column 5, row 1.
QPoint DayPoint(CLunarCalendarCtrl* cal, int day) {
    const QDate shown = cal->GetShowDate();
    const int index = QDate(shown.year(), shown.month(), 1).dayOfWeek() % 7 + day - 1;
    return cal->CellRect(index % 7, index / 7 + 1).center();
}

// A record list holding a filter bar that holds the date field the popup drops from.
class DateRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static runs QuietMaskWarnings once per process, however many tests set up.
        static const bool quiet = (QuietMaskWarnings(), true);
        Q_UNUSED(quiet);
        LinkGeneratedSkin();
        // Today is pinned to 2011-05-20 so the fallback dates, the Today button and its caption
        // give fixed values.
        PinToday(QDate(2011, 5, 20));
        // A 600 by 400 window stands for the record list; the bar and the anchor edit are its
        // children and go with it.
        list = std::make_unique<QWidget>();
        list->resize(600, 400);
        bar = new QWidget(list.get());
        bar->setGeometry(10, 10, 580, 40);
        anchor = new CSkinEdit(bar);
        anchor->setGeometry(20, 8, 120, 24);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override {
        // The popup is destroyed first, then the pin is reset with a null date so no other test
        // sees 2011-05-20.
        picker.reset();
        PinToday(QDate());
    }
    // Builds a fresh popup on the bar in ModeRange or ModeSingle, writing the mode fields before
    // Create. Each call replaces the previous popup.
    void Make(int mode, int forDateEdit = 0) {
        picker = std::make_unique<CDateRangeDlg>();
        picker->m_nMode = mode;
        picker->m_bForDateEdit = forDateEdit;
        picker->Create(bar);
    }
    // Loads the two start texts and shows the popup under the anchor edit. The tests read tag back
    // as the first argument of RangeTextChosen. In the single form, reply 1 makes a choice come
    // back as DateChosen instead of being written into the anchor.
    void Open(const char* first, const char* last, int tag = 0, int reply = 0) {
        picker->InitRange(QString::fromLatin1(first), QString::fromLatin1(last));
        picker->ShowAt(anchor, tag, reply);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }
    // Text of the first (0) or last (1) side's date edit, written as yyyy年MM月dd日.
    QString Edit(int side) const { return picker->DateEdit(side)->text(); }

    std::unique_ptr<QWidget> list;
    QWidget* bar = nullptr;
    CSkinEdit* anchor = nullptr;
    std::unique_ptr<CDateRangeDlg> picker;
};

TEST_F(DateRangeTest, RangeOkAnswersInBothForms) {
    Make(CDateRangeDlg::ModeRange);
    QSignalSpy two(picker.get(), &CDateRangeDlg::RangeChosen);
    QSignalSpy one(picker.get(), &CDateRangeDlg::RangeTextChosen);
    Open("2011-05-01", "2011-05-31");
    EXPECT_EQ(Edit(0), QStringLiteral("2011年05月01日"));
    EXPECT_EQ(Edit(1), QStringLiteral("2011年05月31日"));
    EXPECT_TRUE(SaveShapedShot(picker.get(), QStringLiteral("date_range_picker_range.png")));
    // With tag 0, OK answers through RangeChosen with ISO dates and hides the popup;
    // RangeTextChosen stays silent.
    QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    ASSERT_EQ(two.count(), 1);
    EXPECT_EQ(two.at(0).at(0).toString(), QStringLiteral("2011-05-01"));
    EXPECT_EQ(two.at(0).at(1).toString(), QStringLiteral("2011-05-31"));
    EXPECT_EQ(one.count(), 0);
    EXPECT_FALSE(picker->isVisible());

    // With tag 2, the same OK answers through RangeTextChosen instead, giving the tag and both
    // dates joined by ~, so RangeChosen stays at one entry.
    Open("2011-05-01", "2011-05-31", 2);
    QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    ASSERT_EQ(one.count(), 1);
    EXPECT_EQ(one.at(0).at(0).toInt(), 2);
    EXPECT_EQ(one.at(0).at(1).toString(), QStringLiteral("2011-05-01~2011-05-31"));

    // A first date after the last one is taken the other way round.
    Open("2011-06-09", "2011-05-31");
    QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    // Only the first and third OK reached RangeChosen, so the swapped pair is its second entry.
    ASSERT_EQ(two.count(), 2);
    EXPECT_EQ(two.at(1).at(0).toString(), QStringLiteral("2011-05-31"));
    EXPECT_EQ(two.at(1).at(1).toString(), QStringLiteral("2011-06-09"));
}

TEST_F(DateRangeTest, RangeDaysAndSteppersChangeOnlyThePopup) {
    Make(CDateRangeDlg::ModeRange);
    anchor->SetValueText(QStringLiteral("unchanged"));
    QSignalSpy two(picker.get(), &CDateRangeDlg::RangeChosen);
    Open("2011-05-01", "2011-05-31");
    // Picking day 17 on the last side's calendar changes only that side's edit, and the popup
    // stays open.
    QTest::mouseClick(picker->Calendar(1), Qt::LeftButton, {}, DayPoint(picker->Calendar(1), 17));
    EXPECT_EQ(Edit(1), QStringLiteral("2011年05月17日"));
    EXPECT_TRUE(picker->isVisible());
    // The forward year stepper keeps month and day and moves the label, edit and shown month
    // together to 2012. Neither the anchor text nor RangeChosen changes.
    QTest::mouseClick(picker->YearStepper(1, 1), Qt::LeftButton);
    EXPECT_EQ(picker->YearLabel(1)->text(), QStringLiteral("2012年"));
    EXPECT_EQ(Edit(1), QStringLiteral("2012年05月17日"));
    EXPECT_EQ(picker->Calendar(1)->GetShowDate().year(), 2012);
    EXPECT_EQ(anchor->text(), QStringLiteral("unchanged"));
    EXPECT_EQ(two.count(), 0);
    // Esc closes without an answer.
    QTest::keyClick(picker->Calendar(0), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(two.count(), 0);
}

// Month steps wrap the year and keep the selected day inside the new month.
TEST_F(DateRangeTest, MonthSteppingClampsTheDay) {
    Make(CDateRangeDlg::ModeRange);
    const struct {
        const char* start;
        int forward;
        const char* label;
        const char* edit;
    } cases[] = {
        {"2011-01-31", 1, "2月", "2011年02月28日"},  {"2012-01-31", 1, "2月", "2012年02月29日"},
        {"2011-03-31", 0, "2月", "2011年02月28日"},  {"2011-12-15", 1, "1月", "2012年01月15日"},
        {"2011-01-15", 0, "12月", "2010年12月15日"}, {"2011-05-31", 1, "6月", "2011年06月30日"},
    };
    // Each case opens with the same date on both sides and steps the first side once; forward 1 is
    // the next month, 0 the previous. From 2012-01-31 the next month is February of a leap year,
    // so the day clamps to 29, not 28.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Open(c.start, c.start);
        QTest::mouseClick(picker->MonthStepper(0, c.forward), Qt::LeftButton);
        EXPECT_EQ(picker->MonthLabel(0)->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(Edit(0), QString::fromUtf8(c.edit));
        // The year label is the edit's first four characters plus 年, so a step across December or
        // January must move it too.
        const QString year = QString::fromUtf8(c.edit).left(4) + QStringLiteral("年");
        EXPECT_EQ(picker->YearLabel(0)->text(), year);
        const QDate shown = picker->Calendar(0)->GetShowDate();
        // In every case the calendar's selected day must fit the shown month.
        EXPECT_LE(picker->Calendar(0)->m_nSelDay, CLunarCalendarCtrl::GetDaysInMonth(shown));
    }
    // Stepping from the last year of the list wraps to the first one.
    Open("2050-12-01", "2050-12-01");
    // The year list runs from 1900 to 2050, so December 2050 steps forward to January 1900,
    // keeping day 1.
    QTest::mouseClick(picker->MonthStepper(0, 1), Qt::LeftButton);
    EXPECT_EQ(picker->YearLabel(0)->text(), QStringLiteral("1900年"));
    EXPECT_EQ(Edit(0), QStringLiteral("1900年01月01日"));
}

TEST_F(DateRangeTest, ArrowKeysMoveByDayAndWeekAcrossMonths) {
    Make(CDateRangeDlg::ModeRange);
    const struct {
        const char* start;
        Qt::Key key;
        const char* edit;
    } cases[] = {
        {"2011-05-31", Qt::Key_Right, "2011年06月01日"},
        {"2011-05-03", Qt::Key_Up, "2011年04月26日"},
        {"2011-03-01", Qt::Key_Left, "2011年02月28日"},
        {"2012-02-28", Qt::Key_Down, "2012年03月06日"},
        {"2011-05-10", Qt::Key_Down, "2011年05月17日"},
        {"2011-12-31", Qt::Key_Right, "2012年01月01日"},
        {"2011-01-01", Qt::Key_Left, "2010年12月31日"},
        {"2011-05-10", Qt::Key_Left, "2011年05月09日"},
    };
    // Each case puts the first side on a start day and presses one arrow. Left and Right move one
    // day, Up and Down move a week, crossing into the neighbouring month or year. From 2012-02-28
    // a week lands on March 6, because 2012 has a 29th of February.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        // The last side stays at 2011-12-31, so only the first side moves.
        Open(c.start, "2011-12-31");
        QTest::keyClick(picker->Calendar(0), c.key);
        EXPECT_EQ(Edit(0), QString::fromUtf8(c.edit));
        const QString edit = QString::fromUtf8(c.edit);
        // In yyyy年MM月dd日 the day is at characters 8-9 and the month at 5-6. Both the selected day
        // and the shown month must follow the arrow.
        EXPECT_EQ(picker->Calendar(0)->m_nSelDay, edit.mid(8, 2).toInt());
        EXPECT_EQ(picker->Calendar(0)->GetShowDate().month(), edit.mid(5, 2).toInt());
    }
    // Enter on a calendar is OK in the period form.
    QSignalSpy two(picker.get(), &CDateRangeDlg::RangeChosen);
    Open("2011-05-01", "2011-05-31");
    // Enter on a calendar acts as OK in the period form: one RangeChosen, and the popup hides.
    QTest::keyClick(picker->Calendar(1), Qt::Key_Return);
    EXPECT_EQ(two.count(), 1);
    EXPECT_FALSE(picker->isVisible());
    // Enter on Cancel closes without an answer; Enter on OK answers.
    Open("2011-05-01", "2011-05-31");
    QTest::keyClick(picker->CancelButton(), Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(two.count(), 1);
    Open("2011-05-01", "2011-05-31");
    // Key_Enter, the keypad key, answers on OK just as Return does, taking the count from 1 to 2.
    QTest::keyClick(picker->OkButton(), Qt::Key_Enter);
    EXPECT_EQ(two.count(), 2);
    // Enter on an edit is swallowed.
    Open("2011-05-01", "2011-05-31");
    // The edit takes Enter without closing the popup or answering.
    QTest::keyClick(picker->DateEdit(0), Qt::Key_Return);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(two.count(), 2);
    // Enter on a stepper runs it.
    Open("2011-05-01", "2011-05-31");
    QTest::keyClick(picker->MonthStepper(0, 1), Qt::Key_Return);
    EXPECT_EQ(picker->MonthLabel(0)->text(), QStringLiteral("6月"));
    EXPECT_TRUE(picker->isVisible());
}

TEST_F(DateRangeTest, StartTextsOutsideTheListsFallBackToToday) {
    Make(CDateRangeDlg::ModeRange);
    const struct {
        const char* text;
        const char* edit;
    } cases[] = {
        {"2011-05", "2011年05月20日"},    {"", "2011年05月20日"},
        {"1899-12-31", "2011年05月20日"}, {"2051-01-01", "2011年05月20日"},
        {"2011-13-01", "2011年05月20日"}, {"2011-0a-01", "2011年05月20日"},
        {"2011-02-30", "2011年02月28日"}, {"1900-1-1", "1900年01月01日"},
    };
    // Texts that make no date between 1900 and 2050 fall back to the pinned today, 2011-05-20.
    // That covers a missing day, an empty text, years outside the list, month 13 and a letter. A
    // day past the month's end clamps instead, so 2011-02-30 shows the 28th. One-digit month and
    // day are read, so 1900-1-1 works.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Open(c.text, "2011-05-31");
        EXPECT_EQ(Edit(0), QString::fromUtf8(c.edit));
        // left(5) is the yyyy年 part, which the year label must match.
        EXPECT_EQ(picker->YearLabel(0)->text(), QString::fromUtf8(c.edit).left(5));
    }
}

TEST_F(DateRangeTest, TodayMovesLabelsCalendarAndEdit) {
    Make(CDateRangeDlg::ModeRange);
    QSignalSpy today(picker.get(), &CDateRangeDlg::TodayChosen);
    Open("2009-02-03", "2009-03-01");
    // The button caption is 今日: followed by the pinned date in ISO form.
    EXPECT_EQ(picker->TodayButton()->text(), QStringLiteral("今日: 2011-05-20"));
    // A click answers TodayChosen and moves the first side's labels, shown month, selected day and
    // edit to today, leaving the popup open.
    QTest::mouseClick(picker->TodayButton(), Qt::LeftButton);
    ASSERT_EQ(today.count(), 1);
    EXPECT_EQ(today.at(0).at(0).toString(), QStringLiteral("2011-05-20"));
    EXPECT_EQ(picker->YearLabel(0)->text(), QStringLiteral("2011年"));
    EXPECT_EQ(picker->MonthLabel(0)->text(), QStringLiteral("5月"));
    EXPECT_EQ(picker->Calendar(0)->GetShowDate(), QDate(2011, 5, 20));
    EXPECT_EQ(picker->Calendar(0)->m_nSelDay, 20);
    EXPECT_EQ(Edit(0), QStringLiteral("2011年05月20日"));
    EXPECT_TRUE(picker->isVisible());
}

TEST_F(DateRangeTest, YearAndMonthListsPickARow) {
    Make(CDateRangeDlg::ModeRange);
    Open("2011-05-10", "2011-05-31");
    // The year list exists before its label is clicked, but stays hidden.
    CSuggestListDlg* years = picker->List(CDateRangeDlg::FirstYear);
    ASSERT_NE(years, nullptr);
    EXPECT_FALSE(years->isVisible());
    QTest::mouseClick(picker->YearLabel(0), Qt::LeftButton);
    ASSERT_SOON(years->isVisible());
    // 151 rows cover 1900 to 2050. 2011 is row 2011 - 1900 = 111, the current one.
    EXPECT_EQ(years->GetItemCount(), 151);
    EXPECT_EQ(years->GetCurrent(), 111);
    EXPECT_EQ(years->GetItems().at(111).m_strName, QStringLiteral("2011年"));
    EXPECT_TRUE(years->grab().save(ScreenshotPath(QStringLiteral("date_range_year_list.png"))));
    // Down twice and Enter on the label, whose list it is.
    QTest::keyClick(picker->YearLabel(0), Qt::Key_Down);
    QTest::keyClick(picker->YearLabel(0), Qt::Key_Down);
    QTest::keyClick(picker->YearLabel(0), Qt::Key_Return);
    EXPECT_FALSE(years->isVisible());
    EXPECT_EQ(picker->YearLabel(0)->text(), QStringLiteral("2013年"));
    // Picking a year shows that year's month from its first day, while the edit keeps day 10.
    EXPECT_EQ(picker->Calendar(0)->GetShowDate(), QDate(2013, 5, 1));
    EXPECT_EQ(Edit(0), QStringLiteral("2013年05月10日"));
    EXPECT_TRUE(picker->isVisible());

    // Opening another list closes the first; a click on a row picks it.
    QTest::mouseClick(picker->YearLabel(0), Qt::LeftButton);
    ASSERT_SOON(years->isVisible());
    CSuggestListDlg* months = picker->List(CDateRangeDlg::LastMonth);
    // Opening the last side's month list hides the first side's year list.
    QTest::mouseClick(picker->MonthLabel(1), Qt::LeftButton);
    ASSERT_SOON(months->isVisible());
    EXPECT_FALSE(years->isVisible());
    EXPECT_EQ(months->GetItemCount(), 12);
    QListWidget* rows = months->GetList();
    const QRect row = rows->visualItemRect(rows->item(1));
    // A click on row 1, the second month, picks February. The last side held 2011-05-31, so its
    // day clamps to 28.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_SOON(!months->isVisible());
    EXPECT_EQ(picker->MonthLabel(1)->text(), QStringLiteral("2月"));
    EXPECT_EQ(Edit(1), QStringLiteral("2011年02月28日"));

    // Hiding the popup closes an open list.
    QTest::mouseClick(picker->MonthLabel(0), Qt::LeftButton);
    ASSERT_SOON(picker->List(CDateRangeDlg::FirstMonth)->isVisible());
    // Escape hides the popup together with the month list that is still open.
    QTest::keyClick(picker->Calendar(0), Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(picker->List(CDateRangeDlg::FirstMonth)->isVisible());
}

TEST_F(DateRangeTest, SingleDateWritesTheAnchorOrAnswers) {
    Make(CDateRangeDlg::ModeSingle);
    Open("2011-05-10", "2011-05-10");
    // The single form shows one calendar and no OK button.
    EXPECT_FALSE(picker->Calendar(1)->isVisible());
    EXPECT_FALSE(picker->OkButton()->isVisible());
    EXPECT_TRUE(SaveShapedShot(picker.get(), QStringLiteral("date_range_picker_single.png")));
    // The steppers hand the first side's date to the anchor at once.
    QTest::mouseClick(picker->MonthStepper(0, 1), Qt::LeftButton);
    EXPECT_EQ(anchor->text(), QStringLiteral("2011-06-10"));
    // The calendar now shows June, so day 3 gives 2011-06-03. A day click writes it to the anchor
    // and closes the popup.
    QTest::mouseClick(picker->Calendar(0), Qt::LeftButton, {}, DayPoint(picker->Calendar(0), 3));
    EXPECT_EQ(anchor->text(), QStringLiteral("2011-06-03"));
    EXPECT_FALSE(picker->isVisible());

    // Replies by message leave the anchor alone.
    QSignalSpy chosen(picker.get(), &CDateRangeDlg::DateChosen);
    // Reply 1 turns the answer into DateChosen, whose first argument is 2 here. The anchor keeps
    // 2011-06-03 from before.
    Open("2011-05-10", "2011-05-10", 0, 1);
    QTest::mouseClick(picker->Calendar(0), Qt::LeftButton, {}, DayPoint(picker->Calendar(0), 3));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(chosen.at(0).at(1).toString(), QStringLiteral("2011-05-03"));
    EXPECT_EQ(anchor->text(), QStringLiteral("2011-06-03"));
    // Enter takes the day the arrows moved to.
    Open("2011-05-10", "2011-05-10", 0, 1);
    // Right moves from the 10th to the 11th, and Return answers with that day and hides the popup.
    QTest::keyClick(picker->Calendar(0), Qt::Key_Right);
    QTest::keyClick(picker->Calendar(0), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(1).toString(), QStringLiteral("2011-05-11"));
    EXPECT_FALSE(picker->isVisible());
}

TEST_F(DateRangeTest, StaysInsideTheScreen) {
    Make(CDateRangeDlg::ModeRange);
    const QRect avail = list->screen()->availableGeometry();
    // The list is pushed 150 pixels past the right of the available area and up to 60 pixels above
    // its bottom. The anchor goes to the bar's right end, so a popup placed plainly under the
    // anchor would leave the screen.
    list->move(avail.right() - list->width() + 150, avail.bottom() - 60);
    // qWait(0) lets the move be handled before the anchor is placed and the popup shown.
    QTest::qWait(0);
    anchor->move(bar->width() - anchor->width(), 8);
    Open("2011-05-01", "2011-05-31");
    EXPECT_TRUE(avail.contains(picker->frameGeometry())) << picker->x() << "," << picker->y();
    // The popup keeps its 420 by 260 size, so it must be moved, not shrunk, to fit.
    EXPECT_EQ(picker->size(), QSize(420, 260));
}

}  // namespace
